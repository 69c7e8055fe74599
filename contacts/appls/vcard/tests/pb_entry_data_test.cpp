// The vCard codec: the bytes and sizes of every message id, round trips,
// the reading's limits at the payload's end, and freeing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "pb_entry_data.h"
#include "vcard_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A text field sub-block (name 7 or another text) with its text.
kmf_sb_node* Text(std::uint8_t id, const std::u16string& text) {
    // The text starts at offset 6, or 10 for id 11, and is copied with its terminator. TextOf uses
    // the same offsets.
    kmf_sb_node* sb = kmf_sb_new(id);
    std::uint8_t* b = kmf_sb_bytes(sb);
    const std::uint32_t at = id == 11 ? 10 : 6;
    b[4] = 1;
    std::memcpy(b + at, text.c_str(), (text.size() + 1) * 2);
    return sb;
}

// A sequence of a name and a further text: an 8-byte and a 12-byte element.
kmf_sb_node* Card(const std::u16string& name = u"A") {
    // The given name goes into field 8 while field 7 stays empty, so the tests read names back
    // with TextOf(seq, 8).
    kmf_sb_node* seq = kmf_sb_seq_new();
    kmf_sb_seq_append(seq, Text(7, u""));
    kmf_sb_seq_append(seq, Text(8, name));
    return seq;
}

// Measures a throwaway card, so the size expectations for longer names need no padding arithmetic
// of their own.
std::uint32_t CardSize(const std::u16string& name) {
    kmf_sb_node* seq = Card(name);
    const std::uint32_t n = kmf_sb_seq_size_get(seq);
    kmf_sb_seq_free(seq);
    return n;
}

// A missing element yields "?", which keeps it apart from an element with empty text.
std::u16string TextOf(kmf_sb_node* seq, std::uint8_t id) {
    kmf_sb_node* e = kmf_sb_seq_find(seq, id);
    if (!e) return u"?";
    const auto* t = reinterpret_cast<const char16_t*>(kmf_sb_bytes(e) + (id == 11 ? 10 : 6));
    return std::u16string(t);
}

// Takes the size from the message's length field, so a wrong length set by pack would show up in
// the byte comparisons.
Bytes BytesOf(const std::uint8_t* p) { return Bytes(p, p + CM_KMFMes_GetLength(p)); }

// A message holding `bytes`, its length field set to `length` (the block
// keeps all the bytes: only the length tells where the payload ends).
std::uint8_t* Message(const Bytes& bytes, std::size_t length) {
    // The length is set after the copy and may be smaller than the block. A read past the
    // payload's end would then find valid bytes and succeed, which the one-byte-short cases
    // detect.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(length));
    return m;
}

Bytes Pack(PbEntryData* r, std::uint8_t id) {
    // The size is compared after packing because pack stores the id that pb_entry_data_size
    // depends on. EXPECT_NE does not stop the helper, hence the separate null check.
    std::uint8_t* m = pb_entry_data_pack(id, r);
    EXPECT_NE(m, nullptr);
    if (!m) return {};
    Bytes b = BytesOf(m);
    EXPECT_EQ(b.size(), pb_entry_data_size(r));
    CM_KMFMes_Free(m);
    return b;
}

// The record a payload unpacks into (null when it did not unpack; the
// record was then empty).
PbEntryData* Unpack(const Bytes& bytes, std::size_t length) {
    // The message is freed before the record is looked at, so the record must hold copies and no
    // pointers into the payload.
    std::uint8_t* m = Message(bytes, length);
    PbEntryData* r = pb_entry_data_new();
    const int ok = pb_entry_data_unpack(m, r);
    CM_KMFMes_Free(m);
    if (!ok) {
        static const PbEntryData kZero{};
        EXPECT_EQ(std::memcmp(r, &kZero, sizeof *r), 0) << "a refused payload leaves the record empty";
        // Freeing also sets r to null, which is what the caller then gets as the sign of refusal.
        pb_entry_data_free(&r);
    }
    return r;
}
PbEntryData* Unpack(const Bytes& bytes) { return Unpack(bytes, bytes.size()); }

