// Stand-in for the phone's content dispatcher server (the content dispatch
// and push issue builds it) and its client calls: a server on resource 0x49
// that records what its clients send and answers as the test sets.
//
// Messages of resource 0x49 (byte 0 transaction id, byte 1 message id):
//   0x01 subscribe       {tid, 1, 2 filler, mask, binary length n, n bytes, MIME string}
//   0x02 its answer      {tid, 2, 2 filler, 32-bit status}
//   0x03 unsubscribe     {tid, 3, 2 filler, mask, MIME string}
//   0x04 its answer
//   0x05 dispatch        {tid, 5, charset, 8-byte source id, status byte, 8-bit name}
//   0x06 its answer      {tid, 6, 2 filler, status}
//   0x07 content offered {key, 7, charset, 8-byte source id, status byte, 8-bit name}
//   0x08 the verdict     {key, 8, 2 filler, status}
//   0x09 verdict taken   {key, 9, 2 filler}
//   0x0B is-supported    as 0x01
//   0x0C its answer      {tid, 0x0C, 2 filler, status}
// 16- and 32-bit fields in host byte order. A source id is {32-bit number,
// 32-bit category} of a parked content source; the source carries keyed
// records: 5 the MIME string, 14 the binary type (ContDispBinaryType), 9
// the headers (ContDispHeaders), 15 the 4-byte mask, 0 the UCS-2 name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cm_source.h"
#include "rz_types.h"

constexpr std::uint8_t CONTDISP_RESOURCE = 0x49;

constexpr std::uint8_t CONT_DISP_SUBSCRIBE_REQ = 0x01;
constexpr std::uint8_t CONT_DISP_SUBSCRIBE_RESP = 0x02;
constexpr std::uint8_t CONT_DISP_UNSUBSCRIBE_REQ = 0x03;
constexpr std::uint8_t CONT_DISP_UNSUBSCRIBE_RESP = 0x04;
constexpr std::uint8_t CONT_DISP_DISPATCH_REQ = 0x05;
constexpr std::uint8_t CONT_DISP_DISPATCH_RESP = 0x06;
constexpr std::uint8_t CONT_DISP_DISPATCH_IND = 0x07;
constexpr std::uint8_t CONT_DISP_DISPATCH_IND_RESP = 0x08;
constexpr std::uint8_t CONT_DISP_DISPATCH_IND_ACK = 0x09;
constexpr std::uint8_t CONT_DISP_IS_SUPPORTED_REQ = 0x0B;
constexpr std::uint8_t CONT_DISP_IS_SUPPORTED_RESP = 0x0C;

// Message keys as a client's message-in handler sees them.
constexpr std::uint16_t CONTDISP_SUBSCRIBE_RESP = 0x4902;
constexpr std::uint16_t CONTDISP_UNSUBSCRIBE_RESP = 0x4904;
constexpr std::uint16_t CONTDISP_DISPATCH_REQ = 0x4905;
constexpr std::uint16_t CONTDISP_DISPATCH_RESP = 0x4906;
constexpr std::uint16_t CONTDISP_DISPATCH_IND = 0x4907;
constexpr std::uint16_t CONTDISP_DISPATCH_IND_ACK = 0x4909;
constexpr std::uint16_t CONTDISP_IS_SUPPORTED_RESP = 0x490C;

constexpr std::uint32_t CONT_DISP_SUCCESS = 0;
constexpr std::uint32_t CONT_DISP_UNSPECIFIED_FAILURE = 1;
constexpr std::uint32_t CONT_DISP_INVALID_REQUEST = 2;
constexpr std::uint32_t CONT_DISP_ALREADY_SUBSCRIBED = 3;
constexpr std::uint32_t CONT_DISP_NO_SUBSCRIBER = 4;

constexpr std::uint32_t CONTDISP_DEFAULT_MASK = 0xFDFFFFFEu;
constexpr std::uint32_t CONTDISP_CAMERA_MASK = 0x80;

// Keys of the request records of a dispatched content source.
constexpr std::uint32_t CONTDISP_KEY_NAME = 0;
constexpr std::uint32_t CONTDISP_KEY_MIME = 5;
constexpr std::uint32_t CONTDISP_KEY_HEADERS = 9;
constexpr std::uint32_t CONTDISP_KEY_BINARY_TYPE = 14;
constexpr std::uint32_t CONTDISP_KEY_MASK = 15;

// Values of the records 14 and 9.
struct ContDispBinaryType {
    std::uint8_t* bytes;
    std::uint8_t length;
};
struct ContDispHeaders {
    std::uint8_t* bytes;
    std::uint16_t length;
};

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
    const char* name;  // "" when there is none
    // False for a message too short to be an offer.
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

