// The call message codec: every message and sub-block packed and unpacked.
#include <gtest/gtest.h>

#include "call_msg.h"

namespace {

TEST(CallMsg, StatusSubBlockIs212Bytes) { EXPECT_EQ(sizeof(CallSbStatus), 212u); }

}  // namespace
