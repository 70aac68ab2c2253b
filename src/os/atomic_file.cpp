#include "os/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Follows symbolic links so the rename replaces the file they name.
std::string resolve_target(const std::string& target)
{
    char buf[PATH_MAX];
    std::string path = target;
    for (int hops = 0; hops < 40; ++hops) {
        ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) break;
        std::string link(buf, size_t(n));
        if (link.empty() || link[0] != '/') {
            size_t slash = path.rfind('/');
            if (slash != std::string::npos) link = path.substr(0, slash + 1) + link;
        }
        path = link;
    }
    return path;
}

bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

bool write_file_atomically(const std::string& target,
                           const std::function<bool(const std::function<bool(const char*, size_t)>&)>& produce)
{
    std::string real = resolve_target(target);
    size_t slash = real.rfind('/');
    std::string dir = slash == std::string::npos ? "." : real.substr(0, slash == 0 ? 1 : slash);
    std::string tmpl = dir + "/.kestravo-XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;

    struct stat st;
    mode_t mode = 0644;
    if (stat(real.c_str(), &st) == 0) mode = st.st_mode & 07777;
    fchmod(fd, mode);

    bool ok = produce([fd](const char* data, size_t size) { return write_all(fd, data, size); });
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && rename(tmpl.c_str(), real.c_str()) == 0;
    if (!ok) unlink(tmpl.c_str());
    return ok;
}

bool write_file_atomically(const std::string& target, const std::string& content)
{
    return write_file_atomically(target, [&](const auto& write) { return write(content.data(), content.size()); });
}

bool make_directories(const std::string& dir)
{
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) == 0) return true;
    size_t slash = dir.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_directories(dir.substr(0, slash))) return false;
    return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}
