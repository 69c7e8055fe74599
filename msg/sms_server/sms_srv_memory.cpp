// SIM start-up and the memory-capacity bookkeeping.
//
// When the SIM card is ready (indication 0xED) the server reads the circuit
// short-message availability from the network server, the SIM card's SMS
// status (last TP-MR and memory-capacity flag), the SMS parameter sets and
// the cell broadcast identifiers for data download, then the SMS memory's
// status; when the network was told the memory was full and there is room
// again it tells the network (0xC8E, RP-SMMA). The memory-capacity flag is
// brought up to date after every received message, an accepted RP-SMMA and
// a memory available notice (0x1E from a client, 0x0B from the SMS memory
// server).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "os_mem.h"
#include "sms_mem_msg.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

// One folded line of this part of the server in the simulation's log.
#define Trace(...) SimTraceWriteFoldedf("SMS server memory", __VA_ARGS__)

namespace {


// SIM server messages (resource 0x09) and their replies.
constexpr std::uint8_t kSimReply = 0xBD, kSimParamCountReply = 0x24, kSimServiceReply = 0x14, kSimCbReply = 0xD1;
constexpr std::uint8_t kStatusRead = 0x54, kStatusWrite = 0x55, kParamCount = 0x1F, kParamRead = 0x52,
                       kServiceTable = 0x11, kCbIds = 0x6C;
constexpr std::uint8_t kNetStateReq = 0x00, kNetStateResp = 0x01;
constexpr std::uint16_t kTimerPrimitive = 0xC8A;
constexpr std::uint16_t kCbTopicsAdded = 0xC91, kCbTopicsRemoved = 0xC92;
// In the memory server's status reply, byte 3 holds the number of entries and the entries start at
// byte 4.
constexpr std::uint8_t kMemoryStatusFirst = 4, kMemoryStatusCount = 3;
// Who asked for a memory available run: only a client gets a response. MemavailFinish puts the
// origin back to 0 at the end.
constexpr std::uint8_t kOriginServer = 1, kOriginClient = 2;
constexpr std::uint8_t kResultDone = 0, kResultFailure = 3;
// Stored in the reception context's report_cause before a flag update, so that FlagThen goes back
// to the memory available procedure. Causes 1 and 2 lead back to reception instead.
constexpr std::uint8_t kFlagUpdateMemavail = 3;

SmsSrvMemoryCtx& Ctx(SMS_Server* s) { return s->ctx.memory; }
// Post-increment of a byte: after tid 255 comes 0.
std::uint8_t NextTid(SMS_Server* s) { return s->ctx.own_tid++; }

std::size_t Size(const std::uint8_t* payload, const SmsSrvInput& input) {
    // Primitives and KMF messages are measured in different ways, so the size has to follow the
    // input's kind.
    return input.primitive ? os_block_requested_size(payload) : sms_srv_msg_size(payload);
}

void InputFree(std::uint8_t* payload, const SmsSrvInput& input) {
    // The timer primitive is one constant block used for every expiry, so it must never reach the
    // free below.
    if (!payload || payload == sms_srv_timer_primitive()) return;
    if (input.primitive) {
        sms_srv_primitive_free(payload);
    } else {
        sms_srv_msg_free(payload);
    }
}

bool SimReply(const SmsSrvInput& in, std::uint8_t id, const std::uint8_t* payload, std::size_t n, std::uint8_t sub) {
    // Tests only that this is the awaited reply, with the size checked before byte 2 is read. The
    // result byte is left to the caller, so a refused request still matches and moves the state
    // on.
    return !in.primitive && in.resource == SMS_SRV_SIM_RESOURCE && in.id == id && n > 2 && payload[2] == sub;
}

// The send status indication 0x22 with event 3 (no send in progress).
void SendIdle(SMS_Server* s) {
    const SmsSrvSendCtx& send = s->ctx.send;
    std::uint8_t* msg = sms_srv_msg_new(SMS_SEND_STATUS_LENGTH, 0, SMS_SEND_STATUS_IND);
    // Without memory the indication is skipped and the caller carries on.
    if (!msg) return;
    auto* ind = reinterpret_cast<SmsSendStatusInd*>(msg);
    ind->event = SMS_SEND_EVENT_IDLE;
    ind->mr = s->last_mr;
    ind->bearer = send.bearer;
    // Parts already handed over: with 3 in total and 1 left this gives 2.
    ind->handed = static_cast<std::uint8_t>(send.parts_total - send.parts_left);
    ind->parts = send.parts_total;
    sms_srv_indicate(s, msg);
}

// The 0xC86 result byte (1 the network accepted the notification).
bool NetworkAccepted(const std::uint8_t* primitive) {
    // The size test comes first, so a block too short for the confirmation counts as a refusal and
    // is not read.
    return os_block_requested_size(primitive) >= sizeof(SmsLlMemoryCnf) &&
           reinterpret_cast<const SmsLlMemoryCnf*>(primitive)->one == 1;
}

// ---- Waiting ----

std::int16_t Await(std::int16_t state) {
    // Registers what ends the wait in `state` and hands the state back, so that a step can send
    // its request and return Await(...) in one go. A new waiting state of this module needs a case
    // here: the default leaves the awaited inputs as they were.
    switch (state) {
        case SMS_ST_WAIT_NET_STATE: sms_srv_await_message(SMS_SRV_NET_RESOURCE, kNetStateResp); break;
        case SMS_ST_WAIT_STARTUP_STATUS:
        case SMS_ST_WAIT_FLAG_STATUS_READ:
        case SMS_ST_WAIT_AVAIL_STATUS_READ: sms_srv_await_sim(kSimReply, kStatusRead); break;
        case SMS_ST_WAIT_FLAG_WRITTEN: sms_srv_await_sim(kSimReply, kStatusWrite); break;
        case SMS_ST_WAIT_PARAM_COUNT: sms_srv_await_sim(kSimParamCountReply, kParamCount); break;
        case SMS_ST_WAIT_STARTUP_PARAM: sms_srv_await_sim(kSimReply, kParamRead); break;
        case SMS_ST_WAIT_STARTUP_SERVICE_TABLE: sms_srv_await_sim(kSimServiceReply, kServiceTable); break;
        case SMS_ST_WAIT_STARTUP_CBMID: sms_srv_await_sim(kSimCbReply, kCbIds); break;
        case SMS_ST_WAIT_MEMORY_STATUS: sms_srv_await_message(SMS_SRV_MEMORY_RESOURCE, SMS_MEM_STATUS_RESP); break;
        case SMS_ST_WAIT_MEMORY_READY: sms_srv_await_message(SMS_SRV_MEMORY_RESOURCE, SMS_MEM_READY_IND); break;
        case SMS_ST_WAIT_MEMORY_RETRY: sms_srv_await_primitive(kTimerPrimitive); break;
        case SMS_ST_WAIT_MEMORY_NOTIFIED:
        case SMS_ST_WAIT_AVAIL_NOTIFIED: sms_srv_await_primitive(SMS_LL_MEMORY_CNF); break;
        default: break;
    }
    return state;
}

// ---- SIM start-up ----

std::int16_t StartupBegin(SMS_Server* s) {
    SmsSrvMemoryCtx& c = Ctx(s);
    // From here on another SIM ready indication only sets startup_again. Every way out of the
    // start-up has to clear this flag, or later indications would never start a run.
    c.startup_running = 1;
    // The status may belong to another card now. Clearing this makes a memory available notice or
    // a flag update read it again before relying on memory_flag.
    s->ctx.send.sms_status_read = 0;
    s->param_set_count = 0;
    // The sets of the earlier run are dropped here, since this run adds its own to the cache one
    // by one.
    sms_srv_params_cache_free(s);
    s->params_loaded = 0;
    std::uint8_t* req = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, NextTid(s), kNetStateReq);
    // Nothing was sent, so no reply would ever come: the run ends at once instead of waiting.
    if (!req) {
        c.startup_running = 0;
        return s->idle_state;
    }
    sms_srv_request(s, SMS_SRV_NET_RESOURCE, req);
    return Await(SMS_ST_WAIT_NET_STATE);
}

