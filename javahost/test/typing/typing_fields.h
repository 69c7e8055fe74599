// The phone's text editor as the typing checks see it: the editor dialog a
// form field opened, its input method and text, read on the UI task.
#pragma once

#include <memory>
#include <string>

#include "cm_commgr.h"
#include "edit_app.h"
#include "im_editor_panel.h"
#include "im_modes.h"
#include "im_roman.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "panel.h"
#include "panel_server.h"
#include "typing.h"
#include "wgt_editor.h"
#include "zn.h"

namespace typing {

struct EditorSeen {
    std::string method;  // the input method's class, "" without an editor
    std::string text;    // the editor's text (ASCII)
    bool composing = false;  // a multi-tap letter is still open
};

// The open editor dialog's text editor panel, in the UI task.
inline Panel* OpenTextEditor() {
    for (std::uint16_t o = 246; o <= 295; ++o) {
        void* d = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, o));
        if (!d || ooc_class_of(d) != &edit_delegApplication_Class) continue;
        auto* app = static_cast<PanelApp*>(d);
        auto* p = static_cast<Panel*>(app->handle ? PanelServer_look_up(app->handle) : nullptr);
        void* editor = p ? panel_child_by_id(p, 5) : nullptr;
        if (editor && panel_is_panel(editor)) return static_cast<Panel*>(editor);
    }
    return nullptr;
}

inline EditorSeen Editor() {
    auto seen = std::make_shared<EditorSeen>();
    OnUiTask([seen] {
        Panel* editor = OpenTextEditor();
        if (!editor) return;
        if (void* model = panel_child_by_id(editor, EDP_EDITOR_ID))
            for (auto* t = reinterpret_cast<const char16_t*>(ooc_send0(model, VE_GET_TEXT)); t && *t; ++t)
                seen->text += *t < 0x80 ? static_cast<char>(*t) : '?';
        auto* mode = static_cast<Panel*>(panel_child_by_id(editor, EDP_MODE_PANEL_ID));
        void* method = mode ? panel_child_by_id(mode, IM_WIDGET_ID) : nullptr;
        if (!method) return;
        seen->method = ooc_class_of(method)->name;
        if (widget_class_of(method) == &RomanIM_Class)
            if (auto* keys = static_cast<RKEventHandler*>(static_cast<RomanIM*>(method)->key_handler))
                seen->composing = keys->tap != 0;
    });
    return *seen;
}

// Waits until the editor's input method is `method`; false (with what was
// seen in `problems`) when it did not come within the wait.
inline bool EditorOpens(std::ostringstream& problems, const std::string& method) {
    if (JvmWaitFor([&] { return Editor().method == method; }, kWaitMs)) return true;
    problems << "no editor with " << method << " (\"" << Editor().method << "\")\n";
    return false;
}

// Waits until the editor's text is `text` and no letter is composing (the
// multi-tap key's time-out has run out on the phone's clock).
inline bool EditorHolds(std::ostringstream& problems, const std::string& text) {
    if (JvmWaitFor(
            [&] {
                const EditorSeen e = Editor();
                return e.text == text && !e.composing;
            },
            kWaitMs))
        return true;
    problems << "the editor holds \"" << Editor().text << "\", not \"" << text << "\"\n";
    return false;
}

// Opens the focused box's editor with the send key and types "Ann" by
// multi-tap in letters: 2, 66, the tap's time-out, 66 (sentence case: the
// first letter upper case); false (with what was seen) when the editor or
// a letter did not come.
inline bool TypeAnnInLetters(std::ostringstream& problems) {
    host_probe::Press(host_probe::kKeySend);
    if (!EditorOpens(problems, "RomanIM")) return false;
    host_probe::Press(2);
    host_probe::Press(6);
    host_probe::Press(6);
    if (!EditorHolds(problems, "An")) return false;
    host_probe::Press(6);
    host_probe::Press(6);
    return EditorHolds(problems, "Ann");
}

}  // namespace typing
