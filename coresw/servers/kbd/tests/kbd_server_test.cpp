// The keyboard server's messages, key log, mailbox poll and the scan,
// long-press, repeat and power-key steps on simulated ticks.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SimDisplayPort.h"
#include "SimOS.h"
#include "kbd_server.h"
#include "sim_timers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What left the server, in order; "ind" and "off" rows carry the bytes.
struct Out {
    std::uint32_t tick;
    std::string what;
    Bytes bytes;
};

struct Fake {
    std::uint32_t now = 0;
    std::map<std::uint8_t, std::uint32_t> due;  // running timers by user byte
    std::vector<Out> out;
    std::vector<Bytes> scans;  // successive matrix scans; the last repeats
    std::size_t scan_at = 0;
    std::uint8_t power_down = 0;
    std::uint8_t target = 1;
};
Fake* f = nullptr;

void TimerStart(std::uint8_t user, std::uint16_t ticks) { f->due[user] = f->now + ticks; }
void TimerStop(std::uint8_t user) { f->due.erase(user); }
void Indicate(const std::uint8_t* b, std::uint32_t n) { f->out.push_back({f->now, "ind", Bytes(b, b + n)}); }
void PowerOff(const std::uint8_t* b, std::uint32_t n) { f->out.push_back({f->now, "off", Bytes(b, b + n)}); }
std::uint8_t Scan(std::uint8_t* codes, std::uint8_t size) {
    if (f->scans.empty()) return 0;
    const Bytes& s = f->scans[std::min(f->scan_at, f->scans.size() - 1)];
    if (f->scan_at < f->scans.size()) ++f->scan_at;
    std::uint8_t n = 0;
    for (std::uint8_t c : s)
        if (n < size) codes[n++] = c;
    return n;
}
std::uint8_t PowerDown() { return f->power_down; }
std::uint8_t Target() { return f->target; }
bool NoMailbox(std::uint16_t*, std::uint8_t*) { return false; }

const KbdServerPorts kFakePorts = {TimerStart, TimerStop, Indicate, PowerOff, Scan, PowerDown, Target, NoMailbox};

class KeyboardServer : public ::testing::Test {
protected:
    void SetUp() override {
        f = &fake;
        kbd_server_reset();
        kbd_server_ports_set(&kFakePorts);
    }
    void TearDown() override {
        kbd_server_ports_set(nullptr);
        kbd_server_reset();
        f = nullptr;
    }
    // Runs the due timers in tick order up to `until`.
    void RunTo(std::uint32_t until) { sim_timers_run(fake.now, fake.due, until, kbd_server_timer); }
    Bytes Send(const Bytes& m, bool* with_resource = nullptr) {
        bool w = false;
        Bytes r = kbd_server_message(m.data(), static_cast<std::uint32_t>(m.size()), &w);
        if (with_resource) *with_resource = w;
        return r;
    }
    // Key events as {tick, key, type}.
    std::vector<std::vector<std::uint32_t>> Events() const {
        std::vector<std::vector<std::uint32_t>> e;
        for (const Out& o : fake.out)
            if (o.what == "ind" && o.bytes.size() == 12 && o.bytes[4] == 1)
                e.push_back({o.tick, static_cast<std::uint32_t>(o.bytes[6] << 8 | o.bytes[7]), o.bytes[8]});
        return e;
    }
    Fake fake;
};

using Ev = std::vector<std::vector<std::uint32_t>>;

struct MessageCase {
    const char* name;
    Bytes request;
    Bytes reply;  // empty: none
    bool with_resource;
    Bytes indication;  // empty: none
};

