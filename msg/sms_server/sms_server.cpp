// The SMS server object: its life cycle, the screening of every input, the
// transaction slots with the queue of inputs that wait for a busy
// transaction class, the state machine with its idle-state dispatch and the
// answers given at once, and the helpers the procedure modules share.
#include <cstring>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "sms_mem_msg.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace {

// Holds the one server object that the entry points fall back to when they are given no server.
// Communication manager messages, lower-layer primitives and timer expiries all pass through
// Receive, which drops, refuses or queues an input, or hands it to sms_srv_slot_run. That function
// finds the slot awaiting the input or opens a free one, copies the slot's client, transaction id
// and awaited set into the server, and calls the state machine. A returned idle state ends the
// transaction and may replay a queued input; any other state is kept in the slot. Payload
// ownership travels with the call, so each branch frees the payload or passes it on.
SMS_Server g_server;
// Replacement routes for outgoing traffic. While a member is null, its helper below uses the
// communication manager or the timer instead; sms_srv_sends_primitive then just returns false.
SmsSrvSends g_sends{};

// The indications the server takes: the packet data service's attach and
// detach states, the network server's registration state, the SIM card
// ready, the SMS memory's erase and ready, the settings change of the
// non-volatile data server.
const std::uint16_t kSubscriptionKeys[] = {0xFFFF, 0x311E, 0x311D, 0x0A02, 0x09ED, 0x140B, 0x4309, 0x141A, 0};
// A null-terminated list of key lists, each ended by 0. A key has the form Classify takes apart:
// 0x0A02 is id 0x02 from resource 0x0A, and 0x4309 is id 0x09 from resource 0x43. A newly
// subscribed indication also needs a case in IdleDispatch, or it ends in the "not supported"
// answer.
const std::uint16_t* const kSubscriptions[] = {kSubscriptionKeys, nullptr};

// With both kinds set to none, AwaitsPrimitive and AwaitsMessage reject every input, so a slot
// holding this value cannot be resumed.
constexpr SmsSrvAwaited kAwaitNone = {SMS_SRV_NO_ID,         SMS_SRV_NO_ID,       SMS_SRV_KIND_NONE,
                                      SMS_SRV_KIND_NONE,     SMS_SRV_NO_RESOURCE, SMS_SRV_NO_RESOURCE};

// The supervision timer's expiry as a primitive of its own: never freed.
SmsLlHeader g_timer_primitive = {1, SMS_SIM_LOWER_LAYER, SMS_SRV_PRIM_TIMER};

// Tag given to CM_Timer_Create and handed back with each expiry; SMS_Server_timer ignores any
// other tag.
constexpr std::uint8_t kTimerUser = 1;
constexpr std::uint16_t SMS_SERVER_DETACHED_OBJECT = 0x50;
constexpr std::uint8_t kNvdSettingsGroup = 12;  // byte 2 of the NVD server's change indication

// Message ids the screening and the idle dispatch look for.
constexpr std::uint8_t kSimReady = 0xED;
constexpr std::uint8_t kPacketDetach = 0x1C, kPacketData = 0x1D, kPacketAttach = 0x1E;
constexpr std::uint8_t kNvdChanged = 0x09;
constexpr std::uint8_t kNetStateInd = 0x02;

// An input as the screening and the slots see it.
struct Classified {
    bool primitive;
    std::uint16_t id;        // message id, or the primitive's id
    std::uint8_t resource;   // key >> 8; 0 for a primitive
    std::uint8_t tid;        // payload byte 0
};

// A message's key carries the resource in the high byte and the id in the low byte: 0x140B gives
// resource 0x14 and id 0x0B. An empty message payload gets tid 0. A primitive's byte 0 is read
// without a size test, so its block has to be readable first; Receive checks that with
// sms_srv_primitive_valid.
Classified Classify(bool primitive, const std::uint8_t* payload, std::uint16_t key) {
    if (primitive) return {true, sms_srv_primitive_id(payload), 0, payload[0]};
    const std::size_t n = sms_srv_msg_size(payload);
    return {false, static_cast<std::uint16_t>(key & 0xFF), static_cast<std::uint8_t>(key >> 8),
            n > 0 ? payload[0] : std::uint8_t{0}};
}

// The primitive test is needed because primitives and messages have separate id ranges that may
// share numbers, and a primitive's resource is set to 0.
bool Is(const Classified& in, std::uint8_t resource, std::uint8_t id) {
    return !in.primitive && in.resource == resource && in.id == id;
}

bool IsPrimitive(const Classified& in, std::uint16_t id) { return in.primitive && in.id == id; }

// Byte `at` of a KMF payload, or -1 when the payload is shorter.
int ByteAt(const std::uint8_t* payload, std::size_t at) {
    // Since -1 equals no byte value, callers can compare the result directly with an expected
    // byte, and a short payload simply fails to match.
    return at < sms_srv_msg_size(payload) ? payload[at] : -1;
}

// Frees an input the server has finished with.
void InputFree(const Classified& in, std::uint8_t* payload) {
    if (in.primitive)
        sms_srv_primitive_free(payload);
    else
        sms_srv_msg_free(payload);
}

// Overwrites the proxy without releasing it, so the caller must have released it or moved it
// elsewhere. The state is copied from idle_state, which therefore has to be set before the slots
// are first reset.
void SlotReset(SMS_Server* s, SmsSrvSlot* slot) {
    slot->free = 1;
    slot->awaited = kAwaitNone;
    slot->state = s->idle_state;
    slot->tid = 0;
    slot->proxy = nullptr;
    slot->open_id = static_cast<std::int16_t>(SMS_SRV_NO_ID);
    slot->open_resource = SMS_RESOURCE;
}

// ---- The queue of waiting inputs ----

void QueueAppend(SMS_Server* s, void* proxy, std::uint8_t* payload, std::uint16_t key, const Classified& in) {
    // The queue takes over both the proxy reference and the payload. When no node can be
    // allocated, both are given back here, so the caller must not touch them after the call in
    // either case.
    auto* node = static_cast<SmsSrvQueued*>(os_block_alloc(sizeof(SmsSrvQueued)));
    if (!node) {
        sms_srv_trace("no memory to queue input 0x%X, dropped", in.id);
        sms_srv_proxy_release(proxy);
        InputFree(in, payload);
        return;
    }
    *node = SmsSrvQueued{nullptr, proxy, payload, key, in.tid, in.id};
    // Walks to the tail so that inputs of one class are replayed in the order they arrived.
    SmsSrvQueued** at = &s->wait_queue;
    while (*at) at = &(*at)->next;
    *at = node;
}

