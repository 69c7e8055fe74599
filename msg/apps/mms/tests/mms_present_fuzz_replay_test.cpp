// The presentation's fuzz entry over inputs of every field layout: parts of
// each kind, DRM messages, charsets, long texts, header blocks; each cut
// at every length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mms_present_fuzz_entry.h"
#include "ram_source.h"

namespace mms_present_fuzz_replay_test {
namespace {

// Runs the presentation's fuzz entry over hand-made inputs and their prefixes, expecting 0 from
// each call and no live RAM source descriptor at the end. Fields joins the pieces of an input with
// a NUL between neighbours and none after the last, so empty fields appear as adjacent NULs and
// the last field runs to the end of the input.
std::string Fields(std::initializer_list<std::string> fields) {
    std::string out;
    bool first = true;
    for (const std::string& f : fields) {
        if (!first) out += '\0';
        out += f;
        first = false;
    }
    return out;
}

const std::string kDrm =
    "--b1\r\nContent-Type: image/vnd.wap.wbmp\r\nContent-Disposition: attachment; filename=\"../x.wbmp\"\r\n"
    "Content-Transfer-Encoding: binary\r\n\r\nWBMP\r\n--b1--\r\n";

TEST(MmsPresentFuzzReplay, SeedsCutAtEveryLength) {
    const std::vector<std::string> seeds = {
        Fields({"\x31", "text", "plain", "utf-8", "", "caf\xC3\xA9", "application", "smil", "", "", "<smil/>",
                "image", "png", "", "p.png", "PNG"}),
        Fields({"\x22", "application", "vnd.oma.drm.message", "", "", kDrm, "audio", "amr", "", "", "#!AMR"}),
        Fields({"\x13", "application", "octet-stream", "", "tune.mid.txt", "MThd", "video", "mp4", "", "a/b.mp4", "x",
                "text", "plain", "UTF-16", "", "\xFF\xFEh\0"}),
        Fields({"\x05", "text", "plain", "", "", std::string(5003, 'z')}),
        Fields({"\x00", "", "", "", "", ""}),
        "Content-Disposition\nContent-Disposition: attachment\r\n folded\r\n",
    };
    for (const std::string& seed : seeds) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(seed.data());
        // The seed with 5003 z's is 5018 bytes long, so it is cut at 0, 97, 194 and so on up to
        // 4947. The step misses the full length, which is why the whole seed is run once more
        // after the loop.
        const std::size_t step = seed.size() > 600 ? 97 : 1;
        for (std::size_t n = 0; n <= seed.size(); n += step) ASSERT_EQ(mms_present_fuzz_one(data, n), 0) << n;
        ASSERT_EQ(mms_present_fuzz_one(data, seed.size()), 0);
    }
    // The count is taken once after the last seed, so a failure here does not tell which input
    // kept a descriptor.
    EXPECT_EQ(RAM_Source_live_descriptors(), 0u);
}

}  // namespace
}  // namespace mms_present_fuzz_replay_test
