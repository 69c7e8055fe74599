// The WTA UI wizard on a running UI task: the dialogs' test caller is its
// owner (it records the panel, command and note events the wizard sends the
// application, and hands the confirmation dialog's answers on to the
// wizard), a recorder stands in the browser application's place, and the
// answers are taken by a reply helper of the test's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "os_mem.h"
#include "os.h"
#include "panel_app.h"
#include "wta_server.h"
#include "wta_sm.h"
#include "wta_ui_wizard.h"
#include "zn.h"

namespace wta_ui_wizard_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kBrowserObject = 0x56;
constexpr int kBrowserSlot = 0;

struct Answered {
    void* target;
    OocWord context;
    std::uint32_t type;
    std::uint32_t result;
    std::uint8_t transaction;
    bool operator==(const Answered&) const = default;
};
std::vector<Answered> g_answers;
void* g_wizard = nullptr;

void Reply(void* target, const WtaUiAnswer* answer, std::uint8_t transaction) {
    if (answer) g_answers.push_back({target, answer->context, answer->type, answer->result, transaction});
    ooc_send0(target, CL_RELEASE);
}

// What a test expects of an answer: its context, type and result (the
// transaction is the request's, the target the caller).
Answered A(OocWord context, std::uint32_t type, std::uint32_t result, std::uint8_t transaction = 7) {
    return {Caller(), context, type, result, transaction};
}

std::vector<Answered> Answers() {
    std::vector<Answered> out;
    InUi([&] { out = g_answers; });
    return out;
}

// The browser's recorder closes like the browser: 0x4221 tells its argument
// 0x4222 before it returns.
OocWord BrowserEvent(int slot, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    if (slot == kBrowserSlot && id == 0x4221 && a1) ooc_send0(ooc_as<void>(a1), 0x4222);
    return 0;
}

// A UI request as the UI controller builds it.
std::vector<std::uint8_t> RequestBytes(std::uint32_t type, OocWord context, const std::vector<std::u16string>& strings,
                                       bool value = false, std::uint32_t v = 0) {
    std::vector<std::uint8_t> b(WTA_UI_REQ_HEAD_SIZE, 0);
    b[0] = 7;
    b[1] = WTA_MSG_UI_REQ;
    std::memcpy(b.data() + WTA_UI_REQ_CONTEXT_OFFSET, &context, sizeof context);
    std::memcpy(b.data() + WTA_UI_REQ_TYPE_OFFSET, &type, 4);
    if (value) {
        b.resize(WTA_UI_REQ_VALUE_SIZE);
        std::memcpy(b.data() + WTA_UI_REQ_VALUE_OFFSET, &v, 4);
    }
    if (!strings.empty() || type == WTA_UI_CONFIRM || type == WTA_UI_PANEL_OPEN || type == WTA_UI_NOTE) {
        std::vector<const std::uint16_t*> p;
        for (const std::u16string& s : strings) p.push_back(reinterpret_cast<const std::uint16_t*>(s.c_str()));
        const std::size_t at = b.size();
        b.resize(at + ucs2_list_packed_size(p.data(), static_cast<unsigned>(p.size())));
        ucs2_list_pack(b.data() + at, p.data(), static_cast<unsigned>(p.size()));
    }
    return b;
}

// Hands the request to the wizard as the application does (0xC008 with the
// sender reference); in the UI task.
void Send(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    ASSERT_NE(m, nullptr);
    std::memcpy(m, bytes.data(), bytes.size());
    ooc_send2(g_wizard, WTA_WIZ_EV_UI_REQUEST, ooc_ptr(Caller()), ooc_ptr(m));
}
void Request(const std::vector<std::uint8_t>& bytes) { InUi([&] { Send(bytes); }); }

// An event as the application forwards it; the result is whether a machine
// consumed it.
OocWord Event(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0) {
    OocWord r = 0;
    InUi([&] { r = wta_ui_wizard_event(g_wizard, id, a1, a2); });
    return r;
}

// The owner's events (the caller's results) of the given ids.
std::vector<Result> OwnerEvents(std::initializer_list<std::uint16_t> ids) {
    std::vector<Result> out;
    for (const Result& r : Results()) {
        for (std::uint16_t id : ids)
            if (r.event == id) out.push_back(r);
    }
    return out;
}

std::u16string Text(OocWord w) {
    std::u16string s;
    for (const auto* p = ooc_as<const std::uint16_t>(w); p && *p; ++p) s += static_cast<char16_t>(*p);
    return s;
}

