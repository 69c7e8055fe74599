// Stand-in for the loader delegate's settings steps: the exchange with the
// WAP connection settings server (register, read the active set number, read
// that set, unregister), the busy retry, and the settings record it fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HTTPLoaderDelegate;

// The delegate's connection settings, read from the active setting set.
struct HttpDelegateSettings {
    std::uint8_t activeSetId;
    std::uint8_t fetchState;  // 0 nothing, 1 registered, 2 set number known, 3 set read
    char* proxyAddress[2];
    std::uint16_t proxyPort[2];
    std::uint8_t bearer;  // 1 data call, 3 packet data
    char* dialString;     // the packet-data sub-block's text
    char* accessPoint;    // the data-call sub-block's text
    // Authentication kind, call kind, call values for kinds 0 and 1, second
    // authentication byte.
    std::uint8_t bearerOption[5];
    char* userName;
    char* password;
    std::uint8_t proxyInUse;
    std::uint8_t changed;
};

void http_delegate_send_wap_conn_register_req(HTTPLoaderDelegate* d);
void http_delegate_recv_wap_conn_register_ok_resp(HTTPLoaderDelegate* d, const std::uint8_t* payload);
void http_delegate_recv_wap_conn_register_fail_resp(HTTPLoaderDelegate* d, const std::uint8_t* payload);
void http_delegate_send_wap_conn_active_set_read_req(HTTPLoaderDelegate* d);
void http_delegate_recv_wap_conn_active_set_read_ok_resp(HTTPLoaderDelegate* d, const std::uint8_t* payload);
void http_delegate_recv_wap_conn_active_set_read_fail_resp(HTTPLoaderDelegate* d, const std::uint8_t* payload);
void http_delegate_send_wap_conn_setting_set_read_req(HTTPLoaderDelegate* d);
void http_delegate_recv_wap_conn_setting_set_read_ok_resp(HTTPLoaderDelegate* d, const std::uint8_t* payload);
void http_delegate_recv_wap_conn_setting_set_read_fail_resp(HTTPLoaderDelegate* d, const std::uint8_t* payload);
void http_delegate_recv_wap_conn_settings_changed_ind(HTTPLoaderDelegate* d, const std::uint8_t* payload);
void http_delegate_wap_conn_reset(HTTPLoaderDelegate* d);
void http_delegate_send_wap_conn_unregister_req(HTTPLoaderDelegate* d);
// Frees the texts and the record and clears the caller's reference.
void http_delegate_settings_free(HttpDelegateSettings** settings);

// Tests: the retry interval in ticks (2000 by default), and the user name
// and password as they were when the record was freed.
void http_delegate_settings_standin_retry_ticks(std::uint16_t ticks);
struct HttpDelegateSecretsAtFree {
    std::string userName, password;
};
std::vector<HttpDelegateSecretsAtFree>& http_delegate_settings_standin_freed();
