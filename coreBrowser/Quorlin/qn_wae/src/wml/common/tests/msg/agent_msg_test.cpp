// The WML user agent's messages on the running tasks: its handlers on the UI
// task (key 6) and a scripted engine on QN_WAE1_TASK (key 5), connected by
// the browser's dispatch table. The script proxy under test is registered in
// the browser application's WAE context with recording host tables; the
// engine's side records what reaches it and sends what a script would.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "msg_recorder.h"
#include "BrowserMimeTable.h"
#include "Tessaly.h"
#include "SimBrowserManager.h"
#include "cm_commgr.h"
#include "ooc.h"
#include "rz_browser_application.h"
#include "rz_browser_appservices.h"
#include "rz_mvc_ujxshell.h"
#include "browser_test_support.h"
#include "runtime_harness.h"
#include "rz_wae.h"
#include "rz_wml_msgs.h"
#include "rz_wml_scrproxy.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp.h"
#include "rzx_script_handler.h"
#include "scr_api.h"
#include "scr_context.h"
#include "rzx_string.h"
#include "wta_recorder.h"


namespace agent_msg_test {

namespace {

using brt::pump_until;
constexpr std::uint16_t kWtaObject = 0x3D;  // the object behind resource 0x88
using brt::run_on_wae;

// ---- The engine's side (QN_WAE1_TASK) ----

struct Heard {
    std::uint16_t type;
    RZ_Int32 status;
    int choice;  // 126: the confirm record's choice, else -1
    std::string text;  // 201: the value; 128: the entered text
};
std::mutex g_lock;
std::vector<Heard> g_heard;
int g_runs = 0;

std::vector<Heard> HeardNow() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_heard;
}
int HeardCount(std::uint16_t type) {
    int n = 0;
    for (const Heard& h : HeardNow()) n += h.type == type;
    return n;
}
int Runs() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_runs;
}

// Every row of key 5: what arrives is recorded and freed with its record.
// The harness's own work messages (300 without a record) go on to it.
RZ_Status_t Engine(RZ_Msg_t* msg) {
    if (msg->type == 300 && !msg->data) return browser_handler_record(msg);
    Heard h{msg->type, msg->status, -1, ""};
    if (msg->type == 126 && msg->data) h.choice = static_cast<RZ_Script_ConfirmRecord_t*>(msg->data)->choice;
    if (msg->type == 201 && msg->data) {
        auto* var = static_cast<RZ_Script_VarRecord_t*>(msg->data);
        h.text = var->value ? bt::S(var->value) : "-";
    }
    if (msg->type == 128 && msg->data) h.text = bt::S(static_cast<RZ_Ucs2*>(msg->data));
    switch (msg->type) {
        case 300: RZ_Script_FreeRecord(300, msg->data); break;
        case 126: RZ_Script_FreeRecord(127, msg->data); break;
        case 201: RZ_Script_FreeRecord(200, msg->data); break;
        case 128: RZ_Mem_Free(msg->data); break;
        default: break;
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (msg->type == 300) ++g_runs;
        else g_heard.push_back(h);
    }
    RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}

void UseScriptedEngine() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_heard.clear();
        g_runs = 0;
    }
    for (const RZ_MsgDsp_Entry_t& entry : RZ_MsgDsp_Table)
        if (entry.key == RZ_MSG_KEY_WAE) RZ_MsgDsp_Register(entry.key, entry.type, Engine);
    RZ_Wml_RegisterHandlers();
}

RZ_Uint16 Address(RZ_Uint32 key) {
    RZ_Uint16 a = 0;
    EXPECT_EQ(RZ_Msg_GetAddress(key, &a), RZ_STAT_SUCCESS);
    return a;
}

// The engine sends a message of the type with the status and the record to
// the user agent (from `from`, the engine's own address when 0).
void EngineSends(RZ_Uint16 type, void* data, RZ_Int32 status = 1, RZ_Uint16 from = 0) {
    const RZ_Uint16 agent = Address(RZ_WML_MSG_KEY_USER_AGENT);
    const RZ_Uint16 src = from ? from : Address(RZ_WML_MSG_KEY_SCRIPT_ENGINE);
    ASSERT_TRUE(run_on_wae([=] {
        RZ_Msg_t* msg = RZ_Msg_New(1, src, agent, type);
        ASSERT_NE(msg, nullptr);
        msg->data = data;
        msg->status = status;
        EXPECT_EQ(RZ_Msg_Send(msg), RZ_STAT_SUCCESS);
    }));
}

