#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "wap_trace_capture.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "wap_common.h"

namespace {

// ---- A framework object that records the use-count events it gets ----

struct Counted {
    const OocClass* cls;
    Counted* twin;  // what 0xC00A answers (a proxy may hand back another object)
    const char* name;
};

std::vector<std::pair<std::string, std::uint16_t>> g_sent;

OocWord OnDuplicate(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    auto* self = static_cast<Counted*>(o);
    g_sent.emplace_back(self->name, id);
    return ooc_ptr(self->twin ? self->twin : self);
}
OocWord OnRelease(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    g_sent.emplace_back(static_cast<Counted*>(o)->name, id);
    return 0;
}
const OocEvent kCountedEvents[] = {{CL_DUPLICATE, OnDuplicate}, {CL_RELEASE, OnRelease}, {0, nullptr}};
const OocClass kCounted = {&kCounted, nullptr, kCountedEvents, 2, sizeof(Counted), "Counted"};

class WapCommon : public ::testing::Test {
protected:
    void SetUp() override { g_sent.clear(); }
    Counted b_{&kCounted, nullptr, "b"};
    Counted a_{&kCounted, &b_, "a"};  // duplicating a gives b
    Counted c_{&kCounted, nullptr, "c"};
};

using Sent = std::vector<std::pair<std::string, std::uint16_t>>;

// ---- Lists ----

struct Item {
    WapNode node;
    char name;
};

std::string Names(const WapList& list) {
    std::string s;
    const WapNode* last = nullptr;
    for (WapNode* n = list.head; n; n = n->next) {
        EXPECT_EQ(n->prev, last);
        EXPECT_EQ(n->list, &list);
        s += reinterpret_cast<Item*>(n)->name;
        last = n;
    }
    EXPECT_EQ(list.tail, last);
    return s;
}

TEST_F(WapCommon, ListsLinkUnlinkAndMove) {
    Item items[5];
    for (int i = 0; i < 5; ++i) {
        wap_node_construct(&items[i].node);
        items[i].name = static_cast<char>('A' + i);
    }
    auto& [a, b, c, d, e] = items;
    WapList one, two;
    wap_list_construct(&one);
    wap_list_construct(&two);
    wap_list_add_tail(&one, &b.node);
    wap_list_add_head(&one, &a.node);
    wap_list_add_tail(&one, &c.node);
    EXPECT_EQ(Names(one), "ABC");

    // Adding a node that another list holds takes it out of that one first.
    wap_list_add_tail(&two, &b.node);
    EXPECT_EQ(Names(one), "AC");
    EXPECT_EQ(Names(two), "B");
    // Head, tail and middle unlinks.
    wap_list_add_tail(&one, &d.node);
    wap_node_unlink(&a.node);
    EXPECT_EQ(Names(one), "CD");
    EXPECT_EQ(a.node.next, nullptr);
    EXPECT_EQ(a.node.list, nullptr);
    wap_node_unlink(&d.node);
    EXPECT_EQ(Names(one), "C");
    wap_list_add_head(&one, &a.node);
    wap_list_add_tail(&one, &d.node);
    wap_node_destruct(&c.node);
    EXPECT_EQ(Names(one), "AD");
    EXPECT_EQ(c.node.prev, nullptr);
    // A node in no list is not touched.
    e.node.next = &a.node;
    wap_node_unlink(&e.node);
    EXPECT_EQ(e.node.next, &a.node);
    wap_node_construct(&e.node);

    // Three nodes moved in front of one keep their order; the source ends empty.
    WapList saved, active;
    wap_list_construct(&saved);
    wap_list_construct(&active);
    for (Item* i : {&a, &b, &c}) wap_list_add_tail(&saved, &i->node);
    wap_list_add_tail(&active, &d.node);
    wap_list_move_all(&active, &saved);
    EXPECT_EQ(Names(active), "ABCD");
    EXPECT_EQ(saved.head, nullptr);
    EXPECT_EQ(saved.tail, nullptr);
    wap_list_move_all(&active, &saved);  // nothing to move
    EXPECT_EQ(Names(active), "ABCD");
    wap_list_move_all(&saved, &active);  // into an empty list
    EXPECT_EQ(Names(saved), "ABCD");
}

// ---- References ----

TEST_F(WapCommon, ReferencesSendTheUseCountEventsOnlyWhenTheyHoldOne) {
    WapRef r;
    // Named only: unlocking sends nothing and still forgets the object.
    wap_ref_set(&r, &c_);
    wap_ref_unlock(&r);
    EXPECT_EQ(r.object, nullptr);
    EXPECT_TRUE(g_sent.empty());

    // Locking twice takes one use count; the object the duplicate answers is kept.
    wap_ref_set(&r, &a_);
    wap_ref_lock(&r);
    wap_ref_lock(&r);
    EXPECT_EQ(g_sent, (Sent{{"a", CL_DUPLICATE}}));
    EXPECT_EQ(r.object, &b_);
    EXPECT_EQ(r.flags, WAP_REF_LOCKED);
    wap_ref_release(&r);
    EXPECT_EQ(g_sent, (Sent{{"a", CL_DUPLICATE}, {"b", CL_RELEASE}}));
    EXPECT_EQ(r.object, nullptr);
    EXPECT_EQ(r.flags, 0);

    // A null reference locks without a send and is marked all the same.
    g_sent.clear();
    wap_ref_clear(&r);
    wap_ref_lock(&r);
    EXPECT_EQ(r.flags, WAP_REF_LOCKED);
    wap_ref_unlock(&r);
    EXPECT_TRUE(g_sent.empty());

    // A handed-over count is given back.
    wap_ref_set_locked(&r, &c_);
    EXPECT_TRUE(g_sent.empty());
    wap_ref_unlock(&r);
    EXPECT_EQ(g_sent, (Sent{{"c", CL_RELEASE}}));
}

TEST_F(WapCommon, CopyAndMoveOfALockedReference) {
    WapRef src, dst;
    wap_ref_set_locked(&src, &c_);
    src.flags |= 0x80;  // other bits travel with the copy
    wap_ref_set_locked(&dst, &a_);

    // The copy owns a use count of its own; the target's old count goes first.
    wap_ref_copy(&dst, &src);
    EXPECT_EQ(g_sent, (Sent{{"a", CL_RELEASE}, {"c", CL_DUPLICATE}}));
    EXPECT_EQ(dst.object, &c_);
    EXPECT_EQ(dst.flags, 0x82);
    EXPECT_EQ(src.object, &c_);

    // Moving sends nothing for the moved count; the source is cleared.
    g_sent.clear();
    WapRef moved;
    wap_ref_clear(&moved);
    wap_ref_move(&moved, &src);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(moved.object, &c_);
    EXPECT_EQ(moved.flags, 0x82);
    EXPECT_EQ(src.object, nullptr);
    EXPECT_EQ(src.flags, 0);

    // Moving onto a locked reference gives its count back first.
    wap_ref_move(&dst, &moved);
    EXPECT_EQ(g_sent, (Sent{{"c", CL_RELEASE}}));
    EXPECT_EQ(dst.object, &c_);

    // A copy of a named reference takes nothing.
    g_sent.clear();
    wap_ref_set(&src, &a_);
    WapRef named;
    wap_ref_clear(&named);
    wap_ref_copy(&named, &src);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(named.object, &a_);

    // Onto itself: nothing changes hands.
    wap_ref_copy(&dst, &dst);
    wap_ref_move(&dst, &dst);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(dst.object, &c_);
    wap_ref_release(&dst);
    EXPECT_EQ(g_sent, (Sent{{"c", CL_RELEASE}}));
}

// ---- Events ----

TEST_F(WapCommon, AnEventOwnsItsDataAndReleasesPeerThenSender) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(24));
    WapEvent* e = wap_event_new(0x260E, block);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(os_block_known(e));
    EXPECT_EQ(e->id, 0x260E);
    EXPECT_EQ(e->data, block);
    EXPECT_EQ(e->flags, 0);
    EXPECT_EQ(e->transaction, 0);
    EXPECT_EQ(e->sender.object, nullptr);
    EXPECT_EQ(e->node.list, nullptr);
    ASSERT_NE(e->ops, nullptr);
    EXPECT_EQ(e->ops->destroy, wap_event_delete);
    wap_ref_set_locked(&e->sender, &c_);
    wap_ref_set_locked(&e->peer, &b_);
    WapList list;
    wap_list_construct(&list);
    wap_list_add_tail(&list, &e->node);
    wap_event_dispose(e);
    EXPECT_EQ(g_sent, (Sent{{"b", CL_RELEASE}, {"c", CL_RELEASE}}));
    EXPECT_FALSE(os_block_known(block));
    EXPECT_EQ(list.head, nullptr);  // unlinked on the way

    // A message is freed as a message.
    std::uint8_t* msg = CM_KMFMes_Alloc(8);
    ASSERT_NE(msg, nullptr);
    e = wap_event_new_msg(0x6C01, msg);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, WAP_EVENT_DATA_MSG);
    EXPECT_TRUE(os_block_known(msg - KMF_HEADER_SIZE));
    wap_event_dispose(e);
    EXPECT_FALSE(os_block_known(msg - KMF_HEADER_SIZE));

    wap_event_dispose(nullptr);
    wap_event_delete(nullptr);
}

