// The test picture drawn into the LCD's record in schemes 1 and 2, each
// compared with its golden picture; between the two only pixels of the
// scheme's colours differ.
#include <gtest/gtest.h>

#include <algorithm>

#include "colorscheme.h"
#include "gdi.h"
#include "golden.h"
#include "pack_file.h"
#include "test_picture.h"

namespace {

bool Holds(const std::vector<std::uint16_t>& colours, std::uint16_t c) {
    return std::find(colours.begin(), colours.end(), c) != colours.end();
}

// Each scheme is loaded before its drawing, because the picture's colours are looked up in the
// current scheme while it is drawn.
TEST(TestPicture, MatchesItsGoldenInSchemesOneAndTwo) {
    pack_test::PackFile::UseRunDirectoryPack();
    colorscheme_reset_for_test();
    ASSERT_GT(gdi_wrapper_startup(), 0);
    ASSERT_EQ(colorscheme_scheme_load(1), 1);
    ASSERT_TRUE(DrawTestPicture());
    // Taken as a copy, since the second drawing goes into the same gdi_lcd_disp.
    const golden::Picture one = golden::FromDisplay(gdi_lcd_disp);
    EXPECT_TRUE(golden::MatchesGolden("picture_scheme1", gdi_lcd_disp));

    ASSERT_EQ(colorscheme_scheme_load(2), 1);
    ASSERT_TRUE(DrawTestPicture());
    const golden::Picture two = golden::FromDisplay(gdi_lcd_disp);
    EXPECT_TRUE(golden::MatchesGolden("picture_scheme2", gdi_lcd_disp));

    const std::vector<std::uint16_t> c1 = SchemeColours(1), c2 = SchemeColours(2);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < one.pixels.size(); ++i) {
        if (one.pixels[i] == two.pixels[i]) continue;
        ++differ;
        // Checks membership only: both colours must occur in their scheme's range, but they need
        // not belong to the same colour id.
        EXPECT_TRUE(Holds(c1, one.pixels[i]) && Holds(c2, two.pixels[i]))
            << "pixel (" << i % 128 << ", " << i / 128 << ") " << std::hex << one.pixels[i] << " in scheme 1, "
            << two.pixels[i] << " in scheme 2";
    }
    // Two identical pictures would pass the loop above without a single check, so a minimum number
    // of changed pixels is required.
    EXPECT_GT(differ, 1000u);
    colorscheme_scheme_load(1);
    colorscheme_reset_for_test();
}

}  // namespace
