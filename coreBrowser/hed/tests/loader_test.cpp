// The loader over a test loader client: transaction ids per page, at most
// 12 loads at the client with the rest queued, scheme routing, the host-file
// rule, cancelling one or all, the page's byte limit, busy and idle reports,
// cookie clearing, and the queue that loaders share.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "hed_test_support.h"
#include "rz_hed_loader.h"
#include "test_loader_client.h"

namespace loader_test {

namespace {

// What a recipient heard: "status id url body-bytes" with "-" for no
// response; and what the listener heard.
struct Recorder {
    // Comes first, so the pointer from RZ_Object_New is also the Recorder's address. The two cores
    // below are interfaces inside the same object, and the loader sees only their addresses.
    RZ_Object_Core_t core;
    RZ_Object_Core_t recipient;  // RZ_HED_ILoadRecipient_Class
    RZ_Object_Core_t listener;   // RZ_HED_ILoaderListener_Class
    // Pointers to the fixture's vectors, not vectors: the object is allocated by size and no C++
    // constructor runs for its members.
    std::vector<std::string>* heard;
    std::vector<int>* states;
    std::vector<RZ_Word>* cookies;
    // Loads the client had when each delivery came.
    std::vector<std::size_t>* clientLoadsAtDelivery;
    // May be null; ProcessLoad then skips the count of loads at the client.
    ht::TestLoaderClient* client;
};

// Leads from an interface core back to its Recorder. The offset must be that of the member the
// address came from: a listener's address with the recipient's offset would give a wrong object.
Recorder* Of(RZ_Object_t* secondary, std::size_t offset) {
    return reinterpret_cast<Recorder*>(reinterpret_cast<std::uint8_t*>(secondary) - offset);
}

RZ_Status_t ProcessLoad(RZ_Object_t* recipient, RZ_Status_t status, RZ_Uint16 id, RZ_HED_UrlResponse_t* response,
                        RZ_HED_UrlRequest_t* request, RZ_Word clientData) {
    Recorder* r = Of(recipient, offsetof(Recorder, recipient));
    std::string line = std::to_string(status) + " " + std::to_string(id) + " " +
                       bt::S(RZ_HED_UrlRequest_GetRawUrl(request)) + " " + std::to_string(clientData);
    // The line has three possible endings: " -" without a response, the byte count with a body,
    // and nothing extra for a response that has no body.
    if (!response) {
        line += " -";
    } else if (RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response)) {
        line += " " + std::to_string(body->length);
    }
    r->heard->push_back(line);
    // Taken during the delivery itself, because a count read after Reply could not show whether
    // the queued load started before or after it.
    if (r->client) r->clientLoadsAtDelivery->push_back(r->client->loads->size());
    return RZ_STAT_FAILURE;  // the loader deletes both
}

RZ_Status_t StateChanged(RZ_Object_t* listener, RZ_HED_Loader_t*, RZ_Uint8 busy) {
    Of(listener, offsetof(Recorder, listener))->states->push_back(busy);
    return RZ_STAT_SUCCESS;
}
RZ_Status_t CookiesCleared(RZ_Object_t* listener, RZ_Word value) {
    Of(listener, offsetof(Recorder, listener))->cookies->push_back(value);
    return RZ_STAT_SUCCESS;
}

// The offset here must name the same member that ProcessLoad subtracts, or the object system and
// the callback would disagree on where the object begins.
const RZ_HED_ILoadRecipient_Class_t kRecipient = {
    {{RZ_Class(&RZ_HED_ILoadRecipient_Class), RZ_Object_Core_QuerySecondary}, offsetof(Recorder, recipient)},
    ProcessLoad};
const RZ_HED_ILoaderListener_Class_t kListener = {
    {{RZ_Class(&RZ_HED_ILoaderListener_Class), RZ_Object_Core_QuerySecondary}, offsetof(Recorder, listener)},
    StateChanged,
    CookiesCleared};
// The list ends with null; an interface left out of it would not belong to the object.
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&kRecipient), RZ_Class(&kListener), nullptr};
const RZ_Object_DynamicClass_t kRecorder = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kInterfaces}, sizeof(Recorder), nullptr,
    nullptr};

