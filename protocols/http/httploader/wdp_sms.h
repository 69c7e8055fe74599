// The SMS server's messages (resource 0x02) as the WDP server writes and
// reads them. Sub-blocks are {id, length (of the whole sub-block, rounded up
// to a multiple of 4), data}; addresses are {digit count (a service centre:
// octet count), type of number, semi-octets}, at most 12 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t SMS_RESOURCE = 0x02;
constexpr std::uint8_t SMS_SEND_REQ = 0x02;
constexpr std::uint8_t SMS_SEND_RESULT = 0x03;
constexpr std::uint8_t SMS_RECEIVED = 0x08;
constexpr std::uint8_t SMS_DELIVERY_REPORT = 0x09;
constexpr std::uint8_t SMS_MEMORY_AVAILABLE = 0x1E;

constexpr std::uint8_t SMS_SB_SUBMIT = 0x02;
constexpr std::uint8_t SMS_SB_REPORT = 0x06;
constexpr std::uint8_t SMS_SB_VALIDITY = 0x08;
constexpr std::uint8_t SMS_SB_PARAMETERS = 0x09;
constexpr std::uint8_t SMS_SB_CODING = 0x0A;
constexpr std::uint8_t SMS_SB_USER_DATA = 0x80;
constexpr std::uint8_t SMS_SB_ADDRESS = 0x82;
constexpr std::uint8_t SMS_ADDRESS_PARTY = 1;   // destination or originator
constexpr std::uint8_t SMS_ADDRESS_CENTRE = 2;  // service centre

constexpr std::size_t SMS_ADDRESS_MAX = 12;
constexpr std::size_t SMS_USER_DATA_MAX = 140;
constexpr std::size_t SMS_CHARACTERS_MAX = 160;

// Offsets of the received message (0x08).
constexpr std::size_t SMS_RX_FLAG = 3, SMS_RX_STATUS = 4, SMS_RX_FIRST_OCTET = 6, SMS_RX_PID = 7, SMS_RX_DCS = 8,
                      SMS_RX_TIME_STAMP = 9, SMS_RX_SUB_BLOCKS = 19, SMS_RX_FIRST_SUB_BLOCK = 20;
// Offsets of the send result (0x03).
constexpr std::size_t SMS_RESULT_FLAG = 3, SMS_RESULT_CLASS = 6, SMS_RESULT_VALUE = 7, SMS_RESULT_REFERENCE = 8;
// Offsets of the send request (0x02) and the delivery report (0x09).
constexpr std::size_t SMS_TX_MORE = 2, SMS_TX_REPEATED = 4, SMS_TX_SUB_BLOCKS = 7, SMS_TX_FIRST_SUB_BLOCK = 8;
constexpr std::size_t SMS_REPORT_RESULT = 2, SMS_REPORT_CAUSE = 3, SMS_REPORT_SUB_BLOCKS = 7,
                      SMS_REPORT_FIRST_SUB_BLOCK = 8;

// An address of the SMS server's form.
struct SmsAddress {
    std::uint8_t length;  // bytes used
    std::uint8_t bytes[SMS_ADDRESS_MAX];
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
struct SmsMessage {
    std::uint8_t firstOctet;
    std::uint8_t pid;
    std::uint8_t dcs;
    std::uint8_t timeStamp[7];
    SmsAddress party;   // destination or originator
    SmsAddress centre;  // service centre
    std::uint8_t octets;      // user data octets
    std::uint8_t characters;  // user data length: septets for 7-bit text
    std::uint8_t userData[SMS_USER_DATA_MAX];
};

// A send request (0x02) with the message and the flags; null when no memory.
std::uint8_t* sms_send_req_pack(std::uint8_t tid, const SmsMessage& m, std::uint8_t validity, bool more,
                                bool repeated);
// The message of a send request, for the SMS server's side; false when it
// cannot be read.
bool sms_send_req_unpack(const std::uint8_t* payload, std::size_t size, SmsMessage* m);
// A received message (0x08), for the SMS server's side.
std::uint8_t* sms_received_pack(std::uint8_t tid, const SmsMessage& m);
// The message of a received message (0x08); false when it is not one the
// WDP server reads. User data is cut to 140 octets and 160 characters.
bool sms_received_unpack(const std::uint8_t* payload, std::size_t size, SmsMessage* m);
// A delivery report (0x09): result 0 positive or 1 negative, the cause and,
// when `userData` is set, a report sub-block carrying it.
std::uint8_t* sms_delivery_report_pack(std::uint8_t result, std::uint8_t cause, const std::uint8_t* userData,
                                       std::uint8_t length);
// The user data of a delivery report (none: length 0); false when malformed.
bool sms_delivery_report_user_data(const std::uint8_t* payload, std::size_t size, const std::uint8_t** data,
                                   std::size_t* length);
// The memory-available message (0x1E).
std::uint8_t* sms_memory_available_pack();
