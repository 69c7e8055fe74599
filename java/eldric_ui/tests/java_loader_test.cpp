// The Java content loader on a running UI task: an owner (the test's caller
// object) or none (the connection natives' hooks counted), its HTTP loader
// delegate's answers given to it as the delegate gives them, the SSL server
// a recorder of the test's. The reads of status, status text, headers and
// body; the owner's events; the revocation of the secure sessions after an
// "https:" request, without whose answer the loader does not go; the
// consent query of the natives' requests; the fuzz seeds of the readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ssl_srv.h"
#include "ssl_srv_msgs.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "http_delegate.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "java_loader_deleg.h"
#include "java_loader_fuzz.h"
#include "java_query.h"
#include "object_recorder.h"
#include "os.h"
#include "seed_replay.h"
#include "wap_conn_server.h"

namespace java_loader_test {

namespace {

using namespace dialog_test;
namespace rec = object_recorder;

constexpr int kSsl = 0, kWapConn = 1;
constexpr std::uint16_t kSslObject = 0x36, kWapConnObject = 0x3C;

int g_wakes = 0, g_errors = 0, g_gone = 0;
void CountWake() { ++g_wakes; }
void CountError() { ++g_errors; }
void CountGone() { ++g_gone; }

void* g_loader = nullptr;

// The SSL server and the WAP connection settings server: recorders routed
// to the UI task (the HTTP loader delegate's settings request waits there
// unanswered).
void Servers() {
    InUi([] {
        if (!CM_ComMgr_Record(rec::Object(kSsl))) {
            const auto here = static_cast<std::uint8_t>(os_running_task_get());
            std::uint8_t* routes = rec::Routes();
            routes[kSslObject] = here;
            routes[kWapConnObject] = here;
            rec::UseRoutes();
            rec::Register(kSsl, kSslObject, SSL_RESOURCE);
            rec::Register(kWapConn, kWapConnObject, WAP_CONN_RESOURCE);
        }
        rec::Clear();
        java_loader_java_hooks_set({CountWake, CountError, CountGone});
        g_wakes = g_errors = g_gone = 0;
    });
    ClearResults();
}

void Make(void* owner) {
    InUi([owner] {
        g_loader = java_loader_delegate_Create(owner);
        ASSERT_NE(g_loader, nullptr);
        EXPECT_EQ(java_loader_delegate_Create(owner), nullptr) << "one loader at a time";
        EXPECT_EQ(ooc_send1(g_loader, JAVA_LOADER_INIT, 0), 1u);
    });
}

OocWord Send(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    OocWord r = 0;
    InUi([&] { r = ooc_send(g_loader, id, a1, a2, a3); });
    return r;
}

ucs2_char* Url(const char* text) {
    const std::size_t n = std::strlen(text);
    auto* u = static_cast<ucs2_char*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    for (std::size_t i = 0; i < n; ++i) u[i] = static_cast<unsigned char>(text[i]);
    u[n] = 0;
    return u;
}

std::u16string Wide(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"<none>"; }

HTTP_Buffer* Line(const std::string& text) {
    void* copy = HTTP_Mem_Alloc(static_cast<std::uint32_t>(text.size() ? text.size() : 1));
    std::memcpy(copy, text.data(), text.size());
    return HTTP_Buffer_New(copy, static_cast<std::uint32_t>(text.size()), 1);
}

// A response record as the HTTP loader delegate hands it over.
HTTP_Delegate_Response* Response(std::uint32_t status, const char* reason, const std::vector<std::string>& headers,
                                 const std::string& body, const char* url = "http://h/final") {
    auto* r = static_cast<HTTP_Delegate_Response*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_Response)));
    *r = HTTP_Delegate_Response{};
    r->httpStatus = status;
    r->finalUrl = url ? HTTP_Str_Dup(url) : nullptr;
    r->reason = reason ? HTTP_Str_Dup(reason) : nullptr;
    r->headers = HTTP_List_New();
    for (const std::string& h : headers) HTTP_Headers_Add(r->headers, Line(h));
    if (!body.empty()) {
        r->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(body.size())));
        std::memcpy(r->body, body.data(), body.size());
        r->bodyLength = static_cast<std::uint32_t>(body.size());
    }
    return r;
}

