// The records that the parts of the SMS message store pass between them:
// the 132-byte message header record (also carried by the header-read reply
// of resource 0x14), the status byte, memory ids and folder numbers of
// stored short messages, the selection and memory status records of the
// memory interface, the SIM image exchanged with the SIM server, and the two
// bytes of the SMS memory server's state read by the memories.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Memory ids ----
constexpr std::uint8_t SMS_MEMORY_ANY = 0;    // the server chooses the preferred memory
constexpr std::uint8_t SMS_MEMORY_SIM = 1;
constexpr std::uint8_t SMS_MEMORY_PHONE = 2;  // also the templates memory, told apart by its folder
constexpr std::uint8_t SMS_MEMORY_ALL = 255;

// ---- Status byte (as on the SIM card) ----
// Bit 0 set: the place is in use; 1 received and read, 3 received and
// unread, 5 sent, 7 not yet sent (the values are SMS_STATUS_* of sms_msg.h).
constexpr std::uint8_t SMS_STATUS_IN_USE = 0x01;
constexpr std::uint8_t SMS_STATUS_FREE = 0x00;
constexpr std::uint8_t SMS_STATUS_UNREADABLE = 254;  // a location without a readable message (header)

// ---- Status masks of a selection ----
constexpr std::uint8_t SMS_MASK_UNREAD = 0x01;    // status 3
constexpr std::uint8_t SMS_MASK_READ = 0x02;      // status 1
constexpr std::uint8_t SMS_MASK_NOT_SENT = 0x04;  // status 7
constexpr std::uint8_t SMS_MASK_SENT = 0x08;      // status 5
constexpr std::uint8_t SMS_MASK_ANY = 0x0F;
constexpr std::uint8_t SMS_MASK_FREE = 0x00;      // selects free places

// ---- Folders ----
constexpr std::uint8_t SMS_FOLDER_NONE = 0;       // in a message: no folder; in a selection: any
constexpr std::uint8_t SMS_FOLDER_INBOX = 2;
constexpr std::uint8_t SMS_FOLDER_OUTBOX = 3;     // messages to send and sent ones
constexpr std::uint8_t SMS_FOLDER_FIXED = 4;      // a fixed folder of the phone memory
constexpr std::uint8_t SMS_FOLDER_TEMPLATES = 5;
constexpr std::uint8_t SMS_FOLDER_USER_FIRST = 6; // user folders of the phone memory
constexpr std::uint8_t SMS_FOLDER_USER_LAST = 25;
constexpr std::uint8_t SMS_FOLDER_SELECT_ANY = 101;  // any folder, in an erase selection
constexpr std::uint8_t SMS_FOLDER_ANY = 255;      // in a message: no folder; in a selection: any
constexpr std::size_t SMS_FOLDER_NAME_CHARS = 40; // UCS-2 characters of a user folder's name

// The folder a message belongs to: `folder` itself unless it is 0 or 255;
// then the outbox when the status has bit 2 set and its low three bits are
// not 3, else the inbox.
constexpr std::uint8_t sms_store_folder_of(std::uint8_t folder, std::uint8_t status) {
    if (folder != SMS_FOLDER_NONE && folder != SMS_FOLDER_ANY) return folder;
    return (status & 0x04) && (status & 0x07) != 3 ? SMS_FOLDER_OUTBOX : SMS_FOLDER_INBOX;
}

// Whether a status byte is selected by a status mask: a free place (bit 0
// clear) only by the mask 0, a message by the bit of its status.
bool sms_store_status_selected(std::uint8_t mask, std::uint8_t status);

// ---- Message types (header byte 3) ----
constexpr std::uint8_t SMS_TYPE_DELIVER = 0;
constexpr std::uint8_t SMS_TYPE_STATUS_REPORT = 1;
constexpr std::uint8_t SMS_TYPE_SUBMIT = 2;
constexpr std::uint8_t SMS_TYPE_COMMAND = 3;
constexpr std::uint8_t SMS_TYPE_OTHER_MT = 4;  // other mobile-terminated
constexpr std::uint8_t SMS_TYPE_OTHER_MO = 5;  // other mobile-originated
constexpr std::uint8_t SMS_TYPE_PICTURE = 0x80;
constexpr std::uint8_t SMS_TYPE_ANY = 101;     // in a selection

