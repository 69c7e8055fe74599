// The content dispatcher (object 0x3A of the CORE_LO task, resource 0x49,
// class "Content_Dispatcher_Server") and the client calls through which any
// framework object uses it.
//
// Applications subscribe for the content types they handle; producers (the
// browser for content it cannot show, the push handler, a peer delivering in
// numbered fragments through the external dispatch) hand a content object
// with its type to the dispatcher, which forwards it to the subscriber and
// relays the subscriber's verdict back to the producer.
//
// Messages of resource 0x49 (byte 0 transaction id or key, byte 1 message
// id; 16- and 32-bit fields in host byte order except the external
// dispatch's lengths, which are big-endian; filler bytes are 0):
//   0x01/0x12/0x0B subscribe, dynamic subscribe, is-supported
//                  {tid, id, 2 filler, mask, binary length n, n bytes, MIME, 0}
//   0x03/0x14      unsubscribe, dynamic unsubscribe {tid, id, 2 filler, mask, MIME, 0}
//   0x02 0x04 0x06 0x08 0x0C 0x0E 0x13 0x15: {tid, id, 2 filler, 32-bit status}
//   0x05/0x07      dispatch, offer {tid/key, id, charset, 8-byte source id,
//                  WSP status byte, 8-bit name, 0, filler}: 16 + name length bytes
//   0x09           verdict taken {key, 9, 2 filler}
//   0x0A           type status {0, 0x0A, 0, 1, 1, n + 9, gained, 0, mask, MIME (n bytes
//                  with the 0, clipped to 244 characters), 3 filler}
//   0x0D           external announcement {xtid, 0x0D, ref, -, total (be16), fragments,
//                  n, n binary bytes, -, MIME, 0}
//   0x0F           ready {xtid, 0x0F, ref}
//   0x10           fragment {xtid, 0x10, ref, number from 1, length (be16), data}
//   0x11           fragment verdict {xtid, 0x11, ref, last accepted, status}
//   0xF0           common messages (byte 2 the sub-id)
//
// Only this device's objects may subscribe, unsubscribe, dispatch (a source
// id names a source in this device's park table) or answer an offer; a peer
// delivers through the external dispatch. Every request is read within its
// payload; one that is too short is answered with status 2 where it has an
// answer, else dropped.
#pragma once

#include <cstdint>

#include "cm_source.h"
#include "rz_types.h"

constexpr std::uint8_t CONTDISP_RESOURCE = 0x49;
constexpr std::uint16_t CONTDISP_SERVER_OBJECT = 0x3A;

// ---- Message ids ----
constexpr std::uint8_t CONT_DISP_SUBSCRIBE_REQ = 0x01;
constexpr std::uint8_t CONT_DISP_SUBSCRIBE_RESP = 0x02;
constexpr std::uint8_t CONT_DISP_UNSUBSCRIBE_REQ = 0x03;
constexpr std::uint8_t CONT_DISP_UNSUBSCRIBE_RESP = 0x04;
constexpr std::uint8_t CONT_DISP_DISPATCH_REQ = 0x05;
constexpr std::uint8_t CONT_DISP_DISPATCH_RESP = 0x06;
constexpr std::uint8_t CONT_DISP_DISPATCH_IND = 0x07;
constexpr std::uint8_t CONT_DISP_DISPATCH_IND_RESP = 0x08;
constexpr std::uint8_t CONT_DISP_DISPATCH_IND_ACK = 0x09;
constexpr std::uint8_t CONT_DISP_TYPE_STATUS_IND = 0x0A;
constexpr std::uint8_t CONT_DISP_IS_SUPPORTED_REQ = 0x0B;
constexpr std::uint8_t CONT_DISP_IS_SUPPORTED_RESP = 0x0C;
constexpr std::uint8_t CONT_DISP_EXT_DISPATCH_REQ = 0x0D;
constexpr std::uint8_t CONT_DISP_EXT_DISPATCH_RESP = 0x0E;
constexpr std::uint8_t CONT_DISP_EXT_DISPATCH_READY = 0x0F;
constexpr std::uint8_t CONT_DISP_EXT_FRAGMENT_REQ = 0x10;
constexpr std::uint8_t CONT_DISP_EXT_FRAGMENT_RESP = 0x11;
constexpr std::uint8_t CONT_DISP_DYN_SUBSCRIBE_REQ = 0x12;
constexpr std::uint8_t CONT_DISP_DYN_SUBSCRIBE_RESP = 0x13;
constexpr std::uint8_t CONT_DISP_DYN_UNSUBSCRIBE_REQ = 0x14;
constexpr std::uint8_t CONT_DISP_DYN_UNSUBSCRIBE_RESP = 0x15;
constexpr std::uint8_t COMMON_MESSAGE = 0xF0;

