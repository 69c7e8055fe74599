// The install marker the Java installer leaves in a suite folder between
// preparing and completing an installation: a file "Java marker" of type
// 0x10001. Its data is UCS-2 text (in the phone's byte order) without a
// terminator, the file size being its length in bytes: the target folder
// id, "\n", the older copy's folder id (268435455 when none), "\n", the
// number n of suites to delete, "\n", n times a folder id and ",", then
// 268435455 with nothing after it. All numbers in decimal digits.
//
// Plain functions of the calling task; blocks are phone memory blocks.
#pragma once

#include <cstdint>

constexpr const char* JAVA_MARKER_NAME = "Java marker";
constexpr std::uint32_t JAVA_MARKER_FILE_TYPE = 0x10001;
// Each number read is at most this many characters up to its separator.
constexpr unsigned JAVA_MARKER_NUMBER_UNITS = 10;

struct JavaMarker {
    std::uint32_t target;
    std::uint32_t older_copy;
    std::uint16_t count;      // ids in `ids`
    std::uint32_t* ids;       // a phone memory block of `count` ids (null for none); the caller frees it
};

// The marker's text for the decisions given: a new phone memory block of
// `*units_out` UCS-2 units (no terminator); null without memory.
std::uint16_t* java_marker_text(std::uint32_t target, std::uint32_t older_copy, const std::uint32_t* ids,
                                std::uint16_t count, std::uint32_t* units_out);
// Reads a marker's text of `units` UCS-2 units (the file's data, outside
// input): false when it is not a marker (a number missing, too long, not
// decimal or beyond 32 bits, or fewer ids than its count); on true `*out`
// holds the decisions and the id block. The closing number is not read.
bool java_marker_parse(const std::uint16_t* text, std::uint32_t units, JavaMarker* out);

