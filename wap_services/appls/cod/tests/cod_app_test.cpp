// The download descriptor application on a running UI task with the panel
// server: the content dispatcher in the same task takes the descriptors
// from a test producer and the fetched objects to a test application that
// subscribed "*/*" and the fetched type (unless a case says it is not
// supported) and answers as each case sets, a test loader delegate in the
// place of the phone's records the fetch and the status reports while the
// test raises the delegate's answers, the user's choices are keys on the
// real screens, and test objects in the places of the browser application
// (0x56) and the start-URL application (0x58) record what the next URL
// asks of them.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cod_app.h"
#include "loader_recorder.h"
#include "cont_disp_test_support.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "host/fatal.h"
#include "os.h"
#include "os_mem.h"
#include "panel_server.h"
#include "rzx_msg_dsp_ujx.h"
#include "service_recorder.h"
#include "start_url_app.h"
#include "text.h"
#include "ui_services.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_phonenum.h"
#include "zn.h"

namespace cod_app_test {

namespace {

using namespace dialog_test;

CodApp* App() { return CodApp_Instance(); }

std::string Narrow(const ucs2_char* s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s);
    return out;
}

// ---- Test objects in the places of the browser and start-URL applications ----

struct Seen {
    std::uint16_t event;
    std::string url;
    OocWord requester, mode;
};
std::vector<Seen> g_browser, g_startUrl;

OocWord BrowserEvent(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    g_browser.push_back({id, "", a1, 0});
    return 0;
}
OocWord StartUrlEvent(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* url = ooc_as<ucs2_char>(a2);
    g_startUrl.push_back({id, Narrow(url), a1, a3});
    if (url) os_block_dealloc(url);  // taken over
    return 0;
}
const OocEvent kBrowserEvents[] = {{RZ_BROWSER_CLOSE_AND_TELL, BrowserEvent}, {0, nullptr}};
const OocClass kBrowserClass = {&kBrowserClass, &ConnLayer_Class, kBrowserEvents, 1, sizeof(ConnLayer),
                                "TestBrowserApp"};
const OocEvent kStartUrlEvents[] = {{START_URL_APP_LOAD_URL, StartUrlEvent}, {0, nullptr}};
const OocClass kStartUrlClass = {&kStartUrlClass, &ConnLayer_Class, kStartUrlEvents, 1, sizeof(ConnLayer),
                                 "TestStartUrlApp"};
ConnLayer g_browserObject, g_startUrlObject;

std::vector<std::uint8_t> g_trace;
void Observe(std::uint8_t state) { g_trace.push_back(state); }

// The browser that dispatches the descriptors, and the application that
// takes the fetched objects.
cdt::Client* g_producer = nullptr;
cdt::Client* g_objects = nullptr;

// The phone with the application created and started anew: it subscribes
// and idles in state 2.
void Start() {
    g_browser.clear();
    g_startUrl.clear();
    g_trace.clear();
    static bool ready = false;  // the phone of this test program's run
    static std::uint8_t routes[0x140];
    if (!ready)
        for (std::uint16_t o = 0; o < sizeof routes; ++o) routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    InUi([] {
        if (!ready) {
            const auto ui = static_cast<std::uint8_t>(os_running_task_get());
            const std::uint16_t dispatcher = cdt::ServerObject();
            ASSERT_LT(dispatcher, sizeof routes);
            for (std::uint16_t o : {COD_APP_OBJECT, RZ_BROWSER_APPLICATION_NUMBER, START_URL_APP_OBJECT, dispatcher,
                                    cdt::kTestProducer, cdt::kTestSubscriber})
                routes[o] = ui;
            zn_object_table_use(routes, sizeof routes);
            for (auto [object, cls, number] :
                 {std::tuple{&g_browserObject, &kBrowserClass, RZ_BROWSER_APPLICATION_NUMBER},
                  std::tuple{&g_startUrlObject, &kStartUrlClass, START_URL_APP_OBJECT}}) {
                // The UI task made the start-URL application at its start:
                // the test's object takes its place.
                if (number == START_URL_APP_OBJECT && StartUrlApp_Instance())
                    CM_ComMgr_Unregister(StartUrlApp_Instance());
                *object = ConnLayer{cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
                ASSERT_NE(CM_ComMgr_Register(object, number, 0), 0) << number;
                CM_ComMgr_SetReady(object);
            }
            g_producer = new cdt::Client(cdt::kTestProducer);
            g_objects = new cdt::Client(cdt::kTestSubscriber);
            ready = true;
        } else {
            CM_ComMgr_Unregister(App());
        }
        // A dispatcher without the last application's subscription.
        cdt::StartServer();
        g_producer->Clear();
        g_objects->Clear();
        g_objects->SetVerdict(CONT_DISP_SUCCESS);
        g_objects->Subscribe("*/*");
        g_objects->Subscribe("image/gif");  // the descriptors' object type is supported
        cod_test::UseRecorder();
        cod_state_observer = Observe;
        CodApp_Create(COD_APP_OBJECT);
        // As its start-up group would.
        CM_ComMgr_SetReady(App());
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] { return App()->state == COD_STATE_IDLE; }))
        << "state " << +App()->state << ", requests " << cdt::Requests().size() << ", dispatcher object "
        << cdt::ServerObject();
    const auto subscribed = cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, COD_APP_OBJECT);
    ASSERT_EQ(subscribed.size(), 1u);
    EXPECT_EQ(subscribed[0].mimeType, COD_MIME_TYPE);
    EXPECT_EQ(subscribed[0].transactionId, COD_TID_SUBSCRIBE);
    EXPECT_EQ(subscribed[0].mask, CONTDISP_DEFAULT_MASK);
    ASSERT_EQ(g_objects->AnswersOf(CONTDISP_SUBSCRIBE_RESP).size(), 2u);
    for (const cdt::Answer& a : g_objects->AnswersOf(CONTDISP_SUBSCRIBE_RESP)) EXPECT_EQ(a.status, CONT_DISP_SUCCESS);
    // The descriptor type has its subscriber now.
    InUi([] { g_producer->IsSupported(COD_MIME_TYPE); });
    ASSERT_EQ(g_producer->AnswersOf(CONTDISP_IS_SUPPORTED_RESP).size(), 1u);
    EXPECT_EQ(g_producer->AnswersOf(CONTDISP_IS_SUPPORTED_RESP)[0].status, CONT_DISP_SUCCESS);
    g_producer->Clear();
    g_trace.clear();
}

