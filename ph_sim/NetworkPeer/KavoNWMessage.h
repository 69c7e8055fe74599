// Network messages between the modules of the phone's radio side and the
// network: the router writes them to "PORT_CR_OUT" and reads the network's
// on "PORT_CR_IN" (port group "NW_MESSAGES"). A message is a 24-byte header,
// the payload and 4 spare bytes; its length field counts all three. Every
// multi-byte field is in the host's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

constexpr const char* KAVO_NW_PORT_GROUP = "NW_MESSAGES";
constexpr const char* KAVO_NW_PORT_TO_NETWORK = "PORT_CR_OUT";
constexpr const char* KAVO_NW_PORT_TO_MOBILE = "PORT_CR_IN";

struct KavoNWHeader {
    std::uint8_t Reserved0[4];
    std::uint8_t Direction;      // KAVO_NW_TO_NETWORK or KAVO_NW_TO_MOBILE
    char ModuleName[8];          // NUL-padded
    std::uint8_t Reserved1;
    std::uint16_t MessageId;
    std::uint8_t ConnectionIndex;  // 0 to 9
    std::uint8_t Reserved2;
    std::uint16_t ConnectionId;  // for messages of the whole mobile: the mobile id
    std::uint32_t Length;        // header, payload and spare bytes
};
static_assert(sizeof(KavoNWHeader) == 24);
static_assert(offsetof(KavoNWHeader, Direction) == 4);
static_assert(offsetof(KavoNWHeader, ModuleName) == 5);
static_assert(offsetof(KavoNWHeader, MessageId) == 14);
static_assert(offsetof(KavoNWHeader, ConnectionIndex) == 16);
static_assert(offsetof(KavoNWHeader, ConnectionId) == 18);
static_assert(offsetof(KavoNWHeader, Length) == 20);

// A message as the router and its modules hold it (host heap): the header,
// then the payload and the spare bytes, `Header.Length` bytes in all.
struct KavoNWMessage {
    KavoNWHeader Header;
    std::uint8_t Payload[4];  // the first of Header.Length - 24 bytes
};
static_assert(offsetof(KavoNWMessage, Payload) == 24);

constexpr std::size_t KAVO_NW_HEADER_BYTES = sizeof(KavoNWHeader);
constexpr std::size_t KAVO_NW_SPARE_BYTES = 4;
// The length of a message without payload; no message is shorter.
constexpr std::size_t KAVO_NW_EMPTY_LENGTH = KAVO_NW_HEADER_BYTES + KAVO_NW_SPARE_BYTES;
constexpr std::size_t KAVO_NW_MODULE_NAME_BYTES = sizeof(KavoNWHeader::ModuleName);

constexpr std::uint8_t KAVO_NW_TO_NETWORK = 1;
constexpr std::uint8_t KAVO_NW_TO_MOBILE = 2;

// Modules.
constexpr const char* KAVO_NW_MODULE_NETWORK = "NETWORK";  // the router's own messages
constexpr const char* KAVO_NW_MODULE_RM = "RM";            // the radio-resource simulation
constexpr const char* KAVO_NW_MODULE_CALL = "CALL";

// The router's messages (module "NETWORK", "CALL" for 1200).
constexpr std::uint16_t KAVO_NW_REGISTER = 1000;        // to network: key, phone number
constexpr std::uint16_t KAVO_NW_REGISTERED = 1010;      // from network: the key; connection id = mobile id
constexpr std::uint16_t KAVO_NW_NUMBER_CHANGED = 1050;  // to network: the mobile leaves
constexpr std::uint16_t KAVO_NW_GROUP = 1100;           // to network: the mobile's group
constexpr std::uint16_t KAVO_NW_CALL_CONNECTION = 1200; // from network ("CALL"): binds a connection index

