/*
 * Runs each extern function that the input unit names through the script engine and plays the
 * browser's side of the conversation. script_run_fuzz_prepare must come first: it sets up the
 * libraries and puts a test loader into the script context. script_run_fuzz_one then reads the
 * unit once to collect names and argument counts, and RunCall starts each function and answers its
 * events until it finishes or uses up its slices. The script context is shared by all calls, so it
 * is reset between them and the run aborts if anything is left in it.
 */
#include "run_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "script_handler_view.h"
#include "sign_text_double.h"
#include "rz_reader.h"
#include "rzx_mem_ujx.h"
#include "rzx_math.h"
#include "rzx_msg.h"
#include "rzx_string.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_reader.h"
#include "test_loader_client.h"

namespace {

constexpr const char16_t kBase[] = u"http://example.com/lib/unit.wmlsc";
constexpr const char16_t kReferer[] = u"http://example.com/lib/deck.wml";

// The literal arguments handed out in turn.
const char16_t* const kArgs[] = {u"1", u"'a'", u"true", u"2.5", u"invalid", u"-3", u"'x,y'", u"0", u"false", u"''"};

// Makes a copy to hand away: the callers here pass the result on and do not free it. P below only
// lends a pointer to the same units.
RZ_Ucs2* Dup(const std::u16string& text) { return RZ_Str_Strdup(reinterpret_cast<const RZ_Ucs2*>(text.c_str())); }

const RZ_Ucs2* P(const char16_t* text) { return reinterpret_cast<const RZ_Ucs2*>(text); }

// Stops at the first zero unit; a null pointer gives an empty text.
std::u16string Text(const RZ_Ucs2* text) {
    std::u16string out;
    for (const RZ_Ucs2* p = text; p && *p; ++p) out.push_back(static_cast<char16_t>(*p));
    return out;
}

// The same object as the context's urlLoader. It is deleted through the context's pointer, so this
// one must be cleared along with it.
ht::TestLoaderClient* g_loader = nullptr;

// A reply of the user agent with its status and record.
RZ_Msg_t* Reply(RZ_Uint16 type, void* data) {
    RZ_Msg_t* msg = RZ_Msg_New(1, 0, 0, type);
    // Running out of memory ends the run, here and in the records below, so that it is not taken
    // for something the script did.
    if (!msg) std::abort();
    msg->status = RZ_STAT_SUCCESS;
    msg->data = data;
    return msg;
}

void* VarRecord(const std::u16string& name, const std::u16string& value) {
    auto* r = static_cast<RZ_Script_VarRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_VarRecord_t)));
    if (!r) std::abort();
    r->name = Dup(name);
    r->value = Dup(value);
    return r;
}

