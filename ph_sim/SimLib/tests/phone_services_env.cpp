// The phone's services for the runtime's tests, registered before the first
// test as the phone's entry registers them at start-up, over the phone OS's
// memory as the kernel's start sets it up (the browser heap is served from
// it).
#include <gtest/gtest.h>

#include "kavo_phone_main.h"
#include "os_mem.h"

namespace {

class PhoneServicesEnv : public ::testing::Environment {
public:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        kavo_phone_services_register();
    }
};

const ::testing::Environment* const g_phoneServices =
    ::testing::AddGlobalTestEnvironment(new PhoneServicesEnv);

}  // namespace
