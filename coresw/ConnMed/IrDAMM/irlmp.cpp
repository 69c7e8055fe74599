// IrLMP around its state machines: the LM-PDUs they send, the service
// primitives of the manager and TinyTP, the phone's IAS client (queries and
// the answer parser) and the connectionless data on LSAP 0x70.
#include "irlmp.h"

#include <cstring>

#include "SimTrace.h"
#include "irda_hal.h"
#include "irda_ias.h"
#include "irda_mgr.h"
#include "irda_sir.h"
#include "irda_tasks.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "os.h"
#include "os_mem.h"

// Own and peer selector for each kind of connection, indexed by IRLMP_PAIR_*. The senders read
// them when a PDU is built, so a pair has to be set before the event that sends it.
irlmp_lsap_pair irlmp_pairs[4]{};
std::uint8_t irlmp_fast_poll{};
// User data and reason for the next control PDU. There is one slot, and a new request replaces
// what is in it.
irlmp_pending_control irlmp_pending{};
// Reassembly of one incoming connectionless message. The buffer belongs to this state until the
// message is complete or aborted.
irlmp_connectionless_state irlmp_cl{};

namespace {

constexpr std::uint8_t kLmControl = 0x10;     // IrLAP control of an LM-PDU, N(R) and N(S) added at the gate
constexpr std::uint8_t kUiAddress = 0xFF;
constexpr std::uint8_t kUiControl = 0x13;
constexpr std::uint8_t kUiBofs = 11;
constexpr std::uint16_t kLmHead = 4;          // IrLAP address and control, destination and own LSAP
constexpr std::uint16_t kControlHead = 6;     // ... and the opcode and its parameter
constexpr std::uint16_t kUltraTimeoutTicks = 400;

void drop_trace(const char* what, unsigned value) {
    SimTraceWriteFoldedf("irlmp_drop", "IrLMP: %s (%u), dropped", what, value);
}

// Bit 0 of the IrLAP address marks a command of the primary: connection address 0x24 goes out as
// 0x25 from the primary and as 0x24 from the secondary.
std::uint8_t lm_address(std::uint8_t role) {
    return role == IRLAP_ROLE_PRIMARY ? static_cast<std::uint8_t>(irlap_link.conn_address | 1)
                                      : irlap_link.conn_address;
}

std::uint8_t lm_kind(std::uint8_t role) { return role == IRLAP_ROLE_PRIMARY ? IRLAP_LM_FRAME : IRLAP_LM_SECONDARY; }

// The pending user data and reason: the copy is replaced whole. Data that is
// not what the length says is not kept.
void pending_data_store(const std::uint8_t* data, std::uint16_t length) {
    // The old block is freed before the new data is checked, so refused data leaves the slot empty
    // instead of keeping the earlier contents. Calling with null and 0 is the way to clear it.
    if (irlmp_pending.data != nullptr) os_block_dealloc(irlmp_pending.data);
    irlmp_pending.data = nullptr;
    irlmp_pending.length = 0;
    if (data == nullptr || length == 0 || length > IRLMP_USER_DATA_MAX) return;
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(length));
    if (copy == nullptr) return;
    std::memcpy(copy, data, length);
    irlmp_pending.data = copy;
    irlmp_pending.length = length;
}

// Pointer and length have to agree: both absent or both present. A pointer with length 0 is
// refused too.
bool user_data_valid(const std::uint8_t* data, std::uint16_t length) {
    return length <= IRLMP_USER_DATA_MAX && ((data != nullptr) == (length != 0));
}

void post(std::uint8_t task, std::uint32_t value) { os_msg_send_no_wait(task, value); }

