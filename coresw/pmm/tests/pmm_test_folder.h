// A fresh data folder for each test: made with mkdtemp, named to the manager
// through its folder property, removed afterwards. The runtime's log goes to
// "emulator.log" in it, where the tests read the warnings.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimTrace.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_image.h"

// Folders are named after the process that made them. A test process that
// ends by _exit (a phone reset, a death test's child) leaves its folder
// behind; each new folder first removes those of processes that are gone.
inline void pmm_test_folder_sweep() {
    std::error_code ec;
    const std::string prefix = "r740-pmm-";
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::size_t dash = name.find('-', prefix.size());
        if (dash == std::string::npos) continue;
        const std::string pid = name.substr(prefix.size(), dash - prefix.size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code alive;
        if (std::filesystem::exists("/proc/" + pid, alive)) continue;
        std::filesystem::remove_all(entry.path(), alive);
    }
}

struct PmmTestFolder {
    std::string path;
    PmmTestFolder() {
        pmm_test_folder_sweep();
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("r740-pmm-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path = pattern;
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, path.c_str(), 0);
        SimLogSetFilePath(log());
    }
    ~PmmTestFolder() {
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
        SimLogSetFilePath("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string image() const { return path + "/" + PMM_IMAGE_NAME; }
    std::string log() const { return path + "/emulator.log"; }
    std::string log_text() const {
        std::ifstream in(log());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// For fixtures that start anew in each test: the folder of the last call
// removed and a new one made, kept until the next call.
inline PmmTestFolder& pmm_test_folder_anew() {
    static std::unique_ptr<PmmTestFolder> folder;
    folder.reset();
    folder = std::make_unique<PmmTestFolder>();
    return *folder;
}

// The phone's memory and the permanent memory manager started on the
// folder, outside the kernel (tests of code that stores records).
inline bool pmm_test_start() {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    pmm_init();
    return pmm_started();
}

// Files of the tests: bytes in and out, names in a folder, and images in the
// format of earlier builds (the import's input).
namespace pmmt {

inline std::vector<std::uint8_t> file_bytes(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void file_write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::uintmax_t file_size(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

// The paths in `folder` whose names start with `prefix`, sorted.
inline std::vector<std::string> named(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// An image as earlier builds wrote it: the 16-byte header, then each record
// with its 24-byte header and two CRCs.
inline std::vector<std::uint8_t> image_of(const char* magic, const std::vector<pmm_image_record>& records) {
    std::vector<std::uint8_t> b(magic, magic + 8);
    auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(b, PMM_IMAGE_VERSION);
    put32(b, 0);
    for (const pmm_image_record& r : records) {
        std::vector<std::uint8_t> h;
        put32(h, PMM_IMAGE_RECORD_TAG);
        put32(h, r.key);
        put32(h, static_cast<std::uint32_t>(r.sub) | static_cast<std::uint32_t>(r.flags) << 16);
        put32(h, static_cast<std::uint32_t>(r.data.size()));
        put32(h, pmm_crc32(r.data.data(), r.data.size()));
        put32(h, pmm_crc32(h.data(), 20));
        b.insert(b.end(), h.begin(), h.end());
        b.insert(b.end(), r.data.begin(), r.data.end());
    }
    return b;
}

#ifdef R740_PMM_TEST_DATA
// A data folder written by an earlier build (its permanent memory image, its
// flash drive image and data files), kept with the tests.
inline std::string old_folder() { return std::string(R740_PMM_TEST_DATA) + "/old_folder"; }
#endif

}  // namespace pmmt
