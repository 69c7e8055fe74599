// The text editor dialog on a running UI task: the counter texts, the
// options availability, typing with the counter following, the options soft
// key hidden when nothing is offered, a caller option chosen through the
// options list with its real index, a reporting editor that does not report
// its own maximum change, and the final text kept within the caller's
// buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "service_recorder.h"
#include "dialog_harness.h"
#include "os_hw.h"
#include "edit_app.h"
#include "gdi.h"
#include "golden.h"
#include "im_editor_panel.h"
#include "im_modes.h"
#include "im_numeric.h"
#include "im_roman.h"
#include "im_special.h"
#include "kbd_server.h"
#include "opt_app.h"
#include "panel.h"
#include "panel_server.h"
#include "text.h"
#include "wgt_core.h"
#include "wgt_editor.h"

namespace editor_test {

namespace {

using namespace dialog_test;

std::u16string S(const ucs2_char* t) { return std::u16string(reinterpret_cast<const char16_t*>(t)); }
const ucs2_char* U(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

EditDelegStart Request(std::uint8_t kind, std::uint16_t maximum) {
    EditDelegStart r;
    std::memset(&r, 0, sizeof r);
    r.counter_kind = kind;
    r.maximum = maximum;
    r.options_at_start = 0xFF;
    return r;
}

// ---- Counter texts and availability ----

void CounterTexts() {
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint16_t maximum, used, single, part, length;
        bool unicode, reduced;
        std::u16string text;
    };
    const Case cases[] = {
        {"segments, empty", 3, 765, 0, 0, 0, 0, false, false, u"160/1"},
        {"segments, 161", 3, 765, 0, 0, 0, 161, false, false, u"145/2"},
        {"segments, over", 3, 765, 0, 0, 0, 800, false, false, u"-35"},
        {"unicode, reduced, empty", 3, 765, 0, 0, 0, 0, true, true, u"70/1"},
        {"unicode, reduced, 71", 3, 765, 0, 0, 0, 71, true, true, u"63/2"},
        {"unicode, not reduced", 3, 765, 0, 0, 0, 0, true, false, u"160/1"},
        {"remaining", 2, 100, 0, 0, 0, 30, false, false, u"70"},
        {"remaining, over", 2, 100, 0, 0, 0, 130, false, false, u"-30"},
        {"count with used", 1, 100, 5, 0, 0, 10, false, false, u"15"},
        {"own sizes", 0, 765, 0, 100, 90, 50, false, false, u"50/1"},
        {"own sizes, two parts", 0, 765, 0, 100, 90, 120, false, false, u"60/2"},
        {"UCS-2 segments", 4, 765, 0, 0, 0, 75, false, false, u"59/2"},
    };
    for (const Case& c : cases) {
        EditDelegStart r = Request(c.kind, c.maximum);
        r.used = c.used;
        r.single_size = c.single;
        r.part_size = c.part;
        r.unicode_capable = c.unicode ? 1 : 0;
        ucs2_char out[8] = {};
        InUi([&] { edit_deleg_counter_text(r, c.length, c.maximum, c.reduced, out); });
        EXPECT_EQ(S(out), c.text) << c.name;
    }
    // Availability: 3 with every option hidden in both states, 1 and 2 with
    // one state, 0 with both or with an editor entry.
    EditDelegStart r = Request(0, 100);
    r.option_count = 2;
    r.hidden_when_empty = r.hidden_when_present = 0x3;
    EXPECT_EQ(edit_deleg_availability(r, 0), 3);
    EXPECT_EQ(edit_deleg_availability(r, 1), 0);
    r.hidden_when_present = 0x1;
    EXPECT_EQ(edit_deleg_availability(r, 0), 2);
    r.hidden_when_empty = 0x2;
    r.hidden_when_present = 0x3;
    EXPECT_EQ(edit_deleg_availability(r, 0), 1);
    r.hidden_when_present = 0;
    EXPECT_EQ(edit_deleg_availability(r, 0), 0);
}

// ---- On the running task ----

edit_delegApplication* g_editor = nullptr;
ucs2_char g_buffer[910];

void Open(EditDelegStart* request, std::uint16_t start = EDIT_DELEG_START, const ucs2_char* const* key = nullptr) {
    ClearResults();
    service_recorder::reset();
    InUi([&] {
        g_editor = static_cast<edit_delegApplication*>(edit_delegApplication_create(0, Caller()));
        ASSERT_NE(g_editor, nullptr);
        EXPECT_EQ(g_editor->frame.state, EDIT_STATE_WAITING);
        EXPECT_EQ(ooc_send(g_editor, start, ooc_ptr(request), ooc_ptr(key), 0), 1u);
    });
    Watch(g_editor);
    ASSERT_TRUE(SettleUntil([] { return g_editor->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    Settle();
}

std::vector<Result> UntilGone() {
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    Watch(nullptr);
    g_editor = nullptr;
    return Results();
}

// Counter indicator requests {code, text} the indicator service got.
std::vector<std::pair<int, std::u16string>> Counters() {
    std::vector<std::pair<int, std::u16string>> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_INDICATORS || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        if (reinterpret_cast<const PANEL_CHILD_ENTRY*>(m.a1) != edit_deleg_counter_indicator()) continue;
        out.emplace_back(m.code[1], m.code[1] == 3 ? u"" : u"*");
    }
    return out;
}

void TypingWithTheCounter() {
    const unsigned blocks = LiveBlocks();
    std::memset(g_buffer, 0, sizeof g_buffer);
    EditDelegStart r = Request(EDIT_COUNTER_REMAINING, 100);
    r.text = g_buffer;
    r.copy_back = 1;
    r.report_end = 1;
    Open(&r);
    EXPECT_EQ(S(g_editor->counter_text), u"100");
    Key('1');
    Key('2');
    Key('3');
    EXPECT_EQ(g_editor->length, 3);
    EXPECT_EQ(S(g_editor->counter_text), u"97");
    const auto counters = Counters();
    ASSERT_GE(counters.size(), 2u);
    EXPECT_EQ(counters[0].first, 1) << "shown";
    EXPECT_EQ(counters.back().first, 2) << "updated";
    EXPECT_TRUE(golden::MatchesGolden("editor_typed", gdi_lcd_disp));
    EXPECT_TRUE(Results().empty());
    // Accept: the text goes into the buffer, then the end and the last event.
    Key(0xE004);
    const auto res = UntilGone();
    ASSERT_EQ(res.size(), 2u);
    EXPECT_EQ(res[0].event, EDIT_DELEG_ENDED);
    EXPECT_EQ(res[0].a1, EDIT_END_ACCEPT);
    EXPECT_EQ(res[0].a2, 1u) << "reduced flag of a request that is not unicode capable";
    EXPECT_EQ(res[1].event, EDIT_DELEG_GONE);
    EXPECT_EQ(res[1].panel_state, SM_PANEL_CLOSING_END);
    EXPECT_EQ(S(g_buffer), u"123");
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void OptionsKeyHiddenWhenNothingIsOffered() {
    static const std::u16string a = u"Alpha", b = u"Bravo";
    std::memset(g_buffer, 0, sizeof g_buffer);
    EditDelegStart r = Request(0, 100);
    r.text = g_buffer;
    r.option_count = 2;
    r.options[0] = U(a);
    r.options[1] = U(b);
    r.hidden_when_empty = r.hidden_when_present = 0x3;
    Open(&r);
    void* left = ChildOf(g_editor, 1);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(CoreWidget_GetAttribute(left, ATTR_SHOWN), 1u);
    Key(0xE003);  // the options key: no option, no editor entry
    EXPECT_EQ(g_editor->availability, 3);
    EXPECT_EQ(g_editor->options_key_shown, 0);
    EXPECT_EQ(CoreWidget_GetAttribute(left, ATTR_SHOWN), 0u) << "the options soft key is hidden";
    EXPECT_EQ(g_editor->frame.state, EDIT_STATE_EDITING);
    EXPECT_EQ(DialogFrame_LiveCount(), 1u) << "no options list";
    InUi([] { ooc_send0(g_editor, EDIT_DELEG_CLOSE); });
    const auto res = UntilGone();
    EXPECT_TRUE(res.empty()) << "a close reports nothing";
}

void ThirdOfferedOptionKeepsItsIndex() {
    static const std::u16string names[4] = {u"Zero", u"One", u"Two", u"Three"};
    std::memset(g_buffer, 0, sizeof g_buffer);
    EditDelegStart r = Request(0, 100);
    r.text = g_buffer;
    r.option_count = 4;
    for (int i = 0; i < 4; ++i) r.options[i] = U(names[i]);
    r.hidden_when_empty = 0x1;  // option 0 is not offered while the text is empty
    Open(&r);
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_editor->frame.state == EDIT_STATE_OPTIONS; }));
    auto* list = static_cast<opt_delegApplication*>(g_editor->options);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    EXPECT_EQ(list->item_count, 3);
    EXPECT_EQ(S(list->work->items[0]), u"One");
    EXPECT_TRUE(golden::MatchesGolden("editor_options", gdi_lcd_disp));
    // A refresh while the list is shown withdraws it; the list opens again
    // once 100 ticks have passed on the phone's clock.
    std::uint32_t refreshed = 0;
    InUi([&] {
        refreshed = os_hw_time_get();
        EXPECT_EQ(ooc_send0(g_editor, EDIT_DELEG_REFRESH), 1u);
        EXPECT_EQ(g_editor->frame.state, EDIT_STATE_REOPEN_WAIT);
        EXPECT_EQ(g_editor->options, nullptr);
    });
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 1; })) << "the withdrawn list is gone";
    EXPECT_EQ(g_editor->frame.state, EDIT_STATE_REOPEN_WAIT);
    ASSERT_TRUE(SettleUntil([] { return g_editor->frame.state == EDIT_STATE_OPTIONS; }));
    EXPECT_GE(os_hw_time_get() - refreshed, 99u);
    EXPECT_TRUE(Results().empty());
    list = static_cast<opt_delegApplication*>(g_editor->options);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    EXPECT_EQ(list->item_count, 3);
    EXPECT_TRUE(golden::MatchesGolden("editor_options", gdi_lcd_disp)) << "the same list again";
    Key(0xE008);
    Key(0xE008);
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Results().empty(); }));
    const auto res = Results();
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].event, EDIT_DELEG_OPTION);
    EXPECT_EQ(res[0].a1, 3u) << "the third offered option is option 3";
    EXPECT_EQ(res[0].state, EDIT_STATE_REPORTED);
    // Back to editing, then cancel with the clear key on the empty text.
    InUi([] { EXPECT_EQ(ooc_send0(g_editor, EDIT_DELEG_RESUME), 1u); });
    ASSERT_TRUE(SettleUntil([] { return g_editor->frame.state == EDIT_STATE_EDITING; }));
    ClearResults();
    Key(0xE006);
    const auto end = UntilGone();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].event, EDIT_DELEG_ENDED);
    EXPECT_EQ(end[0].a1, EDIT_END_CANCEL);
}

