#include "UiServices.h"

#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "editor_app.h"
#include "editor_ksd.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<UiServiceSeen> g_seen;

void Record(std::uint16_t object, OocWord payload, OocWord key) {
    auto* p = reinterpret_cast<std::uint8_t*>(payload);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.push_back({object, static_cast<std::uint16_t>(key), std::vector<std::uint8_t>(p, p + n)});
    }
    CM_KMFMes_Free(p);
}

OocWord ServiceMessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    Record(static_cast<ConnLayer*>(o)->object, a2, a3);
    return 0;
}

const OocEvent kServiceEvents[] = {{CL_MESSAGE_IN, ServiceMessageIn}, {0, nullptr}};
const OocClass UiServiceStandin_Class = {&UiServiceStandin_Class, &ConnLayer_Class, kServiceEvents, 1,
                                         sizeof(ConnLayer), "UiServiceStandin"};
ConnLayer g_services[4];

OocWord EditorMessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto key = static_cast<std::uint16_t>(a3);
    if (key == 0x0E60 || key == 0x0E61) {
        auto* payload = reinterpret_cast<std::uint8_t*>(a2);
        ooc_send(const_cast<OocClass*>(&EditorKSD_Class), key == 0x0E60 ? EDITORKSD_SUBSCRIBE : EDITORKSD_UNSUBSCRIBE,
                 a2, a1, 0);
        CM_KMFMes_Free(payload);
        return 0;
    }
    Record(0x72, a2, a3);
    return 0;
}
ConnLayer g_editor;
const OocEvent kEditorEvents[] = {{CL_MESSAGE_IN, EditorMessageIn}, {0, nullptr}};

}  // namespace

const OocClass EditorApp_Class = {&EditorApp_Class, &ConnLayer_Class, kEditorEvents, 1, sizeof(ConnLayer),
                                  "EditorApp"};

void ui_service_standin_create(std::uint16_t object) {
    if (object < UI_SERVICE_SOFT_NOTIFICATIONS || object > UI_SERVICE_INDICATORS) return;
    ConnLayer* s = &g_services[object - UI_SERVICE_SOFT_NOTIFICATIONS];
    *s = ConnLayer{&UiServiceStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    CM_ComMgr_Register(s, object, 0);
}

void* editor_app_standin_create() {
    g_editor = ConnLayer{&EditorApp_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    CM_ComMgr_Register(&g_editor, 0x72, 0);
    editor_ksd_sender_set(&g_editor);
    ooc_send(const_cast<OocClass*>(&EditorKSD_Class), OOC_CONSTRUCT, 0, 0, 0);
    return &g_editor;
}

std::uint32_t editor_app_standin_text(const char16_t* text) {
    std::uint32_t length = 0;
    while (text && text[length]) ++length;
    std::uint32_t status = 0;
    ooc_send(const_cast<OocClass*>(&KMFPrep_Class), KMFPREP_CHECK, ooc_ptr(&status), ooc_ptr(text), length);
    return status;
}

std::vector<UiServiceSeen> ui_services_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}
void ui_services_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}

namespace {
std::uint32_t g_soft_key_label = 0;
}
void editor_set_soft_key_label(std::uint32_t text) { g_soft_key_label = text; }
std::uint32_t editor_app_standin_soft_key_label() { return g_soft_key_label; }
