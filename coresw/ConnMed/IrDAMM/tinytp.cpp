// TinyTP: credit-based flow control over the one IrLMP LSAP connection, and
// the hand-over of its data to the service that owns the connection.
#include "tinytp.h"

#include <cstring>

#include "irda_ftd.h"
#include "irda_mm.h"
#include "ircomm.h"
#include "irdial.h"
#include "irzn.h"
#include "SimTrace.h"
#include "irda_mgr.h"
#include "irda_tasks.h"
#include "irlmp.h"
#include "os.h"
#include "os_mem.h"

// Carries one connection's data between IrLMP and the service that owns it, with its state in the
// shared tinytp record and one receive queue. A connection comes up through a request and its
// confirm, or through an indication that answers the peer first and then opens the service picked
// by LSAP. Outgoing data uses send credit and takes owed credit along. Incoming PDUs first add the
// peer's grant, then go to the service, or into the queue while the flow is stopped or older PDUs
// wait. Both ways of disconnecting finish in tinytp_reset, which frees parked and queued blocks.
tinytp_connection tinytp{};

namespace {

// Also the mark below which tinytp_flow_start tops the peer up again.
constexpr std::uint8_t kInitialPeerCredit = 3;
constexpr std::uint16_t kConnectDataMax = 50;
constexpr std::uint16_t kDisconnectDataMax = 60;
// The credit shares its byte with the parameter flag in the top bit, so seven bits are the most
// one PDU can grant.
constexpr std::uint8_t kCreditMax = 127;
constexpr std::uint8_t kParamsPresent = 0x80;
constexpr std::uint8_t kPiMaxSdu = 0x01;

// One received PDU kept while the service does not take data.
struct rx_entry {
    // Counts the credit byte as well as the data.
    std::uint16_t length;
    std::uint8_t data[TINYTP_PDU_MAX];
};

// A ring that owns its blocks. `read` is the oldest entry and `write` the newest, not the next
// free slot; both are -1 when empty. Free slots hold null.
struct rx_queue {
    rx_entry* entries[TINYTP_RXQ_SIZE];
    int read = -1;
    int write = -1;
    unsigned count = 0;
};
rx_queue g_rxq;

// Does not wait: when the message cannot be queued it is lost with a trace line, and the caller is
// not told.
void post(os_task_id task, SimWord value) {
    if (!os_msg_send_no_wait(task, value)) {
        SimTraceWritef("tinytp: message %lu to task %u not queued", static_cast<unsigned long>(value),
                       static_cast<unsigned>(task));
    }
}

// Null goes with length 0 and with no other; a pointer with length 0 is refused as well.
bool data_agrees(const std::uint8_t* data, std::uint16_t length) { return (data != nullptr) == (length != 0); }

// Goes by the slot pointers rather than the indices, so a wrapped or empty ring needs no special
// case.
void rxq_clear() {
    for (auto*& e : g_rxq.entries) {
        if (e != nullptr) os_block_dealloc(e);
        e = nullptr;
    }
    g_rxq.read = -1;
    g_rxq.write = -1;
    g_rxq.count = 0;
}

// Keeps a copy, so the PDU stays the caller's. False when the queue is full, the PDU is too long
// or no memory is free; nothing has changed then.
bool rxq_put(const std::uint8_t* pdu, std::uint16_t length) {
    if (g_rxq.count >= TINYTP_RXQ_SIZE || length > TINYTP_PDU_MAX) return false;
    auto* e = static_cast<rx_entry*>(os_block_alloc(sizeof(rx_entry)));
    if (e == nullptr) return false;
    e->length = length;
    std::memcpy(e->data, pdu, length);
    // Steps before storing: from -1 the first entry lands in slot 0, and after the last slot it
    // wraps to 0.
    g_rxq.write = (g_rxq.write + 1) % static_cast<int>(TINYTP_RXQ_SIZE);
    g_rxq.entries[g_rxq.write] = e;
    if (g_rxq.read < 0) g_rxq.read = g_rxq.write;
    ++g_rxq.count;
    return true;
}

// The caller owns the block returned and must free it. Its slot is nulled here, so a reset during
// delivery does not free the same block again.
rx_entry* rxq_take() {
    if (g_rxq.count == 0) return nullptr;
    rx_entry* e = g_rxq.entries[g_rxq.read];
    g_rxq.entries[g_rxq.read] = nullptr;
    if (--g_rxq.count == 0) {
        g_rxq.read = -1;
        g_rxq.write = -1;
    } else {
        g_rxq.read = (g_rxq.read + 1) % static_cast<int>(TINYTP_RXQ_SIZE);
    }
    return e;
}

// Also called by tinytp_reset with nothing parked, hence the null check.
void unpark() {
    if (tinytp.parked_data != nullptr) os_block_dealloc(tinytp.parked_data);
    tinytp.parked_data = nullptr;
    tinytp.parked = 0;
    tinytp.parked_length = 0;
}

// The credit the next PDU grants: none while the flow is stopped, else what
// is owed, at most 127; it moves to the credit the peer holds.
std::uint8_t credit_take() {
    if (tinytp.flow_stopped) return 0;
    const std::uint8_t c = tinytp.credit_owed > kCreditMax ? kCreditMax : static_cast<std::uint8_t>(tinytp.credit_owed);
    // Both counts change before any PDU is built, so the caller has to send the value returned.
    // With 130 owed and 3 held, this grants 127 and leaves 3 owed and 130 held.
    tinytp.credit_owed = static_cast<std::uint16_t>(tinytp.credit_owed - c);
    tinytp.peer_credit = static_cast<std::uint8_t>(tinytp.peer_credit + c);
    return c;
}

// Builds a PDU (the credit byte, then the data) in a block of its own under
// the frame semaphore and hands it to `send`; false when no memory is free
// (traced as `what`).
template <class Send>
bool pdu_build_send(std::uint8_t credit, const std::uint8_t* data, std::uint16_t length, const char* what,
                    Send send) {
    const std::uint16_t n = static_cast<std::uint16_t>(length + 1);
    // Held for the allocation and the copy alone; `send` runs after the release.
    os_sem_reserve(IRDA_SEM_FRAME);
    auto* pdu = static_cast<std::uint8_t*>(os_block_alloc(n));
    if (pdu != nullptr) {
        // The top bit stays 0, so a connect PDU built here announces no parameter block.
        pdu[0] = static_cast<std::uint8_t>(credit & 0x7F);
        if (length != 0) std::memcpy(pdu + 1, data, length);
    }
    os_sem_release(IRDA_SEM_FRAME);
    if (pdu == nullptr) {
        SimTraceWritef("tinytp: no memory for a %s", what);
        return false;
    }
    send(pdu, n);
    // Freed as soon as `send` returns, so `send` must be done with the pointer by then.
    os_block_dealloc(pdu);
    return true;
}

// A data PDU (credit byte, data) sent through IrLMP.
void pdu_send(std::uint8_t credit, const std::uint8_t* data, std::uint16_t length) {
    pdu_build_send(credit, data, length, "PDU",
                   [](const std::uint8_t* pdu, std::uint16_t n) { irlmp_data_request(pdu, n); });
}

// One byte on its own. It uses no send credit, so it can go out when send_credit is 0.
void credit_only_send(std::uint8_t credit) { pdu_send(credit, nullptr, 0); }

// Sends an SDU with the send credit it needs.
void sdu_send(const std::uint8_t* data, std::uint16_t length) {
    const std::uint8_t credit = credit_take();
    // The caller must have seen send_credit above 0; from 0 the 8-bit count would wrap to 255.
    --tinytp.send_credit;
    pdu_send(credit, data, length);
}

bool parked_send_if_possible() {
    if (!tinytp.parked || tinytp.send_credit == 0) return false;
    sdu_send(tinytp.parked_data, tinytp.parked_length);
    // The PDU was built from a copy, so the parked block can go now.
    unpark();
    return true;
}

// The connect PDU (credit, user data) handed to `send`: 0, or 3 when no
// memory is free.
template <class Send>
std::uint8_t connect_pdu_send(std::uint8_t credit, const std::uint8_t* data, std::uint16_t length, Send send) {
    return pdu_build_send(credit, data, length, "connect PDU", send) ? 0 : 3;
}

// The maximum SDU and where the user data starts, from a connect PDU:
// 0 taken, 6 a maximum SDU parameter of a bad length. A parameter block
// that runs past the PDU is dropped with its user data (the capacity then
// holds).
std::uint8_t connect_params(const tinytp_capacity* capacity, const std::uint8_t* pdu, std::uint16_t length,
                            std::uint16_t* max_sdu, std::uint16_t* data_at) {
    *max_sdu = capacity->max_sdu;
    *data_at = 1;
    // Without the flag the user data starts right after the credit byte: {0x03, 'a', 'b'} gives
    // the capacity and "ab".
    if ((pdu[0] & kParamsPresent) == 0) return 0;
    // Byte 1 is the block's length; testing the PDU's length first keeps it from being read when
    // absent. {0x83, 4, 0x01, 1, 40} claims 2 + 4 = 6 bytes but has 5, so data_at becomes 5 and no
    // user data is left.
    if (length < 2 || 2u + pdu[1] > length) {
        SimTraceWritef("tinytp: parameter block of %u bytes in a PDU of %u dropped", length < 2 ? 0u : pdu[1],
                       static_cast<unsigned>(length));
        *data_at = length;
        return 0;
    }
    const unsigned end = 2u + pdu[1];
    *data_at = static_cast<std::uint16_t>(end);
    unsigned at = 2;
    // A parameter is an identifier, a length and a value. A single byte left over at the end of
    // the block is ignored.
    while (at + 2 <= end) {
        const std::uint8_t pi = pdu[at];
        const std::uint8_t pl = pdu[at + 1];
        // Tested before the bounds, so a bad length is refused with 6 even if the value also runs
        // past the block.
        if (pi == kPiMaxSdu && (pl == 0 || pl > 4)) return 6;
        // Ends the parsing but keeps what was found and the user data behind the block. In {0x83,
        // 3, 0x01, 2, 40, 'x'} the value would end at 6, past the block's end at 5, and 'x' is
        // still user data.
        if (at + 2 + pl > end) {
            SimTraceWritef("tinytp: parameter %u of %u bytes runs past its block: dropped", pi, pl);
            return 0;
        }
        if (pi == kPiMaxSdu) {
            std::uint32_t v = 0;
            // High byte first: 0x07, 0xFD gives 2045. Zero or more than the capacity falls back to
            // the capacity, so the cast to 16 bits loses nothing.
            for (unsigned i = 0; i < pl; ++i) v = v << 8 | pdu[at + 2 + i];
            *max_sdu = (v != 0 && v <= capacity->max_sdu) ? static_cast<std::uint16_t>(v) : capacity->max_sdu;
        }
        // Unknown parameters are stepped over by their length; a repeated maximum SDU replaces the
        // earlier one.
        at += 2u + pl;
    }
    return 0;
}

// Takes PDUs straight from tinytp_data_indication or later from the queue. The credit byte was
// counted on arrival and must not be added again here.
void deliver(const std::uint8_t* pdu, std::uint16_t length) {
    // The parked SDU goes first, ahead of anything the service sends while handling this data.
    if (tinytp.service == TINYTP_SVC_OBEX) parked_send_if_possible();
    if (length > 1) {
        // A data PDU costs the peer one credit, which is then owed back: 3 held and 0 owed become
        // 2 and 1.
        if (tinytp.peer_credit > 0) --tinytp.peer_credit;
        ++tinytp.credit_owed;
        const std::uint8_t* data = pdu + 1;
        const std::uint16_t n = static_cast<std::uint16_t>(length - 1);
        switch (tinytp.service) {
        case TINYTP_SVC_OBEX: irda_mm_data_in(data, n, IRDA_OBJ_OBEX); break;
        case TINYTP_SVC_IRCOMM: ircomm_rx(data, n); break;
        case TINYTP_SVC_LINK_MSG: irzn_rx(data, n); break;
        case TINYTP_SVC_IRDIAL: irdial_rx(data, n); break;
        case TINYTP_SVC_GAMES: irda_mm_data_in(data, n, IRDA_OBJ_GAMES); break;
        default: break;
        }
    }
    // Tested after the service has run, since its handler may have ended the connection, stopped
    // the flow or sent data that took the credit along.
    if (tinytp.state == TINYTP_CONNECTED && tinytp.peer_credit <= 2 && !tinytp.flow_stopped) {
        credit_only_send(credit_take());
    }
}

}  // namespace

