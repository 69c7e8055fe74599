// The phone's device context on the LCD's display record with the language
// pack's fonts: its initial state, the mapping of document points, clipping,
// fills in the two paint modes, lines and bitmaps, text with the characters
// it filters, the fonts it picks, small capitals, text extents, direction
// and split positions, and the one-bit bitmap conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser_test_support.h"
#include "font.h"
#include "gdi.h"
#include "layout_test_support.h"
#include "pack_file.h"
#include "rz_gdi_ujxdc.h"
#include "rzx_mem_ujx.h"

namespace ujx_dc_test {

namespace {

// A pixel is two bytes with the low byte first, and rows follow each other without padding, so
// pixel (2, 10) starts at byte 2 * (10 * GDI_LCD_WIDTH + 2). The coordinates are those of the
// display, not of the document, and are not checked against its size.
std::uint16_t Pixel(int x, int y) {
    const std::uint8_t* p = gdi_lcd_disp.pixels + 2 * (y * GDI_LCD_WIDTH + x);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The two pointers select the vector's range constructor, so the result is a copy of the display
// bytes that later drawing does not touch. Tests keep one as a reference and compare it byte for
// byte.
std::vector<std::uint8_t> Screen() { return {gdi_lcd_disp.pixels, gdi_lcd_disp.pixels + GDI_LCD_BYTES}; }

// How many pixels of a rectangle of the display have the colour.
int Count(int x0, int y0, int w, int h, std::uint16_t colour) {
    // Each comparison adds 1 or 0. The rectangle must lie inside the display, since nothing here
    // cuts it.
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) n += Pixel(x, y) == colour;
    return n;
}

int CountAll(std::uint16_t colour) { return Count(0, 0, GDI_LCD_WIDTH, GDI_LCD_HEIGHT, colour); }

// Display colours have four bits a channel: red in bits 8 to 11, green in 4 to 7, blue in 0 to 3.
// The document colour 0xFF0000 therefore arrives as 0x0F00. The top four bits are zero in all four
// constants, so none of them can equal the filler 0xAAAA.
constexpr std::uint16_t kWhite = 0x0FFF;
constexpr std::uint16_t kBlack = 0x0000;
constexpr std::uint16_t kBlue = 0x000F;
constexpr std::uint16_t kRed = 0x0F00;

// Fixture for the tests below: it gives each one loaded fonts, a display full of filler and a new
// device context, and it owns the fonts made through Font().
class PhoneDeviceContext : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        pack_test::PackFile::UseRunDirectoryPack();
        ASSERT_GT(font_load_all(), 0);
        // The baseline comes after the fonts are loaded and before the device context is made, so
        // the font table belongs to the starting state while the context and whatever a test
        // creates do not.
        TakeBaseline();
        // The byte 0xAA makes every pixel 0xAAAA, which is none of the colours the tests draw
        // with, so an untouched pixel can be told from a painted one.
        ClearScreen(0xAA);
        dc_ = RZ_GDI_UJXDeviceContext_New();
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override {
        // Fonts and device context have to go before the base class's TearDown, or they would
        // still be alive when the leak test finishes.
        for (RZ_GDI_Font_t* f : fonts_) RZ_Object_Delete(f);
        RZ_Object_Delete(dc_);
        bt::BrowserLeakTest::TearDown();
    }
    static void ClearScreen(std::uint8_t byte) { std::memset(gdi_lcd_disp.pixels, byte, GDI_LCD_BYTES); }
    // The generic RZ_GDI_DeviceContext_ functions take the embedded base structure. Tests go
    // through dc_ itself only to look at fields such as clip.
    RZ_GDI_DC* dc() { return &dc_->super; }
    // Size comes first and weight second here, while CreateFont takes style, size, weight,
    // variant. The fixture deletes the font at the end, so a test must not delete it. A font that
    // could not be made is returned as null and not recorded, so fonts_ holds the successful ones
    // in order of creation.
    RZ_GDI_Font_t* Font(RZ_Uint8 size, RZ_Uint16 weight = 400, RZ_Uint8 style = RZ_GDI_FONT_NORMAL,
                        RZ_Uint8 variant = RZ_GDI_VARIANT_NORMAL) {
        RZ_GDI_Font_t* f = RZ_GDI_DeviceContext_CreateFont(dc(), nullptr, style, size, weight, variant);
        if (f) fonts_.push_back(f);
        return f;
    }
    // Draws a text at a document point; the status.
    RZ_Status_t Draw(const std::u16string& s, RZ_Int16 x, RZ_Int16 y, RZ_Uint8 underline = 0, RZ_Uint8 rtl = 0) {
        // The text object lives only for this call, and the status is kept in a variable so that
        // the text can be deleted before returning.
        RZ_Text_Abstract_t* text = lt::NewText(s);
        const RZ_GDI_Point_t at{x, y};
        const RZ_Status_t status = RZ_GDI_DeviceContext_DrawText(dc(), &at, text, 0, underline, rtl);
        RZ_Object_Delete(text);
        return status;
    }
    RZ_GDI_Extent_t Extent(const std::u16string& s, RZ_Uint8 rtl = 0) {
        RZ_Text_Abstract_t* text = lt::NewText(s);
        // Starting at -1 makes an extent that was never written differ from a real extent of 0.
        RZ_GDI_Extent_t e{-1, -1};
        EXPECT_EQ(RZ_GDI_DeviceContext_GetTextExtent(dc(), text, 0, rtl, &e), RZ_STAT_SUCCESS);
        RZ_Object_Delete(text);
        return e;
    }
    RZ_GDI_UJXDeviceContext_t* dc_ = nullptr;
    std::vector<RZ_GDI_Font_t*> fonts_;
};

// Literal values pin the initial state, because the other tests rely on it: they draw in black, in
// paint mode 1, with a solid line one pixel wide, without setting these first.
TEST_F(PhoneDeviceContext, StartsWithTheViewsStateAndMapsPointZeroToRowNine) {
    EXPECT_EQ(RZ_GDI_DeviceContext_GetUserValue(dc()), 0u);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetFont(dc()), nullptr);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetLinePattern(dc()), 0u);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetLineWidth(dc()), 1);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetPaintMode(dc()), 1u);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetTextAttribute(dc()), 0u);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetForegroundColor(dc()), 0x000000u);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetBackgroundColor(dc()), 0xFFFFFFu);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetOrigin(dc())->x, 0);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetOrigin(dc())->y, 0);
    const RZ_GDI_Rectangle_t* area = RZ_GDI_DeviceContext_GetDisplayBounds(dc());
    EXPECT_EQ(area->x, 0);
    // The display area covers columns 0 to 123 and rows 9 to 116. This 9 is the offset between
    // document rows and display rows in all the pixel checks that follow.
    EXPECT_EQ(area->y, 9);
    EXPECT_EQ(area->width, 124);
    EXPECT_EQ(area->height, 108);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetColorDepth(dc()), 16);
    EXPECT_EQ(RZ_GDI_DeviceContext_SetUserValue(dc(), 77), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetUserValue(dc()), 77u);

    // A null rectangle opens the clip to the whole display area. The drawing tests do this before
    // their first output.
    ASSERT_EQ(RZ_GDI_DeviceContext_SetClipRect(dc(), nullptr), RZ_STAT_SUCCESS);
    const RZ_GDI_Point_t zero{0, 0};
    ASSERT_EQ(RZ_GDI_DeviceContext_DrawPixel(dc(), &zero), RZ_STAT_SUCCESS);
    EXPECT_EQ(Pixel(0, 9), kBlack);
    // The count over the whole display shows that one pixel was drawn and nothing beside it.
    EXPECT_EQ(CountAll(kBlack), 1);
    // A moved origin moves the document under the display area.
    const RZ_GDI_Point_t origin{5, 3};
    RZ_GDI_DeviceContext_SetOrigin(dc(), &origin);
    const RZ_GDI_Point_t p{7, 4};
    // The display point is the document point less the origin plus the corner of the area: x is 7
    // - 5 + 0 = 2 and y is 4 - 3 + 9 = 10.
    RZ_GDI_DeviceContext_DrawPixel(dc(), &p);
    EXPECT_EQ(Pixel(2, 10), kBlack);
}

