// The query delegate on a running UI task with the number fetch dialog and
// the real phonebook browser (on the phonebook server's task with the
// tests' contacts, driven by its list panel's notifications): the counter before the first key, the
// editor's length limit, every answer and its code, an empty accept that
// fetches from the phonebook, fetched numbers longer than the maximum, an
// entry taken at once, a fetch left, a cancel while the fetch runs, a
// fetch that cannot start, the keys of the query panel and a text query
// typed in letters by multi-tap.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "im_editor_panel.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "im_roman.h"
#include "kbd_server.h"
#include "mfetch_deleg.h"
#include "os_mem.h"
#include "panel.h"
#include "query_deleg.h"
#include "query_deleg_driver.h"
#include "sms_pb_browser.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_label.h"
#include "wgt_timer.h"

namespace query_deleg_test {

namespace {

using namespace dialog_test;

void* g_query = nullptr;
ucs2_char g_buffer[QUERY_EDITOR_MAX + 2];

void SetBuffer(const std::u16string& text) {
    std::memset(g_buffer, 0, sizeof g_buffer);
    std::memcpy(g_buffer, text.data(), text.size() * 2);
}
std::u16string Buffer() { return std::u16string(reinterpret_cast<const char16_t*>(g_buffer)); }

QueryParams Params(std::uint16_t max) {
    QueryParams q{};
    q.prompt = TEXT_ID(0x0ABC);
    q.second_label = TEXT_ID(0x0ACD);
    q.buffer = g_buffer;
    q.max_length = max;
    q.editor_kind = QUERY_EDITOR_TEXT;
    q.input_mode = QUERY_INPUT_TEXT;
    return q;
}

bool Alive() {
    bool alive = false;
    InUi([&] { alive = DialogOfClass(&query_delegApplication_Class) != nullptr; });
    return alive;
}
bool Gone() { return SettleUntil([] { return !Alive(); }, 1); }
const query_delegApplication* Q() { return static_cast<const query_delegApplication*>(g_query); }
bool Open() {
    return SettleUntil([] { return Q()->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
}

void Start(const QueryParams* q) {
    InUi([&] {
        g_query = query_delegApplication_create(0, Caller());
        ASSERT_NE(g_query, nullptr);
        ooc_send1(g_query, QUERY_DELEG_START, ooc_ptr(q));
    });
}

void Notify(std::uint16_t code, OocWord argument = 0) {
    InUi([&] { ooc_send(g_query, PANELAPP_NOTIFIED, code, argument, 0); });
}

// What the counter of the open query panel shows.
std::u16string Counter() {
    std::u16string out = u"<none>";
    InUi([&] {
        void* w = ChildOf(g_query, QUERY_CHILD_COUNTER);
        const auto* t = w ? reinterpret_cast<const ucs2_char*>(widget_attribute(w, ATTR_TEXT)) : nullptr;
        if (t) out = std::u16string(reinterpret_cast<const char16_t*>(t));
    });
    return out;
}

struct Answer {
    std::uint16_t event;
    OocWord code;
    bool operator==(const Answer&) const = default;
};
std::vector<Answer> Answers() {
    std::vector<Answer> out;
    for (const Result& r : Results()) out.push_back({r.event, r.a1});
    return out;
}
std::string Show(const std::vector<Answer>& a) {
    std::string s;
    for (const Answer& x : a) s += std::to_string(x.event) + ":" + std::to_string(x.code) + " ";
    return s;
}

void Reset() {
    ClearResults();
    OnResult([](const Result&) {});
    SetBuffer(u"");
}

// The first panel of a run leaves the panel server's lasting blocks: one
// query opened and left before the blocks are counted.
void WarmUp() {
    Reset();
    QueryParams q = Params(5);
    Start(&q);
    ASSERT_TRUE(SettleUntil([] { return Q()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    InUi([] { ooc_send(g_query, PANELAPP_NOTIFIED, QUERY_NTF_BACK, 0, 0); });
    ASSERT_TRUE(SettleUntil([] {
        bool alive = false;
        InUi([&] { alive = DialogOfClass(&query_delegApplication_Class) != nullptr; });
        return !alive;
    }, 1));
}

// The contacts of the phonebook cases: numbers of 25, 21 and 20 digits,
// and one of 7.
const std::u16string kDigits = u"0123456789012345678901234";
const std::vector<sms_pb::Entry> kContacts = {
    {u"Long", kDigits}, {u"Longer", kDigits.substr(0, 21)}, {u"Max", kDigits.substr(0, 20)}, {u"Pat", u"0123456"}};

// The phonebook cases' phone: the phonebook server's task with the
// contacts.
void (*g_body)() = nullptr;
void WithContacts() {
    sms_pb::Up(kContacts);
    if (!::testing::Test::HasFatalFailure()) g_body();
}
void OnContactsPhone(void (*body)()) {
    PhoneExtras x;
    sms_pb::AddTo(x);
    UsePhoneExtras(x);
    g_body = body;
    sms_pb::Run(WithContacts);
}

// A fetch started and left once: what the browser and the phonebook keep
// for a phone is there before a case counts the blocks.
void FetchOnce() {
    Reset();
    QueryParams q = Params(20);
    q.fetch_mode = QUERY_FETCH_INTO_EDITOR;
    Start(&q);
    ASSERT_TRUE(Open());
    Notify(QUERY_NTF_SEARCH);
    ASSERT_TRUE(sms_pb::Pick(u"Pat"));
    ASSERT_TRUE(SettleUntil([] { return !sms_pb::There() && Q()->mode == QUERY_EDITING; }));
    ASSERT_TRUE(Open());
    Notify(QUERY_NTF_BACK);
    ASSERT_TRUE(Gone());
}
bool BlocksBack(unsigned blocks) {
    return SettleUntil([&] { return LiveBlocks() == blocks; });
}

// ---- The counter and the editor's limit ----

struct CounterCase {
    std::uint16_t max;
    std::u16string start;
    std::uint8_t mode;
    std::u16string shown;
    AttrWord editor_max;
};

void CounterBeforeTheFirstKey() {
    WarmUp();
    const std::vector<CounterCase> cases = {
        {20, u"abcde", QUERY_COUNTER_LEFT, u"15", 20},
        {20, u"abcde", QUERY_COUNTER_ENTERED, u"5", 20},
        {20, u"", QUERY_COUNTER_NONE, u"", 20},
        {8000, u"", QUERY_COUNTER_LEFT, u"8000", 8000},
        {8001, u"", QUERY_COUNTER_LEFT, u"8000", 8000},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.max));
        Reset();
        const unsigned blocks = LiveBlocks();
        SetBuffer(c.start);
        QueryParams q = Params(c.max);
        q.counter_mode = c.mode;
        Start(&q);
        ASSERT_TRUE(Open());
        EXPECT_EQ(Counter(), c.shown);
        const AttrWord* a = Q()->editor_attrs;
        ASSERT_EQ(a[0], 9u);
        EXPECT_EQ(a[1], attr_short(0xC049, QUERY_EDITOR_TEXT));
        EXPECT_EQ(a[2], attr_short(0xC04A, static_cast<std::uint16_t>(c.editor_max)));
        EXPECT_TRUE(Results().empty());
        Notify(QUERY_NTF_BACK);
        ASSERT_TRUE(Gone());
        EXPECT_EQ(Answers(), (std::vector<Answer>{{QUERY_DELEG_NO_WORD, QUERY_BACK}})) << Show(Answers());
        EXPECT_EQ(LiveBlocks(), blocks);
    }
    // A length change counts again; the maximum reached shows 0.
    Reset();
    SetBuffer(u"abcde");
    QueryParams q = Params(20);
    q.counter_mode = QUERY_COUNTER_LEFT;
    Start(&q);
    ASSERT_TRUE(Open());
    Notify(QUERY_NTF_LENGTH, 7);
    EXPECT_EQ(Counter(), u"13");
    Notify(QUERY_NTF_LENGTH, 20);
    EXPECT_EQ(Counter(), u"0");
    Notify(QUERY_NTF_BACK);
    ASSERT_TRUE(Gone());
}

// ---- The answers ----

struct AnswerCase {
    const char* name;
    std::uint16_t notification;  // 0: the owner cancels
    std::u16string text;
    Answer answer;
    std::u16string kept;
};

void EveryAnswer() {
    WarmUp();
    const std::vector<AnswerCase> cases = {
        {"accept", QUERY_NTF_ACCEPT, u"abc", {QUERY_DELEG_WORD, QUERY_ACCEPTED}, u"abc"},
        {"accept at the maximum", QUERY_NTF_ACCEPT, u"abcde", {QUERY_DELEG_WORD, QUERY_ACCEPTED}, u"abcde"},
        {"accept past it", QUERY_NTF_ACCEPT, u"abcdef", {QUERY_DELEG_WORD, QUERY_ACCEPTED}, u"abcde"},
        {"accept empty", QUERY_NTF_ACCEPT, u"", {QUERY_DELEG_WORD, QUERY_ACCEPTED}, u""},
        {"alternative", QUERY_NTF_ACCEPT_OTHER, u"xy", {QUERY_DELEG_WORD, QUERY_ACCEPTED_OTHER}, u"xy"},
        {"back", QUERY_NTF_BACK, u"", {QUERY_DELEG_NO_WORD, QUERY_BACK}, u"start"},
        {"left", QUERY_NTF_LEFT, u"", {QUERY_DELEG_NO_WORD, QUERY_LEFT}, u"start"},
        {"left too", QUERY_NTF_LEFT_2, u"", {QUERY_DELEG_NO_WORD, QUERY_LEFT}, u"start"},
        {"cancelled", 0, u"", {QUERY_DELEG_NO_WORD, QUERY_CANCELLED}, u"start"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        const unsigned blocks = LiveBlocks();
        SetBuffer(u"start");
        QueryParams q = Params(5);
        Start(&q);
        ASSERT_TRUE(Open());
        static std::u16string text;
        text = c.text;
        if (c.notification)
            Notify(c.notification, ooc_ptr(text.c_str()));
        else
            InUi([] { ooc_send0(g_query, QUERY_DELEG_CLOSE); });
        ASSERT_TRUE(Gone());
        EXPECT_EQ(Answers(), std::vector<Answer>{c.answer}) << Show(Answers());
        EXPECT_EQ(Buffer(), c.kept);
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

// ---- The phonebook ----

// An empty accept with the phonebook flag fetches and answers nothing; a
// cancel then cancels the fetch first and answers 3.
void EmptyAcceptFetchesThenCancel() {
    WarmUp();
    FetchOnce();
    Reset();
    const unsigned blocks = LiveBlocks();
    QueryParams q = Params(20);
    q.empty_opens_phonebook = 1;
    q.fetch_mode = QUERY_FETCH_INTO_EDITOR;
    Start(&q);
    ASSERT_TRUE(Open());
    static const std::u16string empty;
    Notify(QUERY_NTF_ACCEPT, ooc_ptr(empty.c_str()));
    ASSERT_TRUE(SettleUntil(sms_pb::Idle, 40)) << "the browser's list";
    EXPECT_EQ(Q()->mode, QUERY_FETCHING);
    EXPECT_TRUE(Results().empty()) << Show(Answers());
    EXPECT_EQ(sms_pb::StartRecord().memory, 254) << "the memory in use";

    InUi([] { ooc_send0(g_query, QUERY_DELEG_CLOSE); });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(SettleUntil([] { return !sms_pb::There(); })) << "the browser ended with the fetch";
    EXPECT_TRUE(SettleUntil([] {
        bool none = false;
        InUi([&] { none = DialogOfClass(&mfetchApplication_Class) == nullptr; });
        return none;
    }));
    EXPECT_EQ(Answers(), (std::vector<Answer>{{QUERY_DELEG_NO_WORD, QUERY_CANCELLED}})) << Show(Answers());
    EXPECT_TRUE(BlocksBack(blocks));

    // With text the same accept answers.
    Reset();
    SetBuffer(u"");
    Start(&q);
    ASSERT_TRUE(Open());
    static const std::u16string some = u"0123";
    Notify(QUERY_NTF_ACCEPT, ooc_ptr(some.c_str()));
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{QUERY_DELEG_WORD, QUERY_ACCEPTED}})) << Show(Answers());
    EXPECT_FALSE(sms_pb::There());
}

struct FetchedCase {
    const char16_t* contact;
    unsigned digits;
    std::uint8_t number_flag;
    unsigned first;  // the first digit kept
    unsigned kept;
};

// A fetched number into the editor, longer than the maximum of 20: a
// number query keeps its last 20 digits, a text query its first 20.
void FetchedNumbersCut() {
    WarmUp();
    FetchOnce();
    const std::u16string& digits = kDigits;
    const std::vector<FetchedCase> cases = {
        {u"Long", 25, 1, 5, 20},  {u"Long", 25, 0, 0, 20}, {u"Longer", 21, 1, 1, 20},
        {u"Longer", 21, 0, 0, 20}, {u"Max", 20, 1, 0, 20},  {u"Max", 20, 0, 0, 20},
    };
    for (const FetchedCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.digits) + " number flag " + std::to_string(c.number_flag));
        Reset();
        const unsigned blocks = LiveBlocks();
        QueryParams q = Params(20);
        q.number_flag = c.number_flag;
        q.fetch_mode = QUERY_FETCH_INTO_EDITOR;
        Start(&q);
        ASSERT_TRUE(Open());
        Notify(QUERY_NTF_SEARCH);
        ASSERT_TRUE(sms_pb::Pick(c.contact));
        ASSERT_TRUE(SettleUntil([] { return Q()->mode == QUERY_EDITING && Q()->stack.depth == 1; }));
        EXPECT_TRUE(Results().empty()) << Show(Answers());
        EXPECT_EQ(Buffer(), digits.substr(c.first, c.kept));
        EXPECT_EQ(Q()->text_length, c.kept);
        ASSERT_TRUE(Open());
        Notify(QUERY_NTF_BACK);
        ASSERT_TRUE(Gone());
        EXPECT_TRUE(BlocksBack(blocks));
    }
}

// An entry picked from a list with the call key (the browser's kind 3) in
// fetch mode 2 is the answer at once; in mode 1 it goes into the editor. A
// fetch the user leaves (back, kind 4) answers 2.
void FetchAnswersAtOnceOrLeft() {
    WarmUp();
    FetchOnce();
    struct Case {
        std::uint8_t fetch_mode;
        std::uint16_t browser_key;
        std::vector<Answer> answers;
        std::u16string kept;
    };
    const std::vector<Case> cases = {
        {QUERY_FETCH_ANSWER, MBR_NTF_CALL, {{QUERY_DELEG_WORD, QUERY_ACCEPTED_OTHER}}, u"0123456"},
        {QUERY_FETCH_INTO_EDITOR, MBR_NTF_CALL, {}, u"0123456"},
        {QUERY_FETCH_ANSWER, MBR_NTF_BACK, {{QUERY_DELEG_NO_WORD, QUERY_LEFT}}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fetch_mode) + " key " + std::to_string(c.browser_key));
        Reset();
        const unsigned blocks = LiveBlocks();
        QueryParams q = Params(20);
        q.fetch_mode = c.fetch_mode;
        Start(&q);
        ASSERT_TRUE(Open());
        Notify(QUERY_NTF_SEARCH_FIRST);
        ASSERT_TRUE(SettleUntil(sms_pb::Idle, 40)) << "the browser's list";
        ASSERT_NE(Q()->fetch_params, nullptr);
        EXPECT_EQ(Q()->fetch_params->browse_flag, 1u) << "the second search choice searches first";
        EXPECT_EQ(sms_pb::StartRecord().key4_allowed, 1) << "the call key picks";
        ASSERT_TRUE(sms_pb::Pick(u"Pat", c.browser_key));
        ASSERT_TRUE(SettleUntil([&] { return !Alive() || (Q()->mode == QUERY_EDITING && Q()->stack.depth == 1); }));
        if (c.answers.empty()) {
            ASSERT_TRUE(Open());
            Notify(QUERY_NTF_BACK);
        }
        ASSERT_TRUE(Gone());
        std::vector<Answer> expected = c.answers;
        if (expected.empty()) expected.push_back({QUERY_DELEG_NO_WORD, QUERY_BACK});
        EXPECT_EQ(Answers(), expected) << Show(Answers());
        EXPECT_EQ(Buffer(), c.kept);
        EXPECT_TRUE(BlocksBack(blocks));
    }
}

// While another number fetch runs the query stays in editing, its text
// unchanged.
void NoSecondFetch() {
    WarmUp();
    Reset();
    SetBuffer(u"12");
    QueryParams q = Params(20);
    q.fetch_mode = QUERY_FETCH_INTO_EDITOR;
    Start(&q);
    ASSERT_TRUE(Open());
    void* other = nullptr;
    InUi([&] { other = mfetchApplication_create(0, Caller()); });
    ASSERT_NE(other, nullptr);
    Notify(QUERY_NTF_SEARCH);
    EXPECT_EQ(Q()->mode, QUERY_EDITING);
    EXPECT_EQ(Q()->stack.depth, 1u);
    EXPECT_EQ(Q()->fetch_params, nullptr);
    EXPECT_EQ(Buffer(), u"12");
    dialog_test::Settle();
    EXPECT_FALSE(sms_pb::There());
    InUi([&] { ooc_send0(other, DLG_TERMINATE); });
    Notify(QUERY_NTF_BACK);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{QUERY_DELEG_NO_WORD, QUERY_BACK}})) << Show(Answers());
}