// Puts a loader over a client that answers only when Reply is called, so a test decides the order
// of the answers. There is no message loop here: a delivery has reached the recorder by the time
// Reply returns, and heard can be compared at once.
class HedLoader : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        loader = RZ_HED_Loader_New();
        ASSERT_NE(loader, nullptr);
        client = ht::UseTestLoaderClient(loader);
        ASSERT_NE(client, nullptr);
        recorder = static_cast<Recorder*>(RZ_Object_New(&kRecorder));
        ASSERT_NE(recorder, nullptr);
        recorder->heard = &heard;
        recorder->states = &states;
        recorder->cookies = &cookies;
        recorder->clientLoadsAtDelivery = &clientLoadsAtDelivery;
        recorder->client = client;
        // Set last, because StateChanged writes through the pointers filled in just above.
        RZ_HED_Loader_SetLoaderListener(loader, &recorder->listener);
    }
    void TearDown() override {
        // The loader goes first, since it still holds the addresses of the recorder's recipient
        // and listener.
        RZ_Object_Delete(loader);
        RZ_Object_Delete(recorder);
        // The queue is shared by the loaders and must be gone once the last of them is, so a test
        // that creates a second loader has to delete it.
        EXPECT_EQ(RZ_HED_Loader_LoadQueue, nullptr);
        bt::BrowserLeakTest::TearDown();
    }

    // Starts a GET; the status, with the id in `id`.
    RZ_Status_t Start(const std::string& url, RZ_Uint8 reason, RZ_Uint16* id = nullptr, RZ_Word data = 0,
                      RZ_HED_Loader_t* at = nullptr) {
        RZ_Text_Abstract_t* text = ht::NewText(url);
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, reason, 0);
        RZ_Object_Delete(text);
        RZ_Uint16 got = 0;
        const RZ_Status_t status =
            RZ_HED_Loader_StartRequest(at ? at : loader, request, &recorder->recipient, data, &got);
        // A started request belongs to the loader. A refused one stays with the caller and has to
        // be deleted here.
        if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(request);
        if (id) *id = got;
        return status;
    }
    // Answers the client's load with a body of `bytes` bytes.
    RZ_Status_t Reply(RZ_Uint32 clientId, std::size_t bytes = 4, RZ_Status_t status = RZ_STAT_SUCCESS,
                      ht::TestLoaderClient* to = nullptr) {
        ht::LoaderAnswer answer;
        answer.body.assign(bytes, 'x');
        answer.loadStatus = status;
        answer.contentType = 2;
        answer.contentTypeText = "text/html";
        // clientId is the client's own running number, not the transaction id. The two part as
        // soon as a new page restarts the ids: the second top-level load has client id 2 but
        // transaction id 1.
        return ht::AnswerClientLoad(to ? to : client, clientId, answer);
    }

    RZ_HED_Loader_t* loader = nullptr;
    ht::TestLoaderClient* client = nullptr;
    Recorder* recorder = nullptr;
    std::vector<std::string> heard;
    std::vector<int> states;
    std::vector<RZ_Word> cookies;
    std::vector<std::size_t> clientLoadsAtDelivery;
};

// Loads 1 to 12 go to the client and number 13 waits. Answering any running one must free its
// place and start the waiting load before the recipient hears of the answer.
TEST_F(HedLoader, TwelveLoadsRunTheThirteenthWaitsAndStartsBeforeAnAnswerIsDelivered) {
    RZ_Uint16 id = 0;
    ASSERT_EQ(Start("http://h/page", RZ_HED_REASON_USER, &id), RZ_STAT_SUCCESS);
    EXPECT_EQ(id, 1);
    for (int i = 2; i <= 13; ++i) {
        ASSERT_EQ(Start("http://h/i" + std::to_string(i), RZ_HED_REASON_EMBEDDED, &id), RZ_STAT_SUCCESS);
        EXPECT_EQ(id, i);
    }
    EXPECT_EQ(states, (std::vector<int>{1}));  // busy once
    ASSERT_EQ(client->loads->size(), 12u);
    // The list holds waiting loads as well, so it has 13 entries while the client has 12.
    const std::vector<ht::LoaderLoad> loads = ht::Running(loader);
    ASSERT_EQ(loads.size(), 13u);
    EXPECT_EQ(loads[11].state, RZ_HED_LOADQ_RUNNING);
    EXPECT_EQ(loads[12].state, RZ_STAT_LOAD_QUEUED);
    EXPECT_EQ(loads[12].transactionId, 13);

    ASSERT_EQ(Reply(5), RZ_STAT_SUCCESS);
    // Reads as status 1, transaction id 5, the URL, client data 0 and 4 body bytes.
    ASSERT_EQ(heard, (std::vector<std::string>{"1 5 http://h/i5 0 4"}));
    // The 13th was at the client before the answer reached the recipient.
    ASSERT_EQ(client->loads->size(), 13u);
    EXPECT_EQ(client->loads->back().url, "http://h/i13");
    EXPECT_EQ(clientLoadsAtDelivery, (std::vector<std::size_t>{13}));
    // The answered fifth load left the list, so the former index 12 is now 11 and is running.
    EXPECT_EQ(ht::Running(loader)[11].state, RZ_HED_LOADQ_RUNNING);

    for (RZ_Uint32 c = 1; c <= 13; ++c)
        if (c != 5) Reply(c);
    EXPECT_EQ(heard.size(), 13u);
    // Idle is told once, after the thirteenth answer, and not in the gaps between answers.
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    EXPECT_EQ(RZ_HED_Loader_GetRequestCount(loader), 0);
}

