// MIDlet suites in the phone's file system: the attributes of their
// descriptor (JAD) and archive manifest, the local attribute area, the
// 8-byte Java header kept with each suite file, the storing of a new suite,
// the attribute text of a launch, and the checks of a descriptor and of an
// archive against it. Runs in the calling task; results are the
// jam_status values (jam_attr_text.h) unless told otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jam_attr_text.h"
// The archive functions (file ids, entries, the manifest's table) lie in
// the Java applications' JAD and JAR library, below the runtime's suite code.
#include "jam_jar.h"

struct SimClassPathSource;

// The Java header of a suite file (extra record 4).
constexpr std::size_t JAVA_HEADER_BYTES = 8;
constexpr std::uint8_t JAVA_HEADER_SUITE_FLAG = 3;
constexpr std::uint8_t JAVA_HEADER_SERVICE_SETTING = 4;

// `no_table` non-zero: null, status 1.
JadAttributeTable* jam_jad_create_attribute_table(std::uint32_t jad, int no_table, int* status);
// The attribute as new UCS-2 from a JAD file (type JAM_FILE_JAD) or a JAR's
// manifest (JAM_FILE_JAR); `no_value` non-zero: null, status 1.
std::uint16_t* jam_jad_fetch_attribute(std::uint32_t type, std::uint32_t file, const char* name, int part, int no_value,
                                       int* status);
int jam_jad_set_attribute(std::uint32_t type, std::uint32_t file, const char* name, const std::uint16_t* value);
// What the manifest has and the descriptor lacks goes to its local area.
int jam_jad_parse_suite(std::uint32_t jad, std::uint32_t jar);
// The normalised text a launch reads: the descriptor completed from the
// manifest, the manifest alone, or the descriptor alone. Null on failure.
char* jam_suite_attr_text_get(SimClassPathSource* source, int* status);

// The 8 bytes (a new block) or null.
std::uint8_t* java_header_read(std::uint32_t file, int* status);
int java_header_write(std::uint32_t file, const std::uint8_t* header);
int java_header_set_fields(std::uint32_t file, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

// A folder "Midlet" (the first free of "Midlet", "Midlet 2", ...) in `parent` with "Jad" and "Jar" of the data given
// (copied): the folder's id, or JAM_NO_SUITE.
std::uint32_t jam_suite_install(std::uint32_t parent, const std::uint8_t* jad, std::uint32_t jad_length,
                                const std::uint8_t* jar, std::uint32_t jar_length);

// ---- Checks of descriptors and archives ----
constexpr std::uint32_t JAM_JAD_BYTES_MAX = 5000;
constexpr long JAM_JAR_SIZE_MAX = 65536;
constexpr long JAM_DATA_SIZE_MAX = 20480;

enum jam_jad_check : int {
    JAM_JAD_VALID = 20,
    JAM_JAD_INCOMPLETE = 21,
    JAM_JAD_JAR_TOO_BIG = 22,
    JAM_JAD_NO_MEMORY = 23,
    JAM_JAD_UNREADABLE = 24,
    JAM_JAD_DATA_TOO_BIG = 25,
    JAM_JAD_FILE_TOO_BIG = 26,
};
enum jam_jar_check : int {
    JAM_JAR_VALID = 30,
    JAM_JAR_WRONG_PROFILE = 31,
    JAM_JAR_SIZE_MISMATCH = 32,
    JAM_JAR_NO_MEMORY = 33,
    JAM_JAR_MISMATCH = 34,
    JAM_JAR_INVALID = 35,
    JAM_JAR_NO_DESCRIPTOR = 36,
};
// A table given stays the caller's (a missing version is set in it).
int jam_jad_validate(std::uint32_t jad, JadAttributeTable* table);
int jam_jar_validate(std::uint32_t jad, std::uint32_t jar, JadAttributeTable* table);
