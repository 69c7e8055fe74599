// The SMS server's object on the running phone (sms_server_fixture.h): the
// answers it gives at once, the screening of a second send, the queue of
// received messages behind a reception in progress, the matching of the SIM
// server's replies by their sub id; and the helpers' pure parts.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel_harness.h"
#include "os_mem.h"
#include "sms_mem_msg.h"
#include "sms_server_fixture.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace sms_server_core_test {

namespace {

using sms_fx::Bytes;
using sms_fx::Key;

// ---- Without the phone ----

TEST(SmsServerHelpers, FillLengthPadsToFour) {
    const std::pair<std::size_t, std::uint8_t> cases[] = {{0, 0}, {1, 3}, {2, 2}, {3, 1}, {4, 0}, {5, 3}, {92, 0}};
    for (const auto& [n, fill] : cases) EXPECT_EQ(sms_srv_fill_length(n), fill) << n;
}

TEST(SmsServerHelpers, TopicBlockListsAtMost48Identifiers) {
    std::vector<std::uint16_t> ids;
    for (std::uint16_t i = 0; i < 49; ++i) ids.push_back(static_cast<std::uint16_t>(0x1100 + i));
    std::uint8_t block[SMS_SRV_TOPIC_BLOCK];
    // 48 fit: the count, the high bytes from 3, the low bytes from 51.
    sms_srv_topic_block_fill(block, ids.data(), 48, 1, 0x21);
    EXPECT_EQ(block[0], 48);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[2], 1);
    EXPECT_EQ(block[3], 0x11);
    EXPECT_EQ(block[50], 0x11);
    EXPECT_EQ(block[51], 0x00);
    EXPECT_EQ(block[98], 47);
    EXPECT_EQ(block[99], 0x21);
    // 49: every identifier, none listed.
    sms_srv_topic_block_fill(block, ids.data(), 49, 0, 0);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 1);
    for (std::size_t i = 3; i < 99; ++i) EXPECT_EQ(block[i], 0) << i;
}

TEST(SmsServerHelpers, CircuitFlagIsByte15OfTheFirstCellSubBlock) {
    // {tid, 0x01, status, count}, then the sub-blocks {id, length, ...}.
    Bytes cell(16, 0);
    cell[0] = 0x09;
    cell[1] = 16;
    cell[15] = 1;
    Bytes other = {0x02, 4, 0, 0};
    Bytes m = {1, 0x01, 0, 2};
    m.insert(m.end(), other.begin(), other.end());
    m.insert(m.end(), cell.begin(), cell.end());
    std::uint8_t flag = 7;
    EXPECT_TRUE(sms_srv_net_cs_available(m.data(), m.size(), &flag));
    EXPECT_EQ(flag, 1);
    // The cell sub-block one byte short of its flag, or cut by the
    // message's end: the flag stays.
    Bytes short_cell = m;
    short_cell[8 + 1] = 15;
    short_cell.pop_back();
    flag = 7;
    EXPECT_FALSE(sms_srv_net_cs_available(short_cell.data(), short_cell.size(), &flag));
    EXPECT_FALSE(sms_srv_net_cs_available(m.data(), m.size() - 1, &flag));
    EXPECT_EQ(flag, 7);
    // No cell sub-block.
    Bytes none = {1, 0x01, 0, 1, 0x02, 4, 0, 0};
    EXPECT_FALSE(sms_srv_net_cs_available(none.data(), none.size(), &flag));
}

