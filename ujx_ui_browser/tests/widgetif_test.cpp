// The browser's widget interface on a running UI task with the panel
// server: queries through the confirmation-query dialog, notes, the editor
// (prompts and form input with their modes), the three-text panel, the
// answers turned into the requester's callback, and the nesting of
// callbacks. A recorder stands in the browser application's place.
#include <gtest/gtest.h>

#include <algorithm>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "edit_app.h"
#include "im_editor_panel.h"
#include "im_form.h"
#include "im_manager.h"
#include "im_modes.h"
#include "im_numeric.h"
#include "im_roman.h"
#include "kbd_server.h"
#include "panel.h"
#include "rz_browser_appservices.h"
#include "rz_browser_viewwidget.h"
#include "wgt_editor.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "service_recorder.h"
#include "start_url_app.h"
#include "text.h"
#include "ui_browser_recorder.h"
#include "wgt_label.h"

namespace widgetif_test {

namespace {

using namespace dialog_test;
using uib::g_calls;

constexpr RZ_Word kObject = 0x1234;
uib::Recorder* g_app = nullptr;
// Confirmation queries started before the case.
unsigned g_confqBase = 0;
int Asked() { return static_cast<int>(confq_test::Started() - g_confqBase); }

RZWidgetIF* W() { return RZWidgetIF_Instance(); }

void Create() {
    InUi([] {
        RZWidgetIF_Create(RZWIDGETIF_OBJECT);
        g_app = uib::MakeRecorder(0x56);
        g_calls.clear();
    });
    ASSERT_TRUE(confq_test::WarmUp());
    g_confqBase = confq_test::Started();
    ASSERT_NE(W(), nullptr);
}

void Send(std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    InUi([=] { ooc_send(W(), event, a1, a2, a3); });
}

void Register(RZWidgetIF_Callback_f f = uib::RecordCall) {
    InUi([f] {
        RZWidgetIF_ResetCallback();
        RZWidgetIF_SetCallback(kObject, f);
    });
}

RZWidgetIF_MessageRecord* Message(const std::u16string& text) {
    auto* r = static_cast<RZWidgetIF_MessageRecord*>(RZ_Mem_Malloc(sizeof(RZWidgetIF_MessageRecord)));
    *r = {TEXT_ID(2765), uib::HeapText(u"No"), uib::HeapText(text)};
    return r;
}

// A query's answer gives code 1 for the first button, 2 for the second, 0
// otherwise; the dialog is closed and every record freed.
void QueriesAndTheirAnswers() {
    Create();
    unsigned blocks = LiveBlocks();
    Register();
    Send(RZWIDGETIF_QUERY, ooc_ptr(Message(u"Leave?")), RZWIDGETIF_KIND_QUERY_2);
    // Shown, and answered by nothing but the user's first button (the left
    // soft key).
    ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
    EXPECT_TRUE(g_calls.empty()) << "the question waits for the user";
    Key(0xE003);
    ASSERT_EQ(g_calls.size(), 1u) << "the first button answers";
    EXPECT_EQ(g_calls[0].a1, kObject);
    EXPECT_EQ(g_calls[0].a2, RZ_STAT_SUCCESS);
    EXPECT_EQ(g_calls[0].a3, 1u);
    const confq_test::Shown shown = confq_test::Last();
    EXPECT_EQ(shown.form, CONFQ_DELEG_START);
    EXPECT_EQ(shown.prompt, u"Leave?");
    EXPECT_EQ(shown.key_a, confq_test::Text(2765));
    EXPECT_EQ(shown.key_b, u"No");
    EXPECT_EQ(uib::Ids(g_app), std::vector<std::uint16_t>{0x421C}) << "the browser loses the focus first";
    EXPECT_EQ(confq_test::Alive(), 0);
    EXPECT_EQ(W()->kind, 0u);
    // The first panel of the query's layout keeps its layout for good: a
    // second query shown and answered leaves every block as it found it.
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    EXPECT_LE(LiveBlocks(), blocks + 1);
    blocks = LiveBlocks();
    g_calls.clear();
    Send(RZWIDGETIF_QUERY, ooc_ptr(Message(u"Leave?")), RZWIDGETIF_KIND_QUERY_2);
    ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
    Key(0xE004);  // the second button
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a3, 2u);
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    EXPECT_EQ(LiveBlocks(), blocks);

