/*
 * Wraps arbitrary icon bytes in a small Java suite, installs it, loads its icon and deletes the
 * suite again. java_icon_fuzz_one writes the descriptor text itself and has java_icon_fuzz_zip
 * store the bytes as the single entry i.png, so that the input reaches the icon loader inside a
 * well-formed archive. The file services must already be running, since the suite is installed,
 * found and deleted through them.
 */
#include "java_icon_fuzz.h"

#include <zlib.h>

#include "SimJavaSuite.h"
#include "fs.h"
#include "host/fatal.h"
#include "jam_jad.h"
#include "java_ui_helpers.h"

namespace {

// Low byte first, as ZIP fields are stored: 0x0102 is written as 02 01.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> java_icon_fuzz_zip(
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
    std::vector<std::uint8_t> out, central;
    for (const auto& [name, bytes] : entries) {
        // zlib's crc32 gives 0 for a null buffer, which is also the CRC of an empty entry.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0L, bytes.empty() ? Z_NULL : bytes.data(), static_cast<uInt>(bytes.size())));
        const auto size = static_cast<std::uint32_t>(bytes.size());
        // Taken before the local header is written, because the central record must point at that
        // header's first byte. A 5-byte name with 10 bytes of data takes 30 + 5 + 10 bytes, so the
        // next entry's offset is 45.
        const auto offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034B50);
        put16(out, 10);  // version needed
        put16(out, 0);   // flags
        put16(out, 0);   // stored
        put32(out, 0);   // time and date
        put32(out, crc);
        // The compressed and the plain size are equal for a stored entry.
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(name.size()));
        put16(out, 0);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), bytes.begin(), bytes.end());
        put32(central, 0x02014B50);
        put16(central, 20);
        put16(central, 10);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, static_cast<std::uint32_t>(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }
    // Must be read before the central directory is appended, as the end record gives the
    // directory's start.
    const auto central_offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}

int java_icon_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t how = data[0];
    const std::string name = std::string(how & 1 ? "/" : "") + "i.png";
    std::string jad = "MIDlet-Name: F\nMIDlet-Version: 1.0\nMIDlet-Vendor: V\n";
    // The second form leaves the icon field of MIDlet-1 empty, so the name stands in MIDlet-Icon
    // alone.
    jad += how & 2 ? "MIDlet-1: F," + name + ",F\n" : "MIDlet-Icon: " + name + "\nMIDlet-1: F,,F\n";
    // An input of one byte gives an empty i.png.
    const std::vector<std::uint8_t> jar = java_icon_fuzz_zip({{"i.png", std::vector<std::uint8_t>(data + 1, data + size)}});
    const std::uint32_t suite =
        jam_suite_install(FS_TEMP_MEMORY, reinterpret_cast<const std::uint8_t*>(jad.data()),
                          static_cast<std::uint32_t>(jad.size()), jar.data(), static_cast<std::uint32_t>(jar.size()));
    if (suite == JAM_NO_SUITE) return 0;
    int status = 0;
    JavaMidletIcon* icon = java_midlet_icon_load(SimFindFileOfType(JAM_FILE_JAD, suite),
                                                 SimFindFileOfType(JAM_FILE_JAR, suite), &status);
    const bool decoded = icon != nullptr;
    // A null icon passes with whatever status; an icon that was handed out must have both edges
    // from 1 to JAVA_ICON_EDGE_MAX and the status JAVA_ICON_OK.
    HOST_ASSERT(!icon || (icon->width >= 1 && icon->width <= JAVA_ICON_EDGE_MAX && icon->height >= 1 &&
                          icon->height <= JAVA_ICON_EDGE_MAX && status == JAVA_ICON_OK));
    java_midlet_icon_free(icon);
    fs_entry_delete(suite);
    return decoded ? 1 : 0;
}
