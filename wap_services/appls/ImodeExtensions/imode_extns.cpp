// ImodeExtApp: a hand-written machine of eleven states for the call flow
// (one action per state, run when the state is entered), beside it the mail
// and phonebook links, which start their editor and wait for its end.
#include "imode_extns.h"

#include <cstring>

#include "pb_entry.h"
#include "wap_companions.h"
#include "wapsett_store.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dial_gsm.h"
#include "editor_app.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "kmf_name.h"
#include "msave_dlg_hook.h"
#include "os_mem.h"
#include "pb_notes.h"
#include "rz_browser_application.h"
#include "rz_hed_mailto.h"
#include "sms_email.h"
#include "sms_email_writer.h"
#include "sms_msg.h"
#include "text.h"
#include "zn.h"

namespace {

// The high byte of a message key names its sender; MessageIn sorts by it.
constexpr std::uint8_t kCallResource = 0x01;
constexpr std::uint8_t kPanelResource = 0x0E;
constexpr std::uint16_t kAttrText = 0x3004;
// The notification code, in the low 16 bits, by which Notified learns that the note has gone.
constexpr OocWord kNoteClosed = 65;
// The bearer selector of the active connection set: a circuit-switched
// connection may be up with 1 and 240, not with 0, 2, 3 and 4.
constexpr std::uint8_t kSettingsType = 0, kActiveSet = 0xFF;

const PANEL_DEFINITION kNoteSecond = {nullptr, nullptr, 0x181};

ImodeExtApp g_app;
bool g_created = false;

ImodeExtApp* A(void* o) { return static_cast<ImodeExtApp*>(o); }

#define IMODE_UNEXPECTED() host::assert_report("FALSE", __FILE__, __LINE__)

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
// The flow relies on this where nested state changes release the same texts.
void Free(ucs2_char*& s) {
    if (s) os_block_dealloc(s);
    s = nullptr;
}

// Copies n units and adds a terminator: n = 3 allocates 4 units. The caller owns the result, which
// is null without memory. The text may be null only when n is 0.
ucs2_char* Copy(const ucs2_char* s, std::uint32_t n) {
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (n) std::memcpy(out, s, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

ucs2_char* CopyOf(const ucs2_char* s) { return s ? Copy(s, ucs2_strlen(s)) : nullptr; }

// ---- Sends ----

void* Local(std::uint16_t object) {
    void* o = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, object));
    // A proxy is released and reported as not found, so callers get a direct object or null.
    if (o && CL_IsProxy(o)) {
        ooc_send0(o, CL_RELEASE);
        return nullptr;
    }
    return o;
}

// The event is dropped silently when the browser is not found.
void ToBrowser(std::uint16_t event, OocWord a1 = 0) {
    if (void* browser = Local(RZ_BROWSER_APPLICATION_OBJECT)) ooc_send1(browser, event, a1);
}

// The blank screen is shared by the call, mail and phonebook flows; a start while one exists
// leaves it as it is. Without a screen the flow simply goes on.
void StartBlank(ImodeExtApp* a, std::uint16_t start) {
    if (a->blankScreen) return;
    a->blankScreen = blank_delegApplication_create(0, a);
    if (!a->blankScreen) return;
    if (start == BLANK_DELEG_START_RECORD) {
        // The record is a member because its address is handed to the screen; a local one would be
        // gone after the return.
        std::memset(&a->blankRecord, 0, sizeof a->blankRecord);
        ooc_send1(a->blankScreen, BLANK_DELEG_START_RECORD, ooc_ptr(&a->blankRecord));
    } else {
        ooc_send(a->blankScreen, BLANK_DELEG_START, 0, 0, 0);
    }
}

void EndBlank(ImodeExtApp* a) {
    void* blank = a->blankScreen;
    // Cleared before the send, so anything that comes back inside it finds no screen left to end.
    a->blankScreen = nullptr;
    if (blank) ooc_send0(blank, DLG_TERMINATE);
}

// The parameter list is static and so outlives the call, but the next note overwrites it. Its
// first word counts three words, itself included.
void Note(ImodeExtApp* a, std::uint16_t text) {
    static AttrWord params[4];
    params[0] = 3;
    params[1] = attr_long(kAttrText);
    params[2] = ooc_ptr(TEXT_ID(text));
    params[3] = 0;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&kNoteSecond), ooc_ptr(params), 0);
}

