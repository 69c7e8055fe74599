// The vCard format: the TEL parameter words, the address lines, the number
// filter, the entry lists, the IrMC information text, reading parsed cards
// into an entry (names, numbers with their order, texts by occurrence) and
// writing entries (names split, TEL words, texts, the minimal card and the
// free-space rule).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"
#include "os_mem_ready.h"
#include "vcard_format.h"
#include "vcard_test_support.h"
#include "versit_buf.h"
#include "versit_template.h"

namespace vcard_format_test {

namespace {

using namespace vcard_test;

// Each test runs between two counts of live memory blocks, so a block that a test or the codec
// leaves behind fails that test in TearDown. The fixture clears its own entry; buffers, strings
// and other entries that a test makes must be freed by the test itself.
class VcardFormat : public ::testing::Test {
protected:
    void SetUp() override {
        os_mem_ready_once();
        // Called before the count is taken, so whatever the card template allocates here belongs
        // to the baseline. Called later, it could show up as a leak of the test that happened to
        // use the template first.
        CardSlot();
        live_ = LiveBlocks();
    }
    // Every block the codec took is given back.
    void TearDown() override {
        // Must come before the count, because a test may end with numbers or texts still in the
        // entry.
        pb_entry_clear(&entry);
        EXPECT_EQ(LiveBlocks(), live_);
    }
    // Zeroed, so both list heads start as null and TearDown can clear an entry that the test did
    // not use.
    PbEntry entry{};
    std::uint32_t live_ = 0;
};

// ---- TEL parameters ----

struct TelCase {
    // Parameter text as it stands between the property name and the colon, normally with its
    // leading semicolon. Null stands for a TEL without parameters.
    const char* params;
    int type;
    int preferred;
};

TEST_F(VcardFormat, TelParametersGiveTypeAndPreferredFlag) {
    // The rows fix a precedence that does not depend on word order: FAX beats PAGER, PAGER beats
    // MODEM, MODEM beats CELL, and both CELL and HOME beat WORK. VOICE alone, unknown words and no
    // words give 10. TYPE itself uses up one of the three words: ";TYPE=WORK,FAX" is TYPE, WORK,
    // FAX and gives 4, while ";TYPE=WORK;TYPE=FAX" reaches FAX as its fourth word and stays at 6.
    const TelCase cases[] = {
        {nullptr, 10, 0},
        {";TYPE=CELL;PREF", 3, 1},
        {";WORK;FAX", 4, 0},
        {";VOICE", 10, 0},
        {";X-CUSTOM", 10, 0},
        {";HOME", 2, 0},
        {";HOME;VOICE", 2, 0},
        {";WORK;VOICE", 6, 0},
        {";HOME;WORK", 2, 0},
        {";CELL", 3, 0},
        {";MOBILE", 3, 0},
        {";gsm", 3, 0},
        {";Pager", 8, 0},
        {";MODEM", 9, 0},
        {";home;pref", 2, 1},
        {";WORK;CELL", 3, 0},
        {";CELL;MODEM", 9, 0},
        {";MODEM;PAGER", 8, 0},
        {";PAGER;FAX", 4, 0},
        {";FAX;CELL", 4, 0},
        {";TYPE=WORK,FAX", 4, 0},
        {"PREF", 10, 1},
        // At most three words: the fourth is not looked at.
        {";TYPE=WORK;TYPE=FAX", 6, 0},
        {";A;B;C;FAX", 10, 0},
        {";A;B;FAX", 4, 0},
        // Words longer than eight characters are cut into pieces of eight.
        {";ABCDEFGHFAX", 4, 0},
        {";ABCDEFGHIJKLMNOPFAX", 4, 0},
        {";ABCDEFGHIJKLMNOPQRSTUVWXFAX", 10, 0},
        {";CELLULAR", 10, 0},
        // "=" and "," separate words within the first 27 bytes only.
        {";AAAAAAAA;BBBBBBBB;FAX=X", 4, 0},
        {";AAAAAAAAAAAAAAAAAAAAAAAAAA=FAX", 10, 0},
    };
    for (const TelCase& c : cases) {
        // Neither 0 nor 1, so a parser that leaves the flag unwritten fails the check below.
        std::uint8_t preferred = 7;
        EXPECT_EQ(vcard_tel_type_parse(c.params, &preferred), c.type) << (c.params ? c.params : "(null)");
        EXPECT_EQ(preferred, c.preferred) << (c.params ? c.params : "(null)");
    }
}

// ---- Address lines ----

TEST_F(VcardFormat, AddressComponentsBecomeLinesAndEmptyOnesVanish) {
    // Empty components give no blank line, wherever they stand. An escaped semicolon does not
    // split, and its backslash stays in the result, since escapes are undone in a later step of
    // reading. In the fifth row the two backslashes escape each other, so the semicolon after them
    // does split.
    const std::pair<std::string, std::string> cases[] = {
        {";;Main St 1;Springfield;IL;12345", "Main St 1\nSpringfield\nIL\n12345"},
        {";;Main St 1;Springfield;IL;12345;", "Main St 1\nSpringfield\nIL\n12345"},
        {"Box 7;;Road;;;Town", "Box 7\nRoad\nTown"},
        {"A\\;B;C", "A\\;B\nC"},
        {"A\\\\;C", "A\\\\\nC"},
        {";;;;", ""},
        {"", ""},
        {"Only", "Only"},
    };
    for (const auto& [adr, lines] : cases) {
        ucs2_char* in = NewUcs2(U(adr));
        // The result is a block of its own that the caller frees. An address with nothing in it
        // still gives an empty string, not null; null comes back for null input.
        ucs2_char* out = vcard_adr_to_text(in);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Utf8(FromUcs2(out)), lines) << adr;
        os_block_dealloc(out);
        os_block_dealloc(in);
    }
    EXPECT_EQ(vcard_adr_to_text(nullptr), nullptr);
}

// ---- Number filter and lists ----

TEST_F(VcardFormat, NumberFilterKeepsDiallingCharactersAndPauses) {
    // A comma becomes the pause character p, while p and w pass unchanged. The limit of 48 counts
    // kept characters, not characters read: in the last row the spaces cost nothing, so 1 and 2
    // leave room for 46 of the 60 threes.
    const std::pair<std::string, std::string> cases[] = {
        {"123,456", "123p456"},
        {"+1 (555) 12-34 ext", "+15551234"},
        {"*#0w9p", "*#0w9p"},
        {"abc", ""},
        {std::string(48, '1'), std::string(48, '1')},
        {std::string(49, '2'), std::string(48, '2')},
        {" 1 2 " + std::string(60, '3'), "12" + std::string(46, '3')},
    };
    for (const auto& [number, kept] : cases) {
        ucs2_char* in = NewUcs2(U(number));
        ucs2_char* out = vcard_number_filter(in);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Utf8(FromUcs2(out)), kept) << number;
        os_block_dealloc(out);
        os_block_dealloc(in);
    }
    EXPECT_EQ(vcard_number_filter(nullptr), nullptr);
}

