// The HTTP loader delegate, created by a test client in the client task,
// against the real HTTPServer (with the stand-ins behind it), the settings
// server scripted by the test and the environment-settings record in
// permanent memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "http_delegate_settings.h"
#include "http_filters.h"
#include "wap_conn_script.h"
#include "appl_prot_harness.h"
#include "cm_commgr.h"
#include "http_delegate.h"
#include "loader_test_client.h"
#include "http_server.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace delegate_test {

namespace {

using apt::c1;

// ---- The loader client ----

using loader_test::BrowserSettings;
using loader_test::Event;
using loader_test::kLoaderClientClass;
using loader_test::Line;
using loader_test::LoaderClient;
using loader_test::Text;

void Start(LoaderClient& c) {
    c.cls = &kLoaderClientClass;
    c.events.clear();
    c.delegate = http_delegate_new(&c, BrowserSettings());
    ASSERT_NE(c.delegate, nullptr);
}

std::uint32_t Load(LoaderClient& c, const char* url, SimWord handle) {
    HTTP_Delegate_LoadRecord r{};
    r.url = HTTP_Str_Dup(url);
    r.headers = HTTP_List_New();
    HTTP_Headers_Add(r.headers, Line("Accept: */*"));
    std::uint32_t id = 0;
    ooc_send(c.delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), handle, ooc_ptr(&id));
    EXPECT_EQ(r.url, nullptr);  // moved into the delegate
    EXPECT_EQ(r.headers, nullptr);
    return id;
}

std::size_t Count(const LoaderClient& c, std::uint16_t id) {
    return static_cast<std::size_t>(
        std::count_if(c.events.begin(), c.events.end(), [id](const Event& e) { return e.id == id; }));
}

// The load responses the client got, as {handle, status} pairs.
std::vector<std::pair<SimWord, SimWord>> Responses(const LoaderClient& c) {
    std::vector<std::pair<SimWord, SimWord>> out;
    for (const Event& e : c.events) {
        if (e.id == PM_HTTPDELEGATE_LOAD_RESP) out.emplace_back(e.a2, e.a3);
    }
    return out;
}

std::vector<std::pair<SimWord, SimWord>> Pairs(std::initializer_list<std::pair<SimWord, SimWord>> l) { return l; }

// The environment-settings record: the cookie option and the profile.
void WriteEnvironment(std::uint8_t cookies, std::uint8_t profileFlag, const char* profile) {
    std::uint8_t record[522] = {};
    record[4] = cookies;
    record[8] = profileFlag;
    std::strcpy(reinterpret_cast<char*>(record + 9), profile);
    ASSERT_EQ(pmm_record_write(76, 0, record, sizeof record), PMM_OK);
}

// ---- Messages of the HTTP server, played by the test ----

void FromServer(LoaderClient& c, std::uint8_t* m) {
    ConnLayer_SendWithResource(c.delegate, &c1, ZN_HTTP, m);
    apt::deliver();
}

std::uint8_t* Answer(std::uint8_t id, std::uint8_t status, std::uint32_t load) {
    std::uint8_t* m = apt::msg(id, {}, 12);
    m[3] = status;
    http_be32_put(m + 8, load);
    return m;
}

char* Dup(const char* s) { return HTTP_Str_Dup(s); }

std::uint8_t* Head(std::uint8_t status, std::uint32_t load, std::uint16_t httpStatus) {
    const std::uint8_t sb[] = {0xFF, 0x08, 0, 8, 1, 2, 3, 4};
    std::uint8_t* m = apt::msg(HTTP_RECVHEAD_NTF, {}, offsetof(HttpRecvHeadNtf, subBlocks) + sizeof sb);
    auto* h = reinterpret_cast<HttpRecvHeadNtf*>(m);
    h->status = status;
    http_be32_put(h->load, load);
    http_be16_put(h->httpStatus, httpStatus);
    h->reason = Dup("OK");
    h->finalUrl = Dup("http://h/2");
    h->headers = HTTP_List_New();
    HTTP_Headers_Add(h->headers, Line("Content-Type: text/html"));
    h->subBlockCount = 1;
    std::memcpy(h->subBlocks, sb, sizeof sb);
    return m;
}

