// Dial GSM Common (object 0xB7): takes the dial requests of every
// application that dials, sends SS and USSD strings to the SS server and
// numbers to the call server, follows the call until it is set up, released
// or refused, shows the failure note and hands failed calls to the automatic
// redial when one is registered.
#include <cstring>
#include <mutex>

#include "call_msg.h"
#include "dial_gsm.h"
#include "editor_app.h"
#include "gsm_dial_string.h"
#include "incall_app.h"
#include "kmf_name.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sec_msg.h"
#include "ss_msg.h"
#include "text.h"
#include "SimTrace.h"

namespace {

constexpr std::uint8_t kPhonebookResource = 0x03;
constexpr std::uint8_t kSecurityResource = 0x08;
constexpr std::uint8_t kGarbageResource = 0x7A;
constexpr std::uint32_t kNumberMax = 48;  // as the requesters send it
constexpr std::uint32_t kNameMax = 50;
constexpr std::uint8_t kCausePhone = 100, kCauseNetwork = 101;
constexpr std::uint8_t kCauseDot = 127, kCauseEmpty = 153;
// The notification on which Notified drops the note pointer.
constexpr OocWord kNoteEnded = 65;

// The request being handled, with its own copies of number and name.
struct Request {
    // Its number and name point into the two arrays below, never at the requester's strings, so
    // one block holds everything and is freed as one. A null name means none.
    dial_request r;
    ucs2_char number[kNumberMax + 1];
    ucs2_char name[kNameMax + 1];
};

// Owns the blocks behind current, saved, prefix and diagnostic. The redial application, the
// requester inside current and the note's record are only referred to and not freed here.
struct DialGsmCommon {
    PanelApp base;
    std::uint8_t state;
    std::uint8_t name_lookup;
    // May outlast the call attempt itself, because the requester in it is still needed when a
    // status or SS answer arrives.
    Request* current;
    void* redial_app;
    ucs2_char* saved;    // the idle editor's text taken when the call was initiated
    ucs2_char* prefix;   // '*31#' / '#31#' of the current call
    const text_param* note;
    std::uint8_t* diagnostic;
    std::uint8_t diagnostic_length;
    // 0: no redial application; 1: registered and idle; 2: a call it may repeat is under way; 3: a
    // network cause was reported to it but the call has not ended; 4: the call ended and it
    // decides; 5: it gave up while the call was still ending.
    std::uint8_t redial_mode;
    // Kind 100 marks a cause from the phone, 101 one from the network. Kept with the value so that
    // the note can still be shown when the redial application gives up later.
    std::uint8_t cause_kind;
    std::uint8_t cause_value;
    // 0 until the call server announces the call; later messages are matched against it.
    std::uint8_t call_id;
    std::uint16_t creation_word;
    std::uint8_t clir_default;
    std::uint8_t line_setting;
    // Set once the network gave a cause for the current call. A new dial request may then displace
    // that call instead of being refused as busy.
    std::uint8_t network_failure;
    // Set from the first call progress until the call connects, fails or is released. A new dial
    // request in that time takes over the current one.
    std::uint8_t setup_in_progress;
    // Until this is set no string goes to the SS server; it is dialled as a call.
    std::uint8_t security_ready;
    // Beside the fields above: the note of this call is shown already (by
    // the network cause), a status request waits for its answer (with its
    // transaction), and the record the redial application reads.
    std::uint8_t note_shown;
    std::uint8_t status_pending;
    std::uint8_t status_transaction;
    // Held in the object, since the redial application is given a pointer to it.
    std::uint8_t redial_record[3];
};

extern const OocClass kClass;
DialGsmCommon g_common;
bool g_created = false;

std::mutex g_seen_lock;
std::vector<DialRequestSeen> g_seen;

DialGsmCommon* D(void* o) { return static_cast<DialGsmCommon*>(o); }
constexpr std::uint16_t CallKey(std::uint8_t id) { return static_cast<std::uint16_t>(CALL_RESOURCE << 8 | id); }
constexpr std::uint16_t SsKey(std::uint8_t id) { return static_cast<std::uint16_t>(SS_RESOURCE << 8 | id); }

// ---- Strings ----

std::uint32_t Length(const ucs2_char* s, std::uint32_t max) {
    // Null counts as empty, and a string longer than max is cut there without looking for its end.
    std::uint32_t n = 0;
    while (s && n < max && s[n]) ++n;
    return n;
}

// Copies at most max characters and adds the terminator; a max of 4 cuts the prefix out of a
// longer number. Null comes back for a null string or when no block is left. The caller frees the
// result with Free.
ucs2_char* Copy(const ucs2_char* s, std::uint32_t max) {
    if (!s) return nullptr;
    const std::uint32_t n = Length(s, max);
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    std::memcpy(out, s, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// Takes the pointer by reference and nulls it, so freeing the same field again does nothing.
void Free(ucs2_char*& s) {
    if (s) os_block_dealloc(s);
    s = nullptr;
}

void FreeDiagnostic(DialGsmCommon* d) {
    if (d->diagnostic) os_block_dealloc(d->diagnostic);
    d->diagnostic = nullptr;
    d->diagnostic_length = 0;
}

void FreeRequest(DialGsmCommon* d) {
    if (d->current) os_block_dealloc(d->current);
    d->current = nullptr;
}

// A shorter string ends the comparison at its own terminator, which matches no character of the
// prefix.
bool BeginsWith(const ucs2_char* s, const char* p) {
    for (; *p; ++p, ++s)
        if (*s != static_cast<ucs2_char>(*p)) return false;
    return true;
}

void* Requester(DialGsmCommon* d) { return d->current ? d->current->r.requester : nullptr; }

// The security code query (sec_queryApplication) asks for calls typed at
// its code entry.
constexpr std::uint16_t kSecQueryObject = 0xC6;
// Reads the requester as a ConnLayer, so whatever a request names as requester must be such an
// object or null.
bool FromCodeEntry(const Request* q) {
    const auto* requester = static_cast<const ConnLayer*>(q->r.requester);
    return requester && requester->object == kSecQueryObject;
}

// The receiver runs inside this call and may send events straight back, such as a redial control.
// State that those events depend on has to be set before.
void Done(void* to, OocWord value, OocWord record = 0) {
    if (to) ooc_send(to, DialCommonDone, value, record, 0);
}

void DoneToRequester(DialGsmCommon* d, OocWord value) { Done(Requester(d), value); }

// DialCommonDone to the redial application and its mode back to idle.
void DoneToRedial(DialGsmCommon* d, OocWord value) {
    // Leaves mode 1, which means registered, so it is called only where the mode shows that a
    // redial application is there.
    Done(d->redial_app, value);
    d->redial_mode = 1;
}

// ---- The idle editor ----

std::uint32_t EditorText(ucs2_char* out) {
    out[0] = 0;
    void* editor = EditorApp_object();
    if (!editor) return 0;
    OocWord n = ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(out), EDITOR_APP_TEXT_MAX);
    if (n > EDITOR_APP_TEXT_MAX) n = 0;
    out[n] = 0;
    return static_cast<std::uint32_t>(n);
}

void EditorClear() {
    if (void* editor = EditorApp_object()) {
        ooc_send1(editor, EDITOR_CLEAR_TEXT, 0);
        ooc_send1(editor, EDITOR_CLEAR_TEXT, 1);
    }
}

// The saved dial string back into the editor when the editor is empty;
// freed in any case.
void RestoreSaved(DialGsmCommon* d) {
    if (!d->saved) return;
    ucs2_char text[EDITOR_APP_TEXT_MAX + 1];
    // Text typed in the meantime wins over the saved string.
    if (EditorText(text) == 0)
        if (void* editor = EditorApp_object()) ooc_send(editor, EDITOR_SET_TEXT, 0, ooc_ptr(d->saved), 0);
    Free(d->saved);
}

// ---- Messages ----

void SendCall(DialGsmCommon* d, std::uint8_t* m) {
    if (m && CM_ComMgr_SendToResource(CALL_RESOURCE, d, m) != 0) SimTraceWrite("Dial GSM Common: call server unreachable\n");
}

// The transaction tells StatusAnswer what the question was for: 0 after a call that failed or
// ended, 1 after an SS error. Asking again replaces the expected transaction.
void StatusRequest(DialGsmCommon* d, std::uint8_t transaction) {
    const CallMsgHead request{transaction, CALL_STATUS_REQ};
    d->status_pending = 1;
    d->status_transaction = transaction;
    SendCall(d, call_msg_pack1(sizeof request, &request));
}

// ---- The failure note ----

// The note's parameter: the text, and for a network cause two further
// words. One constant record per text (the note reads it for as long as it
// is shown); the notes of this application use some 25 texts.
struct NoteParam {
    // The note receives a pointer to this member only, so the extra words have to follow it
    // directly.
    text_param text;
    AttrWord extra[2];
};

// The network flag is part of the search key because a text can occur in both forms: 2157 belongs
// to network cause 28 and to phone cause 127, but only the first has the extra words. Entries are
// never removed, so a returned pointer stays valid.
const text_param* ParamOf(std::uint16_t id, bool network) {
    struct Made {
        std::uint16_t id;
        bool network;
        NoteParam param;
    };
    static Made made[48];
    static unsigned count = 0;
    for (unsigned i = 0; i < count; ++i)
        if (made[i].id == id && made[i].network == network) return &made[i].param.text;
    // With the table full there is no record, and FailureNote then shows nothing.
    if (count == sizeof made / sizeof made[0]) return nullptr;
    Made& m = made[count++];
    m.id = id;
    m.network = network;
    m.param.text = text_param_make(TEXT_ID(id));
    if (network) {
        m.param.text.kind = 5;
        m.param.extra[0] = attr_short(0xC046, 0);
        m.param.extra[1] = attr_short(0xC045, 0);
    }
    return &m.param.text;
}

bool In(std::uint8_t v, std::initializer_list<std::uint8_t> list) {
    for (std::uint8_t x : list)
        if (x == v) return true;
    return false;
}

// The text of the note for a cause; 0 when the cause shows none.
std::uint16_t NetworkText(std::uint8_t cause, const std::uint8_t* diagnostic, std::uint8_t length) {
    if (In(cause, {1, 22})) return 2942;
    if (In(cause, {3, 6, 27, 38, 43, 47, 49, 81, 88, 91, 95, 100, 101, 111})) return 2282;
    if (cause == 8) return 1816;
    if (cause == 17) return 2320;
    if (In(cause, {18, 19})) return 2301;
    if (cause == 28) return 2157;
    if (In(cause, {34, 41, 42, 44})) return 2281;
    // Must come before the general texts for the same causes below. The diagnostic counts only if
    // the top bit of its first byte is set; the low four bits then choose the text. For example
    // 0x83 gives 3 and so text 1815, and a value outside 1 to 6 gives no note at all.
    if (In(cause, {29, 50, 55, 69, 87}) && length > 0 && diagnostic && (diagnostic[0] & 0x80)) {
        switch (diagnostic[0] & 0x0F) {
            case 1: return 1810;
            case 2: return 1814;
            case 3: return 1815;
            case 4: return 1812;
            case 5: return 1813;
            case 6: return 1811;
            default: return 0;
        }
    }
    // Reached without a usable diagnostic: causes 29, 50 and 69 share one text, 55 and 87 have
    // their own.
    if (In(cause, {29, 50, 69})) return 2655;
    if (cause == 55) return 1816;
    if (cause == 87) return 1817;
    return 0;
}

std::uint16_t PhoneText(std::uint8_t cause) {
    if (In(cause, {104, 152, 160, 174})) return 1674;
    if (In(cause, {111, 138, 141, 143, 168})) return 1871;
    switch (cause) {
        case kCauseDot: return 2157;
        case 130: return 2302;
        case 139: return 1672;
        case kCauseEmpty: return 2310;
        case 163: return 2312;
        case 173: return 635;
        default: return 0;
    }
}

// Any kind other than the network's is looked up among the phone's causes. The diagnostic is
// needed to choose the text, so it is freed at the end, whether or not a note appears.
void FailureNote(DialGsmCommon* d, std::uint8_t kind, std::uint8_t cause) {
    const PANEL_DEFINITION* note = &NOTE_WARNING;
    const text_param* param = nullptr;
    if (kind == kCauseNetwork) {
        if (const std::uint16_t text = NetworkText(cause, d->diagnostic, d->diagnostic_length)) param = ParamOf(text, true);
    } else if (const std::uint16_t text = PhoneText(cause)) {
        param = ParamOf(text, false);
        // An empty number is answered with a notice, the other failures with a warning.
        if (cause == kCauseEmpty) note = &NOTE_NOTICE;
    }
    if (param) {
        d->note = param;
        ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(param), 0);
    }
    FreeDiagnostic(d);
}

// ---- Dialling ----

// The number as 8-bit text for the parser; false when it has a character
// outside 8 bits.
bool Narrow(const ucs2_char* number, char* out, std::uint32_t room) {
    std::uint32_t i = 0;
    // One place is kept for the terminator: with room for 49, up to 48 characters are copied.
    for (; number[i] && i + 1 < room; ++i) {
        if (number[i] > 0xFF) return false;
        out[i] = static_cast<char>(number[i]);
    }
    out[i] = 0;
    return true;
}

void CreateCall(DialGsmCommon* d, std::uint8_t redial);

// SS and USSD strings to the SS server; false when the string is a number
// to call.
bool SendToSsServer(DialGsmCommon* d) {
    const ucs2_char* number = d->current->number;
    const std::uint32_t n = Length(number, kNumberMax);
    // The checks from here on pick out what must be dialled as a call before the parser sees it;
    // "08" is excepted by name, and so are numbers with p or w or with a trailing plus sign.
    if (!d->security_ready || n == 0) return false;
    if (n == 2 && number[0] == '0' && number[1] == '8') return false;
    for (std::uint32_t i = 0; i < n; ++i)
        if (number[i] == 'p' || number[i] == 'w') return false;
    if (n > 1 && number[n - 1] == '+') return false;
    char text[kNumberMax + 1];
    if (!Narrow(number, text, sizeof text)) return false;
    SsRequest* record = nullptr;
    // What is not a plain number either yields a service record or, without one, is packed as a
    // USSD string.
    if (gsm_dial_string_parse(text, &record) == DIAL_STRING_NUMBER) return false;
    std::uint8_t* m = nullptr;
    if (record) {
        m = ss_msg_service_req_new(record);
        os_block_dealloc(record);
    } else if (UssdStringBlock* block = gsm_ussd_string_pack(2, text, 15)) {
        m = ss_msg_ussd_req_new(block);
        os_block_dealloc(block);
    }
    d->state = DIAL_COMMON_SS_SENT;
    // The request record stays for the answer; its number and name go.
    d->current->number[0] = 0;
    d->current->name[0] = 0;
    d->current->r.name = nullptr;
    if (!m || CM_ComMgr_SendToResource(SS_RESOURCE, d, m) != 0) SimTraceWrite("Dial GSM Common: SS request not sent\n");
    return true;
}

void NameRequest(DialGsmCommon* d) {
    d->state = DIAL_COMMON_NAME_LOOKUP;
    std::uint8_t* m = kmf_name_msg_build(d->current->number);
    // A name is only an extra: if the phonebook cannot be asked, the call goes out at once without
    // one.
    if (!m || CM_ComMgr_SendToResource(kPhonebookResource, d, m) != 0) {
        SimTraceWrite("Dial GSM Common: phonebook unreachable, dialled without a name\n");
        CreateCall(d, 0);
    }
}

void SendDecision(DialGsmCommon* d) {
    // Comes before the name lookup, so that service strings are never looked up in the phonebook.
    if (SendToSsServer(d)) return;
    if (d->name_lookup) {
        NameRequest(d);
        return;
    }
    CreateCall(d, 0);
}

void CreateCall(DialGsmCommon* d, std::uint8_t redial) {
    d->state = DIAL_COMMON_CALL_REQUESTED;
    d->note_shown = 0;
    Request* q = d->current;
    const ucs2_char* number = q->number;
    // The general setting applies unless the number begins with a prefix that decides for this one
    // call.
    std::uint8_t mode = d->clir_default;
    Free(d->prefix);
    const std::uint32_t length = Length(number, kNumberMax);
    // For "*31#0123" the server gets "0123" with the identity shown, and prefix keeps "*31#". The
    // request's own number is left whole, so a redial finds the prefix again.
    if (length >= 4 && BeginsWith(number, "*31#")) {
        mode = CALL_PRESENTATION_SHOWN_CALL;
        d->prefix = Copy(number, 4);
        number += 4;
    } else if (length >= 4 && BeginsWith(number, "#31#")) {
        mode = CALL_PRESENTATION_WITHHELD_CALL;
        d->prefix = Copy(number, 4);
        number += 4;
    }
    ucs2_char digits[kNumberMax + 1];
    const std::uint32_t n = Length(number, kNumberMax);
    std::memcpy(digits, number, n * sizeof(ucs2_char));
    digits[n] = 0;
    const std::uint8_t kind = q->r.call_kind >= 1 && q->r.call_kind <= 11 ? q->r.call_kind : DIAL_CALL_KIND_VOICE;
    // Without a name, or with an empty one, the name block is left out and the header's last field
    // is 1 instead of 2.
    const std::uint32_t name_length = q->r.name ? Length(q->name, kNameMax) : 0;
    CallMsgCreate header{0, CALL_CREATE_REQ, static_cast<std::uint8_t>(n), digits, kind,
                         static_cast<std::uint8_t>(name_length ? 2 : 1)};
    // Sub-block 1: 0, the caller-identity mode, the creation word, 1, the
    // redial flag.
    const CallSbCreateInfo info{CALL_SB_CREATE_INFO, CALL_SB_CREATE_INFO_LEN, 0, mode, d->creation_word, 1, redial};
    CallSbName name{CALL_SB_NAME, static_cast<std::uint8_t>(call_sb_name_len(name_length)), q->r.name_type,
                    static_cast<std::uint8_t>(name_length), q->name};
    // The previous call's id must not match messages for the new call; Initiated fills in the new
    // one.
    d->call_id = 0;
    // Digits typed at a code entry are not retried by the automatic redial
    // (nor shown on its countdown).
    if (d->redial_mode != 0 && !FromCodeEntry(q)) d->redial_mode = 2;
    SendCall(d, call_msg_pack2(0, &header, &info, name_length ? &name : nullptr));
}

// A new request while idle (steps 2 and 3 of the dial request).
void Start(DialGsmCommon* d, const dial_request* r, OocWord lookup) {
    FreeRequest(d);
    // An answer still on its way for the previous request must not end the new one.
    d->status_pending = 0;
    auto* q = static_cast<Request*>(os_block_alloc(sizeof(Request)));
    if (!q) {
        Done(r->requester, DIAL_DONE_FAILED);
        return;
    }
    std::memset(q, 0, sizeof *q);
    d->current = q;
    q->r.requester = r->requester;
    q->r.name_type = r->name_type;
    bool dot = false;
    const std::uint32_t n = Length(r->number, kNumberMax);
    // One dot among the characters used is enough to refuse the number: "12.5" leads to cause 127
    // and is never sent.
    for (std::uint32_t i = 0; i < n; ++i) dot = dot || r->number[i] == '.';
    if (n == 0 || dot) {
        // The request stays for the requester until the status answer.
        StatusRequest(d, 0);
        FailureNote(d, kCausePhone, dot ? kCauseDot : kCauseEmpty);
        return;
    }
    d->network_failure = 0;
    std::memcpy(q->number, r->number, n * sizeof(ucs2_char));
    q->r.number = q->number;
    // With a lookup wanted, the requester's name is not copied; the phonebook's answer fills it
    // in.
    d->name_lookup = lookup == 1 ? 1 : 0;
    if (!d->name_lookup && r->name) {
        const std::uint32_t m = Length(r->name, kNameMax);
        std::memcpy(q->name, r->name, m * sizeof(ucs2_char));
        q->r.name = q->name;
    }
    std::uint8_t kind = r->call_kind;
    if (kind == DIAL_CALL_KIND_ANY_VOICE) kind = DIAL_CALL_KIND_VOICE;
    else if (kind == DIAL_CALL_KIND_VOICE && d->line_setting == 1) kind = DIAL_CALL_KIND_VOICE_LINE2;
    q->r.call_kind = kind;
    SendDecision(d);
}

// The current request, its saved string and prefix gone; idle again.
void Forget(DialGsmCommon* d) {
    // Tells nobody. Callers send DialCommonDone first, because the requester is lost with the
    // request.
    FreeRequest(d);
    Free(d->saved);
    Free(d->prefix);
    d->state = DIAL_COMMON_IDLE;
    d->call_id = 0;
}

void Record(std::uint16_t event, const dial_request* r, OocWord lookup) {
    // Takes copies of the strings, as the record remains the requester's. A null record is noted
    // too, with empty fields.
    DialRequestSeen seen{event, {}, {}, false, 0, 0, nullptr, lookup};
    if (r) {
        for (std::uint32_t i = 0; r->number && r->number[i] && i < 256; ++i) seen.number += static_cast<char16_t>(r->number[i]);
        for (std::uint32_t i = 0; r->name && r->name[i] && i < 256; ++i) seen.name += static_cast<char16_t>(r->name[i]);
        seen.named = r->name != nullptr;
        seen.call_kind = r->call_kind;
        seen.name_type = r->name_type;
        seen.requester = r->requester;
    }
    std::lock_guard<std::mutex> lock(g_seen_lock);
    // Keeps the latest 64 requests by dropping the oldest.
    if (g_seen.size() >= 64) g_seen.erase(g_seen.begin());
    g_seen.push_back(seen);
}

OocWord Dial(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    DialGsmCommon* d = D(o);
    const auto* r = ooc_as<const dial_request>(a1);
    Record(id, r, a2);
    if (!r) return 0;
    if (id == DIAL_COMMON_DIAL_INCALL) {
        void* incall = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, INCALL_APP_OBJECT));
        // A proxy is released and treated as no in-call application, so the flag is set only on a
        // real object found here.
        if (incall && CL_IsProxy(incall)) {
            ooc_send0(incall, CL_RELEASE);
            incall = nullptr;
        }
        if (incall) ooc_send1(incall, INCALL_SET_EXTRA_FLAG, 1);
    }
    if (d->state == DIAL_COMMON_IDLE) {
        Start(d, r, a2);
        return 1;
    }
    if (d->setup_in_progress && d->current) {
        // The call is being set up: the new request takes its place.
        d->current->r.requester = r->requester;
        // An empty number leaves the earlier one in place. The copy is cut at 48 characters, which
        // the request's array holds with its terminator.
        if (const std::uint32_t n = Length(r->number, kNumberMax)) {
            std::memcpy(d->current->number, r->number, n * sizeof(ucs2_char));
            d->current->number[n] = 0;
        }
        d->name_lookup = 0;
        SendDecision(d);
        return 1;
    }
    // Without a network cause the current request has priority: the newcomer gets the note and the
    // busy answer, and nothing of the current one changes.
    if (!d->network_failure) {
        ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(ParamOf(2316, false)), 0);
        Done(r->requester, DIAL_DONE_BUSY);
        return 1;
    }
    // The current call failed with a network cause: it ends, and the new
    // request starts from the beginning.
    DoneToRequester(d, DIAL_DONE_FINISHED);
    Forget(d);
    // Only modes 2 and 3 mean that the redial application is following this call and has to hear
    // that it is over.
    if (d->redial_mode == 2 || d->redial_mode == 3) DoneToRedial(d, DIAL_DONE_FINISHED);
    // The state is idle now, so the repeated event goes to Start. The in-call variant is sent as
    // the plain one because the flag was already set above.
    ooc_send(d, id == DIAL_COMMON_DIAL_INCALL ? DIAL_COMMON_DIAL : id, a1, a2, 0);
    return 1;
}

