// The messages of resource 0x6B (the HTTP server) as its clients and the
// server share them. Multi-byte numbers are most significant byte first;
// references are pointers to blocks of the phone heap (all tasks share one
// address space) whose ownership passes with the message. The messages that
// carry references are structs: their fields keep the order of the message,
// and each reference is pointer-sized, so the fields behind one move along.
// These messages never leave the phone.
#pragma once

#include <cstddef>
#include <cstdint>

struct HTTP_List;

constexpr std::uint8_t ZN_HTTP = 0x6B;

constexpr std::uint8_t HTTP_NEWCONTEXT_REQ = 0x00;
constexpr std::uint8_t HTTP_NEWCONTEXT_RESP = 0x01;
constexpr std::uint8_t HTTP_DESTROYCONTEXT_REQ = 0x02;
constexpr std::uint8_t HTTP_DESTROYCONTEXT_RESP = 0x03;
constexpr std::uint8_t HTTP_SEND_REQ = 0x04;
constexpr std::uint8_t HTTP_SEND_RESP = 0x05;
constexpr std::uint8_t HTTP_SENDHEAD_REQ = 0x06;
constexpr std::uint8_t HTTP_SENDHEAD_RESP = 0x07;
constexpr std::uint8_t HTTP_SENDBODY_REQ = 0x08;
constexpr std::uint8_t HTTP_SENDBODY_RESP = 0x09;
constexpr std::uint8_t HTTP_RECVHEAD_NTF = 0x0A;
constexpr std::uint8_t HTTP_RECVBODY_REQ = 0x0B;
constexpr std::uint8_t HTTP_RECVBODY_RESP = 0x0C;
constexpr std::uint8_t HTTP_CONNSTATE_NTF = 0x0D;
constexpr std::uint8_t HTTP_TAKEOWNERSHIP_REQ = 0x0E;
constexpr std::uint8_t HTTP_TAKEOWNERSHIP_RESP = 0x0F;
constexpr std::uint8_t HTTP_RETURNOWNERSHIP_REQ = 0x10;
constexpr std::uint8_t HTTP_RETURNOWNERSHIP_RESP = 0x11;
constexpr std::uint8_t HTTP_CANCELALL_REQ = 0x14;
constexpr std::uint8_t HTTP_CANCELALL_RESP = 0x15;
constexpr std::uint8_t HTTP_CANCEL_NTF = 0x16;
constexpr std::uint8_t HTTP_CLEARCACHE_REQ = 0x17;
constexpr std::uint8_t HTTP_CLEARCACHE_RESP = 0x18;
constexpr std::uint8_t HTTP_CLEARCOOKIE_REQ = 0x19;
constexpr std::uint8_t HTTP_CLEARCOOKIE_RESP = 0x1A;
constexpr std::uint8_t HTTP_SETADVANCEDOPT_REQ = 0x1B;
constexpr std::uint8_t HTTP_SETADVANCEDOPT_RESP = 0x1C;
constexpr std::uint8_t HTTP_USER_INTERACTION_RESULT_REQ = 0x1C;
constexpr std::uint8_t HTTP_GETADVANCEDOPT_REQ = 0x1D;
constexpr std::uint8_t HTTP_GETADVANCEDOPT_RESP = 0x1E;

// Sub-blocks of HTTP_NEWCONTEXT_REQ.
constexpr std::uint16_t HTTP_SB_PROXY = 4;
constexpr std::uint16_t HTTP_SB_PACKET_DATA = 14;
constexpr std::uint16_t HTTP_SB_COMPRESSION = 15;
constexpr std::uint16_t HTTP_SB_AUTHENTICATION = 20;
constexpr std::uint16_t HTTP_SB_DATA_CALL = 21;
constexpr std::uint16_t HTTP_SB_PROFILE = 22;
constexpr std::size_t HTTP_NEWCONTEXT_SUBBLOCKS = 20;  // offset of the first sub-block

inline void http_be32_put(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
inline std::uint32_t http_be32_get(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void http_be16_put(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline std::uint16_t http_be16_get(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// HTTP_SEND_REQ: a load of a client.
struct HttpSendReq {
    std::uint8_t tid, id, unused2, unused3;
    std::uint8_t context[4];
    std::uint8_t load[4];
    std::uint8_t loadType;    // cache mode
    std::uint8_t secondByte;  // pipelining allowed
    std::uint8_t method;
    std::uint8_t unused15;
    char* url;
    HTTP_List* headers;       // may be none
    std::uint8_t bodyLength[4];
    std::uint8_t* body;       // may be none
};

// HTTP_RECVHEAD_NTF: the response head of a load, then its security
// sub-blocks (count in subBlockCount) from subBlocks on.
struct HttpRecvHeadNtf {
    std::uint8_t tid, id, status, security;
    std::uint8_t context[4];
    std::uint8_t load[4];
    std::uint8_t httpStatus[2];
    std::uint8_t unused14[2];
    char* reason;
    char* finalUrl;
    HTTP_List* headers;
    std::uint8_t unused[3];
    std::uint8_t subBlockCount;
    std::uint8_t unused2[4];
    std::uint8_t subBlocks[4];  // the message runs on
};

// HTTP_RECVBODY_RESP: the body of a load (in one piece or one part).
struct HttpRecvBodyResp {
    std::uint8_t tid, id, unused2, status;
    std::uint8_t context[4];
    std::uint8_t load[4];
    std::uint8_t lastPart;
    std::uint8_t unused13[3];
    std::uint8_t bodyLength[4];
    std::uint8_t* body;
};
