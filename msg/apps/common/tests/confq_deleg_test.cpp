// The confirmation query on the running UI task with the real panel server,
// answered by the user's keys: the four start forms with their defaults,
// labels and flags, the results of the keys and of the panel's other
// answers, the call indications that move the query between its parents,
// the cancel and the owner's terminate. The callers' helper
// (confq_test_keys.h) drives it here the way the callers' tests will.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "text.h"
#include "wgt_core.h"
#include "wgt_text.h"

namespace confq_cases {

using namespace dialog_test;

const ucs2_char kPrompt[] = {'Q', '?', 0};
const ucs2_char kItem1[] = {'I', '1', 0};
const ucs2_char kItem2[] = {'I', '2', 0};
const ucs2_char kA[] = {'A', 0};
const ucs2_char kB[] = {'B', 0};

std::u16string Text(std::uint16_t id) {
    std::u16string s;
    for (const ucs2_char* t = text_get(TEXT_ID(id), text_current_language); t && *t; ++t)
        s += static_cast<char16_t>(*t);
    return s;
}

std::vector<OocWord> ResultsGot() {
    std::vector<OocWord> r;
    for (const Result& x : Results())
        if (x.event == CONFQ_DELEG_ANSWER) {
            r.push_back(x.a1);
            EXPECT_EQ(x.a2, 0u);
            EXPECT_EQ(x.a3, 0u);
        }
    return r;
}

// The blocks, the owner's, alive while the query is.
ConfqDelegStart g_full;
ConfqDelegArgQuestion g_one;
ConfqDelegQuestion g_plain;
ConfqDelegNote g_note;

const void* Block(std::uint16_t form) {
    switch (form) {
        case CONFQ_DELEG_START: return &g_full;
        case CONFQ_DELEG_ARG_QUESTION: return &g_one;
        case CONFQ_DELEG_QUESTION: return &g_plain;
        default: return &g_note;
    }
}

// Blocks of every form with the prompt, the items, key A "A" and key B "B"
// where each form puts them (with `labels`), and `flags`.
void FillBlocks(bool labels, std::uint32_t flags, std::uint8_t layout = 2) {
    g_full = ConfqDelegStart{};
    g_full.message = kPrompt;
    g_full.zero[0] = ooc_ptr(kItem1);
    g_full.zero[1] = ooc_ptr(kItem2);
    g_full.reserved = layout;
    g_full.flags = flags;
    g_one = ConfqDelegArgQuestion{};
    g_one.question = kPrompt;
    g_one.argument = kItem1;
    g_one.reserved = flags;
    g_plain = ConfqDelegQuestion{};
    g_plain.question = kPrompt;
    g_plain.reserved[1] = flags;
    g_note = ConfqDelegNote{};
    g_note.prompt = kPrompt;
    g_note.first_text = kItem1;
    g_note.second_text = kItem2;
    g_note.flags = flags;
    if (labels) {
        g_full.first = kA, g_full.second = kB;
        g_one.first = kA, g_one.second = kB;
        g_plain.second = kA, g_plain.first = kB;
        g_note.key_a = kA, g_note.key_b = kB;
    }
}

void* Start(std::uint16_t form) {
    void* q = nullptr;
    InUi([&] {
        q = confq_delegApplication_create(0, Caller());
        if (q) ooc_send1(q, form, ooc_ptr(Block(form)));
    });
    return q;
}

bool Freed() { return confq_deleg_live() == 0; }

std::u16string Str(const void* t) {
    std::u16string s;
    for (auto* p = static_cast<const ucs2_char*>(t); p && *p; ++p) s += static_cast<char16_t>(*p);
    return s;
}

// What the panel's widgets show: the prompt, the items, the labels of the
// soft keys shown (empty for a hidden key).
struct OnPanel {
    std::u16string prompt, item1, item2, left, right;
};
OnPanel Panel(void* q, std::uint8_t state) {
    OnPanel p;
    InUi([&] {
        if (state == CONFQ_PLAIN) {
            auto* w = static_cast<TextWidget*>(ChildOf(q, CONFQ_CHILD_PROMPT));
            p.prompt = w ? Str(w->text) : u"(none)";
        } else {
            p.prompt = Str(reinterpret_cast<const void*>(widget_attribute(ChildOf(q, CONFQ_CHILD_PROMPT), ATTR_TEXT)));
            p.item1 = Str(reinterpret_cast<const void*>(widget_attribute(ChildOf(q, CONFQ_CHILD_ITEM_1), ATTR_TEXT)));
            p.item2 = Str(reinterpret_cast<const void*>(widget_attribute(ChildOf(q, CONFQ_CHILD_ITEM_2), ATTR_TEXT)));
        }
        void* left = ChildOf(q, CONFQ_CHILD_KEY_A);
        void* right = ChildOf(q, CONFQ_CHILD_KEY_B);
        if (left && CoreWidget_GetAttribute(left, ATTR_SHOWN))
            p.left = Str(reinterpret_cast<const void*>(widget_attribute(left, ATTR_TEXT)));
        if (right && CoreWidget_GetAttribute(right, ATTR_SHOWN))
            p.right = Str(reinterpret_cast<const void*>(widget_attribute(right, ATTR_TEXT)));
    });
    return p;
}

const char* FormName(std::uint16_t form) {
    switch (form) {
        case CONFQ_DELEG_START: return "0x9080";
        case CONFQ_DELEG_ARG_QUESTION: return "0x9081";
        case CONFQ_DELEG_QUESTION: return "0x9082";
        default: return "0x9083";
    }
}

// ---- Cases ----

// All-zero blocks: the default prompt and labels of each form.
void Defaults() {
    struct Case {
        std::uint16_t form;
        std::uint8_t state;
        std::u16string prompt, key_a, key_b;
    };
    const Case cases[] = {
        {CONFQ_DELEG_QUESTION, CONFQ_PLAIN, Text(1490), Text(2765), Text(2731)},
        {CONFQ_DELEG_ARG_QUESTION, CONFQ_ONE_ITEM, Text(1490), Text(2765), Text(2731)},
        {CONFQ_DELEG_START, CONFQ_PLAIN, Text(1490), Text(2765), Text(2731)},
        {CONFQ_DELEG_NOTE, CONFQ_NOTE_QUERY, u"", Text(2795), Text(2763)},
    };
    EXPECT_EQ(Text(CONFQ_TXT_PROMPT), u"Are you sure?");
    for (const Case& c : cases) {
        g_full = {};
        g_one = {};
        g_plain = {};
        g_note = {};
        ClearResults();
        void* q = Start(c.form);
        ASSERT_NE(q, nullptr);
        confq_test::Shown s;
        ASSERT_TRUE(confq_test::WaitShowing(&s)) << FormName(c.form);
        EXPECT_EQ(s.state, c.state) << FormName(c.form);
        const OnPanel p = Panel(q, c.state);
        EXPECT_EQ(p.prompt, c.prompt) << FormName(c.form);
        EXPECT_EQ(p.left, c.key_a) << FormName(c.form);
        EXPECT_EQ(p.right, c.key_b) << FormName(c.form);
        EXPECT_FALSE(c.key_a.empty());
        ASSERT_TRUE(confq_test::AnswerKeyA());
        EXPECT_EQ(ResultsGot(), std::vector<OocWord>{CONFQ_KEY_A}) << FormName(c.form);
        ASSERT_TRUE(SettleUntil(Freed));
    }
}

// Each form with labels and items, answered by each key: key A 2, key B
// 1, the End key and the clear key 5; the other keys answer nothing.
void KeysOfEachForm() {
    struct Form {
        std::uint16_t form;
        std::uint8_t state;
        std::u16string item1, item2;
    };
    const Form forms[] = {
        {CONFQ_DELEG_START, CONFQ_TWO_ITEMS, u"I1", u"I2"},
        {CONFQ_DELEG_ARG_QUESTION, CONFQ_ONE_ITEM, u"I1", u""},
        {CONFQ_DELEG_QUESTION, CONFQ_PLAIN, u"", u""},
        {CONFQ_DELEG_NOTE, CONFQ_NOTE_QUERY, u"I1", u"I2"},
    };
    struct KeyCase {
        std::uint16_t key;
        OocWord result;
    };
    const KeyCase keys[] = {{0xE003, CONFQ_KEY_A}, {0xE004, CONFQ_KEY_B}, {0xE002, CONFQ_END_KEY}, {0xE006, CONFQ_END_KEY}};
    for (const Form& f : forms) {
        for (const KeyCase& k : keys) {
            FillBlocks(true, 0);
            ClearResults();
            void* q = Start(f.form);
            ASSERT_NE(q, nullptr);
            confq_test::Shown s;
            ASSERT_TRUE(confq_test::WaitShowing(&s)) << FormName(f.form);
            EXPECT_EQ(s.state, f.state) << FormName(f.form);
            EXPECT_EQ(s.parent, CONFQ_PARENT);
            const OnPanel p = Panel(q, f.state);
            EXPECT_EQ(p.prompt, u"Q?") << FormName(f.form);
            EXPECT_EQ(p.item1, f.item1) << FormName(f.form);
            EXPECT_EQ(p.item2, f.item2) << FormName(f.form);
            EXPECT_EQ(p.left, u"A") << FormName(f.form);
            EXPECT_EQ(p.right, u"B") << FormName(f.form);
            Key('5');
            Key(0xE005);
            EXPECT_TRUE(ResultsGot().empty()) << FormName(f.form);
            Key(k.key);
            EXPECT_EQ(ResultsGot(), std::vector<OocWord>{k.result}) << FormName(f.form) << " key " << std::hex << k.key;
            ASSERT_TRUE(SettleUntil(Freed));
        }
    }
}

// Flags 3 take both labels away on every form; layout 0 of 0x9080 shows
// the plain panel without its items.
void FlagsAndLayout() {
    const std::uint16_t forms[] = {CONFQ_DELEG_START, CONFQ_DELEG_ARG_QUESTION, CONFQ_DELEG_QUESTION, CONFQ_DELEG_NOTE};
    for (std::uint16_t form : forms) {
        FillBlocks(true, CONFQ_FLAG_NO_KEY_A | CONFQ_FLAG_NO_KEY_B);
        ClearResults();
        void* q = Start(form);
        confq_test::Shown s;
        ASSERT_TRUE(confq_test::WaitShowing(&s)) << FormName(form);
        const OnPanel p = Panel(q, static_cast<std::uint8_t>(s.state));
        EXPECT_EQ(p.left, u"") << FormName(form);
        EXPECT_EQ(p.right, u"") << FormName(form);
        ASSERT_TRUE(confq_test::AnswerEnd());
        EXPECT_EQ(ResultsGot(), std::vector<OocWord>{CONFQ_END_KEY});
        ASSERT_TRUE(SettleUntil(Freed));
    }
    // One flag, one label; the key without its label still answers.
    FillBlocks(true, CONFQ_FLAG_NO_KEY_B);
    ClearResults();
    const unsigned started = confq_test::Started();
    void* q = Start(CONFQ_DELEG_QUESTION);
    ASSERT_TRUE(confq_test::WaitShowing());
    EXPECT_EQ(confq_test::Started(), started + 1);
    EXPECT_EQ(Panel(q, CONFQ_PLAIN).left, u"A");
    EXPECT_EQ(Panel(q, CONFQ_PLAIN).right, u"");
    ASSERT_TRUE(confq_test::AnswerKeyB());
    EXPECT_EQ(ResultsGot(), std::vector<OocWord>{CONFQ_KEY_B});
    ASSERT_TRUE(SettleUntil(Freed));

    const std::uint8_t layouts[] = {0, 1, 2, 3};
    const std::uint8_t states[] = {CONFQ_PLAIN, CONFQ_ONE_ITEM, CONFQ_TWO_ITEMS, CONFQ_PLAIN};
    for (std::size_t i = 0; i < std::size(layouts); ++i) {
        FillBlocks(true, 0, layouts[i]);
        q = Start(CONFQ_DELEG_START);
        confq_test::Shown s;
        ASSERT_TRUE(confq_test::WaitShowing(&s));
        EXPECT_EQ(s.state, states[i]) << "layout " << int(layouts[i]);
        const PANEL_DEFINITION* expected = states[i] == CONFQ_PLAIN      ? &confq_plain_panel
                                           : states[i] == CONFQ_ONE_ITEM ? &confq_one_item_panel
                                                                         : &confq_two_items_panel;
        InUi([&] { EXPECT_EQ(static_cast<confq_delegApplication*>(q)->g.panel_owner, states[i]); });
        (void)expected;
        if (states[i] == CONFQ_PLAIN) {
            EXPECT_EQ(ChildOf(q, CONFQ_CHILD_ITEM_1), nullptr) << "no item on the plain panel";
            EXPECT_EQ(Panel(q, CONFQ_PLAIN).prompt, u"Q?");
        }
        ASSERT_TRUE(confq_test::AnswerKeyB());
        ASSERT_TRUE(SettleUntil(Freed));
    }
}

// The panel's answers and their results; other notifications leave the
// query waiting.
void ResultMap() {
    struct Case {
        std::uint16_t code;
        OocWord result;
    };
    const Case cases[] = {{0xFE, 2}, {0x102, 1}, {0xF4, 5}, {0x19A, 6}, {0x124, 7}, {0x125, 8}};
    for (const Case& c : cases) {
        FillBlocks(true, 0);
        ClearResults();
        void* q = Start(CONFQ_DELEG_QUESTION);
        ASSERT_TRUE(confq_test::WaitShowing());
        InUi([q] {
            ooc_send(q, PANELAPP_NOTIFIED, 0x103, 0, 0);
            ooc_send(q, PANELAPP_NOTIFIED, 0xFD, 0, 0);
        });
        EXPECT_TRUE(ResultsGot().empty());
        EXPECT_TRUE(confq_test::Showing());
        InUi([&] { EXPECT_EQ(ooc_send(q, PANELAPP_NOTIFIED, c.code, 0, 0), 0u); });
        EXPECT_EQ(ResultsGot(), std::vector<OocWord>{c.result}) << std::hex << c.code;
        ASSERT_TRUE(SettleUntil(Freed));
    }
}

// A call-server indication through the message-in handler.
void Indicate(void* q, std::uint8_t id) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        ASSERT_NE(m, nullptr);
        m[0] = 0;
        m[1] = id;
        m[2] = m[3] = 0;
        ooc_send(q, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(0x0100 | id));
    });
}

