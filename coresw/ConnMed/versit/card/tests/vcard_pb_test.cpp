// The vCard store's phonebook layer: contacts to phonebook fields and back
// (the five-text and five-number limits, names and texts cut at their byte
// limits, numbers cleaned), every phonebook request byte by byte, the reply
// readers' result classes and their refusal of malformed replies, and the
// short replies and the indication of resource 0x5D as a requester gets
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "pb_entry_data.h"
#include "vcard_format.h"
#include "vcard_pb.h"
#include "vcard_pb_fields.h"
#include "versit_test_text.h"

namespace vcard_pb_test {

namespace {

using versit_test::C;

using Bytes = std::vector<std::uint8_t>;

// Every case gives back the phone memory blocks it took (items, texts,
// sub-blocks, messages).
class VcardPb : public ::testing::Test {
protected:
    // The baseline is taken after the memory set-up call, so blocks that call itself takes are not
    // counted against the case.
    void SetUp() override {
        os_mem_ready_once();
        live_ = os_live_blocks_for_test().size();
    }
    // The check compares the number of live blocks with the baseline, so a case has to free its
    // messages, containers and entry lists before it ends, including those it got from the code
    // under test.
    void TearDown() override { EXPECT_EQ(os_live_blocks_for_test().size(), live_) << "phone memory blocks kept"; }
    std::size_t live_ = 0;
};

// Widens byte by byte with no UTF-8 decoding, so it suits ASCII literals. The cast through
// unsigned char keeps a byte of 0x80 or above from being sign-extended to 0xFFxx.
std::u16string U(const char* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

// Low byte first whatever the host order: 0x0102 becomes 02 01. The expected messages are put
// together with these helpers, so the tests fix the byte order on the wire.
Bytes Le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}
// Inner braces such as {1, 0} are lists of byte values, while Bytes(11, 0) with parentheses means
// eleven zero bytes. Mixing up the two forms changes the expected message without a compile error.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The length comes from the message itself, so a wrong length set by the builder shows up as
// missing or extra bytes. The message stays with the caller.
Bytes PayloadBytes(const std::uint8_t* payload) {
    return Bytes(payload, payload + CM_KMFMes_GetLength(payload));
}

// The bytes of a built message node (freed).
Bytes Built(kmf_msg_node* node) {
    EXPECT_NE(node, nullptr);
    // EXPECT_NE lets the function go on, so this return is what keeps a null node from being
    // built.
    if (!node) return {};
    std::uint8_t* payload = nullptr;
    EXPECT_EQ(kmf_msg_build(node, &payload), 1);
    // The payload is a block of its own, which is why the node can go before the bytes are read.
    // Whatever was appended to the node goes with it, so callers must not free those sub-blocks
    // again.
    kmf_msg_node_free(node);
    Bytes out = PayloadBytes(payload);
    CM_KMFMes_Free(payload);
    return out;
}

// A received message: payload bytes in a KMF message of their length.
std::uint8_t* Received(const Bytes& bytes) {
    // The block is exactly as long as the given bytes, with no header or count filled in, so a
    // case can hand the readers a message that the builder would not produce.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    return m;
}

// A reply message of `id` with the sub-blocks built by `fill`.
template <typename F>
std::uint8_t* Reply(std::uint8_t id, F fill) {
    kmf_msg_node* node = kmf_msg_node_new(id);
    // First byte of the message header, the same for every reply made here; the readers' results
    // in these cases turn on the id and the sub-blocks. The caller frees the returned payload with
    // CM_KMFMes_Free.
    node->header[0] = 6;
    fill(node);
    std::uint8_t* payload = nullptr;
    EXPECT_EQ(kmf_msg_build(node, &payload), 1);
    kmf_msg_node_free(node);
    return payload;
}

using vcard_test::AddError;
using vcard_test::NumberField;
using vcard_test::TextField;

// Layout the write reply reader is checked against: the 16-bit location at byte 6 and the 32-bit
// value at byte 8. The sub-block belongs to the message node once it is appended.
void AddLocation(kmf_msg_node* node, std::uint16_t location, std::uint32_t value) {
    kmf_sb_node* sb = kmf_sb_new(VCARD_PB_SB_LOCATION);
    std::uint8_t* b = kmf_sb_bytes(sb);
    b[4] = 1;
    std::memcpy(b + 6, &location, 2);
    std::memcpy(b + 8, &value, 4);
    b[12] = 5;
    kmf_sb_append(node, sb);
}



// For failure output alone: a unit outside ASCII prints as '?', so two different texts can look
// alike there although the comparison told them apart.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

struct Text {
    std::uint8_t kind;
    std::u16string text;
    // Memberwise comparison, which lets EXPECT_EQ compare whole vectors, order included.
    bool operator==(const Text&) const = default;
};
// GoogleTest finds this overload by the argument's namespace. The unary plus promotes the 8-bit
// kind to int, since an uint8_t would be streamed as a character.
void PrintTo(const Text& t, std::ostream* os) { *os << "{" << +t.kind << ", " << Narrow(t.text) << "}"; }
struct Number {
    std::uint8_t type;
    std::u16string number;
    bool operator==(const Number&) const = default;
};
void PrintTo(const Number& n, std::ostream* os) { *os << "{" << +n.type << ", " << Narrow(n.number) << "}"; }

// Copies the list in its linked order and checks on the way that the stored length equals the
// units before the terminator, so a cut text with a stale length fails here.
std::vector<Text> Texts(const PbEntry& e) {
    std::vector<Text> out;
    for (const PbTextItem* t = e.texts; t; t = t->next) {
        EXPECT_EQ(t->length, versit_test::Text(t->text).size());
        out.push_back({t->kind, versit_test::Text(t->text)});
    }
    return out;
}
std::vector<Number> Numbers(const PbEntry& e) {
    std::vector<Number> out;
    for (const PbNumberItem* n = e.numbers; n; n = n->next) out.push_back({n->type, versit_test::Text(n->number)});
    return out;
}

// The strict limit leaves room for the terminator, which is copied too: "Al" takes 2 * 2 + 2 = 6
// bytes. A failed ASSERT leaves this helper but not the calling case.
void SetName(PbEntry* e, const std::u16string& name) {
    ASSERT_LT(name.size(), PB_ENTRY_NAME_UNITS);
    std::memcpy(e->name, name.c_str(), 2 * name.size() + 2);
}

// One field sub-block as the mapping built it.
struct Field {
    std::uint8_t id;
    // Counted from 1 in container order, across names, texts and numbers together.
    std::uint8_t position;
    std::uint8_t bytes;      // the text's byte length field
    std::uint8_t type;       // numbers
    std::u16string text;     // up to the first zero within the byte length
    std::u16string raw;      // every unit within the byte length
};

// Decodes the raw bytes directly and not through vcard_to_pb_entry, so an error made alike in both
// mapping directions cannot hide.
std::vector<Field> Fields(kmf_sb_node* container) {
    std::vector<Field> out;
    for (kmf_sb_node* e = kmf_sb_seq_first(container); e; e = e->next) {
        const std::uint8_t* b = kmf_sb_bytes(e);
        Field f{b[0], b[4], 0, 0, {}, {}};
        // A number has its type and three spare bytes ahead of the text, so its text starts at
        // byte 10 and not 6. In both layouts the byte length sits just before the text.
        const unsigned at = b[0] == VCARD_PB_SB_NUMBER ? 10 : 6;
        f.bytes = b[at - 1];
        if (b[0] == VCARD_PB_SB_NUMBER) {
            f.type = b[5];
            EXPECT_EQ(b[6] | b[7] | b[8], 0) << "spare fields";
        }
        // Two limits: whole units within the claimed byte length, and nothing beyond the node's
        // table size. A byte length of 6 gives i = 0, 2, 4, which for "Al" is both letters and the
        // terminator.
        for (unsigned i = 0; i + 1 < f.bytes && at + i + 1 < kmf_sb_table_size(b[0]); i += 2) {
            char16_t c;
            std::memcpy(&c, b + at + i, 2);
            f.raw.push_back(c);
        }
        // A text that fills its field has no zero; find then returns npos and substr keeps the
        // whole of it.
        f.text = f.raw.substr(0, f.raw.find(u'\0'));
        out.push_back(f);
    }
    return out;
}

// ---- Mapping ----

TEST_F(VcardPb, NumberCleanKeepsTheDiallingCharacters) {
    // Digits, '+', '*', '#', 'p' and 'w' stay; spaces, dashes, brackets, commas, semicolons and
    // other letters go. In the second row the zero inside the brackets is kept, giving 0, 30, 12,
    // 34, 5 joined as 03012345.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"+44 20-7946 0958", "+442079460958"},
        {"(0)30 12,34;5", "03012345"},
        {"*31#p12w3", "*31#p12w3"},
        {"abc xyz", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::u16string s = U(c.in);
        // The cleaning works in place and does not change the string object's size, so the result
        // is read back up to its first zero.
        vcard_number_clean(reinterpret_cast<ucs2_char*>(s.data()));
        EXPECT_EQ(versit_test::Text(C(s)), U(c.out)) << c.in;
    }
    // Only the first 48 characters are looked at: 47, 48 and 49 digits.
    for (std::size_t n : {47u, 48u, 49u, 60u}) {
        std::u16string s(n, u'7');
        vcard_number_clean(reinterpret_cast<ucs2_char*>(s.data()));
        // 49 and 60 digits both come back as 48, so what lies behind the limit is cut off and not
        // left standing uncleaned.
        EXPECT_EQ(versit_test::Text(C(s)).size(), std::min<std::size_t>(n, 48)) << n;
    }
}

TEST_F(VcardPb, FieldsToEntryKeepFiveTextsInTheirOrder) {
    // Seven texts compete for five places, deliberately out of kind order: two e-mails, two notes,
    // two URLs and an address.
    kmf_sb_node* c = kmf_sb_seq_new();
    kmf_sb_seq_append(c, TextField(VCARD_PB_SB_NAME, u"Doe John", 1));
    kmf_sb_seq_append(c, TextField(VCARD_PB_SB_URL, u"http://a", 2));
    kmf_sb_seq_append(c, TextField(VCARD_PB_SB_ADDRESS, u"Main St 1", 3));
    kmf_sb_seq_append(c, TextField(VCARD_PB_SB_NOTE, u"note 1", 4));
    kmf_sb_seq_append(c, TextField(VCARD_PB_SB_EMAIL, u"a@x", 5));
    kmf_sb_seq_append(c, TextField(VCARD_PB_SB_URL, u"http://b", 6));
    kmf_sb_seq_append(c, TextField(VCARD_PB_SB_NOTE, u"note 2", 7));
    kmf_sb_seq_append(c, TextField(VCARD_PB_SB_EMAIL, u"b@x", 8));
    kmf_sb_node* group = kmf_sb_new(VCARD_PB_SB_CALLER_GROUP);
    kmf_sb_bytes(group)[5] = 3;
    kmf_sb_seq_append(c, group);

    PbEntry e;
    std::memset(&e, 0xA5, sizeof e);  // zeroed by the mapping
    // The filler would leave wild pointers in the list heads, so these two start as null.
    e.texts = nullptr;
    e.numbers = nullptr;
    // The result is the caller group, 3 from byte 5 of its field; a container without that field
    // gives 0, as the numbers case below shows.
    EXPECT_EQ(vcard_to_pb_entry(&e, c), 3);
    EXPECT_EQ(versit_test::Text(e.name), u"Doe John");
    EXPECT_EQ(e.caller_group, 3);
    // The five-text limit applies after sorting by kind, not by arrival: e-mails first, then
    // notes, then URLs, arrival order kept within a kind. The address arrived third and is still
    // dropped, as is the second URL.
    EXPECT_EQ(Texts(e), (std::vector<Text>{{PB_TEXT_EMAIL, u"a@x"},
                                           {PB_TEXT_EMAIL, u"b@x"},
                                           {PB_TEXT_NOTE, u"note 1"},
                                           {PB_TEXT_NOTE, u"note 2"},
                                           {PB_TEXT_URL, u"http://a"}}));
    EXPECT_EQ(e.numbers, nullptr);
    pb_entry_clear(&e);
    // The mapping leaves the container with the caller, so the entry and the container are freed
    // separately.
    kmf_sb_seq_free(c);
}

TEST_F(VcardPb, FieldsToEntryTakeFiveNumbersWithTheirTypes) {
    // Counts on both sides of the limit of five.
    for (int count : {4, 5, 6, 7}) {
        kmf_sb_node* c = kmf_sb_seq_new();
        std::vector<Number> want;
        for (int i = 0; i < count; ++i) {
            const std::u16string n = u"+35840" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            kmf_sb_seq_append(c, NumberField(n, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1)));
            // The first five are kept in arrival order: with seven fields the numbers ending in 0
            // to 4 stay and those ending in 5 and 6 are dropped.
            if (i < 5) want.push_back({static_cast<std::uint8_t>(i + 1), n});
        }
        PbEntry e{};
        EXPECT_EQ(vcard_to_pb_entry(&e, c), 0);
        EXPECT_EQ(Numbers(e), want) << count;
        EXPECT_EQ(e.name[0], 0);
        pb_entry_clear(&e);
        kmf_sb_seq_free(c);
    }
}

// Received fields whose length bytes claim more than the node holds, and
// texts that fill the node without a terminator: nothing past the node is
// read and every text stays inside its limit.
TEST_F(VcardPb, FieldsToEntryBoundedByTheNode) {
    kmf_sb_node* c = kmf_sb_seq_new();
    kmf_sb_node* name = kmf_sb_new(VCARD_PB_SB_NAME);
    std::uint8_t* b = kmf_sb_bytes(name);
    // Claims 254 bytes, that is 127 units, far more than the name field can hold.
    b[5] = 0xFE;
    // Writes the low byte of each unit up to the node's end, leaving no zero unit to stop a reader
    // that looks for a terminator.
    for (unsigned i = 6; i + 1 < kmf_sb_table_size(VCARD_PB_SB_NAME); i += 2) b[i] = 'N';
    kmf_sb_seq_append(c, name);
    kmf_sb_node* note = kmf_sb_new(VCARD_PB_SB_NOTE);
    b = kmf_sb_bytes(note);
    b[5] = 0xFE;
    for (unsigned i = 6; i + 1 < kmf_sb_table_size(VCARD_PB_SB_NOTE); i += 2) b[i] = 'T';
    kmf_sb_seq_append(c, note);
    kmf_sb_node* number = kmf_sb_new(VCARD_PB_SB_NUMBER);
    b = kmf_sb_bytes(number);
    b[9] = 0xFE;
    for (unsigned i = 10; i + 1 < kmf_sb_table_size(VCARD_PB_SB_NUMBER); i += 2) b[i] = '5';
    kmf_sb_seq_append(c, number);

    PbEntry e{};
    vcard_to_pb_entry(&e, c);
    // Upper bounds for the name and the text, while the number below is checked exactly, because
    // cleaning cuts it at 48 digits.
    EXPECT_LE(versit_test::Text(e.name).size(), 51u);
    ASSERT_NE(e.texts, nullptr);
    EXPECT_LE(e.texts->length, 61u);
    ASSERT_NE(e.numbers, nullptr);
    EXPECT_EQ(versit_test::Text(e.numbers->number), std::u16string(48, u'5'));
    pb_entry_clear(&e);
    kmf_sb_seq_free(c);
}

TEST_F(VcardPb, EntryToFieldsCutsTheNameAtHundredBytes) {
    // The byte length counts the terminator while it fits: 49 letters need 2 * 49 + 2 = 100. With
    // 50 letters the text alone fills the 100 bytes and goes without a terminator, and from 51 on
    // the rest is cut.
    const struct {
        std::size_t length;
        std::uint8_t bytes;
        std::size_t sent;
    } cases[] = {{1, 4, 1}, {48, 98, 48}, {49, 100, 49}, {50, 100, 50}, {51, 100, 50}, {60, 100, 50}};
    for (const auto& c : cases) {
        PbEntry e{};
        std::u16string name;
        // Running letters instead of one repeated letter, so a shifted copy would not compare
        // equal.
        for (std::size_t i = 0; i < c.length; ++i) name.push_back(static_cast<char16_t>(u'A' + i % 26));
        SetName(&e, name);
        kmf_sb_node* seq = vcard_from_pb_entry(&e, 0, 5, 0xFFFF, 0);
        ASSERT_NE(seq, nullptr);
        const std::vector<Field> f = Fields(seq);
        ASSERT_EQ(f.size(), 1u) << c.length;
        EXPECT_EQ(f[0].id, VCARD_PB_SB_NAME);
        EXPECT_EQ(f[0].position, 1);
        EXPECT_EQ(f[0].bytes, c.bytes) << c.length;
        EXPECT_EQ(f[0].text, name.substr(0, c.sent)) << c.length;
        // The cut is made in the field and not in the entry, so a 60-letter name is still whole
        // afterwards.
        EXPECT_EQ(versit_test::Text(e.name), name) << "the name stays";
        kmf_sb_seq_free(seq);
    }
    // No name, no name field.
    PbEntry e{};
    // An empty entry still gives a container, just one without fields; null is not the answer for
    // "nothing to send".
    kmf_sb_node* seq = vcard_from_pb_entry(&e, 0, 5, 0xFFFF, 0);
    ASSERT_NE(seq, nullptr);
    EXPECT_TRUE(Fields(seq).empty());
    kmf_sb_seq_free(seq);
}

TEST_F(VcardPb, EntryToFieldsTextsAndNumbers) {
    PbEntry e{};
    SetName(&e, u"Smith");
    const std::u16string long_note(61, u'n');
    const std::u16string note59(59, u'm');
    // One unit more than a text field carries: 61 units are cut to 60, which is 120 bytes.
    ASSERT_EQ(pb_entry_text_add(C(long_note), 61, PB_TEXT_NOTE, &e.texts), 0);
    ASSERT_EQ(pb_entry_text_add(C(u"a@x"), 3, PB_TEXT_EMAIL, &e.texts), 0);
    ASSERT_EQ(pb_entry_text_add(C(u"odd"), 3, 9, &e.texts), 0);  // dropped, counts toward five
    ASSERT_EQ(pb_entry_text_add(C(u"http://u"), 8, PB_TEXT_URL, &e.texts), 0);
    ASSERT_EQ(pb_entry_text_add(C(note59), 59, PB_TEXT_ADDRESS, &e.texts), 0);
    // The five places are already used up, one of them by the dropped kind 9, so this text is not
    // sent and four text fields remain.
    ASSERT_EQ(pb_entry_text_add(C(u"sixth"), 5, PB_TEXT_NOTE, &e.texts), 0);
    // Seven numbers, the first written with spaces and dashes.
    const char* numbers[] = {"+44 20-7946 0958", "1", "22", "333", "4444", "55555", "666666"};
    for (std::uint8_t i = 0; i < 7; ++i) {
        const std::u16string n = U(numbers[i]);
        ASSERT_EQ(pb_entry_number_append(C(n), static_cast<std::uint8_t>(i + 1), &e.numbers,
                                         static_cast<std::uint8_t>(n.size())),
                  0);
    }
    // The first number as stored with its spaces and dashes (a list item
    // made by hand, as the viewer's cards give them).
    const std::u16string raw = U(numbers[0]);
    // The stored length counts the number as written, 16 units with spaces and dashes. The text is
    // then overwritten with exactly that many units and a terminator.
    ASSERT_EQ(e.numbers->length, raw.size());
    std::memcpy(e.numbers->number, raw.c_str(), 2 * raw.size() + 2);
    // Read before the mapping runs, because that call empties both lists and the item is gone
    // afterwards.
    const std::uint16_t first_length = e.numbers->length;

    kmf_sb_node* seq = vcard_from_pb_entry(&e, 0x02, 0x05, 0x1234, 0xA1B2C3D4);
    ASSERT_NE(seq, nullptr);
    // vcard_from_pb_entry takes the text and number lists from the entry, so the case needs no
    // pb_entry_clear. The container it returns is the caller's to free.
    EXPECT_EQ(e.texts, nullptr);
    EXPECT_EQ(e.numbers, nullptr);
    const std::uint8_t* c = kmf_sb_bytes(seq);
    // The four arguments fill container bytes 4 to 11 in the order they are passed, the 16-bit and
    // 32-bit ones low byte first.
    EXPECT_EQ(Bytes(c + 4, c + 12), Cat({{0x02, 0x05}, Le16(0x1234), Le32(0xA1B2C3D4)}));
    // Byte 15 of the container holds the number of fields that follow it.
    EXPECT_EQ(c[15], 10) << "name, four texts, five numbers";

    const std::vector<Field> f = Fields(seq);
    ASSERT_EQ(f.size(), 10u);
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].position, i + 1) << i;
    EXPECT_EQ(f[0].id, VCARD_PB_SB_NAME);
    EXPECT_EQ(f[1].id, VCARD_PB_SB_NOTE);
    EXPECT_EQ(f[1].bytes, 120);
    EXPECT_EQ(f[1].text, long_note.substr(0, 60));
    EXPECT_EQ(f[2].id, VCARD_PB_SB_EMAIL);
    EXPECT_EQ(f[2].bytes, 8);
    EXPECT_EQ(f[2].text, u"a@x");
    EXPECT_EQ(f[3].id, VCARD_PB_SB_URL);
    EXPECT_EQ(f[4].id, VCARD_PB_SB_ADDRESS);
    // 59 units and the terminator also make 120 bytes, so this length alone does not tell whether
    // a text was cut.
    EXPECT_EQ(f[4].bytes, 120);
    EXPECT_EQ(f[4].text, note59);
    // The number: its digits only, the byte length of the number as stored,
    // the rest of that length zero.
    EXPECT_EQ(f[5].id, VCARD_PB_SB_NUMBER);
    EXPECT_EQ(f[5].type, 1);
    EXPECT_EQ(f[5].text, u"+442079460958");
    // 2 * 16 + 2 = 34 bytes, or 17 units, although cleaning leaves 13 characters. The four units
    // behind them must be zero, or remains of the uncleaned number would be sent.
    EXPECT_EQ(f[5].bytes, 2 * first_length + 2);
    EXPECT_EQ(f[5].raw.substr(13), std::u16string(f[5].raw.size() - 13, u'\0'));
    for (std::size_t i = 6; i < 10; ++i) {
        EXPECT_EQ(f[i].id, VCARD_PB_SB_NUMBER);
        // Field 6 carries type 2 and numbers[1], field 9 carries type 5 and numbers[4]; the sixth
        // and seventh numbers are left out.
        EXPECT_EQ(f[i].type, i - 4);
        EXPECT_EQ(f[i].text, U(numbers[i - 5]));
    }
    kmf_sb_seq_free(seq);
}

