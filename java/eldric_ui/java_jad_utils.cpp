/*
 * Derives a suite's display name from its archive's file name, with a language text as the
 * fallback. ArchiveName fills the caller's buffer and returns a length, and Copy turns either
 * source into a terminated heap block, so both results are freed alike.
 */
#include "java_jad_utils.h"

#include <cstring>

#include "fs.h"
#include "os_mem.h"
#include "text.h"

namespace {

// `units` excludes the terminator added here; with 0 units `text` may be null and the result is an
// empty string.
std::uint16_t* Copy(const std::uint16_t* text, std::uint32_t units) {
    auto* out = static_cast<std::uint16_t*>(os_block_alloc((units + 1) * 2));
    if (!out) return nullptr;
    if (units) std::memcpy(out, text, units * 2);
    out[units] = 0;
    return out;
}

// The name of the folder's first archive without ".jar": units in `name`,
// 0 when there is none.
std::uint32_t ArchiveName(std::uint32_t folder, std::uint16_t (&name)[FS_NAME_UNITS]) {
    const std::uint32_t type = JAM_FILE_JAR;
    const fs_criterion archives = {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list(folder, 0, 1, &archives, FS_SORT_STORED, nullptr, &count, &ids) != FS_OK || !ids || !count) {
        fs_free(ids);
        return 0;
    }
    const fs_id first = ids[0];
    fs_free(ids);
    void* block = nullptr;
    std::uint32_t size = 0;
    // A record shorter than fs_entry is refused, since the name copy would read past its end.
    if (fs_record_read(first, FS_RECORD_ENTRY, &block, &size) != FS_OK || !block || size < sizeof(fs_entry)) {
        fs_free(block);
        return 0;
    }
    std::memcpy(name, static_cast<const fs_entry*>(block)->name, sizeof name);
    fs_free(block);
    // The count stops at the array's end because a full-length name has no terminator.
    std::uint32_t n = 0;
    while (n < FS_NAME_UNITS && name[n]) ++n;
    static const std::uint16_t kJar[] = {'.', 'j', 'a', 'r', 0};
    // "Chess.JAR" goes from 9 units to 5; a bare ".jar" gives 0, which selects the fallback text.
    if (n >= 4 && jam_wcsnicmp(name + n - 4, kJar, 4) == 0) n -= 4;
    return n;
}

}  // namespace

std::uint16_t* jam_suite_default_name(std::uint32_t folder) {
    std::uint16_t name[FS_NAME_UNITS] = {};
    if (const std::uint32_t n = ArchiveName(folder, name)) return Copy(name, n);
    const std::uint16_t* text = text_get(TEXT_ID(JAVA_SUITE_NO_NAME_TEXT_ID), 0);
    std::uint32_t units = 0;
    while (text && text[units]) ++units;
    return Copy(text, units);
}
