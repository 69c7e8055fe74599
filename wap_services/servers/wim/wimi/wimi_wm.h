// The WIM interface: the layer between the WIM server and the card access
// of the WIM application. The server calls one operation per request (start
// and stop, closing a WIM session, the five PIN operations, a PIN status
// query, a signature with a PIN-protected key, the certificate reads, the
// queries on the card tables and WMLScript signText). An operation that
// needs the card registers a request under the server's request id with
// the server's completion, starts the card operation and returns 1; the
// card's answers come back through wimi_card_answer, which feeds them to
// the card access and, once the operation has ended, calls the completion
// and releases the request.
//
// Everything runs in the WIM server's task (the application-protocol task).
// Values (PINs, codes) are {length byte, bytes}; identifiers are {length,
// type, value}; both pass to the operation, which frees them (PIN bytes are
// zeroed first). No trace carries PIN bytes.
#pragma once

#include <cstdint>

#include "wimi_ds.h"

struct WimiReqNode;
struct WimiSlContext;
struct WimiCertInfo;
struct WimiSignContent;
struct WimPinStatusRecord;
struct WimWimListNode;
struct WimListNode;
struct WimDetailsRecord;

// ---- Statuses ----
constexpr std::uint8_t WIMI_OK = 0;
constexpr std::uint8_t WIMI_STARTED = 1;
constexpr std::uint8_t WIMI_WRONG_PIN = 2;
constexpr std::uint8_t WIMI_PIN_BLOCKED = 3;
constexpr std::uint8_t WIMI_PIN_NEEDED = 4;
constexpr std::uint8_t WIMI_NO_WIM = 5;
constexpr std::uint8_t WIMI_CARD_ERROR = 6;
constexpr std::uint8_t WIMI_NOT_FOUND = 7;
constexpr std::uint8_t WIMI_NOTHING_FOUND = 8;
constexpr std::uint8_t WIMI_BAD_ARGUMENT = 11;
constexpr std::uint8_t WIMI_NO_MEMORY = 12;
constexpr std::uint8_t WIMI_REFUSED = 16;

// ---- The interface state ----
// While it is not 0 the WIM server's entry points answer every request but
// start, stop, card answers and signText with this byte as the status.
constexpr std::uint8_t WIMI_STATE_READY = 0;
constexpr std::uint8_t WIMI_STATE_FAILED = 6;
constexpr std::uint8_t WIMI_STATE_STOPPED = 14;  // also before the first start
constexpr std::uint8_t WIMI_STATE_STARTING = 255;
std::uint8_t wimi_interface_state();

// ---- The WIM server's callbacks ----
using WimiStartCallback = void (*)(std::uint32_t requestId, std::uint8_t status);
using WimiStopContinuation = void (*)(void* argument);
// The PIN status answer; `zero` is always 0. The record passes to the callee.
using WimiPinStatusCallback = void (*)(std::uint32_t requestId, std::uint8_t status, std::uint8_t zero,
                                       WimPinStatusRecord* record);
using WimiPinVerifyCallback = void (*)(std::uint32_t requestId, std::uint8_t status, std::uint8_t result);
using WimiPinDoneCallback = void (*)(std::uint32_t requestId, std::uint8_t status);
// A signature: the block passes to the callee (wimi_ds_signature_cb fits).
using WimiSignCallback = void (*)(std::uint32_t requestId, std::uint16_t status, std::uint16_t length,
                                  std::uint8_t* signature);
// A certificate read by identifier: the record passes to the callee.
using WimiCertReadCallback = void (*)(std::uint32_t requestId, std::uint8_t status, WimiCertInfo* record);
// A certificate read by index: the value passes to the callee.
using WimiCertValueCallback = void (*)(std::uint32_t requestId, std::uint8_t status, std::uint8_t format,
                                       std::uint16_t length, std::uint8_t* value);
// signText's completion: (request id, status, length, SignedContent bytes
// that pass to the callee) as the signed-content builder calls it.
using WimiSignTextCallback = void (*)(std::uint32_t requestId, std::uint16_t status, std::uint32_t length,
                                      void* signedContent);

