#include "BrowserSettPages.h"

#include <cstring>

#include "cm_connlayer.h"
#include "os_mem.h"
#include "user_setting.h"

namespace {

// The running page, panel or flow: one at a time.
struct Running {
    enum Kind { kNone, kPage, kOta, kDelete } kind = kNone;
    void* owner = nullptr;
    BrowserSettPageDone page = nullptr;
    BrowserSettOtaDone ota = nullptr;
    BrsettDeleteDone reset = nullptr;
};
Running g_running;
std::vector<BrowserSettPageStart> g_started;
std::vector<OocWord> g_panelCodes;
unsigned g_limiterCreated = 0, g_limiterDeleted = 0;
bool g_limiter = false;

void Started(const char* page, void* owner, std::uint32_t argument = 0, ProvSettingsEntry* list = nullptr) {
    g_started.push_back({page, owner, argument, list});
}

}  // namespace

void BrowserSett_AppearanceSettings_Start(void* owner, BrowserSettPageDone done) {
    Started("appearance", owner);
    g_running = {Running::kPage, owner, done, nullptr, nullptr};
}
void BrowserSett_DownloadSettings_Start(void* owner, BrowserSettPageDone done) {
    Started("download", owner);
    g_running = {Running::kPage, owner, done, nullptr, nullptr};
}
void BrowserSett_Security_Start(void* owner, BrowserSettPageDone done) {
    Started("security", owner);
    g_running = {Running::kPage, owner, done, nullptr, nullptr};
}
void BrowserSett_OTA_Start(void* owner, BrowserSettOtaDone done, std::uint32_t, std::uint32_t type,
                           ProvSettingsEntry* list) {
    Started("ota", owner, type, list);
    g_running = {Running::kOta, owner, nullptr, done, nullptr};
}
bool BrowserSett_OTASettingsPanelResponse(void*, OocWord code, OocWord, OocWord) {
    if (g_running.kind != Running::kOta) return false;
    g_panelCodes.push_back(code);
    return true;
}
void BrsettDelete_Start(void* owner, OocWord value, BrsettDeleteDone done) {
    Started("delete", owner, static_cast<std::uint32_t>(value));
    g_running = {Running::kDelete, owner, nullptr, nullptr, done};
}

void* LimitSettingsAccess_Get() {
    if (!g_limiter) {
        g_limiter = true;
        ++g_limiterCreated;
    }
    return &g_limiter;
}
bool LimitSettingsAccess_IsUnlocked() { return false; }
bool BrowserSett_IsAccessLimited() {
    std::uint8_t value = 0;
    return user_setting_get(19, 0, &value) == 0 && value == 1;
}
void LimitSettingsAccess_Delete() {
    if (!g_limiter) return;
    g_limiter = false;
    ++g_limiterDeleted;
}

std::vector<BrowserSettPageStart>& BrowserSettPages_Started() { return g_started; }

bool BrowserSettPages_FinishForTest(std::uint8_t result) {
    const Running r = g_running;
    g_running = {};
    switch (r.kind) {
        case Running::kPage: r.page(r.owner, result); return true;
        case Running::kOta: r.ota(r.owner, result); return true;
        case Running::kDelete: r.reset(r.owner); return true;
        case Running::kNone: break;
    }
    return false;
}

std::vector<OocWord>& BrowserSettPages_PanelCodes() { return g_panelCodes; }
unsigned LimitSettingsAccess_Created() { return g_limiterCreated; }
unsigned LimitSettingsAccess_Deleted() { return g_limiterDeleted; }

void BrowserSettPages_ResetForTest() {
    g_running = {};
    g_started.clear();
    g_panelCodes.clear();
}
