#include "sckt_messages.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "coding.h"
#include "host/byte_reader.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

constexpr std::size_t kRef = sizeof(void*);

std::uint8_t* NewMessage(std::uint8_t id, std::size_t size, std::uint8_t tid) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!m) return nullptr;
    std::memset(m, 0, size);
    m[0] = tid;
    m[1] = id;
    return m;
}

void Put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
    Put16(at, static_cast<std::uint16_t>(v >> 16));
    Put16(at + 2, static_cast<std::uint16_t>(v));
}

void PutAddress(std::uint8_t* at, const ScktAddress& a) {
    at[0] = a.family;
    at[1] = a.length;
    Put16(at + 2, a.port);
    std::memcpy(at + 4, a.address, sizeof a.address);
}

void GetAddress(host::ByteReader& in, std::size_t at, ScktAddress* a) {
    a->family = in.u8(at);
    a->length = in.u8(at + 1);
    a->port = in.be16(at + 2);
    if (in.has(at + 4, sizeof a->address)) std::memcpy(a->address, in.bytes().data() + at + 4, sizeof a->address);
    else in.u8(at + SCKT_ADDRESS_BYTES);  // marks the reader failed
}

ScktUnpack Done(const host::ByteReader& in) { return in.ok() ? SCKT_UNPACK_OK : SCKT_UNPACK_SHORT; }

template <class T>
T* NewRecord(std::size_t size = sizeof(T)) {
    void* r = os_block_alloc(static_cast<std::uint32_t>(size));
    if (r) std::memset(r, 0, size);
    return static_cast<T*>(r);
}

// ---- Data messages: where the fields sit ----

struct DataLayout {
    std::size_t header;  // offset of the data field
    bool ok;
};

DataLayout LayoutOf(std::uint8_t id) {
    switch (id) {
        case SCKT_SEND_REQ:
        case SCKT_RECV_RESP: return {8, true};
        case SCKT_SEND_RESP:
        case SCKT_SENDTO_RESP: return {12, true};
        case SCKT_SENDTO_REQ: return {28, true};
        case SCKT_RECVFROM_RESP: return {32, true};
        default: return {0, false};
    }
}

bool IsAnswer(std::uint8_t id) { return id == SCKT_SEND_RESP || id == SCKT_SENDTO_RESP; }

// ---- Link messages: where the sub-blocks start ----

std::size_t LinkHeader(std::uint8_t id) {
    switch (id) {
        case SCKT_OPENNWKLINK_REQ:
        case SCKT_OPENNWKLINK_RESP: return 8;
        case SCKT_NETWORKSTATUS_IND: return 12;
        case SCKT_PPP_AUTHENTICATION_REQ: return 4;
        default: return 0;
    }
}

unsigned LinkCount(std::uint8_t id, const ScktLinkMsg& r) {
    return id == SCKT_OPENNWKLINK_REQ || id == SCKT_NETWORKSTATUS_IND ? unsigned{r.count_a} + r.count_b
                                                                       : r.count_a;
}

// The two 16-bit fields of a PPP parameter sub-block between wire order and
// host order; every other sub-block stays as it is.
void PppParameters(std::uint8_t* sub, std::size_t length, unsigned count_a, bool to_host) {
    std::size_t at = 0;
    for (unsigned i = 0; i < count_a && at + 2 <= length; ++i) {
        const std::uint8_t len = sub[at + 1];
        if (len < 2 || at + len > length) return;
        if (sub[at] == SCKT_SB_PPP_PARAMETERS && len >= 8) {
            for (std::uint8_t* f : {sub + at + 4, sub + at + 6}) {
                std::uint16_t v;
                if (to_host) {
                    v = static_cast<std::uint16_t>(f[0] << 8 | f[1]);
                    std::memcpy(f, &v, 2);
                } else {
                    std::memcpy(&v, f, 2);
                    Put16(f, v);
                }
            }
        }
        at += len;
    }
}

}  // namespace

// ---- Fixed layouts ----

