// The names of message files: a stored message's number, time, type, state,
// subject and address written into its file's UCS-2 name, and read back.
//
//   0   8  message number, upper-case hexadecimal, padded with spaces
//   8   8  time, the same
//   16  2  (type << 4 | state & 0xF) & 0xFF, the same
//   18  2  subject length L1 (at most 39) in decimal, padded with a space
//   20  L1 the subject
//   20+L1  2  address length L2 (at most 38), the same
//   22+L1  L2 the address
//
// The nine characters the file system refuses in names (" * / : < > ? \ |)
// are written as 0x2F00 plus their code and read back as themselves, so a
// character of 0x2F00 plus one of those codes in a subject reads back as
// the ASCII character.
//
// Names come from the file system, which lets the data folder be edited:
// reading one takes every field only from within the name, and a length
// that passes the name's end gives no subject and no address.
#pragma once

#include <cstdint>

#include "message_attributes.h"
#include "ucs2.h"

class MmsMessage;

// The units of the buffer a name is built in, with its terminator.
inline constexpr std::uint32_t MESSAGE_NAME_UNITS = 100;
inline constexpr std::uint32_t MESSAGE_NAME_SUBJECT_MAX = 39;
inline constexpr std::uint32_t MESSAGE_NAME_ADDRESS_MAX = 38;

class MessageNameCodec : public EngineObject {
public:
    // New names (engine heap, MESSAGE_NAME_UNITS units); null when no
    // memory can be had. The subject is cut to 39 and the address to 38
    // characters; null texts are written as empty.
    static ucs2_char* Name(const MessageAttributes& attributes);
    static ucs2_char* Name(std::uint32_t number, std::uint32_t time, std::uint32_t type, std::uint32_t state,
                           const ucs2_char* subject, const ucs2_char* address);
    // The name of a message about to be stored with the type and time: the
    // first "From" address for types 4 and 5, else the first "To" address
    // (none when that entry is the engine's own, kind 1), each and the
    // subject converted from their charsets; the key's message number, or
    // without a key the time; the message's kind as its state.
    static ucs2_char* NameForMessage(MmsMessage& message, std::uint32_t type, std::uint32_t time,
                                     const MessageKey* key);

    // New attributes read from the name (size and file id 0, for the
    // caller to set); null for a null name or when no memory can be had.
    // A number field above 0x7FFFFFFF reads as 0x7FFFFFFF.
    static MessageAttributes* Decode(const ucs2_char* name);
    // Single fields, read as Decode reads them.
    static std::uint32_t MessageNumberOf(const ucs2_char* name);
    static std::uint32_t TypeOf(const ucs2_char* name);
    static std::uint8_t TypeAndStateOf(const ucs2_char* name);
};
