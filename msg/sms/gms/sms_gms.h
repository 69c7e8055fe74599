// smsgmsApplication: receives picture messages. They come as datagrams of
// the WDP server (resource 0x26) on port 5514, whose data is a picture
// message body (the version byte '0', then items of text and a monochrome
// bitmap). The application opens the port when the phone starts, turns each
// datagram into a received short message with its picture, stores it in the
// inbox of the SMS memory server (resource 0x14) and tells the new-message
// notifier; while the phone memory for messages is full it keeps the port
// paused. It has no panel of its own.
//
// One static instance lives in the UI task from start-up (start table,
// object SMSGMS_OBJECT, flags 0); it is never deleted.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "sms_alphabet.h"
#include "sms_ui_params.h"

struct SmsMessage;

constexpr std::uint16_t SMSGMS_OBJECT = 0xDD;

// ---- Events ----
constexpr std::uint16_t SMSGMS_START = 0xC012;
// To itself, each with (payload, payload bytes) of the message it carries.
constexpr std::uint16_t SMSGMS_MEMORY_READY = 0x8464;    // SMS memory indication 0x1A
constexpr std::uint16_t SMSGMS_MEMORY_ERASED = 0x8465;   // SMS memory indication 0x0B
constexpr std::uint16_t SMSGMS_MEMORY_ALMOST = 0x8466;   // SMS memory indication 0x0A
constexpr std::uint16_t SMSGMS_DATAGRAM = 0x8467;        // WDP data indication 0x0E
constexpr std::uint16_t SMSGMS_WDP_ERROR = 0x8468;       // WDP indication 0x0B

// ---- States ----
enum : std::uint8_t {
    SMSGMS_S_CONSTRUCTED = 0,
    SMSGMS_S_STORE = 1,               // the memory server's write answer
    SMSGMS_S_MEMORY_STATUS = 2,       // its memory status answer
    SMSGMS_S_WAIT_MEMORY_CHANGE = 3,  // its indication 0x1A
    SMSGMS_S_NEXT_DATAGRAM = 4,       // the WDP server's resume answer 0x12
    SMSGMS_S_RELEASE = 5,             // its release answer 0x10
    SMSGMS_S_IDLE = 6,
    SMSGMS_S_OPEN_PORT = 7,           // its answer 0x02 or 0x03 to the port request
};

// The picture message port, and what the WDP server is asked for it: the
// short message bearer (1) and received data with its origin (option 2).
constexpr std::uint16_t SMSGMS_PORT = 5514;
constexpr std::uint8_t SMSGMS_BEARER = 1;
constexpr std::uint8_t SMSGMS_PORT_OPTIONS = 2;
// The byte of the port answer kept as the port handle of the release and
// resume requests: the handle the WDP server gives the port (after the
// answer's id).
constexpr std::uint8_t SMSGMS_HANDLE_BYTE = 2;
// Values of the release request: a datagram taken, the memory full.
constexpr std::uint8_t SMSGMS_RELEASE_TAKEN = 1;
constexpr std::uint8_t SMSGMS_RELEASE_FULL = 2;
// The phone memory holds that many messages.
constexpr std::uint16_t SMSGMS_PHONE_MESSAGES_MAX = 150;
// Cause byte (6) of a WDP indication 0x0B for a datagram refused.
constexpr std::uint8_t SMSGMS_WDP_REFUSED = 10;
constexpr std::uint8_t SMSGMS_FULL_COUNT = 2;

// ---- Texts ----
constexpr std::uint16_t SMSGMS_TXT_NOT_PICTURE = 0x0A9E;  // a datagram that is no picture message
constexpr std::uint16_t SMSGMS_TXT_UNSUPPORTED = 0x0465;  // a picture message with items not supported

// ---- The datagram ----

// Data format byte of a data indication: the data is hexadecimal text.
constexpr std::uint8_t SMSGMS_FORMAT_HEX = 1;
// Option tag of the service centre's time stamp in a data indication.
constexpr std::uint8_t SMSGMS_OPTION_TIME_STAMP = 0x50;
constexpr std::uint32_t SMSGMS_CENTRE_BYTES = 12;
constexpr std::uint32_t SMSGMS_TIME_STAMP_BYTES = 7;

// What a datagram was: not a picture message, a complete one, one with
// items that are not supported; or an indication that could not be read
// at all (dropped).
constexpr std::uint8_t SMSGMS_NOT_PICTURE = SMS_PICTURE_BAD;
constexpr std::uint8_t SMSGMS_PICTURE = SMS_PICTURE_READ;
constexpr std::uint8_t SMSGMS_UNSUPPORTED = SMS_PICTURE_OTHER;
constexpr std::uint8_t SMSGMS_DROPPED = 0xFF;

// One datagram as read: the picture message body's content (text, bitmap,
// the data of unsupported items) and the fields of the indication. Each
// field holds at most its own size; the bitmap is a block of its own.
struct PictureMessage {
    SmsPictureContent content;                      // the bitmap owned
    std::uint8_t originator_length;                 // bytes in `originator`
    std::uint8_t originator[SMS_ADDRESS_MAX];       // {digit count, type, semi-octets}
    std::uint8_t centre[SMSGMS_CENTRE_BYTES];       // {octet count, type, semi-octets}
    std::uint8_t time_stamp[SMSGMS_TIME_STAMP_BYTES];
    std::uint8_t has_time_stamp;
};

// Reads the WDP data indication 0x0E of `length` payload bytes into
// `picture` (zeroed first) and takes over the data block it names: the
// block is freed before the call returns (also from an indication cut short
// after its data reference). The data counts only within that
// block; hexadecimal text (format byte 1) of an odd length or with a
// character that is no hexadecimal digit is no picture message. Returns
// what the datagram was; SMSGMS_DROPPED (nothing held) for an indication
// too short for its fields or naming no block of phone memory.
std::uint8_t smsgms_datagram_read(const std::uint8_t* indication, std::uint32_t length, PictureMessage* picture);
// Frees what the record holds (not the record).
void smsgms_picture_clear(PictureMessage* picture);

// The received message to store for a datagram read as `result`: a deliver,
// unread, with the originator, the service centre and the time stamp; for a
// picture message its text (8-bit text widened, UCS-2 taken as big-endian
// pairs) and its bitmap, which it takes from the record; otherwise without
// bitmap and with text 0x0A9E (no picture message) or 0x0465 (unsupported
// items) of the current language. Null without memory.
SmsMessage* smsgms_message_build(PictureMessage* picture, std::uint8_t result);

// The SMS memory server's write request for `msg`: phone memory, the
// inbox, unread, its sub-blocks. Null when nothing could be built.
std::uint8_t* smsgms_store_request(const SmsMessage* msg);

// The phone memory's message count in a memory status answer of `length`
// bytes (0 without the phone memory's entry); false for an answer too
// short for its status byte.
bool smsgms_phone_count(const std::uint8_t* answer, std::uint32_t length, std::uint16_t* count);

extern const OocClass smsgmsApplication_Class;

// Creates the one instance under `object` (once; later calls do nothing)
// and returns it.
void* smsgmsApplication_create(std::uint16_t object);
// The UI task's start-table entry.
void smsgmsApplication_start_entry(std::uint16_t object);

// ---- What tests read (the UI task's) ----
void* smsgms_instance();
std::uint8_t smsgms_state();
std::uint8_t smsgms_paused();
std::uint8_t smsgms_port_handle();
std::uint8_t smsgms_full_count();
std::uint16_t smsgms_stored_location();
// Forgets the instance (the next create makes a new one on the running
// phone's task).
void smsgms_forget_for_test();
