// Record and field requests through the server: writes with the location
// the memory picks, the number check of the real compare managers, the SIM
// field ids, erasing one record and a whole memory, the quiet flag of a
// reservation, field reads, writes and erases, the default field and the
// location probes, each with its change indication or none.
#include "pb_request_test_support.h"

#include "pb_permem.h"

namespace pb_records_req_test {
namespace {

using namespace pbq;

unsigned Indications() { return pbt::count(pbt::kSubscriber, Key(PB_RECORD_CHANGED_IND)); }

TEST(PbWrite, LocationAnyAnswersTheLocationTheMemoryChoseAndIndicatesIt) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 1, u"Anna", {u"111"});
        pbr::put(PB_MEM_PHONE, 2, u"Bert", {u"222"});
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] { pbd::calls_clear(); });
                      const pbt::Got g = Ask(WriteReq(0x51, PB_MEM_PHONE, PB_LOCATION_ANY, u"Cleo", {u"333", u"444"}));
                      Answer a(g);
                      ASSERT_TRUE(a.ok());
                      EXPECT_EQ(a.header()[PB_HDR_TRANSACTION], 0x51);
                      EXPECT_EQ(a.ids(), std::vector<std::uint8_t>{PB_SB_RECORD_REF});
                      const std::uint8_t* ref = a.sb(PB_SB_RECORD_REF);
                      ASSERT_NE(ref, nullptr);
                      EXPECT_EQ(pb_get16(ref + PB_REF_LOCATION), 3);
                      EXPECT_EQ(ref[PB_REF_MEMORY], PB_MEM_PHONE);
                      EXPECT_EQ(pb_get32(ref + PB_REF_KEY), 0u);
                      std::uint8_t first_number = 0;
                      pbt::in_server([&] {
                          Record* r = pbr::get(PB_MEM_PHONE, 3);
                          ASSERT_NE(r, nullptr);
                          EXPECT_EQ(pbr::name_of(r), u"Cleo");
                          EXPECT_EQ(r->count, 3);
                          for (std::uint8_t i = 0; i < r->count && !first_number; ++i)
                              if (r->fields[i]->type == PB_FT_NUMBER) first_number = r->fields[i]->id;
                          // The recovery record set for the write, then cleared.
                          EXPECT_EQ(pbd::calls(PB_MEM_PHONE, PB_MEM_SET_RECOVERY_STATE), 2u);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.operation, PB_RECOVERY_NONE);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.location, PB_LOCATION_ANY);
                          // The memory is free again.
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->base.access, PB_ACCESS_READY);
                      });
                      EXPECT_NE(first_number, 0);
                      EXPECT_EQ(ref[PB_REF_FIELD_ID], first_number);
                      const pbt::Got ind = pbt::next_key(pbt::kSubscriber, Key(PB_RECORD_CHANGED_IND));
                      ASSERT_GE(ind.bytes.size(), 12u);
                      EXPECT_EQ(ind.bytes[PB_HDR_CHANGE_TAG], 0);
                      EXPECT_EQ(ind.bytes[PB_HDR_MEMORY], PB_MEM_PHONE);
                      EXPECT_EQ(pb_get16(ind.bytes.data() + PB_HDR_LOCATION), 3);
                      EXPECT_EQ(ind.bytes[PB_HDR_IND_REQUEST], PB_WRITE_REQ);
                  },
                  o),
              0);
}

// The number check of the memory's own compare manager.
TEST(PbWrite, ANumberIsCheckedByTheMemorysCompareManagerBeforeAnythingIsWritten) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      struct Case {
                          std::uint8_t memory;
                          std::u16string number;
                          std::uint8_t status;
                      };
                      const Case cases[] = {
                          {PB_MEM_PHONE, u"12x4", PB_STATUS_BAD_NUMBER},
                          {PB_MEM_PHONE, u"+12p3s4w5*#", PB_STATUS_OK},
                          {PB_MEM_PHONE, u"12?4", PB_STATUS_BAD_NUMBER},
                          {PB_MEM_FDN, u"12?4", PB_STATUS_OK},
                          {PB_MEM_FDN, u"12x4", PB_STATUS_BAD_NUMBER},
                          {PB_MEM_SIM, u"12?4", PB_STATUS_BAD_NUMBER},
                      };
                      std::uint8_t tid = 0x10;
                      for (const Case& c : cases) {
                          unsigned before = 0, after = 0;
                          pbt::in_server([&] { before = pbr::used(c.memory); });
                          const unsigned indications = Indications();
                          const pbt::Got g = Ask(WriteReq(tid++, c.memory, PB_LOCATION_ANY, u"N", {u"1", c.number}));
                          EXPECT_EQ(g.status(), c.status) << "memory " << +c.memory;
                          pbt::in_server([&] { after = pbr::used(c.memory); });
                          pbt::wait_ticks(5);
                          if (c.status == PB_STATUS_OK) {
                              EXPECT_EQ(after, before + 1);
                              EXPECT_EQ(Indications(), indications + 1);
                          } else {
                              EXPECT_EQ(after, before) << "nothing is written";
                              EXPECT_EQ(Indications(), indications) << "and nothing indicated";
                          }
                      }
                      // Nothing was bracketed for the refused writes.
                      pbt::in_server([] { EXPECT_EQ(pbd::calls(PB_MEM_PHONE, PB_MEM_SET_RECOVERY_STATE), 2u); });
                  },
                  Opts()),
              0);
}

