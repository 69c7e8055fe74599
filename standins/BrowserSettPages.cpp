#include "BrowserSettPages.h"

#include <cstring>

#include "cm_connlayer.h"
#include "os_mem.h"

namespace {

// The running page or flow: one at a time.
struct Running {
    enum Kind { kNone, kPage, kConnection, kDelete } kind = kNone;
    void* owner = nullptr;
    BrowserSettPageDone page = nullptr;
    BrowserSettConnectionDone connection = nullptr;
    BrsettDeleteDone reset = nullptr;
};
Running g_running;
std::vector<BrowserSettPageStart> g_started;
std::vector<SettListShown> g_shown;
unsigned g_limiterCreated = 0, g_limiterDeleted = 0;
bool g_limiter = false;

void Started(const char* page, void* owner, std::uint32_t argument = 0) {
    g_started.push_back({page, owner, argument});
}

OocWord Show(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* block = ooc_as<const SettListBlock>(a2);
    if (block) g_shown.push_back({ooc_as<void>(a1), *block});
    return 0;
}

const OocEvent kListEvents[] = {{SETTLIST_SHOW, Show}, {0, nullptr}};
const OocClass kListClass = {&kListClass, &ConnLayer_Class, kListEvents, 1, sizeof(ConnLayer), "SettListDeleg"};
ConnLayer g_list{&kListClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

}  // namespace

void* SettListDeleg_Create(void*) { return &g_list; }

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
void BrowserSett_Connection_Start(void* owner, BrowserSettConnectionDone done, std::uint8_t type) {
    Started("connection", owner, type);
    g_running = {Running::kConnection, owner, nullptr, done, nullptr};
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
void LimitSettingsAccess_Delete() {
    if (!g_limiter) return;
    g_limiter = false;
    ++g_limiterDeleted;
}

std::vector<SettListShown>& SettListDeleg_Shown() { return g_shown; }

void SettListDeleg_AnswerForTest(OocWord kind, std::uint16_t item) {
    if (g_shown.empty()) return;
    OocWord record = 0;
    if (kind == SETTLIST_CHOSEN) {
        auto* r = static_cast<std::uint16_t*>(os_block_alloc(8));
        if (!r) return;
        std::memset(r, 0, 8);
        r[0] = item;
        record = ooc_ptr(r);
    }
    ooc_send2(g_shown.back().owner, SETTLIST_ANSWER, kind, record);
}

std::vector<BrowserSettPageStart>& BrowserSettPages_Started() { return g_started; }

bool BrowserSettPages_FinishForTest(std::uint8_t result, std::uint8_t extra) {
    const Running r = g_running;
    g_running = {};
    switch (r.kind) {
        case Running::kPage: r.page(r.owner, result); return true;
        case Running::kConnection: r.connection(r.owner, result, extra); return true;
        case Running::kDelete: r.reset(r.owner); return true;
        case Running::kNone: break;
    }
    return false;
}

unsigned LimitSettingsAccess_Created() { return g_limiterCreated; }
unsigned LimitSettingsAccess_Deleted() { return g_limiterDeleted; }

void BrowserSettPages_ResetForTest() {
    g_running = {};
    g_started.clear();
    g_shown.clear();
}
