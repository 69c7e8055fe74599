// The start-up presentation as an object: the servers' answers scripted, its
// requests, start acknowledgements, timer and panel operations recorded in
// one trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "startup_app.h"

namespace startup_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Trace = std::vector<std::string>;

constexpr std::uint32_t kTimer = 77;
Trace g_trace;
std::uint8_t g_mode = 0;
std::uint8_t g_reason = 0;
// The records of the last content command.
StartupPictureRecord g_picture{};
std::u16string g_text;

std::string Line(const std::string& head, const std::uint8_t* p, std::size_t n) {
    std::string s = head + ":";
    for (std::size_t i = 0; i < n; ++i) s += " " + std::to_string(p[i]);
    return s;
}

std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
void Send(std::uint8_t resource, void*, std::uint8_t* m) {
    g_trace.push_back(Line(std::to_string(resource), m, kmf_payload_available(m)));
    CM_KMFMes_Free(m);
}
void Command(void*, std::uint16_t code, OocWord a1, OocWord a2, OocWord) {
    if (code == STARTUP_CMD_PICTURE) {
        g_picture = *reinterpret_cast<const StartupPictureRecord*>(a2);
        g_trace.push_back("picture " + std::to_string(a1) + " " + std::to_string(g_picture.value) + " " +
                          std::to_string(g_picture.one));
    } else if (code == STARTUP_CMD_TEXT) {
        const auto* r = reinterpret_cast<const StartupTextRecord*>(a1);
        g_text.clear();
        for (const auto* t = reinterpret_cast<const ucs2_char*>(r->text); *t; ++t) g_text += static_cast<char16_t>(*t);
        EXPECT_EQ(r->count, 3u);
        EXPECT_EQ(r->text_attribute, attr_long(0x3004));
        g_trace.push_back("text " + std::to_string(g_text.size()));
    } else {
        g_trace.push_back("command " + std::to_string(code));
    }
}
void Ack(void*, int ack) { g_trace.push_back("ack " + std::to_string(ack)); }
std::uint32_t TimerCreate(void*) { return kTimer; }
void TimerStart(std::uint32_t, std::uint16_t ticks) { g_trace.push_back("timer " + std::to_string(ticks)); }
void TimerStop(std::uint32_t) { g_trace.push_back("timer stop"); }
std::uint8_t Mode() { return g_mode; }
std::uint8_t Reason() { return g_reason; }
const StartupPorts kPorts = {Register, Subscribe, Send, Command, Ack, TimerCreate, TimerStart, TimerStop, Mode, Reason};

OocWord Open(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* d = reinterpret_cast<const PANEL_DEFINITION*>(a1);
    g_trace.push_back(d == &startup_picture_panel ? "open picture" : d == &startup_text_panel ? "open text" : "open ?");
    return 0;
}
OocWord Close(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_trace.push_back("close");
    return 0;
}
const OocEvent kEvents[] = {{PANELAPP_OPEN, Open}, {PANELAPP_CLOSE, Close}, {0, nullptr}};
const OocClass kClass = {&kClass, &startupApplication_Class, kEvents, 2, sizeof(startupApplication),
                         "StartupTestApp"};

const Bytes kTone = {31, 0, 1, 0, 19, 8, 0, 0, 0, 255, 0, 0, 44, 0, 0, 0, 0};
const std::string kToneLine = "31: 0 1 0 19 8 0 0 0 255 0 0 44 0 0 0 0";
const std::string kLightLine = "58: 0 5 3 1 0 0 0 1 5 4 1 15";
const std::string kSelfTestLine = "53: 0 0 2";
const std::string kSecStateLine = "8: 0 17 0 0";
const std::string kInfoLine = "27: 0 7 0 1";
const std::string kMenuLine = "24: 0 5 6 129 36";
const std::string kAccessoryLine = "28: 0 16";
std::string Get(unsigned item) { return "122: 0 2 " + std::to_string(item); }