TEST(PbWrite, TheSimListsGetTheFieldIdsTheSimNeedsWhateverTheRequestGave) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      for (std::uint8_t memory : {PB_MEM_SIM, PB_MEM_DEFAULT}) {
                          if (memory == PB_MEM_DEFAULT)
                              pbt::in_server([] { EXPECT_TRUE(pb_default_memory_set(PB_MEM_SIM)); });
                          const pbt::Got g = Ask(WriteReq(0x20, memory, 5, u"Sim", {u"123"}, 9, 7));
                          EXPECT_EQ(g.status(), PB_STATUS_OK);
                          pbt::in_server([] {
                              Record* r = pbr::get(PB_MEM_SIM, 5);
                              ASSERT_NE(r, nullptr);
                              ASSERT_EQ(r->count, 2);
                              for (std::uint8_t i = 0; i < r->count; ++i)
                                  EXPECT_EQ(r->fields[i]->id, r->fields[i]->type == PB_FT_NAME ? 1 : 2);
                          });
                      }
                      // The phone keeps the request's ids.
                      EXPECT_EQ(Ask(WriteReq(0x21, PB_MEM_PHONE, 5, u"Ph", {u"123"}, 9, 7)).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          Record* r = pbr::get(PB_MEM_PHONE, 5);
                          ASSERT_NE(r, nullptr);
                          EXPECT_NE(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NAME, 9, 0), 0u);
                          EXPECT_NE(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NUMBER, 7, 0), 0u);
                      });
                  },
                  Opts()),
              0);
}

TEST(PbWrite, RefusedRequestsAnswerTheirStatus) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // No record sub-block.
                      EXPECT_EQ(Ask(Node(1, PB_WRITE_REQ)).status(), PB_STATUS_BAD_REQUEST);
                      // A record key.
                      kmf_msg_node* keyed = WriteReq(2, PB_MEM_PHONE, 1, u"K");
                      pb_put32(kmf_sb_bytes(keyed->first) + PB_REC_KEY, 7);
                      EXPECT_EQ(Ask(keyed).status(), PB_STATUS_UNSUPPORTED);
                      // No such memory.
                      EXPECT_EQ(Ask(WriteReq(3, 0x42, 1, u"K")).status(), PB_STATUS_END);
                      // A location outside the memory: the memory's status.
                      EXPECT_EQ(Ask(WriteReq(4, PB_MEM_PHONE, 11, u"K")).status(), PB_STATUS_LOCATION_INVALID);
                      // Reserved by another object; its key lets a request pass.
                      pbt::send(pbt::kClientB, pbt::reserve_keyed(5, PB_MEM_PHONE, 0x1234, 0));
                      EXPECT_EQ(pbt::next_to(pbt::kClientB).status(), PB_STATUS_OK);
                      EXPECT_EQ(Ask(WriteReq(6, PB_MEM_PHONE, 1, u"K")).status(), PB_STATUS_RESERVED);
                      kmf_msg_node* passing = WriteReq(7, PB_MEM_PHONE, 1, u"K");
                      kmf_sb_append(passing, ReservationKey(0x1234));
                      EXPECT_EQ(Ask(passing).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          EXPECT_EQ(pbr::used(PB_MEM_PHONE), 1u);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->base.access, PB_ACCESS_READY);
                      });
                  },
                  Opts()),
              0);
}