// The start-up given up early: a requested one runs now.
std::int16_t StartupAbandon(SMS_Server* s) {
    SmsSrvMemoryCtx& c = Ctx(s);
    c.startup_running = 0;
    if (c.startup_again) {
        // Cleared before the new run begins, otherwise that run would restart itself once more at
        // its end.
        c.startup_again = 0;
        return StartupBegin(s);
    }
    // Overrides what the network server reported earlier in the run: after an abandoned start-up
    // circuit short messages count as available.
    s->ctx.send.cs_sms_available = 1;
    return s->idle_state;
}

// The regular end of a start-up. A restart asked for meanwhile takes precedence, and the idle
// indication is then left to the new run.
std::int16_t StartupFinish(SMS_Server* s) {
    SmsSrvMemoryCtx& c = Ctx(s);
    c.startup_running = 0;
    if (c.startup_again) {
        c.startup_again = 0;
        return StartupBegin(s);
    }
    SendIdle(s);
    return s->idle_state;
}

// Also entered again from the ready and retry states, so each round asks with a fresh request and
// tid. When no request can be built the start-up ends without the check.
std::int16_t MemoryCheck(SMS_Server* s) {
    std::uint8_t* req = sms_srv_msg_new(SMS_MEM_SHORT_LENGTH, NextTid(s), SMS_MEM_STATUS_REQ);
    if (!req) return StartupFinish(s);
    sms_srv_request(s, SMS_SRV_MEMORY_RESOURCE, req);
    return Await(SMS_ST_WAIT_MEMORY_STATUS);
}

