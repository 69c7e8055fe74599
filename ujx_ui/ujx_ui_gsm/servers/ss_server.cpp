/*
 * Turns supplementary service and USSD requests into network steps and sends the outcome back as
 * messages. A request is unpacked into a heap record, then either held while the phonebook
 * resource checks its dial string or accepted and passed to the network step, whose outcome
 * returns later as an event that is packed and sent. One request runs at a time: the shared
 * network state's busy value and the server's pending check close the gate to others, and one
 * timer supervises both phases. Record ownership moves along with the request, and messages,
 * server lookup and timers go through a replaceable port table.
 */
#include "ss_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "cs_call_event.h"
#include "gsm_dial_string.h"
#include "kavo_cs_ss.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"

// ---- The SS string of a request ----

namespace {

// The width is a minimum filled with zeros: value 2 at width 3 gives "002", while 120 at width 2
// stays "120".
void AddDigits(std::string& t, unsigned value, int width) {
    char b[8];
    std::snprintf(b, sizeof b, "%0*u", width, value);
    t += b;
}

// A code outside these ranges adds nothing, so the string goes on straight after the prefix. Code
// 4 becomes "004" and 21 becomes "21".
void AddCode(std::string& t, std::uint16_t code) {
    if (code == 2 || code == 4) AddDigits(t, code, 3);
    else if (code >= 10 && code <= 99) AddDigits(t, code, 2);
    else if (code == 300 || (code >= 330 && code <= 333) || code == 351 || code == 353) AddDigits(t, code, 3);
}

// The password fields have no terminator when all four characters are used, so the copy ends at
// four characters or at the first zero, whichever comes first.
void AddChars(std::string& t, const std::uint8_t* chars) {
    for (int k = 0; k < 4 && chars[k]; ++k) t.push_back(static_cast<char>(chars[k]));
}

}  // namespace

// Gives a zero-terminated string in phone memory that the caller frees, or null without a request
// or memory. Empty fields keep their separator so that later ones hold their position: registering
// code 61 with number 123, no basic service and a no-reply time of 20 gives "**61*123**20#".
char* ss_string_build(const SsRequest* r) {
    if (!r) return nullptr;
    static const char* const kPrefix[] = {"", "*", "#", "**", "##", "*#", "*03*"};
    // The operation indexes the table directly, hence the bound of 6; a higher value gets no
    // prefix. A password change (operation 6) with code 330 starts "*03*330*", and with code 0 it
    // starts "*03**", since AddCode adds nothing.
    std::string t = r->operation <= 6 ? kPrefix[r->operation] : "";
    AddCode(t, r->ss_code);
    if (r->info_kind == SS_INFO_FORWARDING) {
        // The forwarding layout puts the number length at byte 20, right after the number, and the
        // no-reply time in the last byte, 43.
        const std::uint8_t number_length = r->info[SS_REQ_NUMBER_SIZE];
        const std::uint8_t noreply = r->info[SS_INFO_SIZE - 1];
        if (number_length || r->basic_service || noreply) t += "*";
        if (number_length) {
            char number[2 * SS_REQ_NUMBER_SIZE + 2] = {};
            // The clamp keeps the count within the record's 20 number bytes even if the length
            // byte is larger. The buffer has two characters for each of those bytes and two to
            // spare, and its last one is forced to zero.
            gsm_bcd_number_to_ascii(std::min<std::uint8_t>(number_length, SS_REQ_NUMBER_SIZE), r->info, number);
            number[sizeof number - 1] = 0;
            t += number;
        }
        // This separator is also needed when just the no-reply time is present: it stands for the
        // empty basic service field.
        if (r->basic_service || noreply) {
            t += "*";
            if (r->basic_service) AddDigits(t, r->basic_service, 2);
        }
        if (noreply) {
            t += "*";
            AddDigits(t, noreply, 1);
        }
    } else {
        if (r->info_kind == SS_INFO_PASSWORD) {
            t += "*";
            AddChars(t, r->info);
        } else if (r->info_kind == SS_INFO_PASSWORD_CHANGE) {
            // Old, new and repeated password lie at bytes 0, 4 and 8 of the info.
            for (int i = 0; i < 3; ++i) {
                t += "*";
                AddChars(t, r->info + 4 * i);
            }
        }
        if (r->basic_service) {
            t += "*";
            AddDigits(t, r->basic_service, 2);
        }
    }
    t += "#";
    auto* out = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(t.size() + 1)));
    if (!out) return nullptr;
    std::memcpy(out, t.c_str(), t.size() + 1);
    return out;
}

// ---- The fixed dialling check's request ----

namespace {
constexpr std::uint8_t kPbResource = 3;
constexpr std::uint8_t kPbReadReq = 0x07;
constexpr std::uint8_t kPbNumberBlock = 11;
// The mere presence of this sub-block in the phonebook's answer means refusal; its contents are
// not read.
constexpr std::uint8_t kPbStatusBlock = 15;
constexpr std::uint32_t kPbTextAt = 10;  // in the number sub-block; its size in bytes at 9
}  // namespace

