// The WIMServer object: its life cycle, the card delegate's reports, and
// the classification of incoming messages into requests.
#include "wim_server.h"

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "wim_access.h"
#include "wim_cb.h"
#include "wim_handlers.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"

extern const OocClass WIMServer_Class;

namespace {

// The pointers are null while the server is stopped. MessageIn takes a null queue as the sign that
// it must not accept requests.
struct WIMServer {
    ConnLayer cl;
    void* cardDeleg;  // owned
    WIMList* queue;   // owned
    WIMPendingList* pending;  // owned
};
WIMServer g_server;

const std::uint16_t kIndications[] = {0xFFFF, 0x3001, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

// Filled by position, so the order here has to follow the fields of WimRequestHandlers.
const WimRequestHandlers kHandlers = {wim_handlers_dispatch,   wim_req_cert_save,     wim_req_cert_save_hook,
                                      wim_req_tls_context_release, wim_req_not_identified, wim_req_cert_read,
                                      wim_req_cert_verify,     wim_req_cert_data_hook, wim_req_part_save,
                                      wim_req_part_read,       wim_req_part_save_hook, wim_req_state_free};

WIMServer* Self(void* o) { return static_cast<WIMServer*>(o); }

// Hands the current pointers to the request code, so it has to be called again after each change
// to them, as Start and StopComplete do.
void Publish(WIMServer* s) { wim_server_state_set(s, s->queue, s->pending, s->cardDeleg); }

// The state acknowledgement of a stop, when the server is registered.
void Ack(WIMServer* s, int ack) {
    if (CM_ComMgr_Record(s)) CM_ComMgr_StateAck(s, ack);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&WIMServer_Class, o, id, a1, a2, a3);
}

// The requests and transfers waiting are dropped without replies; the stop
// completes.
void StopComplete(WIMServer* s) {
    s->cardDeleg = nullptr;
    wim_server_requests_drop();
    s->queue = nullptr;
    s->pending = nullptr;
    Publish(s);
    Ack(s, 0);
}

// Creates only what is null, so a start after a completed stop builds everything anew, and a
// repeated start keeps the lists and delegate it has. The lists are published before the delegate
// is created, and once more afterwards so that the delegate is known too. Access starts last, when
// handlers, state and timer client are set.
OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WIMServer* s = Self(o);
    wim_request_handlers_set(&kHandlers);
    if (!s->queue) s->queue = wim_list_new();
    if (!s->pending) s->pending = wim_pending_list_new();
    Publish(s);
    if (!s->cardDeleg) s->cardDeleg = wim_simdir_deleg_create(s);
    Publish(s);
    wim_pemba_timer_client_set(s);
    wim_access_start(&wim_wimi_cb, wim_access_handle_new());
    return 0;
}

// A stop has two steps: acknowledgement 2 at once, and 0 from StopComplete. With a delegate the
// second waits for its closed event, and until then the queue stays in place.
OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WIMServer* s = Self(o);
    Ack(s, 2);
    wim_access_stop(wim_access_handle_new());
    if (s->cardDeleg)
        ooc_send0(s->cardDeleg, WIM_EV_DELEG_CLOSE);
    else
        StopComplete(s);  // no delegate to wait for
    return 0;
}

OocWord DelegClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    StopComplete(Self(o));
    return 0;
}

// Translates the delegate's channel code in a2 for the access layer: 3 becomes 1, 4 becomes 0, and
// other values become 2.
OocWord CardChannel(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t result = a2 == 3 ? 1 : a2 == 4 ? 0 : 2;
    wim_access_card_channel_result(wim_access_handle_new(), static_cast<std::uint8_t>(a1), result);
    return 0;
}

// a2 packs the slot in its upper half and the length in its lower 16 bits. With a length, a3
// points to the response bytes; with length 0 it is a failure code. For example, a2 = 0x00050000
// and a3 = 3 report status 9 for slot 5, and a3 = 7 reports status 4.
OocWord CardResponse(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const auto slot = static_cast<std::uint8_t>(a2 >> 16);
    const auto length = static_cast<std::uint16_t>(a2);
    if (length == 0) {
        static const std::uint8_t kReasons[] = {0, 1, 2, 9};
        const std::uint8_t status = a3 <= 3 ? kReasons[a3] : 4;
        wim_access_card_response(slot, status, 0, nullptr);
    } else {
        wim_access_card_response(slot, 0, length, ooc_as<std::uint8_t>(a3));
    }
    return 0;
}

// The card side has reported on the channel (after its result, or having
// lost it without one).
OocWord CardReported(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    wim_access_card_reported();
    return 0;
}