// ---- Queues ----

std::vector<std::uint16_t> g_deleted;

void RecordingDelete(WapEvent* e) {
    g_deleted.push_back(e->id);
    wap_event_delete(e);
}
void OtherDelete(WapEvent* e) {
    g_deleted.push_back(static_cast<std::uint16_t>(e->id | 0x8000));
    wap_event_delete(e);
}
const WapEventOps kRecording = {RecordingDelete};
const WapEventOps kOther = {OtherDelete};

WapEvent* NewEvent(std::uint16_t id, const WapEventOps* ops = &kRecording) {
    WapEvent* e = wap_event_new(id, nullptr);
    e->ops = ops;
    return e;
}

std::vector<std::uint16_t> Ids(const WapList& list) {
    std::vector<std::uint16_t> ids;
    for (WapNode* n = list.head; n; n = n->next) ids.push_back(wap_event_of(n)->id);
    return ids;
}

TEST_F(WapCommon, SavedEventsComeBackFirstOnlyWhenMerged) {
    WapEventQueue q;
    wap_event_queue_construct(&q);
    EXPECT_EQ(wap_event_queue_get(&q, 1), nullptr);

    // Saved A, B, C come back before the waiting D.
    WapEvent* a = NewEvent('A');
    wap_ref_set(&a->sender, &a_);
    wap_ref_set(&a->peer, &c_);
    EXPECT_EQ(wap_event_queue_put(&q, a), 0);
    // Saving takes a use count on both references.
    EXPECT_EQ(g_sent, (Sent{{"a", CL_DUPLICATE}, {"c", CL_DUPLICATE}}));
    EXPECT_EQ(a->sender.object, &b_);
    EXPECT_EQ(wap_event_queue_put(&q, NewEvent('B')), 0);
    EXPECT_EQ(wap_event_queue_put(&q, NewEvent('C')), 0);
    // Not merged: an empty active list gives none, with events saved.
    EXPECT_EQ(wap_event_queue_get(&q, 0), nullptr);
    wap_list_add_tail(&q.active, &NewEvent('D')->node);
    EXPECT_EQ(wap_event_queue_put(&q, NewEvent('E')), 1);
    EXPECT_EQ(Ids(q.saved), (std::vector<std::uint16_t>{'A', 'B', 'C', 'E'}));
    WapEvent* got = wap_event_queue_get(&q, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->id, 'D');
    EXPECT_EQ(got->node.list, nullptr);
    wap_list_add_tail(&q.active, &got->node);
    wap_event_queue_put(&q, wap_event_queue_get(&q, 0));  // D saved behind E

    wap_list_add_tail(&q.active, &NewEvent('F')->node);
    std::vector<std::uint16_t> order;
    for (WapEvent* e = wap_event_queue_get(&q, 1); e; e = wap_event_queue_get(&q, 1)) {
        order.push_back(e->id);
        EXPECT_EQ(q.saved.head, nullptr);
        wap_event_dispose(e);
    }
    EXPECT_EQ(order, (std::vector<std::uint16_t>{'A', 'B', 'C', 'E', 'D', 'F'}));
    EXPECT_EQ(g_deleted, order);
    EXPECT_EQ(g_sent, (Sent{{"a", CL_DUPLICATE}, {"c", CL_DUPLICATE}, {"c", CL_RELEASE}, {"b", CL_RELEASE}}));
    g_deleted.clear();
    wap_event_queue_destruct(&q);
    EXPECT_TRUE(g_deleted.empty());
}

