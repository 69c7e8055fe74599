// The code and number entry panels on a running UI task, opened by a test
// application and driven by keys through the keyboard server: the prompt
// and the masked digits, the length limit at the limit, taking digits back,
// the confirmation with the typed text, the back and end keys with and
// without their refusal, the send key of an entry that may dial, and the
// typed digits gone from memory once the panel has closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kbd_server.h"
#include "panel_app.h"
#include "query_code_panel.h"
#include "query_entry_field.h"
#include "query_number_panel.h"
#include "text.h"

namespace query_code_test {

namespace {

using namespace dialog_test;

// ---- The application that opens the panels ----

struct Seen {
    std::uint16_t code;
    std::u16string text;  // of the notifications that carry one
};
struct EntryApp {
    PanelApp base;
};
EntryApp g_app;
int g_opened = 0;
std::vector<Seen> g_seen;
const ucs2_char* g_last_text = nullptr;  // the value of the last text notification

bool CarriesText(std::uint16_t code) {
    return code == QUERY_CODE_NOTIFY_ENTERED || code == QUERY_CODE_NOTIFY_SEND || code == QUERY_NUMBER_NOTIFY_ENTERED;
}

OocWord AppOpened(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_opened;
    return 0;
}
OocWord AppNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto code = static_cast<std::uint16_t>(a1);
    Seen s{code, u""};
    if (CarriesText(code)) {
        g_last_text = ooc_as<const ucs2_char>(a2);
        if (g_last_text) s.text = reinterpret_cast<const char16_t*>(g_last_text);
    }
    g_seen.push_back(s);
    return ooc_send_super(ooc_class_of(o), o, id, a1, a2, a3);
}
const OocEvent kAppEvents[] = {
    {PANELAPP_OPENED, AppOpened}, {PANELAPP_NOTIFIED, AppNotified}, {0, nullptr}};
const OocClass kAppClass = {&kAppClass, &PanelApp_Class, kAppEvents, 2, sizeof(EntryApp), "CodeEntryTestApp"};

// The security code query's number: an application of the UI task.
constexpr std::uint16_t kAppObject = 0xC6;

void MakeApp() {
    InUi([] {
        std::memset(&g_app, 0, sizeof g_app);
        g_app.base.base.cls = &kAppClass;
        g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ooc_send(&g_app, OOC_CONSTRUCT, ooc_ptr(&g_app), 0, 0);
        ASSERT_NE(CM_ComMgr_Register(&g_app, kAppObject, 0), 0);
        CM_ComMgr_SetReady(&g_app);
    });
}

void Open(const PANEL_DEFINITION* panel) {
    g_seen.clear();
    g_last_text = nullptr;
    const int opened = g_opened;
    InUi([panel] { ooc_send(&g_app, PANELAPP_OPEN, ooc_ptr(panel), 1, 0); });
    ASSERT_TRUE(SettleUntil([opened] { return g_opened > opened; }));
    Settle();
}

// The application drops its handle with the close; the panel server has
// destroyed the panel when the UI task has settled.
void Close() {
    InUi([] { ooc_send0(&g_app, PANELAPP_CLOSE); });
    Settle();
}

void Command(std::uint16_t code, OocWord value = 0) {
    InUi([=] { PanelApp_SendPanelCommand1(&g_app, code, value); });
}

void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) Key(static_cast<std::uint16_t>(*k));
}

QueryEntryField* Field() { return static_cast<QueryEntryField*>(ChildOf(&g_app, QUERY_CODE_CHILD_FIELD)); }

// What the entry holds and shows, read in the UI task.
std::u16string Typed() {
    std::u16string out;
    InUi([&] {
        if (QueryEntryField* f = Field()) out = reinterpret_cast<const char16_t*>(f->typed);
    });
    return out;
}
std::u16string Shown() {
    std::u16string out;
    InUi([&] {
        if (QueryEntryField* f = Field()) out = reinterpret_cast<const char16_t*>(f->shown);
    });
    return out;
}
std::u16string Label(std::uint16_t child) {
    std::u16string out;
    InUi([&] {
        void* w = ChildOf(&g_app, child);
        const auto* t = w ? ooc_as<const ucs2_char>(ooc_send1(w, WGT_GET_ATTRIBUTE, ATTR_TEXT)) : nullptr;
        const ucs2_char* text = t ? text_get(t, text_current_language) : nullptr;
        out = text ? reinterpret_cast<const char16_t*>(text) : u"";
    });
    return out;
}