// Key 0 marks a queued primitive, and the received TPDU is the one primitive that Receive queues.
// Everything else in the queue is a memory message with a nonzero key.
bool QueuedIsReceived(const SmsSrvQueued* n) { return n->key == 0 && n->id == SMS_LL_TPDU_IND; }

// The first queued input of the class of a slot opened by `open_id` from
// `open_resource`, unlinked; null when none waits.
SmsSrvQueued* QueueTake(SMS_Server* s, const SmsSrvSlot& slot) {
    // Two classes share the one list: received TPDUs, and the memory messages. With TPDU 1, memory
    // 1, TPDU 2 waiting, a slot opened by a memory message takes memory 1 and leaves TPDU 1 and
    // TPDU 2 in order.
    const bool received = slot.open_resource == 0 && slot.open_id == static_cast<std::int16_t>(SMS_LL_TPDU_IND);
    // Walking the address of each link lets the first node be unlinked like any other, with no
    // separate case for the list head.
    for (SmsSrvQueued** at = &s->wait_queue; *at; at = &(*at)->next) {
        if (QueuedIsReceived(*at) == received) {
            SmsSrvQueued* n = *at;
            *at = n->next;
            n->next = nullptr;
            return n;
        }
    }
    return nullptr;
}

// Whether a slot opened so replays queued inputs: by 0xC80, by 0x1E from
// resource 0x02 or by 0x0B from resource 0x14.
bool SlotReplays(const SmsSrvSlot& slot) {
    // These are the three openings that Receive makes later inputs wait for. Queueing another kind
    // of input means extending this test and QueueTake as well, otherwise nothing would take it
    // out again.
    return (slot.open_resource == 0 && slot.open_id == static_cast<std::int16_t>(SMS_LL_TPDU_IND)) ||
           (slot.open_resource == SMS_RESOURCE && slot.open_id == SMS_MEMORY_AVAILABLE) ||
           (slot.open_resource == SMS_SRV_MEMORY_RESOURCE && slot.open_id == SMS_MEM_ERASED_IND);
}

// ---- Choosing the slot ----

bool AwaitsPrimitive(const SmsSrvAwaited& a, std::uint16_t id) {
    return (a.id_a == id && a.kind_a == SMS_SRV_KIND_PRIMITIVE) || (a.id_b == id && a.kind_b == SMS_SRV_KIND_PRIMITIVE);
}

// For the SIM resource, id_b may hold a sub-id instead of a second message id. The first
// alternative then needs both the message id and payload byte 2 to match, and a payload shorter
// than three bytes fails it. For other resources, id_a and id_b are two alternative message ids.
bool AwaitsMessage(const SmsSrvAwaited& a, const Classified& in, const std::uint8_t* payload) {
    if (in.resource == SMS_SRV_SIM_RESOURCE) {
        const int sub = ByteAt(payload, 2);
        return (a.id_a == in.id && a.kind_a == SMS_SRV_KIND_MESSAGE && a.resource_a == SMS_SRV_SIM_RESOURCE &&
                sub >= 0 && a.id_b == sub) ||
               (a.id_b == in.id && a.kind_b == SMS_SRV_KIND_MESSAGE && a.resource_b == SMS_SRV_SIM_RESOURCE);
    }
    return (a.id_a == in.id && a.kind_a == SMS_SRV_KIND_MESSAGE && a.resource_a == in.resource) ||
           (a.id_b == in.id && a.kind_b == SMS_SRV_KIND_MESSAGE && a.resource_b == in.resource);
}

// Returns the lowest-numbered slot in use that awaits the input, or -1. If two slots await the
// same id, the lower index gets it, as the transaction id is not compared.
int SlotFind(SMS_Server* s, const Classified& in, const std::uint8_t* payload) {
    for (std::size_t i = 0; i < SMS_SRV_SLOTS; ++i) {
        const SmsSrvSlot& slot = s->slots[i];
        if (slot.free) continue;
        if (in.primitive ? AwaitsPrimitive(slot.awaited, in.id) : AwaitsMessage(slot.awaited, in, payload))
            return static_cast<int>(i);
    }
    return -1;
}

// ---- The simple answers and the idle dispatch ----

void Answer(SMS_Server* s, void* proxy, std::uint8_t* answer) { sms_srv_reply(s, proxy, answer); }