TEST(SmsServerHelpers, OnlyWholePrimitivesOfTheSmsLayerAreRead) {
    struct Case {
        std::size_t size;
        std::uint8_t one, layer;
        std::uint16_t id;
        bool valid;
    };
    const Case cases[] = {
        {sizeof(SmsLlTpduInd), 1, 2, SMS_LL_TPDU_IND, true},
        {sizeof(SmsLlTpduInd) - 1, 1, 2, SMS_LL_TPDU_IND, false},  // its pointers cut
        {sizeof(SmsLlSubmitFail), 1, 2, SMS_LL_SUBMIT_FAIL, true},
        {sizeof(SmsLlSubmitFail) - 1, 1, 2, SMS_LL_SUBMIT_FAIL, false},
        {sizeof(SmsLlTpduInd), 1, 10, SMS_LL_TPDU_IND, false},  // another layer's
        {sizeof(SmsLlTpduInd), 0, 2, SMS_LL_TPDU_IND, false},
        {4, 1, 2, 0xC88, true},
        {3, 1, 2, 0xC88, false},
    };
    for (const Case& c : cases) {
        auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(c.size)));
        ASSERT_NE(b, nullptr);
        std::memset(b, 0, c.size);
        b[0] = c.one;
        b[1] = c.layer;
        if (c.size >= 4) std::memcpy(b + 2, &c.id, 2);
        EXPECT_EQ(sms_srv_primitive_valid(b), c.valid) << std::hex << c.id << " " << std::dec << c.size;
        sms_srv_primitive_free(b);
    }
    EXPECT_TRUE(sms_srv_primitive_valid(sms_srv_timer_primitive()));
    EXPECT_EQ(sms_srv_primitive_id(sms_srv_timer_primitive()), SMS_SRV_PRIM_TIMER);
    std::uint8_t stack[sizeof(SmsLlTpduInd)] = {1, 2};
    EXPECT_FALSE(sms_srv_primitive_valid(stack)) << "no phone memory block";
}

TEST(SmsServerHelpers, ABlockBeforeTheServerExistsIsFreedWithWhatItNames) {
    // This process made no server: the lower layer's block is dropped.
    ASSERT_NE(SMS_Server_object()->base.cls, &SMS_Server_Class);
    auto* p = static_cast<SmsLlTpduInd*>(os_block_alloc(sizeof(SmsLlTpduInd)));
    ASSERT_NE(p, nullptr);
    p->head = SmsLlHeader{1, SMS_SIM_LOWER_LAYER, SMS_LL_TPDU_IND};
    p->length = 1;
    p->address = static_cast<std::uint8_t*>(os_block_alloc(4));
    p->tpdu = static_cast<std::uint8_t*>(os_block_alloc(1));
    std::uint8_t* address = p->address;
    std::uint8_t* tpdu = p->tpdu;
    SMS_Server_receive(nullptr, nullptr, reinterpret_cast<std::uint8_t*>(p), 0);
    EXPECT_FALSE(os_block_known(p));
    EXPECT_FALSE(os_block_known(address));
    EXPECT_FALSE(os_block_known(tpdu));
}

TEST(SmsServerHelpers, TheServiceTableBitsNeedBothBitsOfTheirPair) {
    // {tid, 0x14, 0x11, result, word at 4, word at 8}, host order.
    const auto reply = [](std::uint8_t result, std::uint32_t w4, std::uint32_t w8) {
        Bytes b = {0x34, 0x14, 0x11, result};
        b.resize(12);
        std::memcpy(b.data() + 4, &w4, 4);
        std::memcpy(b.data() + 8, &w8, 4);
        return b;
    };
    const struct {
        Bytes r;
        bool mo, cb;
    } cases[] = {
        {reply(1, 0x30, 0x30000), true, true},
        {reply(1, 0x10, 0x10000), false, false},  // bit 4 without bit 5
        {reply(1, 0x20, 0x20000), false, false},
        {reply(0, 0x30, 0x30000), false, false},  // a failed reply
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sms_srv_sim_mo_control(c.r.data(), c.r.size()), c.mo);
        EXPECT_EQ(sms_srv_sim_cb_download(c.r.data(), c.r.size()), c.cb);
    }
    // Cut before the word: not read.
    const Bytes full = reply(1, 0x30, 0x30000);
    EXPECT_FALSE(sms_srv_sim_mo_control(full.data(), 7));
    EXPECT_FALSE(sms_srv_sim_cb_download(full.data(), 11));
}

// ---- On the phone ----

// The slots in use.
std::vector<int> SlotsInUse() {
    return sms_fx::InServer([](SMS_Server* s) {
        std::vector<int> in_use;
        for (std::size_t i = 0; i < SMS_SRV_SLOTS; ++i)
            if (!s->slots[i].free) in_use.push_back(static_cast<int>(i));
        return in_use;
    });
}

std::size_t Queued() {
    return sms_fx::InServer([](SMS_Server* s) {
        std::size_t n = 0;
        for (const SmsSrvQueued* q = s->wait_queue; q; q = q->next) ++n;
        return n;
    });
}