// ---- Descriptors ----

struct Line {
    const char* name;
    std::string value;
};
std::string Descriptor(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines) out += std::string(l.name) + ": " + l.value + "\r\n";
    return out;
}
std::vector<Line> Lines(std::vector<Line> replaced = {}, std::vector<const char*> dropped = {}) {
    // COD-Install-Notify first: a line that stops the reading leaves the
    // report URL known.
    std::vector<Line> lines = {
        {"COD-Install-Notify", "http://127.0.0.1/notify"},
        {"COD-Name", "Sunset"},
        {"COD-Vendor", "Example Pictures"},
        {"COD-Description", "A picture"},
        {"COD-URL", "http://127.0.0.1/sunset.gif"},
        {"COD-Size", "1024"},
        {"COD-Type", "image/gif"},
        {"COD-Next-URL", "http://127.0.0.1/next"},
        {"COD-Next-URLatError", "http://127.0.0.1/error"},
        {"COD-Price", "1 EUR"},
    };
    for (const Line& r : replaced) {
        bool found = false;
        for (Line& l : lines)
            if (std::strcmp(l.name, r.name) == 0) l.value = r.value, found = true;
        if (!found) lines.push_back(r);
    }
    std::vector<Line> out;
    for (const Line& l : lines) {
        bool drop = false;
        for (const char* d : dropped) drop = drop || std::strcmp(l.name, d) == 0;
        if (!drop) out.push_back(l);
    }
    return out;
}

// A descriptor dispatched by the test's producer; one of a type the
// application did not subscribe is offered to it straight.
void Offer(const std::string& bytes, const std::string& type = COD_MIME_TYPE, std::uint16_t charset = 106) {
    InUi([&] {
        cdt::Content c;
        c.mimeType = type;
        c.data = bytes;
        c.charset = charset;
        if (type == COD_MIME_TYPE)
            ASSERT_TRUE(g_producer->Dispatch(c));
        else
            ASSERT_TRUE(g_producer->OfferTo(COD_APP_OBJECT, c));
    });
}

// What the application asked of the dispatcher, and what it handed on.
std::vector<cdt::Request> AppRequests(std::uint8_t id) { return cdt::RequestsOf(id, COD_APP_OBJECT); }
const std::vector<cdt::Content>& HandedOn() { return g_objects->Offers(); }

enum class Choice { Accept, Decline, EndKey };
enum class Fetch { Body, EmptyBody, NotFound, SoftKey, EndKey };

// ---- The delegate's answers ----

void LoadResponse(std::uint32_t status, const char* type, const std::string& body, bool hasBody = true,
                  OocWord result = COD_LOAD_DONE) {
    InUi([&] {
        ooc_send(App(), PM_HTTPDELEGATE_LOAD_RESP, ooc_ptr(cod_test::MakeResponse(status, type, body, hasBody)), 0,
                 result);
    });
}
void DelegateEvent(std::uint16_t event) {
    InUi([event] { ooc_send0(App(), event); });
}
void NoteClosed() {
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, COD_NTF_NOTE_CLOSED, 1, 0); });
}

// The information screen (a text viewer dialog of this task), or none.
void* Viewer() { return DialogOfClass(&text_viewer_delegApplication_Class); }

