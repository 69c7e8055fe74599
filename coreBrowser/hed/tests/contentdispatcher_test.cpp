// The content dispatcher on running tasks: content no handler takes at top
// level goes through the content dispatcher server to the application
// subscribed for it, with its type, data, name, charset and status byte;
// the application's verdict reaches the dispatch listener as (1, 1) or
// (1, 147); a dispatcher left to delete itself goes when the answer comes,
// telling no one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cont_disp_test_support.h"
#include "hed_test_support.h"
#include "http_list.h"
#include "net_phone.h"
#include "rz_hed_contentdispatcher.h"
#include "rz_hed_loader.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "zn.h"

namespace contentdispatcher_test {

namespace {

// The phone's object table, where the test puts the content dispatcher
// server's object into the client task once the names are known.
struct ObjectTable {
    std::uint8_t objects[0x140];
    ObjectTable() {
        for (std::uint16_t o = 0; o < sizeof objects; ++o) objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        zn_object_table_use(objects, sizeof objects);
    }
    ~ObjectTable() { zn_object_table_use(nullptr, 0); }
};
ObjectTable* g_objects = nullptr;

struct Listener {
    RZ_Object_Core_t core;
    RZ_Object_Core_t dispatch;  // RZ_HED_IDispatchListener_Class
};
std::vector<std::string> g_heard;

RZ_Status_t DispatchComplete(RZ_Object_t*, RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    g_heard.push_back(std::to_string(errorClass) + "," + std::to_string(errorCode));
    return RZ_STAT_SUCCESS;
}
const RZ_HED_IDispatchListener_Class_t kListenerClass = {
    {{RZ_Class(&RZ_HED_IDispatchListener_Class), RZ_Object_Core_QuerySecondary}, offsetof(Listener, dispatch)},
    DispatchComplete};
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&kListenerClass), nullptr};
const RZ_Object_DynamicClass_t kListener = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kInterfaces}, sizeof(Listener), nullptr,
    nullptr};

struct Content {
    const char* url = "http://h/p.png";
    RZ_Uint16 code = 0x20;
    const char* type = "image/png";  // the response's own text; null none
    const char* body = "\x89PNG....";
    bool header = true;
    bool noBody = false;
    const char* overrideUrl = nullptr;
};

RZ_HED_UrlResponse_t* NewResponse(const Content& c) {
    RZ_Text_Abstract_t* url = ht::NewText(c.url);
    RZ_HED_UrlResponse_t* r = RZ_HED_UrlResponse_New(url);
    RZ_Object_Delete(url);
    RZ_HED_UrlResponse_SetContentType(r, c.code);
    RZ_HED_UrlResponse_SetStatusCode(r, 0x20);
    RZ_HED_UrlResponse_SetCharset(r, 106);
    if (c.type) {
        char* text = static_cast<char*>(RZ_Mem_Malloc(std::strlen(c.type) + 1));
        std::strcpy(text, c.type);
        RZ_HED_UrlResponse_SetContentTypeString(r, text);
    }
    if (c.header) {
        RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(HTTP_List_New(), 0, 0);
        RZ_HED_UrlResponse_SetHeader(r, &header->super);
    }
    if (!c.noBody) {
        const std::size_t n = std::strlen(c.body);
        RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(n));
        std::memcpy(body->data, c.body, n);
        body->length = static_cast<RZ_Uint32>(n);
        RZ_HED_UrlResponse_SetBody(r, body);
    }
    if (c.overrideUrl) {
        const std::u16string wide = bt::U(c.overrideUrl);
        RZ_HED_UrlResponse_SetOverrideUrl(r, RZ_Str_Strdup(bt::P(wide)));
    }
    return r;
}

bool Answered(std::size_t count) {
    return netphone::poll([count] { return g_heard.size() >= count; });
}

