/*
 * Plays the time server for tests: Handle records each request on resource 0x19, applies
 * date-and-time sets to g_clock and answers reads from it. Create puts the server in place and
 * Stop takes it away, while the setters script the clock that ReadReply turns into bytes. A read
 * is answered at once or, while hold is on, parked in g_held until AnswerHeld sends the reply. The
 * clock, the held reads and the records sit behind g_lock, which is not recursive, so replies are
 * built and sent only after a caller has let go of it.
 */
#include "rtc_deleg_test_clock.h"

#include <cstring>
#include <mutex>

#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os.h"
#include "panel_app.h"
#include "zn.h"

namespace rtc_test_clock {
namespace {

constexpr std::uint8_t kResource = 0x19;

struct Clock {
    std::uint16_t year = 2004;
    std::uint8_t month = 6, day = 7, hour = 8, minute = 15, second = 30;
    bool date_set = true, time_set = true;
    bool hold = false;
};

std::mutex g_lock;
Clock g_clock;
StandinServer g_server;
bool g_created = false;
struct HeldRead {
    void* proxy;  // a reference of its own
    std::uint8_t tid;
};
std::vector<HeldRead> g_held;
std::vector<std::pair<std::uint8_t, Bytes>> g_received;
std::vector<RtcDelegStart> g_starts;
rtc_delegApplication* g_last = nullptr;

void Answer(void* to, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    standin_server_answer(&g_server, to, m);
}

Bytes ReadReply(std::uint8_t tid) {
    std::lock_guard<std::mutex> lock(g_lock);
    const Clock& t = g_clock;
    const bool any = t.date_set || t.time_set;
    // The kind is 3 for both parts, 2 for the date alone and 1 for the time alone. With neither
    // part set it is 3 again, and the status byte near the end, 0 instead of 1, tells the two
    // cases apart.
    const std::uint8_t kind = !any || (t.date_set && t.time_set) ? 3 : t.date_set ? 2 : 1;
    // The year goes high byte first: 2004 is 0x07D4 and is sent as 0x07, 0xD4.
    return {tid, 0x0B, 1, 2, 1, 12, 1, kind, static_cast<std::uint8_t>(t.year >> 8), static_cast<std::uint8_t>(t.year),
            t.month, t.day, t.hour, t.minute, t.second, 0, 4, 4, static_cast<std::uint8_t>(any ? 1 : 0), 0};
}

// Compares the class pointer at the start of the object, so a sender of another class is never
// cast to a delegate.
bool IsDelegate(void* o) { return o && *static_cast<const OocClass* const*>(o) == &rtc_delegApplication_Class; }

std::uint16_t Handle(StandinServer*, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    // The key holds the resource in its high byte, so a clock read arrives as 0x190A. Two bytes
    // are the least needed for p[0] and p[1] below.
    if (n < 2 || key >> 8 != kResource) return 0;
    const Bytes bytes(p, p + n);
    bool hold = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_received.emplace_back(p[1], bytes);
        if (p[1] == 0x0A) {
            if (IsDelegate(sender)) {
                g_last = static_cast<rtc_delegApplication*>(sender);
                g_starts.push_back(g_last->start);
            }
            // The flag is copied out so the lock can end with this block; ReadReply locks g_lock
            // again and would otherwise lock it twice in one thread.
            hold = g_clock.hold;
        }
    }
    switch (p[1]) {
    case 0x0A:
        if (hold) {
            void* proxy = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
            std::lock_guard<std::mutex> lock(g_lock);
            g_held.push_back({proxy ? proxy : sender, p[0]});
        } else {
            Answer(sender, ReadReply(p[0]));
        }
        break;
    case 0x01:
        // A shorter set changes nothing but still gets the success answer below.
        if (n >= 16) {
            std::lock_guard<std::mutex> lock(g_lock);
            const std::uint8_t kind = p[7];
            // The same kinds as in ReadReply: 2 changes only the date, 1 only the time, 3 both. A
            // part left out keeps its value and its set flag.
            if (kind == 2 || kind == 3) {
                g_clock.year = static_cast<std::uint16_t>(p[8] << 8 | p[9]);
                g_clock.month = p[10], g_clock.day = p[11], g_clock.date_set = true;
            }
            if (kind == 1 || kind == 3) {
                g_clock.hour = p[12], g_clock.minute = p[13], g_clock.second = p[14], g_clock.time_set = true;
            }
        }
        Answer(sender, {p[0], 0x02, 1, 0});
        break;
    case 0x1D: Answer(sender, {p[0], 0x1E, 1, 0}); break;
    case 0x1F: Answer(sender, {p[0], 0x20, 1, 2, 5, 8, 2, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 2, 0, 2}); break;
    default: break;
    }
    return 0;
}

}  // namespace

void Reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_clock = Clock{};
    g_received.clear();
    g_starts.clear();
    g_last = nullptr;
}

void Create(std::uint16_t object) {
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    standin_server_create(&g_server, object, kResource, Handle);
    CM_ComMgr_SetReady(&g_server);
    g_created = true;
}

void CreateRouted(std::uint16_t object) {
    // Static, so the table outlives the call that hands it over.
    static std::uint8_t routes[0x140];
    // Every object below 0x140 keeps its present route; only the one under test is then moved to
    // the running task.
    for (std::uint16_t o = 0; o < sizeof routes; ++o) routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    if (object < sizeof routes) routes[object] = static_cast<std::uint8_t>(os_running_task_get());
    zn_object_table_use(routes, sizeof routes);
    Create(object);
}

void Stop() {
    if (!g_created) return;
    g_created = false;
    if (CM_ComMgr_Record(&g_server)) CM_ComMgr_Unregister(&g_server);
}

void Set(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
         std::uint8_t second) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_clock.year = year, g_clock.month = month, g_clock.day = day;
    g_clock.hour = hour, g_clock.minute = minute, g_clock.second = second;
}

void SetParts(bool date_set, bool time_set) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_clock.date_set = date_set;
    g_clock.time_set = time_set;
}

void Hold(bool hold) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_clock.hold = hold;
}

unsigned AnswerHeld() {
    std::vector<HeldRead> held;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The swap empties g_held under the lock, and the replies go out without it because
        // ReadReply takes it for each one.
        held.swap(g_held);
    }
    for (const HeldRead& h : held) {
        Answer(h.proxy, ReadReply(h.tid));
        ooc_send0(h.proxy, CL_RELEASE);
    }
    return static_cast<unsigned>(held.size());
}

unsigned Held() {
    std::lock_guard<std::mutex> lock(g_lock);
    return static_cast<unsigned>(g_held.size());
}

std::vector<Bytes> Received(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> out;
    for (const auto& [got, bytes] : g_received)
        if (got == id) out.push_back(bytes);
    return out;
}

std::vector<RtcDelegStart> Starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}

// g_last is cleared only by Reset, not when a delegate ends, so the live check decides whether it
// may be handed out.
rtc_delegApplication* Delegate() { return rtc_deleg_live() ? g_last : nullptr; }

std::vector<std::uint32_t> Words(const RtcDelegStart& s) {
    return {s.operation, s.entry_kind, s.clock_format, s.date_order, s.date_separator, s.query_first, s.confirm};
}

bool EndNote(bool yes) {
    rtc_delegApplication* d = Delegate();
    // The end of a note means something only in the two states that wait for one; in any other
    // state nothing is sent.
    if (!d || (d->g.state != RTC_WAIT_NOTE && d->g.state != RTC_WAIT_NOTE_CANCELLED)) return false;
    ooc_send(d, PANELAPP_NOTIFIED, 65, yes ? 2 : 1, 0);
    return true;
}

}  // namespace rtc_test_clock
