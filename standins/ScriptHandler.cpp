/*
 * Records what the engine sends as a type, a code and the strings, and frees the records it is
 * handed, so a test can read the events afterwards. Two switches make sends or unit fetches fail,
 * and a failed one is not recorded. The loader callback goes further: it passes a URL.loadString
 * response on to the engine, or sets an error, and deletes the response on each path. TextsOf and
 * RZ_Script_FreeRecord both choose the record's layout from the message type alone, so their casts
 * must agree with what the sender allocated.
 */
#include "ScriptHandler.h"

#include "rz_hed_loaderclient.h"
#include "rz_hed_urlresponse.h"
#include "rzx_mem_ujx.h"
#include "scr_api.h"
#include "scr_context.h"

namespace {

std::vector<ScriptHandlerEvent> g_events;
bool g_failSends = false;
bool g_failFetchesQuietly = false;

// Null gives an empty string, so a missing string keeps its place in the list: a prompt without
// default input yields its message and then "".
std::u16string Text(const RZ_Ucs2* text) {
    std::u16string out;
    if (text)
        for (const RZ_Ucs2* p = text; *p; ++p) out.push_back(static_cast<char16_t>(*p));
    return out;
}

// The finish code of the interpreter error that ended a script.
RZ_Int32 FinishCode(RZ_Uint8 error) {
    // Indexed by the interpreter error: 0 gives 1, 5 gives 130, 11 gives 134. From 12 on the error
    // lies past the table and gives 0.
    static const RZ_Int32 kCodes[] = {1, 132, 137, 138, 130, 130, 131, 135, 136, 10, 133, 134};
    return error < sizeof(kCodes) / sizeof(kCodes[0]) ? kCodes[error] : 0;
}

// Reads the strings in a fixed order per type, for example number before name for 702. A type
// without a case gives an empty list, as does a null record.
std::vector<std::u16string> TextsOf(RZ_Uint16 type, const void* record) {
    if (!record) return {};
    switch (type) {
        case 200:
        case 202: {
            auto* r = static_cast<const RZ_Script_VarRecord_t*>(record);
            return {Text(r->name), Text(r->value)};
        }
        case 125:
        case 210: return {Text(static_cast<const RZ_Ucs2*>(record))};
        case 127: {
            auto* r = static_cast<const RZ_Script_ConfirmRecord_t*>(record);
            return {Text(r->message), Text(r->ok), Text(r->cancel)};
        }
        case 129: {
            auto* r = static_cast<const RZ_Script_PromptRecord_t*>(record);
            return {Text(r->message), Text(r->defaultInput)};
        }
        case 700:
        case 701: return {Text(static_cast<const RZ_Script_TextRecord_t*>(record)->text)};
        case 702: {
            auto* r = static_cast<const RZ_Script_PBEntryRecord_t*>(record);
            return {Text(r->number), Text(r->name)};
        }
        case 743: {
            auto* r = static_cast<const RZ_Script_VendorRecord_t*>(record);
            return {Text(r->first), Text(r->second), Text(r->third)};
        }
        default: return {};
    }
}

}  // namespace

// The strings go before the record, since their pointers are stored in it. Types without a case
// lose only the record's own block, so the type must be the one the record was built for.
void RZ_Script_FreeRecord(RZ_Uint16 type, void* record) {
    if (!record) return;
    switch (type) {
        case 200:
        case 202: {
            auto* r = static_cast<RZ_Script_VarRecord_t*>(record);
            RZ_Mem_Free(r->name);
            RZ_Mem_Free(r->value);
            break;
        }
        case 127: {
            auto* r = static_cast<RZ_Script_ConfirmRecord_t*>(record);
            RZ_Mem_Free(r->message);
            RZ_Mem_Free(r->ok);
            RZ_Mem_Free(r->cancel);
            break;
        }
        case 129: {
            auto* r = static_cast<RZ_Script_PromptRecord_t*>(record);
            RZ_Mem_Free(r->message);
            RZ_Mem_Free(r->defaultInput);
            break;
        }
        case 120: RZ_Mem_Free(static_cast<RZ_Script_FinishRecord_t*>(record)->text); break;
        case 700:
        case 701: RZ_Mem_Free(static_cast<RZ_Script_TextRecord_t*>(record)->text); break;
        case 702: {
            auto* r = static_cast<RZ_Script_PBEntryRecord_t*>(record);
            RZ_Mem_Free(r->number);
            RZ_Mem_Free(r->name);
            break;
        }
        case 743: {
            auto* r = static_cast<RZ_Script_VendorRecord_t*>(record);
            RZ_Mem_Free(r->first);
            RZ_Mem_Free(r->second);
            RZ_Mem_Free(r->third);
            break;
        }
        default: break;  // a bare text, or a record without strings
    }
    RZ_Mem_Free(record);
}

