// The attribute text of MIDlet suites: normalising, attribute values and
// their parts, the attribute table, the local attribute area and the UTF-8
// and UCS-2 conversions, over phone memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jam_attr_text.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace {

class JamAttrText : public ::testing::Test {
protected:
    void SetUp() override { os_mem_ready_once(); }

    static std::string Normalised(const std::string& in) {
        char* out = jam_attr_text_normalise(in.data(), static_cast<std::uint32_t>(in.size()));
        std::string s = out ? out : "(null)";
        os_block_dealloc(out);
        return s;
    }
    // The value of a text normalised first; "(none)" for no value.
    static std::string Value(const std::string& text, const char* name, int part) {
        char* norm = jam_attr_text_normalise(text.data(), static_cast<std::uint32_t>(text.size()));
        char* v = jam_jad_get_attribute_text(norm, name, part);
        std::string s = v ? v : "(none)";
        os_block_dealloc(v);
        os_block_dealloc(norm);
        return s;
    }
    static std::u16string U(const std::uint16_t* p) {
        std::u16string s;
        while (p && *p) s += static_cast<char16_t>(*p++);
        return s;
    }
    static JadAttributeTable* Table(const std::string& text) {
        char* norm = jam_attr_text_normalise(text.data(), static_cast<std::uint32_t>(text.size()));
        JadAttributeTable* t = jam_attr_table_fill(norm);
        os_block_dealloc(norm);
        return t;
    }
};

TEST_F(JamAttrText, NormalisingDropsReturnsJoinsContinuationsAndKeepsTheLength) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A: 1\r\nB: 2\r\n", "A: 1\nB: 2\n\n\n"},               // returns dropped, final line feed dropped, padded
        {"A: long\n value\nB: 2", "A: longvalue\nB: 2\n\n"},     // a continuation joins
        {"A: tab\n\tbed\n", "A: tabbed\n\n\n"},
        {"A: x\r\n\r\n y", "A: x\ny\n\n\n\n"},  // an empty line, then a continuation of it
        {"\xC3\xA9: \xE2\x82\xAC", "\xC3\xA9: \xE2\x82\xAC"},   // high bytes unchanged
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Normalised(c.in), c.out) << c.in;
}

