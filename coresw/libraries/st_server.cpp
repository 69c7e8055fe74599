/*
 * Dispatches self-test messages by key and sends back the reply the st_ functions produce. A run
 * request that yields no reply is parked in g_pending with a duplicated sender reference, and a
 * one-shot timer then polls the test until a reply appears. While a request waits, a message with
 * an unlisted key is handed to the test as its answer. Both the message handler and the timer
 * handler end in pending_answered, which either replies and drops the parked request or rearms the
 * timer. The server object and g_pending are static, so at most one request waits.
 */
#include "st_server.h"

#include "st_engine.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "ooc.h"

namespace {

struct STServer {
    ConnLayer cl;
};

STServer g_server;

// Server state: the poll timer, and the request that waits for its test with
// a reference of its sender.
struct Pending {
    std::uint32_t timer = 0;
    void* sender = nullptr;
    std::uint8_t* request = nullptr;
};
// A non-null request is the mark that a test waits; the handlers check it before they use the
// sender or the timer.
Pending g_pending;

constexpr std::uint16_t kKeyIgnored = 0x1564;
constexpr std::uint16_t kKeyRun = 0x3500;
constexpr std::uint16_t kKeyQuery1 = 0x3502;
constexpr std::uint16_t kKeyQuery2 = 0x3504;
constexpr std::uint16_t kKeyQuery3 = 0x3506;
constexpr std::uint16_t kKeyRunExt = 0x3508;
constexpr std::uint16_t kKeyCommon = 0x35F0;

// Test states in which a waiting test may be continued.
constexpr std::uint8_t kStateRun = 0x00;
constexpr std::uint8_t kStateRunExt = 0x08;

bool continuable(std::uint8_t state) { return state == kStateRun || state == kStateRunExt; }

void send_reply(void* to, std::uint8_t* reply) {
    if (reply) ConnLayer_SendWithResource(to, &g_server, ST_SERVER_RESOURCE, reply);
}

// g_pending owns both the request and the sender reference, so they are given up together and
// cleared, which keeps a later call from releasing them twice.
void forget_pending() {
    CM_KMFMes_Free(g_pending.request);
    g_pending.request = nullptr;
    if (g_pending.sender) ooc_send0(g_pending.sender, CL_RELEASE);
    g_pending.sender = nullptr;
}

// A reply to the waiting request ends it; without one the poll goes on.
void pending_answered(std::uint8_t* reply) {
    if (reply) {
        // Sent before forget_pending, which releases the very reference the reply is addressed to.
        send_reply(g_pending.sender, reply);
        forget_pending();
    } else {
        CM_Timer_Start(g_pending.timer, st_wait_ticks_get());
    }
}

// Callers check continuable() first, because any state other than 0x08 would end up in the run
// function.
std::uint8_t* continue_pending(std::uint8_t state, std::uint8_t mode) {
    return state == kStateRunExt ? st_detailed_results_request(g_pending.request, mode) : st_run_request(g_pending.request, mode);
}

// Runs a new test; returns true when the request is kept.
bool run_new(void* sender, std::uint8_t* msg, bool ext) {
    std::uint8_t* reply = ext ? st_detailed_results_request(msg, ST_REASON_NEW) : st_run_request(msg, ST_REASON_NEW);
    if (reply) {
        send_reply(sender, reply);
        return false;
    }
    // Only one request can wait; an earlier one is given up.
    if (g_pending.request) forget_pending();
    // Ownership of msg moves to g_pending here; the true result stops the handler from freeing it.
    g_pending.request = msg;
    // The sender is needed after this call has returned, so a reference of its own is taken.
    g_pending.sender = reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE));
    CM_Timer_Start(g_pending.timer, st_wait_ticks_get());
    return true;
}

OocWord st_server_message_in(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    void* sender = ooc_as<void>(a1);
    auto* msg = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    bool kept = false;
    switch (key) {
        case kKeyIgnored: break;
        case kKeyRun: kept = run_new(sender, msg, false); break;
        case kKeyRunExt: kept = run_new(sender, msg, true); break;
        case kKeyQuery1: send_reply(sender, st_results_request(msg)); break;
        case kKeyQuery2: send_reply(sender, st_id_list_request(msg)); break;
        case kKeyQuery3: send_reply(sender, st_names_request(msg)); break;
        case kKeyCommon: {
            // Byte 2 is read only if the payload has more than 2 bytes; a shorter one counts as 0
            // and gets the not-identified response.
            const std::uint8_t sub = kmf_payload_available(msg) > 2 ? msg[2] : 0;
            if (sub == 2) {
                send_reply(sender, st_version_response(msg));
            } else if (sub == 18) {
                send_reply(sender, st_protocol_version_response(msg));
            } else if (sub != 1) {
                // Sub-id 1 matches no branch and so gets no reply.
                send_reply(sender, st_not_identified_response(msg));
            }
            break;
        }
        default: {
            const std::uint8_t state = st_state_get();
            // Without a waiting request there is nothing to continue.
            if (!continuable(state) || !g_pending.request) {
                send_reply(sender, st_not_identified_response(msg));
                break;
            }
            // Stops the running poll while the answer is processed; pending_answered starts it
            // again if the test still has no reply.
            CM_Timer_Stop(g_pending.timer);
            st_answer_set(msg);
            std::uint8_t* reply = continue_pending(state, ST_REASON_ANSWER);
            // The message is freed below; the test functions keep no reference.
            st_answer_set(nullptr);
            pending_answered(reply);
            break;
        }
    }
    if (!kept) CM_KMFMes_Free(msg);
    return 0;
}

OocWord st_server_timer(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    const std::uint8_t state = st_state_get();
    if (!continuable(state) || !g_pending.request) return 0;
    // A timeout brings no message, so the test is entered without an answer.
    st_answer_set(nullptr);
    pending_answered(continue_pending(state, ST_REASON_TIMEOUT));
    return 0;
}

OocWord st_server_nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord st_server_finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    CM_Timer_Delete(g_pending.timer);
    g_pending.timer = 0;
    if (g_pending.request) forget_pending();
    return ooc_send_super(&STServer_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, st_server_message_in}, {CM_TIMER_EXPIRY, st_server_timer},  {OOC_CONSTRUCT, st_server_nothing},
    {OOC_FINALIZE, st_server_finalise},    {CL_START, st_server_nothing},       {CL_DEACTIVATE, st_server_nothing},
    {0, nullptr},
};

}  // namespace

// The 6 counts the handlers in kEvents without the closing null entry.
const OocClass STServer_Class = {&STServer_Class, &ConnLayer_Class, kEvents, 6, sizeof(STServer), "STServer"};

void st_server_create(std::uint16_t object) {
    // Constructed first, since the next two calls hand out the object's address; timer expiries
    // arrive at it as CM_TIMER_EXPIRY.
    ooc_new(&STServer_Class, &g_server, 0, 0);
    CM_ComMgr_Register(&g_server, object, ST_SERVER_RESOURCE);
    g_pending.timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, &g_server);
}

std::uint8_t st_startup_check() { return st_startup_tests_run(); }

void st_startup_run() { st_idle_tests_run(); }

void* st_server_instance() { return &g_server; }

bool st_server_request_pending() { return g_pending.request != nullptr; }
