// A loader client of the tests: it records every load the loader starts at
// it (and every cancel and clearing), runs nothing, and answers a load when
// the test says so, through the loader's response callback as the phone's
// client does. Loads started through a loader are named by the loader's
// transaction ids.
#pragma once

#include <string>
#include <vector>

#include "rz_hed_contentdispatcher.h"
#include "rz_hed_loader.h"

namespace ht {

struct TestLoad {
    RZ_Uint32 clientId;  // the client's transaction id, 1, 2, 3, ...
    std::string url;     // UTF-8
    RZ_Uint8 reason;
    RZ_Uint8 method;
    RZ_Uint32 cacheMode;
    bool answered;
};

struct TestLoaderClient {
    RZ_HED_LoaderClient_t super;
    std::vector<TestLoad>* loads;  // in start order
    RZ_Uint32 nextId;
    RZ_Uint32 cancels;             // Cancel and CancelAll calls
    RZ_Uint32 cacheClears, cookieClears;
    RZ_Status_t refuse;            // not 1: every load is refused with it
};
extern const RZ_HED_LoaderClient_Class_t kTestLoaderClientClass;

// A new client (kind 1); null when out of memory.
TestLoaderClient* NewTestLoaderClient();
// A new client given to the loader in place of its own.
TestLoaderClient* UseTestLoaderClient(RZ_HED_Loader_t* loader);
TestLoaderClient* TestClientOf(RZ_HED_Loader_t* loader);

struct LoaderAnswer {
    RZ_Status_t loadStatus = RZ_STAT_SUCCESS;
    RZ_Uint32 statusCode = 0x20;  // WSP status byte
    std::string body;             // bytes; no body record when `noBody`
    bool noBody = false;
    RZ_Uint16 contentType = 61;   // text/css
    std::string contentTypeText = "text/css";
    bool noResponse = false;
    std::string url;              // the response URL; the request's when empty
};

// A response made of the answer.
RZ_HED_UrlResponse_t* NewResponse(const std::string& url, const LoaderAnswer& answer);
// Answers the client's load of that id through the response callback; 1,
// or 20 when the client has no unanswered load of the id.
RZ_Status_t AnswerClientLoad(TestLoaderClient* client, RZ_Uint32 clientId, const LoaderAnswer& answer);

// The loads of this loader not yet delivered or cancelled (running and
// queued), in start order, by the loader's transaction id.
struct LoaderLoad {
    RZ_Uint16 transactionId;
    std::string url;  // UTF-8
    RZ_Uint8 reason;
    RZ_Uint32 state;  // running 1, queued 206
};
std::vector<LoaderLoad> Running(RZ_HED_Loader_t* loader);
// Answers the running load of the loader's id through the loader's test
// client, outside a task (delivered at once): the recipient's result, 20
// when the id is not running.
RZ_Status_t Answer(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, const LoaderAnswer& answer);

// Every load started at the loader's test client, in start order.
std::vector<TestLoad> Started(RZ_HED_Loader_t* loader);
// The request of a load not delivered or cancelled (still the loader's);
// null when there is none.
RZ_HED_UrlRequest_t* RequestOf(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId);
// Forgets every load of the loader: their requests are deleted except those
// kept elsewhere; nothing is delivered or reported, the client's loads stay
// unanswered.
void DropAll(RZ_HED_Loader_t* loader, const std::vector<RZ_HED_UrlRequest_t*>& kept);
// Every later start at the loader's test client fails with the status (1:
// they start again).
void FailStarts(RZ_HED_Loader_t* loader, RZ_Status_t status);

// A content dispatcher of the tests: it records the URL of every response
// it is given and answers with the test's status (147 at first; 205 keeps
// it dispatching until CompleteDispatch).
struct TestDispatcher {
    RZ_HED_ContentDispatcher_t super;
    RZ_Object_t* listener;
    RZ_Uint8 dispatching;
    RZ_Uint8 deleteWhenDone;
    RZ_Status_t result;
    std::vector<std::string>* dispatched;  // UTF-8, in order
};
extern const RZ_HED_ContentDispatcher_Class_t kTestDispatcherClass;
TestDispatcher* NewTestDispatcher();
// Replaces the dispatcher in `slot` (the one before is deleted) with a new
// test dispatcher that reports to `listener`.
TestDispatcher* UseTestDispatcher(RZ_HED_ContentDispatcher_t** slot, RZ_Object_t* listener);
// Ends the running dispatch: the listener hears (error class, error code),
// or, when it was left to delete itself, the dispatcher goes unheard.
void CompleteDispatch(TestDispatcher* dispatcher, RZ_Uint16 errorClass, RZ_Uint32 errorCode);

}  // namespace ht
