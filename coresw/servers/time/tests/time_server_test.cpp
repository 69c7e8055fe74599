// The time server on a simulated clock: the counter of the simulated RTC
// moves second by second, each second delivers the clock's messages as the
// RTC would, and the server's timers run on the same simulated ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "kavo_rtc.h"
#include "time_lib.h"
#include "sim_timers.h"
#include "time_server.h"
#include "time_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using time_test::Secs;
using time_test::TimeRequest;

// The recording end of the server's ports, and the simulated world behind them. The port functions
// below are plain functions without a context argument, so they reach this object through the
// pointer f, while the fixture reads and clears the same lists to see what the server did. Tick
// count and due times drive the timers, the store stands in for permanent memory, and the lists
// keep replies, indications and sends in the order they came. A test may change the mode, target
// or startup values before it boots the server.
struct Fake {
    std::uint64_t ticks = 0;
    // Maps a timer's user number to the absolute tick at which it expires, not to the time left.
    // Starting a running timer again replaces its entry, so one user has at most one expiry.
    std::map<std::uint8_t, std::uint64_t> due;
    std::vector<Bytes> ind, replies;
    std::vector<std::pair<std::uint8_t, Bytes>> sends;
    // Keyed by group and record. It belongs to the fixture's object and not to the server, so what
    // was written survives time_server_finalise and a second Boot within one test.
    std::map<std::pair<std::uint8_t, std::uint16_t>, Bytes> store;
    std::vector<int> acks;
    std::uint8_t target = 1, clock_mode = 0, startup = 1;
    int kept = 0, released = 0;
    // The handles Keep gave out (copies of the sender, as a framework
    // proxy gives them), and the senders replied to and released.
    std::vector<std::unique_ptr<int>> copies;
    // Kept as bare addresses that are compared for identity and never dereferenced.
    std::vector<void*> replied_to, released_handles;
};
// Points to the running test's Fake and is null between tests. The port functions dereference it
// unchecked, so it has to be set before the ports are installed and cleared after they are
// removed.
Fake* f = nullptr;

// Turns the relative time into an absolute one: 12000 ticks started at tick 2000 are stored as
// 14000.
void TimerStart(std::uint8_t user, std::uint32_t ticks) { f->due[user] = f->ticks + ticks; }
void TimerStop(std::uint8_t user) { f->due.erase(user); }
void Indicate(const std::uint8_t* b, std::uint32_t n) { f->ind.emplace_back(b, b + n); }
void ReplyTo(void* sender, const std::uint8_t* b, std::uint32_t n) {
    f->replies.emplace_back(b, b + n);
    f->replied_to.push_back(sender);
}
void SendTo(std::uint8_t res, const std::uint8_t* b, std::uint32_t n) { f->sends.push_back({res, Bytes(b, b + n)}); }
// Ignores the sender and hands out a fresh address, so a reply through the kept handle can be told
// from one through the message's own sender. The unique_ptr holds the address steady while the
// vector grows.
void* Keep(void*) {
    ++f->kept;
    f->copies.push_back(std::make_unique<int>(0));
    return f->copies.back().get();
}
// Records the handle without freeing its copy. The copies live as long as the Fake, so a released
// address cannot be handed out a second time and comparisons stay unambiguous.
void Release(void* handle) {
    ++f->released;
    f->released_handles.push_back(handle);
}
void Ack(int a) { f->acks.push_back(a); }
// Shares the list with Ack, a failure being entered as -1; the code it came with is dropped.
void Fail(std::uint32_t) { f->acks.push_back(-1); }
std::uint8_t Mode() { return f->clock_mode; }
std::uint8_t Target() { return f->target; }
std::uint8_t Startup() { return f->startup; }
// Filled by position, so the order has to match the fields of TimeServerPorts. Mode, Target and
// Startup have the same signature, and swapping them would still compile.
const TimeServerPorts kPorts = {TimerStart, TimerStop, Indicate, ReplyTo, SendTo, Keep, Release,
                                Ack,        Fail,      Mode,     Target,  Startup};

// Returns false and leaves *out untouched when the record was never written, which is what the
// server meets on a first start with an empty store.
bool Read(std::uint8_t group, std::uint16_t record, Bytes* out) {
    auto it = f->store.find({group, record});
    if (it == f->store.end()) return false;
    *out = it->second;
    return true;
}
// Copies the bytes, so the record does not depend on the caller's buffer afterwards.
void Write(std::uint8_t group, std::uint16_t record, const void* data, std::uint32_t n) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    f->store[{group, record}] = Bytes(b, b + n);
}
const TimeStorePorts kStore = {Read, Write};

constexpr std::uint32_t kDay = 86400;
// Midnight at the start of the day, in the library's seconds. Tests add hours and minutes to it,
// so kD + 10 * 3600 is 10:00 on that day.
const std::uint32_t kD = Secs(2026, 12, 18);  // day D

