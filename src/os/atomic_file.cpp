// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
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

// What every temporary file of a save of `name` starts with. A long name is
// cut so that the temporary's own name stays a valid file name.
std::string temp_prefix(const std::string& name)
{
    return "." + name.substr(0, 200) + ".kestravo-";
}

// A temporary file's name after the prefix: the saving process's id, '-' and
// six characters. The process id, or 0 for a name of another form.
long temp_owner(const std::string& rest)
{
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7) return 0;
    if (rest.find_first_not_of("0123456789") != dash || dash > 9) return 0;
    return std::strtol(rest.c_str(), nullptr, 10);
}

// Removes the temporary files that killed saves of the same target left
// behind: files of the target's own prefix whose process has ended. Those of
// this process and of running processes may belong to a save in progress.
void remove_stale_temporaries(const std::string& dir, const std::string& prefix)
{
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = temp_owner(name.substr(prefix.size()));
        if (pid <= 0 || pid == long(getpid())) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        unlinkat(dirfd(d), name.c_str(), 0);
    }
    closedir(d);
}

// Creates a new temporary file with the umask's mode; its name goes to `path`.
int create_temporary(const std::string& dir, const std::string& prefix, std::string& path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<uint32_t> sequence{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t bits = entropy() ^ (sequence.fetch_add(1) * 2654435761u);
        std::string tail;
        for (int i = 0; i < 6; ++i, bits /= 62) tail += letters[bits % 62];
        path = dir + "/" + prefix + std::to_string(long(getpid())) + "-" + tail;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Flushes the directory's entries, so that a rename in it is on disk.
void sync_directory(const std::string& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

} // namespace

bool write_file_atomically(const std::string& target,
                           const std::function<bool(const std::function<bool(const char*, size_t)>&)>& produce)
{
    std::string real = resolve_target(target);
    size_t slash = real.rfind('/');
    std::string dir = slash == std::string::npos ? "." : real.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? real : real.substr(slash + 1);

    struct stat st;
    const bool exists = stat(real.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = EINVAL; // never replace a device, a pipe or a directory
        return false;
    }
    // A file the user made read-only stays as it is, as in an editor; root
    // may write anything, so the mode bits count too.
    if (exists && ((st.st_mode & 0222) == 0 || access(real.c_str(), W_OK) != 0)) {
        errno = EACCES;
        return false;
    }

    const std::string prefix = temp_prefix(name);
    remove_stale_temporaries(dir, prefix);
    std::string tmp;
    int fd = create_temporary(dir, prefix, tmp);
    if (fd < 0) return false;
    if (exists) {
        // Owner and group as before where this user may set them (root), then the mode.
        [[maybe_unused]] int owned = fchown(fd, st.st_uid, st.st_gid);
        fchmod(fd, st.st_mode & 07777);
    }

    bool ok = produce([fd](const char* data, size_t size) { return write_all(fd, data, size); });
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && rename(tmp.c_str(), real.c_str()) == 0;
    if (!ok) {
        int why = errno;
        unlink(tmp.c_str());
        errno = why;
        return false;
    }
    sync_directory(dir);
    return true;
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

std::FILE* open_regular_file(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}
