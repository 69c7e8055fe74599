// Archives (JAR files) of MIDlet suites in the phone's file system: an
// entry read from the archive, and the attribute table of its manifest.
// Also the file type check and the whole-file read the application
// manager's descriptor functions share (jam_jad.h includes this header).
// Plain functions of the calling task; results are the jam_status values
// (jam_attr_text.h).
#pragma once

#include <cstdint>

#include "jam_attr_text.h"

constexpr std::uint32_t JAM_NO_SUITE = 0x0FFFFFFF;
constexpr std::uint32_t JAM_FILE_JAD = 0x10005;
constexpr std::uint32_t JAM_FILE_JAR = 0x100001;
constexpr const char* JAM_MANIFEST = "META-INF/MANIFEST.MF";
// A JAR entry read into phone memory holds at most this many bytes with its
// reserve in front.
constexpr std::uint32_t JAM_JAR_ENTRY_MAX = 32768;
constexpr std::uint32_t JAM_JAR_ENTRY_RESERVE = 12;

// An entry of a JAR: its bytes (after the reserve), a phone memory block.
struct JamJarEntryData {
    std::uint32_t length;
    std::uint8_t* data;
};

// JAM_STATUS_OK when `file` is of `type`; JAM_STATUS_WRONG_TYPE when not;
// JAM_STATUS_NO_FILE or JAM_STATUS_UNREADABLE when its entry cannot be read.
int jam_file_type_check(std::uint32_t file, std::uint32_t type);
// The whole data of `file` (of `type`) in a new block (free with fs_free).
int jam_file_read(std::uint32_t file, std::uint32_t type, std::uint8_t** data, std::uint32_t* size);

JadAttributeTable* jam_jar_create_attribute_table(std::uint32_t jar, int* status);
// The entry as a new block (free with jam_jar_entry_free), or null.
JamJarEntryData* jam_jar_read_entry(std::uint32_t jar, const char* entry, int* status);
void jam_jar_entry_free(JamJarEntryData* entry);
