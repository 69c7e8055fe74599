// Header items of resource 0x36: their byte form, the records of the three
// head layouts, bounded unpacking of outside messages, and the header set's
// conversion to and from items. Pure library code on phone memory; no OS
// is started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kmf_msg.h"
#include "obex_headers.h"
#include "os_mem.h"

namespace obex_headers_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the item library by comparing packed messages with bytes written out by hand and by
// unpacking them again. The fixture holds one header set and counts the live phone memory blocks
// before each case; TearDown empties the set and expects the same count, so a leaked value, array
// or record fails the case. PackSet moves headers from the set through items into a message,
// ItemsOf turns a message into plain vectors, and Item and Cat build expected or incoming bytes. A
// case that unpacks into a record of its own must free the items, and values put into the set must
// come from the library's allocating functions, because the reset frees them.
class ObexHeaders : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        // Counted after the initialisation, so that blocks taken by setting up the memory do not
        // look like leaks.
        live_at_start = os_live_blocks_for_test().size();
    }
    void TearDown() override {
        // The set may still own values here, so it is emptied before the counts are compared.
        obex_header_set_reset(&set);
        // Every value, item array and record made by a case is freed again.
        EXPECT_EQ(os_live_blocks_for_test().size(), live_at_start);
    }

    // Takes over the message: the bytes are copied out and the block is freed, so callers must not
    // use msg again.
    static Bytes Payload(std::uint8_t* msg) {
        Bytes b(msg, msg + CM_KMFMes_GetLength(msg));
        CM_KMFMes_Free(msg);
        return b;
    }
    static ObexText* Text(const std::u16string& s) {
        // The terminating zero counts.
        return obex_text_new(reinterpret_cast<const std::uint16_t*>(s.c_str()),
                             static_cast<std::uint16_t>(s.size() + 1));
    }
    // Element 0 holds the number of units and the units follow, the terminator being one of them.
    // Text made from abc therefore comes back as 4 units.
    static std::u16string TextOf(const ObexText* t) {
        std::u16string s;
        for (unsigned i = 0; i < t[0]; ++i) s.push_back(static_cast<char16_t>(t[1 + i]));
        return s;
    }
    static ObexBytes* CountedBytes(const std::string& s) {
        return obex_bytes_new(s.data(), static_cast<std::uint16_t>(s.size()));
    }
    static std::string BytesOf(const ObexBytes* b) {
        return std::string(reinterpret_cast<const char*>(obex_bytes_data(b)), obex_bytes_length(b));
    }
    // The header set packed into a status message (head 8 bytes, count in
    // byte 7) with selection `selection` and `count` items.
    Bytes PackSet(unsigned count, std::uint8_t selection) {
        ObexStdRec rec{};
        rec.head[2] = 7;
        rec.head[7] = static_cast<std::uint8_t>(count);
        // Moves the selected headers out of the set into a new array, so a second PackSet finds
        // them gone. The count must be the number of items the selection yields, since it also
        // stands in the head.
        rec.items = obex_header_set_to_items(count, &set, selection);
        Bytes out = Payload(obex_std_pack(0x0D, &rec));
        // Packing copies the values into the message, so the array still has to be freed here.
        obex_items_free(rec.items, count);
        return out;
    }
    // The items of a packed status message, unpacked again.
    std::vector<std::pair<std::uint8_t, Bytes>> ItemsOf(const Bytes& payload) {
        ObexStdRec rec{};
        EXPECT_TRUE(obex_std_unpack(payload.data(), static_cast<std::uint32_t>(payload.size()), &rec));
        std::vector<std::pair<std::uint8_t, Bytes>> out;
        // A refused message leaves the count at 0, so this loop and the free below then have
        // nothing to do.
        for (unsigned i = 0; i < rec.head[7]; ++i)
            out.emplace_back(rec.items[i].id, Bytes(rec.items[i].value, rec.items[i].value + rec.items[i].value_length));
        obex_items_free(rec.items, rec.head[7]);
        return out;
    }

    ObexHeaderSet set{};
    std::size_t live_at_start = 0;
};