// Sub-ids of the common messages (byte 2).
constexpr std::uint8_t COMM_SERVICE_NOT_IDENTIFIED_RESP = 1;
constexpr std::uint8_t COMM_SERVER_VERSION_GET_REQ = 2;
constexpr std::uint8_t COMM_SERVER_VERSION_GET_RESP = 3;
constexpr std::uint32_t CONTDISP_VERSION_RESP_SIZE = 137;
constexpr std::uint32_t CONTDISP_NOT_IDENTIFIED_SIZE = 8;

// Message keys (resource << 8 | id) as a message-in handler sees them.
constexpr std::uint16_t CONTDISP_SUBSCRIBE_RESP = 0x4902;
constexpr std::uint16_t CONTDISP_UNSUBSCRIBE_RESP = 0x4904;
constexpr std::uint16_t CONTDISP_DISPATCH_REQ = 0x4905;
constexpr std::uint16_t CONTDISP_DISPATCH_RESP = 0x4906;
constexpr std::uint16_t CONTDISP_DISPATCH_IND = 0x4907;
constexpr std::uint16_t CONTDISP_DISPATCH_IND_RESP = 0x4908;
constexpr std::uint16_t CONTDISP_DISPATCH_IND_ACK = 0x4909;
constexpr std::uint16_t CONTDISP_TYPE_STATUS_IND = 0x490A;
constexpr std::uint16_t CONTDISP_IS_SUPPORTED_RESP = 0x490C;
constexpr std::uint16_t CONTDISP_EXT_DISPATCH_RESP = 0x490E;
constexpr std::uint16_t CONTDISP_EXT_DISPATCH_READY = 0x490F;
constexpr std::uint16_t CONTDISP_EXT_FRAGMENT_RESP = 0x4911;
constexpr std::uint16_t CONTDISP_DYN_SUBSCRIBE_RESP = 0x4913;
constexpr std::uint16_t CONTDISP_DYN_UNSUBSCRIBE_RESP = 0x4915;
constexpr std::uint16_t CONTDISP_COMMON_MESSAGE = 0x49F0;

// ---- Statuses (32 bits in every answer that carries one) ----
constexpr std::uint32_t CONT_DISP_SUCCESS = 0;
constexpr std::uint32_t CONT_DISP_UNSPECIFIED_FAILURE = 1;
constexpr std::uint32_t CONT_DISP_INVALID_REQUEST = 2;
constexpr std::uint32_t CONT_DISP_ALREADY_SUBSCRIBED = 3;
constexpr std::uint32_t CONT_DISP_NO_SUBSCRIBER = 4;
constexpr std::uint32_t CONT_DISP_UNEXPECTED_FRAGMENT = 5;
constexpr std::uint32_t CONT_DISP_TIMEOUT = 6;

// ---- Subscription masks ----
constexpr std::uint32_t CONTDISP_DEFAULT_MASK = 0xFDFFFFFEu;
constexpr std::uint32_t CONTDISP_CAMERA_MASK = 0x80;
constexpr std::uint32_t CONTDISP_CONNECTIVITY_MASK = 4;  // the browser settings' provisioning type
// 0x80 for "image/vnd-vlt-camera-snap" and "image/vnd-vlt-camera-snsp"
// (exact comparison), the default mask for every other type and for none.
std::uint32_t ContDisp_MaskOf(const char* mimeType);

// ---- Tables and timing of the server ----
constexpr std::uint16_t CONTDISP_MAX_SUB_SLOTS = 1000;   // a bound on the slots: 999 entries at most
constexpr std::uint8_t CONTDISP_MAX_TRANS_SLOTS = 32;    // 30 transactions at most
constexpr std::uint8_t CONTDISP_TABLE_STEP = 3;
constexpr std::uint8_t MAX_NBR_OF_TRANS_KEYS = 32;
constexpr std::uint16_t CONTDISP_EXT_TIMEOUT_TICKS = 200;
constexpr std::uint8_t CONTDISP_EXT_TIMER_USER = 1;
constexpr std::uint32_t CONTDISP_TYPE_STATUS_MAX_TEXT = 244;
// The name banner of the version answer: 34 characters and the 0.
extern const char CONTDISP_BANNER[35];

// ---- Keyed request records of a dispatched content source ----
constexpr std::uint32_t CONTDISP_KEY_NAME = 0;         // UCS-2 name, zero-terminated (phone memory)
constexpr std::uint32_t CONTDISP_KEY_MIME = 5;         // MIME string, zero-terminated (phone memory)
constexpr std::uint32_t CONTDISP_KEY_HEADERS = 9;      // ContDispHeaders
constexpr std::uint32_t CONTDISP_KEY_BINARY_TYPE = 14; // ContDispBinaryType
constexpr std::uint32_t CONTDISP_KEY_MASK = 15;        // 4 bytes, host byte order