OocWord TimerExpiry(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (!wim_pemba_timer_expired(static_cast<std::uint32_t>(a1), static_cast<std::uint8_t>(a2)))
        SimDebugPrintf("WIMServer: expiry of timer %lu, no WIM timer", static_cast<unsigned long>(a1));
    return 0;
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The timers go before the superclass finalises, because this object was set as their client
    // in Start.
    wim_pemba_timer_release_all();
    return ooc_send_super(&WIMServer_Class, o, id, a1, a2, a3);
}

// Takes over the payload: it is freed here when the message is dropped, and otherwise passes to a
// request or a pending transfer. The proxy in a1 is handed on to whichever entry is created.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    WIMServer* s = Self(o);
    auto* payload = ooc_as<std::uint8_t>(a2);
    if (!payload) return 0;
    const auto key = static_cast<std::uint16_t>(a3);
    const std::size_t length = kmf_payload_available(payload);
    void* proxy = ooc_as<void>(a1);
    if (!s->queue || length < 2) {
        // Not started, or no message id to answer to.
        wim_server_log_drop("WIMServer: message 0x%04x of %u bytes dropped", key, static_cast<unsigned>(length));
        CM_KMFMes_Free(payload);
        return 0;
    }
    SimDebugPrintf("WIMServer: message 0x%04x of %u bytes", key, static_cast<unsigned>(length));
    WimRequestKind kind = wim_request_kind_for(key);
    // The high byte of the key has to be the server's own resource, and three bytes are needed
    // because payload[2] is read next.
    if (kind == WimRequestKind::Generic && (key >> 8) == WIM_RESOURCE && length >= 3) {
        // A later piece of a running transfer reuses its entry. The previous payload is freed
        // before the new one replaces it, and the transaction id is updated to that of the latest
        // piece.
        if (WIMRequest* entry = wim_pending_find(s->pending, payload[2], payload[KMF_MESSAGE_ID])) {
            if (entry->payload) CM_KMFMes_Free(entry->payload);
            entry->payload = payload;
            entry->payloadLength = length;
            entry->transaction = payload[KMF_TRANSACTION_ID];
            wim_request_process(entry);
            return 0;
        }
        // A piece of no transfer in flight starts a new one.
        const std::uint8_t id = payload[KMF_MESSAGE_ID];
        if (id == WIM_CERT_PART_SAVE_REQ || id == WIM_CERT_PART_READ_REQ) {
            const WimRequestKind transfer =
                id == WIM_CERT_PART_SAVE_REQ ? WimRequestKind::PartSave : WimRequestKind::PartRead;
            // If no transfer entry can be had, control falls through and the message is handled as
            // an ordinary Generic request.
            if (WIMRequest* entry = wim_pending_transfer_new(s->pending, transfer, payload, length, s, proxy)) {
                wim_request_process(entry);
                return 0;
            }
        }
    }
    WIMRequest* request = wim_request_new(kind, payload, length, s, proxy);
    if (!request) {
        wim_server_log_drop("WIMServer: no memory for a request, message 0x%04x dropped", key);
        CM_KMFMes_Free(payload);
        return 0;
    }
    // Queued before it is processed, so that the request is already in the server's list while its
    // handlers run.
    wim_list_append(s->queue, &request->node);
    wim_request_process(request);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_DEACTIVATE, Deactivate},
    {WIM_EV_DELEG_CLOSED, DelegClosed},
    {WIM_EV_CARD_CHANNEL, CardChannel},
    {WIM_EV_CARD_RESPONSE, CardResponse},
    {WIM_EV_CARD_REPORTED, CardReported},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {OOC_FINALIZE, Finalise},
    {CL_MESSAGE_IN, MessageIn},
    {0, nullptr},
};

}  // namespace

// The 10 counts the entries of kEvents without the closing {0, nullptr}; adjust it when a handler
// is added or removed.
const OocClass WIMServer_Class = {&WIMServer_Class, &ConnLayer_Class, kEvents, 10, sizeof(WIMServer), "WIMServer"};

// Builds the server in static storage, so there is one at a time. The reset overwrites the
// pointers of an earlier instance, which must therefore have completed its stop first.
void* wim_server_construct(std::uint16_t object) {
    g_server = WIMServer{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&WIMServer_Class, &g_server, object, WIM_RESOURCE);
    wim_server_object_set(server);
    return server;
}

void wim_server_create(std::uint16_t object) {
    void* server = wim_server_construct(object);
    if (!server) return;
    CM_ComMgr_Register(server, object, WIM_RESOURCE);
    CM_ComMgr_SetSubscriptions(server, kSubscriptions);
}