std::vector<std::uint16_t> Codes() {
    std::vector<std::uint16_t> out;
    for (const Seen& s : g_seen) out.push_back(s.code);
    return out;
}

// The configuration of a PIN entry asked for by an application.
void OpenPinEntry(unsigned length = 8) {
    Open(&QUERY_CODE_PANEL);
    Command(QUERY_CODE_CMD_MAX_LENGTH, length);
    Command(QUERY_CODE_CMD_PROMPT, ooc_ptr(TEXT_ID(2385)));
    Command(QUERY_CODE_CMD_CLEAR);
}

// ---- The code entry ----

void PromptAndMasking() {
    OpenPinEntry();
    EXPECT_EQ(Label(QUERY_CODE_CHILD_PROMPT), u"Enter PIN");
    EXPECT_EQ(Label(QUERY_CODE_CHILD_LEFT), u"OK");
    EXPECT_EQ(Label(QUERY_CODE_CHILD_RIGHT), u"Back") << "nothing typed: the right soft key goes back";
    EXPECT_TRUE(golden::MatchesGolden("query_code_prompt", gdi_lcd_disp));
    Type("1234");
    EXPECT_EQ(Typed(), u"1234");
    EXPECT_EQ(Shown(), u"****");
    EXPECT_EQ(Label(QUERY_CODE_CHILD_RIGHT), u"Clear");
    EXPECT_TRUE(golden::MatchesGolden("query_code_masked", gdi_lcd_disp));
    // '*' and '#' are no digits of a code, on the keypad or the PC
    // keyboard; the PC keyboard's digits are.
    Type("*#");
    Key(0xA000 + '*');
    Key(0xA000 + '5');
    EXPECT_EQ(Typed(), u"12345");
    Key(QUERY_KEY_CLEAR);
    EXPECT_EQ(Typed(), u"1234");
    // A prompt given as a bare text id reads as the same text.
    Command(QUERY_CODE_CMD_PROMPT, 2943);
    EXPECT_EQ(Label(QUERY_CODE_CHILD_PROMPT), reinterpret_cast<const char16_t*>(text_get(TEXT_ID(2943), 0)));
    EXPECT_TRUE(g_seen.empty()) << "typing reports nothing";
    Close();
}

void TheLengthLimitAtTheLimit() {
    struct Case {
        unsigned length;
        const char* keys;
        std::u16string typed;
    };
    const Case cases[] = {
        {4, "123", u"123"},           // one inside
        {4, "1234", u"1234"},         // at the limit
        {4, "12345", u"1234"},        // one more refused
        {8, "123456789", u"12345678"},
        {10, "12345678901", u"1234567890"},
        {0, "123456789012345678901", u"12345678901234567890"},   // 0: the entry's own capacity, 20
        {99, "123456789012345678901", u"12345678901234567890"},  // no more than the capacity
    };
    for (const Case& c : cases) {
        OpenPinEntry(c.length);
        Type(c.keys);
        EXPECT_EQ(Typed(), c.typed) << "length " << c.length;
        Key(QUERY_KEY_LEFT);
        ASSERT_EQ(g_seen.size(), 1u) << "length " << c.length;
        EXPECT_EQ(g_seen[0].code, QUERY_CODE_NOTIFY_ENTERED);
        EXPECT_EQ(g_seen[0].text, c.typed) << "length " << c.length;
        Close();
    }
    // A shorter limit given later cuts what was typed.
    OpenPinEntry(8);
    Type("123456");
    Command(QUERY_CODE_CMD_MAX_LENGTH, 4);
    EXPECT_EQ(Typed(), u"1234");
    EXPECT_EQ(Shown(), u"****");
    Close();
}

