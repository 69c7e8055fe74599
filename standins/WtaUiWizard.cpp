/*
 * Records what a wizard is sent so that tests can look at it afterwards. The event table routes
 * each event to a small handler that appends to one list shared by all wizards, copying a
 * message's bytes before the message is freed. Sender references go to a second shared list and
 * are released on request or when a wizard is finalised. No lock guards these globals, so handlers
 * and accessors have to run on the same task.
 */
#include "WtaUiWizard.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

struct Wizard {
    const OocClass* cls;
    void* owner;
};

std::vector<WtaWizardSeen> g_seen;
std::vector<void*> g_held;
void* g_current = nullptr;

constexpr std::uint16_t kUiRequestKey = 0x880A;

std::vector<std::uint8_t> Bytes(const std::uint8_t* p) {
    return p ? std::vector<std::uint8_t>(p, p + kmf_payload_available(p)) : std::vector<std::uint8_t>{};
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class constructs first; the owner given to WTA_Ui_Wizard_new is then taken from a2.
    ooc_send_super(&WTA_Ui_Wizard_Class, o, id, a1, a2, a3);
    static_cast<Wizard*>(o)->owner = ooc_as<void>(a2);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    wta_ui_wizard_standin_release();
    // Deleting an older wizard must not clear the pointer to a newer one.
    if (g_current == o) g_current = nullptr;
    return ooc_send_super(&WTA_Ui_Wizard_Class, o, id, a1, a2, a3);
}

OocWord Request(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    g_seen.push_back({id, a1, a2, 0, kUiRequestKey, Bytes(m)});
    // A request without a sender is still recorded above, but leaves nothing to release.
    if (a1) g_held.push_back(ooc_as<void>(a1));
    (void)a3;
    CM_KMFMes_Free(m);
    return 0;
}

OocWord Message(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    // The key is the low 16 bits of a3: 0x17A03 would be recorded as 0x7A03.
    g_seen.push_back({id, a1, a2, a3, static_cast<std::uint16_t>(a3), Bytes(m)});
    CM_KMFMes_Free(m);
    return 0;
}

OocWord Event(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    g_seen.push_back({id, a1, a2, a3, 0, {}});
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalise}, {CL_SEND_RESPONSE, Request},
    {CL_SEND_REQUEST, Message}, {0x7226, Event},          {0x7227, Event},
    {0x7228, Event},            {0x9085, Event},          {OOC_DEFAULT, wta_null_handler},
    {0, nullptr},
};

}  // namespace

// The 9 counts the handlers without the {0, nullptr} terminator and has to change with the table.
const OocClass WTA_Ui_Wizard_Class = {&WTA_Ui_Wizard_Class, &Object_Class, kEvents, 9, sizeof(Wizard),
                                      "WTA_Ui_Wizard"};

OocWord wta_null_handler(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

void* WTA_Ui_Wizard_new(void* owner) {
    g_current = ooc_new(&WTA_Ui_Wizard_Class, nullptr, ooc_ptr(owner), 0);
    return g_current;
}

std::vector<WtaWizardSeen> wta_ui_wizard_standin_seen() { return g_seen; }
std::vector<void*> wta_ui_wizard_standin_held() { return g_held; }
void* wta_ui_wizard_standin_current() { return g_current; }

void wta_ui_wizard_standin_release() {
    std::vector<void*> held;
    // Emptied before the first release is sent, so a nested call finds nothing and no reference is
    // released twice.
    held.swap(g_held);
    for (void* r : held) ooc_send0(r, CL_RELEASE);
}

void wta_ui_wizard_standin_reset() {
    g_seen.clear();
    g_held.clear();
}