Bytes SecState(std::uint8_t state) { return {0, 0x12, state, 0, 0, 0, 0, 0}; }
Bytes SecEvent(std::uint8_t kind) { return {0, 0x10, kind, 99, 0, 0, 0, 0}; }
Bytes Info(bool present) { return {0, 8, 0, 1, 0x48, 8, 0, 0, 0, static_cast<std::uint8_t>(present ? 'A' : 0x20)}; }
Bytes Picture(std::uint32_t value) {
    return {0, 3, 37, 0, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}
// A text answer, the text's units in host order with a terminator.
Bytes TextAnswer(std::uint8_t item, const std::u16string& text, bool terminator = true) {
    Bytes m = {0, 3, item, 0};
    for (char16_t c : text) {
        std::uint8_t b[2];
        std::memcpy(b, &c, 2);
        m.push_back(b[0]);
        m.push_back(b[1]);
    }
    if (terminator) m.insert(m.end(), {0, 0});
    return m;
}

struct Startup : ::testing::Test {
    startupApplication app{};
    void SetUp() override {
        startup_ports_use(&kPorts);
        g_trace.clear();
        g_mode = 0;
        g_reason = 0;
        g_text.clear();
    }
    void TearDown() override {
        Forget();
        startup_ports_use(nullptr);
    }
    // The blocks an instance holds, freed; then a fresh instance.
    void Anew() {
        Forget();
        app = startupApplication{};
    }
    void Forget() {
        for (void** block : {reinterpret_cast<void**>(&app.text), reinterpret_cast<void**>(&app.picture_record),
                             reinterpret_cast<void**>(&app.text_1_record),
                             reinterpret_cast<void**>(&app.text_2_record)}) {
            if (*block) os_block_dealloc(*block);
            *block = nullptr;
        }
    }
    void In(std::uint16_t key, const Bytes& bytes) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        ASSERT_NE(m, nullptr);
        if (!bytes.empty()) std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(&app, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    }
    void Expire(std::uint32_t handle = kTimer) { ooc_send(&app, CM_TIMER_EXPIRY, handle, 1, 0); }
    void Opened() { ooc_send0(&app, PANELAPP_OPENED); }
    void Closed() { ooc_send0(&app, PANELAPP_CLOSED); }
    void Notify(std::uint16_t code) { ooc_send(&app, PANELAPP_NOTIFIED, code, 0, 0); }
    Trace Take() {
        Trace t = g_trace;
        g_trace.clear();
        return t;
    }
    void Start() {
        ooc_new(&kClass, &app, STARTUP_APP_OBJECT, 0);
        ooc_send0(&app, CL_START);
    }
    // Up to the security wait's end, the info present: item 37 asked.
    void ToPicture() {
        Start();
        In(STARTUP_KEY_SELF_TEST, {0, 1, 0});
        In(STARTUP_KEY_SEC_STATE, SecState(5));
        Expire();
        In(STARTUP_KEY_INFO, Info(true));
        Take();
    }
};

TEST_F(Startup, MainRoadPlaysLightsWaitsForSecurityThenShowsPictureAndText) {
    Start();
    EXPECT_EQ(Take(), (Trace{kToneLine, kLightLine, kSelfTestLine, "ack 2"}));
    In(STARTUP_KEY_SELF_TEST, {0, 1, 0});
    EXPECT_EQ(Take(), (Trace{kSecStateLine}));
    In(STARTUP_KEY_SEC_STATE, SecState(5));
    EXPECT_EQ(Take(), (Trace{"timer 100"}));
    Expire();
    EXPECT_EQ(Take(), (Trace{"ack 0", kInfoLine}));
    In(STARTUP_KEY_INFO, Info(true));
    EXPECT_EQ(Take(), (Trace{Get(37)}));
    In(STARTUP_KEY_ITEM, Picture(0x01020304));
    EXPECT_EQ(Take(), (Trace{"open picture"}));
    Opened();
    EXPECT_EQ(Take(), (Trace{"picture 0 16909060 1"}));
    // Going on from the picture skips item 16.
    Notify(STARTUP_NOTIFY_NEXT);
    EXPECT_EQ(Take(), (Trace{"close", Get(1)}));
    In(STARTUP_KEY_ITEM, TextAnswer(1, u"Hello"));
    EXPECT_EQ(Take(), Trace{}) << "the picture panel is still closing";
    Closed();
    EXPECT_EQ(Take(), (Trace{"open text"}));
    Opened();
    EXPECT_EQ(Take(), (Trace{"text 5"}));
    EXPECT_EQ(g_text, u"Hello");
    Notify(STARTUP_NOTIFY_END);
    EXPECT_EQ(Take(), (Trace{"close", kMenuLine}));
    EXPECT_EQ(app.wait, STARTUP_WAIT_DONE);
    EXPECT_EQ(app.text, nullptr);
    EXPECT_EQ(app.text_1_record, nullptr);
    EXPECT_EQ(app.picture_record, nullptr);
}

// Taken at once, the start is acknowledged by the framework: the
// application neither holds it nor completes it, and the presentation still
// waits for the security step.
TEST_F(Startup, AStartNotHeldIsNeverAcknowledgedByTheApplication) {
    struct Held {
        ~Held() { startup_start_hold_set(true); }
    } held;
    startup_start_hold_set(false);
    Start();
    EXPECT_EQ(Take(), (Trace{kToneLine, kLightLine, kSelfTestLine}));
    In(STARTUP_KEY_SELF_TEST, {0, 1, 0});
    EXPECT_EQ(Take(), (Trace{kSecStateLine}));
    In(STARTUP_KEY_SEC_STATE, SecState(2));
    EXPECT_EQ(Take(), Trace{}) << "the PIN still asked: no presentation";
    In(STARTUP_KEY_SEC_EVENT, SecEvent(5));
    EXPECT_EQ(Take(), (Trace{"timer 100"}));
    Expire();
    EXPECT_EQ(Take(), (Trace{kInfoLine}));
}

TEST_F(Startup, PictureEndedWithNotification144ShowsNothingMore) {
    ToPicture();
    In(STARTUP_KEY_ITEM, Picture(9));
    Opened();
    Take();
    Notify(STARTUP_NOTIFY_END);
    EXPECT_EQ(Take(), (Trace{"close", kMenuLine}));
    EXPECT_EQ(app.wait, STARTUP_WAIT_DONE);
}

TEST_F(Startup, SkipRuleOfModeAndResetReason) {
    struct Case {
        std::uint8_t mode, reason;
        bool sounds;
    };
    for (const Case c : {Case{13, 0, false}, Case{13, 25, false}, Case{13, 12, true}, Case{0, 0, true},
                         Case{12, 0, true}, Case{14, 3, true}}) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.reason));
        g_mode = c.mode;
        g_reason = c.reason;
        g_trace.clear();
        Start();
        In(STARTUP_KEY_SELF_TEST, {0, 1, 0});
        In(STARTUP_KEY_SEC_STATE, SecState(5));
        Expire();
        if (c.sounds) {
            EXPECT_EQ(Take(), (Trace{kToneLine, kLightLine, kSelfTestLine, "ack 2", kSecStateLine, "timer 100", "ack 0",
                                     kInfoLine}));
        } else {
            // The sequence ends at once after the security step.
            EXPECT_EQ(Take(), (Trace{kSelfTestLine, "ack 2", kSecStateLine, "timer 100", "ack 0"}));
            EXPECT_EQ(app.wait, STARTUP_WAIT_DONE);
        }
    }
}

