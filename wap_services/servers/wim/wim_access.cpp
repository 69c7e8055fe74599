// The WIM server's access layer: the one way from the request handlers to
// the WIM interface core, the certificate store and parser, the card
// operations and the TLS operations.
#include "wim_access.h"

#include <cstring>

#include "SimTrace.h"
#include "wimi_wm.h"
#include "wimi_wm_card.h"
#include "wimi_wm_lookup.h"
#include "wimi_wm_sl.h"
#include "wim_cert_chain.h"
#include "wim_cert_store.h"
#include "wim_cert_struct.h"
#include "wim_card_ops.h"
#include "cryptolib.h"
#include "wim_pemba.h"
#include "wim_tls_ops.h"

namespace {

// Module-wide: one WIM server, all in the application-protocol task.
bool g_started = false;
std::uint8_t g_handle = 0;
const WimCallbacks* g_table = nullptr;
// The parse check of the parse waiting now (the server has one).
WimParseCheck g_parseCheck = nullptr;

// Counted strings go wiped: they hold PINs and codes.
void FreeCounted(std::uint8_t* counted) {
    if (counted) wim_pemba_wipe_free(counted, 1u + counted[0]);
}

void FreeSignRecord(WimiSignContent* record) {
    WimiSignContent* holder = record;
    wim_pemba_free_sub_record(&holder);
}

// The interface is ready only at 0; otherwise its state is the answer, and
// what the call would have handed on is freed here.
bool Gated(std::uint8_t* status) {
    *status = wimi_interface_state();
    return *status != WIM_STATUS_OK;
}

// The parse check in front of the table's parse answer.
void ParseChecked(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data,
                  WimiCertInfo* record) {
    if (g_parseCheck) status = g_parseCheck(status, record, length, data);
    if (g_table && g_table->cert_parse) {
        g_table->cert_parse(handle, status, length, data, record);
    } else {
        wim_pemba_free_record(record);
    }
}

}  // namespace

// ---- Start, stop, handles ----

