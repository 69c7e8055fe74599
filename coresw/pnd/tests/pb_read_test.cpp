// The record read through the server: the number of records an answer
// carries, the merge of the phone's and the SIM's contacts forward and
// backward, paging from a start record without repeating it, a walk that
// ends when it comes round, the summary option, and the refusals.
#include "pb_request_test_support.h"

namespace pb_read_test {
namespace {

using namespace pbq;

kmf_msg_node* ReadReq(std::uint8_t tid, std::uint8_t walk, std::uint8_t order, std::uint8_t wanted,
                      std::uint8_t memory, std::uint16_t location = 0, std::uint8_t options = 0) {
    kmf_msg_node* n = Node(tid, PB_READ_REQ);
    n->header[PB_READ_HDR_WALK_MODE] = walk;
    n->header[PB_READ_HDR_ORDER_KIND] = order;
    n->header[PB_READ_HDR_OPTIONS] = options;
    n->header[PB_READ_HDR_WANTED] = wanted;
    n->header[PB_READ_HDR_MEMORY] = memory;
    pb_put16(n->header + PB_READ_HDR_LOCATION, location);
    return n;
}

kmf_msg_node* From(kmf_msg_node* n, std::uint8_t memory, std::uint16_t location) {
    kmf_sb_append(n, RecordRef(memory, location));
    return n;
}

struct Rec {
    std::uint8_t memory;
    std::uint16_t location;
    std::u16string name;
    bool operator==(const Rec&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    os << "{" << +r.memory << ", " << r.location << ", ";
    for (char16_t c : r.name) os << static_cast<char>(c);
    return os << "}";
}

std::vector<Rec> Records(const Answer& a) {
    std::vector<Rec> out;
    for (kmf_sb_node* n = a.tree ? a.tree->first : nullptr; n; n = n->next) {
        if (kmf_sb_id(n) != PB_SB_RECORD) continue;
        Rec r{kmf_sb_bytes(n)[PB_REC_MEMORY], pb_get16(kmf_sb_bytes(n) + PB_REC_LOCATION), {}};
        if (kmf_sb_node* name = kmf_sb_seq_find(n, PB_FT_NAME)) r.name = SbText(name);
        out.push_back(r);
    }
    return out;
}

std::vector<Rec> ReadOf(kmf_msg_node* n, std::uint8_t* status = nullptr) {
    Answer a(Ask(n));
    EXPECT_TRUE(a.ok());
    if (status) *status = pb_answer_status_get(a.tree);
    return Records(a);
}

void EightContacts() {
    Prepare();
    const char16_t* names[] = {u"Hugo", u"Bert", u"Gina", u"Anna", u"Fred", u"Cleo", u"Emil", u"Dora"};
    for (std::uint16_t i = 0; i < 8; ++i) pbr::put(PB_MEM_PHONE, static_cast<std::uint16_t>(i + 1), names[i]);
}

TEST(PbRead, AtMostSixRecordsAndAtLeastOne) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      struct Case {
                          std::uint8_t wanted;
                          std::size_t got;
                      };
                      for (const Case c : {Case{0, 1}, Case{1, 1}, Case{5, 5}, Case{6, 6}, Case{7, 6}, Case{255, 6}}) {
                          const std::vector<Rec> r = ReadOf(ReadReq(0x10, PB_WALK_FORWARD, PB_ORDER_NAME, c.wanted, PB_MEM_PHONE));
                          ASSERT_EQ(r.size(), c.got) << +c.wanted;
                          EXPECT_EQ(r[0].name, u"Anna");
                          if (c.got == 6) EXPECT_EQ(r[5].name, u"Fred");
                      }
                      pbt::in_server([] { EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->base.access, PB_ACCESS_READY); });
                  },
                  Opts(EightContacts)),
              0);
}

TEST(PbRead, PagingFromTheLastRecordOfAPageDoesNotRepeatIt) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      std::vector<Rec> page = ReadOf(ReadReq(0x20, PB_WALK_FORWARD, PB_ORDER_NAME, 3, PB_MEM_PHONE));
                      ASSERT_EQ(page.size(), 3u);
                      EXPECT_EQ(page[2].name, u"Cleo");
                      std::vector<std::u16string> names;
                      for (int i = 0; i < 2; ++i) {
                          const Rec last = page.back();
                          page = ReadOf(From(ReadReq(0x21, PB_WALK_NEXT_WRAP, PB_ORDER_NAME, 3, PB_MEM_PHONE),
                                             last.memory, last.location));
                          for (const Rec& r : page) names.push_back(r.name);
                      }
                      EXPECT_EQ(names, (std::vector<std::u16string>{u"Dora", u"Emil", u"Fred", u"Gina", u"Hugo", u"Anna"}));
                      // Backward from Dora.
                      page = ReadOf(From(ReadReq(0x22, PB_WALK_PREV_WRAP, PB_ORDER_NAME, 2, PB_MEM_PHONE), PB_MEM_PHONE, 8));
                      ASSERT_EQ(page.size(), 2u);
                      EXPECT_EQ(page[0].name, u"Cleo");
                      EXPECT_EQ(page[1].name, u"Bert");
                  },
                  Opts(EightContacts)),
              0);
}