Bytes Item(std::uint8_t id, const Bytes& value) {
    // Rounds the value up to a multiple of 4 and adds the 8-byte head: 5 bytes give 8 + 8 = 16.
    // Bytes 2 and 3 carry this padded size, bytes 4 and 5 the true length, and the padding keeps
    // the zeros the vector starts with.
    const std::size_t size = 8 + ((value.size() + 3) & ~std::size_t{3});
    Bytes b(size, 0);
    b[0] = id;
    b[2] = static_cast<std::uint8_t>(size >> 8);
    b[3] = static_cast<std::uint8_t>(size);
    b[4] = static_cast<std::uint8_t>(value.size() >> 8);
    b[5] = static_cast<std::uint8_t>(value.size());
    std::copy(value.begin(), value.end(), b.begin() + 8);
    return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST_F(ObexHeaders, ItemSizeIsEightPlusTheValueRoundedUpToFour) {
    const struct {
        std::uint16_t value_length;
        std::uint16_t size;
    } cases[] = {{0, 8}, {1, 12}, {3, 12}, {4, 12}, {5, 16}, {8, 16}, {9, 20}, {1000, 1008}};
    // A length that is already a multiple of 4 gets no padding: 1000 gives 1008, while 9 is
    // rounded to 12 and gives 20. The value pointer is null, so the size has to come from the
    // length alone.
    for (const auto& c : cases) {
        ObexHeaderItem item{0x42, 0, c.value_length, nullptr};
        EXPECT_EQ(obex_item_size(&item), c.size) << c.value_length;
        EXPECT_EQ(item.item_size, c.size);
    }
}

// Numbers and UCS-2 units are held in host order and written most significant byte first, so 1000
// becomes 00 00 03 E8. The value of 0x42 is copied byte for byte.
TEST_F(ObexHeaders, ItemByteFormByIdClass) {
    const std::uint32_t thousand = 1000;
    const std::uint16_t units[] = {'a', 'b', 'c', 0};
    const std::uint8_t five[] = {1, 2, 3, 4, 5};
    const struct {
        const char* what;
        ObexHeaderItem item;
        Bytes form;
    } cases[] = {
        {"Length 1000", {0xC3, 0, 4, (std::uint8_t*)&thousand}, {0xC3, 0, 0, 12, 0, 4, 0, 0, 0x00, 0x00, 0x03, 0xE8}},
        {"UCS-2 name", {0x08, 0, 8, (std::uint8_t*)units}, Cat({{0x08, 0, 0, 16, 0, 8, 0, 0}, {0, 'a', 0, 'b', 0, 'c', 0, 0}})},
        {"5 bytes", {0x42, 0, 5, (std::uint8_t*)five}, {0x42, 0, 0, 16, 0, 5, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}},
        {"empty", {0x48, 0, 0, nullptr}, {0x48, 0, 0, 8, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The 0xEE fill shows both a write past the end and padding that was not written as zero.
        Bytes out(c.form.size() + 4, 0xEE);
        obex_item_pack(&c.item, out.data());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.form.size()), c.form) << c.what;
        EXPECT_EQ(out[c.form.size()], 0xEE) << c.what << ": written past the item";

        ObexHeaderItem back{};
        // The return value counts the bytes used, padding included, so it is also the step to the
        // next item: 5 value bytes use 16.
        EXPECT_EQ(obex_item_unpack(c.form.data(), static_cast<std::uint32_t>(c.form.size()), &back), c.form.size());
        EXPECT_EQ(back.id, c.item.id);
        ASSERT_EQ(back.value_length, c.item.value_length) << c.what;
        // Unpacking turns the value back to host order, so it equals the source in memory. The
        // empty case is left out because its source pointer is null.
        if (c.item.value_length) EXPECT_EQ(0, std::memcmp(back.value, c.item.value, c.item.value_length)) << c.what;
        obex_item_free(&back);
    }
}

TEST_F(ObexHeaders, NameAbcBecomesByteAndUcs2Items) {
    set.name = Text(u"abc");
    // One name counts as two, because it is packed once with a byte per character under 0x01 and
    // once as UCS-2 under 0x08.
    ASSERT_EQ(obex_header_set_count(&set), 2u);
    const Bytes payload = PackSet(2, OBEX_SELECT_ALL);
    // In the head, 0x0D is the id passed to obex_std_pack, while the 7 and the count 2 were put
    // there by PackSet.
    EXPECT_EQ(payload, Cat({{0, 0x0D, 7, 0, 0, 0, 0, 2},
                            Item(0x01, {0x61, 0x62, 0x63, 0x00}),
                            Item(0x08, {0x00, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0x00})}));
    EXPECT_EQ(set.name, nullptr);  // moved into the items
}

TEST_F(ObexHeaders, ItemOrderOfAFullSet) {
    set.app_params = CountedBytes("P");
    set.target = CountedBytes("T");
    set.who = CountedBytes("W");
    set.type = CountedBytes("text/plain");
    set.length = 1000;
    set.connection_id = 0x01020304;
    set.count = 3;
    set.description = Text(u"d");
    set.name = Text(u"n");
    set.http = CountedBytes("H");
    set.time = CountedBytes("20030321T120000");
    set.time4 = 9;
    set.body = CountedBytes("body");
    const unsigned n = obex_header_set_count(&set);
    // Thirteen fields make 15 items, since description and name give two each.
    ASSERT_EQ(n, 15u);
    const auto items = ItemsOf(PackSet(n, OBEX_SELECT_ALL));
    std::vector<std::uint8_t> ids;
    for (const auto& i : items) ids.push_back(i.first);
    // Each text has its one-byte form first, 0x05 before 0x09 and 0x01 before 0x08, and the body
    // comes last.
    EXPECT_EQ(ids, (std::vector<std::uint8_t>{0x4C, 0x46, 0x4A, 0x42, 0xC3, 0xCB, 0xC0, 0x05, 0x09, 0x01, 0x08, 0x47,
                                              0x44, 0xC4, 0x48}));
    // The move clears the numbers as well, and a number of 0 counts as absent.
    EXPECT_EQ(obex_header_set_count(&set), 0u);  // everything moved
}

// A full set through a message and back: every header comes back but the
// 4-byte Time, which the receiving side does not take.
TEST_F(ObexHeaders, SetThroughAMessageAndBack) {
    set.app_params = CountedBytes("\x01\x02");
    set.target = CountedBytes("target");
    set.who = CountedBytes("who");
    set.type = CountedBytes("x-obex/capability");
    set.length = 0x01020304;
    set.connection_id = 7;
    set.count = 2;
    set.description = Text(u"d\u00e9sc");
    set.name = Text(u"n\u0101me");
    set.http = CountedBytes("http");
    set.time = CountedBytes("20030321T120000");
    set.time4 = 9;
    // 300 is 0x012C, so both bytes of the item's length field are in use.
    set.body = CountedBytes(std::string(300, 'b'));
    const Bytes payload = PackSet(obex_header_set_count(&set), OBEX_SELECT_ALL);
    ObexStdRec rec{};
    ASSERT_TRUE(obex_std_unpack(payload.data(), static_cast<std::uint32_t>(payload.size()), &rec));
    ObexHeaderSet back{};
    obex_header_set_from_items(&back, rec.head[7], rec.items);
    // Freed before the checks, so the values in back must not depend on the items any more.
    obex_items_free(rec.items, rec.head[7]);
    EXPECT_EQ(BytesOf(back.app_params), "\x01\x02");
    EXPECT_EQ(BytesOf(back.target), "target");
    EXPECT_EQ(BytesOf(back.who), "who");
    EXPECT_EQ(BytesOf(back.type), "x-obex/capability");
    EXPECT_EQ(back.length, 0x01020304u);
    EXPECT_EQ(back.connection_id, 7u);
    EXPECT_EQ(back.count, 2u);
    // The UCS-2 forms keep what the one-byte forms lose.
    EXPECT_EQ(TextOf(back.description), std::u16string(u"d\u00e9sc", 5));
    EXPECT_EQ(TextOf(back.name), std::u16string(u"n\u0101me", 5));
    EXPECT_EQ(BytesOf(back.http), "http");
    EXPECT_EQ(BytesOf(back.time), "20030321T120000");
    EXPECT_EQ(back.time4, 0u);
    EXPECT_EQ(BytesOf(back.body), std::string(300, 'b'));
    // back is a local set that TearDown does not know, so its values are freed here.
    obex_header_set_reset(&back);
}

TEST_F(ObexHeaders, SelectionsTakeTheBodyAloneOrLeaveIt) {
    // Selection 3 with count - 1 while a body is present: the two name
    // items, and the body stays in the set.
    set.name = Text(u"x");
    set.body = CountedBytes("BODY");
    const unsigned n = obex_header_set_count(&set);
    ASSERT_EQ(n, 3u);
    // The count has to leave out the body too: 3 - 1 = 2, the two forms of the name.
    auto items = ItemsOf(PackSet(n - 1, OBEX_SELECT_NO_BODY));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, 0x01);
    EXPECT_EQ(items[1].first, 0x08);
    ASSERT_NE(set.body, nullptr);
    EXPECT_EQ(BytesOf(set.body), "BODY");
    // Selection 2 then takes the body only.
    set.length = 4;
    // length is set at this point but is neither packed nor cleared, as the last check of the case
    // shows.
    items = ItemsOf(PackSet(1, OBEX_SELECT_BODY));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (std::pair<std::uint8_t, Bytes>{0x48, {'B', 'O', 'D', 'Y'}}));
    EXPECT_EQ(set.body, nullptr);
    EXPECT_EQ(set.length, 4u);
}

