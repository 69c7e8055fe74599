// The descriptor reader the application parses with: the line rules (layout,
// the colon, values, limits, the special next URLs) on a table of
// descriptors; and the fuzz target's seeds replayed whole, cut short and
// with bytes changed, phone memory in use afterwards as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cod_parser.h"
#include "descriptor_fuzz.h"
#include "dialog_harness.h"
#include "os_mem.h"

namespace descriptor_test {

namespace {

using namespace dialog_test;

// Makes text that can be compared and printed: a unit of 0x80 or above becomes "?", and a null
// pointer gives an empty string. Parse therefore tests for null first, to keep a missing field
// apart from an empty one.
std::string Narrow(const ucs2_char* s) {
    std::string out;
    for (; s && *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
    return out;
}

struct Read {
    std::uint8_t usable;
    std::vector<std::string> fields;  // "-" for none
};

// Runs the parser over the bytes and turns its result into plain strings. The handle only points
// into `bytes`, which has to outlive the call. The parser leaves the field texts in phone memory
// to its caller, so each one is freed as soon as it is copied.
Read Parse(const std::string& bytes, std::uint16_t charset = 4) {
    // Zeroed at the start, so that a slot the parser never sets is null and reads as "-".
    CodInfo info{};
    const CodContentHandle h{reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             static_cast<std::uint32_t>(bytes.size()), charset};
    Read r{Cod_ParseDescriptor(&info, &h), {}};
    for (ucs2_char*& f : info.fields) {
        r.fields.push_back(f ? Narrow(f) : "-");
        if (f) os_block_dealloc(f);
    }
    return r;
}

// The cases below cut this text by position, so the order and the length of its lines matter. The
// first line is 18 characters with its line end, which is why substr(18) leaves a descriptor
// without a name, and cutting at "COD-Type" removes just the last line.
const std::string kFour = "COD-Name: Sunset\r\nCOD-URL: http://h/a.gif\r\nCOD-Size: 1024\r\nCOD-Type: image/gif\r\n";

// Every case is compared over all the slots, so a field that should have been dropped fails the
// test as surely as a missing one. The table also shows what makes a descriptor usable: a URL, a
// type and a valid size above 0. The name is not needed, as the cases with only those three lines
// show.
void Lines() {
    // The longest value that is kept. What follows the 255th character is read as a new line:
    // "wCOD-Name: x" has an unknown name and is dropped, while "COD-Name: x" in the same place
    // sets the name.
    const std::string v255(255, 'v');
    // It begins with the name of a known attribute on purpose: a reader that compared only the
    // beginning would put the value in the description slot, which these cases expect to be empty.
    const std::string n30 = "COD-Description" + std::string(15, 'x');  // 30 characters
    const struct Case {
        const char* what;
        std::string bytes;
        std::uint8_t usable;
        // The values are those the parser really yields, odd ones included. For "COD-Name Sunset"
        // the blank is skipped, the "S" is taken in the place of the colon, and "unset" is left as
        // the value.
        std::vector<std::pair<int, std::string>> fields;  // slots expected; the others none
        std::uint16_t charset = 4;
    } cases[] = {
        {"four lines", kFour, 1,
         {{COD_NAME, "Sunset"}, {COD_URL, "http://h/a.gif"}, {COD_SIZE, "1024"}, {COD_TYPE, "image/gif"}}},
        {"without COD-Type", kFour.substr(0, kFour.find("COD-Type")), 0,
         {{COD_NAME, "Sunset"}, {COD_URL, "http://h/a.gif"}, {COD_SIZE, "1024"}}},
        {"without COD-URL", "COD-Size: 1\r\nCOD-Type: t\r\n", 0, {{COD_SIZE, "1"}, {COD_TYPE, "t"}}},
        {"LF line ends, no end at the last line", "COD-URL: u\nCOD-Size: 1\nCOD-Type: tt", 1,
         {{COD_URL, "u"}, {COD_SIZE, "1"}, {COD_TYPE, "tt"}}},
        // The blanks before a value are skipped up to its first character,
        // which is kept also when it is the descriptor's last.
        {"a value of one character at the very end", "COD-URL: u\nCOD-Size: 1\nCOD-Type: t", 1,
         {{COD_URL, "u"}, {COD_SIZE, "1"}, {COD_TYPE, "t"}}},
        {"a size of one character at the very end", "COD-URL: u\nCOD-Type: t\nCOD-Size: 7", 1,
         {{COD_URL, "u"}, {COD_TYPE, "t"}, {COD_SIZE, "7"}}},
        {"lower-case name unknown", "cod-name: x\r\n" + kFour.substr(18), 1,
         {{COD_URL, "http://h/a.gif"}, {COD_SIZE, "1024"}, {COD_TYPE, "image/gif"}}},
        {"unknown attributes skipped", "X-Thing: 1\r\nCOD-URL: u\r\nCOD-Size: 1\r\nMIDlet-Name: m\r\nCOD-Type: t\r\n", 1,
         {{COD_URL, "u"}, {COD_SIZE, "1"}, {COD_TYPE, "t"}}},
        {"size 0", "COD-URL: u\r\nCOD-Type: t\r\nCOD-Size: 0\r\n", 0, {{COD_URL, "u"}, {COD_TYPE, "t"}}},
        {"size 1", "COD-URL: u\r\nCOD-Type: t\r\nCOD-Size: 1\r\n", 1, {{COD_URL, "u"}, {COD_TYPE, "t"}, {COD_SIZE, "1"}}},
        {"size not a number", "COD-URL: u\r\nCOD-Type: t\r\nCOD-Size: many\r\n", 0, {{COD_URL, "u"}, {COD_TYPE, "t"}}},
        {"size empty", "COD-URL: u\r\nCOD-Type: t\r\nCOD-Size:\r\n", 0, {{COD_URL, "u"}, {COD_TYPE, "t"}}},
        {"size with blanks and sign", "COD-URL: u\r\nCOD-Type: t\r\nCOD-Size:   +12\r\n", 1,
         {{COD_URL, "u"}, {COD_TYPE, "t"}, {COD_SIZE, "+12"}}},
        // A bad size makes the descriptor unusable; the lines after it are
        // still read, so that the report reaches the notify URL.
        {"a bad size: the lines after it still read", "COD-Size: -1\r\nCOD-URL: u\r\nCOD-Type: t\r\nCOD-Install-Notify: n\r\n", 0,
         {{COD_URL, "u"}, {COD_TYPE, "t"}, {COD_INSTALL_NOTIFY, "n"}}},
        {"a bad size drops an earlier one", "COD-Size: 5\r\nCOD-Size: x\r\nCOD-URL: u\r\nCOD-Type: t\r\n", 0,
         {{COD_URL, "u"}, {COD_TYPE, "t"}}},
        {"missing colon", "COD-Name Sunset\r\n", 0, {{COD_NAME, "unset"}}},
        {"blanks before the colon", "COD-Name \t: Sunset\r\n", 0, {{COD_NAME, "Sunset"}}},
        {"next URLs", "COD-Next-URL: bAcK\r\nCOD-Next-URLatError: Local\r\nCOD-Info-URL: back\r\n", 0,
         {{COD_NEXT_URL, "BACK"}, {COD_NEXT_URL_AT_ERROR, "LOCAL"}, {COD_INFO_URL, "back"}}},
        {"a word beginning with back", "COD-Next-URL: backyard\r\nCOD-Next-URLatError: locals\r\n", 0,
         {{COD_NEXT_URL, "backyard"}, {COD_NEXT_URL_AT_ERROR, "locals"}}},
        {"blanks around the value", "COD-Vendor: \t Example Co \t \r\nCOD-Price:    \r\n", 0,
         {{COD_VENDOR, "Example Co"}}},
        {"an empty value replaces an earlier one by none", "COD-Vendor: a\r\nCOD-Vendor:\r\n", 0, {}},
        {"byte-order mark and empty lines first", "\xEF\xBB\xBF\r\n\r\n\n" + kFour, 1,
         {{COD_NAME, "Sunset"}, {COD_URL, "http://h/a.gif"}, {COD_SIZE, "1024"}, {COD_TYPE, "image/gif"}}, 106},
        {"repeated attribute", "COD-Name: a\r\nCOD-Name: b\r\n", 0, {{COD_NAME, "b"}}},
        // The separator after the name is taken as the colon.
        {"a separator ends a name", "COD-Name;x: a\r\nCOD-Icon: i\r\n", 0, {{COD_NAME, "x: a"}, {COD_ICON, "i"}}},
        // Names of 30 characters and longer (cut at 30): unknown, the
        // reading goes on.
        {"name of 30 characters", n30 + ": a\r\nCOD-Icon: i\r\n", 0, {{COD_ICON, "i"}}},
        {"name of 31", n30 + "y: a\r\nCOD-Icon: i\r\n", 0, {{COD_ICON, "i"}}},
        {"name of 300", std::string(300, 'n') + ": a\r\nCOD-Icon: i\r\n", 0, {{COD_ICON, "i"}}},
        {"value of 255 characters", "COD-Description: " + v255 + "\r\n", 0, {{COD_DESCRIPTION, v255}}},
        {"value of 256: the rest read as a further line", "COD-Description: " + v255 + "wCOD-Name: x\r\n", 0,
         {{COD_DESCRIPTION, v255}}},
        {"value of 1000", "COD-Description: " + std::string(1000, 'v') + "\r\nCOD-Icon: i\r\n", 0,
         {{COD_DESCRIPTION, v255}, {COD_ICON, "i"}}},
        {"value of 256: the rest is a line of its own", "COD-Description: " + v255 + "COD-Name: x\r\n", 0,
         {{COD_DESCRIPTION, v255}, {COD_NAME, "x"}}},
        // A CR without LF is no line end: the next line's name is read as
        // a value and dropped. At the descriptor's end the character after
        // it is read as well.
        {"CR without LF", "COD-Name: a\rCOD-Icon: i\r\nCOD-Price: p\r\n", 0, {{COD_NAME, "a"}, {COD_PRICE, "p"}}},
        {"CR and one character at the end", "COD-Name: a\rx", 0, {{COD_NAME, "a"}}},
        {"an undecodable character ends the reading", "COD-Name: \xC3\x28\r\n" + kFour, 0, {}, 106},
        {"empty", "", 0, {}},
    };
    for (const Case& c : cases) {
        const Read r = Parse(c.bytes, c.charset);
        EXPECT_EQ(r.usable, c.usable) << c.what;
        // Starts with no field set, so a case names only the slots it expects to be filled.
        std::vector<std::string> expected(COD_FIELD_COUNT, "-");
        for (const auto& [slot, value] : c.fields) expected[slot] = value;
        EXPECT_EQ(r.fields, expected) << c.what;
    }
    // UCS-2, big-endian with its mark.
    std::string ucs2 = "\xFE\xFF";
    // Each character becomes two bytes, the high one first: "C" turns into 00 43. The zero byte is
    // built with a count because the literal "\0" would append nothing. This works for kFour as
    // its characters are all ASCII.
    for (char ch : kFour) ucs2 += std::string(1, '\0') + ch;
    const Read wide = Parse(ucs2, 1000);
    EXPECT_EQ(wide.usable, 1);
    // The type stands on the last line, so a right value here means that the reading kept in step
    // through all the lines before it.
    EXPECT_EQ(wide.fields[COD_TYPE], "image/gif");
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Seeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    for (const auto& e : std::filesystem::directory_iterator(R740_COD_SEED_DIR)) {
        // Opened as binary so that the line ends, which the parser's rules depend on, arrive
        // unchanged.
        std::ifstream in(e.path(), std::ios::binary);
        out.emplace_back(e.path().filename().string(),
                         std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    // A directory is listed in no fixed order; sorting by file name makes each run replay the
    // seeds in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

void ReplaySeeds() {
    const auto seeds = Seeds();
    // With too few seeds the loops below would pass having tested little or nothing.
    ASSERT_GE(seeds.size(), 5u);
    const unsigned blocks = LiveBlocks();
    unsigned usable = 0;
    for (const auto& [name, bytes] : seeds) {
        // Only the whole seed counts towards `usable`. The results of the cut and changed ones are
        // ignored, since either answer is acceptable there; those runs look for crashes and lost
        // blocks.
        usable += cod_descriptor_fuzz_one(bytes.data(), bytes.size());
        // A seed of 20 bytes is cut to 0, 7 and 14 bytes, so the empty input is among the runs.
        for (std::size_t n = 0; n < bytes.size(); n += 7) cod_descriptor_fuzz_one(bytes.data(), n);
        std::vector<std::uint8_t> changed = bytes;
        for (std::size_t i = 1; i < changed.size(); i += 5) {
            // The changes add up, as `changed` is not restored between runs: a seed of 12 bytes
            // runs with byte 1 changed, then 1 and 6, then 1, 6 and 11. The exclusive or with a
            // value other than zero makes sure that the byte differs.
            changed[i] ^= 0x5A;
            cod_descriptor_fuzz_one(changed.data(), changed.size());
        }
        // Checked after each seed, so that a lost block is reported with the name of the seed that
        // caused it.
        EXPECT_EQ(LiveBlocks(), blocks) << name;
    }
    EXPECT_GE(usable, 4u) << "the well-formed seeds read as usable";
}

TEST(CodDescriptor, Lines) { dialog_test::Run(Lines); }
TEST(CodDescriptor, ReplaySeeds) { dialog_test::Run(ReplaySeeds); }

}  // namespace

}  // namespace descriptor_test
