#include "UrlLoading.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<std::string> g_calls;
}  // namespace

void SimLoadUrl(const char* url) {
    if (!url) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.emplace_back(url);
}

std::vector<std::string> SimLoadUrlCalls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}

void SimLoadUrlResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.clear();
}

bool SimHeadersEncode(const char* text, std::size_t length, std::vector<unsigned char>* encoded) {
    if (!text || !encoded) return false;
    encoded->assign(text, text + length);
    return true;
}
