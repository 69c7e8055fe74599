// The KMF messages of resource 0x71 (the WIM server): the requests of the
// SSL server and of the WIM user interface, the server's answers, and the
// common messages (id 0xF0) every server answers. One struct per message,
// laid over the payload: byte 0 the transaction id, byte 1 the message id;
// the answer to request N has id N + 1.
//
// Pointer fields are pointer-sized: the byte fields before a message's first
// pointer keep their places, the first pointer sits at the next pointer
// boundary and what follows moves with it. Numbers marked BE are big-endian
// byte pairs and quads (wim_be16/wim_be32); the 16-bit lengths inside the
// length records are in host order. A pointer in a request belongs to the
// server once the request arrives; a pointer in an answer to its receiver.
// Pointers are taken only from requesters on this device.
#pragma once

#include <cstddef>
#include <cstdint>

// Records the messages point to (wim_pemba.h, cryptolib.h, wimi_ds.h).
struct WimData;
struct WimShortData;
struct WimListNode;
struct WimPinListRecord;
struct WimWimListNode;
struct WimCertFilter;
struct WimiCertInfo;
struct CryptolibRsaKey;
struct CryptolibHash;

constexpr std::uint8_t WIM_RESOURCE = 0x71;

// ---- Message ids ----
constexpr std::uint8_t WIM_PIN_LIST_REQ = 0x00;
constexpr std::uint8_t WIM_PIN_LIST_RESP = 0x01;
constexpr std::uint8_t WIM_PIN_STATUS_REQ = 0x02;
constexpr std::uint8_t WIM_PIN_STATUS_RESP = 0x03;
constexpr std::uint8_t WIM_VERIFY_PIN_REQ = 0x04;
constexpr std::uint8_t WIM_VERIFY_PIN_RESP = 0x05;
constexpr std::uint8_t WIM_PIN_CHANGE_REQ = 0x06;
constexpr std::uint8_t WIM_PIN_CHANGE_RESP = 0x07;
constexpr std::uint8_t WIM_PIN_UNBLOCK_REQ = 0x08;
constexpr std::uint8_t WIM_PIN_UNBLOCK_RESP = 0x09;
constexpr std::uint8_t WIM_PIN_ENABLE_REQ = 0x0A;
constexpr std::uint8_t WIM_PIN_ENABLE_RESP = 0x0B;
constexpr std::uint8_t WIM_PIN_DISABLE_REQ = 0x0C;
constexpr std::uint8_t WIM_PIN_DISABLE_RESP = 0x0D;
constexpr std::uint8_t WIM_LIST_REQ = 0x0E;
constexpr std::uint8_t WIM_LIST_RESP = 0x0F;
constexpr std::uint8_t WIM_DETAILS_REQ = 0x10;
constexpr std::uint8_t WIM_DETAILS_RESP = 0x11;
constexpr std::uint8_t WIM_CLOSE_REQ = 0x12;
constexpr std::uint8_t WIM_CLOSE_RESP = 0x13;
constexpr std::uint8_t WIM_CERT_LIST_REQ = 0x14;
constexpr std::uint8_t WIM_CERT_LIST_RESP = 0x15;
constexpr std::uint8_t WIM_CERT_DELETE_REQ = 0x16;
constexpr std::uint8_t WIM_CERT_DELETE_RESP = 0x17;
constexpr std::uint8_t WIM_CERT_SAVE_REQ = 0x18;
constexpr std::uint8_t WIM_CERT_SAVE_RESP = 0x19;
constexpr std::uint8_t WIM_CERT_PART_SAVE_REQ = 0x1A;
constexpr std::uint8_t WIM_CERT_PART_SAVE_RESP = 0x1B;
constexpr std::uint8_t WIM_CERT_PART_READ_REQ = 0x1C;
constexpr std::uint8_t WIM_CERT_PART_READ_RESP = 0x1D;
constexpr std::uint8_t WIM_CERT_READ_REQ = 0x1E;
constexpr std::uint8_t WIM_CERT_READ_RESP = 0x1F;
constexpr std::uint8_t WIM_CERT_VERIFY_REQ = 0x20;
constexpr std::uint8_t WIM_CERT_VERIFY_RESP = 0x21;
constexpr std::uint8_t WIM_CERT_PARSE_REQ = 0x22;
constexpr std::uint8_t WIM_CERT_PARSE_RESP = 0x23;
constexpr std::uint8_t WIM_CERT_DETAILS_REQ = 0x24;
constexpr std::uint8_t WIM_CERT_DETAILS_RESP = 0x25;
constexpr std::uint8_t WIM_STORE_CLEAR_REQ = 0x26;
constexpr std::uint8_t WIM_STORE_CLEAR_RESP = 0x27;
constexpr std::uint8_t WIM_SIGNED_CONTENT_REQ = 0x28;
constexpr std::uint8_t WIM_SIGNED_CONTENT_RESP = 0x29;
constexpr std::uint8_t WIM_DATA_SIGN_REQ = 0x2A;
constexpr std::uint8_t WIM_DATA_SIGN_RESP = 0x2B;
// 0x2D, 0x2F and 0x31 are not supported: answered 255 at once.
constexpr std::uint8_t WIM_UNSUPPORTED_2D_REQ = 0x2D;
constexpr std::uint8_t WIM_UNSUPPORTED_2D_RESP = 0x2E;
constexpr std::uint8_t WIM_UNSUPPORTED_2F_REQ = 0x2F;
constexpr std::uint8_t WIM_UNSUPPORTED_2F_RESP = 0x30;
constexpr std::uint8_t WIM_TLS_UNSUPPORTED_31_REQ = 0x31;
constexpr std::uint8_t WIM_TLS_UNSUPPORTED_31_RESP = 0x32;
constexpr std::uint8_t WIM_RANDOM_REQ = 0x33;
constexpr std::uint8_t WIM_RANDOM_RESP = 0x34;
constexpr std::uint8_t WIM_TLS_CAPABILITY_REQ = 0x35;
constexpr std::uint8_t WIM_TLS_CAPABILITY_RESP = 0x36;
constexpr std::uint8_t WIM_TLS_CONTEXT_REQ = 0x37;
constexpr std::uint8_t WIM_TLS_CONTEXT_RESP = 0x38;
constexpr std::uint8_t WIM_TLS_SESS_SET_REQ = 0x39;
constexpr std::uint8_t WIM_TLS_SESS_SET_RESP = 0x3A;
constexpr std::uint8_t WIM_TLS_KEYEXCHKEY_SET_REQ = 0x3B;
constexpr std::uint8_t WIM_TLS_KEYEXCHKEY_SET_RESP = 0x3C;
constexpr std::uint8_t WIM_TLS_CLIENTKEYEXCH_GET_REQ = 0x3D;
constexpr std::uint8_t WIM_TLS_CLIENTKEYEXCH_GET_RESP = 0x3E;
constexpr std::uint8_t WIM_TLS_HASH_SIGN_REQ = 0x3F;
constexpr std::uint8_t WIM_TLS_HASH_SIGN_RESP = 0x40;
constexpr std::uint8_t WIM_TLS_FINISHED_GET_REQ = 0x41;
constexpr std::uint8_t WIM_TLS_FINISHED_GET_RESP = 0x42;
constexpr std::uint8_t WIM_TLS_KEYS_GET_REQ = 0x43;
constexpr std::uint8_t WIM_TLS_KEYS_GET_RESP = 0x44;
constexpr std::uint8_t WIM_TLS_CONTEXT_RELEASE_REQ = 0x45;
constexpr std::uint8_t WIM_TLS_CONTEXT_RELEASE_RESP = 0x46;
constexpr std::uint8_t WIM_TLS_SESSNONRESUMABLE_REQ = 0x47;
constexpr std::uint8_t WIM_TLS_SESSNONRESUMABLE_RESP = 0x48;