void Answer(HTTP_Delegate_Response* r, std::uint32_t result) {
    Send(PM_HTTPDELEGATE_LOAD_RESP, ooc_ptr(r), 0, result);
}

// The loader's close answered by its HTTP delegate.
void CloseAndShutDown() {
    Send(JAVA_LOADER_CLOSE);
    Send(PM_HTTPDELEGATE_SHUTDOWN_RESP);
}

struct Header {
    OocWord given;
    std::string name, value;
};
Header ReadHeader(std::uint16_t event, std::uint32_t n = 255) {
    std::vector<char> name(n + 1, '?'), value(n + 1, '?');
    name[n] = value[n] = 0;
    Header h;
    h.given = Send(event, ooc_ptr(name.data()), ooc_ptr(value.data()), n);
    h.name = name.data();
    h.value = value.data();
    return h;
}

// The HTTP loader delegate of the loader and the request it holds.
const HTTP_Delegate_LoadRecord* HeldRequest() {
    const HTTP_Delegate_LoadRecord* r = nullptr;
    InUi([&] {
        auto* d = static_cast<HTTPLoaderDelegate*>(DialogOfClass(&HTTPLoaderDelegate_Class));
        if (!d || !d->loads) return;
        HTTP_ListNode* n = HTTP_List_Head(d->loads);
        if (n) r = &static_cast<HTTP_Delegate_Load*>(n->item)->request;
    });
    return r;
}

std::vector<std::string> HeaderLines(HTTP_List* list) {
    std::vector<std::string> out;
    for (HTTP_ListNode* n = list ? HTTP_List_Head(list) : nullptr; n; n = n->next) {
        const auto* b = static_cast<const HTTP_Buffer*>(n->item);
        out.emplace_back(reinterpret_cast<const char*>(b->data), b->length);
    }
    return out;
}

// ---- The natives' reads ----