// Builds the request as a message tree, then flattens it into a payload that outlives the tree. A
// null text is checked as an empty one; null comes back when the node, the sub-block or the
// flattening fails.
std::uint8_t* ss_fdn_check_request(const char* text) {
    kmf_msg_node* msg = kmf_msg_node_new(kPbReadReq);
    if (!msg) return nullptr;
    static const std::uint8_t kHead[] = {1, 3, 0, 0, 1, 7, 0, 0, 0, 0, 0xFF, 0xFF, 0};
    for (std::size_t i = 0; i < std::size(kHead); ++i) msg->header[2 + i] = kHead[i];
    std::uint8_t* payload = nullptr;
    if (kmf_sb_node* sb = kmf_sb_new(kPbNumberBlock)) {
        std::uint32_t n = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
        n = std::min<std::uint32_t>(n, SS_FDN_CHECK_CHARS);
        // Halves the bytes behind the text offset into characters and keeps one back, the extra
        // one that the size byte counts. A sub-block of 50 bytes would take (50 - 10) / 2 - 1 = 19
        // characters.
        const std::uint32_t room = (kmf_sb_table_size(kPbNumberBlock) - kPbTextAt) / 2 - 1;
        n = std::min(n, room);
        std::uint8_t* b = kmf_sb_bytes(sb);
        for (std::uint32_t i = 0; i < n; ++i) {
            // The cast to unsigned char keeps characters from 0x80 up in the range 0x80 to 0xFF; a
            // signed char would widen to 0xFFxx.
            const ucs2_char c = static_cast<unsigned char>(text[i]);
            std::memcpy(b + kPbTextAt + 2 * i, &c, sizeof c);
        }
        // The size is in bytes and includes one character beyond the text: five characters give
        // 12.
        b[kPbTextAt - 1] = static_cast<std::uint8_t>(2 * n + 2);
        kmf_sb_append(msg, sb);
        if (!kmf_msg_build(msg, &payload)) payload = nullptr;
    }
    kmf_msg_node_free(msg);
    return payload;
}

// ---- The port ----

namespace {

void DefaultIndicate(void* server, std::uint8_t* msg) { CM_ComMgr_SendInd(server, msg); }
// The port names the server first, the connection layer the receiver; swapping the two would send
// the message the wrong way.
void DefaultToObject(void* server, void* receiver, std::uint8_t* msg) {
    ConnLayer_SendWithResource(receiver, server, SS_RESOURCE, msg);
}
void DefaultToResource(void* server, std::uint8_t resource, std::uint8_t* msg) {
    CM_ComMgr_SendToResource(resource, server, msg);
}
// The server is the timer's client, so the expiry reaches it as the CM_TIMER_EXPIRY event, handled
// by Timeout.
std::uint32_t DefaultTimerCreate(void* client) { return CM_Timer_Create(CM_TIMER_ONESHOT, SS_TIMER_USER, client); }
void DefaultTimerStart(std::uint32_t t, std::uint16_t ticks) { CM_Timer_Start(t, ticks); }
void DefaultTimerStop(std::uint32_t t) { CM_Timer_Stop(t); }
void DefaultTimerDelete(std::uint32_t t) { CM_Timer_Delete(t); }
std::uint16_t DefaultAddressOf(void* o) { return o ? static_cast<std::uint16_t>(ooc_send0(o, CL_ADDRESS)) : 0; }

// Filled by position: the entries must stay in the order of SsServerPort's fields.
const SsServerPort kDefaultPort = {DefaultIndicate,    DefaultToObject,   DefaultToResource,
                                   CM_ComMgr_FindServer, DefaultTimerCreate, DefaultTimerStart,
                                   DefaultTimerStop,   DefaultTimerDelete, DefaultAddressOf};
// Shared by all servers and read at each call, so a new port takes effect at once, also for a
// server whose timer was created through the previous one.
const SsServerPort* g_port = &kDefaultPort;

void Trace(const char* text) { std::fprintf(stderr, "SS_SERVER : %s\n", text); }

SS_Server* Self(void* o) { return static_cast<SS_Server*>(o); }

// Cleared first, so bytes a caller does not set go out as 0. The result may be null; Indicate and
// ToObject accept that, which lets callers pass it on untested.
std::uint8_t* NewMessage(std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memset(m, 0, length);
    else Trace("no memory for a message, answer dropped");
    return m;
}

void Indicate(SS_Server* s, std::uint8_t* m) {
    if (m) g_port->indicate(s, m);
}

// Takes the message in every case: handed to the port when there is a receiver, freed here when
// there is none.
void ToObject(SS_Server* s, void* receiver, std::uint8_t* m) {
    if (!m) return;
    if (!receiver) {
        Trace("no receiver for an answer, dropped");
        CM_KMFMes_Free(m);
        return;
    }
    g_port->to_object(s, receiver, m);
}

// The WDP server (resource 0x26), looked up once it is there.
void* Wdp(SS_Server* s) {
    if (!s->wdp_server) {
        // A failed lookup is repeated at the next call; once found, the server and its address are
        // kept and not looked up again.
        s->wdp_server = g_port->find_server(SS_WDP_RESOURCE);
        s->wdp_address = s->wdp_server ? g_port->address_of(s->wdp_server) : 0;
    }
    return s->wdp_server;
}

std::uint8_t* ErrorMessage(std::uint8_t transaction, std::uint8_t origin, std::uint8_t kind, std::uint8_t d1,
                           std::uint8_t d2) {
    std::uint8_t* m = NewMessage(SS_ERROR_RESP_LEN);
    if (!m) return nullptr;
    const SsError e{origin, kind, d1, d2};
    // The pack writes detail bytes just for kinds 1 to 5; for other kinds they stay 0 from
    // NewMessage unless set by hand afterwards.
    ss_msg_error_resp_pack(transaction, m, &e);
    // The busy refusal carries the busy value in byte 4 as well.
    if (kind == SS_ERR_BUSY) m[4] = d1;
    return m;
}

// `what` tells the sender which kind of request was accepted: 0 for a service request, 1 for USSD.
std::uint8_t* Accepted(std::uint8_t transaction, std::uint8_t what) {
    std::uint8_t* m = NewMessage(SS_ACCEPTED_RESP_LEN);
    if (m) {
        m[0] = transaction;
        m[1] = SS_ACCEPTED_RESP;
        m[2] = what;
    }
    return m;
}

void TimerStart(SS_Server* s) { g_port->timer_start(s->timer, SS_SUPERVISION_TICKS); }
void TimerStop(SS_Server* s) { g_port->timer_stop(s->timer); }
// Clearing the handle makes a second call harmless, which matters because Finalise serves two
// events.
void TimerDelete(SS_Server* s) {
    if (s->timer) g_port->timer_delete(s->timer);
    s->timer = 0;
}

// ---- The network step ----

// The refusal of a step while another one is under way: posted as the
// network's errors are, the step under way going on.
void BusyError() {
    SsNetState& st = ss_net_state();
    // Saved before the post and put back after it, so that whatever posting an error does to the
    // busy value, the running step still counts as under way.
    const std::uint8_t busy = st.busy;
    ss_net_error_post(SS_ERR_BUSY, busy, 0);
    st.busy = busy;
}

// The three code lists do not overlap, so the order in which Dispatch tests them does not matter.
// Code 43 is in none of them and has its own branch.
bool IsForwarding(std::uint16_t c) { return c == 2 || c == 4 || c == 21 || c == 61 || c == 62 || c == 67; }
bool IsBarring(std::uint16_t c) {
    return c == 33 || c == 35 || (c >= 330 && c <= 333) || c == 351 || c == 353;
}
bool IsIdentity(std::uint16_t c) { return c == 30 || c == 31 || c == 76 || c == 77 || c == 300; }

// A phone memory copy of `n` bytes for the network side, which frees it;
// with `terminate` a zero follows them.
template <class T>
T* Copy(const std::uint8_t* bytes, std::uint32_t n, bool terminate = false) {
    // The network side gets copies and never pointers into the request, because SsOperation frees
    // the record as soon as Dispatch returns. Without memory the result is null and is passed on
    // as such.
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(n + (terminate ? 1 : 0)));
    if (!p) return nullptr;
    std::memcpy(p, bytes, n);
    if (terminate) p[n] = 0;
    return reinterpret_cast<T*>(p);
}
// The record's four password bytes carry no terminator, so the copy gets a fifth byte of zero.
char* Password(const std::uint8_t* four) { return Copy<char>(four, 4, true); }

