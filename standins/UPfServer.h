// Stand-in for the user profile server (resource 0x39, object 0x42 of the UI
// task). It keeps five profiles (1 to 5) of fifteen settings (0 to 14) in
// memory, with the active profile and the previous one (the profile a
// return activation brings back: the one active before the last activation
// that changed it, kept through a timed activation over a timed one; a
// return makes the profile it leaves the previous one), records every
// request that reaches it and answers:
// - read 0x01 {transaction, 0x01, 1, count, count x {1, 4, profile,
//   setting}} (profile 0xFF: the active one) with 0x02 {transaction, 0x02, 0,
//   n, n x {2, sub-block length, setting, status, profile as asked,
//   own-name flag, 0, data length, data, zeros up to a multiple of 4}} for
//   the n items that lie wholly inside the request; an item that cannot be
//   read carries one data byte 0;
// - write 0x03 {transaction, 0x03, 1, count, count x {3, sub-block length,
//   setting, profile, flag, 0, 0, data length, data}} with 0x04
//   {transaction, 0x04, 0, n, n x {4, 8, setting, profile, status, 0, 0, 0}};
//   a sub-block whose length cannot be trusted is answered with status 8
//   and ends the scan;
// - active profile 0x05 with 0x06 {transaction, 0x06, 1, active};
// - activate 0x07 {transaction, 0x07, profile, mode} (mode 0 normal, 1
//   timed, 3 back to the remembered previous profile) with 0x08
//   {transaction, 0x08, status, 0};
// - reset a setting to its default 0x0C {transaction, 0x0C, profile,
//   setting} with 0x0D {transaction, 0x0D, status, 0}.
// Statuses: 1 done, 2 bad profile, 3 not writable (settings 1, 9 and 11), 5
// bad setting, 6 out of range, 7 bad length, 8 bad sub-block, 9 storage
// error (while a test makes the store fail). A request of fewer than 2
// bytes, or of another kind, is only recorded.
//
// After a stored change of a setting of the active profile, and of the
// active profile itself (setting 11, value the new active profile), it sends
// the setting-changed indication 0x0B {0, 0x0B, profile, setting, 0, 0, 0,
// length, data}; an activation's indication goes before its answer (the
// activating party sees it while it waits), a write's and a reset's after.
//
// Values are bytes as they travel: a tone reference (settings 3 and 5) is
// {u32 value, u32 kind} big-endian (kind 7 a built-in tone, kind 1 a file of
// the file system, as the sound media objects write it); a name
// (setting 12) is UCS-2 in host byte order with its terminator, 2 to 34
// bytes. A write of setting 12 whose sub-block flag (byte 4) is set and
// whose text is neither empty nor the default name stores it as the
// profile's own name; any other name write stores the default name and
// clears the own-name flag.
//
// The defaults, by profile 1 "Normal", 2 "Silent", 3 "Meeting", 4
// "Outdoor", 5 "Pager":
//   setting  0 tone level        2  0  0  3  0
//            1 profile number    1  2  3  4  5 (not writable)
//            2 ringing type      0  5  3  1  5
//            3 ringing tone      built-in tone 0 (the tone server plays its
//                                default ringing tone)
//            4 ringing volume    2  0  0  4  2
//            5 message tone      1  0  1  2  1
//            6 vibrating alert   0  1  1  1  1
//            7 on/off            1  0  0  1  0
//            8 alert for         255 (all callers)
//            9, 10, 13, 14       0 (9 not writable)
//           11 active profile    (reads the active profile; not writable)
//           12 name              the profile's name above
// The active profile is 1, and so is the previous one.
//
// Deleted by the issue that builds the profile server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint8_t UPF_SERVER_RESOURCE = 0x39;
constexpr std::uint16_t UPF_SERVER_OBJECT = 0x42;
constexpr std::uint8_t UPF_SETTINGS_READ_REQ = 0x01, UPF_SETTINGS_READ_RESP = 0x02, UPF_SETTING_CHANGED_IND = 0x0B;
constexpr std::uint8_t UPF_SETTINGS_WRITE_REQ = 0x03, UPF_SETTINGS_WRITE_RESP = 0x04;
constexpr std::uint8_t UPF_ACTIVE_REQ = 0x05, UPF_ACTIVE_RESP = 0x06;
constexpr std::uint8_t UPF_ACTIVATE_REQ = 0x07, UPF_ACTIVATE_RESP = 0x08;
constexpr std::uint8_t UPF_SETTING_RESET_REQ = 0x0C, UPF_SETTING_RESET_RESP = 0x0D;
// Statuses of the answers.
constexpr std::uint8_t UPF_STATUS_DONE = 1, UPF_STATUS_BAD_PROFILE = 2, UPF_STATUS_NOT_WRITABLE = 3,
                       UPF_STATUS_BAD_SETTING = 5, UPF_STATUS_OUT_OF_RANGE = 6, UPF_STATUS_BAD_LENGTH = 7,
                       UPF_STATUS_BAD_SUB_BLOCK = 8, UPF_STATUS_STORAGE = 9;