// The user's choice on the information screen: declining (its right soft
// key) and ending it reach the viewer as its panel's notifications; an
// accepted screen answers the application as the viewer does.
void Choose(Choice choice) {
    InUi([choice] {
        void* viewer = Viewer();
        ASSERT_NE(viewer, nullptr);
        switch (choice) {
            case Choice::Accept:
                ooc_send0(viewer, DLG_TERMINATE);
                ooc_send1(App(), TEXT_VIEWER_RESP, TV_RESULT_ACCEPTED);
                break;
            case Choice::Decline: ooc_send(viewer, PANELAPP_NOTIFIED, TV_NTF_254, 0, 0); break;
            case Choice::EndKey: ooc_send(viewer, PANELAPP_NOTIFIED, TV_NTF_244, 0, 0); break;
        }
    });
    EXPECT_TRUE(SettleUntil([] { return Viewer() == nullptr; }));
}
// A key of the note panel, as the panel reports it.
void NotePanelKey(std::uint16_t notification) {
    InUi([notification] { ooc_send(App(), PANELAPP_NOTIFIED, notification, 0, 0); });
}

// The text ids of the error notes shown so far.
std::vector<std::uint16_t> Notes() {
    std::vector<std::uint16_t> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        const auto* record = ooc_as<const AttrWord>(m.a2);
        if (record) out.push_back(static_cast<std::uint16_t>(ooc_as<const ucs2_char>(record[2]) - TEXT_ID(0)));
    }
    return out;
}

// The text of the note panel's text widget, as a text id (0 when none is
// open).
std::uint16_t NotePanelText() {
    void* child = ChildOf(App(), COD_NOTE_CHILD_TEXT);
    if (!child) return 0;
    return static_cast<std::uint16_t>(
        reinterpret_cast<const ucs2_char*>(CoreWidget_GetAttribute(child, ATTR_TEXT)) - TEXT_ID(0));
}

std::vector<std::string> Posts() {
    std::vector<std::string> out;
    for (const cod_test::LoaderCall& c : cod_test::CallsOf("post")) out.push_back(c.body);
    return out;
}

// ---- One download, driven by the state it waits in ----


struct Flow {
    const char* what;
    std::vector<Line> lines = Lines();
    std::string type = COD_MIME_TYPE;
    std::uint32_t supported = CONT_DISP_SUCCESS;
    Choice choice = Choice::Accept;
    Fetch fetch = Fetch::Body;
    std::uint32_t reportStatus = 200;
    std::uint32_t dispatchVerdict = CONT_DISP_SUCCESS;  // of the application that takes the object
    // Expected:
    std::vector<std::uint8_t> states;
    std::vector<std::string> posts;
    std::vector<std::uint16_t> notes;
    std::string noted;  // the report noted for an error note
    bool askedSupported = true;
    bool dispatched = false;
    std::string nextUrl;  // the URL the start-URL application was given, "" none
};

std::string g_noted;

void Drive(const Flow& f) {
    g_noted.clear();
    for (int step = 0; step < 40 && App()->state != COD_STATE_IDLE; ++step) {
        const std::uint8_t state = App()->state;
        switch (state) {
            case 7: Choose(f.choice); break;
            case 12:
                switch (f.fetch) {
                    case Fetch::Body: LoadResponse(200, "image/gif", "GIF89a-bytes"); break;
                    case Fetch::EmptyBody: LoadResponse(200, "image/gif", "", false); break;
                    case Fetch::NotFound: LoadResponse(404, "text/html", "<html/>"); break;
                    case Fetch::SoftKey: NotePanelKey(COD_NTF_SOFT_KEY); break;
                    case Fetch::EndKey: NotePanelKey(COD_NTF_ABORT); break;
                }
                break;
            case 13:
            case 21:
            case 22:
                // The load's own answer to the cancel changes nothing.
                LoadResponse(0, nullptr, "", false, COD_LOAD_CANCELLED);
                EXPECT_EQ(App()->state, state) << f.what;
                DelegateEvent(PM_HTTPDELEGATE_CANCELALL_RESP);
                break;
            case 15:
            case 16:
            case 17:
            case 19:
            case 20:
            case 23:
                LoadResponse(f.reportStatus, nullptr, "", false);
                break;
            case 29:
                g_noted = App()->reportText ? App()->reportText : "";
                NoteClosed();
                break;
            case 30:
            case 31: NoteClosed(); break;
            case 34: DelegateEvent(PM_HTTPDELEGATE_SHUTDOWN_RESP); break;
            default: Settle(); break;
        }
        if (App()->state == state && state != 13 && state != 21 && state != 22)
            ASSERT_TRUE(SettleUntil([state] { return App()->state != state; })) << f.what << ": stuck in " << +state;
    }
    EXPECT_EQ(App()->state, COD_STATE_IDLE) << f.what;
}

std::string Trace(const std::vector<std::uint8_t>& states) {
    std::string out;
    for (std::uint8_t s : states) out += (out.empty() ? "" : " ") + std::to_string(s);
    return out;
}