// The driver that the tests of the delegate's callers answer through: it
// finds the editing query with its block and start text and answers as
// the panel does.
void DriverAnswers() {
    WarmUp();
    struct Case {
        std::function<bool()> answer;
        Answer answered;
        std::u16string kept;
    };
    const std::vector<Case> cases = {
        {[] { return query_driver::Accept(u"abcdefg"); }, {QUERY_DELEG_WORD, QUERY_ACCEPTED}, u"abcde"},
        {[] { return query_driver::Cancel(QUERY_BACK); }, {QUERY_DELEG_NO_WORD, QUERY_BACK}, u"start"},
        {[] { return query_driver::Cancel(QUERY_LEFT); }, {QUERY_DELEG_NO_WORD, QUERY_LEFT}, u"start"},
        {[] { return query_driver::Cancel(QUERY_CANCELLED); }, {QUERY_DELEG_NO_WORD, QUERY_CANCELLED}, u"start"},
    };
    for (const Case& c : cases) {
        Reset();
        SetBuffer(u"start");
        QueryParams q = Params(5);
        Start(&q);
        ASSERT_TRUE(Open());
        InUi([&] {
            EXPECT_EQ(query_driver::Params(), &q);
            EXPECT_EQ(query_driver::Text(), u"start");
            EXPECT_FALSE(query_driver::Cancel(QUERY_ACCEPTED)) << "not a reason without a word";
            EXPECT_TRUE(c.answer());
            EXPECT_EQ(query_driver::Open(), nullptr);
            EXPECT_FALSE(query_driver::Accept(u"again"));
        });
        ASSERT_TRUE(Gone());
        EXPECT_EQ(Answers(), std::vector<Answer>{c.answered}) << Show(Answers());
        EXPECT_EQ(Buffer(), c.kept);
    }
    // From the test's thread.
    Reset();
    SetBuffer(u"start");
    QueryParams q = Params(5);
    Start(&q);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(query_driver::Shown());
    EXPECT_EQ(query_driver::ShownParams(), &q);
    EXPECT_EQ(query_driver::ShownText(), u"start");
    InUi([] { EXPECT_TRUE(query_driver::Cancel(QUERY_BACK)); });
    ASSERT_TRUE(Gone());
    EXPECT_FALSE(query_driver::Shown());
}