// The string stays the dialler's and goes when the call ends or the next one is created, so the
// caller must not free it or hold on to it.
OocWord ClirPrefix(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(D(o)->prefix); }

// ---- The redial application's control ----

OocWord RedialControl(void* o, std::uint16_t, OocWord kind, OocWord value, OocWord object) {
    DialGsmCommon* d = D(o);
    if (kind == DIAL_REDIAL_REGISTER) {
        // Any value other than 1 unregisters, and calls then fail without asking for a redial.
        if (value == 1) {
            d->redial_mode = 1;
            d->redial_app = ooc_as<void>(object);
        } else {
            d->redial_mode = 0;
            d->redial_app = nullptr;
        }
        return 0;
    }
    if (kind == DIAL_REDIAL_ATTEMPT) {
        // An attempt is possible only after the failed call has really ended and while its request
        // is still kept; otherwise the redial application is told busy.
        if (d->state != DIAL_COMMON_REDIAL_DECIDES || !d->current) {
            Done(d->redial_app, DIAL_DONE_BUSY);
            return 0;
        }
        FreeDiagnostic(d);
        // Again with the same number (its prefix still in front), name and
        // prefix.
        CreateCall(d, 1);
        // Back in the editor, the string is picked up and cleared again by Initiated for the new
        // attempt, just as for the first one.
        if (d->saved) {
            ucs2_char text[EDITOR_APP_TEXT_MAX + 1];
            if (EditorText(text) == 0)
                if (void* editor = EditorApp_object()) ooc_send(editor, EDITOR_SET_TEXT, 0, ooc_ptr(d->saved), 0);
        }
        return 0;
    }
    if (kind != DIAL_REDIAL_ENDED) return 0;
    // Set when a status request has gone out; the request must then survive until StatusAnswer has
    // told the requester.
    bool pending = false;
    if (value == 10 || value == 11) {
        // In these modes the call has ended. In mode 3 it has not, and Terminated will ask for the
        // status when it does.
        if ((d->redial_mode == 4 || d->redial_mode == 1) && Requester(d)) {
            StatusRequest(d, 0);
            pending = true;
        }
        if (value == 10) {
            // Uses the cause and diagnostic kept from the failure; value 11 ends the redial in the
            // same way but without a note.
            FailureNote(d, d->cause_kind, d->cause_value);
            // While the call is still being released its end shows no
            // second note.
            if (d->redial_mode == 3) d->note_shown = 1;
        } else
            FreeDiagnostic(d);
    } else {
        if (Requester(d)) {
            DoneToRequester(d, DIAL_DONE_FINISHED);
            EditorClear();
        }
        Free(d->saved);
        FreeDiagnostic(d);
    }
    if (d->redial_mode == 3) {
        // The call is still ending: Terminated treats mode 5 as an ordinary end and then sets the
        // mode back to 1.
        d->redial_mode = 5;
    } else if (!pending) {
        // Nothing is awaited any more, so the dialler becomes idle here, with the saved string
        // back in an empty editor.
        FreeRequest(d);
        Free(d->prefix);
        d->call_id = 0;
        RestoreSaved(d);
        d->state = DIAL_COMMON_IDLE;
        d->redial_mode = 1;
    }
    return 0;
}