// ---- Kinds of the header's text (byte 44) ----
constexpr std::uint8_t SMS_HEADER_TEXT_NONE = 1;
constexpr std::uint8_t SMS_HEADER_TEXT_NAME = 2;   // a name or description
constexpr std::uint8_t SMS_HEADER_TEXT_BEGIN = 3;  // the beginning of the message text

constexpr std::size_t SMS_HEADER_LENGTH = 132;
constexpr std::size_t SMS_HEADER_TEXT_CHARS = 40;  // and a terminating 0
constexpr std::size_t SMS_HEADER_ADDRESS_BYTES = 12;

// The message header record, 132 bytes. Filled by the memories and the
// stored-message classes; the header-read reply carries it as a sub-block
// (id 0, length 132).
struct SmsMessageHeader {
    std::uint8_t zero;      // 0 (sub-block id)
    std::uint8_t length;    // 132 (sub-block length)
    std::uint8_t memory;    // memory id
    std::uint8_t type;      // SMS_TYPE_*
    std::uint16_t location; // host byte order
    std::uint8_t folder;
    std::uint8_t status;    // status byte, or SMS_STATUS_UNREADABLE
    std::uint8_t mr;        // message reference (submits, commands, status reports; else 0)
    std::uint8_t pid;       // protocol identifier (0 for status reports)
    // The service-centre address: its first octet counts the octets that
    // follow; zero-filled.
    std::uint8_t centre[SMS_HEADER_ADDRESS_BYTES];
    // Originator of a received message, destination of a sent one,
    // recipient of a status report: its first octet counts the digits;
    // zero-filled.
    std::uint8_t party[SMS_HEADER_ADDRESS_BYTES];
    // Semi-octets: year, month, day, hour, minute, second, time zone.
    std::uint8_t time_stamp[7];
    std::uint8_t zero2[3];
    std::uint8_t text_kind;   // SMS_HEADER_TEXT_*
    std::uint8_t text_chars;  // characters of `text`
    std::uint8_t text[2 * (SMS_HEADER_TEXT_CHARS + 1)];  // UCS-2
    std::uint8_t parts;       // concatenation: total parts (0: not a part)
    std::uint8_t sequence;    // concatenation: this part's number
    std::uint16_t reference;  // concatenation: reference, host byte order
};
static_assert(sizeof(SmsMessageHeader) == SMS_HEADER_LENGTH);
static_assert(offsetof(SmsMessageHeader, location) == 4 && offsetof(SmsMessageHeader, centre) == 10 &&
              offsetof(SmsMessageHeader, party) == 22 && offsetof(SmsMessageHeader, time_stamp) == 34 &&
              offsetof(SmsMessageHeader, text_kind) == 44 && offsetof(SmsMessageHeader, text) == 46 &&
              offsetof(SmsMessageHeader, parts) == 128 && offsetof(SmsMessageHeader, reference) == 130);

// The selection record of the memory interface.
struct SmsSelection {
    std::uint16_t location;   // where a search starts; where it reports the location found
    std::uint8_t status_mask; // SMS_MASK_*
    std::uint8_t type;        // SMS_TYPE_*, or SMS_TYPE_ANY
    std::uint8_t folder;      // 0 or 255: any folder
};

// The memory status record of the memory interface.
struct SmsMemoryStatusRecord {
    std::uint16_t places;    // 0 unless the memory is ready
    std::uint16_t used;      // places in use
    std::uint16_t matching;  // messages matching the selection of the request
    std::uint8_t zero;       // every memory sets it to 0
    std::uint8_t full;       // 1 when used is at least places
};

// The SMS memory server's state as the memories and message classes read it.
struct SmsMemoryServerState {
    // The phone's state as last reported; in SMS_PHONE_STATE_NORMAL only the
    // memories and message classes give language texts.
    std::uint8_t phone_state;
    // 0 until the SIM memory first starts loading, then 1 for good.
    std::uint8_t sim_loaded;
};
constexpr std::uint8_t SMS_PHONE_STATE_NORMAL = 1;

// The SIM image: the 255-byte block exchanged with the SIM server; byte 0
// the status byte, byte 3 the SIM record number, the rest the SIM server's
// decoded form of the message.
constexpr std::size_t SMS_SIM_IMAGE_SIZE = 255;
struct SmsSimImage {
    std::uint8_t status;
    std::uint8_t unused[2];
    std::uint8_t record;
    std::uint8_t message[SMS_SIM_IMAGE_SIZE - 4];
};
static_assert(sizeof(SmsSimImage) == SMS_SIM_IMAGE_SIZE);