// ---- The keys of the query panel ----

// What the query panel's text field shows.
std::u16string Field() {
    std::u16string out = u"<none>";
    InUi([&] {
        void* w = ChildOf(g_query, QUERY_CHILD_FIELD);
        const auto* t = w ? reinterpret_cast<const ucs2_char*>(widget_attribute(w, ATTR_TEXT)) : nullptr;
        if (t) out = std::u16string(reinterpret_cast<const char16_t*>(t));
    });
    return out;
}

QueryParams NumberParams(std::uint16_t max) {
    QueryParams q = Params(max);
    q.prompt = TEXT_ID(2318);
    q.editor_kind = QUERY_EDITOR_NUMBER;
    q.number_flag = 1;
    q.input_mode = QUERY_INPUT_NUMBER;
    q.counter_mode = QUERY_COUNTER_LEFT;
    return q;
}

bool Answered() { return SettleUntil([] { return !Results().empty(); }); }

// The start text shown, digits typed up to the maximum with the counter
// following, the right soft key taking one back, the left soft key
// accepting what is shown (the golden picture of the panel).
void TypedWithTheKeys() {
    WarmUp();
    Reset();
    SetBuffer(u"01");
    QueryParams q = NumberParams(5);
    Start(&q);
    ASSERT_TRUE(Open());
    Settle();
    EXPECT_EQ(Field(), u"01") << "the start text";
    EXPECT_EQ(Counter(), u"3");
    Key('2');
    Key('3');
    EXPECT_EQ(Field(), u"0123");
    EXPECT_EQ(Counter(), u"1");
    EXPECT_TRUE(golden::MatchesGolden("query_panel_typed", gdi_lcd_disp));
    Key('4');
    Key('5');
    EXPECT_EQ(Field(), u"01234") << "no sixth digit";
    EXPECT_EQ(Counter(), u"0");
    Key(0xE004);
    EXPECT_EQ(Field(), u"0123") << "the right soft key takes the last one back";
    EXPECT_EQ(Buffer(), u"01") << "the buffer holds the start text until the answer";
    EXPECT_TRUE(Results().empty());
    Key(0xE003);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{QUERY_DELEG_WORD, QUERY_ACCEPTED}})) << Show(Answers());
    EXPECT_EQ(Buffer(), u"0123");
    ASSERT_TRUE(Gone());
}