// ---- The call flow ----

void FreeQueryBlock(ImodeExtApp* a) {
    // The block owns its question text, so both go together; the cast only removes the const of
    // the field.
    if (!a->queryBlock) return;
    if (a->queryBlock->message) os_block_dealloc(const_cast<ucs2_char*>(a->queryBlock->message));
    os_block_dealloc(a->queryBlock);
    a->queryBlock = nullptr;
}

void FreeSegment8(ImodeExtApp* a) {
    if (a->segment8) os_block_dealloc(a->segment8);
    a->segment8 = nullptr;
    // The request points into the same block, so its pointer must go too.
    a->dtmfRequest.string = nullptr;
}

// Declared early because the actions below change state themselves. Such a call runs the next
// action before it returns, so an action must not go on as if its own state still held.
void Go(ImodeExtApp* a, std::uint16_t state);

// The confirmation query with `text` formatted with `argument`; without
// memory or a dialog the flow ends.
void Ask(ImodeExtApp* a, std::uint16_t text, const ucs2_char* argument) {
    FreeQueryBlock(a);
    auto* block = static_cast<ConfqDelegStart*>(os_block_alloc(sizeof(ConfqDelegStart)));
    // The formatted question is copied into a block of its own, which the query block owns from
    // then on. The dialog is created last, so a failure leaves only memory to give back.
    ucs2_char* question = CopyOf(text_format(TEXT_ID(text), argument));
    void* query = block && question ? confq_delegApplication_create(0, a) : nullptr;
    if (!query) {
        if (question) os_block_dealloc(question);
        if (block) os_block_dealloc(block);
        Go(a, IMODE_IDLE);
        return;
    }
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    block->message = question;
    block->first = TEXT_ID(IMODE_TXT_YES);
    block->second = TEXT_ID(IMODE_TXT_BACK);
    block->flag = 1;
    // Both are stored before the start, because QueryAnswer takes them from the application and
    // frees the block. After the send, the local pointers may be stale.
    a->queryBlock = block;
    a->query = query;
    // The answer may come inside the send.
    ooc_send1(query, CONFQ_DELEG_START, ooc_ptr(block));
}

// Hands number and name to the dialler. A missing dialler is reported to the application itself as
// a failed dial, so that DialResult ends the flow the same way in both cases.
void Dial(ImodeExtApp* a) {
    const dial_request request{a->name, a->number, DIAL_CALL_KIND_VOICE, 0, a};
    // Without a name the dialler looks the number up in the phonebook.
    const OocWord lookup = a->name ? 0 : 1;
    // The dialler copies what it keeps; its answer may come inside the send.
    if (void* dialler = dial_gsm_common_find())
        ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), lookup, 0);
    else
        ooc_send1(a, DialCommonDone, DIAL_DONE_FAILED);
    // A failure inside the send has already emptied these through IMODE_IDLE; the calls then find
    // null and do nothing.
    Free(a->number);
    Free(a->name);
}

// When the request goes out, the state stays at IMODE_FIND_NAME and the phonebook's reply in
// MessageIn carries the flow on.
void FindName(ImodeExtApp* a) {
    std::uint8_t* m = kmf_name_msg_build(a->number);
    // Without a phonebook to ask the question names the number.
    if (!m || CM_ComMgr_SendToResource(PHONEBOOK_RESOURCE, a, m) != 0) Go(a, IMODE_ASK_CALL);
}