// One IAS client query: class and attribute.
struct ias_query {
    std::uint8_t index;
    const char* cls;
    const char* attribute;
};
// The first column is the number callers use, not the position, and it has gaps; ias_query_send()
// searches for it. Class and attribute together must stay within the 64 bytes its PDU buffer
// leaves for them.
constexpr ias_query kQueries[] = {
    {0, "Device", "DeviceName"},
    {1, "Device", "IrLMPSupport"},
    {8, "IrDA:TELECOM", "IrDA:TinyTP:LsapSel"},
    {11, "IrDA:OBEX", "IrDA:TinyTP:LsapSel"},
    {12, "OBEX", "IrDA:TinyTP:LsapSel"},
    {13, "IrDA:IrCOMM", "IrDA:IrLMP:LsapSel"},
    {14, "IrDA:IrCOMM", "IrDA:TinyTP:LsapSel"},
    {15, "IrDA:IrCOMM", "Parameters"},
    {16, "IrDA:IrDIAL", "IrDA:TinyTP:LsapSel"},
    {17, "IrLPT", "IrDA:IrLMP:LsapSel"},
    {18, "IrLPT", "IrDA:IrLMP:LSAPSel"},
    {22, "OBEX:IrXfer", "IrDA:TinyTP:LsapSel"},
    {25, "Velto:Zolari_Games", "IrDA:TinyTP:LsapSel"},
    {26, "Velto:Info", "Parameters"},
    {27, "Velto:TRVrouter", "IrDA:IrLMP:LsapSel"},
    {28, "Velto:Zolari", "IrDA:TinyTP:LsapSel"},
    {30, "Velto:Zolari", "IrDA:TinyTP:LsapSel"},
    {31, "Velto:Zolari", "IrDA:TinyTP:LsapSel"},
};

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void put_be16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

}  // namespace

// ---- Frame senders ----

void irlmp_data_pdu_send(const std::uint8_t* data, std::uint16_t length) {
    // Longer data is dropped whole, not split, so callers must keep to the frame size less the 4
    // head bytes.
    if (length > IRLAP_FRAME_MAX - kLmHead || (length != 0 && data == nullptr)) {
        drop_trace("data PDU longer than a frame", length);
        return;
    }
    // Held from the allocation until the frame is dispatched. Each way out below has to release
    // it, or the next sender would block.
    os_sem_reserve(IRDA_SEM_FRAME);
    irda_frame* f = irlap_frame_alloc();
    if (f == nullptr) {
        os_sem_release(IRDA_SEM_FRAME);
        drop_trace("no frame for a data PDU", length);
        return;
    }
    const std::uint8_t role = irlap_link.role;
    // As primary the phone is the client of the connection, as secondary the service, and the pair
    // follows from that.
    const irlmp_lsap_pair& pair = irlmp_pairs[role == IRLAP_ROLE_PRIMARY ? IRLMP_PAIR_CLIENT : IRLMP_PAIR_SERVICE];
    f->kind = IRLAP_LM_FRAME;
    f->data[0] = lm_address(role);
    f->data[1] = kLmControl;
    // Destination first, then own. The top bit of the destination is left clear, which marks a
    // data PDU; control PDUs set it.
    f->data[2] = pair.peer;
    f->data[3] = pair.own;
    if (length != 0) std::memcpy(f->data + kLmHead, data, length);
    f->length = static_cast<std::uint16_t>(kLmHead + length);
    irlap_frame_dispatch(f);
    os_sem_release(IRDA_SEM_FRAME);
}