// Leaves the statistics alone; tinytp_init clears those. The peer's credit is set for the next
// connect PDU.
void tinytp_reset() {
    tinytp.state = TINYTP_IDLE;
    tinytp.flow_stopped = 0;
    tinytp.service = TINYTP_SVC_NONE;
    tinytp.send_credit = 0;
    tinytp.credit_owed = 0;
    tinytp.peer_credit = kInitialPeerCredit;
    tinytp.max_sdu = 0;
    unpark();
    rxq_clear();
    irzn_forget();
}

void tinytp_init() {
    tinytp_reset();
    tinytp.stats = {};
}

// Gives 1 when not idle, and 3 for bad user data or no memory. The state moves on only once the
// PDU was handed over.
std::uint8_t tinytp_connect_request(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                    std::uint16_t length) {
    if (tinytp.state != TINYTP_IDLE) return 1;
    if (length > kConnectDataMax || !data_agrees(data, length)) return 3;
    // The opening credit already counts as held by the peer, so it does not go through
    // credit_take.
    const std::uint8_t r = connect_pdu_send(tinytp.peer_credit, data, length, [&](const std::uint8_t* pdu, std::uint16_t n) {
        irlmp_lsap_connect_request(peer, dest, own, pdu, n);
    });
    if (r != 0) return r;
    tinytp.state = TINYTP_CONNECT_REQUESTED;
    return 0;
}