// The slots the WIM server installs at its start (wimi_callbacks_set).
struct WimiCallbacks {
    WimiPinStatusCallback pin_status;
    WimiPinVerifyCallback pin_verify;
    WimiPinDoneCallback pin_change;
    WimiPinDoneCallback pin_unblock;
    WimiPinDoneCallback pin_enable;
    WimiPinDoneCallback pin_disable;
    WimiSignCallback signature;
    // signText's authenticated attribute for the request: 0 with the
    // attribute (a new block, 13 UTCTime characters or an 8-byte nonce) and
    // its length when answered at once; otherwise the server calls
    // wimi_signtext_attribute later.
    std::uint8_t (*signtext_attribute)(std::uint32_t requestId, std::uint8_t* length, std::uint8_t** attribute);
    // The PIN status answer for a record of the server's own (the PIN
    // status record passes to the callee).
    void (*pin_status_record)(void* serverRecord, WimPinStatusRecord* record);
    // The TLS side's handlers of action codes this interface does not know:
    // true when the handler took it (the request is then its own).
    bool (*tls_action[2])(WimiReqNode* node, std::uint8_t action);
    // The TLS side's continuations of a request that waited for a PIN
    // request, called in turn with its node and the PIN request's status.
    void (*tls_resume[3])(WimiReqNode* node, std::uint8_t status);
};
// Installs the table (copied; null: none, every slot then missing).
void wimi_callbacks_set(const WimiCallbacks* callbacks);

// ---- Start, stop, answers ----
// 16 when ready or starting; otherwise the request (a holder of kind 25
// with a new root context) is registered, the state becomes 255 and the
// card initialisation starts; the code of its start. 12 when memory is
// short. The initialisation asks the server for the reader status list,
// which it hands back with wimi_readers_answer.
std::uint8_t wimi_start(WimiStartCallback callback, std::uint32_t requestId);
// Drops every pending request without calling its callback, closes the
// card tables, sets the state 14 and calls the continuation.
void wimi_stop(WimiStopContinuation continuation, void* argument);
// The card's answer for a request (data: response bytes then SW1 SW2; the
// block passes to this call). An unknown request id frees the data.
void wimi_card_answer(std::uint32_t requestId, std::uint8_t transportError, std::uint16_t length,
                      std::uint8_t* data);
// The reader status list the start asked for (the block stays the
// caller's).
void wimi_readers_answer(std::uint32_t requestId, std::uint8_t transportError, std::uint16_t length,
                         const std::uint8_t* readers);
// The request id of the pending request whose context is `context` (the
// tag the server routes the card's answer with); 0 when none.
std::uint32_t wimi_request_id_of(const WimiSlContext* context);
// The root context that owns the card tables (null while stopped).
WimiSlContext* wimi_root_context();

// Closes a WIM session. No identifier, or one of length 0 or type 0:
// every open application, and the cached key identifier goes; otherwise
// the application of the identifier's value, 0 when that value was the
// cached key identifier (its timer is stopped), 16 otherwise. The
// identifier is freed.
std::uint8_t wimi_session_close(std::uint8_t* identifier);

// ---- PIN operations (1 when started) ----
std::uint8_t wimi_pin_change(std::uint8_t* identifier, std::uint8_t* oldValue, std::uint8_t* newValue,
                             std::uint32_t requestId);
std::uint8_t wimi_pin_enable(std::uint8_t* identifier, std::uint8_t* value, std::uint32_t requestId);
std::uint8_t wimi_pin_disable(std::uint8_t* identifier, std::uint8_t* value, std::uint32_t requestId);
std::uint8_t wimi_pin_verify(std::uint8_t* identifier, std::uint8_t* value, std::uint32_t requestId);
std::uint8_t wimi_pin_unblock(std::uint8_t* identifier, std::uint8_t* unblockValue, std::uint8_t* newValue,
                              std::uint32_t requestId);
// Purpose 1 the application's PIN, 2 the PIN of a key or certificate, 3 a
// PIN named by index (type 7). Without a record location the answer goes to
// the PIN status slot; with one, to the server's record slot. 0 when
// answered at once (through the slot), 1 when the card is asked.
std::uint8_t wimi_pin_status(std::uint8_t purpose, std::uint8_t* identifier, std::uint32_t requestId,
                             void* serverRecord = nullptr);
