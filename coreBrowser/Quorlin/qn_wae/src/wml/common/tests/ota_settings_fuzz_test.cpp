// The over-the-air settings fuzz target's seeds replayed: each is what
// xml2wbxml makes of its document today and parses whole; cut short and
// with bytes changed it goes through the parser and the conversion; the
// browser heap is as before.
#include "ota_settings_fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "browser_seeds.h"
#include "browser_test_support.h"
#include "wml_test_support.h"

namespace ota_settings_fuzz_test {

namespace {

std::vector<std::pair<std::string, bt::SeedBytes>> Seeds() {
    auto out = bt::ReadSeeds(R740_OTA_FUZZ_DIR "/seeds");
    std::sort(out.begin(), out.end());
    return out;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OtaSettingsSeeds : public bt::BrowserLeakTest {};

TEST_F(OtaSettingsSeeds, EachSeedIsItsDocumentCompiledAndParses) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 5u);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const std::filesystem::path document = std::filesystem::path(R740_OTA_FUZZ_DIR) / "documents" /
                                               (std::filesystem::path(name).stem().string() + ".xml");
        ASSERT_TRUE(std::filesystem::exists(document));
        EXPECT_EQ(wmlt::CompileWbxml(ReadText(document), true, false), bytes) << "the seed is out of date";
        EXPECT_TRUE(ota_settings_fuzz_one(bytes.data(), bytes.size()));
    }
}

TEST_F(OtaSettingsSeeds, CutShortAndFlipped) {
    const auto seeds = Seeds();
    ASSERT_FALSE(seeds.empty());
    bt::FlipSequence numbers(7411);
    int parsed = 0;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        // A cut inside the innermost list fails; the ENDs of the lists
        // around it are not read.
        bt::RunCutShort(bytes, 3,
                        [](const std::uint8_t* data, std::size_t size) { ota_settings_fuzz_one(data, size); });
        bt::RunFlipped(bytes, 64, 3, numbers, [&](const std::uint8_t* data, std::size_t size) {
            parsed += ota_settings_fuzz_one(data, size) ? 1 : 0;
        });
    }
    EXPECT_GT(parsed, 0);
}

}  // namespace

}  // namespace ota_settings_fuzz_test