// User, navigation and reload requests each get id 1, even while earlier loads are still open.
// Embedded requests count on from there: five after the page get 2 to 6.
TEST_F(HedLoader, EveryTopLevelRequestRestartsTheIdsAtOne) {
    RZ_Uint16 id = 0;
    ASSERT_EQ(Start("http://h/a", RZ_HED_REASON_USER, &id), RZ_STAT_SUCCESS);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(Start("http://h/b", RZ_HED_REASON_NAVIGATION, &id), RZ_STAT_SUCCESS);
    EXPECT_EQ(id, 1);
    for (int i = 0; i < 5; ++i) Start("http://h/e", RZ_HED_REASON_EMBEDDED, &id);
    EXPECT_EQ(id, 6);
    ASSERT_EQ(Start("http://h/c", RZ_HED_REASON_RELOAD, &id), RZ_STAT_SUCCESS);
    EXPECT_EQ(id, 1);
    RZ_HED_Loader_CancelAll(loader);
    // Cancelled loads stay until the client answers, so all are answered here before the loader is
    // taken down.
    for (RZ_Uint32 c = 1; c <= client->nextId; ++c) Reply(c);
}

// Each refusal has its own status, and a refused URL must leave no trace: no load at the client,
// no entry counted and no busy report.
TEST_F(HedLoader, SchemesAreRoutedOrRefused) {
    struct Case {
        const char* url;
        RZ_Status_t status;
    };
    const Case cases[] = {
        // Handed on: off the UI task no message editor takes the record.
        {"mailto:a@b.c", RZ_STAT_NOT_DISPATCHED},
        {"mailto:a?b?c", RZ_STAT_FAILURE},
        {"wtai://wp/mc;123", RZ_STAT_LOAD_CANCELLED},
        // https goes to the loader client as http does.
        {"https://h/p", RZ_STAT_SUCCESS},
        {"ftp://h/p", RZ_STAT_UNSUPPORTED_SCHEME},
        {"tel:123", RZ_STAT_UNSUPPORTED_SCHEME},
        {"x-unknown:thing", RZ_STAT_UNSUPPORTED_SCHEME},
        {"no scheme at all", RZ_STAT_BAD_URL},
        {"http://h/\u00e9\u4e2d", RZ_STAT_SUCCESS},  // characters above 0x7F are no fault
    };
    for (const Case& c : cases) EXPECT_EQ(Start(c.url, RZ_HED_REASON_USER), c.status) << c.url;
    // Of the cases only the https URL and the last http URL get this far.
    ASSERT_EQ(client->loads->size(), 2u);
    EXPECT_EQ((*client->loads)[0].url, "https://h/p");
    Reply(1);
    Reply(2);
    EXPECT_EQ(RZ_HED_Loader_GetRequestCount(loader), 0);
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    // Through StartLoad every refusal is 11.
    RZ_Text_Abstract_t* url = ht::NewText("mailto:a@b.c");
    RZ_Uint16 id = 0;
    // The same mailto: URL gave RZ_STAT_NOT_DISPATCHED through StartRequest; StartLoad does not
    // pass the reason of a refusal on.
    EXPECT_EQ(RZ_HED_Loader_StartLoad(loader, url, RZ_HED_REASON_EMBEDDED, &recorder->recipient, 0, &id),
              RZ_STAT_UNEXPECTED_ERROR);
    RZ_Object_Delete(url);
}