TEST_F(ObexHeaders, Ucs2NameWinsWhateverTheOrder) {
    const Bytes narrow = Item(0x01, {'n', 'a', 'r', 0});
    const Bytes wide = Item(0x08, {0, 'w', 0, 'i', 0, 'd', 0, 'e', 0, 0});
    // Both items aim at the same field. The wide text has to win from either place, and the narrow
    // one must not be left allocated, which TearDown would notice.
    for (const bool wide_first : {false, true}) {
        const Bytes payload = Cat({{0x25, 0x11, 1, 0, 0, 0, 0, 2}, wide_first ? wide : narrow, wide_first ? narrow : wide});
        ObexStdRec rec{};
        ASSERT_TRUE(obex_std_unpack(payload.data(), static_cast<std::uint32_t>(payload.size()), &rec));
        obex_header_set_from_items(&set, rec.head[7], rec.items);
        obex_items_free(rec.items, rec.head[7]);
        ASSERT_NE(set.name, nullptr);
        EXPECT_EQ(TextOf(set.name), std::u16string(u"wide", 5)) << wide_first;
        // Without the reset the second pass would start with the first pass's name in the set and
        // would no longer test its own order.
        obex_header_set_reset(&set);
    }
}

TEST_F(ObexHeaders, FromItemsFillsOnlyWhatIsEmpty) {
    // The head ends with the number of items that follow, 9. Ids 0x48 and 0x49 compete for the one
    // body field, and the first to come keeps it.
    const Bytes payload = Cat({{0x25, 0x13, 1, 1, 0, 0, 0, 9},
                               Item(0x48, {'a'}),
                               Item(0x49, {'b'}),            // the body is taken already
                               Item(0xC3, {0, 0, 0, 5}),
                               Item(0xC3, {0, 0, 0, 6}),     // so is the length
                               Item(0xC4, {0, 0, 0, 7}),     // ignored
                               Item(0x05, {'d', 0}),
                               Item(0x42, {'t', 'y'}),
                               Item(0xCB, {0xDE, 0xAD, 0xBE, 0xEF}),
                               Item(0x33, {1, 2, 3})});      // unknown, ignored
    ObexStdRec rec{};
    ASSERT_TRUE(obex_std_unpack(payload.data(), static_cast<std::uint32_t>(payload.size()), &rec));
    obex_header_set_from_items(&set, rec.head[7], rec.items);
    obex_items_free(rec.items, rec.head[7]);
    EXPECT_EQ(BytesOf(set.body), "a");
    EXPECT_EQ(set.length, 5u);
    EXPECT_EQ(set.time4, 0u);
    EXPECT_EQ(TextOf(set.description), std::u16string(u"d", 2));
    EXPECT_EQ(BytesOf(set.type), "ty");
    EXPECT_EQ(set.connection_id, 0xDEADBEEFu);
    // Body, length, type and connection id count one each and the description two, which makes 6.
    EXPECT_EQ(obex_header_set_count(&set), 6u);
}