TEST_F(VcardPb, EntryThroughFieldsAndBack) {
    PbEntry e{};
    SetName(&e, u"Doe;John");
    // The e-mail goes in before the note because the way back sorts texts by kind; the other way
    // round, the lists would return in a different order and not compare equal.
    ASSERT_EQ(pb_entry_text_add(C(u"j@d.org"), 7, PB_TEXT_EMAIL, &e.texts), 0);
    ASSERT_EQ(pb_entry_text_add(C(u"Memo"), 4, PB_TEXT_NOTE, &e.texts), 0);
    ASSERT_EQ(pb_entry_number_append(C(u"+3584012"), PB_NUM_CELL, &e.numbers, 8), 0);
    ASSERT_EQ(pb_entry_number_append(C(u"0912p3"), PB_NUM_WORK, &e.numbers, 6), 0);
    // Snapshots, needed because the mapping below empties the entry's lists.
    const std::vector<Text> texts = Texts(e);
    const std::vector<Number> numbers = Numbers(e);
    kmf_sb_node* seq = vcard_from_pb_entry(&e, 0, 5, 7, 0);
    ASSERT_NE(seq, nullptr);
    PbEntry back{};
    vcard_to_pb_entry(&back, seq);
    EXPECT_EQ(versit_test::Text(back.name), u"Doe;John");
    EXPECT_EQ(Texts(back), texts);
    EXPECT_EQ(Numbers(back), numbers);
    pb_entry_clear(&back);
    kmf_sb_seq_free(seq);
}

