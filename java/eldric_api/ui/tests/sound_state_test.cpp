// The sound natives' state machine over a request machinery of the test:
// a probe in the place of com.velto.mid.sound.Sound (same private natives)
// drives init0, play0, stop0 and getStatusChange0 from Java threads, and
// hands the answers and indications of the servers to the natives'
// callbacks through a native of the test. The machinery refuses a request
// to a server while another one to it is pending (as the Java server does)
// or while the test refuses that server; every request it takes is
// recorded. One VM per case, on a phone task.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "java_api_ops.h"
#include "kmf_msg.h"
#include "sound_natives.h"
#include "ui_natives_support.h"
#include "vm_interface.h"

namespace sound_state_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Since play0 blocks until its answer is delivered, later() calls it on a second Java thread while
// run() waits for the request count to rise and then delivers. waitSent gives up after 5000 sleeps
// of 1 ms, so a request that never comes fails a check instead of hanging the VM. In deliver the
// high byte of the key is the server and the low byte the message id, which the payload repeats
// first: 0x1F02 goes with a payload starting with 2. Cases with several results pack them as
// decimal digits, such as 410 for 4, 1 and 0.
const char* const kProbe = R"(
package com.velto.mid.sound;

public class Sound {
    private native void init0();
    private native int getStatusChange0();
    private native int play0(int type, int format, long duration, int frequency, byte[] data, int gain, int loop);
    private native int stop0(int format);

    // The test's machinery: an answer or indication (key, payload from the
    // message id on), the number of requests taken, the application state,
    // a server refused or taken again.
    static native void deliver(int key, byte[] payload);
    static native int sent();
    static native void appState(int code);
    static native void refuse(int resource, boolean on);

    static final Sound s = new Sound();
    static volatile int result = -1;
    static volatile boolean done;

    static void waitSent(int n) throws InterruptedException {
        for (int i = 0; i < 5000 && sent() < n; i++) Thread.sleep(1);
    }
    static Thread later(final int kind, final long duration) {
        done = false;
        Thread t = new Thread() {
            public void run() {
                if (kind == 0) result = s.play0(8, 0, duration, 0, null, 5, 1);
                else if (kind == 1) result = s.getStatusChange0();
                else result = s.stop0(0);
                done = true;
            }
        };
        t.start();
        return t;
    }
    static int join(Thread t) throws InterruptedException {
        t.join();
        return result;
    }
    static void ready() {
        deliver(0x0121, new byte[] {0x21, 0, 0});
        deliver(0x3902, new byte[] {2, 0, 1, 2, 9, 2, 1, (byte) 0xFF, 0, 0, 1, 1});
        deliver(0x3902, new byte[] {2, 0, 1, 2, 9, 5, 1, (byte) 0xFF, 0, 0, 1, 1});
    }
    static int playing() throws InterruptedException {
        int before = sent();
        Thread t = later(0, 1000);
        waitSent(before + 1);
        deliver(0x1F02, new byte[] {2, 0x7F, (byte) 0xFD, 16});
        return join(t);
    }