// Gives each test a server that has not been started yet, on a counter at 0 and an empty store.
// Tests call Boot themselves, which lets them change the fake first.
class TimeServer : public ::testing::Test {
protected:
    // The order matters: f is set before the ports that use it are installed. The RTC is global to
    // the process, so its counter and alarm are put back here; the alarm passes through 0 and ends
    // switched off, so that no setting of an earlier test is carried over.
    void SetUp() override {
        f = &fake;
        kavo_rtc_seconds_set(0);
        kavo_rtc_alarm_set(RTC_ALARM_OFF);
        kavo_rtc_alarm_set(0);
        kavo_rtc_alarm_set(RTC_ALARM_OFF);
        time_store_ports_set(&kStore);
        time_server_ports_set(&kPorts);
    }
    // The server is finalised while its ports and the fake still work, because stopping may call
    // them. After that the ports go, and f last.
    void TearDown() override {
        time_server_finalise();
        time_server_ports_set(nullptr);
        time_store_ports_set(nullptr);
        kavo_rtc_seconds_set(0);
        kavo_rtc_alarm_set(RTC_ALARM_OFF);
        f = nullptr;
    }
    // The three calls belong together in this order; after them the server reports state 3. It can
    // be called again after time_server_finalise, which is how tests play a restart.
    void Boot() {
        time_server_construct();
        time_server_start();
        time_server_activated();
    }
    // Delivers a message with the fake's address as sender. The key holds the resource in the high
    // byte and the message id in the low byte. Key 0 means the server's own resource with the id
    // from b[1], so b needs at least two bytes; messages from elsewhere give a key such as 0xF204,
    // resource 0xF2 and id 4.
    void Send(const Bytes& b, std::uint16_t key = 0) {
        if (!key) key = static_cast<std::uint16_t>(TIME_RESOURCE << 8 | b[1]);
        time_server_message(&fake, key, b.data(), static_cast<std::uint32_t>(b.size()));
    }
    // Expects exactly one reply before the call returns, so it does not suit a request that is
    // queued. Earlier replies are cleared first, and tests that look at replies afterwards have to
    // allow for that.
    Bytes Ask(const Bytes& b) {
        fake.replies.clear();
        Send(b);
        EXPECT_EQ(fake.replies.size(), 1u);
        return fake.replies.empty() ? Bytes{} : fake.replies.back();
    }
    // Runs the timers due by `ticks`.
    void RunTimers(std::uint64_t until) { sim_timers_run(fake.ticks, fake.due, until, time_server_timer); }
    // One second of the clock: the timers of the second, then the counter
    // moves and its messages arrive as the RTC sends them.
    void Second() {
        // One second is 200 ticks, the unit of every timer value in this file.
        fake.ticks += 200;
        // Read afresh each time instead of being counted here, because the server or the date
        // library may have taken a whole day out of the counter since the last second.
        const auto counter = static_cast<std::uint32_t>(kavo_rtc_seconds_get()) + 1;
        kavo_rtc_seconds_set(static_cast<std::int32_t>(counter));
        // The counter already has its new value when the message arrives. The tests that follow
        // use the local copy, so they still hold if the handler changes the counter.
        Send({1, TIME_RTC_SECOND});
        if (counter % 60 == 0) Send({1, TIME_RTC_MINUTE});
        if (counter % kDay == 0) Send({1, TIME_RTC_DAY});
        // The alarm is a second of the day, hence the remainder: a counter of 86400 matches an
        // alarm at 0. It is read after the other messages, so an alarm they have just moved is the
        // one compared.
        if (kavo_rtc_alarm_on() && counter % kDay == kavo_rtc_alarm_get()) Send({1, TIME_RTC_ALARM});
        // Comes last, so a timer due on this very tick already sees the new second.
        RunTimers(fake.ticks);
    }
    // Steps second by second instead of jumping, so that no minute, day or alarm message is
    // skipped.
    void Seconds(unsigned n) {
        for (unsigned i = 0; i < n; ++i) Second();
    }
    // Sets the clock and lets the counter write settle.
    void SetClock(std::uint32_t secs) {
        // The 2000 ticks after the request run timers without moving the counter, so the clock
        // afterwards reads exactly secs. They are well beyond the 450 ticks a counter write takes
        // to settle. Indications caused by the set are then dropped, and tests start from an empty
        // list.
        EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, secs)), (Bytes{7, TIME_SET_RESP, TIME_OK, 0}));
        RunTimers(fake.ticks + 2000);
        fake.ind.clear();
    }
    // Reads the local time from the reply: year high byte first in bytes 8 and 9, then month, day,
    // hours, minutes and seconds, with the validity in byte 18. A reply that is too short fails
    // the test and gives 0 instead of reading past its end.
    std::uint32_t ReadClock(std::uint8_t* validity = nullptr) {
        const Bytes r = Ask({3, TIME_GET_REQ});
        EXPECT_EQ(r.size(), 20u);
        if (r.size() < 20) return 0;
        if (validity) *validity = r[18];
        return Secs(static_cast<std::uint16_t>(r[8] << 8 | r[9]), r[10], r[11], r[12], r[13], r[14]);
    }
    // Picks the indications by the id in byte 1 and keeps their order. It returns copies, which
    // stay valid when fake.ind is cleared.
    std::vector<Bytes> Inds(std::uint8_t id) const {
        std::vector<Bytes> out;
        for (const Bytes& b : fake.ind)
            if (b[1] == id) out.push_back(b);
        return out;
    }
    Fake fake;
};

TEST_F(TimeServer, FirstStartLosesTheClockAndSetTimeReadsBack) {
    Boot();
    const TimeServerView v = time_server_view();
    // The store is empty, so there is no earlier time to go on from. The time reply shows the same
    // through validity 2, which becomes 1 once a time is set.
    EXPECT_EQ(v.clock.state, TIME_CLOCK_LOST);
    EXPECT_EQ(v.server_state, 3);
    EXPECT_TRUE(time_srv_rtc_present());
    std::uint8_t validity = 0;
    ReadClock(&validity);
    EXPECT_EQ(validity, 2);
    SetClock(kD + 10 * 3600);
    EXPECT_EQ(ReadClock(&validity), kD + 10 * 3600);
    EXPECT_EQ(validity, 1);
    // The date library computes the time on its own path and has to agree with the server's reply.
    EXPECT_EQ(time_current_secs_get(), kD + 10 * 3600);
    Seconds(5);
    EXPECT_EQ(ReadClock(), kD + 10 * 3600 + 5);
    // The confirmed record holds midnight of the day, without the time of day.
    EXPECT_EQ(time_server_view().confirmed.date, kD);
}

