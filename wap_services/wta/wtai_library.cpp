// The public WTAI library: one machine per function, one request at a time.
// Every step that needs the user or the phone is a request to a controller;
// its completion comes back as an event to the library, which offers it to
// the running machine.
#include "wtai_library.h"

#include <cstring>

#include "os_mem.h"
#include "text.h"
#include "wta_controllers.h"
#include "wta_server.h"

namespace {

// Results of the UI client's answers: done; the first and second key of a
// question (a panel's keys are the second and the end key); the end key.
constexpr OocWord kUiDone = 0;
constexpr OocWord kUiFirstKey = 2;
constexpr OocWord kUiSecondKey = 3;
constexpr OocWord kUiEndKey = 4;

WTAI_Public_Library* L(void* o) { return static_cast<WTAI_Public_Library*>(o); }

// ---- Steps ----

void Ui(WTAI_Public_Library* lib, std::uint32_t type, const ucs2_char* t0 = nullptr, const ucs2_char* t1 = nullptr,
        const ucs2_char* t2 = nullptr, std::uint32_t value = 0) {
    WtaUiData data{};
    data.strings[0] = t0;
    data.strings[1] = t1;
    data.strings[2] = t2;
    // The count follows the last text that is set, so a gap before it still counts: a question
    // passes three texts and gives 3, the tone panel two and gives 2, a note one and gives 1, and
    // the browser requests none and give 0.
    data.count = t2 ? 3 : t1 ? 2 : t0 ? 1 : 0;
    data.value = value;
    // Nothing is sent without a dispatcher or a UI controller. The outcome is not a return value
    // here: it reaches the running machine as WTA_EV_UI_DONE with the request type, so the states
    // compare that type before they move on.
    if (lib->dispatcher && lib->dispatcher->uiController)
        wta_ui_request(static_cast<WTA_Ui_Controller*>(lib->dispatcher->uiController), lib, type, &data);
}

// The question is a text pointer while the keys are text ids, because several callers pass a
// question they have just formatted with a name or number. Pressing the `yes` key comes back as
// kUiFirstKey.
void Question(WTAI_Public_Library* lib, const ucs2_char* text, std::uint16_t yes, std::uint16_t no) {
    Ui(lib, WTA_UI_CONFIRM, text, TEXT_ID(yes), TEXT_ID(no));
}

void Note(WTAI_Public_Library* lib, std::uint16_t text) { Ui(lib, WTA_UI_NOTE, TEXT_ID(text), nullptr, nullptr, 0); }

// `data` goes on as a bare pointer. The callers pass a file-level record or the tone string from
// the request's argument list, so it stays valid after the handler that sent the request has
// returned.
void Tel(WTAI_Public_Library* lib, std::uint32_t type, void* data = nullptr) {
    if (lib->dispatcher && lib->dispatcher->telController)
        wta_tel_request(static_cast<WTA_Telephony_Controller*>(lib->dispatcher->telController), lib, type, data);
}

void InvalidResult(WTAI_Public_Library* lib) {
    // This result serves malformed arguments and also a question the user declined. It depends on
    // lib->mode, so it has to be set before BecomeIdle clears the mode.
    lib->result = lib->mode == WTAI_MODE_SCRIPT ? WTAI_RESULT_INVALID_SCRIPT : WTAI_RESULT_INVALID_URL;
}

// Answers the requester and releases it; the argument list and the name go.
void SendResponse(WTAI_Public_Library* lib) {
    // lib->result must hold the final value on entry, because it is sent as it stands. The mode is
    // left alone: the library stays busy after the answer until the machine enters its idle state,
    // so a closing note or the browser's return cannot overlap a new request.
    void* server = lib->dispatcher ? lib->dispatcher->server : nullptr;
    // This frees the strings that the contexts point into (the number, the tones, the name and
    // number of an entry). A state that runs after this call must not read them; the idle states
    // only drop the pointers.
    wtai_string_list_free(lib->args);
    lib->args = nullptr;
    if (lib->mode == WTAI_MODE_URL) {
        wta_send_url_response(server, lib->requester, lib->result, lib->name, lib->transaction);
    } else {
        wta_send_script_response(server, lib->requester, lib->result, lib->transaction);
    }
    // The URL answer carries the name, so it can be freed only after the answer has been sent.
    if (lib->name) os_block_dealloc(lib->name);
    lib->name = nullptr;
    // The requester is the target of the answer, so its reference is released last. Clearing the
    // pointer keeps Finalise from releasing it a second time.
    if (lib->requester) ooc_send0(lib->requester, CL_RELEASE);
    lib->requester = nullptr;
}

// An allocated format text filled with `argument`; the argument itself when
// the text is missing.
ucs2_char* Formatted(std::uint16_t id, const ucs2_char* argument) {
    // Either way the caller gets a block of its own and frees it with os_block_dealloc; the
    // argument is duplicated and not handed back itself.
    ucs2_char* text = wta_text_format_dup(id, argument);
    return text ? text : wta_ucs2_dup(argument);
}

// Event arguments: a the event id, b the request type, c the value.
bool Is(std::uint32_t kind, OocWord a, OocWord b, std::uint16_t event, std::uint32_t type) {
    // The type check matters because several requests can be open at once. A completion for the
    // blank screen, for example, may arrive while a machine waits for the call status, and must
    // not move it on.
    return kind == WTA_SM_EVENT && a == event && b == type;
}
bool UiDone(std::uint32_t kind, OocWord a, OocWord b, std::uint32_t type) {
    return Is(kind, a, b, WTA_EV_UI_DONE, type);
}
bool TelDone(std::uint32_t kind, OocWord a, OocWord b, std::uint32_t type) {
    return Is(kind, a, b, WTA_EV_TEL_DONE, type);
}

// The name a lookup answered, until the machine takes it; freed after the
// event when no machine did.
ucs2_char* g_lookupName = nullptr;

// ---- Shared states ----

// Idle: the library takes new requests.
void BecomeIdle(WTAI_Public_Library* lib) {
    // The mode is the busy mark that Start tests, so this must run only once the answer is out and
    // the contexts no longer need the request.
    lib->mode = WTAI_MODE_IDLE;
    lib->machine = nullptr;
    lib->result = WTAI_RESULT_FAILED;
}

// The invalid state: answer with the invalid result; URL mode shows the
// invalid-request note first.
std::uint32_t InvalidState(WTAI_Public_Library* lib, std::uint32_t kind, OocWord a, OocWord b) {
    if (kind == WTA_SM_ENTRY) {
        // SendResponse reads the result, so it is set first. The mode survives SendResponse, which
        // lets the test below still tell a script request, which ends at once, from a URL request,
        // which waits for the note to finish.
        InvalidResult(lib);
        SendResponse(lib);
        if (lib->mode == WTAI_MODE_SCRIPT) return 0;
        Note(lib, WTAI_TEXT_INVALID);
        return WTA_SM_STAY;
    }
    // A result of 0 means finished. The callers turn it into their own idle state, and WTA_SM_STAY
    // passes through unchanged.
    return UiDone(kind, a, b, WTA_UI_NOTE) ? 0 : WTA_SM_STAY;
}

// ---- makeCall ----

struct CallContext {
    // Allocated by Formatted and owned by this context. It is kept while the question is shown and
    // freed when a new one is built or by CallForget.
    ucs2_char* confirmation;
    ucs2_char* number;  // the first argument (the library's list owns it)
    // Handed to the telephony controller by address for the lookup and for the call. Its name is
    // owned here, while its number only points to the same string as `number`.
    WTA_CALL_BLOCK block;
    std::uint8_t script;
    // Set from the key chosen in the second question: 1 closes the browser before dialling, 0
    // leaves it in the background.
    std::uint8_t closeBrowser;
};
CallContext g_call;

std::uint32_t CallHandler(void* owner, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord c);

// The idle state must be 0 in every machine, since Construct and Finalise reset a machine by
// writing 0 to its state.
enum : std::uint32_t { MC_IDLE, MC_BACKGROUND, MC_LOOKUP, MC_CONFIRM, MC_SECOND, MC_STATUS, MC_RELEASE, MC_DIAL,
                       MC_CALLING, MC_END, MC_REFUSED };

// The last entry ends the table by its null handler and not by its number, because state 0 is also
// the idle state.
const WtaStateEntry kCallTable[] = {
    {MC_IDLE, CallHandler},    {MC_BACKGROUND, CallHandler}, {MC_LOOKUP, CallHandler}, {MC_CONFIRM, CallHandler},
    {MC_SECOND, CallHandler},  {MC_STATUS, CallHandler},     {MC_RELEASE, CallHandler}, {MC_DIAL, CallHandler},
    {MC_CALLING, CallHandler}, {MC_END, CallHandler},        {MC_REFUSED, CallHandler}, {0, nullptr},
};
// The machines and their contexts are file-level and shared by every library object, so only one
// library can be in use at a time.
WtaStateMachine g_callMachine = {0, kCallTable, &g_call};

// Frees what the context owns and merely drops the two number pointers, whose string belongs to
// the argument list. It is harmless to repeat, as the pointers are cleared, so the idle state,
// Construct and Finalise can all call it.
void CallForget(CallContext* x) {
    if (x->confirmation) os_block_dealloc(x->confirmation);
    if (x->block.name) os_block_dealloc(x->block.name);
    x->confirmation = nullptr;
    x->block.name = nullptr;
    x->block.number = nullptr;
    x->number = nullptr;
}

// The return value is the next state or WTA_SM_STAY. A state starts its work when entered with
// WTA_SM_ENTRY and then waits for the matching completion. An accepted call runs through
// background, lookup, two questions, status and dialling, and all its outcomes after that,
// including a declined question, meet in MC_END.
std::uint32_t CallHandler(void* owner, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord c) {
    WTAI_Public_Library* lib = L(owner);
    auto* x = static_cast<CallContext*>(context);
    const bool entry = kind == WTA_SM_ENTRY;
    switch (g_callMachine.state) {
        case MC_IDLE:
            if (entry) {
                CallForget(x);
                BecomeIdle(lib);
                return WTA_SM_STAY;
            }
            if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
            {
                auto* const* args = ooc_as<ucs2_char*>(a);
                x->closeBrowser = 0;
                // The count is tested first so that args[0] is known to exist before it is read.
                if (wta_arg_count_is(args, 1) && wta_is_phone_number(args[0])) {
                    lib->result = WTAI_RESULT_FAILED;
                    x->number = args[0];
                    // A well-formed number that is too long keeps WTAI_RESULT_FAILED, so URL mode
                    // shows the call-failed note. An argument that is no number gets the invalid
                    // result below, and with it the invalid-request note.
                    return wta_number_length_ok(args[0]) ? MC_BACKGROUND : MC_REFUSED;
                }
                InvalidResult(lib);
                return MC_REFUSED;
            }
        case MC_BACKGROUND:
            if (entry) {
                Ui(lib, WTA_UI_BROWSER_TO_BACKGROUND);
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_BROWSER_TO_BACKGROUND) ? MC_LOOKUP : WTA_SM_STAY;
        case MC_LOOKUP:
            if (entry) {
                x->block.name = nullptr;
                x->block.number = x->number;
                Tel(lib, WTA_TEL_LOOKUP_NAME, &x->block);
                return WTA_SM_STAY;
            }
            if (!TelDone(kind, a, b, WTA_TEL_LOOKUP_NAME)) return WTA_SM_STAY;
            // The machine takes ownership of the looked-up name here. Clearing the global tells
            // Completion not to free it after this event; CallForget does so later.
            x->block.name = g_lookupName;
            g_lookupName = nullptr;
            return MC_CONFIRM;
        case MC_CONFIRM:
            if (entry) {
                if (x->confirmation) os_block_dealloc(x->confirmation);
                // A null or an empty name both fall back to the number, so the question does not
                // show a blank where the name belongs.
                x->confirmation = x->block.name && *x->block.name ? Formatted(WTAI_TEXT_CALL_NAME, x->block.name)
                                                                  : Formatted(WTAI_TEXT_CALL_NUMBER, x->number);
                Question(lib, x->confirmation, WTAI_TEXT_KEY_FIRST_YES, WTAI_TEXT_KEY_FIRST_NO);
                return WTA_SM_STAY;
            }
            if (!UiDone(kind, a, b, WTA_UI_CONFIRM)) return WTA_SM_STAY;
            if (c == kUiFirstKey) return MC_SECOND;
            // Anything but the first key declines the call. MC_END still has to run, because the
            // browser is in the background by now.
            InvalidResult(lib);
            return MC_END;
        case MC_SECOND:
            if (entry) {
                Question(lib, TEXT_ID(WTAI_TEXT_CALL_SECOND), WTAI_TEXT_KEY_SECOND_YES, WTAI_TEXT_KEY_SECOND_NO);
                return WTA_SM_STAY;
            }
            if (!UiDone(kind, a, b, WTA_UI_CONFIRM)) return WTA_SM_STAY;
            // The screen is blanked before the answer is examined, so it is also blank after a
            // refusal; MC_END hides it again on that path.
            Ui(lib, WTA_UI_BLANK_SHOW);
            // Kept for the browser's close request in MC_DIAL, which passes it as its value: 1 for
            // a script request, 0 for a URL request.
            x->script = lib->mode == WTAI_MODE_SCRIPT;
            if (c == kUiFirstKey || c == kUiSecondKey) {
                // With the answer 2 this becomes 1 and the browser is closed before dialling; with
                // 3 it becomes 0 and dialling starts straight away. Both answers place the call.
                x->closeBrowser = c == kUiFirstKey;
                return MC_STATUS;
            }
            // The end key, a refusal or an answer the question does not
            // have: declined.
            InvalidResult(lib);
            return MC_END;
        case MC_STATUS:
            if (entry) {
                Tel(lib, WTA_TEL_CALL_STATUS);
                return WTA_SM_STAY;
            }
            if (!TelDone(kind, a, b, WTA_TEL_CALL_STATUS)) return WTA_SM_STAY;
            // A call that is still being set up is released first; with any other status dialling
            // goes ahead directly.
            return c == WTA_TEL_STATUS_SETUP ? MC_RELEASE : MC_DIAL;
        case MC_RELEASE:
            if (entry) {
                Tel(lib, WTA_TEL_RELEASE_CALL);
                return WTA_SM_STAY;
            }
            return TelDone(kind, a, b, WTA_TEL_RELEASE_CALL) ? MC_DIAL : WTA_SM_STAY;
        case MC_DIAL:
            if (entry) {
                if (x->closeBrowser) {
                    Ui(lib, WTA_UI_BROWSER_CLOSE, nullptr, nullptr, nullptr, x->script);
                } else {
                    lib->result = WTAI_RESULT_FAILED;
                    Tel(lib, WTA_TEL_MAKE_CALL, &x->block);
                }
                return WTA_SM_STAY;
            }
            // Reached only when the browser had to close first: the call is then placed from this
            // completion, and the state stays the same to wait for the telephony answer.
            if (UiDone(kind, a, b, WTA_UI_BROWSER_CLOSE)) {
                lib->result = WTAI_RESULT_FAILED;
                Tel(lib, WTA_TEL_MAKE_CALL, &x->block);
                return WTA_SM_STAY;
            }
            // WTA_TEL_MAKE_CALL completes twice for a call that gets going: first with
            // WTA_TEL_CALL_SETUP, taken here, and then with the outcome, taken in MC_CALLING.
            if (!TelDone(kind, a, b, WTA_TEL_MAKE_CALL)) return WTA_SM_STAY;
            Ui(lib, WTA_UI_BLANK_HIDE);
            if (c == WTA_TEL_CALL_SETUP) return MC_CALLING;
            if (c == WTA_TEL_CALL_REFUSED) return MC_END;
            // Neither set-up nor a refusal: the attempt ends as declined.
            InvalidResult(lib);
            return MC_END;
        case MC_CALLING:
            if (entry || !TelDone(kind, a, b, WTA_TEL_MAKE_CALL)) return WTA_SM_STAY;
            switch (c) {
                case WTA_TEL_CALL_CONNECTED: lib->result = WTAI_RESULT_OK; break;
                case WTA_TEL_CALL_FAILED:
                case WTA_TEL_CALL_REFUSED: lib->result = WTAI_RESULT_FAILED; break;
                case WTA_TEL_CALL_BUSY: lib->result = WTAI_RESULT_CALL_BUSY; break;
                case WTA_TEL_CALL_NO_NETWORK: lib->result = WTAI_RESULT_CALL_NO_NETWORK; break;
                case WTA_TEL_CALL_NO_ANSWER: lib->result = WTAI_RESULT_CALL_NO_ANSWER; break;
                // An outcome not listed leaves the WTAI_RESULT_FAILED that MC_DIAL stored before
                // it placed the call.
                default: break;
            }
            return MC_END;
        case MC_END:
            if (entry) {
                // The screen may not be blank on every path to this state, for example after the
                // first question is declined. Only the browser's return is awaited; the completion
                // for this request is ignored by its type.
                Ui(lib, WTA_UI_BLANK_HIDE);
                Ui(lib, WTA_UI_BROWSER_TO_FOREGROUND);
                return WTA_SM_STAY;
            }
            // Any answer: without a UI client it is a refusal, and the
            // request must still end.
            if (!UiDone(kind, a, b, WTA_UI_BROWSER_TO_FOREGROUND)) return WTA_SM_STAY;
            // Here the answer goes out after the browser is back in the foreground, whereas the
            // tone and entry machines answer first and then bring it back.
            SendResponse(lib);
            return MC_IDLE;
        case MC_REFUSED:
            if (entry) {
                const bool invalid = lib->result == WTAI_RESULT_INVALID_URL;
                SendResponse(lib);
                // A script request ends without a note, so the entry itself leads to the idle
                // state.
                if (lib->mode == WTAI_MODE_SCRIPT) return MC_IDLE;
                Note(lib, invalid ? WTAI_TEXT_INVALID : WTAI_TEXT_CALL_FAILED);
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_NOTE) ? MC_IDLE : WTA_SM_STAY;
        default:
            return WTA_SM_STAY;
    }
}

// ---- sendDTMF ----

struct ToneContext {
    ucs2_char* tones;  // the first argument (the library's list owns it)
};
ToneContext g_tone;

std::uint32_t ToneHandler(void* owner, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord c);

// There are two ways to close the panel: SD_CLOSE_FAILED leads to a note about the failure, while
// SD_CLOSE_DONE goes straight to SD_END.
enum : std::uint32_t { SD_IDLE, SD_BACKGROUND, SD_CONFIRM, SD_STATUS, SD_SEND, SD_PANEL, SD_STOP_CANCEL,
                       SD_SENDING, SD_END, SD_NOTE, SD_CLOSE_FAILED, SD_STOP_KEY, SD_CLOSE_DONE, SD_INVALID };

const WtaStateEntry kToneTable[] = {
    {SD_IDLE, ToneHandler},     {SD_BACKGROUND, ToneHandler},   {SD_CONFIRM, ToneHandler},
    {SD_STATUS, ToneHandler},   {SD_SEND, ToneHandler},         {SD_PANEL, ToneHandler},
    {SD_STOP_CANCEL, ToneHandler}, {SD_SENDING, ToneHandler},   {SD_END, ToneHandler},
    {SD_NOTE, ToneHandler},     {SD_CLOSE_FAILED, ToneHandler}, {SD_STOP_KEY, ToneHandler},
    {SD_CLOSE_DONE, ToneHandler}, {SD_INVALID, ToneHandler},    {0, nullptr},
};
WtaStateMachine g_toneMachine = {0, kToneTable, &g_tone};

// Sending and the panel run side by side. The tones are started first, the panel opens once
// sending is reported, and in SD_SENDING either the end of the tones or a key on the panel decides
// what comes next.
std::uint32_t ToneHandler(void* owner, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord c) {
    WTAI_Public_Library* lib = L(owner);
    auto* x = static_cast<ToneContext*>(context);
    const bool entry = kind == WTA_SM_ENTRY;
    switch (g_toneMachine.state) {
        case SD_IDLE:
            if (entry) {
                x->tones = nullptr;
                BecomeIdle(lib);
                return WTA_SM_STAY;
            }
            if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
            {
                auto* const* args = ooc_as<ucs2_char*>(a);
                if (wta_arg_count_is(args, 1) && wta_is_dtmf_string(args[0])) {
                    x->tones = args[0];
                    return SD_BACKGROUND;
                }
                return SD_INVALID;
            }
        case SD_BACKGROUND:
            if (entry) {
                Ui(lib, WTA_UI_BROWSER_TO_BACKGROUND);
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_BROWSER_TO_BACKGROUND) ? SD_CONFIRM : WTA_SM_STAY;
        case SD_CONFIRM:
            if (entry) {
                Question(lib, TEXT_ID(WTAI_TEXT_TONES), WTAI_TEXT_KEY_FIRST_YES, WTAI_TEXT_KEY_FIRST_NO);
                return WTA_SM_STAY;
            }
            if (!UiDone(kind, a, b, WTA_UI_CONFIRM)) return WTA_SM_STAY;
            if (c == kUiFirstKey) return SD_STATUS;
            InvalidResult(lib);
            return SD_END;
        case SD_STATUS:
            if (entry) {
                Tel(lib, WTA_TEL_CALL_STATUS);
                return WTA_SM_STAY;
            }
            if (!TelDone(kind, a, b, WTA_TEL_CALL_STATUS)) return WTA_SM_STAY;
            // Tones need an active voice call; any other status ends the request with
            // WTAI_RESULT_NO_VOICE_CALL.
            if (c == WTA_TEL_STATUS_ACTIVE) return SD_SEND;
            lib->result = WTAI_RESULT_NO_VOICE_CALL;
            return SD_NOTE;
        case SD_SEND:
            if (entry) {
                Tel(lib, WTA_TEL_SEND_DTMF, x->tones);
                return WTA_SM_STAY;
            }
            // Sending has begun but is not complete, so this is a progress event and not a
            // completion. A completion in this state means that the tones ended before the panel
            // was wanted, so there is no panel to close.
            if (Is(kind, a, b, WTA_EV_TEL_PROGRESS, WTA_TEL_SEND_DTMF) && c == WTA_TEL_DTMF_SENDING) return SD_PANEL;
            if (!TelDone(kind, a, b, WTA_TEL_SEND_DTMF)) return WTA_SM_STAY;
            lib->result = c == WTA_TEL_DTMF_NO_CALL ? WTAI_RESULT_NO_VOICE_CALL : WTAI_RESULT_FAILED;
            return SD_NOTE;
        case SD_PANEL:
            if (entry) {
                Ui(lib, WTA_UI_PANEL_OPEN, TEXT_ID(WTAI_TEXT_TONE_PANEL), TEXT_ID(WTAI_TEXT_KEY_PANEL), nullptr, 0);
                return WTA_SM_STAY;
            }
            if (!UiDone(kind, a, b, WTA_UI_PANEL_OPEN)) return WTA_SM_STAY;
            // If the panel could not be opened the user would have no key to stop the tones, so
            // they are stopped and the request ends as failed.
            return c == kUiDone ? SD_SENDING : SD_STOP_CANCEL;
        case SD_STOP_CANCEL:
            if (entry) {
                lib->result = WTAI_RESULT_FAILED;
                Tel(lib, WTA_TEL_STOP_DTMF);
                return WTA_SM_STAY;
            }
            return TelDone(kind, a, b, WTA_TEL_STOP_DTMF) ? SD_END : WTA_SM_STAY;
        case SD_SENDING:
            if (entry) return WTA_SM_STAY;
            if (TelDone(kind, a, b, WTA_TEL_SEND_DTMF)) {
                if (c == WTA_TEL_DTMF_SENT) {
                    lib->result = WTAI_RESULT_OK;
                    return SD_CLOSE_DONE;
                }
                lib->result = c == WTA_TEL_DTMF_NO_CALL ? WTAI_RESULT_NO_VOICE_CALL : WTAI_RESULT_FAILED;
                return SD_CLOSE_FAILED;
            }
            // WTA_UI_PANEL_OPEN answers a second time when a key is pressed on the open panel: 3
            // for its second key, 4 for the end key. The first answer, kUiDone, was already used
            // up in SD_PANEL.
            if (UiDone(kind, a, b, WTA_UI_PANEL_OPEN) &&
                (c == kUiSecondKey || c == kUiEndKey))
                return SD_STOP_KEY;
            return WTA_SM_STAY;
        case SD_END:
            if (entry) {
                SendResponse(lib);
                Ui(lib, WTA_UI_BROWSER_TO_FOREGROUND);
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_BROWSER_TO_FOREGROUND) ? SD_IDLE : WTA_SM_STAY;
        case SD_NOTE:
            if (entry) {
                // lib->result chooses the note, so the states that lead here set it first. Script
                // mode skips the note and goes directly to the answer.
                if (lib->mode == WTAI_MODE_SCRIPT) return SD_END;
                if (lib->result == WTAI_RESULT_NO_VOICE_CALL) Note(lib, WTAI_TEXT_NO_VOICE_CALL);
                else if (lib->result == WTAI_RESULT_FAILED) Note(lib, WTAI_TEXT_TONE_FAILED);
                else return SD_END;
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_NOTE) ? SD_END : WTA_SM_STAY;
        case SD_CLOSE_FAILED:
            if (entry) {
                Ui(lib, WTA_UI_PANEL_CLOSE);
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_PANEL_CLOSE) ? SD_NOTE : WTA_SM_STAY;
        case SD_STOP_KEY:
            if (entry) {
                Tel(lib, WTA_TEL_STOP_DTMF);
                return WTA_SM_STAY;
            }
            if (!TelDone(kind, a, b, WTA_TEL_STOP_DTMF)) return WTA_SM_STAY;
            // An answer other than these two leaves the result as it was, which is still
            // WTAI_RESULT_FAILED from Start on this path.
            if (c == WTA_TEL_STOP_FAILED) lib->result = WTAI_RESULT_FAILED;
            else if (c == WTA_TEL_STOP_DONE) lib->result = WTAI_RESULT_OK;
            return SD_CLOSE_DONE;
        case SD_CLOSE_DONE:
            if (entry) {
                Ui(lib, WTA_UI_PANEL_CLOSE);
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_PANEL_CLOSE) ? SD_END : WTA_SM_STAY;
        case SD_INVALID: {
            const std::uint32_t next = InvalidState(lib, kind, a, b);
            // InvalidState knows nothing of this machine's numbering, so its 0 is translated to
            // the idle state here.
            return next == 0 ? SD_IDLE : next;
        }
        default:
            return WTA_SM_STAY;
    }
}

// ---- addPBEntry ----

struct EntryContext {
    // Points at the first argument inside the request's list: in URL mode that is the third
    // component, in script mode the start of the list.
    ucs2_char** args;  // number, name (the library's list owns them)
    ucs2_char* text;
};
EntryContext g_entry;
// File-level because the telephony controller is given its address and answers with a later event,
// when a local record would be gone.
WTA_SAVE_RECORD g_saveRecord;

std::uint32_t EntryHandler(void* owner, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord c);

enum : std::uint32_t { AP_IDLE, AP_BACKGROUND, AP_NAME, AP_NUMBER, AP_SAVE, AP_END, AP_INVALID };

const WtaStateEntry kEntryTable[] = {
    {AP_IDLE, EntryHandler}, {AP_BACKGROUND, EntryHandler}, {AP_NAME, EntryHandler}, {AP_NUMBER, EntryHandler},
    {AP_SAVE, EntryHandler}, {AP_END, EntryHandler},        {AP_INVALID, EntryHandler}, {0, nullptr},
};
WtaStateMachine g_entryMachine = {0, kEntryTable, &g_entry};

void Ask(WTAI_Public_Library* lib, EntryContext* x, std::uint16_t id, const ucs2_char* argument) {
    // The earlier question has been answered by the time the next is asked, so its text can be
    // replaced. The last one is freed in AP_IDLE.
    if (x->text) os_block_dealloc(x->text);
    x->text = Formatted(id, argument);
    Question(lib, x->text, WTAI_TEXT_KEY_FIRST_YES, WTAI_TEXT_KEY_FIRST_NO);
}

std::uint32_t EntryHandler(void* owner, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord c) {
    WTAI_Public_Library* lib = L(owner);
    auto* x = static_cast<EntryContext*>(context);
    const bool entry = kind == WTA_SM_ENTRY;
    switch (g_entryMachine.state) {
        case AP_IDLE:
            if (entry) {
                if (x->text) os_block_dealloc(x->text);
                x->text = nullptr;
                x->args = nullptr;
                BecomeIdle(lib);
                return WTA_SM_STAY;
            }
            if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
            {
                auto** args = ooc_as<ucs2_char*>(a);
                // The list holds the number first and the name second. An empty name is accepted
                // and only changes which questions follow.
                if (wta_arg_count_is(args, 2) && *args[0] && wta_is_phone_number(args[0])) {
                    x->args = args;
                    return AP_BACKGROUND;
                }
                InvalidResult(lib);
                return AP_INVALID;
            }
        case AP_BACKGROUND:
            if (entry) {
                Ui(lib, WTA_UI_BROWSER_TO_BACKGROUND);
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_BROWSER_TO_BACKGROUND) ? AP_NAME : WTA_SM_STAY;
        case AP_NAME:
            if (entry) {
                // Without a name there is nothing to confirm, so the entry moves straight on. The
                // arguments "123" and "" lead to one question, "123" and "Ann" to two.
                if (!*x->args[1]) return AP_NUMBER;
                Ask(lib, x, WTAI_TEXT_ADD_NAME, x->args[1]);
                return WTA_SM_STAY;
            }
            if (!UiDone(kind, a, b, WTA_UI_CONFIRM)) return WTA_SM_STAY;
            if (c == kUiFirstKey) return AP_NUMBER;
            InvalidResult(lib);
            return AP_END;
        case AP_NUMBER:
            if (entry) {
                Ask(lib, x, *x->args[1] ? WTAI_TEXT_STORE_WITH_NAME : WTAI_TEXT_STORE_NO_NAME, x->args[0]);
                return WTA_SM_STAY;
            }
            if (!UiDone(kind, a, b, WTA_UI_CONFIRM)) return WTA_SM_STAY;
            if (c == kUiFirstKey) return AP_SAVE;
            InvalidResult(lib);
            return AP_END;
        case AP_SAVE:
            if (entry) {
                Ui(lib, WTA_UI_BLANK_SHOW);
                // The third field is 1 for a URL request and 0 for a script request. The strings
                // still belong to the argument list, which lives until AP_END sends the answer.
                g_saveRecord = {x->args[1], x->args[0], static_cast<std::uint8_t>(lib->mode == WTAI_MODE_URL)};
                Tel(lib, WTA_TEL_SAVE_ENTRY, &g_saveRecord);
                return WTA_SM_STAY;
            }
            if (TelDone(kind, a, b, WTA_TEL_SAVE_ENTRY)) {
                switch (c) {
                    case WTA_TEL_SAVE_STORED: lib->result = WTAI_RESULT_OK; break;
                    case WTA_TEL_SAVE_MEMORY_FULL: lib->result = WTAI_RESULT_PB_FULL; break;
                    case WTA_TEL_SAVE_NOT_STORED: lib->result = WTAI_RESULT_PB_FAILED; break;
                    case WTA_TEL_SAVE_TOO_LONG: lib->result = WTAI_RESULT_PB_NUMBER; break;
                    case WTA_TEL_SAVE_BUSY: lib->result = WTAI_RESULT_PB_NAME_LENGTH; break;
                    default: lib->result = WTAI_RESULT_FAILED; break;
                }
                // The state stays put and now waits for this request's completion. The one for
                // WTA_UI_BLANK_SHOW has another type and is ignored whenever it comes.
                Ui(lib, WTA_UI_BLANK_HIDE);
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_BLANK_HIDE) ? AP_END : WTA_SM_STAY;
        case AP_END:
            if (entry) {
                SendResponse(lib);
                Ui(lib, WTA_UI_BROWSER_TO_FOREGROUND);
                return WTA_SM_STAY;
            }
            return UiDone(kind, a, b, WTA_UI_BROWSER_TO_FOREGROUND) ? AP_IDLE : WTA_SM_STAY;
        case AP_INVALID: {
            const std::uint32_t next = InvalidState(lib, kind, a, b);
            return next == 0 ? AP_IDLE : next;
        }
        default:
            return WTA_SM_STAY;
    }
}

// ---- Unknown function ----

std::uint32_t UnknownHandler(void* owner, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord c);
const WtaStateEntry kUnknownTable[] = {{0, UnknownHandler}, {1, UnknownHandler}, {0, nullptr}};
WtaStateMachine g_unknownMachine = {0, kUnknownTable, nullptr};

// State 0 waits and moves to state 1 on any request without looking at its arguments; state 1 is
// the shared invalid state. Its 0 needs no translation, as it is this machine's idle state too.
std::uint32_t UnknownHandler(void* owner, void*, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    WTAI_Public_Library* lib = L(owner);
    if (g_unknownMachine.state == 0) {
        if (kind == WTA_SM_ENTRY) BecomeIdle(lib);
        return kind == WTA_SM_REQUEST ? 1 : WTA_SM_STAY;
    }
    return InvalidState(lib, kind, a, b);
}

// The order is the function number: 0 call, 1 tones, 2 phone book entry. It must match kCodes in
// UrlFunction, and the unknown machine must stay last, at index 3.
WtaStateMachine* const kMachines[] = {&g_callMachine, &g_toneMachine, &g_entryMachine, &g_unknownMachine};

// ---- Start ----

std::uint32_t UrlFunction(ucs2_char* const* components) {
    static const ucs2_char kCodes[3][3] = {{'m', 'c', 0}, {'s', 'd', 0}, {'a', 'p', 0}};
    // Component 0 is the library and component 1 the function, so with either one missing there is
    // no function to look up. The result 3 selects the unknown machine, which answers the request
    // as invalid.
    if (!components || !components[0] || !components[1]) return 3;
    for (std::uint32_t f = 0; f < 3; ++f) {
        if (ucs2_stricmp(components[1], kCodes[f]) == 0) return f;
    }
    return 3;
}

void Start(WTAI_Public_Library* lib, std::uint8_t mode, void* requester, ucs2_char** list, ucs2_char* name,
           std::uint8_t transaction, std::uint32_t function, ucs2_char** args) {
    if (lib->mode != WTAI_MODE_IDLE) {
        // Busy: the new request is refused; the running one goes on.
        void* server = lib->dispatcher ? lib->dispatcher->server : nullptr;
        if (mode == WTAI_MODE_URL) wta_send_url_response(server, requester, WTAI_RESULT_INVALID_URL, name, transaction);
        else wta_send_script_response(server, requester, WTAI_RESULT_INVALID_SCRIPT, transaction);
        // The refused request's reference, list and name belong to the library just like an
        // accepted one's, so they are disposed of here. The fields of the running request are not
        // touched.
        if (requester) ooc_send0(requester, CL_RELEASE);
        wtai_string_list_free(list);
        if (name) os_block_dealloc(name);
        return;
    }
    // The fields are filled before the machine runs, because the first handler call may already
    // send the answer and release everything. `list` is what gets freed; `args` may point further
    // inside it.
    lib->mode = mode;
    lib->requester = requester;
    lib->args = list;
    lib->name = name;
    lib->transaction = transaction;
    lib->result = WTAI_RESULT_FAILED;
    // A function number of 3 or more, which a script can pass, ends at the unknown machine: 7
    // becomes 3.
    lib->machine = kMachines[function < 3 ? function : 3];
    // The chosen machine is in state 0 here, since the mode turns idle only when a machine enters
    // that state or when all of them are reset. The argument pointer reaches the handler as `a`.
    wta_sm_run(lib, lib->machine, WTA_SM_REQUEST, ooc_ptr(args), 0, 0);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WTAI_Public_Library_Class, o, id, a1, a2, a3);
    WTAI_Public_Library* lib = L(o);
    // The library keeps this pointer to reach the server and the controllers; Finalise does not
    // release it.
    lib->dispatcher = ooc_as<WTA_Message_Dispatcher>(a2);
    lib->mode = WTAI_MODE_IDLE;
    lib->machine = nullptr;
    lib->requester = nullptr;
    lib->args = nullptr;
    lib->name = nullptr;
    lib->result = WTAI_RESULT_FAILED;
    // A new library starts with idle machines.
    for (WtaStateMachine* m : kMachines) m->state = 0;
    // The contexts outlive any single library, so texts left by an earlier one are freed before
    // the contexts are cleared.
    CallForget(&g_call);
    if (g_entry.text) os_block_dealloc(g_entry.text);
    g_entry = {};
    g_tone = {};
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WTAI_Public_Library* lib = L(o);
    // A request still running is dropped here without an answer: its strings are freed and its
    // requester released. The contexts are cleared next, so no pointer into the freed list remains
    // in them.
    wtai_string_list_free(lib->args);
    lib->args = nullptr;
    if (lib->name) os_block_dealloc(lib->name);
    lib->name = nullptr;
    if (lib->requester) ooc_send0(lib->requester, CL_RELEASE);
    lib->requester = nullptr;
    CallForget(&g_call);
    if (g_entry.text) os_block_dealloc(g_entry.text);
    g_entry = {};
    g_tone = {};
    for (WtaStateMachine* m : kMachines) m->state = 0;
    lib->machine = nullptr;
    lib->mode = WTAI_MODE_IDLE;
    return ooc_send_super(&WTAI_Public_Library_Class, o, id, a1, a2, a3);
}

