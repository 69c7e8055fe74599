// The device control natives against a Java server of the test's own (the
// request machinery's table): a probe class in the place of
// com.velto.mid.ui.DeviceControl calls the natives directly. Requests the
// table refuses come back as "call again" (5) with the bytes the native
// built; the answers and indications the natives subscribe to are handed
// to their handlers as the Java server would, with payloads made here,
// among them answers that lie about their lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device_natives.h"
#include "java_api_ops.h"
#include "kmf_msg.h"
#include "ui_natives_support.h"

namespace device_natives_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each number reaches one native with fixed arguments; a number outside 0 to 9, such as the tests'
// 10, falls to the flash request. The class carries the system class's name so that its native
// declarations bind to the natives under test.
const char* const kProbe = R"(
package com.velto.mid.ui;

public class DeviceControl {
    public static int run(int n) {
        switch (n) {
        case 0: return lightStart(1, 50);
        case 1: return lightStart(0, 5);
        case 2: return lightStart(0, 0);
        case 3: return vibraRequest(0);
        case 4: return vibraRequest(1);
        case 5: return vibraSetIntensity(50);
        case 6: return readUPFVibraState();
        case 7: return readChargingState();
        case 8: return readAccessoryMode();
        case 9: return readCallState();
        default: return lightFlashRequest(0);
        }
    }
    private static native int vibraRequest(int on);
    private static native int vibraSetIntensity(int intensity);
    private static native int lightStart(int num, int level);
    private static native int lightFlashRequest(int on);
    private static native int readChargingState();
    private static native int readAccessoryMode();
    private static native int readCallState();
    private static native int readUPFVibraState();
}
)";

// ---- The test's Java server ----

struct Sent {
    // Receiver of the request; the tests expect 0x3A for the lights, 0x1C for the accessory
    // server, 0x17 for the charger, 0x39 for the profile and 0x01 for calls.
    std::uint8_t resource;
    // How the native sent it: 2 for a request that waits for no answer, 0 for one that does.
    int keep;
    Bytes bytes;  // after the transaction byte
};
struct Server {
    bool accept = false;  // requests awaiting an answer are refused (5) unless set
    // Application state reported to the natives: 2 is the foreground, and the light test uses 1
    // for the background.
    int state = 2;
    bool suite_flag = false;
    int engine_byte = -1;  // -1: the settings record cannot be read
    std::vector<Sent> sent;
    std::vector<std::uint16_t> subscribed;
    // Handlers the natives passed in, kept so that a test can call them later. Light indications
    // have a slot of their own.
    JavaApiCallback answer = nullptr, indication = nullptr, light_indication = nullptr, app_state = nullptr;
};
Server g;

// Takes over the message: its bytes are copied first and then it is freed. The copy starts at m +
// 1, leaving out the transaction byte, which the tests do not compare.
bool Send(JavaApiCallback callback, void*, int keep, std::uint8_t resource, std::uint8_t* m) {
    g.sent.push_back({resource, keep, Bytes(m + 1, m + kmf_payload_available(m))});
    // A request without a callback must not wipe out the handler an earlier read supplied.
    if (callback) g.answer = callback;
    CM_KMFMes_Free(m);
    // A request sent without waiting went out; one awaiting its answer is
    // refused (no thread waits in these runs).
    return keep == 2;
}
// Answers at once with the state the test chose, so no probe blocks here.
bool StateWait(JavaApiCallback callback, void*, int* state) {
    g.app_state = callback;
    *state = g.state;
    return true;
}
bool Subscribe(JavaApiCallback callback, void*, std::uint8_t resource, std::uint8_t id) {
    // Resource in the high byte and message id in the low one: 0x3A and 0x07 make 0x3A07.
    const auto key = static_cast<std::uint16_t>(resource << 8 | id);
    g.subscribed.push_back(key);
    // Kept apart so that it does not overwrite the device handler. The other subscriptions share
    // one slot where the last wins, which relies on the natives using one handler for them.
    if (key == 0x3A07) g.light_indication = callback;
    else g.indication = callback;
    return true;
}
void RemovePending(std::uint32_t) {}
bool SuiteFlag() { return g.suite_flag; }
// Fails while engine_byte is negative, which lets a test tell an unreadable record from a stored
// 0.
bool EngineSetting(int, std::uint8_t* out) {
    if (g.engine_byte < 0) return false;
    *out = static_cast<std::uint8_t>(g.engine_byte);
    return true;
}
// Filled by position, so the order must follow the members of JavaApiOps.
const eldric_ui::JavaApiOps kOps = {Send, StateWait, Subscribe, RemovePending, SuiteFlag, EngineSetting};

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<std::uint8_t> ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The Java compiler runs once per test process, on the first call. A failed compile leaves the
// bytes empty, which each test checks before it goes on.
const std::vector<std::uint8_t>& ProbeClass() {
    static const std::vector<std::uint8_t> bytes = [] {
        const std::string classes = ui_test::CompileJava({{"com/velto/mid/ui/DeviceControl", kProbe}});
        return classes.empty() ? std::vector<std::uint8_t>()
                               : ReadHost(std::filesystem::path(classes) / "com/velto/mid/ui/DeviceControl.class");
    }();
    return bytes;
}