TEST_F(WapCommon, DeletingAQueueDeletesActiveThenSavedEachThroughItsOwnTable) {
    WapEventQueue q;
    wap_event_queue_construct(&q);
    wap_event_queue_put(&q, NewEvent(1));
    wap_event_queue_put(&q, NewEvent(2, &kOther));
    wap_list_add_tail(&q.active, &NewEvent(3, &kOther)->node);
    wap_list_add_tail(&q.active, &NewEvent(4)->node);
    g_deleted.clear();
    wap_event_queue_destruct(&q);
    EXPECT_EQ(g_deleted, (std::vector<std::uint16_t>{0x8003, 4, 1, 0x8002}));
    EXPECT_EQ(q.active.head, nullptr);
    EXPECT_EQ(q.saved.head, nullptr);
}

// ---- Timers ----

TEST_F(WapCommon, TimersAreNumberedFromOneCounterThatWraps) {
    WapTimer t;
    const std::uint8_t start = wap_timer_counter_get();
    for (unsigned i = 0; i < 257; ++i) {
        wap_timer_construct(&t, &c_, 11, 22, 33);
        ASSERT_EQ(t.number, static_cast<std::uint8_t>(start + i));
        ASSERT_GE(t.handle, CM_TIMER_HANDLE_BASE);
        wap_timer_destruct(&t);
    }
    EXPECT_EQ(wap_timer_counter_get(), static_cast<std::uint8_t>(start + 1));
    wap_timer_construct(&t, &c_, 11, 22, 33);
    EXPECT_EQ(t.first, 11u);
    EXPECT_EQ(t.second, 22u);
    EXPECT_EQ(t.third, 33);
    EXPECT_EQ(t.node.list, nullptr);
    const std::uint32_t handle = t.handle;
    wap_timer_destruct(&t);
    // The framework timer is gone: deleting it again finds nothing.
    EXPECT_EQ(CM_Timer_Delete(handle), 0);
}