    // Each case's result; the test checks it and the requests.
    public static int run(int n, int a) throws InterruptedException {
        if (n != 3) s.init0();
        switch (n) {
        case 0:  // before the answers: not ready
            return s.play0(8, 0, 1000, 0, null, 5, 1);
        case 1: {  // the play answer a: 0 started, else the failure status
            ready();
            Thread t = later(0, 1000);
            waitSent(4);
            if (a == 0) deliver(0x1F02, new byte[] {2, 0x7F, (byte) 0xFD, 16});
            else deliver(0x1F03, new byte[] {3, (byte) a});
            return join(t);
        }
        case 2: {  // a call during the tone: a stop; its end wakes the status thread
            ready();
            Thread status = later(1, 0);
            Thread.sleep(5);
            int play;
            {
                int before = sent();
                final int[] r = new int[1];
                Thread t = new Thread() { public void run() { r[0] = s.play0(8, 0, 1000, 440, null, 5, 1); } };
                t.start();
                waitSent(before + 1);
                deliver(0x1F02, new byte[] {2, 0x7F, (byte) 0xFD, 16});
                t.join();
                play = r[0];
            }
            int again = s.play0(8, 0, 1000, 440, null, 5, 1);  // while playing: wrong state
            int before = sent();
            deliver(0x010C, new byte[] {0x0C, 1, 0});
            if (sent() != before + 1) return 100;
            deliver(0x1F05, new byte[] {5, 0});
            deliver(0x1F06, new byte[] {6, 13, 16, 0x7F, (byte) 0xFD, 1, 0});
            int st = join(status);
            return play * 100 + again * 10 + st;
        }
        case 3: {  // the profile reads refused while pending elsewhere: sent again at play0
            refuse(0x39, true);
            s.init0();
            int first = s.play0(8, 0, 1000, 0, null, 5, 1);
            refuse(0x39, false);
            int second = s.play0(8, 0, 1000, 0, null, 5, 1);
            ready();
            int before = sent();
            Thread t = later(0, 1000);
            waitSent(before + 1);
            deliver(0x1F02, new byte[] {2, 0x7F, (byte) 0xFD, 16});
            return first * 100 + second * 10 + join(t);
        }
        case 4: {  // exit begun while playing, the tone server refusing: 3 stops at most
            ready();
            int p = playing();
            refuse(0x1F, true);
            appState(4);
            return p * 10 + s.play0(8, 0, 1000, 0, null, 5, 1);
        }
        case 5: {  // stop0 while the play answer is outstanding: call again
            ready();
            int before = sent();
            Thread t = later(0, 1000);
            waitSent(before + 1);
            int stop = s.stop0(0);
            deliver(0x1F02, new byte[] {2, 0x7F, (byte) 0xFD, 16});
            int play = join(t);
            return stop * 10 + play;
        }
        case 6: {  // the suite's own setting (a: its byte): no profile reads
            deliver(0x0121, new byte[] {0x21, 0, 0});
            if (a == 0) return s.play0(8, 0, 1000, 0, null, 5, 1);
            return playing();
        }
        case 7: {  // in the background no sound; back in the foreground again
            ready();
            appState(1);
            int r = s.play0(8, 0, 1000, 0, null, 5, 1);
            appState(2);
            return r * 10 + playing();
        }
        }
        return -1;
    }
}
)";

struct Request {
    // With 0 or 1 the sender expects an answer, so FakeSend makes the request pending; with 2 it
    // expects none and nothing is registered.
    int keep;
    std::uint8_t resource;
    Bytes bytes;  // from the message id on
};

// RunCase clears the recordings before a run and not after it, so the test reads here what the
// last case left behind.
std::vector<Request> g_sent;
// The first counts refused requests without an answer (keep 2), the second the calls of
// FakeRemove; together they show how often a stop was tried.
unsigned g_refused_keep2 = 0, g_removed = 0;
std::map<std::uint8_t, unsigned> g_refused;
std::set<std::uint8_t> g_refuse;
// Keyed by server, so there is at most one outstanding request for each.
std::map<std::uint8_t, std::pair<JavaApiCallback, void*>> g_pending;
// Keyed by server and message id, as in deliver: server 0x01 with id 0x0C is 0x010C.
std::map<std::uint16_t, std::pair<JavaApiCallback, void*>> g_subscribed;
JavaApiCallback g_state_cb = nullptr;
void* g_state_ctx = nullptr;