// Seconds 1 to 59 of a set time: the clock goes to the whole minute and
// the next minute follows once the rest of the seconds has passed.
TEST_F(TimeServer, SecondsOfASetTimeFollowAsADeferredMinute) {
    // The values lie on both sides of the 450 ticks a counter write needs: 57 leaves 600 ticks
    // until the minute, 58 leaves 400 and 59 leaves 200, while 20 leaves plenty.
    for (std::uint8_t sec : {20, 57, 58, 59}) {
        SCOPED_TRACE(static_cast<int>(sec));
        // SetUp runs once for the whole loop, so each round clears the fake and the counter
        // itself. The object is assigned in place, which keeps f pointing at it.
        fake = Fake{};
        kavo_rtc_seconds_set(0);
        Boot();
        SetClock(kD + 9 * 3600);
        const std::uint32_t base = kD + 10 * 3600;
        EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, base + sec)), (Bytes{7, TIME_SET_RESP, TIME_OK, 0}));
        // The set is announced at once with the seconds indication; the ordinary change indication
        // follows when the deferred minute is reached.
        ASSERT_EQ(Inds(TIME_CHANGED_SECONDS_IND).size(), 1u);
        EXPECT_EQ(ReadClock() % 60, 0u);
        ASSERT_TRUE(fake.due.count(TIME_TIMER_DEFERRED_MINUTE));
        // For second 20 this is 40 * 200 = 8000 ticks.
        EXPECT_EQ(fake.due[TIME_TIMER_DEFERRED_MINUTE] - fake.ticks, (60u - sec) * 200u);
        const unsigned wait = 60u - sec;
        // Stops one second short, to show that the minute does not come early.
        Seconds(wait - 1);
        EXPECT_TRUE(Inds(TIME_CHANGED_IND).empty());
        Second();
        const auto changed = Inds(TIME_CHANGED_IND);
        ASSERT_EQ(changed.size(), 1u);
        // New time minus the time just before: the deferred minute less the
        // seconds the clock ran since the set, as far as the server has read
        // them (not while the counter write settles, 2.25 s).
        const Bytes& c = changed[0];
        // A signed 32-bit value, high byte first.
        const std::int32_t diff = static_cast<std::int32_t>(c[20] << 24 | c[21] << 16 | c[22] << 8 | c[23]);
        // Second 20 waits 40 s and gives 60 - 40 = 20, and second 57 gives 60 - 3 = 57. Seconds 58
        // and 59 wait 400 and 200 ticks, less than the 450 of the counter write, so the server has
        // read no progress and reports the full 60.
        EXPECT_EQ(diff, static_cast<std::int32_t>(wait * 200 < 450 ? 60 : 60 - wait));
        EXPECT_EQ(ReadClock(), base + 60);
        // Ends this round's server so that the next Boot starts from nothing.
        time_server_finalise();
    }
}

TEST_F(TimeServer, RequestsWaitInTheRingWhileTheCounterIsWritten) {
    Boot();
    SetClock(kD + 8 * 3600);
    EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, kD + 9 * 3600)), (Bytes{7, TIME_SET_RESP, TIME_OK, 0}));
    // The flag shows that the counter write is still under way. Without it the requests below
    // would be carried out at once and nothing would be queued.
    ASSERT_TRUE(time_server_view().flags & TIME_FLAG_RTC_SET);
    fake.replies.clear();
    // Each request asks for a different hour, starting at 10:00, so the final time tells which one
    // was carried out last. Send is used because no answer comes yet.
    for (unsigned i = 0; i < TIME_RING_SLOTS; ++i) Send(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, kD + (10 + i) * 3600));
    EXPECT_TRUE(fake.replies.empty());
    EXPECT_EQ(time_server_view().queued, TIME_RING_SLOTS);
    EXPECT_EQ(fake.kept, static_cast<int>(TIME_RING_SLOTS));
    // With the ring full, a further request is refused at once and not kept, so the count of kept
    // senders stays equal to the number of slots.
    EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, kD + 23 * 3600)), (Bytes{7, TIME_SET_RESP, TIME_BUSY, 0}));
    // Each settles in turn and then answers its sender, which waits for the
    // answer as for any other; the last one holds.
    fake.replies.clear();
    // The write in progress and the ten queued ones take 11 * 450 = 4950 ticks; 12 * 450 = 5400
    // covers them.
    RunTimers(fake.ticks + 450 * 12);
    EXPECT_EQ(fake.replies, std::vector<Bytes>(TIME_RING_SLOTS, Bytes{7, TIME_SET_RESP, TIME_OK, 0}));
    EXPECT_EQ(time_server_view().queued, 0u);
    EXPECT_EQ(fake.released, static_cast<int>(TIME_RING_SLOTS));
    // The last of ten requests asked for hour 10 + 9 = 19. The refused 23:00 left no trace.
    EXPECT_EQ(ReadClock(), kD + 19 * 3600);
}

// An alarm set and an alarm delete that wait while the counter is written
// are answered once carried out: a client (the calendar server keeps one
// alarm set and waits for each answer) would otherwise wait for ever.
TEST_F(TimeServer, AlarmRequestsFromTheRingAreAnswered) {
    Boot();
    SetClock(kD + 8 * 3600);
    // Gives the queued delete below an alarm to find.
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_DATE_TIME, kD + 12 * 3600))[2], TIME_OK);
    EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, kD + 9 * 3600)), (Bytes{7, TIME_SET_RESP, TIME_OK, 0}));
    ASSERT_TRUE(time_server_view().flags & TIME_FLAG_RTC_SET);
    fake.replies.clear();
    Send(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_DATE_TIME, kD + 13 * 3600));
    Send(TimeRequest(TIME_ALARM_DELETE_REQ, 4, TIME_FMT_DATE_TIME, kD + 12 * 3600));
    EXPECT_TRUE(fake.replies.empty());
    ASSERT_EQ(time_server_view().queued, 2u);
    RunTimers(fake.ticks + 450 * 4);
    EXPECT_EQ(time_server_view().queued, 0u);
    // The answers come in the order of the requests, each with the response id that belongs to its
    // own request.
    ASSERT_EQ(fake.replies.size(), 2u);
    EXPECT_EQ(fake.replies[0][1], TIME_ALARM_SET_RESP);
    EXPECT_EQ(fake.replies[0][2], TIME_OK);
    EXPECT_EQ(fake.replies[1][1], TIME_ALARM_DELETE_RESP);
    EXPECT_EQ(fake.replies[1][2], TIME_OK);
}

