// The accessory server's logic on simulated ticks: detection of plain and
// ACI accessories (ACI transfers completed by the test as the driver would
// post them), the headset button, forced modes, the vibra and the requests.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "acc_server.h"
#include "host/fatal.h"
#include "hw_irq.h"
#include "sim_timers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What is plugged in: nothing, a plain headset (the line always loaded) or
// an ACI accessory (the line reads open while the interface is enabled).
enum class Device { None, Plain, Aci };

// The simulated world behind the ports: the clock, the timers still to fire, the hardware readings
// and a log of what the server sent. Framework timers have user bytes up to 20 and OS timers ids
// up to 78, so setting the top bit for OS timers keeps both kinds apart in one map; the hook poll
// timer 77 is stored under 0xCD.
struct Fake {
    std::uint64_t ticks = 0;
    std::map<std::uint8_t, std::uint64_t> due;  // framework timers; OS timers as 0x80 | id
    std::vector<std::pair<std::uint64_t, Bytes>> ind;
    std::vector<Bytes> replies;
    std::vector<Bytes> energy;
    std::vector<Bytes> media;
    std::vector<std::uint8_t> posts;
    Device device = Device::None;
    std::uint16_t hook = 800;  // open
    std::map<std::uint32_t, std::uint16_t> kxp;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> vibra;
    int held = 0;
    std::vector<std::string> aci;
    bool aci_open = false;
    std::uint8_t settings[ACC_SETTINGS_SIZE] = {40, 0, 0};
    bool stored = false;
    int kept = 0;
};
// The ports are plain function pointers and can't carry a test object, so they reach the running
// test's fake through this pointer. It is set in SetUp and null between tests.
Fake* f = nullptr;

// A start of 0 ticks becomes 1, so a timer always falls due later than the tick that started it.
// Starting a running timer replaces its due time.
void TimerStart(std::uint8_t user, std::uint32_t ticks) { f->due[user] = f->ticks + (ticks ? ticks : 1); }
void TimerStop(std::uint8_t user) { f->due.erase(user); }
// 0 means the timer isn't running. One that is overdue, because a port delay moved the clock past
// it, still reports 1 so that it can't be mistaken for a stopped one.
std::uint32_t Remaining(std::uint8_t user) {
    auto it = f->due.find(user);
    if (it == f->due.end()) return 0;
    return it->second > f->ticks ? static_cast<std::uint32_t>(it->second - f->ticks) : 1;
}
void OsStart(std::uint8_t id, std::uint16_t ticks) { f->due[0x80 | id] = f->ticks + (ticks ? ticks : 1); }
void OsStop(std::uint8_t id) { f->due.erase(0x80 | id); }
// Moves the clock without running what falls due meanwhile, so a blocking delay inside a handler
// shows up in the time stamps of later indications.
void Delay(std::uint16_t ticks) { f->ticks += ticks; }
void Indicate(const std::uint8_t* b, std::uint32_t n) { f->ind.emplace_back(f->ticks, Bytes(b, b + n)); }
void Reply(void*, const std::uint8_t* b, std::uint32_t n) { f->replies.emplace_back(b, b + n); }
// Counts the references the server holds on requesters. A test expects 1 while an answer is
// outstanding and 0 once it has been given.
void* Keep(void* s) {
    ++f->kept;
    return s;
}
void Release(void*) { --f->kept; }
bool Energy(const std::uint8_t* b, std::uint32_t n, bool) {
    f->energy.emplace_back(b, b + n);
    return true;
}
bool Media(const std::uint8_t* b, std::uint32_t n) {
    f->media.emplace_back(b, b + n);
    return true;
}
bool Post(std::uint8_t id) {
    f->posts.push_back(id);
    return true;
}
// One cell for each pair of register and mask: register 0x0A with mask 0x0004 is cell 0x000A0004.
// The cells don't overlap like real register bits, so a value written under a combined mask isn't
// seen under one of its single bits.
std::uint32_t Key(std::uint8_t reg, std::uint16_t mask) { return static_cast<std::uint32_t>(reg) << 16 | mask; }
// A cell that was never written reads 0, since the map creates it on first use.
std::uint16_t Kxp(std::uint8_t reg, std::uint16_t mask) { return f->kxp[Key(reg, mask)]; }
void KxpWrite(std::uint8_t reg, std::uint16_t mask, std::uint16_t v) { f->kxp[Key(reg, mask)] = v; }
// 737 is the open line and 300 a loaded one. The ACI accessory reads open as long as the server
// has 0x2000 of register 0x24 set, which is what tells it from a plain headset, whose reading
// stays at 300.
std::uint16_t Detect() {
    switch (f->device) {
        case Device::None: return 737;
        case Device::Plain: return 300;
        case Device::Aci: return Kxp(0x24, 0x2000) ? 737 : 300;
    }
    return 737;
}
std::uint16_t Adc(std::uint8_t input) { return input == ACC_ADC_HOOK ? f->hook : Detect(); }
std::uint16_t AdcAverage(std::uint8_t input, std::uint16_t) { return Adc(input); }
void NoSwitch(bool) {}
void Vibra(std::uint8_t state, std::uint8_t level) { f->vibra.emplace_back(state, level); }
// Serves both the hold and the nest port, so the count is the sum of the two. Zero means that
// every take so far was matched by a release.
void Hold(bool take) { f->held += take ? 1 : -1; }
void Lock(bool) {}
std::string Hex(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}
// Logs the transfer and leaves it open; nothing completes by itself. The test ends it with
// Complete, or the server with an abort. Log entries start with the kind and the command in
// decimal, followed by registers and values in hex.
void Attention(std::uint8_t c) {
    f->aci.push_back("A" + std::to_string(c));
    f->aci_open = true;
}
void VarRead(std::uint8_t c, std::uint8_t, std::uint8_t max) {
    f->aci.push_back("V" + std::to_string(c) + ":" + std::to_string(max));
    f->aci_open = true;
}
void Write(std::uint8_t c, std::uint8_t reg, std::uint8_t v) {
    f->aci.push_back("W" + std::to_string(c) + ":" + Hex(reg) + ":" + Hex(v));
    f->aci_open = true;
}
void FixedRead(std::uint8_t c, std::uint8_t reg) {
    f->aci.push_back("F" + std::to_string(c) + ":" + Hex(reg));
    f->aci_open = true;
}
void Abort() {
    f->aci.push_back("abort");
    f->aci_open = false;
}
bool Idle() { return !f->aci_open; }
// Fails until something was stored, which makes the server fall back on its defaults. A test that
// wants its own record read at start must set `stored` too.
bool SettingsRead(std::uint8_t* r) {
    if (!f->stored) return false;
    std::memcpy(r, f->settings, ACC_SETTINGS_SIZE);
    return true;
}
bool SettingsWrite(const std::uint8_t* r) {
    std::memcpy(f->settings, r, ACC_SETTINGS_SIZE);
    f->stored = true;
    return true;
}
void FieldTest(void*, const std::uint8_t*, std::uint32_t) {}
bool NoHook() { return false; }
void NoCall() {}

