// Pipe end points over IrDA without a running kernel: the pipe's connect on
// the media module's slot, its control messages, the queue towards IrDA
// with its retry and flow control, and data from IrDA held while the pipe
// cannot take it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fifo_buffer.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "link_edges_fake.h"

namespace pipe_test {

using edges_fake::Bytes;
using edges_fake::rec;
using Calls = std::vector<std::string>;

// In messages towards the pipe this is the receiver device (byte 1) and kClient the sender (byte
// 2). Answers must carry them the other way round.
constexpr std::uint8_t kKey = 0x2C;     // the peer's device key (device byte of the far end)
constexpr std::uint8_t kClient = 0x00;  // the pipe's peer: an object of this phone
constexpr std::uint8_t kClientObj = 0x2A;
// Carried in byte 10 of each pipe message; the slot learns it from the connect and compares later
// messages with it.
constexpr std::uint8_t kHandle = 7;

// How the two frame queues store and read their entries: {store without
// copy, read without copy} for the retry queue, then the outgoing queue.
struct QueueModes {
    const char* name;
    std::uint8_t retry_store_ref, retry_read_ref, out_store_ref, out_read_ref;
};

// The two flags decide who owns a block. Stored by reference, the caller's block itself becomes
// the entry; read by reference, the reader gets the entry's own block and must free it.
fifo_buffer* queue(std::uint8_t store_ref, std::uint8_t read_ref) {
    fifo_buffer* q = fifo_buffer_create(0);
    fifo_buffer_configure(q, FIFO_OPT_REMOVED, 0);
    fifo_buffer_configure(q, FIFO_OPT_STORE_NO_COPY, store_ref);
    fifo_buffer_configure(q, FIFO_OPT_READ_NO_COPY, read_ref);
    return q;
}

// Fixture for one slot whose end point exists but has no pipe yet. Tests pass link messages to the
// module's handlers through handle(), feed IrDA data in with irda_mm_data_in, and run the transmit
// and retry work by hand where the tasks would. The fake records what goes to the link layer,
// TinyTP and the timers. Each test runs once per QueueModes value, and the block count in TearDown
// must balance in all of them.
class Pipe : public ::testing::TestWithParam<QueueModes> {
protected:
    void SetUp() override {
        edges_fake::install();
        blocks_ = edges_fake::live_blocks();
        irda_mm = irda_mm_module{};
        irda_mm.state = IRDA_MM_ACTIVE;
        irda_mm_slot& s = irda_mm.slot;
        s.state = IRDA_SLOT_EP_CREATED;
        s.object_type = IRDA_OBJ_OBEX;
        s.ep_kind = 5;
        s.frame_size = 255;
        s.service = 0;
        s.device = 0;
        s.own_device = kKey;
        s.own_object = IRDA_OBJ_OBEX;
        const QueueModes& q = GetParam();
        // The queues are created here and not by the module, so that the test parameter can choose
        // how they store and read.
        s.retry_q = queue(q.retry_store_ref, q.retry_read_ref);
        s.out_q = queue(q.out_store_ref, q.out_read_ref);
        // All entries are emptied first, then entry 0 gets the key that the slot holds as
        // own_device. Slot and device table must agree, since the slot refers to the entry by its
        // index.
        for (irda_mgr_device& d : irda_mgr_devices) d = irda_mgr_device{IRDA_KEY_NONE, 0, 0, 0, 0, 0, 0};
        irda_mgr_devices[0] = irda_mgr_device{kKey, IRDA_FOUND_OBEX, 3, 0, 0, 0, 0};
    }
    void TearDown() override {
        irda_mm_slot& s = irda_mm.slot;
        // A queue read without copy leaves its entries' blocks to the
        // reader, also when flushed: taken out one by one here.
        for (fifo_buffer* q : {s.retry_q, s.out_q}) {
            std::uint16_t n = 0;
            while (std::uint8_t* b = fifo_buffer_peek(q, &n)) {
                // Removed before the block is freed, so a queue read by reference does not keep an
                // entry that points to a freed block.
                fifo_buffer_remove(q);
                os_block_dealloc(b);
            }
        }
        fifo_buffer_destroy(&s.retry_q);
        fifo_buffer_destroy(&s.out_q);
        // A held data message and a held reply belong to the module. They are freed before the
        // state is overwritten, which would lose their pointers.
        if (s.stored != nullptr) os_block_dealloc(s.stored);
        if (irda_mm.pending != nullptr) os_block_dealloc(irda_mm.pending);
        irda_mm = irda_mm_module{};
        edges_fake::uninstall();
        EXPECT_EQ(edges_fake::live_blocks(), blocks_) << "a block leaked";
    }

