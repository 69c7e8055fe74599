// The built-in tone lookups over a pack of arbitrary "TONE" chunks.
#include "srvtone_pack_fuzz_entry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "language_pack.h"
#include "ppm_writer.h"
#include "srvtone_tunecontrol_basic.h"

namespace {

// Volatile, so the compiler must keep the stores and with them the sums over what the lookups
// return.
volatile std::uint32_t g_sink;

// First use creates the folder and sets the two properties; later calls just return the path. The
// initializers run in order, so dir is set before the exit handler that reads it is registered.
const std::filesystem::path& Folder() {
    // Kept until the exit handler has removed the folder.
    static const std::filesystem::path* dir = [] {
        auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("srvtone_pack_fuzz_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*d);
        SimConfigSetProperty("rundir", (d->string() + "/").c_str());
        SimConfigSetProperty("language_pack", "fuzz.ppm");
        return d;
    }();
    static const bool removed_at_exit = [] {
        std::atexit([] {
            // The error_code overload reports failure without throwing a filesystem error out of
            // an exit handler.
            std::error_code ec;
            std::filesystem::remove_all(*dir, ec);
        });
        return true;
    }();
    (void)removed_at_exit;
    return *dir;
}

bool Write(const ppmgen::Bytes& pack) {
    const std::filesystem::path path = Folder() / "fuzz.ppm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(pack.data(), 1, pack.size(), f) == pack.size();
    std::fclose(f);
    // Comes after fclose has flushed the file, so that the next lookup reads this pack and not one
    // loaded for an earlier input.
    ppm_unload_for_test();
    return ok;
}

void Record(const std::uint8_t* record) {
    if (!record) return;
    std::uint16_t name[300];
    std::uint8_t data[1 << 16];
    std::uint32_t sum = srvtone_record_type(record);
    sum += static_cast<std::uint32_t>(srvtone_tone_name(name, 300, record));
    const std::size_t length = srvtone_tone_data(data, sizeof data, record);
    // Touches each byte the lookup claims to have written, so a length beyond the buffer shows up
    // as a bad read.
    for (std::size_t i = 0; i < length; ++i) sum += data[i];
    g_sink = sum;
}

}  // namespace

std::vector<std::uint8_t> srvtone_pack_fuzz_input(const std::vector<std::vector<std::uint8_t>>& chunks) {
    std::vector<std::uint8_t> input;
    for (const auto& c : chunks) {
        // The chunks {1, 2} and {} become 02 01 02 00.
        input.push_back(static_cast<std::uint8_t>(c.size()));
        input.insert(input.end(), c.begin(), c.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(c.size(), 255)));
    }
    return input;
}

void srvtone_pack_fuzz_one(const std::uint8_t* data, std::size_t size) {
    ppmgen::PackWriter writer("tone fuzz", "US");
    writer.begin_section(SRVTONE_PPM_SECTION, "TONES");
    for (std::size_t at = 0; at < size;) {
        // The subtraction cannot wrap because at < size. Input 03 AA BB gives min(3, 2) = 2, a
        // chunk of AA BB. A zero length makes an empty chunk and still advances by one, so the
        // loop ends.
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        writer.add_chunk(SRVTONE_PPM_CHUNK, ppmgen::Bytes(data + at + 1, data + at + 1 + n));
        at += 1 + n;
    }
    if (!Write(writer.finish())) return;

    for (std::uint16_t chunk = 0; chunk <= SRVTONE_CHUNK_TYPE_TABLE + 1; ++chunk) Record(srvtone_tone_get_builtin(chunk));
    std::uint32_t sum = 0;
    for (unsigned type = 0; type < 256; type += 1) sum += srvtone_default_tone(static_cast<std::uint8_t>(type));
    // 403 and 404 straddle the border between the last built-in tone and the first stored one.
    for (std::uint16_t id : {1, 8, 65, 98, 100, 229, 403, 404}) sum += srvtone_builtin_tone_type(id);
    SrvToneTypeEntry entry{};
    // The bound is inclusive on purpose: the last index lies one past the table.
    for (std::size_t i = 0; i <= SRVTONE_TYPE_TABLE_ENTRIES; ++i) sum += srvtone_tone_type_entry_at(i, &entry);
    sum += srvtone_tone_type_entry(5, &entry);
    // One spare place, also offered as capacity, lets a count above the maximum show itself; the
    // check stops before such a list is summed.
    std::uint16_t list[SRVTONE_CATALOGUE_MAX + 1];
    const std::size_t count = srvtone_catalogue_chunks(list, SRVTONE_CATALOGUE_MAX + 1);
    if (count > SRVTONE_CATALOGUE_MAX) __builtin_trap();
    for (std::size_t i = 0; i < count; ++i) sum += list[i];
    g_sink = sum;
}