void NativesRead() {
    Servers();
    Make(nullptr);
    // Nothing before a response.
    EXPECT_EQ(Send(JAVA_LOADER_GET_STATUS), 0u);
    EXPECT_EQ(Send(JAVA_LOADER_GET_STATUS_TEXT), 0u);
    EXPECT_EQ(ReadHeader(JAVA_LOADER_FIRST_HEADER).given, 0u);
    EXPECT_EQ(ReadHeader(JAVA_LOADER_NEXT_HEADER).given, 0u);

    // Status 299 without a status text of its own; items of a header value
    // joined, a quoted string kept whole.
    Answer(Response(299, nullptr, {"X-A: a, b", "Q: \"x, y\", z", "Plain: v"}, "hi"), JAVA_LOADER_RESULT_COMPLETE);
    EXPECT_EQ(g_wakes, 1);
    EXPECT_EQ(g_errors, 0);
    EXPECT_EQ(Send(JAVA_LOADER_GET_STATUS), 299u);
    EXPECT_STREQ(ooc_as<const char>(Send(JAVA_LOADER_GET_STATUS_TEXT)), "Unknown Response");
    Header h = ReadHeader(JAVA_LOADER_FIRST_HEADER);
    EXPECT_EQ(h.given, 1u);
    EXPECT_EQ(h.name, "X-A");
    EXPECT_EQ(h.value, "ab");
    h = ReadHeader(JAVA_LOADER_NEXT_HEADER);
    EXPECT_EQ(h.name + "|" + h.value, "Q|\"x, y\"z");
    h = ReadHeader(JAVA_LOADER_NEXT_HEADER);
    EXPECT_EQ(h.name + "|" + h.value, "Plain|v");
    EXPECT_EQ(ReadHeader(JAVA_LOADER_NEXT_HEADER).given, 0u) << "the end of the headers";
    EXPECT_EQ(ReadHeader(JAVA_LOADER_NEXT_HEADER).given, 0u);
    // Read to their end, the headers are gone: the first read gives empty texts.
    h = ReadHeader(JAVA_LOADER_FIRST_HEADER);
    EXPECT_EQ(h.given, 1u);
    EXPECT_EQ(h.name + "|" + h.value, "|");

    std::uint8_t* body = nullptr;
    std::uint32_t length = 0;
    Send(JAVA_LOADER_TAKE_BODY, ooc_ptr(&body), ooc_ptr(&length));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(body), length), "hi");
    HTTP_Mem_Free(&body);
    Send(JAVA_LOADER_TAKE_BODY, ooc_ptr(&body), ooc_ptr(&length));
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(length, 0u);

    // A text of its own is read as it stands; an empty one gives the phrase.
    Answer(Response(200, "Fine Here", {}, ""), JAVA_LOADER_RESULT_COMPLETE);
    EXPECT_STREQ(ooc_as<const char>(Send(JAVA_LOADER_GET_STATUS_TEXT)), "Fine Here");
    h = ReadHeader(JAVA_LOADER_FIRST_HEADER);
    EXPECT_EQ(h.given, 1u) << "a response without headers";
    EXPECT_EQ(h.name, "");
    EXPECT_EQ(ReadHeader(JAVA_LOADER_NEXT_HEADER).given, 0u);
    Answer(Response(404, "", {}, ""), JAVA_LOADER_RESULT_COMPLETE);
    EXPECT_STREQ(ooc_as<const char>(Send(JAVA_LOADER_GET_STATUS_TEXT)), "Not Found");

    // A failed load: the connection-error flag and the wake-up.
    Answer(nullptr, 5);
    EXPECT_EQ(g_errors, 1);
    EXPECT_EQ(g_wakes, 4);

    CloseAndShutDown();
    EXPECT_FALSE(java_loader_delegate_exists());
    EXPECT_EQ(g_gone, 1);
}

// ---- The owner's events ----

struct OwnerEvent {
    std::uint16_t id = 0;
    OocWord a1 = 0, a2 = 0;
    std::u16string url;
    std::string body;
    std::uint32_t status = 0, zero = 0xFFFF;
};
std::vector<OwnerEvent> g_owner;

void RecordOwner() {
    g_owner.clear();
    OnResult([](const Result& r) {
        OwnerEvent e;
        e.id = r.event;
        e.a1 = r.a1;
        e.a2 = r.a2;
        if (r.event == FILE_LOADER_RESP) {
            auto* resp = ooc_as<JavaLoaderResponse>(r.a2);
            e.zero = resp->zero;
            e.url = Wide(resp->url);
            e.body.assign(reinterpret_cast<const char*>(resp->body), resp->bodyLength);
            e.status = resp->httpStatus;
            java_loader_response_free(resp);
        } else if (r.event == FILE_LOADER_HTTP_ERROR) {
            e.url = Wide(ooc_as<const ucs2_char>(r.a1));
        }
        g_owner.push_back(e);
    });
}