// ---- Call server messages ----

bool OwnCall(const DialGsmCommon* d) { return d->state == DIAL_COMMON_CALL_REQUESTED || d->setup_in_progress; }

void Progress(DialGsmCommon* d) {
    // The requester is cleared below, so a second alerting message stops here and set-up is
    // reported once.
    if (d->state != DIAL_COMMON_CALL_REQUESTED || !Requester(d)) return;
    DoneToRequester(d, DIAL_DONE_SET_UP);
    d->current->r.requester = nullptr;
    // Once the call makes progress the dial string is not wanted back in the editor.
    Free(d->saved);
    d->setup_in_progress = 1;
}

void Connected(DialGsmCommon* d) {
    if (!OwnCall(d)) return;
    // Reaches nobody if Progress has already reported, since the requester is null by then.
    DoneToRequester(d, DIAL_DONE_SET_UP);
    if (d->redial_mode == 2) DoneToRedial(d, DIAL_DONE_SET_UP);
    d->setup_in_progress = 0;
    Forget(d);
}

// The cause kind, cause and diagnostic of a call-ended or releasing
// message; false when it does not unpack.
bool TakeCause(DialGsmCommon* d, std::uint8_t id, const std::uint8_t* p, std::uint32_t n, std::uint8_t* call_id) {
    CallMsgRecord rec{};
    if (call_msg_unpack_fixed(id, p, n, &rec, 0) == 0) return false;
    const CallMsgTerminated& t = rec.terminated;
    *call_id = t.bytes[0];
    // The two messages differ in layout: a call-ended message has call id, cause kind and cause,
    // while a releasing one has call id and cause and by its nature comes from the network.
    if (id == CALL_TERMINATED_RESP) {
        d->cause_kind = t.bytes[1];
        d->cause_value = t.bytes[2];
    } else {
        d->cause_kind = kCauseNetwork;
        d->cause_value = t.bytes[1];
    }
    FreeDiagnostic(d);
    if (t.diagnostic_length && t.diagnostic) {
        d->diagnostic = static_cast<std::uint8_t*>(os_block_alloc(t.diagnostic_length));
        // Without a block the length stays 0, and NetworkText falls back to the general text for
        // the cause.
        if (d->diagnostic) {
            std::memcpy(d->diagnostic, t.diagnostic, t.diagnostic_length);
            d->diagnostic_length = t.diagnostic_length;
        }
    }
    // Comes after the copy above, because the diagnostic belongs to the unpacked record.
    call_msg_texts_free(&rec);
    return true;
}

