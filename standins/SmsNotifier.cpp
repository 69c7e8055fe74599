/*
 * Keeps a single notifier object that logs the events sent to it and lets a test send replies to
 * its owner. Creation stores the owner, Record fills the list, and the wait and choose calls send
 * to the stored owner. The lock guards only the list, not the notifier pointer or its owner.
 */
#include "SmsNotifier.h"

#include <mutex>

namespace {

struct Notifier {
    const OocClass* cls;
    void* owner;
};

std::mutex g_lock;
Notifier* g_notifier = nullptr;
std::vector<SmssnSeen> g_seen;

OocWord Record(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.push_back({id, a1, a2});
    return 0;
}

const OocEvent kEvents[] = {{SMSSN_MEMORY_FULL, Record}, {SMSSN_STORED, Record},
                            {SMSSN_REPORT_DONE, Record}, {SMSSN_NEW_MESSAGE, Record},
                            {SMSSN_START, Record},       {0, nullptr}};
// The count 5 leaves out the closing {0, nullptr} entry of kEvents.
const OocClass kClass = {&kClass, &Object_Class, kEvents, 5, sizeof(Notifier), "smssnApplication"};

}  // namespace

void* smssn_standin_create(OocWord, void* owner) {
    if (!g_notifier) {
        g_notifier = static_cast<Notifier*>(ooc_new(&kClass, nullptr, 0, 0));
        if (!g_notifier) return nullptr;
    }
    // A later call returns the same object but replaces its owner, so replies go to the latest
    // one.
    g_notifier->owner = owner;
    return g_notifier;
}

void smssn_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}

std::vector<SmssnSeen> smssn_standin_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}

bool smssn_standin_wait() {
    if (!g_notifier || !g_notifier->owner) return false;
    ooc_send0(g_notifier->owner, SMSSN_WAIT);
    return true;
}

bool smssn_standin_choose(std::uint8_t action, std::uint8_t value, std::uint16_t index) {
    if (!g_notifier || !g_notifier->owner) return false;
    SmssnChoice c{action, value, index};
    ooc_send1(g_notifier->owner, SMSSN_CHOSEN, ooc_ptr(&c));
    return true;
}
