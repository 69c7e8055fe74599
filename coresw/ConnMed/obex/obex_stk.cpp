// The OBEX packet layer of a session: packets reassembled from the pipe's
// data blocks, their fixed fields and headers read into the session's header
// set, and each packet turned into an event of the session's machines or
// answered at once; the packets the session sends; Name resolution against
// the session's current folder.
//
// Packets come from the peer: every length is checked against the packet
// before it is used. A packet whose length field is below 3, a header whose
// length is below 3 or that runs past the packet, and fixed fields that the
// packet does not hold are answered Bad Request and dropped.
#include "obex_stk.h"

#include <cstring>

#include "SimTrace.h"
#include "obex_path_impl.h"
#include "obex_pep.h"
#include "os_mem.h"

// Called through a variable, so the receiver of the indications can be exchanged;
// put_without_connection tests it for null before the call.
void (*obex_stk_ind_send)(std::uint8_t* msg) = obex_ind_send;

// target_kind compares this with the peer's Target at Connect, and obex_send_connect_response
// returns it in the Who header, so both directions must keep the same 16 bytes in the same order.
const std::uint8_t obex_folder_browsing_uuid[16] = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                                                    0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};

using obex_path_detail::text_copy;
using obex_path_detail::text_length;

namespace {

// Serves three purposes: the limit after a reset to procedure none, the length announced in this
// side's own Connect packets, and the ceiling that send_connect_packet and stage 0 of
// obex_send_put put on the peer's limit.
constexpr std::uint16_t kDefaultMaxPacket = 1024;
// The smallest maximum packet length a peer may give; a smaller value is
// taken as this one, so that a Body always has room.
constexpr std::uint16_t kLeastMaxPacket = 255;

// The values run on from 1 and are combined with OBEX_TRACE_STK in trace(). An item inserted in
// the middle renumbers all that follow it, so a new one belongs at the end.
enum : std::uint16_t {
    kTraceConstruct = 1,
    kTraceFinalise,
    kTraceReset,
    kTraceReceive,
    kTraceDispatch,
    kTraceConnectCheck,
    kTraceResolve,
    kTraceSendConnectReq,
    kTraceSendConnectResp,
    kTraceSendDisconnect,
    kTraceSendDisconnectResp,
    kTraceSendPut,
    kTraceSendGetResp,
    kTraceSendAbort,
    kTraceSendResponse,
    kTraceBadPacket,
};

void trace(std::uint16_t item) { obex_trace(OBEX_TRACE_STK | item); }

// Null as long as the layer has no instance. set_of builds on this, so a null from set_of means
// either no instance or no header set, and the senders return early on it.
ObxSvrKMF* kmf_of(const ObxSvrSTK* stk) { return stk->instance ? &stk->instance->kmf : nullptr; }
ObexHeaderSet* set_of(const ObxSvrSTK* stk) {
    ObxSvrKMF* kmf = kmf_of(stk);
    return kmf ? kmf->headers : nullptr;
}

void set_reset(ObxSvrSTK* stk) {
    if (ObexHeaderSet* set = set_of(stk)) obex_header_set_reset(set);
}

void free_block(void* p) { os_block_dealloc(p); }

// The event is dropped without notice when there is no active machine. Callers that reset the
// header set do so after this call, because the receiving machine may still need the headers.
void to_active(ObxSvrSTK* stk, std::uint16_t event, OocWord a1 = 0) {
    ObxSvrKMF* kmf = kmf_of(stk);
    if (kmf && kmf->active) ooc_send(kmf->active, event, a1, 0, 0);
}

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A prefix match: the value may be longer than the text, for example with a terminating zero, but
// not shorter than `at_least`. "x-obex/capability" is 17 bytes long and "x-obex/folder-listing"
// 21, so here both limits equal the text length.
bool bytes_begin_with(const ObexBytes* b, const char* text, std::uint16_t at_least) {
    const std::uint16_t n = obex_bytes_length(b);
    const std::size_t len = std::strlen(text);
    return b && n >= at_least && n >= len && std::memcmp(obex_bytes_data(b), text, len) == 0;
}
bool type_is_capability(const ObexBytes* type) { return bytes_begin_with(type, "x-obex/capability", 17); }
bool type_is_listing(const ObexBytes* type) { return bytes_begin_with(type, "x-obex/folder-listing", 21); }

// ---- Packet building ----

struct Writer {
    // `p` is the packet block, `cap` its size and `at` the next free byte, which is also the
    // packet length so far. The write methods do not check the room; the caller asks fits() first
    // or limits the count itself, as the body senders do.
    std::uint8_t* p;
    std::uint32_t cap;
    std::uint32_t at;
    bool fits(std::uint32_t n) const { return at + n <= cap; }
    void u8(std::uint8_t v) { p[at++] = v; }
    void u16(std::uint16_t v) {
        p[at++] = static_cast<std::uint8_t>(v >> 8);
        p[at++] = static_cast<std::uint8_t>(v);
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v >> 16));
        u16(static_cast<std::uint16_t>(v));
    }
    void bytes(const void* data, std::uint32_t n) {
        if (n) std::memcpy(p + at, data, n);
        at += n;
    }
};

// A packet of the layer's maximum length, its first byte `code`.
bool packet_begin(ObxSvrSTK* stk, Writer& w, std::uint8_t code) {
    std::uint16_t cap = stk->max_packet < kLeastMaxPacket ? kLeastMaxPacket : stk->max_packet;
    w.p = static_cast<std::uint8_t*>(os_block_alloc(cap));
    w.cap = cap;
    w.at = 0;
    if (!w.p) {
        SimTraceWritef("obex_stk: no memory for a packet of %u bytes, 0x%02X not sent", cap, code);
        return false;
    }
    w.u8(code);
    w.u16(0);
    return true;
}

// The length field set, the packet handed to the pipe end point (its owner
// from then on).
void packet_send(ObxSvrSTK* stk, Writer& w) {
    w.p[1] = static_cast<std::uint8_t>(w.at >> 8);
    w.p[2] = static_cast<std::uint8_t>(w.at);
    if (!stk->instance) {
        free_block(w.p);
        return;
    }
    ooc_send(&stk->instance->pep, OBEX_PEP_SEND, ooc_ptr(w.p), w.at, 0);
}

