/*
 * Appends each message, setting and push to its own list and merely counts key and character
 * events. One mutex guards the three lists and the getters copy under it, so a test can read while
 * other threads send. Records pile up until CommManagerResetForTest empties them.
 */
#include "CommManager.h"

#include <atomic>
#include <mutex>

#include "SimBrowserManager.h"

namespace {
std::mutex g_lock;
std::vector<CommManagerRecord> g_messages;
std::vector<CommManagerRecord> g_settings;
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> g_pushes;
std::atomic<unsigned> g_keys{0};

// A std::string must not be built from null; a null text and an empty one therefore look the same
// in a record.
std::string Text(const char* s) { return s ? s : ""; }
}  // namespace

void CCommManager_SendUiMessage(const SimUiMessage* message) {
    if (!message) return;
    std::lock_guard<std::mutex> lock(g_lock);
    // The texts are copied, so the caller may free the message afterwards.
    g_messages.push_back({message->id, Text(message->a), Text(message->b), Text(message->c)});
}

void CCommManager_SendSetting(int id, const char* a, const char* b, const char* c) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_settings.push_back({id, Text(a), Text(b), Text(c)});
}

// A press and a release sent separately count as two, and the arguments are dropped.
void CCommManager_QueueKey(int, int, int) { g_keys.fetch_add(1); }
void CCommManager_QueueChar(int, int) { g_keys.fetch_add(1); }

void SimPushContent(const char* headers, std::size_t headerLength, const std::uint8_t* data,
                    std::size_t dataLength) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Built by length, so zero bytes survive; a null pointer gives an empty part whatever its
    // length.
    g_pushes.emplace_back(headers ? std::string(headers, headerLength) : std::string(),
                          data ? std::vector<std::uint8_t>(data, data + dataLength)
                               : std::vector<std::uint8_t>());
}

std::vector<CommManagerRecord> CommManagerUiMessages() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_messages;
}
std::vector<CommManagerRecord> CommManagerSettings() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_settings;
}
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> CommManagerPushes() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_pushes;
}
unsigned CommManagerKeyCount() { return g_keys.load(); }

void CommManagerResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_messages.clear();
    g_settings.clear();
    g_pushes.clear();
    g_keys.store(0);
}