void ReportingEditorAndItsOwnMaximum() {
    std::memset(g_buffer, 0, sizeof g_buffer);
    const char16_t hello[] = u"Hello";
    std::memcpy(g_buffer, hello, sizeof hello);
    static const std::u16string key = u"Send";
    static const ucs2_char* key_ref = U(key);
    EditDelegStart r = Request(EDIT_COUNTER_COUNT, 200);
    r.text = g_buffer;
    Open(&r, EDIT_DELEG_START_REPORTING, &key_ref);
    EXPECT_TRUE(Results().empty()) << "the text the editor was opened with is not a change";
    Key('1');
    auto res = Results();
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].event, EDIT_DELEG_CHANGED);
    EXPECT_EQ(res[0].a1, 6u);
    ClearResults();
    InUi([] { EXPECT_EQ(ooc_send1(g_editor, EDIT_DELEG_SET_MAXIMUM, 50), 1u); });
    Settle();
    EXPECT_TRUE(Results().empty()) << "its own maximum change is not reported";
    EXPECT_EQ(g_editor->maximum, 50);
    EXPECT_EQ(r.maximum, 50);
    Key('2');
    res = Results();
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].event, EDIT_DELEG_CHANGED);
    EXPECT_EQ(res[0].a1, 7u);
    InUi([] { ooc_send0(g_editor, EDIT_DELEG_CLOSE); });
    ClearResults();
    UntilGone();
    EXPECT_TRUE(Results().empty());
}

