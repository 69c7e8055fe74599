// CodApp's state machine: a state byte and one handler per state. Every
// message, delegate answer and panel event reaches it as an internal event;
// a transition sets the next state and runs its entry action, which may
// raise the next event at once.
#include <cstring>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_source.h"
#include "cont_disp.h"
#include "dialog_frame.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ram_source.h"
#include "rzx_msg_dsp_ujx.h"
#include "start_url_app.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "zn.h"

#include "cod_internal.h"

namespace {

using Handler = void (*)(CodApp* a, std::uint8_t event, HTTP_Delegate_Response* response);

// An event the state does not take: reported, nothing changes (a response
// that came with it is not kept).
#define COD_UNEXPECTED(response)                                 \
    do {                                                         \
        host::assert_report("FALSE", __FILE__, __LINE__);        \
        if (response) CodLoader_FreeResponse(response);          \
    } while (0)

const PANEL_DEFINITION kNoteType = {nullptr, nullptr, 0x180};

// Bodies of the status reports. NoteError stores a pointer to one of them, not a copy, and state
// 15 sends it later, so they need static storage.
const char kSuccess[] = "900 Success";
const char kNoMemory[] = "901 Insufficient memory";
const char kUserCancelled[] = "902 User Cancelled";
const char kInvalid[] = "906 Invalid descriptor";
const char kUserAborted[] = "921 User Aborted";
const char kNotAcceptable[] = "923 Non-Acceptable Content";
const char kNotAcceptableOther[] = "953 Non-Acceptable Content";
const char kLoaderError[] = "924 Loader Error";
const char kLoaderErrorOther[] = "954 Loader Error";

void Enter(CodApp* a, std::uint8_t state);

// The caller gets a block of its own. Null comes back for a null string and also when the
// allocation fails, so the two cases look alike to the caller.
ucs2_char* Copy(const ucs2_char* s) {
    if (!s) return nullptr;
    const std::uint32_t bytes = ucs2_strsize(s);
    auto* out = static_cast<ucs2_char*>(os_block_alloc(bytes));
    if (out) std::memcpy(out, s, bytes);
    return out;
}

// Compares whole strings, case-sensitively. For "BACKYARD" against "BACK" the loop matches four
// characters, then s[4] is 'Y' and not the terminator, so the result is false. A shorter s stops
// at its own terminator, which differs from the text's character there, so nothing past its end is
// read.
bool Is(const ucs2_char* s, const char* text) {
    if (!s) return false;
    std::uint32_t k = 0;
    for (; text[k]; ++k)
        if (s[k] != static_cast<unsigned char>(text[k])) return false;
    return s[k] == 0;
}

// Accepts null, so the clean-up paths need no checks of their own.
void Free(void* block) {
    if (block) os_block_dealloc(block);
}

// ---- Responses ----

// The response of the content load becomes the one held.
void KeepResponse(CodApp* a, HTTP_Delegate_Response* response) {
    if (!response) return;
    if (a->pContentLoadResp) {
        // One content response is held at a time. A leftover one is reported and freed, so the new
        // response takes its place and the old one does not leak.
        host::assert_report("this->pContentLoadResp == NULL", __FILE__, __LINE__);
        CodLoader_FreeContentResp(a->pContentLoadResp);
        a->pContentLoadResp = nullptr;
    }
    a->pContentLoadResp = CodLoader_TakeResponse(response);
}

// A status report's answer: not kept.
void DropResponse(HTTP_Delegate_Response* response) {
    if (response) CodLoader_FreeResponse(response);
}

// ---- Screens ----

void Command(CodApp* a, std::uint16_t code, OocWord value) { ooc_send(a, PANELAPP_COMMAND, code, value, 0); }

// Called from the handlers of states 8, 10 and 11, whose entry action opened the panel. Both of
// its widgets start out empty, so the texts have to be sent after the opening.
void NoteTexts(CodApp* a, std::uint16_t text) {
    Command(a, COD_NOTE_CMD_TEXT, ooc_ptr(TEXT_ID(text)));
    Command(a, COD_NOTE_CMD_301, COD_NOTE_CMD_301_VALUE);
    Command(a, COD_NOTE_CMD_SOFT_KEY, ooc_ptr(TEXT_ID(COD_TXT_CANCEL)));
}

void OpenNotePanel(CodApp* a) { ooc_send(a, PANELAPP_OPEN, ooc_ptr(&cod_note_panel), 1, 0); }
void CloseNotePanel(CodApp* a) { ooc_send0(a, PANELAPP_CLOSE); }

void ErrorNote(CodApp* a, const ucs2_char* text) {
    // Static, so the record is still there after this function returns. The next error note
    // overwrites the same three words, and the text is held by pointer only.
    static AttrWord record[3];
    record[0] = 3;
    record[1] = attr_long(0x3004);
    record[2] = ooc_ptr(text);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&kNoteType), ooc_ptr(record), 0);
}