namespace {

// The card path's session tags (1 to 32) travel as 0xE0 to 0xFF, above the
// handles the interface's requests are tagged with while they are young.
constexpr std::uint8_t kSessionTagBase = 0xDF;
// A reader that is present, with a card inserted and powered (reader 0).
constexpr std::uint8_t kReaderUsable = 0xD0;

// The interface's reader list request waiting for the card channel.
bool g_readersWaiting = false;
std::uint8_t g_startResult = WIMI_STATE_STARTING;
std::uint8_t g_readersTag = 0;
// The operation id of each handle's verify (its answer carries it).
std::uint8_t g_verifyIds[256] = {};

// Both the interface's commands and the card path's leave through the
// card path's sender (entry 16 of the table unless a test put another).
void CardSend(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command) {
    if (g_table && g_table->card_send) g_table->card_send(0, tag, 0, length, command);
}

std::uint8_t RequestTag(const WimiSlContext* context) {
    if (const std::uint8_t session = wimi_card_tag_of(context))
        return static_cast<std::uint8_t>(kSessionTagBase + session);
    return static_cast<std::uint8_t>(wimi_request_id_of(context));
}
void ApduSend(std::uint8_t tag, std::uint8_t, std::uint16_t length, const std::uint8_t* command) {
    wimi_card_send(tag, length, command);
}
// The reader list follows the card channel: asked for here, answered when
// the card side reports the channel.
void ReadersRequest(std::uint8_t tag) {
    g_readersWaiting = true;
    g_readersTag = tag;
    if (g_table && g_table->card_open) g_table->card_open(tag, WIM_STATUS_OK);
}
void PowerOn(std::uint8_t) {}
void PowerOff(std::uint8_t) {}
const WimiSlCardAccess kAccess = {RequestTag, ApduSend, ReadersRequest, PowerOn, PowerOff};

// A type-1 identifier names a certificate of the phone store: its card key
// reference is the target.
std::uint8_t Indirect(const std::uint8_t* identifier, std::uint8_t* target) {
    if (!identifier || !target || identifier[0] > WIM_REFERENCE_SIZE - 2) return WIM_STATUS_NOT_FOUND;
    auto* copy = static_cast<std::uint8_t*>(wim_pemba_calloc(WIM_REFERENCE_SIZE));
    if (!copy) return WIM_STATUS_NO_MEMORY;
    std::memcpy(copy, identifier, 2u + identifier[0]);
    std::uint8_t* reference = wim_ds_keyref_get(copy);
    if (!reference) return WIM_STATUS_NOT_FOUND;
    std::memcpy(target, reference, WIM_REFERENCE_SIZE);
    wim_pemba_free(reference);
    return WIM_STATUS_OK;
}

// ---- The interface's answers, onto the server's table ----

std::uint8_t HandleOf(std::uint32_t requestId) { return static_cast<std::uint8_t>(requestId); }

void StartDone(std::uint32_t requestId, std::uint8_t status) {
    SimDebugPrintf("WIM: interface start %u ended with %u", static_cast<unsigned>(requestId), status);
    g_startResult = status;
    // The card path works on the tables the start read.
    if (wimi_interface_state() == WIMI_STATE_READY) wimi_card_wim_context_use(wimi_root_context());
}
void OnPinStatus(std::uint32_t requestId, std::uint8_t status, std::uint8_t zero, WimPinStatusRecord* record) {
    if (g_table && g_table->pin_status)
        g_table->pin_status(HandleOf(requestId), zero, status, record);
    else
        wim_pemba_free_pin_status_record(record);
}
void OnPinVerify(std::uint32_t requestId, std::uint8_t status, std::uint8_t result) {
    const std::uint8_t handle = HandleOf(requestId);
    if (g_table && g_table->verify_pin) g_table->verify_pin(handle, g_verifyIds[handle], result ? result : status);
}
void OnPinChange(std::uint32_t requestId, std::uint8_t status) {
    if (g_table && g_table->pin_change) g_table->pin_change(HandleOf(requestId), status);
}
void OnPinUnblock(std::uint32_t requestId, std::uint8_t status) {
    if (g_table && g_table->pin_unblock) g_table->pin_unblock(HandleOf(requestId), status);
}
void OnPinEnable(std::uint32_t requestId, std::uint8_t status) {
    if (g_table && g_table->pin_enable) g_table->pin_enable(HandleOf(requestId), status);
}
void OnPinDisable(std::uint32_t requestId, std::uint8_t status) {
    if (g_table && g_table->pin_disable) g_table->pin_disable(HandleOf(requestId), status);
}
void OnSignature(std::uint32_t requestId, std::uint16_t status, std::uint16_t length, std::uint8_t* signature) {
    if (g_table && g_table->data_sign)
        g_table->data_sign(HandleOf(requestId), static_cast<std::uint8_t>(status), length, signature);
    else
        wim_pemba_free(signature);
}
void OnSignedContent(std::uint32_t requestId, std::uint16_t status, std::uint32_t length, void* content) {
    auto* data = static_cast<std::uint8_t*>(content);
    if (length > 0xFFFF) {
        SimDebugPrintf("WIM: signed content of %u bytes dropped", static_cast<unsigned>(length));
        wim_pemba_free(data);
        data = nullptr;
        length = 0;
        if (status == WIM_STATUS_OK) status = WIM_STATUS_NO_MEMORY;
    }
    if (g_table && g_table->signed_content)
        g_table->signed_content(HandleOf(requestId), static_cast<std::uint8_t>(status),
                                static_cast<std::uint16_t>(length), data);
    else
        wim_pemba_free(data);
}
// signText's authenticated attribute: the signer's nonce, 8 random bytes
// through entry 15.
std::uint8_t SignTextAttribute(std::uint32_t requestId, std::uint8_t* length, std::uint8_t** attribute) {
    *length = 0;
    *attribute = nullptr;
    if (!g_table || !g_table->random8) return WIM_STATUS_NOT_SUPPORTED;
    g_table->random8(HandleOf(requestId), length, attribute);
    return *attribute ? WIM_STATUS_OK : WIM_STATUS_NO_MEMORY;
}
// The server keeps no PIN status records of its own.
void OnPinStatusRecord(void*, WimPinStatusRecord* record) { wim_pemba_free_pin_status_record(record); }

WimiCallbacks Callbacks() {
    WimiCallbacks table{};
    table.pin_status = OnPinStatus;
    table.pin_verify = OnPinVerify;
    table.pin_change = OnPinChange;
    table.pin_unblock = OnPinUnblock;
    table.pin_enable = OnPinEnable;
    table.pin_disable = OnPinDisable;
    table.signature = OnSignature;
    table.signtext_attribute = SignTextAttribute;
    table.pin_status_record = OnPinStatusRecord;
    return table;
}
const WimiCallbacks kCallbacks = Callbacks();

}  // namespace