// The number of units is the byte length halved and rounded up. Seven bytes give three units and a
// terminator in place of the stray byte, and a lone byte gives just a terminator. The even length
// 2 keeps its one unit, and no terminator is added.
TEST_F(ObexHeaders, OddUcs2LengthKeepsItsWholeUnitsTerminated) {
    const struct {
        Bytes value;
        std::u16string text;  // units, the terminator included
    } cases[] = {
        {{0, 'a', 0, 'b', 0, 'c', 0}, std::u16string(u"abc", 4)},
        {{0, 'a'}, std::u16string(u"a", 1)},
        {{0}, std::u16string(u"", 1)},
    };
    for (const auto& c : cases) {
        // The short head has 4 bytes with the count in byte 3, where the standard head has 8 with
        // the count in byte 7.
        const Bytes payload = Cat({{0x25, 0x1B, 1, 1}, Item(0x08, c.value)});
        ObexShortRec rec{};
        ASSERT_TRUE(obex_short_unpack(payload.data(), static_cast<std::uint32_t>(payload.size()), &rec));
        obex_header_set_from_items(&set, rec.head[3], rec.items);
        obex_items_free(rec.items, rec.head[3]);
        ASSERT_NE(set.name, nullptr);
        EXPECT_EQ(TextOf(set.name), c.text) << c.value.size();
        obex_header_set_reset(&set);
    }
}

