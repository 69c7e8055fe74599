// SIM start-up and the memory-capacity procedures on the running phone
// (sms_server_fixture.h: the real SIM card, the network simulation, the SMS
// memory server as the tests script it): the start-up at the card's ready indication
// and a second one during it, the RP-SMMA when the card's flag says the
// network was refused, the memory exceeded after cause 22 and the RP-SMMA
// at the next erase, a client's notice, a memory not ready or failing, and
// the SIM card's cell broadcast identifiers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sms_memory_peer.h"
#include "kernel_harness.h"
#include "sms_mem_msg.h"
#include "sms_server_fixture.h"
#include "sms_server_rx_tpdu.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace sms_server_memory_test {

namespace {

using sms_fx::Bytes;
using sms_fx::Key;

// ---- Looks at the server ----

struct Look {
    std::uint8_t last_mr, memory_flag, memory_available, status_read, params_loaded, own_tid;
    std::uint8_t startup_running, startup_again;
    bool idle;
};

Look Now() {
    return sms_fx::InServer([](SMS_Server* s) {
        bool idle = true;
        for (const SmsSrvSlot& slot : s->slots) idle &= slot.free == 1;
        return Look{s->last_mr,
                    s->memory_flag,
                    s->memory_available,
                    s->ctx.send.sms_status_read,
                    s->params_loaded,
                    s->ctx.own_tid,
                    s->ctx.memory.startup_running,
                    s->ctx.memory.startup_again,
                    idle && s->wait_queue == nullptr};
    });
}

// Waits (bounded) until no transaction runs and no start-up is in
// progress.
bool Idle() {
    return kt::wait_until(
        [] {
            const Look l = Now();
            return l.idle && !l.startup_running;
        },
        sms_fx::kWaitMs);
}

// Waits until a slot is in `state`; its index, or -1.
int AwaitState(std::int16_t state) {
    int found = -1;
    kt::wait_until(
        [&] {
            found = sms_fx::InServer([state](SMS_Server* s) {
                for (std::size_t i = 0; i < SMS_SRV_SLOTS; ++i)
                    if (!s->slots[i].free && s->slots[i].state == state) return static_cast<int>(i);
                return -1;
            });
            return found >= 0;
        },
        sms_fx::kWaitMs);
    return found;
}

std::size_t MemoryRequests(std::uint8_t id) {
    std::size_t n = 0;
    for (const auto& r : sms_memory_peer_requests()) n += r.key == (SMS_SRV_MEMORY_RESOURCE << 8 | id);
    return n;
}

void SimReady() { sms_fx::SendAs(SMS_SRV_SIM_RESOURCE, {0, 0xED, 0, 0}); }

std::size_t Count(std::uint16_t id) { return sms_fx::PrimitivesOf(id).size(); }

// ---- Start-up ----

// A card whose SMS status (EF 0x6F43) says the network was refused for
// lack of memory: last reference 5, the flag 0 (0xFE).
sms_fx::Setup RefusedCard() {
    sms_fx::Setup setup;
    simcard::Ef* smss = setup.card.ef(0x6F43);
    if (smss) smss->data = {0x05, 0xFE};
    EXPECT_NE(smss, nullptr);
    return setup;
}

// The card's SMS status says the network was refused (flag 0): the
// start-up tells it once memory is found free and writes the flag 1 to the
// card, which the next start-up reads back.
void StartupBody() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(Idle());
    Look l = Now();
    EXPECT_EQ(l.memory_flag, 1);
    EXPECT_EQ(l.memory_available, 1);
    EXPECT_EQ(l.status_read, 1);
    EXPECT_EQ(l.params_loaded, 1);
    EXPECT_EQ(Count(SMS_LL_MEMORY_AVAILABLE), 1u);
    EXPECT_EQ(Count(SMS_LL_CB_CHANGE), 1u) << "the card's (empty) identifier list removed";
    EXPECT_EQ(MemoryRequests(SMS_MEM_STATUS_REQ), 1u);
    const auto boot = sms_fx::Kept();
    const sms_fx::Got* idle = sms_fx::Find(boot, Key(SMS_SEND_STATUS_IND));
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->bytes.at(2), SMS_SEND_EVENT_IDLE);

    // Another start-up: the status read again (flag 1 now), no RP-SMMA;
    // its own requests: the registration state, the SMS status, the
    // memory status.
    const std::uint8_t tid = l.own_tid;
    const std::size_t kept = sms_fx::Kept().size();
    SimReady();
    sms_fx::Until(kept, Key(SMS_SEND_STATUS_IND));
    ASSERT_TRUE(Idle());
    l = Now();
    EXPECT_EQ(l.memory_flag, 1);
    EXPECT_EQ(static_cast<std::uint8_t>(l.own_tid - tid), 3);
    EXPECT_EQ(Count(SMS_LL_MEMORY_AVAILABLE), 1u);
    EXPECT_EQ(Count(SMS_LL_CB_CHANGE), 2u);
    EXPECT_EQ(MemoryRequests(SMS_MEM_STATUS_REQ), 2u);
}