void Terminated(DialGsmCommon* d, const std::uint8_t* p, std::uint32_t n) {
    if (!OwnCall(d) || n < 4) return;
    // A call refused by the phone may end before it was given an id; such a message carries call
    // id 0 with the phone's cause kind and is accepted as ours.
    const bool ours = p[2] == d->call_id || (p[3] == kCausePhone && p[2] == 0);
    if (!ours) return;
    std::uint8_t call_id = 0;
    if (!TakeCause(d, CALL_TERMINATED_RESP, p, n, &call_id)) {
        SimTraceWrite("Dial GSM Common: a call-ended message that does not unpack dropped\n");
        return;
    }
    d->setup_in_progress = 0;
    bool redial_took = false;
    switch (d->redial_mode) {
        case 2: {
            const std::uint8_t kind = d->current ? d->current->r.call_kind : 0;
            d->redial_record[0] = d->cause_kind, d->redial_record[1] = d->cause_value, d->redial_record[2] = kind;
            // The redial application may end the redial inside the report
            // (a cause it does not redial): it decides from here on.
            d->redial_mode = 4;
            // RedialControl accepts an attempt only in this state, so it is set before the report
            // below.
            d->state = DIAL_COMMON_REDIAL_DECIDES;
            redial_took = true;
            Done(d->redial_app, DIAL_DONE_FAILED, ooc_ptr(d->redial_record));
            break;
        }
        // NetworkCause has already reported this failure. The end of the call merely opens the way
        // for the attempt, so there is no second report.
        case 3:
            d->state = DIAL_COMMON_REDIAL_DECIDES;
            d->redial_mode = 1;
            redial_took = true;
            break;
        default:
            // The call has ended: its prefix goes with it.
            Free(d->prefix);
            // A requester still waiting hears the result through the status answer. After call
            // progress there is none, and the dialler is idle at once.
            if (Requester(d)) {
                StatusRequest(d, 0);
            } else {
                FreeRequest(d);
                d->state = DIAL_COMMON_IDLE;
            }
            if (d->redial_mode == 5) d->redial_mode = 1;
            break;
    }
    // With a status request out, StatusAnswer does this instead.
    if (d->state == DIAL_COMMON_IDLE) RestoreSaved(d);
    d->call_id = 0;
    // The note appears once for each call, and not while the redial application decides. In that
    // case the diagnostic is kept too, because the note may follow when the redial is given up.
    if (!d->note_shown && !redial_took)
        FailureNote(d, d->cause_kind, d->cause_value);
    else if (!redial_took)
        FreeDiagnostic(d);
    d->note_shown = 0;
}