// Dispatches the request to the network; false when the combination is not
// possible.
bool Dispatch(const SsRequest* r) {
    const std::uint16_t c = r->ss_code;
    const std::uint8_t op = r->operation;
    const std::uint8_t bs = r->basic_service;
    // Tested before the barring codes: 330 is one of them too, and their switch has no case for
    // this operation, so a password change would be turned down there.
    if (op == SS_REQ_OP_REGISTER_PASSWORD && (c == 0 || c == 330)) {
        ss_sim_password_register(c, Password(r->info), Password(r->info + 4), Password(r->info + 8));
        return true;
    }
    if (IsForwarding(c)) {
        switch (op) {
        case SS_REQ_OP_ACTIVATE: ss_sim_operation(SS_OP_ACTIVATE, c, nullptr, bs); return true;
        case SS_REQ_OP_DEACTIVATE: ss_sim_operation(SS_OP_DEACTIVATE, c, nullptr, bs); return true;
        case SS_REQ_OP_ERASE: ss_sim_operation(SS_OP_ERASE, c, nullptr, bs); return true;
        case SS_REQ_OP_INTERROGATE: ss_sim_operation(SS_OP_INTERROGATE, c, nullptr, bs); return true;
        case SS_REQ_OP_REGISTER: {
            // The subaddress starts at byte 21, behind the number and its length; its own length
            // is at byte 42 and the no-reply time at byte 43.
            const std::uint8_t* sub = r->info + SS_REQ_NUMBER_SIZE + 1;
            const std::uint8_t sub_length = sub[SS_REQ_SUBADDRESS_SIZE];
            // The whole 20-byte number field is copied and the used length goes along separately.
            // A subaddress length of 0 gives a null pointer instead of a copy.
            ss_sim_register(c, Copy<std::uint8_t>(r->info, SS_REQ_NUMBER_SIZE), r->info[SS_REQ_NUMBER_SIZE],
                            sub_length ? Copy<std::uint8_t>(sub, SS_REQ_SUBADDRESS_SIZE) : nullptr, sub_length,
                            r->info[SS_INFO_SIZE - 1], bs);
            return true;
        }
        default: return false;
        }
    }
    if (IsBarring(c)) {
        switch (op) {
        // The password is the first four info bytes whatever the info kind. A request without info
        // has zeros there, since NewRecord cleared the record, and so passes an empty string.
        case SS_REQ_OP_ACTIVATE: ss_sim_operation(SS_OP_ACTIVATE, c, Password(r->info), bs); return true;
        case SS_REQ_OP_DEACTIVATE: ss_sim_operation(SS_OP_DEACTIVATE, c, Password(r->info), bs); return true;
        // Interrogation needs no password and passes basic service 0, whatever the request named.
        case SS_REQ_OP_INTERROGATE: ss_sim_operation(SS_OP_INTERROGATE, c, nullptr, 0); return true;
        default: return false;
        }
    }
    if (IsIdentity(c) && op == SS_REQ_OP_INTERROGATE) {
        ss_sim_operation(SS_OP_INTERROGATE, c, nullptr, 0);
        return true;
    }
    if (c == 43) {
        switch (op) {
        case SS_REQ_OP_ACTIVATE: ss_sim_operation(SS_OP_ACTIVATE, 43, nullptr, bs); return true;
        case SS_REQ_OP_DEACTIVATE: ss_sim_operation(SS_OP_DEACTIVATE, 43, nullptr, bs); return true;
        case SS_REQ_OP_INTERROGATE: ss_sim_operation(SS_OP_INTERROGATE, 43, nullptr, 0); return true;
        default: return false;
        }
    }
    return false;
}