unsigned g_blocks = 0;

// A wizard of the caller's, the browser's recorder at 0x56, the dialog's
// answers handed on to the wizard.
void Make() {
    g_answers.clear();
    confq_test::Mark();
    object_recorder::Clear();
    object_recorder::SetHooks(nullptr, BrowserEvent);
    InUi([] {
        std::uint8_t* routes = object_recorder::Routes();
        routes[kBrowserObject] = static_cast<std::uint8_t>(os_running_task_get());
        object_recorder::UseRoutes();
        ASSERT_NE(object_recorder::Register(kBrowserSlot, kBrowserObject, 0), 0);
    });
    OnResult([](const Result& r) {
        if (r.event == WTA_WIZ_EV_CONFQ_ANSWER && g_wizard) ooc_send1(g_wizard, r.event, r.a1);
    });
    // A query shown once: the caches its panel fills stay out of the count.
    ASSERT_TRUE(confq_test::WarmUp());
    confq_test::Mark();
    g_blocks = LiveBlocks();
    InUi([] { g_wizard = WTA_Ui_Wizard_new(Caller(), Reply); });
    ASSERT_NE(g_wizard, nullptr);
    ClearResults();
}

// The wizard deleted: every string, copy and dialog it held is gone.
void Unmake() {
    InUi([] {
        ooc_send0(g_wizard, OOC_DELETE);
        g_wizard = nullptr;
    });
    ASSERT_TRUE(SettleUntil([] { return LiveBlocks() == g_blocks; })) << LiveBlocks() << " " << g_blocks;
}

const OocWord kCtx = static_cast<OocWord>(0x7F12345678ABull);

// ---- Confirmation ----

void ConfirmationAnswers() {
    Make();
    // The dialog's answer and the wizard's result: key A (2), which shows
    // the question's first choice, is the first key; key B (1) the second,
    // the End key (5) the end key; another end of the dialog (6, from its
    // panel's notification 0x19A, or 9 when it was cancelled) a refusal.
    const std::pair<OocWord, std::uint32_t> cases[] = {{2, 2}, {1, 3}, {5, 4}, {6, 1}, {9, 1}};
    for (const auto& [answer_, result_] : cases) {
        const OocWord answer = answer_;
        const std::uint32_t result = result_;
        ClearResults();
        Request(RequestBytes(WTA_UI_CONFIRM, kCtx, {u"Call 123?", u"Yes", u"No"}));
        EXPECT_EQ(confq_test::Asked(), 1);
        const confq_test::Shown shown = confq_test::Seen();
        EXPECT_EQ(shown.form, CONFQ_DELEG_QUESTION);
        EXPECT_EQ(shown.prompt, u"Call 123?");
        // The second string labels key A, the third key B.
        EXPECT_EQ(shown.key_a, u"Yes");
        EXPECT_EQ(shown.key_b, u"No");
        EXPECT_TRUE(Answers().empty());
        EXPECT_TRUE(confq_test::AnswerResult(answer));
        EXPECT_EQ(Answers(), std::vector<Answered>{A(kCtx, WTA_UI_CONFIRM, result)}) << answer;
        EXPECT_TRUE(SettleUntil([] { return confq_test::Alive() == 0; })) << "the answered dialog is closed";
        g_answers.clear();
        confq_test::Mark();
    }
    Unmake();
}

void ConfirmationRefusals() {
    Make();
    // Two or four strings, and a list that runs past the message.
    Request(RequestBytes(WTA_UI_CONFIRM, kCtx, {u"Q", u"First"}));
    Request(RequestBytes(WTA_UI_CONFIRM, kCtx, {u"Q", u"A", u"B", u"C"}));
    std::vector<std::uint8_t> cut = RequestBytes(WTA_UI_CONFIRM, kCtx, {u"Q", u"A", u"B"});
    cut.resize(cut.size() - 2);  // the last terminator missing
    Request(cut);
    EXPECT_EQ(Answers(), (std::vector<Answered>{A(kCtx, 0, 1), A(kCtx, 0, 1), A(kCtx, 0, 1)}));
    EXPECT_EQ(confq_test::Asked(), 0);
    // A second question while one is open is refused with its own header.
    g_answers.clear();
    Request(RequestBytes(WTA_UI_CONFIRM, kCtx, {u"Q", u"A", u"B"}));
    std::vector<std::uint8_t> second = RequestBytes(WTA_UI_CONFIRM, 99, {u"R", u"A", u"B"});
    second[0] = 9;
    Request(second);
    EXPECT_EQ(Answers(), std::vector<Answered>{A(99, 0, 1, 9)});
    EXPECT_EQ(confq_test::Asked(), 1);
    EXPECT_TRUE(confq_test::AnswerResult(1));
    EXPECT_EQ(Answers(), (std::vector<Answered>{A(99, 0, 1, 9), A(kCtx, 0, 3)}));
    Unmake();
}