// Builds connect (0x01), disconnect (0x02 with the pending reason) or connect confirm (0x81) and
// attaches the pending user data. An unknown kind or pair index sends nothing and leaves that data
// in place.
void irlmp_control_pdu_send(std::uint8_t kind, unsigned pair_index) {
    std::uint8_t opcode;
    std::uint8_t parameter = 0;
    switch (kind) {
        case IRLMP_CTRL_CONNECT:
            opcode = 0x01;
            break;
        case IRLMP_CTRL_DISCONNECT:
        case IRLMP_CTRL_DISCONNECT_ALT:
            opcode = 0x02;
            parameter = irlmp_pending.reason;
            break;
        case IRLMP_CTRL_CONFIRM:
            opcode = 0x81;
            break;
        default:
            return;
    }
    if (pair_index > IRLMP_PAIR_REFUSAL) return;
    os_sem_reserve(IRDA_SEM_FRAME);
    irda_frame* f = irlap_frame_alloc();
    if (f == nullptr) {
        os_sem_release(IRDA_SEM_FRAME);
        drop_trace("no frame for a control PDU", kind);
        return;
    }
    const std::uint8_t role = irlap_link.role;
    const irlmp_lsap_pair& pair = irlmp_pairs[pair_index];
    f->kind = lm_kind(role);
    f->data[0] = lm_address(role);
    f->data[1] = kLmControl;
    // The top bit marks a control PDU, so peer selector 0x03 is sent as 0x83.
    f->data[2] = static_cast<std::uint8_t>(pair.peer | 0x80);
    f->data[3] = pair.own;
    f->data[4] = opcode;
    f->data[5] = parameter;
    std::uint16_t n = irlmp_pending.length;
    if (n > IRLAP_FRAME_MAX - kControlHead) {
        drop_trace("control PDU user data cut to the frame", n);
        n = IRLAP_FRAME_MAX - kControlHead;
    }
    if (n != 0) std::memcpy(f->data + kControlHead, irlmp_pending.data, n);
    f->length = static_cast<std::uint16_t>(kControlHead + n);
    // Only after the copy above, as this frees the block. Without it the next control PDU would
    // carry the same data again. When no frame was available the function has already returned and
    // the data is still pending.
    pending_data_store(nullptr, 0);  // consumed
    irlap_frame_dispatch(f);
    os_sem_release(IRDA_SEM_FRAME);
}

// Fills the six bytes that begin each IAS answer, and the length to match, so an answer with a
// return code alone can go out as it is. Callers that append a value must set the length again.
void irlmp_ias_header_build(irda_frame* frame, std::uint8_t role, std::uint8_t control) {
    frame->kind = lm_kind(role);
    frame->data[0] = lm_address(role);
    frame->data[1] = kLmControl;
    frame->data[2] = irlmp_pairs[IRLMP_PAIR_IAS].peer;
    frame->data[3] = irlmp_pairs[IRLMP_PAIR_IAS].own;
    frame->data[4] = control;
    frame->data[5] = ias_value.return_code;
    frame->length = kControlHead;
}

// Tells how the value of an answer is encoded, by answer number. 0 means that the answer has no
// value and is just the header.
std::uint8_t ias_answer_value_form(std::uint8_t answer) {
    switch (answer) {
        case 0: case 2: case 3: case 4: case 6: case 7: case 24: case 26:
            return IAS_TYPE_STRING;
        case 1: case 9: case 10: case 15: case 21:
            return IAS_TYPE_OCTETS;
        case 5: case 8: case 12: case 13: case 14: case 16: case 22: case 23: case 25: case 29:
            return IAS_TYPE_INTEGER;
        default:
            return 0;
    }
}

void ias_answer_frame_send(std::uint8_t answer) {
    os_sem_reserve(IRDA_SEM_FRAME);
    irda_frame* f = irlap_frame_alloc();
    if (f == nullptr) {
        os_sem_release(IRDA_SEM_FRAME);
        drop_trace("no frame for an IAS answer", answer);
        return;
    }
    irlmp_ias_header_build(f, irlap_link.role, ias_value.control);
    // The encoding follows the answer number, while the type byte sent comes from ias_value;
    // whoever fills ias_value has to keep the two in step.
    const std::uint8_t form = ias_answer_value_form(answer);
    if (form != 0) {
        std::uint8_t* p = f->data + kControlHead;
        // The value list starts with its length, the object identifier and the type, five bytes
        // before the value itself.
        put_be16(p, ias_value.list_length);
        put_be16(p + 2, ias_value.object_id);
        p[4] = ias_value.type;
        p += 5;
        const std::uint16_t room = static_cast<std::uint16_t>(IRLAP_FRAME_MAX - kControlHead - 5);
        std::uint16_t n = ias_value.value != nullptr ? ias_value.value_length : 0;
        if (form == IAS_TYPE_STRING) {
            // The length field of a string is a single byte, hence the cut at 255. A string of 3
            // characters gives a frame of 6 + 5 + 2 + 3 = 16 bytes.
            if (n > 0xFF) n = 0xFF;
            p[0] = ias_value.charset;
            p[1] = static_cast<std::uint8_t>(n);
            if (n != 0) std::memcpy(p + 2, ias_value.value, n);
            p += 2 + n;
        } else if (form == IAS_TYPE_OCTETS) {
            // The sequence shares the room with its own two-byte length field.
            if (n > room - 2) n = static_cast<std::uint16_t>(room - 2);
            put_be16(p, n);
            if (n != 0) std::memcpy(p + 2, ias_value.value, n);
            p += 2 + n;
        } else {
            // Sent high byte first regardless of the processor's byte order; the frame is then 6 +
            // 5 + 4 = 15 bytes long.
            const std::uint32_t v = ias_value.integer;
            p[0] = static_cast<std::uint8_t>(v >> 24);
            p[1] = static_cast<std::uint8_t>(v >> 16);
            p[2] = static_cast<std::uint8_t>(v >> 8);
            p[3] = static_cast<std::uint8_t>(v);
            p += 4;
        }
        // Replaces the header length set by irlmp_ias_header_build() with the distance to the end
        // of the value.
        f->length = static_cast<std::uint16_t>(p - f->data);
    }
    irlap_frame_dispatch(f);
    os_sem_release(IRDA_SEM_FRAME);
}

