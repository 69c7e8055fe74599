// Phonebook entries as the applications pack and read them (the vCard
// viewer, the versit server, the WTA and i-mode phonebook functions), with
// the names the applications and their tests use for the values of the
// phonebook messages on resource 0x03.
//
// Phonebook messages are built and read with the KMF message parameters
// (kmf_params.h): byte 0 transaction id, byte 1 message id, the header of
// the id, then sub-blocks; all fields in host byte order. The message and
// sub-block ids, field types, memory ids and statuses of the protocol are
// those of pb_protocol.h and pb_field.h; the names below are the
// applications' for some of the same values, and for the values the
// applications give to header bytes the protocol leaves to them.
#pragma once

#include <cstdint>

#include "kmf_params.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "ucs2.h"

// The phonebook server object's memory-release event (the phonebook task's
// timer hands it the reservation timer message).
constexpr std::uint16_t PND_SERVER_MEMORY_RELEASE = 0xC019;

// ---- Resource 0x03 ----

constexpr std::uint8_t PHONEBOOK_RESOURCE = PB_RESOURCE;            // 0x03
// The object the name service gives for the resource.
constexpr std::uint16_t PHONEBOOK_SERVER_OBJECT = PB_SERVER_OBJECT;  // 0x45

// Message keys: 0x03 << 8 | id.
constexpr std::uint16_t PB_KEY_READ_RESP = 0x0308;
constexpr std::uint16_t PB_KEY_WRITE_RESP = 0x030C;
// The status query for the memory in use is the property query: header
// byte 2 the property PB_QUERY_MEMORY_IN_USE, the answer's sub-block
// PB_SB_MEMORY_IN_USE with byte 4 the memory in use.
constexpr std::uint8_t PB_STATUS_REQ = PB_PROPERTY_GET_REQ;    // 0x21
constexpr std::uint8_t PB_STATUS_RESP = PB_PROPERTY_GET_RESP;  // 0x22
constexpr std::uint16_t PB_KEY_STATUS_RESP = 0x0322;
constexpr std::uint8_t PB_QUERY_MEMORY_IN_USE = PB_SB_DEFAULT_MEMORY;  // 0x15
constexpr std::uint8_t PB_SB_MEMORY_IN_USE = PB_SB_DEFAULT_MEMORY;     // 0x15

// A record travels as a sequence (PB_SB_RECORD: byte 5 the memory, bytes
// 6-7 the location) whose elements are field sub-blocks with the field type
// as id; a written record is answered with a PB_SB_RECORD_REF (bytes 6-7
// the location). A failed write may be answered with PB_SB_WRITE_FAILED.
constexpr std::uint8_t PB_SB_WRITE_FAILED = 0x11;

constexpr std::uint8_t PB_MEM_CONTACTS = PB_MEM_PHONE;        // 0x05
constexpr std::uint16_t PB_LOCATION_NEW = PB_LOCATION_ANY;    // 0xFFFF, write: the first free location
constexpr std::uint8_t PB_STATUS_NOT_FOUND = PB_STATUS_NO_MORE;  // 0x3B

// The indication (key 0x033C) that the phonebook has read the card again
// after a refresh.
constexpr std::uint8_t PB_REREAD_IND = PB_SIM_LOADED_IND;  // 0x3C

// The caller lookup of the incoming call application: a read request whose
// name sub-block (7) has byte 9 = PB_LOOKUP_CALLER names the caller by the
// three lookup keys at its bytes 6 to 8. The answer's record may hold the
// ringing tone id (12: bytes 4-5), the personal ringing tone file (55: file
// id at bytes 4-7, its type at 8-9), the picture flag (28: byte 4 = 1) and
// the picture (27: the data length at bytes 8-9, then width, height and the
// 1-bit rows).
constexpr std::uint8_t PB_SB_TONE_ID = PB_FT_GROUP_TONE_ID;        // 12
constexpr std::uint8_t PB_SB_PICTURE = PB_FT_GROUP_LOGO;           // 27
constexpr std::uint8_t PB_SB_PICTURE_FLAG = PB_FT_GROUP_LOGO_ON;   // 28
constexpr std::uint8_t PB_SB_PERSONAL_TONE = PB_FT_GROUP_TONE_FILE;  // 55
constexpr std::uint8_t PB_LOOKUP_CALLER = 2;

// The speed-dial read of the speed-dial application: header byte 6
// PB_LISTED_SPEED_DIAL, byte 7 (the memory) PB_LIST_SPEED_DIAL, bytes
// 12-13 the key. The answer's record refers to the entry dialled with the
// reference 26 (memory at byte 5, location at bytes 6-7, list at byte 12,
// number id at byte 14).
constexpr std::uint8_t PB_LISTED_SPEED_DIAL = 0xFF;
constexpr std::uint8_t PB_LIST_SPEED_DIAL = 14;  // PB_MEM_SPEED_DIAL
constexpr std::uint8_t PB_SB_SPEED_DIAL_REF = PB_FT_FIELD_REF;  // 26

