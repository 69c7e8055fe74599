// Picture message content: texts, pictures (cut to 72 x 28), tones and
// names, repeated items, truncated data and the limits kept.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sms_msg.h"
#include "sms_ui_params.h"

namespace sms_picture_content_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Item(std::uint8_t type, const Bytes& data) {
    Bytes out = {type, static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
Bytes Content(std::initializer_list<Bytes> items) {
    Bytes out = {0x30};
    for (const Bytes& i : items) out.insert(out.end(), i.begin(), i.end());
    return out;
}
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

bool Pixel(unsigned x, unsigned y) { return (x * 5 + y * 3) % 7 == 0; }
Bytes Pixels(unsigned width, unsigned height, unsigned left = 0, unsigned top = 0) {
    Bytes bits((width * height + 7) / 8, 0);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            if (Pixel(x + left, y + top)) bits[(y * width + x) / 8] |= static_cast<std::uint8_t>(0x80 >> ((y * width + x) % 8));
    return bits;
}
// An OTA bitmap: info byte 0 (one-byte sizes) or 0x10 (two-byte sizes).
Bytes Bitmap(unsigned width, unsigned height, bool wide = false, std::size_t drop = 0) {
    Bytes out = {static_cast<std::uint8_t>(wide ? 0x10 : 0)};
    if (wide) {
        out.insert(out.end(), {static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
                               static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height)});
    } else {
        out.insert(out.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height)});
    }
    out.push_back(1);
    const Bytes bits = Pixels(width, height);
    out.insert(out.end(), bits.begin(), bits.end() - static_cast<std::ptrdiff_t>(drop));
    return out;
}

struct Parsed {
    std::uint8_t result;
    SmsPictureContent content{};
    Parsed(const Bytes& data) {
        result = sms_picture_content_parse(data.data(), static_cast<std::uint32_t>(data.size()), &content);
    }
    ~Parsed() { sms_buf_free(content.bitmap); }
    Bytes text() const { return Bytes(content.text, content.text + content.text_length); }
    Bytes bitmap() const {
        return content.bitmap ? Bytes(content.bitmap, content.bitmap + content.bitmap_size) : Bytes{};
    }
};

TEST(SmsPictureContent, ATextAPictureAndASecondTextReadTheFirstTwoAndGive0) {
    const Parsed p(Content({Item(0, Text("Hello")), Item(2, Bitmap(72, 28)), Item(0, Text("Again"))}));
    EXPECT_EQ(p.result, SMS_PICTURE_BAD);
    EXPECT_EQ(p.text(), Text("Hello"));
    EXPECT_EQ(p.content.text_coding, 0);
    EXPECT_EQ(p.content.width, 72);
    EXPECT_EQ(p.content.height, 28);
    EXPECT_EQ(p.content.bitmap_size, 252);
    EXPECT_EQ(p.bitmap(), Pixels(72, 28));
}

TEST(SmsPictureContent, TextsAndPicturesGive1AndLargerPicturesAreCut) {
    const Parsed p(Content({Item(1, {0, 'H', 0, 'i'}), Item(2, Bitmap(80, 30))}));
    EXPECT_EQ(p.result, SMS_PICTURE_READ);
    EXPECT_EQ(p.content.text_coding, 8);
    EXPECT_EQ(p.text(), (Bytes{0, 'H', 0, 'i'}));
    EXPECT_EQ(p.content.bitmap_info, 0);
    EXPECT_EQ(p.content.width, 72);
    EXPECT_EQ(p.content.height, 28);
    EXPECT_EQ(p.content.bitmap_size, 252);
    EXPECT_EQ(p.bitmap(), Pixels(72, 28, 4, 1)) << "the central part";

    // Two-byte sizes (info bit 4) and info fields with bit 7 passed over.
    Bytes wide = Bitmap(16, 8, true);
    wide.insert(wide.begin(), 0x85);
    const Parsed w(Content({Item(2, wide)}));
    EXPECT_EQ(w.result, SMS_PICTURE_READ);
    EXPECT_EQ(w.content.bitmap_info, 0x10);
    EXPECT_EQ(w.content.width, 16);
    EXPECT_EQ(w.content.height, 8);
    EXPECT_EQ(w.bitmap(), Pixels(16, 8));
}

