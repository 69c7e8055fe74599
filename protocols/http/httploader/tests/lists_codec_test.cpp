// The HTTP lists and header lists, and the WDP message codec.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "http_list.h"
#include "os_mem.h"
#include "wdp_messages.h"

namespace lists_codec_test {

namespace {

// Both suites below are aliases of this fixture. It sets up the block sets and the two heaps anew
// before each test, which the lists, buffers and messages allocate from.
class Heap : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
};

using ListTest = Heap;
using WdpCodec = Heap;

// The text is copied without its terminator, so readers must go by the buffer's length. No test
// frees the copy by itself: it goes when the buffer or its header list is deleted.
HTTP_Buffer* Line(const char* text) {
    const auto n = static_cast<std::uint32_t>(std::strlen(text));
    void* copy = HTTP_Mem_Alloc(n);
    std::memcpy(copy, text, n);
    return HTTP_Buffer_New(copy, n, 1);
}
// A null buffer gives "-", so a failed lookup shows as a mismatch instead of a crash.
std::string Text(const HTTP_Buffer* b) { return b ? std::string(reinterpret_cast<char*>(b->data), b->length) : "-"; }

TEST_F(ListTest, RemoveKeepsHeadTailAndCount) {
    int items[3];
    HTTP_List* l = HTTP_List_New();
    HTTP_ListNode* n[3];
    // The array keeps each node's address, because removed nodes are checked again and relinked
    // later.
    for (int i = 0; i < 3; ++i) HTTP_List_Append(l, n[i] = HTTP_List_NewNode(&items[i]));
    EXPECT_EQ(HTTP_List_Remove(l, n[2]), 1);
    EXPECT_EQ(HTTP_List_Tail(l), n[1]);
    EXPECT_EQ(HTTP_List_Count(l), 2u);
    // A node that is no longer in the list is refused with 0, and the count stays as it was.
    EXPECT_EQ(HTTP_List_Remove(l, n[2]), 0);
    EXPECT_EQ(HTTP_List_RemoveHead(l), n[0]);
    EXPECT_EQ(HTTP_List_Remove(l, n[1]), 1);
    EXPECT_EQ(HTTP_List_Head(l), nullptr);
    EXPECT_EQ(HTTP_List_Tail(l), nullptr);
    EXPECT_EQ(HTTP_List_Count(l), 0u);
    EXPECT_EQ(HTTP_List_IsEmpty(l), 1);
    // Prepending to an emptied list has to set the tail as well as the head.
    HTTP_List_Prepend(l, n[0]);
    EXPECT_EQ(HTTP_List_Tail(l), n[0]);
    HTTP_List_InsertAfter(l, n[0], n[1]);
    EXPECT_EQ(HTTP_List_Tail(l), n[1]);
    // n[2] is in no list by now, so the nodes are freed through the array and not by walking the
    // list.
    for (auto* x : n) HTTP_List_DeleteNode(x);
    HTTP_List_Delete(l);
}

// Both results are nonzero and differ only in the low byte, so testing the whole word would take
// every item for a match.
std::uint32_t Is(void* item, void* want) { return item == want ? 0x101 : 0x100; }

TEST_F(ListTest, FindItemKeepsTheCursorFindIfMovesIt) {
    int items[3];
    HTTP_List* l = HTTP_List_New();
    for (int& i : items) HTTP_List_Append(l, HTTP_List_NewNode(&i));
    HTTP_List_IterReset(l);
    EXPECT_EQ(HTTP_List_IterNext(l)->item, &items[0]);
    EXPECT_EQ(HTTP_List_FindItem(l, &items[2])->item, &items[2]);
    // The search went as far as items[2], yet iteration goes on right after items[0].
    EXPECT_EQ(HTTP_List_IterNext(l)->item, &items[1]);
    // Only the low byte of the predicate's result counts.
    EXPECT_EQ(HTTP_List_FindIf(l, Is, &items[0]), &items[0]);
    // An unmoved cursor would give items[2] here. FindIf left it on items[0], so items[1] comes
    // again.
    EXPECT_EQ(HTTP_List_IterNext(l)->item, &items[1]);
    while (HTTP_ListNode* n = HTTP_List_RemoveHead(l)) HTTP_List_DeleteNode(n);
    HTTP_List_Delete(l);
}

TEST_F(ListTest, HeadersFindRemoveCloneAndIterate) {
    // Taken before the first list exists, so the comparison at the end covers every list, line and
    // iterator made here.
    const std::uint32_t base = os_heap_statistics_get().allocations;
    HTTP_List* h = HTTP_List_New();
    for (const char* t : {"Content-Type: text/html", "X-A: 1", "NoColon", "x-a: 2"}) HTTP_Headers_Add(h, Line(t));
    EXPECT_EQ(HTTP_Headers_Count(h), 4);
    EXPECT_EQ(Text(HTTP_Headers_Find(h, "content-type")), "Content-Type: text/html");
    // A line without a colon counts as a header but has no name to be found by.
    EXPECT_EQ(HTTP_Headers_Find(h, "NoColon"), nullptr);

    HTTP_List* copy = HTTP_Headers_Clone(h);
    ASSERT_NE(copy, nullptr);
    // Only the first match is taken out, and its buffer passes to the caller, who must delete it.
    // The second x-a line stays in the copy, and the source list keeps all four.
    HTTP_Buffer* removed = HTTP_Headers_Remove(copy, "X-A");
    EXPECT_EQ(Text(removed), "X-A: 1");
    HTTP_Buffer_Delete(removed);
    EXPECT_EQ(Text(HTTP_Headers_Find(copy, "x-a")), "x-a: 2");
    EXPECT_EQ(HTTP_Headers_Count(copy), 3);

    HTTP_HeadersIter* it = HTTP_Headers_IterNew(h);
    std::vector<std::string> seen;
    while (HTTP_Buffer* b = HTTP_Headers_IterNext(it)) seen.push_back(Text(b));
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(HTTP_Headers_IterNext(it), nullptr);
    // The loop above ran the iterator to its end, so it must be rewound before searching.
    HTTP_Headers_IterReset(it);
    // Each search resumes behind the previous hit and ignores case: first "X-A: 1", then "x-a: 2",
    // then null.
    EXPECT_EQ(Text(HTTP_Headers_IterFind(it, "X-A")), "X-A: 1");
    EXPECT_EQ(Text(HTTP_Headers_IterFind(it, "X-A")), "x-a: 2");
    EXPECT_EQ(HTTP_Headers_IterFind(it, "X-A"), nullptr);
    HTTP_Headers_IterDelete(it);

    // An empty list clones to a new empty list, while a null list gives null.
    HTTP_List* empty = HTTP_List_New();
    HTTP_List* emptyCopy = HTTP_Headers_Clone(empty);
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_EQ(HTTP_List_Count(emptyCopy), 0u);
    EXPECT_EQ(HTTP_Headers_Clone(nullptr), nullptr);
    HTTP_HeadersIter* none = HTTP_Headers_IterNew(empty);
    EXPECT_EQ(HTTP_Headers_IterNext(none), nullptr);
    HTTP_Headers_IterDelete(none);
    for (HTTP_List* l : {h, copy, empty, emptyCopy}) HTTP_Headers_Delete(l);
    EXPECT_EQ(os_heap_statistics_get().allocations, base);
}

// Frees the message after copying it, so the pointer passed in must not be used again.
std::vector<std::uint8_t> Bytes(std::uint8_t* m) {
    std::vector<std::uint8_t> v(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return v;
}

TEST_F(WdpCodec, HandleRequestFromTheWspServerAndItsLimits) {
    WDP_BearerItem items[3]{};
    for (auto& it : items) {
        it.kind = 1;
        it.text1Len = 40;  // cut to 32
        it.text2Len = 3;
    }
    WDP_HandleReqRecord r{};
    r.tid = 7;
    r.mode = 1;
    const std::uint8_t params[8] = {0, 0, 0x42, 0x0B, 0x84, 0x23, 0xF0, 0};
    std::memcpy(r.params, params, 8);
    r.addressLen = 20;  // cut to 12
    r.itemCount = 3;
    r.items = items;
    std::uint8_t* m = wdp_handle_req_pack(WDP_HANDLE_REQ, &r);
    const std::size_t n = CM_KMFMes_GetLength(m);
    // Three items go in but two are packed, at 116 bytes each: 54 + 232 = 286.
    EXPECT_EQ(n, 54u + 2 * 116u);
    // The parameters start at message byte 3, so params[3] and params[4] land at bytes 6 and 7 in
    // unchanged order.
    EXPECT_EQ(m[3 + 3], 0x0B);
    EXPECT_EQ(m[3 + 4], 0x84);
    WDP_HandleReqRecord back;
    ASSERT_NE(wdp_handle_req_unpack(m, n, &back), nullptr);
    EXPECT_EQ(back.addressLen, 12);
    EXPECT_EQ(back.itemCount, 2);
    EXPECT_EQ(back.items[1].text1Len, 32);
    // The item's length follows the cut text: 32 + 3 + 4 = 39, not 47.
    EXPECT_EQ(back.items[1].length, 32 + 3 + 4);
    wdp_handle_req_free(&back);
    // A request cut inside its fields is not read.
    EXPECT_EQ(wdp_handle_req_unpack(m, 30, &back), nullptr);
    // A failed unpack leaves no item array behind, so the record needs no second free.
    EXPECT_EQ(back.items, nullptr);
    CM_KMFMes_Free(m);
}

TEST_F(WdpCodec, SizesAndCountedFields) {
    WDP_UnitdataRecord ind{};
    ind.handle = 3;
    std::uint8_t data[4] = {1, 2, 3, 4};
    ind.data = data;
    ind.dataLength = 4;
    const auto plain = Bytes(wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &ind));
    // The four data bytes add nothing to the size in this form.
    EXPECT_EQ(plain.size(), 10 + WDP_REF);
    EXPECT_EQ(plain.back(), 0);  // no address part

    // An address count of 20: 12 bytes kept, the extra data read behind all 20.
    std::vector<std::uint8_t> raw(10 + WDP_REF);
    raw[1] = WDP_UNITDATA_IND;
    // The last byte of the fixed part says whether an address part follows.
    raw.back() = 1;
    raw.insert(raw.end(), 19, 0);  // six, 12, one
    raw.push_back(20);
    for (int i = 0; i < 20; ++i) raw.push_back(static_cast<std::uint8_t>(0xA0 + i));
    raw.push_back(2);
    raw.push_back(0x55);
    raw.push_back(0x66);
    WDP_UnitdataRecord got;
    // The return value points just past the last byte read. Had the reader stepped over only the
    // 12 bytes it keeps, it would take 0xAC as the extra count.
    ASSERT_EQ(wdp_unitdata_ind_unpack(raw.data(), raw.size(), &got), raw.data() + raw.size());
    EXPECT_EQ(got.addressLen, 12);
    EXPECT_EQ(got.address[11], 0xAB);
    EXPECT_EQ(got.extraLen, 2);
    EXPECT_EQ(got.extra[1], 0x66);
    // One byte short, the extra count of 2 runs past the end and the whole message is refused.
    EXPECT_EQ(wdp_unitdata_ind_unpack(raw.data(), raw.size() - 1, &got), nullptr);

    WDP_SendRecord send{};
    send.form = 0;
    send.nameLen = 60;  // sent as 48
    const auto req = Bytes(wdp_unitdata_req_pack(WDP_UNITDATA_REQ, &send));
    // 93 is the size with a four-byte reference; with eight bytes it would be 97.
    EXPECT_EQ(req.size(), 93 + (WDP_REF - 4));
    WDP_SendRecord sendBack;
    ASSERT_NE(wdp_unitdata_req_unpack(req.data(), req.size(), &sendBack), nullptr);
    EXPECT_EQ(sendBack.nameLen, 48);

    WDP_HandleAddressRecord addr{};
    addr.kind = 0x28;
    addr.addressLen = 15;
    const auto a = Bytes(wdp_handle_address_req_pack(WDP_HANDLE_ADDRESS_REQ, &addr));
    EXPECT_EQ(a.size(), 22u);
    EXPECT_EQ(a[8], 12);
    const struct {
        std::uint8_t kind;
        std::size_t size;
    } kinds[] = {{0x29, 8}, {0x2A, 8}, {0x30, 4}};
    // Only the kind changes between rounds. The address length is still 15, so the size depends on
    // the form the kind selects.
    for (const auto& k : kinds) {
        addr.kind = k.kind;
        EXPECT_EQ(Bytes(wdp_handle_address_req_pack(WDP_HANDLE_ADDRESS_REQ, &addr)).size(), k.size) << int(k.kind);
    }
}

TEST_F(WdpCodec, InlineFormsCopyAndFreeTheirData) {
    // Heap allocations and blocks in use are added up, so a leak from either shows in the final
    // comparison.
    const std::uint32_t base = os_heap_statistics_get().allocations +
                               os_block_set_stats_get(0).allocated + os_block_set_stats_get(1).allocated;
    WDP_SendRecord send{};
    send.form = 5;
    send.dataLength = 3;
    // The packer takes this data over and clears the pointer, so it has to be a block from
    // os_block_alloc.
    send.data = static_cast<std::uint8_t*>(os_block_alloc(3));
    std::memcpy(send.data, "abc", 3);
    std::uint8_t* m = wdp_unitdata_inline_req_pack(WDP_UNITDATA_INLINE_REQ, &send);
    EXPECT_EQ(send.data, nullptr);
    // Six bytes come before the three of data, so a length of 8 cuts off the last one.
    EXPECT_EQ(CM_KMFMes_GetLength(m), 9);
    WDP_SendRecord back;
    ASSERT_NE(wdp_unitdata_inline_req_unpack(m, 9, &back), nullptr);
    EXPECT_EQ(std::memcmp(back.data, "abc", 3), 0);
    // Unpacking hands out a block of its own, which the caller must release.
    os_block_dealloc(back.data);
    // Data that runs past the message: nothing kept.
    EXPECT_EQ(wdp_unitdata_inline_req_unpack(m, 8, &back), nullptr);
    EXPECT_EQ(back.data, nullptr);
    CM_KMFMes_Free(m);
    EXPECT_EQ(os_heap_statistics_get().allocations + os_block_set_stats_get(0).allocated +
                  os_block_set_stats_get(1).allocated,
              base);
}

}  // namespace

}  // namespace lists_codec_test