// Each key's answer: the send key accepts by the alternative choice; on an
// empty text the right soft key goes back and the clear key leaves, on a
// text both take a character back; the end key leaves.
void EveryKeysAnswer() {
    WarmUp();
    struct Case {
        const char* name;
        std::u16string start;
        std::vector<std::uint16_t> keys;
        Answer answered;
        std::u16string buffer;
    };
    const Case cases[] = {
        {"send", u"12", {0xE005}, {QUERY_DELEG_WORD, QUERY_ACCEPTED_OTHER}, u"12"},
        {"right on empty", u"", {0xE004}, {QUERY_DELEG_NO_WORD, QUERY_BACK}, u""},
        {"right, right", u"7", {0xE004, 0xE004}, {QUERY_DELEG_NO_WORD, QUERY_BACK}, u"7"},
        {"clear on empty", u"", {0xE006}, {QUERY_DELEG_NO_WORD, QUERY_LEFT}, u""},
        {"clear then accept", u"78", {0xE006, 0xE003}, {QUERY_DELEG_WORD, QUERY_ACCEPTED}, u"7"},
        {"end", u"78", {0xE002}, {QUERY_DELEG_NO_WORD, QUERY_LEFT}, u"78"},
        {"star and hash", u"", {'*', '#', 0xE003}, {QUERY_DELEG_WORD, QUERY_ACCEPTED}, u"*#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        SetBuffer(c.start);
        QueryParams q = NumberParams(5);
        Start(&q);
        ASSERT_TRUE(Open());
        Settle();
        for (std::uint16_t k : c.keys) Key(k);
        ASSERT_TRUE(Answered());
        EXPECT_EQ(Answers(), std::vector<Answer>{c.answered}) << Show(Answers());
        EXPECT_EQ(Buffer(), c.buffer);
        ASSERT_TRUE(Gone());
    }
}

// A password shows a '*' for each character; the answer is what was typed.
void PasswordMasked() {
    WarmUp();
    Reset();
    SetBuffer(u"9");
    QueryParams q = NumberParams(8);
    q.editor_kind = QUERY_EDITOR_PASSWORD;
    Start(&q);
    ASSERT_TRUE(Open());
    Settle();
    EXPECT_EQ(Field(), u"*") << "the start text masked";
    Key('1');
    Key('2');
    EXPECT_EQ(Field(), u"***");
    Key(0xE003);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{QUERY_DELEG_WORD, QUERY_ACCEPTED}})) << Show(Answers());
    EXPECT_EQ(Buffer(), u"912");
    ASSERT_TRUE(Gone());
    // A number query shows its digits.
    Reset();
    SetBuffer(u"9");
    QueryParams n = NumberParams(8);
    Start(&n);
    ASSERT_TRUE(Open());
    Settle();
    EXPECT_EQ(Field(), u"9");
    Key(0xE004);
    Key(0xE004);
    ASSERT_TRUE(Answered());
    ASSERT_TRUE(Gone());
}