// 0x05 or 0x53 reopens the query under parent 1, 0x04, 0x09 or 0x54 back
// under 14, with the same content; the answer afterwards is reported as
// usual. Before a start they do nothing.
void CallIndications() {
    struct Case {
        std::uint8_t away, back;
    };
    const Case cases[] = {{0x05, 0x04}, {0x53, 0x09}, {0x05, 0x54}};
    for (const Case& c : cases) {
        FillBlocks(true, 0);
        ClearResults();
        void* q = Start(CONFQ_DELEG_ARG_QUESTION);
        confq_test::Shown s;
        ASSERT_TRUE(confq_test::WaitShowing(&s));
        void* first = nullptr;
        InUi([&] { first = PanelOf(q); });
        Indicate(q, c.away);
        ASSERT_TRUE(confq_test::WaitShowing(&s));
        EXPECT_EQ(s.parent, CONFQ_PARENT_CALL) << std::hex << int(c.away);
        EXPECT_EQ(s.prompt, u"Q?");
        EXPECT_EQ(Panel(q, CONFQ_ONE_ITEM).item1, u"I1");
        Indicate(q, c.back);
        ASSERT_TRUE(confq_test::WaitShowing(&s));
        EXPECT_EQ(s.parent, CONFQ_PARENT) << std::hex << int(c.back);
        EXPECT_EQ(Panel(q, CONFQ_ONE_ITEM).left, u"A");
        EXPECT_TRUE(ResultsGot().empty());
        ASSERT_TRUE(confq_test::AnswerKeyA());
        EXPECT_EQ(ResultsGot(), std::vector<OocWord>{CONFQ_KEY_A});
        ASSERT_TRUE(SettleUntil(Freed));
    }
    // Ready, not started: nothing opens.
    void* q = nullptr;
    InUi([&] { q = confq_delegApplication_create(0, Caller()); });
    Indicate(q, 0x05);
    Settle();
    InUi([&] {
        EXPECT_EQ(static_cast<confq_delegApplication*>(q)->g.panel_state, SM_PANEL_NONE);
        ooc_send0(q, CONFQ_DELEG_TERMINATE);
        EXPECT_TRUE(Freed());
    });
}

