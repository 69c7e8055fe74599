// The socket protocol (resource 0x2B): message ids, host-order records and
// the codec. A pack routine allocates a KMF message of the layout's exact
// size, writes the record in wire order (big-endian numbers; a data
// reference pointer-sized in host order) and returns the payload, or null
// without memory. An unpack routine reads only inside the received payload:
// a message it cannot read whole gives SCKT_UNPACK_SHORT and leaves nothing
// allocated. Routines of messages with data copy inline data into a block of
// their own (allocated without waiting); with flag 0x20 the reference is
// taken over as it is.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t SCKT_RESOURCE = 0x2B;

enum ScktMsgId : std::uint8_t {
    SCKT_BIND_REQ = 0,
    SCKT_BIND_RESP = 1,
    SCKT_CLOSE_REQ = 3,
    SCKT_CLOSE_RESP = 4,
    SCKT_CONNECT_REQ = 6,
    SCKT_CONNECT_RESP = 7,
    SCKT_GETSOCKNAME_REQ = 12,
    SCKT_GETSOCKNAME_RESP = 13,
    SCKT_GETSOCKOPT_REQ = 15,
    SCKT_GETSOCKOPT_RESP = 16,
    SCKT_PPP_AUTHENTICATION_REQ = 18,
    SCKT_PPP_AUTHENTICATION_RESP = 19,
    SCKT_PPP_AUTHENTICATION_NTF = 20,
    SCKT_RECV_REQ = 21,
    SCKT_RECV_RESP = 22,
    SCKT_SEND_REQ = 24,
    SCKT_SEND_RESP = 25,
    SCKT_SETSOCKOPT_REQ = 27,
    SCKT_SETSOCKOPT_RESP = 28,
    SCKT_SOCKET_REQ = 30,
    SCKT_SOCKET_RESP = 31,
    SCKT_SENDTO_REQ = 32,
    SCKT_SENDTO_RESP = 33,
    SCKT_RECVFROM_REQ = 34,
    SCKT_RECVFROM_RESP = 36,
    SCKT_OPENNWKLINK_REQ = 38,
    SCKT_OPENNWKLINK_RESP = 39,
    SCKT_CLOSENWKLINK_REQ = 40,
    SCKT_CLOSENWKLINK_RESP = 41,
    SCKT_NETWORKSTATUS_IND = 42,
    SCKT_LISTEN_REQ = 44,
    SCKT_GETHOSTBYNAME_REQ = 47,
    SCKT_GETHOSTBYNAME_RESP = 48,
    SCKT_CLOSENWKLINK_NTF = 80,
};

// Flags of the data messages.
constexpr std::uint8_t SCKT_FLAG_REFERENCE = 0x20;
constexpr std::uint8_t SCKT_FLAG_ECHO = 0x40;

constexpr std::uint8_t SCKT_AF_INET = 4;
constexpr std::uint8_t SCKT_AF_INET6 = 6;

// Link sub-block ids.
constexpr std::uint8_t SCKT_SB_PPP_AUTH = 17;
constexpr std::uint8_t SCKT_SB_PHONE_NUMBER = 32;
constexpr std::uint8_t SCKT_SB_PPP_PARAMETERS = 37;
constexpr std::uint8_t SCKT_SB_BCS_CLIENT_INFO = 43;
constexpr std::uint8_t SCKT_SB_BCS_CONTEXT = 44;
constexpr std::uint8_t SCKT_SB_PDP_PARAMETERS = 5;

enum ScktUnpack { SCKT_UNPACK_OK = 0, SCKT_UNPACK_SHORT, SCKT_UNPACK_NO_MEMORY };

// The address block (20 bytes on the wire); port in host order.
struct ScktAddress {
    std::uint8_t family;
    std::uint8_t length;
    std::uint16_t port;
    std::uint8_t address[16];
};
constexpr std::size_t SCKT_ADDRESS_BYTES = 20;