// The length field counts the header's own three bytes, so a value of 16 bytes is written with
// length 19. A value that does not fit is left out whole, without a message, and the packet goes
// out without it.
void put_bytes(Writer& w, std::uint8_t id, const ObexBytes* b) {
    if (!b) return;
    const std::uint32_t n = obex_bytes_length(b);
    if (n + 3 > 0xFFFF || !w.fits(n + 3)) return;
    w.u8(id);
    w.u16(static_cast<std::uint16_t>(n + 3));
    w.bytes(obex_bytes_data(b), n);
}

// Zero counts as "not present", so a Count, Length or Connection Id of 0 is never sent. The five
// bytes are the id and the four value bytes; such headers carry no length field.
void put_u32(Writer& w, std::uint8_t id, std::uint32_t v) {
    if (v == 0 || !w.fits(5)) return;
    w.u8(id);
    w.u32(v);
}

// Each unit high byte first and a terminating zero; a Name without any unit
// (the empty Name) is the bare header.
void put_text(Writer& w, std::uint8_t id, const ObexText* t) {
    // A null text writes nothing, whereas a text with a unit count of 0 writes the three header
    // bytes. A Name of four units takes 3 + 2 * 5 = 13 bytes, the terminating zero included.
    if (!t) return;
    const std::uint32_t n = text_length(t);
    const std::uint32_t length = t[0] == 0 ? 3 : 3 + 2 * (n + 1);
    if (length > 0xFFFF || !w.fits(length)) return;
    w.u8(id);
    w.u16(static_cast<std::uint16_t>(length));
    if (t[0] == 0) return;
    for (std::uint32_t i = 0; i < n; ++i) w.u16(t[1 + i]);
    w.u16(0);
}

void put_header(Writer& w, const ObexHeaderSet* s, std::uint8_t id) {
    if (!s) return;
    switch (id) {
    case 0x01: put_text(w, id, s->name); break;
    case 0x05: put_text(w, id, s->description); break;
    case 0x42: put_bytes(w, id, s->type); break;
    case 0x44: put_bytes(w, id, s->time); break;
    case 0x46: put_bytes(w, id, s->target); break;
    case 0x47: put_bytes(w, id, s->http); break;
    case 0x48: put_bytes(w, id, s->body); break;
    case 0x4A: put_bytes(w, id, s->who); break;
    case 0x4C: put_bytes(w, id, s->app_params); break;
    case 0xC0: put_u32(w, id, s->count); break;
    case 0xC3: put_u32(w, id, s->length); break;
    case 0xC4: put_u32(w, id, s->time4); break;
    case 0xCB: put_u32(w, id, s->connection_id); break;
    default: break;
    }
}

// The order of the array is the order on the wire. When the room runs out, a header that does not
// fit is skipped, and a shorter one after it can still be written.
template <std::size_t N>
void put_headers(Writer& w, const ObexHeaderSet* s, const std::uint8_t (&ids)[N]) {
    for (std::uint8_t id : ids) put_header(w, s, id);
}

// In the two request lists 0xCB stands first, since OBEX expects the Connection Id ahead of the
// other headers. 0x48 is in the request list alone: a response carries its body through
// obex_send_get_response, which cuts it into slices.
constexpr std::uint8_t kConnectHeaders[] = {0xCB, 0x46, 0x4A, 0x42, 0x05, 0xC0, 0xC3};
constexpr std::uint8_t kRequestHeaders[] = {0xCB, 0x01, 0x42, 0x05, 0xC3, 0x44, 0xC4,
                                            0x46, 0x47, 0x4A, 0x48, 0x4C, 0xC0};
constexpr std::uint8_t kResponseHeaders[] = {0x01, 0x42, 0x05, 0xC3, 0xC0, 0x44, 0xC4, 0x46, 0x47, 0x4A, 0xCB, 0x4C};

// The peer's limit is lowered to 1024 before the packet is allocated, and the lower value stays in
// force for later packets. The length announced is this side's own and does not depend on what the
// peer gave.
void send_connect_packet(ObxSvrSTK* stk, std::uint8_t code) {
    if (stk->max_packet > kDefaultMaxPacket) stk->max_packet = kDefaultMaxPacket;
    Writer w{};
    if (!packet_begin(stk, w, code)) return;
    w.u8(0x10);  // version 1.0
    w.u8(0);     // flags
    w.u16(kDefaultMaxPacket);
    put_headers(w, set_of(stk), kConnectHeaders);
    packet_send(stk, w);
}

// A response of the code alone, without headers.
void send_bare(ObxSvrSTK* stk, std::uint8_t code) {
    Writer w{};
    if (!packet_begin(stk, w, code)) return;
    packet_send(stk, w);
}

// A packet the layer cannot read: logged, answered Bad Request, dropped.
void bad_packet(ObxSvrSTK* stk, const char* what, unsigned value) {
    trace(kTraceBadPacket);
    SimTraceWritef("obex_stk: %s (%u), answered 0xC0 and dropped", what, value);
    set_reset(stk);
    send_bare(stk, OBEX_RSP_BAD_REQUEST);
}

// Body bytes from the session's body offset on (0 when there is no body or
// the offset lies past it).
std::uint32_t body_left(const ObxSvrKMF* kmf) {
    const ObexBytes* body = kmf->headers ? kmf->headers->body : nullptr;
    if (!body) return 0;
    const std::uint32_t end = std::uint32_t{obex_bytes_length(body)} + 2;
    const std::uint32_t offset = kmf->body_offset < 2 ? 2 : kmf->body_offset;
    return offset >= end ? 0 : end - offset;
}
// Reads the body without a null test, so it may be called only when body_left returned more than
// 0. The pointer goes into the header set's block and is dead once the body is freed or the set is
// reset.
const std::uint8_t* body_at(const ObxSvrKMF* kmf) {
    const std::uint16_t offset = kmf->body_offset < 2 ? 2 : kmf->body_offset;
    return kmf->headers->body + offset;
}
// The pointer is cleared as well as freed, because dispatch tests it to decide whether another
// piece of the body has to be sent.
void body_free(ObxSvrKMF* kmf) {
    if (!kmf->headers) return;
    free_block(kmf->headers->body);
    kmf->headers->body = nullptr;
}

// ---- Header parsing ----

enum class Parse { Ok, Fail, Malformed };

