// The OTA push handler: the one place where pushed WAP content enters the
// phone's applications. Its owner (the host push application) creates it,
// hands it every push indication (event 0x7616) and answers its
// notifications. The handler registers the push ports 2948 and 49999 with
// the WSP server in its owner's name, decodes the content type of each push
// and passes the content to the content dispatcher; a session initiation
// request goes back to the owner. A push that says it is the last push
// message is held until the owner asks for it (0x7611, then 0x7617).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

// Events of the handler.
constexpr std::uint16_t OTA_PUSH_HANDLER_PUSH_IND = 0x7616;      // (sender, message, key)
constexpr std::uint16_t OTA_PUSH_HANDLER_PROCESS_HELD = 0x7617;  // none
// Notifications to the owner: a push was held (the owner answers with
// 0x7617); a session initiation request (argument: the WSPPushIndRecord,
// a memory block the owner takes with its header block and body and
// frees). 0x7613 is answered by the owner like 0x7611.
constexpr std::uint16_t OTA_PUSH_HANDLER_HELD = 0x7611;
constexpr std::uint16_t OTA_PUSH_HANDLER_SIA = 0x7612;
constexpr std::uint16_t OTA_PUSH_HANDLER_HELD_AGAIN = 0x7613;
// The key of a WSP push indication.
constexpr std::uint16_t OTA_PUSH_KEY_WSP_PUSH_IND = 0x2914;

// The ports registered with the WSP server, in this order.
constexpr std::uint16_t OTA_PUSH_PORT_WSP = 2948;
constexpr std::uint16_t OTA_PUSH_PORT_WSP_SECURE = 49999;
// The session initiation request's type, text and binary.
constexpr char OTA_PUSH_SIA_TYPE[] = "application/vnd.wap.sia";
constexpr std::uint8_t OTA_PUSH_SIA_BINARY = 0x34;
// Pushed browser settings (binary type 0x14) are dispatched by this name.
extern const char ota_settings_media_type_string[];  // "application/x-wap-prov.browser-settings"
constexpr std::uint8_t OTA_PUSH_BROWSER_SETTINGS_BINARY = 0x14;
// The Push-Flag bit that marks the last push message.
constexpr std::uint32_t OTA_PUSH_FLAG_LAST = 0x04;

// "OTA Push Handler": the object pointer, the owner (receives the
// notifications, named as sender of the handler's requests), the held push.
struct WSPPushIndRecord;
struct OtaPushHandler {
    OocObject base;
    void* pOwner;
    WSPPushIndRecord* pLastPushMessage;
};

extern const OocClass OtaPushHandler_Class;

// A new handler (a memory block of its own) for `owner`; deleted with 0xC005.
// It registers the push ports as it is made.
void* OtaPushHandler_Create(void* owner);
// Registers the push ports again, as the handler's construction does (the
// owner's registrations that came back undeliverable).
void OtaPushHandler_RegisterPorts(void* handler);

// ---- Test view: what became of each push the handler took, in order
// (recorded only while a test has switched it on; any thread) ----
enum class OtaPushOutcome : std::uint8_t {
    Held = 1,           // kept until the owner's 0x7617
    SessionInitiation,  // handed to the owner (0x7612)
    Dispatched,         // the dispatcher took it
    DispatchRefused,    // the dispatch request did not go out; freed
    Dropped,            // no header block, or no content type in it; freed
};
struct OtaPushHandlerTaken {
    OtaPushOutcome outcome;
    std::vector<std::uint8_t> headers;
    std::vector<std::uint8_t> body;
    std::string mediaType;               // as dispatched ("" for none)
    std::vector<std::uint8_t> binaryType;  // as dispatched (empty for none)
};
void OtaPushHandler_RecordForTest(bool on);
std::vector<OtaPushHandlerTaken> OtaPushHandler_TakenForTest();