// ---- Requests ----

TEST_F(VcardPb, RequestBytes) {
    // The 32-bit value comes before the 16-bit location here, the reverse of the argument order
    // and of the container's layout.
    EXPECT_EQ(Built(vcard_pb_read_req_new(0x02, 0x05, 0x0102, 0x11223344, 3, 1)),
              Cat({{6, 0x07, 3, 1, 0, 1, 0x02, 0x05}, Le32(0x11223344), Le16(0x0102), {0, 0}}));
    EXPECT_EQ(Built(vcard_pb_read_req_new(254, 8, 0, 0, 1, 1)),
              Cat({{6, 0x07, 1, 1, 0, 1, 254, 8}, Le32(0), Le16(0), {0, 0}}));
    // The sub-block's length of 16 counts its own id and length bytes: 2 + 2 + 2 + 2 + 4 + 4.
    EXPECT_EQ(Built(vcard_pb_erase_req_new(0x05, 0x06, 0x0203, 0x55667788)),
              Cat({{7, 0x0F, 0, 1}, {4, 0}, Le16(16), {1, 0x05}, Le16(0x0203), Le32(0x55667788), {0x06, 0, 0, 0}}));
    EXPECT_EQ(Built(vcard_pb_field_info_req_new(0x05)), (Bytes{7, 0x25, 0x05, 0}));
    EXPECT_EQ(Built(vcard_pb_mem_status_req_new(0x05)), (Bytes{9, 0x03, 0x05, 0x05, 0, 0, 0, 0}));

    PbEntry e{};
    SetName(&e, u"Al");
    ASSERT_EQ(pb_entry_number_append(C(u"12"), PB_NUM_HOME, &e.numbers, 2), 0);
    kmf_sb_node* seq = vcard_from_pb_entry(&e, 0, 5, 0xFFFF, 0);
    ASSERT_NE(seq, nullptr);
    // Length 12 is six bytes of field header and six of text; the second 6 is the text's byte
    // length with its terminator.
    const Bytes name_sb = Cat({{7, 0}, Le16(12), {1, 6}, Le16('A'), Le16('l'), Le16(0)});
    const Bytes number_sb = Cat({{11, 0}, Le16(16), {2, PB_NUM_HOME, 0, 0, 0, 6}, Le16('1'), Le16('2'), Le16(0)});
    // The container's own length stays 16 and does not cover its fields; its last byte, 2, counts
    // them, while the message header counts the container as one sub-block. The request takes over
    // seq, so it is freed along with the node and not here.
    EXPECT_EQ(Built(vcard_pb_write_req_new(seq)),
              Cat({{6, 0x0B, 0, 1}, {1, 0}, Le16(16), {0, 5}, Le16(0xFFFF), Le32(0), {0, 0, 0, 2}, name_sb,
                   number_sb}));
}

