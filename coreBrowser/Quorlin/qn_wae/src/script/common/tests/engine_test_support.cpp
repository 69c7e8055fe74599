#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "Tessaly.h"
#include "sign_text_double.h"
#include "rz_hed_loaderclient.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg.h"
#include "unit_bytes.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_lib.h"
#include "scr_str.h"
#include "scr_val.h"

namespace et {

namespace {

void PutMb(Bytes& out, std::uint32_t value) {
    const Bytes mb = ub::Mb(value);
    out.insert(out.end(), mb.begin(), mb.end());
}

RZ_Ucs2* Dup(const std::string& utf8) {
    const std::u16string text = bt::U(utf8);
    auto* out = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(sizeof(RZ_Ucs2) * (text.size() + 1)));
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
    out[text.size()] = 0;
    return out;
}

}  // namespace

Bytes ConstInt(std::int32_t value) {
    Bytes out;
    if (value >= -128 && value <= 127) {
        out = {0, static_cast<std::uint8_t>(value)};
    } else if (value >= -32768 && value <= 32767) {
        out = {1, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    } else {
        out = {2, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    }
    return out;
}

Bytes ConstFloat(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return {3, static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

Bytes ConstString(const std::string& utf8) {
    if (utf8.empty()) return {5};
    Bytes out{4};
    PutMb(out, static_cast<std::uint32_t>(utf8.size()));
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
}

Bytes BuildUnit(const UnitParts& parts) {
    Bytes body;
    PutMb(body, static_cast<std::uint32_t>(parts.constants.size()));
    PutMb(body, 106);
    for (const Bytes& c : parts.constants) body.insert(body.end(), c.begin(), c.end());
    PutMb(body, static_cast<std::uint32_t>(parts.pragmas.size()));
    for (const Bytes& p : parts.pragmas) body.insert(body.end(), p.begin(), p.end());
    body.push_back(static_cast<std::uint8_t>(parts.functions.size()));
    body.push_back(static_cast<std::uint8_t>(parts.names.size()));
    for (const auto& [index, name] : parts.names) {
        body.push_back(index);
        body.push_back(static_cast<std::uint8_t>(name.size()));
        body.insert(body.end(), name.begin(), name.end());
    }
    for (const Function& f : parts.functions) {
        body.push_back(f.args);
        body.push_back(f.locals);
        PutMb(body, static_cast<std::uint32_t>(f.code.size()));
        body.insert(body.end(), f.code.begin(), f.code.end());
    }
    Bytes unit{0x01};
    PutMb(unit, static_cast<std::uint32_t>(body.size()));
    unit.insert(unit.end(), body.begin(), body.end());
    return unit;
}

Bytes MainUnit(const Bytes& code, std::uint8_t args, std::uint8_t locals, const std::vector<Bytes>& constants) {
    UnitParts parts;
    parts.constants = constants;
    parts.names = {{0, "main"}};
    parts.functions = {{args, locals, code}};
    return BuildUnit(parts);
}

Bytes Compile(const std::string& source) {
    WMLS_Startup();
    // The libraries beyond the compiler's standard ones (a second
    // registration is refused as a duplicate and changes nothing).
    static const WMLS_LibFunction kCrypto[] = {{"signText", 0, 4}};
    static const WMLS_LibFunction kWtaPublic[] = {{"makeCall", 0, 1}, {"sendDTMF", 1, 1}, {"addPBEntry", 2, 2}};
    WMLS_AddLibrary("Crypto", SCR_LIB_CRYPTO, 1, kCrypto);
    WMLS_AddLibrary("WTAPublic", SCR_LIB_WTAPUBLIC, 3, kWtaPublic);
    int length = 0;
    unsigned char* unit = nullptr;
    int line = 0;
    int column = 0;
    const int rc = WMLS_Encode(static_cast<int>(source.size()), source.c_str(), &length, &unit, nullptr, nullptr,
                               nullptr, nullptr, &line, &column, nullptr);
    EXPECT_EQ(rc, 0) << "line " << line << " column " << column << " of\n" << source;
    Bytes out;
    if (rc == 0 && unit) out.assign(unit, unit + length);
    WMLS_FreeBuffers(&unit, nullptr, nullptr);
    return out;
}

void RunUrl(const Bytes& unit, const std::string& url, const std::string& referer, const std::string& postfields) {
    RZ_Script_Ctx_SetState(SCRIPT_STATE_RUNNING);
    RZ_Script_Run(Dup(url), postfields.empty() ? nullptr : Dup(postfields), referer.empty() ? nullptr : Dup(referer),
                  unit.data(), static_cast<RZ_Uint32>(unit.size()), 106);
}

void RunScript(const Bytes& unit, const std::string& call, const std::string& referer, const std::string& postfields) {
    RunUrl(unit, std::string(kUnitUrl) + "#" + call, referer, postfields);
}

int ResumeAll(int max) {
    int n = 0;
    while (n < max && RZ_Script_Ctx_GetState() == SCRIPT_STATE_YIELDED) {
        RZ_Script_Resume();
        ++n;
    }
    return n;
}

void AcknowledgeError() { RZ_Script_errorAckResp(); }

bool AnswerUnit(const Bytes& unit, const std::string& responseUrl, RZ_Status_t status) {
    const bool ok = RZ_Script_UnitResp(status, Dup(responseUrl), unit.data(), static_cast<RZ_Uint32>(unit.size()), 106);
    if (!ok && RZ_Script_Ctx_GetState() != SCRIPT_STATE_IDLE) {
        if (RZ_Script_GetError() == SCR_ERR_NONE) RZ_Script_SetError(SCR_ERR_BYTECODE);
        RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
    }
    return ok;
}

void Reply(RZ_Uint16 type, RZ_Int32 status, void* record) {
    RZ_Msg_t* msg = RZ_Msg_New(1, 0, 0, type);
    ASSERT_NE(msg, nullptr);
    msg->status = status;
    msg->data = record;
    switch (type) {
        case 201: RZ_Script_getVarResp(msg); break;
        case 203: RZ_Script_setVarResp(msg); break;
        case 207: RZ_Script_prevResp(msg); break;
        case 209: RZ_Script_newContextResp(msg); break;
        case 211: RZ_Script_goResp(msg); break;
        case 213: RZ_Script_refreshResp(msg); break;
        case 124: RZ_Script_alertResp(msg); break;
        case 126: RZ_Script_confirmResp(msg); break;
        case 128: RZ_Script_promptResp(msg); break;
        default: ADD_FAILURE() << "no reply of type " << type; RZ_Msg_Delete(msg);
    }
}

void* VarReply(const std::string& name, const std::string& value) {
    auto* r = static_cast<RZ_Script_VarRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_VarRecord_t)));
    r->name = Dup(name);
    r->value = Dup(value);
    return r;
}

void* ConfirmReply(bool ok) {
    auto* r = static_cast<RZ_Script_ConfirmRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_ConfirmRecord_t)));
    r->message = Dup("m");
    r->ok = Dup("ok");
    r->cancel = Dup("cancel");
    r->choice = ok ? 1 : 0;
    return r;
}

