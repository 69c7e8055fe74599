// The framework delegate on the running UI task: a browser object with a
// delegate among its interfaces gets a registered twin in the object
// framework; a message to the twin reaches the delegate's handleMessage and
// is freed afterwards; the twin goes with the object.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "rz_browser_application.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "rz_ujxdelegate_ujx.h"
#include "runtime_harness.h"
#include "zn.h"

namespace {

struct Host {
    RZ_Object_Core_t core;
    RZ_Object_UJXDelegate_t delegate;
    int id;
};

struct Handled {
    Host* host;
    std::uint8_t* payload;
    bool messageLive;  // the block the payload is part of
    std::uint8_t lastByte;
};
std::vector<Handled> g_handled;
constexpr std::uint32_t kPayloadBytes = 8;

void Handle(RZ_Object_UJXDelegate_t* delegate, std::uint8_t* payload, void*, std::uint16_t) {
    auto* host = reinterpret_cast<Host*>(reinterpret_cast<std::uint8_t*>(delegate) - offsetof(Host, delegate));
    g_handled.push_back({host, payload, os_block_known(payload - KMF_HEADER_SIZE), payload[kPayloadBytes - 1]});
}

const RZ_Object_UJXDelegate_Class_t kHostDelegate = {
    {{{RZ_Class(&RZ_Object_UJXDelegate_Class), RZ_Object_Core_QuerySecondary}, offsetof(Host, delegate)},
     nullptr,
     RZ_Object_UJXDelegate_Construct,
     RZ_Object_UJXDelegate_Destruct},
    &RZ_Object_UJXDelegate_OOC,
    Handle};
const RZ_Object_Class_t* const kHostInterfaces[] = {RZ_Class(&kHostDelegate), nullptr};
const RZ_Object_DynamicClass_t kHost = {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary},
                                         kHostInterfaces},
                                        sizeof(Host),
                                        nullptr,
                                        nullptr};

// Sends a message whose last payload byte is `mark` to the framework object;
// gives the payload.
std::uint8_t* SendTo(std::uint16_t object, std::uint8_t mark) {
    std::uint8_t* m = CM_KMFMes_Alloc(kPayloadBytes);
    m[kPayloadBytes - 1] = mark;
    void* sender = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, RZ_BROWSER_APPLICATION_OBJECT));
    EXPECT_EQ(CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, object), sender, 0, m), 0);
    if (sender) ooc_send0(sender, CL_RELEASE);
    return m;
}

TEST(FrameworkDelegate, AMessageToTheTwinReachesHandleMessageAndIsFreedAfter) {
    const int rc = brt::run([] {
        auto* a = static_cast<Host*>(RZ_Object_New(&kHost));
        auto* b = static_cast<Host*>(RZ_Object_New(&kHost));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        auto* twinA = static_cast<RZ_Object_UJXDelegate_OOC_t*>(a->delegate.oocObject);
        auto* twinB = static_cast<RZ_Object_UJXDelegate_OOC_t*>(b->delegate.oocObject);
        ASSERT_NE(twinA, nullptr);
        ASSERT_NE(twinB, nullptr);
        EXPECT_EQ(twinA->omInstance, &a->delegate);
        // Each twin is registered under a number of its own.
        const std::uint16_t numberA = twinA->base.object, numberB = twinB->base.object;
        EXPECT_NE(numberA, numberB);
        EXPECT_EQ(CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, numberA)), twinA);
        ooc_send0(twinA, CL_RELEASE);

        std::uint8_t* first = SendTo(numberB, 0xB1);
        std::uint8_t* second = SendTo(numberA, 0xA1);
        ASSERT_TRUE(brt::pump_until([] { return g_handled.size() == 2; }));
        const Handled expected[] = {{b, first, true, 0xB1}, {a, second, true, 0xA1}};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(g_handled[i].host, expected[i].host) << i;
            EXPECT_EQ(g_handled[i].payload, expected[i].payload) << i;
            EXPECT_TRUE(g_handled[i].messageLive) << i;
            EXPECT_EQ(g_handled[i].lastByte, expected[i].lastByte) << i;
            EXPECT_FALSE(os_block_known(expected[i].payload - KMF_HEADER_SIZE)) << i;  // freed after the call
        }

        // The twin goes with its object: its number gives no registered
        // object, only a proxy.
        RZ_Object_Delete(a);
        void* gone = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, numberA));
        ASSERT_NE(gone, nullptr);
        EXPECT_NE(static_cast<ConnLayer*>(gone)->cls, &RZ_Object_UJXDelegate_OOC);
        ooc_send0(gone, CL_RELEASE);
        RZ_Object_Delete(b);
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
