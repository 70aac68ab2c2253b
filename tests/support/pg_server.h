// SPDX-License-Identifier: GPL-3.0-or-later
// A throwaway PostgreSQL server for a test: a cluster made with initdb in a
// fresh folder, reached only through a Unix socket in that folder, removed
// at the end. As root the server runs as the user "nobody" (PostgreSQL
// refuses to run as root).
#pragma once

#include <string>
#include <vector>

class PgServer {
public:
    PgServer() = default;
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;
    ~PgServer();

    // Makes the cluster and starts it. False with the reason in `why` when
    // the server programs are not installed or it did not start.
    bool start(std::string& why);
    bool stop();
    bool restart();
    // Stops the server and all its processes with SIGSTOP, as a hung host
    // looks; thaw lets them go on.
    bool freeze();
    void thaw();
    // postgresql://kestravo@/postgres?host=FOLDER&port=PORT
    std::string conninfo() const;
    // Runs SQL with psql; its output (unaligned, tuples only).
    std::string sql(const std::string& statement) const;

private:
    std::string run(const std::string& command, int& status) const;

    std::vector<int> server_processes() const;

    std::string bin_, folder_;
    int port_ = 0;
    bool running_ = false;
    std::vector<int> frozen_;
};

// The folder of initdb and pg_ctl, newest version first; empty when none.
std::string postgresql_bin_folder();