// The common messages: message id 0xF0, the common id in byte 2. The names
// are those of every server's common answers (wap_stack_config.h holds the
// same values for the WAP stack's servers), kept apart so that both headers
// can meet in one file.
namespace wim_comm {
constexpr std::uint8_t COMM_MESSAGE = 0xF0;
constexpr std::uint8_t COMM_SERVICE_NOT_IDENTIFIED_RESP = 0x01;
constexpr std::uint8_t COMM_SERVER_VERSION_GET_REQ = 0x02;
constexpr std::uint8_t COMM_SERVER_VERSION_GET_RESP = 0x03;
constexpr std::uint8_t COMM_KMF_VERSION_GET_REQ = 0x12;
constexpr std::uint8_t COMM_KMF_VERSION_GET_RESP = 0x13;
}  // namespace wim_comm

// ---- Big-endian fields ----
inline std::uint16_t wim_be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline void wim_be16_set(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline std::uint32_t wim_be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void wim_be32_set(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// ---- Common messages ----

// Any common request: the common id in byte 2.
struct WimCommReq {
    std::uint8_t transaction;
    std::uint8_t id;  // 0xF0
    std::uint8_t commonId;
};

// COMM_SERVICE_NOT_IDENTIFIED_RESP, 8 bytes.
struct WimCommNotIdentifiedResp {
    std::uint8_t transaction;
    std::uint8_t id;        // 0xF0
    std::uint8_t commonId;  // 0x01
    std::uint8_t requestId;
    std::uint8_t info[2];   // by the request id: 0xF0/0xF1 {0, byte 2}; 0xF2 {run of 0xF2, byte after}; else 0
    std::uint8_t rest[2];
};

// COMM_SERVER_VERSION_GET_RESP, 137 bytes.
struct WimCommVersionResp {
    std::uint8_t transaction;
    std::uint8_t id;        // 0xF0
    std::uint8_t commonId;  // 0x03
    std::uint8_t version[6];  // 1, 1, 2, 2, 8, 7
    std::uint8_t textLength;  // 50
    std::uint8_t text[50];    // the banner, zero-padded
    std::uint8_t rest[77];
};

// COMM_KMF_VERSION_GET_RESP, 8 bytes (KMF 4.0).
struct WimCommKmfVersionResp {
    std::uint8_t transaction;
    std::uint8_t id;        // 0xF0
    std::uint8_t commonId;  // 0x13
    std::uint8_t major;     // 4
    std::uint8_t minor;     // 0
    std::uint8_t rest[3];
};

// ---- Shapes several messages share ----

// A request whose only field is a pointer to a reference (0x00, 0x10, 0x12,
// 0x1E, 0x24), or a pointer freed unread (0x2D, 0x2F).
struct WimRefReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t byte2;  // 0x31: the operation id
    std::uint8_t byte3;
    std::uint8_t* reference;  // [4..7]
};
using WimPinListReq = WimRefReq;
using WimDetailsReq = WimRefReq;
using WimCloseReq = WimRefReq;
using WimCertReadReq = WimRefReq;
using WimCertDetailsReq = WimRefReq;
using WimUnsupportedReq = WimRefReq;  // 0x2D, 0x2F, 0x31

// An answer of a status byte (len 3: 0x07, 0x09, 0x0B, 0x0D, 0x27) or a
// status and a value (len 4: 0x05, 0x17, 0x19, 0x1B, 0x2E, 0x30).
struct WimStatusResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t value;  // absent in the 3-byte answers
};
constexpr std::size_t WIM_STATUS_RESP_BYTES = 3;
constexpr std::size_t WIM_STATUS_VALUE_RESP_BYTES = 4;

