// A test of browser code on the UI task of the browser's runtime harness
// with the phone's network beside it: one browser known to the host, a fake
// host bridge that records what the phone tells the host, the WAP settings
// server (a packet-bearer set without proxy) in the UI task beside the
// browser, every other object in its own task, and a data folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "SimBrowserManager.h"
#include "WapConnServer.h"
#include "host_bridge_fake.h"
#include "page_client.h"
#include "pmm_test_folder.h"
#include "runtime_harness.h"
#include "zn.h"

class BrowserNetworkTest : public ::testing::Test {
public:
    // The running test's host bridge (null between tests).
    static FakeHostBridge* Bridge() { return bridge_now_; }

protected:
    void SetUp() override {
        SimBrowserManagerGet()->ResetForTest();
        SimBrowserManagerGet()->AddBrowser(0);
        bridge_ = std::make_unique<FakeHostBridge>();
        bridge_now_ = bridge_.get();
        for (std::uint16_t o = 0; o < sizeof objects_; ++o)
            objects_[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        objects_[netphone::kWapConnObject] = brt::kUiTask;
        zn_object_table_use(objects_, sizeof objects_);
        settings_ = netphone::PacketSetWithoutProxy();
    }
    void TearDown() override {
        zn_object_table_use(nullptr, 0);
        bridge_now_ = nullptr;
        bridge_.reset();
        SimBrowserManagerGet()->ResetForTest();
    }
    // Runs the scenario on the UI task with the network.
    int Run(void (*scenario)()) {
        brt::Options options;
        options.network = true;
        options.settings = &settings_;
        return brt::run(scenario, options);
    }

    PmmTestFolder folder_;
    std::unique_ptr<FakeHostBridge> bridge_;
    std::uint8_t objects_[0x140];

private:
    static inline FakeHostBridge* bridge_now_ = nullptr;
    static inline WapConnScript settings_;
};