TEST(PbRead, AWalkEndsWhenItComesRoundToItsFirstRecord) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 2, u"Cleo");
        pbr::put(PB_MEM_PHONE, 5, u"Anna");
        pbr::put(PB_MEM_PHONE, 9, u"Bert");
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      EXPECT_EQ(ReadOf(ReadReq(0x30, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE)),
                                (std::vector<Rec>{{5, 5, u"Anna"}, {5, 9, u"Bert"}, {5, 2, u"Cleo"}}));
                      EXPECT_EQ(ReadOf(ReadReq(0x31, PB_WALK_FORWARD, PB_ORDER_LOCATION, 6, PB_MEM_PHONE)),
                                (std::vector<Rec>{{5, 2, u"Cleo"}, {5, 5, u"Anna"}, {5, 9, u"Bert"}}));
                      // One location.
                      EXPECT_EQ(ReadOf(ReadReq(0x32, PB_WALK_ONE, PB_ORDER_LOCATION, 1, PB_MEM_PHONE, 9)),
                                (std::vector<Rec>{{5, 9, u"Bert"}}));
                      std::uint8_t status = 0;
                      EXPECT_TRUE(ReadOf(ReadReq(0x33, PB_WALK_ONE, PB_ORDER_LOCATION, 1, PB_MEM_PHONE, 3), &status).empty());
                      EXPECT_EQ(status, PB_STATUS_LOCATION_FREE);
                  },
                  o),
              0);
}

void AnnaAndBert() {
    Prepare();
    pbr::put(PB_MEM_PHONE, 3, u"Anna", {u"111"});
    pbr::put(PB_MEM_SIM, 1, u"Bert", {u"222"});
    pbr::put(PB_MEM_SIM, 2, u"Anna", {u"333"});
}

TEST(PbRead, PhoneAndSimMergeByNameWithThePhoneFirstOnEqualNames) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      const std::vector<Rec> forward{{5, 3, u"Anna"}, {6, 2, u"Anna"}, {6, 1, u"Bert"}};
                      EXPECT_EQ(ReadOf(ReadReq(0x40, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE_AND_SIM)), forward);
                      EXPECT_EQ(ReadOf(ReadReq(0x41, PB_WALK_NEXT_WRAP, PB_ORDER_NAME, 6, PB_MEM_PHONE_AND_SIM,
                                               PB_LOCATION_ANY)),
                                forward);
                      // The default memory setting 0x15 reads both.
                      EXPECT_EQ(ReadOf(ReadReq(0x42, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_DEFAULT)), forward);
                      EXPECT_EQ(ReadOf(ReadReq(0x43, PB_WALK_PREV_WRAP, PB_ORDER_NAME, 6, PB_MEM_PHONE_AND_SIM,
                                               PB_LOCATION_ANY)),
                                (std::vector<Rec>{{6, 1, u"Bert"}, {6, 2, u"Anna"}, {5, 3, u"Anna"}}));
                      // Paging through the merge: one record a page.
                      std::vector<Rec> all;
                      std::vector<Rec> page = ReadOf(ReadReq(0x44, PB_WALK_FORWARD, PB_ORDER_NAME, 1, PB_MEM_PHONE_AND_SIM));
                      for (int i = 0; i < 3 && page.size() == 1; ++i) {
                          all.push_back(page[0]);
                          page = ReadOf(From(ReadReq(0x45, PB_WALK_NEXT_WRAP, PB_ORDER_NAME, 1, PB_MEM_PHONE_AND_SIM),
                                             page[0].memory, page[0].location));
                      }
                      EXPECT_EQ(all, forward);
                      pbt::in_server([] {
                          EXPECT_EQ(pbd::memory(PB_MEM_PHONE)->base.access, PB_ACCESS_READY);
                          EXPECT_EQ(pbd::memory(PB_MEM_SIM)->base.access, PB_ACCESS_READY);
                      });
                  },
                  Opts(AnnaAndBert)),
              0);
}

TEST(PbRead, PhoneAndSimWithOneReservedByAnotherAnswersTheOthersRecordsOnly) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::send(pbt::kClientB, pbt::reserve(1, PB_MEM_PHONE));
                      EXPECT_EQ(pbt::next_to(pbt::kClientB).status(), PB_STATUS_OK);
                      EXPECT_EQ(ReadOf(ReadReq(0x50, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE_AND_SIM)),
                                (std::vector<Rec>{{6, 2, u"Anna"}, {6, 1, u"Bert"}}));
                      // The reserver reads both.
                      EXPECT_EQ(ReadOf(ReadReq(0x51, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE_AND_SIM))
                                    .size(),
                                2u);
                      pbt::send(pbt::kClientB, ReadReq(0x52, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE_AND_SIM));
                      Answer b(pbt::next_key(pbt::kClientB, Key(PB_READ_RESP)));
                      EXPECT_EQ(Records(b).size(), 3u);
                      // Both reserved: refused.
                      pbt::send(pbt::kClientB, pbt::reserve(2, PB_MEM_SIM));
                      EXPECT_EQ(pbt::next_to(pbt::kClientB).status(), PB_STATUS_OK);
                      EXPECT_EQ(Ask(ReadReq(0x53, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE_AND_SIM)).status(),
                                PB_STATUS_RESERVED);
                      EXPECT_EQ(Ask(ReadReq(0x54, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_SIM)).status(),
                                PB_STATUS_RESERVED);
                  },
                  Opts(AnnaAndBert)),
              0);
}