void FinalTextStaysInTheBuffer() {
    for (ucs2_char& u : g_buffer) u = 0x7777;
    g_buffer[0] = 0;
    EditDelegStart r = Request(0, 900);
    r.text = g_buffer;
    r.copy_back = 1;
    Open(&r);
    static std::u16string longer(1000, u'x');
    InUi([] {
        // Accept, and a text of 1000 units delivered before the panel's own.
        ooc_send(g_editor, PANELAPP_NOTIFIED, EDIT_NTF_ACCEPT, 0, 0);
        ooc_send(g_editor, PANELAPP_NOTIFIED, EDIT_NTF_TEXT, 0, ooc_ptr(longer.c_str()));
    });
    const auto res = UntilGone();
    ASSERT_FALSE(res.empty());
    EXPECT_EQ(res[0].event, EDIT_DELEG_ENDED);
    EXPECT_EQ(g_buffer[899], u'x');
    EXPECT_EQ(g_buffer[900], 0) << "900 units and the terminator";
    for (int i = 901; i < 910; ++i) EXPECT_EQ(g_buffer[i], 0x7777) << i;
}

// Characters typed on the PC keyboard come as 0xA000 plus the character
// and are typed as themselves, 0x20 to 0x7E but 0x60; a press without its
// release holds nothing up: the phone's keys still type after it.
void CharactersFromThePcKeyboard() {
    const unsigned blocks = LiveBlocks();
    std::memset(g_buffer, 0, sizeof g_buffer);
    EditDelegStart r = Request(0, 100);
    r.text = g_buffer;
    r.copy_back = 1;
    Open(&r);
    Key(0xA041);
    Key(0xA06E);
    kbd_server_key_event(0xA06E, 1);  // the press alone
    Settle();
    Key('2');
    Key(0xA07E);
    Key(0xA07F);  // after the last character: no character
    Key(0xA060);
    Key(0xA01F);  // before the first
    Key(0xA020);
    EXPECT_EQ(g_editor->length, 6);
    Key(0xE004);
    const auto res = UntilGone();
    ASSERT_FALSE(res.empty());
    EXPECT_EQ(res[0].event, EDIT_DELEG_ENDED);
    EXPECT_EQ(res[0].a1, EDIT_END_ACCEPT);
    EXPECT_EQ(S(g_buffer), u"Ann2~ ");
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// ---- The phone's own mode change ----

// The text editor panel the dialog adds (child 5), its text and the class
// of its input method; in the UI task.
Panel* TextEditor() {
    void* child = ChildOf(g_editor, 5);
    return child && panel_is_panel(child) ? static_cast<Panel*>(child) : nullptr;
}
const void* MethodClass() {
    const void* cls = nullptr;
    InUi([&] {
        Panel* editor = TextEditor();
        auto* mode = static_cast<Panel*>(editor ? panel_child_by_id(editor, EDP_MODE_PANEL_ID) : nullptr);
        void* method = mode ? panel_child_by_id(mode, IM_WIDGET_ID) : nullptr;
        cls = method ? widget_class_of(method) : nullptr;
    });
    return cls;
}
std::u16string EditorText() {
    return dialog_test::EditorPanelText([] { return static_cast<void*>(TextEditor()); });
}

// The requests of the input panel that replace the mode are queued to the
// dialog's own panel, the highest of its panels: they reach the text
// editor panel's mode manager. Letters (input type 2): the hash key held
// past the key time-out goes to the next mode, the digits, and the text
// typed so far stays; the star key opens the special characters.
void TheInputPanelChangesTheMode() {
    struct Case {
        const char* what;
        std::uint16_t key;
        const void* mode;  // the method after the key
        const char* then;  // keys typed in that mode
        std::u16string text;
    };
    const Case cases[] = {
        {"the hash key held: the digits", '#', &NalvoNumericIM_Class, "42", u"A42"},
        {"the star key: the special characters", '*', &SpecialCharIM_Class, "", u"A"},
    };
    for (const Case& c : cases) {
        std::memset(g_buffer, 0, sizeof g_buffer);
        EditDelegStart r = Request(0, 20);
        r.text = g_buffer;
        r.input_type = 2;
        r.copy_back = 1;
        Open(&r);
        ASSERT_TRUE(SettleUntil([] { return MethodClass() == &RomanIM_Class; })) << c.what;
        Key('2');
        ASSERT_TRUE(SettleUntil([] { return EditorText() == u"A"; })) << c.what;
        // Pressed, held on the phone's clock until the mode changes (the
        // method's own timers tell a long press), then released.
        kbd_server_key_event(c.key, KBD_PRESSED);
        const bool changed = SettleUntil([&] { return MethodClass() == c.mode; });
        kbd_server_key_event(c.key, KBD_RELEASED);
        Settle();
        EXPECT_TRUE(changed) << c.what;
        for (const char* k = c.then; *k; ++k) Key(static_cast<std::uint16_t>(*k));
        EXPECT_EQ(EditorText(), c.text) << c.what;
        ClearResults();
        Key(0xE004);  // the right soft key accepts
        const auto res = UntilGone();
        ASSERT_FALSE(res.empty()) << c.what;
        EXPECT_EQ(res[0].event, EDIT_DELEG_ENDED) << c.what;
        EXPECT_EQ(S(g_buffer), c.text) << c.what << ": the caller gets what was typed";
    }
}

void EditorScenario() {
    CounterTexts();
    TypingWithTheCounter();
    CharactersFromThePcKeyboard();
    OptionsKeyHiddenWhenNothingIsOffered();
    ThirdOfferedOptionKeepsItsIndex();
    ReportingEditorAndItsOwnMaximum();
    FinalTextStaysInTheBuffer();
    TheInputPanelChangesTheMode();
}

TEST(TextEditorDialog, CounterOptionsReportsAndTheCallersBufferOnTheUiTask) { dialog_test::Run(EditorScenario); }

}  // namespace

}  // namespace editor_test