std::uint8_t wim_access_start(const WimCallbacks* table, std::uint8_t handle) {
    if (g_started) {
        if (const WimCallbacks* kept = g_table ? g_table : table; kept && kept->card_open)
            kept->card_open(handle, WIM_STATUS_NOT_SUPPORTED);
        return WIM_STATUS_NOT_SUPPORTED;
    }
    g_started = true;
    g_handle = 0;
    g_table = table;
    g_readersWaiting = false;
    g_startResult = WIMI_STATE_STARTING;
    wim_tls_ops_callbacks_set(table);
    wim_ds_waiting_clear();
    // Entry 16 carries the commands, unless a sender is in place already
    // (a test's simulated card).
    if (!wimi_card_sender()) wimi_card_sender_set(CardSend);
    wimi_card_resolver_set(Indirect);
    wimi_callbacks_set(&kCallbacks);
    wimi_sl_card_access_set(&kAccess);
    wimi_card_access_shared(true);
    wimi_sl_indirect_set(Indirect);
    return wimi_start(StartDone, handle);
}

void wim_access_stop(std::uint8_t handle) {
    if (!g_started) return;
    wim_ds_waiting_clear();
    wimi_card_wim_context_use(nullptr);
    wimi_stop(nullptr, nullptr);
    g_readersWaiting = false;
    wimi_sl_card_access_set(nullptr);
    wimi_card_access_shared(false);
    wimi_card_resolver_set(nullptr);
    wimi_sl_indirect_set(nullptr);
    wimi_callbacks_set(nullptr);
    g_started = false;
    if (g_table && g_table->stop_done) g_table->stop_done(handle);
}

std::uint8_t wim_access_handle_new() {
    g_handle = g_handle == 255 ? 0 : static_cast<std::uint8_t>(g_handle + 1);
    return g_handle;
}

const WimCallbacks* wim_access_callbacks() { return g_table; }

std::uint8_t wim_access_start_result() { return g_startResult; }

// ---- Gated on the core's availability ----

std::uint8_t wim_access_wim_close(std::uint8_t* reference) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        return status;
    }
    return wimi_session_close(reference);
}

std::uint8_t wim_access_wim_list(std::uint8_t selector, WimWimListNode** list, std::uint8_t* count) {
    std::uint8_t status;
    if (Gated(&status)) {
        if (list) *list = nullptr;
        if (count) *count = 0;
        return status;
    }
    return wimi_token_list(selector, count, list);
}

std::uint8_t wim_access_wim_details(std::uint8_t* reference, WimDetailsRecord** details) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        if (details) *details = nullptr;
        return status;
    }
    const std::uint8_t answer = wimi_token_info(reference, details);
    wim_pemba_free(reference);
    return answer;
}

std::uint8_t wim_access_pin_list(std::uint8_t* reference, std::uint8_t* count, WimPinListRecord** list) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        if (count) *count = 0;
        if (list) *list = nullptr;
        return status;
    }
    WimListNode* pins = nullptr;
    std::uint8_t found = 0;
    const std::uint8_t answer = wimi_pin_list(reference, &found, &pins);
    wim_pemba_free(reference);
    if (answer != WIM_STATUS_OK) {
        wim_pemba_free_node_list(pins);
        return answer;
    }
    auto* record = static_cast<WimPinListRecord*>(wim_pemba_calloc(sizeof(WimPinListRecord)));
    if (!record) {
        wim_pemba_free_node_list(pins);
        return WIM_STATUS_NO_MEMORY;
    }
    record->pins = pins;
    if (count) *count = found;
    if (list)
        *list = record;
    else
        wim_pemba_free_pin_list_record(record);
    return WIM_STATUS_OK;
}