TEST(PbRead, TheSummaryOptionSendsTheFieldListFirstAndOneNumber) {
    pbt::Options o = Opts([] {
        Prepare();
        pbr::put(PB_MEM_PHONE, 1, u"Anna", {u"111", u"222"});
    });
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      auto elements = [](const Answer& a) {
                          std::vector<std::uint8_t> ids;
                          kmf_sb_node* rec = a.find(PB_SB_RECORD);
                          for (kmf_sb_node* e = rec ? kmf_sb_seq_first(rec) : nullptr; e; e = e->next)
                              ids.push_back(kmf_sb_id(e));
                          return ids;
                      };
                      {
                          Answer a(Ask(ReadReq(0x60, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE, 0, 1)));
                          EXPECT_EQ(elements(a), (std::vector<std::uint8_t>{PB_SB_FIELD_LIST, PB_FT_NAME, PB_FT_NUMBER}));
                          kmf_sb_node* list = kmf_sb_seq_first(a.find(PB_SB_RECORD));
                          EXPECT_EQ(kmf_sb_bytes(list)[PB_FLIST_COUNT], 3);
                          EXPECT_EQ(SbText(kmf_sb_seq_find(a.find(PB_SB_RECORD), PB_FT_NUMBER)), u"111");
                      }
                      {
                          // Without it: every field and the position.
                          Answer a(Ask(ReadReq(0x61, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE)));
                          EXPECT_EQ(elements(a),
                                    (std::vector<std::uint8_t>{PB_FT_NAME, PB_FT_NUMBER, PB_FT_NUMBER, PB_SB_POSITION}));
                      }
                      {
                          // A search by number: the number found and its position come with the summary.
                          kmf_msg_node* n = ReadReq(0x62, PB_WALK_ONE, PB_ORDER_NUMBER, 6, PB_MEM_PHONE, PB_LOCATION_ANY, 1);
                          kmf_sb_append(n, TextSb(PB_FT_NUMBER, u"222"));
                          Answer a(Ask(n));
                          ASSERT_EQ(Records(a).size(), 1u);
                          EXPECT_EQ(elements(a), (std::vector<std::uint8_t>{PB_SB_FIELD_LIST, PB_FT_NAME, PB_FT_NUMBER,
                                                                            PB_FT_NUMBER, PB_SB_POSITION}));
                          const std::uint8_t* pos = kmf_sb_bytes(kmf_sb_seq_find(a.find(PB_SB_RECORD), PB_SB_POSITION));
                          EXPECT_EQ(pos[PB_POS_FIELD_TYPE], PB_FT_NUMBER);
                          EXPECT_EQ(pos[PB_POS_FIELD_ID], 3);
                      }
                  },
                  o),
              0);
}

TEST(PbRead, RefusalsAnswerTheirStatus) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] { pbr::orders(PB_MEM_PHONE, {PB_ORDER_LOCATION, PB_ORDER_NAME}); });
                      struct Case {
                          kmf_msg_node* request;
                          std::uint8_t status;
                      };
                      kmf_msg_node* keyed = ReadReq(1, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE);
                      pb_put32(keyed->header + 8, 1);
                      const Case cases[] = {
                          {ReadReq(2, PB_WALK_FORWARD, PB_ORDER_NUMBER, 6, PB_MEM_PHONE), PB_STATUS_UNSUPPORTED},
                          {keyed, PB_STATUS_UNSUPPORTED},
                          {ReadReq(3, PB_WALK_FORWARD, PB_ORDER_NAME, 6, 0x42), PB_STATUS_END},
                          {ReadReq(4, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_SIM), PB_STATUS_EMPTY},
                          {ReadReq(5, PB_WALK_FORWARD, PB_ORDER_NAME, 6, PB_MEM_PHONE_AND_SIM), PB_STATUS_EMPTY},
                      };
                      for (const Case& c : cases) EXPECT_EQ(Ask(c.request).status(), c.status);
                      // Shorter than its header.
                      pbt::send(pbt::kClientA, pbt::Bytes{7, PB_READ_REQ, 1, 2, 0, 6});
                      EXPECT_EQ(pbt::next_key(pbt::kClientA, Key(PB_READ_RESP)).status(), PB_STATUS_BAD_REQUEST);
                      pbt::in_server([] {
                          for (std::uint8_t id : {PB_MEM_PHONE, PB_MEM_SIM})
                              EXPECT_EQ(pbd::memory(id)->base.access, PB_ACCESS_READY) << +id;
                      });
                  },
                  Opts()),
              0);
}

}  // namespace
}  // namespace pb_read_test