using S = std::vector<std::uint8_t>;
const S kFetchedAndReported = {3, 4, 5, 6, 7, 8, 12, 18, 19};

// The seven flows with their reports, notes and next URLs.
void Flows() {
    const Flow flows[] = {
        {.what = "normal download",
         .states = [] { S s = kFetchedAndReported; s.insert(s.end(), {27, 28, 32, 34, 2}); return s; }(),
         .posts = {"900 Success"},
         .dispatched = true,
         .nextUrl = "http://127.0.0.1/next"},
        {.what = "size 32200 downloads",
         .lines = Lines({{"COD-Size", "32200"}}),
         .states = [] { S s = kFetchedAndReported; s.insert(s.end(), {27, 28, 32, 34, 2}); return s; }(),
         .posts = {"900 Success"},
         .dispatched = true,
         .nextUrl = "http://127.0.0.1/next"},
        {.what = "size 32201 is too large",
         .lines = Lines({{"COD-Size", "32201"}}),
         .states = {3, 4, 5, 9, 10, 15, 24, 29, 34, 2},
         .posts = {"901 Insufficient memory"},
         .notes = {COD_TXT_NO_MEMORY},
         .noted = "901 Insufficient memory"},
        {.what = "no COD-Type",
         .lines = Lines({}, {"COD-Type"}),
         .states = {3, 9, 10, 15, 24, 29, 34, 2},
         .posts = {"906 Invalid descriptor"},
         .notes = {COD_TXT_INVALID_DESCRIPTOR},
         .noted = "906 Invalid descriptor",
         .askedSupported = false},
        {.what = "no COD-URL",
         .lines = Lines({}, {"COD-URL"}),
         .states = {3, 9, 10, 15, 24, 29, 34, 2},
         .posts = {"906 Invalid descriptor"},
         .notes = {COD_TXT_INVALID_DESCRIPTOR},
         .noted = "906 Invalid descriptor",
         .askedSupported = false},
        {.what = "size 0",
         .lines = Lines({{"COD-Size", "0"}}),
         .states = {3, 9, 10, 15, 24, 29, 34, 2},
         .posts = {"906 Invalid descriptor"},
         .notes = {COD_TXT_INVALID_DESCRIPTOR},
         .noted = "906 Invalid descriptor",
         .askedSupported = false},
        {.what = "size -5",
         .lines = Lines({{"COD-Size", "-5"}}),
         .states = {3, 9, 10, 15, 24, 29, 34, 2},
         .posts = {"906 Invalid descriptor"},
         .notes = {COD_TXT_INVALID_DESCRIPTOR},
         .noted = "906 Invalid descriptor",
         .askedSupported = false},
        {.what = "Java descriptor type",
         .lines = Lines({{"COD-Type", COD_JAVA_DESCRIPTOR_TYPE}}),
         .states = {3, 4, 9, 10, 15, 24, 29, 34, 2},
         .posts = {"923 Non-Acceptable Content"},
         .notes = {COD_TXT_NOT_ACCEPTABLE},
         .noted = "923 Non-Acceptable Content",
         .askedSupported = false},
        {.what = "type without subscriber",
         .supported = CONT_DISP_NO_SUBSCRIBER,
         .states = {3, 4, 9, 10, 15, 24, 29, 34, 2},
         .posts = {"923 Non-Acceptable Content"},
         .notes = {COD_TXT_NOT_ACCEPTABLE},
         .noted = "923 Non-Acceptable Content"},
        // Not read: no report URL is known, so the report counts as
        // answered at once.
        {.what = "dispatched under another type string",
         .type = "text/x-co-desc; charset=utf-8",
         .states = {3, 9, 10, 15, 24, 29, 34, 2},
         .notes = {COD_TXT_INVALID_DESCRIPTOR},
         .noted = "906 Invalid descriptor",
         .askedSupported = false},
        {.what = "declined",
         .choice = Choice::Decline,
         .states = {3, 4, 5, 6, 7, 11, 23, 26, 34, 2},
         .posts = {"921 User Aborted"}},
        {.what = "information screen ended by the end key",
         .choice = Choice::EndKey,
         .states = {3, 4, 5, 6, 7, 34, 2}},
        {.what = "cancelled by the soft key",
         .fetch = Fetch::SoftKey,
         .states = {3, 4, 5, 6, 7, 8, 12, 13, 17, 26, 34, 2},
         .posts = {"902 User Cancelled"}},
        {.what = "aborted by the end key during the fetch",
         .fetch = Fetch::EndKey,
         .states = {3, 4, 5, 6, 7, 8, 12, 22, 26, 34, 2}},
        {.what = "2xx without a body",
         .fetch = Fetch::EmptyBody,
         .states = {3, 4, 5, 6, 7, 8, 12, 18, 16, 25, 30, 33, 34, 2},
         .posts = {"924 Loader Error"},
         .notes = {COD_TXT_FETCH_FAILED},
         .nextUrl = "http://127.0.0.1/error"},
        {.what = "fetch failed",
         .fetch = Fetch::NotFound,
         .states = {3, 4, 5, 6, 7, 8, 12, 16, 25, 30, 33, 34, 2},
         .posts = {"924 Loader Error"},
         .notes = {COD_TXT_FETCH_FAILED},
         .nextUrl = "http://127.0.0.1/error"},
        {.what = "the success report fails",
         .reportStatus = 500,
         .states = [] { S s = kFetchedAndReported; s.insert(s.end(), {25, 30, 33, 34, 2}); return s; }(),
         .posts = {"900 Success"},
         .notes = {COD_TXT_FETCH_FAILED},
         .nextUrl = "http://127.0.0.1/error"},
        {.what = "the object is not handed on",
         .dispatchVerdict = CONT_DISP_UNSPECIFIED_FAILURE,
         .states = [] { S s = kFetchedAndReported; s.insert(s.end(), {27, 28, 31, 32, 34, 2}); return s; }(),
         .posts = {"900 Success"},
         .notes = {COD_TXT_NOT_HANDED_ON},
         .dispatched = true,
         .nextUrl = "http://127.0.0.1/next"},
    };
    // The dialogs' first texts fill the text service's caches, which stay:
    // one download first, so that the block counts hold them.
    Start();
    Offer(Descriptor(flows[0].lines));
    Drive(flows[0]);
    for (const Flow& f : flows) {
        Start();
        InUi([&] {
            // Not supported: the fetched type has no subscriber of its own.
            if (f.supported != CONT_DISP_SUCCESS) g_objects->Unsubscribe("image/gif");
            g_objects->SetVerdict(f.dispatchVerdict);
        });
        service_recorder::reset();
        const unsigned asserts = host::assert_report_count();
        const unsigned blocks = LiveBlocks();
        Offer(Descriptor(f.lines), f.type);
        Drive(f);
        EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << f.what;
        EXPECT_EQ(LiveBlocks(), blocks) << f.what << ": every copy, record and dialog freed";
        EXPECT_EQ(Trace(g_trace), Trace(f.states)) << f.what;
        EXPECT_EQ(Posts(), f.posts) << f.what;
        for (const cod_test::LoaderCall& c : cod_test::CallsOf("post")) {
            EXPECT_EQ(c.url, "http://127.0.0.1/notify") << f.what;
            EXPECT_EQ(c.headers, "Content-Type: text/plain; charset=UTF-8") << f.what;
        }
        EXPECT_EQ(Notes(), f.notes) << f.what;
        EXPECT_EQ(g_noted, f.noted) << f.what;
        EXPECT_EQ(AppRequests(CONT_DISP_IS_SUPPORTED_REQ).size(), f.askedSupported ? 1u : 0u) << f.what;
        EXPECT_EQ(AppRequests(CONT_DISP_DISPATCH_REQ).size(), f.dispatched ? 1u : 0u) << f.what;
        EXPECT_EQ(HandedOn().size(), f.dispatched ? 1u : 0u) << f.what;
        // The dispatcher was answered for the descriptor at once.
        const auto verdicts = AppRequests(CONT_DISP_DISPATCH_IND_RESP);
        ASSERT_EQ(verdicts.size(), 1u) << f.what;
        EXPECT_EQ(verdicts[0].status, CONT_DISP_SUCCESS) << f.what;
        if (f.nextUrl.empty()) {
            EXPECT_TRUE(g_startUrl.empty()) << f.what;
        } else {
            ASSERT_EQ(g_startUrl.size(), 1u) << f.what;
            EXPECT_EQ(g_startUrl[0].url, f.nextUrl) << f.what;
            EXPECT_EQ(g_startUrl[0].requester, ooc_ptr(App())) << f.what;
            EXPECT_EQ(g_startUrl[0].mode, 1u) << f.what;
        }
        EXPECT_TRUE(g_browser.empty()) << f.what;
        // One delegate per download, shut down and deleted at its end.
        EXPECT_EQ(cod_test::CallsOf("create").size(), 1u) << f.what;
        EXPECT_EQ(cod_test::CallsOf("shutdown").size(), 1u) << f.what;
        EXPECT_EQ(cod_test::CallsOf("delete").size(), 1u) << f.what;
        EXPECT_EQ(cod_test::LiveDelegates(), 0u) << f.what;
        EXPECT_EQ(App()->pLoaderDeleg, nullptr) << f.what;
        EXPECT_EQ(App()->pContentLoadResp, nullptr) << f.what;
        EXPECT_EQ(App()->content, nullptr) << f.what;
        for (ucs2_char* field : App()->info.fields) EXPECT_EQ(field, nullptr) << f.what;
        EXPECT_EQ(App()->blankScreen, nullptr) << f.what;
        EXPECT_EQ(host::assert_report_count(), asserts) << f.what;
    }
}