std::uint8_t* sckt_socket_req_pack(std::uint8_t id, const ScktSocketReq* r) {
    std::uint8_t* m = NewMessage(id, 6, r->tid);
    if (!m) return nullptr;
    m[2] = r->family;
    m[3] = r->type;
    m[4] = r->protocol;
    m[5] = r->link;
    return m;
}

ScktUnpack sckt_socket_req_unpack(const std::uint8_t* p, std::size_t n, ScktSocketReq* r) {
    host::ByteReader in(p, n);
    *r = {in.u8(0), in.u8(2), in.u8(3), in.u8(4), in.u8(5)};
    return Done(in);
}

std::uint8_t* sckt_status_resp_pack(std::uint8_t id, const ScktStatusResp* r) {
    const bool short_form = id == SCKT_CLOSENWKLINK_RESP;
    std::uint8_t* m = NewMessage(id, short_form ? 3 : 4, r->tid);
    if (!m) return nullptr;
    m[2] = r->status;
    if (!short_form) m[3] = r->object;
    return m;
}

ScktUnpack sckt_status_resp_unpack(const std::uint8_t* p, std::size_t n, ScktStatusResp* r) {
    host::ByteReader in(p, n);
    const bool short_form = in.u8(1) == SCKT_CLOSENWKLINK_RESP;
    *r = {in.u8(0), in.u8(2), short_form ? std::uint8_t{0} : in.u8(3)};
    return Done(in);
}

std::uint8_t* sckt_object_msg_pack(std::uint8_t id, const ScktObjectMsg* r) {
    std::uint8_t* m = NewMessage(id, id == SCKT_PPP_AUTHENTICATION_NTF ? 4 : 3, r->tid);
    if (m) m[2] = r->object;
    return m;
}

ScktUnpack sckt_object_msg_unpack(const std::uint8_t* p, std::size_t n, ScktObjectMsg* r) {
    host::ByteReader in(p, n);
    *r = {in.u8(0), in.u8(2)};
    if (in.u8(1) == SCKT_PPP_AUTHENTICATION_NTF) in.u8(3);
    return Done(in);
}

std::uint8_t* sckt_address_msg_pack(std::uint8_t id, const ScktAddressMsg* r) {
    std::uint8_t* m = NewMessage(id, 24, r->tid);
    if (!m) return nullptr;
    m[2] = r->socket;
    if (id == SCKT_GETSOCKNAME_RESP) m[3] = r->status;
    PutAddress(m + 4, r->address);
    return m;
}

ScktUnpack sckt_address_msg_unpack(const std::uint8_t* p, std::size_t n, ScktAddressMsg* r) {
    host::ByteReader in(p, n);
    r->tid = in.u8(0);
    r->socket = in.u8(2);
    r->status = in.u8(1) == SCKT_GETSOCKNAME_RESP ? in.u8(3) : 0;
    GetAddress(in, 4, &r->address);
    return Done(in);
}

std::uint8_t* sckt_recv_req_pack(std::uint8_t id, const ScktRecvReq* r) {
    std::uint8_t* m = NewMessage(id, 8, r->tid);
    if (!m) return nullptr;
    m[2] = r->socket;
    m[3] = r->flags;
    std::memcpy(m + 4, &r->value1, 2);
    std::memcpy(m + 6, &r->value2, 2);
    return m;
}

ScktUnpack sckt_recv_req_unpack(const std::uint8_t* p, std::size_t n, ScktRecvReq* r) {
    host::ByteReader in(p, n);
    *r = {in.u8(0), in.u8(2), in.u8(3), 0, 0};
    if (!in.has(4, 4)) return SCKT_UNPACK_SHORT;
    std::memcpy(&r->value1, p + 4, 2);
    std::memcpy(&r->value2, p + 6, 2);
    return Done(in);
}

std::uint8_t* sckt_getsockopt_req_pack(std::uint8_t id, const ScktSockOpt* r) {
    std::uint8_t* m = NewMessage(id, 8, r->tid);
    if (!m) return nullptr;
    m[2] = r->socket;
    Put16(m + 4, r->level);
    Put16(m + 6, r->name);
    return m;
}

