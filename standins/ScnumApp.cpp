/*
 * Runs one statically allocated application, whose open flag decides whether create may hand it
 * out. The start event records the request and may answer at once from the script; otherwise a
 * test answers later. Either way Answer closes the application before the owner hears of it.
 * Nothing here is locked, so the calls belong on one task.
 */
#include "ScnumApp.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"

namespace {

struct ScnumApp {
    ConnLayer base;
    void* owner;
};

ScnumApp g_app;
ScnumSeen g_seen;
std::u16string g_script;
std::uint16_t g_script_event = 0;
bool g_failCreate = false;
std::u16string g_number;

void End() {
    if (g_app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_app);
    g_seen.open = false;
}

void Answer(std::uint16_t event, const std::u16string& number) {
    // The owner is read first because its handler, finding the application already closed, may
    // create the next one, which overwrites g_app.
    void* owner = g_app.owner;
    End();
    // This static copy keeps the text alive through the send; the next answer replaces it.
    g_number = number;
    if (event == SCNUM_NUMBER) ooc_send1(owner, event, ooc_ptr(g_number.c_str()));
    else ooc_send0(owner, event);
}

OocWord Start(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (const auto* r = ooc_as<const ScnumRequest>(a1)) g_seen.request = *r;
    g_seen.started = true;
    if (g_script_event != 0) Answer(g_script_event, g_script);
    return 0;
}

const OocEvent kEvents[] = {{SCNUM_START, Start}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(ScnumApp), "scnumApplication"};

}  // namespace

void* scnumApplication_create(std::uint16_t object, void* owner) {
    if (g_seen.open || g_failCreate) return nullptr;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // End unregisters whenever the index differs from this marker, so it must be in place even
    // when no object is given.
    g_app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&kClass, &g_app, 0, 0);
    g_app.owner = owner;
    if (object != 0) CM_ComMgr_Register(&g_app, object, 0);
    ++g_seen.created;
    g_seen.open = true;
    g_seen.started = false;
    return &g_app;
}

ScnumSeen scnum_standin_seen() { return g_seen; }

bool scnum_standin_answer(std::uint16_t event, const std::u16string& number) {
    if (!g_seen.open) return false;
    Answer(event, number);
    return true;
}

void scnum_standin_script(const std::u16string& number) {
    g_script = number;
    // An empty number switches the script off; answering with an empty number takes
    // scnum_standin_script_answer.
    g_script_event = number.empty() ? 0 : SCNUM_NUMBER;
}

void scnum_standin_script_answer(std::uint16_t event, const std::u16string& number) {
    g_script = number;
    g_script_event = event;
}
void scnum_standin_fail_create(bool fail) { g_failCreate = fail; }

void scnum_standin_reset() {
    if (g_seen.open) End();
    g_seen = ScnumSeen{};
    g_script.clear();
    g_script_event = 0;
    g_failCreate = false;
}