void StartBlankScreen(CodApp* a) {
    // A failed creation leaves blankScreen null and does not stop the download: state 6 raises
    // COD_EV_BLANK_UP itself in either case.
    a->blankScreen = blank_delegApplication_create(0, a);
    if (a->blankScreen) ooc_send(a->blankScreen, BLANK_DELEG_START, 0, 0, 0);
}

void FreeViewer(CodApp* a) {
    if (!a->viewerParams) return;
    // The text is the one block the parameters own; the title and the soft-key texts point into
    // the text table and must not be freed. The text goes first because the parameters hold the
    // pointer to it.
    Free(const_cast<ucs2_char*>(a->viewerParams->text));
    Free(a->viewerParams);
    a->viewerParams = nullptr;
}

void StartInformationScreen(CodApp* a) {
    // Releases the parameters of an earlier screen, since viewerParams is about to be overwritten
    // and is the owner's only pointer to them.
    FreeViewer(a);
    auto* p = static_cast<text_viewer_help_req*>(os_block_alloc(sizeof(text_viewer_help_req)));
    if (!p) return;
    std::memset(p, 0, sizeof *p);
    p->prompt = CodApp_InfoTitle(a->info.fields[COD_TYPE]);
    p->soft_key_a = TEXT_ID(COD_TXT_ACCEPT);
    p->soft_key_b = nullptr;
    p->soft_key_c = TEXT_ID(COD_TXT_CANCEL);
    p->text = CodApp_InfoText(&a->info, a->otherType);
    p->flags = 8;
    p->text_style = 1;
    // The viewer is sent a pointer to these parameters, so the application keeps them until S7 has
    // the user's answer or CleanUp runs.
    a->viewerParams = p;
    if (void* viewer = text_viewer_delegApplication_create(0, a))
        ooc_send1(viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(p));
}

// ---- Requests ----

// A status report to COD-Install-Notify; without one it counts as answered
// with success at once.
void Report(CodApp* a, const char* text) {
    const ucs2_char* url = a->info.fields[COD_INSTALL_NOTIFY];
    if (!url) {
        // The success event runs the current state's handler before this call returns. In state
        // 19, for example, S19 enters 27 from inside Report, so nothing that relies on the old
        // state may follow here.
        CodApp_SendEvent(a, COD_EV_SUCCESS);
        return;
    }
    // The loader is given a copy; the record keeps its own string, which CleanUp frees.
    CodLoader_PostNotify(a->pLoaderDeleg, Copy(url), text);
}

// Sets up both halves of an error: state 15 sends the report and state 29 shows the note
// afterwards. Both are borrowed pointers, which CleanUp resets without freeing.
void NoteError(CodApp* a, const char* report, std::uint16_t note) {
    a->reportText = report;
    a->notedErrorText = TEXT_ID(note);
}