std::uint8_t wim_access_pin_status(std::uint8_t kind, std::uint8_t* reference, std::uint8_t handle,
                                   std::uint8_t operationId) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        return status;
    }
    (void)operationId;  // the request keeps it
    return wimi_pin_status(kind, reference, handle);
}

std::uint8_t wim_access_pin_verify(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle,
                                   std::uint8_t pinId) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        FreeCounted(countedPin);
        return status;
    }
    g_verifyIds[handle] = pinId;
    return wimi_pin_verify(reference, countedPin, handle);
}

std::uint8_t wim_access_pin_change(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                   std::uint8_t handle) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        FreeCounted(firstCode);
        FreeCounted(secondCode);
        return status;
    }
    return wimi_pin_change(reference, firstCode, secondCode, handle);
}

std::uint8_t wim_access_pin_unblock(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                    std::uint8_t handle) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        FreeCounted(firstCode);
        FreeCounted(secondCode);
        return status;
    }
    return wimi_pin_unblock(reference, firstCode, secondCode, handle);
}

std::uint8_t wim_access_pin_disable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        FreeCounted(countedPin);
        return status;
    }
    return wimi_pin_disable(reference, countedPin, handle);
}

std::uint8_t wim_access_pin_enable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        FreeCounted(countedPin);
        return status;
    }
    return wimi_pin_enable(reference, countedPin, handle);
}

std::uint8_t wim_access_data_sign(WimiSignContent* record, std::uint8_t handle) {
    std::uint8_t status;
    if (Gated(&status)) {
        FreeSignRecord(record);
        return status;
    }
    return wimi_sign(record, OnSignature, handle);
}

// ---- Not gated ----

std::uint8_t wim_access_cert_list(WimCertFilter* filter, WimListNode** list, std::uint8_t* count) {
    return wim_ds_cert_list(filter, list, count);
}

std::uint8_t wim_access_cert_read(std::uint8_t handle, std::uint8_t* reference, std::uint8_t* type,
                                  std::uint8_t** data, std::uint16_t* length) {
    return wim_ds_cert_read(handle, reference, g_table ? g_table->hook_data : nullptr, type, data, length);
}

std::uint8_t wim_access_cert_delete(std::uint8_t* reference, std::uint8_t handle) {
    return wim_ds_cert_delete(g_table ? g_table->cert_delete : nullptr, reference, handle);
}

std::uint8_t wim_access_cert_save(WimCertSaveRecord* record, std::uint8_t handle) {
    return wim_ds_cert_save(record, handle, g_table ? g_table->hook_status : nullptr);
}

std::uint8_t wim_access_cert_parse(std::uint8_t handle, std::uint16_t value, std::uint8_t type,
                                   std::uint16_t length, std::uint8_t* data, WimParseCheck check) {
    g_parseCheck = check;
    return wim_cert_parse(handle, value, type, length, data, ParseChecked);
}

std::uint8_t wim_access_cert_details(std::uint8_t* reference, std::uint8_t handle) {
    return wim_ds_cert_details(reference, handle, g_table ? g_table->cert_details : nullptr);
}

std::uint8_t wim_access_store_clear() { return wim_ds_clear_all(); }

std::uint8_t wim_access_stored_record_read(std::uint8_t position, WimDsCertInfo* info) {
    return wim_ds_cert_info_get(position, info);
}

std::uint8_t wim_access_sign_text(std::uint8_t handle, WimiSignContent* record, std::uint8_t firstOption,
                                  std::uint8_t secondOption, std::uint16_t options) {
    // The requester's object number (the second option byte) is not the
    // interface's; options above a byte are refused as those above 7 are.
    (void)secondOption;
    const auto shortOptions = static_cast<std::uint8_t>(options > 0xFF ? 0xFF : options);
    return wimi_signtext_start(handle, record, OnSignedContent, firstOption, 0, shortOptions);
}

void wim_access_card_response(std::uint8_t slot, std::uint8_t status, std::uint16_t length, std::uint8_t* data) {
    if (slot > kSessionTagBase && wimi_card_tag_waiting(static_cast<std::uint8_t>(slot - kSessionTagBase))) {
        wimi_wm_card_response(static_cast<std::uint8_t>(slot - kSessionTagBase), status, length, data);
        return;
    }
    wimi_card_answer(slot, status, length, data);
}

