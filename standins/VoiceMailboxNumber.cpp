/*
 * Plays the voice mailbox number application with one static object: create hands it out,
 * SMSVMBX_START runs Start, and Answer closes it and reports to the owner, either from Start with
 * the scripted event or later through smsvmbx_standin_answer.
 */
#include "VoiceMailboxNumber.h"

#include <cstring>

#include "cm_connlayer.h"

namespace {

struct VmbxApp {
    ConnLayer base;
    void* owner;
};

VmbxApp g_app;
SmsvmbxSeen g_seen;
std::uint16_t g_script = 0;
bool g_fail_create = false;

void Answer(std::uint16_t event) {
    void* owner = g_app.owner;
    // Closed before the send, so that an owner which creates the next application while handling
    // the event gets one instead of null.
    g_seen.open = false;
    g_app.owner = nullptr;
    if (owner) ooc_send0(owner, event);
}

OocWord Start(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_seen.started;
    if (g_script != 0) Answer(g_script);
    return 0;
}

const OocEvent kEvents[] = {{SMSVMBX_START, Start}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(VmbxApp), "smsvmbx_numberApplication"};

}  // namespace

void* smsvmbx_numberApplication_create(OocWord, void* owner) {
    if (g_seen.open || g_fail_create) return nullptr;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&kClass, &g_app, 0, 0);
    g_app.owner = owner;
    ++g_seen.created;
    g_seen.open = true;
    return &g_app;
}

SmsvmbxSeen smsvmbx_standin_seen() { return g_seen; }
void smsvmbx_standin_script(std::uint16_t event) { g_script = event; }
bool smsvmbx_standin_answer(std::uint16_t event) {
    if (!g_seen.open) return false;
    Answer(event);
    return true;
}
void smsvmbx_standin_fail_create(bool fail) { g_fail_create = fail; }
void smsvmbx_standin_reset() {
    g_seen = SmsvmbxSeen{};
    g_script = 0;
    g_fail_create = false;
    // With the owner cleared, a start or answer that still comes reaches nobody.
    g_app.owner = nullptr;
}