// Reads the next segment from the cursor, which the reader moves on, and asks whether to send it.
// The state then waits for QueryAnswer; when there is no segment the flow ends.
void NextSegment(ImodeExtApp* a) {
    Free(a->segment);
    a->segment = ImodeExt_NextSegment(a->dtmf, &a->cursor);
    if (!a->segment) {
        Go(a, IMODE_IDLE);
        return;
    }
    Ask(a, IMODE_TXT_SEND_TONES, a->segment);
}

void SendSegment(ImodeExtApp* a) {
    FreeSegment8(a);
    const std::uint32_t n = a->segment ? ucs2_strlen(a->segment) : 0;
    a->segment8 = static_cast<char*>(os_block_alloc(n + 1));
    if (a->segment8) {
        // The delegate takes 8-bit text. Units below 0x80 are kept and others become a question
        // mark: 0x0035 stays '5', 0xFF15 turns into '?'.
        for (std::uint32_t i = 0; i < n; ++i) a->segment8[i] = a->segment[i] < 0x80 ? static_cast<char>(a->segment[i]) : '?';
        a->segment8[n] = 0;
    }
    Free(a->segment);
    a->dtmfDeleg = a->segment8 ? DTMFDeleg_create(0, a) : nullptr;
    // Without memory or a delegate the segment counts as not sent, and SegmentDone passes the DTMF
    // text to the editor.
    if (!a->dtmfDeleg) {
        a->dtmfResult = IMODE_DTMF_NOT_SENT;
        Go(a, IMODE_SEGMENT_DONE);
        return;
    }
    // Request and string are kept in the application because the delegate works on after this
    // function returns; SegmentDone releases the string.
    a->dtmfRequest = DtmfRequest{a->segment8, 1, 1, 1, 1, 0, 0, 0, 3};
    // The delegate's reports may come inside the send.
    ooc_send1(a->dtmfDeleg, DTMFDeleg_Start, ooc_ptr(&a->dtmfRequest));
}

// An unsent segment leads to the editor. A sent one shows a note, and the state waits here until
// Notified hears that the note has closed.
void SegmentDone(ImodeExtApp* a) {
    FreeSegment8(a);
    if (a->dtmfResult == IMODE_DTMF_NOT_SENT) {
        Go(a, IMODE_TO_EDITOR);
        return;
    }
    // Freed as soon as nothing is left to send, which makes Notified end the flow when the note
    // closes.
    if (!ImodeExt_SegmentsLeft(a->dtmf, a->cursor)) Free(a->dtmf);
    Note(a, IMODE_TXT_TONES_SENT);
}

// Carries out the action of the current state. A link with a number and two DTMF segments, both
// accepted, runs after dialling through connected, then next segment, send segment and segment
// done twice over, and then idle.
void Run(ImodeExtApp* a) {
    switch (a->state) {
        // The common end of the flow. It can be entered from any state and more than once, since
        // the releases skip null pointers.
        case IMODE_IDLE:
            EndBlank(a);
            a->dtmfResult = IMODE_DTMF_NOT_SENT;
            Free(a->number);
            Free(a->name);
            Free(a->dtmf);
            Free(a->segment);
            a->cursor = 0;
            break;
        case IMODE_ASK_CALL:
            if (a->name) Ask(a, IMODE_TXT_CALL_NAME, a->name);
            else Ask(a, IMODE_TXT_CALL_NUMBER, a->number);
            break;
        case IMODE_CALL_LIST:
            // If the status request cannot be made, the flow goes straight on to the name lookup.
            if (!imode_call_status_req(a)) Go(a, IMODE_FIND_NAME);
            break;
        case IMODE_RELEASE_DATA: imode_call_release_req(a); break;
        case IMODE_DIAL: Dial(a); break;
        case IMODE_CONNECTED:
            ToBrowser(RZ_BROWSER_EV_SUSPEND, ooc_ptr(a));
            if (a->dtmf) {
                // The screen is put up before the first question, and IMODE_IDLE takes it down
                // again.
                StartBlank(a, BLANK_DELEG_START_RECORD);
                Go(a, IMODE_NEXT_SEGMENT);
            } else {
                Go(a, IMODE_IDLE);
            }
            break;
        case IMODE_NEXT_SEGMENT: NextSegment(a); break;
        case IMODE_SEND_SEGMENT: SendSegment(a); break;
        case IMODE_SEGMENT_DONE: SegmentDone(a); break;
        case IMODE_TO_EDITOR:
            // The text is sent before the change to IMODE_IDLE, because that state frees it.
            if (a->dtmf) {
                if (void* editor = Local(EDITOR_APP_OBJECT)) ooc_send2(editor, EDITOR_SET_TEXT, 0, ooc_ptr(a->dtmf));
            }
            Go(a, IMODE_IDLE);
            break;
        case IMODE_FIND_NAME: FindName(a); break;
        default: IMODE_UNEXPECTED(); break;
    }
}

