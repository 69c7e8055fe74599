// What the phone skins' tests share: an application services table that
// records the editor requests, error notes and text displays it gets (and
// the soft keys), a validator with a format, and an input box of a test
// liaison placed in a root box over the layout tests' fixed-metric device
// context (every character 6 pixels wide).
#pragma once

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "fbox_test_liaison.h"
#include "layout_test_support.h"
#include "rz_fbox_selectlist.h"
#include "rz_fbox_ujxskins.h"
#include "rz_mvc_shell_services.h"

namespace ujxtest {

struct EditorCall {
    std::u16string title, format, emptyOk, text;
    bool hasTitle = false, hasFormat = false, hasEmptyOk = false, hasText = false;
    RZ_Uint32 reserved0 = 99, reserved3 = 0, reserved4 = 0;
    RZ_Uint8 reserved1 = 99, reserved2 = 99, password = 99, numeric = 99;
    RZ_Uint16 maxChars = 0;
    void* context = nullptr;
    RZ_Word object = 0;
    RZ_Browser_DialogCallback_f callback = nullptr;
};

struct Recorder {
    std::vector<EditorCall> editors;
    std::vector<RZ_Uint32> notes;
    std::vector<std::u16string> texts;
    RZ_Word textObject = 0;
    RZ_Browser_DialogCallback_f textCallback = nullptr;
    std::vector<std::string> order;  // "editor", "note 148", "text", "left 0" ...
};
// The recorder the table writes to (one at a time).
extern Recorder* g_recorder;
extern const RZ_Browser_AppServices_t kServices;

// A validator whose getFormat gives the format (none when empty) and the
// empty-ok value; validate accepts everything.
RZ_FBox_Validator_t* NewValidator(const std::u16string& format, RZ_Uint32 emptyOk = 0);

std::u16string U16(const RZ_Ucs2* s, std::size_t n);
std::u16string U16(const RZ_Ucs2* s);
using fboxtest::TextOf;

class SkinTest : public bt::BrowserLeakTest {
protected:
    void SetUp() override;
    void TearDown() override;
    static RZ_LMgr_Box_t* B(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
    static RZ_FBox_InputSkin_t* SkinOf(RZ_FBox_InputBox_t* box) {
        return reinterpret_cast<RZ_FBox_InputSkin_t*>(box->super.skin);
    }
    // A string control n with an initial value, its box placed in the root
    // box with a frame `columns` characters wide and `rows` high.
    RZ_FBox_InputBox_t* Place(RZ_FBox_InputBox_t* box, RZ_Uint16 columns, RZ_Uint16 rows = 1);
    void Control(std::uintptr_t n, const std::u16string& value);
    // The box's value.
    static std::u16string Value(RZ_FBox_InputBox_t* box);
    // The editor answers (its completion record).
    static RZ_Word Answer(const EditorCall& call, const RZ_Ucs2* text, RZ_Uint8 exit);
    static RZ_Word Answer(const EditorCall& call, const std::u16string& text, RZ_Uint8 exit = 2) {
        return Answer(call, reinterpret_cast<const RZ_Ucs2*>(text.c_str()), exit);
    }
    // Activation as a digit key's activate event delivers it.
    RZ_Uint8 ActivateByDigit(RZ_FBox_InputBox_t* box, RZ_Uint32* key);
    RZ_Uint8 Send(RZ_FBox_InputBox_t* box, RZ_Evt_Event_t* event);

    Recorder recorder_;
    fboxtest::Liaison liaison_;
    lt::Tree tree_;
};

}  // namespace ujxtest