std::int16_t ReadSet(SMS_Server* s) {
    // The number of the set being read is noted before the request goes out; param_set itself
    // moves on only after the reply is handled.
    s->ctx.params.current[0] = Ctx(s).param_set;
    sms_srv_sim_param_read(s, s->current_tid, Ctx(s).param_set);
    return Await(SMS_ST_WAIT_STARTUP_PARAM);
}

// After the parameter sets: the cell broadcast identifiers of the SIM card.
std::int16_t SetsDone(SMS_Server* s) {
    SmsSrvMemoryCtx& c = Ctx(s);
    // A restart requested while the sets were read is served here, before params_loaded is set, so
    // sets about to be read again are not marked as loaded.
    if (c.startup_again) {
        c.startup_again = 0;
        c.startup_running = 0;
        return StartupBegin(s);
    }
    s->params_loaded = 1;
    const SmsSrvCbContext& cb = s->ctx.cb;
    // sim_ids still holds the list of the previous run at this point. It is withdrawn from the
    // network before CbIdsTake overwrites it, because afterwards the old identifiers would no
    // longer be known.
    sms_srv_topic_primitive_post(kCbTopicsRemoved, cb.sim_ids, std::min<std::size_t>(cb.sim_id_count, SMS_SRV_CB_SIM_IDS),
                                 nullptr);
    sms_srv_sim_service_table(s);
    return Await(SMS_ST_WAIT_STARTUP_SERVICE_TABLE);
}

