// Link services answered by ZN_TASK: name-service requests of other objects
// (query in several responses, add, remove) and the reset notice.
#include <cstring>
#include <set>
#include <vector>

#include "hw_kxp.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "mdi_media.h"
#include "ybus_drv.h"
#include "ctsi.h"
#include "simulation.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "zn.h"

namespace link_services_test {

namespace {

using namespace fwt;

void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A name-service request of object 0x21 on this device; `size` is the whole message.
void Request(std::uint8_t id, std::uint8_t tid, std::uint32_t size, std::initializer_list<std::uint8_t> body) {
    std::uint8_t* p = CM_KMFMes_Alloc(size - KMF_HEADER_SIZE);
    std::uint8_t* m = p - KMF_HEADER_SIZE;
    std::memset(p, 0, size - KMF_HEADER_SIZE);
    m[3] = ZN_RES_NAME;
    m[7] = 0x21;
    m[8] = tid;
    m[9] = id;
    std::uint8_t* at = m + 12;
    for (std::uint8_t b : body) *at++ = b;
    EXPECT_EQ(zn_name_service_msg(m), 1);
    kmf_block_free(m);
}
void Query(std::uint8_t tid, std::uint32_t name, std::uint32_t mask) {
    std::uint8_t b[8];
    PutBe32(b, name);
    PutBe32(b + 4, mask);
    Request(1, tid, 20, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]});
}

// The next response in this task's mailbox, checked for its addressing.
std::vector<std::uint8_t> Response(std::uint8_t tid, std::uint8_t id) {
    auto* r = reinterpret_cast<std::uint8_t*>(os_msg_receive());
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[3], ZN_RES_NAME);
    EXPECT_EQ(r[6], 0x21);
    EXPECT_EQ(r[7], 0);
    EXPECT_EQ(r[8], tid);
    EXPECT_EQ(r[9], id);
    std::vector<std::uint8_t> v(r, r + zn_length(r) + 6);
    kmf_block_free(r);
    return v;
}

void NameServiceTask() {
    use_test_routes();
    zn_init();
    const std::uint32_t live = live_blocks();
    for (std::uint32_t n = 0; n < 10; ++n) ASSERT_EQ(zn_name_add(0xC0 + n, 0, 0x100 + n, 0), 0);

    // Everything matches mask 0: reported in responses of up to 10 entries,
    // each counting the matches not yet reported.
    Query(7, 0, 0);
    auto first = Response(7, 2);
    const unsigned total = first[10] << 8 | first[11];
    ASSERT_GT(total, 10u);
    ASSERT_LE(total, 64u);
    std::set<std::uint32_t> names;
    unsigned left = total;
    for (auto r = first;;) {
        EXPECT_EQ(static_cast<unsigned>(r[10] << 8 | r[11]), left);
        const unsigned count = r[12] << 8 | r[13];
        EXPECT_EQ(count, left < 10 ? left : 10u);
        EXPECT_EQ(r.size(), 16u + 8 * count);
        for (unsigned i = 0; i < count; ++i) {
            const std::uint8_t* e = r.data() + 16 + 8 * i;
            names.insert(Be32(e));
            if (Be32(e) == 0xC3) {
                EXPECT_EQ(e[4], 0x01);  // object bits 9..8 in the device byte
                EXPECT_EQ(e[5], 0x03);
            }
        }
        left -= count;
        if (left == 0) break;
        r = Response(7, 2);
    }
    EXPECT_EQ(names.size(), total);
    for (std::uint32_t n = 0xC0; n < 0xCA; ++n) EXPECT_TRUE(names.count(n)) << n;

    // Nothing matches: one response with no entries.
    Query(8, 0xDEADBEEF, 0xFFFFFFFF);
    auto none = Response(8, 2);
    EXPECT_EQ(none[11], 0);
    EXPECT_EQ(none[13], 0);

    // A query too short for its mask is not answered: the next response is
    // that of the add request behind it.
    Request(1, 9, 16, {0, 0, 0, 0xC0});
    for (std::uint32_t n = 0; n < 10; ++n) ASSERT_EQ(zn_name_remove(0xC0 + n), 0);
    Request(5, 10, 20, {0, 0, 0, 0xD1, 0x00, 0x44, 0x00});
    EXPECT_EQ(Response(10, 6)[10], 0);
    EXPECT_EQ(zn_name_query(0xD1), 0x0044);

    // Remove: done, fixed, not found.
    struct {
        std::uint32_t name;
        std::uint8_t result;
    } const kRemoves[] = {{0xD1, 0}, {0x08, 1}, {0xD2, 3}};
    for (const auto& c : kRemoves) {
        std::uint8_t b[4];
        PutBe32(b, c.name);
        Request(7, 11, 16, {b[0], b[1], b[2], b[3]});
        EXPECT_EQ(Response(11, 8)[10], c.result) << c.name;
    }
    EXPECT_EQ(zn_name_query(0xD1), 0);
    EXPECT_EQ(live_blocks(), live);
    kt::finish();
}