// ---- Replies ----

TEST_F(VcardPb, ReplyClasses) {
    struct Case {
        const char* what;
        // A plain function pointer gives the readers one signature; the lambdas below capture
        // nothing, so they convert to it. They pass null for the outputs, which the readers
        // accept.
        int (*read)(const std::uint8_t*);
        std::uint8_t id;
        int cause;  // -1: no error sub-block
        bool location;
        int result;
    };
    auto read = [](const std::uint8_t* m) { return srvvcf_pb_read_resp(m, nullptr, nullptr); };
    auto write = [](const std::uint8_t* m) { return srvvcf_pb_write_resp(m, nullptr, nullptr); };
    auto erase = [](const std::uint8_t* m) { return srvvcf_pb_erase_resp(m); };
    auto info = [](const std::uint8_t* m) { return srvvcf_pb_field_info_resp(m); };
    // The same cause falls into different classes depending on the reader: 52 gives 2 for a read
    // but 1 for a write or an erase, 47 gives 1 for a read but 3 for the others, and 64 gives 1
    // for a read but 2 for the others.
    const Case cases[] = {
        {"read ok", read, 0x08, -1, false, 0},
        {"read 52", read, 0x08, 52, false, 2},
        {"read 48", read, 0x08, 48, false, 2},
        {"read 51", read, 0x08, 51, false, 2},
        {"read 59", read, 0x08, 59, false, 2},
        {"read 64", read, 0x08, 64, false, 1},
        {"read 47", read, 0x08, 47, false, 1},
        {"write none", write, 0x0C, -1, false, 0},
        {"write location", write, 0x0C, -1, true, 0},
        {"write 47", write, 0x0C, 47, false, 3},
        {"write 48", write, 0x0C, 48, false, 2},
        {"write 51", write, 0x0C, 51, false, 2},
        {"write 59", write, 0x0C, 59, false, 2},
        {"write 64", write, 0x0C, 64, false, 2},
        {"write 52", write, 0x0C, 52, false, 1},
        {"erase none", erase, 0x10, -1, false, 0},
        {"erase location, no error", erase, 0x10, -1, true, 1},
        {"erase 47", erase, 0x10, 47, false, 3},
        {"erase 64", erase, 0x10, 64, false, 2},
        {"erase 52", erase, 0x10, 52, false, 1},
        {"field info ok", info, 0x26, -1, false, 0},
        {"field info error", info, 0x26, 0x26, false, 1},
    };
    for (const Case& c : cases) {
        std::uint8_t* m = Reply(c.id, [&](kmf_msg_node* n) {
            // The location goes in ahead of any error. For an erase reply, a sub-block that is not
            // an error already turns the result from 0 into 1.
            if (c.location) AddLocation(n, 3, 9);
            if (c.cause >= 0) AddError(n, static_cast<std::uint8_t>(c.cause));
        });
        EXPECT_EQ(c.read(m), c.result) << c.what;
        CM_KMFMes_Free(m);
    }
}