// An answer of the id alone (0x13, 0x48).
constexpr std::size_t WIM_EMPTY_RESP_BYTES = 2;

// ---- PINs (0x00 to 0x0D) ----

struct WimPinListResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t count;
    WimPinListRecord* list;  // [4..7]
};

struct WimPinStatusReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t kind;  // 1 or 2
    std::uint8_t operationId;
    std::uint8_t* reference;  // [4..7]
};

struct WimPinStatusResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t state;
    std::uint8_t secondState;
    std::uint8_t value;
    std::uint8_t* buffer;  // [8..11], the core's
    WimData* label;        // [12..15], UTF-8
    WimShortData* item;    // [16..19]
};

// 0x04 verify, 0x0A enable, 0x0C disable: a reference and one PIN.
struct WimPinReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t operationId;  // 0x04: the PIN id
    std::uint8_t byte3;
    std::uint8_t* reference;  // [4..7]
    WimData* pin;             // [8..11]
};
using WimVerifyPinReq = WimPinReq;
using WimPinEnableReq = WimPinReq;
using WimPinDisableReq = WimPinReq;

// 0x06 change (new PIN, old PIN), 0x08 unblock (first code, second code).
struct WimPinCodesReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t byte2;
    std::uint8_t byte3;
    std::uint8_t* reference;  // [4..7]
    WimData* first;           // [8..11]
    WimData* second;          // [12..15]
};
using WimPinChangeReq = WimPinCodesReq;
using WimPinUnblockReq = WimPinCodesReq;

