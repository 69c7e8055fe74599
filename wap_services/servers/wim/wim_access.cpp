// The WIM server's access layer: the one way from the request handlers to
// the WIM interface core, the certificate store and parser, the card
// operations and the TLS operations.
#include "wim_access.h"

#include "WimInterfaceCore.h"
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

// The core is ready only at 0; otherwise its byte is the answer, and what
// the call would have handed to the core is freed here.
bool Gated(std::uint8_t* status) {
    *status = wimi_wm_availability;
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
// The card path's commands leave through entry 16 of the table, their
// request tag as the slot the card's answer comes back on.
void CardSend(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command) {
    if (g_table && g_table->card_send) g_table->card_send(0, tag, 0, length, command);
}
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
    wim_tls_ops_callbacks_set(table);
    wim_ds_waiting_clear();
    wimi_wm_operations_init();
    wimi_card_sender_set(CardSend);
    return wimi_wm_start(table ? table->card_open : nullptr, handle);
}

void wim_access_stop(std::uint8_t handle) {
    if (!g_started) return;
    wimi_wm_operations_release();
    wim_ds_waiting_clear();
    wimi_wm_stop(g_table ? g_table->stop_done : nullptr, handle);
    g_started = false;
}

std::uint8_t wim_access_handle_new() {
    g_handle = g_handle == 255 ? 0 : static_cast<std::uint8_t>(g_handle + 1);
    return g_handle;
}

const WimCallbacks* wim_access_callbacks() { return g_table; }

// ---- Gated on the core's availability ----

std::uint8_t wim_access_wim_close(std::uint8_t* reference) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        return status;
    }
    return wimi_wm_wim_close(reference);
}

std::uint8_t wim_access_wim_list(std::uint8_t selector, WimWimListNode** list, std::uint8_t* count) {
    std::uint8_t status;
    if (Gated(&status)) {
        if (list) *list = nullptr;
        if (count) *count = 0;
        return status;
    }
    return wimi_wm_wim_list_get(selector, list, count);
}

std::uint8_t wim_access_wim_details(std::uint8_t* reference, WimDetailsRecord** details) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        if (details) *details = nullptr;
        return status;
    }
    return wimi_wm_wim_details_get(reference, details);
}

std::uint8_t wim_access_pin_list(std::uint8_t* reference, std::uint8_t* count, WimPinListRecord** list) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        if (count) *count = 0;
        if (list) *list = nullptr;
        return status;
    }
    return wimi_wm_pin_list_get(reference, count, list);
}

std::uint8_t wim_access_pin_status(std::uint8_t kind, std::uint8_t* reference, std::uint8_t handle,
                                   std::uint8_t operationId) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        return status;
    }
    return wimi_wm_pin_status_get(kind, reference, handle, operationId);
}

std::uint8_t wim_access_pin_verify(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle,
                                   std::uint8_t pinId) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        FreeCounted(countedPin);
        return status;
    }
    return wimi_wm_pin_verify(reference, countedPin, handle, pinId);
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
    return wimi_wm_pin_change(reference, firstCode, secondCode, handle);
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
    return wimi_wm_pin_unblock(reference, firstCode, secondCode, handle);
}

std::uint8_t wim_access_pin_disable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        FreeCounted(countedPin);
        return status;
    }
    return wimi_wm_pin_disable(reference, countedPin, handle);
}

std::uint8_t wim_access_pin_enable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle) {
    std::uint8_t status;
    if (Gated(&status)) {
        wim_pemba_free(reference);
        FreeCounted(countedPin);
        return status;
    }
    return wimi_wm_pin_enable(reference, countedPin, handle);
}

std::uint8_t wim_access_data_sign(WimiSignContent* record, std::uint8_t handle) {
    std::uint8_t status;
    if (Gated(&status)) {
        FreeSignRecord(record);
        return status;
    }
    return wimi_wm_data_sign(record, g_table ? g_table->data_sign : nullptr, handle);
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
    return wimi_wm_sign_text(handle, record, g_table ? g_table->signed_content : nullptr, firstOption,
                             secondOption, options);
}

void wim_access_card_response(std::uint8_t slot, std::uint8_t status, std::uint16_t length, std::uint8_t* data) {
    wimi_wm_card_response(slot, status, length, data);
}

void wim_access_card_open_result(std::uint8_t slot, std::uint8_t status, std::uint16_t length,
                                 std::uint8_t* data) {
    wim_card_core_ops.open_result(slot, status, length, data);
}

void wim_access_card_channel_result(std::uint8_t handle, std::uint8_t slot, std::uint8_t result) {
    wim_card_ops.channel_result(handle, slot, result);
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