// Sends outside any connection: the address is the broadcast one and neither role nor selector
// pair is used. The caller puts the selectors into the data itself.
void irlmp_ui_frame_send(const std::uint8_t* data, std::uint16_t length) {
    if (length > IRLAP_FRAME_MAX - 2 || (length != 0 && data == nullptr)) {
        drop_trace("UI frame longer than a frame", length);
        return;
    }
    os_sem_reserve(IRDA_SEM_FRAME);
    irda_frame* f = irlap_frame_alloc();
    if (f == nullptr) {
        os_sem_release(IRDA_SEM_FRAME);
        drop_trace("no frame for a UI frame", length);
        return;
    }
    f->kind = IRLAP_LM_FRAME;
    f->bofs = kUiBofs;
    f->data[0] = kUiAddress;
    f->data[1] = kUiControl;
    if (length != 0) std::memcpy(f->data + 2, data, length);
    f->length = static_cast<std::uint16_t>(2 + length);
    irlap_frame_dispatch(f);
    os_sem_release(IRDA_SEM_FRAME);
}

// ---- Service primitives ----

std::uint8_t irlmp_discovery_request(std::uint8_t slots) {
    if (slots != 6) return 1;
    // The station is reset before the new role is set. The role must be in place before the
    // discover event, since the frame senders take address and kind from it.
    irlmp_station_event(IRLMP_INIT);
    irlap_link.role = IRLAP_ROLE_PRIMARY;
    irda_hal_speed_reset();
    irlmp_station_event(IRLMP_DISCOVER);
    return 0;
}

std::uint8_t irlmp_link_connect_request(std::uint32_t peer) {
    irlmp_station_event(IRLMP_INIT);
    // Stored after the reset and before the connect event, so the event finds the address of the
    // new peer.
    irlap_peer_address = peer;
    irlap_link.role = IRLAP_ROLE_PRIMARY;
    irda_hal_speed_reset();
    // Empties the transmit queue, so that frames left from before do not go out on the new link.
    irlap_txq_flush();
    irlmp_station_event(IRLMP_CONNECT_LINK);
    return 0;
}

// The peer address is not used; the connection runs over the link that is up. Destinations end at
// 0x6F because 0x70 is the connectionless selector. An own selector in range but in neither group
// below is stored and gives 0 without an event.
std::uint8_t irlmp_lsap_connect_request(std::uint32_t, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                        std::uint16_t length) {
    if (dest > 0x6F || own < 1 || own > 16 || !user_data_valid(data, length)) return 1;
    // Set before the event, whose connect PDU is addressed from this pair.
    irlmp_pairs[IRLMP_PAIR_CLIENT] = {dest, own};
    pending_data_store(data, length);
    if (own == IRLMP_LSAP_IAS_CLIENT)
        irlmp_ias_client_event(IRLMP_LSAP_CONNECT);
    else if ((own >= 2 && own <= 7) || own == 9)
        irlmp_service_lsap_event(IRLMP_LSAP_CONNECT);
    return 0;
}