// Clip rectangles are given in document coordinates and kept in display coordinates. The test
// reads the stored field directly and then converts back through GetClipRect.
TEST_F(PhoneDeviceContext, ClipRectangles) {
    const RZ_GDI_Point_t origin{10, 0};
    RZ_GDI_DeviceContext_SetOrigin(dc(), &origin);
    // Starting left of the origin: clip x 0, the rectangle's width kept.
    const RZ_GDI_Rectangle_t r{5, 20, 30, 40};
    ASSERT_EQ(RZ_GDI_DeviceContext_SetClipRect(dc(), &r), RZ_STAT_SUCCESS);
    // x would be 5 - 10 = -5 and is raised to 0, while y is 20 - 0 + 9 = 29. The width stays 30
    // and is not reduced to the 25 columns right of the origin.
    EXPECT_EQ(dc_->clip.x, 0);
    EXPECT_EQ(dc_->clip.y, 29);
    EXPECT_EQ(dc_->clip.width, 30);
    EXPECT_EQ(dc_->clip.height, 40);
    const RZ_GDI_Rectangle_t back = RZ_GDI_DeviceContext_GetClipRect(dc());
    // Reading back reverses the mapping from the stored clip: 0 + 10 = 10 and 29 - 9 = 20. The x
    // of 5 that was passed in is lost by the clamping.
    EXPECT_EQ(back.x, 10);
    EXPECT_EQ(back.y, 20);
    // Wider than the display area: the area's width.
    const RZ_GDI_Rectangle_t wide{10, 0, 500, 500};
    RZ_GDI_DeviceContext_SetClipRect(dc(), &wide);
    EXPECT_EQ(dc_->clip.width, 124);
    EXPECT_EQ(dc_->clip.height, 108);
    // Drawing is cut at the clip.
    const RZ_GDI_Rectangle_t small{10, 0, 4, 4};
    RZ_GDI_DeviceContext_SetClipRect(dc(), &small);
    const RZ_GDI_Rectangle_t big{0, 0, 50, 50};
    // In mode 4 the fill takes the black foreground. In the initial mode 1 it would be white and
    // the count of black pixels would be 0.
    RZ_GDI_DeviceContext_SetPaintMode(dc(), 4);
    RZ_GDI_DeviceContext_FillRectangle(dc(), &big);
    // The big rectangle spans display columns -10 to 39 and rows 9 to 58, of which the clip leaves
    // 4 by 4 pixels. The second count places these 16 at the clip's own corner.
    EXPECT_EQ(CountAll(kBlack), 16);
    EXPECT_EQ(Count(0, 9, 4, 4, kBlack), 16);
    // New display bounds reset the clip to them.
    const RZ_GDI_Rectangle_t bounds{2, 20, 60, 50};
    // The clip set before was 4 by 4 at column 0, so an x of 2 and a width of 60 can only come
    // from the new bounds.
    RZ_GDI_DeviceContext_SetDisplayBounds(dc(), &bounds);
    EXPECT_EQ(dc_->clip.x, 2);
    EXPECT_EQ(dc_->clip.width, 60);
}