// The SIM card's identifier list from its reply: at most 5 kept.
void CbIdsTake(SMS_Server* s, const std::uint8_t* reply, std::size_t n) {
    SmsSrvCbContext& cb = s->ctx.cb;
    const std::size_t k = n > 4 ? reply[4] : 0;
    // Identifiers are two bytes each from byte 8 on, so this is how many the reply really
    // contains.
    const std::size_t held = n > 8 ? (n - 8) / 2 : 0;
    // The smallest of the three limits protects both the reply and the array. A 16-byte reply that
    // claims 7 identifiers holds (16 - 8) / 2 = 4, so 4 are taken.
    const std::size_t count = std::min({k, held, SMS_SRV_CB_SIM_IDS});
    if (k > SMS_SRV_CB_SIM_IDS) Trace("SIM card lists %zu cell broadcast identifiers, 5 kept", k);
    cb.sim_id_count = static_cast<std::uint8_t>(count);
    // Copied byte by byte, as the reply gives no alignment for 16-bit reads. Empty 0xFFFF entries
    // are kept in sim_ids and left out only of the list sent to the network below.
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&cb.sim_ids[i], reply + 8 + 2 * i, 2);
    std::uint16_t added[SMS_SRV_CB_SIM_IDS];
    std::size_t m = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (cb.sim_ids[i] != 0xFFFF) added[m++] = cb.sim_ids[i];
    // With nothing but empty entries no primitive is posted.
    if (m) sms_srv_topic_primitive_post(kCbTopicsAdded, added, m, nullptr);
}

// ---- The memory available procedure ----

std::int16_t MemavailFinish(SMS_Server* s) {
    SmsSrvMemoryCtx& c = Ctx(s);
    // A notice from the SMS memory server has no one waiting for an answer and holds no client
    // proxy.
    if (c.memavail_origin == kOriginClient) {
        if (std::uint8_t* msg = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, s->current_tid, SMS_MEMORY_AVAILABLE_RESP)) {
            msg[2] = c.memavail_result;
            sms_srv_reply(s, s->client_proxy, msg);
        }
        // Gives back the reference taken in sms_srv_memavail_start, also when no memory was left
        // for the response.
        sms_srv_client_release(s);
    }
    c.memavail_origin = 0;
    return s->idle_state;
}

std::int16_t MemavailGo(SMS_Server* s) {
    SmsSrvMemoryCtx& c = Ctx(s);
    // The network has to be told only while the flag is 0. Otherwise the request succeeds at once,
    // without a primitive or a SIM write.
    if (s->memory_flag != 0) {
        c.memavail_result = kResultDone;
        s->memory_available = 1;
        return MemavailFinish(s);
    }
    sms_srv_primitive_post_plain(SMS_LL_MEMORY_AVAILABLE);
    return Await(SMS_ST_WAIT_AVAIL_NOTIFIED);
}

// ---- The memory flag update ----

std::int16_t FlagThen(SMS_Server* s) {
    const std::uint8_t cause = s->ctx.rx.report_cause;
    // Taken and cleared in one go, so that a later flag update does not return to a procedure that
    // has already ended.
    s->ctx.rx.report_cause = 0;
    if (cause == kFlagUpdateMemavail) return MemavailFinish(s);
    if (cause == 1 || cause == 2) return sms_srv_rx_routed_finish(s);
    return s->idle_state;
}

std::int16_t FlagWrite(SMS_Server* s) {
    // The SIM card is written only when the flag really changes between 0 and 1; otherwise the
    // procedure that asked goes on without waiting.
    const bool differs = (s->memory_flag == 0 && s->memory_available == 1) ||
                         (s->memory_flag == 1 && s->memory_available == 0);
    if (!differs) return FlagThen(s);
    // Changed before the SIM card confirms: the write request carries the new value, and so does
    // the settings record if the card refuses.
    s->memory_flag = s->memory_available;
    sms_srv_sim_status_write(s, NextTid(s), s->last_mr, s->memory_flag);
    return Await(SMS_ST_WAIT_FLAG_WRITTEN);
}

}  // namespace

bool sms_srv_sms_status_take(SMS_Server* server, const std::uint8_t* reply, std::size_t n) {
    // Bytes 4 and 5 are read, so the reply needs at least 6 bytes. A null, short or refused reply
    // falls through to the phone's own copy.
    if (reply && sms_srv_sim_ok(reply, n) && n > 5) {
        server->last_mr = reply[4];
        server->memory_flag = reply[5];
        server->ctx.send.sms_status_read = 1;
        return true;
    }
    // One read covers both values because the flag's offset, 65, directly follows that of the
    // message reference, 64.
    std::uint8_t kept[2];
    if (sms_srv_settings_read(SMS_SRV_SETTINGS_MR, sizeof kept, kept)) {
        server->last_mr = kept[0];
        server->memory_flag = kept[1];
        server->ctx.send.sms_status_read = 1;
        return true;
    }
    // Neither source could be read: the values held and sms_status_read are left unchanged.
    return false;
}