void OwnerEvents() {
    Servers();
    RecordOwner();
    Make(Caller());
    // Each set method adds the Java types; the body grows by each write.
    Send(JAVA_LOADER_SET_METHOD, ooc_ptr("POST"));
    Send(JAVA_LOADER_SET_METHOD, ooc_ptr("GET"));
    Send(JAVA_LOADER_ADD_HEADER, ooc_ptr("X-T"), ooc_ptr("1"));
    Send(JAVA_LOADER_WRITE, ooc_ptr("abc"), 3);
    Send(JAVA_LOADER_WRITE, ooc_ptr("zzz"), 0);
    Send(JAVA_LOADER_WRITE, ooc_ptr("defg"), 4);
    EXPECT_EQ(Send(JAVA_LOADER_OPEN, ooc_ptr(Url("http://h/a b#part"))), 1u);
    EXPECT_EQ(java_loader_consent_query(), nullptr) << "an owner's request never asks";
    const HTTP_Delegate_LoadRecord* r = HeldRequest();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->url, "http://h/a%20b");
    EXPECT_EQ(r->method, JAVA_LOADER_METHOD_GET);
    EXPECT_EQ(r->loadType, 3);
    const std::string types = JAVA_LOADER_ACCEPT_TYPES;
    EXPECT_EQ(HeaderLines(r->headers), (std::vector<std::string>{"Accept: " + types + ", " + types, "X-T: 1"}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->body), r->bodyLength), "abcdefg");

    Answer(Response(200, nullptr, {"Content-Type: text/plain"}, "JAD"), JAVA_LOADER_RESULT_COMPLETE);
    Answer(Response(404, nullptr, {}, ""), 8);
    Send(PM_HTTPDELEGATE_CANCELALL_RESP, 7);
    ASSERT_EQ(g_owner.size(), 3u);
    EXPECT_EQ(g_owner[0].id, FILE_LOADER_RESP);
    EXPECT_EQ(g_owner[0].a1, 0u);
    EXPECT_EQ(g_owner[0].zero, 0u);
    EXPECT_EQ(g_owner[0].url, u"http://h/final");
    EXPECT_EQ(g_owner[0].body, "JAD");
    EXPECT_EQ(g_owner[0].status, 200u);
    EXPECT_EQ(g_owner[1].id, FILE_LOADER_HTTP_ERROR);
    EXPECT_EQ(g_owner[1].url, u"http://h/a b#part") << "the URL of the last open";
    EXPECT_EQ(g_owner[1].a2, JAVA_LOADER_RESULT_CANCELLED);
    EXPECT_EQ(g_owner[2].id, FILE_LOADER_CANNED);
    EXPECT_EQ(g_owner[2].a1, 7u);
    EXPECT_EQ(g_wakes + g_errors, 0) << "the natives' hooks are not the owner's";

    // The shutdown passed on once the loader has gone: the owner may make
    // the next one while it hears it.
    bool made = false;
    OnResult([&made](const Result& r) {
        if (r.event != FILE_LOADER_CANNED) return;
        void* next = java_loader_delegate_Create(Caller());
        made = next != nullptr;
        if (next) ooc_send0(next, JAVA_LOADER_CLOSE);  // without an HTTP delegate it goes at once
    });
    CloseAndShutDown();
    EXPECT_TRUE(made);
    EXPECT_FALSE(java_loader_delegate_exists());
    EXPECT_EQ(g_gone, 0);
    OnResult(nullptr);
}

// ---- The revocation after a secure request ----

