// Memory administration through the server: the memory status, the list of
// memories, field capabilities, the properties with the re-sort that a new
// sort language starts (a language without table refused with nothing
// re-sorted, a failed re-sort reported after the others), the factory
// setting from the request and from the factory-reset indication, and the
// reset of call counters.
#include "pb_request_test_support.h"

#include "pb_collate.h"
#include "pb_permem.h"

namespace pb_admin_test {
namespace {

using namespace pbq;

// The first seven are the memories listed for PB_PHYS_PMM and the last five those for PB_PHYS_SIM,
// as the list test below expects them. The loops over this table check only the ids in it, so a
// memory that the server gains has to be added here to be covered.
constexpr std::uint8_t kTableOrder[12] = {0x05, 0x01, 0x02, 0x03, 0x0E, 0x09, 0x10, 0x06, 0x07, 0x13, 0x0C, 0x17};

// Reading names the property in a header byte, by the id of the sub-block that will carry its
// value; PB_MEM_ALL asks for both properties at once.
kmf_msg_node* PropertyGet(std::uint8_t tid, std::uint8_t property) {
    kmf_msg_node* n = Node(tid, PB_PROPERTY_GET_REQ);
    n->header[PB_HDR_PROPERTY] = property;
    return n;
}

// Setting has no property byte in the header: the id of the sub-block names the property and its
// value byte holds the new setting. A request without a sub-block therefore names no property.
kmf_msg_node* PropertySet(std::uint8_t tid, std::uint8_t sb_id, std::uint8_t value) {
    kmf_msg_node* n = Node(tid, PB_PROPERTY_SET_REQ);
    kmf_sb_node* sb = kmf_sb_new(sb_id);
    kmf_sb_bytes(sb)[PB_SB_VALUE] = value;
    kmf_sb_append(n, sb);
    return n;
}

// Adds up the re-sort calls of the twelve memories, so a full re-sort gives 12. The counters are
// read through in_server, and the sum is a local captured by reference, so this relies on
// in_server returning only after the function has run.
unsigned Resorts() {
    unsigned n = 0;
    pbt::in_server([&] {
        for (std::uint8_t id : kTableOrder) n += pbd::calls(id, PB_MEM_RESORT_ALL);
    });
    return n;
}

TEST(PbProperty, GetAnswersTheDefaultMemoryBeforeTheSortLanguage) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      std::uint8_t language = 0;
                      pbt::in_server([&] {
                          // The load returns the language in force, and the answer is compared
                          // with that value instead of a fixed 35. The default memory is set to a
                          // known one in the same step.
                          language = pb_collate_load(35);
                          EXPECT_TRUE(pb_default_memory_set(PB_MEM_SIM));
                      });
                      {
                          Answer a(Ask(PropertyGet(0x11, PB_MEM_ALL)));
                          ASSERT_TRUE(a.ok());
                          // The order of the sub-blocks is part of what is checked, not only their
                          // presence.
                          EXPECT_EQ(a.ids(), (std::vector<std::uint8_t>{PB_SB_DEFAULT_MEMORY, PB_SB_SORT_LANGUAGE}));
                          EXPECT_EQ(a.sb(PB_SB_DEFAULT_MEMORY)[PB_SB_VALUE], PB_MEM_SIM);
                          EXPECT_EQ(a.sb(PB_SB_SORT_LANGUAGE)[PB_SB_VALUE], language);
                      }
                      {
                          Answer a(Ask(PropertyGet(0x12, PB_SB_SORT_LANGUAGE)));
                          EXPECT_EQ(a.ids(), std::vector<std::uint8_t>{PB_SB_SORT_LANGUAGE});
                      }
                      {
                          Answer a(Ask(PropertyGet(0x13, PB_SB_DEFAULT_MEMORY)));
                          EXPECT_EQ(a.ids(), std::vector<std::uint8_t>{PB_SB_DEFAULT_MEMORY});
                      }
                      // 0x16 is the id of neither property, so the request is refused instead of
                      // answered without sub-blocks.
                      EXPECT_EQ(Ask(PropertyGet(0x14, 0x16)).status(), PB_STATUS_NO_PROPERTY);
                  },
                  Opts()),
              0);
}