TEST_F(HedLoader, HostFilesOnlyForTheUserTheHistoryOrAFilePage) {
    struct Step {
        const char* url;
        RZ_Uint8 reason;
        RZ_Status_t started;
        RZ_Status_t answer;  // 0: not answered
    };
    // The order of the steps matters, because a step is judged by the page that the steps before
    // it loaded. Embedded, plain and navigation requests for a file are refused without a loaded
    // file page, while back and forward pass even from a network page.
    const Step steps[] = {
        {"file:///tmp/a.html", RZ_HED_REASON_EMBEDDED, RZ_STAT_UNSUPPORTED_SCHEME, 0},  // no page yet
        {"file:///tmp/a.html", RZ_HED_REASON_PLAIN, RZ_STAT_UNSUPPORTED_SCHEME, 0},
        {"http://h/page", RZ_HED_REASON_USER, RZ_STAT_SUCCESS, RZ_STAT_SUCCESS},  // a network page
        {"file:///tmp/i.png", RZ_HED_REASON_EMBEDDED, RZ_STAT_UNSUPPORTED_SCHEME, 0},
        {"file:///tmp/b.html", RZ_HED_REASON_NAVIGATION, RZ_STAT_UNSUPPORTED_SCHEME, 0},
        {"file:///tmp/b.html", RZ_HED_REASON_BACK, RZ_STAT_SUCCESS, 404 | RZ_HED_LOAD_FAILED_BIT},
        {"file:///tmp/i.png", RZ_HED_REASON_EMBEDDED, RZ_STAT_UNSUPPORTED_SCHEME, 0},  // a failed file page
        {"file:///tmp/a.html", RZ_HED_REASON_USER, RZ_STAT_SUCCESS, RZ_STAT_SUCCESS},  // a file page
        {"file:///tmp/i.png", RZ_HED_REASON_EMBEDDED, RZ_STAT_SUCCESS, RZ_STAT_SUCCESS},
        {"file:///tmp/b.html", RZ_HED_REASON_NAVIGATION, RZ_STAT_SUCCESS, RZ_STAT_SUCCESS},
        {"http://h/page", RZ_HED_REASON_NAVIGATION, RZ_STAT_SUCCESS, RZ_STAT_SUCCESS},  // network again
        {"file:///tmp/i.png", RZ_HED_REASON_EMBEDDED, RZ_STAT_UNSUPPORTED_SCHEME, 0},
        {"file:///tmp/c.html", RZ_HED_REASON_FORWARD, RZ_STAT_SUCCESS, RZ_STAT_SUCCESS},
        {"file:///tmp/c.html", RZ_HED_REASON_RELOAD, RZ_STAT_SUCCESS, RZ_STAT_SUCCESS},
    };
    for (const Step& s : steps) {
        const std::size_t before = client->loads->size();
        ASSERT_EQ(Start(s.url, s.reason), s.started) << s.url << " reason " << int(s.reason);
        EXPECT_EQ(client->loads->size(), before + (s.started == RZ_STAT_SUCCESS ? 1 : 0)) << s.url;
        // Refused steps have 0 here, since there is no load to answer. For the others the newest
        // load at the client is the one just started.
        if (s.answer) Reply(client->loads->back().clientId, 4, s.answer);
    }
    EXPECT_EQ(RZ_HED_Loader_GetRequestCount(loader), 0);
}

TEST_F(HedLoader, CancelAllDeliversTheQueuedAtOnceAndTheRunningWhenAnswered) {
    std::vector<RZ_Uint16> ids(13);
    Start("http://h/page", RZ_HED_REASON_USER, &ids[0], 100);
    // Index i holds transaction id i + 1 and client data 100 + i, so i13 has id 13 and data 112.
    for (int i = 1; i < 13; ++i) Start("http://h/i" + std::to_string(i + 1), RZ_HED_REASON_EMBEDDED, &ids[i], 100 + i);
    // Ten of the running ones cancelled singly: two run on, one waits.
    for (int i = 1; i <= 10; ++i) {
        RZ_Word data = 0;
        ASSERT_EQ(RZ_HED_Loader_CancelRequest(loader, ids[i], &data), RZ_STAT_SUCCESS);
        // The client data is handed back to the caller, as a load cancelled singly is never
        // delivered to its recipient.
        EXPECT_EQ(data, static_cast<RZ_Word>(100 + i));
    }
    EXPECT_EQ(client->cancels, 0u);  // a single cancel sends nothing
    // The id was cancelled in the loop and no longer names a load, so a second cancel is an error
    // and not a silent success.
    EXPECT_EQ(RZ_HED_Loader_CancelRequest(loader, ids[3], nullptr), RZ_STAT_BAD_INPUT_PARAM);
    // Left are id 1 and id 12, both running, and id 13, still waiting. The ten cancelled ones no
    // longer count, although the client has yet to answer them.
    ASSERT_EQ(ht::Running(loader).size(), 3u);

    // The waiting load has no answer to wait for, so it is delivered inside this call, without a
    // response. For the two running ones the client is sent a cancel.
    EXPECT_EQ(RZ_HED_Loader_CancelAll(loader), RZ_STAT_SUCCESS);
    EXPECT_EQ(heard, (std::vector<std::string>{"39 13 http://h/i13 112 -"}));
    EXPECT_EQ(client->cancels, 2u);
    EXPECT_EQ(client->loads->size(), 12u);  // the queued one never started

    // The client answers with success, yet ids 1 and 12 are heard with 39: the cancel overrides
    // the answer's status, while the response is still handed over. The ten cancelled singly are
    // dropped.
    for (RZ_Uint32 c = 1; c <= 12; ++c) Reply(c);
    EXPECT_EQ(heard, (std::vector<std::string>{"39 13 http://h/i13 112 -", "39 1 http://h/page 100 4",
                                               "39 12 http://h/i12 111 4"}));
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
}