std::uint8_t irlmp_lsap_connect_response(std::uint32_t, std::uint8_t dest, std::uint8_t own, const std::uint8_t* data,
                                         std::uint16_t length) {
    // The checks differ from the request: own selector 0 is allowed, as the IAS server answers
    // from it, 1 is not, and a pointer with length 0 passes. The destination is only
    // range-checked; the pair itself is left alone.
    if (dest > 0x6F || own == 1 || own > 16 || length > IRLMP_USER_DATA_MAX || (length != 0 && data == nullptr))
        return 1;
    pending_data_store(data, length);
    if (own == IRLMP_LSAP_IAS)
        irlmp_ias_server_event(IRLMP_LSAP_ACCEPT);
    else if (own == 2 || (own >= 4 && own <= 9) || own == 16)
        irlmp_service_lsap_event(IRLMP_LSAP_ACCEPT);
    return 0;
}

std::uint8_t irlmp_lsap_disconnect_request(std::uint8_t reason, const std::uint8_t* data, std::uint16_t length,
                                           std::uint8_t own) {
    // Has to be stored before the event, because the disconnect PDU takes its reason from here.
    // User data that does not fit is left out and the disconnect still proceeds.
    irlmp_pending.reason = reason;
    pending_data_store(data, length);
    if (own == IRLMP_LSAP_IAS_CLIENT)
        irlmp_ias_client_event(IRLMP_LSAP_DISCONNECT);
    else if (own == 2 || own == 4 || own == 5 || own == 6 || own == 9)
        irlmp_service_lsap_event(IRLMP_LSAP_DISCONNECT);
    return 0;
}

std::uint8_t irlmp_link_disconnect_request(std::uint8_t reason, const std::uint8_t* data, std::uint16_t length) {
    irlmp_pending.reason = reason;
    pending_data_store(data, length);
    irlmp_station_event(IRLMP_DISCONNECT_LINK);
    return 0;
}

// 0 does not say that the data went out: the sender drops what is too long or finds no frame, and
// reports that in the trace alone.
std::uint8_t irlmp_data_request(const std::uint8_t* data, std::uint16_t length) {
    irlmp_data_pdu_send(data, length);
    return 0;
}

// The flag is IrLAP's continuous fast polling, which its primary reads.
void irlmp_fast_poll_set() {
    irlmp_fast_poll = 1;
    irlap_vars.continuous_fast_poll = 1;
}
void irlmp_fast_poll_clear() {
    irlmp_fast_poll = 0;
    irlap_vars.continuous_fast_poll = 0;
}

// ---- IAS client ----

std::uint8_t ias_query_send(std::uint8_t query) {
    for (const ias_query& q : kQueries) {
        if (q.index != query) continue;
        const std::size_t cl = std::strlen(q.cls);
        const std::size_t al = std::strlen(q.attribute);
        // Opcode and two length bytes, plus 32 bytes for each name. Nothing below checks the
        // lengths, so a longer table entry needs a larger buffer.
        std::uint8_t pdu[3 + 2 * 32];
        std::uint8_t* p = pdu;
        *p++ = 0x84;
        *p++ = static_cast<std::uint8_t>(cl);
        std::memcpy(p, q.cls, cl);
        p += cl;
        *p++ = static_cast<std::uint8_t>(al);
        std::memcpy(p, q.attribute, al);
        p += al;
        irlmp_data_pdu_send(pdu, static_cast<std::uint16_t>(p - pdu));
        return 0;
    }
    return 1;
}

