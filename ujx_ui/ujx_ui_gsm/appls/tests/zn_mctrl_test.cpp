// The media control requests on a booted kernel: ZN_TASK's link layer with
// its media control service, the YBUS medium's queue task (it answers
// activations with 0 as an idle medium does and keeps what else reaches
// it), and the test task in the place of the task that hosts the
// requester's object: MONITOR_TASK for object 0x09, JAVA_TASK for object
// 0x13A, whose bits 9..8 travel in header byte 2.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "fw_test_support.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "link_task_support.h"
#include "zn.h"
#include "zn_mctrl.h"

namespace {

using lt::Bytes;

// The requester of the running scenario (set in the child before boot).
ConnLayer g_requester{};

std::uint8_t ObjectHigh() { return static_cast<std::uint8_t>(g_requester.object >> 8); }
std::uint8_t ObjectLow() { return static_cast<std::uint8_t>(g_requester.object); }

// The answer of the media control service as the requester's task gets it:
// addressed to the requester from device 0, object 0, resource 0xD7.
void ExpectAnswer(const Bytes& r, const Bytes& payload) {
    ASSERT_GE(r.size(), 8u);
    EXPECT_EQ(r[1], ObjectHigh()) << "receiver device byte: the requester's object bits 9..8";
    EXPECT_EQ(r[2], 0) << "from the own device's media control";
    EXPECT_EQ(r[3], ZN_MEDIA_CONTROL);
    EXPECT_EQ(r[6], ObjectLow());
    EXPECT_EQ(r[7], 0);
    EXPECT_EQ(Bytes(r.begin() + 8, r.end()), payload);
}

Bytes LastOnYbus() {
    const std::vector<Bytes> log = fwt::ybus_queue_log();
    return log.empty() ? Bytes{} : log.back();
}

void Scenario() {
    zn_init();
    const std::uint32_t live = fwt::live_blocks();
    void* const me = &g_requester;

    // The header of a new message: receiver device as given, the object's
    // bits 9..8 beside the own device, length size - 6, payload cleared.
    struct HeaderCase {
        std::uint32_t size;
        std::uint16_t object;
        std::uint8_t device;
        Bytes expected;  // empty: no message
    } const headers[] = {
        {12, 0x0009, 0, {0, 0, 0, 0xD7, 6, 0, 0, 0x09, 0, 0, 0, 0}},
        {12, 0x00FF, 0, {0, 0, 0, 0xD7, 6, 0, 0, 0xFF, 0, 0, 0, 0}},
        {12, 0x0100, 0, {0, 0, 1, 0xD7, 6, 0, 0, 0x00, 0, 0, 0, 0}},
        {10, 0x013A, 0x10, {0, 0x10, 1, 0xD7, 4, 0, 0, 0x3A, 0, 0}},
        {8, 0x03FF, 0, {0, 0, 3, 0xD7, 2, 0, 0, 0xFF}},
        {7, 0x0009, 0, {}},
    };
    for (const HeaderCase& c : headers) {
        std::uint8_t* h = zn_mctrl_msg_new(c.size, c.object, c.device);
        if (c.expected.empty()) {
            EXPECT_EQ(h, nullptr) << c.size;
            continue;
        }
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Bytes(h, h + c.size), c.expected) << "object " << c.object;
        kmf_block_free(h);
    }

    // Requests the service answers itself: YBUS is there and active, IrDA
    // (0x14) is not there.
    ASSERT_EQ(zn_mctrl_activate(me, 0x31, ZN_MEDIA_YBUS, ZN_DEV_OWN), ZN_OK);
    ExpectAnswer(lt::Receive(), {0x31, ZNS_MEDIA_ACTIVATE_RESP, ZN_MEDIA_YBUS, ZN_MCTRL_OK});
    ASSERT_EQ(zn_mctrl_activate(me, 0x32, ZN_MEDIA_IRDA, ZN_DEV_OWN), ZN_OK);
    ExpectAnswer(lt::Receive(), {0x32, ZNS_MEDIA_ACTIVATE_RESP, ZN_MEDIA_IRDA, 2});
    ASSERT_EQ(zn_mctrl_deactivate(me, 0x33, ZN_MEDIA_IRDA, ZN_DEV_OWN), ZN_OK);
    ExpectAnswer(lt::Receive(), {0x33, ZNS_MEDIA_DEACTIVATE_RESP, ZN_MEDIA_IRDA, 1});
    // Forced: the device travels in the payload, the header names device 0
    // (the service's answer block has one byte to spare).
    ASSERT_EQ(zn_mctrl_force_activate(me, 0x34, ZN_MEDIA_YBUS, ZN_DEV_OWN), ZN_OK);
    ExpectAnswer(lt::Receive(), {0x34, ZNS_MEDIA_FORCE_ACTIVATE_RESP, ZN_MEDIA_YBUS, ZN_DEV_OWN, ZN_MCTRL_OK, 0});

