// The SMS server's messages (resource 0x02) as the WDP server writes and
// reads them; their ids, positions and sub-block ids are those of
// sms_server_msg.h. Sub-blocks are {id, length (of the whole sub-block,
// rounded up to a multiple of 4), data}; addresses are {digit count (a
// service centre: octet count), type of number, semi-octets}, at most 12
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sms_server_msg.h"

// The WDP server's limit of a message's user data length in characters.
constexpr std::size_t SMS_CHARACTERS_MAX = 160;

// An address of the SMS server's form.
struct SmsAddress {
    std::uint8_t length;  // bytes used
    std::uint8_t bytes[SMS_SB_ADDRESS_MAX];
};

// A sub-block found in a message: its id, its data and the bytes of its data
// that lie inside both the sub-block and the message.
struct SmsSubBlock {
    std::uint8_t id;
    const std::uint8_t* data;  // from the byte after the length
    std::size_t length;
};

// Reads the sub-block at `*at` of a message of `size` bytes and moves `*at`
// past it; false when none starts there or its length is not usable.
bool sms_sub_block_next(const std::uint8_t* message, std::size_t size, std::size_t* at, SmsSubBlock* out);

// A message being written: sub-blocks are appended and padded.
struct SmsWriter {
    std::uint8_t* bytes;
    std::size_t capacity;
    std::size_t used;
    bool overflow;

    void Byte(std::uint8_t b);
    void Bytes(const std::uint8_t* data, std::size_t n);
    // A sub-block: its id and a length byte that End(start) sets.
    std::size_t Begin(std::uint8_t id);
    void End(std::size_t start);
};

// The fields of a short message sent or received.
struct WdpShortMessage {
    std::uint8_t firstOctet;
    std::uint8_t pid;
    std::uint8_t dcs;
    std::uint8_t timeStamp[7];
    SmsAddress party;   // destination or originator
    SmsAddress centre;  // service centre
    std::uint8_t octets;      // user data octets
    std::uint8_t characters;  // user data length: septets for 7-bit text
    std::uint8_t userData[SMS_SB_USER_DATA_MAX];
};

// A send request (0x02) with the message and the flags; null when no memory.
std::uint8_t* sms_send_req_pack(std::uint8_t tid, const WdpShortMessage& m, std::uint8_t validity, bool more,
                                bool repeated);
// The message of a send request, for the SMS server's side; false when it
// cannot be read.
bool sms_send_req_unpack(const std::uint8_t* payload, std::size_t size, WdpShortMessage* m);
// A received message (0x08), for the SMS server's side.
std::uint8_t* sms_received_pack(std::uint8_t tid, const WdpShortMessage& m);
// The message of a received message (0x08); false when it is not one the
// WDP server reads. User data is cut to 140 octets and 160 characters.
bool sms_received_unpack(const std::uint8_t* payload, std::size_t size, WdpShortMessage* m);
// A delivery report (0x09): result 0 positive or 1 negative, the cause and,
// when `userData` is set, a report sub-block carrying it.
std::uint8_t* sms_delivery_report_pack(std::uint8_t result, std::uint8_t cause, const std::uint8_t* userData,
                                       std::uint8_t length);
// The user data of a delivery report (none: length 0); false when malformed.
bool sms_delivery_report_user_data(const std::uint8_t* payload, std::size_t size, const std::uint8_t** data,
                                   std::size_t* length);
// The memory-available message (0x1E).
std::uint8_t* sms_memory_available_pack();
