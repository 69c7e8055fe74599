// Canned link-protocol messages that push network and SIM toolkit events into
// the phone without a network: function key 26 sends the messages of a zone
// test sequence one by one (to the network server and the SMS server), key
// 27 picks one of the SIM toolkit server's messages and key 28 sends it. The
// messages go straight into UI_TASK's queue; the keys run in the phone OS.
#pragma once

#include <cstddef>
#include <cstdint>

// A group of the zone test messages: messages first to last of the table.
struct KavoZoneSequence {
    const char* name;
    std::uint16_t first;
    std::uint16_t last;
};
constexpr unsigned KAVO_ZONE_SEQUENCES = 2;
extern const KavoZoneSequence kavo_zone_sequences[KAVO_ZONE_SEQUENCES];

// Message n of the zone tests: bytes start to end (end not included) of the
// block of prepared messages, each a whole KMF message (header and payload).
struct KavoZoneMessage {
    std::uint32_t start;
    std::uint32_t end;
};
constexpr unsigned KAVO_ZONE_MESSAGES = 74;
extern const KavoZoneMessage* const kavo_zone_messages;
extern const std::uint8_t* const kavo_zone_message_bytes;

// The sender and receiver bytes a sent zone message gets.
constexpr std::uint8_t KAVO_ZONE_RECEIVER_OBJECT = 0xC1;
constexpr std::uint8_t KAVO_ZONE_SENDER_OBJECT = 0x40;
constexpr std::uint8_t KAVO_INJECTED_SENDER_DEVICE = 0x40;  // or-ed into the own device
// The block of a sent zone message is this much longer than the message.
constexpr std::uint32_t KAVO_ZONE_BLOCK_EXTRA = 7;
constexpr std::uint8_t KAVO_CANNED_TASK = 28;  // UI_TASK

// The payloads' own message ids.
constexpr std::uint8_t KAVO_ZONE_NET_MSG = 0x3A;   // a zone's name, to the network server (0x0A)
constexpr std::uint8_t KAVO_ZONE_SMS_MSG = 0x40;   // a zone's tag, to the SMS server (0x02)
constexpr std::uint8_t KAVO_ATK_PARAMETER_RESP = 0x02;
constexpr std::uint8_t KAVO_ATK_LOCAL_INFO_REQ = 0x05;
constexpr std::uint8_t KAVO_ATK_GENERIC_CMD_REQ = 0x10;  // bytes 4 and 5 the command's length, big-endian

// A SIM toolkit server message; every row addresses object 0x49 in UI_TASK.
struct KavoAtkMessage {
    std::uint32_t length;
    const std::uint8_t* payload;
    std::uint8_t receiver;
    std::uint8_t resource;
    std::uint8_t task;
    const char* description;
};
constexpr unsigned KAVO_ATK_MESSAGES = 11;
constexpr std::uint8_t KAVO_ATK_SERVER_OBJECT = 0x49;
extern const KavoAtkMessage kavo_atk_messages[KAVO_ATK_MESSAGES];

// Key 26: the next message of the current group (restarting at its first
// after its last) to UI_TASK, in a cleared block of its length plus 7 with
// the own device as receiver, the own device | 0x40 as sender, receiver
// object 0xC1 and sender object 0x40; a block the queue refuses is freed.
void kavo_cs_message_inject_next();
// Key 27: the next toolkit message is selected (after row 10 row 0).
void kavo_cs_message_select_next();
// Key 28: the selected toolkit message to its task: its payload behind a
// header with the own device as receiver, the own device | 0x40 as sender,
// the row's resource and receiver object; a refused block is freed.
void kavo_cs_message_send_selected();

// The state: the current group (0), the next message, the selected row.
unsigned kavo_cs_message_group();
unsigned kavo_cs_message_next();
unsigned kavo_cs_message_selected();