    // A pipe message from the client to the far end of the pipe.
    static std::uint8_t* pipe(std::uint8_t id, const Bytes& rest, std::uint8_t transaction = 0x33) {
        // Puts the transaction in byte 8, the id in byte 9 and the handle in byte 10, so rest
        // starts at byte 11. For id 0x20 rest is the data; for the control messages it holds their
        // parameters.
        Bytes payload{transaction, id, kHandle};
        payload.insert(payload.end(), rest.begin(), rest.end());
        return edges_fake::message(0, kKey, kClient, 0xD9, IRDA_OBJ_OBEX, kClientObj, payload);
    }
    // Runs a handler as the dispatcher does: a message it did not keep is
    // freed.
    static bool handle(bool (*h)(std::uint8_t*), std::uint8_t* m) {
        // A true result means the module now owns the message, which may sit in a queue. The tests
        // must not touch it after that.
        const bool kept = h(m);
        if (!kept) os_block_dealloc(m);
        return kept;
    }
    void connect(std::uint8_t enabled = 1) {
        handle(irda_mm_pipe_connect, pipe(0x40, {enabled}));
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // an unconnected slot. The record is cleared so that tests see nothing of the connect
        // itself.
        ASSERT_EQ(irda_mm.slot.state, IRDA_SLOT_CONNECTED);
        rec() = edges_fake::Record{};
    }
    static Bytes data_of(const Bytes& m) { return Bytes(m.begin() + 11, m.end()); }