// The normal download step by step: the fetch goes to COD-URL after the
// note panel shows its text; the object is handed on with its records only
// after the success report was answered and the note panel has closed.
void HandsOnOnlyAfterTheReportAndThePanel() {
    Start();
    Offer(Descriptor(Lines()));
    ASSERT_TRUE(SettleUntil([] { return App()->state == 7; }));
    Choose(Choice::Accept);
    ASSERT_TRUE(SettleUntil([] { return App()->state == 12; }));
    const auto get = cod_test::CallsOf("get");
    ASSERT_EQ(get.size(), 1u);
    EXPECT_EQ(get[0].url, "http://127.0.0.1/sunset.gif");
    EXPECT_EQ(get[0].method, 0);
    EXPECT_EQ(get[0].headers, "") << "a fetch sends no header of its own";
    EXPECT_EQ(get[0].body, "");
    EXPECT_EQ(get[0].reference, COD_LOAD_REFERENCE);
    EXPECT_EQ(get[0].loadType, 3);
    EXPECT_EQ(NotePanelText(), COD_TXT_FETCHING);
    const auto create = cod_test::CallsOf("create");
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].config, 5);
    EXPECT_EQ(create[0].configKind, 0u);
    EXPECT_EQ(create[0].configWord, 255u);
    EXPECT_TRUE(create[0].configRestZero);
    LoadResponse(200, "image/gif", "GIF89a-bytes");
    ASSERT_EQ(App()->state, 19);
    EXPECT_EQ(Posts(), (std::vector<std::string>{"900 Success"}));
    const auto post = cod_test::CallsOf("post");
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(post[0].method, 1);
    EXPECT_EQ(post[0].reference, COD_LOAD_REFERENCE);
    EXPECT_EQ(post[0].loadType, 3);
    EXPECT_TRUE(AppRequests(CONT_DISP_DISPATCH_REQ).empty()) << "not before the report's answer";
    InUi([] {
        ooc_send(App(), PM_HTTPDELEGATE_LOAD_RESP, ooc_ptr(cod_test::MakeResponse(200, nullptr, "", false)), 0,
                 COD_LOAD_DONE);
        EXPECT_EQ(App()->state, 27) << "waits for the panel to close";
        EXPECT_TRUE(AppRequests(CONT_DISP_DISPATCH_REQ).empty()) << "not before the panel closed";
    });
    ASSERT_TRUE(SettleUntil([] { return App()->state == 34; }));
    const auto dispatched = AppRequests(CONT_DISP_DISPATCH_REQ);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].transactionId, COD_TID_DISPATCH);
    ASSERT_EQ(HandedOn().size(), 1u);
    const cdt::Content d = HandedOn()[0];
    EXPECT_EQ(d.sender, COD_APP_OBJECT);
    EXPECT_EQ(d.data, "GIF89a-bytes");
    EXPECT_EQ(d.mimeType, "image/gif");
    EXPECT_TRUE(d.binaryType.empty()) << "a named MIME type: attribute 14 without a value";
    EXPECT_EQ(d.mask, COD_DISPATCH_MASK);
    EXPECT_EQ(d.name, "Sunset");
    ASSERT_EQ(g_startUrl.size(), 1u);
    DelegateEvent(PM_HTTPDELEGATE_SHUTDOWN_RESP);
    EXPECT_EQ(App()->state, COD_STATE_IDLE);
}