// Runs the first step of a new transaction. The returned state decides what becomes of the slot:
// idle_state closes it at once, anything else leaves it waiting. Each path either passes the
// payload to a procedure, which then owns it, or frees it here.
std::int16_t IdleDispatch(SMS_Server* s, void* proxy, std::uint8_t* payload, std::uint16_t key,
                          const Classified& in, SmsSrvInput input) {
    if (in.primitive) {
        switch (in.id) {
            case SMS_LL_TPDU_IND:
                return sms_srv_rx_start(s, payload, input);
            case SMS_LL_CB_PAGE_1:
            case SMS_LL_CB_PAGE_2:
                return sms_srv_cb_start(s, proxy, payload, input);
            case SMS_SRV_PRIM_PACKET_DATA:
                return sms_srv_packet_relay(s, payload, input);
            case SMS_SRV_PRIM_NOTICE:
                // The notice is freed below even if the indication could not be allocated; the
                // application then just misses it.
                if (std::uint8_t* ind = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, 1, SMS_NETWORK_NOTICE_IND))
                    sms_srv_indicate(s, ind);
                sms_srv_primitive_free(payload);
                return s->idle_state;
            default:
                // A timer expiry that no slot awaits also lands here and ends without effect.
                sms_srv_primitive_free(payload);
                return s->idle_state;
        }
    }
    // An id that its resource's case does not handle breaks out of the switch and falls through to
    // the SMS_COMMON and "not supported" handling below, so a break here does not mean the input
    // is finished.
    switch (in.resource) {
        case SMS_RESOURCE:
            switch (in.id) {
                case SMS_SEND_REQ:
                    return sms_srv_send_start(s, proxy, payload, input);
                case SMS_SPLIT_REQ:
                    return sms_srv_split_request(s, proxy, payload, input);
                case SMS_DELIVERY_REPORT:
                    // No routing is running: the receiver is told so.
                    if (std::uint8_t* a = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, in.tid, SMS_ROUTED_RESULT))
                        Answer(s, proxy, a);
                    sms_srv_msg_free(payload);
                    return s->idle_state;
                case SMS_MEMORY_AVAILABLE:
                    // Only a request whose byte 2 is 0 starts the procedure. Another value, or a
                    // payload too short to have that byte (ByteAt gives -1), is answered as not
                    // supported.
                    if (ByteAt(payload, 2) == 0) return sms_srv_memavail_start(s, proxy, payload, input);
                    break;
                case SMS_PARAMS_WRITE_REQ:
                case SMS_PARAMS_READ_REQ:
                case SMS_PARAMS_COUNT_REQ:
                case SMS_SETTING_WRITE_REQ:
                case SMS_SETTING_READ_REQ:
                    return sms_srv_params_start(s, proxy, payload, key, input);
                case SMS_CB_TOPICS_REQ:
                case SMS_CB_ROUTING_REQ:
                    return sms_srv_cb_start(s, proxy, payload, input);
                case SMS_PORT_REG_REQ:
                    return sms_srv_ports_request(s, proxy, payload, input);
                case SMS_SERVER_STATE_REQ:
                    Answer(s, proxy, sms_srv_state_resp_build(in.tid));
                    sms_srv_msg_free(payload);
                    return s->idle_state;
                default:
                    break;
            }
            break;
        case SMS_SRV_SIM_RESOURCE:
            if (in.id == kSimReady) return sms_srv_startup_start(s, payload, input);
            break;
        case SMS_SRV_MEMORY_RESOURCE:
            if (in.id == SMS_MEM_ERASED_IND) return sms_srv_memavail_start(s, proxy, payload, input);
            // Consumed without action, so that it does not reach the "not supported" answer.
            if (in.id == SMS_MEM_READY_IND) {
                sms_srv_msg_free(payload);
                return s->idle_state;
            }
            break;
        case SMS_SRV_NVD_RESOURCE:
            // Changes to other groups of the non-volatile data fall through, as does a payload
            // without byte 2.
            if (in.id == kNvdChanged && ByteAt(payload, 2) == kNvdSettingsGroup)
                return sms_srv_params_start(s, proxy, payload, key, input);
            break;
        case SMS_SRV_NET_RESOURCE:
            if (in.id == kNetStateInd) {
                // A payload without a usable cell block leaves the flag as it was. Until the first
                // good one arrives it holds 1, set by the state machine's initial call.
                sms_srv_net_cs_available(payload, sms_srv_msg_size(payload), &s->ctx.send.cs_sms_available);
                sms_srv_msg_free(payload);
                return s->idle_state;
            }
            break;
        case SMS_SRV_PACKET_RESOURCE:
            if (in.id == kPacketDetach || in.id == kPacketData || in.id == kPacketAttach)
                return sms_srv_packet_relay(s, payload, input);
            break;
        default:
            break;
    }
    if (in.id == SMS_COMMON) {
        // A payload with no byte 2 gives -1, matches none of the three sub-ids and is answered
        // with sub-id 0.
        const int sub = ByteAt(payload, 2);
        if (sub == SMS_COMMON_VERSION_REQ) {
            Answer(s, proxy, sms_srv_version_resp_build(in.tid));
            sms_srv_msg_free(payload);
            return s->idle_state;
        }
        if (sub == SMS_COMMON_QUERY_REQ) {
            Answer(s, proxy, sms_srv_query_resp_build(in.tid));
            sms_srv_msg_free(payload);
            return s->idle_state;
        }
        // This message is itself an answer, so it is consumed silently; replying would send yet
        // another SMS_COMMON message back to its sender.
        if (sub == SMS_COMMON_NOT_SUPPORTED) {
            sms_srv_msg_free(payload);
            return s->idle_state;
        }
        Answer(s, proxy, sms_srv_not_supported_build(in.tid, SMS_COMMON, static_cast<std::uint8_t>(sub < 0 ? 0 : sub)));
        sms_srv_msg_free(payload);
        return s->idle_state;
    }
    // Inputs that come without a proxy can end here too; sms_srv_reply then frees the answer
    // instead of sending it.
    Answer(s, proxy, sms_srv_not_supported_build(in.tid, static_cast<std::uint8_t>(in.id), 0));
    sms_srv_msg_free(payload);
    return s->idle_state;
}

// ---- Receiving ----