// ---- Panel ----

void PanelOpenKeysClose() {
    Make();
    Request(RequestBytes(WTA_UI_PANEL_OPEN, kCtx, {u"Tones", u"123p4"}, true, 0));
    auto opened = OwnerEvents({PANELAPP_OPEN});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].a2, 1u);
    EXPECT_NE(opened[0].a1, 0u);
    EXPECT_TRUE(Answers().empty());
    // Opened: the two texts go to the panel, the request is answered 0.
    EXPECT_EQ(Event(PANELAPP_OPENED), 1u);
    const auto commands = OwnerEvents({PANELAPP_COMMAND});
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].a1, 0x11Au);
    EXPECT_EQ(Text(commands[0].a2), u"Tones");
    EXPECT_EQ(commands[1].a1, 0x101u);
    EXPECT_EQ(Text(commands[1].a2), u"123p4");
    // 200 is taken without an answer; 254 answers 3, 244 answers 4, and the
    // panel stays.
    EXPECT_EQ(Event(PANELAPP_NOTIFIED, 200), 1u);
    // Through the event table, as the application's PanelApp base gets it
    // back: 0, or the base would close the panel.
    OocWord tableResult = 1;
    InUi([&] { tableResult = ooc_send2(g_wizard, PANELAPP_NOTIFIED, 254, 0); });
    EXPECT_EQ(tableResult, 0u);
    EXPECT_EQ(Event(PANELAPP_NOTIFIED, 244), 1u);
    EXPECT_EQ(Answers(), (std::vector<Answered>{A(kCtx, 1, 0), A(kCtx, 1, 3), A(kCtx, 1, 4)}));
    EXPECT_TRUE(OwnerEvents({PANELAPP_CLOSE}).empty());
    // While it is open only the closing request is expected: a second
    // opening is refused with its own header.
    std::vector<std::uint8_t> again = RequestBytes(WTA_UI_PANEL_OPEN, 42, {u"A", u"B"}, true, 0);
    Request(again);
    EXPECT_EQ(Answers().back(), A(42, 1, 1));
    // The close: the panel is asked to close; its closing answers the close.
    g_answers.clear();
    std::vector<std::uint8_t> close = RequestBytes(WTA_UI_PANEL_CLOSE, 43, {});
    close[0] = 8;
    Request(close);
    EXPECT_EQ(OwnerEvents({PANELAPP_CLOSE}).size(), 1u);
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(Event(PANELAPP_NOTIFIED, 254), 0u) << "a closing panel takes no keys";
    EXPECT_EQ(Event(PANELAPP_CLOSED), 1u);
    EXPECT_EQ(Answers(), std::vector<Answered>{A(43, 2, 0, 8)});
    EXPECT_EQ(Event(PANELAPP_CLOSED), 0u) << "idle again";
    Unmake();
}

// A panel closed by someone else before the closing request: the request
// is answered at once instead of waiting for a closing that never comes.
void PanelClosedBeforeAsked() {
    Make();
    Request(RequestBytes(WTA_UI_PANEL_OPEN, kCtx, {u"A", u"B"}, true, 0));
    Event(PANELAPP_OPENED);
    EXPECT_EQ(Event(PANELAPP_CLOSED), 1u);
    Request(RequestBytes(WTA_UI_PANEL_CLOSE, 43, {}));
    EXPECT_TRUE(OwnerEvents({PANELAPP_CLOSE}).empty());
    EXPECT_EQ(Answers(), (std::vector<Answered>{A(kCtx, 1, 0), A(43, 2, 0)}));
    // Idle again: a new panel opens.
    Request(RequestBytes(WTA_UI_PANEL_OPEN, kCtx, {u"A", u"B"}, true, 0));
    EXPECT_EQ(OwnerEvents({PANELAPP_OPEN}).size(), 2u);
    Unmake();
}

