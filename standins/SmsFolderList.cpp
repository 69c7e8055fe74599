#include "SmsFolderList.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "os_mem.h"

namespace {

struct FolderList {
    const OocClass* cls;
    void* owner;
};

std::mutex g_lock;
std::atomic<FolderList*> g_running{nullptr};
std::atomic<bool> g_busy{false};
std::deque<SmsFcdScripted> g_queue;
std::vector<SmsFcdParams> g_starts;
unsigned g_refused = 0;

void End(FolderList* l) {
    if (g_running == l) g_running = nullptr;
    os_block_dealloc(l);
}

// Reports the selection and the close, the list already gone; the owner may
// run anything, a new list among it.
void Report(FolderList* l, const SmsFcdScripted& s) {
    void* owner = l->owner;
    End(l);
    SmsFcdSelection sel{};
    sel.count = s.count;
    sel.position = s.position;
    sel.first_line = s.first_line;
    sel.entry_id = s.entry_id;
    const std::size_t n = std::min(s.name.size(), SMS_FCD_NAME_UNITS - 1);
    for (std::size_t i = 0; i < n; ++i) sel.name[i] = s.name[i];
    sel.action = s.action;
    ooc_send1(owner, SMS_FCD_SELECTION, ooc_ptr(&sel));
    ooc_send0(owner, SMS_FCD_CLOSED);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* l = static_cast<FolderList*>(o);
    const auto* p = ooc_as<const SmsFcdParams>(a1);
    SmsFcdScripted s{};
    bool answer = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (p) g_starts.push_back(*p);
        if (!g_queue.empty()) {
            s = g_queue.front();
            g_queue.pop_front();
            answer = true;
        }
    }
    if (answer) Report(l, s);
    return 0;
}

OocWord Ended(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    End(static_cast<FolderList*>(o));
    return 0;
}

const OocEvent kEvents[] = {{SMS_FCD_START, Start}, {SMS_FCD_END, Ended}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(FolderList), "sms_fcdApplication (stand-in)"};

}  // namespace

void* sms_fcd_standin_create(OocWord, void* owner) {
    if (g_busy || g_running) {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_refused;
        return nullptr;
    }
    auto* l = static_cast<FolderList*>(os_block_alloc(sizeof(FolderList)));
    if (!l) return nullptr;
    l->cls = &kClass;
    l->owner = owner;
    g_running = l;
    return l;
}

void sms_fcd_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_queue.clear();
    g_starts.clear();
    g_refused = 0;
}
void sms_fcd_standin_busy(bool busy) { g_busy = busy; }
void sms_fcd_standin_queue(const SmsFcdScripted& s) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.push_back(s);
}
bool sms_fcd_standin_select(const SmsFcdScripted& s) {
    FolderList* l = g_running;
    if (!l) return false;
    Report(l, s);
    return true;
}
std::vector<SmsFcdParams> sms_fcd_standin_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}
unsigned sms_fcd_standin_refused() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_refused;
}
bool sms_fcd_standin_running() { return g_running != nullptr; }