// SCKT_SOCKET_REQ.
struct ScktSocketReq {
    std::uint8_t tid, family, type, protocol, link;
};
// Four-byte answers {tid, id, status, object}: SCKT_SOCKET_RESP,
// SCKT_BIND_RESP, SCKT_CONNECT_RESP, SCKT_CLOSE_RESP, SCKT_SETSOCKOPT_RESP,
// SCKT_PPP_AUTHENTICATION_RESP (object: the socket or link id); and the
// three-byte SCKT_CLOSENWKLINK_RESP {tid, id, status}.
struct ScktStatusResp {
    std::uint8_t tid, status, object;
};
// Requests and notices that name one object: SCKT_CLOSE_REQ,
// SCKT_GETSOCKNAME_REQ, SCKT_CLOSENWKLINK_NTF (3 bytes) and
// SCKT_PPP_AUTHENTICATION_NTF (4 bytes).
struct ScktObjectMsg {
    std::uint8_t tid, object;
};
// SCKT_BIND_REQ, SCKT_CONNECT_REQ; SCKT_GETSOCKNAME_RESP (with status).
struct ScktAddressMsg {
    std::uint8_t tid, socket, status;
    ScktAddress address;
};
// SCKT_SETSOCKOPT_REQ, SCKT_GETSOCKOPT_REQ, SCKT_GETSOCKOPT_RESP.
struct ScktSockOpt {
    std::uint8_t tid, socket, status;
    std::uint16_t level, name;
    std::uint32_t value;
};
// SCKT_RECV_REQ, SCKT_RECVFROM_REQ.
struct ScktRecvReq {
    std::uint8_t tid, socket, flags;
    std::uint16_t value1, value2;
};
// The data messages: SCKT_SEND_REQ, SCKT_SENDTO_REQ, SCKT_SEND_RESP,
// SCKT_SENDTO_RESP (length: the length sent), SCKT_RECV_RESP,
// SCKT_RECVFROM_RESP. `data` is a phone memory block (or null for none).
struct ScktDataMsg {
    std::uint8_t tid, socket, status, flags, link;
    std::uint16_t length;
    std::uint16_t echo_length;
    ScktAddress address;
    void* data;
};
// SCKT_CLOSENWKLINK_REQ.
struct ScktCloseLinkReq {
    std::uint8_t tid, link, extra[3];
};
// The link messages with sub-blocks, each field used by the messages that
// carry it: SCKT_OPENNWKLINK_REQ (bearer, count_a, count_b, context),
// SCKT_OPENNWKLINK_RESP (status, link, marker, count_a),
// SCKT_NETWORKSTATUS_IND (bearer, status, link, count_a, count_b, link_copy,
// marker, protocol, context), SCKT_PPP_AUTHENTICATION_REQ (link, count_a).
// The sub-blocks follow the record, `sub_length` bytes; the two 16-bit
// fields of PPP parameter sub-blocks are in host order.
struct ScktLinkMsg {
    std::uint8_t tid, bearer, status, link, link_copy, count_a, count_b, marker, protocol, context;
    std::uint16_t sub_length;
    std::uint8_t sub[1];
};
// SCKT_GETHOSTBYNAME_REQ: the name is a block of its own, null for "".
struct ScktHostReq {
    std::uint8_t tid, link;
    char* name;
};
// SCKT_GETHOSTBYNAME_RESP: a host entry in one block; the lists end with
// a null entry.
struct ScktHostEntry {
    std::uint8_t tid, status, family, address_length;
    std::uint8_t** addresses;
    char** aliases;
    char* name;
};

// ---- Fixed layouts ----
std::uint8_t* sckt_socket_req_pack(std::uint8_t id, const ScktSocketReq* r);
ScktUnpack sckt_socket_req_unpack(const std::uint8_t* p, std::size_t n, ScktSocketReq* r);
// id: one of the four-byte answers or SCKT_CLOSENWKLINK_RESP.
std::uint8_t* sckt_status_resp_pack(std::uint8_t id, const ScktStatusResp* r);
ScktUnpack sckt_status_resp_unpack(const std::uint8_t* p, std::size_t n, ScktStatusResp* r);
std::uint8_t* sckt_object_msg_pack(std::uint8_t id, const ScktObjectMsg* r);
ScktUnpack sckt_object_msg_unpack(const std::uint8_t* p, std::size_t n, ScktObjectMsg* r);
std::uint8_t* sckt_address_msg_pack(std::uint8_t id, const ScktAddressMsg* r);
ScktUnpack sckt_address_msg_unpack(const std::uint8_t* p, std::size_t n, ScktAddressMsg* r);
std::uint8_t* sckt_recv_req_pack(std::uint8_t id, const ScktRecvReq* r);
ScktUnpack sckt_recv_req_unpack(const std::uint8_t* p, std::size_t n, ScktRecvReq* r);
std::uint8_t* sckt_getsockopt_req_pack(std::uint8_t id, const ScktSockOpt* r);
ScktUnpack sckt_getsockopt_req_unpack(const std::uint8_t* p, std::size_t n, ScktSockOpt* r);

// ---- Data messages ----
// The pack routines of requests and answers with data free nothing; the
// unpack routines hand the data over in `data`.
std::uint8_t* sckt_data_msg_pack(std::uint8_t id, const ScktDataMsg* r);
ScktUnpack sckt_data_msg_unpack(const std::uint8_t* p, std::size_t n, ScktDataMsg* r);
// The payload size of a data message with these fields.
std::size_t sckt_data_msg_size(std::uint8_t id, std::uint8_t flags, std::uint16_t length, std::uint16_t echo_length);