bool header_known(std::uint8_t id) {
    switch (id) {
    case 0x01: case 0x05: case 0x42: case 0x44: case 0x46: case 0x47: case 0x48: case 0x49: case 0x4A:
    case 0x4C: case 0xC0: case 0xC3: case 0xC4: case 0xCB:
        return true;
    default:
        return (id & 0x30) == 0;  // skipped: 0x00-0x0F, 0x40-0x4F, 0x80-0x8F, 0xC0-0xCF
    }
}

// The header set owns its fields, so the old value is freed first; passing nullptr removes a
// header. The new value must not point into the old one.
void replace(ObexBytes*& field, ObexBytes* value) {
    free_block(field);
    field = value;
}
void replace(ObexText*& field, ObexText* value) {
    free_block(field);
    field = value;
}

// Takes one header value whose bounds parse_headers has checked; the four-byte cases rely on that.
// When a header is repeated the last one wins, except for the body, which grows. On Fail the field
// keeps its former value.
Parse store(ObexHeaderSet* s, std::uint8_t id, const std::uint8_t* v, std::uint16_t n) {
    switch (id) {
    case 0x01:
    case 0x05: {
        // An odd last byte is ignored. A value of 0 bytes gives a text with a unit count of 0, the
        // empty Name, which obex_resolve_name treats differently from a missing one.
        const std::uint16_t units = n / 2;
        ObexText* t = obex_text_new(nullptr, units);
        if (!t) return Parse::Fail;
        for (std::uint16_t i = 0; i < units; ++i) t[1 + i] = be16(v + 2 * i);
        replace(id == 0x01 ? s->name : s->description, t);
        return Parse::Ok;
    }
    case 0x48:
    case 0x49: {
        // An empty body header leaves `body` as it is, so a packet with nothing but an empty End
        // of Body does not create a body.
        if (n == 0) return Parse::Ok;
        const std::uint32_t old = obex_bytes_length(s->body);
        if (old + n > 0xFFFF) return Parse::Fail;  // more body than one counted value holds
        ObexBytes* body = obex_bytes_new(nullptr, static_cast<std::uint16_t>(old + n));
        if (!body) return Parse::Fail;
        // Body and End of Body are joined in order of arrival: 200 bytes held and 100 received
        // give a new value of 300. The old bytes have to be copied before replace() frees them.
        if (old) std::memcpy(obex_bytes_data(body), obex_bytes_data(s->body), old);
        std::memcpy(obex_bytes_data(body) + old, v, n);
        replace(s->body, body);
        return Parse::Ok;
    }
    case 0x42: case 0x44: case 0x46: case 0x47: case 0x4A: case 0x4C: {
        ObexBytes* b = obex_bytes_new(v, n);
        if (!b) return Parse::Fail;
        ObexBytes*& field = id == 0x42   ? s->type
                            : id == 0x44 ? s->time
                            : id == 0x46 ? s->target
                            : id == 0x47 ? s->http
                            : id == 0x4A ? s->who
                                         : s->app_params;
        replace(field, b);
        return Parse::Ok;
    }
    case 0xC0: s->count = be32(v); return Parse::Ok;
    case 0xC3: s->length = be32(v); return Parse::Ok;
    case 0xC4: s->time4 = be32(v); return Parse::Ok;
    case 0xCB: s->connection_id = be32(v); return Parse::Ok;
    default: return Parse::Ok;  // skipped
    }
}

// Walks the headers from `at`, the first byte after the fixed fields, to `end`, the packet length.
// Headers stored before a bad one are already in the set, so the set must be reset on both
// failures.
Parse parse_headers(ObxSvrSTK* stk, ObexHeaderSet* s, const std::uint8_t* pkt, std::uint32_t at, std::uint32_t end) {
    while (at < end) {
        const std::uint8_t id = pkt[at];
        if (!header_known(id)) {
            SimTraceWritef("obex_stk: header 0x%02X unknown, packet dropped", id);
            return Parse::Fail;
        }
        std::uint32_t value_at, value_n, next;
        // The top two bits of the id give the form of the value: 0 and 1 a two-byte length that
        // includes the three leading bytes, 2 a single byte, 3 four bytes. With id 0x01 at offset
        // 3 and length 9, the value is the 6 bytes from offset 6 and the next header starts at 12.
        switch (id >> 6) {
        case 0:
        case 1: {
            if (at + 3 > end) {
                bad_packet(stk, "header length past the packet", end - at);
                return Parse::Malformed;
            }
            const std::uint16_t hl = be16(pkt + at + 1);
            if (hl < 3) {
                bad_packet(stk, "header length below 3", hl);
                return Parse::Malformed;
            }
            if (at + hl > end) {
                bad_packet(stk, "header running past the packet", hl);
                return Parse::Malformed;
            }
            value_at = at + 3;
            value_n = hl - 3u;
            next = at + hl;
            break;
        }
        case 2:
            value_at = at + 1;
            value_n = 1;
            next = at + 2;
            break;
        default:
            value_at = at + 1;
            value_n = 4;
            next = at + 5;
            break;
        }
        // This is the bounds check for the one-byte and four-byte forms; it must stay ahead of
        // store(), which reads four bytes for them without looking at the count.
        if (next > end) {
            bad_packet(stk, "header running past the packet", id);
            return Parse::Malformed;
        }
        if (store(s, id, pkt + value_at, static_cast<std::uint16_t>(value_n)) == Parse::Fail) {
            SimTraceWritef("obex_stk: header 0x%02X not stored, packet dropped", id);
            return Parse::Fail;
        }
        at = next;
    }
    return Parse::Ok;
}

// ---- Dispatch ----

bool is_response(std::uint16_t cls) { return cls == OBEX_CLASS_RESPONSE; }
bool is_put(std::uint16_t cls) { return cls == 2 || cls == 130; }

// Answer to a packet that does not suit the current procedure. The code is kept without its top
// bit; the abort action of the machines adds 0x80, which makes it 0xC0.
void unexpected(ObxSvrSTK* stk) {
    if (ObexHeaderSet* s = set_of(stk)) s->code = 0x40;
    to_active(stk, OBEX_EV_PEER_ABORT);
}

// A Name with a ".." segment (in a packet whose Name is not resolved).
bool name_refused(const ObexText* name) {
    // Normalises into a temporary text just for the verdict; the Name itself stays unchanged.
    // Needed on the paths that do not go through obex_resolve_name: a Put without connection and
    // the later packets of a Put.
    if (!name) return false;
    ObexText* out = nullptr;
    const auto r = obex_path_detail::normalise(name, &out);
    free_block(out);
    return r == obex_path_detail::NormaliseResult::Refused;
}

