// The phone's block sets and heaps for the loader's allocator, set up once
// for every test of the HTTP loader's base.
#include <gtest/gtest.h>

#include "os_mem.h"

namespace {

class PhoneMemory : public ::testing::Environment {
public:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
};

[[maybe_unused]] const ::testing::Environment* const g_memory =
    ::testing::AddGlobalTestEnvironment(new PhoneMemory);

}  // namespace