TEST(PbWrite, AWriteWaitsForItsMemoryAndAnswersOnceTheMemoryHasAnswered) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          pbd::TestMemory* m = pbd::memory(PB_MEM_PHONE);
                          m->hold_event = PB_MEM_SET_RECOVERY_STATE;
                          m->hold_count = 2;
                      });
                      pbt::send(pbt::kClientA, WriteReq(0x30, PB_MEM_PHONE, 4, u"Dora"));
                      ASSERT_TRUE(pbt::store_wait(1));
                      // Held exclusively meanwhile: another writer is refused.
                      pbt::send(pbt::kClientB, WriteReq(0x31, PB_MEM_PHONE, 5, u"Emil"));
                      EXPECT_EQ(pbt::next_key(pbt::kClientB, Key(PB_WRITE_RESP)).status(), PB_STATUS_RESERVED);
                      pbt::in_server([] { EXPECT_EQ(pbr::used(PB_MEM_PHONE), 0u); });
                      ASSERT_TRUE(pbt::store_release());
                      ASSERT_TRUE(pbt::store_wait(1));
                      pbt::in_server([] { EXPECT_NE(pbr::get(PB_MEM_PHONE, 4), nullptr); });
                      EXPECT_TRUE(pbt::drain(pbt::kClientA).empty());
                      ASSERT_TRUE(pbt::store_release());
                      EXPECT_EQ(pbt::next_key(pbt::kClientA, Key(PB_WRITE_RESP)).status(), PB_STATUS_OK);
                  },
                  Opts()),
              0);
}

TEST(PbErase, EraseAllIndicatesLocationAnyAndAnEmptyMemoryAnswers0x30WithoutIndication) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 1, u"Anna");
        pbr::put(PB_MEM_PHONE, 4, u"Bert");
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      kmf_msg_node* all = Node(0x40, PB_ERASE_REQ);
                      kmf_sb_append(all, RecordRef(PB_MEM_PHONE, PB_LOCATION_ANY, 0x77));
                      EXPECT_EQ(Ask(all).status(), PB_STATUS_OK);
                      const pbt::Got ind = pbt::next_key(pbt::kSubscriber, Key(PB_RECORD_CHANGED_IND));
                      ASSERT_GE(ind.bytes.size(), 12u);
                      EXPECT_EQ(pb_get16(ind.bytes.data() + PB_HDR_LOCATION), PB_LOCATION_ANY);
                      EXPECT_EQ(ind.bytes[PB_HDR_CHANGE_TAG], 0x77);
                      EXPECT_EQ(ind.bytes[PB_HDR_IND_REQUEST], PB_ERASE_REQ);
                      pbt::in_server([] {
                          EXPECT_EQ(pbr::used(PB_MEM_PHONE), 0u);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->last_set_location, PB_LOCATION_ANY);
                      });
                      kmf_msg_node* again = Node(0x41, PB_ERASE_REQ);
                      kmf_sb_append(again, RecordRef(PB_MEM_PHONE, PB_LOCATION_ANY));
                      EXPECT_EQ(Ask(again).status(), PB_STATUS_EMPTY);
                      pbt::wait_ticks(20);
                      EXPECT_EQ(Indications(), 0u);
                  },
                  o),
              0);
}

TEST(PbErase, OneRecordIsErasedWithItsRecoveryRecordAndRefusalsAnswerTheirStatus) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 2, u"Anna");
        pbr::put(PB_MEM_PHONE, 3, u"Bert");
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          // The operation the erase brackets, seen when it sets it.
                          pbd::memory(PB_MEM_PHONE)->hold_event = PB_MEM_SET_RECOVERY_STATE;
                          pbd::memory(PB_MEM_PHONE)->hold_count = 1;
                      });
                      kmf_msg_node* one = Node(0x42, PB_ERASE_REQ);
                      kmf_sb_append(one, RecordRef(PB_MEM_PHONE, 2, 5));
                      pbt::send(pbt::kClientA, one);
                      ASSERT_TRUE(pbt::store_wait(1));
                      ASSERT_TRUE(pbt::store_release());
                      EXPECT_EQ(pbt::next_key(pbt::kClientA, Key(PB_ERASE_RESP)).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          EXPECT_EQ(pbr::get(PB_MEM_PHONE, 2), nullptr);
                          EXPECT_NE(pbr::get(PB_MEM_PHONE, 3), nullptr);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.operation, PB_RECOVERY_NONE);
                      });
                      const pbt::Got ind = pbt::next_key(pbt::kSubscriber, Key(PB_RECORD_CHANGED_IND));
                      EXPECT_EQ(pb_get16(ind.bytes.data() + PB_HDR_LOCATION), 2);
                      EXPECT_EQ(ind.bytes[PB_HDR_CHANGE_TAG], 5);
                      struct Case {
                          kmf_sb_node* ref;
                          std::uint8_t status;
                      };
                      const Case cases[] = {
                          {nullptr, PB_STATUS_BAD_REQUEST},
                          {RecordRef(PB_MEM_PHONE, 3, 0, 9), PB_STATUS_UNSUPPORTED},
                          {RecordRef(PB_MEM_PHONE, 2), PB_STATUS_LOCATION_FREE},
                          {RecordRef(0x42, 2), PB_STATUS_END},
                      };
                      for (const Case& c : cases) {
                          kmf_msg_node* n = Node(0x43, PB_ERASE_REQ);
                          if (c.ref) kmf_sb_append(n, c.ref);
                          EXPECT_EQ(Ask(n).status(), c.status);
                      }
                      pbt::wait_ticks(10);
                      EXPECT_EQ(Indications(), 0u);
                  },
                  o),
              0);
}

