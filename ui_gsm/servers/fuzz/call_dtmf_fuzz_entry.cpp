// The DTMF sender driven by a script: each step is a request (string, stop,
// tone start or tone stop, with a payload of any length and content, from
// one of two requesters, on no call or a call of any mode and audio state),
// a network tone event (started, not sent, stopped), the pause timer's
// expiry, or a stop, reset or deactivation from the call server. After
// every step the sender's state must be one it can have; at the end a reset
// must have answered every request: every reference given back exactly once,
// no timer running, no memory left.
#include "call_dtmf_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "call_dtmf.h"
#include "call_msg.h"
#include "cm_connlayer.h"
#include "cs_call_event.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

// `cl` comes first so that one pointer serves both as the ConnLayer object for ooc_send and, cast
// back in the handlers, as the Requester. `references` counts what was taken by CL_DUPLICATE and
// not yet given back.
struct Requester {
    ConnLayer cl;
    int references;
};

// Ends the process, which libFuzzer records as a crash with its input. Unlike assert it also works
// in builds with NDEBUG.
void Check(bool ok) {
    if (!ok) std::abort();
}

// The message arrives in the last argument and belongs to the receiver. Freeing it here keeps the
// block count at the end of the run exact.
OocWord ReqSend(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a3));
    return 0;
}
// Hands back the same object, so every reference to a requester is counted in one place.
OocWord ReqDuplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Requester*>(o)->references;
    return ooc_ptr(o);
}
// Counts down before checking, so a reference given back once too often aborts at the faulty step
// and not only at the end.
OocWord ReqRelease(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Check(--static_cast<Requester*>(o)->references >= 0);
    return 0;
}
OocWord ReqAddress(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return static_cast<ConnLayer*>(o)->object; }
const OocEvent kReqEvents[] = {{CL_SEND_WITH_RESOURCE, ReqSend},
                               {CL_DUPLICATE, ReqDuplicate},
                               {CL_RELEASE, ReqRelease},
                               {CL_ADDRESS, ReqAddress},
                               {0, nullptr}};
const OocClass kReqClass = {&kReqClass, &ConnLayer_Class, kReqEvents, 0, sizeof(Requester), "fuzz requester"};

const OocEvent kSrvEvents[] = {{CALL_DTMF_REPORT_EVENT, call_dtmf_report_event},
                               {CALL_DTMF_REPORT_STATUS, call_dtmf_report_status},
                               {0, nullptr}};
const OocClass kSrvClass = {&kSrvClass, &ConnLayer_Class, kSrvEvents, 0, sizeof(ConnLayer), "fuzz call server"};

// Keeps counting across timers and runs, so the handle of a deleted timer does not match a newer
// one in TimerStart or TimerDelete.
std::uint32_t g_next_timer = 1000;
std::uint32_t g_timer = 0;  // the one created and not deleted, 0 when none
bool g_timer_running = false;

void ToneStart() {}
void ToneStop() {}
std::uint32_t TimerCreate(std::uint8_t, std::uint8_t, void*) {
    Check(g_timer == 0);  // one pause timer at most
    g_timer = g_next_timer++;
    g_timer_running = false;
    return g_timer;
}
int TimerStart(std::uint32_t handle, std::uint16_t ticks) {
    Check(handle == g_timer && (ticks == DTMF_PAUSE_SHORT_TICKS || ticks == DTMF_PAUSE_LONG_TICKS));
    g_timer_running = true;
    return 1;
}
// The test against 0 is needed because g_timer is 0 when no timer exists: deleting handle 0 would
// otherwise match.
int TimerDelete(std::uint32_t handle) {
    Check(handle == g_timer && handle != 0);
    g_timer = 0;
    g_timer_running = false;
    return 1;
}
void Indicate(void*, std::uint8_t* msg) { CM_KMFMes_Free(msg); }
const CallDtmfPort kPort = {ToneStart, ToneStop, TimerCreate, TimerStart, TimerDelete, Indicate, nullptr};

// Adds the allocated blocks of every block set to the heap's allocations, so a leak shows
// whichever allocator served the request.
std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

void CheckState(const CallDtmfSender* s) {
    Check(s->state >= DTMF_STATE_IDLE && s->state <= DTMF_STATE_PAUSE);
    Check(s->read_pos <= DTMF_LAST_POSITION && s->write_pos <= DTMF_LAST_POSITION);
    Check((s->requests_first == nullptr) == (s->requests_last == nullptr));
    Check((s->stops_first == nullptr) == (s->stops_last == nullptr));
    if (s->state == DTMF_STATE_IDLE) {
        Check(!s->digits && !s->requests_first && !s->stops_first && s->pause_timer == 0);
    }
    // The pause state and the timer must come and go together. The next check ties the sender's
    // handle to the one the port gave out, so a lost or stale handle is found too.
    Check((s->state == DTMF_STATE_PAUSE) == (s->pause_timer != 0));
    Check(s->pause_timer == g_timer);
}

}  // namespace