// Puts slot `index` in use as a transaction opened by `id` from `resource`
// in `state`, awaiting `awaited`: a procedure that runs.
void Occupy(std::size_t index, std::uint16_t id, std::uint8_t resource, std::int16_t state,
            const SmsSrvAwaited& awaited) {
    sms_fx::InCs([=] {
        SmsSrvSlot& slot = SMS_Server_object()->slots[index];
        slot.free = 0;
        slot.open_id = static_cast<std::int16_t>(id);
        slot.open_resource = resource;
        slot.state = state;
        slot.awaited = awaited;
    });
}

void Release(std::size_t index) {
    sms_fx::InCs([=] {
        SMS_Server* s = SMS_Server_object();
        SmsSrvSlot& slot = s->slots[index];
        slot = SmsSrvSlot{1, static_cast<std::int16_t>(SMS_SRV_NO_ID), SMS_RESOURCE,
                          {SMS_SRV_NO_ID, SMS_SRV_NO_ID, SMS_SRV_KIND_NONE, SMS_SRV_KIND_NONE, SMS_SRV_NO_RESOURCE,
                           SMS_SRV_NO_RESOURCE},
                          s->idle_state, 0, nullptr};
    });
}

constexpr SmsSrvAwaited kNever = {0x7FFE, SMS_SRV_NO_ID, SMS_SRV_KIND_PRIMITIVE, SMS_SRV_KIND_NONE, 0,
                                  SMS_SRV_NO_RESOURCE};

Bytes Version(std::uint8_t tid) {
    Bytes v = {tid, SMS_COMMON, SMS_COMMON_VERSION_RESP, 2, 1, 0, 2, 5, 13, 27};
    v.insert(v.end(), SMS_SERVER_BANNER, SMS_SERVER_BANNER + sizeof SMS_SERVER_BANNER);
    return v;
}

