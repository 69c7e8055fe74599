#include "SimMms.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "SimCommManager.h"
#include "SimDevice.h"
#include "SimTrace.h"
#include "host/thread.h"

namespace {

constexpr int kMmsContentCode = 62;

std::atomic<SimMmsWait> g_wait{nullptr};

void Wait(std::uint32_t ms) {
    if (const SimMmsWait wait = g_wait.load()) {
        wait(ms);
    } else {
        host::sleep_ms(ms);
    }
}

// The outbox: set up on the first write, then set up or disabled for good.
struct Outbox {
    std::mutex lock;
    bool firstUse = true;
    bool disabled = false;
    std::string path;
};
Outbox& O() {
    static Outbox outbox;
    return outbox;
}

// What the inbox's last scans saw of each file: its size and time, and
// whether it was refused in that state.
struct Seen {
    off_t size;
    std::int64_t mtimeNs;
    bool refused;
};
std::mutex g_inboxLock;
std::map<std::string, Seen> g_seen;

std::string FolderProperty(const char* name) {
    char text[SIM_MMS_PATH_BYTES] = {};
    if (SimPropertyGetString(name, text, sizeof text) != 0) return {};
    return SimMmsFolderFromProperty(text);
}

bool EndsWithMms(const char* name) {
    const std::size_t n = std::strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".mms") == 0;
}

std::int64_t MtimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::string SimMmsFolderFromProperty(const char* text) {
    if (!text) return {};
    std::string folder = text;
    if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
    if (!folder.empty() && folder.back() == '"') folder.pop_back();
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    if (folder.size() >= SIM_MMS_PATH_BYTES) return {};
    return folder;
}

char* SimMmsTimestamp() {
    auto* text = static_cast<char*>(std::malloc(SIM_MMS_PATH_BYTES));
    if (!text) return nullptr;
    struct timeval now{};
    gettimeofday(&now, nullptr);
    struct tm local{};
    localtime_r(&now.tv_sec, &local);
    std::snprintf(text, SIM_MMS_PATH_BYTES, "_%d_%d_%d_%d_%d_%d_%d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    return text;
}

int SimMmsOutboxWrite(const std::uint8_t* data, std::size_t length) {
    Outbox& o = O();
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(o.lock);
        if (o.disabled) return -1;
        if (o.firstUse) {
            o.firstUse = false;
            o.path = FolderProperty("outbox");
            if (o.path.empty() || (::mkdir(o.path.c_str(), 0777) != 0 && errno != EEXIST)) {
                o.disabled = true;
                return -1;
            }
        }
        folder = o.path;
    }
    if (!data && length > 0) return -1;
    // The temporary file lies in the outbox, so the rename stays on one
    // file system.
    std::string temp = folder + "mmsXXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return -1;
    bool written = true;
    for (std::size_t at = 0; written && at < length;) {
        const ssize_t n = ::write(fd, data + at, length - at);
        if (n <= 0) {
            written = errno == EINTR && n < 0;
            continue;
        }
        at += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) written = false;
    char* stamp = SimMmsTimestamp();
    if (!written || !stamp) {
        std::free(stamp);
        ::unlink(temp.c_str());
        return -1;
    }
    const std::string name = folder + temp.substr(folder.size()) + stamp + ".mms";
    std::free(stamp);
    if (name.size() + 1 > SIM_MMS_PATH_BYTES || std::rename(temp.c_str(), name.c_str()) != 0) {
        ::unlink(temp.c_str());
        return -1;
    }
    SimPushReport(kMmsContentCode, 0, nullptr, 0, data, length, "Sent");
    return 0;
}

int SimMmsInboxDeliver(const char* name, const char* folder) {
    if (!name || !folder) return 0;
    const std::string path = std::string(folder) + name;
    if (path.size() + 1 > SIM_MMS_PATH_BYTES) return 0;
    // A writer that still holds the file keeps it for a later scan.
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return 0;
    ::close(fd);
    struct stat st{};
    bool refused = ::stat(path.c_str(), &st) != 0;
    if (!refused && static_cast<std::uint64_t>(st.st_size) > SIM_FILE_PUSH_MAX) {
        Device_Warning("Exceeded maximum size limit");
        refused = true;
    }
    if (!refused) refused = SimFilePushPacketQueue(path.c_str(), "application/vnd.wap.mms-message") != 0;
    if (refused) {
        // Kept, and tried again only once it changes.
        std::lock_guard<std::mutex> lock(g_inboxLock);
        auto it = g_seen.find(path);
        if (it != g_seen.end()) it->second.refused = true;
        return 0;
    }
    Wait(SIM_MMS_DELETE_PAUSE_MS);
    {
        std::lock_guard<std::mutex> lock(g_inboxLock);
        g_seen.erase(path);
    }
    return std::remove(path.c_str()) == 0 ? 1 : -1;
}

unsigned SimMmsInboxScan(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (names.size() >= SIM_MMS_INBOX_BATCH) break;
            if (!EndsWithMms(entry->d_name)) continue;
            struct stat st{};
            const std::string path = folder + entry->d_name;
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            names.push_back(entry->d_name);
        }
        ::closedir(dir);
    }
    unsigned delivered = 0;
    for (const std::string& name : names) {
        const std::string path = folder + name;
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0) continue;
        bool ready = false;
        {
            // A file is taken only when its size and time stood still since
            // the last scan: a copy still being written is left alone.
            std::lock_guard<std::mutex> lock(g_inboxLock);
            auto it = g_seen.find(path);
            if (it == g_seen.end() || it->second.size != st.st_size || it->second.mtimeNs != MtimeNs(st)) {
                g_seen[path] = {st.st_size, MtimeNs(st), false};
            } else {
                ready = !it->second.refused;
            }
        }
        if (ready && SimMmsInboxDeliver(name.c_str(), folder.c_str()) != 0) ++delivered;
    }
    return delivered;
}

void SimMmsInboxPoller() {
    const std::string folder = FolderProperty("inbox");
    if (folder.empty()) return;
    ::mkdir(folder.c_str(), 0777);
    for (;;) {
        SimMmsInboxScan(folder);
        Wait(SIM_MMS_SCAN_PAUSE_MS);
    }
}

void SimMmsWaitHookSet(SimMmsWait wait) { g_wait.store(wait); }

void SimMmsResetForTest() {
    {
        Outbox& o = O();
        std::lock_guard<std::mutex> lock(o.lock);
        o.firstUse = true;
        o.disabled = false;
        o.path.clear();
    }
    std::lock_guard<std::mutex> lock(g_inboxLock);
    g_seen.clear();
}