ScktUnpack sckt_getsockopt_req_unpack(const std::uint8_t* p, std::size_t n, ScktSockOpt* r) {
    host::ByteReader in(p, n);
    *r = {in.u8(0), in.u8(2), 0, in.be16(4), in.be16(6), 0};
    return Done(in);
}

// ---- Data messages ----

std::size_t sckt_data_msg_size(std::uint8_t id, std::uint8_t flags, std::uint16_t length,
                               std::uint16_t echo_length) {
    const DataLayout l = LayoutOf(id);
    const bool ref = flags & SCKT_FLAG_REFERENCE;
    if (IsAnswer(id)) {
        if (!(flags & SCKT_FLAG_ECHO)) return 16;
        if (!ref) return l.header + echo_length;
        return echo_length ? l.header + kRef : 16;
    }
    return l.header + (ref ? kRef : length);
}

std::uint8_t* sckt_data_msg_pack(std::uint8_t id, const ScktDataMsg* r) {
    const DataLayout l = LayoutOf(id);
    if (!l.ok) return nullptr;
    const std::size_t size = sckt_data_msg_size(id, r->flags, r->length, r->echo_length);
    std::uint8_t* m = NewMessage(id, size, r->tid);
    if (!m) return nullptr;
    switch (id) {
        case SCKT_SEND_REQ:
            m[2] = r->socket;
            m[3] = r->flags;
            Put16(m + 6, r->length);
            break;
        case SCKT_SENDTO_REQ:
            m[2] = r->socket;
            m[3] = r->flags;
            PutAddress(m + 4, r->address);
            Put16(m + 26, r->length);
            break;
        case SCKT_SEND_RESP:
        case SCKT_SENDTO_RESP:
            m[2] = r->status;
            m[3] = r->flags;
            m[4] = r->socket;
            Put16(m + 8, r->length);
            Put16(m + 10, r->echo_length);
            break;
        case SCKT_RECV_RESP:
            m[2] = r->socket;
            m[3] = r->status;
            m[4] = r->flags;
            Put16(m + 6, r->length);
            break;
        default:  // SCKT_RECVFROM_RESP
            m[2] = r->status;
            m[3] = r->flags;
            PutAddress(m + 4, r->address);
            m[24] = r->socket;
            Put16(m + 26, r->length);
            m[28] = r->link;
            break;
    }
    const std::size_t room = size - l.header;
    if (room == 0) return m;
    if (r->flags & SCKT_FLAG_REFERENCE) {
        std::memcpy(m + l.header, &r->data, kRef);
    } else if (r->data) {
        std::memcpy(m + l.header, r->data, room);
    }
    return m;
}

ScktUnpack sckt_data_msg_unpack(const std::uint8_t* p, std::size_t n, ScktDataMsg* r) {
    host::ByteReader in(p, n);
    *r = ScktDataMsg{};
    r->tid = in.u8(0);
    const std::uint8_t id = in.u8(1);
    const DataLayout l = LayoutOf(id);
    if (!in.ok() || !l.ok || !in.has(0, l.header)) return SCKT_UNPACK_SHORT;
    std::size_t bytes = 0;  // inline bytes that follow the header
    bool present = true;    // whether a data field is there at all
    switch (id) {
        case SCKT_SEND_REQ:
            r->socket = in.u8(2);
            r->flags = in.u8(3);
            r->length = in.be16(6);
            bytes = r->length;
            break;
        case SCKT_SENDTO_REQ:
            r->socket = in.u8(2);
            r->flags = in.u8(3);
            GetAddress(in, 4, &r->address);
            r->length = in.be16(26);
            bytes = r->length;
            break;
        case SCKT_SEND_RESP:
        case SCKT_SENDTO_RESP:
            r->status = in.u8(2);
            r->flags = in.u8(3);
            r->socket = in.u8(4);
            r->length = in.be16(8);
            r->echo_length = in.be16(10);
            present = (r->flags & SCKT_FLAG_ECHO) && r->echo_length;
            bytes = r->echo_length;
            break;
        case SCKT_RECV_RESP:
            r->socket = in.u8(2);
            r->status = in.u8(3);
            r->flags = in.u8(4);
            r->length = in.be16(6);
            present = r->length != 0;
            bytes = r->length;
            break;
        default:  // SCKT_RECVFROM_RESP
            r->status = in.u8(2);
            r->flags = in.u8(3);
            GetAddress(in, 4, &r->address);
            r->socket = in.u8(24);
            r->length = in.be16(26);
            r->link = in.u8(28);
            present = r->length != 0;
            bytes = r->length;
            break;
    }
    if (!in.ok() || n < sckt_data_msg_size(id, r->flags, r->length, r->echo_length)) return SCKT_UNPACK_SHORT;
    const bool ref = r->flags & SCKT_FLAG_REFERENCE;
    if (ref && (id == SCKT_SEND_REQ || id == SCKT_SENDTO_REQ)) present = true;
    if (!present) return SCKT_UNPACK_OK;
    if (ref) {
        if (!in.has(l.header, kRef)) return SCKT_UNPACK_SHORT;
        std::memcpy(&r->data, p + l.header, kRef);
        return SCKT_UNPACK_OK;
    }
    if (!in.has(l.header, bytes)) return SCKT_UNPACK_SHORT;
    if (bytes) {
        r->data = os_block_alloc_no_wait(static_cast<std::uint32_t>(bytes));
        if (r->data) std::memcpy(r->data, p + l.header, bytes);
    }
    return SCKT_UNPACK_OK;
}