// Values of the records 14 and 9; `bytes` is none when the content has no
// binary type or headers.
struct ContDispBinaryType {
    std::uint8_t* bytes;
    std::uint8_t length;
};
struct ContDispHeaders {
    std::uint8_t* bytes;
    std::uint16_t length;
};
// Release functions of the records (phone memory blocks), for producers that
// add the records themselves.
void ContDisp_ReleaseBlock(SimWord data);
void ContDisp_ReleaseBinaryType(SimWord data);
void ContDisp_ReleaseHeaders(SimWord data);

// ---- Request records and their packers ----
// Each packer builds one KMF message (the caller's to send or free) and
// refuses (none) a record whose message id is not its own.

// Subscribe (0x01), dynamic subscribe (0x12), is-supported (0x0B): refused
// also without a MIME string or with mask 0.
struct ContDispTypeReq {
    std::uint8_t transactionId;
    std::uint8_t messageId;
    std::uint32_t mask;
    const std::uint8_t* binaryType;  // or none
    std::uint8_t binaryTypeLength;
    const char* mimeType;
};
std::uint8_t* ContDisp_PackSubscribeReq(const ContDispTypeReq* r);
std::uint8_t* ContDisp_PackDynSubscribeReq(const ContDispTypeReq* r);
std::uint8_t* ContDisp_PackIsSupportedReq(const ContDispTypeReq* r);
// Unsubscribe (0x03), dynamic unsubscribe (0x14): the binary type is not
// sent.
std::uint8_t* ContDisp_PackUnsubscribeReq(const ContDispTypeReq* r);
std::uint8_t* ContDisp_PackDynUnsubscribeReq(const ContDispTypeReq* r);

// Dispatch (0x05) and offer (0x07): refused without a source id.
struct ContDispDispatchReqRec {
    std::uint8_t transactionId;  // the key for 0x07
    std::uint8_t messageId;
    std::uint16_t charset;
    const CM_SourceId* sourceId;
    std::uint8_t statusByte;
    const char* name;  // or none
};
std::uint8_t* ContDisp_PackDispatchReq(const ContDispDispatchReqRec* r);

// The 8-byte answers and the verdict on an offer (0x08, key in byte 0).
struct ContDispStatusMsg {
    std::uint8_t transactionId;
    std::uint8_t messageId;
    std::uint32_t status;
};
std::uint8_t* ContDisp_PackDispatchIndResp(const ContDispStatusMsg* r);
// Reads an 8-byte answer of the dispatcher; false for a message too short.
bool ContDisp_UnpackStatusMsg(const std::uint8_t* payload, ContDispStatusMsg* out);

// The type status indication (0x0A).
struct ContDispTypeStatusInd {
    std::uint8_t gained;  // 1 first subscription, 0 last one gone
    std::uint32_t mask;
    const char* mimeType;  // points into the message
};
bool ContDisp_UnpackTypeStatusInd(const std::uint8_t* payload, ContDispTypeStatusInd* out);

// The external dispatch as a peer speaks it (announcement 0x0D, fragment
// 0x10); the answers 0x0F and 0x11 are read with ContDisp_UnpackExtAnswer.
struct ContDispExtDispatchReqRec {
    std::uint8_t transactionId;
    std::uint8_t reference;
    std::uint16_t totalLength;
    std::uint8_t fragments;
    const std::uint8_t* binaryType;  // or none
    std::uint8_t binaryTypeLength;
    const char* mimeType;  // or none: an empty string
};
std::uint8_t* ContDisp_PackExtDispatchReq(const ContDispExtDispatchReqRec* r);
struct ContDispExtFragmentRec {
    std::uint8_t transactionId;
    std::uint8_t reference;
    std::uint8_t number;
    const std::uint8_t* data;
    std::uint16_t length;
};
std::uint8_t* ContDisp_PackExtFragmentReq(const ContDispExtFragmentRec* r);
struct ContDispExtAnswer {
    std::uint8_t transactionId;
    std::uint8_t messageId;   // 0x0F or 0x11
    std::uint8_t reference;
    std::uint8_t lastAccepted;  // 0x11 only
    std::uint32_t status;       // 0x11 only
};
bool ContDisp_UnpackExtAnswer(const std::uint8_t* payload, ContDispExtAnswer* out);

// The fixed part of the dispatch request (0x05) and the offer (0x07).
constexpr std::uint32_t CONTDISP_DISPATCH_FIXED = 16;