kmf_msg_node* FieldReq(std::uint8_t tid, std::uint8_t id, std::uint8_t memory, std::uint16_t location,
                       std::uint8_t type = 0, std::uint8_t field_id = 0, std::uint8_t change_tag = 0) {
    kmf_msg_node* n = Node(tid, id);
    n->header[PB_HDR_MEMORY] = memory;
    n->header[PB_HDR_CHANGE_TAG] = change_tag;
    pb_put16(n->header + PB_HDR_LOCATION, location);
    if (id != PB_FIELD_WRITE_REQ) {
        n->header[PB_HDR_FIELD_TYPE] = type;
        n->header[PB_HDR_FIELD_ID] = field_id;
    }
    return n;
}

TEST(PbFields, AFieldWriteOnAQuietReservationChangesTheRecordWithoutIndication) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 1, u"Anna", {u"111"});
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      // Not reserved: the change is indicated with its first field.
                      kmf_msg_node* w = FieldReq(0x50, PB_FIELD_WRITE_REQ, PB_MEM_PHONE, 1, 0, 0, 0x66);
                      kmf_sb_append(w, TextSb(PB_FT_NUMBER, u"999", 2));
                      const pbt::Got g = Ask(w);
                      Answer a(g);
                      ASSERT_TRUE(a.ok());
                      const std::uint8_t* ref = a.sb(PB_SB_FIELD_REF);
                      ASSERT_NE(ref, nullptr);
                      EXPECT_EQ(ref[PB_FREF_FIELD_TYPE], PB_FT_NUMBER);
                      EXPECT_EQ(ref[PB_FREF_FIELD_ID], 2);
                      EXPECT_EQ(ref[PB_REF_CHANGE_TAG], 0x66);
                      EXPECT_EQ(pb_get16(ref + PB_REF_LOCATION), 1);
                      const pbt::Got ind = pbt::next_key(pbt::kSubscriber, Key(PB_RECORD_CHANGED_IND));
                      EXPECT_EQ(ind.bytes[PB_HDR_IND_REQUEST], PB_FIELD_WRITE_REQ);
                      EXPECT_EQ(ind.bytes[PB_HDR_CHANGE_TAG], 0x66);
                      Answer ia(ind);
                      ASSERT_TRUE(ia.ok());
                      EXPECT_EQ(ia.ids(), std::vector<std::uint8_t>{PB_FT_NUMBER});
                      // Reserved quietly by A with a key: A's change is not indicated.
                      pbt::send(pbt::kClientA, pbt::reserve_keyed(0x51, PB_MEM_PHONE, 0x2222, 1));
                      EXPECT_EQ(pbt::next_key(pbt::kClientA, Key(PB_MEMORY_RESERVE_RESP)).status(), PB_STATUS_OK);
                      pbt::drain(pbt::kSubscriber);
                      kmf_msg_node* q = FieldReq(0x52, PB_FIELD_WRITE_REQ, PB_MEM_PHONE, 1);
                      kmf_sb_append(q, TextSb(PB_FT_NUMBER, u"777", 2));
                      kmf_sb_append(q, ReservationKey(0x2222, 1));
                      EXPECT_EQ(Ask(q).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          Record* r = pbr::get(PB_MEM_PHONE, 1);
                          ASSERT_NE(r, nullptr);
                          Field* f = ooc_as<Field>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NUMBER, 2, 0));
                          ASSERT_NE(f, nullptr);
                          EXPECT_EQ(pb_field_text(f)[0], u'7');
                      });
                      pbt::wait_ticks(20);
                      EXPECT_EQ(Indications(), 0u);
                  },
                  o),
              0);
}