void Revocation() {
    struct Case {
        const char* url;
        bool revoke;
    };
    for (const Case c : {Case{"https://h/x", true}, Case{"HTTPS://h/x", false}, Case{"http://h/https:", false}}) {
        Servers();
        Make(Caller());
        EXPECT_EQ(Send(JAVA_LOADER_OPEN, ooc_ptr(Url(c.url))), 1u) << c.url;
        std::uint16_t object = 0;
        InUi([&] { object = CM_ComMgr_Record(g_loader)->object; });
        CloseAndShutDown();
        Settle();
        const std::vector<rec::Message> sent = rec::Messages(kSsl);
        if (!c.revoke) {
            EXPECT_TRUE(sent.empty()) << c.url;
            EXPECT_FALSE(java_loader_delegate_exists()) << c.url;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.url;
        EXPECT_EQ(sent[0].key, SSL_RESOURCE << 8 | SSL_REVOKE_SESSION_REQ);
        EXPECT_EQ(sent[0].payload, (std::vector<std::uint8_t>{1, SSL_REVOKE_SESSION_REQ, 4, 0}));
        // Shut down, but the SSL server has not answered: the loader stays,
        // and no other can be made.
        EXPECT_TRUE(java_loader_delegate_exists());
        InUi([] { EXPECT_EQ(java_loader_delegate_Create(nullptr), nullptr); });
        InUi([&] { rec::SendFrom(rec::Object(kSsl), SSL_RESOURCE, object, {1, SSL_REVOKE_SESSION_RESP, 0, 0}); });
        Settle();
        EXPECT_FALSE(java_loader_delegate_exists());
    }
}

// The SSL server of the phone answers the revocation: the loader goes, the
// Java client's session is no longer resumable and the browser's still is.
void RevocationAnswered() {
    SslSession* java = nullptr;
    SslSession* browser = nullptr;
    InUi([&] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        routes[kSslObject] = here;
        routes[kWapConnObject] = here;
        rec::UseRoutes();
        ssl_srv_create(kSslObject);
        CM_ComMgr_SetReady(CM_ComMgr_FindServer(SSL_RESOURCE));  // as its group's start makes it
        rec::Register(kWapConn, kWapConnObject, WAP_CONN_RESOURCE);
        // A session of each client, as earlier handshakes left them.
        java = SSLServer_sess_construct();
        browser = SSLServer_sess_construct();
        ASSERT_TRUE(java && browser);
        java->clientIdentity = 4;
        browser->clientIdentity = 1;
        wap_list_add_head(&ssl_srv_instance()->sessions, &java->node);
        wap_list_add_head(&ssl_srv_instance()->sessions, &browser->node);
    });
    ASSERT_TRUE(java && browser);
    Make(Caller());
    EXPECT_EQ(Send(JAVA_LOADER_OPEN, ooc_ptr(Url("https://h/x"))), 1u);
    CloseAndShutDown();
    Settle();
    ASSERT_TRUE(SettleUntil([] { return !java_loader_delegate_exists(); }, 5));
    InUi([&] {
        EXPECT_EQ(java->resumable, 0);
        EXPECT_EQ(browser->resumable, 1);
        SSLServer_sess_destruct(java);
        SSLServer_sess_destruct(browser);
    });
}

// ---- The natives' consent query ----

void Consent() {
    Servers();
    Make(nullptr);
    // No suite's setting to read: the loader asks.
    EXPECT_EQ(Send(JAVA_LOADER_OPEN, ooc_ptr(Url("http://h/a"))), 1u);
    ASSERT_TRUE(SettleUntil([] { return java_loader_consent_query() != nullptr; }));
    void* query = java_loader_consent_query();
    ASSERT_TRUE(SettleUntil([query] { return java_confquery_state(query) == JQ_STATE_NOT_SCROLLABLE; }));
    // End decides nothing and fails the waiting connection; the next asks again.
    Key(0xE002);
    ASSERT_TRUE(SettleUntil([] { return java_loader_consent_query() == nullptr; }));
    EXPECT_EQ(g_errors, 1);
    EXPECT_EQ(g_wakes, 1);
    EXPECT_EQ(HeldRequest(), nullptr) << "nothing was loaded";
    EXPECT_EQ(Send(JAVA_LOADER_OPEN, ooc_ptr(Url("http://h/b"))), 1u);
    ASSERT_TRUE(SettleUntil([] {
        void* q = java_loader_consent_query();
        return q && java_confquery_state(q) == JQ_STATE_NOT_SCROLLABLE;
    }));
    // Allowed: the load goes out.
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return java_loader_consent_query() == nullptr; }));
    const HTTP_Delegate_LoadRecord* r = HeldRequest();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->url, "http://h/b");
    EXPECT_EQ(g_errors, 1);
    // Without a running suite nothing holds the decision: the next asks too.
    EXPECT_EQ(Send(JAVA_LOADER_OPEN, ooc_ptr(Url("http://h/c"))), 1u);
    ASSERT_TRUE(SettleUntil([] { return java_loader_consent_query() != nullptr; }));

    // Closed while a query runs: the query ends and the loader goes after it.
    CloseAndShutDown();
    EXPECT_TRUE(java_loader_delegate_exists()) << "the query has not answered yet";
    ASSERT_TRUE(SettleUntil([] { return !java_loader_delegate_exists(); }));
    EXPECT_EQ(g_errors, 1) << "a close fails no connection";
    EXPECT_EQ(g_gone, 1);
}

