// The end key's call meaning outside the in-call application's own panel:
// EndkeyApp, whose panel releases every call at the end key, and
// LA_incallEndkeyApp, the panel proxy that shows the in-call end key panel
// for the in-call application and hands its notifications back.
#pragma once

#include <cstdint>
#include <cstring>

constexpr std::uint16_t ENDKEY_APP_OBJECT = 0xCC;
constexpr std::uint16_t LA_INCALL_ENDKEY_APP_OBJECT = 0x74;

// The proxy request: panel server message 0x55 (20 bytes), which the panel
// server forwards unchanged to LA_incallEndkeyApp.
constexpr std::uint8_t LA_ENDKEY_MSG_ID = 0x55;
constexpr std::size_t LA_ENDKEY_REQ_SIZE = 20;
constexpr std::uint16_t LA_ENDKEY_START = 1;
constexpr std::uint16_t LA_ENDKEY_STOP = 2;
constexpr std::uint16_t LA_ENDKEY_PANEL_COMMAND = 3;
// Bytes: 0 transaction, 1 0x55, 2..3 request code (big-endian), 4..7
// unused, 8..11 command argument (host order), 12..15 panel descriptor
// reference (big-endian, start), 16..19 command code (host order, panel
// command).
inline void la_endkey_req_pack(std::uint8_t* out, std::uint8_t transaction, std::uint16_t code,
                               std::uint32_t argument, std::uint32_t descriptor, std::uint32_t command) {
    std::memset(out, 0, LA_ENDKEY_REQ_SIZE);
    out[0] = transaction;
    out[1] = LA_ENDKEY_MSG_ID;
    out[2] = static_cast<std::uint8_t>(code >> 8);
    out[3] = static_cast<std::uint8_t>(code);
    std::memcpy(out + 8, &argument, 4);
    out[12] = static_cast<std::uint8_t>(descriptor >> 24);
    out[13] = static_cast<std::uint8_t>(descriptor >> 16);
    out[14] = static_cast<std::uint8_t>(descriptor >> 8);
    out[15] = static_cast<std::uint8_t>(descriptor);
    std::memcpy(out + 16, &command, 4);
}

// The panel descriptor references a start request (code 1) names: 1 the
// in-call end key panel; a start with any other reference is dropped.
constexpr std::uint32_t LA_ENDKEY_PANEL_INCALL = 1;

// Notifications of the end key panels: EndkeyApp's panel gives 18 at the
// end key, the in-call end key panel 160 (handed back to the requester as
// the panel server's notification 0x0E2A).
constexpr std::uint16_t ENDKEY_NTF_END = 18;
constexpr std::uint16_t LA_ENDKEY_NTF_END = 160;

struct PANEL_DEFINITION;
extern const PANEL_DEFINITION endkey_panel;         // EndkeyApp's
extern const PANEL_DEFINITION incall_endkey_panel;  // LA_incallEndkeyApp's, reference 1

// The start table's create functions (one static instance each; a second
// call while the instance is registered does nothing).
void endkey_app_create(std::uint16_t object);
void la_incall_endkey_app_create(std::uint16_t object);
void* endkey_app_object();           // null before creation
void* la_incall_endkey_app_object();  // null before creation