// The state is stored before its action runs, since answers may arrive inside the action and are
// judged by the stored state.
void Go(ImodeExtApp* a, std::uint16_t state) {
    a->state = state;
    Run(a);
}

// The state that follows a call link by the active connection set's
// bearer selector.
std::uint16_t AfterLink() {
    std::uint8_t bearer = 1;
    // A failed read counts as selector 1, so the call list is asked for. For example, 240 also
    // gives IMODE_CALL_LIST, while 3 gives IMODE_FIND_NAME.
    if (WapSett_ReadSetState(kSettingsType, kActiveSet, &bearer) != 0) bearer = 1;
    switch (bearer) {
        case 1:
        case 240: return IMODE_CALL_LIST;
        case 0:
        case 2:
        case 3:
        case 4: return IMODE_FIND_NAME;
        default: host::assert_report("0", __FILE__, __LINE__); return IMODE_CALL_LIST;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ImodeExtApp* a = A(o);
    // The class pointer and registry index were set before construction, so they are carried
    // across the clearing. The base class is constructed afterwards; clearing later would wipe
    // what it sets up.
    const OocClass* cls = a->base.base.cls;
    const std::uint8_t index = a->base.base.app_index;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    a->base.base.app_index = index;
    a->dtmfResult = IMODE_DTMF_NOT_SENT;
    return ooc_send_super(&ImodeExtApp_Class, o, id, a1, a2, a3);
}

void FreePhonebookBlock(ImodeExtApp* a) {
    if (a->saveRequest) os_block_dealloc(a->saveRequest);
    a->saveRequest = nullptr;
    // The request's field pointer refers to this same list, so the list is freed once, through
    // saveFields.
    if (a->saveFields) kmf_sb_seq_free(a->saveFields);
    a->saveFields = nullptr;
}

// Releases what the application holds before the base class is finalised, and leaves the registry
// last, only if it is still recorded there.
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ImodeExtApp* a = A(o);
    EndBlank(a);
    FreeQueryBlock(a);
    FreeSegment8(a);
    FreePhonebookBlock(a);
    a->state = IMODE_IDLE;
    a->dtmfResult = IMODE_DTMF_NOT_SENT;
    Free(a->number);
    Free(a->name);
    Free(a->dtmf);
    Free(a->segment);
    const OocWord r = ooc_send_super(&ImodeExtApp_Class, o, id, a1, a2, a3);
    if (CM_ComMgr_Record(o)) CM_ComMgr_Unregister(o);
    return r;
}

// Starts the call flow from a link. The text belongs to this function and is freed on every path,
// once the splitter has made its own copies.
OocWord CallLink(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ImodeExtApp* a = A(o);
    auto* text = ooc_as<ucs2_char>(a1);
    if (a->state != IMODE_IDLE) {
        // One call link at a time.
        Free(text);
        return 0;
    }
    ucs2_char *number = nullptr, *dtmf = nullptr;
    const bool split = ImodeExt_SplitCallLink(text, &number, &dtmf);
    Free(text);
    // A link without a number starts nothing, even if a DTMF part was found.
    if (!split || !number) {
        Free(dtmf);
        return 0;
    }
    a->number = number;
    a->dtmf = dtmf;
    a->cursor = 0;
    // A page may not dial a service code.
    if (ImodeExt_IsServiceCode(number)) {
        // The two parts are already stored, so going through IMODE_IDLE releases them.
        Go(a, IMODE_IDLE);
        return 0;
    }
    Go(a, AfterLink());
    return 0;
}

