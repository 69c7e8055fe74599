/*
 * Fetches the active WAP connection settings for a delegate as a chain of messages, and reads a
 * text and its flag from the environment-settings record. Each OK answer stores its result,
 * advances fetchState and sends the next request: register, read the active set's id, read that
 * set, unregister. The three failure answers share one rule, which either arms the retry timer or
 * resets the fetch. The environment functions stand apart from the chain: they use no delegate and
 * read the whole record afresh on every call.
 */
#include "http_delegate_settings.h"

#include <cstring>

#include "cm_timer.h"
#include "http_delegate.h"
#include "http_mem.h"
#include "http_str.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "wapsett_records.h"

namespace {

// Shared by all delegates; a new value takes effect the next time a retry timer is started.
std::uint16_t g_retry_ticks = 2000;
void (*g_free_hook)(const HttpDelegateSettings*) = nullptr;
constexpr std::uint8_t kMaxRetries = 3;

// Builds a zeroed message with the id in byte 1 and sends it with the delegate as sender. A failed
// allocation or a missing settings server drops the request silently, so the caller gets no sign
// that no answer will come.
void Request(HTTPLoaderDelegate* d, std::uint8_t id, std::uint32_t size, std::uint8_t byte2 = 0) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    std::memset(m, 0, size);
    m[1] = id;
    // A two-byte message ends at the id, so writing byte 2 would run past it.
    if (size > 2) m[2] = byte2;
    if (!d->settingsServer) {
        // An unsent message still belongs to this function and has to be freed here.
        CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendRequest(d->settingsServer, d, m);
}

// The failure rule of the three FAIL answers.
void Failed(HTTPLoaderDelegate* d, std::uint8_t reason) {
    if (reason != WAP_CONN_REASON_BUSY) {
        http_delegate_wap_conn_reset(d);
    } else if (d->retryCount < kMaxRetries) {
        CM_Timer_Start(d->retryTimer, g_retry_ticks);
    }
}

}  // namespace

void http_delegate_send_wap_conn_register_req(HTTPLoaderDelegate* d) {
    d->state = HTTP_DELEGATE_PREPARING;
    if (d->settings) d->settings->fetchState = 0;
    const std::uint32_t kind = d->clientSettings ? d->clientSettings->registrationKind : 0;
    // The range is checked before narrowing to a byte: a kind of 257 is sent as 0, whereas a cast
    // first would have turned it into 1.
    Request(d, WAP_CONN_REGISTER_REQ, 3, static_cast<std::uint8_t>(kind <= 2 ? kind : 0));
}

void http_delegate_recv_wap_conn_register_ok_resp(HTTPLoaderDelegate* d, const std::uint8_t*) {
    // Remembered so that a later reset knows there is a registration to give back.
    d->registered = 1;
    if (d->settings) d->settings->fetchState = 1;
    http_delegate_send_wap_conn_active_set_read_req(d);
}

void http_delegate_recv_wap_conn_register_fail_resp(HTTPLoaderDelegate* d, const std::uint8_t* p) {
    // The reason sits in byte 3 here, but in byte 2 of the other two failure answers. A message
    // too short to hold it counts as reason 0.
    Failed(d, kmf_payload_available(p) > 3 ? p[3] : 0);
}

void http_delegate_send_wap_conn_active_set_read_req(HTTPLoaderDelegate* d) {
    Request(d, WAP_CONN_ACTIVE_SET_READ_REQ, 2);
}

void http_delegate_recv_wap_conn_active_set_read_ok_resp(HTTPLoaderDelegate* d, const std::uint8_t* p) {
    // The settings record exists only until the context request is built, so an answer arriving
    // without one ends the chain here.
    if (!d->settings) return;
    d->settings->activeSetId = kmf_payload_available(p) > 2 ? p[2] : 0;
    d->settings->fetchState = 2;
    http_delegate_send_wap_conn_setting_set_read_req(d);
}

void http_delegate_recv_wap_conn_active_set_read_fail_resp(HTTPLoaderDelegate* d, const std::uint8_t* p) {
    Failed(d, kmf_payload_available(p) > 2 ? p[2] : 0);
}

void http_delegate_send_wap_conn_setting_set_read_req(HTTPLoaderDelegate* d) {
    Request(d, WAP_CONN_SETTING_SET_READ_REQ, 3, d->settings ? d->settings->activeSetId : 0);
}