// With a count of 0 the head alone is a whole message, 4 bytes in the short form and 12 in the
// connect form. No array is made, so the case has nothing to free.
TEST_F(ObexHeaders, CountZeroUnpacksWithoutAnItemArray) {
    const Bytes s = {0x25, 0x0A, 3, 0};
    ObexShortRec sr{};
    EXPECT_TRUE(obex_short_unpack(s.data(), 4, &sr));
    EXPECT_EQ(sr.items, nullptr);
    EXPECT_EQ(sr.head[2], 3);
    const Bytes c = {0x25, 0x04, 3, 9, 0x03, 0xE8, 0x03, 0xE8, 0, 0, 0, 0};
    ObexConnectRec cr{};
    EXPECT_TRUE(obex_connect_unpack(c.data(), 12, &cr));
    EXPECT_EQ(cr.items, nullptr);
    EXPECT_EQ(cr.value1, 1000);
    EXPECT_EQ(cr.value2, 1000);
    EXPECT_EQ(cr.service, 9);
}

TEST_F(ObexHeaders, RecordsPackAndUnpackTheirHeads) {
    const std::uint8_t who[] = {'W', 'h', 'o'};
    // The item and its value live on the stack and are merely read by the pack calls, so they must
    // not go to obex_items_free.
    ObexHeaderItem items[1] = {{0x4A, 0, 3, const_cast<std::uint8_t*>(who)}};

    ObexConnectRec c{};
    c.transaction = 4;
    c.session = 2;
    c.service = 1;
    c.value1 = 1000;
    c.value2 = 0x1234;
    c.result = 100;
    c.count = 1;
    c.items = items;
    const Bytes cp = Payload(obex_connect_pack(0x03, &c));
    // The id passed to the pack call lands in byte 1. The two values take bytes 4 to 7, the result
    // byte 8 and the count byte 11.
    EXPECT_EQ(cp, Cat({{4, 0x03, 2, 1, 0x03, 0xE8, 0x12, 0x34, 100, 0, 0, 1}, Item(0x4A, {'W', 'h', 'o'})}));
    ObexConnectRec cb{};
    ASSERT_TRUE(obex_connect_unpack(cp.data(), static_cast<std::uint32_t>(cp.size()), &cb));
    EXPECT_EQ(cb.message, 0x03);
    EXPECT_EQ(cb.value2, 0x1234);
    EXPECT_EQ(cb.result, 100);
    ASSERT_EQ(cb.count, 1);
    EXPECT_EQ(cb.items[0].id, 0x4A);
    obex_items_free(cb.items, cb.count);

    ObexShortRec s{{9, 0, 5, 1}, items};
    // s holds 0 in head byte 1 while the message has 7 there, so the id comes from the argument
    // and not from the record.
    EXPECT_EQ(Payload(obex_short_pack(0x07, &s)), Cat({{9, 0x07, 5, 1}, Item(0x4A, {'W', 'h', 'o'})}));

    // Records made by new and freed by free, their items with them.
    ObexStdRec* r = obex_std_new();
    ASSERT_NE(r, nullptr);
    const Bytes sp = Cat({{1, 0x1E, 4, 1, 0x78, 0, 0, 1}, Item(0x48, {1, 2, 3, 4, 5})});
    ASSERT_TRUE(obex_std_unpack(sp.data(), static_cast<std::uint32_t>(sp.size()), r));
    // Packing the unpacked record must give the same bytes again, item size and padding included.
    EXPECT_EQ(Payload(obex_std_pack(0x1E, r)), sp);
    // The free functions take the address of the pointer, so they can set the caller's pointer to
    // null as well.
    obex_std_free(&r);
    EXPECT_EQ(r, nullptr);
    ObexShortRec* sr = obex_short_new();
    ObexConnectRec* cr = obex_connect_new();
    obex_short_free(&sr);
    obex_connect_free(&cr);
    EXPECT_EQ(sr, nullptr);
    obex_std_free(nullptr);
    EXPECT_EQ(obex_std_pack(1, nullptr), nullptr);
    // r has been null since it was freed above, so this call passes neither bytes nor a record.
    EXPECT_FALSE(obex_std_unpack(nullptr, 8, r));
}

