/*
 * Writes byte strings to a capture file, then gets dissected fields back by running tshark over
 * it. The two halves meet only in the file at `path`, so pcap_write must have finished before
 * fields runs. They must also agree on link type 147, which the file header carries and the
 * command line maps to the dissector.
 */
#include "upl_atk_etsi_cat.h"

#include "sim_apdu_capture.h"

#include <cstdio>
#include <cstdlib>

namespace etsi_cat {

bool tshark_available() { return sim_apdu::tshark_available(); }

bool pcap_write(const std::string& path, const std::vector<std::vector<std::uint8_t>>& bodies) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Shifts fix the byte order on any host: 147 goes out as 93 00 00 00.
    auto le32 = [f](std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    // Magic, version 2.4, no zone, no accuracy, snap length, USER0.
    le32(0xA1B2C3D4);
    const std::uint8_t version[4] = {2, 0, 4, 0};
    std::fwrite(version, 1, 4, f);
    le32(0);
    le32(0);
    le32(0xFFFF);
    le32(147);
    for (const auto& b : bodies) {
        // Zero timestamp; equal captured and original lengths mark the packet as whole.
        le32(0);
        le32(0);
        le32(static_cast<std::uint32_t>(b.size()));
        le32(static_cast<std::uint32_t>(b.size()));
        std::fwrite(b.data(), 1, b.size(), f);
    }
    return std::fclose(f) == 0;
}

std::vector<std::vector<std::string>> fields(const std::string& path, const std::vector<std::string>& names) {
    std::string command = "tshark -o 'uat:user_dlts:\"User 0 (DLT=147)\",\"etsi_cat\",\"0\",\"\",\"0\",\"\"' -r '" +
                          path + "' -T fields -E separator=/t -E occurrence=a -E aggregator='|'";
    for (const std::string& n : names) command += " -e " + n;
    command += " 2>/dev/null";
    // A missing result becomes an empty list, so callers cannot tell it from zero rows.
    return sim_apdu::tshark_rows(command, names.size()).value_or(std::vector<std::vector<std::string>>{});
}

}  // namespace etsi_cat
