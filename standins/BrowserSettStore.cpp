#include "BrowserSettStore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SimTrace.h"
#include "pmm.h"
#include "text.h"
#include <strings.h>

// ---- The browser settings application's store operations ----

namespace {

WapSettCalls g_calls = {};
std::u16string g_menuText;
bool g_hasMenuText = false;
int g_accessResult = 0;
std::uint8_t g_accessFlag = 1;

// The top list: appearance, service inbox, connection, security.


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

int BrowserSett_CheckAccess(std::uint8_t* flag) {
    if (flag) *flag = g_accessFlag;
    return g_accessResult;
}

void WapSett_MarkOpened() { ++g_calls.opened; }
void WapSett_Commit() { ++g_calls.commits; }


WapSettCalls WapSettCallsForTest() { return g_calls; }
void WapSettSetMenuTextForTest(const char16_t* text) {
    g_hasMenuText = text != nullptr;
    g_menuText = text ? text : u"";
}
void WapSettSetAccessForTest(int result, std::uint8_t flag) {
    g_accessResult = result;
    g_accessFlag = flag;
}

void BrowserSettStoreResetForTest() {
    g_calls = {};
    g_hasMenuText = false;
    g_menuText.clear();
    g_accessResult = 0;
    g_accessFlag = 1;
}