void Receive(SMS_Server* s, void* proxy, std::uint8_t* payload, std::uint16_t key, bool message) {
    // The screening applies rules that depend on which transactions are already open, before any
    // slot is chosen. A proxy passed in stays the caller's: a separate reference is taken where
    // the input has to wait.
    if (!payload) return;
    if (!message && !sms_srv_primitive_valid(payload)) {
        sms_srv_trace("a lower-layer block the server cannot read, dropped");
        // The block failed the layout check, so it is released as a plain memory block and not
        // through sms_srv_primitive_free.
        os_block_dealloc(payload);
        return;
    }
    const Classified in = Classify(!message, payload, key);
    // A negative idle_state means registration failed or has not happened. The class pointer is
    // null before creation and after sms_srv_stop_detached.
    if (s->base.cls != &SMS_Server_Class || s->idle_state < 0) {
        // Not made, or not registered: the state machine never started.
        sms_srv_trace("input 0x%X before the server started, dropped", in.id);
        InputFree(in, payload);
        return;
    }
    // The client's request and the memory's erase indication start the same procedure, so either
    // one makes the other wait.
    const bool memory_busy =
        sms_srv_slot_busy(SMS_MEMORY_AVAILABLE, SMS_RESOURCE) ||
        sms_srv_slot_busy(SMS_MEM_ERASED_IND, SMS_SRV_MEMORY_RESOURCE);
    if (Is(in, SMS_RESOURCE, SMS_SEND_REQ) && sms_srv_slot_busy(SMS_SEND_REQ, SMS_RESOURCE)) {
        // One send at a time: the second is refused at once.
        sms_srv_reply(s, proxy, sms_srv_send_busy_resp_build(in.tid));
        sms_srv_msg_free(payload);
        return;
    }
    if (Is(in, SMS_RESOURCE, SMS_MEMORY_AVAILABLE) && memory_busy) {
        // The extra reference keeps the client reachable after this call returns. Once the input
        // is replayed it becomes the slot's client and is released when that transaction ends.
        QueueAppend(s, sms_srv_proxy_hold(proxy), payload, key, in);
        return;
    }
    if (Is(in, SMS_SRV_MEMORY_RESOURCE, SMS_MEM_ERASED_IND) && memory_busy) {
        // The indication is the communication manager's while it is
        // delivered: an 8-byte copy waits in its place.
        std::uint8_t* copy = sms_srv_msg_new(8, 0, 0);
        if (copy) {
            // Overwrites the zero tid and id written by sms_srv_msg_new with the original's first
            // bytes. A shorter indication is copied only to its own size and the rest stays zero.
            // If the copy cannot be allocated, the indication is dropped.
            std::memcpy(copy, payload, std::min<std::size_t>(8, sms_srv_msg_size(payload)));
            QueueAppend(s, nullptr, copy, key, in);
        }
        sms_srv_msg_free(payload);
        return;
    }
    // One received TPDU is processed at a time. The next one waits with key 0, which is how the
    // queue later recognises it as a primitive.
    if (IsPrimitive(in, SMS_LL_TPDU_IND) && sms_srv_slot_busy(static_cast<std::int16_t>(SMS_LL_TPDU_IND), 0)) {
        QueueAppend(s, nullptr, payload, 0, in);
        return;
    }
    // A primitive is passed on with a null proxy and key 0, the pair from which sms_srv_slot_run
    // tells it from a message.
    sms_srv_slot_run(s, message ? proxy : nullptr, payload, message ? key : 0);
}

// ---- The class ----

OocWord Init(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMS_Server_Class, o, id, a1, a2, a3);
    auto* s = static_cast<SMS_Server*>(o);
    s->base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    s->current_tid = 1;
    s->awaited = kAwaitNone;
    s->wait_queue = nullptr;
    s->client_proxy = nullptr;
    s->params_loaded = 0;
    s->param_set_count = 0;
    s->memory_flag = 1;
    s->memory_available = 1;
    s->sim_full = 0;
    s->phone_full = 0;
    s->self = s;
    // Stays negative if registration is refused; Receive then drops every input and Release leaves
    // the procedure contexts alone.
    s->idle_state = -1;
    if (CM_ComMgr_Register(s, static_cast<std::uint16_t>(a2), SMS_RESOURCE) != 0) {
        CM_ComMgr_SetSubscriptions(s, kSubscriptions);
        CM_ComMgr_SetReady(s);
        CM_ComMgr_UpdateSubscriptions();
        s->idle_state = sms_srv_state_machine(s, nullptr, nullptr, 0, SmsSrvInput{}, SMS_ST_START);
    } else {
        sms_srv_trace("registration of object 0x%X on resource 2 refused", static_cast<unsigned>(a2));
    }
    for (SmsSrvSlot& slot : s->slots) SlotReset(s, &slot);
    // The one timer is shared by all transactions; its expiry reaches whichever slot awaits the
    // timer primitive.
    s->timer = CM_Timer_Create(CM_TIMER_ONESHOT, kTimerUser, s);
    return ooc_ptr(o);
}

// Frees what the server holds: the procedures' contexts, the queue, the
// proxies.
void Release(SMS_Server* s) {
    // The procedure contexts exist only once the state machine's initial call has run, which
    // idle_state records.
    if (s->idle_state >= 0) {
        sms_srv_ports_free(s);
        sms_srv_params_cache_free(s);
        sms_srv_cb_free(s);
        sms_srv_send_free(s);
        sms_srv_rx_context_free(s);
    }
    // Each node is unlinked before its contents are freed, so the list head never points at a
    // released node.
    while (SmsSrvQueued* n = s->wait_queue) {
        s->wait_queue = n->next;
        sms_srv_proxy_release(n->proxy);
        // The same key rule as in QueuedIsReceived picks the matching way to free the payload.
        if (n->key == 0)
            sms_srv_primitive_free(n->payload);
        else
            sms_srv_msg_free(n->payload);
        os_block_dealloc(n);
    }
    for (SmsSrvSlot& slot : s->slots) {
        sms_srv_proxy_release(slot.proxy);
        slot.proxy = nullptr;
    }
    sms_srv_proxy_release(s->client_proxy);
    s->client_proxy = nullptr;
}