TEST(SmsSrvStartup, TellsTheNetworkOnceAndKeepsTheFlagOnTheCard) {
    EXPECT_EQ(sms_fx::Run(StartupBody, RefusedCard()), 0);
}

// The test card's SMS status says memory is available (0xFF): the start-up
// reads the flag 1 and tells the network nothing.
void AvailableBody() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Now().memory_flag, 1);
    EXPECT_EQ(Now().status_read, 1);
    EXPECT_EQ(Count(SMS_LL_MEMORY_AVAILABLE), 0u);
}

TEST(SmsSrvStartup, AnAvailableFlagOnTheCardTellsTheNetworkNothing) { EXPECT_EQ(sms_fx::Run(AvailableBody), 0); }

// Two ready indications in a row: the second is remembered and the
// start-up runs again from its beginning at its first check point (after
// the parameter sets), so the cell broadcast list and the memory are
// looked at once.
void TwiceBody() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(Idle());
    const Look before = Now();
    const std::size_t removed = Count(SMS_LL_CB_CHANGE);
    const std::size_t kept = sms_fx::Kept().size();
    SimReady();
    SimReady();
    EXPECT_TRUE(kt::wait_until([] { return Now().startup_again == 1; }, sms_fx::kWaitMs));
    sms_fx::Until(kept, Key(SMS_SEND_STATUS_IND));
    ASSERT_TRUE(Idle());
    const Look after = Now();
    // Registration state and SMS status twice, the memory status once.
    EXPECT_EQ(static_cast<std::uint8_t>(after.own_tid - before.own_tid), 5);
    EXPECT_EQ(after.startup_again, 0);
    EXPECT_EQ(Count(SMS_LL_CB_CHANGE), removed + 1);
    EXPECT_EQ(sms_fx::CountOf(sms_fx::Until(kept, Key(SMS_SEND_STATUS_IND)), Key(SMS_SEND_STATUS_IND)), 1u);
    EXPECT_EQ(after.params_loaded, 1);
}

TEST(SmsSrvStartup, ASecondReadyIndicationRestartsIt) { EXPECT_EQ(sms_fx::Run(TwiceBody, RefusedCard()), 0); }

// A memory not ready is waited for through its indication 0x1A; another
// failure is asked again after the supervision timer.
void MemoryWaitBody() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(Idle());
    const std::size_t asked = MemoryRequests(SMS_MEM_STATUS_REQ);
    sms_memory_peer_status_result_set(SMS_MEM_SIM_NOT_READY);
    SimReady();
    ASSERT_GE(AwaitState(SMS_ST_WAIT_MEMORY_READY), 0);
    sms_memory_peer_status_result_set(SMS_MEM_DONE);
    sms_fx::InUi([] { sms_memory_peer_ready_indicate(); });
    ASSERT_TRUE(Idle());
    EXPECT_EQ(MemoryRequests(SMS_MEM_STATUS_REQ), asked + 2);

    sms_memory_peer_status_result_set(SMS_MEM_FULL);
    SimReady();
    ASSERT_GE(AwaitState(SMS_ST_WAIT_MEMORY_RETRY), 0);
    // Still failing: asked again and waiting again.
    EXPECT_TRUE(sms_fx::SupervisionSoon());
    EXPECT_TRUE(kt::wait_until([&] { return MemoryRequests(SMS_MEM_STATUS_REQ) == asked + 4; }, sms_fx::kWaitMs));
    ASSERT_GE(AwaitState(SMS_ST_WAIT_MEMORY_RETRY), 0);
    sms_memory_peer_status_result_set(SMS_MEM_DONE);
    EXPECT_TRUE(sms_fx::SupervisionSoon());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(MemoryRequests(SMS_MEM_STATUS_REQ), asked + 5);
}