TEST_F(VcardFormat, ListsAppendPopAndClear) {
    ucs2_char* t = NewUcs2(u"Hello world");
    // The length argument cuts the source, so this item holds "Hello" from a longer string. New
    // items go to the end of the list.
    ASSERT_EQ(pb_entry_text_add(t, 5, PB_TEXT_NOTE, &entry.texts), 0);
    ASSERT_EQ(pb_entry_text_add(t, 11, PB_TEXT_URL, &entry.texts), 0);
    // Null text is refused with 1 and leaves the list as it was, which the two items compared
    // below confirm.
    EXPECT_EQ(pb_entry_text_add(nullptr, 3, PB_TEXT_URL, &entry.texts), 1);
    // Freed before the list is read, so the items must hold copies of the text.
    os_block_dealloc(t);
    EXPECT_EQ(Texts(entry), (std::vector<Text>{{u"Hello", 1}, {u"Hello world", 3}}));
    EXPECT_EQ(entry.texts->length, 5);

    ucs2_char* n = NewUcs2(u"0 12,3");
    // Six characters go in, but the filter drops the space and turns the comma into p, which
    // leaves the five of "012p3". The last argument is stored as the item's length.
    ASSERT_EQ(pb_entry_number_append(n, 6, &entry.numbers, 5), 0);
    PbNumberItem* item = pb_entry_number_new(n, 3, 12);
    os_block_dealloc(n);
    ASSERT_NE(item, nullptr);
    // A length above the kept number: the text is zero padded to it.
    EXPECT_EQ(FromUcs2(item->number), u"012p3");
    EXPECT_EQ(item->length, 12);
    // Index 12 is included: the block has room for the full stated length and a terminator after
    // it.
    for (int i = 5; i <= 12; ++i) EXPECT_EQ(item->number[i], 0) << i;
    // A single new item is not in a list yet. Linking it by hand puts it at the head, and from
    // here on the entry owns it.
    item->next = entry.numbers;
    entry.numbers = item;
    EXPECT_EQ(Numbers(entry), (std::vector<Number>{{u"012p3", 3, 12}, {u"012p3", 6, 5}}));

    // Pop takes the head, so the item linked last goes and the appended one stays. For the texts
    // it is the oldest item that goes.
    pb_entry_number_pop(&entry.numbers);
    pb_entry_text_pop(&entry.texts);
    EXPECT_EQ(Numbers(entry), (std::vector<Number>{{u"012p3", 6, 5}}));
    EXPECT_EQ(Texts(entry), (std::vector<Text>{{u"Hello world", 3}}));
    PbNumberItem* none = nullptr;
    // An empty list and a null list pointer are both accepted; the test just has to get past these
    // two calls.
    pb_entry_number_pop(&none);
    pb_entry_number_pop(nullptr);

    entry.name[0] = 'A';
    entry.caller_group = 4;
    // Clearing frees both lists and also resets the plain fields, so the entry can be filled again
    // at once.
    pb_entry_clear(&entry);
    EXPECT_EQ(entry.numbers, nullptr);
    EXPECT_EQ(entry.texts, nullptr);
    EXPECT_EQ(entry.name[0], 0);
    EXPECT_EQ(entry.caller_group, 0);
}