void CheckType(CodApp* a) {
    const ucs2_char* type = a->info.fields[COD_TYPE];
    const std::uint32_t n = type ? ucs2_strlen(type) : 0;
    char* narrow = static_cast<char*>(os_block_alloc(n + 1));
    if (!narrow) {
        // Without memory the type cannot be checked, and raising the event keeps state 4 from
        // waiting for an answer that was not asked for.
        CodApp_SendEvent(a, COD_EV_NOT_SUPPORTED);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) narrow[i] = static_cast<char>(type[i] & 0xFF);
    narrow[n] = 0;
    // An object that is itself a descriptor of either kind is refused here, without asking the
    // dispatcher. The comparison is exact, so a different case or an added parameter does not
    // match.
    if (std::strcmp(narrow, COD_MIME_TYPE) == 0 || std::strcmp(narrow, COD_JAVA_DESCRIPTOR_TYPE) == 0) {
        Free(narrow);
        CodApp_SendEvent(a, COD_EV_NOT_SUPPORTED);
        return;
    }
    const bool sent = ContDisp_IsSupportedReq(COD_TID_IS_SUPPORTED, a, narrow, nullptr, 0);
    Free(narrow);
    if (!sent) {
        // No answer will come: the type counts as not supported.
        host::assert_report("FALSE", __FILE__, __LINE__);
        CodApp_SendEvent(a, COD_EV_NOT_SUPPORTED);
    }
}

void CheckSize(CodApp* a) {
    const ucs2_char* size = a->info.fields[COD_SIZE];
    const auto n = static_cast<std::uint32_t>(size ? ucs2_atoi(size) : 0);
    // The limit itself still passes: the tests accept 32200 and refuse 32201. The unsigned
    // conversion would turn a negative number into a huge one, so it would count as too large.
    CodApp_SendEvent(a, n > COD_MAX_SIZE ? COD_EV_TOO_LARGE : COD_EV_SIZE_OK);
}

// The release functions that travel with the source's records. They take null, because a record is
// added even when its value could not be allocated or does not exist.
void ReleaseBlock(SimWord data) { Free(reinterpret_cast<void*>(data)); }
void ReleaseBinaryType(SimWord data) {
    auto* t = reinterpret_cast<ContDispBinaryType*>(data);
    if (!t) return;
    Free(t->bytes);
    Free(t);
}
// The body came from the HTTP memory, so it goes back through HTTP_Mem_Free, which wants the
// address of the pointer; the local parameter serves for that.
void ReleaseBody(void* body) { HTTP_Mem_Free(&body); }

void AddRecord(CM_Source* s, std::uint32_t key, void* value, void (*release)(SimWord)) {
    CM_Request r{key, reinterpret_cast<SimWord>(value), nullptr, 0, release};
    ooc_send1(s, CM_SOURCE_SET_REQUEST, ooc_ptr(&r));
}