namespace {
std::uint8_t connect_as(std::uint8_t service, std::uint32_t peer, std::uint8_t dest, std::uint8_t own,
                        const std::uint8_t* data, std::uint16_t length) {
    const std::uint8_t r = tinytp_connect_request(peer, dest, own, data, length);
    // Set on success only; a refused request must not change the owner of the connection in place.
    if (r == 0) tinytp.service = service;
    return r;
}
}  // namespace

// The four variants differ in the service they record, which the confirm later uses to choose whom
// to tell. A plain tinytp_connect_request records none, and its confirm gives 5.
std::uint8_t tinytp_connect_svc1(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                 std::uint16_t length) {
    return connect_as(TINYTP_SVC_OBEX, peer, dest, own, data, length);
}
std::uint8_t tinytp_connect_svc2(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                 std::uint16_t length) {
    return connect_as(TINYTP_SVC_IRCOMM, peer, dest, own, data, length);
}
std::uint8_t tinytp_connect_svc4(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                 std::uint16_t length) {
    return connect_as(TINYTP_SVC_LINK_MSG, peer, dest, own, data, length);
}
std::uint8_t tinytp_connect_svc6(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                 std::uint16_t length) {
    return connect_as(TINYTP_SVC_GAMES, peer, dest, own, data, length);
}