TEST_F(KeyboardServer, AnswersEachRequestAsItsTableSays) {
    const MessageCase cases[] = {
        {"key state, nothing down", {5, 0x01}, {5, 0x02, 0, 0, 0, 0, 0, 0}, false, {}},
        {"fixed query", {6, 0x03}, {6, 0x04, 2, 2, 0, 0, 0, 2}, false, {}},
        {"start key delivery", {7, 0x0E}, {7, 0x0F, 0, 0}, true, {}},
        {"key input without sub-blocks", {8, 0x11, 0, 0}, {8, 0x12, 1, 0}, false, {}},
        {"key input, one key", {8, 0x11, 0, 1, 1, 8, 0xE0, 0x04, 1, 0, 0, 0}, {8, 0x12, 0, 0}, false,
         {0, 0, 0, 1, 1, 8, 0xE0, 0x04, 1, 0, 0, 0}},
        {"key input, raw", {8, 0x11, 0, 1, 0, 4, 7, 9}, {8, 0x12, 0, 0}, false, {0, 0, 0, 1, 0, 4, 7, 9}},
        {"key input, unknown id", {8, 0x11, 0, 1, 5, 4, 7, 9}, {8, 0x12, 1, 0}, false, {}},
        {"key input, count beyond the payload", {8, 0x11, 0, 3, 0, 4, 7, 9}, {8, 0x12, 1, 0}, false,
         {0, 0, 0, 1, 0, 4, 7, 9}},
        {"key input, sub-block cut short", {8, 0x11, 0, 1, 1, 8, 0xE0}, {8, 0x12, 1, 0}, false, {}},
        {"key input, length below its header", {8, 0x11, 0, 1, 1, 2, 0, 0, 0, 0, 0, 0}, {8, 0x12, 1, 0}, false, {}},
        {"key input, header cut", {8, 0x11}, {8, 0x12, 1, 0}, false, {}},
        {"log read, never started", {9, 0x15, 1}, {9, 0x16, 1, 0}, true, {}},
        {"log stop, never started", {9, 0x15, 2}, {9, 0x16, 1, 0}, true, {}},
        {"log, unknown sub", {9, 0x15, 7}, {9, 0x16, 3, 0}, true, {}},
        {"terminal-control reply", {9, 0x66, 0}, {}, true, {}},
        {"peer's not-identified", {9, 0xF0, 1}, {}, true, {}},
        {"common, unknown sub", {9, 0xF0, 0x33}, {9, 0xF0, 1, 0xF0, 0, 0x33, 0, 0}, true, {}},
        {"unknown request", {9, 0x42, 1, 2, 3}, {9, 0xF0, 1, 0x42, 0, 0, 0, 0}, true, {}},
        {"power-key notice", {1, 0x07}, {}, true, {}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        kbd_server_reset();
        fake.out.clear();
        bool with_resource = false;
        EXPECT_EQ(Send(c.request, &with_resource), c.reply);
        if (!c.reply.empty()) {
            EXPECT_EQ(with_resource, c.with_resource);
        }
        if (c.indication.empty()) {
            EXPECT_TRUE(fake.out.empty());
        } else {
            ASSERT_EQ(fake.out.size(), 1u);
            EXPECT_EQ(fake.out[0].bytes, c.indication);
        }
    }
}

TEST_F(KeyboardServer, VersionRequestGetsTheHeaderAndBannerWithItsZero) {
    const Bytes r = Send({4, 0xF0, 2});
    ASSERT_GT(r.size(), 9u);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 8), (Bytes{4, 0xF0, 3, 0x14, 0x02, 0x03, 0x01, 0x1C}));
    EXPECT_EQ(r.back(), 0);
    EXPECT_EQ(Send({4, 0xF0, 0x12})[2], 0x13);
}