TEST(PbProperty, ANewSortLanguageResortsEveryMemoryOnlyWhereNeededAndTellsTheSubscribers) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      std::uint8_t loaded = 0;
                      pbt::in_server([&] {
                          loaded = pb_collate_load(35);
                          pb_server_data()->ready_sent = 1;
                          // Exact counts are compared below, so calls made before this point must
                          // not be included.
                          pbd::calls_clear();
                      });
                      // The request for 36 is a change only if 35 is really in force, so the test
                      // stops here when the tables could not be loaded.
                      ASSERT_EQ(loaded, 35) << "the run directory's pack has the tables";
                      // Discards what the subscriber has received so far, so that the indication
                      // awaited below comes from this change.
                      pbt::drain(pbt::kSubscriber);
                      // The answer is sent only after the re-sorts, so the counters can be read
                      // right after it without waiting.
                      EXPECT_EQ(Ask(PropertySet(0x21, PB_SB_SORT_LANGUAGE, 36)).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          EXPECT_EQ(pb_collate_language(), 36);
                          for (std::uint8_t id : kTableOrder) {
                              EXPECT_EQ(pbd::calls(id, PB_MEM_RESORT_ALL), 1u) << +id;
                              // The re-sort reaches each memory with the flag that lets it skip
                              // the work when its order already fits.
                              EXPECT_EQ(pbr::last_resort_only_if_needed(id), 1) << +id;
                              // Each memory has to be given back after its re-sort; one left
                              // occupied would hold up later requests.
                              EXPECT_EQ(pbd::memory(id)->base.access, PB_ACCESS_READY) << +id;
                          }
                      });
                      EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_ORDER_CHANGED_IND)).key, Key(PB_ORDER_CHANGED_IND));
                      // From the settings item store: the same without an answer.
                      pbt::in_server([] { pbd::calls_clear(); });
                      // Byte 2 of the payload selects the settings item and byte 3 carries its
                      // value: item 6 is the sort language, here going back to 35.
                      pbt::indicate(pbt::kOther, {0, 0x01, 6, 35}, 0x7A);
                      // No answer marks the end of this change, so the indication to the
                      // subscriber serves as the signal. Reading the language before it arrives
                      // would race with the server.
                      EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_ORDER_CHANGED_IND)).key, Key(PB_ORDER_CHANGED_IND));
                      pbt::in_server([] { EXPECT_EQ(pb_collate_language(), 35); });
                      EXPECT_EQ(Resorts(), 12u);
                      // Another settings item changes nothing.
                      pbt::in_server([] { pbd::calls_clear(); });
                      // Only the item byte differs in kind, 7 instead of 6. The value 36 is not
                      // the current language, so mistaking this item for the sort language would
                      // cause re-sorts and be noticed.
                      pbt::indicate(pbt::kOther, {0, 0x01, 7, 36}, 0x7A);
                      // Something that must not happen cannot be awaited, so the server is given
                      // time to handle the indication before the counters are read.
                      pbt::wait_ticks(20);
                      EXPECT_EQ(Resorts(), 0u);
                      // Covers both indications: the sender of a settings change gets no message
                      // back, whether the item was used or ignored.
                      EXPECT_TRUE(pbt::drain(pbt::kOther).empty());
                  },
                  Opts()),
              0);
}

TEST(PbProperty, ALanguageWithoutTableIsRefusedAndNothingIsResorted) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          // Starting from 36, which none of the cases asks for, makes any switch
                          // of language visible.
                          EXPECT_EQ(pb_collate_load(36), 36);
                          pbd::calls_clear();
                      });
                      struct Case {
                          std::uint8_t language;
                          std::uint8_t status;
                      };
                      // 0 and 255 are no language: nothing to do, success.
                      const Case cases[] = {{99, PB_STATUS_NO_PROPERTY}, {0, PB_STATUS_OK}, {255, PB_STATUS_OK}};
                      for (const Case& c : cases) {
                          EXPECT_EQ(Ask(PropertySet(0x22, PB_SB_SORT_LANGUAGE, c.language)).status(), c.status)
                              << +c.language;
                          // Checked after each case, since PB_STATUS_OK for 0 and 255 does not
                          // mean that a language was set: 36 has to stay in force there just as
                          // after the refusal of 99.
                          pbt::in_server([] { EXPECT_EQ(pb_collate_language(), 36); });
                      }
                      EXPECT_EQ(Resorts(), 0u);
                      // Leaves time for a late indication, which would otherwise arrive after the
                      // count and go unnoticed.
                      pbt::wait_ticks(10);
                      EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_ORDER_CHANGED_IND)), 0u);
                  },
                  Opts()),
              0);
}