// ---- WIMs (0x0E to 0x13) ----

struct WimListReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t selector;  // 0 from the UI
};

struct WimListResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t count;
    WimWimListNode* list;  // [4..7]
};

struct WimDetailsResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t detail[2];  // [3], [4]
    std::uint8_t* buffer;    // [8..11], the core's
    WimData* text[3];        // [12..23]
};

// ---- Certificates (0x14 to 0x25) ----

struct WimCertListReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t selector;  // 1 from the sign-text flow, 255 from the manager
    std::uint8_t byte3;
    CryptolibRsaKey* key;   // [4..7], freed unread
    WimCertFilter* filter;  // [8..11]
};

struct WimCertListResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t count;
    WimListNode* list;  // [4..7]
};

struct WimCertDeleteReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t operationId;
    std::uint8_t byte3;
    std::uint8_t* reference;  // [4..7]
};

struct WimCertSaveReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t operationId;
    std::uint8_t type;
    std::uint8_t flags[2];   // BE
    std::uint8_t length[2];  // BE, the certificate's
    std::uint8_t labelLength;
    std::uint8_t subjectHashLength;  // at most 20
    std::uint8_t subjectHash[20];    // [10..29]
    std::uint8_t keyIdHashLength;    // at most 25
    std::uint8_t keyIdHash[25];      // [31..55]
    std::uint8_t* keyHash;    // [56..59], 20 bytes
    std::uint8_t* reference;  // [60..63], the storage place
    std::uint8_t* label;      // [64..67]
    std::uint8_t* data;       // [68..71], the certificate
};

// Multi-part save: a fixed head, then the label and this part's data.
struct WimCertPartSaveReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t transferId;
    std::uint8_t last;
    std::uint8_t flags[2];        // BE
    std::uint8_t totalLength[2];  // BE
    std::uint8_t partLength[2];   // BE
    std::uint8_t type;
    std::uint8_t keyHashLength;
    std::uint8_t keyHash[20];
    std::uint8_t subjectHashLength;
    std::uint8_t subjectHash[20];
    std::uint8_t keyIdHashLength;
    std::uint8_t keyIdHash[20];
    std::uint8_t labelLength;
    std::uint8_t bytes[1];  // [75..]: label, then the part's data
};
constexpr std::size_t WIM_CERT_PART_SAVE_HEAD_BYTES = 75;

struct WimCertPartReadReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t transferId;
    std::uint8_t index;
};

// Multi-part read answer: 76 + L + n bytes (78 on a failure).
struct WimCertPartReadResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t transferId;
    std::uint8_t last;
    std::uint8_t flags[2];        // BE
    std::uint8_t totalLength[2];  // BE
    std::uint8_t partLength[2];   // BE, at most 660
    std::uint8_t type;
    std::uint8_t keyHashLength;   // 20 when the key hash follows
    std::uint8_t keyHash[20];
    std::uint8_t subjectHashLength;
    std::uint8_t subjectHash[20];
    std::uint8_t unused[21];  // [53..73]
    std::uint8_t labelLength;
    std::uint8_t status;
    std::uint8_t bytes[1];  // [76..]: label, then the part
};
constexpr std::size_t WIM_CERT_PART_READ_HEAD_BYTES = 76;
constexpr std::size_t WIM_CERT_PART_READ_FAILURE_BYTES = 78;

