// KMF message parameters: parse and build, refused messages, node
// operations, and the name request and reply.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corelibs_test_env.h"
#include "kmf_msg.h"
#include "kmf_name.h"
#include "kmf_params.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies in host order, as the length fields are stored, and works at any offset.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); }

// A sub-block of a UCS-2 text (ids 7, 8, 9, 10, 18, 23, 44).
Bytes TextBlock(std::uint8_t id, const std::u16string& text) {
    // The text's byte count includes its terminator. For "abc" that is 8; with the 6 bytes in
    // front it makes 14, rounded up to a block of 16.
    const std::size_t data = 2 * text.size() + 2;
    Bytes b((6 + data + 3) & ~std::size_t{3}, 0);
    b[0] = id;
    Put16(b, 2, static_cast<std::uint16_t>(b.size()));
    b[5] = static_cast<std::uint8_t>(data);
    std::memcpy(&b[6], text.data(), 2 * text.size());
    return b;
}

// The fill is written first and then overwritten by id, reserved byte and length, so it shows from
// byte 4 on.
Bytes FixedBlock(std::uint8_t id, std::uint16_t size, std::uint8_t fill) {
    Bytes b(size, fill);
    b[0] = id;
    b[1] = 0;
    Put16(b, 2, size);
    return b;
}

Bytes Sequence(std::uint8_t kind, const std::vector<Bytes>& elements) {
    Bytes b(16, 0);
    b[0] = 1;
    // The length field covers just the sequence's own 16 bytes; the elements follow it directly
    // and are counted in byte 15.
    Put16(b, 2, 16);
    b[5] = kind;
    b[15] = static_cast<std::uint8_t>(elements.size());
    for (const Bytes& e : elements) b.insert(b.end(), e.begin(), e.end());
    return b;
}