TEST_F(Startup, EmptyPictureAndText2AskTheAccessoryServerBeforeItem1) {
    ToPicture();
    In(STARTUP_KEY_ITEM, Picture(0));
    EXPECT_EQ(Take(), (Trace{Get(16)}));
    In(STARTUP_KEY_ITEM, {0, 3, 16, 0});  // the empty text
    EXPECT_EQ(Take(), (Trace{kAccessoryLine}));
    In(STARTUP_KEY_ACCESSORY, {0, 0x11, 0x10, 0});
    EXPECT_EQ(Take(), (Trace{Get(1)}));
    In(STARTUP_KEY_ITEM, {0, 3, 1, 0});
    // Nothing was shown: the menu item keeps its attributes.
    EXPECT_EQ(Take(), Trace{});
    EXPECT_EQ(app.wait, STARTUP_WAIT_DONE);
}

TEST_F(Startup, MenuItemAttributesOnlyAfterPictureOrText2) {
    // Item 16 shown, item 1 empty.
    ToPicture();
    In(STARTUP_KEY_ITEM, Picture(0));
    In(STARTUP_KEY_ITEM, TextAnswer(16, u"Welcome"));
    EXPECT_EQ(Take(), (Trace{Get(16), "open text"}));
    Opened();
    EXPECT_EQ(Take(), (Trace{"text 7"}));
    Notify(STARTUP_NOTIFY_NEXT);
    EXPECT_EQ(Take(), (Trace{"close", Get(1)}));
    In(STARTUP_KEY_ITEM, {0, 3, 1, 0});
    EXPECT_EQ(Take(), (Trace{kMenuLine}));

    // Only item 1 shown: no attributes.
    Anew();
    ToPicture();
    In(STARTUP_KEY_ITEM, Picture(0));
    In(STARTUP_KEY_ITEM, {0, 3, 16, 0});
    In(STARTUP_KEY_ACCESSORY, {0, 0x11, 0, 0});
    In(STARTUP_KEY_ITEM, TextAnswer(1, u"Hi"));
    EXPECT_EQ(Take(), (Trace{Get(16), kAccessoryLine, Get(1), "open text"}));
    Opened();
    Notify(STARTUP_NOTIFY_NEXT);
    EXPECT_EQ(Take(), (Trace{"text 2", "close"}));
    EXPECT_EQ(app.wait, STARTUP_WAIT_DONE);
}