// A message cut anywhere inside its items or head is refused, and nothing
// it allocated is kept; the whole message is taken.
TEST_F(ObexHeaders, TruncatedPayloadIsRefused) {
    const Bytes whole = Cat({{0x25, 0x11, 1, 0, 0, 0, 0, 2}, Item(0x42, {'a', 'b', 'c', 'd', 'e'}), Item(0x01, {'x', 0})});
    // The last item's value ends 2 bytes after its 8-byte head; its padding
    // may be missing.
    const std::size_t value_end = whole.size() - 2;
    // The message has 8 + 16 + 12 = 36 bytes and value_end is 34, so lengths 0 to 33 are refused
    // and 34 to 36 taken. From 24 on the first item is complete, and the failing call itself has
    // to free what it allocated for it.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        ObexStdRec rec{};
        const bool ok = obex_std_unpack(whole.data(), static_cast<std::uint32_t>(n), &rec);
        EXPECT_EQ(ok, n >= value_end) << n;
        if (!ok) {
            EXPECT_EQ(rec.items, nullptr) << n;
            EXPECT_EQ(rec.head[7], 0) << n;
        }
        obex_items_free(rec.items, rec.head[7]);
    }
}

TEST_F(ObexHeaders, ValueLengthAtTheEndOfTheBytes) {
    // The value length names exactly the bytes that remain, or one more.
    for (const std::uint16_t claimed : {std::uint16_t{4}, std::uint16_t{5}, std::uint16_t{0xFFFF}}) {
        // Behind the 8-byte head there are 4 bytes. A claim of 4 ends exactly with them and 5
        // needs one more, while 0xFFFF rounded up to a multiple of 4 would wrap to 0 in 16 bits
        // and seem to fit.
        Bytes b = {0x42, 0, 0, 12, static_cast<std::uint8_t>(claimed >> 8), static_cast<std::uint8_t>(claimed), 0, 0,
                   1, 2, 3, 4};
        ObexHeaderItem item{};
        const std::uint32_t taken = obex_item_unpack(b.data(), static_cast<std::uint32_t>(b.size()), &item);
        EXPECT_EQ(taken, claimed == 4 ? 12u : 0u) << claimed;
        EXPECT_EQ(item.value == nullptr, claimed != 4);
        obex_item_free(&item);
    }
    // An item count the bytes cannot hold allocates nothing.
    const Bytes many = {0x25, 0x1D, 1, 200, 0, 0, 0, 0};
    ObexShortRec rec{};
    // Behind the 4-byte head just 4 bytes remain, less than a single item head, against a count of
    // 200.
    EXPECT_FALSE(obex_short_unpack(many.data(), static_cast<std::uint32_t>(many.size()), &rec));
    EXPECT_EQ(rec.items, nullptr);
}

