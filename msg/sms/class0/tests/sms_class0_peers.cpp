#include "sms_class0_peers.h"

#include <mutex>

#include "ooc.h"
#include "udd.h"
#include "ucs2.h"

namespace sms_class0_peers {
namespace {

std::mutex g_lock;

struct Udd {
    const OocClass* cls;
    void* owner;
};

bool g_busy = false;
unsigned g_refused = 0;
Udd* g_udd = nullptr;
std::vector<std::string> g_seen;

void Seen(std::string s) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.push_back(std::move(s));
}

std::string Narrow(const ucs2_char* s) {
    std::string out;
    for (; s && *s && out.size() < 400; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
    return out;
}

OocWord In(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    switch (id) {
    case UDD_START: Seen(a1 ? "start kind" : "start"); break;
    case UDD_TEXT_PART: Seen("text " + Narrow(ooc_as<const ucs2_char>(a1))); break;
    case UDD_PART_END: Seen("part end"); break;
    case UDD_TEXT_END: Seen("text end"); break;
    default: break;
    }
    return 0;
}

const OocEvent kEvents[] = {{UDD_START, In}, {UDD_TEXT_PART, In}, {UDD_PART_END, In}, {UDD_TEXT_END, In},
                            {0, nullptr}};
const OocClass kUddClass = {&kUddClass, &Object_Class, kEvents, 4, sizeof(Udd), "uddApplication"};

}  // namespace

std::vector<std::string> udd_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}
void udd_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
    g_busy = false;
    g_refused = 0;
}
void udd_busy(bool busy) { g_busy = busy; }
bool udd_running() { return g_udd != nullptr; }
unsigned udd_refused() { return g_refused; }

bool udd_want_text() {
    if (!g_udd) return false;
    ooc_send0(g_udd->owner, UDD_WANT_TEXT);
    return true;
}

bool udd_end(std::uint16_t event) {
    Udd* u = g_udd;
    if (!u) return false;
    g_udd = nullptr;
    void* owner = u->owner;
    ooc_send0(u, OOC_DELETE);
    ooc_send0(owner, event);
    return true;
}

}  // namespace sms_class0_peers

// The use-details application's place: one at a time, none while busy.
void* uddApplication_create(OocWord, void* owner) {
    using namespace sms_class0_peers;
    if (g_udd || g_busy) {
        ++g_refused;
        return nullptr;
    }
    auto* u = static_cast<Udd*>(ooc_new(&kUddClass, nullptr, 0, 0));
    if (!u) return nullptr;
    u->owner = owner;
    g_udd = u;
    return u;
}