TEST_F(Startup, Text2EndedWith144Finishes) {
    ToPicture();
    In(STARTUP_KEY_ITEM, Picture(0));
    In(STARTUP_KEY_ITEM, TextAnswer(16, u"Welcome"));
    Opened();
    Take();
    Notify(STARTUP_NOTIFY_END);
    EXPECT_EQ(Take(), (Trace{"close", kMenuLine}));
}

TEST_F(Startup, LateSecurityStateStartsTheWait) {
    Start();
    In(STARTUP_KEY_SELF_TEST, {0, 1, 0});
    Take();
    In(STARTUP_KEY_SEC_STATE, SecState(7));
    EXPECT_EQ(Take(), Trace{});
    EXPECT_EQ(app.wait, STARTUP_WAIT_SEC_EVENT);
    In(STARTUP_KEY_SEC_EVENT, SecEvent(2));
    Bytes cut = SecEvent(5);
    cut.pop_back();
    In(STARTUP_KEY_SEC_EVENT, cut);  // one byte short
    EXPECT_EQ(Take(), Trace{});
    In(STARTUP_KEY_SEC_EVENT, SecEvent(5));
    EXPECT_EQ(Take(), (Trace{"timer 100"}));
    EXPECT_EQ(app.security_event.kind, 5);
    // Later indications change nothing.
    In(STARTUP_KEY_SEC_EVENT, SecEvent(5));
    EXPECT_EQ(Take(), Trace{});
    Expire();
    EXPECT_EQ(Take(), (Trace{"ack 0", kInfoLine}));
}

TEST_F(Startup, MissingInfoWaits100TicksBeforeThePicture) {
    Start();
    In(STARTUP_KEY_SELF_TEST, {0, 1, 0});
    In(STARTUP_KEY_SEC_STATE, SecState(5));
    Expire();
    Take();
    In(STARTUP_KEY_INFO, Info(false));
    EXPECT_EQ(Take(), (Trace{"timer 100"}));
    EXPECT_EQ(app.timer_flag, STARTUP_TIMER_INFO);
    Expire();
    EXPECT_EQ(Take(), (Trace{"timer stop", Get(37)}));
}