// The fetched body goes to the content dispatcher as a parked RAM source
// with the records 14, 5, 15 and 0; false when nothing could be sent.
bool HandOnSource(CodApp* a, CodContentResp* r) {
    if (!r || !r->body) return false;
    void* server = CM_ComMgr_FindServer(CONTDISP_RESOURCE);
    if (!server) return false;
    RAM_SOURCE_DESC* described = RAM_Source_describe_buffer(r->body, r->length, ReleaseBody);
    CM_Source* s = described ? CM_Source_Create(&described->id) : nullptr;
    if (!s) {
        // The server reference taken above has to be given back on every way out from here on.
        ooc_send0(server, CL_RELEASE);
        return false;
    }
    // From here the source owns the body. Without clearing the pointer, HandOn would free the same
    // memory again with the response.
    r->body = nullptr;
    auto* binary = static_cast<ContDispBinaryType*>(os_block_alloc(sizeof(ContDispBinaryType)));
    if (binary) {
        binary->bytes = nullptr;
        binary->length = 0;
        // The type byte is filled in only when the response named no MIME type; otherwise the
        // record goes along with no bytes and length 0. For an object without Content-Type the
        // tests see the single byte 253.
        if (!r->mimeType) {
            binary->bytes = static_cast<std::uint8_t*>(os_block_alloc(1));
            if (binary->bytes) {
                binary->bytes[0] = static_cast<std::uint8_t>(r->binaryType);
                binary->length = 1;
            }
        }
    }
    AddRecord(s, CONTDISP_KEY_BINARY_TYPE, binary, ReleaseBinaryType);
    AddRecord(s, CONTDISP_KEY_MIME, r->mimeType, ReleaseBlock);
    // The MIME string now belongs to the source's record, so the response must let go of it as it
    // did of the body.
    r->mimeType = nullptr;
    auto* mask = static_cast<std::uint32_t*>(os_block_alloc(sizeof(std::uint32_t)));
    if (mask) *mask = COD_DISPATCH_MASK;
    AddRecord(s, CONTDISP_KEY_MASK, mask, ReleaseBlock);
    // A copy, because the record's slot is freed by CleanUp while the source may still be in use.
    // A descriptor without a name gives a null value.
    AddRecord(s, CONTDISP_KEY_NAME, Copy(a->info.fields[COD_NAME]), ReleaseBlock);
    const CM_SourceId* parked = CM_Source_Park(s);
    std::uint8_t* m = CM_KMFMes_Alloc(16);
    if (!m || !parked) {
        if (m) CM_KMFMes_Free(m);
        ooc_send0(server, CL_RELEASE);
        return false;
    }
    // Clears the bytes that are not set below. The message id follows the transaction id, and the
    // source's id starts at byte 4 of 16, so CM_SourceId may take up at most 12 bytes.
    std::memset(m, 0, 16);
    m[0] = COD_TID_DISPATCH;
    m[1] = CONT_DISP_DISPATCH_REQ;
    std::memcpy(m + 4, parked, sizeof(CM_SourceId));
    ConnLayer_SendRequest(server, a, m);
    ooc_send0(server, CL_RELEASE);
    return true;
}

void HandOn(CodApp* a) {
    const bool sent = HandOnSource(a, a->pContentLoadResp);
    // The response is freed whether or not the object was sent; what the source took over has been
    // cleared in it. After a successful send no event is raised, and state 28 waits for the
    // dispatcher's answer.
    CodLoader_FreeContentResp(a->pContentLoadResp);
    a->pContentLoadResp = nullptr;
    if (!sent) CodApp_SendEvent(a, COD_EV_NOT_DISPATCHED);
}

// Sends an event to an object of this task by number; false when it is not
// here.
bool SendToObject(std::uint16_t number, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    void* object = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, number));
    if (!object) return false;
    const bool here = !CL_IsProxy(object);
    if (here) ooc_send(object, event, a1, a2, a3);
    // Released after the send, so the reference is held while the event is handled. The result
    // tells only that the object was here, not what it made of the event.
    ooc_send0(object, CL_RELEASE);
    return here;
}

// "BACK" or none: the browser stays; "LOCAL": the browser closes; any other
// URL goes to the start-URL application, which takes it over.
void NextUrl(CodApp* a, std::uint8_t field) {
    ucs2_char* url = a->info.fields[field];
    // The comparison can be exact because the parser has already turned any spelling of the two
    // words into capitals.
    if (url && !Is(url, "BACK")) {
        if (Is(url, "LOCAL")) {
            SendToObject(RZ_BROWSER_APPLICATION_NUMBER, RZ_BROWSER_CLOSE_AND_TELL, 0, 0, 0);
        } else {
            // The slot is emptied before the URL is given away, otherwise CleanUp would free a
            // string the receiver owns. When the start-URL application is not here, nobody took
            // the URL and it is freed at once.
            a->info.fields[field] = nullptr;
            if (!SendToObject(START_URL_APP_OBJECT, START_URL_APP_LOAD_URL, ooc_ptr(a), ooc_ptr(url), 1)) Free(url);
        }
    }
    // Raised in every case, even when no object took the request, so a missing browser cannot hold
    // up the end of the download.
    CodApp_SendEvent(a, COD_EV_CONTINUE);
}

// ---- Entry actions ----