// Read answer on success: one sub-block 0xFF06 holding a certificate object
// of the certificate library.
struct WimCertReadResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t blocks;         // 1 on success, 0 on a failure (4 bytes)
    std::uint8_t blockId[2];     // BE 0xFF06
    std::uint8_t blockLength[2]; // BE, from blockId to the end
    std::uint8_t zero[4];        // [8..11]
    void* certificate;           // [12..15]
};
constexpr std::size_t WIM_CERT_READ_FAILURE_BYTES = 4;

// Chain verification (0x20): the chain data holds the certificates first
// certificate first, each followed by its issuer; formats and flags below.
constexpr std::uint8_t WIM_CHAIN_FORMAT_X509 = 1;    // one certificate of library type 1
constexpr std::uint8_t WIM_CHAIN_FORMAT_WTLS = 2;    // one of type 2
constexpr std::uint8_t WIM_CHAIN_FORMAT_TYPE3 = 3;   // one of type 3 (its length read as 0)
constexpr std::uint8_t WIM_CHAIN_FORMAT_TAGGED = 4;  // each certificate after a format byte
constexpr std::uint8_t WIM_CHAIN_FORMAT_LIST = 5;    // each certificate after three skipped bytes
constexpr std::uint8_t WIM_CHAIN_FLAG_POSITIONS = 0x01;
constexpr std::uint8_t WIM_CHAIN_FLAG_OBJECTS = 0x02;
constexpr std::uint8_t WIM_CHAIN_FLAG_ROOT = 0x04;
constexpr std::uint8_t WIM_CHAIN_FLAG_KEY = 0x08;

struct WimCertVerifyReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t operationId;
    std::uint8_t format;
    std::uint8_t trustedType;     // library type of the given trusted certificate
    std::uint8_t flags;           // WIM_CHAIN_FLAG_*
    std::uint8_t chainLength[2];  // BE
    std::uint8_t trustedLength[2];  // BE
    std::uint8_t unused[2];
    std::uint8_t* chain;    // [12..15]
    std::uint8_t* trusted;  // [16..19], or null: the store's roots
};

// Chain verification answer (0x21): this head, then its sub-blocks packed
// byte after byte from WIM_CERT_VERIFY_HEAD_BYTES (BE id, BE length from the
// id on, data). A sub-block's pointer is pointer-sized and unaligned (read
// it with memcpy): 0x0004 the first certificate's key object; 0xFF05 the
// positions (BE 2n, then BE start and end of each certificate, 2 zero
// bytes); 0xFF06 a certificate object (host u16 index, 2 zero bytes, the
// pointer). Every pointer passes to the receiver with one use.
struct WimCertVerifyResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t operationId;
    std::uint8_t status;        // of the step that ended the check
    std::uint8_t notBefore[4];  // BE, latest of all checked
    std::uint8_t notAfter[4];   // BE, earliest of all checked
    std::uint8_t* rootReference;  // [12..15], the root's 22 bytes, or null
    std::uint8_t result;
    std::uint8_t index;   // the certificate the result refers to
    std::uint8_t zero;
    std::uint8_t blocks;  // number of sub-blocks
};
constexpr std::size_t WIM_CERT_VERIFY_HEAD_BYTES = offsetof(WimCertVerifyResp, blocks) + 1;
constexpr std::uint16_t WIM_CHAIN_BLOCK_KEY = 0x0004;
constexpr std::uint16_t WIM_CHAIN_BLOCK_POSITIONS = 0xFF05;
constexpr std::uint16_t WIM_CHAIN_BLOCK_OBJECT = 0xFF06;
constexpr std::size_t WIM_CHAIN_KEY_BLOCK_BYTES = 4 + sizeof(void*);
constexpr std::size_t WIM_CHAIN_OBJECT_BLOCK_BYTES = 8 + sizeof(void*);

