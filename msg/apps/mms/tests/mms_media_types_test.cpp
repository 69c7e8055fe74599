// The media type codes by subtype and by the name's extension, and the
// subtype names image files get as message parts.
#include <gtest/gtest.h>

#include <string>

#include "mms_media_types.h"

namespace mms_media_types_test {
namespace {

// Checks the lookups that give a media type code for a subtype or a file name, and the one that
// gives an image subtype for a code. The spellings in kFormats are run through both code lookups,
// as written and in upper case, and its codes are then compared with the module's own table by
// index. U widens byte by byte, which is enough because the names used here are ASCII.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::uint32_t ByName(const std::string& name) {
    const std::u16string u = U(name);
    return mms_media_type_by_name(reinterpret_cast<const ucs2_char*>(u.c_str()));
}
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct Format {
    std::uint32_t code;
    std::vector<std::string> subtypes;
    std::vector<std::string> extensions;
};

// The two lists of a row are independent: "jpg" is an extension but no subtype, and 0x40001 and
// 0x40006 have no extension. A new format needs its row at the same index as in mms_media_formats.
const Format kFormats[] = {
    {0x20001, {"jpeg", "pjpeg"}, {".jpeg", ".jpg", ".jpe", ".jfif"}},
    {0x20005, {"gif"}, {".gif"}},
    {0x20006, {"png"}, {".png"}},
    {0x20007, {"bmp"}, {".bmp"}},
    {0x20009, {"vnd.wap.wbmp"}, {".wbmp"}},
    {0x2000A, {"x-ota-bitmap"}, {".ota"}},
    {0x40001, {"amr"}, {}},
    {0x40002, {"mid", "midi", "x-midi", "x-mid", "sp-midi"}, {".mid", ".midi", ".xmi"}},
    {0x40004, {"rmf"}, {".rmf"}},
    {0x40006, {"vnd.velto.ringing-tone"}, {}},
    {0x80001, {"mpeg"}, {".mpeg"}},
    {0x80002, {"mpeg-2"}, {".mp2"}},
    {0x80003, {"mp4"}, {".mp4"}},
    {0x80004, {"x-ms-asf"}, {".asf"}},
    {0x80005, {"3gpp"}, {".3gp"}},
};

TEST(MediaTypes, TheFifteenCodesBySubtypeAndByName) {
    for (const Format& f : kFormats) {
        for (const std::string& s : f.subtypes) {
            EXPECT_EQ(mms_media_type_by_subtype(s.c_str()), f.code) << s;
            EXPECT_EQ(mms_media_type_by_subtype(Upper(s).c_str()), f.code) << s;
        }
        for (const std::string& e : f.extensions) {
            EXPECT_EQ(ByName("file" + e), f.code) << e;
            EXPECT_EQ(ByName("FILE" + Upper(e)), f.code) << e;
            EXPECT_EQ(ByName("a.b" + e), f.code) << e;  // the last dot decides
        }
    }
    // The table holds exactly these codes, in this order.
    ASSERT_EQ(std::size(mms_media_formats), std::size(kFormats));
    // The size check above must stay an ASSERT, since this loop would otherwise read past the end
    // of a shorter mms_media_formats.
    for (std::size_t i = 0; i < std::size(kFormats); ++i) EXPECT_EQ(mms_media_formats[i].code, kFormats[i].code);
}

TEST(MediaTypes, UnknownSubtypesAndNamesGiveNone) {
    // Near misses show that the whole subtype must match: "png " has a trailing space and "mpeg2"
    // lacks the hyphen of "mpeg-2".
    for (const char* s : {"", "jpg", "tiff", "mpeg2", "x-wav", "png ", "jpe"})
        EXPECT_EQ(mms_media_type_by_subtype(s), 0u) << s;
    EXPECT_EQ(mms_media_type_by_subtype(nullptr), 0u);
    // A bare "png" has no dot, "a." has nothing after it, and "tune.mid.txt" is judged by ".txt".
    for (const char* n : {"", "png", "tune.mid.txt", "a.", "a.jpgx", "photo.pn", "x.amr", "jpg"})
        EXPECT_EQ(ByName(n), 0u) << n;
    EXPECT_EQ(mms_media_type_by_name(nullptr), 0u);
}

TEST(MediaTypes, ImageSubtypesOfCodes) {
    // This is no inverse of kFormats: 0x20002 to 0x20004 and 0x20008 have no row there but still
    // get a subtype. 0x20000 and 0x2000B lie just outside the image range.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x20001, "jpeg"}, {0x20002, "jpeg"}, {0x20003, "jpeg"}, {0x20004, "gif"},
        {0x20005, "gif"},  {0x20006, "png"},  {0x20007, "bmp"},  {0x20008, "tiff"},
        {0x20009, "vnd.wap.wbmp"}, {0x2000A, "x-ota-bitmap"}, {0x20000, "unknown"}, {0x2000B, "unknown"},
        {0x40002, "unknown"}, {0, "unknown"},
    };
    for (const auto& [code, subtype] : cases) EXPECT_STREQ(mms_image_subtype_of(code), subtype) << std::hex << code;
}

}  // namespace
}  // namespace mms_media_types_test