void sms_srv_memory_reset(SMS_Server* server) { Ctx(server) = SmsSrvMemoryCtx{}; }

std::int16_t sms_srv_startup_start(SMS_Server* server, std::uint8_t* payload, SmsSrvInput) {
    sms_srv_msg_free(payload);
    SmsSrvMemoryCtx& c = Ctx(server);
    if (c.startup_running) {
        // Several indications during one run collapse into a single restart. This transaction ends
        // here; the running one sees the flag when the parameter sets are done or when it finishes
        // or gives up.
        c.startup_again = 1;
        return server->idle_state;
    }
    return StartupBegin(server);
}

std::int16_t sms_srv_memavail_start(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input) {
    SmsSrvMemoryCtx& c = Ctx(server);
    if (input.resource == SMS_RESOURCE) {
        // The tid is kept for the response, which is built only at the end, long after the request
        // has been freed.
        server->current_tid = input.tid;
        sms_srv_client_take(server, proxy);
        c.memavail_origin = kOriginClient;
    } else {
        c.memavail_origin = kOriginServer;
    }
    c.memavail_result = kResultDone;
    sms_srv_msg_free(payload);
    // memory_flag decides whether the network needs telling, so it has to be known first.
    if (!server->ctx.send.sms_status_read) {
        sms_srv_sim_status_read(server, NextTid(server));
        return Await(SMS_ST_WAIT_AVAIL_STATUS_READ);
    }
    return MemavailGo(server);
}

// Callers set memory_available, and report_cause if a procedure is to continue, before calling. If
// nothing needs writing, that procedure continues inside this call and the state returned is
// already its next one.
std::int16_t sms_srv_memory_flag_update(SMS_Server* server) {
    if (!server->ctx.send.sms_status_read) {
        sms_srv_sim_status_read(server, NextTid(server));
        return Await(SMS_ST_WAIT_FLAG_STATUS_READ);
    }
    return FlagWrite(server);
}