// Takes the record.
void SsOperation(std::uint8_t origin, SsRequest* r) {
    SsNetState& st = ss_net_state();
    if (st.busy != SS_NET_IDLE) {
        os_block_dealloc(r);
        BusyError();
        return;
    }
    // The state is filled before Dispatch, so the network calls made from it already find this
    // request's operation, origin and basic service.
    st.busy = SS_NET_BUSY_SS;
    st.operation = r->operation;
    st.origin = origin;
    st.basic_service = r->basic_service;
    const bool sent = Dispatch(r);
    os_block_dealloc(r);
    // The acceptance has already gone out by now, so an impossible combination, such as
    // registering (3) code 33, is reported the way a network failure is, as a posted error.
    if (!sent) ss_net_error_post(SS_ERR_NOT_POSSIBLE, 0, 0);
}

// Takes the record.
void UssdStep(std::uint8_t origin, UssdStringBlock* b) {
    SsNetState& st = ss_net_state();
    if (st.busy != SS_NET_IDLE) {
        os_block_dealloc(b);
        BusyError();
        return;
    }
    st.origin = origin;
    const std::uint8_t length = std::min<std::uint8_t>(b->length, SS_USSD_DATA_MAX);
    std::uint8_t* copy = nullptr;
    // An empty string allocates nothing. If the allocation fails, the request still goes out, with
    // a null pointer and length 0, so that the two agree.
    if (length) {
        copy = static_cast<std::uint8_t*>(os_block_alloc(length));
        if (copy) std::memcpy(copy, b->data, length);
    }
    // Read before the record is freed, as both are needed afterwards.
    const std::uint8_t operation = b->operation, dcs = b->dcs;
    os_block_dealloc(b);
    st.busy = SS_NET_BUSY_USSD;
    if (operation == 1 || operation == 2) {
        // The network side numbers the operations differently: an answer within a dialogue stays
        // 1, a new request (2) becomes 3. It takes over the copy.
        ussd_sim_request(operation == 1 ? 1 : 3, copy, copy ? length : 0, dcs);
    } else if (copy) {
        os_block_dealloc(copy);  // the step ends by the time-out
    }
}

// ---- Requests ----

template <class Record>
Record* NewRecord() {
    auto* r = static_cast<Record*>(os_block_alloc(sizeof(Record)));
    // Clearing matters because the unpack leaves fields untouched that the message does not carry,
    // such as the info of a request of kind 0.
    if (r) std::memset(static_cast<void*>(r), 0, sizeof(Record));
    return r;
}

// Only the upper six bits of the sender's device number count, so devices 0 to 3 pass and 4 does
// not.
bool FromThisDevice(const std::uint8_t* p) {
    return (zn_sdev(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(const_cast<std::uint8_t*>(p)))) & 0xFC) ==
           0;
}

std::uint16_t SenderAddress(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(
        zn_sender(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(const_cast<std::uint8_t*>(p)))));
}

// The fixed dialling check applies to this request.
bool Checked(const SS_Server* s, const std::uint8_t* p) {
    // The exempt id 0xFB counts just for senders on this device; a request with the same id from
    // another device is checked like the rest.
    return s->fdn_active && !(p[0] == SS_TID_FDN_EXEMPT && FromThisDevice(p));
}

void StartCheck(SS_Server* s, std::uint8_t what, void* record, const char* text) {
    // Takes the record and keeps it until the phonebook answers, the client releases the request
    // or the timer expires. The state is set before the message leaves, so an answer finds it, and
    // a set pending_check makes OwnResource refuse further requests.
    s->pending_check = what;
    s->saved_request = record;
    std::uint8_t* m = ss_fdn_check_request(text);
    if (!m) {
        // Nothing will answer: the supervision ends the request.
        Trace("no memory for the fixed dialling check");
    } else {
        g_port->to_resource(s, kPbResource, m);
    }
    TimerStart(s);
}