OocWord Completion(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    WTAI_Public_Library* lib = L(o);
    // The name is parked in a global because the handlers see it only as a plain value. MC_LOOKUP
    // takes it over; if it is still here after the run, this function frees it, also when no
    // machine is running.
    if (id == WTA_EV_TEL_DONE && a1 == WTA_TEL_LOOKUP_NAME) g_lookupName = ooc_as<ucs2_char>(a2);
    // The arguments shift by one for the handlers: the event id becomes `a`, the request type `b`
    // and the value `c`. While the library is idle lib->machine is null and a late completion is
    // ignored.
    if (lib->machine) wta_sm_run(lib, lib->machine, WTA_SM_EVENT, id, a1, a2);
    if (g_lookupName) {
        os_block_dealloc(g_lookupName);
        g_lookupName = nullptr;
    }
    return 0;
}

// The class below counts these entries without the terminating one, so the terminator has to stay
// in place.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},        {OOC_FINALIZE, Finalise},      {WTA_EV_TEL_PROGRESS, Completion},
    {WTA_EV_TEL_DONE, Completion},     {WTA_EV_UI_DONE, Completion},  {OOC_DEFAULT, wta_null_handler},
    {0, nullptr},
};

}  // namespace

const OocClass WTAI_Public_Library_Class = {&WTAI_Public_Library_Class, &Object_Class, kEvents,
                                            sizeof kEvents / sizeof kEvents[0] - 1, sizeof(WTAI_Public_Library),
                                            "WTAI_Public_Library"};