// ---- Allocated records ----

std::uint8_t* sckt_setsockopt_req_pack(std::uint8_t id, const ScktSockOpt* r) {
    std::uint8_t* m = NewMessage(id, 12, r->tid);
    if (!m) return nullptr;
    Put16(m + 2, r->level);
    Put16(m + 4, r->name);
    m[6] = r->socket;
    Put32(m + 8, r->value);
    return m;
}

ScktUnpack sckt_setsockopt_req_unpack(const std::uint8_t* p, std::size_t n, ScktSockOpt** out) {
    *out = nullptr;
    host::ByteReader in(p, n);
    const ScktSockOpt r{in.u8(0), in.u8(6), 0, in.be16(2), in.be16(4), in.be32(8)};
    if (!in.ok()) return SCKT_UNPACK_SHORT;
    *out = NewRecord<ScktSockOpt>();
    if (!*out) return SCKT_UNPACK_NO_MEMORY;
    **out = r;
    return SCKT_UNPACK_OK;
}

std::uint8_t* sckt_getsockopt_resp_pack(std::uint8_t id, const ScktSockOpt* r) {
    std::uint8_t* m = NewMessage(id, 12, r->tid);
    if (!m) return nullptr;
    m[2] = r->socket;
    m[3] = r->status;
    Put16(m + 4, r->level);
    Put16(m + 6, r->name);
    Put32(m + 8, r->value);
    return m;
}

ScktUnpack sckt_getsockopt_resp_unpack(const std::uint8_t* p, std::size_t n, ScktSockOpt** out) {
    *out = nullptr;
    host::ByteReader in(p, n);
    const ScktSockOpt r{in.u8(0), in.u8(2), in.u8(3), in.be16(4), in.be16(6), in.be32(8)};
    if (!in.ok()) return SCKT_UNPACK_SHORT;
    *out = NewRecord<ScktSockOpt>();
    if (!*out) return SCKT_UNPACK_NO_MEMORY;
    **out = r;
    return SCKT_UNPACK_OK;
}

std::uint8_t* sckt_closenwklink_req_pack(std::uint8_t id, const ScktCloseLinkReq* r) {
    std::uint8_t* m = NewMessage(id, 6, r->tid);
    if (!m) return nullptr;
    m[2] = r->link;
    std::memcpy(m + 3, r->extra, 3);
    return m;
}

ScktUnpack sckt_closenwklink_req_unpack(const std::uint8_t* p, std::size_t n, ScktCloseLinkReq** out) {
    *out = nullptr;
    host::ByteReader in(p, n);
    const ScktCloseLinkReq r{in.u8(0), in.u8(2), {in.u8(3), in.u8(4), in.u8(5)}};
    if (!in.ok()) return SCKT_UNPACK_SHORT;
    *out = NewRecord<ScktCloseLinkReq>();
    if (!*out) return SCKT_UNPACK_NO_MEMORY;
    **out = r;
    return SCKT_UNPACK_OK;
}