// 0 for no Target, 1 for folder browsing, 2 for a value beginning with the eleven bytes
// "SYNCML-SYNC", 3 for anything else. A value of exactly 16 bytes is compared with the UUID and
// nothing more, so it can never give 2.
std::uint8_t target_kind(const ObexBytes* target) {
    if (!target) return 0;
    const std::uint16_t n = obex_bytes_length(target);
    if (n == 16 && std::memcmp(obex_bytes_data(target), obex_folder_browsing_uuid, 16) == 0) return 1;
    if (n != 16 && n > 10 && std::memcmp(obex_bytes_data(target), "SYNCML-SYNC", 11) == 0) return 2;
    return 3;
}

void connect_check(ObxSvrSTK* stk) {
    trace(kTraceConnectCheck);
    ObxSvrKMF* kmf = kmf_of(stk);
    const std::uint8_t t = target_kind(kmf->headers->target);
    const ObexSession* session = obex_session_of(kmf);
    const std::uint8_t service = session ? session->service : 0;
    // Service 2 accepts a Connect without Target alone, 3 requires folder browsing and 4 requires
    // SYNCML-SYNC. Any other service value, including the 0 used when there is no session, accepts
    // every Target.
    const bool refused = (service == 2 && t != 0) || (service == 3 && t != 1) || (service == 4 && t != 2);
    if (!refused) {
        // Has to be set before the event: obex_send_connect_response reads it to decide whether
        // Who and the Connection Id go into the answer.
        if (t == 1) stk->folder_browsing = 1;
        to_active(stk, OBEX_EV_CONNECT_DONE);
        set_reset(stk);
        return;
    }
    // The refusal carries none of the request's headers.
    set_reset(stk);
    // Set after the reset and with the top bit in place, because obex_send_connect_response puts
    // `code` on the wire as it stands, unlike the seven-bit codes that packet_complete stores.
    kmf->headers->code = OBEX_RSP_PRECONDITION_FAILED;
    obex_send_connect_response(stk);
    set_reset(stk);
}

void put_without_connection(ObxSvrSTK* stk) {
    ObxSvrKMF* kmf = kmf_of(stk);
    ObexHeaderSet* s = kmf->headers;
    if (name_refused(s->name)) {
        SimTraceWrite("obex_stk: Put without connection named with \"..\", refused 0xC3");
        set_reset(stk);
        obex_send_response(stk, OBEX_RSP_FORBIDDEN);
    } else {
        const ObexSession* session = obex_session_of(kmf);
        ObexStdRec rec{};
        rec.head[0] = OBEX_IND_TRANSACTION;
        rec.head[2] = session ? session->id : 0;
        rec.head[3] = 1;
        const unsigned count = obex_header_set_count(s);
        rec.head[7] = static_cast<std::uint8_t>(count);
        rec.items = count ? obex_header_set_to_items(count, s, OBEX_SELECT_ALL) : nullptr;
        // If the items cannot be built, the user still gets the indication, with a header count of
        // 0 so that the count never promises items that are not there.
        if (count && !rec.items) rec.head[7] = 0;
        std::uint8_t* msg = obex_std_pack(0x16, &rec);
        if (rec.items) obex_items_free(rec.items, count);
        if (msg && obex_stk_ind_send) obex_stk_ind_send(msg);
    }
    // Sent on both paths, so the machine learns of the Put even when it was refused. The header
    // set is reset after it, in the refused case for the second time.
    to_active(stk, OBEX_EV_PUT_NO_CONNECTION);
    set_reset(stk);
}

bool name_is_devinfo(const ObexText* name) {
    static const char kDevInfo[] = "/telecom/devinfo.txt";  // 21 units with the zero
    // The size of the array includes the terminating zero, so the comparison covers it too:
    // "/telecom/devinfo.txt" matches and "/telecom/devinfo.txt2" does not. The case of the letters
    // matters.
    if (!name || name[0] < sizeof kDevInfo) return false;
    for (std::size_t i = 0; i < sizeof kDevInfo; ++i) {
        if (name[1 + i] != static_cast<std::uint8_t>(kDevInfo[i])) return false;
    }
    return true;
}

// Handles a request while no operation is running. The Name is resolved first and refusals are
// answered here, so the machines receive a Put, Get or SetPath after its Name has been placed in
// the folder tree.
void connected(ObxSvrSTK* stk, std::uint16_t cls) {
    ObxSvrKMF* kmf = kmf_of(stk);
    ObexHeaderSet* s = kmf->headers;
    std::uint8_t r = 0;
    // A Get without the final bit is answered Continue and its headers stay in the set,
    // unresolved. They join those of the following packets, and the Name is resolved once, when
    // the final Get arrives.
    if (cls != 3) {
        r = obex_resolve_name(stk);
        if (r == OBEX_NAME_REFUSED) {
            SimTraceWrite("obex_stk: Name leaving the folder tree, refused 0xC3");
            set_reset(stk);
            obex_send_response(stk, OBEX_RSP_FORBIDDEN);
            return;
        }
        if (r == 3) {
            set_reset(stk);
            obex_send_response(stk, OBEX_RSP_A3);
            return;
        }
        // Result 4 stands for an empty Name, or for a listing that has taken over the current
        // folder. It makes sense for SetPath and the final Get with folder browsing; a Put with an
        // empty Name ends here as Not Implemented.
        if (r == 4 && !((cls == 5 || cls == 131) && stk->folder_browsing)) {
            set_reset(stk);
            obex_send_response(stk, OBEX_RSP_NOT_IMPLEMENTED);
            return;
        }
    }
    switch (cls) {
    case 2:
        // `final` tells the machine and the later steps whether more packets follow. The first
        // packet of a longer Put moves the procedure to SERVER_PUT, so the next one goes through
        // that case of dispatch; a Put complete in one packet leaves the procedure to the machine.
        kmf->final = 0;
        to_active(stk, OBEX_EV_PEER_PUT);
        kmf->procedure = OBEX_PROC_SERVER_PUT;
        return;
    case 130:
        kmf->final = 1;
        to_active(stk, OBEX_EV_PEER_PUT);
        return;
    case 3:
        obex_send_response(stk, OBEX_RSP_CONTINUE);
        return;
    case 131:
        // The argument of OBEX_EV_PEER_DEVINFO tells the two ways of asking apart: 1 for the
        // capability type, 0 for the devinfo Name. A Name sent along with the capability type is
        // dropped.
        if (type_is_capability(s->type)) {
            replace(s->name, nullptr);
            to_active(stk, OBEX_EV_PEER_DEVINFO, 1);
            kmf->procedure = OBEX_PROC_SERVER_GET;
        } else if (type_is_listing(s->type)) {
            if (stk->folder_browsing) {
                to_active(stk, OBEX_EV_PEER_GET);
                kmf->procedure = OBEX_PROC_SERVER_GET;
            } else {
                set_reset(stk);
                obex_send_response(stk, OBEX_RSP_PRECONDITION_FAILED);
                kmf->procedure = OBEX_PROC_CONNECTED;
            }
        } else {
            // An empty Name was replaced by the current folder during resolution. For a Get that
            // is not a listing this is no object name, so it is removed and the Get goes on as one
            // without Name.
            if (r == 4) replace(s->name, nullptr);
            if (name_is_devinfo(s->name)) {
                to_active(stk, OBEX_EV_PEER_DEVINFO, 0);
            } else {
                to_active(stk, OBEX_EV_PEER_GET);
                kmf->procedure = OBEX_PROC_SERVER_GET;
            }
        }
        return;
    case 5:
        if (!stk->folder_browsing) {
            set_reset(stk);
            obex_send_response(stk, OBEX_RSP_PRECONDITION_FAILED);
        } else if (s->name || s->flags || s->type) {
            to_active(stk, OBEX_EV_PEER_SETPATH);
        } else {
            set_reset(stk);
            obex_send_response(stk, OBEX_RSP_A3);
        }
        return;
    default:
        unexpected(stk);
        return;
    }
}

