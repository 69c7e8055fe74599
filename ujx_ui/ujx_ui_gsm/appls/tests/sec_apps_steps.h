// What the user does to the code change and security code entry
// applications in their tests on the UI task (the common dialogs' harness):
// a menu item activated through the menu server's recorder, a code entered
// on the code entry panel, a panel notification, digits typed into the
// editor one by one. Each step settles the UI task afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "editor_app.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "panel_app.h"
#include "query_code_panel.h"
#include "sec_change.h"
#include "note_panels.h"
#include "sec_key.h"
#include "security_server.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"

namespace sec_apps_steps {

inline sec_changeApplication* Change() { return sec_changeApplication_get(); }
inline sec_keyApplication* Key() { return sec_keyApplication_get(); }

// The idle editor and both applications made and started on the UI task;
// both applications and the security server deleted again.
inline void StartApps() {
    dialog_test::InUi([] {
        EditorApp_create(EDITOR_APP_OBJECT);
        ooc_send0(EditorApp_object(), CL_START);
        sec_changeApplication_create(SEC_CHANGE_OBJECT);
        sec_keyApplication_create(SEC_KEY_OBJECT);
        ooc_send0(sec_changeApplication_get(), CL_START);
        ooc_send0(sec_keyApplication_get(), CL_START);
    });
}
inline void EndApps() {
    dialog_test::InUi([] {
        sec_changeApplication_destroy();
        sec_keyApplication_destroy();
        security_server_delete();
    });
    security_server_sources_set(nullptr);
}

// Menu item `item` activated for the change application by the recorder in
// the menu server's place (the fixture's slot `menu`).
inline void Select(int menu, std::uint16_t item) {
    dialog_test::InUi([menu, item] {
        object_recorder::SendFrom(object_recorder::Object(menu), MENU_SERVER_RESOURCE, SEC_CHANGE_OBJECT,
                                  {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8),
                                   static_cast<std::uint8_t>(item), 1, 0});
    });
    dialog_test::Settle();
}
// A code entered on the change application's code entry panel.
inline void Entered(void* app, const char16_t* text) {
    dialog_test::InUi([app, text] { ooc_send(app, PANELAPP_NOTIFIED, QUERY_CODE_NOTIFY_ENTERED, ooc_ptr(text), 0); });
    dialog_test::Settle();
}
inline void Notify(void* app, std::uint16_t code) {
    dialog_test::InUi([app, code] { ooc_send(app, PANELAPP_NOTIFIED, code, 0, 0); });
    dialog_test::Settle();
}
// The text typed into the editor a character at a time, as the editor
// notifies its owner.
inline void Typed(const std::u16string& text) {
    for (std::size_t n = 1; n <= text.size(); ++n) {
        const std::u16string t = text.substr(0, n);
        dialog_test::InUi([&] { ooc_send(EditorApp_object(), PANELAPP_NOTIFIED, 6, t.size(), ooc_ptr(t.c_str())); });
        dialog_test::Settle();
    }
}

// The notes that reached the notes service since the last look: "warning
// N" or "wait N", N the note's text id.
inline std::vector<std::string> Notes() {
    std::vector<std::string> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        const auto* p = ooc_as<const text_param>(m.a2);
        const unsigned id =
            p ? static_cast<unsigned>(reinterpret_cast<const std::uint16_t*>(p->text) - text_id_table.data()) : 0;
        const char* kind = ooc_as<const void>(m.a1) == &NOTE_WAIT ? "wait " : "warning ";
        out.push_back(kind + std::to_string(id));
    }
    service_recorder::reset();
    return out;
}

}  // namespace sec_apps_steps
