// The event interface of the message memories (MessageMemory and its SIM,
// phone and templates memories) as the stored messages, the iterators and
// the requests send it, and the events of the operation handlers a memory
// sends back.
#pragma once

#include <cstdint>

constexpr std::uint16_t MM_SET_PLACES = 0x3180;      // (number of places)
constexpr std::uint16_t MM_SET_STATE = 0x3181;       // (state)
constexpr std::uint16_t MM_WRITE = 0x3182;           // (handler)
constexpr std::uint16_t MM_WRITE_START = 0x3183;     // (stored message)
constexpr std::uint16_t MM_WRITE_DONE = 0x3184;      // (result)
constexpr std::uint16_t MM_READ = 0x3185;            // (handler)
constexpr std::uint16_t MM_READ_START = 0x3186;      // (location)
constexpr std::uint16_t MM_READ_DONE = 0x3187;       // (result, stored message)
constexpr std::uint16_t MM_ERASE = 0x3188;           // (handler)
constexpr std::uint16_t MM_ERASE_START = 0x3189;     // (location)
constexpr std::uint16_t MM_ERASE_DONE = 0x318A;      // (result)
constexpr std::uint16_t MM_SET_STATUS = 0x318B;      // (location, status, folder)
constexpr std::uint16_t MM_INDEX_MESSAGE = 0x318C;   // (stored message)
constexpr std::uint16_t MM_GET_STATUS = 0x318D;      // (SmsMemoryStatusRecord, SmsSelection)
constexpr std::uint16_t MM_ACCEPTS = 0x318E;         // (memory id, folder, status)
constexpr std::uint16_t MM_GET_PLACES = 0x318F;
constexpr std::uint16_t MM_FIND_NEXT = 0x3190;       // (SmsSelection, header or none)
constexpr std::uint16_t MM_READ_HEADER = 0x3191;     // (header whose location is set)
constexpr std::uint16_t MM_LIST_FOLDERS = 0x3192;    // (folder sink)
constexpr std::uint16_t MM_WRITE_FOLDER = 0x3193;    // (folder record)
constexpr std::uint16_t MM_ERASE_FOLDER = 0x3194;    // (folder id)
constexpr std::uint16_t MM_REMOVE_FOLDER = 0x3195;   // (folder id)
constexpr std::uint16_t MM_GET_ID = 0x3196;
constexpr std::uint16_t MM_MOVE = 0x3197;            // (location, folder)
constexpr std::uint16_t MM_MOVE_START = 0x3198;      // (location, folder)
constexpr std::uint16_t MM_SET_NAME = 0x3199;        // (location, UCS-2 name or none)
constexpr std::uint16_t MM_GET_NAME = 0x319A;        // (location, UCS-2 buffer of 41 characters)
constexpr std::uint16_t MM_ACCEPTS_NAMED = 0x319B;   // (named)
constexpr std::uint16_t MM_FIND_OLDEST = 0x319D;     // (time value in and out, location out, folder)
constexpr std::uint16_t MM_RELOAD = 0x31A0;

// Events of an operation handler (read, write, erase) that a memory sends.
constexpr std::uint16_t OPH_GET_OPERAND = 0x3180;    // the stored message to write, or the location
constexpr std::uint16_t OPH_DONE = 0x3181;           // (result, stored message of a read)

// Events of a folder sink (MM_LIST_FOLDERS).
constexpr std::uint16_t FOLDER_SINK_FOLDER = 0x3191; // (folder id, UCS-2 name or none)
constexpr std::uint16_t FOLDER_SINK_END = 0x3184;    // (result)

// Memory states.
constexpr std::uint8_t MM_STATE_NOT_READY = 1;
constexpr std::uint8_t MM_STATE_UNAVAILABLE = 2;
constexpr std::uint8_t MM_STATE_READY = 3;

// Result codes of the completion events.
constexpr std::uint8_t MM_RESULT_DONE = 0;
constexpr std::uint8_t MM_RESULT_FAILURE = 1;
constexpr std::uint8_t MM_RESULT_BAD_LOCATION = 2;
constexpr std::uint8_t MM_RESULT_FULL = 3;
constexpr std::uint8_t MM_RESULT_BUSY = 4;
constexpr std::uint8_t MM_RESULT_EMPTY = 10;
