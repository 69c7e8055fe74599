// The loader on the UI task of the browser's runtime harness: a finished
// load is posted to the task's own queue and reaches its recipient on a
// later turn of the message loop, never inside the loader client's call;
// a loader that goes while its responses wait frees them unseen and tells
// the script runtime (message 502).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "msg_recorder.h"
#include "hed_test_support.h"
#include "rz_hed_loader.h"
#include "runtime_harness.h"
#include "test_loader_client.h"

namespace loader_runtime_test {

namespace {

struct Recipient {
    RZ_Object_Core_t core;
    RZ_Object_Core_t recipient;
};
std::vector<std::string> g_heard;

RZ_Status_t ProcessLoad(RZ_Object_t*, RZ_Status_t status, RZ_Uint16 id, RZ_HED_UrlResponse_t*,
                        RZ_HED_UrlRequest_t* request, RZ_Word) {
    g_heard.push_back(std::to_string(status) + " " + std::to_string(id) + " " +
                      bt::S(RZ_HED_UrlRequest_GetRawUrl(request)));
    return RZ_STAT_FAILURE;
}
const RZ_HED_ILoadRecipient_Class_t kRecipientClass = {
    {{RZ_Class(&RZ_HED_ILoadRecipient_Class), RZ_Object_Core_QuerySecondary}, offsetof(Recipient, recipient)},
    ProcessLoad};
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&kRecipientClass), nullptr};
const RZ_Object_DynamicClass_t kRecipient = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kInterfaces}, sizeof(Recipient), nullptr,
    nullptr};

RZ_Status_t Start(RZ_HED_Loader_t* loader, Recipient* recipient, const char* url) {
    RZ_Text_Abstract_t* text = ht::NewText(url);
    RZ_Uint16 id = 0;
    const RZ_Status_t status = RZ_HED_Loader_StartLoad(loader, text, RZ_HED_REASON_USER, &recipient->recipient, 0, &id);
    RZ_Object_Delete(text);
    return status;
}

bool LoaderGoneTold() {
    for (const BrowserHandlerCall& call : browser_handler_calls())
        if (call.type == 502) return true;
    return false;
}

TEST(HedLoaderOnTheUiTask, AResponseIsPostedAndDeliveredOnALaterTurn) {
    const int rc = brt::run([] {
        brt::shell_start(nullptr);
        g_heard.clear();
        browser_handler_calls_clear();
        auto* recipient = static_cast<Recipient*>(RZ_Object_New(&kRecipient));
        RZ_HED_Loader_t* loader = RZ_HED_Loader_New();
        ASSERT_NE(loader, nullptr);
        ht::TestLoaderClient* client = ht::UseTestLoaderClient(loader);
        ASSERT_NE(client, nullptr);

        ASSERT_EQ(Start(loader, recipient, "http://h/page"), RZ_STAT_SUCCESS);
        ASSERT_EQ(ht::AnswerClientLoad(client, 1, {}), RZ_STAT_SUCCESS);
        EXPECT_TRUE(g_heard.empty());  // not inside the client's call
        ASSERT_TRUE(brt::pump_until([] { return !g_heard.empty(); }));
        EXPECT_EQ(g_heard, (std::vector<std::string>{"1 1 http://h/page"}));

        // Answered, then the loader goes before the answer is handled.
        ASSERT_EQ(Start(loader, recipient, "http://h/next"), RZ_STAT_SUCCESS);
        ASSERT_EQ(ht::AnswerClientLoad(client, 2, {}), RZ_STAT_SUCCESS);
        RZ_Object_Delete(loader);
        ASSERT_TRUE(brt::pump_until(LoaderGoneTold));
        // A later answer of another loader comes after the orphaned one in
        // the queue: once it is heard, the orphan was freed unheard.
        RZ_HED_Loader_t* other = RZ_HED_Loader_New();
        ht::TestLoaderClient* otherClient = ht::UseTestLoaderClient(other);
        ASSERT_NE(otherClient, nullptr);
        ASSERT_EQ(Start(other, recipient, "http://h/other"), RZ_STAT_SUCCESS);
        ASSERT_EQ(ht::AnswerClientLoad(otherClient, 1, {}), RZ_STAT_SUCCESS);
        ASSERT_TRUE(brt::pump_until([] { return g_heard.size() >= 2; }));
        EXPECT_EQ(g_heard, (std::vector<std::string>{"1 1 http://h/page", "1 1 http://h/other"}));
        RZ_Object_Delete(other);
        RZ_Object_Delete(recipient);
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace

}  // namespace loader_runtime_test