// Background and foreground get different colours, so the colour found on the display tells which
// of the two a fill used.
TEST_F(PhoneDeviceContext, FillsWithTheBackgroundInModeOneAndTheForegroundOtherwise) {
    RZ_GDI_DeviceContext_SetClipRect(dc(), nullptr);
    const RZ_GDI_Rectangle_t r{0, 0, 10, 10};
    RZ_GDI_DeviceContext_SetBackgroundColor(dc(), 0x0000FF);
    RZ_GDI_DeviceContext_SetForegroundColor(dc(), 0xFF0000);
    ASSERT_EQ(RZ_GDI_DeviceContext_FillRectangle(dc(), &r), RZ_STAT_SUCCESS);
    EXPECT_EQ(Count(0, 9, 10, 10, kBlue), 100);
    RZ_GDI_DeviceContext_SetPaintMode(dc(), 4);
    ASSERT_EQ(RZ_GDI_DeviceContext_FillRectangle(dc(), &r), RZ_STAT_SUCCESS);
    EXPECT_EQ(Count(0, 9, 10, 10, kRed), 100);
    // As many red pixels on the whole display as in the rectangle means that the fill did not
    // spill over its edges.
    EXPECT_EQ(CountAll(kRed), 100);
    // Clear paints the visible area in the background colour.
    RZ_GDI_DeviceContext_SetPaintMode(dc(), 1);
    RZ_GDI_DeviceContext_SetBackgroundColor(dc(), 0xFFFFFF);
    ASSERT_EQ(RZ_GDI_DeviceContext_Clear(dc()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Count(0, 9, 124, 108, kWhite), 124 * 108);
    // Equal counts for the area and for the whole display show that Clear leaves the margin alone:
    // the rows above 9, those below 116 and the columns right of 123 keep the filler.
    EXPECT_EQ(CountAll(kWhite), 124 * 108);
}

// Lines use the foreground colour even in paint mode 1, where fills use the background. The filler
// is restored between shapes so that each count covers one shape only.
TEST_F(PhoneDeviceContext, LinesRectanglesAndPatterns) {
    RZ_GDI_DeviceContext_SetClipRect(dc(), nullptr);
    const RZ_GDI_Point_t open[3] = {{0, 0}, {9, 0}, {9, 9}};
    ASSERT_EQ(RZ_GDI_DeviceContext_DrawPolyline(dc(), 3, open, 0), RZ_STAT_SUCCESS);
    // Both end points of a line are drawn: two lines of 10 pixels share the corner (9, 0), which
    // gives 19.
    EXPECT_EQ(CountAll(kBlack), 19);
    ClearScreen(0xAA);
    // The last argument 1 adds a line from the last point back to the first. Here it runs from (9,
    // 9) to (0, 0) and passes (4, 4).
    ASSERT_EQ(RZ_GDI_DeviceContext_DrawPolyline(dc(), 3, open, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(Pixel(4, 9 + 4), kBlack);  // the closing diagonal
    ClearScreen(0xAA);
    const RZ_GDI_Rectangle_t r{2, 2, 5, 4};
    ASSERT_EQ(RZ_GDI_DeviceContext_DrawRectangle(dc(), &r), RZ_STAT_SUCCESS);
    // The outline lies inside the rectangle: top and bottom have 5 pixels each, and the two sides
    // add only the 2 rows between them, which makes 14. The far corner is at x 2 + 5 - 1 = 6 and y
    // 2 + 4 - 1 + 9 = 14.
    EXPECT_EQ(CountAll(kBlack), 2 * 5 + 2 * 2);
    EXPECT_EQ(Pixel(2, 11), kBlack);
    EXPECT_EQ(Pixel(6, 14), kBlack);
    EXPECT_EQ(Pixel(4, 12), 0xAAAA);
    // A pattern of every other pixel.
    ClearScreen(0xAA);
    RZ_GDI_DeviceContext_SetLinePattern(dc(), 0x55555555);
    const RZ_GDI_Point_t line[2] = {{0, 0}, {15, 0}};
    RZ_GDI_DeviceContext_DrawPolyline(dc(), 2, line, 0);
    const int drawn = Count(0, 9, 16, 1, kBlack);
    // The bounds are loose on purpose of scope: some pixels must be drawn and some left out, but
    // which ones is not fixed here.
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 16);
    // A wider pen.
    ClearScreen(0xAA);
    // Pattern 0 is the solid line, so the patterned line before has no effect on the count for the
    // wide pen.
    RZ_GDI_DeviceContext_SetLinePattern(dc(), 0);
    RZ_GDI_DeviceContext_SetLineWidth(dc(), 3);
    const RZ_GDI_Point_t lower[2] = {{0, 5}, {15, 5}};
    RZ_GDI_DeviceContext_DrawPolyline(dc(), 2, lower, 0);
    EXPECT_EQ(CountAll(kBlack), 48);
    // The pen is centred on the line: document row 5 with width 3 covers rows 4 to 6, which are
    // display rows 13 to 15. The ends are not lengthened, so the total is 16 * 3 = 48.
    EXPECT_EQ(Count(0, 13, 16, 3, kBlack), 48);
}

TEST_F(PhoneDeviceContext, BitmapsOfBothDepths) {
    RZ_GDI_DeviceContext_SetClipRect(dc(), nullptr);
    // Rows of whole bytes, a set bit white: a black diagonal in white.
    const RZ_Uint8 rows[3] = {0x7F, 0xBF, 0xDF};
    const RZ_GDI_Image_t mono{3, 3, 0, rows, 1, 0, nullptr, 0, 0};
    const RZ_GDI_Point_t at{10, 10};
    ASSERT_EQ(RZ_GDI_DeviceContext_DrawBitmap(dc(), &at, 0, &mono), RZ_STAT_SUCCESS);
    EXPECT_EQ(Pixel(10, 19), kBlack);
    EXPECT_EQ(Pixel(11, 20), kBlack);
    EXPECT_EQ(Pixel(12, 21), kBlack);
    EXPECT_EQ(Pixel(11, 19), kWhite);
    EXPECT_EQ(Count(10, 19, 3, 3, kWhite), 6);
    // One byte a pixel, red 3 green 3 blue 2.
    const RZ_Uint8 colours[2] = {0xE0, 0x03};
    const RZ_GDI_Image_t deep{2, 1, 0, colours, 8, 0, nullptr, 0, 0};
    const RZ_GDI_Point_t at2{20, 0};
    ASSERT_EQ(RZ_GDI_DeviceContext_DrawBitmap(dc(), &at2, 0, &deep), RZ_STAT_SUCCESS);
    EXPECT_EQ(Pixel(20, 9), kRed);
    EXPECT_EQ(Pixel(21, 9), kBlue);
    // Other depths and points past the area draw nothing.
    const std::vector<std::uint8_t> before = Screen();
    const RZ_GDI_Image_t odd{2, 1, 0, colours, 4, 0, nullptr, 0, 0};
    // An unsupported depth is reported as success, so the caller cannot tell from the status that
    // nothing was drawn. The same holds for the point at column 125, past the last column 123.
    EXPECT_EQ(RZ_GDI_DeviceContext_DrawBitmap(dc(), &at2, 0, &odd), RZ_STAT_SUCCESS);
    const RZ_GDI_Point_t beyond{125, 0};
    EXPECT_EQ(RZ_GDI_DeviceContext_DrawBitmap(dc(), &beyond, 0, &deep), RZ_STAT_SUCCESS);
    EXPECT_EQ(Screen(), before);
}

// In the result each byte holds eight rows of one column, the top row in the lowest bit, and a set
// bit is black, the reverse of the source. The bytes run through the columns of one band before
// the next band starts.
TEST_F(PhoneDeviceContext, OneBitImagesTurnIntoBandsOfEightRows) {
    // 10 rows, 3 columns: row 0 all black, row 9 black in column 1.
    RZ_Uint8 rows[10];
    std::memset(rows, 0xFF, sizeof rows);
    rows[0] = 0x1F;
    rows[9] = 0xBF;
    const RZ_GDI_Image_t image{3, 10, 0, rows, 1, 0, nullptr, 0, 0};
    RZ_Uint8* pixels = nullptr;
    ASSERT_EQ(RZ_GDI_UJXBitmap_ToVertical(&image, &pixels), RZ_STAT_SUCCESS);
    ASSERT_NE(pixels, nullptr);
    // Ten rows need two bands of 3 bytes. Row 0 is bit 0 of the first band, so all three columns
    // are 0x01. Row 9 is bit 9 - 8 = 1 of the second band, so column 1 is 0x02.
    const RZ_Uint8 expected[6] = {0x01, 0x01, 0x01, 0x00, 0x02, 0x00};
    EXPECT_EQ(std::memcmp(pixels, expected, 6), 0);
    // The conversion allocates the buffer and the caller has to free it.
    RZ_Mem_Free(pixels);
}

// The size picks the family: 9 and 0 give the smallest, 10 and 12 the middle one, 13 and up the
// largest. A weight above 400 then picks the heavier face and overrides the style, as 12 with
// weight 700 and style 2 gives "norm" and not the italic. For small capitals the family follows
// from the reduced size.
TEST_F(PhoneDeviceContext, FontsBySizeClassWeightAndStyle) {
    struct Case {
        RZ_Uint8 size;
        RZ_Uint16 weight;
        RZ_Uint8 style;
        RZ_Uint8 variant;
        const char* family;
        const char* styleName;
    };
    const Case cases[] = {
        {9, 400, 1, 1, "pallo4_09p_a12_c12", "pallo4"},   {0, 400, 1, 1, "pallo4_09p_a12_c12", "pallo4"},
        {9, 400, 2, 1, "pallo4_09i_a12_c12", "pallo4"},   {9, 401, 3, 1, "pallo4_09b_a12_c12", "pallo4"},
        {10, 400, 1, 1, "velto_12", "light"},            {12, 400, 3, 1, "velto_12", "plain_italic"},
        {12, 700, 2, 1, "velto_12", "norm"},             {13, 400, 1, 1, "velto_16", "norm"},
        {40, 400, 2, 1, "velto_16", "plain_italic"},     {16, 900, 1, 1, "velto_16", "bold"},
        // Small capitals: 10 is 8, 16 is 12, 17 is 13.
        {10, 400, 1, 2, "pallo4_09p_a12_c12", "pallo4"}, {16, 400, 1, 2, "velto_12", "light"},
        {17, 400, 1, 2, "velto_16", "norm"},
    };
    for (const Case& c : cases) {
        // The cast relies on the generic font being the first part of the phone's font structure.
        auto* font = reinterpret_cast<RZ_GDI_UJXFont_t*>(Font(c.size, c.weight, c.style, c.variant));
        ASSERT_NE(font, nullptr);
        const gdi_font_record* expected = nullptr;
        ASSERT_EQ(font_find_by_name(c.family, c.styleName, &expected), FONT_FOUND) << c.family << " " << c.styleName;
        // The pointers are compared, not the contents: the font must refer to the very record that
        // the font table returns for this name.
        EXPECT_EQ(font->record, expected) << int(c.size) << " " << c.weight << " " << int(c.style);
        EXPECT_EQ(font->lookupStatus, FONT_FOUND);
        EXPECT_EQ(font->variant, c.variant);
    }
}

// The two bytes of font information are checked against the glyph in the font's record: first its
// height, then its ascent.
TEST_F(PhoneDeviceContext, FontInformationIsTheLetterH) {
    RZ_GDI_Font_t* font = Font(12);
    RZ_GDI_DeviceContext_SetFont(dc(), font);
    RZ_Uint8 info[2] = {0, 0};
    ASSERT_EQ(RZ_GDI_DeviceContext_GetFontInfo(dc(), info), RZ_STAT_SUCCESS);
    GDI_GLYPH h{};
    font_get_glyph(reinterpret_cast<RZ_GDI_UJXFont_t*>(font)->record, &h, 'H');
    EXPECT_EQ(info[0], h.height);
    EXPECT_EQ(info[1], h.ascent);
    EXPECT_GT(info[0], 0);
}

TEST_F(PhoneDeviceContext, TextDropsSoftHyphensAndLineFeedsAndSpacesTabs) {
    RZ_GDI_DeviceContext_SetClipRect(dc(), nullptr);
    RZ_GDI_DeviceContext_SetFont(dc(), Font(12));
    ASSERT_EQ(Draw(u"a b\u00A0c", 2, 2), RZ_STAT_SUCCESS);
    const std::vector<std::uint8_t> plain = Screen();
    // This guards the comparison that follows, which two empty displays would pass as well.
    EXPECT_GT(CountAll(kBlack), 5);
    ClearScreen(0xAA);
    ASSERT_EQ(Draw(u"a\tb c\u00AD\n", 2, 2), RZ_STAT_SUCCESS);
    // After filtering, the second text is "a b c" with plain spaces. Equal displays also mean that
    // a no-break space is drawn like a space and that the dropped characters leave no gap.
    EXPECT_EQ(Screen(), plain);
    // Only ink is drawn in paint mode 1: the cells keep what was there.
    EXPECT_GT(CountAll(0xAAAA), 128 * 128 - 200);
    // Nothing left to draw.
    ClearScreen(0xAA);
    // A text that is empty after filtering is still a success.
    ASSERT_EQ(Draw(u"\u00AD\n", 2, 2), RZ_STAT_SUCCESS);
    EXPECT_EQ(CountAll(0xAAAA), 128 * 128);
    // The extent agrees: tabs as spaces, the others absent.
    const RZ_GDI_Extent_t a = Extent(u"a b\u00A0c");
    const RZ_GDI_Extent_t b = Extent(u"a\tb c\u00AD\n");
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_GT(a.width, 0);
    const RZ_GDI_Extent_t none = Extent(u"\n\u00AD");
    EXPECT_EQ(none.width, 0);
    // The height is 0 as well, not the height of an empty line.
    EXPECT_EQ(none.height, 0);
}

TEST_F(PhoneDeviceContext, TextInTheForegroundUnderlinedAndWhiteOnBlue) {
    RZ_GDI_DeviceContext_SetClipRect(dc(), nullptr);
    RZ_GDI_DeviceContext_SetFont(dc(), Font(12));
    RZ_GDI_DeviceContext_SetForegroundColor(dc(), 0xFF0000);
    ASSERT_EQ(Draw(u"Hi", 0, 0), RZ_STAT_SUCCESS);
    const int red = CountAll(kRed);
    EXPECT_GT(red, 0);
    ClearScreen(0xAA);
    ASSERT_EQ(Draw(u"Hi", 0, 0, 1), RZ_STAT_SUCCESS);
    EXPECT_GT(CountAll(kRed), red);
    // Paint mode 4 paints the text in the foreground colour over what is
    // there: white text on a blue bar.
    RZ_GDI_DeviceContext_SetBackgroundColor(dc(), 0x0000FF);
    const RZ_GDI_Rectangle_t bar{0, 0, 40, 16};
    // The bar has to be filled while paint mode 1 is set, because that takes the blue background.
    // After the switch to mode 4 the same call would paint it in the foreground colour.
    RZ_GDI_DeviceContext_FillRectangle(dc(), &bar);
    RZ_GDI_DeviceContext_SetPaintMode(dc(), 4);
    RZ_GDI_DeviceContext_SetForegroundColor(dc(), 0xFFFFFF);
    ASSERT_EQ(Draw(u"Hi", 0, 0), RZ_STAT_SUCCESS);
    EXPECT_GT(Count(0, 9, 40, 16, kWhite), 0);
    EXPECT_GT(Count(0, 9, 40, 16, kBlue), 0);
    // The two counts add up to the whole bar, 640 pixels, so there are no blended edge pixels and
    // nothing is left of the earlier red text.
    EXPECT_EQ(Count(0, 9, 40, 16, kWhite) + Count(0, 9, 40, 16, kBlue), 40 * 16);
}

// Size 10 as small capitals must look exactly like size 8 with the text typed in capitals. The
// last drawing, small letters in size 8, must differ, which shows that the comparison can tell the
// two kinds of letter apart.
TEST_F(PhoneDeviceContext, SmallCapitalsOfTenTakeClassZeroAndCapitals) {
    RZ_GDI_DeviceContext_SetClipRect(dc(), nullptr);
    RZ_GDI_DeviceContext_SetFont(dc(), Font(10, 400, 1, 2));
    ASSERT_EQ(Draw(u"abc", 0, 0), RZ_STAT_SUCCESS);
    const std::vector<std::uint8_t> small = Screen();
    ClearScreen(0xAA);
    RZ_GDI_DeviceContext_SetFont(dc(), Font(8));
    ASSERT_EQ(Draw(u"ABC", 0, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(Screen(), small);
    ClearScreen(0xAA);
    ASSERT_EQ(Draw(u"abc", 0, 0), RZ_STAT_SUCCESS);
    EXPECT_NE(Screen(), small);
    // The text object itself is not changed.
    RZ_Text_Abstract_t* text = lt::NewText(u"abc");
    // fonts_[0] is the small capitals font, the first one made in this test. If measuring turned
    // the letters into capitals in place, the first character would now be 'A'.
    RZ_GDI_DeviceContext_SetFont(dc(), fonts_[0]);
    RZ_GDI_Extent_t e{};
    RZ_GDI_DeviceContext_GetTextExtent(dc(), text, 0, 0, &e);
    EXPECT_EQ(RZ_Text_GetCharacterAt(text, 0), static_cast<RZ_Uint32>('a'));
    RZ_Object_Delete(text);
}

// A text's width is the plain sum of its glyph advances, with no adjustment between neighbours,
// and the right-to-left flag does not change it.
TEST_F(PhoneDeviceContext, ExtentsAreTheGlyphAdvances) {
    RZ_GDI_Font_t* font = Font(12);
    RZ_GDI_DeviceContext_SetFont(dc(), font);
    const gdi_font_record* record = reinterpret_cast<RZ_GDI_UJXFont_t*>(font)->record;
    int width = 0;
    for (char16_t c : std::u16string(u"Hello")) {
        GDI_GLYPH g{};
        font_get_glyph(record, &g, c);
        width += gdi_glyph_advance(g);
    }
    const RZ_GDI_Extent_t e = Extent(u"Hello");
    EXPECT_EQ(e.width, width);
    EXPECT_GE(e.height, 12);
    EXPECT_EQ(Extent(u"Hello", 1).width, width);
}

TEST_F(PhoneDeviceContext, RightToLeftTexts) {
    RZ_GDI_DeviceContext_SetFont(dc(), Font(12));
    struct Case {
        std::u16string text;
        bool rtl;
    };
    // The first letter with a direction decides: digits and spaces are passed over, so "123 "
    // before a Hebrew letter is right to left, while "abc " before the same letter is not. An
    // empty text counts as left to right.
    const Case cases[] = {{u"\u05E9\u05DC\u05D5\u05DD", true}, {u"\u0645\u0631\u062D\u0628\u0627", true},
                          {u"hello", false},                  {u"123 \u05D0", true},
                          {u"abc \u05D0", false},             {u"", false}};
    for (const Case& c : cases) {
        RZ_Text_Abstract_t* text = lt::NewText(c.text);
        // The result starts as the opposite of what is expected, so a call that never writes it
        // fails the test.
        RZ_Bool rtl = !c.rtl;
        EXPECT_EQ(RZ_GDI_DeviceContext_IsRightToLeft(dc(), text, &rtl), RZ_STAT_SUCCESS);
        EXPECT_EQ(rtl, c.rtl) << bt::S(c.text);
        RZ_Object_Delete(text);
    }
}

TEST_F(PhoneDeviceContext, SplitPositions) {
    RZ_GDI_DeviceContext_SetFont(dc(), Font(12));
    struct Case {
        std::u16string text;
        RZ_Int16 width;
        RZ_Uint8 mode;
        RZ_Status_t status;
        RZ_Text_Length_t count;
    };
    // The width is measured with the font set just above and includes the space, so the first case
    // has exactly the room for the 6 characters it expects.
    const RZ_Int16 hello = Extent(u"hello ").width;
    // The phone's split differs from the generic fit by word and by character. Without a limit it
    // takes the whole text, not the first word. By character it takes one character even when that
    // does not fit, where the generic fit returns 0. RZ_GDI_FIT_WORD2 falls back to a single
    // character, where RZ_GDI_FIT_WORD reports RZ_STAT_LMGR_SPLIT.
    const Case cases[] = {
        {u"hello world", hello, RZ_GDI_FIT_WORD, RZ_STAT_SUCCESS, 6},
        {u"hello world", -1, RZ_GDI_FIT_WORD, RZ_STAT_SUCCESS, 11},
        {u"hello world", 1000, RZ_GDI_FIT_CHARACTER, RZ_STAT_SUCCESS, 11},
        // A first word wider than the room: no break by word.
        {u"unbreakable", 10, RZ_GDI_FIT_WORD, RZ_STAT_LMGR_SPLIT, 0},
        // By character a line takes at least one character.
        {u"unbreakable", 1, RZ_GDI_FIT_CHARACTER, RZ_STAT_SUCCESS, 1},
        {u"unbreakable", 1, RZ_GDI_FIT_WORD2, RZ_STAT_SUCCESS, 1},
        // Line feeds: the line-feed fit.
        {u"ab\ncd", -1, RZ_GDI_FIT_LINE_FEED, RZ_STAT_SUCCESS, 3},
        {u"", 10, RZ_GDI_FIT_WORD, RZ_STAT_SUCCESS, 0},
    };
    for (const Case& c : cases) {
        RZ_Text_Abstract_t* text = lt::NewText(c.text);
        RZ_Text_Length_t count = 0xFFFF;
        EXPECT_EQ(RZ_GDI_DeviceContext_SplitText(dc(), text, c.width, 0, 0, &count, c.mode), c.status)
            << bt::S(c.text) << " " << c.width << " " << int(c.mode);
        // The count is compared only on success, so the 0 in the failing case is a placeholder and
        // no promise about the output.
        if (c.status == RZ_STAT_SUCCESS) {
            EXPECT_EQ(count, c.count) << bt::S(c.text) << " " << c.width;
        }
        RZ_Object_Delete(text);
    }
}

// A measure answered from the thread's memory equals the engine's own, for
// every text, font, limit and option set, again after the font table is
// loaded anew; texts too long for the memory and a truncation text are
// measured by the engine.
TEST_F(PhoneDeviceContext, RememberedMeasuresEqualTheEnginesOwn) {
    const std::u16string texts[] = {u"a", u"first item", u"Some text with ", u"words, and more words to wrap.",
                                    u"\u05D0\u05D1 abc", u"x y z ", std::u16string(63, u'm'),
                                    std::u16string(64, u'm'), std::u16string(90, u'w')};
    // -1 is no limit, 0 and 1 leave hardly any room, and the others cut the longer texts at
    // different places.
    const RZ_Int16 widths[] = {-1, 0, 1, 20, 60, 200};
    const RZ_Uint16 options[] = {0, RZ_GDI_UJXTEXT_WORDS, RZ_GDI_UJXTEXT_UNDERLINE,
                                 RZ_GDI_UJXTEXT_WORDS | RZ_GDI_UJXTEXT_DEFAULT_RTL, RZ_GDI_UJXTEXT_TRUNCATE,
                                 RZ_GDI_UJXTEXT_DIRECTION | RZ_GDI_UJXTEXT_RTL};
    const char* const fonts[][2] = {{"velto_12", "light"}, {"velto_12", "norm"}, {"pallo4_09p_a12_c12", "pallo4"}};
    const RZ_Ucs2 dots[] = {'.', '.', 0};
    for (int load = 0; load < 2; ++load) {
        if (load == 1) ASSERT_GT(font_load_all(), 0);
        for (const auto& name : fonts) {
            // The record is looked up again in each round, because a pointer from before
            // font_load_all must not be carried over. The second round repeats requests already
            // measured, so a result kept from the old table would show up if it no longer matched.
            const gdi_font_record* font = nullptr;
            font_find_by_name(name[0], name[1], &font);
            ASSERT_NE(font, nullptr);
            for (const std::u16string& text : texts)
                for (RZ_Int16 width : widths)
                    for (RZ_Uint16 option : options)
                        for (const RZ_Ucs2* truncation : {static_cast<const RZ_Ucs2*>(nullptr), dots}) {
                            // The request has no length, so the characters must end with a zero,
                            // which c_str() provides. It only points at them, so the string has to
                            // outlive the calls.
                            const auto* chars = reinterpret_cast<const RZ_Ucs2*>(text.c_str());
                            const RZ_GDI_UJXText_MeasureRequest_t r{chars, truncation, font, width, 255, option};
                            RZ_GDI_UJXText_MeasureResult_t fresh{}, first{}, again{};
                            // The fresh result is the reference. The first Measure may have to
                            // work the answer out and the second may find it remembered, and both
                            // must agree with the reference in return value and in all four
                            // fields.
                            const RZ_Uint8 f = RZ_GDI_UJXText_MeasureAfresh(&r, &fresh);
                            const RZ_Uint8 a = RZ_GDI_UJXText_Measure(&r, &first);
                            const RZ_Uint8 b = RZ_GDI_UJXText_Measure(&r, &again);
                            const std::string what = bt::S(chars) + " " + std::to_string(width) + " " +
                                                     std::to_string(option) + (truncation ? " .." : "");
                            EXPECT_EQ(a, f) << what;
                            EXPECT_EQ(b, f) << what;
                            for (const auto* m : {&first, &again}) {
                                EXPECT_EQ(m->count, fresh.count) << what;
                                EXPECT_EQ(m->width, fresh.width) << what;
                                EXPECT_EQ(m->height, fresh.height) << what;
                                EXPECT_EQ(m->flags, fresh.flags) << what;
                            }
                        }
        }
    }
}

TEST_F(PhoneDeviceContext, MeasureAndDrawRequestsWithoutFontOrText) {
    RZ_GDI_UJXText_MeasureResult_t result{};
    const RZ_Ucs2 chars[] = {'a', 0};
    const RZ_GDI_UJXText_MeasureRequest_t noFont{chars, nullptr, nullptr, -1, 255, 0};
    // A missing font or text is reported twice, as the return value and in the flags of the
    // result.
    EXPECT_EQ(RZ_GDI_UJXText_Measure(&noFont, &result), RZ_GDI_UJXTEXT_MISSING);
    EXPECT_EQ(result.flags, RZ_GDI_UJXTEXT_MISSING);
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_12", "light", &font);
    const RZ_GDI_UJXText_MeasureRequest_t noText{nullptr, nullptr, font, -1, 255, 0};
    EXPECT_EQ(RZ_GDI_UJXText_Measure(&noText, &result), RZ_GDI_UJXTEXT_MISSING);
    const RZ_GDI_UJXText_MeasureRequest_t ok{chars, nullptr, font, -1, 255, 0};
    EXPECT_EQ(RZ_GDI_UJXText_Measure(&ok, &result), RZ_GDI_UJXTEXT_ALL_FITS);
    EXPECT_EQ(result.count, 1);
    // A truncation text narrows the room.
    const RZ_Ucs2 dots[] = {'.', '.', '.', 0};
    const RZ_Ucs2 longer[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0};
    RZ_GDI_UJXText_MeasureResult_t whole{}, cut{};
    // Both requests have the same width and the same option, so the smaller count can only come
    // from the room kept for the dots.
    const RZ_GDI_UJXText_MeasureRequest_t all{longer, nullptr, font, 40, 255, RZ_GDI_UJXTEXT_TRUNCATE};
    const RZ_GDI_UJXText_MeasureRequest_t truncated{longer, dots, font, 40, 255, RZ_GDI_UJXTEXT_TRUNCATE};
    RZ_GDI_UJXText_Measure(&all, &whole);
    RZ_GDI_UJXText_Measure(&truncated, &cut);
    EXPECT_LT(cut.count, whole.count);
    // This request has characters, a display and a context but a null font, and drawing reports
    // that with the same value as measuring.
    const RZ_GDI_UJXText_DrawRequest_t draw{chars, 0, nullptr, &gdi_lcd_disp, &gdi_default_context, 0, 0, 1, 0};
    EXPECT_EQ(RZ_GDI_UJXText_Draw(&draw), RZ_GDI_UJXTEXT_MISSING);
}

}  // namespace

}  // namespace ujx_dc_test
