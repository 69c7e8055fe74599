// The display capture and the regression test log: BMP files of every pixel
// format (the display's read back by python3-pil), and the log's commands in
// a scratch "FTdir".
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi.h"
#include "kavo_capture.h"

namespace capture_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error. That is why the tests assert
// the size before they index into the bytes.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::string ReadText(const std::string& path) {
    const Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}
// Reads a little-endian 32-bit value: bytes 36 C0 00 00 give 0xC036 = 49206. The top byte is cast
// before its shift because as a plain int a byte of 0x80 or more would be shifted into the sign
// bit. There is no bounds check; the caller must know that four bytes follow.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

struct Scratch {
    std::string dir;
    Scratch() {
        // mkdtemp writes the unique name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/r740-capture-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The display's frame: 128 x 128 pixels of format 8 in a pattern that
// differs along both axes.
std::vector<std::uint8_t> DisplayFrame(std::uint16_t top_row_value = 0) {
    std::vector<std::uint8_t> frame(2u * 128 * 128);
    for (unsigned y = 0; y < 128; ++y)
        for (unsigned x = 0; x < 128; ++x) {
            // A top_row_value of 0 means "keep the pattern", so a top row of zeros cannot be asked
            // for. Example: x = 127, y = 127 gives 6096, which the mask cuts to 2000.
            const std::uint16_t v = y == 0 && top_row_value ? top_row_value
                                                            : static_cast<std::uint16_t>((x * 37 + y * 11) & 0xFFF);
            // Format 8 takes two bytes a pixel, low byte first.
            frame[2 * (y * 128 + x)] = static_cast<std::uint8_t>(v);
            frame[2 * (y * 128 + x) + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    return frame;
}

TEST(Capture, TheDisplayAsABmpThatPillowReads) {
    Scratch s;
    const auto frame = DisplayFrame();
    // The bitmap only points at the frame's pixels, so the vector must live until the file is
    // written.
    const KavoFrameBitmap bitmap = {frame.data(), 128, 128, 8};
    const std::string file = s.dir + "/capture.bmp";
    ASSERT_TRUE(kavo_lcd_bmp_write(&bitmap, file.c_str()));
    const Bytes b = ReadFile(file);
    // 54 header bytes plus 128 * 128 * 3 = 49152 pixel bytes. A row of 384 bytes is already a
    // multiple of 4, so no padding is added.
    ASSERT_EQ(b.size(), 49206u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // Thirteen steps of four bytes cover the header from offset 2 to 53 without a gap. Offset 26
    // holds two 16-bit fields, one plane and 24 bits a pixel, checked as a single value.
    const struct {
        std::size_t at;
        std::uint32_t value;
    } fields[] = {{2, 49206}, {6, 0}, {10, 54}, {14, 40}, {18, 128}, {22, 128}, {26, 1 | 24 << 16},
                  {30, 0},    {34, 49152}, {38, 3344}, {42, 2617}, {46, 0}, {50, 0}};
    for (const auto& f : fields) EXPECT_EQ(U32(b, f.at), f.value) << "offset " << f.at;
    // The expected colours, top row first, as red, green, blue.
    Bytes expected;
    for (unsigned y = 0; y < 128; ++y)
        for (unsigned x = 0; x < 128; ++x) {
            std::uint8_t r, g, bl;
            // The expected colours come from the GDI's own conversion, so this test is about pixel
            // order and byte order. Literal colours are checked in the next test.
            gdi_color_to_rgb(8, (x * 37 + y * 11) & 0xFFF, &r, &g, &bl);
            expected.insert(expected.end(), {r, g, bl});
        }
    const std::string rgb = s.dir + "/expected.rgb";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // Python opens the file.
    std::ofstream(rgb, std::ios::binary).write(reinterpret_cast<const char*>(expected.data()), expected.size());
    // The script stands in single quotes for the shell and so uses only double quotes inside. A
    // Python exception also ends with a non-zero status, so an unreadable file fails the test just
    // as wrong colours do.
    const std::string command = std::string(R740_DEBIAN_PYTHON) +
                                " -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                                "sys.exit(0 if i.size == (128, 128) and i.convert(\"RGB\").tobytes() == "
                                "open(sys.argv[2], \"rb\").read() else 1)' " +
                                file + " " + rgb;
    EXPECT_EQ(std::system(command.c_str()), 0) << "python3-pil reads other colours";
}

// One pixel of a written file, as blue, green, red.
Bytes PixelOf(const Bytes& bmp, unsigned width, unsigned height, unsigned x, unsigned y) {
    // Rows are padded to a multiple of 4 bytes: width 2 gives 6, padded to 8; width 1 gives 3,
    // padded to 4.
    const unsigned row = (width * 3 + 3) & ~3u;
    // The file stores the bottom row first. With width 1 and height 4, y = 1 is the third stored
    // row, at 54 + 2 * 4 = 62.
    const std::size_t at = 54 + static_cast<std::size_t>(height - 1 - y) * row + 3 * x;
    return Bytes(bmp.begin() + static_cast<std::ptrdiff_t>(at), bmp.begin() + static_cast<std::ptrdiff_t>(at + 3));
}

TEST(Capture, EveryFormatsPixelsAndTheirColours) {
    Scratch s;
    const std::string file = s.dir + "/f.bmp";
    // Formats 0 and 1 pack pixels down a column, lowest bits at the top: in format 1, 0x20 has
    // value 2 in bits 4 and 5, which is y = 2. Format 6 packs two 12-bit pixels into three bytes:
    // F0 0A BC is 0xF00, then 0xABC.
    const struct {
        const char* what;
        std::uint8_t format;
        std::uint16_t width, height;
        Bytes pixels;
        unsigned x, y;
        Bytes bgr;
    } cases[] = {
        {"format 0: bit 3 of column 1 is black", 0, 2, 8, {0x00, 0x08}, 1, 3, {0, 0, 0}},
        {"format 0: a clear bit is white", 0, 2, 8, {0x00, 0x08}, 1, 2, {255, 255, 255}},
        {"format 1: value 1", 1, 1, 4, {0x04}, 0, 1, {170, 170, 170}},
        {"format 1: value 3", 1, 1, 4, {0xC0}, 0, 3, {0, 0, 0}},
        {"format 1: value 2", 1, 1, 4, {0x20}, 0, 2, {85, 85, 85}},
        {"format 3: red 3-3-2", 3, 2, 1, {0x00, 0xE0}, 1, 0, {0, 0, 255}},
        {"format 3: blue", 3, 2, 1, {0x03, 0x00}, 0, 0, {255, 0, 0}},
        {"format 6: first of a pair", 6, 2, 1, {0xF0, 0x0A, 0xBC}, 0, 0, {0, 0, 255}},
        {"format 6: second of a pair", 6, 2, 1, {0xF0, 0x00, 0xF0}, 1, 0, {0, 255, 0}},
        {"format 8: green", 8, 1, 2, {0x00, 0x00, 0xF0, 0x00}, 0, 1, {0, 255, 0}},
    };
    for (const auto& c : cases) {
        const KavoFrameBitmap bitmap = {c.pixels.data(), c.width, c.height, c.format};
        // Every case overwrites the same file. The size falls from 118 to 70 bytes between the
        // second and third case, so remains of a longer picture would fail the size check.
        ASSERT_TRUE(kavo_lcd_bmp_write(&bitmap, file.c_str())) << c.what;
        const Bytes b = ReadFile(file);
        const unsigned row = (c.width * 3u + 3u) & ~3u;
        ASSERT_EQ(b.size(), 54u + row * c.height) << c.what;
        EXPECT_EQ(PixelOf(b, c.width, c.height, c.x, c.y), c.bgr) << c.what;
    }
    // Formats the writer cannot read, and an odd width in format 6.
    const Bytes some(16);
    for (const KavoFrameBitmap bad : {KavoFrameBitmap{some.data(), 2, 2, 5}, KavoFrameBitmap{some.data(), 3, 1, 6}})
        EXPECT_FALSE(kavo_lcd_bmp_write(&bad, (s.dir + "/bad.bmp").c_str()));
    // A refused bitmap must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(s.dir + "/bad.bmp"));
}

// ---- The regression test log ----

class ArtLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        kavo_art_reset_for_test();
        frame_ = DisplayFrame();
        // The frame bitmap is a global that is made to point into frame_. TearDown puts the old
        // one back before the fixture's members are destroyed, so it never outlives the pixels.
        saved_ = gdi_frame_bitmap;
        gdi_frame_bitmap.pixels = frame_.data();
        gdi_frame_bitmap.width = 128;
        gdi_frame_bitmap.height = 128;
        gdi_frame_bitmap.type = 8;
        ::setenv("FTdir", s_.dir.c_str(), 1);  // no "/" at its end
        ::setenv("FTname", "run", 1);
    }
    void TearDown() override {
        kavo_art_reset_for_test();
        gdi_frame_bitmap = saved_;
        ::unsetenv("FTdir");
        ::unsetenv("FTname");
    }
    // Adds the separator that FTdir lacks, so files are found here only if the log adds it too.
    std::string Path(const std::string& name) const { return s_.dir + "/" + name; }

    Scratch s_;
    std::vector<std::uint8_t> frame_;
    GDI_DISPLAY saved_{};
};

TEST_F(ArtLogTest, CapturesAgainstReferencesWithCommentsAndMacroText) {
    // Each comment command takes the next quoted text: lines without a quote are passed over and
    // the text after the closing quote is dropped.
    std::ofstream(Path("text.art.tmp")) << "no quote here\n\"first comment\" tail\nskipped\n\"second\"\n";
    std::ofstream(Path("macfile.art.tmp")) << "before\n~e ON\nshown one\n~other\n\nshown two\n~*\n~e OFF\nhidden\n";
    // Picture 2's reference is the same display; picture 3's differs in the
    // top row only.
    const KavoFrameBitmap display = kavo_display_bitmap();
    ASSERT_TRUE(kavo_lcd_bmp_write(&display, Path("run_00002.ref.bmp").c_str()));
    // No pixel of the pattern's top row is 0x0F00, so the whole row differs from the display.
    auto top = DisplayFrame(0x0F00);
    const KavoFrameBitmap other = {top.data(), 128, 128, 8};
    ASSERT_TRUE(kavo_lcd_bmp_write(&other, Path("run_00003.ref.bmp").c_str()));

    kavo_art_log(KAVO_ART_START);
    // A new group already starts at case 1, so the later case command gives case 2. Picture
    // numbers run on across cases.
    kavo_art_log(KAVO_ART_GROUP);
    kavo_art_log(KAVO_ART_COMMENT);
    kavo_art_log(KAVO_ART_CAPTURE);  // no reference
    kavo_art_log(KAVO_ART_CASE);
    kavo_art_log(KAVO_ART_CAPTURE);  // equal
    kavo_art_log(KAVO_ART_CAPTURE);  // differs
    kavo_art_log(KAVO_ART_COMMENT);
    kavo_art_log(2);                 // not a command
    kavo_art_log(KAVO_ART_STOP);
    // Only a reset allows another start, so the capture below must not produce a picture 4.
    kavo_art_log(KAVO_ART_START);    // a second start does nothing
    kavo_art_log(KAVO_ART_CAPTURE);

    for (int n = 1; n <= 3; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "run_%.5d.new.bmp", n);
        EXPECT_EQ(ReadFile(Path(name)).size(), 49206u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("run_00004.new.bmp")));
    const std::int64_t c = kavo_art_checksum(Path("run_00001.new.bmp").c_str());
    EXPECT_EQ(kavo_art_checksum(Path("run_00002.ref.bmp").c_str()), c);
    // Being stored bottom-up, the top row is the last 384 bytes of the file; a checksum that
    // stopped early would miss it.
    EXPECT_NE(kavo_art_checksum(Path("run_00003.ref.bmp").c_str()), c) << "the top row counts";
    EXPECT_EQ(kavo_art_checksum(Path("missing.bmp").c_str()), -1);

    const std::string sum = std::to_string(c);
    // The text log gives the new picture's checksum three times and does not mark the mismatch;
    // that shows only in the HTML.
    EXPECT_EQ(ReadText(Path("run.log")), "*** Group no.: 1 Case no.: 1 ***\n"
                                         "first comment\n"
                                         "Display checksum: " + sum + "\n"
                                         "*** Group no.: 1 Case no.: 2 ***\n"
                                         "Display checksum: " + sum + "\n"
                                         "Display checksum: " + sum + "\n"
                                         "second\n");
    const std::string html = ReadText(Path("run.html"));
    // Searching backwards from position 0 can match only there, so this tests how the page begins.
    EXPECT_EQ(html.rfind("<B><FONT FACE=\"Arial\" SIZE=6><P>ART Log</P></B></FONT><FONT FACE=\"Arial\"><P>", 0), 0u);
    EXPECT_NE(html.find("<FONT FACE=\"Arial\" COLOR=\"#0000ff\" ><P>shown one<BR>\nshown two<BR>\n</P></FONT>"),
              std::string::npos);
    EXPECT_EQ(html.find("before"), std::string::npos);
    EXPECT_EQ(html.find("hidden"), std::string::npos) << "macro lines after ~e OFF";
    // Only picture 3 counts as an error; picture 1, which has no reference, does not.
    EXPECT_NE(html.find("<P>Errors: 1</P>\n<P><A HREF=\"#pic00003\">Group no. 1 Case no. 2 Picture no. 3</A></P>\n"),
              std::string::npos);
    EXPECT_NE(html.find("<P><IMG SRC=\"run_00001.new.bmp\" WIDTH=128 HEIGHT=128></P>\n"
                        "<FONT FACE=\"Arial\"><P>Display checksum: " + sum + "</P></FONT>\n"
                        "<TD WIDTH=\"50%\" VALIGN=\"TOP\">\n<FONT FACE=\"Arial\"><P>&nbsp;</P></FONT>\n</TR></TABLE>\n"),
              std::string::npos) << "no reference: only the new picture, plain";
    EXPECT_NE(html.find("<FONT FACE=\"Arial\" COLOR=\"#ff0000\" ><P>Display checksum " + sum + "</P></FONT>"),
              std::string::npos) << "the mismatch in red";
    EXPECT_NE(html.find("<P>first comment</P>\n"), std::string::npos);
}

TEST_F(ArtLogTest, NamesWithoutFtnameAndWithoutFtdir) {
    ::unsetenv("FTname");
    kavo_art_log(KAVO_ART_START);
    kavo_art_log(KAVO_ART_CAPTURE);
    kavo_art_log(KAVO_ART_STOP);
    EXPECT_TRUE(std::filesystem::exists(Path("ft.log")));
    EXPECT_TRUE(std::filesystem::exists(Path("ft_00001.new.bmp")));

    // Without this reset the second start would be ignored.
    kavo_art_reset_for_test();
    ::unsetenv("FTdir");
    const auto cwd = std::filesystem::current_path();
    Scratch work;
    // Without FTdir the files go to the current directory. The old one is restored below before
    // the scratch directory is removed, and the checks between are EXPECT so that a failure still
    // gets there.
    std::filesystem::current_path(work.dir);
    kavo_art_log(KAVO_ART_START);
    kavo_art_log(KAVO_ART_STOP);
    EXPECT_TRUE(std::filesystem::exists(work.dir + "/ft.log"));
    EXPECT_TRUE(std::filesystem::exists(work.dir + "/ft.html"));
    std::filesystem::current_path(cwd);
}

TEST_F(ArtLogTest, The201stMismatchIsCountedButNotListed) {
    // Every reference differs from the display.
    auto top = DisplayFrame(0x0F00);
    const KavoFrameBitmap other = {top.data(), 128, 128, 8};
    ASSERT_TRUE(kavo_lcd_bmp_write(&other, Path("ref.bmp").c_str()));
    for (int n = 1; n <= 201; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "run_%.5d.ref.bmp", n);
        std::filesystem::copy_file(Path("ref.bmp"), Path(name));
    }
    kavo_art_log(KAVO_ART_START);
    for (int n = 1; n <= 201; ++n) kavo_art_log(KAVO_ART_CAPTURE);
    kavo_art_log(KAVO_ART_STOP);
    const std::string html = ReadText(Path("run.html"));
    EXPECT_NE(html.find("<P>Errors: 201</P>"), std::string::npos);
    // Every picture mismatches, so picture and error numbers agree: the list ends at 200 while the
    // count goes on to 201.
    EXPECT_NE(html.find("HREF=\"#pic00200\""), std::string::npos);
    EXPECT_EQ(html.find("HREF=\"#pic00201\""), std::string::npos);
}

}  // namespace

}  // namespace capture_test
