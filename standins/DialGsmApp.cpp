#include "DialGsmApp.h"

#include <cstring>
#include <mutex>

#include "DialGsmCommon.h"
#include "cm_commgr.h"
#include "editor_app.h"
#include "panel_app.h"

namespace {

std::mutex g_lock;
std::vector<OocWord> g_results;
ConnLayer g_app{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
bool g_created = false;

extern const OocClass kClass;

// The idle editor tells its key subscribers of a press as notification 15.
constexpr OocWord kKeyPressed = 15;

// The call key: the typed text, when there is one, goes to the dialler.
void Dial(void* self) {
    void* editor = EditorApp_object();
    if (!editor) return;
    ucs2_char text[EDITOR_APP_TEXT_MAX + 1] = {};
    const OocWord n = ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(text), EDITOR_APP_TEXT_MAX);
    if (n == 0 || n > EDITOR_APP_TEXT_MAX) return;
    text[n] = 0;
    const DIAL_GSM_CALL_REQ request{text, nullptr, DIAL_GSM_TYPE_PAGE, 0};
    ooc_send(dial_gsm_common_object(), DIAL_GSM_CALL, ooc_ptr(&request), 1, ooc_ptr(self));
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a1 == kKeyPressed && static_cast<std::uint16_t>(a2) == DIAL_GSM_APP_CALL_KEY) Dial(o);
    return 0;
}

OocWord Result(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_results.push_back(a1);
    return 0;
}

// The idle editor's start empties its key subscribers, and a group creates
// all its members before it starts them: the subscription is made again at
// the start (which comes after the editor's), once.
void Subscribe(void* self) {
    void* editor = EditorApp_object();
    if (!editor) return;
    ooc_send(editor, EDITOR_REMOVE_SUBSCRIBER, ooc_ptr(self), 0, 0);
    ooc_send(editor, EDITOR_ADD_SUBSCRIBER, ooc_ptr(self), 0, 0);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Subscribe(o);
    return ooc_send_super(&kClass, o, id, a1, a2, a3);
}

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}

const OocEvent kEvents[] = {{PANELAPP_NOTIFIED, Notified}, {DIAL_GSM_RESULT, Result}, {CL_MESSAGE_IN, MessageIn},
                            {CL_START, Start},           {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 4, sizeof(ConnLayer), "Dial GSM App"};

}  // namespace

void dial_gsm_app_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    g_app = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) return;
    CM_ComMgr_SetReady(&g_app);
    Subscribe(&g_app);
    g_created = true;
}

void* dial_gsm_app_object() { return g_created ? &g_app : nullptr; }

std::vector<OocWord> dial_gsm_app_results() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_results;
}

void dial_gsm_app_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_results.clear();
}