// Gives 2 when not idle, 3 for bad arguments, 6 for a bad maximum SDU parameter and 4 for an LSAP
// without a service.
std::uint8_t tinytp_connect_indication(std::uint32_t peer, std::uint8_t dest, std::uint8_t own,
                                       tinytp_capacity* capacity, const std::uint8_t* pdu, std::uint16_t length) {
    if (tinytp.state != TINYTP_IDLE) return 2;
    if (capacity == nullptr || pdu == nullptr || length == 0 || length > kConnectDataMax) return 3;
    tinytp.state = TINYTP_CONNECT_INDICATED;
    // State and send credit must be set before the response: it checks the one and picks its own
    // credit by the other.
    tinytp.send_credit = pdu[0] & 0x7F;
    tinytp_connect_response(peer, dest, own, nullptr, 0);

    std::uint16_t max_sdu = 0, data_at = 1;
    const std::uint8_t r = connect_params(capacity, pdu, length, &max_sdu, &data_at);
    if (r != 0) return r;
    tinytp.max_sdu = max_sdu;

    const std::uint16_t n = static_cast<std::uint16_t>(length - data_at);
    std::uint8_t* user = nullptr;
    if (n != 0) {
        user = static_cast<std::uint8_t*>(os_block_alloc(n));
        if (user != nullptr) std::memcpy(user, pdu + data_at, n);
    }
    // Without memory for the copy the service still opens, but with no user data.
    const std::uint16_t user_length = user != nullptr ? n : 0;
    // One byte less than the maximum SDU: 100 gives the service 99.
    const std::uint16_t sdu = static_cast<std::uint16_t>(max_sdu - 1);
    std::uint8_t result = 0;
    switch (own) {
    case IRLMP_LSAP_OBEX:
        tinytp.service = TINYTP_SVC_OBEX;
        irda_mm_open_obex(sdu, user, user_length);
        break;
    case IRLMP_LSAP_IRCOMM:
        tinytp.service = TINYTP_SVC_IRCOMM;
        // Lowers the caller's own record, from 100 to 99 for instance, because this service is
        // handed the record itself; tinytp.max_sdu keeps 100.
        --capacity->max_sdu;
        irda_mm_open_ircomm();
        post(IRDA_MGR_TASK, IRDA_MGR_IRCOMM_IN);
        ircomm_connect(peer, dest, own, capacity, 0, user, user_length);
        break;
    case IRLMP_LSAP_LINK_MSG:
        tinytp.service = TINYTP_SVC_LINK_MSG;
        irzn_connected(sdu);
        break;
    case IRLMP_LSAP_GAMES:
        tinytp.service = TINYTP_SVC_GAMES;
        post(IRDA_MGR_TASK, IRDA_MGR_OTHER_IN);
        irda_mm_open_games(sdu, user, user_length);
        break;
    case IRLMP_LSAP_IRDIAL:
        post(IRDA_MGR_TASK, IRDA_MGR_IRMODEM_IN);
        tinytp.service = TINYTP_SVC_IRDIAL;
        --capacity->max_sdu;
        irda_mm_open_irdial();
        irdial_connect(peer, dest, own, capacity, 0, user, user_length);
        break;
    default: result = 4; break;
    }
    // Reached for an unknown LSAP too. The services must have finished with the pointer by now.
    if (user != nullptr) os_block_dealloc(user);
    return result;
}

