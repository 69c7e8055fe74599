// Data transfer objects: a block of typed data that a widget hands to an
// application or to another widget. Copies of one object share the data in
// a ring; the last member to go frees data the object owns. DTOText carries
// text.
#pragma once

#include <cstdint>

#include "ooc.h"

struct DTO {
    const OocClass* cls;
    std::uint8_t type;         // 0 DTO, 1 DTOText
    std::uint8_t subtype;      // 0xFF until set
    std::uint8_t flags;        // DTO_FLAG_*
    std::uint16_t owner;       // third construct argument
    std::uint16_t header_size; // the size of the object's own record
    std::uint16_t length;      // data length in bytes
    std::uint32_t user;
    DTO* ring;                 // the next member sharing the data (itself when alone)
    void* data;
};

struct DTOText {
    DTO base;
    std::uint8_t kind;
    std::uint16_t chars;
    std::uint16_t extra[2];
};

constexpr std::uint8_t DTO_FLAG_COPY = 0x01;  // the data was copied at construction
constexpr std::uint8_t DTO_FLAG_OWNS = 0x02;  // the object owns the data

// The construct record (second construct argument).
struct DTO_CONSTRUCT {
    std::uint8_t kind;         // DTOText only
    std::uint8_t flags;
    std::uint16_t length;
    const void* data;
    std::uint32_t user;
};

extern const OocClass DTO_Class;
extern const OocClass DTOText_Class;

// Events.
constexpr std::uint16_t DTO_SET_USER = 0x4001;
constexpr std::uint16_t DTO_GET_DATA = 0x4003;
constexpr std::uint16_t DTO_TAKE_DATA = 0x4004;
constexpr std::uint16_t DTO_CLONE = 0x4005;
constexpr std::uint16_t DTO_SERIAL_SIZE = 0x4006;
constexpr std::uint16_t DTO_SERIALISE = 0x4007;
constexpr std::uint16_t DTO_CAN_DELIVER = 0x4008;
constexpr std::uint16_t DTO_MATCH = 0x4009;
constexpr std::uint16_t DTO_SET_SUBTYPE = 0x400A;
constexpr std::uint16_t DTO_TYPE_NAME = 0x400B;

// Answers of the type tests.
constexpr OocWord DTO_YES = 0x40;
constexpr OocWord DTO_NO = 0x80;
constexpr OocWord DTO_NO_KIND = 0x82;
constexpr OocWord DTO_UNSUPPORTED = 0x81;