// The voice mailbox numbers as the mailbox applications read and write
// them: a read's header byte 6 PB_MAILBOX_SIM with byte 7 (the memory read)
// PB_FIELD_SIM_MAILBOX for the SIM's numbers, PB_MAILBOX_PHONE with
// PB_FIELD_PHONE_MAILBOX for the phone's, bytes 12-13 the location; a
// write's record names PB_FIELD_SIM_MAILBOX or PB_FIELD_PHONE_MAILBOX as
// its memory (byte 5), the location in bytes 6-7. A phonebook that
// does not serve them answers the indication PB_NOT_SERVED_IND.
constexpr std::uint8_t PB_NOT_SERVED_IND = 0x29;
constexpr std::uint8_t PB_MAILBOX_SIM = 1, PB_MAILBOX_PHONE = 2;
constexpr std::uint8_t PB_FIELD_SIM_MAILBOX = 19, PB_FIELD_PHONE_MAILBOX = 9;

// ---- Phonebook entry packing ----

constexpr int PB_ENTRY_NUMBERS_MAX = 5;
constexpr int PB_ENTRY_TEXTS_MAX = 5;

// One field of an entry: a UCS-2 text of its own (phone memory, or null),
// its length in characters and its type. The type of a number is its number
// type; the type of a text is 2 e-mail, 3 postal address, 4 note, any other
// a web address.
struct PbCardField {
    ucs2_char* text;
    std::uint16_t length;
    std::uint8_t type;
};

// A phonebook entry: the name, the number fields and the text fields.
struct PbCard {
    PbCardField name;
    std::uint8_t numberCount;
    PbCardField numbers[PB_ENTRY_NUMBERS_MAX];
    std::uint8_t textCount;
    PbCardField texts[PB_ENTRY_TEXTS_MAX];
};

// Raw data for the versit server's vCalendar request (message 45, which the
// vCard messages' codec does not carry): {transaction 0, id, 2 bytes 0, u32
// length, the bytes}.
struct PbCardRawHeader {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t zero[2];
    std::uint32_t length;
};

// A new KMF payload {0, id, 0, 0, length, bytes}; null when memory is short.
std::uint8_t* PbCard_PackRaw(std::uint8_t id, const std::uint8_t* data, std::uint32_t length);
// The bytes of such a payload that lie inside the message: false when the
// header or the bytes it counts run past the payload.
bool PbCard_UnpackRaw(const std::uint8_t* payload, std::uint8_t* id, const std::uint8_t** data,
                       std::uint32_t* length);

PbCard* PbCard_New();  // zeroed, null when memory is short
void PbCard_Clear(PbCard* entry);  // frees the texts, zeroes the entry
void PbCard_Free(PbCard* entry);
// Sets a field to a copy of `text` (null: no text); false when memory is
// short (the field is then empty).
bool PbCard_FieldSet(PbCardField* field, const ucs2_char* text, std::uint8_t type);
// The entry refilled with copies of the name, the numbers and the texts of
// a record's field sequence (null: an empty entry); texts are read within
// their sub-blocks only. False when memory is short (the entry is then
// cleared).
bool PbCard_FromSequence(PbCard* entry, const kmf_sb_node* sequence);
// The type of a text field in an entry from its phonebook field type (the
// inverse of PbCard_TextFieldType; a web address is 5).
std::uint8_t PbCard_TextType(std::uint8_t fieldType);
// The phonebook field type of a text field's type.
std::uint8_t PbCard_TextFieldType(std::uint8_t type);
// Where the text of a text field sub-block starts.
std::uint32_t PbCard_TextAt(std::uint8_t type);
// A text field sub-block of `type` with field id `id` (and the number type
// for a number); a text longer than the sub-block holds is cut. Null when
// memory is short.
kmf_sb_node* PbCard_TextSb(std::uint8_t type, std::uint8_t id, const ucs2_char* text, std::uint32_t length,
                            std::uint8_t numberType);

// The write request: PB_WRITE_REQ with one record (memory PB_MEM_DEFAULT,
// `location`, PB_LOCATION_NEW for a new entry) holding the name, the
// numbers and the texts. Null when memory is short.
std::uint8_t* PbCard_WriteReqPack(std::uint8_t tid, const PbCard* entry, std::uint16_t location);
// The find request of an entry by name: PB_READ_REQ with the header bytes
// {walk 5, order 1, options 1, records 2, memory PB_MEM_DEFAULT, location
// 0xFFFF} and a name sub-block. Null when memory is short.
std::uint8_t* PbCard_FindReqPack(std::uint8_t tid, const ucs2_char* name);

// Reading an answer: whether it holds a sub-block of `id` at its top level,
// and the location of its first record (or record reference). False for an
// answer that does not parse.
bool PbAnswer_Has(const std::uint8_t* payload, std::uint8_t id);
bool PbAnswer_Location(const std::uint8_t* payload, std::uint16_t* location);