// Takes over the message whatever the outcome: it is freed on refusal as well as on success, so
// the caller must not touch it afterwards. A refused request is counted but does not enter g_sent,
// which is why sent() in the probe rises only for accepted ones.
bool FakeSend(JavaApiCallback cb, void* ctx, int keep, std::uint8_t resource, std::uint8_t* m) {
    // A pending request blocks just those that want an answer themselves; a keep 2 request is
    // refused only when the test has put the server in g_refuse.
    const bool refused = g_refuse.count(resource) || (keep <= 1 && g_pending.count(resource));
    if (refused) {
        if (keep == 2) ++g_refused_keep2;
        ++g_refused[resource];
        CM_KMFMes_Free(m);
        return false;
    }
    const std::uint32_t n = kmf_payload_available(m);
    // The first byte of the message is left out so that the record starts at the message id, the
    // form in which the expected sequences below are written. The bytes are copied because the
    // message is freed a few lines on.
    g_sent.push_back({keep, resource, Bytes(m + 1, m + n)});
    if (keep <= 1) g_pending[resource] = {cb, ctx};
    CM_KMFMes_Free(m);
    return true;
}
// Keeps the callback for AppState, which plays the later state changes through it.
bool FakeStateWait(JavaApiCallback cb, void* ctx, int* state) {
    g_state_cb = cb;
    g_state_ctx = ctx;
    if (state) *state = 2;  // in the foreground
    return true;
}
bool FakeSubscribe(JavaApiCallback cb, void* ctx, std::uint8_t resource, std::uint8_t id) {
    g_subscribed[static_cast<std::uint16_t>(resource << 8 | id)] = {cb, ctx};
    return true;
}
// Forgets the pending request, so a late answer from that server finds no taker unless its key is
// subscribed. Subscriptions stay.
void FakeRemove(std::uint32_t resource) {
    ++g_removed;
    g_pending.erase(static_cast<std::uint8_t>(resource));
}
bool g_suite_flag = false;
std::uint8_t g_engine_byte = 0;
bool FakeFlag() { return g_suite_flag; }
// Answers for index 0 of a suite that has its own settings; otherwise it returns false and leaves
// the output byte untouched.
bool FakeSetting(int index, std::uint8_t* out) {
    if (index != 0 || !g_suite_flag) return false;
    *out = g_engine_byte;
    return true;
}
const eldric_ui::JavaApiOps kFake = {FakeSend, FakeStateWait, FakeSubscribe, FakeRemove, FakeFlag, FakeSetting};

// A subscription for the exact key takes precedence over a pending request to the same server. A
// message that matches neither is dropped without an error. In case 2 the call indication 0x010C
// depends on a subscription, because the one request to server 0x01 was already answered in
// ready().
void Deliver(kvm::NativeCall& call) {
    const auto key = static_cast<std::uint16_t>(call.int_arg(0));
    const kvm::Ref payload = call.ref_arg(1);
    const std::uint32_t n = kvm::vm_array_length(payload);
    // One byte more than the payload, for the leading byte that FakeSend strips again on the way
    // out.
    std::uint8_t* m = CM_KMFMes_Alloc(n + 1);
    m[0] = 0;
    std::memcpy(m + 1, kvm::vm_array_elements(payload), n);
    const auto sub = g_subscribed.find(key);
    if (sub != g_subscribed.end()) {
        sub->second.first(sub->second.second, 0, nullptr, m, key);
    } else {
        const auto p = g_pending.find(static_cast<std::uint8_t>(key >> 8));
        if (p != g_pending.end()) {
            const auto cb = p->second;
            // The entry goes before the callback runs, so that the callback can send its next
            // request to the same server: with the entry still there FakeSend would refuse it, and
            // erasing afterwards would remove the new one. The pair is copied first because
            // erasing invalidates the iterator.
            g_pending.erase(p);
            cb.first(cb.second, 0, nullptr, m, key);
        }
    }
    // The message is merely lent to the callback and is freed here, also when nobody took it.
    CM_KMFMes_Free(m);
}
void SentCount(kvm::NativeCall& call) { call.return_int(static_cast<std::int32_t>(g_sent.size())); }
void AppState(kvm::NativeCall& call) {
    // The state code travels as the pointer argument itself, not as an address to read from; there
    // is no message and the key is 0.
    if (g_state_cb) g_state_cb(g_state_ctx, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(call.int_arg(0))),
                               nullptr, 0);
}
void Refuse(kvm::NativeCall& call) {
    const auto r = static_cast<std::uint8_t>(call.int_arg(0));
    if (call.int_arg(1)) g_refuse.insert(r);
    else g_refuse.erase(r);
}
// The signatures must match the native declarations in the probe: (I[B)V is an int and a byte
// array, returning nothing.
const kvm::NativeMethod kHost[] = {{"deliver", "(I[B)V", Deliver},
                                   {"sent", "()I", SentCount},
                                   {"appState", "(I)V", AppState},
                                   {"refuse", "(IZ)V", Refuse}};