std::int16_t sms_srv_memory_step(SMS_Server* server, void*, std::uint8_t* payload, std::uint16_t, SmsSrvInput input,
                                 std::int16_t state) {
    SmsSrvMemoryCtx& c = Ctx(server);
    const std::size_t n = Size(payload, input);
    const bool message = !input.primitive;
    // Marks an input that does not fit the state: a case that breaks early leaves it. It cannot be
    // 0, which is a real state (SMS_ST_WAIT_STARTUP_SERVICE_TABLE).
    std::int16_t next = -1;
    switch (state) {
        case SMS_ST_WAIT_NET_STATE:
            if (!message || input.resource != SMS_SRV_NET_RESOURCE || input.id != kNetStateResp) break;
            // The result is not needed: a message without the information leaves the flag as it
            // was.
            sms_srv_net_cs_available(payload, n, &server->ctx.send.cs_sms_available);
            sms_srv_sim_status_read(server, NextTid(server));
            next = Await(SMS_ST_WAIT_STARTUP_STATUS);
            break;

        case SMS_ST_WAIT_STARTUP_STATUS:
            if (!SimReply(input, kSimReply, payload, n, kStatusRead)) break;
            if (!sms_srv_sms_status_take(server, payload, n)) {
                next = StartupAbandon(server);
                break;
            }
            sms_srv_params_prepare(server);
            sms_srv_sim_param_count(server, server->current_tid);
            next = Await(SMS_ST_WAIT_PARAM_COUNT);
            break;

        case SMS_ST_WAIT_PARAM_COUNT:
            if (!SimReply(input, kSimParamCountReply, payload, n, kParamCount)) break;
            // A failed reply, a short one or a count of 0 all become 1, so set 1 is tried in any
            // case and the built-in defaults can stand in for it.
            server->param_set_count = sms_srv_sim_ok(payload, n) && n > 4 && payload[4] ? payload[4] : 1;
            c.param_set = 1;
            next = ReadSet(server);
            break;

        case SMS_ST_WAIT_STARTUP_PARAM:
            if (!SimReply(input, kSimReply, payload, n, kParamRead)) break;
            if (sms_srv_params_from_sim(server, payload, n)) {
                sms_srv_params_cache_add(server);
            } else if (c.param_set == 1) {
                // Only the first set is replaced by defaults, since the server needs at least one.
                // Reading then goes on with set 2 if the card announced more.
                if (!sms_srv_params_default_load(server)) {
                    next = StartupAbandon(server);
                    break;
                }
                sms_srv_params_cache_add(server);
            } else {
                // A later set that cannot be read ends the list: with 3 announced and set 2
                // failing, the count becomes 1.
                server->param_set_count = static_cast<std::uint8_t>(c.param_set - 1);
                next = SetsDone(server);
                break;
            }
            ++c.param_set;
            // The test against 0 covers the counter's wrap: after set 255 it would be 0, which
            // passes the <= test, and reading would start over.
            next = c.param_set <= server->param_set_count && c.param_set != 0 ? ReadSet(server) : SetsDone(server);
            break;

        case SMS_ST_WAIT_STARTUP_SERVICE_TABLE:
            if (!SimReply(input, kSimServiceReply, payload, n, kServiceTable)) break;
            // The identifiers are read only when the card's service table offers them; otherwise
            // the start-up goes straight to the memory check.
            if (sms_srv_sim_ok(payload, n) && sms_srv_sim_cb_download(payload, n)) {
                sms_srv_sim_cb_ids_read(server);
                next = Await(SMS_ST_WAIT_STARTUP_CBMID);
            } else {
                next = MemoryCheck(server);
            }
            break;

        case SMS_ST_WAIT_STARTUP_CBMID:
            if (!SimReply(input, kSimCbReply, payload, n, kCbIds)) break;
            // A refused read keeps the identifiers already held and does not stop the start-up.
            if (sms_srv_sim_ok(payload, n)) CbIdsTake(server, payload, n);
            next = MemoryCheck(server);
            break;

        case SMS_ST_WAIT_MEMORY_STATUS: {
            if (!message || input.resource != SMS_SRV_MEMORY_RESOURCE || input.id != SMS_MEM_STATUS_RESP) break;
            const std::uint8_t result = n > 2 ? payload[2] : 0xFF;
            if (result == SMS_MEM_DONE) {
                const std::size_t count = n > kMemoryStatusCount ? payload[kMemoryStatusCount] : 0;
                server->sim_full = !sms_srv_rx_memory_room(payload, n, kMemoryStatusFirst, count, SMS_MEMORY_SIM);
                server->phone_full = !sms_srv_rx_memory_room(payload, n, kMemoryStatusFirst, count, SMS_MEMORY_PHONE);
                // The network is told only if it still takes the memory for full (flag 0) and at
                // least one memory has room. With flag 0, the SIM card full and room in the phone,
                // 0xC8E is posted.
                if (server->memory_flag != 0 || (server->sim_full && server->phone_full)) {
                    next = StartupFinish(server);
                } else {
                    sms_srv_primitive_post_plain(SMS_LL_MEMORY_AVAILABLE);
                    next = Await(SMS_ST_WAIT_MEMORY_NOTIFIED);
                }
            } else if (result == SMS_MEM_SIM_NOT_READY) {
                next = Await(SMS_ST_WAIT_MEMORY_READY);
            } else {
                // For any other result the status is asked again after 1.5 s, and again for as
                // long as it keeps failing; there is no limit on the rounds.
                sms_srv_timer_start(server, SMS_SRV_SUPERVISION_TICKS);
                next = Await(SMS_ST_WAIT_MEMORY_RETRY);
            }
            break;
        }

        case SMS_ST_WAIT_MEMORY_READY:
            if (!message || input.resource != SMS_SRV_MEMORY_RESOURCE || input.id != SMS_MEM_READY_IND) break;
            // Freed here because this return bypasses the common free at the end of the function.
            InputFree(payload, input);
            return MemoryCheck(server);

        case SMS_ST_WAIT_MEMORY_RETRY:
            if (!input.primitive || input.id != kTimerPrimitive) break;
            InputFree(payload, input);
            return MemoryCheck(server);

        case SMS_ST_WAIT_MEMORY_NOTIFIED:
            if (!input.primitive || input.id != SMS_LL_MEMORY_CNF) break;
            // On a refusal memory_flag stays 0, so a later memory available notice tells the
            // network again.
            if (!NetworkAccepted(payload)) {
                next = StartupFinish(server);
                break;
            }
            // The end of the start-up is spelled out here instead of using StartupFinish, because
            // the flag still has to be written after the idle indication.
            c.startup_running = 0;
            if (c.startup_again) {
                c.startup_again = 0;
                next = StartupBegin(server);
                break;
            }
            server->memory_available = 1;
            SendIdle(server);
            next = sms_srv_memory_flag_update(server);
            break;

        case SMS_ST_WAIT_FLAG_STATUS_READ:
            if (!SimReply(input, kSimReply, payload, n, kStatusRead)) break;
            sms_srv_sms_status_take(server, payload, n);  // failing both, the values held stay
            // Goes to FlagWrite directly. sms_srv_memory_flag_update would ask the SIM card again
            // if the status is still unread, and so loop for as long as both sources fail.
            next = FlagWrite(server);
            break;

        case SMS_ST_WAIT_FLAG_WRITTEN:
            if (!SimReply(input, kSimReply, payload, n, kStatusWrite)) break;
            if (sms_srv_sim_ok(payload, n)) {
                c.memavail_result = kResultDone;
            } else {
                // When the card refuses the write, the settings record keeps the flag, from where
                // sms_srv_sms_status_take can read it back. Only if that fails too is the result a
                // failure.
                c.memavail_result =
                    sms_srv_settings_write(SMS_SRV_SETTINGS_MEMORY_FLAG, 1, &server->memory_flag) ? kResultDone
                                                                                                  : kResultFailure;
            }
            next = FlagThen(server);
            break;

        case SMS_ST_WAIT_AVAIL_STATUS_READ:
            if (!SimReply(input, kSimReply, payload, n, kStatusRead)) break;
            if (!sms_srv_sms_status_take(server, payload, n)) {
                // Without a known flag it cannot be decided whether to tell the network, so the
                // client gets result 3.
                c.memavail_result = kResultFailure;
                next = MemavailFinish(server);
            } else {
                next = MemavailGo(server);
            }
            break;

        case SMS_ST_WAIT_AVAIL_NOTIFIED:
            if (!input.primitive || input.id != SMS_LL_MEMORY_CNF) break;
            if (NetworkAccepted(payload)) {
                server->memory_available = 1;
                // Set before the update, which may reach FlagThen without waiting; without it the
                // client would get no response and its proxy would stay held.
                server->ctx.rx.report_cause = kFlagUpdateMemavail;
                next = sms_srv_memory_flag_update(server);
            } else {
                c.memavail_result = kResultFailure;
                next = MemavailFinish(server);
            }
            break;

        default:
            break;
    }
    // The one place where a step's input is freed, whether it was used or dropped, so the cases
    // above must not free it unless they return themselves.
    InputFree(payload, input);
    if (next >= 0) return next;
    // Not an input of this state (the slots hand none such): dropped, the
    // state stays.
    Trace("input 0x%X unexpected in state %d, dropped", input.id, state);
    // Registers the same awaited inputs again, so the transaction goes on waiting for the right
    // one.
    return Await(state);
}