void DigitsTakenBack() {
    OpenPinEntry();
    Type("12345");
    Key(QUERY_KEY_CLEAR);
    EXPECT_EQ(Typed(), u"1234") << "the clear key takes the last digit";
    Key(QUERY_KEY_RIGHT);
    EXPECT_EQ(Typed(), u"123") << "so does the right soft key while digits are typed";
    EXPECT_EQ(Shown(), u"***");
    EXPECT_TRUE(g_seen.empty()) << "taking digits back is no back key";
    // A long press of the clear key is the end key on every panel.
    kbd_server_key_event(QUERY_KEY_CLEAR, KBD_PRESSED);
    kbd_server_key_event(QUERY_KEY_CLEAR, KBD_LONG_PRESS);
    kbd_server_key_event(QUERY_KEY_CLEAR, KBD_RELEASED);
    Settle();
    EXPECT_EQ(Codes(), std::vector<std::uint16_t>{QUERY_CODE_NOTIFY_LEAVE});
    EXPECT_EQ(Typed(), u"12") << "the press took one digit; leaving is the application's";
    Command(QUERY_CODE_CMD_CLEAR);
    g_seen.clear();
    // The clear command empties the entry and wipes what was reported.
    Type("5678");
    Key(QUERY_KEY_LEFT);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].text, u"5678");
    const ucs2_char* reported = g_last_text;
    Command(QUERY_CODE_CMD_CLEAR);
    EXPECT_EQ(Typed(), u"");
    EXPECT_EQ(Shown(), u"");
    std::u16string left;
    InUi([&] { left = reinterpret_cast<const char16_t*>(reported); });
    EXPECT_EQ(left, u"") << "the reported text was the entry's own buffer, wiped with it";
    Close();
}

void ConfirmReportsWhatWasTyped() {
    struct Case {
        const char* keys;
        std::u16string text;
    };
    // The minimum length is the application's: the panel reports whatever
    // was typed, nothing included.
    for (const Case& c : {Case{"", u""}, Case{"7", u"7"}, Case{"0000", u"0000"}, Case{"90817263", u"90817263"}}) {
        OpenPinEntry();
        Type(c.keys);
        Key(QUERY_KEY_LEFT);
        ASSERT_EQ(Codes(), std::vector<std::uint16_t>{QUERY_CODE_NOTIFY_ENTERED}) << c.keys;
        EXPECT_EQ(g_seen[0].text, c.text);
        EXPECT_EQ(Typed(), c.text) << "the entry stays until the application acts";
        Close();
    }
}

void BackAndEndKeys() {
    struct Case {
        const char* what;
        bool no_back, no_leave;
        std::uint16_t key;
        std::vector<std::uint16_t> codes;
    };
    const Case cases[] = {
        {"right soft key", false, false, QUERY_KEY_RIGHT, {QUERY_CODE_NOTIFY_BACK}},
        {"clear key", false, false, QUERY_KEY_CLEAR, {QUERY_CODE_NOTIFY_BACK}},
        {"end key", false, false, QUERY_KEY_END, {QUERY_CODE_NOTIFY_LEAVE}},
        {"right soft key, no back", true, false, QUERY_KEY_RIGHT, {}},
        {"clear key, no back", true, false, QUERY_KEY_CLEAR, {}},
        {"end key, no back", true, false, QUERY_KEY_END, {QUERY_CODE_NOTIFY_LEAVE}},
        {"end key, no leave", false, true, QUERY_KEY_END, {}},
        {"right soft key, no leave", false, true, QUERY_KEY_RIGHT, {QUERY_CODE_NOTIFY_BACK}},
        {"end key, neither", true, true, QUERY_KEY_END, {}},
        {"right soft key, neither", true, true, QUERY_KEY_RIGHT, {}},
    };
    for (const Case& c : cases) {
        OpenPinEntry();
        if (c.no_back) Command(QUERY_CODE_CMD_NO_BACK);
        if (c.no_leave) Command(QUERY_CODE_CMD_NO_LEAVE);
        Command(QUERY_CODE_CMD_RESERVED);
        Command(QUERY_CODE_CMD_RESERVED_2);
        EXPECT_EQ(Label(QUERY_CODE_CHILD_RIGHT), c.no_back ? u"" : u"Back") << c.what;
        Key(c.key);
        EXPECT_EQ(Codes(), c.codes) << c.what;
        // With digits typed the end key still leaves (where allowed).
        g_seen.clear();
        Type("12");
        Key(QUERY_KEY_END);
        EXPECT_EQ(Codes(), c.no_leave ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{QUERY_CODE_NOTIFY_LEAVE})
            << c.what;
        Close();
    }
}