// Routes a parsed packet by the current procedure. A case that returns has dealt with the packet;
// a case that breaks out of the switch ends in unexpected(), which aborts the operation.
// Disconnect and Abort come first because they apply in every procedure.
void dispatch(ObxSvrSTK* stk, std::uint16_t cls) {
    trace(kTraceDispatch);
    ObxSvrKMF* kmf = kmf_of(stk);
    ObexHeaderSet* s = kmf->headers;
    if (cls == 1) {
        to_active(stk, OBEX_EV_PEER_DISCONNECT);
        set_reset(stk);
        // Folder browsing belongs to one connection; the next Connect has to ask for it again with
        // its Target.
        stk->folder_browsing = 0;
        return;
    }
    if (cls == 127) {
        // The abort is to be answered with success: 0x20 becomes 0xA0 when the machine adds the
        // top bit. The header set is not reset here, since the machine still has to read the code.
        s->code = 0x20;
        to_active(stk, OBEX_EV_PEER_ABORT);
        return;
    }
    const bool response = is_response(cls);
    // The codes are stored without the top bit, so these are Continue (0x90) and OK (0xA0).
    const bool accepted = s->code == 0x10 || s->code == 0x20;
    switch (kmf->procedure) {
    case OBEX_PROC_NONE:
        if (cls == 0) connect_check(stk);
        else if (is_put(cls)) put_without_connection(stk);
        else set_reset(stk);  // a request before any Connect is not answered
        return;
    case OBEX_PROC_CONNECT_SENT:
        if (!response) break;
        to_active(stk, OBEX_EV_CONNECT_DONE);
        set_reset(stk);
        return;
    case OBEX_PROC_CONNECTED:
        connected(stk, cls);
        return;
    case OBEX_PROC_PUT_HEADERS:
        if (!response) break;
        if (accepted) {
            to_active(stk, OBEX_EV_PEER_PUT_OK, 100);
        } else {
            to_active(stk, OBEX_EV_PEER_PUT_REFUSED, 109);
            kmf->procedure = OBEX_PROC_CONNECTED;
        }
        set_reset(stk);
        return;
    // Each positive answer triggers the next step: the next slice while a body is left, then the
    // empty End of Body if the user has marked the data as final, otherwise an event that reports
    // this data as sent. A refusal ends the Put at any of these points.
    case OBEX_PROC_PUT_BODY:
        if (!response) break;
        if (!accepted) {
            to_active(stk, OBEX_EV_PEER_PUT_REFUSED, 109);
            kmf->procedure = OBEX_PROC_CONNECTED;
            set_reset(stk);
        } else if (s->body) {
            obex_send_put(stk, 2);
        } else if (kmf->final == 1) {
            obex_send_put(stk, 3);
        } else {
            to_active(stk, OBEX_EV_PEER_PUT_OK, 115);
            set_reset(stk);
        }
        return;
    case OBEX_PROC_PUT_FINAL:
        if (!response) break;
        // Any response ends the final stage, whatever its code. The set is reset after the event,
        // so the machine can still find the code in the header set.
        to_active(stk, kmf->final == 1 ? OBEX_EV_PEER_PUT_FINAL_OK : OBEX_EV_PEER_PUT_OK, 115);
        set_reset(stk);
        kmf->procedure = OBEX_PROC_CONNECTED;
        return;
    case OBEX_PROC_SERVER_PUT:
        if (!is_put(cls)) break;
        if (name_refused(s->name)) {
            // A later packet of the Put renames it out of the folder tree:
            // the Put ends Forbidden through the machine's abort.
            SimTraceWrite("obex_stk: Put packet named with \"..\", the Put refused 0xC3");
            obex_header_set_reset(s);
            s->code = OBEX_RSP_FORBIDDEN & 0x7F;
            to_active(stk, OBEX_EV_PEER_ABORT);
            return;
        }
        if (cls == 2) {
            to_active(stk, OBEX_EV_PEER_PUT_NEXT);
        } else {
            kmf->final = 1;
            to_active(stk, OBEX_EV_PEER_PUT_NEXT);
            // Changed after the event, so the machine receives the last packet while the procedure
            // is still SERVER_PUT.
            kmf->procedure = OBEX_PROC_CONNECTED;
            kmf->body_offset = 0;
        }
        return;
    case OBEX_PROC_SERVER_GET:
        if (cls == 3) {
            kmf->procedure = OBEX_PROC_CONNECTED;
            to_active(stk, OBEX_EV_PEER_GET_MORE);
            return;
        }
        if (cls != 131) break;
        // While a body is held, the peer's repeated Get is answered with the next slice without
        // involving the machine. Once the body is used up, the machine is told that more data is
        // wanted.
        if (s->body) obex_send_get_response(stk);
        else to_active(stk, OBEX_EV_PEER_GET_FINAL);
        return;
    case OBEX_PROC_DISCONNECT_SENT:
        if (!response) return;  // ignored
        to_active(stk, OBEX_EV_DISCONNECT_RESP);
        set_reset(stk);
        kmf->procedure = OBEX_PROC_NONE;
        return;
    default:
        return;  // ignored
    }
    unexpected(stk);
}

