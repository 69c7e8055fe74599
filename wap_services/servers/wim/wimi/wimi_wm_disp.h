// The WIM interface's card-access dispatcher and the card tables.
//
// Every card answer the WIM server receives comes here (wimi_sl_response)
// and goes to the handler of the phase its context waits in; the steps of a
// longer operation follow from there. The initialisation scans the card
// readers, opens the WIM application on the first usable one, and reads its
// PKCS#15 token (token information, object directory, data objects,
// authentication objects, private keys, certificate directories) into the
// one application record and its PIN, key and certificate tables. Card
// layer codes are translated here into the WIM interface's statuses.
//
// The PIN and signing commands belong to their own layer; it hands its
// entry points to the dispatcher with wimi_sl_pinsign_set.
#pragma once

#include <cstdint>

#include "wimi_wm_sl.h"

// ---- The PIN and signing layer's entries ----
struct WimiSlPinSign {
    // Starts a PIN verification of the PIN at `index` (an empty value asks
    // the card for the PIN's state); inside a running operation it is a
    // step of it (step 204). 0 or an immediate return code.
    std::uint8_t (*pin_verify)(WimiSlContext* context, std::uint8_t index, WimiSlBuffer* value);
    // Builds and sends the PIN command once its path is selected (phase 135).
    std::uint8_t (*pin_command_send)(WimiSlContext* context);
    // The answer to a PIN command: the action code.
    std::uint8_t (*pin_answer)(WimiSlContext* context, std::uint16_t sw);
    // Sends the set-key command of a signature (phase 146); 0 when sent.
    std::uint8_t (*sign_set_key)(WimiSlContext* context);
    // The answers of phases 146 and 147: the action code.
    std::uint8_t (*sign_answer)(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                std::uint16_t sw);
};
// Installs the entries (null: none; PIN and signing answers then end their
// operation with result 15, and the initialisation makes no PIN probe).
void wimi_sl_pinsign_set(const WimiSlPinSign* entries);

// The certificate operations' (36, 41, 49) next step after a successful
// file step: the action code (1 when a command was sent; otherwise the
// step has ended the operation). Null: those operations end with result 15.
using WimiSlStoreStep = std::uint8_t (*)(WimiSlContext* context);
void wimi_sl_store_step_set(WimiSlStoreStep step);

// ---- Answers ----
// One card answer for `context`: the transport error of the WIM server (0:
// the card answered), the response data without the status word, and the
// status word. The action code; when it ends the operation (the operation
// code, or the operation code + 48 with the context's result) the operation
// has been ended (wimi_sl_op_end).
std::uint8_t wimi_sl_response(WimiSlContext* context, std::uint8_t error, const std::uint8_t* data,
                              std::uint16_t length, std::uint16_t sw);

// ---- Initialisation and applications ----
// Resets the tables, sets the initialisation flag and asks the WIM server for
// the reader status list (operation 16, phase 128). 0, 161 without a
// context, 163 while the context runs another operation.
std::uint8_t wimi_sl_init_start(WimiSlContext* context);
// The reader status list the initialisation asked for (at most 8 bytes are
// kept). The action code: 1 while the application opens on a reader, 16 when
// the scan ended (result 0), 64 after a transport error; 0 without an
// operation; 3 outside phase 128 or the initialisation.
std::uint8_t wimi_sl_scan_start(WimiSlContext* context, std::uint8_t error, const std::uint8_t* readers,
                                std::uint16_t length);
