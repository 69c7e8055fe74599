/*
 * Records what the script handler sends and fetches, so that a test can read it back as a list of
 * events in call order. Sent and Fetched are the two hooks, and Install puts them in place. Both
 * check the failure flags before they record, so a refused call leaves no event. Sent owns a
 * message once it accepts it: it copies the strings into the event, then frees the record and the
 * message, so events hold no pointers into handler memory.
 */
#include "script_handler_view.h"

#include "scr_context.h"
#include "scr_types.h"

namespace {

std::vector<ScriptHandlerEvent> g_events;
bool g_failSends = false;
bool g_failFetchesQuietly = false;

std::u16string Text(const RZ_Ucs2* text) {
    std::u16string out;
    // A null field becomes an empty string, so the two look alike in an event; a null record gives
    // no texts at all.
    if (text)
        for (const RZ_Ucs2* p = text; *p; ++p) out.push_back(static_cast<char16_t>(*p));
    return out;
}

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

bool Sent(RZ_Msg_t* msg) {
    const bool ending = msg->type == 120 || msg->type == 130 || msg->type == 301 || msg->type == 303;
    // The four types above are recorded even while sends fail. For the others, false leaves the
    // message unfreed, still in the caller's hands.
    if (g_failSends && !ending) return false;
    ScriptHandlerEvent event{msg->type, 0, {}};
    if (msg->type == 120) {
        const auto* record = static_cast<const RZ_Script_FinishRecord_t*>(msg->data);
        event.code = record ? record->code : 0;
        if (record && record->code == RZ_Script_FinishCode(SCR_ERR_ABORT)) event.texts.push_back(Text(record->text));
    } else if (msg->type == 130 || msg->type == 301 || msg->type == 303) {
        event.code = msg->status;
    } else {
        event.texts = TextsOf(msg->type, msg->data);
    }
    g_events.push_back(event);
    RZ_Script_FreeRecord(msg->type, msg->data);
    // Cleared so that RZ_Msg_Delete does not meet a pointer to the record just freed.
    msg->data = nullptr;
    RZ_Msg_Delete(msg);
    return true;
}

bool Fetched(const RZ_Ucs2* url) {
    // Tested first: with both flags set, the fetch fails and no error is set.
    if (g_failFetchesQuietly) return false;
    if (g_failSends) {
        // The load cannot start: the handler ends the script as out of memory.
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    g_events.push_back({0, 0, {Text(url)}});
    return true;
}

void Install() {
    RZ_ScriptHandler_SetSendHookForTest(Sent);
    RZ_ScriptHandler_SetFetchHookForTest(Fetched);
}

// Install returns void; the comma expression supplies a value, so the call can run as an
// initializer.
[[maybe_unused]] const bool g_installed = (Install(), true);

}  // namespace

std::vector<ScriptHandlerEvent>& script_handler_events() { return g_events; }

void script_handler_clear() {
    g_events.clear();
    g_failSends = false;
    g_failFetchesQuietly = false;
    Install();
}

void script_handler_fail_sends(bool fail) { g_failSends = fail; }

void script_handler_fail_fetches_quietly(bool fail) { g_failFetchesQuietly = fail; }

void script_handler_view_off() {
    RZ_ScriptHandler_SetSendHookForTest(nullptr);
    RZ_ScriptHandler_SetFetchHookForTest(nullptr);
}