TEST_F(ObexHeaders, ItemSizeFieldOfThePayloadIsNotTrusted) {
    // The first item claims size 200; the step is the recomputed 12.
    Bytes b = Cat({{0x25, 0x11, 1, 0, 0, 0, 0, 2}, Item(0x42, {'t'}), Item(0xC3, {0, 0, 1, 0})});
    // Offset 3 of the first item is the low byte of its size field. A step of 200 would leave the
    // 32-byte message, so the second item is found only with the size worked out from the value
    // length, 8 + 4 = 12.
    b[8 + 3] = 200;
    ObexStdRec rec{};
    ASSERT_TRUE(obex_std_unpack(b.data(), static_cast<std::uint32_t>(b.size()), &rec));
    ASSERT_EQ(rec.head[7], 2);
    EXPECT_EQ(rec.items[0].item_size, 12);
    EXPECT_EQ(rec.items[1].id, 0xC3);
    std::uint32_t v = 0;
    // The bytes 0, 0, 1, 0 have become a number in host order, 256. memcpy reads it without
    // relying on the pointer's alignment.
    std::memcpy(&v, rec.items[1].value, 4);
    EXPECT_EQ(v, 256u);
    obex_items_free(rec.items, 2);
}

TEST_F(ObexHeaders, PackRefusesMoreThanAMessageHolds) {
    // Head 8 + item 8 + value: 65532 bytes fit a payload, 65536 do not.
    for (const std::uint16_t n : {std::uint16_t{65516}, std::uint16_t{65517}}) {
        set.body = obex_bytes_new(nullptr, n);
        ObexStdRec rec{};
        rec.head[7] = 1;
        rec.items = obex_header_set_to_items(1, &set, OBEX_SELECT_BODY);
        std::uint8_t* msg = obex_std_pack(0x1E, &rec);
        // 65517 is rounded up to 65520, and the 16 head bytes bring it to 65536, one more than a
        // 16-bit length can state.
        if (n == 65516) {
            ASSERT_NE(msg, nullptr);
            EXPECT_EQ(CM_KMFMes_GetLength(msg), 65532);
        } else {
            EXPECT_EQ(msg, nullptr);
        }
        // msg is null on the refused pass, so this free is also called with null. The items are
        // freed on both passes, because a refused pack leaves them with the caller.
        CM_KMFMes_Free(msg);
        obex_items_free(rec.items, 1);
    }
}

TEST_F(ObexHeaders, ResetFreesAndClears) {
    set.name = Text(u"n");
    set.body = CountedBytes("b");
    set.length = 3;
    set.code = 0xA0;
    obex_header_set_reset(&set);
    EXPECT_EQ(set.name, nullptr);
    EXPECT_EQ(set.body, nullptr);
    EXPECT_EQ(set.length, 0u);
    EXPECT_EQ(set.code, 0);
    EXPECT_EQ(obex_header_set_count(&set), 0u);
    // With nothing to convert no array is made. TearDown resets the set once more after this, so
    // the reset also has to work on an empty set.
    EXPECT_EQ(obex_header_set_to_items(0, &set, OBEX_SELECT_ALL), nullptr);
}

}  // namespace obex_headers_test