// A response without Content-Type: attribute 14 is the unknown type 253 and
// there is no MIME type; a descriptor without COD-Name gives no name.
void UnnamedObjectOfUnknownType() {
    Start();
    Offer(Descriptor(Lines({}, {"COD-Name"})));
    ASSERT_TRUE(SettleUntil([] { return App()->state == 7; }));
    Choose(Choice::Accept);
    ASSERT_TRUE(SettleUntil([] { return App()->state == 12; }));
    LoadResponse(200, nullptr, "bytes");
    LoadResponse(200, nullptr, "", false);
    ASSERT_TRUE(SettleUntil([] { return App()->state == 34; }));
    ASSERT_EQ(AppRequests(CONT_DISP_DISPATCH_REQ).size(), 1u);
    const auto dispatched = HandedOn();
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].binaryType, (std::vector<std::uint8_t>{253}));
    EXPECT_EQ(dispatched[0].mimeType, "");
    EXPECT_EQ(dispatched[0].name, "");
    EXPECT_EQ(dispatched[0].data, "bytes");
}

// Without COD-Install-Notify no report goes out, yet every note and step
// follows as with one.
void NoReportWithoutInstallNotify() {
    struct Case {
        const char* what;
        std::vector<Line> lines;
        Choice choice;
        std::vector<std::uint8_t> states;
        std::vector<std::uint16_t> notes;
    } cases[] = {
        {"download", Lines({}, {"COD-Install-Notify"}), Choice::Accept,
         [] { S s = kFetchedAndReported; s.insert(s.end(), {27, 28, 32, 34, 2}); return s; }(), {}},
        {"invalid", Lines({{"COD-Size", "x"}}, {"COD-Install-Notify"}), Choice::Accept,
         {3, 9, 10, 15, 24, 29, 34, 2}, {COD_TXT_INVALID_DESCRIPTOR}},
        {"declined", Lines({}, {"COD-Install-Notify"}), Choice::Decline, {3, 4, 5, 6, 7, 11, 23, 26, 34, 2}, {}},
    };
    for (const Case& c : cases) {
        Start();
        service_recorder::reset();
        Offer(Descriptor(c.lines));
        Flow f;
        f.what = c.what;
        f.choice = c.choice;
        Drive(f);
        EXPECT_EQ(Trace(g_trace), Trace(c.states)) << c.what;
        EXPECT_TRUE(cod_test::CallsOf("post").empty()) << c.what;
        EXPECT_EQ(Notes(), c.notes) << c.what;
    }
}