// A signature with a PIN-protected key: the PIN of the record's key is
// verified with the record's PIN value, then the card signs the record's
// data. The record passes to the operation.
std::uint8_t wimi_sign(WimiSignContent* record, WimiSignCallback callback, std::uint32_t requestId);
// The common path of the PIN operations (kinds 0 change, 1 verify, 2
// enable, 3 disable, 4 unblock, 5 the verification before a signature).
// The holder is the request's (released on failure); `callback` is stored
// in the request as given.
struct WimiOpHolder;
std::uint8_t wimi_pin_request(std::uint8_t* identifier, std::uint8_t* value, std::uint8_t* secondValue,
                              std::uint32_t requestId, std::uint8_t kind, WimiOpHolder* holder,
                              WimiReqCallback callback);
// Resumes the TLS side's requests that wait for the PIN request `requestId`.
void wimi_pin_waiters_resume(std::uint32_t requestId, std::uint8_t status);

// ---- Certificate reads (1 when started) ----
std::uint8_t wimi_cert_read(std::uint8_t* identifier, std::uint32_t requestId, WimiCertReadCallback callback);
std::uint8_t wimi_cert_read_by_index(std::uint32_t requestId, std::uint8_t* identifier,
                                     WimiCertValueCallback callback);

// ---- Queries (results are the caller's) ----
std::uint8_t wimi_token_list(std::uint8_t ignored, std::uint8_t* count, WimWimListNode** list);
// The record: detail[0] the PIN state (1: the first PIN needs no entry),
// detail[1] 0, buffer the first PIN's 22-byte type-7 identifier, texts the
// label, manufacturer and serial number.
std::uint8_t wimi_token_info(const std::uint8_t* identifier, WimDetailsRecord** record);
// Entries: label and the PIN's 22-byte type-7 identifier.
std::uint8_t wimi_pin_list(const std::uint8_t* identifier, std::uint8_t* count, WimListNode** list);
// A copy of the certificate's key identifier (type-6 identifiers only);
// null with length 0 on any failure.
std::uint8_t* wimi_cert_key_id_get(const std::uint8_t* identifier, std::uint8_t* length);
// The certificate query of the server's certificate store.
struct WimiCertQuery {
    std::uint8_t kind;
    std::uint16_t usage;
    std::uint16_t hashLength;
    std::uint8_t* application;  // {length, type, value}, optional
    std::uint8_t* hashes;       // 20-byte hashes
};
// Entries: kind the key usage's low byte, flags 0, label, the
// certificate's 22-byte type-6 identifier.
std::uint8_t wimi_cert_list(const WimiCertQuery* query, std::uint8_t* count, WimListNode** list);
// 1 X.509, 2 WTLS, 0 none.
std::uint8_t wimi_cert_type_get(const std::uint8_t* identifier);
// The key's modulus size in bytes, 0 on failure.
std::uint16_t wimi_key_size_get(const std::uint8_t* identifier);
// 1 when no PIN entry is needed, else 0. The identifier is freed.
std::uint8_t wimi_pin_satisfied_get(std::uint8_t* identifier);

// ---- signText ----
struct WimiSignRequest;
void wimi_signtext_list_init();
void wimi_signtext_list_clear();
// A new request with those fields, every other field 0; null when out of
// memory. The content record becomes the request's. Freed with
// wimi_sign_request_free (wimi_ds.h).
WimiSignRequest* wimi_sign_request_new(WimiSignContent* content, std::uint8_t charset, std::uint8_t contentType,
                                       std::uint8_t options);
// Content type 1 or 2 and options below 8, else 11 (the content record is
// freed). 1 when started, 12 when memory is short.
std::uint8_t wimi_signtext_start(std::uint32_t requestId, WimiSignContent* content, WimiSignTextCallback callback,
                                 std::uint8_t contentType, std::uint8_t charset, std::uint8_t options);
// The authenticated attribute (13 UTCTime characters or an 8-byte nonce;
// the block passes to this call): 1 when the signature started; 16 for
// another length or no such request (the request stays pending).
std::uint8_t wimi_signtext_attribute(std::uint32_t requestId, std::uint8_t length, std::uint8_t* attribute);
// The digest signText signs (SHA-1 over the DER authenticated attributes),
// as the 35-byte DigestInfo, into `out`; the number of bytes hashed in
// `hashed`. False for another attribute length or a digest not of 20 bytes.
bool wimi_signtext_digest(const std::uint8_t* attribute, std::uint8_t attributeLength,
                          const std::uint8_t* contentDigest, std::uint8_t digestLength, std::uint8_t out[35],
                          std::uint16_t* hashed);