// A complete packet: classified, its fixed fields and headers read, then
// dispatched.
void packet_complete(ObxSvrSTK* stk, const std::uint8_t* pkt, std::uint32_t length) {
    ObxSvrKMF* kmf = kmf_of(stk);
    ObexHeaderSet* s = kmf ? kmf->headers : nullptr;
    if (!s) return;
    // Stored in `last_class` as well, because obex_resolve_name later uses it to tell a SetPath or
    // a final Get from the other requests.
    const std::uint16_t cls = obex_opcode_class(pkt[0]);
    stk->last_class = cls;
    if (is_put(cls)) {
        // The peer waits for the answer; the pipe end point lets it send
        // again once the answer has gone out.
        obex_pep_status_send(&stk->instance->pep, 0, 1);
        stk->instance->pep.release_after_send = 1;
    }
    s->code = pkt[0] & 0x7F;
    std::uint32_t at = 3;
    // A response to our own Connect has the same four extra bytes as a Connect request, but
    // nothing in its first byte says so; the procedure has to tell. The minimum of 7 is code,
    // length, version, flags and maximum length.
    if (kmf->procedure == OBEX_PROC_CONNECT_SENT || cls == 0) {
        if (length < 7) {
            bad_packet(stk, "Connect packet without its fields", length);
            return;
        }
        s->version = pkt[3];
        s->flags = pkt[4];
        s->max_packet = be16(pkt + 5);
        // A peer giving 100 is sent packets of up to 255 bytes. A large value such as 8192 is kept
        // for now and lowered to 1024 by the next Connect packet or by stage 0 of a Put.
        stk->max_packet = s->max_packet < kLeastMaxPacket ? kLeastMaxPacket : s->max_packet;
        at = 7;
    } else if (cls == 5) {
        if (length < 5) {
            bad_packet(stk, "SetPath packet without its fields", length);
            return;
        }
        s->flags = pkt[3];
        s->constants = pkt[4];
        at = 5;
    }
    switch (parse_headers(stk, s, pkt, at, length)) {
    case Parse::Ok:
        dispatch(stk, cls);
        return;
    case Parse::Fail:
        set_reset(stk);
        return;
    case Parse::Malformed:
        return;  // answered
    }
}

// Gives up a partly collected packet. `collected` has to go back to 0 with the rest, otherwise the
// next block would be appended to an old opcode and length.
void reassembly_clear(ObxSvrSTK* stk) {
    free_block(stk->packet);
    stk->packet = nullptr;
    stk->collected = 0;
    stk->write_position = 0;
    stk->packet_length = 0;
    stk->missing = 0;
}

// ---- Class ----

OocWord stk_construct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ObxSvrSTK_Class, obj, id, a1, a2, a3);
    auto* stk = static_cast<ObxSvrSTK*>(obj);
    trace(kTraceConstruct);
    stk->instance = ooc_as<ObexInstance>(a3 ? a3 : a2);
    stk->packet = nullptr;
    stk->folder_browsing = 0;
    stk->last_class = 0;
    // Runs after the instance is set, since the reset also reaches the session's procedure, offset
    // and header set through it. `packet` must already be null, because the reset frees it.
    obex_stk_reset(stk, OBEX_PROC_NONE);
    return ooc_ptr(obj);
}

OocWord stk_finalise(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    trace(kTraceFinalise);
    // The packet buffer has to be freed before the superclass finalises the object.
    obex_stk_reset(static_cast<ObxSvrSTK*>(obj), OBEX_PROC_NONE);
    return ooc_send_super(&ObxSvrSTK_Class, obj, id, a1, a2, a3);
}

const OocEvent kStkEvents[] = {
    {OOC_CONSTRUCT, stk_construct},
    {OOC_FINALIZE, stk_finalise},
    {0, nullptr},
};

}  // namespace

// The event table ends with a zero entry that the count of 2 does not include; both have to change
// when an event is added.
const OocClass ObxSvrSTK_Class = {&ObxSvrSTK_Class, &Object_Class, kStkEvents, 2, sizeof(ObxSvrSTK), "ObxSvrSTK"};

// The top bit is the final bit. It matters for Put and Get alone, where 0x02 gives 2 and 0x82
// gives 130; for the other requests both forms share a class, so 0x80 and 0x00 are both Connect. A
// response such as 0xA0 is recognised by its lower seven bits, 0x20.
std::uint16_t obex_opcode_class(std::uint8_t first_byte) {
    const std::uint8_t op = first_byte & 0x7F;
    switch (op) {
    case 0x00: return 0;
    case 0x01: return 1;
    case 0x02: return first_byte == 0x02 ? 2 : 130;
    case 0x03: return first_byte == 0x03 ? 3 : 131;
    case 0x04: return 4;
    case 0x05: return 5;
    case 0x7F: return 127;
    default: break;
    }
    if (op == 0x10 || (op >= 0x20 && op <= 0x26) || (op >= 0x30 && op <= 0x35) || (op >= 0x40 && op <= 0x55) ||
        op == 0x60 || op == 0x61) {
        return OBEX_CLASS_RESPONSE;
    }
    return OBEX_CLASS_UNKNOWN;
}

void obex_stk_reset(ObxSvrSTK* stk, std::uint8_t procedure) {
    if (!stk) return;
    trace(kTraceReset);
    // The negotiated packet length lasts as long as the connection, so a reset to any other
    // procedure keeps it.
    if (procedure == OBEX_PROC_NONE) stk->max_packet = kDefaultMaxPacket;
    reassembly_clear(stk);
    ObxSvrKMF* kmf = kmf_of(stk);
    if (!kmf) return;
    kmf->body_offset = 0;
    kmf->procedure = procedure;
    kmf->final = 0;
    if (kmf->headers) obex_header_set_reset(kmf->headers);
}