ScktLinkMsg* sckt_link_msg_new(std::uint16_t sub_length) {
    return NewRecord<ScktLinkMsg>(offsetof(ScktLinkMsg, sub) + sub_length + 1);
}

std::uint8_t* sckt_link_msg_pack(std::uint8_t id, const ScktLinkMsg* r) {
    const std::size_t header = LinkHeader(id);
    if (!header) return nullptr;
    std::uint8_t* m = NewMessage(id, header + r->sub_length, r->tid);
    if (!m) return nullptr;
    switch (id) {
        case SCKT_OPENNWKLINK_REQ:
            m[2] = r->bearer;
            m[3] = r->count_a;
            m[4] = r->count_b;
            m[7] = r->context;
            break;
        case SCKT_OPENNWKLINK_RESP:
            m[2] = r->status;
            m[3] = r->link;
            m[4] = r->marker;
            m[7] = r->count_a;
            break;
        case SCKT_NETWORKSTATUS_IND:
            m[2] = r->bearer;
            m[3] = r->status;
            m[5] = r->link;
            m[6] = r->count_a;
            m[7] = r->count_b;
            m[8] = r->link_copy;
            m[9] = r->marker;
            m[10] = r->protocol;
            m[11] = r->context;
            break;
        default:  // SCKT_PPP_AUTHENTICATION_REQ
            m[2] = r->link;
            m[3] = r->count_a;
            break;
    }
    std::memcpy(m + header, r->sub, r->sub_length);
    if (id == SCKT_OPENNWKLINK_REQ || id == SCKT_NETWORKSTATUS_IND) {
        PppParameters(m + header, r->sub_length, r->count_a, false);
    }
    return m;
}

ScktUnpack sckt_link_msg_unpack(std::uint8_t id, const std::uint8_t* p, std::size_t n, ScktLinkMsg** out) {
    *out = nullptr;
    const std::size_t header = LinkHeader(id);
    host::ByteReader in(p, n);
    if (!header || !in.has(0, header)) return SCKT_UNPACK_SHORT;
    ScktLinkMsg r{};
    r.tid = in.u8(0);
    switch (id) {
        case SCKT_OPENNWKLINK_REQ:
            r.bearer = in.u8(2);
            r.count_a = in.u8(3);
            r.count_b = in.u8(4);
            r.context = in.u8(7);
            break;
        case SCKT_OPENNWKLINK_RESP:
            r.status = in.u8(2);
            r.link = in.u8(3);
            r.marker = in.u8(4);
            r.count_a = in.u8(7);
            break;
        case SCKT_NETWORKSTATUS_IND:
            r.bearer = in.u8(2);
            r.status = in.u8(3);
            r.link = in.u8(5);
            r.count_a = in.u8(6);
            r.count_b = in.u8(7);
            r.link_copy = in.u8(8);
            r.marker = in.u8(9);
            r.protocol = in.u8(10);
            r.context = in.u8(11);
            break;
        default:  // SCKT_PPP_AUTHENTICATION_REQ
            r.link = in.u8(2);
            r.count_a = in.u8(3);
            break;
    }
    // Every announced sub-block lies whole inside the payload.
    std::size_t at = header;
    for (unsigned i = 0, count = LinkCount(id, r); i < count; ++i) {
        const std::uint8_t len = in.u8(at + 1);
        if (!in.ok() || len < 2 || !in.has(at, len)) return SCKT_UNPACK_SHORT;
        at += len;
    }
    r.sub_length = static_cast<std::uint16_t>(at - header);
    ScktLinkMsg* rec = sckt_link_msg_new(r.sub_length);
    if (!rec) return SCKT_UNPACK_NO_MEMORY;
    std::memcpy(rec, &r, offsetof(ScktLinkMsg, sub));
    std::memcpy(rec->sub, p + header, r.sub_length);
    if (id == SCKT_OPENNWKLINK_REQ || id == SCKT_NETWORKSTATUS_IND) {
        PppParameters(rec->sub, rec->sub_length, rec->count_a, true);
    }
    *out = rec;
    return SCKT_UNPACK_OK;
}

