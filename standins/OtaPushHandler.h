// Stand-in for the OTA push handler (the content dispatch and push issue
// builds it): the object the push application owns. It records what its
// owner hands it: the push indications (event 0x7616 with key 0x2914, whose
// header block and body it frees with the message), the settings replies
// the owner passes on as messages, and the requests to process the held
// push (event 0x7617). It registers no push ports and dispatches nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t OTA_PUSH_HANDLER_PUSH_IND = 0x7616;
constexpr std::uint16_t OTA_PUSH_HANDLER_PROCESS_HELD = 0x7617;
// Notifications of the handler to its owner: a push was held (the owner
// answers with 0x7617); a session initiation request (argument: the
// WSPPushIndRecord, which the owner takes with its header block and body).
constexpr std::uint16_t OTA_PUSH_HANDLER_HELD = 0x7611;
constexpr std::uint16_t OTA_PUSH_HANDLER_SIA = 0x7612;
constexpr std::uint16_t OTA_PUSH_HANDLER_HELD_AGAIN = 0x7613;
// The key of a WSP push indication.
constexpr std::uint16_t OTA_PUSH_KEY_WSP_PUSH_IND = 0x2914;

extern const OocClass OtaPushHandler_Class;  // "OTA Push Handler"

// A new handler (a memory block of its own) for `owner`; deleted with 0xC005.
void* OtaPushHandler_Create(void* owner);

// ---- Test view ----
struct OtaPushHandlerSeen {
    std::uint16_t event = 0;   // 0x7616, 0x7617, or 0xC009 for a message passed on
    std::uint16_t key = 0;     // the message key (0 for 0x7617)
    std::uint16_t sender = 0;  // the sender's object number (0 for 0x7617)
    // A push indication's fields.
    std::uint16_t headerLength = 0;
    std::uint32_t bodyLength = 0;
    std::vector<std::uint8_t> headers;
    std::vector<std::uint8_t> body;
};
// What the handlers saw, in order (any thread).
std::vector<OtaPushHandlerSeen> OtaPushHandler_Seen();
void OtaPushHandler_ClearSeen();
// Handlers alive now.
unsigned OtaPushHandler_Alive();
