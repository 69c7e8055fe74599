// Stand-in for the user profile server (resource 0x39, object 0x42 of the UI
// task): records every request that reaches it and answers the settings
// read 0x01 with 0x02 from the settings a test set for the active profile:
// {transaction, 0x02, 0, item count, then per requested item {2, 9,
// setting, status 1, profile, 0, 0, value size 1, value}} (a setting never
// set reads 0). On demand it sends the setting-changed indication 0x0B
// {0, 0x0B, profile 0xFF, setting, 0, 0, 0, 1, value}. Every other request
// is only recorded. Deleted by the issue that builds the profile server.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t UPF_SERVER_RESOURCE = 0x39;
constexpr std::uint16_t UPF_SERVER_OBJECT = 0x42;
constexpr std::uint8_t UPF_SETTINGS_READ_REQ = 0x01, UPF_SETTINGS_READ_RESP = 0x02, UPF_SETTING_CHANGED_IND = 0x0B;
// The settings the Java natives read: ringing type (5 = silent), warning
// tones, vibrating alert (1 = on).
constexpr std::uint8_t UPF_SETTING_RINGING_TYPE = 2, UPF_SETTING_WARNING_TONES = 5, UPF_SETTING_VIBRATING_ALERT = 6;
// The keypad tone level the tone server reads (0 off, 1 to 3), and the
// level the phone's start gives the active profile (a setting never set
// reads 0: key tones off).
constexpr std::uint8_t UPF_SETTING_KEYPAD_TONES = 0, UPF_KEYPAD_TONES_DEFAULT = 2;
// The callers whose calls ring (the incoming call's alert groups: 255 all,
// 0 none), and the value the phone's start gives the active profile (a
// setting never set reads 0: no call would ring).
constexpr std::uint8_t UPF_SETTING_ALERT_FOR = 8, UPF_ALERT_FOR_ALL = 255;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* upf_server_standin_create(std::uint16_t object = UPF_SERVER_OBJECT);
void upf_server_standin_delete();

// The one-byte value of a setting of the active profile, as the next
// answers give it (thread-safe).
void upf_server_standin_setting_set(std::uint8_t setting, std::uint8_t value);
// Sets the setting and sends its change indication 0x0B to the
// subscribers; to be called in the server's task. False when the server is
// not registered or no message could be made.
bool upf_server_standin_indicate(std::uint8_t setting, std::uint8_t value);

// ---- Test view ----
// Whether the server is registered.
bool upf_server_standin_registered();
// The payloads of the requests, transaction byte first, in arrival order.
std::vector<std::vector<std::uint8_t>> upf_server_standin_requests();
// The requests and the settings forgotten.
void upf_server_standin_reset();