// Runs the probe's static method in a fresh RunStatic call and returns its int. The natives' state
// and g carry over between calls; the tests build sequences on that.
int Probe(int n) {
    ui_test::RunOptions options;
    options.args = {static_cast<std::uint32_t>(n)};
    // The entry holds a pointer into the static vector of ProbeClass, which stays valid for the
    // whole run.
    options.system_classes = {
        {"com/velto/mid/ui/DeviceControl", ProbeClass().data(), static_cast<std::uint32_t>(ProbeClass().size())}};
    const ui_test::JavaRun r = ui_test::RunStatic("", "com/velto/mid/ui/DeviceControl", "run", "(I)I", options);
    // A run that ends early is reported with its number, but the value is still returned, so the
    // caller's own expectation may fail as well.
    EXPECT_TRUE(r.finished()) << "case " << n << ": " << r;
    return r.value;
}

// A message as the Java server hands it to a handler: a KMF payload.
void Deliver(JavaApiCallback handler, std::uint16_t key, const Bytes& payload) {
    // In a helper this assertion leaves only Deliver; the test itself goes on. It fails when no
    // native has passed in a handler yet.
    ASSERT_NE(handler, nullptr);
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    ASSERT_NE(m, nullptr);
    std::memcpy(m, payload.data(), payload.size());
    // The handler gets the message only for the length of the call; Deliver frees it afterwards.
    handler(nullptr, 0xC009, nullptr, m, key);
    CM_KMFMes_Free(m);
}

// The low four bits tell what blocks the vibrator: 0x01 a call, 0x02 a charger, 0x04 the vibrating
// alert being off, 0x08 a car or hands-free kit.
std::uint8_t Blocks() { return eldric_ui::device_control_view().block_flags & 0x0F; }

// The natives keep their state outside the VM, so it must be reset by hand along with the server's
// records; otherwise subscriptions from an earlier case would change what the next one sends.
void Fresh() {
    eldric_ui::device_control_reset();
    g = Server{};
    eldric_ui::java_api_ops_set(&kOps);
}

// Only the mode at index 2 and the level at index 9 vary. The cases use mode 1 to light with a
// level and mode 2 to switch off.
Bytes LightBytes(std::uint8_t mode, std::uint8_t level) { return {0x05, 1, mode, 0, 0, 0, 2, 3, 4, level, 0, 5, 4, 2, 0}; }