// COD-Next-URL after a download: "LOCAL" closes the browser, "BACK" (any
// case) and none leave it, any other URL goes to the start-URL application.
void NextUrls() {
    struct Case {
        const char* what;
        std::vector<Line> lines;
        bool closed;
        std::string url;
    } cases[] = {
        {"LOCAL", Lines({{"COD-Next-URL", "local"}}), true, ""},
        {"BACK", Lines({{"COD-Next-URL", "Back"}}), false, ""},
        {"none", Lines({}, {"COD-Next-URL"}), false, ""},
        {"URL", Lines(), false, "http://127.0.0.1/next"},
        {"a word that begins with back", Lines({{"COD-Next-URL", "backyard"}}), false, "backyard"},
    };
    for (const Case& c : cases) {
        Start();
        Offer(Descriptor(c.lines));
        Flow f;
        f.what = c.what;
        Drive(f);
        EXPECT_EQ(g_browser.size(), c.closed ? 1u : 0u) << c.what;
        if (c.closed) EXPECT_EQ(g_browser[0].event, RZ_BROWSER_CLOSE_AND_TELL) << c.what;
        ASSERT_EQ(g_startUrl.size(), c.url.empty() ? 0u : 1u) << c.what;
        if (!c.url.empty()) {
            EXPECT_EQ(g_startUrl[0].url, c.url) << c.what;
            EXPECT_EQ(g_startUrl[0].mode, 1u) << c.what;
        }
    }
}

// The character set of a descriptor dispatched without one (253 or 254) is
// found from its first bytes; a known one stays.
void CharacterSets() {
    EXPECT_EQ(CodApp_DetectCharset(reinterpret_cast<const std::uint8_t*>("abc"), 3), 253);
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint16_t charset;
    } detected[] = {
        {{0xEF, 0xBB, 0xBF, 'C'}, 106},  {{0x3C, 0x3F, 0x78, 0x6D}, 106}, {{0x00, 0x00, 0xFE, 0xFF}, 106},
        {{0x00, 0x00, 0x00, 0x3C}, 106}, {{0xFF, 0xFE, 0x00, 0x00}, 106}, {{0x3C, 0x00, 0x00, 0x00}, 106},
        {{0xFE, 0xFF, 0x00, 'C'}, 1000}, {{0xFF, 0xFE, 'C', 0x00}, 1000}, {{0xFE, 0xFF, 0x00, 0x00}, 4},
        {{0x00, 0x3C, 0x00, 0x3F}, 1000}, {{0x3C, 0x00, 0x3F, 0x00}, 1000}, {{'C', 'O', 'D', '-'}, 4},
    };
    for (const Case& c : detected)
        EXPECT_EQ(CodApp_DetectCharset(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())), c.charset)
            << std::hex << +c.bytes[0] << " " << +c.bytes[1] << " " << +c.bytes[2] << " " << +c.bytes[3];

    // On the application: the set it keeps for the descriptor it took.
    struct Dispatched {
        std::string bytes;
        std::uint16_t given, kept;
    } dispatched[] = {
        {"abc", 253, 253},
        {"\xEF\xBB\xBF" + Descriptor(Lines()), 253, 106},
        {"\xEF\xBB\xBF" + Descriptor(Lines()), 254, 106},
        {Descriptor(Lines()), 253, 4},
        {Descriptor(Lines()), 106, 106},
    };
    for (const Dispatched& d : dispatched) {
        Start();
        Offer(d.bytes, COD_MIME_TYPE, d.given);
        // Read while the download runs, before it cleans up.
        EXPECT_NE(App()->state, COD_STATE_IDLE);
        EXPECT_EQ(App()->charset, d.kept) << d.bytes.size() << " bytes given " << d.given;
        Flow f;
        f.what = "charset";
        f.choice = Choice::EndKey;
        Drive(f);
    }
}

