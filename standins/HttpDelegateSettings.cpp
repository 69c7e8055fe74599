#include "HttpDelegateSettings.h"

#include <cstring>

#include "cm_timer.h"
#include "http_delegate.h"
#include "http_mem.h"
#include "http_str.h"
#include "kmf_msg.h"

namespace {

std::uint16_t g_retry_ticks = 2000;
std::vector<HttpDelegateSecretsAtFree> g_freed;
constexpr std::uint8_t kMaxRetries = 3;

void Request(HTTPLoaderDelegate* d, std::uint8_t id, std::uint32_t size, std::uint8_t byte2 = 0) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    std::memset(m, 0, size);
    m[1] = id;
    if (size > 2) m[2] = byte2;
    if (!d->settingsServer) {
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

// A reader of the setting set that never leaves the message.
struct Reader {
    const std::uint8_t* p;
    std::uint32_t n;
    bool ok = true;
    std::uint8_t at(std::uint32_t i) {
        if (i >= n) ok = false;
        return ok ? p[i] : 0;
    }
    std::uint16_t be16(std::uint32_t i) { return static_cast<std::uint16_t>(at(i) << 8 | at(i + 1)); }
    // A text of `chars` characters at `i`, two bytes each (the low byte kept)
    // or one byte each; none when empty or outside the message.
    char* text(std::uint32_t i, std::uint32_t chars, unsigned width) {
        if (chars == 0 || i + chars * width > n) {
            if (chars) ok = false;
            return nullptr;
        }
        auto* s = static_cast<char*>(HTTP_Mem_Alloc(chars + 1));
        if (!s) return nullptr;
        for (std::uint32_t c = 0; c < chars; ++c) s[c] = static_cast<char>(p[i + c * width + width - 1]);
        s[chars] = '\0';
        return s;
    }
};

void ReadSet(HttpDelegateSettings* s, const std::uint8_t* p, std::uint32_t n) {
    Reader r{p, n};
    const std::uint32_t l1 = r.at(3), l2 = r.at(5 + 2 * l1);
    const std::uint32_t base = 2 * l1 + 2 * l2;
    s->bearer = r.at(8 + base);
    const unsigned count = r.at(10 + base);
    std::uint32_t at = (11 + base + 3) & ~3u;
    for (unsigned i = 0; i < count && r.ok; ++i) {
        const std::uint8_t type = r.at(at);
        const std::uint16_t length = r.be16(at + 2);
        if (type > 6 || length < 4) break;
        if (type == 1 && s->bearer == 1) {
            for (int k = 0; k < 5; ++k) s->bearerOption[k] = r.at(at + 4 + k);
            std::uint32_t pos = at + 10 + 2 * r.at(at + 9);
            char** texts[3] = {&s->accessPoint, &s->userName, &s->password};
            for (char** t : texts) {
                const std::uint8_t len = r.at(pos + 1);
                *t = r.text(pos + 2, len, 2);
                pos += 2 + 2u * len;
            }
        } else if (type == 3 && s->bearer == 3) {
            s->bearerOption[0] = r.at(at + 4);
            s->bearerOption[4] = r.at(at + 6);
            const std::uint8_t dial = r.at(at + 7);
            s->dialString = r.text(at + 8, dial, 2);
            const std::uint8_t user = r.at(at + 11 + 2 * dial);
            s->userName = r.text(at + 12 + 2 * dial, user, 2);
            const std::uint32_t pass = at + 12 + 2 * dial + 2 * user + 1;
            s->password = r.text(pass + 1, r.at(pass), 2);
        } else if (type == 6) {
            const std::uint8_t a = r.at(at + 4), b = r.at(at + 5);
            s->proxyInUse = r.at(at + 1) && (a || b) ? 1 : 0;
            if (s->proxyInUse) {
                s->proxyAddress[0] = r.text(at + 10, a, 1);
                s->proxyPort[0] = a ? r.be16(at + 6) : 0;
                s->proxyAddress[1] = r.text(at + 10 + a, b, 1);
                s->proxyPort[1] = b ? r.be16(at + 8) : 0;
            }
        }
        at += length;
    }
}

}  // namespace

void http_delegate_send_wap_conn_register_req(HTTPLoaderDelegate* d) {
    d->state = HTTP_DELEGATE_PREPARING;
    if (d->settings) d->settings->fetchState = 0;
    const std::uint32_t kind = d->clientSettings ? d->clientSettings->registrationKind : 0;
    Request(d, WAP_CONN_REGISTER_REQ, 3, static_cast<std::uint8_t>(kind <= 2 ? kind : 0));
}

void http_delegate_recv_wap_conn_register_ok_resp(HTTPLoaderDelegate* d, const std::uint8_t*) {
    d->registered = 1;
    if (d->settings) d->settings->fetchState = 1;
    http_delegate_send_wap_conn_active_set_read_req(d);
}

void http_delegate_recv_wap_conn_register_fail_resp(HTTPLoaderDelegate* d, const std::uint8_t* p) {
    Failed(d, kmf_payload_available(p) > 3 ? p[3] : 0);
}

void http_delegate_send_wap_conn_active_set_read_req(HTTPLoaderDelegate* d) {
    Request(d, WAP_CONN_ACTIVE_SET_READ_REQ, 2);
}

void http_delegate_recv_wap_conn_active_set_read_ok_resp(HTTPLoaderDelegate* d, const std::uint8_t* p) {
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
    ReadSet(d->settings, p, kmf_payload_available(p));
    d->settings->fetchState = 3;
    d->retryCount = 0;
    http_delegate_send_wap_conn_unregister_req(d);
}

void http_delegate_recv_wap_conn_setting_set_read_fail_resp(HTTPLoaderDelegate* d, const std::uint8_t* p) {
    Failed(d, kmf_payload_available(p) > 2 ? p[2] : 0);
}

void http_delegate_recv_wap_conn_settings_changed_ind(HTTPLoaderDelegate* d, const std::uint8_t*) {
    if (d->settings) d->settings->changed = 1;
}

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
    g_freed.push_back({s->userName ? s->userName : "", s->password ? s->password : ""});
    for (char** t : {&s->proxyAddress[0], &s->proxyAddress[1], &s->dialString, &s->accessPoint, &s->userName,
                     &s->password}) {
        HTTP_Str_Free(t);
    }
    HTTP_Mem_Free(settings);
}

void http_delegate_settings_standin_retry_ticks(std::uint16_t ticks) { g_retry_ticks = ticks; }
std::vector<HttpDelegateSecretsAtFree>& http_delegate_settings_standin_freed() { return g_freed; }