// A request queued while the counter is written is released through the
// handle its sender was kept as, never through the sender the message came
// with (a framework proxy that ends with the message).
TEST_F(TimeServer, QueuedRequestsUseTheKeptSender) {
    Boot();
    SetClock(kD + 8 * 3600);
    EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, kD + 9 * 3600)), (Bytes{7, TIME_SET_RESP, TIME_OK, 0}));
    ASSERT_TRUE(time_server_view().flags & TIME_FLAG_RTC_SET);
    Send(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, kD + 10 * 3600));
    ASSERT_EQ(time_server_view().queued, 1u);
    ASSERT_EQ(fake.copies.size(), 1u);
    // Taken before the timers run, since the handle is released while they do.
    void* const kept = fake.copies[0].get();
    fake.replied_to.clear();
    RunTimers(fake.ticks + 450 * 4);
    EXPECT_EQ(time_server_view().queued, 0u);
    for (void* s : fake.replied_to) EXPECT_EQ(s, kept) << "replied to the message's own sender";
    // Comparing the whole list also shows that the handle was released once and not twice.
    EXPECT_EQ(fake.released_handles, std::vector<void*>{kept});
    EXPECT_EQ(ReadClock(), kD + 10 * 3600);
}

TEST_F(TimeServer, AlarmRequestsAreCheckedInOrder) {
    Boot();
    const std::uint32_t now = kD + 12 * 3600;
    SetClock(now);
    // The rows run in order against one server, and the last is the one accepted. 12:00 plus 66 s
    // is 12:01:06 and fails for its seconds. The invalid date is made by overwriting month and day
    // with 2 and 31, and it has a status of its own, unlike the other refusals.
    const struct {
        const char* name;
        Bytes request;
        std::uint8_t status;
    } cases[] = {
        {"dated alarm in the past", TimeRequest(TIME_ALARM_SET_REQ, 2, TIME_FMT_DATE_TIME, now - 3600), TIME_INVALID},
        {"alarm with seconds", TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_TIME, now + 66), TIME_INVALID},
        {"unknown kind", TimeRequest(TIME_ALARM_SET_REQ, 3, TIME_FMT_TIME, now + 60), TIME_INVALID},
        {"dated reminder only", TimeRequest(TIME_ALARM_SET_REQ, 5, TIME_FMT_TIME, now + 60), TIME_INVALID},
        {"invalid date", [] { Bytes b = TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_DATE_TIME, kD + kDay); b[9] = 31; b[8] = 2; return b; }(), TIME_INVALID_TIME},
        {"payload cut short", [] { Bytes b = TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_TIME, kD); b.resize(10); return b; }(), TIME_INVALID},
        {"daily alarm", TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_TIME, now + 3600), TIME_OK},
    };
    for (const auto& c : cases) {
        const Bytes r = Ask(c.request);
        // Stops here on a short reply, before the status is read and the bytes from offset 4 are
        // compared.
        ASSERT_GE(r.size(), 4u) << c.name;
        EXPECT_EQ(r[2], c.status) << c.name;
        // Statuses 4 and 6 carry the request's sub-block when it was whole.
        if ((c.status == TIME_INVALID || c.status == TIME_INVALID_TIME) && c.request.size() >= 16)
            EXPECT_EQ(Bytes(r.begin() + 4, r.end()), Bytes(c.request.begin() + 4, c.request.end())) << c.name;
    }
}

TEST_F(TimeServer, AlarmListsKeepOrderUseCountsAndLimits) {
    Boot();
    const std::uint32_t now = kD + 12 * 3600;
    SetClock(now);
    // A daily alarm before now lies tomorrow.
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_TIME, kD + 7 * 3600))[2], TIME_OK);
    ASSERT_EQ(time_server_view().wakeups.size(), 1u);
    // 07:00 has passed at 12:00, so the entry lies on the next day.
    EXPECT_EQ(time_server_view().wakeups[0].time, kD + kDay + 7 * 3600);
    EXPECT_EQ(Inds(0x14).size(), 1u);
    // Two equal wake-up alarms: one entry used twice; deleting one keeps it.
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_TIME, kD + 7 * 3600))[2], TIME_OK);
    ASSERT_EQ(time_server_view().wakeups.size(), 1u);
    // The use count lets two clients share an entry: it goes from 1 to 2 here, and one delete
    // brings it back to 1 without removing the alarm.
    EXPECT_EQ(time_server_view().wakeups[0].uses, 2);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_DELETE_REQ, 4, TIME_FMT_TIME, kD + 7 * 3600))[2], TIME_OK);
    EXPECT_EQ(time_server_view().wakeups[0].uses, 1);
    // Not today: the RTC alarm goes to midnight and the entry is not armed.
    EXPECT_TRUE(time_server_view().wakeups[0].kind & TIME_AL_NOT_ARMED);
    EXPECT_TRUE(kavo_rtc_alarm_on());
    // 0 is midnight and a real alarm time, so whether the alarm is on has to be asked separately.
    EXPECT_EQ(kavo_rtc_alarm_get(), 0u);
    // Fill the list: the seventeenth gives 7.
    for (unsigned i = 1; i < TIME_LIST_SIZE; ++i)
        EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_DATE_TIME, now + kDay * 2 + i * 60))[2], TIME_OK) << i;
    // The daily alarm and the fifteen dated ones fill the sixteen places. This time equals none of
    // them, so it cannot be counted as a further use of an existing entry.
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_DATE_TIME, now + kDay * 3))[2], TIME_LIST_FULL);
    const auto list = time_server_view().wakeups;
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.time < b.time; }));
    // Listing: sixteen wake-up alarms; a reminder selection finds nothing.
    const Bytes all = Ask({4, TIME_ALARM_GET_REQ, 0, 4});
    EXPECT_EQ(all[2], TIME_OK);
    EXPECT_EQ(all[3], 16);
    // Kind 5 can be listed but has no entry, which gives not found; 9 is no kind that can be
    // listed, which gives invalid.
    EXPECT_EQ(Ask({4, TIME_ALARM_GET_REQ, 0, 5}), (Bytes{4, TIME_ALARM_GET_RESP, TIME_NOT_FOUND, 0}));
    EXPECT_EQ(Ask({4, TIME_ALARM_GET_REQ, 0, 9}), (Bytes{4, TIME_ALARM_GET_RESP, TIME_INVALID, 0}));
}

