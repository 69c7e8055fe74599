/*
 * Reads one resource file into a static buffer on first use and hands out pointers straight into
 * it, so the walks copy nothing. The public functions reach the bytes through PackStart, which
 * runs Load once; a failed load counts as done too and is not tried again until
 * ppm_unload_for_test. ppm_next_section and ppm_find_chunk move by the stored lengths and check
 * each against the loaded bytes. A thread-local flag tells ppm_verify whether a walk stopped at
 * bad data or at its proper end, and ppm_start_load turns a failed load or verification into a
 * fatal exit.
 */
#include "language_pack.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "SimConfig.h"
#include "SimTrace.h"

namespace {

constexpr const char* kDefaultPackName = "mos_data.ppm";

// The pack buffer and the pack table (one pack).
alignas(16) std::uint8_t g_buffer[PPM_BUFFER_SIZE];
// Both pointers stay null until a load succeeds; their difference is then 0, and the size test in
// PackStart turns that into no pack.
struct PackEntry {
    const std::uint8_t* start = nullptr;
    const std::uint8_t* end = nullptr;  // end of the loaded bytes
};
PackEntry g_pack;
// True once a load has been tried, whatever came of it. The release store follows Load, so a
// thread that reads true with acquire also sees the finished g_pack.
std::atomic<bool> g_loaded{false};
std::mutex g_load_lock;

// The fixed end section.
constexpr std::uint8_t kEndSection[PPM_END_SECTION_SIZE] = {
    0, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0, 'D', 'U', 'M', 'F', 'I', 'L', 'E', 0,
    0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Why the last load failed: the system's text first, then the file and the
// reason; empty when it did not fail.
std::string g_failure;

std::string Property(const char* name) {
    PhoneConfig* config = SimConfigGet();
    return config ? config->GetString(name) : std::string();
}

std::string PackPath() {
    std::string name = Property("language_pack");
    if (name.empty()) name = kDefaultPackName;
    std::string dir = Property("rundir");
    if (dir.empty()) {
        // The run directory comes from the command line or the environment;
        // make sure they have been read.
        SimCommandLineGet();
        dir = Property("rundir");
    }
    // Joined without a separator, so rundir has to end in one: "/run/" and "mos_data.ppm" give
    // "/run/mos_data.ppm".
    return dir + name;
}

// Loads the file into the buffer. A file that cannot be opened, read or
// held whole leaves no pack; the reason is kept for the start-up's check,
// which ends the emulator with it.
void Load() {
    g_failure.clear();
    g_pack = PackEntry{};
    const std::string path = PackPath();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        g_failure = std::string("ERROR: can not open the language definition file\n") + path + ": " +
                    std::strerror(errno);
        SimTrace("*** language pack: %s cannot be opened\n", path.c_str());
        return;
    }
    const std::size_t got = std::fread(g_buffer, 1, PPM_BUFFER_SIZE, file);
    // errno is taken before fclose and the trace, which may change it.
    const int error = std::ferror(file) ? errno : 0;
    // The read stops at the buffer's end; a file that fills it is too long.
    const bool whole = error == 0 && got < PPM_BUFFER_SIZE && std::feof(file);
    std::fclose(file);
    if (error != 0) {
        g_failure = std::string("ERROR: ") + std::strerror(error) + "\n" + path;
    } else if (!whole) {
        g_failure = "ERROR: whole file not loaded!\n" + path + ": longer than " +
                    std::to_string(PPM_BUFFER_SIZE - 1) + " bytes";
    }
    if (!g_failure.empty()) {
        SimTrace("*** language pack: %s cannot be loaded\n", path.c_str());
        return;
    }
    // The buffer is used again after ppm_unload_for_test, and a longer earlier pack would
    // otherwise leave its bytes behind the new end.
    std::memset(g_buffer + got, 0, PPM_BUFFER_SIZE - got);
    g_pack.start = g_buffer;
    g_pack.end = g_buffer + got;
}

const std::uint8_t* PackStart() {
    if (!g_loaded.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_load_lock);
        // Tested again under the lock, so that a thread that waited while another one loaded does
        // not load a second time.
        if (!g_loaded.load(std::memory_order_relaxed)) {
            Load();
            g_loaded.store(true, std::memory_order_release);
        }
    }
    // The size comes before the magic, which may only be read when a header is there.
    if (static_cast<std::size_t>(g_pack.end - g_pack.start) < PPM_HEADER_SIZE) return nullptr;
    // The number is little-endian, so a file with PPM_MAGIC begins with the bytes 56 4D 50 50,
    // which read "VMPP" in a dump.
    const std::uint32_t magic = ppm_u32(g_pack.start);
    if (magic != PPM_MAGIC && magic != PPM_MAGIC_OLD) return nullptr;
    return g_pack.start;
}

// Id 0 alone marks the end for a walk; the exact bytes are compared only in ppm_verify.
bool IsEndSection(const std::uint8_t* section) { return ppm_section_id(section) == 0; }