    // Requests the service hands to the medium, as they reach it.
    ASSERT_EQ(zn_mctrl_request7(me, 0x35, ZN_MEDIA_YBUS, ZN_DEV_OWN), ZN_OK);
    EXPECT_EQ(LastOnYbus(), (Bytes{ZN_MEDIA_CONTROL_BYTE, 0, ObjectHigh(), 0xD7, 6, 0, 0, ObjectLow(), 0x35, 7,
                                   ZN_MEDIA_YBUS, 0}));
    struct MediaCase {
        std::uint8_t (*send)(void*, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t*);
        std::uint8_t id;
    } const specific[] = {{zn_mctrl_send9, 9}, {zn_mctrl_send24, 24}, {zn_mctrl_send26, 26}, {zn_mctrl_send28, 28}};
    for (const MediaCase& c : specific) {
        std::uint8_t* p = CM_KMFMes_Alloc(5);
        std::memset(p, 0xEE, 5);
        p[3] = 0xA1;
        p[4] = c.id;
        ASSERT_EQ(c.send(me, c.id + 0x40, ZN_MEDIA_YBUS, ZN_DEV_OWN, p), ZN_OK);
        EXPECT_EQ(LastOnYbus(), (Bytes{ZN_MEDIA_CONTROL_BYTE, 0, ObjectHigh(), 0xD7, 7, 0, 0, ObjectLow(),
                                       static_cast<std::uint8_t>(c.id + 0x40), c.id, ZN_MEDIA_YBUS, 0xA1, c.id}))
            << "request " << int(c.id);
    }

    // Failures: the link layer's result, the message freed. A medium that
    // is not there; a message with no room for the request's first bytes.
    EXPECT_EQ(zn_mctrl_request7(me, 0x36, ZN_MEDIA_IRDA, ZN_DEV_OWN), ZN_FAIL_NO_MEDIA);
    EXPECT_EQ(zn_mctrl_send9(me, 0x37, ZN_MEDIA_YBUS, ZN_DEV_OWN, CM_KMFMes_Alloc(2)), ZN_FAIL_REFUSED);
    EXPECT_EQ(zn_mctrl_send9(me, 0x38, ZN_MEDIA_YBUS, ZN_DEV_OWN, nullptr), ZN_FAIL_NO_MEMORY);
    EXPECT_EQ(fwt::live_blocks(), live) << "a message was left behind";
    kt::finish();
}

struct Where {
    std::uint16_t object;
    os_task_id task;
    const char* name;
};

class MediaControlRequests : public ::testing::TestWithParam<Where> {};

TEST_P(MediaControlRequests, AnsweredByTheLinkLayersMediaControl) {
    const Where w = GetParam();
    g_requester = ConnLayer{&ConnLayer_Class, w.object, 0, COMMMGR_NOT_REGISTERED_INDEX};
    kt::Tables t;
    lt::PhoneTables(t, w.task == lt::kMonitorTask ? Scenario : lt::RecorderTask);
    if (w.task != lt::kMonitorTask) {
        t.task(w.task, w.name, Scenario, 55, 32, 5);
        kt::resume_order({OS_TASK_ID_YBUS, lt::kZnTask, lt::kMonitorTask, w.task});
    }
    EXPECT_EQ(kt::run_phone(t, lt::kLimitMs), 0);
}

INSTANTIATE_TEST_SUITE_P(Objects, MediaControlRequests,
                         ::testing::Values(Where{0x0009, lt::kMonitorTask, "MONITOR_TASK"},
                                           Where{0x013A, lt::kJavaTask, "JAVA_TASK"}),
                         [](const ::testing::TestParamInfo<Where>& i) {
                             return "Object" + std::to_string(i.param.object);
                         });

}  // namespace