// A key held: the '0' held becomes a '+', the clear key held empties the
// text.
void Held(std::uint16_t key) {
    kbd_server_key_event(key, KBD_PRESSED);
    kbd_server_key_event(key, KBD_LONG_PRESS);
    kbd_server_key_event(key, KBD_RELEASED);
    Settle();
}

void HeldKeys() {
    WarmUp();
    Reset();
    SetBuffer(u"");
    QueryParams q = NumberParams(20);
    Start(&q);
    ASSERT_TRUE(Open());
    Settle();
    Held('0');
    EXPECT_EQ(Field(), u"+");
    Key('4');
    Key('9');
    EXPECT_EQ(Field(), u"+49");
    Held(0xE006);
    EXPECT_EQ(Field(), u"") << "the held clear key empties the text";
    EXPECT_TRUE(Results().empty()) << "and does not leave";
    Key('1');
    Held('0');
    Key(0xE003);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Buffer(), u"1+");
    ASSERT_TRUE(Gone());
}

// Whether the first search choice is shown.
bool SearchShown() {
    bool shown = false;
    InUi([&] {
        void* w = ChildOf(g_query, QUERY_CHILD_SEARCH_1);
        shown = w && widget_attribute(w, ATTR_SHOWN) == 1;
    });
    return shown;
}