bool sckt_link_request_read(const ScktLinkMsg* r, ScktLinkRequest* out) {
    *out = ScktLinkRequest{};
    for (std::size_t at = 0; at + 2 <= r->sub_length;) {
        const std::uint8_t* sb = r->sub + at;
        const std::uint8_t len = sb[1];
        if (len < 2 || at + len > r->sub_length) return false;
        const std::uint8_t* c = sb + 2;
        const std::size_t content = len - 2u;
        switch (sb[0]) {
            case SCKT_SB_PHONE_NUMBER: {
                // A length octet, the type and the semi-octets it counts.
                if (content < 1 || content < 1u + c[0]) return false;
                char text[CODE_NUMBER_MAX_DIGITS + 2];
                const char* end = code_bcd_to_number(text, c);
                out->ident_length = static_cast<std::uint8_t>(end - text);
                std::memcpy(out->ident, text, out->ident_length);
                break;
            }
            case SCKT_SB_PDP_PARAMETERS:
                if (content < 1 || content < 1u + c[0]) return false;
                out->ident_length = c[0];
                std::memcpy(out->ident, c + 1, c[0]);
                break;
            case SCKT_SB_PPP_AUTH:
                if (content < 1) return false;
                out->prompt = c[0] >= 0x80 && c[0] <= 0x83;
                break;
            case SCKT_SB_BCS_CLIENT_INFO:
                if (content < 1) return false;
                out->bcs = true;
                out->bcs_app = c[0];
                break;
            default: break;
        }
        at += len;
    }
    return true;
}

// ---- Name lookup ----

std::uint8_t* sckt_gethostbyname_req_pack(std::uint8_t id, const ScktHostReq* r) {
    const std::size_t length = r->name ? std::strlen(r->name) : 0;
    std::uint8_t* m = NewMessage(id, 3 + length + 1, r->tid);
    if (!m) return nullptr;
    m[2] = r->link;
    if (length) std::memcpy(m + 3, r->name, length);
    return m;
}

ScktUnpack sckt_gethostbyname_req_unpack(const std::uint8_t* p, std::size_t n, ScktHostReq** out) {
    *out = nullptr;
    if (n < 4) return SCKT_UNPACK_SHORT;
    const void* end = std::memchr(p + 3, 0, n - 3);
    if (!end) return SCKT_UNPACK_SHORT;
    const std::size_t length = static_cast<const std::uint8_t*>(end) - (p + 3);
    auto* r = NewRecord<ScktHostReq>();
    if (!r) return SCKT_UNPACK_NO_MEMORY;
    r->tid = p[0];
    r->link = p[2];
    if (length) {
        r->name = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(length + 1)));
        if (!r->name) {
            os_block_dealloc(r);
            return SCKT_UNPACK_NO_MEMORY;
        }
        std::memcpy(r->name, p + 3, length + 1);
    }
    *out = r;
    return SCKT_UNPACK_OK;
}

void sckt_gethostbyname_req_free(ScktHostReq* r) {
    if (!r) return;
    os_block_dealloc(r->name);
    os_block_dealloc(r);
}