TEST(PbFields, FieldRequestsReadEraseAndRefuseAsTheirMemoryAnswers) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 1, u"Anna", {u"111", u"222"});
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      {
                          // Id 0 becomes the record's first free id, 1: the name.
                          Answer a(Ask(FieldReq(0x60, PB_FIELD_READ_REQ, PB_MEM_PHONE, 1, PB_FT_NAME, 0)));
                          ASSERT_TRUE(a.ok());
                          ASSERT_EQ(a.ids(), std::vector<std::uint8_t>{PB_FT_NAME});
                          EXPECT_EQ(SbText(a.find(PB_FT_NAME)), u"Anna");
                      }
                      {
                          Answer a(Ask(FieldReq(0x61, PB_FIELD_READ_REQ, PB_MEM_PHONE, 1, PB_FT_NUMBER, 3)));
                          ASSERT_TRUE(a.ok());
                          ASSERT_EQ(a.ids(), std::vector<std::uint8_t>{PB_FT_NUMBER});
                          EXPECT_EQ(SbText(a.find(PB_FT_NUMBER)), u"222");
                      }
                      EXPECT_EQ(Ask(FieldReq(0x62, PB_FIELD_READ_REQ, PB_MEM_PHONE, 1, PB_FT_EMAIL, 4)).status(),
                                PB_STATUS_NO_FIELD);
                      // Erase the second number, waiting for the memory on the way: indicated
                      // with the field, no value.
                      pbt::in_server([] {
                          pbd::memory(PB_MEM_PHONE)->hold_event = PB_MEM_SET_RECOVERY_STATE;
                          pbd::memory(PB_MEM_PHONE)->hold_count = 1;
                      });
                      pbt::send(pbt::kClientA, FieldReq(0x63, PB_FIELD_ERASE_REQ, PB_MEM_PHONE, 1, PB_FT_NUMBER, 3, 4));
                      ASSERT_TRUE(pbt::store_wait(1));
                      ASSERT_TRUE(pbt::store_release());
                      EXPECT_EQ(pbt::next_key(pbt::kClientA, Key(PB_FIELD_ERASE_RESP)).status(), PB_STATUS_OK);
                      const pbt::Got ind = pbt::next_key(pbt::kSubscriber, Key(PB_RECORD_CHANGED_IND));
                      EXPECT_EQ(ind.bytes[PB_HDR_IND_REQUEST], PB_FIELD_ERASE_REQ);
                      EXPECT_EQ(ind.bytes[PB_HDR_CHANGE_TAG], 4);
                      Answer ia(ind);
                      ASSERT_TRUE(ia.ok());
                      ASSERT_EQ(ia.ids(), std::vector<std::uint8_t>{PB_FT_NUMBER});
                      EXPECT_EQ(kmf_sb_bytes(ia.find(PB_FT_NUMBER))[4], 3);
                      pbt::in_server([] {
                          Record* r = pbr::get(PB_MEM_PHONE, 1);
                          ASSERT_NE(r, nullptr);
                          EXPECT_EQ(r->count, 2);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->recovery.operation, PB_RECOVERY_NONE);
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->last_set_location, PB_LOCATION_ANY);
                      });
                      // A field write without fields; with a record key; with a bad number.
                      EXPECT_EQ(Ask(FieldReq(0x64, PB_FIELD_WRITE_REQ, PB_MEM_PHONE, 1)).status(), PB_STATUS_NO_FIELD);
                      kmf_msg_node* only_key = FieldReq(0x65, PB_FIELD_WRITE_REQ, PB_MEM_PHONE, 1);
                      kmf_sb_append(only_key, ReservationKey(1));
                      EXPECT_EQ(Ask(only_key).status(), PB_STATUS_NO_FIELD);
                      kmf_msg_node* keyed = FieldReq(0x66, PB_FIELD_WRITE_REQ, PB_MEM_PHONE, 1);
                      pb_put32(keyed->header + 4, 1);
                      kmf_sb_append(keyed, TextSb(PB_FT_NUMBER, u"5"));
                      EXPECT_EQ(Ask(keyed).status(), PB_STATUS_UNSUPPORTED);
                      kmf_msg_node* bad = FieldReq(0x67, PB_FIELD_WRITE_REQ, PB_MEM_PHONE, 1);
                      kmf_sb_append(bad, TextSb(PB_FT_NUMBER, u"5x"));
                      EXPECT_EQ(Ask(bad).status(), PB_STATUS_BAD_NUMBER);
                      pbt::wait_ticks(10);
                      EXPECT_EQ(Indications(), 0u);
                  },
                  o),
              0);
}