void NetworkCause(DialGsmCommon* d, const std::uint8_t* p, std::uint32_t n) {
    // A cause for another call must not touch this one. The state is kept, since the end of the
    // call is announced separately.
    if (!OwnCall(d) || n < 3 || p[2] != d->call_id) return;
    std::uint8_t call_id = 0;
    if (!TakeCause(d, CALL_RELEASING_IND, p, n, &call_id)) {
        SimTraceWrite("Dial GSM Common: a release cause that does not unpack dropped\n");
        return;
    }
    d->network_failure = 1;
    d->setup_in_progress = 0;
    if (d->redial_mode == 2) {
        d->redial_record[0] = kCauseNetwork, d->redial_record[1] = d->cause_value;
        d->redial_record[2] = d->current ? d->current->r.call_kind : 0;
        // Set before the report, so that a redial given up inside it is seen as belonging to a
        // call that has not ended.
        d->redial_mode = 3;
        Done(d->redial_app, DIAL_DONE_FAILED, ooc_ptr(d->redial_record));
    } else {
        FailureNote(d, kCauseNetwork, d->cause_value);
        // Keeps Terminated from showing a second note for the same failure.
        d->note_shown = 1;
    }
}

void Released(DialGsmCommon* d, const std::uint8_t* p, std::uint32_t n) {
    if (!OwnCall(d) || n < 3 || p[2] != d->call_id) return;
    // Both reports come before Forget, which drops the requester. A release shows no note.
    DoneToRequester(d, DIAL_DONE_FINISHED);
    if (d->redial_mode == 2 || d->redial_mode == 3) DoneToRedial(d, DIAL_DONE_FINISHED);
    d->setup_in_progress = 0;
    FreeDiagnostic(d);
    Forget(d);
}