TEST(SmsPictureContent, TonesNamesAndScreenSaversGive3AndRepeatsGive0) {
    struct Case {
        Bytes data;
        std::uint8_t result;
    } cases[] = {
        {Content({Item(3, {1, 2, 3})}), SMS_PICTURE_OTHER},
        {Content({Item(4, Text("Profile"))}), SMS_PICTURE_OTHER},
        {Content({Item(6, Bitmap(8, 8))}), SMS_PICTURE_OTHER},
        {Content({Item(3, {})}), SMS_PICTURE_OTHER},
        {Content({Item(3, {1}), Item(3, {2})}), SMS_PICTURE_BAD},
        {Content({Item(4, {1}), Item(4, {2})}), SMS_PICTURE_BAD},
        {Content({Item(3, {1}), Item(4, {2})}), SMS_PICTURE_OTHER},
        {Content({Item(2, Bitmap(8, 8)), Item(6, Bitmap(8, 8))}), SMS_PICTURE_BAD},
        {Content({Item(0, Text("a")), Item(1, {0, 'b'})}), SMS_PICTURE_BAD},
        // Passed: an empty text, a picture item under 5 bytes, a zero size,
        // too few pixels; then the second text or picture is the first.
        {Content({Item(0, {}), Item(0, Text("a"))}), SMS_PICTURE_READ},
        {Content({Item(2, {0, 8, 8, 1}), Item(2, Bitmap(8, 8))}), SMS_PICTURE_READ},
        {Content({Item(2, {0, 0, 8, 1, 0xFF}), Item(2, Bitmap(8, 8))}), SMS_PICTURE_READ},
        {Content({Item(2, Bitmap(8, 8, false, 1)), Item(2, Bitmap(8, 8))}), SMS_PICTURE_READ},
        // An unknown item ends the reading with the result so far.
        {Content({Item(5, {1}), Item(3, {1})}), SMS_PICTURE_READ},
        {Content({Item(4, {1}), Item(9, {1}), Item(4, {2})}), SMS_PICTURE_OTHER},
        // Bad content.
        {Bytes{0x31, 0, 0, 0}, SMS_PICTURE_BAD},
        {Bytes{}, SMS_PICTURE_BAD},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Parsed p(c.data);
        EXPECT_EQ(p.result, c.result) << n++;
    }
    const Parsed tone(Content({Item(3, Bytes(500, 7)), Item(4, Bytes(70, 'n'))}));
    EXPECT_EQ(tone.content.tone_length, 420);
    EXPECT_EQ(tone.content.name_length, 60);
    EXPECT_EQ(tone.content.tone[419], 7);
}

TEST(SmsPictureContent, ATruncatedMessageKeepsWhatWasReadAndGives0) {
    Bytes data = Content({Item(0, Text("Hello")), Item(2, Bitmap(8, 8))});
    data.pop_back();  // the picture item's length runs past the end
    const Parsed p(data);
    EXPECT_EQ(p.result, SMS_PICTURE_BAD);
    EXPECT_EQ(p.text(), Text("Hello"));
    EXPECT_EQ(p.content.bitmap, nullptr);
    // Fewer than 3 bytes left end the reading without a result change.
    Bytes tail = Content({Item(0, Text("Hi"))});
    tail.insert(tail.end(), {2, 0});
    EXPECT_EQ(Parsed(tail).result, SMS_PICTURE_READ);
}

TEST(SmsPictureContent, TextsAreCutAtTheirLimits) {
    for (std::size_t n : {223u, 224u, 225u}) {
        const Parsed p(Content({Item(0, Bytes(n, 'x'))}));
        EXPECT_EQ(p.content.text_length, std::min<std::size_t>(n, 224));
    }
    for (std::size_t n : {196u, 198u}) {
        const Parsed p(Content({Item(1, Bytes(n, 0x41))}));
        EXPECT_EQ(p.content.text_length, 196u);
    }
}

}  // namespace

}  // namespace sms_picture_content_test