void PanelRefusals() {
    Make();
    // Three strings, one string, a close with no panel open.
    Request(RequestBytes(WTA_UI_PANEL_OPEN, kCtx, {u"A", u"B", u"C"}, true, 0));
    Request(RequestBytes(WTA_UI_PANEL_OPEN, kCtx, {u"A"}, true, 0));
    Request(RequestBytes(WTA_UI_PANEL_CLOSE, kCtx, {}));
    EXPECT_EQ(Answers(), (std::vector<Answered>{A(kCtx, 1, 1), A(kCtx, 1, 1), A(kCtx, 2, 1)}));
    EXPECT_TRUE(OwnerEvents({PANELAPP_OPEN, PANELAPP_CLOSE}).empty());
    Unmake();
}

// ---- Note ----

void NoteEndings() {
    Make();
    // The note's end (0x41) by its second argument: 1 end key, 2 done,
    // anything else refused.
    const std::pair<OocWord, std::uint32_t> cases[] = {{1, 4}, {2, 0}, {3, 1}};
    for (const auto& [how_, result_] : cases) {
        const OocWord how = how_;
        const std::uint32_t result = result_;
        ClearResults();
        g_answers.clear();
        Request(RequestBytes(WTA_UI_NOTE, kCtx, {u"Failed"}, true, 0));
        const auto notes = OwnerEvents({PANELAPP_NOTE_1});
        ASSERT_EQ(notes.size(), 1u);
        const auto* record = ooc_as<const AttrWord>(notes[0].a2);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record[0], 3u);
        EXPECT_EQ(record[1], 0x30040002u);
        EXPECT_EQ(Text(record[2]), u"Failed");
        EXPECT_EQ(Event(PANELAPP_NOTIFIED, 0x40, how), 0u) << "not the note's end";
        EXPECT_EQ(Event(PANELAPP_NOTIFIED, 0x41, how), 1u);
        EXPECT_EQ(Answers(), std::vector<Answered>{A(kCtx, 3, result)}) << how;
    }
    // Flag 1 and flag 0 choose different notes.
    ClearResults();
    Request(RequestBytes(WTA_UI_NOTE, kCtx, {u"N"}, true, 1));
    Event(PANELAPP_NOTIFIED, 0x41, 2);
    Request(RequestBytes(WTA_UI_NOTE, kCtx, {u"N"}, true, 0));
    Event(PANELAPP_NOTIFIED, 0x41, 2);
    const auto notes = OwnerEvents({PANELAPP_NOTE_1});
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].a1, notes[1].a1);
    // Two strings are refused.
    g_answers.clear();
    Request(RequestBytes(WTA_UI_NOTE, kCtx, {u"N", u"M"}, true, 0));
    EXPECT_EQ(Answers(), std::vector<Answered>{A(kCtx, 3, 1)});
    Unmake();
}

// ---- Browser and blank screen ----

void BrowserAndBlankScreen() {
    Make();
    Request(RequestBytes(WTA_UI_BROWSER_TO_BACKGROUND, 1, {}));
    Request(RequestBytes(WTA_UI_BROWSER_TO_FOREGROUND, 2, {}));
    EXPECT_EQ(object_recorder::EventIds(kBrowserSlot), (std::vector<std::uint16_t>{0x421F, 0x4220}));
    // Hiding a blank screen that is not shown still answers 0.
    Request(RequestBytes(WTA_UI_BLANK_HIDE, 3, {}));
    const unsigned dialogs = DialogFrame_LiveCount();
    Request(RequestBytes(WTA_UI_BLANK_SHOW, 4, {}));
    EXPECT_EQ(DialogFrame_LiveCount(), dialogs + 1);
    // Shown again: the same dialog.
    Request(RequestBytes(WTA_UI_BLANK_SHOW, 5, {}));
    EXPECT_EQ(DialogFrame_LiveCount(), dialogs + 1);
    Request(RequestBytes(WTA_UI_BLANK_HIDE, 6, {}));
    EXPECT_TRUE(SettleUntil([&] { return DialogFrame_LiveCount() == dialogs; }));
    EXPECT_EQ(Answers(), (std::vector<Answered>{A(1, 4, 0), A(2, 5, 0), A(3, 7, 0), A(4, 6, 0), A(5, 6, 0),
                                               A(6, 7, 0)}));
    Unmake();
}