TEST(PbProperty, AFailedResortIsAnsweredAfterTheOtherMemoriesWereResorted) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          EXPECT_EQ(pb_collate_load(35), 35);
                          pbd::calls_clear();
                          // Two memories fail with different statuses, which shows whose failure
                          // is reported. PB_MEM_PHONE (0x05) comes before PB_MEM_SIM (0x06) in
                          // table order, so PB_STATUS_NO_SPACE has to win; keeping the last
                          // failure would give PB_STATUS_UNAVAILABLE.
                          pbr::fail_next(PB_MEM_PHONE, PB_MEM_RESORT_ALL, PB_STATUS_NO_SPACE);
                          pbr::fail_next(PB_MEM_SIM, PB_MEM_RESORT_ALL, PB_STATUS_UNAVAILABLE);
                          // Each re-sort waits for its memory once.
                          pbd::memory(PB_MEM_FDN)->hold_event = PB_MEM_RESORT_ALL;
                          pbd::memory(PB_MEM_FDN)->hold_count = 1;
                      });
                      // Sent without waiting for the answer: one memory holds its re-sort until
                      // the release below, so waiting here would never end.
                      pbt::send(pbt::kClientA, PropertySet(0x23, PB_SB_SORT_LANGUAGE, 36));
                      ASSERT_TRUE(pbt::store_wait(1));
                      // As long as one memory is still busy the client must not hear anything, not
                      // even about a failure that has already occurred.
                      EXPECT_TRUE(pbt::drain(pbt::kClientA).empty());
                      ASSERT_TRUE(pbt::store_release());
                      // The first failure, once every memory had its turn.
                      EXPECT_EQ(pbt::next_key(pbt::kClientA, Key(PB_PROPERTY_SET_RESP)).status(), PB_STATUS_NO_SPACE);
                      // The two failed re-sorts count as well, since each memory was called
                      // exactly once: a failure neither ends the round nor is tried again.
                      EXPECT_EQ(Resorts(), 12u);
                      // The new language stays in force despite the failures; there is no return
                      // to 35.
                      pbt::in_server([] { EXPECT_EQ(pb_collate_language(), 36); });
                  },
                  Opts()),
              0);
}

TEST(PbProperty, AReservedMemoryIsLeftUnsortedAndTheDefaultMemoryIsSetOrRefused) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::send(pbt::kClientB, pbt::reserve(0x30, PB_MEM_SIM));
                      // The reservation has to be confirmed before the language changes, or the
                      // re-sort could reach the SIM memory while it is still free.
                      EXPECT_EQ(pbt::next_to(pbt::kClientB).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          EXPECT_EQ(pb_collate_load(35), 35);
                          pbd::calls_clear();
                      });
                      // Passing over a reserved memory is not a failure, so the client still gets
                      // PB_STATUS_OK.
                      EXPECT_EQ(Ask(PropertySet(0x31, PB_SB_SORT_LANGUAGE, 36)).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          EXPECT_EQ(pbd::calls(PB_MEM_SIM, PB_MEM_RESORT_ALL), 0u);
                          // A memory that nobody reserved shows that the round went on past the
                          // reserved one.
                          EXPECT_EQ(pbd::calls(PB_MEM_FDN, PB_MEM_RESORT_ALL), 1u);
                      });
                      EXPECT_EQ(Ask(PropertySet(0x32, PB_SB_DEFAULT_MEMORY, PB_MEM_SIM)).status(), PB_STATUS_OK);
                      pbt::in_server([] { EXPECT_EQ(pb_default_memory_get(), PB_MEM_SIM); });
                      // 0x42 is no memory. The answer's status is 0 and the default memory keeps
                      // the value set just before.
                      EXPECT_EQ(Ask(PropertySet(0x33, PB_SB_DEFAULT_MEMORY, 0x42)).status(), 0);
                      pbt::in_server([] { EXPECT_EQ(pb_default_memory_get(), PB_MEM_SIM); });
                      // With no sub-block there is no property to set, which is answered like an
                      // unknown property.
                      EXPECT_EQ(Ask(Node(0x34, PB_PROPERTY_SET_REQ)).status(), PB_STATUS_NO_PROPERTY);
                  },
                  Opts()),
              0);
}