std::uint8_t* Body(std::uint32_t load, const char* text) {
    std::uint8_t* m = apt::msg(HTTP_RECVBODY_RESP, {}, sizeof(HttpRecvBodyResp));
    auto* b = reinterpret_cast<HttpRecvBodyResp*>(m);
    b->status = 1;
    http_be32_put(b->load, load);
    b->lastPart = 1;
    http_be32_put(b->bodyLength, static_cast<std::uint32_t>(std::strlen(text)));
    b->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(std::strlen(text))));
    std::memcpy(b->body, text, std::strlen(text));
    return m;
}

// User name and password of each settings record as it was freed.
std::vector<std::pair<std::string, std::string>>& FreedSecrets() {
    static std::vector<std::pair<std::string, std::string>> freed;
    return freed;
}

std::size_t HttpKeys(std::uint8_t id) {
    const std::vector<std::uint16_t>& keys = apt::http_seen().keys;
    return static_cast<std::size_t>(std::count(keys.begin(), keys.end(), ZN_HTTP << 8 | id));
}

// The sub-block ids of an HTTP_NEWCONTEXT_REQ payload, and the one of `id`.
std::vector<std::uint16_t> SubBlockIds(const std::vector<std::uint8_t>& p) {
    std::vector<std::uint16_t> ids;
    for (std::size_t at = 20, i = 0; i < p[19] && at + 4 <= p.size(); ++i) {
        ids.push_back(http_be16_get(&p[at]));
        at += http_be16_get(&p[at + 2]);
    }
    return ids;
}
std::vector<std::uint8_t> SubBlock(const std::vector<std::uint8_t>& p, std::uint16_t id) {
    for (std::size_t at = 20, i = 0; i < p[19] && at + 4 <= p.size(); ++i) {
        const std::uint16_t length = http_be16_get(&p[at + 2]);
        if (http_be16_get(&p[at]) == id) return {p.begin() + at, p.begin() + at + length};
        at += length;
    }
    return {};
}

// ---- Scenarios ----

WapConnScript PacketSetWithoutProxy() {
    WapConnScript s;
    s.activeSet = 2;
    s.set.bearer = 3;
    s.set.text = "internet";
    s.set.user = "joe";
    s.set.password = "secret";
    s.set.options[0] = 1;  // authentication kind 1 with the second byte set: flags 2
    s.set.options[4] = 1;
    return s;
}