// Cancel before a start reports 9 and frees the query at once; cancel of a
// shown query reports 9 and closes it; a second start is ignored.
void CancelAndSecondStart() {
    ClearResults();
    void* q = nullptr;
    InUi([&] {
        q = confq_delegApplication_create(0, Caller());
        ooc_send0(q, CONFQ_DELEG_CANCEL);
        EXPECT_TRUE(Freed()) << "freed at once";
    });
    EXPECT_EQ(ResultsGot(), std::vector<OocWord>{CONFQ_CANCELLED});

    FillBlocks(true, 0);
    ClearResults();
    q = Start(CONFQ_DELEG_QUESTION);
    InUi([&] { ooc_send1(q, CONFQ_DELEG_START, ooc_ptr(&g_full)); });  // a second start
    confq_test::Shown s;
    ASSERT_TRUE(confq_test::WaitShowing(&s));
    EXPECT_EQ(s.state, CONFQ_PLAIN);
    EXPECT_EQ(s.form, CONFQ_DELEG_QUESTION);
    InUi([&] { ooc_send0(q, CONFQ_DELEG_CANCEL); });
    EXPECT_EQ(ResultsGot(), std::vector<OocWord>{CONFQ_CANCELLED});
    ASSERT_TRUE(SettleUntil(Freed));
}