void ServiceRequest(SS_Server* s, const std::uint8_t* p, std::uint32_t n) {
    auto* r = NewRecord<SsRequest>();
    if (!r) {
        Trace("no memory for a request, dropped");
        return;
    }
    // No transaction id is asked for, since OwnResource stored it already. From here the record
    // goes either to StartCheck or to SsOperation, and is freed here only if the unpack fails.
    if (!ss_msg_service_req_unpack(p, n, nullptr, r)) {
        os_block_dealloc(r);
        return;
    }
    if (Checked(s, p)) {
        char* text = ss_string_build(r);
        StartCheck(s, SS_CHECK_SERVICE, r, text ? text : "");
        if (text) os_block_dealloc(text);
        return;
    }
    // The order counts: the client hears of the acceptance before any result, and the timer runs
    // before the step starts. Started afterwards, it could outlast an answer that had already
    // tried to stop it.
    Indicate(s, Accepted(s->transaction, 0));
    TimerStart(s);
    SsOperation(SS_ORIGIN_CLIENT, r);
}

// The 8-bit text of a USSD string; empty for a scheme the decoder does not
// take.
std::string UssdText(const UssdStringBlock* b) {
    // The decoder takes an indication's record, so the request's scheme, length and data are moved
    // into one; status and kind stay 0.
    UssdData d{};
    d.dcs = b->dcs;
    d.length = b->length;
    std::memcpy(d.data, b->data, sizeof d.data);
    ucs2_char text[GSM_USSD_CHARS_MAX + 1] = {};
    std::string out;
    if (!gsm_ussd_string_decode(&d, text, GSM_USSD_CHARS_MAX + 1)) return out;
    // Characters up to 0xFF keep their value as one byte; higher ones become '?', so the euro sign
    // U+20AC is checked as '?'.
    for (std::size_t i = 0; text[i]; ++i) out.push_back(text[i] < 0x100 ? static_cast<char>(text[i]) : '?');
    return out;
}

void UssdRequest(SS_Server* s, const std::uint8_t* p, std::uint32_t n) {
    auto* b = NewRecord<UssdStringBlock>();
    if (!b) {
        Trace("no memory for a request, dropped");
        return;
    }
    if (!ss_msg_ussd_req_unpack(p, n, nullptr, b)) {
        os_block_dealloc(b);
        return;
    }
    if (Checked(s, p)) {
        const std::string text = UssdText(b);
        StartCheck(s, SS_CHECK_USSD, b, text.c_str());
        return;
    }
    std::uint8_t* accepted = Accepted(s->transaction, 1);
    void* wdp = Wdp(s);
    std::uint8_t origin = SS_ORIGIN_CLIENT;
    // A request from the WDP server is recognised by its sender address. Its acceptance goes to
    // that server alone, and the origin kept in the network state lets ErrorEvent send a later
    // error the same way.
    if (wdp && SenderAddress(p) == s->wdp_address) {
        origin = SS_ORIGIN_WDP;
        ToObject(s, wdp, accepted);
    } else {
        Indicate(s, accepted);
    }
    TimerStart(s);
    UssdStep(origin, b);
}

void ReleaseRequest(SS_Server* s, std::uint8_t transaction) {
    // While the phonebook's answer is still on its way just the record is dropped. pending_check
    // stays set, so PhonebookAnswer recognises the late answer, finds no record and ends there.
    if (s->pending_check) {
        if (s->saved_request) os_block_dealloc(s->saved_request);
        s->saved_request = nullptr;
    } else {
        TimerStop(s);
        ss_net_cancel(SS_ORIGIN_CLIENT);
    }
    // Sent even if nothing was under way, and with the release's own transaction id, not the one
    // of the request it ends.
    Indicate(s, ErrorMessage(transaction, SS_ORIGIN_CLIENT, SS_ERR_RELEASED, 0, 0));
}

void CommonMessage(SS_Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t sub = n >= 3 ? p[2] : 0;
    std::uint8_t* m = nullptr;
    // These two subtypes are answered with the subtype plus one (0x02 gives 0x03, 0x12 gives 0x13)
    // and a version; any other is sent back in byte 3 of an answer of subtype 0x14. A message too
    // short for a subtype counts as 0.
    if (sub == 0x02 || sub == 0x12) {
        m = NewMessage(6);
        if (m) {
            m[0] = p[0], m[1] = SS_COMMON_MSG, m[2] = static_cast<std::uint8_t>(sub + 1);
            m[3] = 1, m[4] = 0;  // version 1.0
        }
    } else {
        m = NewMessage(4);
        if (m) m[0] = p[0], m[1] = SS_COMMON_MSG, m[2] = 0x14, m[3] = sub;
    }
    ToObject(s, sender, m);
}