// ---- IrMC information ----

std::string IrmcText(int records) {
    // The tail shared by N, FN, NOTE and LABEL. It holds a folded line: the space after the line
    // break is part of the expected bytes.
    const std::string cs =
        ";ENCODING=QUOTED-PRINTABLE;CHARSET=ASCII;CHARSET=UTF-8;\r\n"
        " CHARSET=ISO-8859-1;CHARSET=ISO-8859-5;CHARSET=ISO-8859-8:=";
    return "IEL:0x04\r\nX-IRMC-FIELDS:\r\n<Begin>\r\nVERSION:2.1:3.0\r\n"
           "N" + cs + "50\r\n"
           "FN" + cs + "50\r\n"
           "X-TEL-FIELDS:5\r\n"
           "TEL;TYPE=WORK;VOICE:(5)=48\r\n"
           "TEL;TYPE=HOME;VOICE:(5)=48\r\n"
           "TEL;TYPE=CELL;VOICE:(5)=48\r\n"
           "TEL;TYPE=FAX:(5)=48\r\n"
           "TEL;TYPE=PAGER:(5)=48\r\n"
           "TEL;TYPE=MODEM:(5)=48\r\n"
           "TEL;TYPE=VOICE:(5)=48\r\n"
           "EMAIL:=60\r\n"
           "NOTE" + cs + "60\r\n"
           "URL:=60\r\n"
           "LABEL" + cs + "60\r\n"
           "<End>\r\n"
           "Total-Records:" + std::to_string(records) + "\r\n"
           "Maximum-Records:300\r\n";
}

TEST_F(VcardFormat, IrmcInformationTextExactlyAtTheStartOfTheBuffer) {
    VersitBuffer b{};
    ASSERT_EQ(versit_buf_init(&b, VERSIT_BUF_STORE), 0);
    // Puts bytes in front, to show that the write starts at offset 0 and sets the length afresh
    // instead of appending.
    versit_buf_append_str(&b, "old contents", 0);
    vcard_irmc_info_write(300, &b, 0);
    const std::string want = IrmcText(300);
    // The maximum counts the terminating zero and is exact for a three-digit record count. A
    // longer text or a count with more digits needs a larger maximum.
    EXPECT_EQ(want.size() + 1, VCARD_IRMC_INFO_MAX);
    ASSERT_EQ(b.length, want.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.length), want);

    // Keeping the length: only the bytes change.
    b.length = 20;
    // A last argument of 1 leaves the length field at the caller's 20, although the whole text is
    // written.
    vcard_irmc_info_write(7, &b, 1);
    EXPECT_EQ(b.length, 20);
    // Read up to the zero byte, so the terminator is tested too. The text for 7 is two bytes
    // shorter than the one for 300, and without a new terminator the old line end would still
    // follow it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data)), IrmcText(7));
    versit_buf_free(&b);

    // A block too small for the text is left alone.
    VersitBuffer small{};
    ASSERT_EQ(versit_buf_init(&small, 700), 0);
    vcard_irmc_info_write(1, &small, 0);
    EXPECT_EQ(small.length, 0);
    versit_buf_free(&small);
    vcard_irmc_info_write(1, nullptr, 0);
}