TEST_F(JamAttrText, AttributeValuesAndTheirParts) {
    const std::string jad =
        "MIDlet-Name:  Game \n"
        "MIDlet-1: Play , /icon.png, game.Main\n"
        "MIDlet-2: Solo\n"
        "MIDlet-3: ,,only.Class\n"
        "XMIDlet-Vendor: wrong\n"
        "MIDlet-Vendor : Velto\n"
        "MIDlet-Empty:   \n"
        "MIDlet-Jar-URL: game.jar";  // the last line, no line feed
    struct Case {
        const char* name;
        int part;
        const char* value;
    } cases[] = {
        {"MIDlet-Name", 0, "Game"},
        {"MIDlet-1", 0, "Play , /icon.png, game.Main"},
        {"MIDlet-1", 1, "Play"},
        {"MIDlet-1", 2, "/icon.png"},
        {"MIDlet-1", 3, "game.Main"},
        {"MIDlet-2", 1, "Solo"},     // no comma: to the line's end
        {"MIDlet-2", 2, "(none)"},
        {"MIDlet-2", 3, "(none)"},   // fewer than two commas
        {"MIDlet-3", 1, "(none)"},
        {"MIDlet-3", 3, "only.Class"},
        {"MIDlet-Vendor", 0, "Velto"},  // at a line start, followed by a blank
        {"MIDlet-Empty", 0, "(none)"},
        {"MIDlet-Jar-URL", 0, "game.jar"},
        {"MIDlet-Jar", 0, "(none)"},
        {"MIDlet-4", 0, "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(jad, c.name, c.part), c.value) << c.name << " part " << c.part;
    EXPECT_EQ(Value("MIDlet-Description: a long\r\n  text\r\n", "MIDlet-Description", 0), "a long text");
}

TEST_F(JamAttrText, TheTableTakesFirstValuesAndEndsTheListAtTheFirstGap) {
    JadAttributeTable* t = Table(
        "MIDlet-Name: One\nMIDlet-Name: Two\nMIDlet-Version: 1.0\n"
        "i05g4jytf23ka: http://host/dir/game.jad\n"
        "lw: R740LocalAttribs2k7q\n"
        "MIDlet-1: First, , a.First\nMIDlet-3: Third, , a.Third\n"
        "MIDlet-Vendor-and-a-name-over-27: x\nMicroEdition-Profile : MIDP-1.0\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(U(t->value[JAM_ATTR_NAME]), u"One");
    EXPECT_EQ(U(t->value[JAM_ATTR_VERSION]), u"1.0");
    EXPECT_EQ(U(t->value[JAM_ATTR_REFERENCE]), u"http://host/dir/game.jad");
    EXPECT_EQ(U(t->value[JAM_ATTR_PROFILE]), u"MIDP-1.0");
    EXPECT_EQ(t->value[JAM_ATTR_VENDOR], nullptr);
    ASSERT_NE(t->midlets, nullptr);
    EXPECT_EQ(U(t->midlets[0].name), u"First");
    EXPECT_EQ(t->midlets[0].icon, nullptr);
    EXPECT_EQ(U(t->midlets[0].cls), u"a.First");
    EXPECT_EQ(t->midlets[1].name, nullptr) << "MIDlet-3 without MIDlet-2: one entry";
    EXPECT_EQ(t->midlets[1].cls, nullptr);
    jam_attribute_table_free(t);

    // Numbers: 1 to 99, no leading zero; a text without MIDlet-1 has no list.
    t = Table("MIDlet-01: Zero\nMIDlet-2: Two\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->midlets, nullptr);
    jam_attribute_table_free(t);
    std::string many;
    for (int n = 1; n <= 100; ++n) many += "MIDlet-" + std::to_string(n) + ": M" + std::to_string(n) + ",,c\n";
    t = Table(many);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(U(t->midlets[98].name), u"M99");
    EXPECT_EQ(t->midlets[99].name, nullptr);
    jam_attribute_table_free(t);
}

// The list holds the MIDlets up to the first gap and one all-null entry
// after them. A number past the gap (the list's last number plus two, the
// first that can follow a gap) is dropped: it never lands in the ending
// entry or behind it, and the table leaves no block behind. The last number
// of the list (one step inside) is kept.
TEST_F(JamAttrText, MidletNumbersPastAGapStayOutOfTheEndingEntry) {
    const std::string three = "MIDlet-1: One,,a.One\nMIDlet-2: Two,,a.Two\nMIDlet-4: Four,,a.Four\n";
    std::string ninety_nine;
    for (int n = 1; n <= 97; ++n) ninety_nine += "MIDlet-" + std::to_string(n) + ": M,,c\n";
    const struct Case {
        std::string text;
        std::vector<std::u16string> names;  // the list, in order
    } cases[] = {
        {three, {u"One", u"Two"}},
        {"MIDlet-1: One,,a.One\nMIDlet-3: Three,,a.Three\n", {u"One"}},
        {"MIDlet-3: Three,,a.Three\nMIDlet-1: One,,a.One\nMIDlet-2: Two,,a.Two\n", {u"One", u"Two", u"Three"}},
        // 97 in the list, 98 missing, 99 past the gap.
        {ninety_nine + "MIDlet-99: Last,,c\n", std::vector<std::u16string>(97, u"M")},
    };
    for (const Case& c : cases) {
        const std::size_t blocks = os_live_blocks_for_test().size();
        JadAttributeTable* t = Table(c.text);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->midlets, nullptr);
        for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(U(t->midlets[i].name), c.names[i]) << i;
        const JamMidletEntry& end = t->midlets[c.names.size()];
        EXPECT_TRUE(!end.name && !end.icon && !end.cls) << "the ending entry after " << c.names.size();
        jam_attribute_table_free(t);
        EXPECT_EQ(os_live_blocks_for_test().size(), blocks) << "a MIDlet past the gap left its texts behind";
    }
}

TEST_F(JamAttrText, LocalAttributesComeFirstOnceAndWin) {
    const std::string jad = "MIDlet-Jar-URL: http://far/game.jar\nMIDlet-Name: Game\n";
    std::uint32_t size = static_cast<std::uint32_t>(jad.size());
    char* text = static_cast<char*>(os_block_alloc(size + 1));
    std::memcpy(text, jad.c_str(), size + 1);
    const std::uint16_t url[] = {'l', 'o', 'c', 'a', 'l', '.', 'j', 'a', 'r', 0};
    const std::uint16_t other[] = {'o', 't', 'h', 'e', 'r', 0};
    const std::uint16_t euro[] = {0x20AC, 'x', 0};
    text = jam_jad_set_local_attribute(text, &size, "MIDlet-Jar-URL", url);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, size), "MIDlet-Jar-URL: local.jar\n" + std::string(JAM_LOCAL_MARKER) + jad)
        << "the marker goes in front of the first byte";
    text = jam_jad_set_local_attribute(text, &size, "Other", other);
    text = jam_jad_set_local_attribute(text, &size, "MIDlet-Jar-URL", euro);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, size), "MIDlet-Jar-URL: \xE2\x82\xACx\nOther: other\n" + std::string(JAM_LOCAL_MARKER) + jad);
    EXPECT_EQ(std::strlen(text), size);
    EXPECT_EQ(Value(std::string(text, size), "MIDlet-Jar-URL", 0), "\xE2\x82\xACx");
    os_block_dealloc(text);
}

TEST_F(JamAttrText, KilobytesRoundHalfUp) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {1, 1}, {499, 1}, {1499, 1}, {1500, 2},
                                                             {0xFFFFFFFFu, 4294967}};
    for (const auto& [bytes, kb] : cases) EXPECT_EQ(jam_bytes_to_kb(bytes), kb) << bytes;
}

TEST_F(JamAttrText, Utf8ToUcs2ReadsBadAndCutSequencesAsReplacements) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC", u"A\u00E9\u20AC"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},        // cut: the lead, then a stray continuation
        {"\xC3", u"\uFFFD"},                  // cut at the end
        {"\xC3x", u"\uFFFDx"},                // no continuation
        {"\x80z", u"\uFFFDz"},                // a stray continuation
        {"\xF0\x9F\x98\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // four-byte form: not UCS-2
        {"", u""},
    };
    for (const Case& c : cases) {
        std::uint16_t* u = jam_utf8_to_ucs2(c.in.data(), static_cast<std::uint32_t>(c.in.size()));
        EXPECT_EQ(U(u), c.out) << c.in;
        os_block_dealloc(u);
    }
    const std::uint16_t text[] = {'a', 0x7FF, 0x800, 0xFFFF, 'z', 0};
    std::uint32_t length = 0;
    char* utf8 = jam_ucs2_to_utf8(text, 4, &length);
    EXPECT_EQ(std::string(utf8, length), "a\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF");
    std::uint16_t* back = jam_utf8_to_ucs2(utf8, length);
    EXPECT_EQ(U(back), (std::u16string{u'a', char16_t(0x7FF), char16_t(0x800), char16_t(0xFFFF)}));
    os_block_dealloc(back);
    os_block_dealloc(utf8);
}

}  // namespace