TEST(JavaLoader, NativesReadStatusTextHeadersAndBody) { dialog_test::Run(NativesRead); }
TEST(JavaLoader, OwnerHearsResponsesErrorsAndCancels) { dialog_test::Run(OwnerEvents); }
TEST(JavaLoader, SecureRequestWaitsForTheRevocationAnswer) { dialog_test::Run(Revocation); }
TEST(JavaLoader, SslServerAnswersTheRevocation) { dialog_test::Run(RevocationAnswered); }
TEST(JavaLoader, ConsentQueryOfTheNatives) { dialog_test::Run(Consent); }

// ---- Readers alone ----

// In a phone task: the readers work on the phone's memory.
void ReasonPhrases() {
    struct Case {
        std::uint32_t status;
        const char* phrase;
    };
    for (const Case c : {Case{100, "Continue"}, Case{306, "(Unused)"}, Case{505, "HTTP Version Not Supported"},
                         Case{299, "Unknown Response"}, Case{506, "Unknown Response"}, Case{0, "Unknown Response"}})
        EXPECT_STREQ(java_loader_reason_phrase(c.status), c.phrase) << c.status;
}

void HeaderTexts() {
    struct Case {
        const char* line;
        std::uint32_t n;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"Name: ab, cd", 4, "Name", "abcd"},
        {"Name: ab, cd", 3, "Nam", "abc"},
        {"Name: ab, cd", 0, "", ""},
        {"NoColon", 10, "", ""},
        {"E:", 10, "E", ""},
        {"V: a,b,c", 10, "V", "abc"},
    };
    for (const Case& c : cases) {
        HTTP_Buffer* b = Line(c.line);
        std::vector<char> name(c.n + 1, '?'), value(c.n + 1, '?');
        java_loader_header_read(b, name.data(), value.data(), c.n);
        EXPECT_STREQ(name.data(), c.name) << c.line << " " << c.n;
        EXPECT_STREQ(value.data(), c.value) << c.line << " " << c.n;
        HTTP_Buffer_Delete(b);
    }
}

void FuzzSeeds() {
    using Bytes = std::vector<std::uint8_t>;
    auto seed = [](std::uint16_t status, std::uint8_t n, std::uint8_t flags, const std::string& rest) {
        Bytes s = {static_cast<std::uint8_t>(status >> 8), static_cast<std::uint8_t>(status), n, flags};
        s.insert(s.end(), rest.begin(), rest.end());
        return s;
    };
    const std::vector<Bytes> seeds = {
        seed(200, 255, 1, "OK\nContent-Type: text/plain\nX-A: a, b"),
        seed(299, 255, 0, "Q: \"x, y\", z\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT"),
        seed(404, 3, 1, "\nName: abcdef\nNoColon\n:\n"),
        seed(0, 0, 0, "A: \"unterminated, b\\\"\n,,,\n"),
        {},
        {1, 2},
    };
    // Every header line is read.
    EXPECT_EQ(fuzz_seeds_replay(seeds, "java_loader", java_loader_fuzz_one), 9u);
}

TEST(JavaLoaderReaders, ReasonPhrases) { dialog_test::Run(ReasonPhrases); }
TEST(JavaLoaderReaders, HeaderTextsAreCutAtTheLimit) { dialog_test::Run(HeaderTexts); }
TEST(JavaLoaderReaders, FuzzSeedsRunClean) { dialog_test::Run(FuzzSeeds); }

}  // namespace

}  // namespace java_loader_test