// Opens the WIM application on `reader` (operation 48) and reads its tables.
// 0 (started), 161, 163 while another operation runs, 164 without an output
// or with the application slot open.
std::uint8_t wimi_sl_open(WimiSlContext* context, std::uint8_t reader, std::uint8_t* appIndex);
// Marks the open application on `reader` closed (no card command). 0, 161,
// 171 when no open application uses that reader.
std::uint8_t wimi_sl_close(WimiSlContext* context, std::uint8_t reader, std::uint8_t* appIndex);
// 0, 161, 165 when the index is not 0 or the application is not open.
std::uint8_t wimi_sl_app_select(WimiSlContext* context, std::uint8_t appIndex);
// The open application whose serial number begins with `identifier`: 0 with
// the index set and selected; 165 with 255 when none; 161; 164 without
// identifier or output.
std::uint8_t wimi_sl_app_find(WimiSlContext* context, const WimiSlBuffer* identifier, std::uint8_t* appIndex);
// Chooses security environment `number` (0 to 4) for the context: 0, 161,
// 164 for a number above 4, 165 without a current application, 166 when
// the application has no environment of that number.
std::uint8_t wimi_sl_se_select(WimiSlContext* context, std::uint8_t number);

// ---- Status translation ----
// An immediate return code to a WIM interface status; an unknown code is a
// failed assertion and gives 16.
std::uint8_t wimi_sl_result_to_status(std::uint8_t code);
// A context result to a WIM interface status; codes no operation ends with
// (12, 24 to 28, 34, 42 and above) are a failed assertion and give 16.
std::uint8_t wimi_sl_ctx_result_to_status(std::uint8_t result);

// ---- Table accessors ----
std::uint8_t wimi_sl_app_count_get(const WimiSlContext* context, std::uint8_t* count);
struct WimiSlAppInfo {
    std::uint8_t version;
    const std::uint8_t* serial;
    std::uint16_t serialLength;
    const std::uint8_t* manufacturer;
    std::uint16_t manufacturerLength;
    const std::uint8_t* label;
    std::uint16_t labelLength;
    std::uint8_t reader;
    std::uint8_t se[5];
    std::uint8_t reserved[2];
};
// 0, 161, 165 when the index is not 0 or the application is not open.
std::uint8_t wimi_sl_app_info_get(const WimiSlContext* context, std::uint8_t appIndex, WimiSlAppInfo* out);
std::uint8_t wimi_sl_general_pin_state_get(const WimiSlContext* context, std::uint8_t* state);
std::uint8_t wimi_sl_pin_count_get(const WimiSlContext* context, std::uint8_t* count);
struct WimiSlPinInfo {
    std::uint8_t index;
    std::uint8_t minLength;
    const std::uint8_t* label;
    std::uint16_t labelLength;
    std::uint8_t flags;
};
// 0, 161, 165, 164 when the index is not below the PIN count.
std::uint8_t wimi_sl_pin_info_get(const WimiSlContext* context, std::uint8_t index, WimiSlPinInfo* out);

// Writes the 20-byte identifier of a certificate entry: the token serial
// number's length, the serial padded with zeros to 10 bytes, the directory
// index, the entry's offset in its directory file (big-endian) and the first
// six bytes of its issuer key hash.
void wimi_sl_cert_id_build(const WimiSlContext* context, WimiSlCert* entry, std::uint16_t entryOffset,
                           std::uint8_t dirIndex);

// ---- Initialisation steps (the dispatcher's) ----
// The step that follows a successful file selection, read or write of the
// initialisation: 0 when a command was sent, 162 on failure (the context's
// result set), 171 when the reader is done.
std::uint8_t wimi_sl_init_step(WimiSlContext* context);
// The probe of the first PIN's state at the end of the initialisation (a
// VERIFY without data, as a step); 0 when it was sent.
std::uint8_t wimi_sl_init_probe(WimiSlContext* context);
// Frees the object directory arrays the initialisation holds.
void wimi_sl_dir_arrays_free(WimiSlApp* app);

