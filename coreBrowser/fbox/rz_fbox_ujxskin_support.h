// What the phone's input skin and text-area skin share inside the form
// boxes: the box behind a skin, its services table, the box font set on a
// device context for a while, the editor's settings of a box, opening the
// editor and taking its answer.
#pragma once

#include "rz_fbox_ujxskins.h"
#include "rz_lmgr.h"
#include "rz_mvc_shell_services.h"

namespace ujxskin {

const RZ_Browser_AppServices_t* Services(RZ_FBox_InputBox_t* box);
RZ_FBox_InputBox_t* BoxOf(RZ_FBox_InputSkin_t* skin);
RZ_LMgr_Box_t* LayoutBoxOf(RZ_FBox_InputBox_t* box);
RZ_Int16 InnerWidth(RZ_FBox_InputBox_t* box);

// The box's font on the root box's device context until Restore or the
// end of the scope; dc stays null (reported) without a device context or
// font.
struct FontScope {
    explicit FontScope(RZ_FBox_InputBox_t* box);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
    RZ_Status_t Restore();
    RZ_GDI_DC* dc = nullptr;
    RZ_GDI_Font_t* saved = nullptr;
};

// The box's font (reported when it has none), text colour (black without
// one) and paint mode 1 on the device context for the scope.
struct DrawScope {
    DrawScope(RZ_FBox_InputBox_t* box, RZ_GDI_DC* dc);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    RZ_GDI_DC* dc;
    RZ_GDI_Font_t* font = nullptr;
    RZ_GDI_Color_t colour = 0;
    RZ_Uint32 mode = 0;
};

// The value's characters (the editable string's storage) and length.
const RZ_Ucs2* ValueOf(RZ_FBox_InputBox_t* box, RZ_Uint16* length);

struct EditorSettings {
    const RZ_Ucs2* title = nullptr;
    const RZ_Ucs2* format = nullptr;
    const RZ_Ucs2* emptyOk = nullptr;
    RZ_Uint8 password = 0;
};
// Title, the validator's format and empty-ok, the password flag.
EditorSettings SettingsOf(RZ_FBox_InputBox_t* box);
// Opens the editor on `text` through the box's services; 10 when the
// request cannot be made.
RZ_Status_t OpenEditor(RZ_FBox_InputSkin_t* skin, const EditorSettings& settings, RZ_Uint16 maximum,
                       const RZ_Ucs2* text, RZ_FBox_EditorCallback_f callback);
// The display rebuilt, editing ended, the value stored again: Commit's status.
RZ_Status_t EndEditing(RZ_FBox_InputSkin_t* skin, RZ_FBox_InputBox_t* box);
// The editor's answer for either skin.
RZ_Word EditorAnswer(RZ_Word record, RZ_Word skin, RZ_FBox_EditorCallback_f callback);
// The text viewer closed.
RZ_Word TextShown(RZ_Word skin);
void ForgetDialogs(RZ_Object_t* skin);

}  // namespace ujxskin