// Collects one packet over any number of calls. The first three bytes go to `first`, because the
// buffer can be allocated only when the length is known. A packet of 10 bytes arriving as blocks
// of 2 and 20 takes 1 byte to complete the length field, then 7 of the remaining 19.
void obex_stk_receive(ObxSvrSTK* stk, const std::uint8_t* data, std::uint32_t length) {
    trace(kTraceReceive);
    if (!stk || !stk->instance || !set_of(stk) || (!data && length)) return;
    std::uint32_t at = 0;
    while (stk->collected < 3 && at < length) stk->first[stk->collected++] = data[at++];
    if (stk->collected < 3) return;
    if (!stk->packet) {
        const std::uint16_t cls = obex_opcode_class(stk->first[0]);
        if (cls == OBEX_CLASS_UNKNOWN) {
            SimTraceWritef("obex_stk: unknown opcode 0x%02X, answered 0xC0", stk->first[0]);
            obex_send_response(stk, OBEX_RSP_BAD_REQUEST);
            ObxSvrKMF* kmf = kmf_of(stk);
            // Without a connection the pipe is removed and the session machine becomes active
            // again. With one, the connection survives: the layer goes back to CONNECTED and
            // whatever operation was running is given up.
            if (kmf->procedure == OBEX_PROC_NONE) {
                if (ObexSession* session = obex_session_of(kmf)) obex_pipe_remove(session);
                kmf->active = &kmf->machines[OBEX_SM_KMF_STATE];
                obex_stk_reset(stk, OBEX_PROC_NONE);
            } else {
                obex_stk_reset(stk, OBEX_PROC_CONNECTED);
            }
            return;
        }
        const std::uint16_t plen = be16(stk->first + 1);
        if (plen < 3) {
            // Cleared before the answer, so the next block starts a new packet.
            reassembly_clear(stk);
            bad_packet(stk, "packet length below 3", plen);
            return;
        }
        stk->packet = static_cast<std::uint8_t*>(os_block_alloc(plen));
        if (!stk->packet) {
            SimTraceWritef("obex_stk: no memory for a packet of %u bytes, dropped", plen);
            reassembly_clear(stk);
            return;
        }
        std::memcpy(stk->packet, stk->first, 3);
        stk->write_position = 3;
        stk->packet_length = plen;
        // For a packet of exactly three bytes, such as a bare response, this is 0 and the packet
        // is completed in this same call.
        stk->missing = static_cast<std::uint16_t>(plen - 3);
    }
    const std::uint32_t n = length - at < stk->missing ? length - at : stk->missing;
    if (n) std::memcpy(stk->packet + stk->write_position, data + at, n);
    stk->write_position = static_cast<std::uint16_t>(stk->write_position + n);
    stk->missing = static_cast<std::uint16_t>(stk->missing - n);
    if (stk->missing) return;
    // Bytes past the packet's end in this block are dropped: the peer sends
    // the next packet only after the answer to this one.
    std::uint8_t* packet = stk->packet;
    const std::uint16_t plen = stk->packet_length;
    // The buffer is detached before the packet is handled, because handling it can lead to
    // obex_stk_reset, which frees `stk->packet`. This function keeps the block and frees it after
    // the last use.
    stk->packet = nullptr;
    reassembly_clear(stk);
    packet_complete(stk, packet, plen);
    free_block(packet);
}

// ---- Senders ----

void obex_send_connect_request(ObxSvrSTK* stk) {
    trace(kTraceSendConnectReq);
    if (!stk || !kmf_of(stk)) return;
    send_connect_packet(stk, 0x80);
    // From here on the next packet is read with the Connect fields. The set is reset after
    // sending, which empties it for the headers of the response.
    kmf_of(stk)->procedure = OBEX_PROC_CONNECT_SENT;
    set_reset(stk);
}

// Expects the full response code, top bit included, in the header set's `code`. With folder
// browsing, Who and the Connection Id are filled in from this side; a session id of 0 yields no
// Connection Id header, as put_u32 leaves out zeros.
void obex_send_connect_response(ObxSvrSTK* stk) {
    trace(kTraceSendConnectResp);
    ObexHeaderSet* s = stk ? set_of(stk) : nullptr;
    if (!s) return;
    if (stk->folder_browsing) {
        replace(s->who, obex_bytes_new(obex_folder_browsing_uuid, 16));
        const ObexSession* session = obex_session_of(kmf_of(stk));
        s->connection_id = session ? session->id : 0;
    }
    send_connect_packet(stk, s->code);
}

void obex_send_disconnect(ObxSvrSTK* stk) {
    trace(kTraceSendDisconnect);
    ObexHeaderSet* s = stk ? set_of(stk) : nullptr;
    if (!s) return;
    Writer w{};
    if (packet_begin(stk, w, 0x81)) {
        put_header(w, s, 0x05);
        packet_send(stk, w);
    }
    set_reset(stk);
    // Set even when no packet could be built. In this procedure anything but a response, a
    // Disconnect or an Abort is ignored.
    kmf_of(stk)->procedure = OBEX_PROC_DISCONNECT_SENT;
}

void obex_send_disconnect_response(ObxSvrSTK* stk) {
    trace(kTraceSendDisconnectResp);
    ObexHeaderSet* s = stk ? set_of(stk) : nullptr;
    if (!s) return;
    Writer w{};
    if (packet_begin(stk, w, s->code)) {
        put_header(w, s, 0x05);
        packet_send(stk, w);
    }
    set_reset(stk);
    kmf_of(stk)->procedure = OBEX_PROC_NONE;
}