// Activation modes.
constexpr std::uint8_t UPF_ACTIVATE_NORMAL = 0, UPF_ACTIVATE_TIMED = 1, UPF_ACTIVATE_PREVIOUS = 3;
constexpr std::uint8_t UPF_PROFILES = 5, UPF_SETTINGS = 15, UPF_PROFILE_ACTIVE = 0xFF;
// The settings the Java natives read: ringing type (5 = silent), warning
// tones, vibrating alert (1 = on).
constexpr std::uint8_t UPF_SETTING_RINGING_TYPE = 2, UPF_SETTING_WARNING_TONES = 5, UPF_SETTING_VIBRATING_ALERT = 6;
// The keypad tone level the tone server reads (0 off, 1 to 3), and the
// level the phone's start gives the active profile (profile 1's default).
constexpr std::uint8_t UPF_SETTING_KEYPAD_TONES = 0, UPF_KEYPAD_TONES_DEFAULT = 2;
// The callers whose calls ring (the incoming call's alert groups: 255 all,
// 0 none), and the value the phone's start gives the active profile (every
// profile's default).
constexpr std::uint8_t UPF_SETTING_ALERT_FOR = 8, UPF_ALERT_FOR_ALL = 255;
constexpr std::uint8_t UPF_SETTING_RINGING_TONE = 3, UPF_SETTING_RINGING_VOLUME = 4, UPF_SETTING_ACTIVE_PROFILE = 11,
                       UPF_SETTING_NAME = 12;
constexpr std::size_t UPF_NAME_MAX_BYTES = 34;  // 16 characters and the terminator

// Creates and registers the server in the running task; null when it could
// not be registered.
void* upf_server_standin_create(std::uint16_t object = UPF_SERVER_OBJECT);
void upf_server_standin_delete();

// The one-byte value of a setting of the active profile, as the next
// answers give it (thread-safe; settings 11 and above 14 are not kept).
void upf_server_standin_setting_set(std::uint8_t setting, std::uint8_t value);
// Sets the setting and sends its change indication 0x0B {0, 0x0B, 0xFF,
// setting, 0, 0, 0, 1, value} to the subscribers; to be called in the
// server's task. False when the server is not registered or no message
// could be made.
bool upf_server_standin_indicate(std::uint8_t setting, std::uint8_t value);

// ---- Test view ----
// Whether the server is registered.
bool upf_server_standin_registered();
// The payloads of the requests, transaction byte first, in arrival order.
std::vector<std::vector<std::uint8_t>> upf_server_standin_requests();
// The requests forgotten; every profile back to its defaults, profile 1
// active and previous, the store working.
void upf_server_standin_reset();
// A setting's stored bytes of profile 1 to 5 (0xFF: the active one); empty
// for another profile or setting.
std::vector<std::uint8_t> upf_server_standin_profile_setting(std::uint8_t profile, std::uint8_t setting);
// Whether the profile's name is its own (not the default name).
bool upf_server_standin_own_name(std::uint8_t profile);
// The active profile, and the one a return activation (mode 3) brings back.
std::uint8_t upf_server_standin_active();
std::uint8_t upf_server_standin_previous();
// Any bytes (at most 240) of a profile's setting (thread-safe).
void upf_server_standin_profile_setting_set(std::uint8_t profile, std::uint8_t setting,
                                            const std::vector<std::uint8_t>& bytes);
// While set, every write, reset and activation fails with status 9 and
// changes nothing.
void upf_server_standin_storage_fail(bool fail);

// What the server does with one request's payload (transaction byte
// first), run on its store without sending anything: the answer (empty
// when there is none) and the indications, each in the order the server
// sends them (the fuzz target's and the tests' way in).
struct UpfStandinOutput {
    std::vector<std::vector<std::uint8_t>> before;  // indications sent before the answer
    std::vector<std::uint8_t> answer;
    std::vector<std::vector<std::uint8_t>> after;  // indications sent after it
};
UpfStandinOutput upf_server_standin_handle(const std::uint8_t* payload, std::size_t length);
