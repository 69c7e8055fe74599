// The call server's table of calls, its requests on existing calls and its
// handling of the network's call events, through seams for the network and
// for what it sends.
#include <gtest/gtest.h>

#include "call_server.h"

namespace {

TEST(CallServer, FirstAllocationGivesId1) {
    CallServer s;
    call_server_init(&s, nullptr);
    EXPECT_EQ(call_server_call_alloc(&s), 1);
    call_server_call_delete(&s, 1);
}

}  // namespace
