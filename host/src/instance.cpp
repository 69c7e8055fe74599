#include "host/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "host/settings.h"

namespace host {

namespace {

std::atomic<std::int64_t> g_instance_id{0};

// The folder this process holds. A child made by fork() inherits the record
// and the descriptor but not the claim: the lock belongs to the parent.
struct Claim {
    pid_t owner = 0;
    int fd = -1;
    std::string folder;
};
std::mutex g_claim_lock;
Claim g_claim;

void release_locked() {
    // In a forked child the descriptor is the parent's lock too: closing the
    // child's copy leaves the parent's lock in place.
    if (g_claim.fd >= 0) ::close(g_claim.fd);
    g_claim = Claim{};
}

std::string system_reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// Whether a new file can be made (and removed) in `folder`: the stores write
// a new file beside the old one and rename it.
bool folder_writable(const std::string& folder, int* error) {
    const std::string probe = folder + "/.write-check-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

void instance_id_set(std::int64_t id) { g_instance_id.store(id); }
std::int64_t instance_id_get() { return g_instance_id.load(); }

FolderClaim folder_claim(const std::string& folder, std::string* reason) {
    std::lock_guard<std::mutex> lock(g_claim_lock);
    if (g_claim.fd >= 0 && g_claim.owner == ::getpid() && g_claim.folder == folder) return FolderClaim::ok;
    release_locked();
    auto refuse = [&](FolderClaim kind, int error) {
        if (reason) *reason = kind == FolderClaim::cannot_write ? system_reason(error) : std::string();
        release_locked();
        return kind;
    };
    errno = 0;
    if (folder.empty()) return refuse(FolderClaim::cannot_write, ENOENT);
    if (!make_dirs(folder)) return refuse(FolderClaim::cannot_write, errno == EEXIST || errno == 0 ? ENOTDIR : errno);
    const std::string path = folder + "/" + kFolderLockName;
    g_claim.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (g_claim.fd < 0) return refuse(FolderClaim::cannot_write, errno);
    while (::flock(g_claim.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return refuse(errno == EWOULDBLOCK ? FolderClaim::in_use : FolderClaim::cannot_write, errno);
    }
    int error = 0;
    if (!folder_writable(folder, &error)) return refuse(FolderClaim::cannot_write, error);
    g_claim.owner = ::getpid();
    g_claim.folder = folder;
    return FolderClaim::ok;
}

void folder_release() {
    std::lock_guard<std::mutex> lock(g_claim_lock);
    release_locked();
}

}  // namespace host