// ---- Records allocated by the unpack routine (the caller frees them) ----
std::uint8_t* sckt_setsockopt_req_pack(std::uint8_t id, const ScktSockOpt* r);
ScktUnpack sckt_setsockopt_req_unpack(const std::uint8_t* p, std::size_t n, ScktSockOpt** r);
std::uint8_t* sckt_getsockopt_resp_pack(std::uint8_t id, const ScktSockOpt* r);
ScktUnpack sckt_getsockopt_resp_unpack(const std::uint8_t* p, std::size_t n, ScktSockOpt** r);
std::uint8_t* sckt_closenwklink_req_pack(std::uint8_t id, const ScktCloseLinkReq* r);
ScktUnpack sckt_closenwklink_req_unpack(const std::uint8_t* p, std::size_t n, ScktCloseLinkReq** r);
// SCKT_OPENNWKLINK_REQ, SCKT_OPENNWKLINK_RESP, SCKT_NETWORKSTATUS_IND and
// SCKT_PPP_AUTHENTICATION_REQ by `id`. Unpacking checks every sub-block
// the counts announce: each lies whole inside the payload.
std::uint8_t* sckt_link_msg_pack(std::uint8_t id, const ScktLinkMsg* r);
ScktUnpack sckt_link_msg_unpack(std::uint8_t id, const std::uint8_t* p, std::size_t n, ScktLinkMsg** r);
// A link record with room for `sub_length` bytes of sub-blocks, zeroed.
ScktLinkMsg* sckt_link_msg_new(std::uint16_t sub_length);
// What the sub-blocks of a SCKT_OPENNWKLINK_REQ say: the link identifier
// (the phone number as text, or the APN bytes; the later wins), whether a
// PPP prompt is asked for, and the BCS client info.
struct ScktLinkRequest {
    std::uint8_t ident[256];
    std::uint8_t ident_length;
    bool prompt;
    bool bcs;
    std::uint8_t bcs_app;
};
// False when a sub-block it reads does not hold what its length octets say;
// sub-blocks of other ids are stepped over.
bool sckt_link_request_read(const ScktLinkMsg* r, ScktLinkRequest* out);

// The name must end inside the payload.
std::uint8_t* sckt_gethostbyname_req_pack(std::uint8_t id, const ScktHostReq* r);
ScktUnpack sckt_gethostbyname_req_unpack(const std::uint8_t* p, std::size_t n, ScktHostReq** r);
void sckt_gethostbyname_req_free(ScktHostReq* r);
std::uint8_t* sckt_gethostbyname_resp_pack(std::uint8_t id, const ScktHostEntry* r);
ScktUnpack sckt_gethostbyname_resp_unpack(const std::uint8_t* p, std::size_t n, ScktHostEntry** r);
// A host entry in one block: `count` addresses of `address_length` bytes,
// the aliases and the name copied in (null lists and name allowed).
ScktHostEntry* sckt_host_entry_new(std::uint8_t address_length, const std::uint8_t* const* addresses,
                                   const char* const* aliases, const char* name);

// The routines under the names of the messages they serve.
#define SCKT_CODEC_NAME(msg, base, rec)                                                                \
    inline std::uint8_t* sckt_##msg##_pack(std::uint8_t id, const rec* r) { return base##_pack(id, r); } \
    inline ScktUnpack sckt_##msg##_unpack(const std::uint8_t* p, std::size_t n, rec* r) {            \
        return base##_unpack(p, n, r);                                                                 \
    }
SCKT_CODEC_NAME(socket_resp, sckt_status_resp, ScktStatusResp)
SCKT_CODEC_NAME(bind_resp, sckt_status_resp, ScktStatusResp)
SCKT_CODEC_NAME(connect_resp, sckt_status_resp, ScktStatusResp)
SCKT_CODEC_NAME(close_resp, sckt_status_resp, ScktStatusResp)
SCKT_CODEC_NAME(setsockopt_resp, sckt_status_resp, ScktStatusResp)
SCKT_CODEC_NAME(ppp_authentication_resp, sckt_status_resp, ScktStatusResp)
SCKT_CODEC_NAME(closenwklink_resp, sckt_status_resp, ScktStatusResp)
SCKT_CODEC_NAME(close_req, sckt_object_msg, ScktObjectMsg)
SCKT_CODEC_NAME(getsockname_req, sckt_object_msg, ScktObjectMsg)
SCKT_CODEC_NAME(ppp_authentication_ntf, sckt_object_msg, ScktObjectMsg)
SCKT_CODEC_NAME(closenwklink_ntf, sckt_object_msg, ScktObjectMsg)
SCKT_CODEC_NAME(bind_req, sckt_address_msg, ScktAddressMsg)
SCKT_CODEC_NAME(connect_req, sckt_address_msg, ScktAddressMsg)
SCKT_CODEC_NAME(getsockname_resp, sckt_address_msg, ScktAddressMsg)
SCKT_CODEC_NAME(recvfrom_req, sckt_recv_req, ScktRecvReq)
SCKT_CODEC_NAME(send_req, sckt_data_msg, ScktDataMsg)
SCKT_CODEC_NAME(send_resp, sckt_data_msg, ScktDataMsg)
SCKT_CODEC_NAME(sendto_req, sckt_data_msg, ScktDataMsg)
SCKT_CODEC_NAME(sendto_resp, sckt_data_msg, ScktDataMsg)
SCKT_CODEC_NAME(recv_resp, sckt_data_msg, ScktDataMsg)
SCKT_CODEC_NAME(recvfrom_resp, sckt_data_msg, ScktDataMsg)
#undef SCKT_CODEC_NAME