// Answers one event of the script handler; false for a finish.
bool Answer(const ScriptHandlerEvent& e, const std::uint8_t* unit, std::size_t size, int* slices) {
    // Events without texts get an empty first text, so the replies below can use it without a
    // check.
    const std::u16string first = e.texts.empty() ? std::u16string() : e.texts[0];
    switch (e.type) {
        case 120: return false;
        case 130: RZ_Script_errorAckResp(); return true;
        case 305:
            // RunCall starts the count at 1. With a limit of 4, the first two of these events
            // resume the script and the third brings the count to 4 and is left unanswered, which
            // also ends RunCall's loop.
            if (++*slices >= kScriptRunFuzzSlices) return true;  // left waiting: the caller cuts it off
            RZ_Script_Resume();
            return true;
        case 0:
            // Every fetched unit is the input itself.
            if (!RZ_Script_UnitResp(RZ_STAT_SUCCESS, Dup(first), unit, static_cast<RZ_Uint32>(size),
                                    RZ_READER_CHARSET_UTF8) &&
                RZ_Script_Ctx_GetState() != SCRIPT_STATE_IDLE) {
                // An error the engine has already recorded is kept as the more exact cause; the
                // general bytecode error fills in only when there is none. The report is what lets
                // a script with a refused unit come to an end.
                if (RZ_Script_GetError() == SCR_ERR_NONE) RZ_Script_SetError(SCR_ERR_BYTECODE);
                RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
            }
            return true;
        case 200: RZ_Script_getVarResp(Reply(201, VarRecord(first, u"1"))); return true;
        case 202: RZ_Script_setVarResp(Reply(203, VarRecord(first, u""))); return true;
        case 206: RZ_Script_prevResp(Reply(207, nullptr)); return true;
        case 208: RZ_Script_newContextResp(Reply(209, nullptr)); return true;
        case 210: RZ_Script_goResp(Reply(211, Dup(first))); return true;
        case 212: RZ_Script_refreshResp(Reply(213, nullptr)); return true;
        case 125: RZ_Script_alertResp(Reply(124, Dup(first))); return true;
        case 129: RZ_Script_promptResp(Reply(128, Dup(u"answer"))); return true;
        case 127: {
            auto* r = static_cast<RZ_Script_ConfirmRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_ConfirmRecord_t)));
            if (!r) std::abort();
            r->message = Dup(u"m");
            r->ok = Dup(u"ok");
            r->cancel = Dup(u"cancel");
            r->choice = 1;
            RZ_Script_confirmResp(Reply(126, r));
            return true;
        }
        case 700:
        case 701:
        case 702:
        case 743: {
            // The four library events share one made-up result, the integer 7. The block is handed
            // over with the response and not freed here.
            auto* result = static_cast<RZ_Script_LibResult_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_LibResult_t)));
            if (!result) std::abort();
            result->payload = 7;
            result->kind = RZ_SCRIPT_RESULT_INTEGER;
            RZ_Script_libCallResp(result);
            return true;
        }
        // Other events count as handled without a reply. If the script does wait for one, RunCall
        // finds nothing more to answer and aborts with the list of events.
        default: return true;
    }
}

// Answers a waiting URL.loadString or Crypto.signText; false when nothing
// waits.
bool AnswerWaiting() {
    if (RZ_Script_Ctx_GetState() == SCRIPT_STATE_WAIT_STRING && g_loader) {
        for (const ht::TestLoad& load : *g_loader->loads) {
            // Answered loads stay in the list until the call is over, so they are passed over to
            // reach the first one still open.
            if (load.answered) continue;
            ht::LoaderAnswer answer;
            answer.contentType = 0x03;
            answer.contentTypeText = "text/plain";
            answer.body = "loaded text";
            ht::AnswerClientLoad(g_loader, load.clientId, answer);
            return true;
        }
    }
    return wimui_sign_text_deliver();
}

// One call of the function to its end or to the budget; true when it ended
// with its finish message.
bool RunCall(const std::uint8_t* data, std::size_t size, const std::u16string& fragment) {
    script_handler_clear();
    // Sets what a signText request will get, a fixed block of 20 equal bytes, so that runs of one
    // input repeat exactly.
    wimui_sign_text_answer_set(RZ_STAT_SUCCESS, std::vector<RZ_Uint8>(20, 0x5A));
    RZ_Script_Ctx_SetState(SCRIPT_STATE_RUNNING);
    RZ_Script_Run(Dup(std::u16string(kBase) + u"#" + fragment), nullptr, Dup(kReferer), data,
                  static_cast<RZ_Uint32>(size), RZ_READER_CHARSET_UTF8);
    // Only event 305 raises this count, so it limits how often a script is resumed and not how
    // many events it sends.
    int slices = 1;
    std::size_t seen = 0;
    bool finished = false;
    while (!finished && slices < kScriptRunFuzzSlices) {
        auto& events = script_handler_events();
        if (seen < events.size()) {
            // Taken as a copy because answering can make the engine record further events, and the
            // growing list may move its elements while Answer still reads this one.
            const ScriptHandlerEvent e = events[seen++];
            // The waiting loads and signatures are tried only after every recorded event has been
            // answered.
            finished = !Answer(e, data, size, &slices);
        } else if (!AnswerWaiting()) {
            // A script that waits for nothing and has not finished.
            std::fprintf(stderr, "script stuck in state %u after %zu events\n",
                         static_cast<unsigned>(RZ_Script_Ctx_GetState()), seen);
            for (const ScriptHandlerEvent& e : script_handler_events()) std::fprintf(stderr, " event %u code %d\n", e.type, e.code);
            std::fprintf(stderr, " call %s\n", std::string(fragment.begin(), fragment.end()).c_str());
            // Without this the loop would spin forever, since neither finished nor slices could
            // change any more.
            std::abort();
        }
    }
    return finished;
}

}  // namespace