// Up and down pick the search choices only while they are shown: with an
// empty text and the phonebook flag down starts the fetch searching first;
// with a text they do nothing. They are not shown when the query opens
// (its editor's start is no change of the text), only once a text typed
// has been taken back.
void SearchChoicesByKeys() {
    WarmUp();
    Reset();
    SetBuffer(u"");
    QueryParams q = NumberParams(20);
    q.empty_opens_phonebook = 1;
    Start(&q);
    ASSERT_TRUE(Open());
    Settle();
    EXPECT_FALSE(SearchShown()) << "the search choices shown when the query opened";
    Key('1');
    Key(0xE008);
    Key(0xE007);
    EXPECT_EQ(Q()->mode, QUERY_EDITING) << "no choice while a text is typed";
    Key(0xE004);
    EXPECT_EQ(Field(), u"");
    EXPECT_TRUE(SearchShown());
    Key(0xE008);
    ASSERT_TRUE(SettleUntil([] { return Q()->mode == QUERY_FETCHING; })) << "the fetch started";
    InUi([] { ooc_send0(g_query, QUERY_DELEG_CLOSE); });
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{QUERY_DELEG_NO_WORD, QUERY_CANCELLED}})) << Show(Answers());
    ASSERT_TRUE(Gone());
}

// ---- Letters ----