// Records of every id, as the applications fill them.
PbEntryData* SendWithBlock(const std::u16string& recipient = u"0401") {
    // The parts come from os_block_alloc because pb_entry_data_free returns them with
    // os_block_dealloc. The recipient size counts bytes with the terminator: "0401" gives (4 + 1)
    // * 2 = 10. It has to fit one byte, so a recipient can have at most 126 units.
    PbEntryData* r = pb_entry_data_new();
    r->tid = 3;
    r->id = PB_ENTRY_DATA_SEND;
    r->byte2 = PB_ENTRY_DATA_ADDRESS_SMS;
    r->byte3 = 2;
    r->sequence = Card();
    r->address = static_cast<PbEntryAddress*>(os_block_alloc(sizeof(PbEntryAddress)));
    std::memset(static_cast<void*>(r->address), 0, sizeof *r->address);
    // Twelve bytes are five characters and the terminator; the rest of the centre field keeps the
    // zeros from the memset.
    std::memcpy(r->address->centre, u"+4915", 12);
    r->address->recipientSize = static_cast<std::uint8_t>((recipient.size() + 1) * 2);
    r->address->recipient = static_cast<ucs2_char*>(os_block_alloc(r->address->recipientSize));
    std::memcpy(r->address->recipient, recipient.c_str(), r->address->recipientSize);
    return r;
}

PbEntryData* SendWithValue() {
    PbEntryData* r = pb_entry_data_new();
    r->id = PB_ENTRY_DATA_SEND;
    r->byte2 = PB_ENTRY_DATA_ADDRESS_VALUE;
    r->byte3 = 2;
    r->sequence = Card();
    r->value = static_cast<std::uint8_t*>(os_block_alloc(4));
    const std::uint8_t v[4] = {0x12, 0x34, 0x56, 0x78};
    std::memcpy(r->value, v, 4);
    return r;
}

// Byte 3 and extra[1] are non-zero, so a head byte lost by unpack would change the repacked bytes
// in the round trip. The part count is adjustable, but one sequence is attached whatever it says.
PbEntryData* Received(std::uint8_t parts = 1) {
    PbEntryData* r = pb_entry_data_new();
    r->tid = 1;
    r->id = PB_ENTRY_DATA_RECEIVED;
    r->byte3 = 0x33;
    r->extra[0] = parts;
    r->extra[1] = 0xA1;
    r->sequence = Card(u"Recv");
    return r;
}

PbEntryData* Vcard(const Bytes& data, std::uint8_t flag = 0x5A) {
    PbEntryData* r = pb_entry_data_new();
    r->tid = 9;
    r->id = PB_ENTRY_DATA_VCARD;
    // The setter stores the length in host order over byte2 and byte3; turning it big-endian is
    // left to pack.
    pb_entry_data_length_set(r, static_cast<std::uint16_t>(data.size()));
    r->extra[0] = flag;
    // Empty data leaves the pointer null, the same state unpack produces for a length of 0.
    if (!data.empty()) {
        r->data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size())));
        std::memcpy(r->data, data.data(), data.size());
    }
    return r;
}

PbEntryData* Parsed(const std::vector<std::u16string>& names) {
    PbEntryData* r = pb_entry_data_new();
    r->id = PB_ENTRY_DATA_PARSED;
    r->byte3 = static_cast<std::uint8_t>(names.size());
    // The tail points at the link to fill next, first r->sequence and then the next field of the
    // newest node, so the first card needs no special case.
    kmf_sb_node** tail = &r->sequence;
    for (const auto& n : names) {
        *tail = Card(n);
        tail = &(*tail)->next;
    }
    return r;
}

// The fixture shares no state; the tests build and free their own records.
class VcardCodec : public ::testing::Test {};

TEST_F(VcardCodec, HeadOnlyIdsAreFourBytesWithByteThreeZero) {
    // Id 40 is not a declared id and takes the default path, the bare head. The records still have
    // id 0 when passed to Pack, so the check after it shows that pack stored the id.
    for (const std::uint8_t id : {PB_ENTRY_DATA_SEND_ACCEPT, PB_ENTRY_DATA_SEND_RESULT, PB_ENTRY_DATA_RECEIVED_ANSWER,
                                  PB_ENTRY_DATA_CANCEL, PB_ENTRY_DATA_CANCELLED, std::uint8_t{40}}) {
        SCOPED_TRACE(int(id));
        PbEntryData* r = pb_entry_data_new();
        r->tid = 100;
        r->byte2 = 1;
        EXPECT_EQ(Pack(r, id), (Bytes{100, id, 1, 0}));
        EXPECT_EQ(r->id, id);
        pb_entry_data_free(&r);
    }
}