TEST_F(TimeServer, SnoozesStopAtTheLimit) {
    Boot();
    const std::uint32_t now = kD + 12 * 3600;
    SetClock(now);
    // Setting 6 is the number of snoozes allowed, here 2. The value takes two bytes, high byte
    // first.
    EXPECT_EQ(Ask({1, TIME_SETTING_SET_REQ, 6, 0, 0, 2})[2], TIME_OK);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 7, TIME_FMT_TIME, now + 300))[2], TIME_OK);
    EXPECT_EQ(time_server_view().settings[4], 3);
    // Snooze running: settings 6 and 7 cannot change.
    EXPECT_EQ(Ask({1, TIME_SETTING_SET_REQ, 6, 0, 0, 3})[2], TIME_FIXED);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 6, TIME_FMT_TIME, now + 600))[2], TIME_OK);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 6, TIME_FMT_TIME, now + 900))[2], TIME_OK);
    // The requests of kind 6 are counted and the first one of kind 7 is not, so the third of kind
    // 6 is the first beyond the limit.
    EXPECT_EQ(time_server_view().clock_alarm.snoozes, 2);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 6, TIME_FMT_TIME, now + 1200))[2], TIME_SNOOZE_LIMIT);
    // Each new snooze replaced the one before it.
    EXPECT_EQ(time_server_view().wakeups.size(), 1u);
    // The first snooze removed the alarm of kind 7 and the second removed the first snooze. The
    // refused request removed nothing.
    EXPECT_EQ(Inds(TIME_CLOCK_ALARMS_REMOVED_IND).size(), 2u);
}

TEST_F(TimeServer, SettingsChangeStoreAndIndicate) {
    Boot();
    // The rows share one server and build on its default values: setting 8 is already 3, so
    // setting it to 3 changes nothing. For setting 9 the rows test both sides of the upper limit,
    // 3600 and 3601.
    const struct {
        const char* name;
        std::uint8_t index;
        std::uint16_t value;
        std::uint8_t status;
    } cases[] = {
        {"reserved", 0, 1, TIME_FIXED},      {"alarm state", 4, 2, TIME_FIXED}, {"out of range", 2, 3, TIME_INVALID},
        {"same value", 8, 3, TIME_SAME},     {"three held in memory", 3, 3, TIME_OK},
        {"threshold", 9, 3600, TIME_OK},     {"threshold too big", 9, 3601, TIME_INVALID}, {"index 10", 10, 1, TIME_INVALID},
    };
    for (const auto& c : cases) {
        fake.ind.clear();
        const Bytes r = Ask({1, TIME_SETTING_SET_REQ, c.index, 0, static_cast<std::uint8_t>(c.value >> 8), static_cast<std::uint8_t>(c.value)});
        ASSERT_GE(r.size(), 4u) << c.name;
        EXPECT_EQ(r[2], c.status) << c.name;
        // A change indication goes with success alone; an unchanged value gives none.
        EXPECT_EQ(Inds(TIME_SETTING_CHANGED_IND).size(), c.status == TIME_OK ? 1u : 0u) << c.name;
        // The reply to an invalid setting has eight bytes after its four-byte head.
        if (c.status == TIME_INVALID) EXPECT_EQ(r.size(), 12u) << c.name;
    }
    // Setting 3 = 3 is stored as 2 and comes back as 2 after a restart.
    const Bytes stored = fake.store[{TIME_SETTINGS_GROUP, 0}];
    // Ten settings of two bytes each, low byte first, unlike in the messages. Setting n starts at
    // byte 2 * n: setting 3 at byte 6 and setting 9 at byte 18.
    ASSERT_EQ(stored.size(), 20u);
    EXPECT_EQ(stored[6] | stored[7] << 8, 2);
    EXPECT_EQ(stored[18] | stored[19] << 8, 3600);
    // The fake is not cleared, so the second server reads the records of the first.
    time_server_finalise();
    Boot();
    EXPECT_EQ(time_server_view().settings[3], 2);
    EXPECT_EQ(time_server_view().settings[9], 3600);
    const Bytes all = Ask({1, TIME_SETTINGS_GET_REQ, 1});
    // Nine settings of eight bytes behind the head, 76 bytes in all; byte 3 holds the count.
    EXPECT_EQ(all.size(), 4u + 9 * 8);
    EXPECT_EQ(all[3], 9);
}