// The blank screen's end key (0x9079: the wizard closes it), its back key
// (0x907B) and its left soft key (0x9078), after which it ends itself:
// forgotten every time, so that a later hide has nothing to close.
void BlankScreenKeys() {
    Make();
    auto round = [](std::uint16_t key) {
        g_answers.clear();
        const unsigned dialogs = DialogFrame_LiveCount();
        Request(RequestBytes(WTA_UI_BLANK_SHOW, 4, {}));
        ASSERT_TRUE(SettleUntil([&] { return DialogFrame_LiveCount() == dialogs + 1; }));
        Settle();
        Key(key);
        EXPECT_TRUE(SettleUntil([&] { return DialogFrame_LiveCount() == dialogs; })) << key;
        Request(RequestBytes(WTA_UI_BLANK_HIDE, 6, {}));
        EXPECT_EQ(DialogFrame_LiveCount(), dialogs);
        EXPECT_EQ(Answers(), (std::vector<Answered>{A(4, 6, 0), A(6, 7, 0)}));
        Settle();
    };
    // The first rounds fill the panel server's own records; then the
    // phone's memory in use stays where it is.
    round(0xE002);
    round(0xE006);
    const unsigned blocks = LiveBlocks();
    round(0xE002);
    round(0xE006);
    round(0xE003);  // 0x9078: it ends itself as well
    EXPECT_EQ(LiveBlocks(), blocks);
    g_blocks = blocks - 1;  // the wizard's own block
    Unmake();
}

void BrowserClose() {
    Make();
    std::vector<std::uint8_t> close = RequestBytes(WTA_UI_BROWSER_CLOSE, kCtx, {}, true, 1);
    close[0] = 3;
    Request(close);
    const auto events = object_recorder::Events(kBrowserSlot);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 0x4221);
    EXPECT_EQ(events[0].a1, ooc_ptr(g_wizard));
    // The browser's 0x4222 ended it.
    EXPECT_EQ(Answers(), std::vector<Answered>{A(kCtx, 8, 0, 3)});
    Unmake();
}

// ---- Everything else ----

void UnknownShortAndOther() {
    Make();
    // Type 9 has no machine.
    Request(RequestBytes(9, kCtx, {}));
    EXPECT_EQ(Answers(), std::vector<Answered>{A(kCtx, 9, 1)});
    // A request too short for its header is dropped.
    std::vector<std::uint8_t> shortOne = RequestBytes(WTA_UI_BROWSER_TO_BACKGROUND, kCtx, {});
    shortOne.resize(WTA_UI_REQ_HEAD_SIZE - 1);
    Request(shortOne);
    EXPECT_EQ(Answers().size(), 1u);
    EXPECT_TRUE(object_recorder::Events(kBrowserSlot).empty());
    // Other WTA messages are freed, also while a machine is busy.
    Request(RequestBytes(WTA_UI_PANEL_OPEN, kCtx, {u"A", u"B"}, true, 0));
    InUi([] {
        for (int i = 0; i < 2; ++i) {
            std::uint8_t* m = CM_KMFMes_Alloc(2);
            m[0] = 0;
            m[1] = WTA_MSG_CALL_ATTEMPT_END_IND;
            ooc_send(g_wizard, WTA_WIZ_EV_MESSAGE, ooc_ptr(Caller()), ooc_ptr(m), WTA_KEY_CALL_ATTEMPT_END_IND);
        }
    });
    // Events no machine waits for.
    EXPECT_EQ(Event(WTA_WIZ_EV_CONFQ_ANSWER, 1), 0u);
    EXPECT_EQ(Event(WTA_WIZ_EV_BROWSER_CLOSED), 0u);
    // Deleted with the panel open: its strings and reference go with it.
    Unmake();
}

TEST(WtaUiWizard, ConfirmationAnswers) { dialog_test::Run(ConfirmationAnswers); }
TEST(WtaUiWizard, ConfirmationRefusals) { dialog_test::Run(ConfirmationRefusals); }
TEST(WtaUiWizard, PanelOpenKeysClose) { dialog_test::Run(PanelOpenKeysClose); }
TEST(WtaUiWizard, PanelClosedBeforeAsked) { dialog_test::Run(PanelClosedBeforeAsked); }
TEST(WtaUiWizard, PanelRefusals) { dialog_test::Run(PanelRefusals); }
TEST(WtaUiWizard, NoteEndings) { dialog_test::Run(NoteEndings); }
TEST(WtaUiWizard, BrowserAndBlankScreen) { dialog_test::Run(BrowserAndBlankScreen); }
TEST(WtaUiWizard, BlankScreenKeys) { dialog_test::Run(BlankScreenKeys); }
TEST(WtaUiWizard, BrowserClose) { dialog_test::Run(BrowserClose); }
TEST(WtaUiWizard, UnknownShortAndOther) { dialog_test::Run(UnknownShortAndOther); }

}  // namespace

}  // namespace wta_ui_wizard_test