    // Key A gives the first button, key B the second (as does the End key),
    // another result (the query's 6 for its notification 0x19A) neither.
    const struct {
        OocWord answer;
        RZ_Word code;
    } cases[] = {{CONFQ_KEY_A, 1}, {CONFQ_KEY_B, 2}, {CONFQ_END_KEY, 2}, {CONFQ_RESULT_19A, 0}};
    // Twice: the first round fills the caches of the fonts and text views
    // the query's panel draws with; the second leaves every block.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) blocks = LiveBlocks();
        for (const auto& c : cases) {
            g_calls.clear();
            Send(RZWIDGETIF_QUERY, ooc_ptr(Message(u"Sure?")), RZWIDGETIF_KIND_QUERY);
            ASSERT_TRUE(confq_test::WaitShowing());
            EXPECT_TRUE(g_calls.empty()) << "it waits for the user";
            EXPECT_NE(W()->queryDelegate, nullptr);
            if (c.answer == CONFQ_RESULT_19A) {
                InUi([] { ooc_send(confq_deleg_top(), PANELAPP_NOTIFIED, CONFQ_NTF_19A, 0, 0); });
                Settle();
            } else {
                EXPECT_TRUE(confq_test::AnswerResult(c.answer));
            }
            ASSERT_EQ(g_calls.size(), 1u) << c.answer;
            EXPECT_EQ(g_calls[0].a3, c.code) << "answer " << c.answer;
            EXPECT_EQ(W()->queryDelegate, nullptr);
        }
    }
    EXPECT_EQ(confq_test::Alive(), 0u);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// A note without a text answers 10 at once; a note's end (notification 65)
// calls back with 1.
void NotesAndTheirEnd() {
    Create();
    Register();
    Send(RZWIDGETIF_NOTE, 0, 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a1, kObject);
    EXPECT_EQ(g_calls[0].a2, RZ_STAT_OUT_OF_MEMORY);
    g_calls.clear();
    Send(RZWIDGETIF_NOTE, ooc_ptr(TEXT_ID(3013)), 2);
    EXPECT_EQ(W()->kind, 2u);
    EXPECT_EQ(W()->noteText, TEXT_ID(3013));
    EXPECT_TRUE(g_calls.empty());
    Send(PANELAPP_NOTIFIED, 64, 1, 0);
    EXPECT_TRUE(g_calls.empty()) << "another notification";
    Send(PANELAPP_NOTIFIED, 65, 1, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a2, RZ_STAT_SUCCESS);
    EXPECT_EQ(W()->noteText, nullptr);
    Send(PANELAPP_NOTIFIED, 65, 1, 0);
    EXPECT_EQ(g_calls.size(), 1u) << "no note open";
}

// The notes the note service holds for the widget interface after the
// requests that reached it, in queue order: a show queues its descriptor, a
// withdrawal takes the first note with that descriptor out (the service's
// own rule for one owner).
std::vector<OocWord> NotesHeld() {
    std::vector<OocWord> held;
    for (const PANEL_MSG_SERVICE& r : service_recorder::requests(UI_SERVICE_NOTES)) {
        const std::uint16_t code = ps_get16(r.code);
        if (code == 1) held.push_back(r.a1);
        const auto it = std::find(held.begin(), held.end(), r.a1);
        if (code == 3 && it != held.end()) held.erase(it);
    }
    return held;
}

// Notes asked one after another while none has ended (loads that fail one
// after another with the last note still up): each gives way to the next,
// so the note service holds one note of the widget interface, the last one
// asked, with its text; of either type. Its end calls back once; a note
// asked after that finds nothing of its own to replace and is the one held.
void EachNoteGivesWayToTheNext() {
    Create();
    Register();
    service_recorder::reset();
    const struct {
        std::uint16_t text;
        OocWord type;
    } notes[] = {{3013, 1}, {3014, 1}, {3015, 1}, {3016, 3}, {3017, 1}};
    OocWord shown = 0;
    for (const auto& n : notes) {
        Send(RZWIDGETIF_NOTE, ooc_ptr(TEXT_ID(n.text)), n.type);
        const std::vector<PANEL_MSG_SERVICE> asked = service_recorder::requests(UI_SERVICE_NOTES);
        ASSERT_FALSE(asked.empty());
        ASSERT_EQ(ps_get16(asked.back().code), 1) << "the note " << n.text << " is asked for";
        const std::vector<OocWord> held = NotesHeld();
        ASSERT_EQ(held.size(), 1u) << "notes held after the note " << n.text;
        EXPECT_EQ(held[0], asked.back().a1);
        EXPECT_EQ(W()->noteArgs[2], ooc_ptr(TEXT_ID(n.text)));
        EXPECT_EQ(W()->kind, n.type);
        if (n.type == 3) EXPECT_NE(held[0], shown) << "the other type's descriptor";
        shown = held[0];
    }
    EXPECT_TRUE(g_calls.empty());
    Send(PANELAPP_NOTIFIED, 65, 0, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a2, RZ_STAT_SUCCESS);
    Send(PANELAPP_NOTIFIED, 65, 0, 0);
    EXPECT_EQ(g_calls.size(), 1u) << "one end, one call";
    service_recorder::reset();
    Send(RZWIDGETIF_NOTE, ooc_ptr(TEXT_ID(3013)), 1);
    EXPECT_EQ(NotesHeld().size(), 1u);
}

// A query of one button (a script's alert): shown as the widget
// interface's note with its message, not through the confirmation dialog;
// the note's end by its OK (notification 65 with 0) answers the first
// button (code 1), by the end key (65 with 1) a dismissal (code 2); the
// record goes with the answer.
void AOneButtonQueryIsANoteThatWaitsForItsKey() {
    Create();
    Register();
    const unsigned blocks = LiveBlocks();
    const struct {
        OocWord how;
        RZ_Word code;
    } cases[] = {{0, 1}, {1, 2}};
    for (const auto& c : cases) {
        g_calls.clear();
        auto* r = Message(u"hi");
        RZWidgetIF_FreeText(r->secondText);
        r->secondText = nullptr;
        Send(RZWIDGETIF_QUERY, ooc_ptr(r), RZWIDGETIF_KIND_QUERY_2);
        EXPECT_EQ(Asked(), 0) << "not the confirmation dialog";
        EXPECT_EQ(W()->queryDelegate, nullptr);
        EXPECT_TRUE(g_calls.empty()) << "it waits for its key";
        EXPECT_EQ(W()->noteText, r->message);
        EXPECT_EQ(W()->noteArgs[2], ooc_ptr(r->message));
        Send(PANELAPP_NOTIFIED, 64, 0, 0);
        EXPECT_TRUE(g_calls.empty()) << "another notification";
        Send(PANELAPP_NOTIFIED, 65, c.how, 0);
        ASSERT_EQ(g_calls.size(), 1u) << c.how;
        EXPECT_EQ(g_calls[0].a1, kObject);
        EXPECT_EQ(g_calls[0].a2, RZ_STAT_SUCCESS);
        EXPECT_EQ(g_calls[0].a3, c.code) << c.how;
        EXPECT_EQ(W()->request, nullptr);
        EXPECT_EQ(W()->noteText, nullptr);
        EXPECT_EQ(W()->kind, 0u);
        Send(PANELAPP_NOTIFIED, 65, 0, 0);
        EXPECT_EQ(g_calls.size(), 1u) << "answered once";
    }
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
    // A query of two buttons still goes to the confirmation dialog.
    g_calls.clear();
    Send(RZWIDGETIF_QUERY, ooc_ptr(Message(u"Leave?")), RZWIDGETIF_KIND_QUERY_2);
    EXPECT_EQ(Asked(), 1);
    ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
    Key(0xE003);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a3, 1u);
}

