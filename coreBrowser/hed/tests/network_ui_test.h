// A test of browser code on the UI task of the browser's runtime harness
// with the phone's network beside it: one browser known to the host, a fake
// host bridge that records what the phone tells the host, the WAP settings
// server (a packet-bearer set without proxy) in the UI task beside the
// browser, every other object in its own task, and a data folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "wap_conn_script.h"
#include "host_bridge_fake.h"
#include "page_client.h"
#include "pmm_test_folder.h"
#include "rz_hed_documentroot.h"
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
        settings_ = wap_conn_script_packet_set();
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

// A document listener that writes down what the root tells it, in order:
// "NewDocument", "LoadComplete(class, code)", "LoadingStateChanged(0|1)" and
// "ReportError(class, code)" (whose callback it calls at once).
namespace netphone {

inline std::vector<std::string>& DocumentEvents() {
    static std::vector<std::string> events;
    return events;
}

inline bool DocumentEventSeen(const std::string& event) {
    const std::vector<std::string>& events = DocumentEvents();
    return std::find(events.begin(), events.end(), event) != events.end();
}

namespace listener_detail {
inline std::string Pair(const char* what, unsigned a, unsigned long b) {
    return std::string(what) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")";
}
inline RZ_Status_t NewDocument(RZ_Object_t*, RZ_HED_DocumentRoot_t*) {
    DocumentEvents().push_back("NewDocument");
    return RZ_STAT_SUCCESS;
}
inline RZ_Status_t LoadComplete(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    DocumentEvents().push_back(Pair("LoadComplete", errorClass, errorCode));
    return RZ_STAT_SUCCESS;
}
inline RZ_Status_t DocumentChanged(RZ_Object_t*, RZ_HED_DocumentRoot_t*) { return RZ_STAT_SUCCESS; }
inline RZ_Status_t LoadingStateChanged(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint8 loading) {
    DocumentEvents().push_back("LoadingStateChanged(" + std::to_string(loading) + ")");
    return RZ_STAT_SUCCESS;
}
inline RZ_Status_t ReportError(RZ_Object_t*, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass, RZ_Uint32 errorCode,
                               RZ_HED_ErrorCallback_f callback) {
    DocumentEvents().push_back(Pair("ReportError", errorClass, errorCode));
    return callback ? callback(root, errorClass, errorCode) : RZ_STAT_SUCCESS;
}
inline RZ_Status_t ShowFragment(RZ_Object_t*, RZ_LMgr_Box_t*, RZ_Text_Abstract_t*) { return RZ_STAT_SUCCESS; }
inline RZ_Status_t Notify(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Int32) { return RZ_STAT_SUCCESS; }
inline RZ_Status_t CookiesCleared(RZ_Object_t*, RZ_Word) { return RZ_STAT_SUCCESS; }
inline const RZ_HED_IDocumentListener_Class_t kClass = {
    {{RZ_Class(&RZ_HED_IDocumentListener_Class), RZ_Object_Core_QuerySecondary}, 0},
    NewDocument, LoadComplete, DocumentChanged, LoadingStateChanged, ReportError, ShowFragment, Notify,
    CookiesCleared};
inline RZ_Object_t object = {RZ_Class(&kClass)};
}  // namespace listener_detail

inline RZ_Object_t* RecordingDocumentListener() { return &listener_detail::object; }

}  // namespace netphone
