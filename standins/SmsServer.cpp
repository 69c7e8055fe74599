/*
 * Plays the server end of the SMS resource and logs what reaches it. Requests from clients come in
 * through Handle, which records them and answers send and routing requests; routing requests also
 * update g_cb_routes, which sms_standin_cb_page later uses to pick its receivers. Lower-layer
 * primitives take a separate path through SMS_Server_receive into their own list. That list has a
 * lock and a condition variable, so another thread can read it or wait for it.
 */
#include "SmsServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sms_sim.h"
#include "wdp_sms.h"

namespace {

StandinServer g_sms;
std::vector<SmsStandinSeen> g_seen;
unsigned g_failures = 0;
std::uint8_t g_class = 0, g_value = 0;
std::uint8_t g_reference = 0;
// The cause sub-block of the answer: its kind and cause are bytes 6 and 7.
constexpr std::uint8_t kSmsCauseBlock = 12;
// Handle writes the sub-block at bytes 4 to 7 and the result fields by these names in the same
// answer, so the positions have to coincide.
static_assert(SMS_RESULT_CLASS == 6 && SMS_RESULT_VALUE == 7 && SMS_RESULT_FLAG == 3);

// The typed cell broadcast routes: a client's link address, the
// transaction id of its last request, an identifier.
struct CbRoute {
    std::uint16_t address;
    std::uint8_t transaction;
    std::uint16_t identifier;
};
std::vector<CbRoute> g_cb_routes;
constexpr std::uint8_t kCbRoutingReq = 0x0E, kCbRoutingResp = 0x0F, kCbPage = 0x10;

// The routing request: its identifiers, read within the message; the
// answer 0x0F {tid, 0x0F, 0, 0}.
void CbRouting(StandinServer* self, void* sender, const std::uint8_t* payload, std::uint32_t n) {
    // Byte 5 holds the count, so at least 6 bytes are needed to read it. A message that is too
    // short for its count is dropped without an answer or a change to the routes.
    if (n < 6) return;
    const std::uint8_t count = payload[5];
    if (n < 8u + 2u * count) return;
    const auto address = static_cast<std::uint16_t>(ooc_send0(sender, CL_ADDRESS));
    for (unsigned i = 0; i < count; ++i) {
        // With a count of 2 the message needs 12 bytes: high bytes at 8 and 9, low bytes at 10 and
        // 11. High bytes 0x00, 0x10 and low bytes 0x32, 0x01 give the identifiers 0x0032 and
        // 0x1001.
        const auto id = static_cast<std::uint16_t>(payload[8 + i] << 8 | payload[8 + count + i]);
        // The old route is removed in either case, so a client has at most one route per
        // identifier. Adding it again renews the transaction id; a zero in byte 2 leaves it
        // removed.
        std::erase_if(g_cb_routes, [&](const CbRoute& r) { return r.address == address && r.identifier == id; });
        if (payload[2]) g_cb_routes.push_back({address, payload[0], id});
    }
    std::uint8_t* answer = CM_KMFMes_Alloc(4);
    if (!answer) return;
    answer[0] = payload[0];
    answer[1] = kCbRoutingResp;
    answer[2] = 0;
    answer[3] = 0;
    ConnLayer_SendResponse(sender, self, answer);
}

std::mutex g_primitive_lock;
std::condition_variable g_primitive_arrived;
std::vector<SmsStandinPrimitive> g_primitives;

// The first `n` bytes of a block (no more than it holds), which is freed.
std::vector<std::uint8_t> Take(std::uint8_t* block, std::size_t n) {
    std::vector<std::uint8_t> bytes;
    if (!block) return bytes;
    // The length comes from the message and may exceed the block, so the smaller of the two is
    // copied.
    n = std::min<std::size_t>(n, os_block_requested_size(block));
    bytes.assign(block, block + n);
    os_block_dealloc(block);
    return bytes;
}

// Null when the block is smaller than T, so that no field is read beyond its end.
template <class T>
const T* As(const std::uint8_t* block, std::uint32_t size) {
    return size >= sizeof(T) ? reinterpret_cast<const T*>(block) : nullptr;
}

// Moves the blocks that the primitive points to into `p`, freeing each through Take; the outer
// block is left to the caller. A block shorter than the header leaves `p` as it was, and an
// unlisted id sets only the id.
void Record(std::uint8_t* block, SmsStandinPrimitive& p) {
    const std::uint32_t size = os_block_requested_size(block);
    if (size < sizeof(SmsLlHeader)) return;
    std::memcpy(&p.id, block + 2, sizeof p.id);
    switch (p.id) {
        case SMS_LL_TPDU_IND:
            if (const auto* m = As<SmsLlTpduInd>(block, size)) {
                p.length = m->length;
                // The first byte counts the bytes after it, so 7 asks for 8 in all. It is read
                // only when the block holds something.
                const std::size_t count = os_block_requested_size(m->address) ? m->address[0] + 1u : 0;
                p.address = Take(m->address, count);
                p.tpdu = Take(m->tpdu, m->length);
            }
            break;
        case SMS_LL_SUBMIT_FAIL:
            if (const auto* m = As<SmsLlSubmitFail>(block, size)) {
                p.cause = m->cause;
                p.length = m->length;
                p.tpdu = Take(m->report, m->length);
            }
            break;
        case SMS_LL_SUBMIT_ACK:
            if (const auto* m = As<SmsLlSubmitAck>(block, size)) {
                p.length = m->length;
                p.tpdu = Take(m->report, m->length);
            }
            break;
        case SMS_LL_CB_PAGE_1:
        case SMS_LL_CB_PAGE_2:
            if (const auto* m = As<SmsLlCbPage>(block, size)) p.page = Take(m->page, SMS_SIM_CB_PAGE_SIZE);
            break;
        case SMS_LL_MEMORY_CNF:
            if (const auto* m = As<SmsLlMemoryCnf>(block, size)) p.cause = m->one;
            break;
        case SMS_LL_REPORT_ERROR:
            if (const auto* m = As<SmsLlReportError>(block, size)) p.cause = m->cause;
            break;
        default:
            break;
    }
}

std::uint16_t Handle(StandinServer* self, void* sender, std::uint8_t* payload, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(payload);
    // The key is the resource in the high byte and the message type in the low byte. Other types
    // are ignored and not logged; delivery reports and memory-available messages are logged but
    // get no answer.
    if (key != (SMS_RESOURCE << 8 | SMS_SEND_REQ) && key != (SMS_RESOURCE << 8 | SMS_DELIVERY_REPORT) &&
        key != (SMS_RESOURCE << 8 | SMS_MEMORY_AVAILABLE) && key != (SMS_RESOURCE << 8 | kCbRoutingReq)) {
        return 0;
    }
    g_seen.push_back({key, std::vector<std::uint8_t>(payload, payload + n), os_hw_time_ms_get()});
    if (key == (SMS_RESOURCE << 8 | kCbRoutingReq)) {
        CbRouting(self, sender, payload, n);
        return 0;
    }
    if (key == (SMS_RESOURCE << 8 | SMS_SEND_REQ)) {
        std::uint8_t* answer = CM_KMFMes_Alloc(12);
        for (int i = 0; i < 12; ++i) answer[i] = 0;
        answer[0] = payload[0];
        answer[1] = SMS_SEND_RESULT;
        answer[SMS_RESULT_FLAG] = 1;  // also the count of sub-blocks
        answer[4] = kSmsCauseBlock;
        answer[5] = 4;
        // After sms_standin_fail_next(2, ...) two requests get the set cause and the third a
        // reference again. Failures don't use up a reference; the 8-bit counter goes from 255 to
        // 0.
        if (g_failures) {
            --g_failures;
            answer[SMS_RESULT_CLASS] = g_class;
            answer[SMS_RESULT_VALUE] = g_value;
        } else {
            answer[SMS_RESULT_REFERENCE] = ++g_reference;
        }
        ConnLayer_SendResponse(sender, self, answer);
    }
    return 0;
}

}  // namespace