// ---- Template ----

TEST_F(VcardFormat, TemplateSlotsInTheirOrderWithTheirMaxima) {
    const int slot = CardSlot();
    VersitTemplate* t = versit_template_get(slot);
    ASSERT_NE(t, nullptr);
    std::vector<std::pair<std::string, int>> props;
    // Collects the slots in chain order, which is the order the index table refers to.
    for (VersitProperty* p = t->properties; p; p = p->next) props.emplace_back(p->name, p->maximum);
    // The text properties repeat as a group of five, not as five EMAILs followed by five NOTEs.
    // That makes 3 + 5 + 25 + 1 = 34 slots.
    std::vector<std::pair<std::string, int>> want = {{"BEGIN", 10}, {"N", 105}, {"FN", 50}};
    for (int k = 0; k < 5; ++k) want.emplace_back("TEL", 48);
    for (int k = 0; k < 5; ++k)
        for (const char* n : {"EMAIL", "NOTE", "ADR", "LABEL", "URL"}) want.emplace_back(n, 180);
    want.emplace_back("END", 10);
    EXPECT_EQ(props, want);
    ASSERT_EQ(props.size(), static_cast<std::size_t>(VCARD_SLOTS));
    // Each table entry names a slot of its property, occurrences in order.
    auto name_at = [&](int ix) { return props[vcard_prop_index[ix]].first; };
    EXPECT_EQ(name_at(VCARD_IX_BEGIN), "BEGIN");
    EXPECT_EQ(name_at(VCARD_IX_N), "N");
    EXPECT_EQ(name_at(VCARD_IX_FN), "FN");
    EXPECT_EQ(name_at(VCARD_IX_END), "END");
    // Each constant is the table index of a first occurrence; the other four occurrences follow at
    // the next indexes.
    const std::pair<int, const char*> groups[] = {{VCARD_IX_TEL, "TEL"},     {VCARD_IX_EMAIL, "EMAIL"},
                                                  {VCARD_IX_NOTE, "NOTE"},   {VCARD_IX_URL, "URL"},
                                                  {VCARD_IX_ADR, "ADR"},     {VCARD_IX_LABEL, "LABEL"}};
    for (const auto& [first, name] : groups)
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(name_at(first + k), name) << first + k;
            // There are exactly five slots of each name, so strictly rising positions leave one
            // possible mapping. EMAIL, for example, must be at slots 8, 13, 18, 23 and 28, counted
            // from 0.
            if (k > 0) EXPECT_LT(vcard_prop_index[first + k - 1], vcard_prop_index[first + k]);
        }
}

// ---- Reading ----

std::string Card(const std::string& body) { return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + body + "END:VCARD\r\n"; }

struct NameCase {
    // The lines between VERSION and END, each with its own line break.
    std::string body;
    std::string name;
};

TEST_F(VcardFormat, NameFromNOrFn) {
    // The name is built as given, middle, family; prefix and suffix are dropped, and N wins over
    // FN unless its parts are empty. The 50 characters include the semicolons: 48 f, a semicolon
    // and G just fit, with 49 f the G is lost, and 40 f with a semicolon leave room for 9 of the
    // 20 g.
    const NameCase cases[] = {
        {"N:Doe;John\r\n", "John Doe"},
        {"N:Smith;John;Ronald;Dr.;Jr.\r\n", "John Ronald Smith"},
        {"N:;John\r\n", "John"},
        {"N:Doe\r\n", "Doe"},
        {"N:;;Ronald\r\n", "Ronald"},
        {"N:O\\;Brien;Pat\r\n", "Pat O;Brien"},
        {"N:Back\\\\slash;A\r\n", "A Back\\slash"},
        {"FN:Jane Roe\r\n", "Jane Roe"},
        {"FN:Roe\\; Jane\r\n", "Roe; Jane"},
        {"N:Doe;John\r\nFN:Someone Else\r\n", "John Doe"},
        // N whose parts are all empty: the FN text.
        {"N:;;;;\r\nFN:Jane Roe\r\n", "Jane Roe"},
        // At most 50 characters of N are looked at and kept.
        {"N:" + std::string(48, 'f') + ";G\r\n", "G " + std::string(48, 'f')},
        {"N:" + std::string(49, 'f') + ";G\r\n", std::string(49, 'f')},
        {"N:;;" + std::string(48, 'a') + "\r\n", std::string(48, 'a')},
        {"N:" + std::string(50, 'f') + ";G\r\n", std::string(50, 'f')},
        {"N:" + std::string(40, 'f') + ";" + std::string(20, 'g') + "\r\n",
         std::string(9, 'g') + " " + std::string(40, 'f')},
        {"FN:" + std::string(60, 'x') + "\r\n", std::string(50, 'x')},
    };
    for (const NameCase& c : cases) {
        ASSERT_EQ(ReadCard(Card(c.body), &entry), VERSIT_PARSE_DONE) << c.body;
        EXPECT_EQ(Utf8(FromUcs2(entry.name)), c.name) << c.body;
        pb_entry_clear(&entry);
    }
}