struct WimCertParseReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t byte2;
    std::uint8_t type;      // 0xF0, 0xF1, 0xF2 read as 32, 64, 128
    std::uint8_t value[2];  // BE
    std::uint8_t length[2]; // BE, the data's
    std::uint8_t* data;     // [8..11]
};

struct WimCertParseResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t byte3;
    std::uint8_t length[2];  // BE
    std::uint8_t* data;      // [8..11], back to the requester
    WimiCertInfo* record;    // [12..15], callback only
};

struct WimCertDetailsResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t byte3;
    WimiCertInfo* record;  // [4..7]
};

// ---- Store, signing (0x26 to 0x2B) ----

struct WimSignedContentReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t firstOption;
    std::uint8_t secondOption;  // the requester's object number
    std::uint8_t options[2];    // BE
    std::uint8_t* reference;    // [8..11], the key's
    WimData* pin;               // [12..15]
    WimData* text;              // [16..19]
};

struct WimDataSignReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t byte2;
    std::uint8_t byte3;
    std::uint8_t* reference;  // [4..7], the key's
    WimData* data;            // [8..11]
    WimData* pin;             // [12..15]
};

// 0x29 and 0x2B: a status and a length record with the result or null.
struct WimSignResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t byte3;
    WimData* result;  // [4..7]
};

// 0x32: len 12, status 255 and the operation id.
constexpr std::size_t WIM_TLS_UNSUPPORTED_31_RESP_BYTES = 12;

// ---- TLS (0x33 to 0x48) ----

struct WimRandomReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t length[2];  // BE
};

// n + 5 bytes: the request's length, n bytes, one trailing 0.
struct WimRandomResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t length[2];  // BE
    std::uint8_t bytes[1];
};
constexpr std::size_t wim_random_resp_bytes(std::size_t n) { return n + 5; }

struct WimTlsCapabilityReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t ignored;
    std::uint8_t mask;  // bit 0 SSL 3.0, bit 1 TLS 1.0
};

// One capability row of 0x36: sub-block id 0, length 12.
struct WimTlsCapBlock {
    std::uint8_t blockId[2];      // BE 0
    std::uint8_t blockLength[2];  // BE 12
    std::uint8_t suite[2];        // as on the TLS wire
    std::uint8_t zero;
    std::uint8_t versions;  // requested mask AND the suite's
    std::uint8_t rest[4];
};

// 12 n + 4 bytes.
struct WimTlsCapabilityResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t count;
    WimTlsCapBlock rows[1];
};
constexpr std::size_t wim_tls_capability_resp_bytes(std::size_t n) { return 12 * n + 4; }

struct WimTlsContextReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t offered;  // 2 from the SSL server
    std::uint8_t extra;
    std::uint8_t resume[4];  // BE, a session handle or 0
    std::uint8_t value[4];   // BE, the caller's
};

// 0x38, 0x3C: a context id and a status.
struct WimTlsContextResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t status;
};
using WimTlsKeyExchKeySetResp = WimTlsContextResp;

// A random of 0x39: BE id, BE sub-block length, BE data length, data.
struct WimTlsRandomBlock {
    std::uint8_t blockId[2];
    std::uint8_t blockLength[2];
    std::uint8_t dataLength[2];
    std::uint8_t data[1];
};
constexpr std::size_t WIM_TLS_RANDOM_BLOCK_HEAD_BYTES = 6;

struct WimTlsSessSetReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t protocol;  // the negotiated one
    std::uint8_t suite[2];
    std::uint8_t byte6;
    std::uint8_t newSession;
    std::uint8_t value[4];  // BE, the caller's
    std::uint8_t unused[3];
    std::uint8_t blocks;    // must be 2
    std::uint8_t bytes[1];  // [16..]: client random, then server random
};
constexpr std::size_t WIM_TLS_SESS_SET_HEAD_BYTES = 16;

struct WimTlsSessSetResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t status;
    std::uint8_t session[4];  // BE
};

struct WimTlsKeyExchKeySetReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t byte3;
    CryptolibRsaKey* key;  // [4..7], the server's
};

struct WimTlsClientKeyExchGetReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t byte3;
    void* parameters;  // [4..7], null when none
};

// At once the n = 0 form; by callback n bytes of client key exchange data.
struct WimTlsClientKeyExchGetResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t status;
    void* pointer;           // [4..7], the core's (null)
    std::uint8_t length[2];  // [8..9] BE n
    std::uint8_t bytes[1];   // [10..]
};

struct WimTlsHashReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t side;  // 0x41: not 0 for the client's Finished
    CryptolibHash* md5;   // [4..7]
    CryptolibHash* sha1;  // [8..11]
};
using WimTlsHashSignReq = WimTlsHashReq;
using WimTlsFinishedGetReq = WimTlsHashReq;

// 0x40 and 0x42: n + 7 bytes (the at-once form has n = 0).
struct WimTlsDataResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t status;
    std::uint8_t length[2];  // BE n
    std::uint8_t bytes[1];
};
using WimTlsHashSignResp = WimTlsDataResp;
using WimTlsFinishedGetResp = WimTlsDataResp;

struct WimTlsKeysGetReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t unused[5];
    std::uint8_t macLength[2];  // BE
    std::uint8_t keyLength[2];  // BE
    std::uint8_t ivLength[2];   // BE
};

// At once the m = k = v = 0 form; by callback the six parts in the order
// client MAC, server MAC, client key, server key, client IV, server IV.
struct WimTlsKeysGetResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t status;
    void* pointer;              // [4..7], the core's (null)
    std::uint8_t macLength[2];  // [8..9] BE
    std::uint8_t keyLength[2];  // [10..11] BE
    std::uint8_t ivLength[2];   // [12..13] BE
    std::uint8_t bytes[1];      // [14..]
};

struct WimTlsContextReleaseReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
    std::uint8_t makeNotResumable;
};

// 0x46, 3 bytes.
struct WimTlsContextReleaseResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t context;
};

struct WimTlsSessNonResumableReq {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t unused[2];
    std::uint8_t session[4];  // BE
};

// ---- Sizes of the answers with a tail ----
// Each is the offset of the tail, its bytes, and the one trailing byte.
constexpr std::size_t wim_tls_clientkeyexch_resp_bytes(std::size_t n) {
    return offsetof(WimTlsClientKeyExchGetResp, bytes) + n + 1;
}
constexpr std::size_t wim_tls_data_resp_bytes(std::size_t n) { return offsetof(WimTlsDataResp, bytes) + n + 1; }
constexpr std::size_t wim_tls_keys_resp_bytes(std::size_t macLength, std::size_t keyLength, std::size_t ivLength) {
    return offsetof(WimTlsKeysGetResp, bytes) + 2 * (macLength + keyLength + ivLength) + 1;
}

// ---- Layout checks ----
// The byte fields before the first pointer keep their places; pointers sit
// on pointer boundaries from there on.
constexpr std::size_t kWimPtr = sizeof(void*);
static_assert(sizeof(WimCommNotIdentifiedResp) == 8 && offsetof(WimCommNotIdentifiedResp, info) == 4);
static_assert(sizeof(WimCommVersionResp) == 137 && offsetof(WimCommVersionResp, version) == 3 &&
              offsetof(WimCommVersionResp, textLength) == 9 && offsetof(WimCommVersionResp, text) == 10);
static_assert(sizeof(WimCommKmfVersionResp) == 8 && offsetof(WimCommKmfVersionResp, major) == 3);
static_assert(offsetof(WimRefReq, reference) == kWimPtr);
static_assert(offsetof(WimPinStatusResp, value) == 5 && offsetof(WimPinStatusResp, buffer) == kWimPtr &&
              offsetof(WimPinStatusResp, item) == 3 * kWimPtr);