// An offer as it came: {key, id, charset, source id (pointing into the
// message), status byte, name (8-bit, in the message)}.
struct ContDispDispatchIndMsg {
    std::uint8_t key;
    std::uint8_t messageId;
    std::uint16_t charset;
    const CM_SourceId* sourceId;
    std::uint8_t statusByte;
    const char* name;  // "" when there is none; always terminated within the message
    // False for a message too short to be an offer or whose name runs past it.
    static bool UNPACK(const std::uint8_t* payload, ContDispDispatchIndMsg* out);
};

// An offer unpacked with its content (phone memory, the caller's until
// ContDisp_FreeDispatchInd).
struct ContDispDispatchInd {
    std::uint8_t key;
    std::uint8_t messageId;
    char* mimeType;              // or none
    std::uint8_t* binaryType;    // or none
    std::uint8_t binaryTypeLength;
    std::uint8_t contentFlag;    // always 1
    std::uint8_t recordKind;     // 2
    std::uint8_t recordSize;     // 22
    std::uint16_t headerLength;
    std::uint8_t* headers;       // or none
    std::uint32_t dataLength;
    std::uint8_t* data;          // or none
    RZ_Ucs2* name;               // or none
    std::uint16_t charset;
    std::uint8_t statusByte;
};

// ---- Client calls ----
// Each sends from the given framework object (which the dispatcher answers
// at its message-in handler) and returns at once: true when the request went
// out, false when it did not (nothing changed, the caller keeps everything).

// Sends a packed request of resource 0x49 from `from` to the dispatcher;
// frees the message and returns false when it cannot go.
bool ContDisp_SendReq(void* from, std::uint8_t* message);
bool ContDisp_SubscribeReq(std::uint8_t transactionId, void* subscriber, const char* mimeType,
                           const std::uint8_t* binaryType, std::uint8_t binaryTypeLength);
bool ContDisp_UnsubscribeReq(std::uint8_t transactionId, void* subscriber, const char* mimeType);
bool ContDisp_IsSupportedReq(std::uint8_t transactionId, void* requester, const char* mimeType,
                             const std::uint8_t* binaryType, std::uint8_t binaryTypeLength);
// The verdict on an offer, by its key: CONT_DISP_SUCCESS or
// CONT_DISP_UNSPECIFIED_FAILURE.
bool ContDisp_DispatchResp(void* subscriber, std::uint8_t key, std::uint32_t status);
// Dispatches content as a new content source. Needs binary bytes with a
// non-zero length, or no binary bytes and a MIME string. The headers and the
// name are copied (the caller keeps them); on true `data` (browser heap,
// RZ_Mem_Malloc) belongs to the source from then on; on false nothing is
// taken. The verdict comes back as CONT_DISP_DISPATCH_RESP with
// `transactionId` (8 bits on the wire).
bool ContDisp_DispatchReq(void* client, std::uint32_t transactionId, const char* mimeType,
                          const std::uint8_t* binaryType, std::uint8_t binaryTypeLength, std::uint32_t headerLength,
                          const std::uint8_t* headers, std::uint32_t dataLength, std::uint8_t* data,
                          const RZ_Ucs2* name, std::uint16_t charset, std::uint8_t statusByte);
// Takes the offer's source back, copies its content and records and deletes
// the source; none for a missing message or one without its source (logged).
// The message stays the caller's.
ContDispDispatchInd* ContDisp_UnpackDispatchInd(const std::uint8_t* payload);
void ContDisp_FreeDispatchInd(ContDispDispatchInd* ind);
// 1 when `ind`'s type equals {mimeType, binaryType}: both MIME strings
// given and equal, or both binary types given, of the same non-zero length
// and equal; 0 otherwise and for no record.
std::uint8_t ContDisp_ContentTypeMatches(const ContDispDispatchInd* ind, const char* mimeType,
                                         const std::uint8_t* binaryType, std::uint8_t binaryTypeLength);

// ---- The server ----
struct OocClass;
extern const OocClass Content_Dispatcher_Server_Class;
// The start-table entry of the CORE_LO task; also what a test task calls.
void ContDisp_Create(std::uint16_t object);
// The server of the calling process (none before ContDisp_Create), and its
// removal (tests: unregisters and destroys it).
void* ContDisp_Instance();
void ContDisp_Delete();

// What tests and the fuzz target look at (run in the server's task).
struct ContDispServerView {
    std::uint16_t subscriptionSlots;
    std::uint16_t subscriptions;
    std::uint8_t transactionSlots;
    std::uint8_t transactions;
    std::uint32_t keys;             // the key set
    std::uint8_t extState;          // 0 idle, 1 collecting, 2 dispatched
    std::uint32_t extTimer;         // the running timer's handle, 0 when none
    std::uint16_t extCollected;
};
ContDispServerView ContDisp_View();
