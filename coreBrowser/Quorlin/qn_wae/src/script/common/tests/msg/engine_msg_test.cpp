// The script engine's end of the messages on the running tasks: the real
// engine on QN_WAE1_TASK (key 5) behind the browser's dispatch table, the
// user agent's rows (key 6) recorded on the UI task, which answers as the
// user agent would.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "msg_recorder.h"
#include "Tessaly.h"
#include "browser_test_support.h"
#include "runtime_harness.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp.h"
#include "rzx_script_handler.h"
#include "rzx_string.h"

// The engine's registration, by name.
void RZ_Script_RegisterHandlers();

namespace engine_msg_test {

namespace {

using brt::pump_until;

struct Sent {
    std::uint16_t type;
    RZ_Int32 status;
    RZ_Int32 code;     // 120: the finish code
    std::string text;  // 120: the finish text
};
std::mutex g_lock;
std::vector<Sent> g_sent;

std::vector<Sent> SentNow() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_sent;
}
bool SentOf(std::uint16_t type, Sent* out = nullptr) {
    for (const Sent& s : SentNow())
        if (s.type == type) {
            if (out) *out = s;
            return true;
        }
    return false;
}

// What the engine sends to the user agent (UI task).
bool Agent(RZ_Msg_t* msg) {
    if (msg->type == 300 || msg->type == 500 || msg->type == 501) return false;
    Sent s{msg->type, msg->status, -1, ""};
    if (msg->type == 120 && msg->data) {
        auto* finish = static_cast<RZ_Script_FinishRecord_t*>(msg->data);
        s.code = finish->code;
        if (finish->text) s.text = bt::S(finish->text);
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_sent.push_back(s);
    }
    RZ_Script_FreeRecord(msg->type == 120 ? 120 : msg->type, msg->data);
    RZ_Msg_Delete(msg);
    return true;
}

// The harness's own work (300 without a record) and the engine's run
// requests share type 300.
RZ_Status_t RunOrWork(RZ_Msg_t* msg) {
    return msg->data ? RZ_Script_runReq(msg) : browser_handler_record(msg);
}

void UseRealEngine() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_sent.clear();
    }
    RZ_Script_RegisterHandlers();
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 300, RunOrWork);
    browser_handler_hook_set([](RZ_Msg_t* msg) { return Agent(msg); });
}

RZ_Uint16 Address(RZ_Uint32 key) {
    RZ_Uint16 a = 0;
    EXPECT_EQ(RZ_Msg_GetAddress(key, &a), RZ_STAT_SUCCESS);
    return a;
}

std::string Compile(const std::string& source) {
    WMLS_Startup();
    int length = 0;
    unsigned char* unit = nullptr;
    int line = 0, column = 0;
    const int rc = WMLS_Encode(static_cast<int>(source.size()), source.c_str(), &length, &unit, nullptr, nullptr,
                               nullptr, nullptr, &line, &column, nullptr);
    EXPECT_EQ(rc, 0) << source;
    std::string out(reinterpret_cast<const char*>(unit), unit ? length : 0);
    WMLS_FreeBuffers(&unit, nullptr, nullptr);
    return out;
}

// The user agent sends a message to the engine from the UI task.
void AgentSends(RZ_Uint16 type, RZ_Int32 status = RZ_STAT_SUCCESS, void* data = nullptr) {
    RZ_Msg_t* msg = RZ_Msg_New(1, Address(RZ_MSG_KEY_UI), Address(RZ_MSG_KEY_WAE), type);
    msg->status = status;
    msg->data = data;
    EXPECT_EQ(RZ_Msg_Send(msg), RZ_STAT_SUCCESS);
}

void RunScript(const std::string& unit, const char16_t* call) {
    auto* r = static_cast<RZ_Script_RunRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_RunRecord_t)));
    std::memset(r, 0, sizeof *r);
    r->url = RZ_Str_Strdup(bt::P(std::u16string(u"http://h.test/s.wmlsc#") + call));
    r->referer = RZ_Str_Strdup(bt::P(u"http://h.test/d.wml"));
    r->length = static_cast<RZ_Uint32>(unit.size());
    r->content = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(unit.size()));
    std::memcpy(r->content, unit.data(), unit.size());
    r->charset = 106;
    AgentSends(300, RZ_STAT_SUCCESS, r);
}

void Clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_sent.clear();
}

void Ends() {
    UseRealEngine();
    // Error 3: the notification with 138 first, the finish with 138 after
    // the user agent's answer.
    RunScript(Compile("extern function f() { return 1; }"), u"f(1, 2)");
    Sent s{};
    EXPECT_TRUE(pump_until([&] { return SentOf(130, &s); }));
    EXPECT_EQ(s.status, 138);
    ASSERT_TRUE(SentOf(301, &s));
    EXPECT_EQ(s.status, RZ_STAT_SUCCESS);
    EXPECT_FALSE(SentOf(120));
    AgentSends(141);
    EXPECT_TRUE(pump_until([&] { return SentOf(120, &s); }));
    EXPECT_EQ(s.code, 138);
    AgentSends(121);

    // Lang.abort("x"): 134 with x; Lang.exit: 133 without text.
    Clear();
    RunScript(Compile("extern function f() { Lang.abort(\"x\"); return 1; }"), u"f()");
    EXPECT_TRUE(pump_until([&] { return SentOf(120, &s); }));
    EXPECT_EQ(s.code, 134);
    EXPECT_EQ(s.text, "x");
    AgentSends(121);
    Clear();
    RunScript(Compile("extern function f() { Lang.exit(\"y\"); return 1; }"), u"f()");
    EXPECT_TRUE(pump_until([&] { return SentOf(120, &s); }));
    EXPECT_EQ(s.code, 133);
    EXPECT_EQ(s.text, "");
    AgentSends(121);

    // A getVar answered with status 10: error 9, finish code 10.
    Clear();
    RunScript(Compile("extern function f() { return WMLBrowser.getVar(\"n\"); }"), u"f()");
    EXPECT_TRUE(pump_until([] { return SentOf(200); }));
    AgentSends(201, RZ_STAT_OUT_OF_MEMORY);
    EXPECT_TRUE(pump_until([&] { return SentOf(120, &s); }));
    EXPECT_EQ(s.code, 10);
    EXPECT_FALSE(SentOf(130));
    AgentSends(121);

    // A loop of 1000 iterations yields through 305/306 round trips.
    Clear();
    RunScript(Compile("extern function f() { var i = 0; while (i < 1000) { i++; } return i; }"), u"f()");
    int continues = 0;
    for (int round = 0; round < 200; ++round) {
        EXPECT_TRUE(pump_until([&] {
            int n = 0;
            for (const Sent& x : SentNow()) n += x.type == 305;
            return n > continues || SentOf(120);
        }));
        if (SentOf(120)) break;
        ++continues;
        AgentSends(306);
    }
    EXPECT_TRUE(SentOf(120, &s));
    EXPECT_EQ(s.code, 1);
    EXPECT_GE(continues, 2);
    AgentSends(121);
    browser_handler_hook_set(nullptr);
}

TEST(ScriptEngineMessages, TheEndsOfAScriptThroughTheDispatchTable) {
    EXPECT_EQ(brt::run(Ends), 0);
}

}  // namespace

}  // namespace engine_msg_test