OocWord Destroy(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<SMS_Server*>(o);
    // The timer goes first, before the contexts its expiry would work on; the superclass finalizer
    // runs last, on an object that no longer holds anything.
    if (s->timer) CM_Timer_Delete(s->timer);
    s->timer = 0;
    Release(s);
    return ooc_send_super(&SMS_Server_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Receive(static_cast<SMS_Server*>(o), ooc_as<void>(a1), ooc_as<std::uint8_t>(a2), static_cast<std::uint16_t>(a3),
            true);
    return 0;
}

OocWord TimerExpiry(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMS_Server_timer(static_cast<SMS_Server*>(o), static_cast<std::uint32_t>(a1), static_cast<std::uint8_t>(a2));
    return 0;
}

// The table ends with a zero entry that the count of 4 in SMS_Server_Class leaves out. A new
// handler needs that count raised too.
const OocEvent kEvents[] = {{OOC_CONSTRUCT, Init},
                            {OOC_FINALIZE, Destroy},
                            {CL_MESSAGE_IN, MessageIn},
                            {CM_TIMER_EXPIRY, TimerExpiry},
                            {0, nullptr}};

// ---- The settings record: group 12, record 0, every byte with a default ----

struct SettingsDefault {
    std::uint8_t bytes[SMS_SRV_SETTINGS_SIZE];
    SettingsDefault() {
        std::memset(bytes, 0xFF, SMS_SRV_PARAM_SET_SIZE);
        bytes[0] = 1;    // the default parameter set is set 1
        bytes[29] = 0;   // without a name
        bytes[SMS_SRV_SETTINGS_MR] = 0;
        bytes[SMS_SRV_SETTINGS_MEMORY_FLAG] = 1;
        bytes[SMS_SRV_SETTINGS_SERVER_FLAG] = 0;
        bytes[SMS_SRV_SETTINGS_CONCAT_REF] = 0;
        bytes[68] = 0;
        // Each entry is four bytes, so entry 2 starts 8 bytes after SMS_SRV_SETTINGS_ENTRIES. Its
        // first byte defaults to 0xFF and the other three to 0.
        for (std::size_t k = 0; k < SMS_SERVER_ENTRIES; ++k) {
            std::uint8_t* e = bytes + SMS_SRV_SETTINGS_ENTRIES + 4 * k;
            e[0] = 0xFF;
            e[1] = e[2] = e[3] = 0;
        }
    }
};
const SettingsDefault kSettingsDefault;
const pmm_defrec_default kSettingsDefaults[] = {{kSettingsDefault.bytes, SMS_SRV_SETTINGS_SIZE}};
// The same number as kNvdSettingsGroup, which IdleDispatch compares with the change indication;
// the two have to change together.
constexpr std::uint8_t kSettingsGroup = 12;
const pmm_defrec_set kSettings = {0,   nullptr,       kSettingsDefaults, 1, PMM_DEFREC_NO_MARKER, kSettingsGroup, 0,
                                  0x50, SMS_RESOURCE, 0,                 {0, 0}};

}  // namespace

const OocClass SMS_Server_Class = {&SMS_Server_Class, &ConnLayer_Class, kEvents, 4, sizeof(SMS_Server),
                                   "SMS_Server"};

// ---- The object ----

void SMS_Server_create(std::uint16_t object) {
    // The class pointer marks a live server. A second call returns before the memset, which would
    // otherwise wipe the running transactions and the pointers they own.
    if (g_server.base.cls == &SMS_Server_Class) {
        sms_srv_trace("the server exists already; object 0x%X not made", object);
        return;
    }
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    g_server.object_number = object;
    ooc_new(&SMS_Server_Class, &g_server, object, SMS_RESOURCE);
}

SMS_Server* SMS_Server_object() { return &g_server; }

// Brings the server up without the communication manager: no registration, no subscriptions and no
// timer. app_index stays unregistered, so sms_srv_indicate frees its message unless a replacement
// is set with sms_srv_sends_set.
void sms_srv_start_detached() {
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    SMS_Server* s = &g_server;
    s->base = ConnLayer{&SMS_Server_Class, SMS_SERVER_DETACHED_OBJECT, SMS_RESOURCE, COMMMGR_NOT_REGISTERED_INDEX};
    s->object_number = SMS_SERVER_DETACHED_OBJECT;
    s->current_tid = 1;
    s->awaited = kAwaitNone;
    s->memory_flag = 1;
    s->memory_available = 1;
    s->self = s;
    s->idle_state = sms_srv_state_machine(s, nullptr, nullptr, 0, SmsSrvInput{}, SMS_ST_START);
    // After the memset every slot has free == 0 and would count as in use, so the reset is
    // required before the first input.
    for (SmsSrvSlot& slot : s->slots) SlotReset(s, &slot);
}

void sms_srv_stop_detached() {
    // A server that is not running is left alone. Clearing the class pointer afterwards makes
    // Receive drop later inputs and allows a new start.
    if (g_server.base.cls != &SMS_Server_Class) return;
    Release(&g_server);
    g_server.base.cls = nullptr;
}

void SMS_Server_receive(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key) {
    // Key 0 together with a null proxy means a lower-layer primitive. A message sent without a
    // proxy is still recognised by its nonzero key.
    Receive(server ? server : &g_server, proxy, payload, key, !(key == 0 && !proxy));
}

void SMS_Server_timer(SMS_Server* server, std::uint32_t, std::uint8_t user) {
    if (user != kTimerUser) return;
    // The expiry takes the same path as any other primitive, so it resumes the slot awaiting
    // SMS_SRV_PRIM_TIMER.
    Receive(server ? server : &g_server, nullptr, sms_srv_timer_primitive(), 0, false);
}

// Runs one input in its slot and then, in the same call, any queued inputs that the finished
// transaction was holding up. Takes over the payload, but not the caller's reference to the proxy.
void sms_srv_slot_run(SMS_Server* s, void* proxy, std::uint8_t* payload, std::uint16_t key) {
    Classified in = Classify(key == 0 && !proxy, payload, key);
    int index = SlotFind(s, in, payload);
    if (index < 0) {
        for (std::size_t i = 0; i < SMS_SRV_SLOTS && index < 0; ++i)
            if (s->slots[i].free) index = static_cast<int>(i);
        if (index < 0) {
            // The input is freed and its sender gets no answer.
            sms_srv_trace("all transaction slots in use: input 0x%X dropped", in.id);
            InputFree(in, payload);
            return;
        }
        SmsSrvSlot& slot = s->slots[index];
        SlotReset(s, &slot);
        slot.free = 0;
        // sms_srv_slot_busy and SlotReplays look at this opening id and resource for as long as
        // the transaction lives, whatever later inputs resume it.
        slot.open_id = static_cast<std::int16_t>(in.id);
        slot.open_resource = in.resource;
    }
    SmsSrvSlot& slot = s->slots[index];
    for (;;) {
        // The procedure modules work on the server's own tid, client and awaited set, so the
        // slot's values are loaded before the step and stored back after it. A step that sets no
        // new awaited ids goes on waiting for the old ones.
        s->current_tid = slot.tid;
        s->client_proxy = slot.proxy;
        s->awaited = slot.awaited;
        const SmsSrvInput input{in.tid, in.id, in.primitive, in.resource};
        const std::int16_t next = sms_srv_state_machine(s, proxy, payload, key, input, slot.state);
        slot.tid = s->current_tid;
        slot.proxy = s->client_proxy;
        if (next != s->idle_state) {
            // The slot keeps the transaction's client until its next step.
            slot.state = next;
            slot.awaited = s->awaited;
            // The reference now belongs to the slot alone. Release gives back both the slots'
            // proxies and client_proxy, so leaving it in both would release it twice.
            s->client_proxy = nullptr;
            return;
        }
        // The transaction is over; a client proxy it still holds is given
        // back with it.
        sms_srv_client_release(s);
        // The slot still has a copy of the pointer just released; it is cleared so that nothing
        // can release it again.
        slot.proxy = nullptr;
        // With two TPDUs arriving in a row, the second is queued while the first holds the slot.
        // When the first ends, the loop runs the second in the same slot, before this call
        // returns.
        SmsSrvQueued* node = SlotReplays(slot) ? QueueTake(s, slot) : nullptr;
        if (!node) {
            SlotReset(s, &slot);
            return;
        }
        s->awaited = kAwaitNone;
        SlotReset(s, &slot);
        // Marking the slot busy again keeps further inputs of this class queueing while the
        // replayed one runs.
        slot.free = 0;
        slot.open_id = static_cast<std::int16_t>(node->id);
        slot.open_resource = static_cast<std::uint8_t>(node->key >> 8);
        slot.tid = node->tid;
        // The queue's reference becomes the slot's client. Because client_proxy is then already
        // set, sms_srv_client_take adds no second reference during the replayed step.
        slot.proxy = node->proxy;
        proxy = node->proxy;
        payload = node->payload;
        key = node->key;
        in = Classified{node->key == 0, node->id, static_cast<std::uint8_t>(node->key >> 8), node->tid};
        // Only the node is freed; its payload and proxy have moved to the loop's variables and the
        // slot.
        os_block_dealloc(node);
    }
}