std::uint8_t tinytp_connect_response(std::uint32_t peer, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                     std::uint16_t length) {
    if (tinytp.state != TINYTP_CONNECT_INDICATED) return 1;
    if (length > kConnectDataMax || !data_agrees(data, length)) return 3;
    std::uint8_t credit = tinytp.peer_credit;
    if (tinytp.send_credit == 0) {
        // The peer gave no credit: ours waits for the next PDU we send.
        credit = 0;
        // The credit moves from held to owed, so the sum stays the same and the next credit_take
        // grants it.
        tinytp.credit_owed = static_cast<std::uint16_t>(tinytp.credit_owed + tinytp.peer_credit);
        tinytp.peer_credit = 0;
    }
    const std::uint8_t r = connect_pdu_send(credit, data, length, [&](const std::uint8_t* pdu, std::uint16_t n) {
        irlmp_lsap_connect_response(peer, dest, own, pdu, n);
    });
    if (r != 0) return r;
    tinytp.state = TINYTP_CONNECTED;
    return 0;
}

// Results 2, 3 and 6 leave the state as it was, so after a bad parameter block a later confirm can
// still be taken.
std::uint8_t tinytp_connect_confirm(tinytp_capacity* capacity, const std::uint8_t* pdu, std::uint16_t length) {
    if (tinytp.state != TINYTP_CONNECT_REQUESTED) return 2;
    if (capacity == nullptr || pdu == nullptr || length == 0 || length > kConnectDataMax) return 3;
    std::uint16_t max_sdu = 0, data_at = 1;
    const std::uint8_t r = connect_params(capacity, pdu, length, &max_sdu, &data_at);
    if (r != 0) return r;
    tinytp.max_sdu = max_sdu;
    tinytp.state = TINYTP_CONNECTED;
    tinytp.send_credit = pdu[0] & 0x7F;
    const std::uint16_t sdu = static_cast<std::uint16_t>(max_sdu - 1);
    switch (tinytp.service) {
    case TINYTP_SVC_OBEX:
        irda_mm_pipe_enabled(sdu, IRDA_OBJ_OBEX);
        post(IRDA_MGR_TASK, IRDA_MGR_TTP_CONFIRMED);
        return 0;
    case TINYTP_SVC_LINK_MSG:
        post(IRDA_MGR_TASK, IRDA_MGR_LSAP5_CONFIRMED);
        irzn_connect_confirmed(sdu);
        return 0;
    case TINYTP_SVC_GAMES:
        post(IRDA_MGR_TASK, IRDA_MGR_LSAP7_CONFIRMED);
        irda_mm_pipe_enabled(sdu, IRDA_OBJ_GAMES);
        return 0;
    // Nobody is told for these two services; the connection is simply up.
    case TINYTP_SVC_IRCOMM:
    case TINYTP_SVC_IRDIAL: return 0;
    default: return 5;
    }
}

