/*
 * Plays a settings panel whose end the test decides: a start is logged and its callback kept,
 * notifications are taken while it runs, and finishing calls the owner back.
 */
#include "BrowserSettPages.h"

namespace {

// The running panel.
struct Running {
    bool running = false;
    void* owner = nullptr;
    BrowserSettOtaDone done = nullptr;
};
Running g_running;
std::vector<BrowserSettPageStart> g_started;
std::vector<OocWord> g_panelCodes;

}  // namespace

void BrowserSett_OTA_Start(void* owner, BrowserSettOtaDone done, std::uint32_t, std::uint32_t type,
                           ProvSettingsEntry* list) {
    g_started.push_back({"ota", owner, type, list});
    // A second start replaces the running panel without calling its callback.
    g_running = {true, owner, done};
}

bool BrowserSett_OTASettingsPanelResponse(void*, OocWord code, OocWord, OocWord) {
    if (!g_running.running) return false;
    g_panelCodes.push_back(code);
    return true;
}

std::vector<BrowserSettPageStart>& BrowserSettPages_Started() { return g_started; }

bool BrowserSettPages_FinishForTest(std::uint8_t result) {
    // Copied and cleared before the callback, so a panel started from inside it is not wiped
    // afterwards.
    const Running r = g_running;
    g_running = {};
    if (!r.running) return false;
    r.done(r.owner, result);
    return true;
}

std::vector<OocWord>& BrowserSettPages_PanelCodes() { return g_panelCodes; }

void BrowserSettPages_ResetForTest() {
    g_running = {};
    g_started.clear();
    g_panelCodes.clear();
}