RZWidgetIF_FourTextRecord* FourText(bool first) {
    auto* r = static_cast<RZWidgetIF_FourTextRecord*>(RZ_Mem_Malloc(sizeof(RZWidgetIF_FourTextRecord)));
    *r = {first ? uib::HeapText(u"Yes") : nullptr, TEXT_ID(2731), uib::HeapText(u"Certificate"), TEXT_ID(3110)};
    return r;
}

// The three-text panel: its soft keys close it with result 0 or 1 (only
// when that text is there), back with 2; the indicator shows while it is
// open; no record answers 10.
void TheThreeTextPanel() {
    Create();
    Register();
    // On the display: the message and the soft keys' texts; the left soft
    // key answers 0.
    g_calls.clear();
    Send(RZWIDGETIF_PANEL, ooc_ptr(FourText(true)), RZWIDGETIF_KIND_PANEL);
    ASSERT_TRUE(SettleUntil([] { return W()->base.handle != 0 && (W()->panelFlags & 1); }));
    Settle();
    auto text = [](std::uint16_t id) {
        auto* label = static_cast<LabelWidget*>(ChildOf(W(), id));
        return label ? uib::Text(label->base.text.text) : u"(none)";
    };
    EXPECT_EQ(text(1), u"Certificate");
    EXPECT_EQ(text(2), u"Yes");
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !g_calls.empty(); }));
    EXPECT_EQ(g_calls[0].a3, 0u) << "the first text's key";
    ASSERT_TRUE(SettleUntil([] { return W()->base.handle == 0; }));
    Settle();
    g_calls.clear();
    // The first drawing of the panel's texts made what the display keeps.
    const unsigned blocks = LiveBlocks();
    Send(RZWIDGETIF_PANEL, 0, RZWIDGETIF_KIND_PANEL);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a2, RZ_STAT_OUT_OF_MEMORY);
    EXPECT_EQ(g_calls[0].a3, 1u);
    const struct {
        bool first;
        std::uint16_t notification;
        RZ_Word result;
    } cases[] = {{false, 173, 2}, {true, 173, 0}, {true, 174, 1}, {false, 177, 2}};
    for (const auto& c : cases) {
        g_calls.clear();
        Send(RZWIDGETIF_PANEL, ooc_ptr(FourText(c.first)), RZWIDGETIF_KIND_PANEL);
        ASSERT_TRUE(SettleUntil([] { return W()->base.handle != 0 && (W()->panelFlags & 1); }));
        Send(PANELAPP_NOTIFIED, c.notification, 0, 0);
        if (!c.first && c.notification == 173) {
            EXPECT_NE(W()->base.handle, 0u) << "no first text: the panel stays";
            Send(PANELAPP_NOTIFIED, 177, 0, 0);
        }
        ASSERT_TRUE(SettleUntil([] { return !g_calls.empty(); })) << c.notification;
        EXPECT_EQ(g_calls[0].a2, RZ_STAT_SUCCESS);
        EXPECT_EQ(g_calls[0].a3, c.result) << c.notification;
        EXPECT_EQ(W()->panelFlags & 1, 0);
        EXPECT_EQ(W()->request, nullptr);
    }
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