void AtOnceBody() {
    sms_fx::PhoneUp();
    const struct {
        Bytes request;
        std::uint8_t answer_id;
        Bytes answer;
    } cases[] = {
        {{1, SMS_SERVER_STATE_REQ, 0, 0}, SMS_SERVER_STATE_RESP, {1, SMS_SERVER_STATE_RESP, 0, 0, 0xEB, 0x13, 0, 0}},
        {{2, SMS_COMMON, SMS_COMMON_VERSION_REQ, 0}, SMS_COMMON, Version(2)},
        {{3, SMS_COMMON, SMS_COMMON_QUERY_REQ, 0}, SMS_COMMON, {3, SMS_COMMON, SMS_COMMON_QUERY_RESP, 1, 10, 0, 0, 0}},
        // An unknown message, and a common message of an unknown sub id.
        {{4, 0x30, 0, 0}, SMS_COMMON, {4, SMS_COMMON, SMS_COMMON_NOT_SUPPORTED, 0x30, 0, 0, 0, 0}},
        {{5, SMS_COMMON, 0x07, 0}, SMS_COMMON, {5, SMS_COMMON, SMS_COMMON_NOT_SUPPORTED, SMS_COMMON, 0, 0x07, 0, 0}},
        // A memory available notice with byte 2 not 0 is refused.
        {{6, SMS_MEMORY_AVAILABLE, 1, 0}, SMS_COMMON, {6, SMS_COMMON, SMS_COMMON_NOT_SUPPORTED, SMS_MEMORY_AVAILABLE, 0, 0, 0, 0}},
        // A routed message response with no routing running.
        {{7, SMS_DELIVERY_REPORT, 0, 0, 0, 0, 0, 0}, SMS_ROUTED_RESULT, {7, SMS_ROUTED_RESULT, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(sms_fx::Ask(c.request, c.answer_id), c.answer) << int(c.request[0]);
    // A received not-supported message is dropped: the state request sent
    // after it is answered, and nothing for it came before.
    const std::size_t from = sms_fx::Kept().size();
    sms_fx::Send({8, SMS_COMMON, SMS_COMMON_NOT_SUPPORTED, 0x33, 0, 0, 0, 0});
    EXPECT_FALSE(sms_fx::Ask({9, SMS_SERVER_STATE_REQ, 0, 0}, SMS_SERVER_STATE_RESP).empty());
    const auto after = sms_fx::Kept();
    for (std::size_t i = from; i < after.size(); ++i) EXPECT_NE(after[i].bytes.at(0), 8) << "an answer to a not-supported";
    // Each ended in its own step: no slot stays in use.
    EXPECT_TRUE(SlotsInUse().empty());
    sms_fx::BlocksBack();
}

TEST(SmsServerCore, TheSimpleRequestsAreAnsweredAtOnce) { EXPECT_EQ(sms_fx::Run(AtOnceBody), 0); }

// A send request: the submit sub-block with its two addresses and user data.
Bytes SendRequest(std::uint8_t tid) {
    Bytes b = {tid, SMS_SEND_REQ, 0, SMS_BEARER_CIRCUIT_ONLY, 0, 0, 0, 1};
    const Bytes submit = {SMS_SB_SUBMIT, 36, 0x01, 0, 0, 0, 0, 3,
                          SMS_SB_ADDRESS, 8, SMS_ADDRESS_PARTY, 4, 4, 0x81, 0x21, 0x43,
                          SMS_SB_ADDRESS, 12, SMS_ADDRESS_CENTRE, 8, 7, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0xF2,
                          SMS_SB_USER_DATA, 8, 1, 1, 0x41, 0, 0, 0};
    b.insert(b.end(), submit.begin(), submit.end());
    return b;
}

void BusyBody() {
    sms_fx::PhoneUp();
    // A send in progress in slot 15.
    Occupy(15, SMS_SEND_REQ, SMS_RESOURCE, SMS_ST_WAIT_SUBMIT_RESULT, kNever);
    const Bytes refused = {0x21, SMS_SEND_RESULT, 0, 1, SMS_SB_SEND_RESULT, 8, SMS_CAUSE_KIND_SERVER, SMS_CAUSE_BUSY,
                           0, 0, 0, 0};
    EXPECT_EQ(sms_fx::Ask(SendRequest(0x21), SMS_SEND_RESULT), refused);
    EXPECT_EQ(sms_fx::Ask(SendRequest(0x22), SMS_SEND_RESULT), (Bytes{0x22, SMS_SEND_RESULT, 0, 1, SMS_SB_SEND_RESULT,
                                                                       8, 0, SMS_CAUSE_BUSY, 0, 0, 0, 0}));
    // The running send is untouched and the refused ones opened nothing.
    EXPECT_EQ(SlotsInUse(), std::vector<int>{15});
    EXPECT_EQ(sms_fx::InServer([](SMS_Server* s) { return s->slots[15].state; }), SMS_ST_WAIT_SUBMIT_RESULT);
    EXPECT_EQ(Queued(), 0u);
    Release(15);
    sms_fx::BlocksBack();
}

TEST(SmsServerCore, ASendRequestWhileASendRunsIsRefusedWithCause4) { EXPECT_EQ(sms_fx::Run(BusyBody), 0); }

// An SMS-DELIVER from 1234 with the text "A".
Bytes Deliver() { return {0x04, 0x04, 0x81, 0x21, 0x43, 0x00, 0x00, 0x20, 0x21, 0x30, 0x41, 0x52, 0x63, 0x40, 1, 0x41}; }

void QueueBody() {
    sms_fx::PhoneUp();
    // A reception in progress in slot 3, waiting for a SIM reply (a state
    // whose step ends the transaction on any input it gets).
    Occupy(3, SMS_LL_TPDU_IND, 0, SMS_ST_WAIT_COUNT_ONLY,
           SmsSrvAwaited{0x24, 0x1F, SMS_SRV_KIND_MESSAGE, SMS_SRV_KIND_NONE, SMS_SRV_SIM_RESOURCE,
                         SMS_SRV_NO_RESOURCE});
    sms_fx::Deliver(Deliver());
    sms_fx::Deliver(Deliver());
    // Both wait; no other slot was opened.
    EXPECT_TRUE(kt::wait_until([] { return Queued() == 2; }, sms_fx::kWaitMs));
    EXPECT_EQ(SlotsInUse(), std::vector<int>{3});
    // The reception ends: the queued messages run in its slot, one after
    // the other, and the queue empties.
    sms_fx::SendAs(SMS_SRV_SIM_RESOURCE, {0x50, 0x24, 0x1F, 1, 1});
    EXPECT_TRUE(kt::wait_until([] { return Queued() == 0 && SlotsInUse().empty(); }, sms_fx::kWaitMs))
        << Queued() << " queued";
    sms_fx::BlocksBack();
}

TEST(SmsServerCore, ReceivedMessagesWaitBehindTheReceptionInProgress) { EXPECT_EQ(sms_fx::Run(QueueBody), 0); }

void SimReplyBody() {
    sms_fx::PhoneUp();
    // A transaction waiting for the SIM server's 0xBD with sub id 0x52.
    Occupy(5, 0xED, SMS_SRV_SIM_RESOURCE, SMS_ST_WAIT_READ_SET,
           SmsSrvAwaited{0xBD, 0x52, SMS_SRV_KIND_MESSAGE, SMS_SRV_KIND_NONE, SMS_SRV_SIM_RESOURCE,
                         SMS_SRV_NO_RESOURCE});
    const struct {
        std::uint8_t resource;
        Bytes reply;
        bool reaches;
    } cases[] = {
        {SMS_SRV_SIM_RESOURCE, {0x40, 0xBD, 0x53, 1}, false},     // another sub id
        {SMS_SRV_MEMORY_RESOURCE, {0x41, 0xBD, 0x52, 1}, false},  // another server
        {SMS_SRV_SIM_RESOURCE, {0x42, 0xBD, 0x52, 0}, true},
    };
    for (const auto& c : cases) {
        const std::size_t from = sms_fx::Kept().size();
        sms_fx::SendAs(c.resource, c.reply);
        if (!c.reaches) {
            // Refused by a transaction of its own; the waiting one waits on.
            const auto got = sms_fx::Until(from, Key(SMS_COMMON), c.reply[0]);
            const sms_fx::Got* g = sms_fx::Find(got, Key(SMS_COMMON), c.reply[0]);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->bytes, (Bytes{c.reply[0], SMS_COMMON, SMS_COMMON_NOT_SUPPORTED, 0xBD, 0, 0, 0, 0}));
            EXPECT_EQ(SlotsInUse(), std::vector<int>{5});
        } else {
            EXPECT_TRUE(kt::wait_until([] { return SlotsInUse().empty(); }, sms_fx::kWaitMs));
            // Not refused: ask something after it and look at what came.
            EXPECT_FALSE(sms_fx::Ask({0x43, SMS_SERVER_STATE_REQ, 0, 0}, SMS_SERVER_STATE_RESP).empty());
            EXPECT_EQ(sms_fx::Find(sms_fx::Kept(), Key(SMS_COMMON), c.reply[0]), nullptr);
        }
    }
}

TEST(SmsServerCore, ASimReplyOfAnotherSubIdDoesNotReachTheWaitingTransaction) {
    EXPECT_EQ(sms_fx::Run(SimReplyBody), 0);
}

}  // namespace

namespace {

void PrimitivesBody() {
    sms_fx::PhoneUp();
    std::vector<std::uint16_t> ids;
    for (std::uint16_t i = 0; i < 49; ++i) ids.push_back(static_cast<std::uint16_t>(0x100 + i));
    const Bytes report = {0x00, 0x00};
    // What SMS_TASK got before (the start-up's cell broadcast lists).
    const std::size_t before = sms_fx::Primitives().size();
    sms_fx::InCs([&] {
        sms_srv_topic_primitive_post(SMS_LL_CB_LIST, ids.data(), 49, nullptr);
        sms_srv_topic_primitive_post(SMS_LL_CB_LIST_2, ids.data(), 48, 1, 0x21);
        sms_srv_report_primitive_post(0, nullptr, 0);
        sms_srv_report_primitive_post(22, report.data(), report.size());
        sms_srv_primitive_post_plain(SMS_LL_CB_CHANGE_CONST);
        sms_srv_primitive_post_byte(SMS_SRV_PRIM_ATTACH_STATE, 1);
    });
    ASSERT_TRUE(sms_fx::AwaitPrimitives(before + 6));
    auto got = sms_fx::Primitives();
    ASSERT_EQ(got.size(), before + 6);
    got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(before));
    // More than 48 identifiers: none listed, byte 1 set.
    EXPECT_EQ(got[0].id, SMS_LL_CB_LIST);
    ASSERT_EQ(got[0].first.size(), SMS_SRV_TOPIC_BLOCK);
    EXPECT_EQ(got[0].first[0], 0);
    EXPECT_EQ(got[0].first[1], 1);
    EXPECT_EQ(got[1].id, SMS_LL_CB_LIST_2);
    ASSERT_EQ(got[1].first.size(), SMS_SRV_TOPIC_BLOCK);
    EXPECT_EQ(got[1].first[0], 48);
    EXPECT_EQ(got[1].first[1], 0);
    EXPECT_EQ(got[1].first[2], 1);
    EXPECT_EQ(got[1].first[99], 0x21);
    // Cause 0 without a report: no TPDU block.
    EXPECT_EQ(got[2].id, SMS_LL_REPORT_REQ);
    EXPECT_EQ(got[2].value, 0);
    EXPECT_TRUE(got[2].first_null);
    EXPECT_EQ(got[3].value, 22);
    EXPECT_EQ(got[3].first, (Bytes{2, 0x00, 0x00}));
    EXPECT_EQ(got[4].id, SMS_LL_CB_CHANGE_CONST);
    EXPECT_EQ(got[5].id, SMS_SRV_PRIM_ATTACH_STATE);
    EXPECT_EQ(got[5].value, 1);
    // SMS_TASK's answers to the reports (0xC88, 0xC89) reach the server,
    // which has no transaction for them and frees them.
    sms_fx::BlocksBack();
}

TEST(SmsServerCore, ThePrimitivesReachSmsTaskAsItReadsThem) { EXPECT_EQ(sms_fx::Run(PrimitivesBody), 0); }

}  // namespace