// Payload: message id 7 (16-byte header, count in byte 15).
Bytes Message(const std::vector<Bytes>& blocks, std::uint8_t msg_id = 7) {
    Bytes p(kmf_msg_header_size(msg_id), 0);
    p[0] = 0x42;
    p[1] = msg_id;
    // Recognisable values in the other header bytes show in the round trip whether the tree keeps
    // them.
    for (std::size_t i = 2; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(0xA0 + i);
    // The count's place depends on the message id: byte 15 for id 7, byte 3 for the ids 3 and 5
    // used here. It is written after the filler, which would otherwise overwrite it.
    const std::uint8_t place = msg_id == 7 ? 15 : 3;
    p[place] = static_cast<std::uint8_t>(blocks.size());
    for (const Bytes& b : blocks) p.insert(p.end(), b.begin(), b.end());
    return p;
}

// The payload in a block of exactly header + `length` bytes, so that any
// read past the message's end is caught by the address sanitizer.
class ExactMessage {
public:
    ExactMessage(const Bytes& payload, std::size_t length) : block_(new std::uint8_t[KMF_HEADER_SIZE + length]) {
        std::memset(block_, 0, KMF_HEADER_SIZE);
        std::memcpy(block_ + KMF_HEADER_SIZE, payload.data(), std::min(length, payload.size()));
        if (length > payload.size()) std::memset(block_ + KMF_HEADER_SIZE + payload.size(), 0, length - payload.size());
        // The header carries the block's real length even for a cut payload, so the parser has the
        // right limit and must keep to it.
        CM_KMFMes_SetLength(payload_(), static_cast<std::uint16_t>(length));
    }
    ~ExactMessage() { delete[] block_; }
    std::uint8_t* payload_() { return block_ + KMF_HEADER_SIZE; }

private:
    std::uint8_t* block_;
};

Bytes Built(kmf_msg_node* tree) {
    std::uint8_t* out = nullptr;
    EXPECT_EQ(kmf_msg_build(tree, &out), 1);
    // Copied before the message is freed, so callers hold plain bytes and own nothing of the
    // library's.
    Bytes b(out, out + CM_KMFMes_GetLength(out));
    CM_KMFMes_Free(out);
    return b;
}

// Block 42 has a 16-bit byte count at 4: "hello" with its terminator is 6, and 6 + 6 gives the
// length 12, already a multiple of 4.
Bytes SampleMessage() {
    Bytes eight(6 + 6, 0);  // id 42: an 8-bit text
    eight[0] = 42;
    Put16(eight, 2, 12);
    Put16(eight, 4, 6);
    std::memcpy(&eight[6], "hello", 6);
    // A block stands behind the sequence on purpose: it is found only if parsing goes on right
    // after the last element.
    return Message({FixedBlock(3, 8, 0x33),
                    Sequence(5, {TextBlock(7, u"a"), TextBlock(7, u"bcd"), TextBlock(7, u"Gr\u00FC\u00DFe dich")}),
                    eight});
}

TEST(KmfParse, ParseThenBuildGivesTheSameBytes) {
    const Bytes payload = SampleMessage();
    ExactMessage m(payload, payload.size());
    kmf_msg_node* tree = nullptr;
    ASSERT_EQ(kmf_msg_parse(m.payload_(), &tree), 1);
    // The header counts top-level blocks, so the sequence is one of the three and its elements are
    // not included.
    EXPECT_EQ(kmf_msg_sb_count_get(tree), 3);
    kmf_sb_node* seq = kmf_sb_find(tree, KMF_SB_SEQUENCE, nullptr);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(kmf_sb_bytes(seq)[15], 3);
    EXPECT_EQ(kmf_msg_size_get(tree), payload.size());
    EXPECT_EQ(Built(tree), payload);
    kmf_msg_node_free(tree);
}

TEST(KmfParse, TruncatedMessagesAreRefusedWithoutReadingPastTheirEnd) {
    const Bytes payload = SampleMessage();
    // Stops one short of the full size, which the test above shows to be accepted.
    for (std::size_t length = 0; length < payload.size(); ++length) {
        SCOPED_TRACE(length);
        ExactMessage m(payload, length);
        kmf_msg_node* tree = nullptr;
        EXPECT_EQ(kmf_msg_parse(m.payload_(), &tree), 0);
        kmf_msg_node_free(tree);
    }
    // A sequence that claims more elements than the message holds.
    Bytes more = Message({Sequence(0, {TextBlock(7, u"x")})});
    // 16 header bytes lead to the sequence, whose count is its byte 15; it now claims four
    // elements where one follows.
    more[16 + 15] = 4;
    ExactMessage m(more, more.size());
    kmf_msg_node* tree = nullptr;
    EXPECT_EQ(kmf_msg_parse(m.payload_(), &tree), 0);
    kmf_msg_node_free(tree);
}

TEST(KmfParse, RefusedAndSpecialMessages) {
    struct Case {
        const char* name;
        Bytes payload;
        std::size_t length;  // 0: the payload's size
        int result;
    };
    Bytes header_only = Message({}, 5);
    Bytes unknown_block = Message({FixedBlock(14, 8, 0)});
    Bytes no_header = Message({});
    // Changed after building, because Message asks the library for the header size of the id it is
    // given.
    no_header[1] = 66;
    Bytes zero_id = Message({});
    zero_id[1] = 0;
    Bytes too_many = Message({FixedBlock(3, 8, 0)});
    too_many[15] = 2;
    Bytes short_eight = Message({}, 3);  // 8-byte header in a 5-byte message
    // The 4-byte header of id 5 with a count of 0 and one more byte: content that no block claims
    // does not get the message refused.
    Bytes five = Message({}, 5);
    five.push_back(0x99);
    const Case cases[] = {
        {"header only", header_only, 0, 1},
        {"payload of 5", five, 5, 1},
        {"header beyond the message's end", short_eight, 5, 0},
        {"sub-block id without node", unknown_block, 0, 0},
        {"message id above 65", no_header, 0, 0},
        {"message id 0", zero_id, 0, 0},
        {"more sub-blocks than content", too_many, 0, 0},
        {"payload shorter than the message id", header_only, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExactMessage m(c.payload, c.length ? c.length : c.payload.size());
        kmf_msg_node* tree = nullptr;
        EXPECT_EQ(kmf_msg_parse(m.payload_(), &tree), c.result);
        kmf_msg_node_free(tree);
    }
}

TEST(KmfParse, LongSubBlockIsCutInTheNodeAndParsingGoesOn) {
    Bytes longtext = TextBlock(7, std::u16string(60, u'w'));  // 128 bytes in the message
    ASSERT_EQ(longtext.size(), 128u);
    const Bytes payload = Message({longtext, FixedBlock(3, 8, 0x55)});
    ExactMessage m(payload, payload.size());
    kmf_msg_node* tree = nullptr;
    ASSERT_EQ(kmf_msg_parse(m.payload_(), &tree), 1);
    kmf_sb_node* text = kmf_sb_find(tree, 7, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(kmf_sb_bytes(text)[105], 0);  // byte 105 copied (the 50th unit's high byte)
    EXPECT_EQ(kmf_sb_bytes(text)[104], 'w');
    // The message has 'w' here, the low byte of the 51st unit, so the 0 shows that the copy
    // stopped after 106 bytes.
    EXPECT_EQ(kmf_sb_bytes(text)[106], 0);  // not copied
    // Found only if the position moved on by the 128 bytes of the length field and not by the 106
    // bytes copied.
    kmf_sb_node* after = kmf_sb_find(tree, 3, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(kmf_sb_bytes(after)[7], 0x55);
    kmf_msg_node_free(tree);
}

TEST(KmfNodes, ComputedLengthsAndListOperations) {
    kmf_msg_node* msg = kmf_msg_node_new(5);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(kmf_msg_node_new(66), nullptr);
    EXPECT_EQ(kmf_msg_node_new(0), nullptr);
    EXPECT_EQ(kmf_sb_new(14), nullptr);
    kmf_sb_node* text = kmf_sb_new(7);
    const std::u16string abc = u"abc";
    // No terminator is copied, so the sizes below rely on the rest of a new node being zero.
    std::memcpy(kmf_sb_bytes(text) + 6, abc.data(), 6);
    EXPECT_EQ(kmf_sb_size_get(text), 16);  // 6 + 8, padded
    EXPECT_EQ(kmf_sb_bytes(text)[5], 8);   // 2 x 3 + 2
    kmf_sb_node* items = kmf_sb_new(38);
    // The size follows the item count and not the node's capacity: 8 + 4 x 100 gives the 408
    // expected below.
    kmf_sb_bytes(items)[7] = 100;  // more items than the node holds
    kmf_sb_node* plain = kmf_sb_new(3);
    kmf_sb_node* seq = kmf_sb_seq_new();
    kmf_sb_node* e1 = kmf_sb_new(30);
    kmf_sb_node* e2 = kmf_sb_new(31);
    e1->next = e2;
    // Appending takes a whole chain, so one call adds both elements to the count.
    ASSERT_EQ(kmf_sb_seq_append(seq, e1), 1);
    EXPECT_EQ(kmf_sb_bytes(seq)[15], 2);
    EXPECT_EQ(kmf_sb_seq_find(seq, 31), e2);
    // The sequence's own 16 bytes and 16 for its two elements; a node that is no sequence gives 0.
    EXPECT_EQ(kmf_sb_seq_size_get(seq), 32u);
    EXPECT_EQ(kmf_sb_seq_size_get(plain), 0u);
    text->next = plain;
    ASSERT_EQ(kmf_sb_append(msg, text), 1);
    ASSERT_EQ(kmf_sb_append(msg, seq), 1);
    ASSERT_EQ(kmf_sb_append(msg, items), 1);
    EXPECT_EQ(kmf_sb_append(msg, nullptr), 0);
    // Four blocks from three successful appends, as the first brought text and plain together; the
    // refused null chain adds nothing.
    EXPECT_EQ(kmf_msg_sb_count_get(msg), 4);
    // Header, text, plain, the sequence with its elements, and items: 468 bytes in all.
    EXPECT_EQ(kmf_msg_size_get(msg), 4u + 16 + 8 + 32 + 408);
    // Building writes what the node lacks as zeros.
    const Bytes built = Built(msg);
    ASSERT_EQ(built.size(), 468u);
    EXPECT_EQ(built.back(), 0);
    kmf_sb_node* prev = nullptr;
    EXPECT_EQ(kmf_sb_find(msg, 3, &prev), plain);
    EXPECT_EQ(prev, text);
    EXPECT_EQ(kmf_sb_find_next(text, 38), items);
    kmf_sb_node* copy = kmf_sb_seq_copy(seq);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(kmf_sb_bytes(copy)[15], 2);
    // The copy must have elements of its own, since it is freed while the original sequence still
    // belongs to msg.
    EXPECT_NE(kmf_sb_seq_find(copy, 31), e2);
    EXPECT_NE(kmf_sb_seq_find(copy, 31), nullptr);
    kmf_sb_seq_free(copy);
    EXPECT_EQ(kmf_sb_remove(msg, 3), 1);
    // The only block with id 3 is already gone, so nothing is removed and the count stays at 3.
    EXPECT_EQ(kmf_sb_remove(msg, 3), 0);
    EXPECT_EQ(kmf_msg_sb_count_get(msg), 3);
    // Appended nodes belong to the message, so they are not freed one by one.
    kmf_msg_node_free(msg);
    // Id 17 has no count in its header: setting one has no effect and reading gives 0.
    kmf_msg_node* no_count = kmf_msg_node_new(17);
    kmf_msg_sb_count_set(no_count, 5);
    EXPECT_EQ(kmf_msg_sb_count_get(no_count), 0);
    kmf_msg_node_free(no_count);
}

// ---- Name request and reply ----

kmf_sb_node* TextElement(std::uint8_t id, const std::u16string& text, std::uint8_t key = 0, std::uint8_t value = 0) {
    kmf_sb_node* n = kmf_sb_new(id);
    // In id 11 the text starts at byte 10, behind a key in byte 4 and a value in byte 5. Lengths
    // are left out here, as building the message computes them.
    const std::size_t at = id == 11 ? 10 : 6;
    std::memcpy(kmf_sb_bytes(n) + at, text.data(), 2 * text.size());
    if (id == 11) {
        kmf_sb_bytes(n)[4] = key;
        kmf_sb_bytes(n)[5] = value;
    }
    return n;
}

// What byte 5 means depends on the id: in the cases below it is the type for id 30 and the key of
// an id 11 item for id 31.
kmf_sb_node* ByteElement(std::uint8_t id, std::uint8_t byte5) {
    kmf_sb_node* n = kmf_sb_new(id);
    kmf_sb_bytes(n)[5] = byte5;
    return n;
}

kmf_sb_node* Seq(std::uint8_t kind, std::initializer_list<kmf_sb_node*> elements) {
    kmf_sb_node* s = kmf_sb_seq_new();
    kmf_sb_bytes(s)[5] = kind;
    for (kmf_sb_node* e : elements) kmf_sb_seq_append(s, e);
    return s;
}

kmf_name_record* Reply(std::initializer_list<kmf_sb_node*> sequences, bool a, bool b) {
    kmf_msg_node* msg = kmf_msg_node_new(8);
    for (kmf_sb_node* s : sequences) kmf_sb_append(msg, s);
    std::uint8_t* payload = nullptr;
    EXPECT_EQ(kmf_msg_build(msg, &payload), 1);
    // Tree and payload are both freed before the record is returned, so its texts must be copies.
    kmf_msg_node_free(msg);
    kmf_name_record* r = kmf_name_msg_parse(payload, a, b);
    CM_KMFMes_Free(payload);
    return r;
}

TEST(KmfName, RequestCarriesTheName) {
    const std::vector<ucs2_char> name = U(u"Eve");
    std::uint8_t* p = kmf_name_msg_build(name.data());
    ASSERT_NE(p, nullptr);
    // 10 bytes stand before the text; "Eve" with its terminator adds 8, and 18 is rounded up to
    // 20.
    ASSERT_EQ(CM_KMFMes_GetLength(p), 16u + 20);
    const Bytes header(p, p + 16);
    // Byte 1 is message id 7 and byte 15 the count of one sub-block.
    EXPECT_EQ(header, (Bytes{0, 7, 1, 3, 1, 3, 0, 0xFE, 0, 0, 0, 0, 0xFF, 0xFF, 0, 1}));
    EXPECT_EQ(p[16], 11);
    EXPECT_EQ(p[16 + 9], 8);
    EXPECT_EQ(S(reinterpret_cast<const ucs2_char*>(p + 26)), u"Eve");
    CM_KMFMes_Free(p);
    // A name longer than the sub-block holds is cut, not overrun.
    const std::vector<ucs2_char> longname = U(std::u16string(200, u'n'));
    p = kmf_name_msg_build(longname.data());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(S(reinterpret_cast<const ucs2_char*>(p + 26)).size(), 48u);
    CM_KMFMes_Free(p);
}

TEST(KmfName, RepliesCondenseIntoRecords) {
    {
        kmf_name_record* r = Reply({Seq(0, {TextElement(7, u"Bob")})}, false, false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(S(r->name), u"Bob");
        EXPECT_EQ(r->second, nullptr);
        // With both flags false the record keeps its starting values, 10 for the value and 0 for
        // the type.
        EXPECT_EQ(r->value, 10);
        EXPECT_EQ(r->type, 0);
        kmf_name_record_free(r);
    }
    {  // Two sequences with the same name.
        kmf_name_record* r =
            Reply({Seq(0, {TextElement(7, u"Bob")}), Seq(0, {TextElement(7, u"Bob")})}, false, false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(S(r->name), u"Bob");
        kmf_name_record_free(r);
    }
    {  // Different names: no name; the type value still counts.
        kmf_name_record* r = Reply(
            {Seq(5, {TextElement(7, u"Bob"), ByteElement(30, 4)}), Seq(0, {TextElement(7, u"Ann")})}, false, true);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->name, nullptr);
        // The names cancel each other out, but the id 30 element in the sequence of kind 5 is
        // enough for a record.
        EXPECT_EQ(r->type, 4);
        kmf_name_record_free(r);
    }
    {  // Three sequences.
        // More than two sequences give no record, even though the first one holds a name.
        EXPECT_EQ(Reply({Seq(0, {TextElement(7, u"a")}), Seq(0, {}), Seq(0, {})}, true, true), nullptr);
    }
    {  // Referenced items: value and second text agree.
        // The id 31 element names key 2, which is the key of the id 11 item, so that item's value
        // 7 and text "home" are taken. There is no id 7 text and hence no name.
        kmf_name_record* r = Reply({Seq(0, {TextElement(11, u"home", 2, 7), ByteElement(31, 2)})}, true, false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->name, nullptr);
        EXPECT_EQ(r->value, 7);
        EXPECT_EQ(S(r->second), u"home");
        kmf_name_record_free(r);
    }
    {  // Two referenced items with different values: no value, the record
       // made for the name keeps 10.
        kmf_name_record* r = Reply({Seq(0, {TextElement(7, u"Bob"), TextElement(11, u"x", 1, 3),
                                            TextElement(11, u"x", 2, 4), ByteElement(31, 1), ByteElement(31, 2)})},
                                   true, false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(S(r->name), u"Bob");
        // The two items disagree, 3 against 4, so neither value is taken; their texts are both
        // "x", so the second text stays.
        EXPECT_EQ(r->value, 10);
        EXPECT_EQ(S(r->second), u"x");
        kmf_name_record_free(r);
    }
    {  // Type from the second sequence of kind 5.
        kmf_name_record* r =
            Reply({Seq(0, {ByteElement(30, 1)}), Seq(5, {ByteElement(30, 2)})}, false, true);
        ASSERT_NE(r, nullptr);
        // Both sequences have an id 30 element; the 2 shows that the kind decides and not the
        // order.
        EXPECT_EQ(r->type, 2);
        kmf_name_record_free(r);
    }
    // A reply without sequences gives no record, and freeing a null record is allowed.
    EXPECT_EQ(Reply({}, true, true), nullptr);
    kmf_name_record_free(nullptr);
}

}  // namespace