RZWidgetIF_EditorRecord* EditorRecord(const std::u16string& initial, RZ_Uint16 max, RZ_Uint32 flags,
                                      const std::u16string& title = u"Name") {
    auto* r = static_cast<RZWidgetIF_EditorRecord*>(RZ_Mem_Malloc(sizeof(RZWidgetIF_EditorRecord)));
    auto* buffer = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((max + 1u) * sizeof(RZ_Ucs2)));
    std::memset(buffer, 0, (max + 1u) * sizeof(RZ_Ucs2));
    for (std::size_t i = 0; i < initial.size() && i < max; ++i) buffer[i] = initial[i];
    *r = {nullptr, nullptr, uib::HeapText(title), buffer, nullptr, max, flags, 0};
    if (initial.size() > max) {
        // A text longer than the maximum: the record's buffer holds all of it.
        RZ_Mem_Free(buffer);
        r->buffer = uib::HeapText(initial);
    }
    return r;
}

EditDelegStart* EditRequest() { return static_cast<EditDelegStart*>(W()->editRequest); }

void Type(const std::u16string& s) {
    InUi([s] {
        RZ_Ucs2* t = EditRequest()->text;
        for (std::size_t i = 0; i <= s.size(); ++i) t[i] = i < s.size() ? s[i] : 0;
    });
}

// The editor's first run makes what the phone keeps for later editors: a
// run before the block counts.
void WarmEditor() {
    Register(uib::RecordPrompt);
    Send(RZWIDGETIF_EDITOR, ooc_ptr(EditorRecord(u"warm", 64, RZWIDGETIF_EDIT_ALPHA)), RZWIDGETIF_KIND_PROMPT);
    Send(EDIT_DELEG_ENDED, 2, 0);
    Settle();
    g_calls.clear();
    InUi([] { uib::Clear(g_app); });
}

// A prompt: the edit request's fields, then the editor's "OK" (answer 2)
// copies the typed text into the buffer, as an accepted option 0 does; the
// back key (answer 1) reaches the callback as cancelled with the buffer
// unchanged.
void PromptsCancelAndAccept() {
    Create();
    WarmEditor();
    const unsigned blocks = LiveBlocks();
    Register(uib::RecordPrompt);
    Send(RZWIDGETIF_EDITOR, ooc_ptr(EditorRecord(u"abc", 64, RZWIDGETIF_EDIT_ALPHA)), RZWIDGETIF_KIND_PROMPT);
    ASSERT_NE(W()->editDelegate, nullptr);
    const EditDelegStart* e = EditRequest();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(uib::Text(e->label), u"Name");
    EXPECT_EQ(uib::Text(e->title_present), u"Name");
    EXPECT_EQ(e->options[0], TEXT_ID(2765)) << "a missing first text";
    EXPECT_EQ(e->options[1], TEXT_ID(2731)) << "a missing second text";
    EXPECT_EQ(e->option_count, 2);
    EXPECT_EQ(e->maximum, 64);
    EXPECT_EQ(e->hidden_when_empty, 2);
    EXPECT_EQ(e->input_type, 2);
    EXPECT_EQ(uib::Text(e->text), u"abc");
    const std::uint8_t bytes[] = {e->edit_mode, e->counter_kind, e->reserved2, e->command_155, e->options_at_start,
                                  e->option_count, e->copy_back, e->attr_c05b, e->attr_c05c, e->attr_c05d};
    const std::uint8_t expected[] = {1, 2, 0, 1, 255, 2, 1, 1, 2, 2};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    EXPECT_EQ(uib::Ids(g_app), std::vector<std::uint16_t>{0x421C});

    Type(u"typed");
    Send(EDIT_DELEG_ENDED, 2, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a1, kObject);
    EXPECT_EQ(g_calls[0].a2, RZ_STAT_SUCCESS);
    EXPECT_EQ(g_calls[0].text, u"typed") << "\"OK\": the typed text";
    EXPECT_EQ(g_calls[0].a4, 0u);
    EXPECT_EQ(W()->editDelegate, nullptr);
    EXPECT_EQ(W()->request, nullptr);

    g_calls.clear();
    Send(RZWIDGETIF_EDITOR, ooc_ptr(EditorRecord(u"abc", 4, RZWIDGETIF_EDIT_ALPHA)), RZWIDGETIF_KIND_PROMPT);
    Type(u"wxyz!");
    Send(EDIT_DELEG_OPTION, 0, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"wxyz") << "copied, at most the maximum";
    EXPECT_EQ(g_calls[0].a4, 0u);

    // The second and third end reasons (the two accept keys) copy; the
    // first (back) is a cancel.
    for (const OocWord reason : {OocWord{2}, OocWord{3}, OocWord{1}}) {
        g_calls.clear();
        Send(RZWIDGETIF_EDITOR, ooc_ptr(EditorRecord(u"old", 8, 0)), RZWIDGETIF_KIND_PROMPT);
        Type(u"new");
        Send(EDIT_DELEG_ENDED, reason, 0);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].text, reason != 1 ? u"new" : u"old") << reason;
        EXPECT_EQ(g_calls[0].a4, reason != 1 ? 0u : 1u) << reason;
    }

    // A text longer than the maximum starts the editor empty.
    g_calls.clear();
    Send(RZWIDGETIF_EDITOR, ooc_ptr(EditorRecord(u"toolong", 3, 0)), RZWIDGETIF_KIND_PROMPT);
    EXPECT_EQ(uib::Text(EditRequest()->text), u"");
    Send(EDIT_DELEG_ENDED, 1, 0);

    // Without a record the prompt answers 10 at once.
    g_calls.clear();
    Send(RZWIDGETIF_EDITOR, 0, RZWIDGETIF_KIND_PROMPT);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a2, RZ_STAT_OUT_OF_MEMORY);
    EXPECT_EQ(g_calls[0].a3, 0u);
    EXPECT_EQ(g_calls[0].a4, 1u);
    EXPECT_EQ(W()->editDelegate, nullptr);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The editor's input mode by the record's flags, tried in order; a form