void OwnResource(SS_Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t id = p[1];
    // A release must pass while a step is running, since ending that step is its purpose. All
    // other ids, the common message included, are refused during a step or check, with an unusable
    // SIM or without network service; the error kind is 0 unless a step is busy.
    if (id != SS_RELEASE_REQ) {
        const std::uint8_t busy = ss_net_busy_get();
        if (busy || s->pending_check || s->sim_unusable || s->net_service != 1) {
            Indicate(s, ErrorMessage(p[0], SS_ORIGIN_CLIENT, busy ? SS_ERR_BUSY : 0, busy, 0));
            return;
        }
    }
    switch (id) {
    case SS_SERVICE_REQ:
        // Stored only behind the gate: a refused request must not replace the id with which the
        // running one will be answered.
        s->transaction = p[0];
        ServiceRequest(s, p, n);
        break;
    case SS_USSD_REQ:
        s->transaction = p[0];
        UssdRequest(s, p, n);
        break;
    case SS_RELEASE_REQ: ReleaseRequest(s, p[0]); break;
    case SS_COMMON_MSG: CommonMessage(s, sender, p, n); break;
    default: {
        std::uint8_t* m = NewMessage(SS_NOT_SUPPORTED_RESP_LEN);
        if (m) m[0] = p[0], m[1] = SS_NOT_SUPPORTED_RESP;
        ToObject(s, sender, m);
        break;
    }
    }
}

// The phonebook's answer to the fixed dialling check.
void PhonebookAnswer(SS_Server* s, const std::uint8_t* p) {
    if (!s->pending_check) {
        Trace("phonebook answer without a pending check, dropped");
        return;
    }
    // Both fields are taken over and cleared first, so the check is over whichever way this
    // function returns, and the record now belongs to it.
    const std::uint8_t what = s->pending_check;
    void* record = s->saved_request;
    s->pending_check = SS_CHECK_NONE;
    s->saved_request = nullptr;
    if (!record) return;  // released meanwhile
    TimerStop(s);
    kmf_msg_node* tree = nullptr;
    const bool parsed = kmf_msg_parse(p, &tree) != 0;
    // An answer that cannot be parsed counts as a refusal, so a request goes on only after a
    // readable answer without the status sub-block.
    const bool refused = !parsed || kmf_sb_find(tree, kPbStatusBlock, nullptr) != nullptr;
    kmf_msg_node_free(tree);
    if (refused) {
        if (!parsed) Trace("phonebook answer that does not parse: request refused");
        Indicate(s, ErrorMessage(s->transaction, SS_ORIGIN_CLIENT, SS_ERR_NOT_ALLOWED, SS_FDN_REFUSED_CODE, 0));
        os_block_dealloc(record);
        return;
    }
    Indicate(s, Accepted(s->transaction, what == SS_CHECK_SERVICE ? 0 : 1));
    // The timer stopped above covered the check; the network step gets a full supervision time of
    // its own.
    TimerStart(s);
    if (what == SS_CHECK_SERVICE) SsOperation(SS_ORIGIN_CLIENT, static_cast<SsRequest*>(record));
    else UssdStep(SS_ORIGIN_CLIENT, static_cast<UssdStringBlock*>(record));
}

void SimMessage(SS_Server* s, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return;
    // This message states directly whether the check is on: byte 3 equal to 0x2E switches it on,
    // any other value off.
    if (p[1] == 0x59 && p[2] == 9) {
        s->fdn_active = p[3] == 0x2E ? 1 : 0;
        return;
    }
    if (p[1] != 0xEF) return;
    const std::uint8_t detail = p[2], status = p[3];
    // For detail 1 just status 2 has an effect; the statuses handled below never apply to it.
    if (detail == 1) {
        if (status == 2) s->sim_unusable = 1;
        return;
    }
    switch (status) {
    case 6: s->sim_unusable = 1; break;
    case 11:
        s->sim_unusable = 0;
        // With the SIM usable again, message 0x58 goes to resource 9 for the same detail; a 0x59
        // message for detail 9 then sets fdn_active above.
        if (detail == 9) {
            if (std::uint8_t* m = NewMessage(3)) {
                m[0] = 0, m[1] = 0x58, m[2] = 9;
                g_port->to_resource(s, 9, m);
            }
        }
        break;
    case 30:
        if (detail == 9) s->fdn_active = 1;
        break;
    case 31:
        if (detail == 9) s->fdn_active = 0;
        break;
    default: break;
    }
}

void CallMessage(SS_Server* s, const std::uint8_t* p, std::uint32_t n) {
    switch (p[1]) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x09:
        // After any of these four call messages, message 0x20 goes to the call resource; the call
        // count is taken from message 0x21, handled below.
        if (std::uint8_t* m = NewMessage(2)) {
            m[0] = 0xFF, m[1] = 0x20;
            g_port->to_resource(s, 1, m);
        }
        break;
    case 0x21:
        if (n >= 3) ss_call_count = p[2];
        break;
    default: break;
    }
}