// Expects the answer from its return code on: return code, list length (2), object identifier (2),
// type at 5, value from 6. Only the first value of a list is read. 0 means that ias_value holds
// the new value.
std::uint8_t ias_answer_parse(const std::uint8_t* answer, std::uint16_t length) {
    if (answer == nullptr || length < 1) {
        drop_trace("IAS answer without a return code", length);
        return IAS_ANSWER_TRUNCATED;
    }
    if (answer[0] == 2) return IAS_NO_SUCH_ATTRIBUTE;
    // Each return code other than 0 and 2 counts as a missing class.
    if (answer[0] != 0) return IAS_NO_SUCH_CLASS;
    if (length < 6) {
        drop_trace("IAS answer shorter than its value list", length);
        return IAS_ANSWER_TRUNCATED;
    }
    const std::uint8_t type = answer[5];
    std::uint16_t n = 0;
    switch (type) {
        case 0:
            // A value without a type is treated like an attribute that does not exist.
            return IAS_NO_SUCH_ATTRIBUTE;
        case IAS_TYPE_INTEGER:
            if (length < 10) {
                drop_trace("IAS integer answer shorter than 4 bytes", length);
                return IAS_ANSWER_TRUNCATED;
            }
            break;
        case IAS_TYPE_OCTETS:
            // The length test comes first, so bytes 6 and 7 are read only if present. A 12-byte
            // answer can hold 4 octets; a count of 5 is refused.
            if (length < 8 || (n = be16(answer + 6)) > length - 8) {
                drop_trace("IAS octet sequence longer than its frame", length);
                return IAS_ANSWER_TRUNCATED;
            }
            break;
        case IAS_TYPE_STRING:
            // Byte 6 is the character set and is not kept; byte 7 is the length. The text then
            // starts at 8, just as the octets do.
            if (length < 8 || (n = answer[7]) > length - 8) {
                drop_trace("IAS user string longer than its frame", length);
                return IAS_ANSWER_TRUNCATED;
            }
            break;
        default:
            return 5;
    }
    // Done only after the checks, so a malformed answer leaves the previous value in place.
    ias_value_release();
    ias_value.list_length = be16(answer + 1);
    ias_value.object_id = be16(answer + 3);
    ias_value.type = type;
    if (type == IAS_TYPE_INTEGER) {
        ias_value.integer = static_cast<std::uint32_t>(answer[6]) << 24 | static_cast<std::uint32_t>(answer[7]) << 16 |
                            static_cast<std::uint32_t>(answer[8]) << 8 | answer[9];
        return 0;
    }
    // A string gets one byte more for a closing zero, which value_length does not count.
    const std::uint16_t size = static_cast<std::uint16_t>(type == IAS_TYPE_STRING ? n + 1 : n);
    // An empty value still gets a block of one byte, so a null pointer does not stand for "empty".
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(size == 0 ? 1 : size));
    if (block == nullptr) return 4;
    if (n != 0) std::memcpy(block, answer + 8, n);
    if (type == IAS_TYPE_STRING) block[n] = 0;
    ias_value.value = block;
    ias_value.value_length = n;
    return 0;
}

// ---- Connectionless data ----

void irlmp_connectionless_send(const std::uint8_t* data, std::uint16_t length) {
    if (length == 0 || data == nullptr || length > IRLMP_UI_MESSAGE_MAX) {
        drop_trace("connectionless message of a bad length", length);
        return;
    }
    // Rounds up: one byte more than a full segment makes two segments.
    const unsigned segments = (length + IRLMP_UI_SEGMENT - 1) / IRLMP_UI_SEGMENT;
    std::uint8_t info[4 + IRLMP_UI_SEGMENT];
    for (unsigned i = 0; i < segments; ++i) {
        const std::uint16_t offset = static_cast<std::uint16_t>(i * IRLMP_UI_SEGMENT);
        const std::uint16_t n = static_cast<std::uint16_t>(
            length - offset < IRLMP_UI_SEGMENT ? length - offset : IRLMP_UI_SEGMENT);
        info[0] = IRLMP_LSAP_CONNECTIONLESS;
        info[1] = IRLMP_LSAP_CONNECTIONLESS;
        info[2] = 0x01;
        // High half the index of the last segment, low half the index of this one. Three segments
        // carry 0x20, 0x21 and 0x22. Four bits each allow at most 16 segments, which
        // IRLMP_UI_MESSAGE_MAX has to respect.
        info[3] = static_cast<std::uint8_t>((segments - 1) << 4 | i);
        std::memcpy(info + 4, data + offset, n);
        irlmp_ui_frame_send(info, static_cast<std::uint16_t>(4 + n));
    }
    // Posted once, after the last segment has been handed over.
    post(IRDA_TASK, IRDA_EV_SEND_UI);
}