void* TextReply(const std::string& utf8) { return Dup(utf8); }

void Reset() {
    RZ_Script_Ctx_FreePendingCall();
    if (ScriptContext* ctx = RZ_Script_Ctx_Get()) RZ_Script_Ctx_Reset(ctx);
}

std::vector<ScriptHandlerEvent> Events() { return script_handler_events(); }

std::vector<ScriptHandlerEvent> EventsOf(RZ_Uint16 type) {
    std::vector<ScriptHandlerEvent> out;
    for (const ScriptHandlerEvent& e : script_handler_events())
        if (e.type == type) out.push_back(e);
    return out;
}

int FinishCode() {
    const auto finishes = EventsOf(120);
    return finishes.empty() ? -1 : finishes.back().code;
}

int NotificationCode() {
    const auto notes = EventsOf(130);
    return notes.empty() ? -1 : notes.back().code;
}

std::string Utf8(const std::u16string& text) { return bt::S(text); }

std::string Describe(const ScriptVar& v) {
    switch (v.type) {
        case VAL_TYPE_INT: return "i:" + std::to_string(v.val.i);
        case VAL_TYPE_FLOAT: {
            float f = 0;
            std::memcpy(&f, &v.val.f, 4);
            std::ostringstream out;
            out.precision(9);
            out << f;
            return "f:" + out.str();
        }
        case VAL_TYPE_STR: {
            std::u16string text;
            if (v.val.s) {
                const RZ_Ucs2* units = str_chars(v.val.s);
                text.assign(units, units + str_length(v.val.s));
            }
            return "s:" + bt::S(text);
        }
        case VAL_TYPE_BOOL: return v.val.b ? "b:true" : "b:false";
        case VAL_TYPE_INVALID: return "invalid";
        default: return "none";
    }
}