void NetworkMessage(SS_Server* s, const std::uint8_t* p, std::uint32_t n) {
    if (p[1] != 0x02 || n < 4) return;
    std::uint32_t at = 4;
    // Byte 3 is the number of sub-blocks and the first starts at byte 4. Each has its id, then its
    // length, which includes these two bytes. The second condition makes sure both can be read.
    for (unsigned k = 0; k < p[3] && at + 2 <= n; ++k) {
        const std::uint8_t id = p[at], length = p[at + 1];
        // A length below 2 could not cover its own head, and 0 would keep the loop on the same
        // spot; one past the end would read beyond the payload.
        if (length < 2 || at + length > n) {
            Trace("registration status with a broken sub-block, rest dropped");
            return;
        }
        // With this sub-block at byte 4, the two values tested are payload bytes 18 and 19. The
        // pair 3, 0 marks the service as missing, and OwnResource then refuses requests.
        if (id == 9 && length >= 16) s->net_service = (p[at + 14] == 3 && p[at + 15] == 0) ? 0 : 1;
        at += length;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class is constructed first, then this class's fields are set. The timer comes from
    // the current port, so a replacement port must be set before a server is constructed.
    const OocWord r = ooc_send_super(&SS_Server_Class, o, id, a1, a2, a3);
    SS_Server* s = Self(o);
    s->transaction = 0;
    s->timer = g_port->timer_create(s);
    s->fdn_active = 0;
    s->pending_check = SS_CHECK_NONE;
    s->saved_request = nullptr;
    s->sim_unusable = 0;
    s->wdp_server = nullptr;
    s->wdp_address = 0;
    // Starts as available, so requests are taken before the first registration status arrives.
    s->net_service = 1;
    s->derived_byte = 0;
    ss_net_state_reset();
    return r;
}

// Serves both deactivation and finalisation and may run twice, so each resource is released and
// its field cleared. The base class comes last and gets the original event id, so that its
// matching handler runs.
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SS_Server* s = Self(o);
    TimerDelete(s);
    if (s->saved_request) os_block_dealloc(s->saved_request);
    s->saved_request = nullptr;
    s->pending_check = SS_CHECK_NONE;
    return ooc_send_super(&SS_Server_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SS_Server* s = Self(o);
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    // When given, the third argument carries the resource in its second byte: 0x0601 means
    // resource 6. When it is 0, the message header decides.
    const std::uint8_t resource =
        a3 ? static_cast<std::uint8_t>(a3 >> 8)
           : zn_resource(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p)));
    if (n < 2) {
        Trace("message shorter than its id, dropped");
    } else {
        switch (resource) {
        case SS_RESOURCE: OwnResource(s, sender, p, n); break;
        case 1: CallMessage(s, p, n); break;
        case kPbResource: PhonebookAnswer(s, p); break;
        case 9: SimMessage(s, p, n); break;
        case 0x0A: NetworkMessage(s, p, n); break;
        default: break;
        }
    }
    // The payload is freed here for every resource, including dropped messages; handlers may read
    // it but must neither free nor keep it.
    CM_KMFMes_Free(p);
    return 0;
}

OocWord UssdEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SS_Server* s = Self(o);
    auto* d = ooc_as<UssdData>(a1);
    if (!d) return 0;
    std::uint8_t* m = NewMessage(SS_USSD_IND_LEN);
    // Just a reply that ends the phone's own request (kind 2) carries that request's id; network
    // requests and notifications get the reserved 0xFD.
    if (m) ss_msg_ussd_ind_pack(d->kind == 2 ? s->transaction : SS_TID_UNSOLICITED, m, d);
    TimerStop(s);
    // Text in a WAP coding scheme belongs to the WDP server. If that server is not there, ToObject
    // frees the message.
    if (ss_dcs_is_wap(d->dcs)) ToObject(s, Wdp(s), m);
    else Indicate(s, m);
    os_block_dealloc(d);
    return 0;
}

OocWord NotifyEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* n = ooc_as<SsNotification>(a1);
    if (!n) return 0;
    std::uint8_t* m = NewMessage(SS_NOTIFY_IND_LEN);
    if (m) ss_msg_notify_ind_pack(SS_TID_NOTIFY, m, n);
    // The timer is left alone: a notification answers no request, so the supervision of a running
    // one goes on.
    Indicate(Self(o), m);
    os_block_dealloc(n);
    return 0;
}

OocWord ResultEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SS_Server* s = Self(o);
    auto* r = ooc_as<SsResult>(a1);
    if (!r) return 0;
    std::uint8_t* m = NewMessage(SS_SERVICE_RESP_LEN);
    if (m) ss_msg_service_resp_pack(s->transaction, m, r);
    // Stopped even if no message could be allocated, as the network has answered either way.
    TimerStop(s);
    Indicate(s, m);
    os_block_dealloc(r);
    return 0;
}

OocWord ErrorEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SS_Server* s = Self(o);
    auto* e = ooc_as<SsError>(a1);
    if (!e) return 0;
    std::uint8_t* m =
        ErrorMessage(e->kind == 8 ? SS_TID_ERROR_KIND8 : s->transaction, e->origin, e->kind, e->detail1, e->detail2);
    TimerStop(s);
    // The origin travels in the error record, so the error reaches whoever made the request: the
    // WDP server directly, others as an indication.
    if (e->origin == SS_ORIGIN_WDP) ToObject(s, Wdp(s), m);
    else Indicate(s, m);
    os_block_dealloc(e);
    return 0;
}

