// The HTTP loader delegate's side of the WAP connection settings exchange:
// register, read the number of the active setting set, read that set,
// unregister; the retry on a busy server; the reading of the set into the
// delegate's settings record; and the two readers of the environment-settings
// record that the context request uses.
#pragma once

#include <cstdint>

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

// Reads a WAP_CONN_SETTING_SET_READ_OK_RESP payload of n bytes into the
// record; false when the set runs past the payload (what was read stays).
bool http_delegate_settings_read(HttpDelegateSettings* s, const std::uint8_t* payload, std::uint32_t n);

// The environment-settings record (permanent memory group 76, record 0,
// 522 bytes): 0 with the flag (byte 8, or 0 when the text from byte 9 is
// empty); 1 when the record cannot be read (the flag is then left alone).
int EnvSett_GetOptionFlag(std::uint8_t* flag);
// 0 with an allocated copy of the text from byte 9 (the caller frees it with
// os_block_dealloc); 1 when the record cannot be read.
int EnvSett_GetOptionString(char** text);

// Test seams: the busy-retry interval in ticks (2000 by default), and a
// function that sees each record just before it is freed.
void http_delegate_settings_set_retry_ticks(std::uint16_t ticks);
void http_delegate_settings_set_free_hook(void (*hook)(const HttpDelegateSettings* settings));