// Returns the transaction's next state, with idle_state meaning it is over. A null payload is
// reserved for the initial call, which sets up every context. Each later state belongs to one
// procedure module, so a new waiting state has to be added to that module's group here or its
// input is dropped as unknown.
std::int16_t sms_srv_state_machine(SMS_Server* s, void* proxy, std::uint8_t* payload, std::uint16_t key,
                                   SmsSrvInput input, std::int16_t state) {
    SmsSrvContext& c = s->ctx;
    if (!payload) {
        // The initial call: every procedure's context cleared, the start
        // state leads straight to idle.
        std::memset(static_cast<void*>(&c), 0, sizeof c);
        c.own_tid = 0;
        c.send.cs_sms_available = 1;
        c.send.packet_state = 1;
        c.send.fallback_allowed = 0;
        c.send.parts_total = 1;
        c.send.parts_left = 0;
        c.memory.startup_running = 0;
        c.memory.startup_again = 0;
        s->param_set_count = 0;
        s->params_loaded = 0;
        // These pointers lead into the context just cleared. They are set before the reset
        // functions run, so those can already use them.
        s->cb = &c.cb;
        s->ports = &c.ports;
        s->params = &c.params;
        s->idle_state = SMS_ST_IDLE;
        sms_srv_send_reset(s);
        sms_srv_rx_reset(s);
        sms_srv_memory_reset(s);
        sms_srv_cb_reset(s);
        sms_srv_ports_reset(s);
        sms_srv_params_reset(s);
        c.state = SMS_ST_START;
        c.state = SMS_ST_IDLE;
        return SMS_ST_IDLE;
    }
    c.state = state;
    // Classified and SmsSrvInput hold the same four values in a different order, and both are
    // filled by position, so a change to either struct has to be followed here and in
    // sms_srv_slot_run.
    const Classified in{input.primitive, input.id, input.resource, input.tid};
    switch (state) {
        case SMS_ST_IDLE:
            return IdleDispatch(s, proxy, payload, key, in, input);
        case SMS_ST_WAIT_MO_CONTROL:
        case SMS_ST_WAIT_SERVICE_TABLE:
        case SMS_ST_WAIT_SUBMIT_RESULT:
        case SMS_ST_WAIT_RESEND_TIMER:
        case SMS_ST_WAIT_REPORT_STORED:
        case SMS_ST_WAIT_PACKET_STATE:
        case SMS_ST_WAIT_STATUS_WRITTEN:
        case SMS_ST_WAIT_STATUS_READ:
            return sms_srv_send_step(s, proxy, payload, key, input, state);
        case SMS_ST_WAIT_RECEIVER:
        case SMS_ST_WAIT_ROUTED_REPORT_SENT:
        case SMS_ST_WAIT_STORED:
        case SMS_ST_WAIT_REPORT_SENT:
        case SMS_ST_WAIT_REJECT_SENT:
            return sms_srv_rx_step(s, proxy, payload, key, input, state);
        case SMS_ST_WAIT_STARTUP_SERVICE_TABLE:
        case SMS_ST_WAIT_STARTUP_CBMID:
        case SMS_ST_WAIT_PARAM_COUNT:
        case SMS_ST_WAIT_STARTUP_PARAM:
        case SMS_ST_WAIT_MEMORY_STATUS:
        case SMS_ST_WAIT_MEMORY_READY:
        case SMS_ST_WAIT_MEMORY_RETRY:
        case SMS_ST_WAIT_MEMORY_NOTIFIED:
        case SMS_ST_WAIT_NET_STATE:
        case SMS_ST_WAIT_STARTUP_STATUS:
        case SMS_ST_WAIT_FLAG_STATUS_READ:
        case SMS_ST_WAIT_FLAG_WRITTEN:
        case SMS_ST_WAIT_AVAIL_NOTIFIED:
        case SMS_ST_WAIT_AVAIL_STATUS_READ:
            return sms_srv_memory_step(s, proxy, payload, key, input, state);
        case SMS_ST_WAIT_COUNT_ONLY:
        case SMS_ST_WAIT_READ_BEFORE_WRITE:
        case SMS_ST_WAIT_WRITE_SET:
        case SMS_ST_WAIT_READ_SET:
        case SMS_ST_WAIT_REQUEST_COUNT:
            return sms_srv_params_step(s, proxy, payload, key, input, state);
        case SMS_ST_WAIT_DOWNLOAD_DONE:
            return sms_srv_cb_step(s, proxy, payload, key, input, state);
        default:
            sms_srv_trace("input 0x%X in unknown state %d, dropped", input.id, state);
            InputFree(in, payload);
            // Returning idle_state closes the slot, so an unknown state cannot keep it occupied.
            return s->idle_state;
    }
}

