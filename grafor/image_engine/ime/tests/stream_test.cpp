// Streams, list nodes, the message queue and the parser state stack.
#include <gtest/gtest.h>

#include <cstring>

#include "ime_heap.h"
#include "ime_stream.h"

namespace stream_test {

namespace {

// Failed creation is recorded with EXPECT, because ASSERT needs a function returning void; the
// caller then gets whatever the slot holds.
IME_STREAM* stream(std::uint32_t capacity, std::uint32_t full_mark) {
    IME_STREAM* s = nullptr;
    EXPECT_EQ(ime_stream_new(&s, capacity, full_mark, IME_FMT_RGB), 1);
    return s;
}

// Draining 6 bytes as 2 + 4 brings both positions back to 0, so the full 8 bytes can be written
// again without a compaction.
TEST(Stream, ReadingEverythingStartsTheStorageAfresh) {
    IME_STREAM* s = stream(8, 4);
    const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ime_stream_write(s, bytes, 6), 1);
    EXPECT_EQ(ime_stream_read(s, 7), nullptr);  // more than there is: nothing consumed
    EXPECT_EQ(ime_stream_available(s), 6u);
    const std::uint8_t* p = ime_stream_read(s, 2);
    EXPECT_EQ(p[0], 1);
    // A read of 0 bytes is a peek: it gives the address of the next unread byte and consumes
    // nothing.
    EXPECT_EQ(ime_stream_read(s, 0), s->data + 2);
    p = ime_stream_read(s, 4);
    // The rewind moves positions but leaves the bytes, so the pointer from the last read can still
    // be used until the next write.
    EXPECT_EQ(p[3], 6);
    EXPECT_EQ(ime_stream_read_pos(s), 0u);
    EXPECT_EQ(ime_stream_write_pos(s), 0u);
    EXPECT_EQ(ime_stream_write_ptr(s), s->data);
    ime_stream_free(s);
}

// Space is counted from the write position to the end: after 6 bytes in and 4 out it is 8 - 6 = 2,
// though 6 bytes of the storage are no longer needed.
TEST(Stream, WritesNeedTheWholeRoomBehindTheWritePosition) {
    IME_STREAM* s = stream(8, 4);
    const std::uint8_t bytes[8] = {};
    ASSERT_EQ(ime_stream_write(s, bytes, 6), 1);
    ime_stream_read(s, 4);
    EXPECT_EQ(ime_stream_space(s), 2u);
    EXPECT_EQ(ime_stream_write(s, bytes, 3), 0);  // compaction would make room, but a write does not compact
    EXPECT_EQ(ime_stream_write_pos(s), 6u);
    EXPECT_EQ(ime_stream_is_full(s), 1);
    // The 2 unread bytes move to the front. As 2 bytes are unread before and after, the change in
    // the full answer comes from the write position and not from the amount waiting.
    EXPECT_EQ(ime_stream_compact(s), 1);
    EXPECT_EQ(ime_stream_read_pos(s), 0u);
    EXPECT_EQ(ime_stream_write_pos(s), 2u);
    EXPECT_EQ(ime_stream_is_full(s), 0);
    EXPECT_EQ(ime_stream_write(s, bytes, 3), 1);
    ime_stream_free(s);
}

// Passing 0 to allow_compact locks the stream, which suits a user that goes back to bytes already
// read. Consumed bytes then keep their place, and new ones go behind them.
TEST(Stream, ALockedStreamIsNeverFullNeverCompactedAndKeepsItsConsumedBytes) {
    IME_STREAM* s = stream(8, 2);
    const std::uint8_t bytes[4] = {9, 8, 7, 6};
    ime_stream_write(s, bytes, 4);
    ime_stream_allow_compact(s, 0);
    EXPECT_EQ(ime_stream_can_compact(s), 0);
    EXPECT_EQ(ime_stream_is_full(s), 0);
    ime_stream_read(s, 1);
    EXPECT_EQ(ime_stream_compact(s), 0);
    EXPECT_EQ(ime_stream_read_pos(s), 1u);
    // Drained while locked: the positions stay, so the bytes stay unwritten.
    ime_stream_read(s, 3);
    EXPECT_EQ(ime_stream_read_pos(s), 4u);
    // The 4 new bytes land at offsets 4 to 7, so the first byte is still the 9 written at the
    // start.
    EXPECT_EQ(ime_stream_append(s, bytes, 4), 4u);
    EXPECT_EQ(s->data[0], 9);
    // Unlocking a drained stream starts it afresh.
    ime_stream_read(s, 4);
    ime_stream_allow_compact(s, 1);
    EXPECT_EQ(ime_stream_write_pos(s), 0u);
    ime_stream_free(s);
}

// The order kept is 0 <= read <= write <= capacity, and a setter that would break it answers 0.
// With write at 5 and read at 3, a read position of 6 and a write position of 2 are both refused.
TEST(Stream, PositionsAreSetWithinTheirBounds) {
    IME_STREAM* empty = stream(0, 0);
    EXPECT_EQ(ime_stream_is_full(empty), 0);
    EXPECT_EQ(ime_stream_space(empty), 0u);
    EXPECT_EQ(ime_stream_set_read_pos(empty, 0), 1);
    ime_stream_free(empty);

    IME_STREAM* s = stream(8, 8);
    EXPECT_EQ(ime_stream_set_write_pos(s, 9), 0);
    EXPECT_EQ(ime_stream_set_write_pos(s, 5), 1);
    EXPECT_EQ(ime_stream_set_read_pos(s, 6), 0);
    EXPECT_EQ(ime_stream_set_read_pos(s, 3), 1);
    EXPECT_EQ(ime_stream_set_write_pos(s, 2), 0);  // below the read position
    EXPECT_EQ(ime_stream_set_read_pos(s, 8), 0);   // the capacity, but not filled
    ime_stream_set_write_pos(s, 8);
    EXPECT_EQ(ime_stream_set_read_pos(s, 8), 1);   // completely filled: both back to 0
    EXPECT_EQ(ime_stream_write_pos(s), 0u);
    ime_stream_free(s);
}

// A full mark above the capacity, a null slot, null storage and a zero capacity over given storage
// are refused.
TEST(Stream, ConstructorsCheckTheirArguments) {
    IME_STREAM* s = reinterpret_cast<IME_STREAM*>(0x1);
    EXPECT_EQ(ime_stream_new(&s, 4, 5, 0), 0);
    // The marker value is there to be compared and is not dereferenced; it shows that refused
    // arguments leave the slot as it was.
    EXPECT_EQ(s, reinterpret_cast<IME_STREAM*>(0x1));
    EXPECT_EQ(ime_stream_new(nullptr, 4, 4, 0), 0);
    std::uint8_t storage[4];
    EXPECT_EQ(ime_stream_new_over(&s, 4, 4, 0, nullptr), 0);
    EXPECT_EQ(ime_stream_new_over(&s, 0, 0, 0, storage), 0);
    // A count of 0 makes the next allocation fail and -1 ends that. The setting belongs to no
    // stream, so it has to be undone before the later calls that must succeed.
    ime_heap_fail_after(0);
    EXPECT_EQ(ime_stream_new(&s, 4, 4, 0), 0);
    ime_heap_fail_after(-1);
    // Unlike the refused arguments above, a failed allocation leaves null in the slot.
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(ime_stream_new_over(&s, 4, 4, 0, storage), 1);
    ime_stream_set_borrowed(s, 1);
    EXPECT_EQ(ime_stream_free(s), 1);  // the storage stays the caller's
    EXPECT_EQ(ime_stream_free(nullptr), 0);
}

// An insertion through a slot holding null puts the new node there; with an anchor present the
// slot is left alone. The list built here reads b, a, c.
TEST(Nodes, InsertAndUnlink) {
    int a = 1, b = 2, c = 3;
    IME_NODE* first = nullptr;
    IME_NODE* na = ime_list_insert_after(&first, &a);
    EXPECT_EQ(first, na);
    IME_NODE* anchor = na;
    IME_NODE* nc = ime_list_insert_after(&anchor, &c);
    IME_NODE* nb = ime_list_insert_before(&anchor, &b);  // anchor is still na
    EXPECT_EQ(anchor, na);
    EXPECT_EQ(ime_node_next(nb), na);  // b before a
    EXPECT_EQ(ime_node_prev(na), nb);
    EXPECT_EQ(ime_node_next(na), nc);
    // Unlinking the middle node joins its neighbours in both directions.
    ime_list_unlink(na);
    EXPECT_EQ(ime_node_next(nb), nc);
    EXPECT_EQ(ime_node_prev(nc), nb);
    // The node carries the caller's pointer itself, so the data must outlive the node.
    EXPECT_EQ(ime_node_data(nc), &c);
    ime_list_unlink(nb);
    ime_list_unlink(nc);
    EXPECT_EQ(ime_list_insert_after(nullptr, &a), nullptr);
}

// An id with nothing in its low bits, such as 0x4000, matches a whole class including 0x4001,
// while 0x4002 matches neither 0x4001 nor 7.
TEST(MessageQueue, MatchingTakingAndTheLastPointer) {
    IME_MSGQ* q = nullptr;
    ASSERT_EQ(ime_msgq_new(&q), 1);
    EXPECT_EQ(ime_msgq_has(&q, IME_MSG_ANY), 0);
    ime_msgq_post(&q, 7, 0, 1);
    ime_msgq_post(&q, 0x4001, 3, 24);
    EXPECT_EQ(ime_msgq_has(&q, 0x4000), 1);
    EXPECT_EQ(ime_msgq_has(&q, 0x4002), 0);
    ime_msgq_post(&q, 9, 0, 3);

    IME_MSG* m = ime_msgq_take(&q, 9);  // the last of three
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->value, 3u);
    // Taking a message hands it to the caller, who has to free it.
    ime_msg_free(m);
    // With the tail gone, last must step back to the message before it; otherwise the post that
    // follows would be linked behind a node no longer in the queue.
    EXPECT_EQ(static_cast<IME_MSG*>(q->last->data)->id, 0x4001);
    ime_msgq_post(&q, 5, 0, 4);
    m = ime_msgq_take(&q, 5);
    ASSERT_NE(m, nullptr);
    ime_msg_free(m);