ScktHostEntry* sckt_host_entry_new(std::uint8_t address_length, const std::uint8_t* const* addresses,
                                   const char* const* aliases, const char* name) {
    std::size_t n_addresses = 0, n_aliases = 0, text = (name ? std::strlen(name) : 0) + 1;
    for (; addresses && addresses[n_addresses]; ++n_addresses) {
    }
    for (; aliases && aliases[n_aliases]; ++n_aliases) text += std::strlen(aliases[n_aliases]) + 1;
    const std::size_t lists = (n_addresses + 1 + n_aliases + 1) * sizeof(void*);
    const std::size_t size = sizeof(ScktHostEntry) + lists + n_addresses * address_length + text;
    auto* e = NewRecord<ScktHostEntry>(size);
    if (!e) return nullptr;
    auto* base = reinterpret_cast<std::uint8_t*>(e + 1);
    e->addresses = reinterpret_cast<std::uint8_t**>(base);
    e->aliases = reinterpret_cast<char**>(base + (n_addresses + 1) * sizeof(void*));
    std::uint8_t* data = base + lists;
    e->address_length = address_length;
    for (std::size_t i = 0; i < n_addresses; ++i, data += address_length) {
        std::memcpy(data, addresses[i], address_length);
        e->addresses[i] = data;
    }
    auto* chars = reinterpret_cast<char*>(data);
    for (std::size_t i = 0; i < n_aliases; ++i) {
        const std::size_t len = std::strlen(aliases[i]) + 1;
        std::memcpy(chars, aliases[i], len);
        e->aliases[i] = chars;
        chars += len;
    }
    if (name) std::memcpy(chars, name, std::strlen(name) + 1);
    e->name = chars;
    return e;
}

std::uint8_t* sckt_gethostbyname_resp_pack(std::uint8_t id, const ScktHostEntry* r) {
    const std::size_t l = r->address_length;
    std::size_t size = 5 + l + 1 + 1;
    for (std::size_t i = 0; r->addresses && r->addresses[i]; ++i) size += l;
    for (std::size_t i = 0; r->aliases && r->aliases[i]; ++i) size += std::strlen(r->aliases[i]) + 1;
    if (r->name) size += std::strlen(r->name);
    std::uint8_t* m = NewMessage(id, size, r->tid);
    if (!m) return nullptr;
    m[2] = r->status;
    m[3] = r->family;
    m[4] = r->address_length;
    std::uint8_t* at = m + 5;
    for (std::size_t i = 0; r->addresses && r->addresses[i]; ++i, at += l) std::memcpy(at, r->addresses[i], l);
    at += l;  // the entry of zero bytes
    for (std::size_t i = 0; r->aliases && r->aliases[i]; ++i) {
        const std::size_t len = std::strlen(r->aliases[i]) + 1;
        std::memcpy(at, r->aliases[i], len);
        at += len;
    }
    ++at;  // the end of the aliases
    if (r->name) std::memcpy(at, r->name, std::strlen(r->name));
    return m;
}

ScktUnpack sckt_gethostbyname_resp_unpack(const std::uint8_t* p, std::size_t n, ScktHostEntry** out) {
    *out = nullptr;
    host::ByteReader in(p, n);
    const std::uint8_t tid = in.u8(0), status = in.u8(2), family = in.u8(3), l = in.u8(4);
    if (!in.ok()) return SCKT_UNPACK_SHORT;
    std::vector<const std::uint8_t*> addresses;
    std::size_t at = 5;
    for (;;) {
        if (!in.has(at, l)) return SCKT_UNPACK_SHORT;
        bool zero = true;
        for (std::size_t i = 0; i < l; ++i) zero = zero && p[at + i] == 0;
        at += l;
        if (zero) break;
        addresses.push_back(p + at - l);
    }
    // Texts: the aliases up to an empty one, then the name.
    std::vector<std::string> texts;
    for (bool name = false; !name;) {
        if (at >= n) return SCKT_UNPACK_SHORT;
        const void* end = std::memchr(p + at, 0, n - at);
        if (!end) return SCKT_UNPACK_SHORT;
        const std::size_t len = static_cast<const std::uint8_t*>(end) - (p + at);
        name = !texts.empty() && texts.back().empty();
        if (name) texts.pop_back();
        texts.emplace_back(reinterpret_cast<const char*>(p + at), len);
        at += len + 1;
    }
    std::vector<const char*> aliases;
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) aliases.push_back(texts[i].c_str());
    addresses.push_back(nullptr);
    aliases.push_back(nullptr);
    ScktHostEntry* e = sckt_host_entry_new(l, addresses.data(), aliases.data(), texts.back().c_str());
    if (!e) return SCKT_UNPACK_NO_MEMORY;
    e->tid = tid;
    e->status = status;
    e->family = family;
    *out = e;
    return SCKT_UNPACK_OK;
}