// The owner's terminate while the panel opens: no result; the query frees
// itself once its panel has opened and closed again.
void TerminateWhileOpening() {
    FillBlocks(true, 0);
    ClearResults();
    void* q = nullptr;
    InUi([&] {
        q = confq_delegApplication_create(0, Caller());
        ooc_send1(q, CONFQ_DELEG_QUESTION, ooc_ptr(&g_plain));
        EXPECT_EQ(static_cast<confq_delegApplication*>(q)->g.panel_state, SM_PANEL_OPENING);
        ooc_send0(q, CONFQ_DELEG_TERMINATE);
        EXPECT_EQ(static_cast<confq_delegApplication*>(q)->g.panel_state, SM_PANEL_OPENING_END);
    });
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_TRUE(ResultsGot().empty());
    EXPECT_FALSE(confq_test::Showing());
}

// The owner starts a new query from its result handler.
void NewQueryFromTheResult() {
    FillBlocks(true, 0);
    ClearResults();
    void* second = nullptr;
    OnResult([&](const Result& r) {
        if (r.event != CONFQ_DELEG_ANSWER || second) return;
        second = confq_delegApplication_create(0, Caller());
        ooc_send1(second, CONFQ_DELEG_START, ooc_ptr(&g_full));
    });
    Start(CONFQ_DELEG_QUESTION);
    ASSERT_TRUE(confq_test::AnswerKeyB());
    OnResult(nullptr);
    confq_test::Shown s;
    ASSERT_TRUE(confq_test::WaitShowing(&s));
    EXPECT_EQ(s.form, CONFQ_DELEG_START);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    EXPECT_EQ(ResultsGot(), (std::vector<OocWord>{CONFQ_KEY_B, CONFQ_KEY_A}));
    ASSERT_TRUE(SettleUntil(Freed));
}

