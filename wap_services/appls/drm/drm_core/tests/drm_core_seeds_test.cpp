// The base64 and DCF fuzz targets' seeds replayed: each read as its target
// reads it, with the result its name tells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "drm_fuzz.h"

namespace {

template <class Run>
void Replay(const char* folder, const std::map<std::string, int>& gives, Run run) {
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(R740_DRM_CORE_SEED_DIR) + "/" + folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int r = run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        const auto it = gives.find(entry.path().filename().string());
        if (it == gives.end()) continue;
        EXPECT_EQ(r, it->second) << entry.path();
        ++seen;
    }
    EXPECT_EQ(seen, gives.size()) << folder;
}

TEST(DrmCoreSeeds, Base64) {
    Replay("base64", {{"padded.b64", 1}, {"lines.b64", 1}, {"bad_char.b64", 0}, {"too_much_padding.b64", 0}, {"empty.b64", 0}},
           drm_fuzz::Base64One);
}

TEST(DrmCoreSeeds, Dcf) {
    Replay("dcf", {{"whole.dcf", 1}, {"version2.dcf", 0}, {"data_past_end.dcf", 0}, {"bad_header.dcf", 0}},
           drm_fuzz::DcfOne);
}

}  // namespace