// Queued before the context, sent after the options; a whole load; a
// failed head; the cookie option changing under a pending load; cancel-all
// and shutdown with a context.
void ReadyDelegate() {
    SCOPED_TRACE("ready delegate");
    wap_conn_script_answers(PacketSetWithoutProxy());
    wap_conn_script_requests().clear();
    apt::HttpSeen& seen = apt::http_seen();
    seen.bodyRequestsRecorded = true;
    seen.keys.clear();
    seen.sendLoads.clear();
    static LoaderClient a;
    Start(a);
    HTTPLoaderDelegate* d = a.delegate;

    const std::uint32_t next = http_delegate_next_load_id();
    const std::uint32_t l1 = Load(a, "http://h/1", 101);
    EXPECT_EQ(l1, next);  // known at once
    EXPECT_TRUE(a.events.empty());
    ASSERT_TRUE(apt::pump([d] { return d->state == HTTP_DELEGATE_READY; }));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(wap_conn_script_requests(), (std::vector<std::uint8_t>{0x00, 0x0F, 0x15, 0x03}));
    EXPECT_EQ(seen.keys, (std::vector<std::uint16_t>{0x6B00, 0x6B1B, 0x6B04}));
    EXPECT_EQ(seen.sendLoads, (std::vector<std::uint32_t>{l1}));
    EXPECT_EQ(HTTP_CookieFilter_Off(), 0);  // cookies allowed

    // The context request: the browser's settings, then sub-blocks 14, 20,
    // 15 and the profile; the settings record went with its secrets blanked.
    const std::vector<std::uint8_t> p = seen.newContext;
    ASSERT_GE(p.size(), 20u);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 3, p.begin() + 16),
              (std::vector<std::uint8_t>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 4, 0}));
    EXPECT_EQ(p[19], 4);
    EXPECT_EQ(SubBlockIds(p), (std::vector<std::uint16_t>{14, 20, 15, 22}));
    const std::vector<std::uint8_t> apn = SubBlock(p, 14), auth = SubBlock(p, 20), profile = SubBlock(p, 22);
    ASSERT_EQ(apn.size(), 16u);  // 5 + 8 rounded up
    EXPECT_EQ(apn[4], 8);
    EXPECT_EQ(std::string(apn.begin() + 5, apn.begin() + 13), "internet");
    ASSERT_EQ(auth.size(), 24u);  // 12 + 3 + 6 rounded up
    EXPECT_EQ(std::vector<std::uint8_t>(auth.begin() + 4, auth.begin() + 12),
              (std::vector<std::uint8_t>{0, 2, 0, 0, 2, 3, 6, 0}));
    EXPECT_EQ(std::string(auth.begin() + 12, auth.begin() + 21), "joesecret");
    EXPECT_EQ(SubBlock(p, 15), (std::vector<std::uint8_t>{0, 15, 0, 8, 2, 2, 0, 0}));
    ASSERT_EQ(profile.size(), 24u);
    EXPECT_EQ(profile[5], 15);
    EXPECT_EQ(std::string(profile.begin() + 6, profile.begin() + 21), "http://p/ua.xml");
    EXPECT_EQ(d->settings, nullptr);
    ASSERT_EQ(FreedSecrets().size(), 1u);
    EXPECT_EQ(FreedSecrets()[0].first, "");
    EXPECT_EQ(FreedSecrets()[0].second, "");
    // The trace gets the request with user name and password blanked.
    std::vector<std::uint8_t> traced(KMF_HEADER_SIZE, 0);
    traced[3] = ZN_HTTP;
    traced.insert(traced.end(), p.begin(), p.end());
    http_msg_trace_blank(traced.data(), static_cast<std::uint32_t>(traced.size()));
    const std::size_t secret = KMF_HEADER_SIZE + 20 + apn.size() + 12;
    EXPECT_EQ(std::string(traced.begin() + secret, traced.begin() + secret + 9), std::string(9, '\0'));
    traced.erase(traced.begin(), traced.begin() + KMF_HEADER_SIZE);
    std::vector<std::uint8_t> expected = p;
    std::fill(expected.begin() + 20 + apn.size() + 12, expected.begin() + 20 + apn.size() + 21, 0);
    EXPECT_EQ(traced, expected);

    // With the context ready a load goes at once; the server's answers make
    // one acknowledgement and one response with head and body.
    const std::uint32_t l2 = Load(a, "http://h/2", 102);
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(seen.sendLoads.back(), l2);
    FromServer(a, Answer(HTTP_SEND_RESP, 1, l2));
    ASSERT_EQ(Count(a, PM_HTTPDELEGATE_LOAD_ACK), 1u);
    EXPECT_EQ(a.events.back().a1, 102u);
    EXPECT_EQ(a.events.back().a2, l2);
    FromServer(a, Head(1, l2, 200));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(HttpKeys(HTTP_RECVBODY_REQ), 1u);
    EXPECT_EQ(Count(a, PM_HTTPDELEGATE_LOAD_RESP), 0u);
    FromServer(a, Body(l2, "hello"));
    ASSERT_EQ(Responses(a), Pairs({{102, 1}}));
    const Event& r = a.events.back();
    EXPECT_EQ(r.httpStatus, 200u);
    EXPECT_EQ(r.reason, "OK");
    EXPECT_EQ(r.finalUrl, "http://h/2");
    EXPECT_EQ(r.headers, "Content-Type: text/html|");
    EXPECT_EQ(r.body, "hello");
    EXPECT_EQ(r.securityFF08, (std::vector<std::uint8_t>{0xFF, 0x08, 0, 8, 1, 2, 3, 4}));

    // A head with a status other than 1 ends the load without asking for
    // the body; answers for a load that is gone are dropped with what they
    // carry.
    const std::uint32_t l3 = Load(a, "http://h/3", 103);
    FromServer(a, Head(4, l3, 0));
    FromServer(a, Body(l3, "late"));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(HttpKeys(HTTP_RECVBODY_REQ), 1u);
    EXPECT_EQ(Responses(a), Pairs({{102, 1}, {103, 4}}));

    // The cookie option changes while l4 is pending: the options go out
    // again and only l5, not yet sent, follows them.
    const std::uint32_t l4 = Load(a, "http://h/4", 104);
    apt::sent_keys().clear();
    WriteEnvironment(0, 1, "http://p/ua.xml");
    const std::uint32_t l5 = Load(a, "http://h/5", 105);
    EXPECT_EQ(d->state, HTTP_DELEGATE_OPTIONS);
    ASSERT_TRUE(apt::pump([d] { return d->state == HTTP_DELEGATE_READY; }));
    EXPECT_EQ(apt::sent_keys(), (std::vector<std::uint16_t>{0x6B1B, 0x6B04}));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(seen.sendLoads, (std::vector<std::uint32_t>{l1, l2, l3, l4, l5}));
    EXPECT_EQ(HTTP_CookieFilter_Off(), 1);

    // Cancel-all: every load pending when it went ends with 8, then the
    // client hears of it. A load made while the cancel is on its way reached
    // the server after it: it stays and is answered by the server.
    ooc_send0(d, PM_HTTPDELEGATE_CANCELALL);
    const std::uint32_t l6 = Load(a, "http://h/6", 106);
    ASSERT_TRUE(apt::pump([] { return Count(a, PM_HTTPDELEGATE_CANCELALL_RESP) == 1; }));
    EXPECT_EQ(Responses(a), Pairs({{102, 1}, {103, 4}, {101, 8}, {104, 8}, {105, 8}}));
    EXPECT_EQ(a.events.back().a1, 1u);
    EXPECT_EQ(HTTP_List_Count(d->loads), 1u);
    FromServer(a, Answer(HTTP_SEND_RESP, 1, l6));
    FromServer(a, Head(1, l6, 200));
    ASSERT_TRUE(apt::settle());
    FromServer(a, Body(l6, "six"));
    EXPECT_EQ(Responses(a), Pairs({{102, 1}, {103, 4}, {101, 8}, {104, 8}, {105, 8}, {106, 1}}));
    EXPECT_EQ(a.events.back().body, "six");
    EXPECT_EQ(HTTP_List_Count(d->loads), 0u);

    // Shutdown closes the context; the client deletes the delegate.
    ooc_send0(d, PM_HTTPDELEGATE_SHUTDOWN);
    ASSERT_TRUE(apt::pump([] { return a.delegate == nullptr; }));
    EXPECT_EQ(HttpKeys(HTTP_DESTROYCONTEXT_REQ), 1u);
}

