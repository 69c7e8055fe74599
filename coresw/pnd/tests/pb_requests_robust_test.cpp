// Requests of every record, read and administration id with header bytes
// and sub-blocks of a seeded random mix: each is answered exactly once with
// its answer id, and afterwards every memory is free again and nothing is
// left over in the phone's memory beyond what the records hold.
#include "pb_request_test_support.h"

#include <random>

#include "pb_collate.h"

namespace pb_requests_robust_test {
namespace {

using namespace pbq;

// The entries are single bytes, so the sizeof used to draw from this table is also its count; a
// wider element type would let the draw run past the end.
constexpr std::uint8_t kIds[] = {PB_LIST_MEMORIES_REQ,   PB_MEMORY_STATUS_REQ, PB_EMPTY_LOCATION_REQ,
                                 PB_READ_REQ,            PB_FIELD_READ_REQ,    PB_WRITE_REQ,
                                 PB_FIELD_WRITE_REQ,     PB_ERASE_REQ,         PB_LOCATION_CHECK_REQ,
                                 PB_FACTORY_SET_REQ,     PB_FIELD_ERASE_REQ,   PB_PROPERTY_SET_REQ,
                                 PB_PROPERTY_GET_REQ,    PB_RESET_CALL_COUNTERS_REQ, PB_FIELD_INFO_REQ,
                                 PB_DEFAULT_NUMBER_SET_REQ};
// Three of four memory bytes come from this table and the rest are arbitrary, so most requests
// reach a listed id while unlisted ones still occur.
constexpr std::uint8_t kMemories[] = {0x01, 0x05, 0x06, 0x07, 0x10, 0x15, 0xFE, 0xFF, 0x42, 0x00};

// Each draw advances the same engine, so adding, removing or reordering a draw changes every later
// request of that seed.
struct Gen {
    std::mt19937 rng;
    explicit Gen(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1; n must not be 0, since it is the divisor.
    unsigned below(unsigned n) { return static_cast<unsigned>(rng() % n); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(rng()); }
    std::uint8_t memory() { return below(4) == 0 ? byte() : kMemories[below(sizeof kMemories)]; }
    // One draw in five is 0xFFFF, the others are 0 to 12, a range small enough to hit the
    // locations filled by Contacts (1, 2 and 4) often, and 0 as well.
    std::uint16_t location() { return below(5) == 0 ? 0xFFFF : static_cast<std::uint16_t>(below(13)); }
    std::u16string text() {
        const char16_t chars[] = u"0123456789+*#pswx?AaBbÄ";
        std::u16string s;
        // The - 1 keeps the literal's terminating null out of the draw: 24 array elements give
        // indexes 0 to 22. The length is 0 to 5, so empty texts occur too.
        for (unsigned n = below(6); n > 0; --n) s.push_back(chars[below(sizeof chars / sizeof chars[0] - 1)]);
        return s;
    }
    // Two case labels share the number branch, so half of the fields are numbers, a quarter names
    // and a quarter caller groups.
    kmf_sb_node* field() {
        switch (below(4)) {
        case 0: return TextSb(PB_FT_NAME, text(), byte());
        case 1:
        case 2: return TextSb(PB_FT_NUMBER, text(), byte());
        default: {
            kmf_sb_node* sb = kmf_sb_new(PB_FT_CALLER_GROUP);
            kmf_sb_bytes(sb)[4] = byte();
            kmf_sb_bytes(sb)[5] = byte();
            return sb;
        }
        }
    }
    kmf_sb_node* sub_block() {
        switch (below(10)) {
        case 0: return RecordRef(memory(), location(), byte(), below(4) == 0 ? rng() : 0);
        case 1: {
            // A record with 0 to 4 fields; the fields are drawn independently, so the same type
            // can come up twice or no name at all.
            kmf_sb_node* rec = kmf_sb_seq_new();
            kmf_sb_bytes(rec)[PB_REC_MEMORY] = memory();
            pb_put16(kmf_sb_bytes(rec) + PB_REC_LOCATION, location());
            for (unsigned n = below(5); n > 0; --n) kmf_sb_seq_append(rec, field());
            return rec;
        }
        case 2:
        case 3: return field();
        case 4: {
            kmf_sb_node* sb = kmf_sb_new(PB_SB_MEMORY_SELECT);
            kmf_sb_bytes(sb)[PB_MSEL_PHYSICAL] = static_cast<std::uint8_t>(below(4));
            kmf_sb_bytes(sb)[PB_MSEL_MEMORY] = memory();
            return sb;
        }
        case 5: {
            // Type and value are drawn separately, so a sort language may carry a memory id and a
            // default memory a value of 34 to 37. That range includes 35, the language the test
            // loads.
            kmf_sb_node* sb = kmf_sb_new(below(2) ? PB_SB_SORT_LANGUAGE : PB_SB_DEFAULT_MEMORY);
            kmf_sb_bytes(sb)[PB_SB_VALUE] = below(2) ? memory() : static_cast<std::uint8_t>(34 + below(4));
            return sb;
        }
        case 6: {
            kmf_sb_node* sb = kmf_sb_new(PB_SB_FIELD_REF);
            std::uint8_t* b = kmf_sb_bytes(sb);
            b[PB_REF_MEMORY] = memory();
            pb_put16(b + PB_REF_LOCATION, location());
            b[PB_FREF_FIELD_TYPE] = below(2) ? PB_FT_NUMBER : byte();
            b[PB_FREF_FIELD_ID] = static_cast<std::uint8_t>(below(4));
            return sb;
        }
        case 7: {
            kmf_sb_node* sb = kmf_sb_new(PB_SB_POSITION);
            pb_put16(kmf_sb_bytes(sb) + PB_POS_INDEX, static_cast<std::uint16_t>(rng()));
            return sb;
        }
        case 8: return ReservationKey(static_cast<std::uint16_t>(below(3)), byte());
        default: return kmf_sb_new(PB_SB_STATUS);
        }
    }
    kmf_msg_node* request(std::uint8_t tid, std::uint8_t id) {
        kmf_msg_node* n = Node(tid, id);
        // Starts at 2 to keep the transaction and message id given to Node, and skips the count
        // place so that the number of sub-blocks is not a random byte.
        for (unsigned i = 2; i < pb_msg_header_length(id); ++i)
            if (i != pb_msg_count_place(id)) n->header[i] = byte();
        // Runs after the random fill because it overwrites some of those bytes with likelier
        // values; ids without a case keep the fill as it is.
        switch (id) {
        case PB_READ_REQ:
            n->header[PB_READ_HDR_WALK_MODE] = static_cast<std::uint8_t>(below(9));
            n->header[PB_READ_HDR_ORDER_KIND] = static_cast<std::uint8_t>(below(5));
            n->header[PB_READ_HDR_MEMORY] = memory();
            pb_put32(n->header + 8, below(6) == 0 ? 1 : 0);
            pb_put16(n->header + PB_READ_HDR_LOCATION, location());
            break;
        case PB_MEMORY_STATUS_REQ:
        case PB_FIELD_READ_REQ:
        case PB_FIELD_WRITE_REQ:
        case PB_FIELD_ERASE_REQ:
            n->header[PB_HDR_MEMORY] = memory();
            pb_put32(n->header + 4, below(6) == 0 ? 1 : 0);
            // Only headers of at least 12 bytes get a location; the shorter ones sharing this
            // branch are left alone.
            if (pb_msg_header_length(id) >= 12) pb_put16(n->header + PB_HDR_LOCATION, location());
            break;
        case PB_FIELD_INFO_REQ: n->header[PB_HDR_INFO_MEMORY] = memory(); break;
        case PB_PROPERTY_GET_REQ: n->header[PB_HDR_PROPERTY] = below(2) ? 0xFF : byte(); break;
        default: break;
        }
        // A count place of 0 means the message takes no sub-blocks; the others get 0 to 4 of any
        // kind, whether or not the kind suits the request.
        if (pb_msg_count_place(id) != 0)
            for (unsigned k = below(5); k > 0; --k) kmf_sb_append(n, sub_block());
        return n;
    }
};

void Contacts() {
    Prepare();
    pbr::put(PB_MEM_PHONE, 1, u"Anna", {u"111", u"222"});
    pbr::put(PB_MEM_PHONE, 4, u"Bert", {u"333"});
    pbr::put(PB_MEM_SIM, 2, u"Anna", {u"444"});
    pbr::put(PB_MEM_FDN, 1, u"Cleo", {u"12?"});
}

TEST(PbRequestsRobust, EveryRequestOfARandomMixIsAnsweredOnceAndLeavesEveryMemoryFree) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] { pb_collate_load(35); });
                      std::uint32_t blocks_before = 0;
                      // Nothing is reset between rounds, so what one round writes or erases is the
                      // starting state of the next.
                      for (unsigned round = 0; round < 8; ++round) {
                          Gen gen(0x5EED + round);
                          // Taken after the 400 requests of round 0, so blocks allocated on first
                          // use are already in the baseline.
                          if (round == 1) blocks_before = pbt::live_blocks();
                          for (unsigned i = 0; i < 400; ++i) {
                              const std::uint8_t id = kIds[gen.below(sizeof kIds)];
                              // Wraps at 256, so request 300 has transaction 44; the reuse is
                              // harmless because each answer is awaited before the next request
                              // goes out.
                              const auto tid = static_cast<std::uint8_t>(i);
                              kmf_msg_node* rq = gen.request(tid, id);
                              pbt::send(pbt::kClientA, rq);
                              const pbt::Got g = pbt::next_to(pbt::kClientA);
                              // A failed ASSERT returns from this lambda, which ends all remaining
                              // rounds.
                              ASSERT_EQ(g.key, Key(pb_answer_id(id))) << "request " << i << " id " << +id;
                              ASSERT_GE(g.bytes.size(), 2u);
                              EXPECT_EQ(g.bytes[PB_HDR_TRANSACTION], tid);
                              EXPECT_TRUE(Answer(g).ok()) << "the answer parses";
                          }
                          // The wait gives a late second answer time to arrive; draining at once
                          // could miss it.
                          pbt::wait_ticks(20);
                          EXPECT_TRUE(pbt::drain(pbt::kClientA).empty()) << "one answer each";
                          pbt::drain(pbt::kSubscriber);
                          pbt::in_server([] {
                              for (std::uint8_t m : PB_MEMORY_IDS) {
                                  EXPECT_EQ(pbd::memory(m)->base.access, PB_ACCESS_READY) << +m;
                                  EXPECT_EQ(pbd::memory(m)->recovery.operation, PB_RECOVERY_NONE) << +m;
                              }
                          });
                      }
                      // The second round holds no more blocks than the first left (records
                      // it wrote aside).
                      std::uint32_t stored = 0;
                      pbt::in_server([&] {
                          for (std::uint8_t m : PB_MEMORY_IDS) stored += pbr::used(m);
                      });
                      // The allowance is 20 blocks per record held at the end plus 64, so 30
                      // records allow 664. One block lost per request in rounds 1 to 7 would add
                      // 2800 and exceed it for up to 136 records.
                      EXPECT_LE(pbt::live_blocks(), blocks_before + stored * 20 + 64);
                  },
                  Opts(Contacts)),
              0);
}

}  // namespace
}  // namespace pb_requests_robust_test
