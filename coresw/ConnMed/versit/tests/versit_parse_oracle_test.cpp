// The parser against python3-vobject's vCard reader: generated cards with
// properties in any case, group prefixes, parameters, empty values and
// values folded anywhere are read by both, and each slot of the template
// holds the value that vobject gives for the k-th non-empty line of its
// name. The cards keep to what both read alike: no backslash escapes (this
// parser leaves them to the format code, vobject removes them), no transfer
// encodings, no blanks at the ends of a value, no commas (vobject splits a
// value there), values short of the maxima.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "os_mem_ready.h"
#include "versit_template.h"

namespace {

const char* const ORACLE = R"PY(
import sys, vobject
names = sys.argv[2].split(',')
for line in open(sys.argv[1]):
    card = vobject.readOne(bytes.fromhex(line.strip()).decode('latin-1'), transform=False)
    for name in names:
        values = [l.value for l in card.contents.get(name.lower(), []) if l.value != '']
        for v in values:
            print(name, v.encode('latin-1').hex() or '-')
    print('--')
)PY";

std::string hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& h) {
    std::string out;
    if (h == "-") return out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// A generated card: its text, with values of N, TEL, NOTE and EMAIL.
std::string MakeCard(std::mt19937& random) {
    static const char* const names[] = {"N", "TEL", "NOTE", "EMAIL", "X-OTHER", "tel", "Tel", "note"};
    static const char* const params[] = {"", "", ";TYPE=HOME", ";TYPE=CELL,VOICE", ";X-A=b"};
    static const char value_chars[] = "abcXYZ0123456789 .:;+-=@";
    std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:x\r\n";
    const int lines = 1 + static_cast<int>(random() % 14);
    for (int l = 0; l < lines; ++l) {
        std::string line;
        if (random() % 4 == 0) line += "item" + std::to_string(random() % 9) + ".";
        line += names[random() % (sizeof names / sizeof names[0])];
        line += params[random() % (sizeof params / sizeof params[0])];
        line += ':';
        std::string value;
        const int n = random() % 5 == 0 ? 0 : 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i) value += value_chars[random() % (sizeof value_chars - 1)];
        if (!value.empty()) {
            value.front() = 'v';
            value.back() = 'w';
        }
        // Folds anywhere in the value, also right after the colon.
        std::string folded;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (random() % 9 == 0) folded += "\r\n ";
            folded += value[i];
        }
        card += line + folded + "\r\n";
    }
    return card + "END:VCARD\r\n";
}

TEST(VersitParseOracle, SlotsHoldWhatVobjectReads) {
    os_mem_ready_once();
    versit_template_free_all();
    const int slot = versit_template_new("VCARD", 0, 1);
    ASSERT_EQ(slot, 1);
    struct Slot {
        const char* name;
        int k;  // the k-th non-empty line of the name
        std::uint16_t index;
    };
    std::vector<Slot> slots = {{"N", 0}, {"TEL", 0}, {"TEL", 1}, {"TEL", 2}, {"TEL", 3}, {"TEL", 4},
                               {"NOTE", 0}, {"NOTE", 1}, {"EMAIL", 0}};
    for (Slot& s : slots) s.index = versit_property_add(slot, s.name, 200);

    std::mt19937 random(4782);
    std::vector<std::string> cards;
    for (int i = 0; i < 300; ++i) cards.push_back(MakeCard(random));

    char input[] = "/tmp/versit_parse_cards_XXXXXX";
    char script[] = "/tmp/versit_parse_oracle_XXXXXX";
    const int fi = mkstemp(input), fs = mkstemp(script);
    ASSERT_GE(fi, 0);
    ASSERT_GE(fs, 0);
    close(fi);
    close(fs);
    {
        std::ofstream in(input);
        for (const std::string& c : cards) in << hex(c) << '\n';
        std::ofstream(script) << ORACLE;
    }
    bool ok = false;
    const std::string out =
        command_output(std::string(R740_DEBIAN_PYTHON) + " " + script + " " + input + " N,TEL,NOTE,EMAIL", &ok);
    std::remove(input);
    std::remove(script);
    ASSERT_TRUE(ok) << out;

    std::istringstream lines(out);
    for (std::size_t c = 0; c < cards.size(); ++c) {
        std::map<std::string, std::vector<std::string>> expected;
        for (std::string line; std::getline(lines, line) && line != "--";) {
            std::istringstream fields(line);
            std::string name, value;
            fields >> name >> value;
            expected[name].push_back(unhex(value));
        }
        VersitBuffer buffer{};
        ASSERT_EQ(versit_buf_init(&buffer, VERSIT_BUF_STORE), 0);
        ASSERT_EQ(versit_buf_append(&buffer, reinterpret_cast<const std::uint8_t*>(cards[c].data()),
                                    static_cast<std::uint32_t>(cards[c].size())),
                  0);
        ASSERT_EQ(versit_parse(slot, &buffer, 0), VERSIT_PARSE_DONE) << cards[c];
        for (const Slot& s : slots) {
            const std::vector<std::string>& values = expected[s.name];
            std::uint8_t* raw = nullptr;
            char* params = nullptr;
            const std::uint16_t n = versit_property_raw(slot, s.index, &raw, &params);
            const std::string mine = n == VERSIT_NONE ? "<empty>" : std::string(reinterpret_cast<char*>(raw), n);
            const std::string theirs = s.k < static_cast<int>(values.size()) ? values[s.k] : "<empty>";
            EXPECT_EQ(mine, theirs) << s.name << " #" << s.k << " of card " << c << ":\n" << cards[c];
        }
        versit_template_release(slot);
        versit_buf_free(&buffer);
    }
    versit_template_free_all();
}

}  // namespace
