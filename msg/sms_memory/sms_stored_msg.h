// Stored messages: a StoredMessage is a short message taken out of or going
// into a message memory (where it lives, its status byte, and one message
// object); the message object is a TextMessage of one of the message kinds
// (sms_msg_kinds.cpp), which owns its message record: the header sub-block
// of the TPDU codec (kinds 0 to 5) or a picture wrapper (kind 0xA0).
//
// Stored messages are reference-counted: a reader that keeps one beyond the
// call that gave it takes a reference (SM_ADD_REF); every holder ends with
// the framework's delete event and the last one destroys it.
//
// Stored bytes are outside input (permanent-memory files and card files can
// be edited): the image and record readers take the bytes they may read and
// read nothing past them; a record whose lengths do not fit is logged and
// dropped, and gives a stored message without a message object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "sms_store_records.h"

// ---- Events of StoredMessage ----
constexpr std::uint16_t SM_FROM_SIM_IMAGE = 0x3180;   // (SIM image of 255 bytes)
constexpr std::uint16_t SM_TO_SIM_IMAGE = 0x3181;     // (SIM image of 255 bytes)
constexpr std::uint16_t SM_SET_LOCATION = 0x3182;     // (location)
constexpr std::uint16_t SM_GET_LOCATION = 0x3183;
constexpr std::uint16_t SM_SET_FOLDER = 0x3184;       // (folder)
constexpr std::uint16_t SM_GET_FOLDER = 0x3185;       // the folder, or the one its status gives
constexpr std::uint16_t SM_TO_PHONE_IMAGE = 0x3186;   // (phone image of sm_phone_image_size bytes)
constexpr std::uint16_t SM_FROM_PHONE_IMAGE = 0x3187; // (phone image, its size in bytes)
constexpr std::uint16_t SM_FILL_HEADER = 0x3188;      // (SmsMessageHeader)
constexpr std::uint16_t SM_IS_USED = 0x3189;
constexpr std::uint16_t SM_MATCHES = 0x318A;          // (header or none)
constexpr std::uint16_t SM_MARK_READ = 0x318B;        // (its memory)
constexpr std::uint16_t SM_ADD_REF = 0x318C;
constexpr std::uint16_t SM_GET_TEXT_MESSAGE = 0x318D;
constexpr std::uint16_t SM_SET_TEXT_MESSAGE = 0x318E;  // (message object or none)
constexpr std::uint16_t SM_SET_STATUS = 0x318F;        // (status)
constexpr std::uint16_t SM_GET_STATUS = 0x3190;
constexpr std::uint16_t SM_GET_SIZE = 0x3191;          // the record length; 0 without a message object

// ---- Events of TextMessage and its kinds ----
constexpr std::uint16_t TM_FILL_HEADER = 0x3180;       // (SmsMessageHeader)
constexpr std::uint16_t TM_MATCHES = 0x3181;           // (header of a stored message, or none)
constexpr std::uint16_t TM_TO_SIM_IMAGE = 0x3182;      // (SIM image)
constexpr std::uint16_t TM_FROM_SIM_IMAGE = 0x3183;    // (SIM image)
constexpr std::uint16_t TM_TO_PHONE_IMAGE = 0x3184;    // (destination of TM_GET_SIZE bytes)
constexpr std::uint16_t TM_FROM_PHONE_IMAGE = 0x3185;  // (record, bytes readable)
constexpr std::uint16_t TM_GET_TEXT = 0x3186;          // a new UCS-2 block (sms_buf_free), or none
constexpr std::uint16_t TM_COPY_RECORD = 0x3187;       // (destination)
constexpr std::uint16_t TM_GET_TYPE = 0x3188;          // the class's header type
constexpr std::uint16_t TM_GET_DISPLAY_TEXT = 0x3189;  // (UCS-2 buffer, characters with the terminator)
constexpr std::uint16_t TM_GET_SIZE = 0x3190;          // the record length
constexpr std::uint16_t TM_GET_KIND = 0x3191;          // the class's record kind
constexpr std::uint16_t TM_GET_CLASS = 0x3192;         // the message class, 4 none
constexpr std::uint16_t TM_STORAGE_HINT = 0x3193;      // received kinds: 1 class 2, 2 picture, else 0
constexpr std::uint16_t TM_SET_REFERENCE = 0x3193;     // own kinds: (value) into the message reference
constexpr std::uint16_t TM_GET_REFERENCE = 0x3194;     // own kinds: the message reference

constexpr std::uint8_t SMS_RECORD_PICTURE = 0xA0;      // record kind of a picture message
constexpr std::uint8_t SMS_MESSAGE_CLASS_NONE = 4;

// A message class's descriptor with its two kind bytes.
struct SmsMessageClass {
    OocClass cls;
    std::uint8_t header_type;  // written to the header's type byte
    std::uint8_t record_kind;  // byte 0 of the records of the class (101: none)
};

extern const SmsMessageClass TextMessage_Class;
extern const SmsMessageClass MoMessage_Class;
extern const SmsMessageClass MtMessage_Class;
extern const SmsMessageClass SubmitMessage_Class;
extern const SmsMessageClass CommandMessage_Class;
extern const SmsMessageClass MoUndefinedMessage_Class;
extern const SmsMessageClass DeliveryMessage_Class;
extern const SmsMessageClass StatusReportMessage_Class;
extern const SmsMessageClass GMSMessage_Class;
extern const SmsMessageClass MtUndefinedMessage_Class;

// The kind descriptor of a message object.
inline const SmsMessageClass* sms_message_class_of(const void* message) {
    return reinterpret_cast<const SmsMessageClass*>(ooc_class_of(message));
}

// A message object of a concrete kind: its record in a memory block it owns.
struct SmsKindMessage {
    OocObject base;
    std::uint8_t* record;
};

struct StoredMessage {
    OocObject base;
    void* message;  // a TextMessage, or null
    std::uint16_t location;
    std::uint8_t status;
    std::uint8_t folder;  // 0 or 255: none
    std::uint8_t refs;
};

extern const OocClass StoredMessage_Class;

// A new empty stored message (null without memory).
StoredMessage* sm_new();

// ---- Records ----

// The length of a message record: byte 1, or the 16-bit big-endian bytes 2
// and 3 of a picture wrapper. `available` bytes may be read; 0 when they do
// not hold the length.
std::uint32_t sms_record_length(const std::uint8_t* record, std::uint32_t available);

// Whether the record at `record` is a message record that lies within
// `available` bytes and holds the fixed part of its kind; bad records are
// logged.
bool sms_record_usable(const std::uint8_t* record, std::uint32_t available);

// The message object for a record (the class whose record kind equals byte
// 0, the received kinds first), holding a copy of it; none for a record of
// no class or one that is not usable within `available` bytes.
void* sms_message_class_create(const std::uint8_t* record, std::uint32_t available);
// The same followed by TM_FROM_PHONE_IMAGE with the record.
void* sms_message_from_phone_record(const std::uint8_t* record, std::uint32_t available);

// The phone image: {memory id, folder, location (host order), status, 1,
// the message record}.
constexpr std::size_t SMS_PHONE_IMAGE_HEAD = 6;
// The bytes of the phone image of a stored message (the head and its record).
std::size_t sm_phone_image_size(StoredMessage* sm);