// ---- Awaiting ----

void sms_srv_awaited_set(std::uint16_t id_a, std::uint16_t id_b, std::uint8_t kind_a, std::uint8_t kind_b,
                         std::uint8_t resource_a, std::uint8_t resource_b) {
    // Writes to the global server, where a running step leaves its awaited set; sms_srv_slot_run
    // copies it into the slot if the step does not return to idle.
    g_server.awaited = SmsSrvAwaited{id_a, id_b, kind_a, kind_b, resource_a, resource_b};
}

void sms_srv_await_primitive(std::uint16_t a, std::uint16_t b) {
    // Passing SMS_SRV_NO_ID as the second id gives it kind none, so it can never match an input.
    const bool two = b != SMS_SRV_NO_ID;
    sms_srv_awaited_set(a, b, SMS_SRV_KIND_PRIMITIVE, two ? SMS_SRV_KIND_PRIMITIVE : SMS_SRV_KIND_NONE, 0,
                        two ? 0 : SMS_SRV_NO_RESOURCE);
}

void sms_srv_await_message(std::uint8_t resource, std::uint8_t a, std::uint16_t b) {
    const bool two = b != SMS_SRV_NO_ID;
    sms_srv_awaited_set(a, b, SMS_SRV_KIND_MESSAGE, two ? SMS_SRV_KIND_MESSAGE : SMS_SRV_KIND_NONE, resource,
                        two ? resource : SMS_SRV_NO_RESOURCE);
}

void sms_srv_await_sim(std::uint8_t id, std::uint8_t sub) {
    // The sub-id goes into id_b with kind none. Only the SIM branch of AwaitsMessage reads it, as
    // payload byte 2, so it is never taken for a second message id.
    sms_srv_awaited_set(id, sub, SMS_SRV_KIND_MESSAGE, SMS_SRV_KIND_NONE, SMS_SRV_SIM_RESOURCE, SMS_SRV_NO_RESOURCE);
}

// Tests what opened a slot, not what it waits for now. Primitives are looked up with resource 0,
// as Classify sets it.
bool sms_srv_slot_busy(std::int16_t id, std::uint8_t resource) {
    for (const SmsSrvSlot& slot : g_server.slots)
        if (!slot.free && slot.open_id == id && slot.open_resource == resource) return true;
    return false;
}

// ---- Builders of the answers given at once ----

std::uint8_t sms_srv_fill_length(std::size_t n) { return static_cast<std::uint8_t>((4 - n % 4) % 4); }

// Returns null when memory runs out, as the other builders here do; sms_srv_reply accepts that and
// sends nothing.
std::uint8_t* sms_srv_version_resp_build(std::uint8_t tid) {
    std::uint8_t* m = sms_srv_msg_new(sizeof(SmsVersionResp), tid, SMS_COMMON);
    if (m) sms_server_version_fill(reinterpret_cast<SmsVersionResp*>(m), tid);
    return m;
}

std::uint8_t* sms_srv_state_resp_build(std::uint8_t tid) {
    std::uint8_t* m = sms_srv_msg_new(sizeof(SmsServerStateResp), tid, SMS_SERVER_STATE_RESP);
    if (m) sms_server_state_fill(reinterpret_cast<SmsServerStateResp*>(m), tid);
    return m;
}

std::uint8_t* sms_srv_query_resp_build(std::uint8_t tid) {
    std::uint8_t* m = sms_srv_msg_new(sizeof(SmsQueryResp), tid, SMS_COMMON);
    if (m) sms_server_query_fill(reinterpret_cast<SmsQueryResp*>(m), tid);
    return m;
}

std::uint8_t* sms_srv_not_supported_build(std::uint8_t tid, std::uint8_t id, std::uint8_t sub_id) {
    std::uint8_t* m = sms_srv_msg_new(sizeof(SmsNotSupported), tid, SMS_COMMON);
    if (m) sms_server_not_supported_fill(reinterpret_cast<SmsNotSupported*>(m), tid, id, sub_id);
    return m;
}

std::uint8_t* sms_srv_send_busy_resp_build(std::uint8_t tid) {
    // One allocation holds the response header and, directly behind it, the single sub-block that
    // count announces.
    std::uint8_t* m = sms_srv_msg_new(sizeof(SmsSendResp) + sizeof(SmsSbSendResult), tid, SMS_SEND_RESULT);
    if (!m) return nullptr;
    auto* r = reinterpret_cast<SmsSendResp*>(m);
    r->zero = 0;
    r->count = 1;
    auto* sb = reinterpret_cast<SmsSbSendResult*>(m + sizeof(SmsSendResp));
    sb->id = SMS_SB_SEND_RESULT;
    sb->length = sizeof(SmsSbSendResult);
    sb->cause_kind = SMS_CAUSE_KIND_SERVER;
    sb->cause = SMS_CAUSE_BUSY;
    sb->nested = 0;
    return m;
}

// ---- Messages, proxies, the timer ----

std::uint8_t* sms_srv_msg_new(std::size_t n, std::uint8_t tid, std::uint8_t id) {
    // At least two bytes are needed for the tid and id written below, and the upper limit is
    // 65533. Callers get null for a refused size just as for failed memory.
    if (n < 2 || n > 0xFFFF - 2) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) {
        sms_srv_trace("no memory for a message of %zu bytes", n);
        return nullptr;
    }
    // Clearing the whole message means a builder has to set only the fields that are not zero.
    std::memset(m, 0, n);
    m[0] = tid;
    m[1] = id;
    return m;
}

std::size_t sms_srv_msg_size(const std::uint8_t* payload) { return payload ? kmf_payload_available(payload) : 0; }

void sms_srv_msg_free(std::uint8_t* payload) { CM_KMFMes_Free(payload); }

void sms_srv_sends_set(const SmsSrvSends* sends) { g_sends = sends ? *sends : SmsSrvSends{}; }

// Returns false when no replacement is set; the block then still belongs to the caller, which has
// to send it another way.
bool sms_srv_sends_primitive(std::uint8_t* block) {
    if (!g_sends.primitive) return false;
    g_sends.primitive(block);
    return true;
}

