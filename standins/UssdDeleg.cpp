#include "UssdDeleg.h"

#include <cstring>

#include "cm_connlayer.h"

namespace {

struct UssdDeleg {
    ConnLayer base;
    void* owner;
};

UssdDeleg g_app;
UssdDeleg* g_open = nullptr;
UssdDelegSeen g_seen;
UssdDelegAnswer g_script;
bool g_failCreate = false;
std::u16string g_text;
std::uint8_t g_result[4];

void End() {
    g_open = nullptr;
    g_seen.open = false;
}

void Answer(const UssdDelegAnswer& a) {
    void* owner = g_open ? g_open->owner : nullptr;
    End();
    if (!owner) return;
    switch (a.event) {
        case USSD_DELEG_RESULT:
            std::memcpy(g_result, a.result, sizeof g_result);
            ooc_send1(owner, a.event, ooc_ptr(g_result));
            break;
        case USSD_DELEG_TEXT:
            g_text = a.text;
            ooc_send2(owner, a.event, ooc_ptr(g_text.c_str()), a.dcs);
            break;
        default: ooc_send0(owner, a.event); break;
    }
}

OocWord Start(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (const auto* p = ooc_as<const UssdDelegParams>(a1)) g_seen.params = *p;
    g_seen.started = true;
    if (g_script.event != 0) Answer(g_script);
    return 0;
}

const OocEvent kEvents[] = {{USSD_DELEG_START, Start}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(UssdDeleg), "ussd_delegApplication"};

}  // namespace

void* ussd_delegApplication_create(void*, void* owner) {
    if (g_open || g_failCreate) return nullptr;
    UssdDeleg* app = &g_app;
    std::memset(static_cast<void*>(app), 0, sizeof *app);
    app->base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&kClass, app, 0, 0);
    app->owner = owner;
    ++g_seen.created;
    g_seen.open = true;
    g_seen.started = false;
    g_open = app;
    return app;
}

UssdDelegSeen ussd_deleg_standin_seen() { return g_seen; }
void ussd_deleg_standin_script(const UssdDelegAnswer& answer) { g_script = answer; }

bool ussd_deleg_standin_answer(const UssdDelegAnswer& answer) {
    if (!g_open) return false;
    Answer(answer);
    return true;
}

void ussd_deleg_standin_fail_create(bool fail) { g_failCreate = fail; }

void ussd_deleg_standin_reset() {
    End();
    g_seen = UssdDelegSeen{};
    g_script = UssdDelegAnswer{};
    g_failCreate = false;
}