TEST_F(TimeServer, NetworkTimeAgainstThresholdZoneAndMode) {
    Boot();
    const std::uint32_t now = kD + 12 * 3600;
    SetClock(now);
    // Builds a network time message from universal seconds. The year is sent less 2000, and 100 in
    // its place marks a message that carries just a zone. The zone in the last byte counts quarter
    // hours, so 8 is two hours.
    auto net = [](std::uint32_t secs, std::uint8_t zone, bool zone_only = false) {
        time_of_day t{};
        time_date d{};
        time_secs_to_date_time(secs, &t, &d);
        return Bytes{0, 0x27, 0, 0, 0, 0, static_cast<std::uint8_t>(zone_only ? 100 : d.year - 2000), d.month, d.day,
                     t.hours, t.minutes, t.seconds, zone};
    };
    // Mode 1: taken automatically when beyond the threshold (30 s).
    EXPECT_EQ(Ask({1, TIME_SETTING_SET_REQ, 8, 0, 0, 1})[2], TIME_OK);
    fake.ind.clear();
    // 20 s off is within the threshold, so the clock is left alone and nobody is told.
    Send(net(now + 20, 0), 0x0A27);
    EXPECT_TRUE(Inds(TIME_CHANGED_IND).empty());
    EXPECT_TRUE(Inds(TIME_CHANGED_SECONDS_IND).empty());
    // A zone-only time while the zone is unknown changes nothing.
    Send(net(0, 4, true), 0x0A27);
    EXPECT_TRUE(fake.ind.empty());
    // Universal time 10:00 in zone +8 (two hours): 12:00 plus an hour.
    Send(net(now - 7200 + 3600, 8), 0x0A27);
    ASSERT_EQ(Inds(TIME_CHANGED_IND).size(), 1u);
    // The message says 11:00 universal, which is 13:00 in zone +8, an hour ahead of the clock and
    // far beyond the threshold.
    EXPECT_EQ(time_server_view().clock.state, TIME_CLOCK_NETWORK);
    EXPECT_EQ(time_server_view().zone, 8);
    EXPECT_EQ(time_server_view().settings[5], 4);
    // The automatic change writes the counter as well and has to settle before the clock is read.
    RunTimers(fake.ticks + 2000);
    EXPECT_EQ(ReadClock(), now + 3600);
    // Mode 2: offered to the user, and a set of the offered time is taken.
    EXPECT_EQ(Ask({1, TIME_SETTING_SET_REQ, 8, 0, 0, 2})[2], TIME_OK);
    fake.ind.clear();
    Send(net(now - 7200 + 7200, 8), 0x0A27);
    ASSERT_EQ(Inds(TIME_NETWORK_TIME_IND).size(), 1u);
    // 12:00 universal in zone +8 was offered as 14:00. One second more is not the offered time and
    // is refused; the exact time on the next line is accepted.
    EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 0, TIME_FMT_NET_DATE_TIME, now + 7201, 2))[2], TIME_NOT_SET);
    EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 0, TIME_FMT_NET_DATE_TIME, now + 7200, 2))[2], TIME_OK);
}

TEST_F(TimeServer, AJumpPastAlarmsIsReportedOnceEach) {
    Boot();
    const std::uint32_t now = kD + 12 * 3600;
    SetClock(now);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 2, TIME_FMT_DATE_TIME, now + 600))[2], TIME_OK);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_DATE_TIME, now + 900))[2], TIME_OK);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 5, TIME_FMT_DATE_TIME, now + 1200))[2], TIME_OK);
    fake.ind.clear();
    // Jumps from 12:00 to 13:00, past alarms at 12:10, 12:15 and 12:20. They are reported as
    // removed, one indication for each kind, and do not go off late.
    EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, now + 3600))[2], TIME_OK);
    EXPECT_EQ(Inds(TIME_CLOCK_ALARMS_REMOVED_IND).size(), 1u);
    EXPECT_EQ(Inds(TIME_WAKEUP_ALARMS_REMOVED_IND).size(), 1u);
    EXPECT_EQ(Inds(TIME_REMINDERS_REMOVED_IND).size(), 1u);
    EXPECT_TRUE(Inds(0x16).empty());
    EXPECT_TRUE(Inds(0x17).empty());
    EXPECT_TRUE(time_server_view().wakeups.empty());
    // Setting 4 follows the clock alarm and returns to 1 when it is gone.
    EXPECT_EQ(time_server_view().settings[4], 1);
}

TEST_F(TimeServer, DailyClockAlarmFiresOnceTheMinuteIsReached) {
    Boot();
    SetClock(kD + 10 * 3600);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 2, TIME_FMT_TIME, kD + 10 * 3600 + 60))[2], TIME_OK);
    // The RTC alarm takes the second of the day, 36060 for 10:01.
    EXPECT_EQ(kavo_rtc_alarm_get(), 10u * 3600 + 60);
    // Jumps to two seconds before the alarm without any messages. The counter holds seconds of the
    // current day, so the date stays right.
    kavo_rtc_seconds_set(10 * 3600 + 58);
    fake.ind.clear();
    Second();
    EXPECT_TRUE(Inds(0x16).empty());
    Second();
    ASSERT_EQ(Inds(0x16).size(), 1u);
    EXPECT_EQ(ReadClock(), kD + 10 * 3600 + 60);
    const Bytes e = Inds(0x16)[0];
    EXPECT_EQ(e[6], TIME_KIND_CLOCK_ALARM);
    EXPECT_EQ(e[7], TIME_FMT_TIME);
    // The alarm leaves the list once it has gone off, although it was set by time of day alone.
    EXPECT_TRUE(time_server_view().wakeups.empty());
    EXPECT_EQ(time_server_view().settings[4], 1);
}

TEST_F(TimeServer, MidnightWakeUpAlarmAndTheDateAfterMidnight) {
    Boot();
    SetClock(kD + 23 * 3600 + 59 * 60);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_DATE_TIME, kD + kDay))[2], TIME_OK);
    // Midnight of the next day is second 0 for the RTC, so the alarm has to be told from a
    // switched-off one by kavo_rtc_alarm_on.
    EXPECT_EQ(kavo_rtc_alarm_get(), 0u);
    EXPECT_TRUE(kavo_rtc_alarm_on());
    // Two seconds before midnight. The second step brings the counter to 86400, where the minute,
    // day and alarm messages fall together.
    kavo_rtc_seconds_set(kDay - 2);
    fake.ind.clear();
    Second();
    EXPECT_TRUE(Inds(0x17).empty());
    Second();
    ASSERT_EQ(Inds(0x17).size(), 1u);
    const Bytes e = Inds(0x17)[0];
    // 0x07EA is 2026. The alarm has to carry the new date, the 19th, although the day has only
    // just turned.
    EXPECT_EQ((Bytes{e[8], e[9], e[10], e[11], e[12], e[13]}), (Bytes{0x07, 0xEA, 12, 19, 0, 0}));
    Seconds(4);
    EXPECT_GE(kavo_rtc_seconds_get(), 4);
    EXPECT_LT(kavo_rtc_seconds_get(), 60);  // the day left the counter
    // The clock must not lose or gain a day while the day moves from the counter into the date:
    // 86404 seconds on day D and 4 seconds on the next are the same time.
    EXPECT_EQ(ReadClock(), kD + kDay + 4);
    EXPECT_EQ(time_current_secs_get(), kD + kDay + 4);
    EXPECT_EQ(time_server_view().clock.date, kD + kDay);
}