// Compares without regard to ASCII case: "Subject=Hi" matches. A null text, or one shorter than
// the prefix, does not.
bool StartsWithSubject(const ucs2_char* s) {
    static const char kSubject[] = "subject=";
    for (unsigned i = 0; kSubject[i]; ++i) {
        if (!s || !s[i]) return false;
        ucs2_char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<ucs2_char>(c - 'A' + 'a');
        if (c != static_cast<ucs2_char>(kSubject[i])) return false;
    }
    return true;
}

// Starts the e-mail editor from a mailto record, which is deleted on every path that receives one.
OocWord MailLink(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ImodeExtApp* a = A(o);
    auto* record = ooc_as<RZ_HED_MailtoRecord_t>(a1);
    if (!record) {
        host::assert_report("this", __FILE__, __LINE__);
        return 0;
    }
    if (a->mailEditor) {
        // One mail editor at a time.
        RZ_HED_Mailto_DeleteRecord(record);
        return 0;
    }
    // The first recipient only.
    ucs2_char* address = nullptr;
    // Takes the units up to the first comma: "a@b,c@d" gives n = 3 and the address "a@b".
    if (const ucs2_char* to = record->to) {
        std::uint32_t n = 0;
        while (to[n] && to[n] != ',') ++n;
        address = Copy(to, n);
    }
    SmsMessage* message = nullptr;
    // Without a body or without memory the message stays null, and the editor starts with the
    // address alone.
    if (record->body && (message = sms_msg_new())) {
        message->pid = SMS_PID_EMAIL;
        const ucs2_char* subject = nullptr;
        if (StartsWithSubject(record->otherParameter)) {
            // Moves past the equals sign, which the prefix test has shown to be there:
            // "subject=Hi" leaves "Hi".
            subject = record->otherParameter;
            while (*subject != '=') ++subject;
            ++subject;
        }
        // Subject and body point into the record, so the text has to be built before the record is
        // deleted.
        message->text = sms_email_text_build(address, subject, record->body);
    }
    RZ_HED_Mailto_DeleteRecord(record);
    a->mailEditor = smsemailApplication_create(0, a);
    if (!a->mailEditor) {
        Free(address);
        sms_msg_free(message);
        return 0;
    }
    // The browser loses focus only once an editor exists; a failed creation leaves it untouched.
    ToBrowser(RZ_BROWSER_EV_LOSE_FOCUS);
    StartBlank(a, BLANK_DELEG_START);
    // The writer copies the message and the address at its start.
    SmsEmailStart start{};
    start.message = message;
    start.address = address;
    ooc_send1(a->mailEditor, SMSEMAIL_WRITE, ooc_ptr(&start));
    Free(address);
    sms_msg_free(message);
    return 0;
}

// Undoes what MailLink set up: the exit record is freed, the editor is forgotten so that another
// link may start one, and the browser gets its focus back.
OocWord MailEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ImodeExtApp* a = A(o);
    smsemail_write_exit_free(ooc_as<SmsEmailExit>(a1));
    a->mailEditor = nullptr;
    EndBlank(a);
    ToBrowser(RZ_BROWSER_EV_GAIN_FOCUS);
    return 0;
}

// The save dialog's modes: the user checks name and number, or name,
// number and the e-mail address; a new entry of the memory in use.
constexpr std::int32_t kSaveNameNumber = 3, kSaveWithEmail = 4;
constexpr std::uint8_t kNewField = 128;
constexpr std::uint8_t kMemoryInUse = 0xFE;
constexpr std::uint16_t kNewLocation = 0xFFFF;