// Walks through the reasons a light request can be stopped, and checks both the returned code and
// the exact bytes that reached the server.
TEST(DeviceNatives, LightRequestsAndWhatRefusesThem) {
    ASSERT_FALSE(ProbeClass().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        struct Case {
            const char* what;
            int state;
            bool suite_flag;
            int engine_byte;
            int probe;
            // The value Java gets: 0 when sent, 5 for call again, 2 for a light that does not
            // exist, 1 when forbidden.
            int result;
            std::vector<Bytes> sent;
        };
        const std::vector<Case> cases = {
            {"level 5 is raised to 13 (not sent: call again)", 2, false, -1, 1, 5, {LightBytes(1, 13)}},
            {"level 0 switches the light off", 2, false, -1, 2, 5, {LightBytes(2, 0)}},
            {"light 1 does not exist: nothing is sent", 2, false, -1, 0, 2, {}},
            {"in the background the light is refused", 1, false, -1, 1, 1, {}},
            {"the suite's settings forbid the lights", 2, true, 0, 1, 1, {}},
            {"the settings record cannot be read: forbidden", 2, true, -1, 1, 1, {}},
            {"the suite's settings allow them", 2, true, 1, 1, 5, {LightBytes(1, 13)}},
            {"a flash's end without a level switches the light off, without waiting", 2, false, -1, 10, 0,
             {LightBytes(2, 0)}},
        };
        for (const Case& c : cases) {
            // Must come before the settings below, since it replaces g and would undo them.
            Fresh();
            g.state = c.state;
            g.suite_flag = c.suite_flag;
            g.engine_byte = c.engine_byte;
            EXPECT_EQ(Probe(c.probe), c.result) << c.what;
            std::vector<Bytes> sent;
            for (const Sent& s : g.sent) {
                EXPECT_EQ(s.resource, 0x3A) << c.what;
                // Probe 10 sends without waiting, so Send accepts it and Java gets 0. The others
                // wait for an answer, are refused and end in 5.
                EXPECT_EQ(s.keep, c.probe == 10 ? 2 : 0) << c.what;
                sent.push_back(s.bytes);
            }
            EXPECT_EQ(sent, c.sent) << c.what;
            // In the foreground the light subscription is made even when the request is then
            // turned down for its light number or the suite's settings. In the background nothing
            // is subscribed.
            const bool foreground = c.state == 2;
            EXPECT_EQ(g.subscribed, foreground ? std::vector<std::uint16_t>{0x3A07} : std::vector<std::uint16_t>{})
                << c.what;
        }
    }),
              0);
}

