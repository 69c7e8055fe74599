// The vCard format against other readers and writers: cards written by the
// phone read by python3-vobject (3.0) and by libical's versit reader
// libicalvcal (2.1) give the same fields; cards written by vobject and by
// libicalvcal, and names in Shift_JIS, ISO-2022-JP and UTF-7 made with
// Python's codecs, read into the expected entry. For the Japanese charsets
// the entry holds JIS X 0208 codes (as Python's iso2022_jp gives them), not
// Unicode. UTF-7 is read as ISO-8859-1 with only the euro sign's form
// "+IKw-" decoded, so its case uses ASCII and the euro sign.
#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libical/vcc.h>
#include <libical/vobject.h>
}

#include "os_mem_ready.h"
#include "vcard_format.h"
#include "vcard_test_support.h"

namespace vcard_oracle_test {

namespace {

using namespace vcard_test;
using Lines = std::vector<std::string>;

// The oracle script: "read" prints the fields of the vCards on stdin, one
// line each (tab-separated, line breaks as \n), in a fixed order of
// properties; "vobject-card" writes a card with vobject; "sjis", "iso2022jp"
// and "utf7" write a card whose N is the UTF-8 text on stdin in that
// charset, and "jis" prints the JIS X 0208 code of each character on stdin.
const char* const SCRIPT = R"PY(
import sys, vobject
mode = sys.argv[1]
data = sys.stdin.buffer.read()
def esc(s):
    return s.replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t')
if mode == 'read':
    for card in vobject.readComponents(data.decode('utf-8')):
        if hasattr(card, 'n'):
            n = card.n.value
            add = n.additional if isinstance(n.additional, str) else ' '.join(n.additional)
            print('\t'.join(['N', esc(n.family), esc(n.given), esc(add)]))
        for t in card.contents.get('tel', []):
            types = [p.upper() for p in t.singletonparams] + [v.upper() for v in t.params.get('TYPE', [])]
            print('\t'.join(['TEL', esc(t.value), ','.join(sorted(types))]))
        for k in ('email', 'note', 'url', 'label'):
            for x in card.contents.get(k, []):
                print('\t'.join([k.upper(), esc(x.value)]))
elif mode == 'vobject-card':
    c = vobject.vCard()
    c.add('n').value = vobject.vcard.Name(family='Doe', given='John', additional='Q')
    c.add('fn').value = 'John Q Doe'
    t = c.add('tel'); t.value = '+1 555 123'; t.type_param = ['CELL']
    t = c.add('tel'); t.value = '777'; t.params['TYPE'] = ['WORK', 'FAX']
    t = c.add('tel'); t.value = '(0)9 88,1'; t.params['TYPE'] = ['HOME', 'PREF']
    c.add('email').value = 'j@example.com'
    c.add('note').value = 'a note'
    c.add('url').value = 'http://example.com/'
    a = c.add('adr'); a.value = vobject.vcard.Address(street='Main St 1', city='Town', region='IL', code='12345')
    sys.stdout.write(c.serialize())
elif mode in ('sjis', 'iso2022jp', 'utf7'):
    name = data.decode('utf-8')
    codec, label = {'sjis': ('shift_jis', 'Shift_JIS'), 'iso2022jp': ('iso2022_jp', 'ISO-2022-JP'),
                    'utf7': ('utf_7', 'UTF-7')}[mode]
    sys.stdout.buffer.write(b'BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=' + label.encode() + b':' +
                            name.encode(codec) + b'\r\nTEL:1\r\nEND:VCARD\r\n')
elif mode == 'jis':
    out = []
    for ch in data.decode('utf-8'):
        b = ch.encode('iso2022_jp')
        out.append('%04X' % ((b[3] << 8) | b[4]) if b.startswith(b'\x1b$B') else '%04X' % ord(ch))
    print(' '.join(out))
)PY";

// Gives each test a temporary directory holding the script, and an entry that must own no blocks
// once cleared: the count of live blocks taken in SetUp has to be met again in TearDown.
class VcardOracle : public ::testing::Test {
protected:
    void SetUp() override {
        os_mem_ready_once();
        // Called before the count is taken, so whatever it may leave allocated belongs to the
        // starting level and is not reported as a leak.
        CardSlot();
        live_ = LiveBlocks();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/vcard_oracle_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before Python starts.
        std::ofstream(dir_ + "/oracle.py") << SCRIPT;
    }
    void TearDown() override {
        // Comes before the count: blocks the entry still holds from the test would otherwise look
        // like a leak.
        pb_entry_clear(&entry);
        EXPECT_EQ(LiveBlocks(), live_);
        // rmdir removes only an empty directory, so both files go first. A test that never called
        // Python has no "in", and that remove simply fails.
        std::remove((dir_ + "/oracle.py").c_str());
        std::remove((dir_ + "/in").c_str());
        rmdir(dir_.c_str());
    }

