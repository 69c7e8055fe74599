// Start-up of the server on the real memories: every memory of the phone
// ready from the start event, the SIM's memories loaded from the card once
// the SIM server reports the list, a SIM change during that load, and the
// SIM contacts unavailable on the SIM server's word.
#include <gtest/gtest.h>

#include "pb_order.h"
#include "pb_server.h"
#include "pb_server_integ_support.h"
#include "pmm_test_folder.h"

namespace pb_server_integ_startup_test {
namespace {

using pbt::Key;

bool IsSimMemory(std::uint8_t id) {
    return id == PB_MEM_SIM || id == PB_MEM_FDN || id == PB_MEM_SIM_LIST_13 || id == PB_MEM_SIM_LIST_0C ||
           id == PB_MEM_SIM_LIST_17;
}

unsigned NameCount(PbPersistentMemory& m) {
    auto* olm = static_cast<CPbOrderListMgr*>(m.base.order_list_mgr);
    for (std::uint8_t i = 0; olm && i < olm->list_count; ++i)
        if (olm->lists[i] && ooc_send1(olm->lists[i], PB_OL_GET_ID, 0) == PB_ORDER_NAME)
            return static_cast<unsigned>(ooc_send1(olm->lists[i], PB_OL_COUNT, 0));
    return 0;
}

// Read requests of the card's list seen by the SIM server.
unsigned Reads(std::uint8_t list) {
    unsigned n = 0;
    for (const pbt::Bytes& r : pbi::sim().requests())
        n += r.size() >= 3 && r[1] == fakesim::kReadRequest && r[2] == list ? 1 : 0;
    return n;
}

// The subscriber's ready and SIM-loaded indications so far, in order (the
// re-sort's order-changed indications left out).
std::vector<pbt::Got> Announcements() {
    std::vector<pbt::Got> out;
    for (pbt::Got& g : pbt::drain(pbt::kSubscriber))
        if (g.key != Key(PB_ORDER_CHANGED_IND)) out.push_back(std::move(g));
    return out;
}

TEST(PbServerIntegStartup, EveryMemoryReadyThenTheCardsListsLoadedOnTheSimServersWord) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const int rc = pbt::run(
                  [] {
                      pbi::wait_started();
                      pbt::in_server([] {
                          unsigned memories = 0;
                          for (const PbMemTableEntry* e = PbMemoryTablesConfig.logical; e->memory; ++e, ++memories) {
                              SCOPED_TRACE(testing::Message() << "memory " << int(e->memory->id));
                              if (IsSimMemory(e->memory->id))
                                  EXPECT_EQ(e->memory->access, PB_ACCESS_NOT_INITIALISED) << "before the SIM is ready";
                              else
                                  EXPECT_EQ(e->memory->access, PB_ACCESS_READY);
                          }
                          EXPECT_EQ(memories, 12u);
                      });
                      EXPECT_EQ(Reads(fakesim::kAdn), 0u) << "nothing read from the card at start";
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_READY_IND)), 0u);