TEST_F(VcardFormat, NumbersWithTypesAndThePreferredOneFirst) {
    ASSERT_EQ(ReadCard(Card("TEL;TYPE=CELL;PREF:+358 40 1\r\n"
                            "TEL;WORK;FAX:555\r\n"
                            "TEL:123,456\r\n"
                            "TEL;HOME:09-12 ab 3\r\n"),
                       &entry),
              VERSIT_PARSE_DONE);
    // The third value is the length after filtering: "+358 40 1" has nine characters but counts as
    // 7.
    EXPECT_EQ(Numbers(entry), (std::vector<Number>{{u"+358401", 3, 7},
                                                   {u"555", 4, 3},
                                                   {u"123p456", 10, 7},
                                                   {u"09123", 2, 5}}));
    pb_entry_clear(&entry);

    // A preferred second TEL comes first; six TELs keep five.
    ASSERT_EQ(ReadCard(Card("TEL;HOME:111\r\nTEL;CELL;PREF:222\r\nTEL:333\r\nTEL:444\r\nTEL:555\r\nTEL:666\r\n"),
                       &entry),
              VERSIT_PARSE_DONE);
    // The preferred number moves to the front and the others keep their card order. The sixth,
    // 666, has no slot left, as the template holds five TELs.
    EXPECT_EQ(Numbers(entry), (std::vector<Number>{{u"222", 3, 3},
                                                   {u"111", 2, 3},
                                                   {u"333", 10, 3},
                                                   {u"444", 10, 3},
                                                   {u"555", 10, 3}}));
    // Written back, it is the first TEL and the one with ;PREF.
    const std::string text = Write(&entry, 0, 1);
    EXPECT_NE(text.find("VERSION:2.1\r\nN:\r\nTEL;PREF;CELL;VOICE:222\r\nTEL;HOME;VOICE:111\r\n"), std::string::npos)
        << text;
}

TEST_F(VcardFormat, TextsInterleavedByOccurrenceWithLabelOrAddress) {
    ASSERT_EQ(ReadCard(Card("N:Doe;John\r\n"
                            "EMAIL;INTERNET:a@example.com\r\n"
                            "EMAIL:b@example.com\r\n"
                            "NOTE:first note\r\n"
                            "URL:http://example.com/\r\n"
                            "ADR;HOME:;;Main St 1;Springfield;IL;12345\r\n"
                            "ADR;WORK:;;Work Rd;Town\r\n"
                            "LABEL:Label two\r\n"
                            "PHOTO:xyz\r\n"
                            "X-FOO:bar\r\n"),
                       &entry),
              VERSIT_PARSE_DONE);
    // Reading goes round by round: the first EMAIL, NOTE, URL and address, then the second of
    // each. Within a round LABEL beats ADR, so the first LABEL hides the Main St address, and the
    // second round, which has no LABEL, takes the Work Rd one. PHOTO and X-FOO give nothing.
    EXPECT_EQ(Texts(entry), (std::vector<Text>{{u"a@example.com", 2},
                                               {u"first note", 1},
                                               {u"http://example.com/", 3},
                                               {u"Label two", 4},
                                               {u"b@example.com", 2},
                                               {u"Work Rd\nTown", 4}}));
    pb_entry_clear(&entry);

    // Four address lines from an ADR with empty PO box and extended address;
    // escapes undone.
    ASSERT_EQ(ReadCard(Card("ADR:;;Main St 1;Springfield;IL;12345\r\nADR:;;A\\;B;C\r\n"), &entry),
              VERSIT_PARSE_DONE);
    // The address is split into lines before its escapes are undone, so the escaped semicolon
    // stays inside the first line.
    EXPECT_EQ(Texts(entry), (std::vector<Text>{{u"Main St 1\nSpringfield\nIL\n12345", 4}, {u"A;B\nC", 4}}));
}