void RZ_Script_Finish(RZ_Uint8 error) {
    ScriptHandlerEvent event{120, FinishCode(error), {}};
    // Other errors leave the list empty, so a test must check the code or the size before reading
    // texts[0].
    if (error == SCR_ERR_ABORT) event.texts.push_back(Text(RZ_Script_GetExitText()));
    g_events.push_back(event);
}

void RZ_Script_NotifyError(RZ_Int32 code) { g_events.push_back({130, code, {}}); }

bool RZ_ScriptHandler_SendContinue() {
    if (g_failSends) return false;
    g_events.push_back({305, 0, {}});
    return true;
}

// The record is consumed whatever the result; the caller must not use or free it after a false
// either.
bool RZ_ScriptHandler_SendRequest(RZ_Uint16 type, void* record) {
    if (g_failSends) {
        RZ_Script_FreeRecord(type, record);
        return false;
    }
    // The strings are copied into the event here, which has to happen before the record is freed.
    g_events.push_back({type, 0, TextsOf(type, record)});
    RZ_Script_FreeRecord(type, record);
    return true;
}

bool RZ_ScriptHandler_FetchUnit(const RZ_Ucs2* url) {
    // Tested ahead of g_failSends: with both switches set, the fetch fails and no error is set.
    if (g_failFetchesQuietly) return false;
    if (g_failSends) {
        // The load cannot start: the handler ends the script as out of memory.
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    g_events.push_back({0, 0, {Text(url)}});
    return true;
}

RZ_Status_t RZ_ScriptHandler_UrlResponse(RZ_HED_LoaderClient_t*, RZ_HED_UrlResponse_t* response, RZ_Uint32,
                                         RZ_Word) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    // Released whatever the script's state, even idle, and the pointer cleared so that later code
    // does not delete the request again.
    if (ctx && ctx->urlRequest) {
        RZ_Object_Delete(ctx->urlRequest);
        ctx->urlRequest = nullptr;
    }
    // No script is waiting any more, so a late response is deleted without reaching the engine.
    if (!ctx || ctx->state == SCR_STATE_IDLE) {
        if (response) RZ_Object_Delete(response);
        return RZ_STAT_SUCCESS;
    }
    bool done = false;
    // Usable means that the script still waits for the string and the response has both a URL and
    // a body. Anything else leaves done false and goes on to the check below.
    if (ctx->state == SCR_STATE_WAIT_STRING && response && response->url && response->body) {
        done = RZ_Script_loadStringResp(static_cast<RZ_Status_t>(response->loadStatus),
                                        static_cast<RZ_Uint8>(response->statusCode), response->body->data,
                                        response->body->length, static_cast<RZ_Uint8>(response->contentType),
                                        response->charset, response->contentTypeString);
    } else {
        RZ_Script_SetError(SCR_ERR_LOAD);
    }
    // The state is read afresh because the engine call above may have changed it; a script that is
    // idle by now gets no status report from here.
    if (!done && RZ_Script_Ctx_GetState() != SCR_STATE_IDLE) {
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
    }
    if (response) RZ_Object_Delete(response);
    return RZ_STAT_SUCCESS;
}

// Hands out the list itself, so a test may edit it. A reference to an element may dangle once
// another event is pushed.
std::vector<ScriptHandlerEvent>& script_handler_events() { return g_events; }

// Both failure switches go back to off as well, so a test must set them after clearing.
void script_handler_clear() {
    g_events.clear();
    g_failSends = false;
    g_failFetchesQuietly = false;
}

void script_handler_fail_sends(bool fail) { g_failSends = fail; }

void script_handler_fail_fetches_quietly(bool fail) { g_failFetchesQuietly = fail; }