void StatusAnswer(DialGsmCommon* d, const std::uint8_t* p, std::uint32_t n) {
    // Other status answers, among them one for a request that has since been replaced, are
    // ignored.
    if (!d->status_pending || n < 3 || p[0] != d->status_transaction) return;
    d->status_pending = 0;
    // After an SS error the requester hears of the failure whether or not a call exists, and the
    // editor keeps its text.
    if (p[0] == 1) {
        DoneToRequester(d, DIAL_DONE_FAILED);
        FreeRequest(d);
        d->state = DIAL_COMMON_IDLE;
        return;
    }
    // Nonzero means that a call exists, so the dialled text is cleared and the requester has
    // nothing to retry.
    if (p[2] != 0) {
        EditorClear();
        DoneToRequester(d, DIAL_DONE_FINISHED);
    } else {
        // Before the report, so a requester that looks at the editor finds the dial string there
        // again.
        RestoreSaved(d);
        DoneToRequester(d, DIAL_DONE_FAILED);
    }
    FreeRequest(d);
    Free(d->saved);
    Free(d->prefix);
    d->state = DIAL_COMMON_IDLE;
}

void Initiated(DialGsmCommon* d, const std::uint8_t* p, std::uint32_t n) {
    if (d->state != DIAL_COMMON_CALL_REQUESTED || n < 3) return;
    // Taken before the editor is looked at: with an empty editor this returns early, but later
    // messages still need the id.
    d->call_id = p[2];
    ucs2_char text[EDITOR_APP_TEXT_MAX + 1];
    if (EditorText(text) == 0) return;
    // The old string is replaced only when there is a new one; an empty editor leaves it saved.
    Free(d->saved);
    d->saved = Copy(text, EDITOR_APP_TEXT_MAX);
    if (void* editor = EditorApp_object()) ooc_send1(editor, EDITOR_CLEAR_TEXT, 0);
}