TEST(LinkServices, NameServiceRequests) {
    kt::Tables t;
    t.task(kTaskX, "LINK", NameServiceTask, 10, 32, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

std::vector<std::uint8_t> traced;
void TraceReset(std::uint8_t* m) {
    if (m[3] == ZN_RES_RESET) traced.assign(m, m + 10);
}

void ResetTask() {
    zn_init();
    zn_set_trace_hook(TraceReset);
    const std::uint32_t live = live_blocks();
    zn_reset_notify_send(ZN_MEDIA_MDI, 0x01, 1);  // the own device: nothing sent
    EXPECT_TRUE(traced.empty());
    zn_reset_notify_send(ZN_MEDIA_MDI, 0x7C, 0x5A);  // not known yet: refused and freed
    EXPECT_TRUE(traced.empty());
    zn_device_learn(0x7C, ZN_MEDIA_MDI);
    zn_reset_notify_send(ZN_MEDIA_MDI, 0x7C, 0x5A);
    zn_set_trace_hook(nullptr);
    const auto log = fwt::media_queue_log(OS_TASK_ID_MDI_SEND);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0][0], ZN_MEDIA_MDI);
    EXPECT_EQ(log[0][3], ZN_RES_RESET);
    std::vector<std::uint8_t> expect = {ZN_MEDIA_MDI, 0x7C, 0, ZN_RES_RESET, 0, 0, 0, 0x5A, 0, 0};
    zn_length_set(expect.data(), 4);
    EXPECT_EQ(traced, expect);
    EXPECT_EQ(live_blocks(), live);  // the medium took the block
    kt::finish();
}

