// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pg_server.h"

#include "support/radiosim.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a private PostgreSQL server for tests, with its data, log and socket in a temporary folder
// that the destructor removes. start() finds the installed programs, creates the database cluster
// and launches it through restart(); stop() and restart() then switch the same cluster off and on,
// tracked by running_. freeze() suspends the server's processes and thaw() wakes the ones it
// recorded.
const char* const server_user = "nobody";

// Single quotes keep the shell from touching the text; a quote inside closes the string, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

std::string postgresql_bin_folder()
{
    std::error_code ec;
    std::vector<std::string> found;
    // With the error code passed in, a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        std::string bin = (entry.path() / "bin").string();
        if (access((bin + "/initdb").c_str(), X_OK) == 0 && access((bin + "/pg_ctl").c_str(), X_OK) == 0)
            found.push_back(bin);
    }
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        // The prefix is 20 characters long and atoi stops at the next slash, so "16/bin" counts as
        // 16. Comparing numbers puts 16 ahead of 9, which text order would not.
        return std::atoi(a.c_str() + 20) > std::atoi(b.c_str() + 20); // after "/usr/lib/postgresql/"
    });
    return found.empty() ? std::string() : found.front();
}

PgServer::~PgServer()
{
    // Suspended processes cannot act on a shutdown request, so they are woken before the stop.
    thaw();
    stop();
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

std::string PgServer::run(const std::string& command, int& status) const
{
    // As root, the server's own programs run as an unprivileged user.
    std::string line = geteuid() == 0 ? "runuser -u " + std::string(server_user) + " -- " + command : command;
    return run_command(line, status);
}

bool PgServer::start(std::string& why)
{
    bin_ = postgresql_bin_folder();
    if (bin_.empty()) {
        why = "no PostgreSQL server programs under /usr/lib/postgresql/*/bin (Debian package postgresql)";
        return false;
    }
    char tmpl[] = "/tmp/kestravo-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
        why = "no temporary folder";
        return false;
    }
    folder_ = tmpl;
    if (geteuid() == 0) {
        passwd* pw = getpwnam(server_user);
        // mkdtemp makes a folder only its owner can enter, so it must change hands before initdb
        // runs as the other user.
        if (!pw || chown(folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            why = "cannot hand " + folder_ + " to the user " + server_user;
            return false;
        }
    }
    // Gives 20000 to 39999, fixed for this test process: process id 45678 leads to port 25678.
    port_ = 20000 + int(getpid() % 20000);
    int status;
    std::string out = run(bin_ + "/initdb -D " + shell_quoted(folder_ + "/data") +
                              " -U kestravo --auth=trust --no-sync -E UTF8 --locale=C.UTF-8",
                          status);
    if (status != 0) {
        why = "initdb failed: " + out;
        return false;
    }
    if (!restart()) {
        why = "the server did not start: " + std::to_string(status) + " " + out;
        return false;
    }
    return true;
}

bool PgServer::restart()
{
    if (running_) return true;
    int status;
    // Only the socket in the folder; no TCP port, so tests never collide.
    std::string options = "-k " + folder_ + " -c listen_addresses= -p " + std::to_string(port_) + " -c fsync=off";
    // With -w, pg_ctl returns only when the server accepts connections or 60 seconds have passed,
    // so status 0 means it is ready. The options are quoted as a whole because -o takes them as
    // one argument.
    run(bin_ + "/pg_ctl -D " + shell_quoted(folder_ + "/data") + " -l " + shell_quoted(folder_ + "/server.log") +
            " -o " + shell_quoted(options) + " -w -t 60 start",
        status);
    running_ = status == 0;
    return running_;
}

bool PgServer::stop()
{
    if (!running_) return true;
    int status;
    run(bin_ + "/pg_ctl -D " + shell_quoted(folder_ + "/data") + " -m fast -w -t 60 stop", status);
    // A failed stop keeps running_ true, so a later stop() tries again.
    running_ = status != 0;
    return !running_;
}

std::string PgServer::conninfo() const
{
    // The socket folder goes in as a host parameter, since its slashes would not fit the host part
    // of the address.
    return "postgresql://kestravo@/postgres?host=" + folder_ + "&port=" + std::to_string(port_);
}

std::string PgServer::sql(const std::string& statement) const
{
    int status;
    std::string psql = bin_ + "/psql";
    // The address contains an ampersand, which the shell would take as its own unless quoted. The
    // psql options skip the user's start-up file and print bare rows without headers or alignment.
    return run_command(psql + " -X -A -t -q " + shell_quoted(conninfo()) + " -c " + shell_quoted(statement), status);
}

// The postmaster (first line of postmaster.pid) and its children.
std::vector<int> PgServer::server_processes() const
{
    std::vector<int> pids;
    const int postmaster = std::atoi(read_whole_file(folder_ + "/data/postmaster.pid").c_str());
    if (postmaster <= 0) return pids;
    pids.push_back(postmaster);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string stat = read_whole_file(entry.path().string() + "/stat");
        // The process name stands in parentheses and may itself hold spaces or parentheses, so
        // parsing starts after the last one. From "1234 (postgres) S 1200" this reads state S and
        // parent 1200.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // After the name: state, then the parent's id.
        int parent = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster)
            pids.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return pids;
}

bool PgServer::freeze()
{
    frozen_ = server_processes();
    // The postmaster is first in the list, so it is stopped before its children and cannot fork
    // more meanwhile. SIGSTOP leaves the sockets open: clients meet silence, not a closed
    // connection.
    for (int pid : frozen_) kill(pid, SIGSTOP);
    return !frozen_.empty();
}

void PgServer::thaw()
{
    for (int pid : frozen_) kill(pid, SIGCONT);
    // Emptying the list makes a second thaw() do nothing, so the destructor can call it in any
    // case.
    frozen_.clear();
}