OocWord RawEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SS_Server* s = Self(o);
    auto* r = ooc_as<SsRawResult>(a1);
    if (!r) return 0;
    std::uint8_t* m = NewMessage(SS_RAW_RESULT_IND_LEN);
    if (m) ss_msg_raw_result_ind_pack(s->transaction, m, r);
    // Unlike ResultEvent, this leaves the supervision timer running.
    Indicate(s, m);
    os_block_dealloc(r);
    return 0;
}

OocWord Timeout(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SS_Server* s = Self(o);
    if (s->pending_check) {
        // The phonebook never answered: the request ends here.
        Trace("no answer to the fixed dialling check");
        if (s->saved_request) os_block_dealloc(s->saved_request);
        s->saved_request = nullptr;
        s->pending_check = SS_CHECK_NONE;
        // No network step has begun during a check, so the state may still hold an earlier
        // request's origin. Checked requests run as the client's, and the error post has no origin
        // argument of its own.
        ss_net_state().origin = SS_ORIGIN_CLIENT;
        ss_net_error_post(SS_ERR_TIMEOUT, 0, 0);
        return 0;
    }
    // Called whichever kind of step timed out; the posted error then returns as an event and
    // reaches the requester through ErrorEvent.
    ussd_sim_cancel();
    ss_net_error_post(SS_ERR_TIMEOUT, 0, 0);
    return 0;
}

OocWord CallEvent(void*, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    // Tested before the third argument is touched, because only this code is known to bring a
    // record of the type read below.
    if (a1 != CS_CODE_SS_NOTIFY) return 0;
    auto* r = ooc_as<CsSsNotifyCallRecord>(a3);
    if (!r) return 0;
    SsNotifyRecord* copy = nullptr;
    if (r->notification) {
        // The notification is copied while the call record that points to it still exists; the
        // copy is then handed to ss_net_notify.
        copy = static_cast<SsNotifyRecord*>(os_block_alloc(sizeof(SsNotifyRecord)));
        if (copy) *copy = *r->notification;
    }
    os_block_dealloc(r);
    if (copy) ss_net_notify(copy);
    return 0;
}

}  // namespace

void ss_net_cancel(std::uint8_t origin) {
    SsNetState& st = ss_net_state();
    // A step of another origin is left running: a client's release does not end one started for
    // the WDP server.
    if (origin != st.origin) return;
    st.busy = SS_NET_IDLE;
    ussd_sim_cancel();
}

namespace {
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalise}, {CL_MESSAGE_IN, MessageIn}, {CL_DEACTIVATE, Finalise},
    {SS_EV_USSD, UssdEvent},    {SS_EV_NOTIFY, NotifyEvent}, {SS_EV_RESULT, ResultEvent}, {SS_EV_ERROR, ErrorEvent},
    {SS_EV_RAW_RESULT, RawEvent}, {CM_TIMER_EXPIRY, Timeout}, {CS_CALL_EVENT, CallEvent}, {0, nullptr},
};
}  // namespace

// 11 is the number of handlers in kEvents without the closing zero entry, and has to change along
// with the table.
const OocClass SS_Server_Class = {&SS_Server_Class, &ConnLayer_Class, kEvents, 11, sizeof(SS_Server), "SS_Server"};

void SS_Server_init(SS_Server* server, const OocClass* cls) {
    // Clears just the SS_Server part; fields a derived class adds behind it are not touched. The
    // class pointer must be set before the construct event is sent, since the event is dispatched
    // through it.
    std::memset(static_cast<void*>(server), 0, sizeof *server);
    server->cl = ConnLayer{cls ? cls : &SS_Server_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ooc_send0(server, OOC_CONSTRUCT);
}

bool SS_Server_create(SS_Server* server, const OocClass* cls, std::uint16_t object, const std::uint16_t* extra) {
    SS_Server_init(server, cls);
    if (CM_ComMgr_Register(server, object, SS_RESOURCE) == 0) return false;
    // Static, so that the lists stay valid after this function returns.
    static std::uint16_t indications[16];
    std::size_t k = 0;
    indications[k++] = 0xFFFF;
    // A key has the resource in its upper byte and the message id in its lower one: 0x0121 is
    // message 0x21 of resource 1, the call count.
    for (std::uint16_t key : {0x09EF, 0x0102, 0x0103, 0x0104, 0x0109, 0x0121, 0x0A02}) indications[k++] = key;
    // Eight of the 16 places are taken by now and one is kept for the closing zero, so at most
    // seven extra keys fit; further ones are ignored.
    for (; extra && *extra && k + 1 < std::size(indications); ++extra) indications[k++] = *extra;
    indications[k] = 0;
    // The network side's answers and the call server's SS notifications
    // reach the server as the UI task's events, broadcast only to the
    // objects that list them.
    static const std::uint16_t events[] = {SS_EV_USSD,  SS_EV_NOTIFY,     SS_EV_RESULT, SS_EV_ERROR,
                                           SS_EV_RAW_RESULT, CS_CALL_EVENT, 0};
    static const std::uint16_t* lists[] = {events, indications, nullptr};
    CM_ComMgr_SetSubscriptions(server, lists);
    CM_ComMgr_SetReady(server);
    return true;
}

void ss_server_port_set(const SsServerPort* port) { g_port = port ? port : &kDefaultPort; }
const SsServerPort& ss_server_port() { return *g_port; }