void CleanUp(CodApp* a) {
    // Runs on each entry to state 2, after the subscription as well as after a download, so it
    // must cope with fields that are already empty. Each pointer is reset along with its release,
    // because the next download starts from these fields.
    CodLoader_FreeContentResp(a->pContentLoadResp);
    a->pContentLoadResp = nullptr;
    cod::FreeContent(a);
    for (ucs2_char*& f : a->info.fields) {
        Free(f);
        f = nullptr;
    }
    FreeViewer(a);
    if (a->blankScreen) ooc_send0(a->blankScreen, DLG_TERMINATE);
    a->blankScreen = nullptr;
    a->reportText = nullptr;
    a->notedErrorText = nullptr;
    // State 34 is left only once the loader has reported its shutdown, so after a download the
    // delegate is deleted with no shutdown pending.
    if (a->pLoaderDeleg) ooc_send0(a->pLoaderDeleg, OOC_DELETE);
    a->pLoaderDeleg = nullptr;
}

void ReadDescriptor(CodApp* a) {
    // The delegate is created before the descriptor is read because even an invalid descriptor
    // needs it, for the error report and for the shutdown in state 34.
    if (a->pLoaderDeleg) host::assert_report("this->pLoaderDeleg == NULL", __FILE__, __LINE__);
    else a->pLoaderDeleg = CodLoader_CreateDelegate(a);
    bool valid = false;
    // Content of another type is not parsed. Its slots stay empty, so Report finds no URL and the
    // error is shown without being sent.
    if (a->otherType == 0) {
        const CodContentHandle handle{a->content, a->contentLength, a->charset};
        // The parser fills slots even when it fails. A COD-Install-Notify line ahead of the faulty
        // line is therefore known and can receive the 906 report.
        valid = Cod_ParseDescriptor(&a->info, &handle) == 1;
    }
    CodApp_SendEvent(a, valid ? COD_EV_VALID : COD_EV_INVALID);
}

void Enter(CodApp* a, std::uint8_t state) {
    // The state must be set before the entry action, since the action may raise an event that is
    // handled by the new state at once. A size of 32201 runs 5, 9 and 10 as nested calls and
    // returns when 10 waits for its panel. Nothing after the switch may assume that the state is
    // still the one passed in.
    a->state = state;
    // Called ahead of the action, so that nested transitions are observed in the order in which
    // they are entered.
    if (cod_state_observer) cod_state_observer(state);
    switch (state) {
        case 2: CleanUp(a); break;
        case 3: ReadDescriptor(a); break;
        case 4: CheckType(a); break;
        case 5: CheckSize(a); break;
        case 6:
            StartBlankScreen(a);
            CodApp_SendEvent(a, COD_EV_BLANK_UP);
            break;
        case 7: StartInformationScreen(a); break;
        case 8:
        case 10:
        case 11: OpenNotePanel(a); break;
        case 9: CodApp_SendEvent(a, COD_EV_CONTINUE); break;
        case 12: CodLoader_FetchContent(a->pLoaderDeleg, Copy(a->info.fields[COD_URL])); break;
        case 13:
        case 21:
            Command(a, COD_NOTE_CMD_TEXT, ooc_ptr(TEXT_ID(COD_TXT_CANCELLING)));
            CodLoader_CancelAll(a->pLoaderDeleg);
            break;
        case 15: Report(a, a->reportText); break;
        case 16: Report(a, a->otherType ? kLoaderErrorOther : kLoaderError); break;
        case 17: Report(a, kUserCancelled); break;
        case 18:
            // A fetch that succeeded without a body is turned into a failure here and goes on to
            // the loader error report in state 16.
            CodApp_SendEvent(a, a->pContentLoadResp && a->pContentLoadResp->body ? COD_EV_SUCCESS : COD_EV_FAILURE);
            break;
        case 19:
        case 20: Report(a, kSuccess); break;
        case 22: CodLoader_CancelAll(a->pLoaderDeleg); break;
        case 23: Report(a, a->otherType ? kUserCancelled : kUserAborted); break;
        case 24:
        case 25:
        case 26:
        case 27: CloseNotePanel(a); break;
        case 28: HandOn(a); break;
        case 29: ErrorNote(a, a->notedErrorText); break;
        case 30: ErrorNote(a, TEXT_ID(COD_TXT_FETCH_FAILED)); break;
        case 31: ErrorNote(a, TEXT_ID(COD_TXT_NOT_HANDED_ON)); break;
        case 32: NextUrl(a, COD_NEXT_URL); break;
        case 33: NextUrl(a, COD_NEXT_URL_AT_ERROR); break;
        case 34: CodLoader_Shutdown(a->pLoaderDeleg); break;
        default: break;
    }
}

