// Local routing through the phone's own object-to-task table: its last
// object still reaches its task, the first object past the table and the
// largest object number have no route.
#include <cstring>

#include "fw_test_support.h"
#include "kmf_msg.h"
#include "zn.h"

namespace route_table_test {

namespace {

using namespace fwt;

// The built-in table ends with objects 0x13A to 0x13E in task 47.
constexpr os_task_id kLastTableTask = 47;
constexpr std::uint16_t kLastObject = 0x13E;
constexpr std::uint8_t kResource = 0x40;

// A message of this device from `from` to `to` (header pointer).
std::uint8_t* Message(std::uint16_t to, std::uint16_t from, std::uint8_t id) {
    std::uint8_t* m = kmf_block_alloc(KMF_HEADER_SIZE + 4, true);
    std::memset(m, 0, KMF_HEADER_SIZE + 4);
    m[1] = static_cast<std::uint8_t>(ZN_DEV_OWN | (to >> 8 & 3));
    m[6] = static_cast<std::uint8_t>(to);
    m[2] = static_cast<std::uint8_t>(ZN_DEV_OWN | (from >> 8 & 3));
    m[7] = static_cast<std::uint8_t>(from);
    m[3] = kResource;
    zn_length_set(m, 6);
    m[8] = 0x11;  // transaction id
    m[9] = id;
    return m;
}

void RouteTask() {
    zn_object_table_use(nullptr, 0);  // the phone's own table
    zn_init();
    const std::uint32_t live = live_blocks();

    EXPECT_EQ(zn_object_task(zn_address_make(ZN_DEV_OWN | 1, kLastObject & 0xFF)), kLastTableTask);
    EXPECT_EQ(zn_object_task(zn_address_make(ZN_DEV_OWN | 1, (kLastObject + 1) & 0xFF)), ZN_TASK_NONE);
    EXPECT_EQ(zn_object_task(zn_address_make(ZN_DEV_OWN | 3, 0xFF)), ZN_TASK_NONE);

    // The table's last object: delivered into its task's queue.
    std::uint8_t* m = Message(kLastObject, kLastObject, 1);
    ASSERT_EQ(zn_send(m), ZN_OK);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(os_msg_receive()), m);
    kmf_block_free(m);

    // One past the table, and the largest object number: no route. The
    // sender keeps its message and gets the unreachable notice.
    for (const std::uint16_t to : {static_cast<std::uint16_t>(kLastObject + 1), std::uint16_t{0x3FF}}) {
        SCOPED_TRACE(to);
        m = Message(to, kLastObject, 2);
        ASSERT_EQ(zn_send(m), ZN_FAIL_NO_ROUTE);
        kmf_block_free(m);
        auto* r = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        EXPECT_EQ(zn_robj(r), kLastObject);
        EXPECT_EQ(zn_resource(r), kResource);
        EXPECT_EQ(r[8], 0x11);
        EXPECT_EQ(r[9], 0xF0);
        EXPECT_EQ(r[10], 0x14);
        EXPECT_EQ(r[11], 2);
        kmf_block_free(r);
    }
    EXPECT_EQ(os_msg_count_read(), 0);

    // Neither end has a route: the notice to the sender is itself
    // unroutable and is dropped rather than answered.
    m = Message(0x3FF, kLastObject + 1, 3);
    ASSERT_EQ(zn_send(m), ZN_FAIL_NO_ROUTE);
    kmf_block_free(m);
    EXPECT_EQ(os_msg_count_read(), 0);
    EXPECT_EQ(live_blocks(), live);
    kt::finish();
}

TEST(LinkRouting, ThePhoneTableEndsAtItsLastObject) {
    kt::Tables t;
    t.task(kLastTableTask, "ROUTE", RouteTask, 10, 8, 4);
    kt::resume_order({kLastTableTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace route_table_test
