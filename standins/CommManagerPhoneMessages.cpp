/*
 * Records counted-field messages and display reports in two lists under one mutex. Getters return
 * copies, so a snapshot stays unchanged while more arrive.
 */
#include "CommManagerPhoneMessages.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<CountedMessage> g_messages;
std::vector<DisplayReport> g_reports;

// The length decides the size, so zero bytes inside a field are kept; null or length 0 gives an
// empty string.
std::string Field(const char* data, std::size_t length) {
    return data && length ? std::string(data, length) : std::string();
}
}  // namespace

void CCommManager_SendSetting(int id, const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                              const char* c, std::size_t cLength) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_messages.push_back({id, Field(a, aLength), Field(b, bLength), Field(c, cLength)});
}

void CCommManager_DisplayChanged(SimFrameBitmap* frame, float light) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Only the pointer is stored, so a report does not keep the frame alive or preserve its
    // pixels.
    g_reports.push_back({frame, light});
}

std::vector<CountedMessage> CommManagerCountedMessages() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_messages;
}

std::vector<DisplayReport> CommManagerDisplayReports() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_reports;
}

void CommManagerPhoneMessagesResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_messages.clear();
    g_reports.clear();
}
