// The DCF reader and the uintvars: the fields of a whole object, version
// and length checks one byte inside and outside the object, the header
// lines (recognised names exactly, others dropped, bad lines failing).
#include <gtest/gtest.h>

#include <string>

#include "drm_dcf_parser.h"

namespace {

std::string S(const DrmBuffer& b) { return b.bytes ? std::string(reinterpret_cast<const char*>(b.bytes), b.length) : ""; }

std::string Uintvar(std::uint32_t v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    for (v >>= 7; v; v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

std::string Dcf(const std::string& type, const std::string& uri, const std::string& headers, const std::string& data,
                char version = 1) {
    return std::string(1, version) + static_cast<char>(type.size()) + static_cast<char>(uri.size()) + type + uri +
           Uintvar(static_cast<std::uint32_t>(headers.size())) + Uintvar(static_cast<std::uint32_t>(data.size())) +
           headers + data;
}

DrmDcf D(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<std::uint32_t>(s.size())}; }

TEST(DrmUintvar, Decoding) {
    const struct {
        std::string bytes;
        int result;
        std::uint32_t value, count;
    } cases[] = {
        {std::string("\x81\x00", 2), 0, 128, 2},
        {"\x7F", 0, 127, 1},
        {std::string(1, '\0'), 0, 0, 1},
        {"\x8F\xFF\xFF\xFF\x7F", 0, 0xFFFFFFFFu, 5},
        {std::string(5, '\x80'), 1, 0, 0},
        {"\x81", 1, 0, 0},  // runs past the bytes
    };
    for (const auto& c : cases) {
        std::uint32_t value = 9, count = 9, length = 9;
        const auto* b = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        const auto n = static_cast<std::uint32_t>(c.bytes.size());
        EXPECT_EQ(DrmUintvar_Decode(b, n, &value, &count), c.result);
        EXPECT_EQ(DrmUintvar_Length(b, n, &length), c.result);
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(length, c.count);
        } else {
            EXPECT_EQ(length, 0u);
        }
    }
}

TEST(DrmDcf, WholeObject) {
    const std::string headers = "Content-Name: Song\r\nX-Rating: 5; scale=10\r\nIcon-URI: http://h/i.png\r\n"
                                "content-name: lower\r\n";
    const std::string dcf = Dcf("audio/midi", "cid:song@h", headers, std::string("MThd\0\1", 6));
    const DrmDcf d = D(dcf);
    std::uint8_t version = 0;
    DrmBuffer uri{nullptr, 0}, type{nullptr, 0}, name{nullptr, 0}, description{nullptr, 0}, vendor{nullptr, 0},
        icon{nullptr, 0};
    dcf_header_rec rec{&name, &description, &vendor, &icon};
    DrmDcfRange data{nullptr, 0};
    ASSERT_EQ(DrmDcf_Parse(&d, &version, &uri, &type, &rec, &data), 0);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(S(uri), "cid:song@h");
    EXPECT_EQ(S(type), "audio/midi");
    EXPECT_EQ(S(name), "Song") << "the lower-case name is not recognised";
    EXPECT_EQ(S(icon), "http://h/i.png");
    EXPECT_EQ(description.bytes, nullptr);
    EXPECT_EQ(vendor.bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.position), data.length), std::string("MThd\0\1", 6));
    DrmDcfRange h{nullptr, 0};
    ASSERT_EQ(DrmDcf_FindHeaders(&d, &h), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.position), h.length), headers);
    for (DrmBuffer* b : {&uri, &type, &name, &icon}) DrmBuffer_Clear(b);

    // A repeated name: the last copy counts; a field not supplied is read past.
    const std::string twice = Dcf("a/b", "", "Content-Vendor: one\r\nContent-Vendor: two\r\nContent-Name: n\r\n", "");
    const DrmDcf t = D(twice);
    dcf_header_rec only{nullptr, nullptr, &vendor, nullptr};
    ASSERT_EQ(DrmDcf_ParseHeaders(&t, &only), 0);
    EXPECT_EQ(S(vendor), "two");
    DrmBuffer_Clear(&vendor);
    ASSERT_EQ(DrmDcf_GetContentUri(&t, &uri), 0);
    EXPECT_EQ(uri.bytes, nullptr) << "a content URI of length 0";
    ASSERT_EQ(DrmDcf_GetData(&t, &data), 0);
    EXPECT_EQ(data.position, nullptr);
    EXPECT_EQ(data.length, 0u);
    dcf_header_rec none{nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(DrmDcf_ParseHeaders(&t, &none), 0);
}