TEST_F(HedLoader, CancellingOneLoadLeavesTheOthersLoading) {
    RZ_Uint16 a = 0, b = 0, c = 0;
    Start("http://h/page", RZ_HED_REASON_USER, &a);
    Start("http://h/one.png", RZ_HED_REASON_EMBEDDED, &b);
    Start("http://h/two.png", RZ_HED_REASON_EMBEDDED, &c);
    ASSERT_EQ(RZ_HED_Loader_CancelRequest(loader, b, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(client->cancels, 0u);
    Reply(1);
    Reply(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"1 1 http://h/page 0 4", "1 3 http://h/two.png 0 4"}));
    // Idle is told although the client still owes the answer for the cancelled load; that answer
    // must not cause a second report.
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    Reply(2);  // dropped unseen
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
}

// A load cancelled alone waits in the queue for its answer; once a new
// top-level request has started the ids at 1 again, its id names the new
// load, for a cancel of one and for a cancel of all.
TEST_F(HedLoader, AnIdGivenAgainAfterANewTopLevelRequestNamesTheNewLoad) {
    RZ_Uint16 old = 0, fresh = 0;
    Start("http://h/old", RZ_HED_REASON_USER, &old);
    ASSERT_EQ(RZ_HED_Loader_CancelRequest(loader, old, nullptr), RZ_STAT_SUCCESS);
    Start("http://h/new", RZ_HED_REASON_USER, &fresh);
    ASSERT_EQ(fresh, old);
    // The old cancelled load is still queued under the same id. The search has to pass over it, or
    // the new load would go on running.
    ASSERT_EQ(RZ_HED_Loader_CancelRequest(loader, fresh, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_Loader_GetRequestCount(loader), 0);
    Reply(1);
    Reply(2);
    EXPECT_TRUE(heard.empty());

    // The ids start at 1 again, but the client's numbers go on: these two loads are 3 and 4.
    Start("http://h/old2", RZ_HED_REASON_USER, &old);
    ASSERT_EQ(RZ_HED_Loader_CancelRequest(loader, old, nullptr), RZ_STAT_SUCCESS);
    Start("http://h/new2", RZ_HED_REASON_USER, &fresh);
    ASSERT_EQ(RZ_HED_Loader_CancelAll(loader), RZ_STAT_SUCCESS);
    // One cancel, for new2 alone; old2 was cancelled before and is not reported or cancelled
    // again.
    EXPECT_EQ(client->cancels, 1u);
    Reply(3);
    Reply(4, 4, RZ_STAT_LOAD_CANCELLED);
    EXPECT_EQ(heard, (std::vector<std::string>{"39 1 http://h/new2 0 4"}));
    EXPECT_EQ(RZ_HED_Loader_GetRequestCount(loader), 0);
}

TEST_F(HedLoader, ACancelThatEmptiesTheListIsIdleWhenItsAnswerComes) {
    RZ_Uint16 a = 0;
    Start("http://h/page", RZ_HED_REASON_USER, &a);
    ASSERT_EQ(RZ_HED_Loader_CancelRequest(loader, a, nullptr), RZ_STAT_SUCCESS);
    // Cancelling the only load does not report idle by itself. The report follows when the
    // client's answer removes the entry.
    EXPECT_EQ(states, (std::vector<int>{1}));
    Reply(1);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
}

TEST_F(HedLoader, AQueuedLoadCancelledNeverReachesTheClient) {
    std::vector<RZ_Uint16> ids(13);
    Start("http://h/page", RZ_HED_REASON_USER, &ids[0]);
    for (int i = 1; i < 13; ++i) Start("http://h/i", RZ_HED_REASON_EMBEDDED, &ids[i]);
    // The thirteenth load is still waiting, so it can leave the queue at once. The place freed by
    // the first answer then finds nothing to start.
    ASSERT_EQ(RZ_HED_Loader_CancelRequest(loader, ids[12], nullptr), RZ_STAT_SUCCESS);
    for (RZ_Uint32 c = 1; c <= 12; ++c) Reply(c);
    EXPECT_EQ(client->loads->size(), 12u);
    EXPECT_EQ(heard.size(), 12u);
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
}

// The bytes of a page and its embedded loads are added up: 30000 + 2000 = 32000 passes, and 34000
// exceeds 32200.
TEST_F(HedLoader, APageOfMoreThan32200BytesGetsTen) {
    Start("http://h/page", RZ_HED_REASON_USER);
    Reply(1, 30000);
    Start("http://h/one.png", RZ_HED_REASON_EMBEDDED);
    Start("http://h/two.png", RZ_HED_REASON_EMBEDDED);
    Reply(2, 2000);  // 32000
    Reply(3, 2000);  // 34000
    // The limit does not stop a load from starting. It is applied when the answer comes, so even
    // this single byte gets status 10, still with its body.
    Start("http://h/three.png", RZ_HED_REASON_EMBEDDED);
    Reply(4, 1);
    // A new page starts counting afresh.
    Start("http://h/next", RZ_HED_REASON_NAVIGATION);
    Reply(5, 200);
    EXPECT_EQ(heard, (std::vector<std::string>{"1 1 http://h/page 0 30000", "1 2 http://h/one.png 0 2000",
                                               "10 3 http://h/two.png 0 2000", "10 4 http://h/three.png 0 1",
                                               "1 1 http://h/next 0 200"}));
}

TEST_F(HedLoader, ClearingCookiesClearsTheCacheThenTellsTheListener) {
    EXPECT_EQ(RZ_HED_Loader_ClearCookies(loader, 77), RZ_STAT_SUCCESS);
    EXPECT_EQ(client->cookieClears, 1u);
    EXPECT_EQ(client->cacheClears, 1u);
    // The value passed in comes back to the listener unchanged, so a caller can recognise its own
    // request.
    EXPECT_EQ(cookies, (std::vector<RZ_Word>{77}));
}

// The queue is one vector for both loaders, so starting waiting loads and cleaning up must go by
// the entry's owner and not by its position.
TEST_F(HedLoader, LoadersShareTheQueueButStartAndFreeOnlyTheirOwn) {
    RZ_HED_Loader_t* other = RZ_HED_Loader_New();
    ASSERT_NE(other, nullptr);
    ht::TestLoaderClient* otherClient = ht::UseTestLoaderClient(other);
    ASSERT_NE(otherClient, nullptr);
    for (int i = 0; i < 13; ++i) {
        // The first load of each loader is the page, the other twelve are embedded, so each has
        // twelve at its client and one waiting.
        Start("http://h/a", i ? RZ_HED_REASON_EMBEDDED : RZ_HED_REASON_USER);
        Start("http://h/b", i ? RZ_HED_REASON_EMBEDDED : RZ_HED_REASON_USER, nullptr, 0, other);
    }
    ASSERT_NE(RZ_HED_Loader_LoadQueue, nullptr);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue), 26);
    // An answer of the other loader starts its own queued load, not this one's.
    Reply(1, 4, RZ_STAT_SUCCESS, otherClient);
    // The other loader's waiting load starts, which makes 13 there, while this loader's waiting
    // load stays where it is at 12.
    EXPECT_EQ(otherClient->loads->size(), 13u);
    EXPECT_EQ(client->loads->size(), 12u);
    // The other loader goes: its entries go, this loader's stay and run on.
    RZ_Object_Delete(other);
    ASSERT_NE(RZ_HED_Loader_LoadQueue, nullptr);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue), 13);
    Reply(1);
    EXPECT_EQ(client->loads->size(), 13u);
    EXPECT_EQ(heard.back(), "1 1 http://h/a 0 4");
    for (RZ_Uint32 c = 2; c <= 13; ++c) Reply(c);
    // An empty queue still exists while a loader does; TearDown checks that it goes with the last
    // one.
    EXPECT_EQ(RZ_ADT_Vector_GetSize(RZ_HED_Loader_LoadQueue), 0);
}

}  // namespace

}  // namespace loader_test