// The mandatory PIN entry: an emergency number may be dialled from it.
void TheSendKeyOfAnEntryThatMayDial() {
    // Without the command the send key, '*' and '#' do nothing.
    OpenPinEntry();
    Type("112*#");
    Key(QUERY_KEY_SEND);
    EXPECT_EQ(Typed(), u"112");
    EXPECT_TRUE(g_seen.empty());
    Close();

    struct Case {
        const char* keys;
        std::u16string typed, shown;
    };
    const Case cases[] = {
        {"112", u"112", u"***"},                    // could be a PIN: masked
        {"12345678", u"12345678", u"********"},     // the longest PIN still masked
        {"123456789", u"123456789", u"123456789"},  // longer than a PIN: a number
        {"*#06#", u"*#06#", u"*#06#"},              // no code holds '*' or '#'
        {"12*", u"12*", u"12*"},
    };
    for (const Case& c : cases) {
        // As the security code query configures its mandatory entry.
        OpenPinEntry(8);
        Command(QUERY_CODE_CMD_SEND_KEY);
        Command(QUERY_CODE_CMD_NO_BACK);
        Command(QUERY_CODE_CMD_NO_LEAVE);
        Command(QUERY_CODE_CMD_MAX_LENGTH, 0);
        Type(c.keys);
        EXPECT_EQ(Typed(), c.typed) << c.keys;
        EXPECT_EQ(Shown(), c.shown) << c.keys;
        if (std::string(c.keys) == "123456789") EXPECT_TRUE(golden::MatchesGolden("query_code_number", gdi_lcd_disp));
        Key(QUERY_KEY_SEND);
        ASSERT_EQ(Codes(), std::vector<std::uint16_t>{QUERY_CODE_NOTIFY_SEND}) << c.keys;
        EXPECT_EQ(g_seen[0].text, c.typed);
        // The back key is refused there; the left soft key still confirms.
        Key(QUERY_KEY_END);
        Key(QUERY_KEY_LEFT);
        ASSERT_EQ(g_seen.size(), 2u) << c.keys;
        EXPECT_EQ(g_seen[1].code, QUERY_CODE_NOTIFY_ENTERED);
        Close();
    }
}

// What the field held as it closed, seen through its closing seam.
struct ClosingField {
    int calls = 0;
    std::vector<ucs2_char> typed, shown;
};
ClosingField g_closing;
void OnClosing(const QueryEntryField* f) {
    ++g_closing.calls;
    g_closing.typed.assign(f->typed, f->typed + QUERY_CODE_CAPACITY + 1);
    g_closing.shown.assign(f->shown, f->shown + QUERY_CODE_CAPACITY + 1);
}

void TheDigitsAreGoneOnceThePanelHasClosed() {
    const unsigned blocks = LiveBlocks();
    g_closing = ClosingField{};
    InUi([] { query_entry_field_closing_for_test = OnClosing; });
    for (const bool confirmed : {true, false}) {
        OpenPinEntry();
        Type("73914628");
        if (confirmed) {
            Key(QUERY_KEY_LEFT);
            ASSERT_EQ(g_seen.size(), 1u);
            ASSERT_EQ(g_seen[0].text, u"73914628");
        }
        const int calls = g_closing.calls;
        Close();
        ASSERT_EQ(g_closing.calls, calls + 1) << "the field was freed with its panel";
        EXPECT_EQ(g_closing.typed, std::vector<ucs2_char>(QUERY_CODE_CAPACITY + 1, 0))
            << "the typed code stays in the freed widget";
        EXPECT_EQ(g_closing.shown, std::vector<ucs2_char>(QUERY_CODE_CAPACITY + 1, 0));
    }
    InUi([] { query_entry_field_closing_for_test = nullptr; });
    EXPECT_EQ(LiveBlocks(), blocks);
}

// ---- The number entry ----