TEST(HedContentDispatcher, ContentGoesToTheServerAndItsAnswerToTheListener) {
    ObjectTable objects;
    g_objects = &objects;
    const int rc = netphone::run([] {
        g_objects->objects[cdt::ServerObject()] = g_objects->objects[cdt::kTestSubscriber] = netphone::kClientTask;
        g_heard.clear();
        cdt::StartServer();
        // The application that takes every type.
        auto* application = new cdt::Client(cdt::kTestSubscriber);
        ASSERT_TRUE(application->Subscribe("*/*"));
        auto* listener = static_cast<Listener*>(RZ_Object_New(&kListener));
        RZ_HED_ContentDispatcher_t* dispatcher = RZ_HED_UJXContentDispatcher_New();
        ASSERT_NE(dispatcher, nullptr);
        EXPECT_EQ(RZ_HED_ContentDispatcher_SetDispatchListener(dispatcher, &listener->dispatch), RZ_STAT_SUCCESS);

        // Nothing to send.
        EXPECT_EQ(RZ_HED_ContentDispatcher_Dispatch(dispatcher, nullptr), RZ_STAT_NOT_DISPATCHED);
        struct Refused {
            const char* what;
            Content content;
        };
        Content noHeader, noBody, noType;
        noHeader.header = false;
        noBody.noBody = true;
        noType.code = 253;
        noType.type = nullptr;
        for (const Refused& c : {Refused{"no header", noHeader}, Refused{"no body", noBody}, Refused{"no type", noType}}) {
            RZ_HED_UrlResponse_t* r = NewResponse(c.content);
            EXPECT_EQ(RZ_HED_ContentDispatcher_Dispatch(dispatcher, r), RZ_STAT_NOT_DISPATCHED) << c.what;
            RZ_Object_Delete(r);
        }
        EXPECT_FALSE(RZ_HED_ContentDispatcher_IsDispatching(dispatcher));

        // A top-level picture: the application has the data, the response
        // keeps no header.
        RZ_HED_UrlResponse_t* png = NewResponse(Content{});
        EXPECT_EQ(RZ_HED_ContentDispatcher_Dispatch(dispatcher, png), RZ_STAT_DISPATCHED);
        EXPECT_TRUE(RZ_HED_ContentDispatcher_IsDispatching(dispatcher));
        EXPECT_EQ(RZ_HED_UrlResponse_GetHeader(png), nullptr);
        EXPECT_EQ(RZ_HED_UrlResponse_GetBody(png)->data, nullptr);
        RZ_Object_Delete(png);
        ASSERT_TRUE(Answered(1));
        EXPECT_EQ(g_heard, (std::vector<std::string>{"1,1"}));
        EXPECT_FALSE(RZ_HED_ContentDispatcher_IsDispatching(dispatcher));
        const std::vector<cdt::Request> requests = cdt::RequestsOf(CONT_DISP_DISPATCH_REQ);
        ASSERT_EQ(requests.size(), 1u) << "the refused responses sent nothing";
        EXPECT_EQ(requests[0].transactionId, 1u);
        EXPECT_EQ(requests[0].name, "http://h/p.png");
        ASSERT_EQ(application->Offers().size(), 1u);
        const cdt::Content sent = application->Offers()[0];
        EXPECT_EQ(sent.mimeType, "image/png");
        EXPECT_EQ(sent.binaryType, (std::vector<std::uint8_t>{0x20}));
        EXPECT_EQ(sent.data, "\x89PNG....");
        EXPECT_EQ(sent.name, "http://h/p.png");
        EXPECT_EQ(sent.charset, 106);
        EXPECT_EQ(sent.statusByte, 0x20);
        EXPECT_EQ(sent.headers, "") << "headers are not passed on";

        // An unknown code with a type text of its own goes without binary
        // type, under the override URL's name; the application refuses it.
        Content other;
        other.code = 253;
        other.type = "application/x-thing";
        other.overrideUrl = "http://h/named";
        application->SetVerdict(CONT_DISP_UNSPECIFIED_FAILURE);
        RZ_HED_UrlResponse_t* thing = NewResponse(other);
        EXPECT_EQ(RZ_HED_ContentDispatcher_Dispatch(dispatcher, thing), RZ_STAT_DISPATCHED);
        RZ_Object_Delete(thing);
        ASSERT_TRUE(Answered(2));
        EXPECT_EQ(g_heard.back(), "1,147");
        ASSERT_EQ(application->Offers().size(), 2u);
        EXPECT_TRUE(application->Offers()[1].binaryType.empty());
        EXPECT_EQ(application->Offers()[1].mimeType, "application/x-thing");
        EXPECT_EQ(application->Offers()[1].name, "http://h/named");

        // Nobody takes it: the dispatcher's own answer (no subscriber)
        // counts as a failure too.
        ASSERT_TRUE(application->Unsubscribe("*/*"));
        RZ_HED_UrlResponse_t* unwanted = NewResponse(Content{});
        EXPECT_EQ(RZ_HED_ContentDispatcher_Dispatch(dispatcher, unwanted), RZ_STAT_DISPATCHED);
        RZ_Object_Delete(unwanted);
        ASSERT_TRUE(Answered(3));
        EXPECT_EQ(g_heard.back(), "1,147");
        EXPECT_EQ(application->Offers().size(), 2u);
        ASSERT_TRUE(application->Subscribe("*/*"));

        // Left to delete itself: the answer reaches no listener and the
        // dispatcher (with its twin) goes.
        application->SetVerdict(CONT_DISP_SUCCESS);
        auto* twin = static_cast<RZ_Object_UJXDelegate_OOC_t*>(
            reinterpret_cast<RZ_HED_UJXContentDispatcher_t*>(dispatcher)->delegate.super.oocObject);
        const std::uint16_t number = twin->base.object;
        RZ_HED_UrlResponse_t* last = NewResponse(Content{});
        EXPECT_EQ(RZ_HED_ContentDispatcher_Dispatch(dispatcher, last), RZ_STAT_DISPATCHED);
        RZ_Object_Delete(last);
        RZ_HED_ContentDispatcher_DeleteWhenDone(dispatcher);
        RZ_Object_Delete(listener);
        const zn_address address = zn_address_make(ZN_DEV_OWN, number);
        EXPECT_TRUE(netphone::poll([address] {
            void* o = CM_ComMgr_ObjectByAddress(address);  // a proxy once the twin is gone
            const bool gone = !o || CL_IsProxy(o);
            if (o) ooc_send0(o, CL_RELEASE);
            return gone;
        }));
        EXPECT_EQ(g_heard.size(), 3u);
        EXPECT_EQ(application->Offers().size(), 3u);

        cdt::StopServer();
        delete application;
    });
    EXPECT_EQ(rc, 0);
}

class HedContentDispatcherAlone : public bt::BrowserLeakTest {};

// Outside the phone's tasks (the document layer's own tests) the dispatcher
// has no twin and hands nothing on: the client call refuses, and the
// response keeps its body.
TEST_F(HedContentDispatcherAlone, WithoutTheObjectFrameworkNothingIsDispatched) {
    RZ_HED_ContentDispatcher_t* dispatcher = RZ_HED_UJXContentDispatcher_New();
    ASSERT_NE(dispatcher, nullptr);
    RZ_HED_UrlResponse_t* png = NewResponse(Content{});
    EXPECT_EQ(RZ_HED_ContentDispatcher_Dispatch(dispatcher, png), RZ_STAT_NOT_DISPATCHED);
    EXPECT_FALSE(RZ_HED_ContentDispatcher_IsDispatching(dispatcher));
    ASSERT_NE(RZ_HED_UrlResponse_GetBody(png), nullptr);
    EXPECT_NE(RZ_HED_UrlResponse_GetBody(png)->data, nullptr);
    RZ_Object_Delete(png);
    RZ_Object_Delete(dispatcher);
}

}  // namespace

}  // namespace contentdispatcher_test