TEST_F(VcardFormat, CardInChunksReadsTheSame) {
    const std::string card = Card("N:Doe;John\r\nTEL;CELL:12345\r\nNOTE:a note\r\n");
    // The card is 78 bytes long, so even the largest chunk splits it. Chunks of one byte also cut
    // through names, values and line breaks.
    for (std::size_t chunk : {1u, 2u, 7u, 64u}) {
        ASSERT_EQ(ReadCard(card, &entry, chunk), VERSIT_PARSE_DONE) << chunk;
        EXPECT_EQ(FromUcs2(entry.name), u"John Doe");
        EXPECT_EQ(Numbers(entry), (std::vector<Number>{{u"12345", 3, 5}}));
        EXPECT_EQ(Texts(entry), (std::vector<Text>{{u"a note", 1}}));
        pb_entry_clear(&entry);
    }
}

// As a store reads a whole phonebook object: card after card appended, each
// parse run until it needs more, the last chunk without more data.
TEST_F(VcardFormat, CardsOneAfterTheOtherInOneBuffer) {
    const int slot = CardSlot();
    VersitBuffer b{};
    ASSERT_EQ(versit_buf_init(&b, VERSIT_BUF_STORE), 0);
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        const std::string card = Card("N:P" + std::to_string(i) + ";G\r\nTEL:1\r\n");
        ASSERT_EQ(versit_buf_append(&b, reinterpret_cast<const std::uint8_t*>(card.data()),
                                    static_cast<std::uint32_t>(card.size())), 0);
        // The last argument says that more data may follow; it turns 0 with the last card. The
        // loop ends on the first result other than DONE, which may come before the card just added
        // is complete.
        for (int r; (r = versit_parse(slot, &b, i < 29)) == VERSIT_PARSE_DONE;) {
            ASSERT_EQ(vcard_template_to_entry(slot, &entry), 0);
            names.push_back(Utf8(FromUcs2(entry.name)));
            pb_entry_clear(&entry);
            // The values are taken out first, then the slot is released, so that the next card
            // starts with an empty template.
            versit_template_release(slot);
        }
    }
    // The loop leaves without a release when a parse does not return DONE, so this call gives back
    // what such a parse may still hold.
    versit_template_release(slot);
    versit_buf_free(&b);
    ASSERT_EQ(names.size(), 30u);
    // Shows that no card was lost, doubled or reordered over the appends.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(names[static_cast<std::size_t>(i)], "G P" + std::to_string(i));
}

TEST_F(VcardFormat, ToEntryWithoutTemplateOrEntry) {
    EXPECT_EQ(vcard_template_to_entry(CardSlot(), nullptr), 1);
    // A slot number beyond the table gives the same error result as a missing entry.
    EXPECT_EQ(vcard_template_to_entry(VERSIT_TEMPLATE_SLOTS + 1, &entry), 1);
}

// ---- Writing ----

TEST_F(VcardFormat, MinimalCard) {
    const std::string min21 = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nTEL:\r\nEND:VCARD\r\n";
    const std::string min30 = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\r\nTEL:\r\nEND:VCARD\r\n";
    int r = -1;
    EXPECT_EQ(Write(nullptr, 0, 1, &r), min21);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Write(nullptr, 1, 1), min30);
    // An empty name without numbers, its texts consumed.
    Fill(&entry, u"", {}, {{u"a note", 1}});
    // With neither name nor number the note is not written, yet its item is freed as if it had
    // been.
    EXPECT_EQ(Write(&entry, 0, 1), min21);
    EXPECT_EQ(entry.texts, nullptr);
    // An empty name with a number is a card.
    Fill(&entry, u"", {{u"123", 10, 3}}, {});
    EXPECT_EQ(Write(&entry, 1, 1), "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\r\nTEL;PREF;VOICE:123\r\nEND:VCARD\r\n");
}

