/*
 * Runs the JAD and JAR helpers over arbitrary bytes and checks properties that hold for every
 * input instead of fixed answers. The two text entries share Texts, which makes two terminated
 * strings from the bytes, and report a broken property as -1. The JAR entry stores the bytes as a
 * file in a folder of its own, makes a descriptor from it, reads that back and deletes the folder
 * at the end.
 */
#include "jadjar_fuzz.h"

#include <cstring>
#include <vector>

#include "fs.h"
#include "jam_jadjar.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace {

// Two terminated UCS-2 texts from the bytes (little-endian units).
struct Texts {
    std::vector<std::uint16_t> a, b;
    Texts(const std::uint8_t* data, std::size_t size) {
        std::vector<std::uint16_t> units;
        // The bytes 41 00 become the unit 0x0041; an odd last byte is dropped.
        for (std::size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<std::uint16_t>(data[i] | data[i + 1] << 8));
        std::size_t split = units.size() / 2;
        for (std::size_t i = 0; i < units.size(); ++i)
            if (units[i] == 0) {
                // The first zero unit overrides the split in half.
                split = i;
                break;
            }
        a.assign(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(split));
        // Steps over the zero unit when there was one. The units 1, 0, 2 give a = {1} and b = {2};
        // the units 1, 2, 3 give a = {1} and b = {2, 3}.
        b.assign(units.begin() + static_cast<std::ptrdiff_t>(split + (split < units.size() && units[split] == 0)),
                 units.end());
        // Further zeros become spaces, so that `b` ends at its own terminator and its vector size
        // tells its length.
        for (auto& u : b)
            if (u == 0) u = ' ';
        a.push_back(0);
        b.push_back(0);
    }
};

int Sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

int jam_jad_from_jar_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0x10000) return 0;
    fs_entry folder_entry{};
    folder_entry.name[0] = 'f';
    folder_entry.type = FS_TYPE_FOLDER;
    fs_id folder = FS_NO_FILE;
    if (fs_folder_create(&folder, FS_TEMP_MEMORY, &folder_entry) != FS_OK) return 0;
    fs_entry jar_entry{};
    // Ten bytes are the five units of the name; the zeroed record supplies the terminator.
    std::memcpy(jar_entry.name, u"a.jar", 10);
    jar_entry.type = JAM_FILE_JAR;
    // One byte more than the data, so that an empty input does not ask for a block of size 0.
    void* copy = os_block_alloc(static_cast<std::uint32_t>(size + 1));
    if (size) std::memcpy(copy, data, size);
    fs_id jar = FS_NO_FILE;
    int made = 0;
    if (fs_file_create(&jar, folder, &jar_entry, static_cast<std::uint32_t>(size), copy) == FS_OK) {
        static const std::uint16_t kUrl[] = {'a', '.', 'j', 'a', 'r', 0};
        std::uint32_t jad = FS_NO_FILE;
        // Odd sizes pass a URL and even sizes none, which reaches both ways of filling in a
        // missing JAR URL.
        const int result = jam_jad_from_jar(jar, folder, size & 1 ? kUrl : nullptr, &jad);
        made = result == JAM_JAD_MADE;
        // The descriptor's table reads back like the manifest's.
        if (made) {
            int status = 0;
            jam_attribute_table_free(jam_jar_create_attribute_table(jar, &status));
            std::uint8_t* text = nullptr;
            std::uint32_t length = 0;
            if (jam_file_read(jad, JAM_FILE_JAD, &text, &length) == JAM_STATUS_OK) {
                char* normal = jam_attr_text_normalise(reinterpret_cast<const char*>(text), length);
                jam_attribute_table_free(normal ? jam_attr_table_fill(normal) : nullptr);
                os_block_dealloc(normal);
            }
            fs_free(text);
        }
    }
    fs_entry_delete(folder);
    return made;
}

int jam_version_compare_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    const Texts t(data, size);
    const int ab = jam_version_compare(t.a.data(), t.b.data());
    const int ba = jam_version_compare(t.b.data(), t.a.data());
    // Swapping the texts must turn the sign round, and 0 must stay 0.
    if (Sign(ab) != -Sign(ba)) return -1;
    if (jam_version_compare(t.a.data(), t.a.data()) != 0) return -1;
    // The text helpers over the same texts.
    jam_wcsicmp(t.a.data(), t.b.data());
    jam_wcsnicmp(t.a.data(), t.b.data(), static_cast<std::uint32_t>(size));
    // The results of these helpers are not checked; the joined name is a new block and has to be
    // freed.
    os_block_dealloc(jam_name_concat(t.a.data(), t.b.data()));
    return ab != 0;
}

int jam_url_resolve_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    const Texts t(data, size);
    std::uint16_t* out = jam_url_resolve(t.a.data(), t.b.data());
    // Null is a valid answer, for instance for a URL that starts with "http:" or a base without a
    // slash.
    if (!out) return 0;
    std::size_t keep = t.a.size() - 1;
    while (keep && t.a[keep - 1] != '/') --keep;
    // One leading slash is left out, as jam_url_resolve does. `b[0]` exists even for an empty
    // text, being its terminator.
    const std::uint16_t* url = t.b.data() + (t.b[0] == '/');
    const std::size_t url_length = t.b.size() - 1 - (t.b[0] == '/');
    // The added unit takes the terminator into the comparison.
    bool same = keep > 0 && std::memcmp(out, t.a.data(), keep * 2) == 0 &&
                std::memcmp(out + keep, url, (url_length + 1) * 2) == 0;
    os_block_dealloc(out);
    return same ? 1 : -1;
}