// ---- State handlers ----

void S1(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_SUBSCRIBED) return Enter(a, 2);
    COD_UNEXPECTED(r);
}
void S2(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_DESCRIPTOR_TAKEN) return Enter(a, 3);
    COD_UNEXPECTED(r);
}
void S3(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_VALID) return Enter(a, 4);
    if (e == COD_EV_INVALID) {
        // The error has to be noted before Enter, because entering state 9 runs straight on into
        // state 10.
        NoteError(a, kInvalid, COD_TXT_INVALID_DESCRIPTOR);
        return Enter(a, 9);
    }
    COD_UNEXPECTED(r);
}
void S4(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_SUPPORTED) return Enter(a, 5);
    if (e == COD_EV_NOT_SUPPORTED) {
        NoteError(a, a->otherType ? kNotAcceptableOther : kNotAcceptable, COD_TXT_NOT_ACCEPTABLE);
        return Enter(a, 9);
    }
    COD_UNEXPECTED(r);
}
void S5(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_SIZE_OK) return Enter(a, 6);
    if (e == COD_EV_TOO_LARGE) {
        NoteError(a, kNoMemory, COD_TXT_NO_MEMORY);
        return Enter(a, 9);
    }
    COD_UNEXPECTED(r);
}
void S6(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_BLANK_UP) return Enter(a, 7);
    COD_UNEXPECTED(r);
}
void S7(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    // 0 stands for an event that is not taken; no transition leads to state 0. Ending the screen
    // goes directly to the shutdown in 34 without a report, while declining passes through 11 and
    // is reported.
    const std::uint8_t next = e == COD_EV_ACCEPTED ? 8 : e == COD_EV_DECLINED ? 11 : e == COD_EV_ABORT ? 34 : 0;
    if (next == 0) {
        COD_UNEXPECTED(r);
        return;
    }
    FreeViewer(a);
    Enter(a, next);
}
// The note panel while the object is fetched.
void S8(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e != COD_EV_CONTINUE && e != COD_EV_ABORT) {
        COD_UNEXPECTED(r);
        return;
    }
    NoteTexts(a, COD_TXT_FETCHING);
    if (e == COD_EV_CONTINUE) Enter(a, 12);
}
void S9(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_CONTINUE) return Enter(a, 10);
    COD_UNEXPECTED(r);
}
// The note panel while an error is reported.
void S10(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e != COD_EV_CONTINUE) {
        COD_UNEXPECTED(r);
        return;
    }
    // The texts go first: without a COD-Install-Notify, state 15 counts as answered at once and
    // goes on to close the panel before Enter returns.
    NoteTexts(a, COD_TXT_SENDING_REPORT);
    Enter(a, 15);
}
// The note panel while a decline is reported.
void S11(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e != COD_EV_CONTINUE && e != COD_EV_ABORT) {
        COD_UNEXPECTED(r);
        return;
    }
    NoteTexts(a, COD_TXT_CANCELLING);
    if (e == COD_EV_CONTINUE) Enter(a, 23);
}
// Fetching.
void S12(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    switch (e) {
        // The response is stored before the transition because the entry action of state 18 looks
        // at its body.
        case COD_EV_SUCCESS: KeepResponse(a, r); return Enter(a, 18);
        case COD_EV_FAILURE: KeepResponse(a, r); return Enter(a, 16);
        // The soft key leads through 13 to a "902 User Cancelled" report, whereas an abort goes to
        // 22 and ends without one.
        case COD_EV_SOFT_KEY: return Enter(a, 13);
        case COD_EV_ABORT: return Enter(a, 22);
        default: COD_UNEXPECTED(r);
    }
}
// Cancelling on the soft key; a further key changes nothing.
void S13(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_CANCELLED) return Enter(a, 17);
    if (e == COD_EV_SOFT_KEY || e == COD_EV_ABORT) return;
    COD_UNEXPECTED(r);
}
// Waiting for a report's answer: `done` follows it, an abort cancels.
void Reporting(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r, std::uint8_t done) {
    // Success and failure lead to the same state, so a report that could not be delivered does not
    // change how the download ends.
    if (e == COD_EV_SUCCESS || e == COD_EV_FAILURE) {
        DropResponse(r);
        return Enter(a, done);
    }
    if (e == COD_EV_SOFT_KEY || e == COD_EV_ABORT) return Enter(a, 22);
    COD_UNEXPECTED(r);
}
void S15(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Reporting(a, e, r, 24); }
void S16(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Reporting(a, e, r, 25); }
void S17(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_CANCELLED) return Enter(a, 26);
    Reporting(a, e, r, 26);
}
void S18(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    // The events come from the state's own entry action, which checks the body.
    if (e == COD_EV_SUCCESS) return Enter(a, 19);
    if (e == COD_EV_FAILURE) return Enter(a, 16);
    if (e == COD_EV_ABORT) return;
    COD_UNEXPECTED(r);
}
// The success report: a failed answer keeps the object back.
void S19(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_SUCCESS || e == COD_EV_FAILURE) {
        DropResponse(r);
        // Success closes the panel in 27 and then hands the object on. Failure takes 25, 30 and 33
        // instead: the fetch error is shown, the error URL followed, and CleanUp frees the object.
        return Enter(a, e == COD_EV_SUCCESS ? 27 : 25);
    }
    if (e == COD_EV_SOFT_KEY || e == COD_EV_ABORT) return Enter(a, 21);
    COD_UNEXPECTED(r);
}
void S20(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_SUCCESS || e == COD_EV_FAILURE) {
        DropResponse(r);
        return Enter(a, 27);
    }
    if (e == COD_EV_SOFT_KEY || e == COD_EV_ABORT) return Enter(a, 21);
    COD_UNEXPECTED(r);
}
// Cancelling: only the cancel's end counts.
void Cancelling(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r, std::uint8_t done) {
    if (e == COD_EV_CANCELLED) return Enter(a, done);
    if (e == COD_EV_SOFT_KEY || e == COD_EV_ABORT) return;
    COD_UNEXPECTED(r);
}
// A cancelled success report still ends in 27, so the object is handed on. After state 22 the
// download goes through 26 to its shutdown.
void S21(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Cancelling(a, e, r, 27); }
void S22(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Cancelling(a, e, r, 26); }
void S23(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Reporting(a, e, r, 26); }
// Waiting for the note panel or an error note to close (continue), which
// leads to `next`; an abort changes nothing.
void Waiting(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r, std::uint8_t next) {
    if (e == COD_EV_CONTINUE) return Enter(a, next);
    if (e == COD_EV_ABORT) return;
    COD_UNEXPECTED(r);
}
// These four states close the same panel and differ in what comes next: the noted error in 29, the
// fetch error in 30, the shutdown in 34 or the handing on in 28.
void S24(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Waiting(a, e, r, 29); }
void S25(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Waiting(a, e, r, 30); }
void S26(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Waiting(a, e, r, 34); }
void S27(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Waiting(a, e, r, 28); }
// Handing the object on; an abort drops COD-Next-URL.
void S28(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    if (e == COD_EV_DISPATCHED) return Enter(a, 32);
    if (e == COD_EV_NOT_DISPATCHED) return Enter(a, 31);
    // The state stays 28, since the dispatcher's answer is still due. When it comes, NextUrl finds
    // the slot empty and just continues.
    if (e == COD_EV_ABORT) {
        Free(a->info.fields[COD_NEXT_URL]);
        a->info.fields[COD_NEXT_URL] = nullptr;
        return;
    }
    COD_UNEXPECTED(r);
}
void S29(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Waiting(a, e, r, 34); }
// A fetch error is followed by the error URL. An object that was not handed on, in S31, still
// leads to the normal next URL.
void S30(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Waiting(a, e, r, 33); }
void S31(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Waiting(a, e, r, 32); }
void S32(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Waiting(a, e, r, 34); }
void S33(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) { Waiting(a, e, r, 34); }
void S34(CodApp* a, std::uint8_t e, HTTP_Delegate_Response* r) {
    // State 2 deletes the delegate, so it is entered only on the loader's own event; an abort
    // cannot shorten the wait.
    if (e == COD_EV_LOADER_GONE) return Enter(a, 2);
    if (e == COD_EV_ABORT) return;
    COD_UNEXPECTED(r);
}