TEST(SmsSrvStartup, AMemoryNotReadyOrFailingIsAskedAgain) { EXPECT_EQ(sms_fx::Run(MemoryWaitBody), 0); }

// The SIM card's cell broadcast identifiers for data download: at most 5
// kept, the ones other than 0xFFFF announced as added; the next start-up
// removes all 5. The reply is read only within its payload.
void CbIdsBody() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(Idle());
    auto awaiting = [](std::size_t slot) {
        sms_fx::InCs([slot] {
            SMS_Server* s = SMS_Server_object();
            s->slots[slot].free = 0;
            s->slots[slot].open_id = 0xED;
            s->slots[slot].open_resource = SMS_SRV_SIM_RESOURCE;
            s->slots[slot].state = SMS_ST_WAIT_STARTUP_CBMID;
            s->slots[slot].awaited = {0xD1, 0x6C, SMS_SRV_KIND_MESSAGE, SMS_SRV_KIND_NONE, SMS_SRV_SIM_RESOURCE,
                                      SMS_SRV_NO_RESOURCE};
            s->ctx.memory.startup_running = 1;
        });
    };
    auto reply = [](std::uint8_t count, const std::vector<std::uint16_t>& ids) {
        Bytes r = {0x35, 0xD1, 0x6C, 1, count, 0, 0, 0};
        for (std::uint16_t id : ids) {
            std::uint8_t b[2];
            std::memcpy(b, &id, 2);
            r.insert(r.end(), b, b + 2);
        }
        return r;
    };
    auto sim_ids = [] {
        return sms_fx::InServer([](SMS_Server* s) {
            return std::vector<std::uint16_t>(s->ctx.cb.sim_ids, s->ctx.cb.sim_ids + s->ctx.cb.sim_id_count);
        });
    };
    const std::size_t added = Count(0xC91);
    awaiting(4);
    sms_fx::SendAs(SMS_SRV_SIM_RESOURCE, reply(7, {0x1111, 0xFFFF, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666}));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(sim_ids(), (std::vector<std::uint16_t>{0x1111, 0xFFFF, 0x2222, 0x3333, 0x4444}));
    ASSERT_EQ(Count(0xC91), added + 1);
    const Bytes block = sms_fx::PrimitivesOf(0xC91).back().first;
    ASSERT_GE(block.size(), SMS_SRV_TOPIC_BLOCK);
    EXPECT_EQ(block[0], 4);
    EXPECT_EQ(Bytes(block.begin() + 3, block.begin() + 7), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(Bytes(block.begin() + 51, block.begin() + 55), (Bytes{0x11, 0x22, 0x33, 0x44}));

    // The next start-up removes the list, 0xFFFF among it.
    const std::size_t removed = Count(SMS_LL_CB_CHANGE);
    SimReady();
    ASSERT_TRUE(kt::wait_until([&] { return Count(SMS_LL_CB_CHANGE) == removed + 1; }, sms_fx::kWaitMs));
    ASSERT_TRUE(Idle());
    const Bytes gone = sms_fx::PrimitivesOf(SMS_LL_CB_CHANGE).back().first;
    ASSERT_GE(gone.size(), SMS_SRV_TOPIC_BLOCK);
    EXPECT_EQ(gone[0], 5);
    EXPECT_EQ(gone[4], 0xFF);

    // A count above what the payload holds: the identifiers it holds.
    awaiting(6);
    sms_fx::SendAs(SMS_SRV_SIM_RESOURCE, reply(5, {0x0101, 0x0202}));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(sim_ids(), (std::vector<std::uint16_t>{0x0101, 0x0202}));
    // Only 0xFFFF: nothing added.
    const std::size_t before = Count(0xC91);
    awaiting(2);
    sms_fx::SendAs(SMS_SRV_SIM_RESOURCE, reply(1, {0xFFFF}));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Count(0xC91), before);
}

TEST(SmsSrvStartup, TheCardsCellBroadcastIdentifiersKeepFive) { EXPECT_EQ(sms_fx::Run(CbIdsBody), 0); }

// ---- Memory capacity ----

