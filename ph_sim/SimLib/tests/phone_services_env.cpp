// The phone's services for the runtime's tests, registered before the first
// test as the phone's entry registers them at start-up.
#include <gtest/gtest.h>

#include "kavo_phone_main.h"

namespace {

class PhoneServicesEnv : public ::testing::Environment {
public:
    void SetUp() override { kavo_phone_services_register(); }
};

const ::testing::Environment* const g_phoneServices =
    ::testing::AddGlobalTestEnvironment(new PhoneServicesEnv);

}  // namespace