void TheNumberEntry() {
    Open(&QUERY_NUMBER_PANEL);
    // As the supplementary services application configures the closed
    // user group's index.
    Command(QUERY_NUMBER_CMD_MAX_LENGTH, 5);
    Command(QUERY_NUMBER_CMD_RIGHT_TEXT, ooc_ptr(TEXT_ID(1986)));
    Command(QUERY_NUMBER_CMD_LEFT_TEXT, ooc_ptr(TEXT_ID(2774)));
    Command(QUERY_NUMBER_CMD_MODE, 13);
    static const char16_t initial[] = u"5";
    Command(QUERY_NUMBER_CMD_TEXT, ooc_ptr(initial));
    EXPECT_EQ(Typed(), u"5");
    EXPECT_EQ(Shown(), u"5") << "a number shows as typed";
    Type("1*#234");
    EXPECT_EQ(Typed(), u"51234") << "digits only, up to the length";
    EXPECT_EQ(Label(QUERY_NUMBER_CHILD_LEFT), u"OK");
    EXPECT_EQ(Label(QUERY_NUMBER_CHILD_RIGHT), u"Clear");
    EXPECT_TRUE(golden::MatchesGolden("query_number_typed", gdi_lcd_disp));
    Command(QUERY_NUMBER_CMD_PROMPT, 2373);
    EXPECT_EQ(Label(QUERY_NUMBER_CHILD_PROMPT), u"Barring password:");
    Key(QUERY_KEY_SEND);
    EXPECT_TRUE(g_seen.empty()) << "the send key is no entry's";
    Key(QUERY_KEY_LEFT);
    ASSERT_EQ(Codes(), std::vector<std::uint16_t>{QUERY_NUMBER_NOTIFY_ENTERED});
    EXPECT_EQ(g_seen[0].text, u"51234");
    g_seen.clear();
    for (int i = 0; i < 5; ++i) Key(QUERY_KEY_RIGHT);
    EXPECT_EQ(Typed(), u"");
    EXPECT_TRUE(g_seen.empty());
    Key(QUERY_KEY_RIGHT);
    Key(QUERY_KEY_END);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{QUERY_NUMBER_NOTIFY_BACK, QUERY_NUMBER_NOTIFY_LEAVE}));
    Close();
    // The soft key flags: a hidden left soft key confirms nothing.
    Open(&QUERY_NUMBER_PANEL);
    Command(QUERY_NUMBER_CMD_LEFT_FLAGS, 0);
    Type("42");
    Key(QUERY_KEY_LEFT);
    EXPECT_EQ(Label(QUERY_NUMBER_CHILD_LEFT), u"");
    EXPECT_TRUE(g_seen.empty());
    Command(QUERY_NUMBER_CMD_LEFT_FLAGS, 1);
    Key(QUERY_KEY_LEFT);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].text, u"42");
    Close();
    g_seen.clear();
    // A DTMF string: its tones and control characters kept, '*' and '#'
    // typed; without the command they are not.
    for (const bool tones : {true, false}) {
        SCOPED_TRACE(tones);
        Open(&QUERY_NUMBER_PANEL);
        if (tones) Command(QUERY_NUMBER_CMD_TONES);
        static const char16_t string[] = u"1*2#p3w+4Ax";
        Command(QUERY_NUMBER_CMD_TEXT, ooc_ptr(string));
        EXPECT_EQ(Typed(), tones ? u"1*2#p3w+4A" : u"1234");
        Type("*5#");
        EXPECT_EQ(Typed(), tones ? u"1*2#p3w+4A*5#" : u"12345");
        Close();
    }
}

void QueryScenario() {
    MakeApp();
    PromptAndMasking();
    TheLengthLimitAtTheLimit();
    DigitsTakenBack();
    ConfirmReportsWhatWasTyped();
    BackAndEndKeys();
    TheSendKeyOfAnEntryThatMayDial();
    TheDigitsAreGoneOnceThePanelHasClosed();
    TheNumberEntry();
}

TEST(CodeEntryPanel, PromptMaskingLimitKeysAndTheWipedEntryOnTheUiTask) { dialog_test::Run(QueryScenario); }

}  // namespace

}  // namespace query_code_test
