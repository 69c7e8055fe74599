// The caller-group names' read against the phonebook server itself (its
// request handlers over the tests' record-keeping memories): the request
// the profiles application builds is taken as a read of one group, a
// named group's answer gives its name, a group without a record an
// answer without one.
#include "pb_request_test_support.h"

#include "upf_app.h"

namespace upf_phonebook_test {
namespace {

using namespace pbq;

// The application's request for `group`, sent from client A; the
// phonebook's answer.
pbt::Got Read(std::uint8_t group) {
    std::uint8_t* m = upf_group_read_request(group);
    EXPECT_NE(m, nullptr);
    if (!m) return {};
    const pbt::Bytes bytes(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    pbt::send(pbt::kClientA, bytes);
    return pbt::next_key(pbt::kClientA, Key(PB_READ_RESP));
}

std::u16string NameOf(const pbt::Got& g) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(g.bytes.size()));
    std::memcpy(m, g.bytes.data(), g.bytes.size());
    std::uint16_t name[UPF_GROUP_NAME_UNITS];
    const std::size_t n = upf_group_name_decode(m, static_cast<std::uint32_t>(g.bytes.size()), name, UPF_GROUP_NAME_UNITS);
    CM_KMFMes_Free(m);
    return std::u16string(name, name + n);
}

TEST(UpfPhonebook, GroupReadsAreAnsweredWithTheGroupsNames) {
    EXPECT_EQ(pbt::run(
                  [] {
                      WaitStarted();
                      pbt::in_server([] {
                          pbr::put(PB_MEM_CALLER_GROUPS, 1, u"Home");
                          pbr::put(PB_MEM_CALLER_GROUPS, 5, u"Work");
                      });
                      struct Case {
                          std::uint8_t group;
                          std::u16string name;
                      };
                      for (const Case& c : {Case{1, u"Home"}, Case{2, u""}, Case{4, u""}, Case{5, u"Work"}}) {
                          const pbt::Got g = Read(c.group);
                          ASSERT_NE(g.key, 0) << "no answer for group " << +c.group;
                          EXPECT_EQ(NameOf(g), c.name) << +c.group;
                          const Answer a(g);
                          ASSERT_TRUE(a.ok());
                          if (c.name.empty()) {
                              // A group without a record: the status answer
                              // of a free location, no record sub-block.
                              EXPECT_EQ(a.find(PB_SB_RECORD), nullptr) << +c.group;
                              EXPECT_EQ(g.status(), PB_STATUS_LOCATION_FREE) << +c.group;
                          } else {
                              ASSERT_NE(a.find(PB_SB_RECORD), nullptr);
                              EXPECT_EQ(kmf_sb_bytes(a.find(PB_SB_RECORD))[PB_REC_MEMORY], PB_MEM_CALLER_GROUPS);
                              EXPECT_EQ(pb_get16(kmf_sb_bytes(a.find(PB_SB_RECORD)) + PB_REC_LOCATION), c.group);
                          }
                      }
                  },
                  Opts()),
              0);
}

}  // namespace
}  // namespace upf_phonebook_test