TEST_F(KeyboardServer, KeyLogKeepsTheFirst256KeysWithTheirFlags) {
    EXPECT_EQ(Send({1, 0x15, 0}), (Bytes{1, 0x16, 0, 0}));
    EXPECT_EQ(Send({1, 0x15, 0}), (Bytes{1, 0x16, 2, 0}));
    kbd_server_key_event('5', KBD_PRESSED);
    kbd_server_key_event('5', KBD_LONG_PRESS);
    kbd_server_key_event('5', KBD_RELEASED);
    kbd_server_key_event(0xE002, KBD_PRESSED);
    kbd_server_key_event(0xE002, KBD_REPEAT);  // not logged for this key
    for (std::uint16_t k = 0; k < 300; ++k) kbd_server_key_event(static_cast<std::uint16_t>(0x1000 + k), KBD_PRESSED);
    const Bytes r = Send({2, 0x15, 1});
    ASSERT_EQ(r.size(), 12u + 4 * 256);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 12), (Bytes{2, 0x16, 0, 1, 2, 0, 0x04, 0x08, 0, 0, 0x01, 0x00}));
    EXPECT_EQ(Bytes(r.begin() + 12, r.begin() + 20), (Bytes{0, '5', 0, 0x07, 0xE0, 0x02, 0, 0x10}));
    EXPECT_EQ(Bytes(r.end() - 4, r.end()), (Bytes{0x10, 0xFD, 0, 0x01}));  // the 254th of the 300
    EXPECT_EQ(Send({3, 0x15, 2}), (Bytes{3, 0x16, 0, 0}));
    EXPECT_EQ(Send({3, 0x15, 1}), (Bytes{3, 0x16, 1, 0}));
}

TEST_F(KeyboardServer, HeldKeyGivesLongPressAt160AndRepeatsEvery100) {
    fake.scans = {{14}, {14}};  // '5' down
    Send({1, 0x09});
    RunTo(480);
    fake.scans = {{}};
    fake.scan_at = 0;
    RunTo(600);
    const Ev want = {{6, '5', 1}, {166, '5', 2}, {266, '5', 3}, {366, '5', 3}, {466, '5', 3}, {486, '5', 0}};
    EXPECT_EQ(Events(), want);
    EXPECT_FALSE(kbd_keypad_down());
    EXPECT_TRUE(fake.due.empty());
}

// A key let go and pressed again between two follow-up scans is one press:
// the scans never see it up. The release count grows only with a release
// the scan has seen, after which the next press is a press of its own.
TEST_F(KeyboardServer, AKeyUpBetweenTwoScansStaysOnePressAndOnlyASeenReleaseCounts) {
    const unsigned before = kbd_keypad_releases();
    fake.scans = {{14}};  // '5' down at every scan
    Send({1, 0x09});
    RunTo(60);
    EXPECT_EQ(Events(), (Ev{{6, '5', 1}}));
    EXPECT_EQ(kbd_keypad_releases(), before);
    fake.scans = {{}};
    fake.scan_at = 0;
    RunTo(70);  // the follow-up scan at 66
    EXPECT_EQ(Events(), (Ev{{6, '5', 1}, {66, '5', 0}}));
    EXPECT_EQ(kbd_keypad_releases(), before + 1);
    fake.scans = {{14}};
    fake.scan_at = 0;
    Send({1, 0x09});
    RunTo(80);
    EXPECT_EQ(Events(), (Ev{{6, '5', 1}, {66, '5', 0}, {76, '5', 1}}));
}

// A keypad notice is due until its debounce scan has run, also behind the
// power key's notice. (A key's release sends one too; a key pressed while
// that scan runs, after the scan has read its column, is read by no scan:
// the keypad interrupt is masked until the scan's end. The window tests
// press a key of the matrix only while no scan is due.)
TEST_F(KeyboardServer, AKeypadNoticeIsDueUntilItsScanHasRun) {
    fake.power_down = 1;
    EXPECT_FALSE(kbd_keypad_scan_due());
    Send({1, 0x07});
    Send({1, 0x09});
    Send({1, 0x09});  // a second notice before the scan is the same one
    EXPECT_TRUE(kbd_keypad_scan_due());
    RunTo(6);  // the power key's turn
    EXPECT_TRUE(kbd_keypad_scan_due());
    EXPECT_EQ(fake.scan_at, 0u);
    fake.scans = {{}};
    RunTo(12);  // the keypad's scan
    EXPECT_FALSE(kbd_keypad_scan_due());
    EXPECT_EQ(fake.scan_at, 1u);
}

