/*
 * Parses the bytes as an install marker, writes the parsed values with java_marker_text and parses
 * that text again, aborting when the two results differ. The comparison is kept in `same` so that
 * the text and both id blocks can be freed before the abort is decided.
 */
#include "java_installer_marker_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "java_install_marker.h"
#include "os_mem.h"
#include "os_mem_ready.h"

int java_installer_marker_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    // 5 bytes give 2 units. The copy also gives the units the alignment that `data` need not have.
    std::vector<std::uint16_t> units(size / 2);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    JavaMarker m{};
    if (!java_marker_parse(units.data(), static_cast<std::uint32_t>(units.size()), &m)) {
        if (m.ids) std::abort();  // nothing is handed out for a text that does not read
        return 0;
    }
    std::uint32_t n = 0;
    std::uint16_t* text = java_marker_text(m.target, m.older_copy, m.ids, m.count, &n);
    JavaMarker again{};
    // The ids are null for a count of 0, so memcmp is skipped then.
    const bool same = text && java_marker_parse(text, n, &again) && again.target == m.target &&
                      again.older_copy == m.older_copy && again.count == m.count &&
                      (m.count == 0 || std::memcmp(again.ids, m.ids, m.count * sizeof(std::uint32_t)) == 0);
    if (text) os_block_dealloc(text);
    if (m.ids) os_block_dealloc(m.ids);
    if (again.ids) os_block_dealloc(again.ids);
    if (!same) std::abort();
    return 1;
}

std::vector<std::uint8_t> java_installer_marker_bytes(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (unsigned char c : text) {
        out.push_back(c);
        out.push_back(0);
    }
    return out;
}