// Everything sent before it has been handled once the continue answer for
// it is back (the continue query is answered in every state).
void Settle() {
    const int before = HeardCount(306);
    EngineSends(305, nullptr);
    EXPECT_TRUE(pump_until([before] { return HeardCount(306) == before + 1; }));
}

RZ_Ucs2* Dup(const char16_t* text) { return RZ_Str_Strdup(bt::P(text)); }

template <class Record>
Record* New() {
    auto* r = static_cast<Record*>(RZ_Mem_Malloc(sizeof(Record)));
    *r = Record{};
    return r;
}

// ---- The host tables the proxy calls (the UI task) ----

struct Host {
    std::vector<std::string> calls;
    RZ_Word dialogObject = 0;
    RZ_ScrProxy_Reply_f dialogReply = nullptr;
    RZ_Status_t wtaiStatus = RZ_STAT_SUCCESS;
    RZ_Status_t dialogStatus = RZ_STAT_SUCCESS;  // what the dialogs' entries return
    bool withValues = false;
};
Host g_host;
int g_owner;

RZ_Status_t Started(void*, RZ_Word) {
    g_host.calls.push_back("started");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t Finished(void*, RZ_Word status, RZ_Word) {
    g_host.calls.push_back("finished " + std::to_string(status));
    return RZ_STAT_SUCCESS;
}
const RZ_ScrProxy_ListenerApi_t kListener = {Started, Finished};

RZ_Status_t GetVar(void*, const RZ_Ucs2* name, RZ_Ucs2** value) {
    g_host.calls.push_back("getVar " + bt::S(name));
    *value = Dup(u"v");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetVar(void*, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    g_host.calls.push_back("setVar " + bt::S(name) + (g_host.withValues ? "=" + bt::S(value) : ""));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t Go(void*, const RZ_Ucs2* url, const RZ_Ucs2*, RZ_Object_t* header) {
    g_host.calls.push_back("go " + bt::S(url) + (header ? " with headers" : ""));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t Plain(void*) { return RZ_STAT_SUCCESS; }
const RZ_ScrProxy_BrowserApi_t kBrowser = {GetVar, SetVar, Go, Plain, Plain, Plain};

RZ_Status_t Alert(void*, const RZ_Ucs2* message, RZ_Word object, RZ_ScrProxy_Reply_f reply) {
    g_host.calls.push_back("alert " + bt::S(message));
    if (g_host.dialogStatus != RZ_STAT_SUCCESS) return g_host.dialogStatus;
    g_host.dialogObject = object;
    g_host.dialogReply = reply;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t Confirm(void*, const RZ_Ucs2* message, const RZ_Ucs2*, const RZ_Ucs2*, RZ_Word object,
                    RZ_ScrProxy_Reply_f reply) {
    g_host.calls.push_back("confirm " + bt::S(message));
    if (g_host.dialogStatus != RZ_STAT_SUCCESS) return g_host.dialogStatus;
    g_host.dialogObject = object;
    g_host.dialogReply = reply;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t Prompt(void*, const RZ_Ucs2* message, const RZ_Ucs2*, RZ_Word object, RZ_ScrProxy_Reply_f reply) {
    g_host.calls.push_back("prompt " + bt::S(message));
    if (g_host.dialogStatus != RZ_STAT_SUCCESS) return g_host.dialogStatus;
    g_host.dialogObject = object;
    g_host.dialogReply = reply;
    return RZ_STAT_SUCCESS;
}
const RZ_ScrProxy_DlgApi_t kDialogs = {Alert, Confirm, Prompt};

RZ_Status_t ErrorNote(void*, RZ_Uint32 status, RZ_Word, RZ_ScrProxy_Reply_f) {
    g_host.calls.push_back("error " + std::to_string(status));
    return RZ_STAT_SUCCESS;
}
const RZ_ScrProxy_ErrorApi_t kError = {ErrorNote};

RZ_Status_t MakeCall(const RZ_Ucs2* number) {
    g_host.calls.push_back("makeCall " + bt::S(number));
    return g_host.wtaiStatus;
}
RZ_Status_t SendDtmf(const RZ_Ucs2* tones) {
    g_host.calls.push_back("sendDtmf " + bt::S(tones));
    return g_host.wtaiStatus;
}
RZ_Status_t AddPB(const RZ_Ucs2*, const RZ_Ucs2*) { return g_host.wtaiStatus; }
RZ_Status_t Location(void*, void*, const RZ_Ucs2*, const RZ_Ucs2*, RZ_Object_Core_t*) {
    g_host.calls.push_back("location");
    return g_host.wtaiStatus;
}
const RZ_ScrProxy_WtaiApi_t kWtai = {MakeCall, SendDtmf, AddPB, Location};

// A proxy over the recording tables (or the given WTAI table), registered
// in the WAE context.
RZ_ScrProxy_t* NewProxy(const RZ_ScrProxy_WtaiApi_t* wtai = &kWtai) {
    g_host = Host{};
    RZ_ScrProxy_t* proxy = RZ_ScrProxy_New();
    EXPECT_EQ(RZ_ScrProxy_Init(proxy, &g_owner, &kBrowser, &kListener, &kDialogs, wtai, nullptr, &kError),
              RZ_STAT_SUCCESS);
    RZ_Wae_SetScriptProxy(RZ_Wae_Get(), proxy);
    return proxy;
}
void DropProxy(RZ_ScrProxy_t* proxy) {
    RZ_Wae_ClearScriptProxy(RZ_Wae_Get());
    RZ_ScrProxy_Delete(proxy);
}

const std::string kUnit("\x01\x00\x00", 3);
RZ_Status_t Run(RZ_ScrProxy_t* proxy, const std::string& unit = kUnit) {
    auto* content = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(unit.size()));
    std::copy(unit.begin(), unit.end(), content);
    const RZ_Status_t status =
        RZ_ScrProxy_RunScript(proxy, bt::P(u"http://h.test/s.wmlsc#f()"), nullptr, bt::P(u"http://h.test/d.wml"),
                              content, static_cast<RZ_Uint32>(unit.size()), 106);
    if (status != RZ_STAT_SUCCESS) RZ_Mem_Free(content);
    return status;
}
// The run accepted by the engine: the proxy serves requests.
void Accepted(RZ_ScrProxy_t* proxy) {
    EngineSends(301, nullptr, 1);
    EXPECT_TRUE(pump_until([proxy] { return proxy->state == SCR_STATE_RUNNING; }));
}

RZ_Script_VarRecord_t* Var(const char16_t* name) {
    auto* var = New<RZ_Script_VarRecord_t>();
    var->name = Dup(name);
    return var;
}

void ProxyStates() {
    UseScriptedEngine();
    RZ_ScrProxy_t* proxy = NewProxy();

    // A second run before the engine's answer: 163, nothing sent.
    EXPECT_EQ(Run(proxy), RZ_STAT_SUCCESS);
    EXPECT_EQ(proxy->state, SCR_STATE_RUN_REQ);
    EXPECT_EQ(Run(proxy), RZ_STAT_SCR_ALREADY_RUNNING);
    EXPECT_TRUE(pump_until([] { return Runs() == 1; }));
    Settle();
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(g_host.calls, (std::vector<std::string>{"started"}));

    // getVar before the run answer: 162, the WMLBrowser table not called
    // and no answer.
    EngineSends(200, Var(u"n"));
    Settle();
    EXPECT_EQ(HeardCount(201), 0);
    EXPECT_EQ(g_host.calls, (std::vector<std::string>{"started"}));

    // A failed run answer: state 5, the listener hears the status; a new run
    // is accepted.
    EngineSends(301, nullptr, 10);
    EXPECT_TRUE(pump_until([proxy] { return proxy->state == SCR_STATE_STOPPED; }));
    EXPECT_EQ(g_host.calls.back(), "finished 10");
    EXPECT_EQ(Run(proxy), RZ_STAT_SUCCESS);
    EXPECT_TRUE(pump_until([] { return Runs() == 2; }));

    // Abort in state 1: state 4; a late finish is ignored, the abort answer
    // ends the call.
    g_host.calls.clear();
    EXPECT_EQ(RZ_ScrProxy_AbortScript(proxy), RZ_STAT_SUCCESS);
    EXPECT_EQ(proxy->state, SCR_STATE_ABORT_REQ);
    EXPECT_TRUE(pump_until([] { return HeardCount(302) == 1; }));
    auto* finish = New<RZ_Script_FinishRecord_t>();
    finish->code = 1;
    EngineSends(120, finish);
    EXPECT_TRUE(pump_until([] { return HeardCount(121) == 1; }));
    EXPECT_EQ(proxy->state, SCR_STATE_ABORT_REQ);
    EXPECT_TRUE(g_host.calls.empty());
    EngineSends(303, nullptr, 1);
    EXPECT_TRUE(pump_until([proxy] { return proxy->state == SCR_STATE_STOPPED; }));
    EXPECT_EQ(g_host.calls, (std::vector<std::string>{"finished 1"}));

    // Terminate in state 2: a reply that cannot reach the engine (its
    // sender address is unknown) ends the call, the listener hearing 0
    // before the error notifier hears 164; terminating again does nothing.
    EXPECT_EQ(Run(proxy), RZ_STAT_SUCCESS);
    Accepted(proxy);
    g_host.calls.clear();
    auto* set = Var(u"x");
    set->value = Dup(u"1");
    EngineSends(202, set, 1, 77);
    EXPECT_TRUE(pump_until([proxy] { return proxy->state == SCR_STATE_STOPPED; }));
    EXPECT_EQ(g_host.calls, (std::vector<std::string>{"setVar x", "finished 0", "error 164"}));
    EXPECT_EQ(RZ_ScrProxy_Terminate(proxy), RZ_STAT_SUCCESS);
    EXPECT_EQ(g_host.calls.size(), 3u);

    // A location request whose entry fails: no go, no answer.
    EXPECT_EQ(Run(proxy), RZ_STAT_SUCCESS);
    Accepted(proxy);
    g_host.calls.clear();
    g_host.wtaiStatus = RZ_STAT_FAILURE;
    auto* location = New<RZ_Script_VendorRecord_t>();
    location->first = Dup(u"http://h.test/where");
    location->second = Dup(u"ll");
    location->third = Dup(u"pn");
    EngineSends(743, location);
    Settle();
    EXPECT_EQ(g_host.calls, (std::vector<std::string>{"location"}));
    EXPECT_EQ(HeardCount(793), 0);
    // With the entry's success the go carries the headers and is answered.
    g_host.wtaiStatus = RZ_STAT_SUCCESS;
    location = New<RZ_Script_VendorRecord_t>();
    location->first = Dup(u"http://h.test/where");
    EngineSends(743, location);
    EXPECT_TRUE(pump_until([] { return HeardCount(793) == 1; }));
    EXPECT_EQ(g_host.calls, (std::vector<std::string>{"location", "location", "go http://h.test/where with headers"}));

    // The getVar answer carries the value the page gave.
    EngineSends(200, Var(u"n"));
    EXPECT_TRUE(pump_until([] { return HeardCount(201) == 1; }));
    for (const Heard& h : HeardNow())
        if (h.type == 201) EXPECT_EQ(h.text, "v");
    DropProxy(proxy);
}

TEST(WmlAgentMessages, TheScriptProxysStatesThroughTheMessages) {
    EXPECT_EQ(brt::run(ProxyStates), 0);
}

void Replies() {
    UseScriptedEngine();

    // An alert while no proxy is registered: deleted with 162, no answer.
    RZ_Msg_t* direct = RZ_Msg_New(1, Address(5), Address(6), 125);
    direct->data = Dup(u"hello");
    EXPECT_EQ(RZ_Wml_Dialogalertreq(direct), RZ_STAT_SCR_NOT_RUNNING);
    EngineSends(125, Dup(u"hello"));
    EngineSends(305, nullptr);
    // Nothing answers without a proxy: a recorded refresh sent after them
    // shows they have been handled.
    browser_handler_calls_clear();
    RZ_MsgDsp_Register(RZ_MSG_KEY_UI, 212, browser_handler_record);
    EngineSends(212, nullptr);
    EXPECT_TRUE(pump_until([] { return !browser_handler_calls().empty(); }));
    RZ_MsgDsp_Register(RZ_MSG_KEY_UI, 212, RZ_Wml_Refreshreq);
    EXPECT_EQ(HeardCount(124), 0);
    EXPECT_EQ(HeardCount(306), 0) << "no proxy: no continue answer either";

    RZ_ScrProxy_t* proxy = NewProxy();
    EXPECT_EQ(Run(proxy), RZ_STAT_SUCCESS);
    Accepted(proxy);

    // Confirm answered with the second button: 126 with the choice 0.
    auto* confirm = New<RZ_Script_ConfirmRecord_t>();
    confirm->message = Dup(u"sure?");
    confirm->choice = 7;
    EngineSends(127, confirm);
    EXPECT_TRUE(pump_until([] { return g_host.dialogReply != nullptr; }));
    EXPECT_EQ(g_host.calls.back(), "confirm sure?");
    g_host.dialogReply(g_host.dialogObject, 1, 2, 0);
    EXPECT_TRUE(pump_until([] { return HeardCount(126) == 1; }));
    for (const Heard& h : HeardNow())
        if (h.type == 126) EXPECT_EQ(h.choice, 0);

    // A prompt the user dismissed: no answer. One answered: the text.
    g_host.dialogReply = nullptr;
    auto* prompt = New<RZ_Script_PromptRecord_t>();
    prompt->message = Dup(u"name?");
    EngineSends(129, prompt);
    EXPECT_TRUE(pump_until([] { return g_host.dialogReply != nullptr; }));
    g_host.dialogReply(g_host.dialogObject, 1, reinterpret_cast<RZ_Word>(bt::P(u"typed")), 1);
    Settle();
    EXPECT_EQ(HeardCount(128), 0);
    g_host.dialogReply = nullptr;
    prompt = New<RZ_Script_PromptRecord_t>();
    prompt->message = Dup(u"name?");
    EngineSends(129, prompt);
    EXPECT_TRUE(pump_until([] { return g_host.dialogReply != nullptr; }));
    g_host.dialogReply(g_host.dialogObject, 1, reinterpret_cast<RZ_Word>(bt::P(u"typed")), 0);
    EXPECT_TRUE(pump_until([] { return HeardCount(128) == 1; }));
    for (const Heard& h : HeardNow())
        if (h.type == 128) EXPECT_EQ(h.text, "typed");

    // A dialog whose entry could not show it is answered at once with the
    // entry's refusal (10 ends the script with error 9 on the engine's side),
    // so the script does not wait for ever.
    const struct {
        RZ_Uint16 request, reply;
        RZ_Status_t refusal;
    } kRefused[] = {{125, 124, RZ_STAT_OUT_OF_MEMORY}, {127, 126, RZ_STAT_FAILURE}, {129, 128, RZ_STAT_OUT_OF_MEMORY}};
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.request);
        g_host.dialogStatus = c.refusal;
        g_host.dialogReply = nullptr;
        const int before = HeardCount(c.reply);
        void* data = nullptr;
        if (c.request == 125) {
            data = Dup(u"note");
        } else if (c.request == 127) {
            auto* confirm = New<RZ_Script_ConfirmRecord_t>();
            confirm->message = Dup(u"note");
            confirm->choice = 7;
            data = confirm;
        } else {
            auto* prompt = New<RZ_Script_PromptRecord_t>();
            prompt->message = Dup(u"note");
            data = prompt;
        }
        EngineSends(c.request, data);
        EXPECT_TRUE(pump_until([&c, before] { return HeardCount(c.reply) == before + 1; }));
        Heard last{};
        for (const Heard& h : HeardNow())
            if (h.type == c.reply) last = h;
        EXPECT_EQ(last.status, c.refusal);
        if (c.reply == 126) EXPECT_EQ(last.choice, 0);
        EXPECT_EQ(g_host.dialogReply, nullptr);
    }
    g_host.dialogStatus = RZ_STAT_SUCCESS;

    // sendDTMF refused by the telephony side is still answered 751; a
    // refused makeCall is not.
    g_host.wtaiStatus = RZ_STAT_FAILURE;
    auto* tones = New<RZ_Script_TextRecord_t>();
    tones->text = Dup(u"123");
    EngineSends(701, tones);
    EXPECT_TRUE(pump_until([] { return HeardCount(751) == 1; }));
    auto* number = New<RZ_Script_TextRecord_t>();
    number->text = Dup(u"555");
    EngineSends(700, number);
    Settle();
    EXPECT_EQ(HeardCount(751), 1);
    EXPECT_EQ(g_host.calls.back(), "makeCall 555");

    // An error notification is shown and answered 141.
    EngineSends(130, nullptr, 138);
    EXPECT_TRUE(pump_until([] { return HeardCount(141) == 1; }));
    EXPECT_EQ(g_host.calls.back(), "error 138");
    DropProxy(proxy);
}

TEST(WmlAgentMessages, TheUserAgentsReplies) {
    EXPECT_EQ(brt::run(Replies), 0);
}

// ---- With the engine itself ----

std::string Compile(const std::string& source) {
    WMLS_Startup();
    // WTAPublic (library 512) beside the compiler's standard libraries.
    static const WMLS_LibFunction kWtaPublic[] = {{"makeCall", 0, 1}, {"sendDTMF", 1, 1}, {"addPBEntry", 2, 2}};
    WMLS_AddLibrary("WTAPublic", 512, 3, kWtaPublic);
    int length = 0;
    unsigned char* unit = nullptr;
    const int rc = WMLS_Encode(static_cast<int>(source.size()), source.c_str(), &length, &unit, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, 0);
    std::string out = unit ? std::string(reinterpret_cast<const char*>(unit), static_cast<std::size_t>(length)) : "";
    WMLS_FreeBuffers(&unit, nullptr, nullptr);
    return out;
}

// WTAPublic.makeCall: the engine's request reaches the phone's services
// through the proxy, the WTA manager answers the browser application with
// 0x8807, and the value comes back to the waiting script.
void MakeCall() {
    RZ_Script_RegisterHandlers();
    RZ_Wml_RegisterHandlers();
    wta_recorder::create(kWtaObject);
    // The shell's root reaches the host's browser.
    SimBrowserManagerGet()->ResetForTest();
    SimBrowserManagerGet()->AddBrowser(0);
    RZ_Browser_Application* app = RZ_Browser_Application_Get();
    app->shell = RZ_MVC_UJXShell_New(ooc_ptr(app), &RZ_Browser_MimeTable, &RZ_Browser_AppServicesTable, app);
    ASSERT_NE(app->shell, nullptr);
    const std::string unit = Compile(
        "extern function f() { var r = WTAPublic.makeCall(\"123\");"
        " if (isvalid r) WMLBrowser.setVar(\"r\", \"v\" + r); else WMLBrowser.setVar(\"r\", \"invalid\"); }");
    ASSERT_FALSE(unit.empty());
    const auto* services = reinterpret_cast<const RZ_ScrProxy_WtaiApi_t*>(&RZ_Browser_AppServicesTable.wtaRequest0);
    struct Case {
        std::int16_t value;
        const char* set;
    };
    const Case cases[] = {{0, "setVar r=v"}, {-2, "setVar r=invalid"}, {7, "setVar r=v7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        wta_recorder::requests().clear();
        wta_recorder::script({{WTA_MSG_WTAI_SCRIPT_RESP, c.value, u""}});
        RZ_ScrProxy_t* proxy = NewProxy(services);
        g_host.withValues = true;
        ASSERT_EQ(Run(proxy, unit), RZ_STAT_SUCCESS);
        EXPECT_TRUE(pump_until([proxy] { return proxy->state == SCR_STATE_FINISHED; }))
            << static_cast<int>(proxy->state) << " engine " << RZ_Script_Ctx_GetState();
        EXPECT_EQ(g_host.calls, (std::vector<std::string>{"started", c.set, "finished 1"}));
        ASSERT_EQ(wta_recorder::requests().size(), 1u);
        EXPECT_EQ(wta_recorder::requests()[0].id, WTA_MSG_WTAI_SCRIPT_REQ);
        // The finish acknowledged: the engine is idle again.
        EXPECT_TRUE(pump_until([] { return RZ_Script_Ctx_GetState() == SCRIPT_STATE_IDLE; }));
        DropProxy(proxy);
    }
    RZ_Object_Delete(app->shell);
    app->shell = nullptr;
}

TEST(WmlAgentMessages, WtaPublicMakeCallIsAnsweredThroughTheWtaManagerAndTheBrowserApplication) {
    EXPECT_EQ(brt::run(MakeCall), 0);
}

}  // namespace

}  // namespace agent_msg_test