void script_run_fuzz_prepare() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) std::abort();
    RZ_Script_InitLibraries();
    // The random generator's state, made on first use and kept.
    RZ_Math_SetSeed(RZ_Math_GetSeed());
    // A second call with the test loader still in place changes nothing. Any other loader in the
    // context is deleted before the new one takes its slot.
    if (!g_loader || ctx->urlLoader != reinterpret_cast<RZ_HED_HttpLoaderClient_t*>(g_loader)) {
        if (ctx->urlLoader) RZ_Object_Delete(ctx->urlLoader);
        g_loader = ht::NewTestLoaderClient();
        // The context keeps the browser's loader client type; the test
        // client shares its base, which is all the engine uses.
        ctx->urlLoader = reinterpret_cast<RZ_HED_HttpLoaderClient_t*>(g_loader);
    }
}

void script_run_fuzz_release() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    // Deletes the context's loader only if it is the one made here. g_loader is cleared in either
    // case, so a later prepare makes a new client.
    if (ctx && g_loader && ctx->urlLoader == reinterpret_cast<RZ_HED_HttpLoaderClient_t*>(g_loader)) {
        RZ_Object_Delete(ctx->urlLoader);
        ctx->urlLoader = nullptr;
    }
    g_loader = nullptr;
}

ScriptRunFuzzStats script_run_fuzz_one(const std::uint8_t* data, std::size_t size) {
    ScriptRunFuzzStats stats;
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return stats;
    // The extern functions and their argument counts, from a first read.
    std::vector<std::pair<std::u16string, int>> functions;
    RZ_Reader reader;
    RZ_Reader_Init(&reader, data, static_cast<RZ_Uint32>(size), RZ_READER_CHARSET_UTF8);
    if (RZ_ScriptReader_ReadUnit(&reader, P(kReferer), P(kBase)) && ctx->fnames) {
        for (RZ_Int32 i = 0; i < ctx->fnames->size; ++i) {
            const ScriptFuncName& entry = ctx->fnames->entries[i];
            // The index comes from the unit itself, so it is compared with the size of the
            // function table first. Names that lead to no function are left out.
            const ScriptFunc* func = ctx->fp && static_cast<RZ_Int32>(entry.index) < ctx->fp->size
                                         ? ctx->fp->funcs[entry.index]
                                         : nullptr;
            // Name and count are copied because the reset below drops the tables they come from.
            if (func) functions.emplace_back(Text(entry.name), func->args);
        }
    }
    RZ_Script_Ctx_Reset(ctx);
    script_handler_clear();
    for (const auto& [name, args] : functions) {
        std::u16string fragment = name + u"(";
        // Three arguments give "(1,'a',true)" after the name, and none gives "()". After the tenth
        // literal the list starts over, so an eleventh argument is 1 again.
        for (int k = 0; k < args; ++k) fragment += (k ? u"," : u"") + std::u16string(kArgs[k % 10]);
        fragment += u")";
        ++stats.functions;
        // Each call lands in one of the two counts, so finished and cutOff add up to functions.
        if (RunCall(data, size, fragment)) ++stats.finished;
        else ++stats.cutOff;
        // The script handler's end of a script: the context back to idle.
        RZ_Script_Ctx_FreePendingCall();
        RZ_Script_Ctx_Reset(ctx);
        // The loads of this call are over (cancelled by the reset).
        if (g_loader) g_loader->loads->clear();
        wimui_sign_text_clear();
        script_handler_clear();
        // A table or call stack that survived the reset would carry over into the next function,
        // so the run ends here, at the call that left it.
        if (ctx->state != SCRIPT_STATE_IDLE || ctx->cs || ctx->fp || ctx->fs) std::abort();
    }
    return stats;
}