void NameAnswer(DialGsmCommon* d, const std::uint8_t* p) {
    if (d->state != DIAL_COMMON_NAME_LOOKUP || !d->current) return;
    if (kmf_name_record* found = kmf_name_msg_parse(p, false, true)) {
        if (found->name) {
            const std::uint32_t m = Length(found->name, kNameMax);
            std::memcpy(d->current->name, found->name, m * sizeof(ucs2_char));
            d->current->name[m] = 0;
            // A name found empty counts as none, so CreateCall leaves the name block out.
            d->current->r.name = m ? d->current->name : nullptr;
            d->current->r.name_type = found->type;
        }
        kmf_name_record_free(found);
    }
    // Dials in any case; an entry that was not found only means a call without a name.
    CreateCall(d, 0);
}

void SsAnswer(DialGsmCommon* d, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    if (d->state != DIAL_COMMON_SS_SENT) return;
    if (key == SsKey(SS_ERROR_RESP)) {
        std::uint8_t transaction = 0;
        SsError error{};
        if (!ss_msg_error_resp_unpack(p, n, &transaction, &error)) {
            SimTraceWrite("Dial GSM Common: a short SS error dropped\n");
            return;
        }
        // Kind 14 ends like a successful answer. Any other error is reported as failed once the
        // status answer with transaction 1 has come.
        if (error.kind != 14) {
            StatusRequest(d, 1);
            return;
        }
    }
    EditorClear();
    DoneToRequester(d, DIAL_DONE_FINISHED);
    FreeRequest(d);
    d->state = DIAL_COMMON_IDLE;
}