TEST(PbFields, TheDefaultFieldIsSetWithoutRecoveryRecordOrIndication) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 1, u"Anna", {u"111", u"222"});
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] { pbd::calls_clear(); });
                      kmf_msg_node* n = Node(0x70, PB_DEFAULT_NUMBER_SET_REQ);
                      kmf_sb_node* ref = kmf_sb_new(PB_SB_FIELD_REF);
                      std::uint8_t* b = kmf_sb_bytes(ref);
                      b[PB_REF_MEMORY] = PB_MEM_PHONE;
                      pb_put16(b + PB_REF_LOCATION, 1);
                      b[PB_FREF_FIELD_TYPE] = PB_FT_NUMBER;
                      b[PB_FREF_FIELD_ID] = 3;
                      kmf_sb_append(n, ref);
                      EXPECT_EQ(Ask(n).status(), PB_STATUS_OK);
                      pbt::in_server([] {
                          EXPECT_EQ(pbr::default_field_calls(PB_MEM_PHONE), 1u);
                          Record* r = pbr::get(PB_MEM_PHONE, 1);
                          Field* first = ooc_as<Field>(ooc_send1(r, RECORD_FIELD_FIRST, PB_FT_NUMBER));
                          ASSERT_NE(first, nullptr);
                          EXPECT_EQ(first->id, 3);
                          EXPECT_EQ(pbd::calls(PB_MEM_PHONE, PB_MEM_SET_RECOVERY_STATE), 0u);
                      });
                      EXPECT_EQ(Ask(Node(0x71, PB_DEFAULT_NUMBER_SET_REQ)).status(), PB_STATUS_BAD_REQUEST);
                      pbt::wait_ticks(10);
                      EXPECT_EQ(Indications(), 0u);
                  },
                  o),
              0);
}

TEST(PbProbes, LocationCheckAndEmptyLocationAnswerTheMemorysFindings) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 1, u"Anna");
        pbr::put(PB_MEM_PHONE, 2, u"Bert");
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      struct Case {
                          std::uint16_t location;
                          std::uint8_t status;
                          std::uint8_t result;
                      };
                      const Case cases[] = {{2, PB_STATUS_OK, 2}, {3, PB_STATUS_OK, 1}, {11, PB_STATUS_LOCATION_INVALID, 0}};
                      for (const Case& c : cases) {
                          kmf_msg_node* n = Node(0x80, PB_LOCATION_CHECK_REQ);
                          kmf_sb_append(n, RecordRef(PB_MEM_PHONE, c.location));
                          Answer a(Ask(n));
                          ASSERT_TRUE(a.ok());
                          EXPECT_EQ(pb_answer_status_get(a.tree), c.status) << c.location;
                          if (c.status == PB_STATUS_OK) {
                              ASSERT_NE(a.sb(PB_SB_LOCATION_CHECK), nullptr);
                              EXPECT_EQ(a.sb(PB_SB_LOCATION_CHECK)[PB_SB_VALUE], c.result) << c.location;
                          }
                      }
                      EXPECT_EQ(Ask(Node(0x81, PB_LOCATION_CHECK_REQ)).status(), PB_STATUS_BAD_REQUEST);
                      kmf_msg_node* e = Node(0x82, PB_EMPTY_LOCATION_REQ);
                      e->header[PB_HDR_SEARCH_MODE] = 1;
                      kmf_sb_append(e, RecordRef(PB_MEM_PHONE, PB_LOCATION_ANY));
                      Answer a(Ask(e));
                      ASSERT_TRUE(a.ok());
                      ASSERT_NE(a.sb(PB_SB_RECORD_REF), nullptr);
                      EXPECT_EQ(pb_get16(a.sb(PB_SB_RECORD_REF) + PB_REF_LOCATION), 3);
                      EXPECT_EQ(a.sb(PB_SB_RECORD_REF)[PB_REF_MEMORY], PB_MEM_PHONE);
                      pbt::in_server([] { EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->base.access, PB_ACCESS_READY); });
                  },
                  o),
              0);
}

}  // namespace
}  // namespace pb_records_req_test
