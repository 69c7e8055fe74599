#include "BrowserSettStore.h"

#include <string>

// ---- The browser settings application's store operations ----

namespace {

WapSettCalls g_calls = {};
std::u16string g_menuText;
bool g_hasMenuText = false;

}  // namespace

void WapSett_InitType(std::uint8_t type) {
    if (type < 2) ++g_calls.initType[type];
}

int BrowserSett_ReadMenuText(std::uint16_t* buffer, std::uint16_t maximum) {
    if (!buffer || !g_hasMenuText) return -1;
    std::size_t n = 0;
    for (; n < maximum && n < g_menuText.size(); ++n) buffer[n] = g_menuText[n];
    buffer[n] = 0;
    return 0;
}

void WapSett_MarkOpened() { ++g_calls.opened; }
void WapSett_Commit() { ++g_calls.commits; }

WapSettCalls WapSettCallsForTest() { return g_calls; }
void WapSettSetMenuTextForTest(const char16_t* text) {
    g_hasMenuText = text != nullptr;
    g_menuText = text ? text : u"";
}

void BrowserSettStoreResetForTest() {
    g_calls = {};
    g_hasMenuText = false;
    g_menuText.clear();
}