    std::uint32_t blocks_ = 0;
};

TEST_P(Pipe, ConnectOnTheSlot) {
    struct Case {
        const char* name;
        std::uint8_t slot_state, robj;
        std::uint8_t result;
        std::uint8_t slot_after;
    } cases[] = {
        {"end point created, addressed", IRDA_SLOT_EP_CREATED, IRDA_OBJ_OBEX, 0, IRDA_SLOT_CONNECTED},
        {"another object", IRDA_SLOT_EP_CREATED, IRDA_OBJ_GAMES, 9, IRDA_SLOT_EP_CREATED},
        {"end point still requested", IRDA_SLOT_EP_REQUESTED, IRDA_OBJ_OBEX, 9, IRDA_SLOT_EP_REQUESTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec() = edges_fake::Record{};
        // Set for each row, because the accepted connect in the first row leaves the slot
        // connected.
        irda_mm.slot.state = c.slot_state;
        std::uint8_t* m = pipe(0x40, {1});
        m[6] = c.robj;
        EXPECT_FALSE(handle(irda_mm_pipe_connect, m));
        ASSERT_EQ(rec().sent.size(), 1u);
        const Bytes& a = rec().sent[0];
        EXPECT_EQ(a.size(), 12u);
        EXPECT_EQ(a[0], 0) << "media 0";
        EXPECT_EQ(a[3], 0xD9);
        EXPECT_EQ(a[1], kClient);
        EXPECT_EQ(a[6], kClientObj);
        EXPECT_EQ(a[8], 0x33) << "the request's transaction";
        EXPECT_EQ(a[9], 0x41);
        EXPECT_EQ(a[10], kHandle);
        EXPECT_EQ(a[11], c.result);
        EXPECT_EQ(irda_mm.slot.state, c.slot_after);
    }
    // Later answers and data are addressed with these two values, taken from the connect's bytes
    // 10 and 7.
    EXPECT_EQ(irda_mm.slot.pipe_handle, kHandle);
    EXPECT_EQ(irda_mm.slot.peer_object, kClientObj);
}

TEST_P(Pipe, ConnectOfIrcommWithoutItsObjectIsRefused) {
    // Only the type changes. own_object still matches the address in the connect, so the refusal
    // comes from the type and not from a wrong address.
    irda_mm.slot.object_type = IRDA_OBJ_IRCOMM;
    EXPECT_FALSE(handle(irda_mm_pipe_connect, pipe(0x40, {1})));
    ASSERT_EQ(rec().sent.size(), 1u);
    EXPECT_EQ(rec().sent[0][9], 0x41);
    EXPECT_EQ(rec().sent[0][11], 9);
}

TEST_P(Pipe, FirstConnectOfAStartedModuleWaitsForTinyTP) {
    irda_mm.state = IRDA_MM_STARTED;
    // The module has one place for a held reply. The new connect's answer needs it, so the older
    // reply has to leave first.
    irda_mm.pending = edges_fake::message(0, 0, 0, 0xD7, 0, 0, {1, 0x0A, 0x14, 13});  // an older held reply
    EXPECT_FALSE(handle(irda_mm_pipe_connect, pipe(0x40, {1})));
    EXPECT_EQ(irda_mm.state, IRDA_MM_ACTIVE);
    ASSERT_EQ(rec().sent.size(), 1u) << "the older held reply goes out, not lost";
    EXPECT_EQ(rec().sent[0][9], 0x0A);
    // The answer is held back and not sent, as the connection is only being asked for. handle()
    // has already freed the request, so this must be a block of its own.
    ASSERT_NE(irda_mm.pending, nullptr);
    EXPECT_EQ(irda_mm.pending[9], 0x41);
    EXPECT_EQ(irda_mm.pending[11], 0);
    EXPECT_EQ(rec().posts, (std::vector<std::pair<int, SimWord>>{{IRDA_MGR_TASK, IRDA_MGR_SERVICE}}));
}

TEST_P(Pipe, FirstConnectWithoutADeviceEntryIsNotAnswered) {
    irda_mm.state = IRDA_MM_STARTED;
    // Without an entry there is no device to start the service on. The connect gets neither an
    // answer nor a held one, and the request is freed as not kept.
    irda_mm.slot.device = IRDA_DEVICE_NONE;
    EXPECT_FALSE(handle(irda_mm_pipe_connect, pipe(0x40, {1})));
    EXPECT_TRUE(rec().sent.empty());
    EXPECT_EQ(irda_mm.pending, nullptr);
}

TEST_P(Pipe, TheThirtyFirstQueuedMessageIsDropped) {
    connect();
    // The queue takes 30 messages, each with its own work item for IRDA_TASK. The 31st is not
    // kept, so handle() frees it, and it must not post work for data that isn't queued.
    for (int i = 1; i <= 31; ++i) {
        SCOPED_TRACE(i);
        const bool kept = handle(irda_mm_pipe_message, pipe(0x20, {static_cast<std::uint8_t>(i)}));
        EXPECT_EQ(kept, i <= 30);
    }
    EXPECT_EQ(fifo_buffer_count(irda_mm.slot.out_q, FIFO_COUNT_ENTRIES), 30u);
    EXPECT_EQ(rec().posts.size(), 30u);
    for (const auto& p : rec().posts) EXPECT_EQ(p, (std::pair<int, SimWord>{IRDA_TASK, IRDA_WORK_PIPE_TX}));
    // One run sends one message, which is why each queued message needs its own post. The other 29
    // stay queued and are freed by TearDown.
    irda_mm_pipe_tx();
    ASSERT_EQ(rec().ttp.size(), 1u);
    EXPECT_EQ(rec().ttp[0], Bytes{1}) << "data from payload byte 3, in order";
}

TEST_P(Pipe, StopAndGoAroundATinyTPRefusal) {
    connect();
    // The fake refuses one send and accepts those after it.
    rec().ttp_refusals = 1;
    handle(irda_mm_pipe_message, pipe(0x20, {'a', 'b'}));
    handle(irda_mm_pipe_message, pipe(0x20, {'c'}));
    irda_mm_pipe_tx();  // refused: stop, retry queued
    // While the retry queue holds anything, a new frame must go behind it: offered directly, 'c'
    // would overtake the refused 'a', 'b' and break the byte order of the stream.
    irda_mm_pipe_tx();  // the retry queue holds data: behind it, not offered
    // The second run shows no data_ready and no TinyTP call, only the retry timer started again.
    EXPECT_EQ(rec().calls, (Calls{"data_ready 0", "ttp refused", "timer_start 34 4", "timer_start 34 4"}));
    ASSERT_EQ(rec().sent.size(), 2u);
    for (const Bytes& s : rec().sent) {
        EXPECT_EQ(s.size(), 17u);
        EXPECT_EQ(s[9], 0x60);
        EXPECT_EQ(s[11], 5) << "the end point's kind";
        EXPECT_EQ(s[12], 0) << "flow control";
        EXPECT_EQ(s[15], 1) << "stop";
        EXPECT_EQ(s[1], kClient);
        EXPECT_EQ(s[6], kClientObj);
    }
    rec() = edges_fake::Record{};
    // Each retry run sends one frame. This one sends 'a', 'b' and leaves 'c', so the client stays
    // stopped; the go follows when the second run empties the queue.
    irda_mm_pipe_retry();
    EXPECT_TRUE(rec().sent.empty()) << "one left: no go yet";
    irda_mm_pipe_retry();
    ASSERT_EQ(rec().sent.size(), 1u);
    EXPECT_EQ(rec().sent[0][15], 2) << "go once the retry queue has drained";
    EXPECT_EQ(rec().ttp, (std::vector<Bytes>{{'a', 'b'}, {'c'}}));
    rec().calls.clear();
    irda_mm_pipe_retry();
    EXPECT_TRUE(rec().calls.empty()) << "an empty retry queue: no offer, no timer";
}

TEST_P(Pipe, DataFromIrdaHeldWhileThePipeCannotTakeIt) {
    struct Case {
        const char* name;
        std::uint8_t enabled;
        bool stop_first;
        // A function and not a ready message, so that the block is only allocated when its row
        // runs.
        std::uint8_t* (*release)();
        Calls calls;
    } cases[] = {
        {"disabled, then 0x64", 0, false, [] { return pipe(0x64, {}); }, {"flow_start"}},
        {"peer busy, then go (0)", 1, true, [] { return pipe(0x60, {5, 0, 0, 0, 0}); }, {"flow_stop", "flow_start"}},
        {"peer busy, then go (2)", 1, true, [] { return pipe(0x60, {5, 0, 0, 0, 2}); }, {"flow_stop", "flow_start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before leaves the slot connected, and a connect is only accepted on a created
        // end point.
        irda_mm.slot.state = IRDA_SLOT_EP_CREATED;
        irda_mm.slot.peer_busy = 0;
        irda_mm.slot.own_device = kKey;
        irda_mm.slot.own_object = IRDA_OBJ_OBEX;
        connect(c.enabled);
        if (c.stop_first) handle(irda_mm_pipe_message, pipe(0x60, {5, 0, 0, 0, 1}));
        const Bytes old{'o', 'l', 'd'}, newest{'n', 'e', 'w'};
        irda_mm_data_in(old.data(), 3, IRDA_OBJ_OBEX);
        // The slot holds one message. The second replaces the first, whose block must be freed
        // then; the block count in TearDown would show it if not.
        irda_mm_data_in(newest.data(), 3, IRDA_OBJ_OBEX);
        EXPECT_TRUE(rec().sent.empty());
        handle(irda_mm_pipe_message, c.release());
        EXPECT_EQ(rec().calls, c.calls);
        ASSERT_EQ(rec().sent.size(), 1u) << "only the newest kept";
        EXPECT_EQ(rec().sent[0][9], 0x20);
        EXPECT_EQ(rec().sent[0].size(), 14u) << "length field: data + 5";
        EXPECT_EQ(data_of(rec().sent[0]), newest);
        // The held message has been passed on, so the slot must not keep a pointer to it, or the
        // next release would send it again.
        EXPECT_EQ(irda_mm.slot.stored, nullptr);
    }
}

TEST_P(Pipe, DataFromIrdaPassesStraightThroughAnOpenPipe) {
    connect();
    const Bytes d{1, 2, 3, 4};
    irda_mm_data_in(d.data(), 4, IRDA_OBJ_OBEX);
    irda_mm_data_in(d.data(), 4, IRDA_OBJ_GAMES);  // no slot of that type
    ASSERT_EQ(rec().sent.size(), 1u);
    EXPECT_EQ(data_of(rec().sent[0]), d);
    EXPECT_EQ(rec().sent[0][8], 0) << "transaction 0";
    EXPECT_EQ(rec().sent[0][10], kHandle);
    EXPECT_EQ(rec().sent[0][2], kKey) << "from the slot's own device";
}

TEST_P(Pipe, GamesDataCarriesItsHeaderOverIrda) {
    irda_mm.slot.object_type = IRDA_OBJ_GAMES;
    irda_mm.slot.own_object = IRDA_OBJ_GAMES;
    irda_mm.slot.service = 9;
    // Built by hand, because connect() addresses the OBEX object and this slot would refuse that.
    std::uint8_t* c = pipe(0x40, {1});
    c[6] = IRDA_OBJ_GAMES;
    handle(irda_mm_pipe_connect, c);
    rec() = edges_fake::Record{};
    std::uint8_t* d = pipe(0x20, {'x', 'y', 'z'});
    d[6] = IRDA_OBJ_GAMES;
    handle(irda_mm_pipe_message, d);
    irda_mm_pipe_tx();
    ASSERT_EQ(rec().ttp.size(), 1u);
    // A six-byte header goes before the data, its last two bytes the data length with the high
    // byte first: 00 03 for 'x', 'y', 'z'. The other direction takes the header off again, so the
    // client sees only its data.
    EXPECT_EQ(rec().ttp[0], (Bytes{0x14, 0x00, 0x7F, 0x41, 0x00, 0x03, 'x', 'y', 'z'}));
    EXPECT_EQ(rec().calls.front(), "data_ready 9");
    const Bytes in{0x14, 0x00, 0x7F, 0x41, 0x00, 0x02, 'o', 'k'};
    irda_mm_data_in(in.data(), static_cast<std::uint16_t>(in.size()), IRDA_OBJ_GAMES);
    // Five bytes can't hold the six-byte header; taking the header off would make the remaining
    // length negative.
    irda_mm_data_in(in.data(), 5, IRDA_OBJ_GAMES);  // shorter than the header: dropped
    ASSERT_EQ(rec().sent.size(), 1u);
    EXPECT_EQ(data_of(rec().sent[0]), (Bytes{'o', 'k'}));
}

TEST_P(Pipe, StatusQueryAndControlAnswers) {
    connect();
    struct Case {
        std::uint8_t id;
        Bytes rest;
        std::uint8_t answer;  // 0: none
        Calls calls;
        std::uint8_t enabled_after;
    } cases[] = {
        {0x4C, {}, 0x4D, {"flow_stop"}, 0},
        {0x46, {}, 0x47, {}, 1},
        {0x44, {0}, 0x45, {}, 0},
        {0x44, {1}, 0x45, {}, 1},
        {0x64, {}, 0, {"flow_start"}, 1},
        {0x60, {5, 0, 0, 0, 7}, 0, {}, 1},  // another flow value: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.id});
        rec() = edges_fake::Record{};
        EXPECT_FALSE(handle(irda_mm_pipe_message, pipe(c.id, c.rest)));
        EXPECT_EQ(rec().calls, c.calls);
        EXPECT_EQ(irda_mm.slot.pipe_enabled, c.enabled_after);
        if (c.answer == 0) {
            EXPECT_TRUE(rec().sent.empty());
            continue;
        }
        ASSERT_EQ(rec().sent.size(), 1u);
        EXPECT_EQ(rec().sent[0][9], c.answer);
        EXPECT_EQ(rec().sent[0][11], 0);
    }
    rec() = edges_fake::Record{};
    // Byte 12 set to 1 with no value after it is a query for the frame size. The answer has the
    // same id and holds the size in bytes 15 and 16, high byte first: 255 is 00 FF, 1024 is 04 00.
    handle(irda_mm_pipe_message, pipe(0x60, {5, 1}));
    ASSERT_EQ(rec().sent.size(), 1u);
    const Bytes& q = rec().sent[0];
    EXPECT_EQ(q[9], 0x60);
    EXPECT_EQ(q[11], 5);
    EXPECT_EQ(q[12], 1);
    EXPECT_EQ(q[15], 0x00) << "255 before the end point was enabled";
    EXPECT_EQ(q[16], 0xFF);
    irda_mm.slot.frame_size = 1024;
    rec() = edges_fake::Record{};
    handle(irda_mm_pipe_message, pipe(0x60, {5, 1}));
    ASSERT_EQ(rec().sent.size(), 1u);
    EXPECT_EQ(rec().sent[0][15], 0x04);
    EXPECT_EQ(rec().sent[0][16], 0x00);
}

TEST_P(Pipe, CloseOfAConnectedPipeEndsTheService) {
    connect();
    EXPECT_FALSE(handle(irda_mm_pipe_message, pipe(0x42, {})));
    ASSERT_EQ(rec().sent.size(), 1u);
    EXPECT_EQ(rec().sent[0][9], 0x43);
    EXPECT_EQ(rec().sent[0][11], 0);
    EXPECT_EQ(rec().calls, Calls{"cancel 0"});
    // The client has its answer at once, but the slot is not free yet: it stays in a closing state
    // after the service is cancelled.
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_CLOSING_ENDED);
}

TEST_P(Pipe, MessagesForNoSlotAndShortMessagesAreDropped) {
    connect();
    std::uint8_t* other = pipe(0x20, {1});
    other[10] = kHandle + 1;  // another pipe
    EXPECT_FALSE(handle(irda_mm_pipe_message, other));
    // Byte 12 says flow control, but the message ends there and the flow value would be in byte
    // 15. Reading it anyway could stop or start the flow at random.
    std::uint8_t* short_status = pipe(0x60, {5, 0});  // no flow byte
    EXPECT_FALSE(handle(irda_mm_pipe_message, short_status));
    // Ends with byte 10, so the enabled flag in byte 11 is absent. No refusal is sent either,
    // unlike for a complete connect that doesn't fit the slot.
    std::uint8_t* short_connect = edges_fake::message(0, kKey, kClient, 0xD9, IRDA_OBJ_OBEX, kClientObj, {1, 0x40, 2});
    EXPECT_FALSE(handle(irda_mm_pipe_connect, short_connect));
    EXPECT_TRUE(rec().sent.empty());
    EXPECT_TRUE(rec().calls.empty());
    EXPECT_EQ(fifo_buffer_count(irda_mm.slot.out_q, FIFO_COUNT_ENTRIES), 0u);
}

// The media module's queues (the first stores copies and is read without a
// further copy), and the other ways a queue may hold its entries: the end
// point owns and frees the blocks right in each.
INSTANTIATE_TEST_SUITE_P(Queues, Pipe,
                         ::testing::Values(QueueModes{"ModuleQueues", 0, 1, 0, 0}, QueueModes{"Swapped", 0, 0, 0, 1},
                                           QueueModes{"ByReference", 1, 1, 1, 1},
                                           QueueModes{"StoredByReferenceReadCopied", 1, 0, 1, 0}),
                         [](const ::testing::TestParamInfo<QueueModes>& i) { return std::string(i.param.name); });

}  // namespace pipe_test
