// The OBEX server's message handler in the started phone OS.
#include <gtest/gtest.h>

#include "obex_harness.h"
#include "obex_server.h"
#include "zn.h"

namespace {

// The harness itself: the server started, work run in OBEX_TASK, the
// peer's end-point name registered with the name service.
void HarnessBody() {
    obh::start();
    EXPECT_EQ(obh::obex_read<os_task_id>([] { return os_running_task_get(); }), obh::kObexTask);
    EXPECT_TRUE(obh::peer_name_add(obh::peer_name(2)));
    EXPECT_TRUE(obh::peer_name_remove(obh::peer_name(2)));
    obh::timer_post(85);
    obh::settle();
}

TEST(ObexHarness, StartsTheServerAndRunsWorkInItsTask) { EXPECT_EQ(obh::run(HarnessBody), 0); }

}  // namespace