// Also serves as the reset when the stack starts: with no message under way it does no harm, as
// the null check covers the buffer.
void irlmp_connectionless_abort() {
    irlmp_cl.expected = 0;
    irlmp_cl.one_based = 0;
    if (irlmp_cl.buffer != nullptr) os_block_dealloc(irlmp_cl.buffer);
    irlmp_cl.buffer = nullptr;
    irlmp_cl.position = 0;
    os_timer_stop(IRDA_ULTRA_TIMEOUT_TIMER);
}

// Takes the frame from behind its two selector bytes, so data[0] is the 0x01 byte of the sender
// and data[1] the segment byte. Segments must come in order; the finished buffer goes to the
// manager.
void irlmp_connectionless_receive(const std::uint8_t* data, std::uint16_t length) {
    if (data == nullptr || length < 1 || (data[0] & 0x01) == 0) return;
    if (length < 2) {
        drop_trace("connectionless frame without a segment byte", length);
        return;
    }
    std::uint8_t index = data[1] & 0x0F;
    std::uint8_t last = data[1] >> 4;
    // Some senders count from 1. A first segment with index 1 switches this message to that count:
    // 0x21 then reads as segment 0 with last 1, and 0x22 as segment 1 with last 1.
    if (irlmp_cl.expected == 0 && index == 1) irlmp_cl.one_based = 1;
    if (irlmp_cl.one_based) {
        --index;
        --last;
    }
    // Started anew with each segment, so it limits the gap between segments and not the length of
    // the message.
    os_timer_start(IRDA_ULTRA_TIMEOUT_TIMER, kUltraTimeoutTicks);
    // A missing or repeated segment loses the whole message, as nothing asks for it again.
    if (index != irlmp_cl.expected) {
        irlmp_connectionless_abort();
        irda_mgr_connectionless_failed();
        return;
    }
    if (index == 0) {
        irda_mgr_connectionless_start();
        // The total length is not known from the first segment, so the largest message is allowed
        // for.
        irlmp_cl.buffer = static_cast<std::uint8_t*>(os_block_alloc(IRLMP_UI_MESSAGE_MAX));
        irlmp_cl.position = 0;
        if (irlmp_cl.buffer == nullptr) {
            drop_trace("no buffer for a connectionless message", length);
            return;
        }
    }
    const std::uint16_t n = static_cast<std::uint16_t>(length - 2);
    // Compared with the room that is left, so the copy below cannot pass the end of the buffer.
    if (n > IRLMP_UI_MESSAGE_MAX - irlmp_cl.position) {
        // The message cannot be kept whole: it goes as a lost segment would.
        drop_trace("connectionless message beyond its buffer", irlmp_cl.position + n);
        irlmp_connectionless_abort();
        irda_mgr_connectionless_failed();
        return;
    }
    std::memcpy(irlmp_cl.buffer + irlmp_cl.position, data + 2, n);
    irlmp_cl.position = static_cast<std::uint16_t>(irlmp_cl.position + n);
    if (index == last) {
        std::uint8_t* buffer = irlmp_cl.buffer;
        const std::uint16_t total = irlmp_cl.position;
        // The state is cleared before delivery: the manager frees the buffer, and a pointer left
        // here would be freed again by the next abort.
        irlmp_cl.buffer = nullptr;
        irlmp_cl.position = 0;
        irlmp_cl.expected = 0;
        irlmp_cl.one_based = 0;
        os_timer_stop(IRDA_ULTRA_TIMEOUT_TIMER);
        irda_mgr_connectionless_deliver(buffer, total);
    } else {
        ++irlmp_cl.expected;
    }
}