void sms_server_standin_create(std::uint16_t object) {
    standin_server_create(&g_sms, object, SMS_RESOURCE, Handle);
    CM_ComMgr_SetReady(&g_sms);
}

std::vector<SmsStandinSeen>& sms_standin_seen() { return g_seen; }

// Replaces what is left of an earlier count; a count of 0 ends the failures.
void sms_standin_fail_next(unsigned count, std::uint8_t causeClass, std::uint8_t causeValue) {
    g_failures = count;
    g_class = causeClass;
    g_value = causeValue;
}

void sms_standin_inject(const WdpShortMessage& message) {
    std::uint8_t* m = sms_received_pack(0, message);
    static void* wdp = nullptr;  // found once: each look-up makes a proxy
    if (!wdp) wdp = CM_ComMgr_FindServer(0x26);
    // The message is packed before the look-up, so it has to be freed here when there is no
    // server. A failed look-up is tried again on the next call.
    if (!m || !wdp) {
        if (m) CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendWithResource(wdp, &g_sms, SMS_RESOURCE, m);
}

unsigned sms_standin_cb_page(const std::vector<std::uint8_t>& page) {
    // The identifier is in bytes 4 and 5, so a shorter page can't be matched to a route.
    if (page.size() < 6) return 0;
    const auto id = static_cast<std::uint16_t>(page[4] << 8 | page[5]);
    unsigned sent = 0;
    for (const CbRoute& r : g_cb_routes) {
        if (r.identifier != id) continue;
        constexpr std::uint32_t kSize = 4 + SMS_STANDIN_CB_PAGE;
        // Each matching route gets a message of its own, 4 + 92 = 96 bytes, carrying that route's
        // transaction id. If one can't be allocated, the loop ends and the count so far is
        // returned.
        std::uint8_t* m = CM_KMFMes_Alloc(kSize);
        if (!m) break;
        std::memset(m, 0, kSize);
        m[0] = r.transaction;
        m[1] = kCbPage;
        m[3] = 1;
        // A page longer than 92 bytes is cut to fit the message; for a shorter one the zeros from
        // memset remain as padding.
        std::memcpy(m + 4, page.data(), std::min(page.size(), SMS_STANDIN_CB_PAGE));
        if (CM_ComMgr_SendToAddress(r.address, &g_sms, SMS_RESOURCE, m) >= 0) ++sent;
    }
    return sent;
}

std::vector<std::uint32_t> sms_standin_cb_routes() {
    std::vector<std::uint32_t> out;
    // Address 0x0012 with identifier 0x0032 gives 0x00120032.
    for (const CbRoute& r : g_cb_routes) out.push_back(static_cast<std::uint32_t>(r.address) << 16 | r.identifier);
    return out;
}

void sms_standin_cb_reset() { g_cb_routes.clear(); }

void SMS_Server_receive(std::uint8_t* block) {
    if (!block) return;
    SmsStandinPrimitive p{};
    // Record has to finish before the block is freed, since it reads the block's fields and
    // pointers. The lock is taken only to append the result, and waiters are woken after it is
    // released.
    Record(block, p);
    p.ms = os_hw_time_ms_get();
    os_block_dealloc(block);
    {
        std::lock_guard<std::mutex> lock(g_primitive_lock);
        g_primitives.push_back(std::move(p));
    }
    g_primitive_arrived.notify_all();
}

std::vector<SmsStandinPrimitive> sms_standin_primitives() {
    std::lock_guard<std::mutex> lock(g_primitive_lock);
    return g_primitives;
}

bool sms_standin_primitives_wait(std::size_t count, std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(g_primitive_lock);
    // The condition is checked before waiting, so primitives that have already arrived count and
    // the call returns at once. The lock is released during the wait, which lets
    // SMS_Server_receive append.
    return g_primitive_arrived.wait_for(lock, std::chrono::milliseconds(ms),
                                        [count] { return g_primitives.size() >= count; });
}