// The entries are matched to AccServerPorts by position. Several neighbours have the same
// signature, so a swapped pair would still compile and only show up as odd test results.
const AccServerPorts kPorts = {TimerStart, TimerStop,  Remaining, OsStart,    OsStop,       Delay,    Indicate,
                               Reply,      Keep,       Release,   Energy,     Media,        Post,     Adc,
                               AdcAverage, KxpWrite,   Kxp,       NoSwitch,   NoSwitch,     Vibra,    Hold,
                               Hold,       Lock,       Attention, VarRead,    Write,        FixedRead, Abort,
                               Idle,       SettingsRead, SettingsWrite, FieldTest, NoHook,  NoCall,   NoCall};

// Packs the identification word with the type from bit 10, the variant from bit 5 and the revision
// below, high byte first. Type 1, variant 1, revision 1 gives 0x0421, so the frame is 81 02 04 21
// and its check byte. Variant and revision must stay below 32 or they spill into the next field.
Bytes Frame(std::uint8_t type, std::uint8_t variant, std::uint8_t revision) {
    const auto word = static_cast<std::uint16_t>(type << 10 | variant << 5 | revision);
    Bytes b = {0x81, 2, static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    b.push_back(acc_frame_check(b.data(), 4));
    return b;
}

class AccServer : public ::testing::Test {
protected:
    void SetUp() override {
        f = &fake;
        // The report count runs on across tests in the process, so tests compare with this
        // starting value and not with zero.
        asserts = host::assert_report_count();
        acc_server_ports_set(&kPorts);
    }
    void TearDown() override {
        // The table goes first, because the ports that record would dereference `f` after it is
        // cleared.
        acc_server_ports_set(nullptr);
        f = nullptr;
    }
    void Boot() {
        acc_server_construct();
        acc_server_start();
    }
    // Started with nothing plugged in: the first cycle finds the line open.
    void Empty() {
        Boot();
        // An absolute tick, which works because a fresh Fake starts its clock at 0. The first
        // detection cycle runs at tick 10, and its indications are dropped below so that a test
        // sees just what it caused.
        RunTo(10);
        fake.ind.clear();
        fake.energy.clear();
    }
    // The key is the resource above the message id, so a mode read becomes 0x1C10; the request
    // therefore needs at least two bytes. Old replies are cleared first, and an empty result means
    // that the server didn't answer yet, as with a signal read that waits for its transfer.
    Bytes Send(const Bytes& b, std::uint8_t resource = ACC_RESOURCE) {
        fake.replies.clear();
        acc_server_message(this, static_cast<std::uint16_t>(resource << 8 | b[1]), b.data(),
                           static_cast<std::uint32_t>(b.size()));
        Pump();
        return fake.replies.empty() ? Bytes{} : fake.replies.back();
    }
    void Indication(std::uint16_t key, const Bytes& b) {
        acc_server_message(nullptr, key, b.data(), static_cast<std::uint32_t>(b.size()));
        Pump();
    }
    // The messages the interrupt handlers posted to the server.
    void Pump() {
        // Handling a message can post another, so this goes on until the queue is empty. The id is
        // copied and removed before the call, since a post during it may move the vector's
        // storage.
        while (!fake.posts.empty()) {
            const std::uint8_t id = fake.posts.front();
            fake.posts.erase(fake.posts.begin());
            const Bytes m = {0, id};
            acc_server_message(nullptr, static_cast<std::uint16_t>(ACC_RESOURCE << 8 | id), m.data(), 2);
        }
    }
    void RunTo(std::uint64_t until) {
        // A key with the top bit set is an OS timer and goes to the hook poll; the others are user
        // bytes of framework timers. Posts are delivered after each expiry, so a message is
        // handled before the next timer runs.
        sim_timers_run(fake.ticks, fake.due, until, [this](std::uint8_t key) {
            if (key & 0x80) acc_hook_poll();
            else acc_server_timer(key);
            Pump();
        });
    }
    void Run(std::uint64_t ticks) { RunTo(fake.ticks + ticks); }
    void Interrupt() {
        acc_detect_interrupt();
        Pump();
    }
    void Complete(std::uint8_t kind, std::uint8_t command, std::uint8_t status, Bytes data = {}) {
        // The transfer is marked closed before the server hears of it, because its handler often
        // starts the next one and sets the flag again. Clearing it afterwards would hide that new
        // transfer from Idle.
        fake.aci_open = false;
        AciCompletion c{1, kind, command, status, data.empty() ? nullptr : data.data(),
                        static_cast<std::uint8_t>(data.size())};
        acc_aci_completion(&c);
        Pump();
    }
    std::string LastAci() const { return fake.aci.empty() ? "" : fake.aci.back(); }
    // Plugs in a plain headset and waits for its identification.
    void PlainHeadset() {
        fake.device = Device::Plain;
        Interrupt();
        // The second look accepts the headset 98 ticks after the interrupt, and the power-up then
        // delays by 2 more, so the clock stands 100 ticks past the plugging when this returns.
        Run(98);
    }
    // Plugs in an ACI accessory: its wake-up attention starts 24 ticks on.
    void AciPlugged() {
        fake.device = Device::Aci;
        Interrupt();
        Run(24);
        // A failed assertion here leaves just this helper, not the test that called it, so later
        // failures in the same test may be consequences of this one.
        ASSERT_EQ(LastAci(), "A0");
    }
    // Runs its identification through to the first read of `lines`.
    void AciConfigured(std::uint8_t type, std::uint8_t variant, std::uint8_t lines) {
        // Answers each step as the server asks for it: wake-up attention, identification read, the
        // three configuration writes with commands 0, 1 and 5, then the input read. The order has
        // to match the server's, since a completion is told apart by its kind and command.
        AciPlugged();
        Complete(2, 0, 1);
        EXPECT_EQ(LastAci(), "V0:8");
        Complete(3, 0, 1, Frame(type, variant, 1));
        Complete(4, 0, 1);
        Complete(4, 1, 1);
        Complete(4, 5, 1);
        EXPECT_EQ(LastAci(), "F0:2A");
        Complete(5, 0, 1, {lines});
    }
    std::vector<Bytes> Ind() const {
        std::vector<Bytes> r;
        for (const auto& i : fake.ind) r.push_back(i.second);
        return r;
    }
    Fake fake;
    unsigned long asserts = 0;
};

// Nothing connected: type, variant and revision are 255, and the last byte, the number of signal
// blocks that follow, is 0. A headset's status has 2 there, followed by two blocks of 8 bytes.
const Bytes kNoneStatus = {0, ACC_STATUS_IND, 255, 255, 255, 0, 0, 0};

TEST_F(AccServer, ModeReadRightAfterStartAnswersTheStartUpValue) {
    Boot();
    EXPECT_EQ(Send({1, ACC_MODE_READ_REQ}), (Bytes{1, ACC_MODE_READ_RESP, 0x02, 0}));
    // The registration with the energy server is the one message it gets at start; the supply
    // message comes with the result of the first cycle.
    EXPECT_EQ(fake.energy, (std::vector<Bytes>{{0x82, 0x00, 1, 0}}));
    // A signal read while the first cycle is pending is busy at once.
    EXPECT_EQ(Send({7, ACC_SIGNAL_READ_REQ}), (Bytes{7, ACC_SIGNAL_READ_RESP, 3, 1, 1, 8, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(fake.aci.empty());
    // The first cycle 10 ticks on finds nothing.
    RunTo(9);
    EXPECT_TRUE(fake.ind.empty());
    RunTo(10);
    EXPECT_EQ(Ind(), (std::vector<Bytes>{kNoneStatus, {0, ACC_MODE_IND, 0, 0}}));
    EXPECT_EQ(fake.energy.back(), (Bytes{16, 0x19, 5, 0}));
}

// The same headset is reported as a headset or as a TTY depending on the stored user mode alone.
// Both cases go through the same two looks and the same power-up.
TEST_F(AccServer, APlainAccessoryIsAcceptedAfterTheSecondLook) {
    const struct {
        std::uint8_t user_mode;
        Bytes status;
        std::uint8_t mode;
    } cases[] = {
        {0, {0, ACC_STATUS_IND, 1, 0, 1, 0, 0, 2, 1, 8, 0x80, 0, 0, 0, 0, 0, 2, 8, 0, 0, 0, 0, 0, 0}, 0x10},
        {4, {0, ACC_STATUS_IND, 0, 16, 1, 0, 0, 0}, 0x04},
    };
    for (const auto& c : cases) {
        // Assigns in place, so `f` stays valid. The server's own state from the previous case is
        // reset by the construction and start inside Empty.
        fake = Fake{};
        fake.stored = true;
        fake.settings[1] = c.user_mode;
        Empty();
        fake.device = Device::Plain;
        Interrupt();
        const std::uint64_t plugged = fake.ticks;
        // The first look (24 ticks on) only schedules the second, 60 later.
        Run(97);
        EXPECT_TRUE(fake.ind.empty());
        EXPECT_TRUE(acc_server_view().second_look);
        Run(1);
        ASSERT_EQ(fake.ind.size(), 2u);
        // The plain power-up's 2-tick delay comes before the indications.
        EXPECT_EQ(fake.ind[0].first, plugged + 100);
        EXPECT_EQ(fake.ind[0].second, c.status);
        EXPECT_EQ(fake.ind[1].second, (Bytes{0, ACC_MODE_IND, c.mode, 0}));
        EXPECT_EQ(Kxp(0x0A, 0x0004), 1);  // plain-accessory enable
        EXPECT_EQ(Kxp(0x19, 0x0001), 1);
        EXPECT_TRUE(fake.due.count(0x80 | ACC_HOOK_POLL_TIMER));
        EXPECT_TRUE(fake.aci.empty());
        // This returns the stored setting, not the mode in force: with user mode 0 the answer is 0
        // while the reported mode is 0x10.
        EXPECT_EQ(Send({2, ACC_USER_MODE_READ_REQ}), (Bytes{2, ACC_USER_MODE_READ_RESP, c.user_mode, 0}));
    }
}

TEST_F(AccServer, TheHookButtonPressLongPressAndRelease) {
    Empty();
    PlainHeadset();
    fake.ind.clear();
    // The hook poll: phase 0, 40 ticks to phase 1 (the bias on), 2 ticks to
    // phase 2 (the reading; open, so the bias goes off and the poll starts
    // over 200 ticks on).
    const std::uint64_t t0 = fake.due.at(0x80 | ACC_HOOK_POLL_TIMER);
    RunTo(t0 + 40);
    EXPECT_EQ(acc_server_view().hook_phase, 2);
    EXPECT_EQ(Kxp(0x0A, 0x0002), 1);
    RunTo(t0 + 42);
    EXPECT_EQ(Kxp(0x0A, 0x0002), 0);
    EXPECT_EQ(fake.due.at(0x80 | ACC_HOOK_POLL_TIMER), t0 + 242);
    EXPECT_TRUE(fake.ind.empty());
    // Pressed: the next phase 2 reads it in range and runs the headset
    // interrupt; 10 ms later the button poll reports the press.
    fake.hook = 100;
    // The new round starts at t0 + 242, turns the bias on 40 ticks later at 282 and reads the
    // button at 284. At 5 ms a tick the 10 ms to the first button poll are 2 ticks, which gives
    // 286.
    RunTo(t0 + 285);
    EXPECT_TRUE(fake.ind.empty());
    RunTo(t0 + 286);
    ASSERT_EQ(fake.ind.size(), 2u);
    const std::uint64_t pressed = fake.ind[0].first;
    EXPECT_EQ(fake.ind[0].second, (Bytes{0, ACC_BUTTON_IND, 1, 0}));
    // The first word after the block header holds the signals that changed, the second their
    // state, high byte first. Here 0x8000 changed and is now active.
    EXPECT_EQ(fake.ind[1].second, (Bytes{0, ACC_SIGNAL_IND, 0, 1, 1, 8, 0x80, 0, 0x80, 0, 0, 0}));
    // Held: the press time (ms since the interrupt) reaches 2010 19 polls of
    // 100 ms later: the long press.
    RunTo(pressed + 379);
    EXPECT_EQ(fake.ind.size(), 2u);
    // 19 polls of 20 ticks each. The long press has its own signal, 0x0020, and is reported once
    // in addition to the press.
    RunTo(pressed + 380);
    ASSERT_EQ(fake.ind.size(), 4u);
    EXPECT_EQ(fake.ind[2].second, (Bytes{0, ACC_BUTTON_IND, 2, 0}));
    EXPECT_EQ(fake.ind[3].second, (Bytes{0, ACC_SIGNAL_IND, 0, 1, 1, 8, 0, 0x20, 0, 0x20, 0, 0}));
    // Released: no 0, the signal only.
    fake.hook = 800;
    // The button poll goes on every 20 ticks, so the release is noticed at 380 + 20. The changed
    // word is 0x8000 with state 0.
    RunTo(pressed + 400);
    ASSERT_EQ(fake.ind.size(), 5u);
    EXPECT_EQ(fake.ind[4].second, (Bytes{0, ACC_SIGNAL_IND, 0, 1, 1, 8, 0x80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Kxp(0x0A, 0x0002), 0);
    // A short press ends with 0.
    fake.ind.clear();
    fake.hook = 100;
    // Steps tick by tick to stop right at the press. A whole poll round takes 242 ticks and the
    // button poll 2 more, so 400 is enough, and the bound ends the loop if no press is ever
    // reported.
    for (int i = 0; i < 400 && fake.ind.empty(); ++i) Run(1);
    fake.hook = 800;
    Run(20);
    std::vector<std::uint8_t> buttons;
    for (const Bytes& b : Ind())
        if (b[1] == ACC_BUTTON_IND) buttons.push_back(b[2]);
    EXPECT_EQ(buttons, (std::vector<std::uint8_t>{1, 0}));
}

TEST_F(AccServer, RemovalOfAPlainHeadset) {
    Empty();
    PlainHeadset();
    fake.ind.clear();
    fake.energy.clear();
    fake.device = Device::None;
    Interrupt();
    // Removal is believed once the line has been open for 60 ticks after the interrupt, so nothing
    // may be reported on the 59th.
    Run(59);
    EXPECT_TRUE(fake.ind.empty());
    Run(1);
    EXPECT_EQ(Ind(), (std::vector<Bytes>{kNoneStatus, {0, ACC_MODE_IND, 0, 0}}));
    EXPECT_EQ(fake.energy, (std::vector<Bytes>{{16, 0x19, 5, 0}}));
    // Removal also undoes the power-up: the plain-accessory enable goes off and the hook poll
    // stops, so no button can be reported with nothing connected.
    EXPECT_EQ(Kxp(0x0A, 0x0004), 0);
    EXPECT_FALSE(fake.due.count(0x80 | ACC_HOOK_POLL_TIMER));
}

TEST_F(AccServer, AnAciHeadsetIsConfiguredToItsMode) {
    Empty();
    AciConfigured(1, 1, 0x01);
    // The whole exchange in order. Nothing may be indicated before the last read, because the
    // status carries the signal states that this read delivers.
    EXPECT_EQ(fake.aci, (std::vector<std::string>{"A0", "V0:8", "W0:2B:00", "W1:27:FE", "W5:23:83", "F0:2A"}));
    // The supply goes on before the accessory is identified. The message is the counterpart of 16
    // with load 0, which is sent when nothing is connected.
    EXPECT_EQ(fake.energy.front(), (Bytes{17, 0x19, 5, 100}));
    EXPECT_EQ(Ind(), (std::vector<Bytes>{
                         {0, ACC_STATUS_IND, 1, 1, 1, 0, 0, 2, 1, 8, 0x80, 0, 0, 0, 0, 0, 2, 8, 0, 0, 0, 0, 0, 0},
                         {0, ACC_MODE_IND, 0x11, 0}}));
    const AccServerView v = acc_server_view();
    EXPECT_TRUE(v.aci_mode);
    EXPECT_FALSE(v.detect_pending);
    EXPECT_FALSE(v.aci_busy);
    // Each transfer takes the sleep and nesting counters and must give them back when it ends, on
    // failure as well as on success.
    EXPECT_EQ(fake.held, 0);
    EXPECT_EQ(Send({3, ACC_STATUS_READ_REQ}),
              (Bytes{3, ACC_STATUS_READ_RESP, 1, 1, 1, 0, 0, 2, 1, 8, 0x80, 0, 0, 0, 0, 0, 2, 8, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Send({4, ACC_MODE_READ_REQ}), (Bytes{4, ACC_MODE_READ_RESP, 0x11, 0}));
}

TEST_F(AccServer, BadIdentificationFramesAreRetriedThenRestartedThenUnidentified) {
    // The second and third frames have a check byte that fits their own contents, so it is the
    // named field that gets them refused. It is the complement of the XOR of the bytes before it:
    // 0x80, 2, 0x04 and 0x21 give 0xA7, hence 0x58. The third claims 6 bytes where 3 follow.
    const struct {
        const char* name;
        Bytes frame;
    } cases[] = {
        {"wrong check byte", {0x81, 2, 0x04, 0x21, 0x00}},
        {"first byte not 0x81", {0x80, 2, 0x04, 0x21, static_cast<std::uint8_t>(~(0x80 ^ 2 ^ 0x04 ^ 0x21))}},
        {"length byte past the bytes", {0x81, 6, 0x04, 0x21, static_cast<std::uint8_t>(~(0x81 ^ 6 ^ 0x04 ^ 0x21))}},
        {"too short", {0x81, 2}},
    };
    for (const auto& c : cases) {
        fake = Fake{};
        Empty();
        AciPlugged();
        unsigned reads = 0;
        // Feeds the bad frame whenever the wake-up attention is open and otherwise lets a tick
        // pass, so the retry and restart delays needn't be known here. The limit of 40 reads ends
        // the loop if the server never gives up.
        while (acc_server_view().mode != ACC_MODE_UNIDENTIFIED && reads < 40) {
            if (LastAci() == "A0" && fake.aci_open) {
                Complete(2, 0, 1);
                ASSERT_EQ(LastAci(), "V0:8") << c.name;
                Complete(3, 0, 1, c.frame);
                ++reads;
            } else {
                Run(1);
            }
        }
        // 1 + 3 retries, in the first detection and in each of 3 restarts.
        EXPECT_EQ(reads, 16u) << c.name;
        // The attempts in between must stay silent: one status and one mode indication for all 16
        // reads.
        EXPECT_EQ(Ind(), (std::vector<Bytes>{{0, ACC_STATUS_IND, 253, 253, 253, 0, 0, 0},
                                             {0, ACC_MODE_IND, ACC_MODE_UNIDENTIFIED, 0}}))
            << c.name;
        EXPECT_EQ(fake.held, 0) << c.name;
    }
}

TEST_F(AccServer, AnUnknownTypeIsUnidentifiedAtOnce) {
    Empty();
    AciPlugged();
    Complete(2, 0, 1);
    // The frame itself is good, with the word 0x2401, so reading it again would bring nothing new.
    // That is why the retry count stays at 0, unlike with a damaged frame.
    Complete(3, 0, 1, Frame(9, 0, 1));
    EXPECT_EQ(acc_server_view().mode, ACC_MODE_UNIDENTIFIED);
    EXPECT_EQ(acc_server_view().type, 253);
    EXPECT_EQ(acc_server_view().retries, 0);
    EXPECT_EQ(Ind(), (std::vector<Bytes>{{0, ACC_STATUS_IND, 253, 253, 253, 0, 0, 0}, {0, ACC_MODE_IND, 1, 0}}));
}

TEST_F(AccServer, SignalReadAndRemovalWhileItIsPending) {
    Empty();
    AciConfigured(1, 1, 0x01);
    fake.aci.clear();
    // A read: attention 3, then the input read; the answer follows it.
    EXPECT_TRUE(Send({5, ACC_SIGNAL_READ_REQ}).empty());
    EXPECT_EQ(LastAci(), "A3");
    // The requester is kept because its answer comes after the handler has returned. The refused
    // second request is answered at once and not kept, so it can't displace the first.
    EXPECT_EQ(fake.kept, 1);
    // A second one meanwhile is busy with its own transaction id.
    EXPECT_EQ(Send({6, ACC_SIGNAL_READ_REQ}), (Bytes{6, ACC_SIGNAL_READ_RESP, 3, 1, 1, 8, 0, 0, 0, 0, 0, 0}));
    Complete(2, 3, 1);
    EXPECT_EQ(LastAci(), "F3:2A");
    // Drops the busy answer to request 6, so that the one reply counted next is the late answer to
    // request 5.
    fake.replies.clear();
    Complete(5, 3, 1, {0x00});  // line 1 low: the button pressed (active low)
    ASSERT_EQ(fake.replies.size(), 1u);
    EXPECT_EQ(fake.replies[0], (Bytes{5, ACC_SIGNAL_READ_RESP, 0, 1, 1, 8, 0x80, 0, 0x80, 0, 0, 0}));
    EXPECT_EQ(fake.kept, 0);
    // Another read, and the accessory goes away before it answers: no
    // answer to the attention, the line open, removal 60 ticks on.
    EXPECT_TRUE(Send({8, ACC_SIGNAL_READ_REQ}).empty());
    fake.device = Device::None;
    // The transfer is still open, so this interrupt posts no evaluation. The removal is found
    // through the unanswered attention completed below.
    Interrupt();
    fake.replies.clear();
    Complete(2, 3, ACI_STATUS_NO_ANSWER);
    Run(60);
    ASSERT_EQ(fake.replies.size(), 1u);
    // The pending read must be answered even though the accessory is gone, here with status 2 and
    // its own transaction id. Otherwise the client would wait forever and the reference would
    // never be released.
    EXPECT_EQ(fake.replies[0], (Bytes{8, ACC_SIGNAL_READ_RESP, 2, 1, 1, 8, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fake.kept, 0);
    EXPECT_EQ(acc_server_view().type, 255);
}

TEST_F(AccServer, ATimedOutTransferIsAbortedAndRetried) {
    Empty();
    AciConfigured(1, 1, 0x01);
    fake.aci.clear();
    EXPECT_TRUE(Send({5, ACC_SIGNAL_READ_REQ}).empty());
    Run(57);
    EXPECT_EQ(fake.aci, (std::vector<std::string>{"A3"}));
    // 58 ticks, then the 15-tick delay before the retry.
    Run(1);
    // The 15 ticks pass inside the timer call through the delay port, so the abort and the retry
    // both show up after a single tick of Run.
    EXPECT_EQ(fake.aci, (std::vector<std::string>{"A3", "abort", "A3"}));
    EXPECT_EQ(acc_server_view().retries, 1);
    EXPECT_EQ(fake.held, 1);  // the retry holds the counters again
}

// The cable is announced by the link layer and not by the detection line, so no interrupt is
// raised here. The last byte of a medium 27 indication is 1 for connected and 4 for disconnected.
TEST_F(AccServer, TheDataCable) {
    Empty();
    // The link layer's indication twice: the indications once.
    for (int i = 0; i < 2; ++i) Indication(0xD70B, {0, 0x0B, 27, 0, 1});
    EXPECT_EQ(Ind(), (std::vector<Bytes>{{0, ACC_STATUS_IND, 3, 1, 1, 0, 0, 0}, {0, ACC_MODE_IND, 0x08, 0}}));
    // Its signal read carries the mask 0x0600.
    EXPECT_TRUE(Send({5, ACC_SIGNAL_READ_REQ}).empty());
    Complete(2, 3, 1);
    // Both lines are high, so the answer lists the two signals of the mask with a state word of 0.
    Complete(5, 3, 1, {0x03});
    ASSERT_FALSE(fake.replies.empty());
    EXPECT_EQ(fake.replies.back(), (Bytes{5, ACC_SIGNAL_READ_RESP, 0, 1, 1, 8, 0x06, 0x00, 0, 0, 0, 0}));
    // The vibra stays off while it is connected.
    EXPECT_EQ(Send({6, ACC_VIBRA_CTRL_REQ, 1}), (Bytes{6, ACC_VIBRA_CTRL_RESP, 0, 0}));
    // The answer reports success although the driver was never called, so a client can't tell from
    // it whether the vibra runs.
    EXPECT_TRUE(fake.vibra.empty());
    // Disconnected: back to nothing, once.
    fake.ind.clear();
    for (int i = 0; i < 2; ++i) Indication(0xD70B, {0, 0x0B, 27, 0, 4});
    EXPECT_EQ(Ind(), (std::vector<Bytes>{kNoneStatus, {0, ACC_MODE_IND, 0, 0}}));
    // Medium 20 sets the data-link flag.
    Indication(0xD70B, {0, 0x0B, 20, 0, 7});
    EXPECT_EQ(acc_server_view().data_link, 1);
    Indication(0xD70B, {0, 0x0B, 20, 0, 6});
    EXPECT_EQ(acc_server_view().data_link, 0);
}

TEST_F(AccServer, TheVibraLevelTable) {
    // The pairs sit on both sides of the steps, such as 6 and 7 or 93 and 94. Above 100 the level
    // isn't clamped to the top but goes to 8, the same as for 51.
    const std::pair<int, int> cases[] = {{0, 0},   {6, 0},   {7, 1},   {12, 1},  {13, 2},  {25, 3},
                                         {26, 4},  {43, 6},  {44, 7},  {50, 7},  {51, 8},  {75, 11},
                                         {76, 12}, {93, 14}, {94, 15}, {100, 15}, {101, 8}, {255, 8}};
    for (const auto& [intensity, level] : cases)
        EXPECT_EQ(acc_vibra_level(static_cast<std::uint8_t>(intensity)), level) << intensity;
}

TEST_F(AccServer, VibraSwitchOnIsSuppressedWhereTheUnitMustNotShake) {
    Empty();
    EXPECT_EQ(Send({1, ACC_VIBRA_INTENSITY_SET_REQ, 50}), (Bytes{1, ACC_VIBRA_INTENSITY_SET_RESP, 0, 0}));
    EXPECT_EQ(fake.settings[0], 50);
    EXPECT_EQ(Send({2, ACC_VIBRA_CTRL_REQ, 1}), (Bytes{2, ACC_VIBRA_CTRL_RESP, 0, 0}));
    EXPECT_EQ(fake.vibra, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{1, 7}}));
    // Switching on registers a load of 100 with code 33. Switching off sends code 32 with load 0,
    // so the energy server's account stays balanced.
    EXPECT_EQ(fake.energy.back(), (Bytes{33, 0x19, 2, 100}));
    // Each condition is set, tried and cleared again, so that a case isn't suppressed by the one
    // before it. For the energy condition the last byte decides: 1 suppresses and 2 allows.
    const struct {
        const char* name;
        std::uint16_t on_key, off_key;
        Bytes on, off;
    } cases[] = {
        {"call active", 0x0103, 0x0104, {0, 0x03}, {0, 0x04}},
        {"energy condition", 0x1721, 0x1721, {0, 0x21, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {0, 0x21, 0, 1, 0, 0, 0, 0, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        Indication(c.on_key, c.on);
        fake.vibra.clear();
        fake.energy.clear();
        EXPECT_EQ(Send({3, ACC_VIBRA_CTRL_REQ, 1}), (Bytes{3, ACC_VIBRA_CTRL_RESP, 0, 0})) << c.name;
        EXPECT_TRUE(fake.vibra.empty()) << c.name;
        EXPECT_TRUE(fake.energy.empty()) << c.name;
        // Switching off always reaches the driver.
        EXPECT_EQ(Send({4, ACC_VIBRA_CTRL_REQ, 0}), (Bytes{4, ACC_VIBRA_CTRL_RESP, 0, 0})) << c.name;
        // The level is still sent with state 0. It stays 7, from the intensity of 50 set at the
        // start.
        EXPECT_EQ(fake.vibra, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, 7}})) << c.name;
        EXPECT_EQ(fake.energy, (std::vector<Bytes>{{32, 0x19, 2, 0}})) << c.name;
        Indication(c.off_key, c.off);
    }
    // A GPRS context on an active data link.
    Indication(0x310A, {0, 0x0A});
    Indication(0xD70B, {0, 0x0B, 20, 0, 7});
    fake.vibra.clear();
    Send({5, ACC_VIBRA_CTRL_REQ, 1});
    EXPECT_TRUE(fake.vibra.empty());
    // The data link is still active, so ending the context is enough to allow the vibra again: it
    // takes both conditions together to suppress it.
    Indication(0x310D, {0, 0x0D});
    Send({5, ACC_VIBRA_CTRL_REQ, 1});
    EXPECT_EQ(fake.vibra.size(), 1u);
}

TEST_F(AccServer, ForcedModes) {
    Empty();
    PlainHeadset();
    fake.ind.clear();
    // The loopset while a headset is connected: stored, nothing else.
    EXPECT_EQ(Send({1, ACC_FORCE_MODE_REQ, 1}), (Bytes{1, ACC_FORCE_MODE_RESP, 0, 0}));
    // The user mode is stored even though it can't take effect now, so a later read of the
    // settings finds 1 while the mode in force stays 0x10.
    EXPECT_EQ(fake.settings[1], 1);
    EXPECT_TRUE(fake.ind.empty());
    EXPECT_EQ(acc_server_view().mode, 0x10);
    // The TTY with a plain headset: identity 0/16, mode 0x04.
    EXPECT_EQ(Send({2, ACC_FORCE_MODE_REQ, 4}), (Bytes{2, ACC_FORCE_MODE_RESP, 0, 0}));
    EXPECT_EQ(Ind(), (std::vector<Bytes>{{0, ACC_STATUS_IND, 0, 16, 1, 0, 0, 0}, {0, ACC_MODE_IND, 0x04, 0}}));
    // And back to the headset.
    fake.ind.clear();
    EXPECT_EQ(Send({3, ACC_FORCE_MODE_REQ, 0}), (Bytes{3, ACC_FORCE_MODE_RESP, 0, 0}));
    // Returning to user mode 0 brings back the headset's full status with both signal blocks; the
    // TTY status has none.
    EXPECT_EQ(Ind(), (std::vector<Bytes>{
                         {0, ACC_STATUS_IND, 1, 0, 1, 0, 0, 2, 1, 8, 0x80, 0, 0, 0, 0, 0, 2, 8, 0, 0, 0, 0, 0, 0},
                         {0, ACC_MODE_IND, 0x10, 0}}));
}

TEST_F(AccServer, RequestsWithoutTheirAccessory) {
    Empty();
    PlainHeadset();
    // These requests need a car kit, and a plain headset is connected. Each is refused with status
    // 1 at once, and no ACI transfer may be started for an accessory that has no such interface.
    const struct {
        Bytes request, answer;
    } cases[] = {
        {{1, ACC_CARKIT_OUTPUT_SET_REQ, 1}, {1, ACC_CARKIT_OUTPUT_SET_RESP, 1, 0}},
        {{1, ACC_CARKIT_AUDIO_SET_REQ, 2}, {1, ACC_CARKIT_AUDIO_SET_RESP, 1, 0}},
        {{1, ACC_CARKIT_INPUT_READ_REQ}, {1, ACC_CARKIT_INPUT_READ_RESP, 1, 1}},
        {{1, ACC_CARKIT_QUERY_REQ}, {1, ACC_CARKIT_QUERY_RESP, 1, 0}},
        {{1, ACC_CARKIT_INFO_REQ}, {1, ACC_CARKIT_INFO_RESP, 1, 1, 1, 0, 0, 0}},
        {{1, ACC_CARKIT_NAME_READ_REQ}, {1, ACC_CARKIT_NAME_READ_RESP, 1, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(Send(c.request), c.answer) << int(c.request[1]);
    EXPECT_TRUE(fake.aci.empty());
    // A signal write with no accessory at all answers 2 without a transfer.
    fake.device = Device::None;
    Interrupt();
    Run(60);
    // Asks for signal 0x1000 to be set. Status 2 says that nothing is connected, which differs
    // from the status 1 of a refused request above.
    EXPECT_EQ(Send({2, ACC_SIGNAL_WRITE_REQ, 0, 1, 1, 8, 0x10, 0, 0x10, 0}), (Bytes{2, ACC_SIGNAL_WRITE_RESP, 2, 0}));
    EXPECT_TRUE(fake.aci.empty());
    EXPECT_EQ(fake.kept, 0);
}

TEST_F(AccServer, TheCarKit) {
    Empty();
    // Its inputs (lines 5 to 7, active-low) all low: every input signal
    // active, the idle switch 0x0800 among them, so not idle.
    AciConfigured(2, 1, 0x00);
    EXPECT_EQ(acc_server_view().mode, ACC_MODE_CARKIT);
    // The input line of 0x2000 low: status bit 0x02.
    EXPECT_EQ(Ind().back(), (Bytes{0, ACC_CARKIT_STATUS_IND, 0x22, 0}));
    // The 20 is the length of the block, counted from the 0 before it: those two bytes, 17 bytes
    // of text padded with spaces, and the closing zero.
    Bytes name = {1, ACC_CARKIT_NAME_READ_RESP, 0, 1, 0, 20};
    const char text[] = "JRT7 Box         ";
    // Stops before the array's own terminator; the zero is added explicitly after it.
    name.insert(name.end(), text, text + 17);
    name.push_back(0);
    EXPECT_EQ(Send({1, ACC_CARKIT_NAME_READ_REQ}), name);
    EXPECT_EQ(Send({1, ACC_CARKIT_QUERY_REQ}), (Bytes{1, ACC_CARKIT_QUERY_RESP, 0, 0}));
    EXPECT_EQ(Send({1, ACC_CARKIT_INPUT_READ_REQ}), (Bytes{1, ACC_CARKIT_INPUT_READ_RESP, 0, 1}));
    fake.aci.clear();
    EXPECT_EQ(Send({2, ACC_CARKIT_OUTPUT_SET_REQ, 1}), (Bytes{2, ACC_CARKIT_OUTPUT_SET_RESP, 0, 0}));
    // The answer is given as soon as the write has been started, without waiting for the
    // accessory. The open attention 4 is what keeps the ACI busy for the next request.
    EXPECT_EQ(fake.aci, (std::vector<std::string>{"A4"}));
    // While the ACI is busy the next change waits as outputs pending.
    EXPECT_EQ(Send({3, ACC_CARKIT_AUDIO_SET_REQ, 0}), (Bytes{3, ACC_CARKIT_AUDIO_SET_RESP, 0, 0}));
    EXPECT_EQ(fake.aci.size(), 1u);
    // Values outside the requests' ranges: logged, status 1, nothing sent.
    EXPECT_EQ(Send({4, ACC_CARKIT_OUTPUT_SET_REQ, 3}), (Bytes{4, ACC_CARKIT_OUTPUT_SET_RESP, 1, 0}));
    EXPECT_EQ(Send({4, ACC_CARKIT_AUDIO_SET_REQ, 3}), (Bytes{4, ACC_CARKIT_AUDIO_SET_RESP, 1, 0}));
    EXPECT_EQ(host::assert_report_count(), asserts + 2);
    EXPECT_EQ(fake.aci.size(), 1u);
}

TEST_F(AccServer, TheDataCablesModeComesWithTheLinkLayersAnswer) {
    Empty();
    AciConfigured(3, 0, 0x00);
    // The first read: the status, no mode indication; the link layer told.
    EXPECT_EQ(acc_server_view().mode, ACC_MODE_DATA_CABLE);
    // The mode is already set inside the server but isn't announced, because the link layer has to
    // answer first. The same mode then goes out with that answer, after the status.
    for (const Bytes& b : Ind()) EXPECT_NE(b[1], ACC_MODE_IND);
    EXPECT_EQ(fake.media, (std::vector<Bytes>{{1, 0x12, 4, 0}}));
    fake.ind.clear();
    Indication(0xD713, {1, 0x13, 0, 0, 0});
    ASSERT_EQ(fake.ind.size(), 2u);
    EXPECT_EQ(fake.ind[1].second, (Bytes{0, ACC_MODE_IND, 0x08, 0}));
    EXPECT_EQ(Kxp(0x0C, 0x0008), 1);
    EXPECT_EQ(Kxp(0x16, 0x4000), 0);
    // Removed: the release message.
    fake.device = Device::None;
    Interrupt();
    Run(60);
    // The link layer was told of the cable when it was identified, so it must also hear of the
    // removal.
    EXPECT_EQ(fake.media.back(), (Bytes{2, 0x05, 4, 0}));
    EXPECT_EQ(acc_server_view().type, 255);
}

TEST_F(AccServer, TheAccessoryInterruptWhileTheAciIsBusyOnlyUnmasks) {
    Empty();
    AciPlugged();  // the wake-up attention is open
    EXPECT_TRUE(acc_server_view().aci_busy);
    // Cleared by hand, so that a handler that masked the interrupt during a transfer would show up
    // as a 1 below.
    KxpWrite(0x16, 0x2000, 0);
    // Called directly and not through Interrupt, which would deliver the post before it could be
    // looked at.
    acc_detect_interrupt();
    EXPECT_TRUE(fake.posts.empty());
    EXPECT_EQ(Kxp(0x16, 0x2000), 0);
    EXPECT_EQ(Kxp(0x15, 0x2000), 1);
    // Idle (unplugged, the attention unanswered): it masks and posts the
    // evaluation, which unmasks.
    fake.device = Device::None;
    Complete(2, 0, ACI_STATUS_NO_ANSWER);
    EXPECT_FALSE(acc_server_view().aci_busy);
    acc_detect_interrupt();
    EXPECT_EQ(fake.posts, (std::vector<std::uint8_t>{ACC_DETECT_INT_IND}));
    // The interrupt stays masked from the handler until the server has evaluated the line, so a
    // bouncing contact can't fill the queue with posts.
    EXPECT_EQ(Kxp(0x16, 0x2000), 1);
    Pump();
    EXPECT_EQ(Kxp(0x16, 0x2000), 0);
}

TEST_F(AccServer, TypeFiveNeverReportsTheButtonSignalInAChange) {
    Empty();
    // Type 5 variant 0: line 1 button (0x8000), line 2 presence (0x0080),
    // line 3 hands-free key (0x0040), all inputs, active-low.
    AciConfigured(5, 0, 0x07);
    fake.ind.clear();
    // A change read: attention 6 after an interrupt, status, inputs.
    fake.aci.clear();
    Interrupt();
    EXPECT_EQ(LastAci(), "A6");
    Complete(2, 6, 1);
    EXPECT_EQ(LastAci(), "F10:22");
    Complete(5, 10, 1, {0x80});
    EXPECT_EQ(LastAci(), "F6:2A");
    // The button line and the hands-free key line low (both active).
    Complete(5, 6, 1, {0x02});
    EXPECT_EQ(Ind(), (std::vector<Bytes>{{0, ACC_SIGNAL_IND, 0, 1, 1, 8, 0x00, 0x40, 0x00, 0x40, 0, 0}}));
}

TEST_F(AccServer, ValuesThatOnlyABrokenRequestCarriesAreLoggedAndAnswered) {
    Empty();
    PlainHeadset();
    // The snapshot lets the end of the test show that none of the refused values reached the
    // settings or the mode.
    const AccServerView before = acc_server_view();
    const struct {
        Bytes request, answer;
    } cases[] = {
        {{1, ACC_FORCE_MODE_REQ, 7}, {1, ACC_FORCE_MODE_RESP, 0, 0}},
        {{1, ACC_DETECTION_CTRL_REQ, 5}, {1, ACC_DETECTION_CTRL_RESP, 0, 0}},
        {{1, ACC_VIBRA_INTENSITY_SET_REQ, 101}, {1, ACC_VIBRA_INTENSITY_SET_RESP, 0, 0}},
        {{1, ACC_SIGNAL_WRITE_REQ, 0, 2, 1, 8, 0x10, 0, 0x10, 0}, {1, ACC_SIGNAL_WRITE_RESP, 1, 0}},
        {{1, ACC_VIBRA_CTRL_REQ, 9}, {1, ACC_VIBRA_CTRL_RESP, 0, 0}},
    };
    unsigned n = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Send(c.request), c.answer) << int(c.request[1]);
        // Exactly one report per request; the running count also catches a request that logs
        // twice. The signal write is answered with status 1 and the others with 0, though none of
        // the values is applied.
        EXPECT_EQ(host::assert_report_count(), asserts + ++n) << int(c.request[1]);
    }
    const AccServerView after = acc_server_view();
    EXPECT_EQ(std::memcmp(before.settings, after.settings, ACC_SETTINGS_SIZE), 0);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.suspended, false);
    EXPECT_TRUE(fake.aci.empty());
    EXPECT_TRUE(fake.vibra.empty());
    // Requests shorter than their fields are not identified.
    EXPECT_EQ(Send({9, ACC_FORCE_MODE_REQ}), (Bytes{9, 0xF0, 1, ACC_FORCE_MODE_REQ, 0, 0, 0, 0}));
    EXPECT_EQ(Send({9, ACC_SIGNAL_WRITE_REQ, 0}), (Bytes{9, 0xF0, 1, ACC_SIGNAL_WRITE_REQ, 0, 0, 0, 0}));
}

TEST_F(AccServer, DetectionSuspendedAndResumed) {
    Empty();
    PlainHeadset();
    EXPECT_EQ(Send({1, ACC_DETECTION_CTRL_REQ, 1}), (Bytes{1, ACC_DETECTION_CTRL_RESP, 0, 0}));
    EXPECT_TRUE(acc_server_view().suspended);
    EXPECT_FALSE(fake.due.count(0x80 | ACC_HOOK_POLL_TIMER));
    // While suspended the detection interrupt stays masked and the hook poll is stopped, so
    // neither a plug nor a button is noticed.
    EXPECT_EQ(Kxp(0x16, 0x2000), 1);
    EXPECT_EQ(Send({2, ACC_DETECTION_CTRL_REQ, 0}), (Bytes{2, ACC_DETECTION_CTRL_RESP, 0, 0}));
    EXPECT_FALSE(acc_server_view().suspended);
    EXPECT_TRUE(fake.due.count(0x80 | ACC_HOOK_POLL_TIMER));
    EXPECT_EQ(Kxp(0x16, 0x2000), 0);
    // Resuming starts a new detection by itself, since something may have been plugged or pulled
    // while the interrupt was masked.
    EXPECT_TRUE(acc_server_view().detect_pending);
}

TEST_F(AccServer, CommonMessages) {
    Boot();
    Bytes version = {4, 0xF0, 3, 0, 23, 3, 3, 2, 5};
    const char banner[] = "R740 accessory server";
    // Using the size of the array includes the terminating zero, which is part of the answer.
    version.insert(version.end(), banner, banner + sizeof banner);
    EXPECT_EQ(Send({4, 0xF0, 2}), version);
    EXPECT_EQ(Send({4, 0xF0, 0x12}), (Bytes{4, 0xF0, 0x13, 0, 25, 0, 0, 0}));
    // Sub-type 1 is the server's own form for a message it doesn't know, and receiving it brings
    // no answer. For an unknown sub-type the answer also names that sub-type, as the 9 below.
    EXPECT_TRUE(Send({4, 0xF0, 1}).empty());
    EXPECT_EQ(Send({4, 0xF0, 9}), (Bytes{4, 0xF0, 1, 0xF0, 0, 9, 0, 0}));
    EXPECT_EQ(Send({4, 0x77}), (Bytes{4, 0xF0, 1, 0x77, 0, 0, 0, 0}));
}

TEST_F(AccServer, SettingsReloadAfterAReset) {
    fake.stored = true;
    fake.settings[0] = 70;
    Boot();
    EXPECT_EQ(acc_server_view().settings[0], 70);
    // Changes the stored record behind the server's back. Its copy stays at 70 until an indication
    // for settings group 3 makes it read again; group 4 leaves it alone.
    fake.settings[0] = 20;
    Indication(0x4309, {0, 0x09, 4, 0});
    EXPECT_EQ(acc_server_view().settings[0], 70);
    Indication(0x4309, {0, 0x09, 3, 0});
    EXPECT_EQ(acc_server_view().settings[0], 20);
    // Unreadable: the defaults.
    fake.stored = false;
    Indication(0x4309, {0, 0x09, 3, 0});
    // The stored value is still 20 and the server last held 20, so 40 can come from nowhere but
    // the defaults.
    EXPECT_EQ(acc_server_view().settings[0], 40);
}

TEST(AccAciLibrary, TheInterfaceIsSetUpAndAnAbortWithNothingOpenStaysIdle) {
    acc_aci_init();
    EXPECT_EQ(hw_fiq_handler_register(HW_ACI_FIQ_SLOT, hw_aci_fiq, HW_ACI_FIQ_SOURCE), hw_aci_fiq);
    acc_aci_abort();
    EXPECT_TRUE(acc_aci_idle());
    // The block is the test's own and there is no open transfer for it to end, so taking it must
    // leave the library idle.
    AciCompletion other{1, ACI_CLASS_WRITE, 2, 1, nullptr, 0};
    acc_aci_taken(&other);
    EXPECT_TRUE(acc_aci_idle());
}

}  // namespace