TEST_F(VcardPb, ReplyValues) {
    // Write: the location and value of the location sub-block.
    std::uint8_t* m = Reply(0x0C, [](kmf_msg_node* n) { AddLocation(n, 0x0042, 0xCAFE0001); });
    std::uint32_t value = 0;
    std::uint16_t location = 0;
    EXPECT_EQ(srvvcf_pb_write_resp(m, &value, &location), 0);
    EXPECT_EQ(value, 0xCAFE0001u);
    EXPECT_EQ(location, 0x0042);
    CM_KMFMes_Free(m);

    // Read: the entry, the container's value, its location.
    m = Reply(0x08, [](kmf_msg_node* n) {
        kmf_sb_node* c = kmf_sb_seq_new();
        std::uint8_t* b = kmf_sb_bytes(c);
        // Bytes 6 and 8 are the low bytes of the container's 16-bit location and 32-bit value, the
        // same places vcard_from_pb_entry fills.
        b[5] = 5;
        b[6] = 0x07;
        b[8] = 0x99;
        kmf_sb_seq_append(c, TextField(VCARD_PB_SB_NAME, u"Ann", 1));
        kmf_sb_seq_append(c, NumberField(u"555", PB_NUM_CELL, 2));
        kmf_sb_append(n, c);
    });
    PbEntry e{};
    value = 0;
    EXPECT_EQ(srvvcf_pb_read_resp(m, &e, &value), 0);
    EXPECT_EQ(value, 0x99u);
    EXPECT_EQ(versit_test::Text(e.name), u"Ann");
    EXPECT_EQ(Numbers(e), (std::vector<Number>{{PB_NUM_CELL, u"555"}}));
    // The result is the container's location, 7, and not the number of fields, which is 2 here.
    EXPECT_EQ(srvvcf_pb_count_get(m), 7);
    pb_entry_clear(&e);
    CM_KMFMes_Free(m);

    m = Reply(0x08, [](kmf_msg_node* n) { AddError(n, 59); });
    // 0xFFFF stands for "no value" when the reply carries an error.
    EXPECT_EQ(srvvcf_pb_count_get(m), 0xFFFF);
    CM_KMFMes_Free(m);

    // Memory status: capacity 500, 17 in use.
    m = Reply(0x04, [](kmf_msg_node* n) {
        kmf_sb_node* s = kmf_sb_new(VCARD_PB_SB_MEM_STATUS);
        // Different numbers, so a reader that took the capacity at byte 4 for the used count at
        // byte 6 would return 500.
        std::uint16_t capacity = 500, used = 17;
        std::memcpy(kmf_sb_bytes(s) + 4, &capacity, 2);
        std::memcpy(kmf_sb_bytes(s) + 6, &used, 2);
        kmf_sb_append(n, s);
    });
    EXPECT_EQ(srvvcf_pb_used_get(m), 17);
    CM_KMFMes_Free(m);
    m = Reply(0x04, [](kmf_msg_node* n) { AddError(n, 0x26); });
    EXPECT_EQ(srvvcf_pb_used_get(m), 0xFFFF);
    CM_KMFMes_Free(m);
}