    m = ime_msgq_take(&q, 0x4000);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->id, 0x4001);
    ime_msg_free(m);
    EXPECT_EQ(ime_msgq_has(&q, 0x4000), 0);  // a message with id 7 is no 0x4000-class message
    EXPECT_EQ(ime_msgq_has(&q, 7), 1);

    // An owned value goes with the queue.
    const long live = ime_heap_live();
    ime_msgq_post(&q, 7, IME_MSG_KIND_OWNED, reinterpret_cast<std::uintptr_t>(ime_malloc(8)));
    EXPECT_EQ(ime_msgq_free(&q), 1);
    EXPECT_EQ(q, nullptr);
    // The count was noted before the post, so a lower one means the queue gave back more than that
    // post had added.
    EXPECT_LT(ime_heap_live(), live);
}

// The current state is set and read apart from the stack, and push takes the value to save. After
// 10 and then 7, the first pop gives 7.
TEST(ParserState, TheStackIsNewestFirst) {
    IME_STATE st{};
    ime_state_set(&st, 6);
    EXPECT_EQ(ime_state_get(&st), 6u);
    ASSERT_EQ(ime_state_push(&st, 10), 1);
    ASSERT_EQ(ime_state_push(&st, 7), 1);
    std::uint32_t v;
    EXPECT_EQ(ime_state_pop(&st, &v), 1);
    EXPECT_EQ(v, 7u);
    ime_heap_fail_after(0);
    EXPECT_EQ(ime_state_push(&st, 1), 0);
    ime_heap_fail_after(-1);
    // The 10 is still stacked here. After the clear, a pop answers 0 and also writes 0 to its
    // result, so the caller is not left with the earlier 7.
    ime_state_clear(&st);
    EXPECT_EQ(ime_state_pop(&st, &v), 0);
    EXPECT_EQ(v, 0u);
}

}  // namespace

}  // namespace stream_test