void http_delegate_recv_wap_conn_setting_set_read_ok_resp(HTTPLoaderDelegate* d, const std::uint8_t* p) {
    if (!d->settings) return;
    // The available length is passed along so that the parser can stop at the end of the message.
    if (!http_delegate_settings_read(d->settings, p, kmf_payload_available(p))) {
        // A set that runs past its message (settings may come from
        // provisioning) is a final failure.
        http_delegate_wap_conn_reset(d);
        return;
    }
    d->settings->fetchState = 3;
    d->retryCount = 0;
    http_delegate_send_wap_conn_unregister_req(d);
}

void http_delegate_recv_wap_conn_setting_set_read_fail_resp(HTTPLoaderDelegate* d, const std::uint8_t* p) {
    Failed(d, kmf_payload_available(p) > 2 ? p[2] : 0);
}

// Only marks the record; the values already fetched stay in place and no new fetch starts here.
void http_delegate_recv_wap_conn_settings_changed_ind(HTTPLoaderDelegate* d, const std::uint8_t*) {
    if (d->settings) d->settings->changed = 1;
}

// Abandons the fetch but keeps the settings record allocated, with fetchState back at 0.
void http_delegate_wap_conn_reset(HTTPLoaderDelegate* d) {
    if (d->registered) http_delegate_send_wap_conn_unregister_req(d);
    if (d->settings) d->settings->fetchState = 0;
    d->retryCount = 0;
    d->lastStatus = 0;
}

void http_delegate_send_wap_conn_unregister_req(HTTPLoaderDelegate* d) { Request(d, WAP_CONN_UNREGISTER_REQ, 2); }

void http_delegate_settings_free(HttpDelegateSettings** settings) {
    if (!settings || !*settings) return;
    HttpDelegateSettings* s = *settings;
    // The hook runs first, while the texts it may look at are still allocated.
    if (g_free_hook) g_free_hook(s);
    for (char** t : {&s->proxyAddress[0], &s->proxyAddress[1], &s->dialString, &s->accessPoint, &s->userName,
                     &s->password}) {
        HTTP_Str_Free(t);
    }
    HTTP_Mem_Free(settings);
}

void http_delegate_settings_set_retry_ticks(std::uint16_t ticks) { g_retry_ticks = ticks; }
void http_delegate_settings_set_free_hook(void (*hook)(const HttpDelegateSettings*)) { g_free_hook = hook; }

// ---- The environment-settings record ----

namespace {

constexpr std::uint8_t kEnvGroup = ENV_SETT_GROUP;
constexpr std::uint32_t kEnvRecordSize = ENV_SETT_RECORD_SIZE;
constexpr std::uint32_t kEnvFlag = ENV_SETT_PROFILE_FLAG, kEnvText = ENV_SETT_PROFILE_URL;

// The whole record in a phone block, or none.
std::uint8_t* ReadEnvRecord() {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(kEnvRecordSize));
    // A failed read gives the block back, so callers see the same null as for a failed allocation
    // and have nothing to free.
    if (block && pmm_record_read(kEnvGroup, 0, 0, kEnvRecordSize, block) != PMM_OK) {
        os_block_dealloc(block);
        return nullptr;
    }
    return block;
}

// The text's length, never past the record.
std::uint32_t EnvTextLength(const std::uint8_t* record) {
    // The search is bounded by the record, so a text without a terminator gets the length of all
    // the bytes from kEnvText to the record's end.
    const void* end = std::memchr(record + kEnvText, 0, kEnvRecordSize - kEnvText);
    return static_cast<std::uint32_t>(end ? static_cast<const std::uint8_t*>(end) - (record + kEnvText)
                                          : kEnvRecordSize - kEnvText);
}

}  // namespace

int EnvSett_GetOptionFlag(std::uint8_t* flag) {
    std::uint8_t* record = ReadEnvRecord();
    // On failure the caller's flag is left untouched.
    if (!record) return 1;
    *flag = EnvTextLength(record) ? record[kEnvFlag] : 0;
    os_block_dealloc(record);
    return 0;
}

int EnvSett_GetOptionString(char** text) {
    std::uint8_t* record = ReadEnvRecord();
    if (!record) return 1;
    const std::uint32_t n = EnvTextLength(record);
    // One byte more than the text, because the terminator may be absent from the record and is
    // added below. The block passes to the caller.
    auto* copy = static_cast<char*>(os_block_alloc(n + 1));
    if (copy) {
        std::memcpy(copy, record + kEnvText, n);
        copy[n] = '\0';
    }
    *text = copy;
    os_block_dealloc(record);
    return 0;
}