static_assert(offsetof(WimPinReq, pin) == 2 * kWimPtr && offsetof(WimPinCodesReq, second) == 3 * kWimPtr);
static_assert(offsetof(WimDetailsResp, detail) == 3 && offsetof(WimDetailsResp, text) == 2 * kWimPtr);
static_assert(offsetof(WimCertListReq, filter) == 2 * kWimPtr);
static_assert(offsetof(WimCertSaveReq, labelLength) == 8 && offsetof(WimCertSaveReq, subjectHash) == 10 &&
              offsetof(WimCertSaveReq, keyIdHashLength) == 30 && offsetof(WimCertSaveReq, keyIdHash) == 31 &&
              offsetof(WimCertSaveReq, keyHash) == 56 && offsetof(WimCertSaveReq, data) == 56 + 3 * kWimPtr);
static_assert(offsetof(WimCertPartSaveReq, type) == 10 && offsetof(WimCertPartSaveReq, subjectHashLength) == 32 &&
              offsetof(WimCertPartSaveReq, keyIdHashLength) == 53 &&
              offsetof(WimCertPartSaveReq, bytes) == WIM_CERT_PART_SAVE_HEAD_BYTES);
static_assert(offsetof(WimCertPartReadResp, labelLength) == 74 && offsetof(WimCertPartReadResp, status) == 75 &&
              offsetof(WimCertPartReadResp, bytes) == WIM_CERT_PART_READ_HEAD_BYTES);
static_assert(offsetof(WimCertReadResp, blockId) == 4 && offsetof(WimCertReadResp, zero) == 8);
static_assert(offsetof(WimCertVerifyReq, chainLength) == 6 && offsetof(WimCertVerifyReq, trustedLength) == 8 &&
              offsetof(WimCertVerifyReq, chain) == 2 * kWimPtr && offsetof(WimCertVerifyReq, trusted) == 3 * kWimPtr);
static_assert(offsetof(WimCertVerifyResp, notAfter) == 8 && offsetof(WimCertVerifyResp, rootReference) == 2 * kWimPtr &&
              WIM_CERT_VERIFY_HEAD_BYTES == 3 * kWimPtr + 4);
static_assert(offsetof(WimCertParseReq, length) == 6 && offsetof(WimCertParseReq, data) == kWimPtr);
static_assert(offsetof(WimCertParseResp, length) == 4 && offsetof(WimCertParseResp, record) == 2 * kWimPtr);
static_assert(offsetof(WimSignedContentReq, options) == 4 && offsetof(WimSignedContentReq, text) == 3 * kWimPtr);
static_assert(offsetof(WimDataSignReq, pin) == 3 * kWimPtr && offsetof(WimSignResp, result) == kWimPtr);
static_assert(sizeof(WimTlsCapBlock) == 12 && offsetof(WimTlsCapabilityResp, rows) == 4);
static_assert(sizeof(WimTlsContextReq) == 12 && offsetof(WimTlsContextReq, value) == 8);
static_assert(offsetof(WimTlsSessSetReq, newSession) == 7 && offsetof(WimTlsSessSetReq, value) == 8 &&
              offsetof(WimTlsSessSetReq, blocks) == 15 && offsetof(WimTlsSessSetReq, bytes) == 16);
static_assert(offsetof(WimTlsRandomBlock, data) == WIM_TLS_RANDOM_BLOCK_HEAD_BYTES);
static_assert(sizeof(WimTlsSessSetResp) == 8);
static_assert(offsetof(WimTlsDataResp, bytes) == 6 && wim_tls_data_resp_bytes(12) == 19);
static_assert(sizeof(WimTlsKeysGetReq) == 14 && offsetof(WimTlsKeysGetReq, macLength) == 8);
static_assert(offsetof(WimTlsKeysGetResp, macLength) == 2 * kWimPtr && offsetof(WimTlsKeysGetResp, bytes) == 2 * kWimPtr + 6);
static_assert(offsetof(WimTlsClientKeyExchGetResp, length) == 2 * kWimPtr);
static_assert(sizeof(WimTlsSessNonResumableReq) == 8 && offsetof(WimTlsSessNonResumableReq, session) == 4);
static_assert(sizeof(WimTlsContextReleaseResp) == 3 && sizeof(WimStatusResp) == 4);