// A descriptor that arrives during a download is dropped without an answer;
// programming errors (an unexpected event, an unknown viewer result, an
// unsubscribe answer) are reported and change nothing.
void DroppedAndUnexpected() {
    Start();
    Offer(Descriptor(Lines()));
    ASSERT_TRUE(SettleUntil([] { return App()->state == 7; }));
    Offer(Descriptor(Lines({{"COD-Name", "Second"}})));
    EXPECT_EQ(AppRequests(CONT_DISP_DISPATCH_IND_RESP).size(), 1u) << "the second one is not answered";
    EXPECT_EQ(App()->state, 7);
    EXPECT_EQ(Narrow(App()->info.fields[COD_NAME]), "Sunset");
    const unsigned long before = host::assert_report_count();
    InUi([] {
        CodApp_SendEvent(App(), COD_EV_SOFT_KEY);
        ooc_send1(App(), TEXT_VIEWER_RESP, 7);
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        std::memset(m, 0, 8);
        m[1] = CONT_DISP_UNSUBSCRIBE_RESP;
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), CONTDISP_UNSUBSCRIBE_RESP);
    });
    EXPECT_EQ(host::assert_report_count(), before + 3);
    EXPECT_EQ(App()->state, 7);
}

// A soft key of the blank screen ends it: the application forgets it (and
// does not end it again at the download's end); nothing else changes.
void BlankScreenEndedBySoftKey() {
    for (std::uint16_t key : {BLANK_NTF_LEFT, BLANK_NTF_RIGHT}) {
        Start();
        Offer(Descriptor(Lines()));
        ASSERT_TRUE(SettleUntil([] { return App()->state == 7; }));
        void* blank = App()->blankScreen;
        ASSERT_NE(blank, nullptr);
        InUi([blank, key] { ooc_send(blank, PANELAPP_NOTIFIED, key, 0, 0); });
        EXPECT_EQ(App()->blankScreen, nullptr) << key;
        EXPECT_EQ(App()->state, 7) << key;
        Flow f;
        f.what = "blank screen ended";
        f.choice = Choice::EndKey;
        Drive(f);
        EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << key;
    }
}

// The information screen's text and title.
void InformationText() {
    CodInfo info{};
    const std::u16string name = u"Sunset", size = u"1024";
    info.fields[COD_NAME] = const_cast<ucs2_char*>(reinterpret_cast<const ucs2_char*>(name.c_str()));
    info.fields[COD_SIZE] = const_cast<ucs2_char*>(reinterpret_cast<const ucs2_char*>(size.c_str()));
    const auto label = [](std::uint16_t id) { return Narrow(text_get(TEXT_ID(id), text_current_language)); };
    InUi([&] {
        for (std::uint32_t other : {0u, 1u}) {
            ucs2_char* text = CodApp_InfoText(&info, other);
            std::string expected = label(COD_TXT_LABEL_NAME) + " Sunset\n";
            if (other == 0) expected += label(COD_TXT_LABEL_PRICE) + "  \n";
            expected += label(COD_TXT_LABEL_DESCRIPTION) + "  \n" + label(COD_TXT_LABEL_SIZE) + " 1024\n" +
                        label(COD_TXT_LABEL_VENDOR) + "  \n";
            EXPECT_EQ(Narrow(text), expected);
            os_block_dealloc(text);
        }
    });
    const struct {
        std::u16string type;
        std::uint16_t title;
    } titles[] = {{u"image/gif", COD_TXT_TITLE_IMAGE},  {u"audio/midi", COD_TXT_TITLE_AUDIO},
                  {u"application/java", COD_TXT_TITLE_APPLICATION}, {u"image", COD_TXT_TITLE_IMAGE},
                  {u"images/x", COD_TXT_TITLE_OTHER},  {u"text/plain", COD_TXT_TITLE_OTHER}};
    for (const auto& t : titles)
        EXPECT_EQ(CodApp_InfoTitle(reinterpret_cast<const ucs2_char*>(t.type.c_str())), TEXT_ID(t.title));
}

TEST(CodApp, Flows) { dialog_test::Run(Flows); }
TEST(CodApp, HandsOnOnlyAfterTheReportAndThePanel) { dialog_test::Run(HandsOnOnlyAfterTheReportAndThePanel); }
TEST(CodApp, UnnamedObjectOfUnknownType) { dialog_test::Run(UnnamedObjectOfUnknownType); }
TEST(CodApp, NoReportWithoutInstallNotify) { dialog_test::Run(NoReportWithoutInstallNotify); }
TEST(CodApp, NextUrls) { dialog_test::Run(NextUrls); }
TEST(CodApp, CharacterSets) { dialog_test::Run(CharacterSets); }
TEST(CodApp, DroppedAndUnexpected) { dialog_test::Run(DroppedAndUnexpected); }
TEST(CodApp, BlankScreenEndedBySoftKey) { dialog_test::Run(BlankScreenEndedBySoftKey); }
TEST(CodApp, InformationText) { dialog_test::Run(InformationText); }

}  // namespace

}  // namespace cod_app_test
