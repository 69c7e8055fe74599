/*
 * Handles two framework events on one static object, keeping the latest registered pointer and a
 * growing list of requested pages. Both are locked, and the list is handed out as a copy.
 */
#include "BrowserSett.h"

#include <mutex>

#include "cm_connlayer.h"

namespace {

std::mutex g_lock;
void* g_registered = nullptr;
std::vector<OocWord> g_pages;

OocWord Register(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_registered = ooc_as<void>(a1);
    return 0;
}

OocWord Open(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_pages.push_back(a1);
    return 0;
}

// The 2 in kClass counts these events without the closing zero entry, so the two must change
// together.
const OocEvent kEvents[] = {{BROWSER_SETT_REGISTER, Register}, {BROWSER_SETT_OPEN, Open}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 2, sizeof(ConnLayer), "BrowserSett"};
// Initialized in place without ooc_new, so the values must follow ConnLayer's field order.
ConnLayer g_object{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

}  // namespace

void* BrowserSett_Object() { return &g_object; }

void* BrowserSettRegisteredForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_registered;
}

std::vector<OocWord> BrowserSettPagesForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_pages;
}

void BrowserSettResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_registered = nullptr;
    g_pages.clear();
}