// Payload of 1000: the 32-bit key, the phone number (32 characters,
// NUL-padded), a byte, 32 characters left empty, 3 bytes.
constexpr std::size_t KAVO_NW_REGISTER_PAYLOAD_BYTES = 72;
constexpr std::size_t KAVO_NW_NUMBER_OFFSET = 4;
constexpr std::size_t KAVO_NW_NUMBER_CHARS = 32;
// Payload of 1100: the group name, 6 characters and a NUL.
constexpr std::size_t KAVO_NW_GROUP_CHARS = 6;
constexpr std::size_t KAVO_NW_GROUP_PAYLOAD_BYTES = KAVO_NW_GROUP_CHARS + 1;

// The radio-resource simulation's messages (module "RM").
constexpr std::uint16_t RM_NW_CS_POWER_ON = 0x41A;        // {RM CS value, RM selection mode}
constexpr std::uint16_t RM_NW_CS_SUSPEND = 0x424;
constexpr std::uint16_t RM_NW_CS_RESUME = 0x42E;
constexpr std::uint16_t RM_SEARCH_NEXT_NETWORK_REQ = 0x4B2;
constexpr std::uint16_t RM_NW_SEARCH_CANCEL = 0x4C4;
constexpr std::uint16_t RM_NW_AUTOMATIC_SELECTION = 0x4EC;
constexpr std::uint16_t RM_NW_USER_RESELECTION = 0x4EE;
constexpr std::uint16_t RM_NW_MANUAL_SELECTION = 0x4F0;   // 3 MCC, 3 MNC characters of the network chosen
constexpr std::uint16_t RM_NW_CS_POWER_ON_DONE = 0x13BA;
constexpr std::uint16_t RM_NW_CS_SUSPEND_DONE = 0x13C4;
constexpr std::uint16_t RM_NW_CS_RESUME_DONE = 0x13CE;
constexpr std::uint16_t RM_NW_NETWORK_FOUND = 0x13EC;     // 3 MCC, 3 MNC characters, 3 status bytes
constexpr std::uint16_t RM_NW_SEARCH_COMPLETE = 0x1450;
constexpr std::uint16_t RM_NW_SEARCH_CANCELLED = 0x1464;  // {value}
constexpr std::uint16_t RM_NW_SELECTION_DONE = 0x1482;    // result, 0, MCC, MNC, band bits, 0, value A

constexpr std::uint8_t RM_SELECTION_MODE_AUTOMATIC = 0;
constexpr std::size_t RM_NW_NETWORK_FOUND_PAYLOAD_BYTES = 9;
constexpr std::size_t RM_NW_SELECTION_DONE_PAYLOAD_BYTES = 11;

// The header at the start of `bytes`; false when fewer than 24 bytes.
inline bool KavoNWHeaderRead(const void* bytes, std::size_t length, KavoNWHeader* header) {
    if (!bytes || length < KAVO_NW_HEADER_BYTES) return false;
    std::memcpy(header, bytes, KAVO_NW_HEADER_BYTES);
    return true;
}

// The module name as text (up to its first NUL, at most 8 characters).
inline std::string KavoNWModule(const KavoNWHeader& header) {
    const char* name = header.ModuleName;
    std::size_t n = 0;
    while (n < KAVO_NW_MODULE_NAME_BYTES && name[n] != '\0') ++n;
    return std::string(name, n);
}

// True when the header's module name is `module` (compared over the 8
// NUL-padded bytes).
inline bool KavoNWModuleIs(const KavoNWHeader& header, const char* module) {
    char padded[KAVO_NW_MODULE_NAME_BYTES] = {};
    std::strncpy(padded, module, sizeof padded);
    return std::memcmp(header.ModuleName, padded, sizeof padded) == 0;
}

// A whole message: the header filled from the arguments (module cut to 8
// characters, length n + 28), the payload, 4 zero spare bytes.
std::vector<std::uint8_t> KavoNWMessageBuild(std::uint8_t direction, const char* module, std::uint16_t id,
                                             std::uint8_t connectionIndex, std::uint16_t connectionId,
                                             const void* payload, std::size_t payloadLength);
