// The configured memories and the SIM, caller-group and reference memories.
#include <gtest/gtest.h>

#include "pb_calllog.h"
#include "pb_lmem.h"

namespace pb_lmem_test_cases {
namespace {

TEST(LmemConfig, TheLogicalTableInIndexOrder) {
    pb_lmem_config_reset();
    const std::uint8_t ids[] = {5, 1, 2, 3, 14, 9, 16, 6, 7, 19, 12, 23};
    const PbMemTableEntry* e = PbMemoryTablesConfig.logical;
    for (std::uint8_t id : ids) {
        ASSERT_NE(e->memory, nullptr);
        EXPECT_EQ(e->id, id);
        EXPECT_EQ(e->memory->id, id);
        EXPECT_EQ(pb_lmem_memory(id), e->memory);
        ++e;
    }
    EXPECT_EQ(e->memory, nullptr);
}

}  // namespace
}  // namespace pb_lmem_test_cases