// Gives 0 for sent or parked, 1 when not connected, 3 for a bad length and 7 without send credit,
// when the data stays with the caller.
std::uint8_t tinytp_data_request(const std::uint8_t* data, std::uint16_t length) {
    if (tinytp.state != TINYTP_CONNECTED) return 1;
    if (!data_agrees(data, length) || length > tinytp.max_sdu) return 3;
    // Taken before send_credit is looked at: owed credit must reach the peer even when the data
    // cannot go, or both sides could wait for each other.
    const std::uint8_t credit = credit_take();
    // An empty request just passes on owed credit, and sends nothing if there is none or the flow
    // is stopped.
    if (length == 0) {
        if (credit != 0) credit_only_send(credit);
        return 0;
    }
    if (tinytp.send_credit != 0) {
        --tinytp.send_credit;
        pdu_send(credit, data, length);
        return 0;
    }
    if (tinytp.service == TINYTP_SVC_OBEX) {
        std::uint8_t result = 7;
        // One SDU at a time is held, as a copy, until credit arrives. A second one, or a failed
        // allocation, gives 7.
        if (!tinytp.parked) {
            auto* copy = static_cast<std::uint8_t*>(os_block_alloc(length));
            if (copy != nullptr) {
                std::memcpy(copy, data, length);
                tinytp.parked_data = copy;
                tinytp.parked_length = length;
                tinytp.parked = 1;
                result = 0;
            }
        }
        credit_only_send(credit);
        return result;
    }
    if (credit != 0) credit_only_send(credit);
    return 7;
}

void tinytp_data_indication(const std::uint8_t* pdu, std::uint16_t length) {
    if (pdu == nullptr || length == 0) {
        SimTraceWrite("tinytp: empty data PDU dropped");
        return;
    }
    if (tinytp.state != TINYTP_CONNECTED) {
        SimTraceWrite("tinytp: data PDU while not connected dropped");
        return;
    }
    const std::uint8_t before = tinytp.send_credit;
    const unsigned sum = before + (pdu[0] & 0x7Fu);
    // Capped, not wrapped: 254 + 127 = 381 becomes 255.
    tinytp.send_credit = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
    // Only the step up from no credit wakes these services; further grants on top post nothing.
    if (before == 0 && tinytp.send_credit != 0) {
        if (tinytp.service == TINYTP_SVC_IRCOMM) {
            post(IRDA_TASK, 49);
            post(IRDA_TASK, 47);
        } else if (tinytp.service == TINYTP_SVC_IRDIAL) {
            post(IRDA_TASK, IRDA_WORK_IRDIAL_UP);
        }
    }
    // Unlike the two above, this service is called on every grant, even if it still had credit.
    if ((pdu[0] & 0x7F) != 0 && tinytp.service == TINYTP_SVC_LINK_MSG) irzn_send_segments();

    // A lone credit byte costs the peer nothing and is not queued. A parked SDU takes the owed
    // credit along, so a separate credit PDU goes out only if none is sent.
    if (length == 1) {
        if (tinytp.parked && tinytp.send_credit != 0 && !tinytp.flow_stopped) {
            parked_send_if_possible();
        } else if (tinytp.peer_credit <= 2 && !tinytp.flow_stopped) {
            credit_only_send(credit_take());
        }
        return;
    }
    // The queue must be empty as well: after a restart, new data would otherwise overtake the PDUs
    // still waiting.
    if (!tinytp.flow_stopped && g_rxq.count == 0) {
        deliver(pdu, length);
        return;
    }
    if (!rxq_put(pdu, length)) {
        // Only the data is lost; the credit this PDU granted was added above.
        ++tinytp.stats.rxq_drops;
        SimTraceWritef("tinytp: receive queue full, PDU of %u bytes dropped", static_cast<unsigned>(length));
    }
}