TEST_F(KeyboardServer, ReleasingTheLaterOfTwoKeysPressesTheEarlierAgain) {
    fake.scans = {{14}};
    Send({1, 0x09});
    RunTo(50);
    fake.scans = {{14, 15}};  // '6' joins
    fake.scan_at = 0;
    RunTo(100);
    fake.scans = {{14}};
    fake.scan_at = 0;
    RunTo(110);
    const Ev want = {{6, '5', 1}, {56, '6', 1}, {106, '6', 0}, {106, '5', 1}};
    EXPECT_EQ(Events(), want);
    EXPECT_EQ(fake.due.at(KBD_TIMER_LONG), 106u + 160u);  // the long-press timing starts again
    EXPECT_EQ(fake.due.count(KBD_TIMER_REPEAT), 0u);
}

TEST_F(KeyboardServer, OverflowScanKeepsTheKeysAndAnEmptyScanReleasesThemAll) {
    fake.scans = {{14, 15}};
    Send({1, 0x09});
    RunTo(10);
    fake.scans = {{254}};
    fake.scan_at = 0;
    RunTo(40);
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_TRUE(kbd_keypad_down());
    fake.scans = {{}};
    fake.scan_at = 0;
    RunTo(50);
    const Ev want = {{6, '5', 1}, {6, '6', 1}, {46, '5', 0}, {46, '6', 0}};
    EXPECT_EQ(Events(), want);
    EXPECT_FALSE(kbd_keypad_down());
}

TEST_F(KeyboardServer, PowerKeyInTargetState8SendsThePowerOffRequestFirst) {
    for (std::uint8_t target : {std::uint8_t{1}, std::uint8_t{8}}) {
        SCOPED_TRACE(target);
        kbd_server_reset();
        fake = Fake{};
        fake.target = target;
        fake.power_down = 1;
        Send({1, 0x07});
        Send({1, 0x07});  // one pending scan of a kind
        RunTo(240);
        fake.power_down = 0;
        RunTo(300);
        std::vector<std::string> order;
        for (const Out& o : fake.out) order.push_back(o.what);
        const Ev events = Events();
        if (target == 8) {
            EXPECT_EQ(order, (std::vector<std::string>{"off", "ind", "ind", "ind", "off", "ind"}));
            EXPECT_EQ(fake.out[0].bytes, (Bytes{0, 0x03, 0, 0}));
        } else {
            EXPECT_EQ(order, (std::vector<std::string>{"ind", "ind", "ind", "ind"}));
        }
        const Ev want = {{6, 0xE001, 1}, {166, 0xE001, 2}, {232, 0xE001, 3}, {246, 0xE001, 0}};
        EXPECT_EQ(events, want);
        EXPECT_TRUE(fake.due.empty());
        EXPECT_FALSE(kbd_power_key_held());
    }
}

TEST_F(KeyboardServer, MailboxPressAndReleaseBetweenPollsArriveInOnePoll) {
    static const KbdServerPorts kWithMailbox = {TimerStart, TimerStop, Indicate, PowerOff,
                                                Scan,       PowerDown, Target,   kbd_mailbox_read};
    kbd_server_ports_set(&kWithMailbox);
    SimKeyboardMailboxCreate();
    OSMboxPurge(SimKeyboardMailbox());
    EXPECT_EQ(Send({1, 0x0E}), (Bytes{1, 0x0F, 0, 0}));
    RunTo(20);
    EXPECT_TRUE(Events().empty());
    ASSERT_EQ(SimKeyPost(5, 1), SIM_OK);
    ASSERT_EQ(SimKeyPost(5, 0), SIM_OK);
    RunTo(39);
    EXPECT_TRUE(Events().empty());
    RunTo(40);
    const Ev want = {{40, '5', 1}, {40, '5', 0}};
    EXPECT_EQ(Events(), want);
    EXPECT_EQ(fake.due.at(KBD_TIMER_POLL), 60u);
}

}  // namespace
