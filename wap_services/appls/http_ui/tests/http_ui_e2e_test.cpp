// The HTTP prompts end to end on running tasks: the HTTP server and its
// stack in APPL_PROT_TASK, the socket server, the panel server and the
// prompts application in the UI task, and a client task whose loader
// delegate loads pages from a server on 127.0.0.1 that asks for Basic
// credentials. The user's part is played in the UI task: the viewer's soft
// key, and the query delegate answered with what the user types. The log
// of the run (the HTTP loader's trace and the application's) is read for
// the passwords afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../../../protocols/http/httploader/core/tests/cm/ui_net_phone.h"
#include "../../../../protocols/http/httploader/tests/loader_test_client.h"
#include "../../../../protocols/http/httploader/tests/loopback_script_server.h"
#include "query_deleg_driver.h"
#include "SimBrowserManager.h"
#include "SimTrace.h"
#include "wap_conn_script.h"
#include "cm_commgr.h"
#include "dialog_frame.h"
#include "http_delegate.h"
#include "http_list.h"
#include "http_str.h"
#include "http_trace.h"
#include "http_ui_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sm_runtime.h"
#include "text.h"
#include "zn.h"

namespace http_ui_e2e_test {

namespace {

using loader_test::Event;
using loader_test::HeaderValue;
using loader_test::LoaderClient;

// ---- The phone ----

using ui_net_phone::InUi;
using ui_net_phone::kWapConn;
using ui_net_phone::Poll;

loader_test::ConnClientTask g_client("HttpUiE2eClient", "CM_HTTPUI_CLIENT", ui_net_phone::kClientTimers);

// The prompts application is started with the UI task's servers.
int RunPhone(void (*scenario)()) {
    ui_net_phone::Config config;
    config.client = &g_client;
    config.clientTask = "CM_HTTPUI_CLIENT";
    config.callerClass = "E2eCaller";
    config.uiStart = {{HTTP_UI_OBJECT, 0, http_uiApplication_create}};
    return ui_net_phone::Run(config, scenario);
}

// ---- The pages ----

std::string Base64(const std::string& in) {
    static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::uint32_t n = static_cast<std::uint8_t>(in[i]) << 16 |
                                (i + 1 < in.size() ? static_cast<std::uint8_t>(in[i + 1]) << 8 : 0) |
                                (i + 2 < in.size() ? static_cast<std::uint8_t>(in[i + 2]) : 0);
        out += k[n >> 18 & 63];
        out += k[n >> 12 & 63];
        out += i + 1 < in.size() ? k[n >> 6 & 63] : '=';
        out += i + 2 < in.size() ? k[n & 63] : '=';
    }
    return out;
}

// Each page has its realm and the one user and password it accepts.
struct Page {
    const char* path;
    const char* realm;
    const char* user;
    const char* password;
};
const Page kPages[] = {{"/alpha", "Alpha", "alice", "s3cr3tA"},
                       {"/beta", "Beta", "bob", "s3cr3tB"},
                       {"/gamma", "Gamma", "carol", "s3cr3tC"}};

std::string Answer(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

std::string PageAnswer(const loader_test::Request& r) {
    for (const Page& p : kPages) {
        if (r.path != p.path) continue;
        if (HeaderValue(r.head, "Authorization") == "Basic " + Base64(std::string(p.user) + ":" + p.password))
            return Answer("200 OK", "Content-Type: text/plain\r\n", std::string("welcome, ") + p.user);
        return Answer("401 Unauthorized", std::string("WWW-Authenticate: Basic realm=\"") + p.realm + "\"\r\n",
                      "who are you?");
    }
    return Answer("404 Not Found", "", "");
}

loader_test::ScriptServer* g_pages = nullptr;
LoaderClient g_loader;
SimWord g_handle = 100;

SimWord Load(const std::string& path) {
    HTTP_Delegate_LoadRecord r{};
    r.url = HTTP_Str_Dup((g_pages->Base() + path).c_str());
    r.headers = HTTP_List_New();
    HTTP_Headers_Add(r.headers, loader_test::Line("Accept: */*"));
    std::uint32_t id = 0;
    const SimWord h = ++g_handle;
    ooc_send(g_loader.delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), h, ooc_ptr(&id));
    return h;
}

const Event* ResponseOf(SimWord h) {
    for (const Event& e : g_loader.events)
        if (e.id == PM_HTTPDELEGATE_LOAD_RESP && e.a2 == h) return &e;
    return nullptr;
}

// ---- The user ----

http_uiApplication* App() { return http_uiApplication_get(); }

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool ViewerOpen() {
    return Poll([] {
        const auto* d = static_cast<const DialogFrame*>(App()->viewerDeleg);
        return d && d->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
}

// What the user saw of one prompt: the request's ids and the text.
struct Prompt {
    std::uint32_t contextId, transactionId;
    std::u16string text;
};

// The viewer's left soft key; the prompt it showed.
Prompt AcceptTexts() {
    Prompt p{};
    EXPECT_TRUE(ViewerOpen()) << "mode " << +App()->mode;
    InUi([&p] {
        p = {App()->contextId, App()->transactionId, Str(App()->text)};
        ooc_send(App()->viewerDeleg, PANELAPP_NOTIFIED, TV_NTF_LEFT_SOFT_KEY, 0, 0);
    });
    return p;
}

// Types into the open query; `back` leaves it with back instead. The text
// the query started with.
std::u16string Query(const std::u16string& typed, bool back = false) {
    EXPECT_TRUE(Poll([] {
        bool open = false;
        InUi([&] { open = query_driver::Open() != nullptr; });
        return open;
    })) << "mode " << +App()->mode;
    std::u16string start;
    InUi([&] {
        start = query_driver::Text();
        if (back) EXPECT_TRUE(query_driver::Cancel(1));
        else EXPECT_TRUE(query_driver::Accept(typed));
    });
    return start;
}

void PromptsOn();

std::u16string Shown(const Page& p) {
    const std::u16string format = Str(text_get(TEXT_ID(HTTP_UI_TXT_CREDENTIALS_FORMAT), text_current_language));
    const std::size_t at = format.find(u"%U");
    std::u16string text = format;
    // The host and the realm as the challenge gives it (quoted).
    if (at != std::u16string::npos) text.replace(at, 2, U("127.0.0.1\n\"") + U(p.realm) + u"\"");
    return text;
}

void Prompts() {
    // The server in the phone's own process.
    loader_test::ScriptServer pages;
    pages.handler = PageAnswer;
    pages.Start();
    g_pages = &pages;
    PromptsOn();
    pages.Stop();
    g_pages = nullptr;
}

void PromptsOn() {
    ASSERT_TRUE(pmm_started());
    wap_conn_script_create(kWapConn);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));  // a member of no group here
    WapConnScript settings;
    settings.activeSet = 2;
    settings.set.bearer = 3;
    settings.set.text = "internet";
    wap_conn_script_answers(settings);
    g_loader = LoaderClient{};
    g_loader.cls = &loader_test::kLoaderClientClass;
    g_loader.delegate = http_delegate_new(&g_loader, loader_test::BrowserSettings());
    ASSERT_NE(g_loader.delegate, nullptr);
    EXPECT_EQ(zn_name_query(HTTP_UI_HANDLER_NAME) & 0x3FF, HTTP_UI_OBJECT);

    // One challenge: the texts shown, the user name typed, back from the
    // password keeps it, then the password; the retried request carries
    // their Authorization and the page loads.
    {
        const SimWord h = Load("/alpha");
        const Prompt p = AcceptTexts();
        EXPECT_EQ(p.text, Shown(kPages[0]));
        EXPECT_EQ(Query(u"alice"), u"");
        EXPECT_EQ(Query(u"", true), u"");
        EXPECT_EQ(Query(u"alice"), u"alice");
        EXPECT_EQ(Query(U(kPages[0].password)), u"");
        ASSERT_TRUE(Poll([h] { return ResponseOf(h) != nullptr; }));
        const Event& e = *ResponseOf(h);
        EXPECT_EQ(e.a3, 1u);
        EXPECT_EQ(e.httpStatus, 200u);
        EXPECT_EQ(e.body, "welcome, alice");
        EXPECT_EQ(HeaderValue(g_pages->LastHead("/alpha"), "Authorization"), "Basic " + Base64("alice:s3cr3tA"))
            << g_pages->LastHead("/alpha");
    }

    // Two challenges at once: asked one after the other, each answered with
    // its own ids.
    {
        const SimWord hb = Load("/beta"), hg = Load("/gamma");
        std::vector<Prompt> prompts;
        for (int i = 0; i < 2; ++i) {
            prompts.push_back(AcceptTexts());
            const Page& p = prompts.back().text == Shown(kPages[1]) ? kPages[1] : kPages[2];
            EXPECT_EQ(Query(U(p.user)), u"");
            EXPECT_EQ(Query(U(p.password)), u"");
        }
        ASSERT_EQ(prompts.size(), 2u);
        EXPECT_NE(prompts[0].text, prompts[1].text);
        for (const Prompt& p : prompts) EXPECT_TRUE(p.text == Shown(kPages[1]) || p.text == Shown(kPages[2]));
        EXPECT_EQ(prompts[0].contextId, prompts[1].contextId);
        EXPECT_NE(prompts[0].transactionId, prompts[1].transactionId);
        ASSERT_TRUE(Poll([hb, hg] { return ResponseOf(hb) && ResponseOf(hg); }));
        EXPECT_EQ(ResponseOf(hb)->httpStatus, 200u);
        EXPECT_EQ(ResponseOf(hb)->body, "welcome, bob");
        EXPECT_EQ(ResponseOf(hg)->httpStatus, 200u);
        EXPECT_EQ(ResponseOf(hg)->body, "welcome, carol");
        EXPECT_EQ(HeaderValue(g_pages->LastHead("/beta"), "Authorization"), "Basic " + Base64("bob:s3cr3tB"));
        EXPECT_EQ(HeaderValue(g_pages->LastHead("/gamma"), "Authorization"), "Basic " + Base64("carol:s3cr3tC"));
    }
    EXPECT_TRUE(Poll([] { return App()->mode == HTTP_UI_IDLE && App()->queue == nullptr; }));

    ooc_send0(g_loader.delegate, PM_HTTPDELEGATE_SHUTDOWN);
    EXPECT_TRUE(Poll([] { return g_loader.delegate == nullptr; }));
}

TEST(HttpUiEndToEnd, BasicChallengesAnsweredThroughThePrompts) {
    PmmTestFolder folder;
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    SimLogEnable(true);
    SimDebugOutputSetEnabled(true);
    const int level = HTTP_Trace_GetLevel();
    HTTP_Trace_SetLevel(9);
    EXPECT_EQ(RunPhone(Prompts), 0);
    HTTP_Trace_SetLevel(level);
    SimDebugOutputSetEnabled(false);
    SimTraceLineWrite();
    // The log holds the run's traces, the prompts' answers among them, and
    // no password in any form.
    const std::string log = folder.log_text();
    EXPECT_NE(log.find("HTTP prompts: answer 0x6B1C"), std::string::npos) << log.size();
    EXPECT_NE(log.find("HTTP_LOADER"), std::string::npos);
    for (const Page& p : kPages) {
        EXPECT_EQ(log.find(p.password), std::string::npos) << p.password;
        EXPECT_EQ(log.find(Base64(std::string(p.user) + ":" + p.password)), std::string::npos) << p.user;
    }
    SimLogEnable(false);
}

}  // namespace

}  // namespace http_ui_e2e_test
