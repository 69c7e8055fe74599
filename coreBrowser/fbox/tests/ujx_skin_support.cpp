/*
 * Provides the recording side of the skin tests: functions that stand in a services table, store
 * what a skin asks for and report success without showing anything. A test drives a box, reads the
 * requests back from the recorder, and plays the user by calling a recorded callback through
 * Answer. The functions are plain C callbacks with no object of their own, so they reach the
 * current test through the global g_recorder, which SetUp points at the fixture's recorder and
 * TearDown clears. Services may therefore be called only between those two.
 */
#include "ujx_skin_support.h"

#include <gtest/gtest.h>

#include "rz_evt.h"
#include "rzx_mem_ujx.h"

namespace ujxtest {

// Null outside a running SkinTest. The recording functions below write through it without a check.
Recorder* g_recorder = nullptr;

// Null gives an empty string, so a caller that must tell null from empty has to look at the
// pointer itself.
std::u16string U16(const RZ_Ucs2* s, std::size_t n) {
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s), n) : std::u16string();
}

// The count ends at the first zero unit. A null pointer stops the loop at once with n at 0.
std::u16string U16(const RZ_Ucs2* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return U16(s, n);
}

namespace {

// Copies the request's texts, so a test can compare them after the skin has released its own. The
// has flags keep null apart from empty, which U16 turns into the same string. The callback is only
// stored: the editor counts as open until the test calls Answer.
RZ_Status_t ShowInputBox(const RZ_FBox_EditorRequest_t* q, RZ_Word object, RZ_Browser_DialogCallback_f callback) {
    EditorCall call;
    call.hasTitle = q->title != nullptr;
    call.title = U16(q->title);
    call.hasFormat = q->format != nullptr;
    call.format = U16(q->format);
    call.hasEmptyOk = q->emptyOk != nullptr;
    call.emptyOk = U16(q->emptyOk);
    call.hasText = q->text != nullptr;
    call.text = U16(q->text);
    call.reserved0 = q->reserved0;
    call.reserved1 = q->reserved1;
    call.reserved2 = q->reserved2;
    call.reserved3 = q->reserved3;
    call.reserved4 = q->reserved4;
    call.password = q->password;
    call.numeric = q->numeric;
    call.maxChars = q->maxChars;
    // Kept as the bare pointer; what it points to is not copied.
    call.context = q->context;
    call.object = object;
    call.callback = callback;
    g_recorder->editors.push_back(call);
    g_recorder->order.push_back("editor");
    return RZ_STAT_SUCCESS;
}

// Records the status number alone, so a note cannot be answered later the way an editor can.
// Status 148 goes into order as "note 148".
RZ_Status_t ShowErrorNote(void*, RZ_Uint32 status, RZ_Word, RZ_Browser_DialogCallback_f) {
    g_recorder->notes.push_back(status);
    g_recorder->order.push_back("note " + std::to_string(status));
    return RZ_STAT_SUCCESS;
}

// Texts pile up, but the object and callback are those of the latest display only.
RZ_Status_t ShowText(const RZ_Ucs2* text, RZ_Word object, RZ_Browser_DialogCallback_f callback) {
    g_recorder->texts.push_back(U16(text));
    g_recorder->textObject = object;
    g_recorder->textCallback = callback;
    g_recorder->order.push_back("text");
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetLeft(RZ_Word kind) {
    g_recorder->order.push_back("left " + std::to_string(kind));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetRight(RZ_Word kind) {
    g_recorder->order.push_back("right " + std::to_string(kind));
    return RZ_STAT_SUCCESS;
}

// The braces zero the table, so a service not set here is a null pointer.
RZ_Browser_AppServices_t MakeServices() {
    RZ_Browser_AppServices_t table{};
    table.errorApi.showErrorNote = ShowErrorNote;
    table.showInputBox = ShowInputBox;
    table.showText = ShowText;
    table.setLeftSoftKey = SetLeft;
    table.setRightSoftKey = SetRight;
    return table;
}

// super has to stay the first member: the functions below cast between a pointer to it and one to
// the whole struct.
struct TestValidator {
    RZ_FBox_Validator_t super;
    RZ_Ucs2* format;  // owned (browser heap); null: none
    RZ_Uint32 emptyOk;
};

RZ_Status_t Validate(RZ_FBox_Validator_t*, RZ_Text_Abstract_t*) { return RZ_STAT_SUCCESS; }
// Lends out the validator's own buffer. The caller must not free it nor use it after the validator
// is gone.
RZ_Status_t GetFormat(RZ_FBox_Validator_t* validator, const RZ_Ucs2** format, RZ_Uint32* emptyOk) {
    auto* v = reinterpret_cast<TestValidator*>(validator);
    *format = v->format;
    *emptyOk = v->emptyOk;
    return RZ_STAT_SUCCESS;
}
// Releases only what the struct adds to its base, the format text.
void DestructValidator(RZ_Object_t* object) { RZ_Mem_Free(reinterpret_cast<TestValidator*>(object)->format); }

// The size entry is that of the whole TestValidator, so that a new object has room for format and
// emptyOk behind the base part.
const RZ_FBox_Validator_Class_t kValidator = {
    {{{RZ_Class(&RZ_FBox_Validator_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(TestValidator),
     nullptr,
     DestructValidator},
    Validate,
    GetFormat,
};

}  // namespace

// Filled by a function call during static initialization, so another file's static initializer
// must not read its entries; taking its address is fine.
const RZ_Browser_AppServices_t kServices = MakeServices();

// Returns null when the object cannot be made. An empty format allocates no buffer.
RZ_FBox_Validator_t* NewValidator(const std::u16string& format, RZ_Uint32 emptyOk) {
    auto* v = static_cast<TestValidator*>(RZ_Object_New(&kValidator));
    if (!v) return nullptr;
    v->emptyOk = emptyOk;
    if (!format.empty()) {
        v->format = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((format.size() + 1) * sizeof(RZ_Ucs2)));
        // Runs to i == size on purpose, which copies the terminating zero: "NN" takes three units.
        // A failed allocation skips the loop and leaves the validator without a format.
        for (std::size_t i = 0; v->format && i <= format.size(); ++i) v->format[i] = format.c_str()[i];
    }
    return &v->super;
}

void SkinTest::SetUp() {
    bt::BrowserLeakTest::SetUp();
    g_recorder = &recorder_;
    // The test liaison under a class of its own that no kind names: its
    // boxes have no document root (another test may give the test liaison's
    // class one).
    static const RZ_FBox_FormLiaison_Class_t kUnregistered = fboxtest::TestLiaison_Class;
    liaison_.get()->core.objClass = RZ_Class(&kUnregistered);
    lt::MakeTree(&tree_);
    ASSERT_NE(tree_.root, nullptr);
    lt::RootOf(&tree_)->frame = tree_.dc->area;
    ASSERT_EQ(RZ_LMgr_RootBox_Initialize(tree_.root), RZ_STAT_SUCCESS);
}

// Takes things down in the reverse of SetUp: the boxes go while the liaison they refer to still
// has its texts, and the base class comes last, when the test's own objects are released.
void SkinTest::TearDown() {
    lt::DeleteTree(&tree_);
    for (auto& [n, text] : liaison_.texts)
        if (text) RZ_Object_Delete(text);
    liaison_.texts.clear();
    g_recorder = nullptr;
    bt::BrowserLeakTest::TearDown();
}

// Sets the initial and the stored value alike, so a later difference in the stored one comes from
// the box.
void SkinTest::Control(std::uintptr_t n, const std::u16string& value) {
    liaison_[n].isString = true;
    liaison_[n].initialString = value;
    liaison_[n].storedString = value;
}

// Passes null through, so callers can assert on the result. The frame leaves one pixel between
// rows but none after the last: with characters 10 high, 2 rows give 2 x 11 - 1 = 21.
RZ_FBox_InputBox_t* SkinTest::Place(RZ_FBox_InputBox_t* box, RZ_Uint16 columns, RZ_Uint16 rows) {
    if (!box) return nullptr;
    lt::Add(lt::RootOf(&tree_), {B(box)});
    B(box)->frame = {0, 0, static_cast<RZ_Int16>(columns * lt::kCharWidth),
                     static_cast<RZ_Int16>(rows * (lt::kCharHeight + 1) - 1)};
    return box;
}

// The length comes from the string object, so the buffer's terminator is not relied on.
std::u16string SkinTest::Value(RZ_FBox_InputBox_t* box) {
    RZ_Uint16 n = 0;
    const RZ_Ucs2* s = RZ_FBox_EditableString_GetBuffer(box->editableString, 0, &n);
    return U16(s, n);
}

// The record lives on this stack frame and holds the text as a bare address, so both are valid
// only until the callback returns.
RZ_Word SkinTest::Answer(const EditorCall& call, const RZ_Ucs2* text, RZ_Uint8 exit) {
    RZ_FBox_DialogResult result{0, reinterpret_cast<RZ_Word>(text), exit};
    return call.callback(reinterpret_cast<RZ_Word>(&result), call.object, 0, 0);
}

// Events go to the box's listener interface, not to the box itself. Without one the test fails and
// the event counts as not absorbed.
RZ_Uint8 SkinTest::Send(RZ_FBox_InputBox_t* box, RZ_Evt_Event_t* event) {
    RZ_Object_t* listener = RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class);
    EXPECT_NE(listener, nullptr);
    return listener ? RZ_LMgr_IEventListener_ProcessEvent(listener, event) : 0;
}

// key goes both ways: the handler may change the event's value, and the caller gets back what it
// left there. A text area that takes '3' hands back 0.
RZ_Uint8 SkinTest::ActivateByDigit(RZ_FBox_InputBox_t* box, RZ_Uint32* key) {
    RZ_Evt_ActivateEvent_t event;
    RZ_Evt_ActivateEvent_Initialize(&event);
    event.activationType = 1;
    event.value = *key;
    const RZ_Uint8 absorbed = Send(box, &event.super);
    *key = event.value;
    return absorbed;
}

}  // namespace ujxtest