// A new entry's field list of the page's texts: name, number, e-mail
// address (when given). The address comes last: the save dialog takes the
// type of its third text from the last text field of the list.
kmf_sb_node* NewEntryFields(const ucs2_char* name, const ucs2_char* number, const ucs2_char* email) {
    kmf_sb_node* seq = kmf_sb_seq_new();
    if (!seq) return nullptr;
    std::uint8_t* h = kmf_sb_bytes(seq);
    h[4] = 2;
    h[5] = kMemoryInUse;
    // Copied bytewise, as the position in the byte header need not suit a 16-bit store. Both bytes
    // are 0xFF, so their order does not matter.
    std::memcpy(h + 6, &kNewLocation, 2);
    static const ucs2_char kEmpty[1] = {0};
    // A missing name or number is entered as an empty text, while a missing e-mail address adds no
    // field. After the first failure nothing more is added and the whole list is freed.
    bool ok = pb_sb_name_to_seq(name ? name : kEmpty, seq, kNewField);
    if (ok) ok = pb_sb_number_to_seq(number ? number : kEmpty, 1, seq, kNewField);
    if (ok && email) ok = pb_sb_text_to_seq(email, 8, seq, kNewField);
    if (!ok) {
        kmf_sb_seq_free(seq);
        return nullptr;
    }
    return seq;
}

// Builds request, field list and dialog in turn, each only if the one before succeeded. The three
// texts are freed in every case, also when a dialog is already open.
OocWord PhonebookLink(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    ImodeExtApp* a = A(o);
    auto* name = ooc_as<ucs2_char>(a1);
    auto* number = ooc_as<ucs2_char>(a2);
    auto* email = ooc_as<ucs2_char>(a3);
    // An empty address counts as none: the dialog then runs in mode 3 without a third field,
    // otherwise in mode 4.
    const bool hasEmail = email && email[0];
    // One save dialog at a time: a link while one is open is dropped.
    auto* request = a->saveDialog ? nullptr : static_cast<MsaveStart*>(os_block_alloc(sizeof(MsaveStart)));
    kmf_sb_node* fields = request ? NewEntryFields(name, number, hasEmail ? email : nullptr) : nullptr;
    void* dialog = fields ? msave_dlg_hook_create(0, a) : nullptr;
    // The field list holds copies of the texts.
    Free(name);
    Free(number);
    Free(email);
    // Gives back whichever of the two was made before the chain stopped.
    if (!dialog) {
        if (request) os_block_dealloc(request);
        if (fields) kmf_sb_seq_free(fields);
        return 0;
    }
    std::memset(static_cast<void*>(request), 0, sizeof *request);
    request->mode = hasEmail ? kSaveWithEmail : kSaveNameNumber;
    request->field_index = kNewField;
    request->fields = fields;
    request->notes = 1;
    request->follow_up = 0;
    // Kept in the application, since the dialog is given the request's address; SaveEnded frees
    // both when the dialog ends.
    a->saveRequest = request;
    a->saveFields = fields;
    a->saveDialog = dialog;
    ToBrowser(RZ_BROWSER_EV_LOSE_FOCUS);
    StartBlank(a, BLANK_DELEG_START);
    ooc_send1(dialog, MSAVE_DLG_START, ooc_ptr(request));
    return 0;
}

OocWord SaveEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ImodeExtApp* a = A(o);
    // The result and the entry read back in it are ours.
    if (auto* r = ooc_as<MsaveResult>(a1)) {
        if (r->entry) kmf_sb_seq_free(r->entry);
        os_block_dealloc(r);
    }
    // Released only now that the dialog has reported its result. Clearing saveDialog lets the next
    // phonebook link through.
    FreePhonebookBlock(a);
    a->saveDialog = nullptr;
    EndBlank(a);
    ToBrowser(RZ_BROWSER_EV_GAIN_FOCUS);
    return 0;
}

// Passes the value on unchanged; neither the call flow nor its state is touched.
OocWord Value(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ToBrowser(RZ_BROWSER_EV_RESUME, a1);
    return 0;
}

