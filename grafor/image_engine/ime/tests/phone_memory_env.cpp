// Every test program of the image engine starts the phone memory its
// parameter lists come from.
#include <gtest/gtest.h>

#include "engine_run.h"

namespace {
class PhoneMemory : public ::testing::Environment {
    void SetUp() override { engine_run::phone_memory_start(); }
};
const ::testing::Environment* const kPhoneMemory = ::testing::AddGlobalTestEnvironment(new PhoneMemory);
}  // namespace