// Cancel-all before any context answers at once; a shutdown before the
// context is kept, and the context that still arrives is closed at once.
void EarlyCancelAndShutdown() {
    SCOPED_TRACE("early cancel and shutdown");
    wap_conn_script_answers(PacketSetWithoutProxy());
    apt::http_seen().keys.clear();
    static LoaderClient b;
    Start(b);
    Load(b, "http://h/b", 201);
    ooc_send0(b.delegate, PM_HTTPDELEGATE_CANCELALL);
    EXPECT_EQ(Responses(b), Pairs({{201, 8}}));
    ASSERT_EQ(Count(b, PM_HTTPDELEGATE_CANCELALL_RESP), 1u);
    EXPECT_EQ(b.events.back().a1, 1u);

    ooc_send0(b.delegate, PM_HTTPDELEGATE_SHUTDOWN);
    EXPECT_EQ(Count(b, PM_HTTPDELEGATE_SHUTDOWN_RESP), 0u);
    ASSERT_TRUE(apt::pump([] { return b.delegate == nullptr; }));
    EXPECT_EQ(Count(b, PM_HTTPDELEGATE_SHUTDOWN_RESP), 1u);
    EXPECT_EQ(apt::http_seen().keys, (std::vector<std::uint16_t>{0x6B00, 0x6B02}));
}