void wta_lib_start_url(WTAI_Public_Library* lib, void* requester, ucs2_char** components, ucs2_char* name,
                       std::uint8_t transaction) {
    if (!lib) return;
    // For the components library, function and number the count is 3 and the arguments start at
    // index 2, giving a list of one. With only the library the count is 1, and the arguments start
    // at the terminator.
    const std::uint32_t count = wtai_string_list_count(components);
    // The arguments follow the library and the function; with fewer
    // components the list is empty (its terminating entry).
    ucs2_char** args = components ? components + (count >= 2 ? 2 : count) : nullptr;
    Start(lib, WTAI_MODE_URL, requester, components, name, transaction, UrlFunction(components), args);
}

void wta_lib_start_script(WTAI_Public_Library* lib, void* requester, std::uint16_t function, ucs2_char** args,
                          std::uint8_t transaction) {
    if (!lib) return;
    // A script has no name to return, and its list holds nothing but arguments, so the same
    // pointer serves as the list to free and as the arguments.
    Start(lib, WTAI_MODE_SCRIPT, requester, args, nullptr, transaction, function, args);
}

bool wta_arg_count_is(ucs2_char* const* list, std::uint32_t n) {
    return list && wtai_string_list_count(list) == n;
}

bool wta_is_phone_number(const ucs2_char* s) {
    if (!s || !*s) return false;
    // One leading plus is accepted and skipped; a plus further on fails the digit test, so "+123"
    // passes and "12+3" does not.
    if (*s == '+') ++s;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') return false;
    }
    return true;
}

// The length includes a leading plus, so "+123" counts as 4 characters.
bool wta_number_length_ok(const ucs2_char* s) { return s && ucs2_strlen(s) <= WTAI_NUMBER_MAX; }

bool wta_is_dtmf_string(const ucs2_char* s) {
    if (!s) return false;
    for (; *s; ++s) {
        const ucs2_char c = *s;
        // The letters A to D must be capitals: "12#A" passes, while "12a" is refused.
        const bool ok = c == '#' || c == '*' || c == ',' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D');
        if (!ok) return false;
    }
    return true;
}

// Gives 0 while the machine is idle; a function number of 3 or more reports the unknown machine.
std::uint32_t wtai_library_machine_state(std::uint32_t function) {
    return kMachines[function < 3 ? function : 3]->state;
}