TEST(LinkServices, ResetNoticeGoesOutOnlyToOtherDevices) {
    kt::Tables t;
    t.task(kTaskX, "LINK", ResetTask, 10);
    fwt::media_queue_add(t, OS_TASK_ID_MDI_SEND, "MDI_SEND_TASK");
    kt::resume_order({OS_TASK_ID_MDI_SEND, kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Device query, announce and a device's send operation ----

std::vector<std::vector<std::uint8_t>> device_msgs;
void TraceDevice(std::uint8_t* m) {
    if (m[3] == ZN_RES_DEVICE) device_msgs.emplace_back(m, m + 6 + zn_length(m));
}

zn_media_send_fn ModuleSend(std::uint8_t media) {
    for (const zn_media_module* mm : zn_media_table) {
        if (mm && mm->media_id == media) return mm->send;
    }
    return nullptr;
}

void DeviceTask() {
    zn_init();
    zn_set_trace_hook(TraceDevice);
    const std::uint32_t live = live_blocks();
    EXPECT_EQ(zn_device_query_send(ZN_MEDIA_YBUS), ZN_OK);
    EXPECT_EQ(zn_device_announce_send(ZN_MEDIA_MDI), ZN_OK);
    EXPECT_EQ(zn_device_query_send(ZN_MEDIA_IRDA), ZN_FAIL_NO_MEDIA);  // no such module: freed
    EXPECT_EQ(zn_device_announce_send(ZN_MEDIA_IRDA), ZN_FAIL_NO_MEDIA);
    zn_set_trace_hook(nullptr);
    EXPECT_EQ(live_blocks(), live);
    // The query went to the YBUS medium's queue, the announcement to MDI.
    const auto queued = ybus_queue_log();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0][0], ZN_MEDIA_YBUS);
    EXPECT_EQ(queued[0][3], ZN_RES_DEVICE);
    const auto log = fwt::media_queue_log(OS_TASK_ID_MDI_SEND);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0][0], ZN_MEDIA_MDI);
    ASSERT_EQ(device_msgs.size(), 2u);
    // Query: to every device, type 1, length 1.
    std::vector<std::uint8_t> query = {ZN_MEDIA_YBUS, ZN_DEV_BROADCAST, 0, ZN_RES_DEVICE, 0, 0, 1};
    zn_length_set(query.data(), 1);
    EXPECT_EQ(device_msgs[0], query);
    // Announce to the peer: {4, 4, 1, 1}, length 4; the peer link carries the
    // peer's byte as sender.
    std::vector<std::uint8_t> announce = {ZN_MEDIA_MDI, 0, ZN_DEV_PEER, ZN_RES_DEVICE, 0, 0, 4, 4, 1, 1};
    zn_length_set(announce.data(), 4);
    EXPECT_EQ(device_msgs[1], announce);

    // A device's send operation is that of the medium it was learned on.
    EXPECT_EQ(zn_device_send_fn(0x10), nullptr);
    zn_device_learn(0x10, ZN_MEDIA_STI);
    ASSERT_NE(ModuleSend(ZN_MEDIA_STI), nullptr);
    EXPECT_EQ(zn_device_send_fn(0x10), ModuleSend(ZN_MEDIA_STI));
    EXPECT_EQ(zn_device_send_fn(0x12), ModuleSend(ZN_MEDIA_STI));  // object bits ignored
    zn_device_learn(0x10, ZN_MEDIA_IRDA);  // moved to a medium without a module
    EXPECT_EQ(zn_device_send_fn(0x10), nullptr);
    zn_device_lost(0x10, ZN_MEDIA_IRDA);
    EXPECT_EQ(zn_device_send_fn(0x10), nullptr);
    kt::finish();
}

TEST(LinkServices, DeviceQueryAnnounceAndSendOperation) {
    kt::Tables t;
    t.task(kTaskX, "LINK", DeviceTask, 10);
    ybus_queue_add(t);
    fwt::media_queue_add(t, OS_TASK_ID_MDI_SEND, "MDI_SEND_TASK");
    kt::resume_order({OS_TASK_ID_YBUS, OS_TASK_ID_MDI_SEND, kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

// ---- Power-off register steps ----

namespace {

TEST(LinkServices, PowerOffRegisterSteps) {
    kavo_simulation_ports_init();
    simulation_block_table_sort();
    simulation_access(ASIC_RESET, nullptr, 0);
    hw_kxp_reset_for_test();
    kavo_kxp_register_set(18, 0x55);
    simulation_reg_write16(CTSISWDCR, 0x11);
    mtc_hw_shutdown_set(0);  // no flag: nothing
    EXPECT_EQ(asic_cell_get(CTSISWDCR), 0x11);
    EXPECT_EQ(kavo_kxp_register(18), 0x55);
    mtc_hw_shutdown_set(1);
    EXPECT_EQ(asic_cell_get(CTSISWDCR), 0x28);
    EXPECT_EQ(kavo_kxp_register(18), 0x55);
    simulation_reg_write16(CTSISWDCR, 0x11);
    // Register 0x12 field 0x3F := 32, over its shadow (0).
    mtc_hw_shutdown_set(2);
    EXPECT_EQ(asic_cell_get(CTSISWDCR), 0x11);
    EXPECT_EQ(kavo_kxp_register(18), 0x20);
    kavo_kxp_register_set(18, 0);
    mtc_hw_shutdown_set(3);
    EXPECT_EQ(asic_cell_get(CTSISWDCR), 0x28);
    EXPECT_EQ(kavo_kxp_register(18), 0x20);
    mtc_hw_control_release();
    EXPECT_EQ(asic_cell_get(CTSISWDCR), 0xFF);
}

}  // namespace

}  // namespace link_services_test