TEST(PbFactory, TheResetIndicationAtLevelOneBracketsOnlyTheCallerGroups) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          pbd::calls_clear();
                          // Set to something other than the value expected after the reset, so
                          // that the change to PB_MEM_PHONE_AND_SIM can be seen.
                          EXPECT_TRUE(pb_default_memory_set(PB_MEM_SIM));
                      });
                      pbt::indicate(pbt::kOther, {0, 0x01, 1, 0}, 0x30);
                      // The indication has no answer, so the end is found by polling: up to 100
                      // rounds of 4 ticks, until memory 0x17 has had its call. It is the last in
                      // table order, so the others have had theirs by then. If the time runs out
                      // the loop just ends, and the count of 1 expected below fails.
                      for (int i = 0; i < 100 && [] {
                               unsigned n = 0;
                               pbt::in_server([&] { n = pbr::preserve_calls(0x17); });
                               return n == 0;
                           }();
                           ++i)
                          pbt::wait_ticks(4);
                      pbt::in_server([] {
                          for (std::uint8_t id : kTableOrder) {
                              EXPECT_EQ(pbr::preserve_calls(id), 1u) << +id;
                              EXPECT_EQ(pbd::calls(id, PB_MEM_FACTORY_SET), 0u) << +id;
                              // Two calls make one bracket: the first marks the operation and the
                              // second clears it. At this level only the caller groups get them;
                              // the other memories must show 0.
                              EXPECT_EQ(pbd::calls(id, PB_MEM_SET_RECOVERY_STATE), id == PB_MEM_CALLER_GROUPS ? 2u : 0u)
                                  << +id;
                          }
                          EXPECT_EQ(pbd::memory(PB_MEM_CALLER_GROUPS)->recovery.operation, PB_RECOVERY_NONE);
                          EXPECT_EQ(pb_default_memory_get(), PB_MEM_PHONE_AND_SIM);
                      });
                      EXPECT_TRUE(pbt::drain(pbt::kOther).empty());
                  },
                  Opts()),
              0);
}

TEST(PbFactory, TheRequestSetsEveryMemoryInItsRecoveryBracketAndRefusesABadLevel) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          pbd::calls_clear();
                          // The bracket is seen while the factory setting runs.
                          pbd::memory(PB_MEM_SIM)->hold_event = PB_MEM_FACTORY_SET;
                          // One hold is enough: the memory stops once in its factory setting and
                          // runs on after the release.
                          pbd::memory(PB_MEM_SIM)->hold_count = 1;
                      });
                      kmf_msg_node* n = Node(0x40, PB_FACTORY_SET_REQ);
                      n->header[PB_HDR_FACTORY_LEVEL] = 3;
                      // Sent without waiting, because the answer cannot come before the held
                      // memory is released.
                      pbt::send(pbt::kClientA, n);
                      ASSERT_TRUE(pbt::store_wait(1));
                      pbt::in_server([] {
                          // The mark has to be in place while the memory is still at work; a
                          // bracket opened and closed around nothing would give the same call
                          // count but fail here.
                          EXPECT_EQ(pbd::memory(PB_MEM_SIM)->recovery.operation, PB_RECOVERY_FACTORY_SET);
                          EXPECT_EQ(pbd::memory(PB_MEM_SIM)->recovery.location, PB_LOCATION_ANY);
                      });
                      ASSERT_TRUE(pbt::store_release());
                      EXPECT_EQ(pbt::next_key(pbt::kClientA, Key(PB_FACTORY_SET_RESP)).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          for (std::uint8_t id : kTableOrder) {
                              EXPECT_EQ(pbd::calls(id, PB_MEM_FACTORY_SET), 1u) << +id;
                              // One call opens the bracket and one closes it, for each memory
                              // separately. At this level every memory gets both, unlike with the
                              // indication above.
                              EXPECT_EQ(pbd::calls(id, PB_MEM_SET_RECOVERY_STATE), 2u) << +id;
                              EXPECT_EQ(pbd::memory(id)->recovery.operation, PB_RECOVERY_NONE) << +id;
                          }
                      });
                      // 4 is the first value above the accepted level 3, and 0 is no level either;
                      // both are refused through the status.
                      for (std::uint8_t level : {0, 4}) {
                          kmf_msg_node* bad = Node(0x41, PB_FACTORY_SET_REQ);
                          bad->header[PB_HDR_FACTORY_LEVEL] = level;
                          EXPECT_EQ(Ask(bad).status(), PB_STATUS_NO_PROPERTY) << +level;
                      }
                  },
                  Opts()),
              0);
}

