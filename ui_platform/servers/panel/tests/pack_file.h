// Tests that read a language pack of their own: the pack written to a
// scratch folder and the reader pointed at it, or back at the run
// directory's pack; field access and checksums of packs changed on purpose.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "language_pack.h"
#include "ppm_writer.h"

namespace pack_test {

using ppmgen::Bytes;

// Points the reader at a pack of the test's own, or back at the run
// directory's pack.
class PackFile {
public:
    PackFile() : dir_(std::filesystem::temp_directory_path() / ("ppm_test_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~PackFile() {
        UseRunDirectoryPack();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void Use(const Bytes& pack, const char* name = "test.ppm") {
        const std::filesystem::path path = dir_ / name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!pack.empty()) ASSERT_EQ(std::fwrite(pack.data(), 1, pack.size(), f), pack.size());
        std::fclose(f);
        SimConfigSetProperty("rundir", (dir_.string() + "/").c_str());
        SimConfigSetProperty("language_pack", name);
        ppm_unload_for_test();
    }
    static void UseRunDirectoryPack() {
        const char* home = std::getenv("R740_HOME");
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        ppm_unload_for_test();
    }
    std::filesystem::path dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

inline std::uint32_t U32(const Bytes& b, std::size_t at) { return ppmgen::get_u32(&b[at]); }
inline void SetU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Recomputes a section's checksum after a deliberate change.
inline void FixChecksum(Bytes& b, std::size_t section) {
    const std::uint32_t length = U32(b, section + 4);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < (length - 4) / 4; ++i) sum += U32(b, section + 4 + 4 * i);
    SetU32(b, section, sum);
}

// Offsets of the sections of a pack written by PackWriter.
inline std::vector<std::size_t> SectionOffsets(const Bytes& b) {
    std::vector<std::size_t> out;
    for (std::size_t at = PPM_HEADER_SIZE; at + 20 <= b.size(); at += U32(b, at + 4)) {
        out.push_back(at);
        if (U32(b, at + 8) == 0) break;
    }
    return out;
}

// The offset of the first section with the id, 0 when there is none.
inline std::size_t SectionOffset(const Bytes& b, std::uint32_t id) {
    for (std::size_t at : SectionOffsets(b))
        if (U32(b, at + 8) == id) return at;
    return 0;
}

// The bytes of the run directory's pack.
inline Bytes RunDirectoryPack() {
    const char* home = std::getenv("R740_HOME");
    const std::string path = std::string(home ? home : ".") + "/mos_data.ppm";
    Bytes out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.insert(out.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return out;
}

}  // namespace pack_test
