// Phone memory (blocks and both heaps) for every test program that links this file.
#include <gtest/gtest.h>

#include "os_mem.h"

namespace {
class MemoryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new MemoryEnvironment);
}  // namespace
