// Stand-in until the MMS application lands: see MmsComposeDialog.h.
#include "MmsComposeDialog.h"

#include <mutex>

namespace {

struct ComposeDeleg {
    const OocClass* cls;
    void* caller;
};

std::mutex g_lock;
OocWord g_answer = 3;
int g_started = 0;
int g_alive = 0;
MmsComposeRequest g_last{};

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<ComposeDeleg*>(o);
    const auto* r = ooc_as<const MmsComposeRequest>(a1);
    OocWord answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_last = r ? *r : MmsComposeRequest{};
        ++g_started;
        --g_alive;
        answer = g_answer;
    }
    void* caller = d->caller;
    ooc_send0(o, OOC_DELETE);
    if (caller) ooc_send1(caller, MMS_COMPOSE_DELEG_ANSWER, answer);
    return 1;
}

const OocEvent kEvents[] = {{MMS_COMPOSE_DELEG_START, Start}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 1, sizeof(ComposeDeleg), "mms_compose_delegApplication"};

}  // namespace

void* mms_compose_delegApplication_create(OocWord, void* caller) {
    auto* d = static_cast<ComposeDeleg*>(ooc_new(&kClass, nullptr, 0, 0));
    if (!d) return nullptr;
    d->caller = caller;
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_alive;
    return d;
}

void mms_compose_deleg_script(OocWord answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answer = answer;
}

int mms_compose_deleg_started() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_started;
}

MmsComposeRequest mms_compose_deleg_last() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_last;
}

int mms_compose_deleg_alive() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_alive;
}

void mms_compose_deleg_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answer = 3;
    g_started = 0;
    g_last = MmsComposeRequest{};
}