// Bytes from p to the end of the loaded pack (0 when p lies outside it).
std::size_t Room(const std::uint8_t* p) {
    if (!g_pack.start || p < g_pack.start || p >= g_pack.end) return 0;
    return static_cast<std::size_t>(g_pack.end - p);
}

// A section header and its whole length lie inside the pack.
bool SectionSound(const std::uint8_t* section) {
    const std::size_t room = Room(section);
    if (room < PPM_SECTION_HEADER_SIZE) return false;
    const std::uint32_t length = ppm_section_length(section);
    // The lower bound keeps a walk moving: a length of 0 would hold it on the same section for
    // ever.
    return length >= PPM_SECTION_HEADER_SIZE && length <= room;
}

// The section's chunks lie inside it, each at least a header long, and the
// list ends with a chunk of tag 0.
bool ChunkListSound(const std::uint8_t* section) {
    const std::size_t length = ppm_section_length(section);
    std::size_t offset = PPM_SECTION_HEADER_SIZE;
    for (;;) {
        // Rounding up can carry offset up to 3 bytes past length, so that is tested first; the
        // unsigned subtraction would wrap to a huge number.
        if (offset > length || length - offset < PPM_CHUNK_HEADER_SIZE) return false;
        const std::uint32_t chunk_length = ppm_chunk_length(section + offset);
        if (chunk_length < PPM_CHUNK_HEADER_SIZE || chunk_length > length - offset) return false;
        if (ppm_chunk_tag(section + offset) == 0) return true;
        // The stored length leaves out the padding: a chunk of length 13 is followed by the next
        // one 16 bytes on.
        offset += (static_cast<std::size_t>(chunk_length) + 3) & ~std::size_t{3};
    }
}

// Set when a walk stopped at a structural error; ppm_verify reads it.
thread_local bool t_walk_broken = false;

}  // namespace

// Put together byte by byte, so p needs no alignment and the host's byte order does not matter.
std::uint32_t ppm_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

const PPM_FILE* ppm_load_language_pack(const PPM_FILE* previous) {
    if (previous) return nullptr;
    return reinterpret_cast<const PPM_FILE*>(PackStart());
}

const std::uint8_t* ppm_next_section(PPM_CURSOR* cursor, const std::uint8_t* section,
                                     std::uint32_t id, std::uint32_t flags) {
    for (;;) {
        // A cursor without a pack starts at the first section, whatever section was passed. With
        // PPM_NEXT_PACK the step past the end section sets cursor->pack to null, since there is
        // one pack; ppm_verify uses this to tell a finished walk.
        if (!cursor->pack || (section && IsEndSection(section) && (flags & PPM_NEXT_PACK))) {
            cursor->pack = ppm_load_language_pack(cursor->pack);
            if (!cursor->pack) return nullptr;
            section = nullptr;
        }
        if (!section) {
            section = reinterpret_cast<const std::uint8_t*>(cursor->pack) + PPM_HEADER_SIZE;
        } else if (IsEndSection(section)) {
            return nullptr;
        } else {
            // The section's length was checked when the walk returned it, so this lands at most on
            // the pack's end, where SectionSound finds no room.
            section += ppm_section_length(section);
        }
        if (!SectionSound(section)) {
            t_walk_broken = true;
            return nullptr;
        }
        // PPM_ID_NEXT matches the end section as well, so such a caller has to look for id 0
        // itself.
        if (id == PPM_ID_NEXT || ppm_section_id(section) == id) return section;
    }
}

const std::uint8_t* ppm_find_chunk(PPM_CURSOR* cursor, const std::uint8_t** section_slot,
                                   std::uint32_t section_id, const std::uint8_t* chunk,
                                   std::uint32_t tag, std::uint32_t flags) {
    for (;;) {
        // A new section is needed at the start, when the slot holds another id, or when the chunk
        // list is used up and the flag allows going on. The old chunk is then dropped, as its
        // offset means nothing in the new section.
        if (!cursor->pack || !*section_slot || ppm_section_id(*section_slot) != section_id ||
            (chunk && ppm_chunk_tag(chunk) == 0 && (flags & PPM_NEXT_SECTION))) {
            *section_slot = ppm_next_section(cursor, *section_slot, section_id, flags);
            if (!*section_slot) return nullptr;
            chunk = nullptr;
        }
        const std::uint8_t* section = *section_slot;
        const std::size_t section_length = ppm_section_length(section);
        while (!chunk || ppm_chunk_tag(chunk) != 0) {
            // Offsets within the section; the chunk's length was checked
            // when the walk stood on it.
            std::size_t offset = PPM_SECTION_HEADER_SIZE;
            if (chunk) {
                offset = static_cast<std::size_t>(chunk - section) +
                         ((static_cast<std::size_t>(ppm_chunk_length(chunk)) + 3) & ~std::size_t{3});
            }
            if (offset > section_length || section_length - offset < PPM_CHUNK_HEADER_SIZE) {
                t_walk_broken = true;
                return nullptr;
            }
            chunk = section + offset;
            const std::uint32_t length = ppm_chunk_length(chunk);
            if (length < PPM_CHUNK_HEADER_SIZE || length > section_length - offset) {
                t_walk_broken = true;
                return nullptr;
            }
            // PPM_ID_NEXT also returns the closing chunk of tag 0; handing that back ends the walk
            // or, with PPM_NEXT_SECTION, moves to the next section.
            if (tag == PPM_ID_NEXT || ppm_chunk_tag(chunk) == tag) return chunk;
        }
        if (!(flags & PPM_NEXT_SECTION)) return nullptr;
    }
}