// Takes over the message in every case: without a proxy to send to, it is freed.
void sms_srv_reply(SMS_Server* server, void* proxy, std::uint8_t* msg) {
    if (!msg) return;
    if (!proxy) {
        sms_srv_msg_free(msg);
        return;
    }
    if (g_sends.reply) return g_sends.reply(proxy, msg);
    ConnLayer_SendWithResource(proxy, server ? server : &g_server, SMS_RESOURCE, msg);
}

void sms_srv_request(SMS_Server* server, std::uint8_t resource, std::uint8_t* msg) {
    if (!msg) return;
    if (g_sends.request) return g_sends.request(resource, msg);
    if (CM_ComMgr_SendToResource(resource, server ? server : &g_server, msg) != 0)
        sms_srv_trace("request to resource 0x%02X not sent", resource);
}

void sms_srv_indicate(SMS_Server* server, std::uint8_t* msg) {
    if (!msg) return;
    if (g_sends.indicate) return g_sends.indicate(msg);
    SMS_Server* s = server ? server : &g_server;
    // Without a registration there is no sender the manager knows, so the message is freed here.
    if (s->base.app_index == COMMMGR_NOT_REGISTERED_INDEX) {
        sms_srv_msg_free(msg);
        return;
    }
    CM_ComMgr_SendIndWithResource(s, SMS_RESOURCE, msg);
}

void sms_srv_send_to_address(SMS_Server* server, std::uint32_t address, std::uint8_t* msg) {
    if (!msg) return;
    if (g_sends.to_address) return g_sends.to_address(address, msg);
    if (CM_ComMgr_SendToAddress(static_cast<zn_address>(address), server ? server : &g_server, SMS_RESOURCE, msg) != 0)
        sms_srv_trace("message to address 0x%04X not sent", static_cast<unsigned>(address));
}

// Whatever is found, the caller ends up owning one reference and gives it back with
// sms_srv_proxy_release; null means no such server.
void* sms_srv_server_find(std::uint8_t resource) {
    if (g_sends.find) return g_sends.find(resource);
    void* found = CM_ComMgr_FindServer(resource);
    if (!found) return nullptr;
    // A proxy made for the look-up is the caller's already; an object of
    // this task is held like any other.
    if (CL_IsProxy(found)) return found;
    return sms_srv_proxy_hold(found);
}

void* sms_srv_proxy_hold(void* proxy) {
    if (!proxy) return nullptr;
    // Use the returned pointer, not the argument: it is what CL_DUPLICATE answers, and it is the
    // one to release later.
    return ooc_as<void>(ooc_send0(proxy, CL_DUPLICATE));
}

void sms_srv_proxy_release(void* proxy) {
    if (proxy) ooc_send0(proxy, CL_RELEASE);
}

void sms_srv_client_take(SMS_Server* server, void* proxy) {
    // The first client stays for the whole transaction. A later call, or one with a null proxy,
    // changes nothing, so a procedure may call this at several steps.
    if (!server->client_proxy && proxy) server->client_proxy = sms_srv_proxy_hold(proxy);
}

void sms_srv_client_release(SMS_Server* server) {
    sms_srv_proxy_release(server->client_proxy);
    server->client_proxy = nullptr;
}

std::uint32_t sms_srv_proxy_address(void* proxy) {
    if (!proxy) return 0;
    return static_cast<std::uint32_t>(ooc_send0(proxy, CL_ADDRESS));
}

void sms_srv_timer_start(SMS_Server* server, std::uint16_t ticks) {
    if (g_sends.timer_start) return g_sends.timer_start(ticks);
    SMS_Server* s = server ? server : &g_server;
    if (CM_Timer_Start(s->timer, ticks) != 1) sms_srv_trace("the supervision timer did not start");
}

std::uint8_t* sms_srv_timer_primitive() { return reinterpret_cast<std::uint8_t*>(&g_timer_primitive); }

void* sms_srv_object_at(std::uint32_t address) {
    if (g_sends.at_address) return g_sends.at_address(address);
    void* found = CM_ComMgr_ObjectByAddress(static_cast<zn_address>(address));
    if (!found) return nullptr;
    if (CL_IsProxy(found)) return found;
    return sms_srv_proxy_hold(found);
}

// ---- The settings record ----

bool sms_srv_settings_read(std::size_t offset, std::size_t length, std::uint8_t* out) {
    // Refuses an empty range or one that runs past the record, before the store is touched.
    if (offset + length > SMS_SRV_SETTINGS_SIZE || length == 0) return false;
    return pmm_defrec_read(&kSettings, 0, static_cast<std::int32_t>(offset), static_cast<std::int32_t>(length),
                           out) == PMM_OK;
}

bool sms_srv_settings_write(std::size_t offset, std::size_t length, const std::uint8_t* bytes) {
    if (offset + length > SMS_SRV_SETTINGS_SIZE || length == 0) return false;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(length)));
    if (!block) return false;
    // The store is handed this allocated copy, so the caller keeps its own bytes and may reuse
    // them once the call returns.
    std::memcpy(block, bytes, length);
    return pmm_defrec_write(&kSettings, 0, static_cast<std::int32_t>(offset), static_cast<std::int32_t>(length),
                            block) == PMM_OK;
}

// ---- The network server's registration state ----

bool sms_srv_net_cs_available(const std::uint8_t* payload, std::size_t n, std::uint8_t* flag) {
    constexpr std::uint8_t kCellBlock = 0x09;
    constexpr std::size_t kFlagAt = 15;
    if (!payload || n < 4) return false;
    std::size_t at = 4;
    for (unsigned i = 0; i < payload[3] && at + 2 <= n; ++i) {
        const std::size_t length = payload[at + 1];
        // A length under 2 would not cover the block's own id and length bytes, and one past n
        // would read outside the payload; either ends the search.
        if (length < 2 || at + length > n) break;
        if (payload[at] == kCellBlock) {
            // The flag is the block's sixteenth byte, so a block of 15 bytes or fewer does not
            // hold it. The search stops there without trying a later block.
            if (length <= kFlagAt) return false;
            *flag = payload[at + kFlagAt];
            return true;
        }
        at += length;
    }
    return false;
}