void Garbage(DialGsmCommon* d, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return;
    switch (p[2]) {
        case 8:
            // The word is big-endian and needs a fifth byte: 0x12 and 0x34 make 0x1234. It is used
            // from the next call created.
            if (n >= 5) d->creation_word = static_cast<std::uint16_t>(p[3] << 8 | p[4]);
            break;
        case 9: d->clir_default = p[3]; break;
        case 0: d->line_setting = p[3]; break;
        default: break;
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The handlers copy what they keep, because the message is freed after the switch. A key not
    // listed goes to the superclass with its message unfreed.
    DialGsmCommon* d = D(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    switch (key) {
        case CallKey(CALL_ALERTING_IND): Progress(d); break;
        case CallKey(CALL_CONNECTED_IND): Connected(d); break;
        case CallKey(CALL_TERMINATED_RESP): Terminated(d, p, n); break;
        case CallKey(CALL_RELEASE_RESP): Released(d, p, n); break;
        case CallKey(CALL_STATUS_RESP): StatusAnswer(d, p, n); break;
        case CallKey(CALL_CREATE_INITIATED_IND): Initiated(d, p, n); break;
        case CallKey(CALL_RELEASING_IND): NetworkCause(d, p, n); break;
        case kPhonebookResource << 8 | 0x08: NameAnswer(d, p); break;
        case SsKey(SS_SERVICE_RESP):
        case SsKey(SS_USSD_IND):
        case SsKey(SS_ERROR_RESP): SsAnswer(d, key, p, n); break;
        case kSecurityResource << 8 | SEC_EVENT_IND: {
            sec_event_ind e{};
            if (sec_msg_unpack7(p, &e) && e.kind == 5) d->security_ready = 1;
            break;
        }
        // The answer to the question sent at the start. It covers a security server that was ready
        // before this object could hear the indication above.
        case kSecurityResource << 8 | SEC_STATE_INFO_RESP: {
            sec_state_info_resp s{};
            if (sec_msg_unpack5(p, &s) && s.state == SEC_STATE_STARTUP_COMPLETE) d->security_ready = 1;
            break;
        }
        case kGarbageResource << 8 | 0x01: Garbage(d, p, n); break;
        default: return ooc_send_super(&kClass, o, id, a1, a2, a3);
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Only the pointer is dropped; the record stays in ParamOf's table for the next note with the
    // same text.
    if ((a1 & 0xFFFF) == kNoteEnded) D(o)->note = nullptr;
    return ooc_send_super(&kClass, o, id, a1, a2, a3);
}

OocWord StartEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const sec_state_req request{0, SEC_STATE_REQ, 0, 0};
    std::uint8_t* m = sec_msg_short_pack(SEC_STATE_REQ, &request);
    if (!m || CM_ComMgr_SendToResource(kSecurityResource, o, m) != 0)
        SimTraceWrite("Dial GSM Common: security server unreachable\n");
    return ooc_send_super(&kClass, o, id, a1, a2, a3);
}

// Drops the request without a DialCommonDone to its requester.
OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DialGsmCommon* d = D(o);
    FreeRequest(d);
    Free(d->saved);
    Free(d->prefix);
    d->note = nullptr;
    FreeDiagnostic(d);
    d->state = DIAL_COMMON_IDLE;
    return ooc_send_super(&kClass, o, id, a1, a2, a3);
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Called directly, it frees the owned blocks and also passes the deactivation to the
    // superclass, while the object is still registered.
    Deactivate(o, CL_DEACTIVATE, 0, 0, 0);
    CM_ComMgr_Unregister(o);
    g_created = false;
    return 0;
}

const OocEvent kEvents[] = {
    {DIAL_COMMON_DIAL, Dial},
    {DIAL_COMMON_DIAL_INCALL, Dial},
    {DIAL_COMMON_REDIAL_CONTROL, RedialControl},
    {DIAL_COMMON_CLIR_PREFIX, ClirPrefix},
    {PANELAPP_NOTIFIED, Notified},
    {CL_MESSAGE_IN, MessageIn},
    {CL_START, StartEvent},
    {CL_DEACTIVATE, Deactivate},
    {OOC_DELETE, Delete},
    {0, nullptr},
};
// The dial handler stands twice in the table, once for each of its events, and both entries count
// towards the 9.
const OocClass kClass = {&kClass, &PanelApp_Class, kEvents, 9, sizeof(DialGsmCommon), "Dial GSM Common"};

const std::uint16_t kIndications[] = {0xFFFF,
                                      CallKey(CALL_CREATE_INITIATED_IND),
                                      CallKey(CALL_RELEASING_IND),
                                      CallKey(CALL_TERMINATED_RESP),
                                      CallKey(CALL_CONNECTED_IND),
                                      CallKey(CALL_ALERTING_IND),
                                      CallKey(CALL_RELEASE_RESP),
                                      CallKey(CALL_STATUS_RESP),
                                      SsKey(SS_ERROR_RESP),
                                      SsKey(SS_SERVICE_RESP),
                                      SsKey(SS_USSD_IND),
                                      kGarbageResource << 8 | 0x01,
                                      kSecurityResource << 8 | SEC_EVENT_IND,
                                      0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

void dial_gsm_common_create(std::uint16_t object) {
    // A second call leaves a registered dialler and its current request untouched; clearing it
    // would lose the blocks it owns.
    if (g_created && CM_ComMgr_Record(&g_common)) return;
    std::memset(static_cast<void*>(&g_common), 0, sizeof g_common);
    g_common.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&kClass, &g_common, 0, 0);
    // When registration fails the object is not announced as created, and dial_gsm_common_object()
    // returns null.
    if (CM_ComMgr_Register(&g_common, object, 0) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_common, kSubscriptions);
    CM_ComMgr_SetReady(&g_common);
    g_created = true;
}

void* dial_gsm_common_object() { return g_created ? &g_common : nullptr; }

DialCommonView dial_gsm_common_view() {
    const DialGsmCommon& d = g_common;
    DialCommonView v{d.state, d.redial_mode, d.call_id, d.cause_kind, d.cause_value, d.security_ready,
                     d.network_failure, d.setup_in_progress, d.line_setting, d.clir_default, d.creation_word,
                     d.current != nullptr, {}, {}, {}, {}, 0, nullptr};
    // Makes a copy, so the view stays usable after the dialler frees its strings; null becomes
    // empty.
    const auto text = [](const ucs2_char* s) {
        std::u16string out;
        for (; s && *s; ++s) out += static_cast<char16_t>(*s);
        return out;
    };
    if (d.current) {
        v.number = text(d.current->number);
        v.name = d.current->r.name ? text(d.current->name) : std::u16string();
        v.call_kind = d.current->r.call_kind;
        v.requester = d.current->r.requester;
    }
    v.saved = text(d.saved);
    v.prefix = text(d.prefix);
    return v;
}

std::vector<DialRequestSeen> dial_gsm_common_requests() {
    // The copy is made under the lock, so Record may go on adding while the caller reads its own
    // list.
    std::lock_guard<std::mutex> lock(g_seen_lock);
    return g_seen;
}

void dial_gsm_common_requests_clear() {
    std::lock_guard<std::mutex> lock(g_seen_lock);
    g_seen.clear();
}