int call_dtmf_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t blocks = LiveBlocks();
    call_dtmf_port_set(&kPort);
    ConnLayer server = {&kSrvClass, 0x46, CALL_RESOURCE, COMMMGR_NOT_REGISTERED_INDEX};
    Requester requesters[2] = {{{&kReqClass, 0xA0, 0, COMMMGR_NOT_REGISTERED_INDEX}, 0},
                               {{&kReqClass, 0xB0, 0, COMMMGR_NOT_REGISTERED_INDEX}, 0}};
    g_timer = 0;
    g_timer_running = false;
    CallDtmfSender* s = call_dtmf_create(&server);
    static const std::uint8_t kKeys[] = {CALL_DTMF_SEND_REQ, CALL_DTMF_STOP_REQ, CALL_DTMF_TONE_START_REQ,
                                         CALL_DTMF_TONE_STOP_REQ};
    std::size_t at = 0;
    // Yields 0 once the input is used up, so a request cut short is still built in full, padded
    // with zeros.
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const std::uint8_t op = next();
        switch (op % 8) {
        case 0: {  // a request
            const std::uint8_t pick = next();
            const std::uint8_t call = next();
            const std::uint8_t id = kKeys[pick & 3];
            Requester& r = requesters[(pick >> 2) & 1];
            // Lengths run from 2 to 71. Draws of 0 and 1 are raised to 2 because msg[1] is written
            // below.
            std::uint32_t n = next() % 72;
            if (n < 2) n = 2;
            std::uint8_t* msg = CM_KMFMes_Alloc(n);
            Check(msg != nullptr);
            for (std::uint32_t i = 0; i < n; ++i) msg[i] = next();
            // Set after the random fill, so the id in the message agrees with the key passed to
            // call_dtmf_request.
            msg[1] = id;
            // The digits of a string mostly from the DTMF set.
            if (id == CALL_DTMF_SEND_REQ && (pick & 0x80)) {
                // The set has 17 characters, so the remainder never picks the terminating zero:
                // byte 27 gives index 10, '*'.
                static const char kSet[] = "0123456789*#pABCD";
                for (std::uint32_t i = 3; i < n; ++i) msg[i] = static_cast<std::uint8_t>(kSet[msg[i] % 17]);
                // Makes the length fit the message: with n = 10 it is 5, the digits are msg[3] to
                // msg[7], msg[8] is the zero and msg[9] one trailing byte. Without bit 0x80 in
                // `pick` the length stays arbitrary and may exceed the message.
                if (n >= 3) msg[2] = static_cast<std::uint8_t>(n >= 5 ? n - 5 : 0);
                if (n >= 5) msg[n - 2] = 0;
            }
            // One byte gives all three values: 0x95 makes 6, 18 % 13 = 5 and 1. Bit 0x40, tested
            // below, passes no call at all.
            const CallDtmfActiveCall active = {static_cast<std::uint8_t>((call & 7) + 1),
                                               static_cast<std::uint8_t>((call >> 3) % 13),
                                               static_cast<std::uint8_t>((call >> 7) & 1)};
            const std::uint16_t key = static_cast<std::uint16_t>(0x0100 | id);
            void* ref = ooc_as<void>(ooc_send0(&r, CL_DUPLICATE));
            Check(call_dtmf_request(key, &server, ref, msg, n, (call & 0x40) ? nullptr : &active));
            // For a key whose requester the sender does not keep, the reference is given back
            // here. For the others the sender must do it, which the final count checks.
            if (!call_dtmf_keeps_requester(key)) ooc_send0(ref, CL_RELEASE);
            // The message is freed right after the call, so the sender cannot rely on the payload
            // in later steps.
            CM_KMFMes_Free(msg);
            break;
        }
        case 1: ooc_send0(s, CS_DTMF_STARTED_EVENT); break;
        case 2: ooc_send0(s, CS_DTMF_REJECTED_EVENT); break;
        case 3: ooc_send0(s, CS_DTMF_STOPPED_EVENT); break;
        case 4:
            if (g_timer_running) {
                // Cleared before the event is sent, because the handler may start a timer again
                // and clearing afterwards would lose that expiry.
                g_timer_running = false;
                ooc_send(s, 0x1A1A, g_timer, DTMF_PAUSE_TIMER_USER, 0);
            }
            break;
        case 5: ooc_send0(s, CALL_DTMF_EV_STOP); break;
        case 6: ooc_send0(s, CALL_DTMF_EV_RESET); break;
        default: ooc_send0(s, CL_DEACTIVATE); break;
        }
        CheckState(s);
    }
    // Requests may still be waiting when the script ends. The reset must finish them before
    // references, timer and memory are compared with the start.
    ooc_send0(s, CALL_DTMF_EV_RESET);
    CheckState(s);
    Check(s->state == DTMF_STATE_IDLE);
    Check(requesters[0].references == 0 && requesters[1].references == 0);
    Check(g_timer == 0);
    Check(LiveBlocks() == blocks);
    call_dtmf_port_set(nullptr);
    return 0;
}