// Follows the vibrator's start-up: subscriptions, the read requests, then the answers, with the
// state carried from one step to the next.
TEST(DeviceNatives, StateReadsTheirRequestsAndTheAnswers) {
    ASSERT_FALSE(ProbeClass().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        Fresh();
        // The first intensity call subscribes the four device indications
        // and asks for the reads: all four (4), or three when the suite's
        // settings give the vibrator's switch (6).
        EXPECT_EQ(Probe(5), 4);
        // Compared as an ordered list, so the natives must subscribe in this order.
        EXPECT_EQ(g.subscribed, (std::vector<std::uint16_t>{0x1C12, 0x1721, 0x390B, 0x010C}));
        // With the flag on and a readable setting of 0, the vibrator's switch comes from the
        // suite's settings. That read is no longer needed, so the second call gives 6 instead of
        // 4.
        g.suite_flag = true;
        g.engine_byte = 0;
        EXPECT_EQ(Probe(5), 6);
        EXPECT_EQ(Blocks() & 0x04, 0x04) << "vibration off in the settings";

        // The reads' requests, byte for byte.
        const struct {
            // The probe number of the read: 6 the vibrator's state, 7 charging, 8 the accessory, 9
            // the calls.
            int probe;
            std::uint8_t resource;
            Bytes bytes;
        } reads[] = {
            {6, 0x39, {0x01, 1, 1, 1, 4, 0xFF, 6}},
            {7, 0x17, {0x00, 1, 0}},
            {8, 0x1C, {0x10, 0, 0}},
            {9, 0x01, {0x20}},
        };
        for (const auto& r : reads) {
            // Cleared for each read, so the count of 1 below proves that one probe sends a single
            // request.
            g.sent.clear();
            // Refusing the request still leaves its callback in g.answer, which the deliveries
            // below depend on.
            EXPECT_EQ(Probe(r.probe), 5) << "refused: call again";
            ASSERT_EQ(g.sent.size(), 1u);
            EXPECT_EQ(g.sent[0].resource, r.resource);
            EXPECT_EQ(g.sent[0].keep, 0);
            EXPECT_EQ(g.sent[0].bytes, r.bytes);
        }

        // The answers, with the block bit each one decides.
        struct Answer {
            const char* what;
            std::uint16_t key;
            Bytes payload;
            // Only this bit is compared, so an answer is judged apart from what the others left
            // behind.
            std::uint8_t bit;
            bool set;
        };
        // The order matters because the flags persist. The charger count of 9 comes right after an
        // answer that set bit 0x02, so expecting it clear shows that the malformed answer is read
        // as no charger rather than skipped.
        const std::vector<Answer> answers = {
            {"a charger connected", 0x1701, {1, 0x01, 1, 1, 0, 0, 1, 0}, 0x02, true},
            {"no charger", 0x1701, {1, 0x01, 0, 1, 0, 0, 1, 0}, 0x02, false},
            {"the charger in the second sub-block", 0x1701, {1, 0x01, 1, 2, 1, 0, 1, 0, 0, 0, 1, 0}, 0x02, true},
            {"a sub-block count past the answer's end", 0x1701, {1, 0x01, 1, 9, 1, 0, 1, 0}, 0x02, false},
            {"vibrating alert off", 0x3902, {1, 0x02, 0, 1, 2, 9, 6, 1, 0xFF, 0, 0, 1, 0}, 0x04, true},
            {"vibrating alert on", 0x3902, {1, 0x02, 0, 1, 2, 9, 6, 1, 0xFF, 0, 0, 1, 1}, 0x04, false},
            {"another setting", 0x3902, {1, 0x02, 0, 1, 2, 9, 5, 1, 0xFF, 0, 0, 1, 0}, 0x04, false},
            {"a sub-block longer than the answer", 0x3902, {1, 0x02, 0, 1, 2, 40, 6, 1, 0xFF, 0, 0, 1, 0}, 0x04, false},
            {"a sub-block of length 0", 0x3902, {1, 0x02, 0, 3, 2, 0, 6, 1, 0xFF, 0, 0, 1, 0}, 0x04, false},
            {"a car kit", 0x1C11, {1, 0x11, 0x80, 0}, 0x08, true},
            {"a plain headset", 0x1C11, {1, 0x11, 0x10, 0}, 0x08, false},
            {"a call", 0x0121, {1, 0x21, 1, 0xFF}, 0x01, true},
            {"no call", 0x0121, {1, 0x21, 0, 0xFF}, 0x01, false},
        };
        for (const Answer& a : answers) {
            // One handler takes the answers of all four resources and tells them apart by the key.
            Deliver(g.answer, a.key, a.payload);
            EXPECT_EQ(Blocks() & a.bit, a.set ? a.bit : 0) << a.what;
        }
        // The call answer comes last in the list, and it is the one that ends the pending state.
        EXPECT_FALSE(eldric_ui::device_control_view().vibra_init_pending) << "the call list ends the reads";
    }),
              0);
}

