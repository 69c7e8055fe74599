// What GSM Incoming call reads of the messages of other tasks, as plain
// functions over the received payload: nothing is read past `length`, and a
// payload that does not hold what it announces is refused.
#pragma once

#include <cstdint>

// The incoming call indication {tid, 0x05, call id, call mode, n, n UCS-2
// (big-endian), m, m UCS-2, sub-block count, sub-blocks}: the call
// information (0x03) gives the number type (its byte 3) and the marker (the
// byte after the extension), the caller information (0x09) the phonebook's
// lookup keys (bytes 2 to 4) and the caller group (byte 5; above 5 none).
struct IncomingCallWire {
    std::uint8_t call_id;
    std::uint8_t kind;
    const std::uint8_t* number;  // n big-endian UCS-2 characters in the payload
    std::uint8_t number_length;
    const std::uint8_t* name;
    std::uint8_t name_length;
    std::uint8_t number_type;
    std::uint8_t marker;
    std::uint8_t keys[3];
    std::uint8_t group;
};
bool incoming_call_wire_read(const std::uint8_t* payload, std::uint32_t length, IncomingCallWire* out);

// The call list CALL_STATUS_RESP {tid, 0x21, count, 0xFF, 212-byte records}:
// the records the payload holds, those in status 4 and in status 1, and
// whether one is of a voice call (a kind other than 1, 3, 8 and 9).
struct IncomingCallList {
    std::uint8_t listed;
    std::uint8_t incoming;  // status 4
    std::uint8_t waiting;   // status 1
    bool voice;
};
bool incoming_call_list_read(const std::uint8_t* payload, std::uint32_t length, IncomingCallList* out);

// The picture sub-block (27) of a phonebook answer: the 4-byte header, then
// sub-blocks {id, 0, 16-bit length (host order), ...}; the record sequence
// (1) holds its element count in byte 15 and its elements after its 16
// bytes. The sub-block and its length, or null.
const std::uint8_t* incoming_picture_find(const std::uint8_t* payload, std::uint32_t length, std::uint16_t* size);
// Its picture: data length at bytes 8-9, width and height at 10 and 11, the
// rows from 12; false when the rows do not fit in the sub-block.
bool incoming_picture_read(const std::uint8_t* sb, std::uint16_t size, std::uint8_t* width, std::uint8_t* height,
                           const std::uint8_t** rows);

// The profile server's read answer {tid, 0x02, .., count, entries}: each
// entry with its length in its byte 1; one with bytes 3 and 7 equal to 1
// gives the setting in its byte 2 the value in its byte 8. Calls `take`
// for each; returns the entries read.
unsigned incoming_profile_read(const std::uint8_t* payload, std::uint32_t length, void* context,
                               void (*take)(void* context, std::uint8_t setting, std::uint8_t value));