TEST_F(VcardCodec, SendMessageSizesAndBytes) {
    kmf_sb_node* seq = Card();
    // A 16-byte header, then 6 + 2 bytes for the empty text and 6 + 4 for "A", the latter padded
    // to 12.
    ASSERT_EQ(kmf_sb_seq_size_get(seq), 16u + 8u + 12u);
    kmf_sb_seq_free(seq);

    PbEntryData* plain = pb_entry_data_new();
    plain->byte3 = 1;
    plain->sequence = Card();
    // The 4-byte head and the 36-byte sequence; without an addressing part nothing is added.
    EXPECT_EQ(Pack(plain, PB_ENTRY_DATA_SEND).size(), 40u);
    pb_entry_data_free(&plain);

    PbEntryData* r = SendWithBlock(u"0401");
    const Bytes b = Pack(r, PB_ENTRY_DATA_SEND);
    // The block starts at 4 + 36 = 40 and its 20 centre units take 40 bytes, which puts the
    // recipient size at 80. After 3 reserved bytes the text begins at 84, with its fourth
    // character at 90. Finding the characters at even offsets presumes a little-endian host.
    ASSERT_EQ(b.size(), 96u);
    EXPECT_EQ((Bytes{b.begin(), b.begin() + 4}), (Bytes{3, 1, 1, 2}));
    EXPECT_EQ(b[4], 1);   // the sequence
    EXPECT_EQ(b[19], 2);  // its two elements
    EXPECT_EQ(b[40], '+');
    EXPECT_EQ(b[80], 10);  // the recipient size
    EXPECT_EQ(b[84], '0');
    EXPECT_EQ(b[90], '1');
    EXPECT_EQ((Bytes{b.begin() + 92, b.end()}), (Bytes{0, 0, 0, 0}));  // terminator, 2 pad bytes
    pb_entry_data_free(&r);

    PbEntryData* v = SendWithValue();
    const Bytes bv = Pack(v, PB_ENTRY_DATA_SEND);
    // The value follows at 40 and ends on a multiple of 4, so no padding shows here.
    ASSERT_EQ(bv.size(), 44u);
    EXPECT_EQ((Bytes{bv.begin() + 40, bv.end()}), (Bytes{0x12, 0x34, 0x56, 0x78}));
    pb_entry_data_free(&v);
}

TEST_F(VcardCodec, VcardDataLengthIsBigEndianAndPadded) {
    PbEntryData* r = Vcard({'B', 'E', 'G', 'I', 'N'});
    const Bytes b = Pack(r, PB_ENTRY_DATA_VCARD);
    // The head and data make 13 bytes, padded to 16.
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(b[2], 0x00);
    EXPECT_EQ(b[3], 0x05);
    EXPECT_EQ(b[4], 0x5A);
    EXPECT_EQ((Bytes{b.begin() + 8, b.begin() + 13}), (Bytes{'B', 'E', 'G', 'I', 'N'}));
    pb_entry_data_free(&r);

    // All 16 bytes are handed over, yet the length read back is 5: the head's length counts and
    // the padding is ignored.
    PbEntryData* back = Unpack(b);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pb_entry_data_length(back), 5);
    EXPECT_EQ(back->extra[0], 0x5A);
    EXPECT_EQ(std::memcmp(back->data, "BEGIN", 5), 0);
    pb_entry_data_free(&back);
}

TEST_F(VcardCodec, ParsedRunUnpacksIntoChainedSequencesInOrder) {
    PbEntryData* r = Parsed({u"One", u"Two", u"Three"});
    const Bytes b = Pack(r, PB_ENTRY_DATA_PARSED);
    // The sequences lie back to back behind one 4-byte head, with nothing between them.
    EXPECT_EQ(b.size(), 4u + CardSize(u"One") + CardSize(u"Two") + CardSize(u"Three"));
    pb_entry_data_free(&r);
    PbEntryData* back = Unpack(b);
    ASSERT_NE(back, nullptr);
    std::vector<std::u16string> names;
    // Walking to the null link also shows that the chain ends after the third sequence.
    for (kmf_sb_node* s = back->sequence; s; s = s->next) names.push_back(TextOf(s, 8));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"One", u"Two", u"Three"}));
    pb_entry_data_free(&back);
}

