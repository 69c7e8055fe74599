// The DRM message fuzz target's seeds replayed (on the phone's memory of
// the dialog harness): each read as the target reads it (whole and in
// fragments), the ones with a plain part and the ones without as named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "dialog_harness.h"
#include "drm_message_fuzz.h"

namespace drm_message_seeds_test {

namespace {

void EverySeed() {
    const std::map<std::string, bool> gives = {{"binary_part.dm", true},
                                               {"dash_lines.dm", true},
                                               {"base64_part.dm", true},
                                               {"no_boundary.dm", false},
                                               {"quoted_printable.dm", false},
                                               {"refused_header_split.dm", false},
                                               {"folded_first_line.dm", false}};
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(R740_DRM_SEED_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool part = DrmMessageFuzzOne(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        const auto it = gives.find(entry.path().filename().string());
        if (it != gives.end()) {
            EXPECT_EQ(part, it->second) << entry.path();
            ++seen;
        }
    }
    EXPECT_EQ(seen, gives.size());
}

// Base64 at the edges: padding, line breaks, a character outside the
// alphabet, too much padding.
void Base64Edges() {
    const struct {
        std::string text;
        int result;
        std::string bytes;
    } cases[] = {
        {"TVRoZA==", 0, "MThd"},
        {"TVRo\r\nZA==", 0, "MThd"},
        {"TVRoZGE=", 0, "MThda"},
        {"TV Ro", 1, ""},
        {"TQ====", 1, ""},
        {"TQ", 1, ""},
    };
    for (const auto& c : cases) {
        std::string buffer = c.text;
        std::uint32_t written = 0;
        EXPECT_EQ(DrmBase64_Decode(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                   static_cast<std::uint32_t>(c.text.size()),
                                   reinterpret_cast<std::uint8_t*>(buffer.data()), &written),
                  c.result)
            << c.text;
        if (c.result == 0) EXPECT_EQ(buffer.substr(0, written), c.bytes) << c.text;
    }
}

TEST(DrmMessageSeeds, EverySeedReadsAsItsNameSays) { dialog_test::Run(EverySeed); }
TEST(DrmMessageSeeds, Base64Decoding) { dialog_test::Run(Base64Edges); }

}  // namespace

}  // namespace drm_message_seeds_test