// Checks first that unread states block the vibrator, then that it can start once they are known,
// and last that indications change the block bits.
TEST(DeviceNatives, VibratorAndTheDeviceIndications) {
    ASSERT_FALSE(ProbeClass().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        Fresh();
        // Stopping is harmless before anything was read: it returns 0 and the next line shows that
        // no request was sent.
        EXPECT_EQ(Probe(3), 0) << "a stop of a vibrator never started";
        EXPECT_TRUE(g.sent.empty());
        EXPECT_EQ(Probe(5), 4);
        EXPECT_EQ(Probe(4), 1) << "the states not read yet block the vibrator";
        // These reads are sent only to hand their callback to the server; each is refused with 5,
        // and the answers are then delivered by hand.
        for (int read = 6; read <= 9; ++read) EXPECT_EQ(Probe(read), 5);
        g.sent.clear();
        // Four answers that clear one bit each: no call, no charger, no accessory and the
        // vibrating alert on.
        for (const auto& [key, payload] : std::vector<std::pair<std::uint16_t, Bytes>>{
                 {0x0121, {1, 0x21, 0, 0xFF}}, {0x1701, {1, 0x01, 0, 0}}, {0x1C11, {1, 0x11, 0, 0}},
                 {0x3902, {1, 0x02, 0, 1, 2, 9, 6, 1, 0xFF, 0, 0, 1, 1}}})
            Deliver(g.answer, key, payload);
        EXPECT_EQ(Blocks(), 0);
        EXPECT_EQ(Probe(5), 0) << "nothing blocks now";
        g.sent.clear();
        // Nothing blocks any more, so the start reaches Send, which refuses it because it waits
        // for an answer. Earlier the same probe gave 1 without sending.
        EXPECT_EQ(Probe(4), 5) << "the start goes to the accessory server (refused here: call again)";
        ASSERT_EQ(g.sent.size(), 1u);
        EXPECT_EQ(g.sent[0].bytes, (Bytes{0x0C, 1, 0}));
        EXPECT_EQ(g.sent[0].resource, 0x1C);
        // Bit 0x02 marks a start in progress; left set after a refusal, it would claim a start
        // that never went out.
        EXPECT_EQ(eldric_ui::device_control_view().vibra_flags & 0x02, 0) << "a start not sent is not pending";

        // Indications: a call start blocks, its end does not; a charger
        // change heard twice leaves the bit as it was; the profile's
        // vibrating alert; an accessory's state told twice stays.
        struct Ind {
            const char* what;
            std::uint16_t key;
            Bytes payload;
            std::uint8_t blocks;
        };
        // Each row builds on the one before. The charger indication flips its bit, so the same
        // message gives 0x02 and then 0x00, while the accessory one states a value and may be
        // repeated. The profile message of four bytes ends before its value at index 8, which is
        // taken as 0, so the alert counts as off and 0x04 is set.
        const std::vector<Ind> inds = {
            {"a call starts", 0x010C, {0, 0x0C, 1, 0}, 0x01},
            {"the call ends", 0x010C, {0, 0x0C, 0, 0}, 0x00},
            {"a charger change", 0x1721, {0, 0x21, 0, 1, 0, 0, 0, 0}, 0x02},
            {"the charger change again", 0x1721, {0, 0x21, 0, 1, 0, 0, 0, 0}, 0x00},
            {"another energy state", 0x1721, {0, 0x21, 0, 2, 0, 0, 0, 0}, 0x00},
            {"vibrating alert off", 0x390B, {0, 0x0B, 0xFF, 6, 0, 0, 0, 1, 0}, 0x04},
            {"vibrating alert on", 0x390B, {0, 0x0B, 0xFF, 6, 0, 0, 0, 1, 1}, 0x00},
            {"a short profile indication reads zeros", 0x390B, {0, 0x0B, 0xFF, 6}, 0x04},
            {"vibrating alert on again", 0x390B, {0, 0x0B, 0xFF, 6, 0, 0, 0, 1, 1}, 0x00},
            {"a hands-free kit", 0x1C12, {0, 0x12, 0x41, 0}, 0x08},
            {"the hands-free kit told again", 0x1C12, {0, 0x12, 0x41, 0}, 0x08},
            {"nothing plugged in", 0x1C12, {0, 0x12, 0x00, 0}, 0x00},
        };
        for (const Ind& i : inds) {
            Deliver(g.indication, i.key, i.payload);
            // Compares all four bits, so a row also shows that its indication left the other three
            // alone.
            EXPECT_EQ(Blocks(), i.blocks) << i.what;
        }
        // Sets the call bit again, so that the start below is refused for this reason alone.
        Deliver(g.indication, 0x010C, {0, 0x0C, 1, 0});
        g.sent.clear();
        // The native refuses by itself with 1; the empty list after it shows that the server was
        // not asked.
        EXPECT_EQ(Probe(4), 1) << "the vibrator during a call";
        EXPECT_TRUE(g.sent.empty());
    }),
              0);
}

}  // namespace

}  // namespace device_natives_test