// Malformed replies are refused: another message, a sub-block or container
// cut off by the message's end, a count claiming more sub-blocks than the
// message holds. The cut messages keep their bytes in the block behind the
// length, so a reader that ignored the end would find a whole reply.
TEST_F(VcardPb, MalformedRepliesRefused) {
    // A null message counts as a malformed reply and gives the same results as one.
    EXPECT_EQ(srvvcf_pb_read_resp(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(srvvcf_pb_used_get(nullptr), 0xFFFF);

    auto container = [](kmf_msg_node* n) {
        kmf_sb_node* c = kmf_sb_seq_new();
        kmf_sb_bytes(c)[6] = 4;
        kmf_sb_seq_append(c, TextField(VCARD_PB_SB_NAME, u"Ann", 1));
        kmf_sb_append(n, c);
    };
    // A whole read reply first.
    std::uint8_t* m = Reply(0x08, container);
    PbEntry e{};
    EXPECT_EQ(srvvcf_pb_read_resp(m, &e, nullptr), 0);
    EXPECT_EQ(srvvcf_pb_count_get(m), 4);
    pb_entry_clear(&e);
    const std::uint16_t whole = CM_KMFMes_GetLength(m);
    // Cut inside the name field, then inside the container's header.
    for (std::uint16_t cut : {static_cast<std::uint16_t>(whole - 4), std::uint16_t{12}}) {
        // Changes the stored length and leaves the bytes as they are. With a four-byte message
        // header and a 16-byte container header, a cut at 12 keeps half of the container header.
        CM_KMFMes_SetLength(m, cut);
        PbEntry cut_entry{};
        EXPECT_EQ(srvvcf_pb_read_resp(m, &cut_entry, nullptr), 1) << cut;
        // A refused reply must not leave a partly filled entry, even when the container header
        // itself was still whole.
        EXPECT_EQ(cut_entry.name[0], 0) << cut;
        EXPECT_EQ(srvvcf_pb_count_get(m), 0xFFFF) << cut;
        // Frees whatever a reader might have put into the entry before refusing, so a failure
        // above is not followed by a second one about kept blocks.
        pb_entry_clear(&cut_entry);
    }
    CM_KMFMes_Free(m);

    // A write reply read as an erase reply, an erase reply as a write reply.
    m = Reply(0x0C, [](kmf_msg_node*) {});
    // The id decides: the same empty reply under id 0x10 would be a successful erase.
    EXPECT_EQ(srvvcf_pb_erase_resp(m), 1);
    EXPECT_EQ(srvvcf_pb_write_resp(m, nullptr, nullptr), 0);
    CM_KMFMes_Free(m);

    // An erase reply whose count promises a sub-block that is not there.
    m = Received({7, 0x10, 0, 1});
    EXPECT_EQ(srvvcf_pb_erase_resp(m), 1);
    CM_KMFMes_Free(m);
    // A write reply whose error sub-block claims more bytes than follow.
    m = Received(Cat({{6, 0x0C, 0, 1, 15, 0}, Le16(64), {47, 0, 0, 0}}));
    std::uint32_t value = 0x1234;
    // The result is 1 and not 3, the class of cause 47: the sub-block claims 64 bytes where 8 are
    // present, so its cause is not used.
    EXPECT_EQ(srvvcf_pb_write_resp(m, &value, nullptr), 1);
    // A refused reply leaves the caller's output as it was.
    EXPECT_EQ(value, 0x1234u);
    CM_KMFMes_Free(m);
    // Shorter than its header.
    m = Received({9, 0x04, 5});
    // Three bytes are one short of the four-byte header, so even the fixed part is incomplete.
    EXPECT_EQ(srvvcf_pb_used_get(m), 0xFFFF);
    CM_KMFMes_Free(m);
}

// ---- Messages to the applications ----

struct Requester {
    // Stays the first member: the object is addressed both as a ConnLayer and, in ReqSend, as the
    // whole Requester, which needs both to start at the same address.
    ConnLayer cl;
    std::vector<Bytes> got;
    std::vector<OocWord> from;
    std::vector<OocWord> resource;
};

// Takes the place of the layer's send: the arguments are the sender, the resource and the message.
// The receiver owns the message, so it copies the bytes and then frees it; without that the block
// count at the end of the case would not match.
OocWord ReqSend(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* r = static_cast<Requester*>(o);
    auto* msg = ooc_as<std::uint8_t>(a3);
    r->got.push_back(PayloadBytes(msg));
    r->from.push_back(a1);
    r->resource.push_back(a2);
    CM_KMFMes_Free(msg);
    return 0;
}
// The zero entry ends the table.
const OocEvent kReqEvents[] = {{CL_SEND_WITH_RESOURCE, ReqSend}, {0, nullptr}};
const OocClass kReqClass = {&kReqClass, &ConnLayer_Class, kReqEvents, 0, sizeof(ConnLayer), "vcard pb requester"};

TEST_F(VcardPb, RepliesToTheRequester) {
    Requester r{};
    // The object lives on the stack and is not made through its class, so the class pointer is set
    // by hand before the first send.
    r.cl.cls = &kReqClass;
    // Its address merely serves as an identity to compare with what ReqSend recorded.
    int store = 0;  // the store's object as the sender
    srvvcf_msg02_reply(&store, &r, 0x21, 0);
    // This reply takes no transaction number from the caller; its first byte is a fixed 100, as
    // checked below.
    srvvcf_msg03_reply(&store, &r, 1);
    srvvcf_msg09_reply(&store, &r, 0x22);

    PbEntryData record{};
    record.tid = 0x23;
    record.byte3 = 1;
    record.sequence = kmf_sb_seq_new();
    kmf_sb_seq_append(record.sequence, TextField(VCARD_PB_SB_NAME, u"Bo", 1));
    srvvcf_msg07_reply(&store, &r, &record);
    // The 16-byte container header written out: 2 bytes id, 2 length, 11 zeros and the field count
    // 1, followed by the name field.
    const Bytes seq = Cat({{1, 0}, Le16(16), Bytes(11, 0), {1}, {7, 0}, Le16(12), {1, 6}, Le16('B'), Le16('o'),
                           Le16(0)});
    // Sending copies the sequence into the message, so the record still owns it and it is freed
    // here.
    kmf_sb_seq_free(record.sequence);

    ASSERT_EQ(r.got.size(), 4u);
    EXPECT_EQ(r.got[0], (Bytes{0x21, 0x02, 0, 0}));
    EXPECT_EQ(r.got[1], (Bytes{100, 0x03, 1, 0}));
    EXPECT_EQ(r.got[2], (Bytes{0x22, 0x09, 0, 0}));
    EXPECT_EQ(r.got[3], Cat({{0x23, 0x07, 0, 1}, seq}));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.from[i], ooc_ptr(&store));
        EXPECT_EQ(r.resource[i], 0x5Du);
    }
    // Without a requester nothing is sent (and nothing leaks).
    srvvcf_msg02_reply(&store, nullptr, 1, 0);
    EXPECT_EQ(r.got.size(), 4u);
}