// An owner that ends its dialogs from inside its result handler (a
// terminate, a cancel): one result, and the query frees itself once, after
// the handler has returned; without a panel as well as with one.
void OwnerEndsItFromItsResult() {
    void* q = nullptr;
    OnResult([&](const Result& r) {
        if (r.event != CONFQ_DELEG_ANSWER) return;
        ooc_send0(q, CONFQ_DELEG_CANCEL);
        ooc_send0(q, CONFQ_DELEG_TERMINATE);
    });
    ClearResults();
    InUi([&] {
        q = confq_delegApplication_create(0, Caller());
        ooc_send0(q, CONFQ_DELEG_CANCEL);
        EXPECT_TRUE(Freed());
    });
    EXPECT_EQ(ResultsGot(), std::vector<OocWord>{CONFQ_CANCELLED});

    FillBlocks(true, 0);
    ClearResults();
    q = Start(CONFQ_DELEG_START);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    EXPECT_EQ(ResultsGot(), std::vector<OocWord>{CONFQ_KEY_A});
    ASSERT_TRUE(SettleUntil(Freed));
    OnResult(nullptr);
}

void Cases() {
    Defaults();
    KeysOfEachForm();
    FlagsAndLayout();
    ResultMap();
    CallIndications();
    CancelAndSecondStart();
    TerminateWhileOpening();
    NewQueryFromTheResult();
    OwnerEndsItFromItsResult();
    Settle();
}

// Twice: the second round leaves no block behind (the first has filled the
// caches of the fonts and text views the panels draw with).
void Scenario() {
    Cases();
    const unsigned blocks = LiveBlocks();
    Cases();
    EXPECT_EQ(LiveBlocks(), blocks);
}

}  // namespace confq_cases

TEST(ConfqDeleg, OnTheUiTaskByItsKeys) { dialog_test::Run(confq_cases::Scenario); }