std::string Top() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || !ctx->es || ctx->es->size == 0) return "none";
    return Describe(ctx->es->values[ctx->es->size - 1]);
}

std::uint8_t Error() { return RZ_Script_GetError(); }
std::uint32_t State() { return RZ_Script_Ctx_GetState(); }

void EngineTest::SetUp() {
    bt::BrowserTest::SetUp();
    script_handler_clear();
    wimui_sign_text_clear();
    RZ_Script_InitLibraries();
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    ASSERT_NE(ctx, nullptr);
    // The loader client lives from run to run.
    ctx->urlLoader = RZ_HED_HttpLoaderClient_New(1);
    ASSERT_NE(ctx->urlLoader, nullptr);
    TakeBaseline();
}

void EngineTest::UseLoaderClient(RZ_HED_LoaderClient_t* client) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    RZ_Object_Delete(ctx->urlLoader);
    ctx->urlLoader = reinterpret_cast<RZ_HED_HttpLoaderClient_t*>(client);
    TakeBaseline();
}

void EngineTest::TakeBaseline() { baseline_ = bt::LiveBlocks(); }

void EngineTest::TearDown() {
    Reset();
    EXPECT_EQ(bt::LiveBlocks(), baseline_) << "phone memory left in use after the script's reset";
    RZ_Script_Ctx_DestroyForTest();
    script_handler_clear();
    wimui_sign_text_clear();
    bt::BrowserTest::TearDown();
}

}  // namespace et

// ---- URL.loadString's loads ----

#include "test_loader_client.h"

namespace et {

namespace {

ht::TestLoaderClient* TestLoaderOfContext() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || !ctx->urlLoader || !RZ_Object_IsInstanceOf(ctx->urlLoader, &ht::kTestLoaderClientClass)) return nullptr;
    return reinterpret_cast<ht::TestLoaderClient*>(ctx->urlLoader);
}

const ht::TestLoad* WaitingLoad(ht::TestLoaderClient* client) {
    if (!client || RZ_Script_Ctx_GetState() != SCRIPT_STATE_WAIT_STRING) return nullptr;
    for (const ht::TestLoad& load : *client->loads)
        if (!load.answered) return &load;
    return nullptr;
}

}  // namespace

bool PendingLoad(std::string* url, std::string* acceptType) {
    const ht::TestLoad* load = WaitingLoad(TestLoaderOfContext());
    if (!load) return false;
    *url = load->url;
    const ScriptContext* ctx = RZ_Script_Ctx_Get();
    *acceptType = ctx->acceptType ? ctx->acceptType : "";
    return true;
}

bool AnswerLoad(RZ_Uint8 wspStatus, const std::string& contentType, const std::string& body, bool noBody) {
    ht::TestLoaderClient* client = TestLoaderOfContext();
    const ht::TestLoad* load = WaitingLoad(client);
    if (!load) return false;
    ht::LoaderAnswer answer;
    answer.statusCode = wspStatus;
    answer.contentTypeText = contentType;
    const std::string type = contentType.substr(0, contentType.find(';'));
    answer.contentType = type == "text/plain" ? 0x03 : type == "text/html" ? 0x02 : 0;
    answer.body = body;
    answer.noBody = noBody;
    return ht::AnswerClientLoad(client, load->clientId, answer) == RZ_STAT_SUCCESS;
}

}  // namespace et