// One handler serves both questions, and the state tells which was asked: yes leads from the call
// question to dialling and from the tones question to sending. Any other answer ends the flow.
OocWord QueryAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ImodeExtApp* a = A(o);
    void* query = a->query;
    // Dialog and block are forgotten before the state changes, because the next state may ask
    // again and store new ones.
    a->query = nullptr;
    FreeQueryBlock(a);
    if (query) ooc_send0(query, DLG_TERMINATE);
    // The query's "Yes" is its first soft key (key A).
    if (a1 != CONFQ_ANSWER_YES) {
        Go(a, IMODE_IDLE);
    } else if (a->state == IMODE_ASK_CALL) {
        Go(a, IMODE_DIAL);
    } else if (a->state == IMODE_NEXT_SEGMENT) {
        Go(a, IMODE_SEND_SEGMENT);
    } else {
        IMODE_UNEXPECTED();
    }
    return 0;
}

// An outcome normally comes first and moves the flow on; the later end report then finds another
// state and only forgets the delegate.
OocWord DtmfReport(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    ImodeExtApp* a = A(o);
    switch (id) {
        case DTMFDeleg_Finished:
            a->dtmfDeleg = nullptr;
            // A delegate that ends after a report of no outcome (a bad
            // speed-dial location, no number) leaves the segment unsent;
            // without this the flow would wait for it for good.
            if (a->state == IMODE_SEND_SEGMENT) {
                a->dtmfResult = IMODE_DTMF_NOT_SENT;
                Go(a, IMODE_SEGMENT_DONE);
            }
            return 0;
        case DTMFDeleg_NeedMoreEnd:
            // The whole segment went out with the start, so the request for more is answered with
            // nothing to add.
            if (a->dtmfDeleg) ooc_send1(a->dtmfDeleg, DTMFDeleg_Append, 0);
            return 0;
        // These reports bring no outcome; the state waits for a later one or for the delegate's
        // end.
        case DTMFDeleg_BadLocation:
        case DTMFDeleg_NoNumber:
        case DTMFDeleg_NeedMoreWait: return 0;
        default: break;
    }
    if (a->state != IMODE_SEND_SEGMENT) {
        IMODE_UNEXPECTED();
        return 0;
    }
    // Only DTMFDeleg_Done counts as sent. A cancel, a failure or a stop in a pause takes the
    // unsent path to the editor.
    a->dtmfResult = id == DTMFDeleg_Done ? IMODE_DTMF_SENT : IMODE_DTMF_NOT_SENT;
    Go(a, IMODE_SEGMENT_DONE);
    return 0;
}

// A call that was set up changes nothing here, so the state stays as it is; every other result
// ends the flow.
OocWord DialResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1 != DIAL_DONE_SET_UP) Go(A(o), IMODE_IDLE);
    return 0;
}

// Every result of the blank screen ends it: it is forgotten.
OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->blankScreen = nullptr;
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ImodeExtApp* a = A(o);
    if ((a1 & 0xFFFF) != kNoteClosed) return ooc_send_super(&ImodeExtApp_Class, o, id, a1, a2, a3);
    // A note that closes in another state must not move the flow.
    if (a->state != IMODE_SEGMENT_DONE) return 0;
    // Goes on only after a sent segment with more to come; SegmentDone has already freed the text
    // if that was the last one.
    if (a->dtmf && a->dtmfResult == IMODE_DTMF_SENT && ImodeExt_SegmentsLeft(a->dtmf, a->cursor))
        Go(a, IMODE_NEXT_SEGMENT);
    else
        Go(a, IMODE_IDLE);
    return 0;
}

// Runs the action of the state already stored, without setting one first.
OocWord RunEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Run(A(o));
    return 0;
}