                      // The SIM server reports the contacts' list: loaded from the card, then
                      // ready and loaded announced.
                      pbi::sim_indicate(pbi::sim_event(fakesim::kAdn, PB_SIM_EVENT_CHANGED));
                      EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_READY_IND), 20000).key, Key(PB_READY_IND));
                      EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_SIM_LOADED_IND), 20000).key,
                                Key(PB_SIM_LOADED_IND));
                      EXPECT_EQ(Reads(fakesim::kAdn), 10u);
                      // The re-sort after the load holds the memory for a while.
                      EXPECT_TRUE(pbi::wait_in_server([] { return PbMemSim.base.access == PB_ACCESS_READY; }));
                      pbt::in_server([] {
                          EXPECT_EQ(PbMemSim.base.capacity, 10);
                          EXPECT_EQ(PbMemSim.base.used, 10);
                          EXPECT_EQ(NameCount(PbMemSim), 10u);
                      });
                      EXPECT_EQ(pbi::acquire_status(PB_MEM_SIM), PB_ACCESS_GRANTED);

                      // The fixed dialling numbers on their own word; ready is not sent again.
                      pbi::sim_indicate(pbi::sim_event(fakesim::kFdn, PB_SIM_EVENT_CHANGED));
                      EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_SIM_LOADED_IND), 20000).key,
                                Key(PB_SIM_LOADED_IND));
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_READY_IND)), 0u) << "ready once";
                      EXPECT_TRUE(pbi::wait_in_server([] { return PbMemFdn.base.access == PB_ACCESS_READY; }));
                      pbt::in_server([] {
                          EXPECT_EQ(PbMemFdn.base.used, 2);
                      });

                      // 0x24 for the contacts' list code 7: memory 6 unavailable, the
                      // fixed dialling numbers not.
                      pbi::sim_indicate(pbi::sim_event(fakesim::kAdn, PB_SIM_EVENT_UNAVAILABLE));
                      ASSERT_TRUE(pbi::wait_in_server(
                          [] { return (PbMemSim.base.options & PB_MEM_OPT_UNAVAILABLE) != 0; }));
                      EXPECT_EQ(pbi::acquire_status(PB_MEM_SIM), PB_STATUS_UNAVAILABLE);
                      EXPECT_EQ(pbi::acquire_status(PB_MEM_FDN), PB_ACCESS_GRANTED);
                      EXPECT_EQ(pbi::acquire_status(PB_MEM_PHONE), PB_ACCESS_GRANTED);
                  },
                  pbi::real());
    EXPECT_EQ(rc, 0);
}

TEST(PbServerIntegStartup, ASimChangeDuringTheContactsLoadLoadsThemTwiceBeforeTheAnnouncement) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const int rc = pbt::run(
                  [] {
                      pbi::wait_started();
                      pbi::sim().answer_at_once(false);
                      pbi::sim_indicate(pbi::sim_event(fakesim::kAdn, PB_SIM_EVENT_CHANGED));
                      for (int i = 0; i < 500 && pbi::sim().held() == 0; ++i) pbt::wait_ticks(2);
                      ASSERT_EQ(pbi::sim().held(), 1u) << "the load's first read";
                      ASSERT_TRUE(pbi::sim().release());
                      for (int i = 0; i < 500 && pbi::sim().held() == 0; ++i) pbt::wait_ticks(2);
                      ASSERT_EQ(pbi::sim().held(), 1u) << "the load's second read";
                      pbt::in_server([] { EXPECT_EQ(PbMemSim.base.access, PB_ACCESS_INITIALISING); });

                      // The card changes while the second read waits.
                      pbi::sim_indicate(pbi::sim_event(fakesim::kAdn, PB_SIM_EVENT_CHANGED));
                      ASSERT_TRUE(pbi::wait_in_server([] { return PbMemSim.base.access == PB_ACCESS_CHANGED_IN_INIT; }));
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_SIM_LOADED_IND)), 0u);

                      // Every read answered from now on, one at a time, until the announcement.
                      for (int i = 0; i < 2000 && pbt::count(pbt::kSubscriber, Key(PB_SIM_LOADED_IND)) == 0; ++i)
                          if (!pbi::sim().release()) pbt::wait_ticks(2);
                      const std::vector<pbt::Got> got = Announcements();
                      ASSERT_EQ(got.size(), 2u);
                      EXPECT_EQ(got[0].key, Key(PB_READY_IND));
                      EXPECT_EQ(got[1].key, Key(PB_SIM_LOADED_IND));
                      EXPECT_EQ(Reads(fakesim::kAdn), 2u + 10u) << "two reads of the first load, then all ten";
                      pbt::wait_ticks(20);
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_SIM_LOADED_IND)), 0u) << "announced once";
                      EXPECT_TRUE(pbi::wait_in_server([] { return PbMemSim.base.access == PB_ACCESS_READY; }));
                      pbt::in_server([] {
                          EXPECT_EQ(PbMemSim.base.used, 10);
                          EXPECT_EQ(NameCount(PbMemSim), 10u) << "each card record once";
                      });
                  },
                  pbi::real());
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace pb_server_integ_startup_test
