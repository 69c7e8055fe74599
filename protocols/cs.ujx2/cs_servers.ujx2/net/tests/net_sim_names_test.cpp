// The SIM server's answers to the name reads: the operator list, a name
// record with its full and short names, the name string; each read only
// within its payload.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net_sim_names.h"
#include "os_mem.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(NetSimNames, OperatorListWithinThePayload) {
    Bytes answer = {0, 0x34, 19, 1, 2, 0, 0, 0};
    const Bytes e1 = {0x42, 0xF4, 0xD0, 0, 0, 0xFF, 0xFF, 2}, e2 = {0x00, 0xF1, 0x10, 0, 0, 0xFF, 0xFF, 1};
    answer.insert(answer.end(), e1.begin(), e1.end());
    answer.insert(answer.end(), e2.begin(), e2.end());
    NET_OPER_LIST_ENTRY list[NET_OPER_LIST_MAX];
    EXPECT_EQ(net_sim_oper_list_parse(answer.data(), answer.size(), list), 2u);
    EXPECT_EQ(list[1].record, 1);
    // A count past the entries given: only the whole ones.
    answer[4] = 60;
    EXPECT_EQ(net_sim_oper_list_parse(answer.data(), answer.size() - 1, list), 1u);
    answer[3] = 36;
    EXPECT_EQ(net_sim_oper_list_parse(answer.data(), answer.size(), list), 0u);
}

TEST(NetSimNames, NameRecordsConvertTheirNames) {
    // Full name "Test" (UCS-2), short name "T" (UCS-2); the sub-blocks' ids
    // and lengths low byte first, as the SIM server writes them.
    Bytes answer = {0, 0x34, 20, 1, 1, 2, 0, 0};
    const Bytes full = {0x85, 0x00, 15, 0x00, 1, 9, 0x90, 0, 'T', 0, 'e', 0, 's', 0, 't'};
    const Bytes brief = {0x86, 0x00, 9, 0x00, 1, 3, 0x90, 0, 'T'};
    answer.insert(answer.end(), full.begin(), full.end());
    answer.insert(answer.end(), brief.begin(), brief.end());
    NET_SIM_NAME_RECORD r = net_sim_name_record_parse(answer.data(), answer.size(), 1, 7);
    EXPECT_EQ(r.record, 1);
    ASSERT_NE(r.full_name, nullptr);
    ASSERT_NE(r.short_name, nullptr);
    EXPECT_EQ(r.full_name[2], NET_NAME_KIND_FULL);
    EXPECT_EQ(r.full_name[5], 4);
    EXPECT_EQ(r.short_name[2], NET_NAME_KIND_SHORT);
    EXPECT_EQ(r.short_name[5], 1);
    os_block_dealloc(r.full_name);
    os_block_dealloc(r.short_name);

    // The second sub-block passes the payload: the first only.
    r = net_sim_name_record_parse(answer.data(), answer.size() - 1, 1, 7);
    EXPECT_NE(r.full_name, nullptr);
    EXPECT_EQ(r.short_name, nullptr);
    os_block_dealloc(r.full_name);
    // An element longer than its sub-block: no name.
    Bytes lying = {0, 0x34, 20, 1, 3, 1, 0, 0, 0x85, 0x00, 9, 0x00, 1, 40, 0x90, 0, 'T'};
    r = net_sim_name_record_parse(lying.data(), lying.size(), 1, 7);
    EXPECT_EQ(r.record, 3);
    EXPECT_EQ(r.full_name, nullptr);
    // Empty: the record named, no names; another status: the one asked for.
    const Bytes empty = {0, 0x34, 20, 36, 4, 0, 0, 0};
    EXPECT_EQ(net_sim_name_record_parse(empty.data(), empty.size(), 1, 7).record, 4);
    const Bytes failed = {0, 0x34, 20, 9, 4, 0, 0, 0};
    EXPECT_EQ(net_sim_name_record_parse(failed.data(), failed.size(), 1, 7).record, 7);
}

TEST(NetSimNames, NameStringToItsTerminatorOrThePayloadsEnd) {
    const Bytes answer = {0, 0x34, 62, 1, 0, 'S', 0, 'I', 0, 'M', 0, 0, 0, 'X'};
    gsm_ucs2 out[16];
    EXPECT_EQ(net_sim_name_string_parse(answer.data(), answer.size(), out, 16), 3u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), u"SIM");
    EXPECT_EQ(net_sim_name_string_parse(answer.data(), 9, out, 16), 2u) << "half a character at the end";
    EXPECT_EQ(net_sim_name_string_parse(answer.data(), answer.size(), out, 3), 2u) << "the room";
    EXPECT_EQ(out[2], 0);
}

}  // namespace