// Stage 0 prepares the offset and sends nothing, 1 sends the headers, 2 one slice of the body, 3
// the empty End of Body with the final bit. Stages 2 and 3 also set the procedure, by which
// dispatch chooses the next step; stage 1 leaves it alone.
void obex_send_put(ObxSvrSTK* stk, std::uint8_t stage) {
    trace(kTraceSendPut);
    ObxSvrKMF* kmf = stk ? kmf_of(stk) : nullptr;
    if (!kmf || !kmf->headers) return;
    Writer w{};
    switch (stage) {
    case 0:
        if (stk->max_packet > kDefaultMaxPacket) stk->max_packet = kDefaultMaxPacket;
        if (stk->max_packet > 6) kmf->body_offset = 2;
        return;
    case 1:
        if (packet_begin(stk, w, 0x02)) {
            put_headers(w, kmf->headers, kRequestHeaders);
            packet_send(stk, w);
        }
        set_reset(stk);
        return;
    case 2: {
        kmf->procedure = OBEX_PROC_PUT_BODY;
        if (!packet_begin(stk, w, 0x02)) return;
        const std::uint32_t left = body_left(kmf);
        // Six bytes are taken by the packet's and the Body header's three bytes each. With a limit
        // of 1024 a body of 2500 bytes goes out as 1018, 1018 and 464, the offset moving from 2 to
        // 1020 to 2038.
        const std::uint32_t room = w.cap - 6;
        const std::uint32_t n = left > room ? room : left;
        w.u8(0x48);
        w.u16(static_cast<std::uint16_t>(n + 3));
        if (n) w.bytes(body_at(kmf), n);
        packet_send(stk, w);
        if (left > room) {
            kmf->body_offset = static_cast<std::uint16_t>((kmf->body_offset < 2 ? 2 : kmf->body_offset) + n);
        } else {
            // With the last slice the body is freed, so the next response finds none and dispatch
            // goes on to the final stage or reports to the user.
            body_free(kmf);
            kmf->body_offset = 2;
        }
        return;
    }
    case 3:
        if (packet_begin(stk, w, 0x82)) {
            w.u8(0x49);
            w.u16(3);
            packet_send(stk, w);
        }
        kmf->procedure = OBEX_PROC_PUT_FINAL;
        return;
    default:
        return;
    }
}

// Sends one packet per call, as the peer asks for them. Offset 0 means that the response headers
// have not gone out yet. With `final` set, room for 249 bytes and a body of 300, the peer gets the
// headers, then 249 bytes with Continue, then 51 with OK.
void obex_send_get_response(ObxSvrSTK* stk) {
    trace(kTraceSendGetResp);
    ObxSvrKMF* kmf = stk ? kmf_of(stk) : nullptr;
    if (!kmf || !kmf->headers) return;
    ObexHeaderSet* s = kmf->headers;
    Writer w{};
    if (kmf->body_offset == 0) {
        // The Name still holds the peer's request, resolved to a full path; it is removed so that
        // the response does not return it.
        replace(s->name, nullptr);
        if (packet_begin(stk, w, OBEX_RSP_CONTINUE)) {
            put_headers(w, s, kResponseHeaders);
            packet_send(stk, w);
        }
        kmf->procedure = OBEX_PROC_SERVER_GET;
        kmf->body_offset = 2;
        return;
    }
    if (!packet_begin(stk, w, OBEX_RSP_CONTINUE)) return;
    const std::uint32_t a = body_left(kmf);
    const std::uint32_t room = w.cap - 6;
    if (a > room) {
        w.u8(0x48);
        w.u16(static_cast<std::uint16_t>(room + 3));
        w.bytes(body_at(kmf), room);
        packet_send(stk, w);
        kmf->body_offset = static_cast<std::uint16_t>(kmf->body_offset + room);
        return;
    }
    if (kmf->final == 1) {
        // The packet was begun with Continue; only now is it known that the rest of the body fits,
        // so the code is changed in place and the slice goes out as End of Body.
        w.p[0] = OBEX_RSP_OK;
        w.u8(0x49);
        w.u16(static_cast<std::uint16_t>(a + 3));
        if (a) w.bytes(body_at(kmf), a);
        packet_send(stk, w);
        kmf->procedure = OBEX_PROC_CONNECTED;
        set_reset(stk);
        kmf->body_offset = 0;
        ooc_send(&kmf->machines[OBEX_SM_KMF_STATE], OBEX_EV_OPERATION_END, 1, 0, 0);
        return;
    }
    // The body is used up but the user has not marked it as the last. The reset removes it, so the
    // peer's next final Get makes dispatch ask the machine for more.
    w.u8(0x48);
    w.u16(static_cast<std::uint16_t>(a + 3));
    if (a) w.bytes(body_at(kmf), a);
    packet_send(stk, w);
    set_reset(stk);
    // The user's next data starts a body of its own.
    kmf->body_offset = 2;
}

void obex_send_abort(ObxSvrSTK* stk) {
    trace(kTraceSendAbort);
    ObexHeaderSet* s = stk ? set_of(stk) : nullptr;
    if (!s) return;
    Writer w{};
    if (packet_begin(stk, w, 0xFF)) {
        put_headers(w, s, kRequestHeaders);
        packet_send(stk, w);
    }
    set_reset(stk);
}

// Adds whatever the header set holds at this moment. Callers that want to refuse a request without
// returning its headers must reset the set first.
void obex_send_response(ObxSvrSTK* stk, std::uint8_t code) {
    trace(kTraceSendResponse);
    if (!stk || !stk->instance) return;
    Writer w{};
    if (!packet_begin(stk, w, code)) return;
    put_headers(w, set_of(stk), kResponseHeaders);
    packet_send(stk, w);
}

// ---- Name resolution ----

std::uint8_t obex_resolve_name(ObxSvrSTK* stk) {
    trace(kTraceResolve);
    ObxSvrKMF* kmf = stk ? kmf_of(stk) : nullptr;
    if (!kmf || !kmf->headers) return 2;
    ObexHeaderSet* s = kmf->headers;
    const bool fb = stk->folder_browsing != 0;
    const bool setpath = stk->last_class == 5;
    const bool back = fb && setpath && (s->flags & 1);
    const bool listing = fb && stk->last_class == 131 && type_is_listing(s->type);
    if (s->name) {
        // A Name header of length 3 has a unit count of 0 and ends here; one of length 5 holding
        // two zero bytes has a count of 1 and is handled by the next test. For SetPath the empty
        // Name means the root, for other requests the current folder.
        if (s->name[0] == 0) {  // the empty Name header
            if (fb) replace(s->name, setpath ? obex_path_detail::root_new() : text_copy(kmf->folder));
            return 4;
        }
        if (text_length(s->name) == 0) {  // only the terminating zero
            if (listing) {
                replace(s->name, text_copy(kmf->folder));
                return 4;
            }
            return 3;
        }
        switch (obex_path_set(&s->name, kmf->folder, back ? 1 : 0)) {
        case 0: return 1;
        case 2: return OBEX_NAME_REFUSED;
        default: return 3;
        }
    }
    // A SetPath with the back flag needs no Name: the path is made from the current folder alone.
    // Any outcome but a refusal is reported as 2, and the caller looks at the Name and flags
    // itself.
    if (back) {
        if (obex_path_set(&s->name, kmf->folder, 1) == 2) return OBEX_NAME_REFUSED;
    } else if (listing) {
        s->name = text_copy(kmf->folder);
        return 4;
    }
    return 2;
}