const kvm::NativeTable kHostTable = {"com/velto/mid/sound/Sound", kHost, std::size(kHost)};

// Compiled once per process and shared by the cases. The test checks that the result is not empty
// before ProbeFiles walks the directory.
const std::string& Classes() {
    static const std::string classes = ui_test::CompileJava({{"com/velto/mid/sound/Sound", kProbe}});
    return classes;
}

// The probe and its inner classes join the class image (classes of a
// package of the library).
struct ProbeFile {
    // The class name with slashes and without the extension; the stem keeps the suffix of an inner
    // class, as in Sound$1.
    std::string name;
    std::vector<std::uint8_t> bytes;
};
const std::vector<ProbeFile>& ProbeFiles() {
    // Static because RunCase hands out raw pointers to these names and bytes, which must outlive
    // the run.
    static const std::vector<ProbeFile> files = [] {
        std::vector<ProbeFile> out;
        const std::filesystem::path dir = std::filesystem::path(Classes()) / "com/velto/mid/sound";
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(e.path(), std::ios::binary);
            out.push_back({"com/velto/mid/sound/" + e.path().stem().string(),
                           std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
        }
        // Directory iteration has no defined order. Sorting fixes it and puts Sound before its
        // inner classes, whose names start with it.
        std::sort(out.begin(), out.end(), [](const ProbeFile& a, const ProbeFile& b) { return a.name < b.name; });
        return out;
    }();
    return files;
}

// The argument a serves both as the probe's parameter and as the engine settings byte. The byte is
// visible only with suite_flag set, so the answer statuses passed to case 1 do not act as a
// setting.
int RunCase(int n, int a = 0, bool suite_flag = false) {
    g_suite_flag = suite_flag;
    g_engine_byte = static_cast<std::uint8_t>(a);
    g_sent.clear();
    g_refuse.clear();
    g_pending.clear();
    g_subscribed.clear();
    g_refused_keep2 = g_removed = 0;
    g_refused.clear();
    // Must come before the run, since init0 already sends requests and subscribes.
    eldric_ui::java_api_ops_set(&kFake);
    ui_test::RunOptions o;
    o.args = {static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(a)};
    for (const ProbeFile& f : ProbeFiles())
        o.system_classes.push_back({f.name.c_str(), f.bytes.data(), static_cast<std::uint32_t>(f.bytes.size())});
    o.natives = {&kHostTable};
    const ui_test::JavaRun r = ui_test::RunStatic("", "com/velto/mid/sound/Sound", "run", "(II)I", o);
    // An expectation rather than an assertion, so the operations are put back even when the run
    // failed.
    EXPECT_TRUE(r.finished()) << "case " << n << ": " << r;
    eldric_ui::java_api_ops_set(nullptr);
    return r.value;
}

const Bytes kCallRead = {0x20};
// The two profile reads differ in their last byte, 2 or 5, which returns as the sixth byte of the
// answers in ready().
const Bytes kRingingRead = {0x01, 1, 1, 1, 4, 0xFF, 2};
const Bytes kWarningRead = {0x01, 1, 1, 1, 4, 0xFF, 5};
const Bytes kSequenceStop = {0x04, 0, 0, 16, 0, 0, 0};

TEST(SoundStateMachine, PlayStopAndStatusFollowAnswersCallsAndTheApplication) {
    ASSERT_FALSE(Classes().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        // Before the call state and the settings are in: 5; the call and
        // the ringing setting are asked.
        EXPECT_EQ(RunCase(0), eldric_ui::SOUND_NOT_READY);
        // Both come from init0; the play0 that was turned down adds none.
        ASSERT_EQ(g_sent.size(), 2u);
        EXPECT_EQ(g_sent[0].bytes, kCallRead);
        EXPECT_EQ(g_sent[0].resource, 0x01);
        EXPECT_EQ(g_sent[1].bytes, kRingingRead);
        EXPECT_EQ(g_sent[1].resource, 0x39);

        // The play answers: started 4, sequence rejected (status 14) 2,
        // any other failure 3.
        struct Answer {
            int a;
            int result;
        };
        for (const Answer& c : {Answer{0, 4}, Answer{14, 2}, Answer{13, 3}, Answer{15, 3}}) {
            EXPECT_EQ(RunCase(1, c.a), c.result) << "answer " << c.a;
            // Call read, ringing read, warning read and play. The warning read goes out once the
            // ringing answer has arrived.
            ASSERT_EQ(g_sent.size(), 4u);
            EXPECT_EQ(g_sent[2].bytes, kWarningRead);
            EXPECT_EQ(g_sent[3].resource, 0x1F);
            EXPECT_EQ(g_sent[3].bytes.size(), 37u);
        }

        // A call during the tone: a stop (keep 0); its end wakes the status
        // thread with 0; a play while playing is the wrong state.
        EXPECT_EQ(RunCase(2), 4 * 100 + 1 * 10 + 0);
        // Four up to the play and then the stop. The second play0 is answered without a request,
        // otherwise there would be six.
        ASSERT_EQ(g_sent.size(), 5u);
        EXPECT_EQ(g_sent[4].bytes, kSequenceStop);
        EXPECT_EQ(g_sent[4].keep, 0);

        // Profile reads refused (another request to that server pending):
        // sent again at the next play0, which answers 5 until the answers are in.
        EXPECT_EQ(RunCase(3), 5 * 100 + 5 * 10 + 4);
        std::vector<Bytes> upf;
        for (const Request& r : g_sent)
            if (r.resource == 0x39) upf.push_back(r.bytes);
        // One of each, although the ringing read was tried three times: the two refusals are not
        // recorded, and the try after the refusal was lifted succeeds.
        EXPECT_EQ(upf, (std::vector<Bytes>{kRingingRead, kWarningRead}));
        EXPECT_EQ(g_refused[0x39], 2u);  // at init0 and at the first play0

        // Exit begun while playing with the tone server refusing: the stop
        // without answer is tried 3 times, then the sound is closed (1).
        EXPECT_EQ(RunCase(4), 4 * 10 + 1);
        EXPECT_EQ(g_refused_keep2, 3u);
        // One removal for every refused try.
        EXPECT_EQ(g_removed, 3u);
        EXPECT_EQ(eldric_ui::sound_state(), 3);

        // stop0 while the play answer is outstanding: 7 (call again); the play goes on.
        EXPECT_EQ(RunCase(5), 7 * 10 + 4);

        // The suite's own sound setting decides (byte 0 of its engine
        // settings); the profile is not read.
        EXPECT_EQ(RunCase(6, 0, true), eldric_ui::SOUND_WRONG_STATE);
        // Just the call read: with the setting byte 0 play0 ends before it reaches the tone
        // server.
        EXPECT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(RunCase(6, 1, true), eldric_ui::SOUND_PLAYING);
        ASSERT_EQ(g_sent.size(), 2u);
        EXPECT_EQ(g_sent[0].bytes, kCallRead);
        EXPECT_EQ(g_sent[1].resource, 0x1F);

        // The application in the background: 1, nothing sent; in the foreground again: plays.
        EXPECT_EQ(RunCase(7), 1 * 10 + 4);
        // The call read, the two profile reads and the single play after the return to the
        // foreground.
        EXPECT_EQ(g_sent.size(), 4u);
    }), 0);
}

}  // namespace

}  // namespace sound_state_test