TEST_F(Startup, ShortForeignAndUnexpectedMessagesAreDropped) {
    Start();
    Take();
    In(STARTUP_KEY_SEC_STATE, SecState(5));  // before the self-test result
    In(STARTUP_KEY_ACCESSORY, {0, 0x11, 0, 0});
    In(STARTUP_KEY_ITEM, Picture(5));
    In(STARTUP_KEY_SELF_TEST, {});
    EXPECT_EQ(Take(), Trace{});
    In(STARTUP_KEY_SELF_TEST, {0, 1});
    EXPECT_EQ(Take(), (Trace{kSecStateLine}));
    In(STARTUP_KEY_SELF_TEST, {0, 1});  // a second result
    In(STARTUP_KEY_SEC_STATE, {0, 0x12, 5, 0, 0, 0, 0});  // one byte short
    In(STARTUP_KEY_SEC_EVENT, {0, 0x10, 5, 0, 0, 0, 0});  // an indication one byte short
    EXPECT_EQ(Take(), Trace{});
    In(STARTUP_KEY_SEC_STATE, SecState(5));
    EXPECT_EQ(Take(), (Trace{"timer 100"}));
    Expire(kTimer + 1);  // not its timer
    EXPECT_EQ(Take(), Trace{});
    Expire();
    Take();
    Bytes info = Info(true);
    In(STARTUP_KEY_INFO, Bytes(info.begin(), info.end() - 1));
    EXPECT_EQ(Take(), Trace{});
    In(STARTUP_KEY_INFO, info);
    EXPECT_EQ(Take(), (Trace{Get(37)}));
    In(STARTUP_KEY_ITEM, {0, 3, 37});  // no status
    EXPECT_EQ(Take(), Trace{});
    // A picture value cut short is no picture.
    Bytes picture = Picture(0x0A0B0C0D);
    In(STARTUP_KEY_ITEM, Bytes(picture.begin(), picture.end() - 1));
    EXPECT_EQ(Take(), (Trace{Get(16)}));
    In(STARTUP_KEY_ITEM, {0, 3, 16, 0, 'A'});  // half a unit
    EXPECT_EQ(Take(), (Trace{kAccessoryLine}));
    // Panel notifications of other codes and before a panel is up.
    Notify(STARTUP_NOTIFY_NEXT);
    Notify(0x91);
    EXPECT_EQ(Take(), Trace{});
}

TEST_F(Startup, PictureAnswerOfAnotherItemOrStatusIsNoPicture) {
    ToPicture();
    Bytes m = Picture(3);
    m[3] = 1;
    In(STARTUP_KEY_ITEM, m);
    EXPECT_EQ(Take(), (Trace{Get(16)}));
    Anew();
    ToPicture();
    m = Picture(3);
    m[2] = 16;
    In(STARTUP_KEY_ITEM, m);
    EXPECT_EQ(Take(), (Trace{Get(16)}));
}

TEST_F(Startup, TextKeptInsideItsBufferAndTheMessage) {
    ToPicture();
    In(STARTUP_KEY_ITEM, Picture(0));
    // 44 units fit with the terminator; a longer text is cut there.
    std::u16string text44(44, u'x'), text45(45, u'y');
    In(STARTUP_KEY_ITEM, TextAnswer(16, text44));
    Opened();
    EXPECT_EQ(g_text, text44);
    Notify(STARTUP_NOTIFY_NEXT);
    Closed();
    In(STARTUP_KEY_ITEM, TextAnswer(1, text45 + u"zz"));
    Opened();
    EXPECT_EQ(g_text, std::u16string(44, u'y'));
    Notify(STARTUP_NOTIFY_END);
    Closed();
    // Without a terminator the text ends with the message.
    Anew();
    ToPicture();
    In(STARTUP_KEY_ITEM, Picture(0));
    In(STARTUP_KEY_ITEM, TextAnswer(16, u"abc", false));
    Opened();
    EXPECT_EQ(g_text, u"abc");
}

}  // namespace

}  // namespace startup_test