// ---- Client calls (each sends from `client`, a framework object, and is
// answered at its message-in handler; false when nothing went out) ----

bool ContDisp_SubscribeReq(std::uint8_t transactionId, void* subscriber, const char* mimeType,
                           const std::uint8_t* binaryType, std::uint8_t binaryTypeLength);
bool ContDisp_UnsubscribeReq(std::uint8_t transactionId, void* subscriber, const char* mimeType);
bool ContDisp_IsSupportedReq(std::uint8_t transactionId, void* requester, const char* mimeType,
                             const std::uint8_t* binaryType, std::uint8_t binaryTypeLength);
// The verdict on an offer, by its key.
bool ContDisp_DispatchResp(void* subscriber, std::uint8_t key, std::uint32_t status);
// Dispatches content: true when it went out, and the server owns `data`
// (browser heap) from then on; false (nothing taken) when there is no
// server.
bool ContDisp_DispatchReq(void* client, std::uint32_t transactionId, const char* mimeType,
                          const std::uint8_t* binaryType, std::uint8_t binaryTypeLength, std::uint32_t headerLength,
                          const std::uint8_t* headers, std::uint32_t dataLength, std::uint8_t* data,
                          const RZ_Ucs2* name, std::uint16_t charset, std::uint8_t statusByte);
// Takes the offer's source back, copies its content and records and deletes
// the source; none for a missing message or one without its source.
ContDispDispatchInd* ContDisp_UnpackDispatchInd(const std::uint8_t* payload);
void ContDisp_FreeDispatchInd(ContDispDispatchInd* ind);
// 1 when `ind`'s type equals {mimeType, binaryType}: both MIME strings
// given and equal, or both binary types given, of the same non-zero length
// and equal; 0 otherwise and for no record.
std::uint8_t ContDisp_ContentTypeMatches(const ContDispDispatchInd* ind, const char* mimeType,
                                         const std::uint8_t* binaryType, std::uint8_t binaryTypeLength);

// ---- Test hooks ----

// What reached the server, in order; the test clears them.
struct ContDispRequest {
    std::uint8_t messageId;  // CONT_DISP_*_REQ
    std::uint32_t transactionId;
    std::uint16_t sender;    // object number of the sender
    std::string mimeType;                  // "" when none
    std::vector<std::uint8_t> binaryType;  // empty when none
    std::uint32_t mask = 0;
    // Dispatch requests:
    std::string headers;
    std::string data;
    std::string name;  // UTF-8: record 0 of the source, else the 8-bit name
    std::uint16_t charset = 0;
    std::uint8_t statusByte = 0;
    bool viaSource = false;  // the request carried a source id
    // Verdicts (0x08): the key is the transaction id.
    std::uint32_t status = 0;
};
// Starts the server in the calling task under the object number the name
// table gives resource 0x49 (the test maps that object to its task); it
// answers every dispatch request with `status` (0: the application took
// it), subscriptions with 0 and is-supported requests with 4 unless the
// test sets otherwise. No request goes out while the server is not running.
void ContDisp_StartServer(std::uint32_t status);
void ContDisp_SetAnswer(std::uint32_t status);
void ContDisp_SetSubscribeAnswer(std::uint32_t status);
// The answer to is-supported requests for `mimeType` ("" for every type
// without an answer of its own).
void ContDisp_SetSupported(const std::string& mimeType, std::uint32_t status);
// While held, dispatch requests are recorded but not answered; releasing
// answers the held ones in order.
void ContDisp_HoldAnswers(bool hold);
// Unregisters the server.
void ContDisp_StopServer();
std::vector<ContDispRequest>& ContDisp_Requests();
// The requests of one message id.
std::vector<ContDispRequest> ContDisp_RequestsOf(std::uint8_t messageId);

// An offer the server makes: a RAM source over a copy of the data with the
// records of the type, headers, mask and name, parked, its id in a 0x07
// sent to `subscriber` (an object number of this device). Call it in the
// server's task. False when no server runs or the source could not be made.
struct ContDispOffer {
    std::uint8_t key = 31;
    std::string mimeType;
    std::vector<std::uint8_t> binaryType;
    std::string headers;
    std::string data;
    std::string name;  // ASCII; in the message and as record 0
    std::uint16_t charset = 0;
    std::uint8_t statusByte = 0;
};
bool ContDisp_Offer(std::uint16_t subscriber, const ContDispOffer& offer);
// The object that subscribed `mimeType` first, 0 when none did.
std::uint16_t ContDisp_SubscriberOf(const std::string& mimeType);