// A settings exchange or a context that ends without a context: the queued
// loads get the status, later loads get it at once, and so does a shutdown.
void NoContext(const char* name, const WapConnScript& script, std::uint8_t contextStatus,
               const std::vector<std::uint8_t>& requests, SimWord status) {
    SCOPED_TRACE(name);
    wap_conn_script_answers(script);
    wap_conn_script_requests().clear();
    apt::http_seen().newContextStatus = contextStatus;
    static LoaderClient c;
    Start(c);
    Load(c, "http://h/c", 301);
    ASSERT_TRUE(apt::pump([] { return Count(c, PM_HTTPDELEGATE_LOAD_RESP) == 1; }));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(wap_conn_script_requests(), requests);
    Load(c, "http://h/c2", 302);
    EXPECT_EQ(Responses(c), Pairs({{301, status}, {302, status}}));
    ooc_send0(c.delegate, PM_HTTPDELEGATE_SHUTDOWN);
    EXPECT_EQ(c.delegate, nullptr);
    if (c.delegate) ooc_send0(std::exchange(c.delegate, nullptr), OOC_DELETE);
    apt::http_seen().newContextStatus = 1;
}

void Scenario() {
    pmm_init();
    ASSERT_TRUE(pmm_started());
    WriteEnvironment(1, 1, "http://p/ua.xml");
    wap_conn_script_create(0x3C);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));  // a member of no group here
    http_delegate_settings_set_retry_ticks(20);
    http_delegate_settings_set_free_hook([](const HttpDelegateSettings* s) {
        FreedSecrets().emplace_back(s->userName ? s->userName : "", s->password ? s->password : "");
    });

    ReadyDelegate();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(apt::settle());
    const std::uint32_t base = apt::live_blocks();
    EarlyCancelAndShutdown();
    if (::testing::Test::HasFatalFailure()) return;

    WapConnScript refused = PacketSetWithoutProxy();
    refused.registerFails = {5};
    NoContext("registration refused", refused, 1, {0x00}, 0);
    WapConnScript busy = PacketSetWithoutProxy();
    busy.registerFails = {1, 1, 1, 1};
    NoContext("registration busy four times", busy, 1, {0x00, 0x00, 0x00, 0x00}, 0);
    WapConnScript busySet = PacketSetWithoutProxy();
    busySet.activeSetFails = {1, 1, 1, 1};
    NoContext("active set busy four times", busySet, 1, {0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x03}, 0);
    WapConnScript broken = PacketSetWithoutProxy();
    broken.settingSetFails = {7};
    NoContext("setting set refused", broken, 1, {0x00, 0x0F, 0x15, 0x03}, 0);
    NoContext("context refused", PacketSetWithoutProxy(), 5, {0x00, 0x0F, 0x15, 0x03}, 5);

    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(apt::live_blocks(), base);
    pmm_stop();
}

TEST(HttpLoaderDelegate, SettingsContextLoadsAndTheirEnds) {
    PmmTestFolder folder;
    EXPECT_EQ(apt::run(Scenario), 0);
}

// ---- The context request on its own ----

class NewContext : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
    static std::vector<std::uint8_t> Build(const HttpDelegateSettings& s, const HTTP_Delegate_ClientSettings& c,
                                           const char* profile = nullptr) {
        std::uint8_t* m = http_delegate_newcontext_build(&c, &s, profile);
        std::vector<std::uint8_t> v(m, m + kmf_payload_available(m));
        CM_KMFMes_Free(m);
        return v;
    }
};

