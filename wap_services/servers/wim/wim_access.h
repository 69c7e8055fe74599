// The WIM server's access layer: the one way from the request handlers to
// the WIM interface core, the certificate store and parser, the card
// operations and the TLS operations. It starts and stops the core, keeps
// the handle counter and the callback table, and gates the card operations
// on the core's availability byte: while the core is not ready (14 before
// the start, 255 while it starts, other values after a failed card open) a
// gated function returns that byte as its status without calling the core.
//
// Statuses are the WIM's (wim_pemba.h). Functions that complete later
// return 1 (the answer follows through the callback table) or 0 when the
// answer has been given through it already; records and counted strings
// handed in pass to the callee.
#pragma once

#include <cstdint>

#include "wim_cb.h"

struct CryptolibRsaKey;
struct CryptolibHash;
struct WimiCertInfo;
// Records of the service layer (wim_pemba.h); a signing record is the WIM
// interface's WimiSignContent (wim_pemba.h names it WimSignRecord).
struct WimListNode;
struct WimWimListNode;
struct WimDetailsRecord;
struct WimPinListRecord;
struct WimCertFilter;
struct WimCertSaveRecord;
struct WimCertReadRecord;
struct WimDsCertInfo;
struct WimiSignContent;
// A capability list element (wim_tls_ops.h).
struct WimTlsCapEntry;

// ---- Start, stop, handles ----
// Starts the core with the table: 16 (after calling entry 0 with (handle,
// 16)) when started already; otherwise the core's start status.
std::uint8_t wim_access_start(const WimCallbacks* table, std::uint8_t handle);
// Stops the core (its waiting operations ended first); nothing when not
// started.
void wim_access_stop(std::uint8_t handle);
// A fresh handle: 1, 2, ..., 255, 0, 1, ... (the counter restarts at each
// start).
std::uint8_t wim_access_handle_new();
// The callback table kept at start (null before).
const WimCallbacks* wim_access_callbacks();
// The status the interface's last start ended with (0 a WIM found, 5 no
// WIM, 6 the card failed); 255 while it starts or before any start.
std::uint8_t wim_access_start_result();

// ---- Gated on the core's availability ----
std::uint8_t wim_access_wim_close(std::uint8_t* reference);
std::uint8_t wim_access_wim_list(std::uint8_t selector, WimWimListNode** list, std::uint8_t* count);
std::uint8_t wim_access_wim_details(std::uint8_t* reference, WimDetailsRecord** details);
std::uint8_t wim_access_pin_list(std::uint8_t* reference, std::uint8_t* count, WimPinListRecord** list);
std::uint8_t wim_access_pin_status(std::uint8_t kind, std::uint8_t* reference, std::uint8_t handle,
                                   std::uint8_t operationId);
std::uint8_t wim_access_pin_verify(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle,
                                   std::uint8_t pinId);
std::uint8_t wim_access_pin_change(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                   std::uint8_t handle);
std::uint8_t wim_access_pin_unblock(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                    std::uint8_t handle);
std::uint8_t wim_access_pin_disable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle);
std::uint8_t wim_access_pin_enable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle);
std::uint8_t wim_access_data_sign(WimiSignContent* record, std::uint8_t handle);

// ---- Not gated ----
std::uint8_t wim_access_cert_list(WimCertFilter* filter, WimListNode** list, std::uint8_t* count);
std::uint8_t wim_access_cert_read(std::uint8_t handle, std::uint8_t* reference, std::uint8_t* type,
                                  std::uint8_t** data, std::uint16_t* length);
std::uint8_t wim_access_cert_delete(std::uint8_t* reference, std::uint8_t handle);
std::uint8_t wim_access_cert_save(WimCertSaveRecord* record, std::uint8_t handle);
// The check a certificate parse runs on every completion before its answer
// (status 0 or 1 becomes 13 for a certificate already stored).
using WimParseCheck = std::uint8_t (*)(std::uint8_t status, const WimiCertInfo* record, std::uint16_t length,
                                       const std::uint8_t* data);
std::uint8_t wim_access_cert_parse(std::uint8_t handle, std::uint16_t value, std::uint8_t type,
                                   std::uint16_t length, std::uint8_t* data, WimParseCheck check);
std::uint8_t wim_access_cert_details(std::uint8_t* reference, std::uint8_t handle);
std::uint8_t wim_access_store_clear();
// The stored certificate at a 1-based position of the store's index (the
// multi-part read).
std::uint8_t wim_access_stored_record_read(std::uint8_t position, WimDsCertInfo* info);
std::uint8_t wim_access_sign_text(std::uint8_t handle, WimiSignContent* record, std::uint8_t firstOption,
                                  std::uint8_t secondOption, std::uint16_t options);
// Card events of the server.
void wim_access_card_response(std::uint8_t slot, std::uint8_t status, std::uint16_t length, std::uint8_t* data);
void wim_access_card_open_result(std::uint8_t slot, std::uint8_t status, std::uint16_t length,
                                 std::uint8_t* data);
void wim_access_card_channel_result(std::uint8_t handle, std::uint8_t slot, std::uint8_t result);
// The card side has reported (event 0x6204): a reader list the start still
// waits for, without a channel result, comes back empty (a refused or lost
// channel: the start ends with no WIM).
void wim_access_card_reported();

// ---- TLS ----
std::uint8_t wim_access_tls_random(std::uint8_t handle, std::uint16_t length, std::uint8_t* buffer);
std::uint8_t wim_access_tls_capability(std::uint8_t mask, std::uint8_t ignored, std::uint8_t* count,
                                       WimTlsCapEntry** list);
std::uint8_t wim_access_tls_context(std::uint8_t offered, std::uint8_t extra, std::uint32_t resume,
                                    std::uint32_t value, std::uint8_t* contextId);
std::uint8_t wim_access_tls_session_set(std::uint8_t context, std::uint8_t protocol, const std::uint8_t suite[2],
                                        std::uint8_t newSession, std::uint32_t value, std::uint8_t clientLength,
                                        std::uint8_t* clientRandom, std::uint8_t serverLength,
                                        std::uint8_t* serverRandom, std::uint32_t* session);
std::uint8_t wim_access_tls_keyexch_key_set(std::uint8_t context, CryptolibRsaKey* key);
std::uint8_t wim_access_tls_clientkeyexch(std::uint8_t handle, std::uint8_t context, void* parameters);
// Frees both hash contexts; 16 (not supported).
std::uint8_t wim_access_tls_hash_sign(CryptolibHash* md5, CryptolibHash* sha1);
std::uint8_t wim_access_tls_keys(std::uint8_t handle, std::uint8_t context, std::uint16_t macLength,
                                 std::uint16_t keyLength, std::uint16_t ivLength);
std::uint8_t wim_access_tls_finished(std::uint8_t handle, std::uint8_t context, std::uint8_t side,
                                     CryptolibHash* md5, CryptolibHash* sha1);
void wim_access_tls_context_release(std::uint8_t context, std::uint8_t makeNotResumable);
std::uint8_t wim_access_tls_nonresumable(std::uint32_t session);

// ---- The card delegate ----
// Creates the WIMSimDirDeleg object with the server as its owner (null
// when it cannot be made).
void* wim_simdir_deleg_create(void* owner);