TEST_F(TimeServer, ADateLibraryReaderInAnotherTaskStartsTheRollover) {
    Boot();
    SetClock(kD + 23 * 3600);
    // Passes midnight without a message, so the server does not know of the new day yet.
    kavo_rtc_seconds_set(kDay + 3);
    // The reader folds the day itself and drops it from the counter.
    EXPECT_EQ(time_current_secs_get(), kD + kDay + 3);
    // 86403 less 86400 leaves 3. The read above has to come first, as it is what takes the day
    // out.
    EXPECT_EQ(kavo_rtc_seconds_get(), 3);
    // Its message starts the server's check, which confirms the record.
    Send({1, TIME_ROLLOVER_STARTED});
    ASSERT_TRUE(fake.due.count(TIME_TIMER_ROLLOVER));
    // The record is confirmed from the timer and not in the message itself, so the timer has to
    // run before the date is checked.
    RunTimers(fake.ticks + 250);
    EXPECT_EQ(time_server_view().confirmed.date, kD + kDay);
    // The day is counted once, although both the reader and the server dealt with it.
    EXPECT_EQ(ReadClock(), kD + kDay + 3);
}

TEST_F(TimeServer, MinuteSubscribersGetTicks) {
    Boot();
    EXPECT_EQ(Ask({1, TIME_TICK_SUBSCRIBE_REQ, 2, 1})[2], TIME_NOT_SET);  // clock not set
    SetClock(kD + 3600);
    EXPECT_EQ(Ask({1, TIME_TICK_SUBSCRIBE_REQ, 2, 1}), (Bytes{1, TIME_TICK_SUBSCRIBE_RESP, TIME_OK, 0}));
    EXPECT_EQ(time_server_view().ticks.mask, 2);
    // The last byte is the action: 1 subscribes and 2 ends the subscription, as below, while 9 is
    // refused.
    EXPECT_EQ(Ask({1, TIME_TICK_SUBSCRIBE_REQ, 2, 9})[2], TIME_NOT_SET);
    // The clock starts on a whole minute, so 60 seconds reach exactly one further minute.
    Seconds(60);
    ASSERT_EQ(Inds(TIME_MINUTE_TICK_IND).size(), 1u);
    EXPECT_TRUE(Inds(TIME_SECOND_TICK_IND).empty());
    EXPECT_EQ(Ask({1, TIME_TICK_SUBSCRIBE_REQ, 2, 2})[2], TIME_OK);
    fake.ind.clear();
    Seconds(60);
    EXPECT_TRUE(Inds(TIME_MINUTE_TICK_IND).empty());
}

TEST_F(TimeServer, CalibrationValues) {
    // Bit 0x80 marks zero or a positive count, and the low bits hold the amount. Above 60 steps,
    // 0x40 is added and the amount is halved and rounded down: 61 gives 30 and 90 gives 45. -200
    // would halve to 100 and is held at 60.
    const struct {
        std::int32_t steps;
        std::uint8_t value;
    } steps[] = {{0, 0x80}, {30, 0x80 | 30}, {-30, 30}, {60, 0x80 | 60}, {61, 0xC0 | 30}, {90, 0xC0 | 45}, {-200, 0x40 | 60}};
    for (const auto& c : steps) EXPECT_EQ(time_calibration_of_steps(c.steps), c.value) << c.steps;

    // Measurements: twice the 13 MHz clock (mode 1), off by some ppm.
    const double f = 13000000;
    // One step is 1.085 ppm. The half steps put the measurement between two whole ones, so that
    // rounding in the floating-point sums cannot tip the result: 90.5 gives 90 and then 45, and
    // -20.5 gives 20. Deviations of 200 and -151 ppm are refused.
    const struct {
        const char* name;
        double ppm;
        bool usable;
        std::uint8_t value;
    } measured[] = {
        {"exact", 0.0, true, 0x80},
        {"plus 90 steps", 90.5 * 1.085, true, 0xC0 | 45},
        {"minus 20 steps", -20.5 * 1.085, true, 20},
        {"plus 200 ppm", 200, false, 0},
        {"minus 151 ppm", -151, false, 0},
    };
    for (const auto& c : measured) {
        std::uint8_t v = 0;
        EXPECT_EQ(time_calibration_value(1, 2 * f * (1 + c.ppm / 1000000), &v), c.usable) << c.name;
        // The value is compared for usable measurements alone; for the others the return value is
        // the whole result.
        if (c.usable) EXPECT_EQ(v, c.value) << c.name;
    }
}