// By state; state 14 does not exist.
const Handler kStates[COD_STATE_LAST + 1] = {
    nullptr, S1,  S2,  S3,  S4,  S5,  S6,  S7,  S8,  S9,  S10, S11, S12, S13, nullptr, S15, S16, S17,
    S18,     S19, S20, S21, S22, S23, S24, S25, S26, S27, S28, S29, S30, S31, S32, S33, S34,
};

}  // namespace

// The note panel: the text in the middle, the soft key's text on the left
// key; the left key answers 254, the end key 244.
namespace {
constexpr std::uint16_t kNoteLayout = 0x143;
constexpr std::uint16_t kLeftZone = 21, kMiddleZone = 30;
const PanelActionWord kNotifySoftKey[] = {pa_head(PA_NOTIFY, COD_NTF_SOFT_KEY, PA_LAST | PA_NONE)};
const PanelActionWord kNotifyAbort[] = {pa_head(PA_NOTIFY, COD_NTF_ABORT, PA_LAST | PA_NONE)};
const PanelActionWord kSetText[] = {
    pa_head(COD_NOTE_CHILD_TEXT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PanelActionWord kSetSoftKey[] = {
    pa_head(COD_NOTE_CHILD_SOFT_KEY, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
// The abort key answers on its release and the soft key on its press. PANEL_MAP_LAST marks the
// final real entry and has to move along when one is added behind it.
const PANEL_MAP_ENTRY kNoteMap[] = {
    {COD_NOTE_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {COD_NOTE_CMD_SOFT_KEY, UI_KIND_COMMAND, kSetSoftKey},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kNotifyAbort},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifySoftKey},
    {0, 0, nullptr},
};
// Shown until NoteTexts sends the real texts; static, because the attribute lists hold its
// address.
const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kSoftKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {COD_NOTE_CHILD_SOFT_KEY, 0, &ButtonWidget_Class.base, kLeftZone, 0, kSoftKeyAttrs, nullptr, 0},
    {COD_NOTE_CHILD_TEXT, 0, &LabelWidget_Class.base, kMiddleZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};
}  // namespace

const PANEL_DEFINITION cod_note_panel = {kNoteChildren, kNoteMap, kNoteLayout};

// Null means that nobody is watching, which Enter checks. The tests set it to record the states of
// a download.
void (*cod_state_observer)(std::uint8_t state) = nullptr;

void CodApp_SendEvent(CodApp* a, std::uint8_t event, HTTP_Delegate_Response* response) {
    // The handler is chosen by the state at the moment of the call, and states 0 and 14 have none.
    // A response passes to the handler, which keeps or frees it. Calls may nest, because a handler
    // can enter a state whose action sends the next event.
    const Handler h = a->state <= COD_STATE_LAST ? kStates[a->state] : nullptr;
    if (!h) {
        COD_UNEXPECTED(response);
        return;
    }
    h(a, event, response);
}

namespace cod {

void FreeContent(CodApp* a) {
    // Pointer and length are reset together, so a later reading cannot pair an old length with no
    // data. Calling it twice does no harm.
    Free(a->content);
    a->content = nullptr;
    a->contentLength = 0;
}

}  // namespace cod