const char* ppm_get_entry(int index) {
    if (index != 0) return nullptr;
    const std::uint8_t* pack = reinterpret_cast<const std::uint8_t*>(ppm_load_language_pack(nullptr));
    if (!pack) return nullptr;
    // The header is the 4-byte magic, 36 bytes of version and 4 of variant, 44 in all. A field
    // whose bytes are all 0xFF counts as absent.
    const std::uint8_t* version = pack + 4;
    for (std::size_t i = 0; i < PPM_VERSION_SIZE; ++i)
        if (version[i] != 0xFF) return reinterpret_cast<const char*>(version);
    return nullptr;
}

const char* ppm_get_entry_data(int index) {
    // The variant is located from the version's address, so a pack without a version gives no
    // variant either.
    const char* version = ppm_get_entry(index);
    if (!version) return nullptr;
    const std::uint8_t* variant = reinterpret_cast<const std::uint8_t*>(version) + PPM_VERSION_SIZE;
    for (std::size_t i = 0; i < PPM_VARIANT_SIZE; ++i)
        if (variant[i] != 0xFF) return reinterpret_cast<const char*>(variant);
    return nullptr;
}

std::int32_t ppm_verify() {
    // No pack (none loaded, too short, a wrong magic) is no sound pack.
    if (!ppm_load_language_pack(nullptr)) return -1;
    PPM_CURSOR cursor{};
    std::int32_t result = 0;
    bool saw_end = false;
    // An earlier walk on this thread may have left the flag set.
    t_walk_broken = false;
    for (const std::uint8_t* section = nullptr;
         (section = ppm_next_section(&cursor, section, PPM_ID_NEXT, PPM_NEXT_PACK)) != nullptr;) {
        const std::uint32_t id = ppm_section_id(section);
        const std::uint32_t length = ppm_section_length(section);
        if (id != 0) {
            std::uint32_t sum = 0;
            // The checksum is the wrapping sum of the words behind it, the length word included: a
            // section of 28 bytes sums (28 - 4) / 4 = 6 words, offsets 4 to 27.
            for (std::uint32_t i = 0; i < (length - 4) / 4; ++i) sum += ppm_u32(section + 4 + 4 * i);
            if (sum != ppm_u32(section)) return static_cast<std::int32_t>(id);
            // A broken chunk list does not end the loop, so a wrong checksum further on still
            // decides the result.
            if (!ChunkListSound(section)) result = -1;
        } else {
            saw_end = true;
            if (Room(section) < PPM_END_SECTION_SIZE ||
                std::memcmp(section, kEndSection, PPM_END_SECTION_SIZE) != 0)
                result = -1;
        }
    }
    if (t_walk_broken || (cursor.pack && !saw_end)) result = -1;
    t_walk_broken = false;
    return result;
}

void ppm_start_load() {
    const PPM_FILE* pack = ppm_load_language_pack(nullptr);
    std::string problem;
    {
        std::lock_guard<std::mutex> lock(g_load_lock);
        problem = g_failure;
    }
    if (problem.empty() && !pack) problem = "ERROR: the language definition file is damaged\n" + PackPath() +
                                            ": not a language pack (too short or a wrong magic)";
    if (problem.empty()) {
        const std::int32_t verdict = ppm_verify();
        if (verdict == -1) {
            problem = "ERROR: the language definition file is damaged\n" + PackPath() +
                      ": its sections are broken or its end section is missing";
        } else if (verdict != 0) {
            const auto id = static_cast<std::uint32_t>(verdict);
            char code[5] = {};
            for (int i = 0; i < 4; ++i) {
                // The first character sits in the top byte: 0x54455854 gives T, E, X, T with
                // shifts of 24, 16, 8 and 0.
                const char c = static_cast<char>(id >> (24 - 8 * i));
                code[i] = c >= 0x20 && c < 0x7F ? c : '?';
            }
            char text[160];
            std::snprintf(text, sizeof text, ": section %#x (%s) fails its checksum", id, code);
            problem = "ERROR: the language definition file is damaged\n" + PackPath() + text;
        }
    }
    // The text is passed as an argument, so a percent sign in the path is not read as a format.
    if (!problem.empty()) SimFatalExit(1, "%s", problem.c_str());
}

std::size_t ppm_loaded_size() {
    return PackStart() ? static_cast<std::size_t>(g_pack.end - g_pack.start) : 0;
}

// No other thread may walk the pack meanwhile, because walks read g_pack and the buffer without
// the lock.
void ppm_unload_for_test() {
    std::lock_guard<std::mutex> lock(g_load_lock);
    g_loaded.store(false, std::memory_order_release);
    g_pack = PackEntry{};
    g_failure.clear();
}