TEST(DrmDcf, VersionAndLengths) {
    const std::string v2 = Dcf("a/b", "u", "", "data", 2);
    const DrmDcf d2 = D(v2);
    std::uint8_t version = 0;
    EXPECT_EQ(DrmDcf_Parse(&d2, &version, nullptr, nullptr, nullptr, nullptr), 1);
    DrmBuffer type{nullptr, 0};
    DrmDcfRange data{nullptr, 0};
    EXPECT_EQ(DrmDcf_Parse(&d2, nullptr, nullptr, &type, nullptr, &data), 0) << "without a version out";
    EXPECT_EQ(S(type), "a/b");
    DrmBuffer_Clear(&type);
    EXPECT_EQ(data.length, 4u);

    // The data reaches the object's last byte; one byte more is outside.
    const std::string ok = Dcf("a/b", "u", "", "data");
    std::string over = ok;
    over[3 + 3 + 1 + 1] = 5;  // the data length
    DrmDcf d = D(ok);
    EXPECT_EQ(DrmDcf_GetData(&d, &data), 0);
    d = D(over);
    EXPECT_EQ(DrmDcf_GetData(&d, &data), 1);
    // The headers reach the last byte; one more is outside (also counting the data length's own byte).
    const std::string hd = Dcf("a/b", "u", "X: y\r\n", "");
    d = D(hd);
    DrmDcfRange h{nullptr, 0};
    EXPECT_EQ(DrmDcf_FindHeaders(&d, &h), 0);
    EXPECT_EQ(h.length, 6u);
    std::string hOver = hd;
    hOver[3 + 3 + 1] = 7;
    d = D(hOver);
    EXPECT_EQ(DrmDcf_FindHeaders(&d, &h), 1);
    DrmBuffer name{nullptr, 0};
    dcf_header_rec rec{&name, nullptr, nullptr, nullptr};
    EXPECT_EQ(DrmDcf_ParseHeaders(&d, &rec), 1);
    // Strings longer than the object.
    std::string shortType = ok.substr(0, 5);  // type of 3 needs 6 bytes
    d = D(shortType);
    EXPECT_EQ(DrmDcf_GetContentType(&d, &type), 1);
    const std::string six = ok.substr(0, 6), seven = ok.substr(0, 7);
    d = D(six);
    EXPECT_EQ(DrmDcf_GetContentType(&d, &type), 0);
    DrmBuffer_Clear(&type);
    DrmBuffer uri{nullptr, 0};
    EXPECT_EQ(DrmDcf_GetContentUri(&d, &uri), 1);
    d = D(seven);
    EXPECT_EQ(DrmDcf_GetContentUri(&d, &uri), 0);
    EXPECT_EQ(S(uri), "u");
    DrmBuffer_Clear(&uri);
    EXPECT_EQ(DrmDcf_FindHeaders(&d, &h), 1) << "no length fields";
    const std::string tiny = "\x01\x00";
    d = D(tiny);
    EXPECT_EQ(DrmDcf_Parse(&d, &version, nullptr, nullptr, nullptr, nullptr), 1) << "two bytes are too few";
    // A five-byte uintvar with bit 7 everywhere.
    const std::string badVar = std::string("\x01\x00\x00", 3) + std::string(5, '\x80') + "\x00";
    d = D(badVar);
    EXPECT_EQ(DrmDcf_GetData(&d, &data), 1);
}

TEST(DrmDcf, HeaderLines) {
    const struct {
        const char* what;
        std::string headers;
        int result;
        std::string name;
    } cases[] = {
        {"no headers", "", 0, ""},
        {"folded value", "Content-Name: a\r\n b\r\n", 0, "a b"},
        {"quoted value", "Content-Name: \"a;b\"\r\n", 0, "a;b"},
        {"no line end", "Content-Name: a", 0, "a"},
        {"no colon", "Content-Name a\r\n", 1, ""},
        {"CR without LF", "Content-Name: a\rb", 1, ""},
        {"value that does not read", "Content-Name: \"open\r\n", 1, ""},
        {"a later bad line frees the name", "Content-Name: n\r\nbroken\r\n", 1, ""},
        {"parameters of other lines", "X-A: 1;b=2;c=3\r\nContent-Name: n\r\n", 0, "n"},
    };
    for (const auto& c : cases) {
        const std::string dcf = Dcf("a/b", "", c.headers, "z");
        const DrmDcf d = D(dcf);
        DrmBuffer name{reinterpret_cast<std::uint8_t*>(1), 7};  // overwritten
        DrmBuffer vendor{nullptr, 0};
        dcf_header_rec rec{&name, nullptr, &vendor, nullptr};
        EXPECT_EQ(DrmDcf_ParseHeaders(&d, &rec), c.result) << c.what;
        EXPECT_EQ(S(name), c.name) << c.what;
        if (c.result != 0) EXPECT_EQ(name.bytes, nullptr) << c.what;
        EXPECT_EQ(vendor.bytes, nullptr) << c.what;
        DrmBuffer_Clear(&name);
    }
}

}  // namespace