TEST_F(VcardPb, IndicationBytes) {
    // Packing leaves this container with the caller, and it is freed at the end of the case.
    kmf_sb_node* c = kmf_sb_seq_new();
    kmf_sb_seq_append(c, TextField(VCARD_PB_SB_NAME, u"Bo", 1));
    std::uint8_t* m = vcard_pb_msg04_pack(c, 0x42);
    ASSERT_NE(m, nullptr);
    // Here the header is eight bytes long, with the given value in byte 3 and the count in byte 4,
    // so the container starts at byte 8 and not at byte 4 as in the replies.
    EXPECT_EQ(PayloadBytes(m), Cat({{1, 0x04, 0, 0x42, 1, 0, 0, 0}, {1, 0}, Le16(16), Bytes(11, 0), {1}, {7, 0},
                                    Le16(12), {1, 6}, Le16('B'), Le16('o'), Le16(0)}));
    PbEntryData back{};
    // Reading the packed message back checks that packer and unpacker agree on the longer header.
    // The unpacked sequence is a new one, freed by pb_entry_data_clear and separate from both the
    // message and c.
    ASSERT_EQ(pb_entry_data_unpack(m, &back), 1);
    EXPECT_EQ(back.byte3, 0x42);
    ASSERT_NE(back.sequence, nullptr);
    PbEntry e{};
    vcard_to_pb_entry(&e, back.sequence);
    EXPECT_EQ(versit_test::Text(e.name), u"Bo");
    pb_entry_data_clear(&back);
    CM_KMFMes_Free(m);
    kmf_sb_seq_free(c);
}

}  // namespace

}  // namespace vcard_pb_test