TEST_F(VcardFormat, NameSplitAtTheFirstSpace) {
    // What stands before the first space becomes the given name and goes after the semicolon; the
    // rest is the family name. Without a space the whole name is the family name. An empty part is
    // left out together with the semicolon. A name of spaces is not split: its three spaces go out
    // as =20, a plain space and =20.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"John Doe", "N:Doe;John"},
        {u"John Ronald Smith", "N:Ronald Smith;John"},
        {u"Madonna", "N:Madonna"},
        {u"Pat O;Brien", "N:O\\;Brien;Pat"},
        {u"A\\B C", "N:C;A\\\\B"},
        {u" Lead", "N:Lead"},
        {u"Trail ", "N:Trail"},
        {u"   ", "N;ENCODING=QUOTED-PRINTABLE:=20 =20"},
    };
    for (const auto& [name, line] : cases) {
        Fill(&entry, name, {}, {});
        const std::string text = Write(&entry, 0, 1);
        EXPECT_EQ(text, "BEGIN:VCARD\r\nVERSION:2.1\r\n" + line + "\r\nEND:VCARD\r\n") << Utf8(name);
        EXPECT_EQ(FromUcs2(entry.name), name);  // the name stays
    }
}

TEST_F(VcardFormat, FullCardAndListsConsumed) {
    // Six numbers and six texts, one more of each than gets written. Type 99 has no words and
    // gives a bare TEL; kind 9 has no property and gives no line.
    Fill(&entry, u"John Doe",
         {{u"+3584012", 3, 8}, {u"555", 4, 3}, {u"777", 10, 3}, {u"888", 2, 3}, {u"999", 99, 3}, {u"000", 6, 3}},
         {{u"a note", 1}, {U("j\xc3\xb6hn@example.com"), 2}, {u"http://example.com/", 3},
          {u"Main St 1\nTown", 4}, {u"skipped", 9}, {u"sixth", 1}});
    int r = -1;
    const std::string text = Write(&entry, 0, 1, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(text,
              "BEGIN:VCARD\r\nVERSION:2.1\r\n"
              "N:Doe;John\r\n"
              "TEL;PREF;CELL;VOICE:+3584012\r\n"
              "TEL;FAX:555\r\n"
              "TEL;VOICE:777\r\n"
              "TEL;HOME;VOICE:888\r\n"
              "TEL:999\r\n"
              "NOTE:a note\r\n"
              "EMAIL:j\xc3\xb6hn@example.com\r\n"
              "URL:http://example.com/\r\n"
              "LABEL;ENCODING=QUOTED-PRINTABLE:Main St 1=0ATown\r\n"
              "END:VCARD\r\n");
    // Writing uses up both lists, so a caller that still needs them must keep a copy. The name is
    // left in place.
    EXPECT_EQ(entry.numbers, nullptr);
    EXPECT_EQ(entry.texts, nullptr);
    EXPECT_EQ(FromUcs2(entry.name), u"John Doe");
}

TEST_F(VcardFormat, LineBreaksEscapedWithoutQuotedPrintable) {
    // CR LF, LF and CR each count as one break and become a single escape. Texts come out in list
    // order, here LABEL before NOTE.
    Fill(&entry, u"A", {}, {{u"one\r\ntwo\nthree\rfour", 4}, {u"n1\nn2", 1}});
    EXPECT_EQ(Write(&entry, 1, 0),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A\r\nLABEL:one\\ntwo\\nthree\\nfour\r\nNOTE:n1\\nn2\r\nEND:VCARD\r\n");
    Fill(&entry, u"A", {}, {{u"n1\nn2", 1}});
    EXPECT_EQ(Write(&entry, 1, 1),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A\r\nNOTE;ENCODING=QUOTED-PRINTABLE:n1=0An2\r\nEND:VCARD\r\n");
}

TEST_F(VcardFormat, TelWordsOfEveryType) {
    // FAX, PAGER and MODEM go without VOICE. Types 5 and 7 write the same words as 3 and 6, so a
    // card cannot carry the difference back. Types 0 and 11 lie outside the range and get no
    // words.
    const std::pair<int, std::string> cases[] = {
        {1, "VOICE"}, {2, "HOME;VOICE"}, {3, "CELL;VOICE"}, {4, "FAX"},   {5, "CELL;VOICE"}, {6, "WORK;VOICE"},
        {7, "WORK;VOICE"}, {8, "PAGER"}, {9, "MODEM"},     {10, "VOICE"}, {0, ""},           {11, ""},
    };
    for (const auto& [type, words] : cases) {
        // The type under test goes second, because the first number also gets PREF. The search
        // includes the line breaks on both sides, so a line with extra words does not match.
        Fill(&entry, u"A", {{u"1", 0, 1}, {u"2", type, 1}}, {});
        const std::string text = Write(&entry, 0, 0);
        const std::string line = "\r\nTEL" + (words.empty() ? "" : ";" + words) + ":2\r\n";
        EXPECT_NE(text.find(line), std::string::npos) << type << "\n" << text;
    }
}

TEST_F(VcardFormat, WritesOnlyWith1024BytesFree) {
    // 1536 bytes is the largest filler that still leaves enough room; one byte more gives 3. The
    // check looks at the free space, not at the size of the card, which would have fitted.
    for (const auto& [filler, result] : std::vector<std::pair<int, int>>{{1560, 3}, {1537, 3}, {1536, 0}, {0, 0}}) {
        VersitBuffer b{};
        ASSERT_EQ(versit_buf_init(&b, VERSIT_BUF_STORE), 0);
        const std::string fill(static_cast<std::size_t>(filler), 'x');
        if (filler) ASSERT_EQ(versit_buf_append_str(&b, fill.c_str(), 0), 0);
        Fill(&entry, u"John Doe", {{u"123", 3, 3}}, {{u"n", 1}});
        EXPECT_EQ(vcard_write(&b, 0, &entry, 1), result) << filler;
        // The card takes 82 bytes: 13 + 13 for BEGIN and VERSION, 12 for N, 25 for TEL, 8 for NOTE
        // and 11 for END. On refusal the buffer keeps its old length.
        EXPECT_EQ(b.length, result == 3 ? filler : filler + 82) << filler;
        // The lists are used up on refusal too, so a second attempt needs the entry filled again.
        EXPECT_EQ(entry.numbers, nullptr);
        EXPECT_EQ(entry.texts, nullptr);
        versit_buf_free(&b);
    }
    Fill(&entry, u"John Doe", {{u"123", 3, 3}}, {});
    // A missing buffer gives a different result from a full one, and the numbers are freed here as
    // well.
    EXPECT_EQ(vcard_write(nullptr, 0, &entry, 1), 1);
    EXPECT_EQ(entry.numbers, nullptr);
}

TEST_F(VcardFormat, WrittenCardsReadBack) {
    struct Case {
        std::u16string name;
        // Nonzero writes the card as version 3.0, otherwise as 2.1.
        int v30;
        // Nonzero allows quoted-printable; with 0, line breaks go out as escapes.
        int qp;
    };
    const Case cases[] = {
        {u"John Doe", 0, 1},
        {U("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2"), 0, 1},  // Иван Петров
        {U("\xd7\xa9\xd7\xa8\xd7\x94 \xd7\x9b\xd7\x94\xd7\x9f"), 1, 0},                                  // שרה כהן
        {U("J\xc3\xa9r\xc3\xb4me Dupont"), 1, 1},
        {u"Pat O;Brien", 0, 1},
    };
    for (const Case& c : cases) {
        Fill(&entry, c.name, {{u"123p456", 3, 7}, {u"+358 9 1", 6, 8}},
             {{u"note one", 1}, {u"x@example.com", 2}, {u"Main St 1\nTown", 4}});
        const std::string text = Write(&entry, c.v30, c.qp);
        // A second entry outside the fixture, so it needs its own clear below; TearDown does not
        // reach it.
        PbEntry back{};
        ASSERT_EQ(ReadCard(text, &back), VERSIT_PARSE_DONE) << text;
        EXPECT_EQ(FromUcs2(back.name), c.name) << text;
        // The number "+358 9 1" was filled in with length 8 and comes back filtered, with length
        // 6.
        EXPECT_EQ(Numbers(back), (std::vector<Number>{{u"123p456", 3, 7}, {u"+35891", 6, 6}})) << text;
        // Without quoted-printable the line break goes as an escape, which
        // reads as a space.
        const std::u16string address = c.qp ? u"Main St 1\nTown" : u"Main St 1 Town";
        // The order differs from the one filled in: reading takes EMAIL before NOTE, whatever
        // order the card has them in.
        EXPECT_EQ(Texts(back), (std::vector<Text>{{u"x@example.com", 2}, {u"note one", 1}, {address, 4}})) << text;
        pb_entry_clear(&back);
    }
}

}  // namespace

}  // namespace vcard_format_test