TEST_F(TimeServer, UnusableMeasurementWritesNeutralAndAsksAgainLater) {
    // Has to come before Boot, since the server asks for its first measurement while it starts.
    fake.clock_mode = 1;
    Boot();
    ASSERT_FALSE(fake.sends.empty());
    EXPECT_EQ(fake.sends[0], (std::pair<std::uint8_t, Bytes>{0xF2, {1, 0x03, 0, 0}}));
    // Mode 1 answer: status 0, measurement 200 ppm above twice 13 MHz.
    const auto m = static_cast<std::uint32_t>(2 * 13000000 * (1 + 200e-6));
    // Byte 2 is the status and bytes 3 to 6 hold the measurement, high byte first.
    const Bytes answer = {1, 0x04, 0, static_cast<std::uint8_t>(m >> 24), static_cast<std::uint8_t>(m >> 16),
                          static_cast<std::uint8_t>(m >> 8), static_cast<std::uint8_t>(m)};
    Send(answer, 0xF204);
    // The amount in the low bits is 0, so no correction is applied.
    EXPECT_EQ(time_server_view().calibration, 0xC0);
    ASSERT_TRUE(fake.due.count(TIME_TIMER_MEASUREMENT));
    // 12000 ticks are 60 seconds. The list of sends is cleared before they run, so the single
    // entry found afterwards is the repeated request.
    EXPECT_EQ(fake.due[TIME_TIMER_MEASUREMENT] - fake.ticks, 12000u);
    fake.sends.clear();
    RunTimers(fake.ticks + 12000);
    ASSERT_EQ(fake.sends.size(), 1u);
    EXPECT_EQ(fake.sends[0].first, 0xF2);
    // A good one: 90 steps fast.
    const auto good = static_cast<std::uint32_t>(2 * 13000000 * (1 + 90.5 * 1.085e-6));
    Send({1, 0x04, 0, static_cast<std::uint8_t>(good >> 24), static_cast<std::uint8_t>(good >> 16),
          static_cast<std::uint8_t>(good >> 8), static_cast<std::uint8_t>(good)}, 0xF204);
    // 90.5 steps are about 98 ppm, which is usable; 90 steps are halved to 45 with 0x40 set.
    EXPECT_EQ(time_server_view().calibration, 0xC0 | 45);
}

TEST_F(TimeServer, BackupRestoreAndItsChecks) {
    Boot();
    const std::uint32_t now = kD + 12 * 3600;
    SetClock(now);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_TIME, now + 600))[2], TIME_OK);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 5, TIME_FMT_DATE_TIME, now + 1200))[2], TIME_OK);
    const Bytes image = Ask({2, TIME_BACKUP_GET_REQ});
    // The four-byte reply head, the image's own head and eight bytes for each of the two alarms.
    ASSERT_EQ(image.size(), 4 + TIME_BACKUP_HEAD + 2 * 8);
    EXPECT_EQ((Bytes{image[0], image[1], image[2], image[3], image[4], image[5]}), (Bytes{2, TIME_BACKUP_GET_RESP, 1, 0, 1, 1}));
    // Restoring a bad image changes nothing.
    Bytes restore = {3, TIME_BACKUP_RESTORE_REQ, 1, 0};
    // The restore request takes the image without the head of the reply it came in, so the first
    // four bytes are left out.
    restore.insert(restore.end(), image.begin() + 4, image.end());
    Bytes too_many = restore;
    // Byte 4 is the number of wake-up alarms, and a list holds sixteen.
    too_many[4] = 17;
    EXPECT_EQ(Ask(too_many), (Bytes{3, TIME_BACKUP_RESTORE_RESP, TIME_INVALID, 0}));
    Bytes cut = restore;
    // One byte less than the counts in the image call for.
    cut.pop_back();
    EXPECT_EQ(Ask(cut), (Bytes{3, TIME_BACKUP_RESTORE_RESP, TIME_INVALID, 0}));
    EXPECT_EQ(time_server_view().wakeups.size(), 1u);
    // Byte 2 other than 1: no action and no answer.
    fake.replies.clear();
    Bytes other = restore;
    other[2] = 0;
    Send(other);
    EXPECT_TRUE(fake.replies.empty());
    // Delete both, restore them.
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_DELETE_REQ, 4, TIME_FMT_TIME, now + 600))[2], TIME_OK);
    // Both lists are emptied before the restore, so the entries found at the end can have come
    // only from the image.
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_DELETE_REQ, 5, TIME_FMT_DATE_TIME, now + 1200))[2], TIME_OK);
    // Shows that the reminder is really gone, and that deleting a missing one is reported.
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_DELETE_REQ, 5, TIME_FMT_DATE_TIME, now + 1200))[2], TIME_NOT_FOUND);
    EXPECT_EQ(Ask(restore), (Bytes{3, TIME_BACKUP_RESTORE_RESP, TIME_OK, 0}));
    EXPECT_EQ(time_server_view().wakeups.size(), 1u);
    EXPECT_EQ(time_server_view().reminders.size(), 1u);
}

TEST_F(TimeServer, CommonMessagesAndStateIndications) {
    Boot();
    const Bytes version = Ask({5, TIME_COMMON, 2});
    ASSERT_GT(version.size(), 8u);
    EXPECT_EQ(version[2], 3);
    EXPECT_EQ(version.back(), 0);
    EXPECT_EQ(Ask({5, TIME_COMMON, 0x12})[2], 0x13);
    // A message that is not understood is answered with code 1, its id in byte 3 and its sub-code
    // in byte 5. Here the id is known and 9 is not; on the next line the id itself is unknown and
    // the sub-code is 0.
    EXPECT_EQ(Ask({5, TIME_COMMON, 9}), (Bytes{5, TIME_COMMON, 1, TIME_COMMON, 0, 9, 0, 0}));
    EXPECT_EQ(Ask({5, 0x77}), (Bytes{5, TIME_COMMON, 1, 0x77, 0, 0, 0, 0}));
    fake.replies.clear();
    // Code 1 is itself the "not understood" answer. Staying silent keeps two sides from answering
    // each other without end.
    Send({5, TIME_COMMON, 1});
    EXPECT_TRUE(fake.replies.empty());
    // Terminal state 7 is "not operational": alarm listing refused.
    Send({0, 0xC0, 7, 4}, 0x15C0);
    EXPECT_EQ(time_server_view().terminal, TIME_TERMINAL_DOWN);
    EXPECT_EQ(Ask({4, TIME_ALARM_GET_REQ, 0, 8})[2], TIME_NOT_ALLOWED);
    // The refusal ends with the state: the next indication replaces it, and no restart is needed.
    Send({0, 0xC0, 1, 4}, 0x15C0);
    EXPECT_EQ(time_server_view().terminal, 1);
}

}  // namespace