// input's answer reaches the form callback as a result record.
void EditorModesAndFormInput() {
    Create();
    WarmEditor();
    const unsigned blocks = LiveBlocks();
    Register(uib::RecordResult);
    const struct {
        RZ_Uint32 flags;
        std::uint8_t mode;
        std::uint16_t hidden;
    } cases[] = {
        {0x2 | 0x1, 23, 2}, {0x2 | 0x800, 16, 2}, {0x2, 22, 2},   {0x4, 14, 2},  {0x800, 16, 2},
        {0x8, 28, 2},       {0x400, 6, 2},        {0x1, 2, 2},    {0, 11, 2},    {0x10, 11, 3},
        {0x8 | 0x1, 28, 2}, {0x2 | 0x8, 22, 2},   {0x1 | 0x10 | 0x20, 2, 3},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        RZWidgetIF_EditorRecord* r = EditorRecord(u"", 10, c.flags, u"");
        r->kind = 1;
        if (c.flags & 0x8) r->mask = uib::HeapText(u"\xF6F2\xF6F2");
        Send(RZWIDGETIF_EDITOR, ooc_ptr(r), RZWIDGETIF_KIND_INPUT);
        ASSERT_NE(EditRequest(), nullptr);
        EXPECT_EQ(EditRequest()->input_type, c.mode) << std::hex << c.flags;
        EXPECT_EQ(EditRequest()->hidden_when_empty, c.hidden) << std::hex << c.flags;
        EXPECT_EQ(EditRequest()->value_302f, c.mode == 28 ? ooc_ptr(r->mask) : 0u) << std::hex << c.flags;
        EXPECT_EQ(uib::Text(EditRequest()->label), u"") << "an empty title";
        EXPECT_EQ(EditRequest()->title_present, TEXT_ID(1282));
        Type(u"42");
        Send(EDIT_DELEG_OPTION, 0, 0);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].a2, kObject);
        EXPECT_EQ(g_calls[0].text, u"42");
        EXPECT_EQ(g_calls[0].status, 2);
    }
    // A form field of four: an editor text of six reaches the form cut to
    // four, so the form never sees more than its field holds.
    g_calls.clear();
    RZWidgetIF_EditorRecord* four = EditorRecord(u"", 4, 0, u"");
    four->kind = 1;
    Send(RZWIDGETIF_EDITOR, ooc_ptr(four), RZWIDGETIF_KIND_INPUT);
    Type(u"123456");
    Send(EDIT_DELEG_OPTION, 0, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"1234");
    EXPECT_EQ(g_calls[0].status, 2);
    // The editor's "OK" (answer 2) hands the form the typed text with a
    // status that delivers it (6 would leave the form's value as it was).
    g_calls.clear();
    Send(RZWIDGETIF_EDITOR, ooc_ptr(EditorRecord(u"9", 10, 0)), RZWIDGETIF_KIND_INPUT);
    Type(u"17");
    Send(EDIT_DELEG_ENDED, 2, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"17");
    EXPECT_NE(g_calls[0].status, 6) << "6 keeps the value";
    EXPECT_NE(g_calls[0].status, 3) << "3 drops the text";
    // A cancel gives status 3; no record a result without text and status 3
    // as well, so that the form keeps its value.
    g_calls.clear();
    Send(RZWIDGETIF_EDITOR, ooc_ptr(EditorRecord(u"9", 10, 0)), RZWIDGETIF_KIND_INPUT);
    Send(EDIT_DELEG_ENDED, 1, 0);
    Send(RZWIDGETIF_EDITOR, 0, RZWIDGETIF_KIND_INPUT);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].status, 3);
    EXPECT_EQ(g_calls[0].text, u"9");
    EXPECT_EQ(g_calls[1].text, u"");
    EXPECT_EQ(g_calls[1].status, 3);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// Option 1 starts the one-tick timer, whose expiry sends 0x9062 to the