// Writes one sub-block per {physical, memory} pair, in the given order. An empty list gives a
// request without any selection, which the server refuses. The counter reset below uses the same
// sub-blocks and only replaces the message id.
kmf_msg_node* ListReq(std::uint8_t tid, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& selects) {
    kmf_msg_node* n = Node(tid, PB_LIST_MEMORIES_REQ);
    for (const auto& [physical, memory] : selects) {
        kmf_sb_node* sb = kmf_sb_new(PB_SB_MEMORY_SELECT);
        kmf_sb_bytes(sb)[PB_MSEL_PHYSICAL] = physical;
        kmf_sb_bytes(sb)[PB_MSEL_MEMORY] = memory;
        kmf_sb_append(n, sb);
    }
    return n;
}

// {memory, availability} of each PB_SB_MEMORY_INFO.
std::vector<std::pair<std::uint8_t, std::uint8_t>> Infos(const Answer& a) {
    // Keeps the order of the answer and skips sub-blocks with other ids. An answer without a tree
    // gives an empty list, just like one that names no memory.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    for (kmf_sb_node* n = a.tree ? a.tree->first : nullptr; n; n = n->next)
        if (kmf_sb_id(n) == PB_SB_MEMORY_INFO)
            out.emplace_back(kmf_sb_bytes(n)[PB_MSEL_MEMORY], kmf_sb_bytes(n)[PB_MINFO_AVAILABLE]);
    return out;
}

TEST(PbListMemories, EveryMemoryOfAPhysicalMemoryInTableOrderAndEachNamedOneWithItsAvailability) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      using L = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
                      {
                          Answer a(Ask(ListReq(1, {{PB_PHYS_SIM, PB_MEM_ALL}})));
                          // Five memories in the order of the server's table, which is not the
                          // order of their ids: 0x13 stands before 0x0C.
                          EXPECT_EQ(Infos(a), (L{{0x06, 1}, {0x07, 1}, {0x13, 1}, {0x0C, 1}, {0x17, 1}}));
                          EXPECT_EQ(a.sb(PB_SB_MEMORY_INFO)[PB_MSEL_PHYSICAL], PB_PHYS_SIM);
                      }
                      {
                          Answer a(Ask(ListReq(2, {{PB_PHYS_PMM, PB_MEM_ALL}})));
                          EXPECT_EQ(Infos(a), (L{{0x05, 1}, {0x01, 1}, {0x02, 1}, {0x03, 1}, {0x0E, 1}, {0x09, 1}, {0x10, 1}}));
                      }
                      // Both 0x00 and 0xFF select any physical memory, so the result is the 7 and
                      // the 5 of the two lists above together.
                      for (std::uint8_t any : {0x00, 0xFF}) {
                          Answer a(Ask(ListReq(3, {{any, PB_MEM_ALL}})));
                          EXPECT_EQ(Infos(a).size(), 12u);
                      }
                      {
                          // An unknown physical memory combined with "all" matches nothing and
                          // gives no entries.
                          Answer a(Ask(ListReq(4, {{7, PB_MEM_ALL}})));
                          EXPECT_TRUE(Infos(a).empty());
                      }
                      {
                          // Memories selected by id are answered one by one in the order of the
                          // request. 0x04 is not among the twelve; it is not dropped but reported
                          // with availability 2, so the client can match each entry to its
                          // selection.
                          Answer a(Ask(ListReq(5, {{0, 0x04}, {0, PB_MEM_PHONE}, {1, PB_MEM_SIM}})));
                          EXPECT_EQ(Infos(a), (L{{0x04, 2}, {0x05, 1}, {0x06, 1}}));
                      }
                      // Without a selection the request is refused; it is not taken as a request
                      // for all memories.
                      EXPECT_EQ(Ask(ListReq(6, {})).status(), PB_STATUS_BAD_REQUEST);
                  },
                  Opts()),
              0);
}