// ---- Trace ----

using wap_trace_test::Capture;
using wap_trace_test::g_trace;

class WapTrace : public WapCommon {
protected:
    void SetUp() override {
        WapCommon::SetUp();
        g_trace.clear();
        wap_trace_print = Capture;
    }
    void TearDown() override {
        wap_trace_print = saved_;
        wap_trace_level = 8;
    }
    WapTracePrint saved_ = wap_trace_print;
};

TEST_F(WapTrace, FunctionsNestTheirLinesAndKeepToTheirThresholds) {
    Item a{};
    WapList list;
    wap_list_construct(&list);
    EXPECT_EQ(g_trace, "wap_list_construct\n{\n} /* wap_list_construct */\n");
    g_trace.clear();
    wap_list_add_tail(&list, &a.node);
    EXPECT_EQ(g_trace,
              "wap_list_add_tail\n{\n"
              "  wap_node_unlink\n  {\n  } /* wap_node_unlink */\n"
              "} /* wap_list_add_tail */\n");
    EXPECT_EQ(wap_trace_depth, 0);

    // At level 5 the constructors and the old-list line are left out; the
    // depth still grows.
    wap_trace_level = 5;
    g_trace.clear();
    wap_node_destruct(&a.node);
    EXPECT_EQ(g_trace, "  wap_node_unlink\n  {\n  } /* wap_node_unlink */\n");
    wap_trace_level = 8;
    wap_list_add_tail(&list, &a.node);
    g_trace.clear();
    wap_node_unlink(&a.node);
    EXPECT_NE(g_trace.find("Node 0x"), std::string::npos);
    EXPECT_NE(g_trace.find(" in old list 0x"), std::string::npos);

    wap_trace_level = 4;
    g_trace.clear();
    wap_list_add_tail(&list, &a.node);
    EXPECT_EQ(g_trace, "");
    EXPECT_EQ(wap_trace_depth, 0);

    const std::uint8_t bytes[] = {0x16, 0x03, 0x01};
    wap_trace_bytes(8, "header", bytes, 3, " %02X");
    EXPECT_EQ(g_trace, "");
    wap_trace_level = 8;
    wap_trace_bytes(8, "header", bytes, 3, " %02X");
    wap_trace_bytes(9, "hidden", bytes, 3, " %02X");
    EXPECT_EQ(g_trace, "header[3] = { 16 03 01}\n");
}

}  // namespace