// A message refused for lack of memory (cause 22): indication 0x1D, the
// flag 0 on the card; the next erase in the SMS memory (0x0B) tells the
// network (RP-SMMA) and sets it back to 1; a client's notice then needs
// nothing.
void ExceededBody() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(Idle());
    const std::size_t smma = Count(SMS_LL_MEMORY_AVAILABLE);
    const std::size_t kept = sms_fx::Kept().size();
    sms_memory_peer_full_set(true, true);
    sms_fx::Deliver(rxt::Tpdu(rxt::TextDeliver("no room")));
    const auto got = sms_fx::Until(kept, Key(SMS_MEMORY_EXCEEDED_IND));
    ASSERT_TRUE(Idle());
    const auto reports = sms_fx::PrimitivesOf(SMS_LL_REPORT_REQ);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().value, 22);
    EXPECT_TRUE(reports.back().first_null);
    EXPECT_EQ(sms_fx::Find(got, Key(SMS_RECEIVED_IND)), nullptr);
    Look l = Now();
    EXPECT_EQ(l.memory_flag, 0);
    EXPECT_EQ(l.memory_available, 0);
    EXPECT_EQ(Count(SMS_LL_MEMORY_AVAILABLE), smma);

    // The flag 0 is on the card: a start-up reads it back. Memory still
    // full everywhere: no RP-SMMA.
    sms_memory_peer_full_set(true, true);
    sms_fx::SendAs(SMS_SRV_SIM_RESOURCE, {0, 0xED, 0, 0});
    ASSERT_TRUE(kt::wait_until([] { return Now().startup_running == 1; }, sms_fx::kWaitMs));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Now().memory_flag, 0);

    sms_memory_peer_full_set(false, false);
    sms_fx::InUi([] { sms_memory_peer_erased_indicate(); });
    ASSERT_TRUE(kt::wait_until([&] { return Count(SMS_LL_MEMORY_AVAILABLE) == smma + 1; }, sms_fx::kWaitMs));
    ASSERT_TRUE(Idle());
    l = Now();
    EXPECT_EQ(l.memory_flag, 1);
    EXPECT_EQ(l.memory_available, 1);

    // A client's notice with the flag 1: answered at once, no RP-SMMA.
    EXPECT_EQ(sms_fx::Ask({0x31, SMS_MEMORY_AVAILABLE, 0, 0}, SMS_MEMORY_AVAILABLE_RESP),
              (Bytes{0x31, SMS_MEMORY_AVAILABLE_RESP, 0, 0}));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Count(SMS_LL_MEMORY_AVAILABLE), smma + 1);
}

TEST(SmsSrvMemoryCapacity, Cause22ThenAnEraseSendsRpSmma) { EXPECT_EQ(sms_fx::Run(ExceededBody), 0); }

// A client's notice while the flag is 0: RP-SMMA; the network's refusal
// leaves the flag 0 and answers failure; its acceptance answers done.
void ClientNoticeBody() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(Idle());
    sms_fx::InCs([] { SMS_Server_object()->memory_flag = 0; });
    // The simulation accepts every RP-SMMA: the answer is done and the
    // flag 1 goes to the card.
    EXPECT_EQ(sms_fx::Ask({0x41, SMS_MEMORY_AVAILABLE, 0, 0}, SMS_MEMORY_AVAILABLE_RESP),
              (Bytes{0x41, SMS_MEMORY_AVAILABLE_RESP, 0, 0}));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Now().memory_flag, 1);

    // The network refuses (0xC86 with 0; the simulation always accepts,
    // so the refusal is handed to a procedure waiting for it): failure, the
    // flag stays 0.
    sms_fx::InCs([] {
        SMS_Server* s = SMS_Server_object();
        s->memory_flag = 0;
        // A memory available procedure waiting for the network's answer.
        s->slots[9].free = 0;
        s->slots[9].open_id = SMS_MEMORY_AVAILABLE;
        s->slots[9].open_resource = SMS_RESOURCE;
        s->slots[9].state = SMS_ST_WAIT_AVAIL_NOTIFIED;
        s->slots[9].awaited = {SMS_LL_MEMORY_CNF, SMS_SRV_NO_ID, SMS_SRV_KIND_PRIMITIVE, SMS_SRV_KIND_NONE, 0,
                               SMS_SRV_NO_RESOURCE};
        s->ctx.memory.memavail_origin = 1;
    });
    sms_fx::Plain(SMS_LL_MEMORY_CNF, {0});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Now().memory_flag, 0);
    EXPECT_EQ(sms_fx::InServer([](SMS_Server* s) { return s->ctx.memory.memavail_result; }), 3);
}

TEST(SmsSrvMemoryCapacity, AClientsNoticeWhileTheNetworkWasRefused) { EXPECT_EQ(sms_fx::Run(ClientNoticeBody), 0); }

}  // namespace

}  // namespace sms_server_memory_test
