// The interpreter suites of tasks, navigation, the timer and the rendering
// walk: the recording fixture with the owner registered as one without a
// document tree (no history, processing phases or load cancels).
#pragma once

#include "rz_wml_nav.h"
#include "wml_test_support.h"

namespace wmlt {

inline RZ_HED_DocumentNode_t* NoDocumentNode(RZ_Wml_Interp_t*) { return nullptr; }
inline const RZ_Wml_OwnerServices_t kNoDocumentTree{NoDocumentNode, nullptr};

class WmlAgentTest : public WmlTest {
protected:
    void SetUp() override {
        WmlTest::SetUp();
        RZ_Wml_SetOwnerServices(&kNoDocumentTree);
    }
    void TearDown() override {
        RZ_Wml_SetOwnerServices(nullptr);
        WmlTest::TearDown();
    }
};

}  // namespace wmlt