TEST_F(VcardCodec, ReceivedCardReadsOneSequenceWhateverItsPartCount) {
    // A part count of 2 followed by two sequences: only the first is read.
    PbEntryData* two = Parsed({u"First", u"Second"});
    // Packing as id 7 is a way to get two adjacent sequences. Its 4-byte head is dropped below and
    // replaced by an 8-byte head of id 4 with 2 in byte 4.
    Bytes run = Pack(two, PB_ENTRY_DATA_PARSED);
    pb_entry_data_free(&two);
    Bytes b{1, PB_ENTRY_DATA_RECEIVED, 0, 0, 2, 0, 0, 0};
    b.insert(b.end(), run.begin() + 4, run.end());
    PbEntryData* back = Unpack(b);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->sequence, nullptr);
    EXPECT_EQ(TextOf(back->sequence, 8), u"First");
    EXPECT_EQ(back->sequence->next, nullptr);
    // The part count is still 2 here, but the size of an id 4 record covers one sequence.
    EXPECT_EQ(pb_entry_data_size(back), 8u + CardSize(u"First"));
    pb_entry_data_free(&back);
}

TEST_F(VcardCodec, FreeClearsTheCallersPointer) {
    // Both null forms are tried, a pointer to a null record and a null pointer itself.
    PbEntryData* none = nullptr;
    pb_entry_data_free(&none);
    EXPECT_EQ(none, nullptr);
    pb_entry_data_free(nullptr);
    PbEntryData* r = SendWithBlock();
    pb_entry_data_free(&r);
    EXPECT_EQ(r, nullptr);
}