// ---- Key identifier cache ----
// One slot: a key identifier (1 to 20 bytes) with a WIM timer, whose expiry
// hands the identifier to the WIM interface's expiry handling.
//
// The WIM interface's handling of an expired identifier: `identifier` is 22
// bytes {length, type 2, identifier bytes}, or null for the second call made
// when the first failed (non-zero).
using WimiKeyIdExpiry = int (*)(const std::uint8_t* identifier);
void wimi_keyid_cache_expiry_set(WimiKeyIdExpiry expiry);
// Empties the slot (its entry, if any, with its timer goes).
void wimi_keyid_cache_init();
// Caches `identifier`: the cached one again restarts its timer with
// `milliseconds`; with an empty slot a copy is kept and a timer made (not
// started: the caller starts it). The timer's id in *timerId. 0; 7 when the
// slot holds another identifier; 11 for no identifier, one of 0 or more than
// 20 bytes, or no output; 12 when memory or timers are short.
std::uint8_t wimi_keyid_cache_add(const std::uint8_t* identifier, std::uint8_t length, std::uint32_t milliseconds,
                                  std::uint8_t* timerId);
// 0 when `identifier` is the cached one (its timer is stopped), 16 otherwise.
std::uint8_t wimi_keyid_cache_hold(const std::uint8_t* identifier, std::uint8_t length);
// Deletes the timer of the entry in `slot` (only 0 exists), frees the entry
// and empties the slot.
void wimi_keyid_cache_drop(std::uint8_t slot);
// The timer's expiry (the argument is the timer's id).
void wimi_keyid_cache_expired(void* argument);

// ---- Owned byte buffers ----
// Frees the descriptor's data and the descriptor, and clears the holder;
// null (or an empty holder) is accepted.
void wimi_buffer_free(WimiSlBuffer** descriptor);
// A new descriptor with a copy of `value`, given as {length byte, bytes}:
// null when the value is missing or memory is short; a descriptor without
// data for a length of 0.
WimiSlBuffer* wimi_buffer_dup(const std::uint8_t* value);

// ---- Operation holders ----
// What the WIM interface keeps for a request on the card: its kind, the
// request's context and six fields owned by kind (released by
// wimi_op_holder_free).
struct WimiReqNode;
struct WimiOpHolder {
    std::uint8_t kind;
    std::uint8_t active;      // 1 from its creation
    std::uint8_t timerOwned;  // a key identifier timer belongs to the request
    std::uint8_t timerId;
    WimiSlContext* context;
    void* fields[6];
};
// A zero-filled holder with its flag set, or null.
WimiOpHolder* wimi_op_holder_new();
// Releases what the holder's kind owns, then the holder (null accepted):
// kinds 0 to 4 the buffers (WimiSlBuffer) of fields 0 and 1; 9 that of
// field 1; 5 the blocks of fields 2 and 4, the buffer of field 0 and the
// signing record of field 1; 6 and 7 the block of field 4; 8 the buffer of
// field 1 and the WimiCertInfo of field 2; 10 the node lists of fields 2
// and 3; 22 and 24 the record of field 0 (six owned pointers, the last two
// optional) with its blocks.
void wimi_op_holder_free(WimiOpHolder* holder);
// The card operations the WIM interface waits for (nodes whose data is
// their WimiOpHolder).
WimiReqNode** wimi_card_op_list();
// Frees the context of the node's holder and the holder, takes the node out
// of the card operation list and frees it; *node is cleared.
void wimi_op_finish(WimiReqNode** node);

// ---- Certificate answers ----
// A certificate read from the card: the record the read prepared (its
// format 1 X.509, 2 WTLS or 4 raw value, the certificate tag, key bits and
// key kind) and the certificate's bytes.
struct WimiCertInfo;
struct WimiCertAnswer {
    const WimiCertInfo* source;
    const std::uint8_t* value;
    std::uint16_t length;
};
// Decodes the answer into a new record (*record; the caller frees it with
// wim_pemba_free_record): formats 1 and 2 without key or digests, format 4
// an empty record with both charsets 3; the source's format, and for
// formats 1 and 2 its tag, key bits and key kind, are copied. 0; 11 for
// another format or a missing argument; 12 without memory; 16 when the
// certificate does not decode (*record null then).
std::uint8_t wimi_cert_answer_decode(const WimiCertAnswer* answer, WimiCertInfo** record);
