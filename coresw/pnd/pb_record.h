// Phonebook records: a location, the logical memory it belongs to, the
// record key, and up to 15 fields in record order. `Record` is a framework
// class (base Object) created with 0xC003 new (no place, capacity, memory
// id) and deleted with 0xC005; its operations are the events 0x44A0-0x44B3.
// A record owns the fields added to it and deletes them when they are
// removed, when it is cleared and when it is finalised.
//
// Record image (PbFieldImage): the bytes the permanent-memory phonebook
// stores for one record: byte 0 the number n of field images, then the n
// field images (pb_field.h) back to back, at most PB_RECORD_IMAGE_MAX bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "pb_field.h"

constexpr std::uint8_t PB_RECORD_SLOTS = 15;
constexpr std::uint16_t PB_RECORD_IMAGE_MAX = 911;

struct Record {
    const OocClass* cls;
    Field* fields[PB_RECORD_SLOTS];  // the first `count` hold the fields, the rest null
    std::uint32_t key;               // record key, only carried
    std::uint16_t location;          // 1-based
    std::uint16_t size;              // sum of the fields' value sizes (no limit)
    std::uint8_t capacity;           // field slots the record may use (at most 15)
    std::uint8_t memory;             // logical memory id
    std::uint8_t count;
    std::uint8_t cursor;             // RECORD_FIELD_FIRST / RECORD_FIELD_NEXT position
    std::uint8_t spare;              // kept with the cursor by the iteration state
};

extern const OocClass Record_Class;

// Events (arguments in the order of the event call).
constexpr std::uint16_t RECORD_CLONE = 0x44A0;            // () -> a new copy
constexpr std::uint16_t RECORD_COPY_TO = 0x44A1;          // (target) -> 0
constexpr std::uint16_t RECORD_LOCATION_GET = 0x44A2;     // () -> location
constexpr std::uint16_t RECORD_LOCATION_SET = 0x44A3;     // (16-bit location)
constexpr std::uint16_t RECORD_FIELD_COUNT_GET = 0x44A4;  // () -> count
constexpr std::uint16_t RECORD_SIZE_CALC = 0x44A5;        // () -> total size, recomputed and stored
constexpr std::uint16_t RECORD_ITER_STATE_GET = 0x44A6;   // () -> cursor x 256 + spare
constexpr std::uint16_t RECORD_ITER_STATE_SET = 0x44A7;   // (state from RECORD_ITER_STATE_GET)
// (type or 0 = any, id or 0 = any, out 8-bit slot or null) -> first match
// or null; the slot receives its index (0 when none). (0, 0) matches a
// field of id 0 only.
constexpr std::uint16_t RECORD_FIELD_FIND = 0x44A8;
constexpr std::uint16_t RECORD_FIELD_FIRST = 0x44A9;  // (type or 0) -> field or null; cursor at it
constexpr std::uint16_t RECORD_FIELD_NEXT = 0x44AA;   // (type or 0) -> next after the cursor or null
// (field, duplicate flag, keep-id flag) -> 1 added (the record owns the
// field, or its copy with the duplicate flag), 0 refused (the field stays
// the caller's): an id in 1..127 (any id with keep-id) already used, or the
// record holding as many fields as its capacity.
constexpr std::uint16_t RECORD_FIELD_ADD = 0x44AB;
constexpr std::uint16_t RECORD_FIELD_REMOVE = 0x44AC;       // (type, id; 0 = any) -> 1 removed and deleted, 0
constexpr std::uint16_t RECORD_FIELDS_GET = 0x44AD;         // () -> the first slot, null when empty
constexpr std::uint16_t RECORD_CLEAR = 0x44AE;              // () -> 1; 0 and nothing done at capacity 0
constexpr std::uint16_t RECORD_FIELD_DEFAULT_GET = 0x44AF;  // (type) -> as RECORD_FIELD_FIRST
constexpr std::uint16_t RECORD_FIELD_PROMOTE = 0x44B0;      // (field) -> 1 now first of its type, 0 none
constexpr std::uint16_t RECORD_RESERVED = 0x44B1;           // () -> 0
constexpr std::uint16_t RECORD_FIELD_LIST_SB = 0x44B2;      // () -> new sub-block 38, null when empty
constexpr std::uint16_t RECORD_FIELD_ID_NEW = 0x44B3;       // (start) -> smallest unused id above it

// ---- Convenience wrappers ----

Record* pb_record_new(std::uint8_t capacity, std::uint8_t memory);
void pb_record_delete(Record* record);

// ---- Record images ----

// Writes the image of the record's fields into `image` (room for
// PB_RECORD_IMAGE_MAX bytes), walking them with RECORD_FIELD_FIRST and
// RECORD_FIELD_NEXT (the cursor moves); a field without image is skipped.
// 1 with *length the image's bytes (1 + the field images); 0 when the
// images would pass PB_RECORD_IMAGE_MAX bytes (nothing past them is
// written; the caller must not store the image).
int pb_record_image_build(Record* record, std::uint8_t* image, std::uint16_t* length);
// Reads an image of `size` bytes into the record: each field image becomes
// a field added with RECORD_FIELD_ADD (no duplicate, no keep-id; a field the
// record refuses is deleted). 1 when the whole image was well formed; 0
// when it was not (a field image past the end or malformed): the fields
// read before it stay in the record. Nothing outside the image is read.
int pb_record_image_read(const std::uint8_t* image, std::size_t size, Record* record);