TEST(PbMemoryStatus, TheMemorysStatusSubBlockOrItsRefusal) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 1, u"Anna");
        // Locations 1 and 7 leave a gap, so the number of used entries (2) cannot be confused with
        // the highest used location.
        pbr::put(PB_MEM_PHONE, 7, u"Bert");
        pbr::put(PB_MEM_CALL_LOG_2, 1, u"", {u"123"});
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      auto req = [](std::uint8_t tid, std::uint8_t memory) {
                          kmf_msg_node* n = Node(tid, PB_MEMORY_STATUS_REQ);
                          n->header[PB_HDR_MEMORY] = memory;
                          return n;
                      };
                      {
                          Answer a(Ask(req(1, PB_MEM_PHONE)));
                          ASSERT_TRUE(a.ok());
                          EXPECT_EQ(a.header()[PB_HDR_MEMORY], PB_MEM_PHONE);
                          ASSERT_EQ(a.ids(), std::vector<std::uint8_t>{PB_SB_MEMORY_STATUS});
                          // The used count and the capacity are two-byte values and are read with
                          // pb_get16; two entries were stored, and the memory has room for 10.
                          EXPECT_EQ(pb_get16(a.sb(PB_SB_MEMORY_STATUS) + PB_MST_USED), 2);
                          EXPECT_EQ(pb_get16(a.sb(PB_SB_MEMORY_STATUS) + PB_MST_CAPACITY), 10);
                      }
                      {
                          Answer a(Ask(req(2, PB_MEM_CALL_LOG_2)));
                          // A call log answers with its own kind of sub-block instead of
                          // PB_SB_MEMORY_STATUS, so a client must look at the id before it reads
                          // any field.
                          ASSERT_EQ(a.ids(), std::vector<std::uint8_t>{PB_SB_CALL_LOG_INFO});
                          EXPECT_EQ(a.sb(PB_SB_CALL_LOG_INFO)[PB_CLI_USED], 1);
                      }
                      {
                          Answer a(Ask(req(3, 0x42)));
                          EXPECT_EQ(pb_answer_status_get(a.tree), PB_STATUS_END);
                          // The answer repeats the memory from the request even when there is no
                          // such memory, so the client can tell what was refused.
                          EXPECT_EQ(a.header()[PB_HDR_MEMORY], 0x42);
                      }
                      // Armed from within the server, where the memories' state is handled, and
                      // used up by the request that follows.
                      pbt::in_server([] { pbr::fail_next(PB_MEM_SIM, PB_MEM_GET_STATUS, PB_STATUS_UNAVAILABLE); });
                      EXPECT_EQ(Ask(req(4, PB_MEM_SIM)).status(), PB_STATUS_UNAVAILABLE);
                      pbt::send(pbt::kClientB, pbt::reserve(5, PB_MEM_PHONE));
                      EXPECT_EQ(pbt::next_to(pbt::kClientB).status(), PB_STATUS_OK);
                      // Another client's reservation blocks even this request, which only reads.
                      EXPECT_EQ(Ask(req(6, PB_MEM_PHONE)).status(), PB_STATUS_RESERVED);
                      // The failed status request above must have given the SIM memory back; if it
                      // stayed occupied, later requests for it would suffer.
                      pbt::in_server([] { EXPECT_EQ(pbd::memory(PB_MEM_SIM)->base.access, PB_ACCESS_READY); });
                  },
                  o),
              0);
}

TEST(PbResetCounters, TheSelectedCallLogsCountersAreResetWithoutReservationCheck) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // Another client holds the memory throughout. The status request above is
                      // refused in this situation, the counter reset is not.
                      pbt::send(pbt::kClientB, pbt::reserve(1, PB_MEM_CALL_LOG_2));
                      EXPECT_EQ(pbt::next_to(pbt::kClientB).status(), PB_STATUS_OK);
                      kmf_msg_node* n = ListReq(2, {{0, PB_MEM_CALL_LOG_2}});
                      // Both requests select memories with the same sub-block, so the list request
                      // is turned into a reset by changing its id before it is sent.
                      n->header[PB_HDR_MESSAGE_ID] = PB_RESET_CALL_COUNTERS_REQ;
                      n->header[PB_HDR_COUNTER_SELECTOR] = 3;
                      EXPECT_EQ(Ask(n).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          // The selector from the header reaches the memory unchanged.
                          EXPECT_EQ(pbr::last_reset_which(PB_MEM_CALL_LOG_2), 3);
                          EXPECT_EQ(pbd::memory(PB_MEM_CALL_LOG_2)->base.access, PB_ACCESS_READY);
                      });
                      // Nothing selected means a refused request, not a reset of all call logs.
                      EXPECT_EQ(Ask(Node(3, PB_RESET_CALL_COUNTERS_REQ)).status(), PB_STATUS_BAD_REQUEST);
                  },
                  Opts()),
              0);
}