TEST_F(NewContext, DataCallProxiesAndClientValues) {
    char host1[] = "proxy.one", host2[] = "p2", number[] = "5551234";
    HttpDelegateSettings s{};
    s.bearer = 1;
    s.accessPoint = number;
    s.bearerOption[0] = 1;  // authentication kind 1, second byte 0: 128
    s.proxyInUse = 1;
    s.proxyAddress[0] = host1;
    s.proxyPort[0] = 8080;
    s.proxyAddress[1] = host2;
    s.proxyPort[1] = 9201;
    HTTP_Delegate_ClientSettings c{0x0102, 0, 255, 7, 0xAAAA, 0, 0xBBBB, 2, 0xCCCC, 0, 4};
    const std::vector<std::uint8_t> p = Build(s, c);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 3, p.begin() + 16),
              (std::vector<std::uint8_t>{0, 2, 0, 0xAA, 0xAA, 0, 0, 0xCC, 0xCC, 0x01, 0x02, 4, 7}));
    EXPECT_EQ(SubBlockIds(p), (std::vector<std::uint16_t>{4, 4, 21, 20, 15}));
    EXPECT_EQ(p[19], 5);
    const std::vector<std::uint8_t> proxy = SubBlock(p, 4);
    ASSERT_EQ(proxy.size(), 20u);  // 8 + 9 rounded up
    EXPECT_EQ(proxy[5], 9);
    EXPECT_EQ(http_be16_get(&proxy[6]), 8080);
    EXPECT_EQ(std::string(proxy.begin() + 8, proxy.begin() + 17), "proxy.one");
    const std::vector<std::uint8_t> call = SubBlock(p, 21);
    ASSERT_EQ(call.size(), 28u);  // 19 + 7 rounded up
    EXPECT_EQ(call[4], 32);
    EXPECT_EQ(call[5], 7);
    EXPECT_EQ(std::string(call.begin() + 6, call.begin() + 13), "5551234");
    const std::vector<std::uint8_t> auth = SubBlock(p, 20);
    EXPECT_EQ(std::vector<std::uint8_t>(auth.begin() + 4, auth.end()),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 128, 0, 0, 0}));

    // A proxy flag of 0 sends no proxy, whatever the hosts.
    s.proxyInUse = 0;
    EXPECT_EQ(SubBlockIds(Build(s, c)), (std::vector<std::uint16_t>{21, 20, 15}));
    // Neither bearer: no bearer sub-block, and the count says so.
    s.bearer = 2;
    const std::vector<std::uint8_t> none = Build(s, c, "x");
    EXPECT_EQ(SubBlockIds(none), (std::vector<std::uint16_t>{20, 15, 22}));
    EXPECT_EQ(none[19], 3);
}

TEST_F(NewContext, CallCodesAndAuthenticationFlags) {
    const struct {
        std::uint8_t kind, value0, value1, code;
    } calls[] = {{0, 1, 0, 33}, {0, 4, 0, 36}, {0, 5, 0, 32}, {0, 0, 3, 32}, {1, 0, 1, 1}, {1, 0, 4, 4},
                 {1, 0, 5, 6},  {1, 0, 6, 5},  {1, 0, 7, 32}, {1, 2, 0, 32}, {2, 1, 1, 32}};
    for (const auto& t : calls) {
        HttpDelegateSettings s{};
        s.bearer = 1;
        s.bearerOption[1] = t.kind;
        s.bearerOption[2] = t.value0;
        s.bearerOption[3] = t.value1;
        EXPECT_EQ(SubBlock(Build(s, {}), 21)[4], t.code) << int{t.kind} << " " << int{t.value0} << " " << int{t.value1};
    }
    const struct {
        std::uint8_t kind, second, bearer, flags, link;
    } auths[] = {{0, 0, 3, 1, 2}, {1, 1, 3, 2, 2}, {1, 0, 1, 128, 0}, {2, 0, 1, 0, 0}};
    for (const auto& t : auths) {
        HttpDelegateSettings s{};
        s.bearer = t.bearer;
        s.bearerOption[0] = t.kind;
        s.bearerOption[4] = t.second;
        const std::vector<std::uint8_t> auth = SubBlock(Build(s, {}), 20);
        EXPECT_EQ(auth[8], t.flags) << int{t.kind} << " " << int{t.second};
        EXPECT_EQ(auth[5], t.link);
    }
}

}  // namespace

}  // namespace delegate_test