// editor and keeps the dialog open; another option ends the editor without
// an answer.
void TheOneTickTimer() {
    Create();
    WarmEditor();
    const unsigned blocks = LiveBlocks();
    Register(uib::RecordPrompt);
    Send(RZWIDGETIF_EDITOR, ooc_ptr(EditorRecord(u"x", 10, 0)), RZWIDGETIF_KIND_PROMPT);
    void* editor = W()->editDelegate;
    Send(EDIT_DELEG_OPTION, 1, 0);
    EXPECT_EQ(W()->timerMode, 1);
    EXPECT_NE(W()->timer, 0u);
    // A recorder in the editor's place while the timer runs sees its event.
    uib::Recorder* spy = nullptr;
    InUi([&] {
        spy = uib::MakeRecorder(0x121);
        W()->editDelegate = spy;
    });
    ASSERT_TRUE(SettleUntil([] { return W()->timer == 0; }));
    EXPECT_EQ(uib::Ids(spy), std::vector<std::uint16_t>{EDIT_DELEG_RESUME_145});
    InUi([editor] { W()->editDelegate = editor; });
    EXPECT_EQ(W()->timerMode, 0);
    EXPECT_TRUE(g_calls.empty());
    Send(EDIT_DELEG_OPTION, 0, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"x");

    g_calls.clear();
    Send(RZWIDGETIF_EDITOR, ooc_ptr(EditorRecord(u"y", 10, 0)), RZWIDGETIF_KIND_PROMPT);
    Send(EDIT_DELEG_OPTION, 5, 0);
    EXPECT_EQ(W()->editDelegate, nullptr);
    EXPECT_TRUE(g_calls.empty());
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The start-URL application keeps its address editor's buffer: the record
// is not freed with the dialog.
void TheStartUrlApplicationKeepsItsBuffer() {
    Create();
    RZWidgetIF_EditorRecord* r = EditorRecord(u"http://a", 32, 0);
    InUi([] {
        void* start = StartUrlApp_Instance();
        ASSERT_NE(start, nullptr) << "made early by the UI task";
        RZWidgetIF_ResetCallback();
        RZWidgetIF_SetCallback(ooc_ptr(start), uib::RecordPrompt);
    });
    Send(RZWIDGETIF_EDITOR, ooc_ptr(r), RZWIDGETIF_KIND_PROMPT);
    Type(u"http://b");
    Send(EDIT_DELEG_OPTION, 0, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(uib::Text(r->buffer), u"http://b") << "still the application's";
    InUi([r] { RZWidgetIF_EditorRecord_Delete(r); });
}

// A dialog started from inside another's callback gives the outer callback
// back when it ends (the viewer's restore); ForgetCallbacks clears an
// object's current and saved callback.
RZ_Word Outer(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4) { return uib::RecordCall(a1, a2 + 100, a3, a4); }

void CallbacksSavedRestoredAndForgotten() {
    Create();
    InUi([] {
        RZWidgetIF_SetCallback(kObject, Outer);
        RZWidgetIF_ResetCallback();
        RZWidgetIF_SetCallback(kObject + 1, uib::RecordCall);
        EXPECT_EQ(W()->savedCallback, Outer);
        EXPECT_EQ(W()->savedCallbackObject, kObject);
        RZWidgetIF_SetCallback(kObject + 2, nullptr);
        EXPECT_EQ(W()->callbackObject, kObject + 1) << "no function: nothing registered";
    });
    Send(RZWIDGETIF_VIEWER, ooc_ptr(TEXT_ID(3110)), RZWIDGETIF_KIND_VIEWER);
    ASSERT_NE(W()->viewDelegate, nullptr);
    Send(0x9B21);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a1, kObject + 1) << "the viewer calls with the object alone";
    EXPECT_EQ(W()->callback, Outer) << "the outer callback again";
    EXPECT_EQ(W()->callbackObject, kObject);
    EXPECT_EQ(W()->viewDelegate, nullptr);
    InUi([] {
        RZWidgetIF_ResetCallback();
        RZWidgetIF_SetCallback(kObject + 3, uib::RecordCall);
        RZWidgetIF_ForgetCallbacks(kObject);
        EXPECT_EQ(W()->savedCallback, nullptr);
        EXPECT_EQ(W()->savedCallbackObject, 0u);
        EXPECT_EQ(W()->callbackObject, kObject + 3);
        RZWidgetIF_ForgetCallbacks(kObject + 3);
        EXPECT_EQ(W()->callback, nullptr);
    });
    g_calls.clear();
    Send(RZWIDGETIF_NOTE, 0, 0);
    EXPECT_TRUE(g_calls.empty()) << "no callback left";
}

// ---- A form field's format on the phone's keys ----

// The editor dialog's text editor panel (child 5 of its panel), and in it
// the text model, the mode manager and the input method; in the UI task.
Panel* TextEditor() {
    auto* panel = static_cast<Panel*>(W()->editDelegate ? PanelOf(W()->editDelegate) : nullptr);
    void* child = panel ? panel_child_by_id(panel, 5) : nullptr;
    return child && panel_is_panel(child) ? static_cast<Panel*>(child) : nullptr;
}
void* Method() {
    Panel* editor = TextEditor();
    auto* mode = static_cast<Panel*>(editor ? panel_child_by_id(editor, EDP_MODE_PANEL_ID) : nullptr);
    return mode ? panel_child_by_id(mode, IM_WIDGET_ID) : nullptr;
}
const void* MethodClass() {
    void* m = Method();
    return m ? widget_class_of(m) : nullptr;
}
std::u16string EditorText() {
    return dialog_test::EditorPanelText([] { return static_cast<void*>(TextEditor()); });
}
int ModeCount() {
    int n = -1;
    InUi([&] {
        Panel* editor = TextEditor();
        auto* manager = static_cast<InputModeManager*>(editor ? panel_child_by_id(editor, EDP_MANAGER_ID) : nullptr);
        n = manager && manager->list ? manager->list->mode_count : 0;
    });
    return n;
}

// A form field opened as the input skin opens it (the format's analysis,
// the form input record) and typed on the phone's keys: the input method
// of the mode the format asks for takes them. A format that leaves the
// choice offers the letters first and the digits as the second mode; one
// that fixes the kind of character offers only its own.
void FormFormatsTypeInTheirModes() {
    Create();
    WarmEditor();
    Register(uib::RecordResult);
    const struct {
        const char* what;
        const char16_t* format;  // null: none
        std::uint8_t password;
        const void* method;
        int modes;
        const char* keys;
        std::u16string text;
    } cases[] = {
        {"no format: letters by multi-tap", nullptr, 0, &RomanIM_Class, 2, "2", u"A"},
        {"*M: letters", u"*M", 0, &RomanIM_Class, 2, "2", u"A"},
        {"*N: digits only", u"*N", 0, &InpFormIM_Class, 1, "42", u"42"},
        {"NNN: three digits", u"NNN", 0, &InpFormIM_Class, 1, "123", u"123"},
        {"*a: lower-case letters", u"*a", 0, &InpFormIM_Class, 1, "2", u"a"},
        {"*A: upper-case letters", u"*A", 0, &InpFormIM_Class, 1, "2", u"A"},
        {"a password: letters", nullptr, 1, &RomanIM_Class, 2, "2", u"a"},
        {"a password of digits", u"*N", 1, &NalvoNumericIM_Class, 1, "42", u"42"},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        RZ_FBox_EditorRequest_t q{};
        q.format = c.format ? reinterpret_cast<const RZ_Ucs2*>(c.format) : nullptr;
        q.password = c.password;
        q.maxChars = 10;
        RZ_Browser_InputAnalysis_t analysis{};
        ASSERT_TRUE(RZ_Browser_AnalyseInput(&q, &analysis)) << c.what;
        RZWidgetIF_EditorRecord* r = EditorRecord(u"", 10, analysis.flags, u"");
        r->kind = 1;
        r->mask = analysis.mask;
        Send(RZWIDGETIF_EDITOR, ooc_ptr(r), RZWIDGETIF_KIND_INPUT);
        ASSERT_TRUE(SettleUntil([] {
            bool made = false;
            InUi([&] { made = Method() != nullptr; });
            return made;
        })) << c.what << ": no input method";
        const void* method = nullptr;
        InUi([&] { method = MethodClass(); });
        EXPECT_EQ(method, c.method) << c.what;
        EXPECT_EQ(ModeCount(), c.modes) << c.what;
        for (const char* k = c.keys; *k; ++k) Key(static_cast<std::uint16_t>(*k));
        EXPECT_EQ(EditorText(), c.text) << c.what;
        Key(0xE005);  // the send key: the second accept key
        ASSERT_TRUE(SettleUntil([] { return !g_calls.empty(); })) << c.what;
        EXPECT_EQ(g_calls[0].text, c.text) << c.what << ": the form gets what was typed";
        ASSERT_TRUE(SettleUntil([] { return W()->editDelegate == nullptr; }));
    }
    // Where the format leaves the choice, the next mode (what the held hash
    // key asks the mode manager for) gives the digits.
    g_calls.clear();
    RZ_FBox_EditorRequest_t q{};
    q.maxChars = 10;
    RZ_Browser_InputAnalysis_t analysis{};
    ASSERT_TRUE(RZ_Browser_AnalyseInput(&q, &analysis));
    RZWidgetIF_EditorRecord* r = EditorRecord(u"", 10, analysis.flags, u"");
    r->kind = 1;
    Send(RZWIDGETIF_EDITOR, ooc_ptr(r), RZWIDGETIF_KIND_INPUT);
    ASSERT_TRUE(SettleUntil([] {
        const void* m = nullptr;
        InUi([&] { m = MethodClass(); });
        return m == &RomanIM_Class;
    }));
    InUi([] {
        Panel* editor = TextEditor();
        if (void* manager = editor ? panel_child_by_id(editor, EDP_MANAGER_ID) : nullptr) ooc_send0(manager, IMM_NEXT);
    });
    EXPECT_TRUE(SettleUntil([] {
        const void* m = nullptr;
        InUi([&] { m = MethodClass(); });
        return m == &NalvoNumericIM_Class;
    })) << "the second mode: digits";
    Key('4');
    Key('2');
    EXPECT_EQ(EditorText(), u"42");
    Send(EDIT_DELEG_ENDED, 1, 0);
    ASSERT_TRUE(SettleUntil([] { return W()->editDelegate == nullptr; }));
}

// The digit that opens an empty box is its editor's first key: the view
// widget passes it on once the box has asked for the editor. By then the
// keyboard server may have indicated the keys typed after it (it reads the
// keys of the host's keyboard in one go): they wait in the UI task's queue
// while the editor opens. The digit still comes first.
void TheOpeningDigitComesBeforeTheKeysAfterIt() {
    Create();
    WarmEditor();
    Register(uib::RecordResult);
    RZ_FBox_EditorRequest_t q{};
    static const char16_t kDigits[] = u"*N";
    q.format = reinterpret_cast<const RZ_Ucs2*>(kDigits);
    q.maxChars = 10;
    RZ_Browser_InputAnalysis_t analysis{};
    ASSERT_TRUE(RZ_Browser_AnalyseInput(&q, &analysis));
    RZWidgetIF_EditorRecord* r = EditorRecord(u"", 10, analysis.flags, u"");
    r->kind = 1;
    r->mask = analysis.mask;
    InUiWith(
        [r] {
            // The 4's release: the box opens the editor, the view passes the
            // 4 on.
            ooc_send(W(), RZWIDGETIF_EDITOR, ooc_ptr(r), RZWIDGETIF_KIND_INPUT, 0);
            RZ_MVC_ViewWidget_SendKey(RZ_MVC_ViewWidget_DigitKeyValue('4'));
        },
        [] {
            // The 2 pressed right after it, indicated meanwhile.
            kbd_server_key_event('2', KBD_PRESSED);
            kbd_server_key_event('2', KBD_RELEASED);
        });
    EXPECT_TRUE(SettleUntil([] { return EditorText().size() >= 2; }));
    EXPECT_EQ(EditorText(), u"42");
    const void* method = nullptr;
    InUi([&] { method = MethodClass(); });
    EXPECT_EQ(method, &InpFormIM_Class) << "typed by the mode of the format";
    Send(EDIT_DELEG_ENDED, 1, 0);
    ASSERT_TRUE(SettleUntil([] { return W()->editDelegate == nullptr; }));
}

TEST(BrowserWidgetInterface, QueriesThroughTheConfirmationDialog) { dialog_test::Run(QueriesAndTheirAnswers); }
TEST(BrowserWidgetInterface, NotesAndTheirEnd) { dialog_test::Run(NotesAndTheirEnd); }
TEST(BrowserWidgetInterface, EachNoteGivesWayToTheNext) { dialog_test::Run(EachNoteGivesWayToTheNext); }
TEST(BrowserWidgetInterface, AOneButtonQueryIsANoteThatWaitsForItsKey) {
    dialog_test::Run(AOneButtonQueryIsANoteThatWaitsForItsKey);
}
TEST(BrowserWidgetInterface, TheThreeTextPanel) { dialog_test::Run(TheThreeTextPanel); }
TEST(BrowserWidgetInterface, PromptsCancelAndAccept) { dialog_test::Run(PromptsCancelAndAccept); }
TEST(BrowserWidgetInterface, EditorModesAndFormInput) { dialog_test::Run(EditorModesAndFormInput); }
TEST(BrowserWidgetInterface, FormFormatsTypeInTheirModes) { dialog_test::Run(FormFormatsTypeInTheirModes); }
TEST(BrowserWidgetInterface, TheOpeningDigitComesBeforeTheKeysAfterIt) {
    dialog_test::Run(TheOpeningDigitComesBeforeTheKeysAfterIt);
}
TEST(BrowserWidgetInterface, EditorAnswerOneThenTheOneTickTimer) { dialog_test::Run(TheOneTickTimer); }
TEST(BrowserWidgetInterface, TheStartUrlApplicationKeepsItsBuffer) { dialog_test::Run(TheStartUrlApplicationKeepsItsBuffer); }
TEST(BrowserWidgetInterface, CallbacksSavedRestoredAndForgotten) { dialog_test::Run(CallbacksSavedRestoredAndForgotten); }

}  // namespace

}  // namespace widgetif_test