    // The script's output for `mode` with `input` on stdin.
    std::string Python(const std::string& mode, const std::string& input) {
        // popen gives a pipe in one direction only, used here for the output, so the input travels
        // through a file. Each call overwrites the one before.
        std::ofstream(dir_ + "/in", std::ios::binary) << input;
        const std::string cmd = std::string(R740_DEBIAN_PYTHON) + " " + dir_ + "/oracle.py " + mode + " < " + dir_ + "/in";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return {};
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // pclose waits for the script and returns its exit status. A Python exception therefore
        // fails the test here, while the partial output still goes back to the caller.
        EXPECT_EQ(pclose(p), 0) << mode << "\n" << input;
        return out;
    }

    std::string dir_;
    PbEntry entry{};
    std::uint32_t live_ = 0;
};

// The line break ending the text adds no empty element: "a\nb\n" gives two lines, and an empty
// text gives none, which a card without fields would print.
Lines Split(const std::string& text) {
    Lines out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Has to match esc() in the script, since the results are compared as text. Going through the
// characters once keeps an added backslash from being escaped again, and an escaped line break
// keeps each field on one line.
std::string Esc(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

std::string Join(const Lines& v, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
    return out;
}

// ---- libicalvcal's reader ----

std::string Decode(const std::string& bytes, const std::string& charset) {
    // Without a CHARSET parameter the bytes are taken as UTF-8 already.
    if (charset.empty() || charset == "UTF-8") return bytes;
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    // An unknown charset gives a marker instead of the raw bytes, so the comparison with the
    // expected text fails visibly.
    if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
    // A UTF-8 character takes at most four bytes, so this is enough for charsets that spend at
    // least one byte on a character.
    std::string out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* o = out.data();
    std::size_t out_left = out.size();
    iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    // iconv lowers out_left by what it writes. For 3 input bytes the buffer has 16; if 5 are
    // written, 11 are left and the text is cut to 5.
    out.resize(out.size() - out_left);
    return out;
}

// A property's value as bytes (libicalvcal keeps one byte per wide
// character; its line break is U+2028), and its parameters.
std::string ValueBytes(VObject* p) {
    std::string out;
    // Only wide and narrow strings are read; a property with another kind of value, or with none,
    // gives an empty string.
    if (vObjectValueType(p) == VCVT_USTRINGZ)
        for (const wchar_t* u = vObjectUStringZValue(p); *u; ++u)
            out.push_back(*u == 0x2028 ? '\n' : static_cast<char>(*u));
    else if (vObjectValueType(p) == VCVT_STRINGZ)
        out = vObjectStringZValue(p);
    return out;
}

// The fields of a 2.1 card as the script prints them for vobject.
Lines IcalvcalRead(const std::string& text) {
    // Properties are gathered by kind and joined at the end, because the card may hold them in
    // another order than the script's fixed one: N, TEL, EMAIL, NOTE, URL, LABEL.
    Lines n, tel, rest[4];
    const char* kinds[4] = {"EMAIL", "NOTE", "URL", "LABEL"};
    VObject* card = Parse_MIME(text.data(), text.size());
    // A line that no expected list contains, so a card the library refuses cannot pass as one
    // without fields.
    if (!card) return {"(no card)"};
    VObjectIterator it;
    initPropIterator(&it, card);
    while (moreIteration(&it)) {
        VObject* p = nextVObject(&it);
        const std::string name = vObjectName(p);
        // The values stay undecoded until the parameters have been walked, as CHARSET may come
        // after the parts it applies to.
        std::string charset, value = ValueBytes(p), family, given, additional;
        bool split = false;
        Lines params;
        VObjectIterator pi;
        initPropIterator(&pi, p);
        while (moreIteration(&pi)) {
            VObject* q = nextVObject(&pi);
            const std::string qn = vObjectName(q);
            if (qn == "CHARSET") charset = ValueBytes(q);
            // N's parts; a quoted-printable N keeps its whole value in F.
            else if (qn == "F") family = ValueBytes(q);
            else if (qn == "G") given = ValueBytes(q), split = true;
            else if (qn == "M") additional = ValueBytes(q), split = true;
            else if (qn != "ENCODING") params.push_back(qn);
        }
        // By now the charset is known, if the property names one.
        value = Decode(value, charset);
        if (name == "N" && split) {
            n.push_back("N\t" + Esc(Decode(family, charset)) + "\t" + Esc(Decode(given, charset)) + "\t" +
                        Esc(Decode(additional, charset)));
        } else if (name == "N") {
            // Decoding comes before the split: in Shift_JIS the second byte of a character can
            // equal a backslash, which would be taken for an escape.
            value = Decode(family, charset);
            // family;given;additional, backslash escapes undone
            Lines parts(1);
            // "Doe;John\;Q" gives "Doe" and "John;Q". A backslash at the very end has nothing to
            // escape and is kept as it is.
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (value[i] == '\\' && i + 1 < value.size()) parts.back() += value[++i];
                else if (value[i] == ';') parts.emplace_back();
                else parts.back() += value[i];
            }
            // Adds empty parts where the name has fewer than three, and drops a prefix or suffix
            // after the third, so the indexes below exist.
            parts.resize(3);
            n.push_back("N\t" + Esc(parts[0]) + "\t" + Esc(parts[1]) + "\t" + Esc(parts[2]));
        } else if (name == "TEL") {
            // Sorted like the types in the script, so the order of the parameters in the card does
            // not matter.
            std::sort(params.begin(), params.end());
            tel.push_back("TEL\t" + Esc(value) + "\t" + Join(params, ","));
        } else {
            for (int k = 0; k < 4; ++k)
                if (name == kinds[k]) rest[k].push_back(std::string(kinds[k]) + "\t" + Esc(value));
        }
    }
    // Releases the whole tree; the lines collected above are copies and stay valid.
    cleanVObject(card);
    Lines out = n;
    out.insert(out.end(), tel.begin(), tel.end());
    for (auto& r : rest) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// ---- Phone-written cards ----

struct Entry {
    std::string name;  // UTF-8
    // Each number with its type, a key of the table in TelTypes. The first number is the one
    // expected to carry PREF.
    std::vector<std::pair<std::string, int>> numbers;
    // Each text with its kind: 1 note, 2 e-mail, 3 URL, 4 label.
    std::vector<std::pair<std::string, int>> texts;
};

// The types a reader should report, sorted and joined: a first number of type 6 gives
// "PREF,VOICE,WORK". Types 3 and 5 share their words, as do 6 and 7 and also 1 and 10, so a mix-up
// within such a group goes unnoticed.
std::string TelTypes(int type, bool first) {
    static const std::map<int, Lines> words = {
        {1, {"VOICE"}}, {2, {"HOME", "VOICE"}}, {3, {"CELL", "VOICE"}}, {4, {"FAX"}}, {5, {"CELL", "VOICE"}},
        {6, {"WORK", "VOICE"}}, {7, {"WORK", "VOICE"}}, {8, {"PAGER"}}, {9, {"MODEM"}}, {10, {"VOICE"}}};
    Lines t;
    // Looked up only when present, since at() throws for a missing key; an unknown type has no
    // words of its own.
    if (words.count(type)) t = words.at(type);
    if (first) t.push_back("PREF");
    std::sort(t.begin(), t.end());
    return Join(t, ",");
}

// The fields the phone means to write for an entry.
Lines Expected(const Entry& e) {
    Lines out;
    // The first space divides the name: "John Ronald Smith" has the given name "John" and the
    // family name "Ronald Smith". Without a space the whole name is the given name.
    const std::size_t space = e.name.find(' ');
    const std::string given = e.name.substr(0, space);
    const std::string family = space == std::string::npos ? "" : e.name.substr(space + 1);
    out.push_back("N\t" + Esc(family) + "\t" + Esc(given) + "\t");
    for (std::size_t i = 0; i < e.numbers.size(); ++i)
        out.push_back("TEL\t" + e.numbers[i].first + "\t" + TelTypes(e.numbers[i].second, i == 0));
    // The order the readers use for their output, not that of the entry: a note listed before an
    // e-mail address is still expected after it.
    const std::pair<int, const char*> kinds[] = {{2, "EMAIL"}, {1, "NOTE"}, {3, "URL"}, {4, "LABEL"}};
    for (const auto& [kind, prop] : kinds)
        for (const auto& [text, k] : e.texts)
            if (k == kind) out.push_back(std::string(prop) + "\t" + Esc(text));
    return out;
}

// Builds an entry of its own, writes it as 3.0 or 2.1 depending on `v30`, and clears it before
// returning, since the fixture clears only its own entry and would count these blocks as leaked.
std::string PhoneCard(const Entry& e, int v30, int qp) {
    PbEntry pe{};
    std::vector<Number> numbers;
    // The length is that of the converted number, not of its UTF-8 bytes.
    for (const auto& [n, t] : e.numbers) numbers.push_back({U(n), t, static_cast<int>(U(n).size())});
    std::vector<Text> texts;
    for (const auto& [x, k] : e.texts) texts.push_back({U(x), k});
    Fill(&pe, U(e.name), numbers, texts);
    // Starts as a failure, so a result that is never set does not pass for success.
    int result = -1;
    const std::string text = Write(&pe, v30, qp, &result);
    EXPECT_EQ(result, 0);
    pb_entry_clear(&pe);
    return text;
}

// Read back by both libraries. Together the entries use each number type from 1 to 10 once and all
// four text kinds, so a new type needs both an entry here and its words in TelTypes.
const Entry kEntries[] = {
    {"John Doe",
     {{"+358401234", 3}, {"5551", 4}, {"777", 10}, {"888", 2}, {"999", 6}},
     {{"john@example.com", 2}, {"a note", 1}, {"http://example.com/~john", 3}, {"Main St 1\nSpringfield", 4}}},
    {"John Ronald Smith", {{"123p456", 8}}, {{"second note", 1}, {"x@example.com", 2}}},
    {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2",  // Cyrillic
     {{"+79001", 9}},
     {{"\xd0\x97\xd0\xb0\xd0\xbc\xd0\xb5\xd1\x82\xd0\xba\xd0\xb0", 1}}},
    {"\xd7\xa9\xd7\xa8\xd7\x94 \xd7\x9b\xd7\x94\xd7\x9f", {{"+97231", 7}}, {}},  // Hebrew
    {"J\xc3\xa9r\xc3\xb4me Dupont", {{"1", 1}, {"2", 5}}, {{"Caf\xc3\xa9 du coin", 4}}},
};

TEST_F(VcardOracle, PhoneCardsReadByVobjectAs30) {
    for (const Entry& e : kEntries) {
        const std::string text = PhoneCard(e, 1, 1);
        EXPECT_EQ(Split(Python("read", text)), Expected(e)) << text;
    }
}

TEST_F(VcardOracle, PhoneCardsReadByLibicalvcalAs21) {
    for (const Entry& e : kEntries) {
        const std::string text = PhoneCard(e, 0, 1);
        EXPECT_EQ(IcalvcalRead(text), Expected(e)) << text;
    }
}

TEST_F(VcardOracle, LineBreakWithoutQuotedPrintableReadByVobject) {
    // Expected puts the note before the label although the entry lists them the other way round.
    const Entry e{"A B", {}, {{"Main St 1\nTown", 4}, {"two\nlines", 1}}};
    const std::string text = PhoneCard(e, 1, 0);
    EXPECT_EQ(Split(Python("read", text)), Expected(e)) << text;
}

// ---- Cards from other writers ----

TEST_F(VcardOracle, VobjectCardReadIntoEntry) {
    const std::string text = Python("vobject-card", "");
    ASSERT_EQ(ReadCard(text, &entry), VERSIT_PARSE_DONE) << text;
    EXPECT_EQ(FromUcs2(entry.name), u"John Q Doe");
    // The number marked PREF comes first although the card adds it last. Brackets and spaces are
    // dropped and the comma becomes a pause: "(0)9 88,1" turns into "0988p1", 6 characters long.
    EXPECT_EQ(Numbers(entry),
              (std::vector<Number>{{u"0988p1", 2, 6}, {u"+1555123", 3, 8}, {u"777", 4, 3}}))
        << text;
    // The filled parts of the address become one label text, a line each, with no blank lines for
    // the empty parts.
    EXPECT_EQ(Texts(entry), (std::vector<Text>{{u"j@example.com", 2},
                                               {u"a note", 1},
                                               {u"http://example.com/", 3},
                                               {u"Main St 1\nTown\nIL\n12345", 4}}))
        << text;
}

TEST_F(VcardOracle, LibicalvcalCardReadIntoEntry) {
    VObject* c = newVObject("VCARD");
    addPropValue(c, "VERSION", "2.1");
    VObject* n = addProp(c, "N");
    addPropValue(n, "F", "Doe");
    addPropValue(n, "G", "John");
    // Differs from N on purpose of the check below: the entry must get "John Doe", so N is what
    // counts when both are present.
    addPropValue(c, "FN", "Johnny");
    // addPropValue returns the new property, and the types are then hung below it as properties
    // without a value.
    VObject* t = addPropValue(c, "TEL", "111");
    addProp(t, "HOME");
    t = addPropValue(c, "TEL", "+1 555 222");
    addProp(t, "CELL");
    addProp(t, "PREF");
    t = addPropValue(c, "TEL", "333");
    addProp(t, "PAGER");
    t = addPropValue(c, "EMAIL", "john@example.com");
    addProp(t, "INTERNET");
    addPropValue(c, "NOTE", "a note");
    addPropValue(c, "URL", "http://example.com/");
    addPropValue(c, "X-OTHER", "dropped");
    int len = 0;
    // Given no buffer, the library allocates the text itself, so it is copied and then released
    // with free.
    char* mem = writeMemVObject(nullptr, &len, c);
    ASSERT_NE(mem, nullptr);
    const std::string text(mem);
    std::free(mem);
    cleanVObject(c);

    ASSERT_EQ(ReadCard(text, &entry), VERSIT_PARSE_DONE) << text;
    EXPECT_EQ(FromUcs2(entry.name), u"John Doe");
    // PREF moves the second number to the front; the other two keep their order.
    EXPECT_EQ(Numbers(entry), (std::vector<Number>{{u"+1555222", 3, 8}, {u"111", 2, 3}, {u"333", 8, 3}})) << text;
    EXPECT_EQ(Texts(entry),
              (std::vector<Text>{{u"john@example.com", 2}, {u"a note", 1}, {u"http://example.com/", 3}}))
        << text;
}

// Turns the script's hex words into one character each: "3B33 0020" gives the codes 0x3B33 and
// 0x0020. The space in the name arrives as its ASCII code.
std::u16string JisCodes(const std::string& hex) {
    std::u16string out;
    std::istringstream in(hex);
    for (std::string h; in >> h;) out.push_back(static_cast<char16_t>(std::stoul(h, nullptr, 16)));
    return out;
}

TEST_F(VcardOracle, JapaneseAndUtf7NamesFromPythonCodecs) {
    // N is family;given: the entry's name is given, a space, family.
    const std::string family = "\xe5\xb1\xb1\xe7\x94\xb0";              // 山田
    const std::string given = "\xe5\xa4\xaa\xe9\x83\x8e\xe3\x82\xa2";   // 太郎ア
    // Asked for in the order of the entry's name, while the cards below are given family first.
    const std::u16string jis = JisCodes(Python("jis", given + " " + family));
    // Three characters, a space and two more; another count means the script's output cannot serve
    // as the reference.
    ASSERT_EQ(jis.size(), 6u);
    for (const char* mode : {"sjis", "iso2022jp"}) {
        const std::string text = Python(mode, family + ";" + given);
        ASSERT_EQ(ReadCard(text, &entry), VERSIT_PARSE_DONE) << mode;
        EXPECT_EQ(FromUcs2(entry.name), jis) << mode;
        // The entry is used again for the next charset and has to start empty; the last one read
        // is cleared by TearDown.
        pb_entry_clear(&entry);
    }
    const std::string text = Python("utf7", "Shop;Euro\xe2\x82\xac");
    ASSERT_EQ(ReadCard(text, &entry), VERSIT_PARSE_DONE) << text;
    EXPECT_EQ(FromUcs2(entry.name), u"Euro\u20ac Shop") << text;
}

}  // namespace

}  // namespace vcard_oracle_test