std::uint8_t tinytp_disconnect_request(const std::uint8_t* data, std::uint16_t length) {
    if (tinytp.state == TINYTP_IDLE) return 1;
    std::uint8_t result = 0;
    if (length <= kDisconnectDataMax && data_agrees(data, length)) {
        irlmp_link_disconnect_request(1, data, length);
    } else {
        // Bad user data does not stop the disconnect: the link ends without it, and the caller
        // gets 3.
        irlmp_link_disconnect_request(1, nullptr, 0);
        result = 3;
    }
    tinytp_reset();
    return result;
}

void tinytp_disconnect_indication(const std::uint8_t* data, std::uint16_t length) {
    (void)data;
    (void)length;
    if (tinytp.state == TINYTP_IDLE) return;
    // The service has to be told before the reset, which clears tinytp.service.
    switch (tinytp.service) {
    case TINYTP_SVC_IRCOMM: ircomm_disconnect_indication(); break;
    case TINYTP_SVC_LINK_MSG:
        post(IRDA_MGR_TASK, IRDA_MGR_LSAP_ENDED);
        irzn_reset();
        break;
    case TINYTP_SVC_IRDIAL: irdial_disconnect_indication(); break;
    default: break;
    }
    tinytp_reset();
}

std::uint8_t tinytp_no_credit() { return tinytp.send_credit == 0 ? 7 : 0; }

void tinytp_flow_stop() {
    if (tinytp.flow_stopped) {
        ++tinytp.stats.stops_while_stopped;
        return;
    }
    // From here credit_take grants 0, so the peer gets no new credit while arriving data fills the
    // queue.
    tinytp.flow_stopped = 1;
    ++tinytp.stats.flow_stops;
}

void tinytp_flow_start() {
    if (tinytp.flow_stopped) {
        ++tinytp.stats.flow_starts;
    } else {
        ++tinytp.stats.starts_while_running;
    }
    // Must be cleared before the next line, where credit_take would otherwise grant 0.
    tinytp.flow_stopped = 0;
    if (tinytp.state == TINYTP_CONNECTED && tinytp.peer_credit < kInitialPeerCredit) credit_only_send(credit_take());
    // Posted even if the flow was already running. The waiting PDUs are not delivered in this
    // call.
    post(IRDA_TASK, IRDA_WORK_TINYTP);
}

std::uint8_t tinytp_flow_open() { return tinytp.flow_stopped ? 0 : 1; }

void tinytp_rxq_drain() {
    if (tinytp.flow_stopped) {
        ++tinytp.stats.drains_refused;
        return;
    }
    // Tested again for each PDU, as the service may stop the flow while taking one; the rest stay
    // queued in order.
    while (!tinytp.flow_stopped) {
        rx_entry* e = rxq_take();
        if (e == nullptr) break;
        deliver(e->data, e->length);
        os_block_dealloc(e);
    }
}

// Gives 0 also when nothing was parked, and 7 while the SDU still waits for credit.
std::uint8_t tinytp_parked_send() {
    if (!tinytp.parked) return 0;
    return parked_send_if_possible() ? 0 : 7;
}

unsigned tinytp_rxq_count() { return g_rxq.count; }