// The input method of the text editor panel in the query panel, and a
// child of its mode panel (UI task only).
void* ModeChild(std::uint16_t id) {
    void* editor = ChildOf(g_query, QUERY_CHILD_EDITOR);
    if (!editor || !panel_is_panel(editor)) return nullptr;
    void* mode = panel_child_by_id(static_cast<Panel*>(editor), EDP_MODE_PANEL_ID);
    return mode && panel_is_panel(mode) ? panel_child_by_id(static_cast<Panel*>(mode), id) : nullptr;
}
void* Method() { return ModeChild(IM_WIDGET_ID); }

// The key time-out of the letter method run out from inside the phone and
// taken by its key handler (its composition ended).
bool KeyTimeout() {
    void* method = nullptr;
    bool started = false;
    InUi([&] {
        method = Method();
        if (!method || widget_class_of(method) != &RomanIM_Class) return;
        static_cast<RKEventHandler*>(static_cast<RomanIM*>(method)->key_handler)->last_command = 0;
        if (void* t = ModeChild(MT_TIMER_KEY)) {
            ooc_send1(t, TIMER_START_MS, 5);
            started = true;
        }
    });
    if (!started) return false;
    return SettleUntil([method] {
        bool taken = false;
        InUi([&] {
            void* now = Method();
            taken = now != method ||
                    static_cast<RKEventHandler*>(static_cast<RomanIM*>(now)->key_handler)->last_command == MT_TIMER_KEY;
        });
        return taken;
    });
}

// Each key group typed, then its time-out run out (with a letter method).
void TypeGroups(std::initializer_list<const char*> groups) {
    for (const char* g : groups) {
        for (const char* k = g; *k; ++k) Key(static_cast<std::uint16_t>(*k));
        EXPECT_TRUE(KeyTimeout()) << "no letter method took " << g;
    }
    Settle();
}
std::string Narrow(const std::u16string& t) { return std::string(t.begin(), t.end()); }

// The input panels' timers run for a minute: the test makes the key
// time-out run out when it wants it.
struct LongTimers {
    static constexpr std::uint16_t kTimers[] = {MT_TIMER_KEY,   MT_TIMER_CLEAR,  MT_TIMER_HASH,
                                                MT_TIMER_BLINK, MT_TIMER_REPEAT, MT_TIMER_ACCEL};
    std::uint32_t saved[std::size(kTimers)];
    LongTimers() {
        for (std::size_t i = 0; i < std::size(kTimers); ++i) saved[i] = im_modes_timer_period(kTimers[i]);
        for (std::uint16_t t : kTimers) im_modes_set_timer_period(t, 60000);
    }
    ~LongTimers() {
        for (std::size_t i = 0; i < std::size(kTimers); ++i) im_modes_set_timer_period(kTimers[i], saved[i]);
    }
};

// A text query typed by multi-tap: 44 33 555 give the letters (the first a
// capital at the start), the counter follows the input method's text, the
// right soft key takes the last letter back, the left soft key answers
// the letters. A number query with the same keys still takes digits.
void LettersTyped() {
    LongTimers timers;
    WarmUp();
    Reset();
    const unsigned blocks = LiveBlocks();
    QueryParams q = Params(20);
    q.counter_mode = QUERY_COUNTER_ENTERED;
    Start(&q);
    ASSERT_TRUE(Open());
    Settle();
    TypeGroups({"44", "33", "555"});
    EXPECT_EQ(Narrow(Field()), "Hel");
    EXPECT_EQ(Counter(), u"3");
    Key(0xE004);
    Settle();
    EXPECT_EQ(Narrow(Field()), "He") << "the right soft key takes the last letter back";
    TypeGroups({"555", "555"});
    EXPECT_EQ(Narrow(Field()), "Hell");
    EXPECT_EQ(Counter(), u"4");
    EXPECT_TRUE(Results().empty());
    Key(0xE003);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{QUERY_DELEG_WORD, QUERY_ACCEPTED}})) << Show(Answers());
    EXPECT_EQ(Narrow(Buffer()), "Hell");
    ASSERT_TRUE(Gone());
    EXPECT_EQ(LiveBlocks(), blocks);

    // A start text goes into the input method; letters follow it, up to
    // the maximum.
    Reset();
    SetBuffer(u"Ab");
    QueryParams m = Params(3);
    Start(&m);
    ASSERT_TRUE(Open());
    Settle();
    TypeGroups({"2", "2"});
    EXPECT_EQ(Narrow(Field()), "Aba") << "no fourth character";
    Key(0xE003);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Narrow(Buffer()), "Aba");
    ASSERT_TRUE(Gone());

    // The number query: the same keys give digits.
    Reset();
    QueryParams n = NumberParams(20);
    Start(&n);
    ASSERT_TRUE(Open());
    Settle();
    for (const char* k = "4433555"; *k; ++k) Key(static_cast<std::uint16_t>(*k));
    EXPECT_EQ(Field(), u"4433555");
    Key(0xE003);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Buffer(), u"4433555");
    ASSERT_TRUE(Gone());
}