void wim_access_card_open_result(std::uint8_t slot, std::uint8_t status, std::uint16_t length,
                                 std::uint8_t* data) {
    wim_card_core_ops.open_result(slot, status, length, data);
}

void wim_access_card_channel_result(std::uint8_t handle, std::uint8_t slot, std::uint8_t result) {
    if (g_readersWaiting) {
        // The start's reader list: the channel's reader when it opened,
        // none when the card side refused it (the start ends with no WIM).
        g_readersWaiting = false;
        if (result == 0) {
            const std::uint8_t readers[1] = {static_cast<std::uint8_t>(kReaderUsable | (slot & 0x07))};
            wimi_readers_answer(g_readersTag, 0, 1, readers);
        } else {
            wimi_readers_answer(g_readersTag, 0, 0, nullptr);
        }
        return;
    }
    // The interface opened the WIM application itself: only the card's
    // going reaches the card operations.
    if (result == 1) wim_card_ops.channel_result(handle, slot, result);
}

void wim_access_card_reported() {
    if (!g_readersWaiting) return;
    g_readersWaiting = false;
    wimi_readers_answer(g_readersTag, 0, 0, nullptr);
}

// ---- TLS ----

std::uint8_t wim_access_tls_random(std::uint8_t handle, std::uint16_t length, std::uint8_t* buffer) {
    return wim_tls_ops.random_get(handle, length, buffer);
}

std::uint8_t wim_access_tls_capability(std::uint8_t mask, std::uint8_t ignored, std::uint8_t* count,
                                       WimTlsCapEntry** list) {
    return wim_tls_ops.capability_get(mask, ignored, count, list);
}

std::uint8_t wim_access_tls_context(std::uint8_t offered, std::uint8_t extra, std::uint32_t resume,
                                    std::uint32_t value, std::uint8_t* contextId) {
    return wim_tls_ops.context_create(offered, extra, resume, value, contextId);
}

std::uint8_t wim_access_tls_session_set(std::uint8_t context, std::uint8_t protocol, const std::uint8_t suite[2],
                                        std::uint8_t newSession, std::uint32_t value, std::uint8_t clientLength,
                                        std::uint8_t* clientRandom, std::uint8_t serverLength,
                                        std::uint8_t* serverRandom, std::uint32_t* session) {
    return wim_tls_ops.session_set(context, protocol, suite, newSession, value, clientLength, clientRandom,
                                   serverLength, serverRandom, session);
}

std::uint8_t wim_access_tls_keyexch_key_set(std::uint8_t context, CryptolibRsaKey* key) {
    return wim_tls_ops.keyexch_key_set(context, key);
}

std::uint8_t wim_access_tls_clientkeyexch(std::uint8_t handle, std::uint8_t context, void* parameters) {
    return wim_tls_ops.clientkeyexch_get(handle, context, parameters);
}

std::uint8_t wim_access_tls_hash_sign(CryptolibHash* md5, CryptolibHash* sha1) {
    cryptolib_hash_free(&md5);
    cryptolib_hash_free(&sha1);
    return WIM_STATUS_NOT_SUPPORTED;
}

std::uint8_t wim_access_tls_keys(std::uint8_t handle, std::uint8_t context, std::uint16_t macLength,
                                 std::uint16_t keyLength, std::uint16_t ivLength) {
    return wim_tls_ops.keys_get(handle, context, macLength, keyLength, ivLength);
}

std::uint8_t wim_access_tls_finished(std::uint8_t handle, std::uint8_t context, std::uint8_t side,
                                     CryptolibHash* md5, CryptolibHash* sha1) {
    return wim_tls_ops.finished_get(handle, context, side, md5, sha1);
}

void wim_access_tls_context_release(std::uint8_t context, std::uint8_t makeNotResumable) {
    wim_tls_ops.context_release(context, makeNotResumable);
}

std::uint8_t wim_access_tls_nonresumable(std::uint32_t session) {
    return wim_tls_ops.session_nonresumable_set(session);
}