// Ends the blank screen only; the call flow keeps its state and texts.
OocWord Update(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    EndBlank(A(o));
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Key 0x0103, for example, has the high byte 0x01 and goes to the call handling. The message is
// freed here on every path except the panel one, where it passes to the base class.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ImodeExtApp* a = A(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    switch (key >> 8) {
        case kCallResource:
            imode_call_message(a, key, p);
            CM_KMFMes_Free(p);
            return 0;
        case PHONEBOOK_RESOURCE:
            // The reply counts only while the flow waits for it. One that arrives after the flow
            // has moved on is just freed.
            if (key == PB_KEY_READ_RESP && a->state == IMODE_FIND_NAME) {
                kmf_name_record* found = p ? kmf_name_msg_parse(p, false, false) : nullptr;
                CM_KMFMes_Free(p);
                Free(a->name);
                // An empty name counts as none, so the question shows the number. The name is
                // copied because the record is freed next.
                if (found && found->name && found->name[0]) a->name = CopyOf(found->name);
                if (found) kmf_name_record_free(found);
                Go(a, IMODE_ASK_CALL);
                return 0;
            }
            CM_KMFMes_Free(p);
            return 0;
        case kPanelResource: return ooc_send_super(&ImodeExtApp_Class, o, id, a1, a2, a3);
        default: CM_KMFMes_Free(p); return 0;
    }
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {IMODE_EXT_CALL, CallLink},
    {IMODE_EXT_MAILTO, MailLink},
    {IMODE_EXT_ADD_PHONEBOOK, PhonebookLink},
    {IMODE_EXT_VALUE, Value},
    {MSAVE_DLG_RESULT, SaveEnded},
    {SMSEMAIL_WRITE_ENDED, MailEnded},
    {CONFQ_DELEG_ANSWER, QueryAnswer},
    {DTMFDeleg_Finished, DtmfReport},
    {DTMFDeleg_Done, DtmfReport},
    {DTMFDeleg_CancelledEdited, DtmfReport},
    {DTMFDeleg_SendFailed, DtmfReport},
    {DTMFDeleg_BadLocation, DtmfReport},
    {DTMFDeleg_NoNumber, DtmfReport},
    {DTMFDeleg_StoppedInPause, DtmfReport},
    {DTMFDeleg_Cancelled, DtmfReport},
    {DTMFDeleg_NeedMoreWait, DtmfReport},
    {DTMFDeleg_NeedMoreEnd, DtmfReport},
    {DialCommonDone, DialResult},
    {BLANK_DELEG_LEFT, BlankEnded},
    {BLANK_DELEG_KEY, BlankEnded},
    {BLANK_DELEG_RIGHT, BlankEnded},
    {BLANK_DELEG_BACK, BlankEnded},
    {PANELAPP_NOTIFIED, Notified},
    {CL_MESSAGE_IN, MessageIn},
    {IMODE_EXT_RUN, RunEvent},
    {IMODE_EXT_UPDATE, Update},
    {RZ_BROWSER_EV_SUSPENDED, Ignored},
    {RZ_BROWSER_EV_RESUMED, Ignored},
    {PANELAPP_OPENED, Ignored},
    {PANELAPP_CLOSED, Ignored},
    {0, nullptr},
};

// The call server's indications: connected, released, and the others the
// call following looks at.
const std::uint16_t kIndications[] = {0xFFFF, 0x0103, 0x0104, 0x0109, 0x0121, 0x0153, 0x0154, 0x0159, 0x015E, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

// The 32 counts the entries of kEvents without the terminator and has to follow when a handler is
// added or removed.
const OocClass ImodeExtApp_Class = {&ImodeExtApp_Class, &PanelApp_Class, kEvents, 32, sizeof(ImodeExtApp),
                                    "ImodeExtApp"};

void ImodeExtApp_Create(std::uint16_t object) {
    // An instance that is still registered is left alone; one that was finalised, and so
    // unregistered, is built anew.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Set before construction, because Construct saves this index and puts it back after clearing
    // the object.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&ImodeExtApp_Class, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

// Null until ImodeExtApp_Create has run for the first time.
ImodeExtApp* ImodeExtApp_Get() { return g_created ? &g_app : nullptr; }