// Pack, unpack, pack again: the same bytes, for every id.
TEST_F(VcardCodec, RoundTripsOfEveryId) {
    struct Case {
        const char* name;
        std::uint8_t id;
        // A plain function pointer, so the lambdas must not capture. Makers that take parameters,
        // even defaulted ones, need a lambda around them.
        PbEntryData* (*make)();
    };
    const Case cases[] = {
        {"SendPlain", 1, [] { PbEntryData* r = pb_entry_data_new(); r->byte3 = 1; r->sequence = Card(); return r; }},
        {"SendBlock", 1, [] { return SendWithBlock(u"+49301234"); }},
        {"SendValue", 1, SendWithValue},
        {"Accept", 2, [] { PbEntryData* r = pb_entry_data_new(); r->byte2 = 7; return r; }},
        {"Result", 3, [] { PbEntryData* r = pb_entry_data_new(); r->tid = 100; r->byte2 = 1; return r; }},
        {"Received", 4, [] { return Received(1); }},
        {"Answer", 5, [] { PbEntryData* r = pb_entry_data_new(); r->byte2 = 2; return r; }},
        {"Vcard", 6, [] { return Vcard({'B', 'E', 'G', 'I', 'N', ':', 'V'}); }},
        {"VcardEmpty", 6, [] { return Vcard({}); }},
        {"Parsed", 7, [] { return Parsed({u"a", u"bb", u"ccc", u"dddd"}); }},
        {"ParsedFailed", 7, [] { PbEntryData* r = pb_entry_data_new(); r->byte2 = 3; return r; }},
        {"Cancel", 8, [] { return pb_entry_data_new(); }},
        {"Cancelled", 9, [] { return pb_entry_data_new(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PbEntryData* r = c.make();
        // Packed bytes are compared, not records, since the records hold different pointers. The
        // source record is freed before unpacking, so the copy cannot lean on its parts.
        const Bytes first = Pack(r, c.id);
        pb_entry_data_free(&r);
        PbEntryData* back = Unpack(first);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->id, c.id);
        EXPECT_EQ(Pack(back, c.id), first);
        pb_entry_data_free(&back);
    }
}

// Outside input read up to the payload's end: each case at its exact
// length reads, one byte short does not.
TEST_F(VcardCodec, ReadingStopsAtThePayloadsEnd) {
    struct Case {
        const char* name;
        Bytes payload;
        // The smallest length at which the payload reads; the loop tries it and the length one
        // below.
        std::size_t exact;
    };
    PbEntryData* r = SendWithBlock(u"0401");
    const Bytes block = Pack(r, PB_ENTRY_DATA_SEND);
    pb_entry_data_free(&r);
    r = SendWithValue();
    const Bytes value = Pack(r, PB_ENTRY_DATA_SEND);
    pb_entry_data_free(&r);
    r = Vcard({1, 2, 3, 4, 5});
    const Bytes vcard = Pack(r, PB_ENTRY_DATA_VCARD);
    pb_entry_data_free(&r);
    r = Parsed({u"One", u"Two", u"Three"});
    const Bytes parsed = Pack(r, PB_ENTRY_DATA_PARSED);
    pb_entry_data_free(&r);
    r = Received(1);
    const Bytes received = Pack(r, PB_ENTRY_DATA_RECEIVED);
    pb_entry_data_free(&r);
    // The block without its recipient text: its 44 bytes are the limit.
    Bytes blockOnly(block.begin(), block.begin() + 84);
    // A recipient size of 0 at byte 80 means no text is expected, so the payload may end right
    // behind the block.
    blockOnly[80] = 0;

    // Padding is left out of the exact lengths: the vCard data ends at 8 + 5 = 13 of 16 bytes, and
    // the recipient text at 84 + 10 = 94 of 96.
    const Case cases[] = {
        {"HeadOfFour", {5, PB_ENTRY_DATA_SEND_ACCEPT, 0, 0}, 4},
        {"HeadOfEight", {5, PB_ENTRY_DATA_RECEIVED, 0, 0, 0, 0, 0, 0}, 8},
        {"VcardData", vcard, 13},
        {"FirstSequence", received, received.size()},
        {"AddressingBlock", blockOnly, 84},
        {"RecipientText", block, 94},
        {"FourByteValue", value, 44},
        {"FurtherSequences", parsed, parsed.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PbEntryData* in = Unpack(c.payload, c.exact);
        EXPECT_NE(in, nullptr);
        // Freeing is fine even after a failed expectation, because a null record is left alone.
        pb_entry_data_free(&in);
        EXPECT_EQ(Unpack(c.payload, c.exact - 1), nullptr);
    }

    // A count of sequences that are not there: four claimed, three present.
    Bytes four = parsed;
    // Byte 3 is the part count of id 7, so the fourth ReadSequence starts at the payload's end and
    // fails. The three sequences already chained are freed, and Unpack checks that the record is
    // zeroed.
    four[3] = 4;
    EXPECT_EQ(Unpack(four), nullptr);
    // An element count beyond the elements present.
    Bytes elements = received;
    // The sequence starts behind the 8-byte head and has its element count in byte 15. It now
    // claims 3 with 2 present, and ReadSequence demands that the count read equals the claim.
    elements[8 + 15] = 3;
    EXPECT_EQ(Unpack(elements), nullptr);
}

// A body without a sequence is an empty record, as it always was.
TEST_F(VcardCodec, BodyWithoutSequenceIsEmpty) {
    // Byte 4 is 9, not the sequence id, so the count of 2 is kept although no sequence is
    // attached. Code using such a record has to test the pointer and not rely on the count.
    PbEntryData* r = Unpack(Bytes{0, PB_ENTRY_DATA_PARSED, 0, 2, 9, 0, 0, 0});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sequence, nullptr);
    EXPECT_EQ(r->byte3, 2);
    pb_entry_data_free(&r);
}

TEST_F(VcardCodec, FuzzEntryReplay) {
    // These reach the early exits: no input, an id without payload, an id 4 payload of 5 bytes
    // where the head needs 8, and an id 7 head that claims 200 sequences without a body.
    std::vector<Bytes> inputs = {{}, {1}, {4, 0, 0, 0, 0, 1}, {7, 0, 0, 0, 200}};
    for (std::uint8_t id = 0; id < 11; ++id) {
        // Ids 0 and 10 are undeclared and go out as a zeroed head with the id. Id 4 claims two
        // parts but holds one sequence, which still reads.
        PbEntryData* r = id == 1 ? SendWithBlock() : id == 4 ? Received(2) : id == 6 ? Vcard({1, 2, 3}) : id == 7 ? Parsed({u"x", u"y"}) : pb_entry_data_new();
        std::uint8_t* m = pb_entry_data_pack(id, r);
        pb_entry_data_free(&r);
        Bytes b = BytesOf(m);
        CM_KMFMes_Free(m);
        // The ids stay below 11, so the modulo in vcard_fuzz_one gives back the same id.
        b.insert(b.begin(), id);
        inputs.push_back(b);
        // Adds prefixes of 1, 8, 15 bytes and so on, which end inside heads, sequences and
        // addressing parts.
        for (std::size_t cut = 1; cut + 1 < b.size(); cut += 7) inputs.emplace_back(b.begin(), b.begin() + cut);
    }
    // The return value is 0 on every path that returns; a broken rule traps and ends the test
    // program instead of failing this expectation.
    for (const Bytes& in : inputs) EXPECT_EQ(vcard_fuzz_one(in.data(), in.size()), 0);
}

}  // namespace