TEST(PbFieldInfo, TheMemorysFieldDescriptionsAndItsCodeList) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      auto req = [](std::uint8_t tid, std::uint8_t memory) {
                          kmf_msg_node* n = Node(tid, PB_FIELD_INFO_REQ);
                          n->header[PB_HDR_INFO_MEMORY] = memory;
                          return n;
                      };
                      {
                          Answer a(Ask(req(1, PB_MEM_PHONE)));
                          ASSERT_TRUE(a.ok());
                          EXPECT_EQ(a.header()[PB_HDR_INFO_MEMORY], PB_MEM_PHONE);
                          // One capability sub-block per field, four here, and then a single code
                          // list for the whole memory. The steps through the list below rely on
                          // this order.
                          EXPECT_EQ(a.ids(), (std::vector<std::uint8_t>{PB_SB_FIELD_CAPABILITY, PB_SB_FIELD_CAPABILITY,
                                                                        PB_SB_FIELD_CAPABILITY, PB_SB_FIELD_CAPABILITY,
                                                                        PB_SB_CODE_LIST}));
                          // Finding by id gives the first match, which is the name's description.
                          const std::uint8_t* name = a.sb(PB_SB_FIELD_CAPABILITY);
                          EXPECT_EQ(name[PB_FCAP_TYPE], PB_FT_NAME);
                          EXPECT_EQ(name[PB_FCAP_SUMMARY], 1);
                          EXPECT_EQ(pb_get16(name + PB_FCAP_MAX_SIZE), 62);
                          EXPECT_EQ(name[PB_FCAP_TEXT], 0);
                          kmf_sb_node* n = a.find(PB_SB_FIELD_CAPABILITY);
                          // Starts at the first capability and goes two further, to the third of
                          // the four. That both neighbours exist follows from the list of ids
                          // above; EXPECT_EQ does not stop the test if that list differs.
                          n = n->next->next;  // the e-mail address
                          EXPECT_EQ(kmf_sb_bytes(n)[PB_FCAP_TYPE], PB_FT_EMAIL);
                          EXPECT_EQ(kmf_sb_bytes(n)[PB_FCAP_TEXT], 1);
                          EXPECT_EQ(kmf_sb_bytes(n)[PB_FCAP_MOST], 5);
                          const std::uint8_t* codes = a.sb(PB_SB_CODE_LIST);
                          EXPECT_EQ(codes[PB_CODES_COUNT], 5);
                          // The codes follow as single bytes from PB_CODES_FIRST on, and the count
                          // before them tells how many are valid.
                          EXPECT_EQ(std::vector<std::uint8_t>(codes + PB_CODES_FIRST, codes + PB_CODES_FIRST + 5),
                                    (std::vector<std::uint8_t>{2, 3, 4, 6, 10}));
                      }
                      {
                          Answer a(Ask(req(2, PB_MEM_SIM)));
                          const std::uint8_t* codes = a.sb(PB_SB_CODE_LIST);
                          // Has to stop the test when it fails, since the next lines read through
                          // the pointer.
                          ASSERT_NE(codes, nullptr);
                          EXPECT_EQ(codes[PB_CODES_COUNT], 1);
                          EXPECT_EQ(codes[PB_CODES_FIRST], 10);
                      }
                      {
                          Answer a(Ask(req(3, 0x42)));
                          // An unknown memory is reported through the answer's status, the same
                          // one the memory status request gives for 0x42.
                          EXPECT_EQ(pb_answer_status_get(a.tree), PB_STATUS_END);
                      }
                      // Reading the descriptions occupies the memory at most for a moment: after
                      // the answer it must be ready for the next request.
                      pbt::in_server([] { EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->base.access, PB_ACCESS_READY); });
                  },
                  Opts()),
              0);
}

}  // namespace
}  // namespace pb_admin_test