namespace {

// The queued inputs' keys and payloads.
std::vector<std::pair<std::uint16_t, Bytes>> QueuedInputs() {
    return sms_fx::InServer([](SMS_Server* s) {
        std::vector<std::pair<std::uint16_t, Bytes>> q;
        for (const SmsSrvQueued* n = s->wait_queue; n; n = n->next) {
            const std::size_t size = n->key ? sms_srv_msg_size(n->payload) : 0;
            q.emplace_back(n->key, Bytes(n->payload, n->payload + size));
        }
        return q;
    });
}

void MemoryQueueBody() {
    sms_fx::PhoneUp();
    // A memory available procedure of a client's in slot 7.
    Occupy(7, SMS_MEMORY_AVAILABLE, SMS_RESOURCE, SMS_ST_WAIT_COUNT_ONLY,
           SmsSrvAwaited{0x24, 0x1F, SMS_SRV_KIND_MESSAGE, SMS_SRV_KIND_NONE, SMS_SRV_SIM_RESOURCE,
                         SMS_SRV_NO_RESOURCE});
    // The memory server's erase indication waits as a copy of its first 8
    // bytes; a client's notice waits with a reference on its sender.
    sms_fx::SendAs(SMS_SRV_MEMORY_RESOURCE, {0, SMS_MEM_ERASED_IND, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    sms_fx::Send({0x61, SMS_MEMORY_AVAILABLE, 0, 0});
    ASSERT_TRUE(kt::wait_until([] { return Queued() == 2; }, sms_fx::kWaitMs));
    const auto q = QueuedInputs();
    EXPECT_EQ(q[0], (std::pair<std::uint16_t, Bytes>{Key(SMS_MEM_ERASED_IND, SMS_SRV_MEMORY_RESOURCE),
                                                      {0, SMS_MEM_ERASED_IND, 1, 2, 3, 4, 5, 6}}));
    EXPECT_EQ(q[1].first, Key(SMS_MEMORY_AVAILABLE));
    EXPECT_EQ(SlotsInUse(), std::vector<int>{7});
    // The procedure ends: both run in its slot, one after the other.
    sms_fx::SendAs(SMS_SRV_SIM_RESOURCE, {0x62, 0x24, 0x1F, 1, 1});
    EXPECT_TRUE(sms_fx::ServerIdle());
    EXPECT_EQ(Queued(), 0u);
    sms_fx::BlocksBack();
}

TEST(SmsServerCore, MemoryNoticesWaitBehindTheMemoryProcedureInProgress) {
    EXPECT_EQ(sms_fx::Run(MemoryQueueBody), 0);
}

}  // namespace

}  // namespace sms_server_core_test