// A number query typed through the phone number mode: repeated presses of
// '*' step through '*', '+', 'p', 'w' in one place, so the international
// form is typed with its '+'; a digit ends the cycle and the next '*'
// starts a new one; the right soft key takes the last character back; the
// answer is what the field shows.
void NumberStarSteps() {
    LongTimers timers;
    WarmUp();
    Reset();
    SetBuffer(u"");
    QueryParams q = NumberParams(20);
    Start(&q);
    ASSERT_TRUE(Open());
    Settle();
    struct Step {
        std::uint16_t key;
        const char16_t* field;
    };
    const Step steps[] = {
        {'*', u"*"},       {'*', u"+"},        {'4', u"+4"},       {'4', u"+44"},      {'*', u"+44*"},
        {'*', u"+44+"},    {'*', u"+44p"},     {'*', u"+44w"},     {'*', u"+44*"},     {0xE004, u"+44"},
        {'1', u"+441"},    {'2', u"+4412"},    {'3', u"+44123"},   {'4', u"+441234"},  {'5', u"+4412345"},
    };
    for (const Step& s : steps) {
        Key(s.key);
        Settle();
        EXPECT_EQ(Narrow(Field()), Narrow(s.field)) << "after key 0x" << std::hex << s.key;
    }
    EXPECT_EQ(Counter(), u"12");
    Key(0xE003);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{QUERY_DELEG_WORD, QUERY_ACCEPTED}})) << Show(Answers());
    EXPECT_EQ(Narrow(Buffer()), "+4412345");
    ASSERT_TRUE(Gone());
}

TEST(QueryDelegateOnTheUiTask, CounterAndEditorLimit) { dialog_test::Run(CounterBeforeTheFirstKey); }
TEST(QueryDelegateOnTheUiTask, EveryAnswerAndItsCode) { dialog_test::Run(EveryAnswer); }
TEST(QueryDelegateOnTheUiTask, EmptyAcceptFetchesAndCancelEndsTheFetch) { OnContactsPhone(EmptyAcceptFetchesThenCancel); }
TEST(QueryDelegateOnTheUiTask, FetchedNumbersLongerThanTheMaximum) { OnContactsPhone(FetchedNumbersCut); }
TEST(QueryDelegateOnTheUiTask, FetchAnswersAtOnceOrIsLeft) { OnContactsPhone(FetchAnswersAtOnceOrLeft); }
TEST(QueryDelegateOnTheUiTask, NoSecondFetch) { OnContactsPhone(NoSecondFetch); }
TEST(QueryDelegateOnTheUiTask, DriverOfTheCallersTests) { dialog_test::Run(DriverAnswers); }
TEST(QueryDelegateOnTheUiTask, TypedWithTheKeys) { dialog_test::Run(TypedWithTheKeys); }
TEST(QueryDelegateOnTheUiTask, EveryKeysAnswer) { dialog_test::Run(EveryKeysAnswer); }
TEST(QueryDelegateOnTheUiTask, SearchChoicesByKeys) { dialog_test::Run(SearchChoicesByKeys); }
TEST(QueryDelegateOnTheUiTask, PasswordMasked) { dialog_test::Run(PasswordMasked); }
TEST(QueryDelegateOnTheUiTask, HeldKeys) { dialog_test::Run(HeldKeys); }
TEST(QueryDelegateOnTheUiTask, TextQueryTakesLetters) { dialog_test::Run(LettersTyped); }
TEST(QueryDelegateOnTheUiTask, NumberStarStepsToThePlus) { dialog_test::Run(NumberStarSteps); }

}  // namespace

}  // namespace query_deleg_test
