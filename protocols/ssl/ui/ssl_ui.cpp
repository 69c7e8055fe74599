// ssl_uiApplication: the object, its events and the question machine. Each
// event of a dialog or of the SSL server runs one step; a step that leaves
// a dialog pops the return point that the dialog's start pushed and goes on
// by it.
#include "ssl_ui.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cert.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "note_app.h"
#include "note_panels.h"
#include "os_mem.h"
#include "text.h"
#include "zn.h"

namespace {

ssl_uiApplication g_app;
bool g_created = false;

ssl_uiApplication* A(void* o) { return static_cast<ssl_uiApplication*>(o); }

// The note's end (panel notification) and how it ended.
constexpr std::uint16_t kNoteEnded = NOTE_FINISHED;
constexpr OocWord kNoteByEndKey = 1;
// The viewer's results: the right soft key, the left soft key.
constexpr std::uint8_t kViewerRight = 0, kViewerLeft = 1;
// The options list's items.
constexpr std::uint8_t kItemAccept = 0, kItemDetails = 1;
// The attribute that places the note's text.
constexpr AttrWord kNoteTextPlace = attr_short(0xC010, 4);

// Lines of the application's trace: a message key and a length, never the
// bytes of a message (an answer may carry the PIN).
void Trace(const char* what, std::uint16_t key, std::uint32_t length) {
    char line[112];
    std::snprintf(line, sizeof line, "SSL prompts: %s 0x%04X, %u bytes", what, key, static_cast<unsigned>(length));
    SimDebugOutput(line);
}

void NextQuestion(ssl_uiApplication* a);
void Done(ssl_uiApplication* a);
void Answer(ssl_uiApplication* a, std::uint16_t kind);

// ---- Blocks ----

void FreeText(ucs2_char*& text, std::uint16_t& length) {
    SM_Free(text);
    length = 0;
}

// The PIN buffer is wiped before it goes.
void FreePin(ssl_uiApplication* a) {
    if (a->pin) {
        volatile ucs2_char* v = a->pin;
        for (std::uint32_t i = 0; i < SSL_UI_PIN_UNITS; ++i) v[i] = 0;
    }
    SM_Free(a->pin);
}

// A notification taken off the lists: the certificate reference it carries
// is the receiver's to release.
void ReleaseNotification(SslUiQueued*& q) {
    if (!q) return;
    SslUiNotification n;
    if (ssl_ui_ntf_read(q->bytes, q->length, &n) != SslUiRead::ok || n.kind != SSL_UI_KIND_CERTIFICATE) n.certificate = nullptr;
    if (n.certificate) cert_release(&n.certificate);
    os_block_dealloc(q);
    q = nullptr;
}

void FreeCurrent(ssl_uiApplication* a) {
    a->certificate = nullptr;  // the reference goes with the notification
    ReleaseNotification(a->current);
    FreeText(a->question, a->questionLength);
    FreeText(a->details, a->detailsLength);
    FreePin(a);
}

// ---- Dialogs ----

void ShowText(ssl_uiApplication* a, std::uint16_t kind) {
    a->dialogKind = kind;
    const bool details = kind == SSL_UI_DIALOG_DETAILS;
    text_viewer_help_req* v = SM_Alloc(&a->viewer);
    const ucs2_char* text = details ? a->details : a->question;
    a->viewerDeleg = v && text ? text_viewer_delegApplication_create(0, a) : nullptr;
    if (!a->viewerDeleg) {
        // Nothing to ask with: the certificate is not accepted.
        Trace("no viewer: the certificate is rejected", SSL_UI_KEY_NEEDED, 0);
        SM_Free(a->viewer);
        a->stack = SM_StateStackN<2>{};
        return Answer(a, SSL_UI_DIALOG_REJECT);
    }
    *v = text_viewer_help_req{};
    v->prompt = TEXT_ID(SSL_UI_TXT_VIEWER_TITLE);
    v->soft_key_a = TEXT_ID(SSL_UI_TXT_KEY_VIEW);
    v->soft_key_b = TEXT_ID(details ? SSL_UI_TXT_KEY_ACCEPT : SSL_UI_TXT_KEY_OPTIONS);
    v->soft_key_c = TEXT_ID(details ? SSL_UI_TXT_KEY_REJECT : SSL_UI_TXT_KEY_BACK);
    v->text = text;
    v->flags = 8;
    v->text_style = 0;
    v->open_argument = 14;
    a->waitState = SSL_UI_VIEWER;
    ooc_send1(a->viewerDeleg, TEXT_VIEWER_HELP_REQ, ooc_ptr(v));
}

void ShowList(ssl_uiApplication* a) {
    SM_StatePush(a->stack.stack(), SSL_UI_RP_LIST);
    OptListDelegStart* o = SM_Alloc(&a->options);
    a->listDeleg = o ? opt_delegApplication_create(0, a) : nullptr;
    if (!a->listDeleg) {
        Trace("no options list: the certificate is rejected", SSL_UI_KEY_NEEDED, 0);
        SM_Free(a->options);
        a->stack = SM_StateStackN<2>{};
        return Answer(a, SSL_UI_DIALOG_REJECT);
    }
    *o = OptListDelegStart{};
    // The reject item names itself by the details viewer's reject key.
    const std::uint16_t items[] = {SSL_UI_TXT_ITEM_ACCEPT, SSL_UI_TXT_ITEM_DETAILS, SSL_UI_TXT_KEY_REJECT};
    for (unsigned i = 0; i < 3; ++i) {
        o->items[i] = TEXT_ID(items[i]);
        o->icons[i] = 1;
    }
    o->title = TEXT_ID(SSL_UI_TXT_LIST_TITLE);
    o->texts[0] = TEXT_ID(SSL_UI_TXT_KEY_SELECT);
    o->texts[1] = TEXT_ID(SSL_UI_TXT_KEY_BACK);
    o->selected = 0;
    o->count = 3;
    a->selectedItem = 0;
    a->waitState = SSL_UI_LIST;
    ooc_send1(a->listDeleg, OPT_DELEG_START, ooc_ptr(o));
}

void AskPin(ssl_uiApplication* a) {
    SM_StatePush(a->stack.stack(), SSL_UI_RP_PIN_QUERY);
    FreePin(a);
    a->pin = static_cast<ucs2_char*>(SM_ZeroedAlloc(SSL_UI_PIN_UNITS * sizeof(ucs2_char)));
    // The prompt in the phone's language of now.
    SM_Free(a->pinPrompt);
    {
        // The module's name copied first: text_get's results share one buffer.
        ucs2_char module[48] = {};
        const ucs2_char* name = text_get(TEXT_ID(SSL_UI_TXT_PIN_OF), text_current_language);
        for (std::uint32_t i = 0; name && name[i] && i + 1 < sizeof module / sizeof module[0]; ++i) module[i] = name[i];
        const ucs2_char* prompt = text_format(TEXT_ID(SSL_UI_TXT_PIN_PROMPT), static_cast<const ucs2_char*>(module));
        const std::uint32_t n = prompt ? ucs2_strlen(prompt) : 0;
        a->pinPrompt = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
        if (a->pinPrompt) {
            if (n) std::memcpy(a->pinPrompt, prompt, n * sizeof(ucs2_char));
            a->pinPrompt[n] = 0;
        }
    }
    QueryParams* q = SM_Alloc(&a->query);
    a->queryDeleg = q && a->pin && a->pinPrompt ? query_delegApplication_create(0, a) : nullptr;
    if (!a->queryDeleg) {
        Trace("no PIN query: the PIN is not given", SSL_UI_KEY_NEEDED, 0);
        SM_Free(a->query);
        SM_Free(a->pinPrompt);
        a->stack = SM_StateStackN<2>{};
        return Answer(a, SSL_UI_DIALOG_REJECT);
    }
    *q = QueryParams{};
    q->prompt = a->pinPrompt;
    q->header = TEXT_ID(SSL_UI_TXT_PIN_TITLE);
    q->second_label = TEXT_ID(SSL_UI_TXT_KEY_BACK);
    q->third_value = ooc_ptr(TEXT_ID(SSL_UI_TXT_KEY_OK));
    q->buffer = a->pin;
    q->max_length = SSL_UI_PIN_MAX;
    q->editor_kind = SSL_UI_PIN_EDITOR;
    q->input_mode = QUERY_INPUT_NUMBER;
    q->extra_flag = 2;
    a->waitState = SSL_UI_PIN_QUERY;
    ooc_send1(a->queryDeleg, QUERY_DELEG_START, ooc_ptr(q));
}

void Note(ssl_uiApplication* a, std::uint16_t kind, std::uint16_t returnPoint) {
    SM_StatePush(a->stack.stack(), returnPoint);
    a->dialogKind = kind;
    const std::uint16_t text = kind == SSL_UI_DIALOG_WRONG_PIN ? SSL_UI_TXT_NOTE_WRONG_PIN
                               : kind == SSL_UI_DIALOG_PIN_BLOCKED ? SSL_UI_TXT_NOTE_PIN_BLOCKED
                                                                    : SSL_UI_TXT_NOTE_PIN_ACCEPTED;
    AttrWord* n = SM_Alloc(&a->note, 4 * sizeof(AttrWord));
    a->waitState = SSL_UI_NOTE;
    if (!n) {
        // No note: as if it had ended.
        ooc_send(a, PANELAPP_NOTIFIED, kNoteEnded, 0, 0);
        return;
    }
    n[0] = 4;
    n[1] = attr_long(ATTR_TEXT);
    n[2] = ooc_ptr(TEXT_ID(text));
    n[3] = kNoteTextPlace;
    const PANEL_DEFINITION* style = kind == SSL_UI_DIALOG_PIN ? &NOTE_NOTICE : &NOTE_WARNING;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(style), ooc_ptr(n), 0);
}

// ---- Answers ----

// Builds the answer of `kind` and sends it to the SSL server; the server's
// result is awaited.
void Answer(ssl_uiApplication* a, std::uint16_t kind) {
    a->answerKind = kind;
    FreeText(a->question, a->questionLength);
    std::uint8_t* m = nullptr;
    std::size_t n = SSL_UI_ANSWER_BYTES;
    if (kind == SSL_UI_DIALOG_PIN) {
        std::uint8_t digits[SSL_UI_PIN_MAX] = {};
        std::size_t count = 0;
        bool digitsOnly = a->pin != nullptr;
        for (std::uint32_t i = 0; a->pin && i < SSL_UI_PIN_MAX && a->pin[i]; ++i) {
            if (a->pin[i] < '0' || a->pin[i] > '9') digitsOnly = false;
            digits[count++] = static_cast<std::uint8_t>(a->pin[i]);
        }
        if (digitsOnly) {
            n = ssl_ui_pin_answer_bytes(count);
            m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
            if (m) {
                std::memset(m, 0, n);
                m[7] = 1;
                m[8] = static_cast<std::uint8_t>(SSL_SB_PIN >> 8);
                m[9] = static_cast<std::uint8_t>(SSL_SB_PIN);
                const std::size_t block = SSL_UI_PIN_BLOCK_HEAD + count;
                m[10] = static_cast<std::uint8_t>(block >> 8);
                m[11] = static_cast<std::uint8_t>(block);
                m[SSL_UI_PIN_LENGTH_AT] = static_cast<std::uint8_t>(count);
                std::memcpy(m + SSL_UI_PIN_AT, digits, count);
            }
        } else {
            // Only digits make a PIN: anything else is no PIN given.
            Trace("a PIN of other characters than digits: not given", SSL_UI_KEY_ANSWER, 0);
            kind = SSL_UI_DIALOG_REJECT;
            a->answerKind = kind;
        }
        volatile std::uint8_t* v = digits;
        for (std::size_t i = 0; i < sizeof digits; ++i) v[i] = 0;
        FreePin(a);
    }
    if (!m) {
        m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(SSL_UI_ANSWER_BYTES));
        n = SSL_UI_ANSWER_BYTES;
        if (m) std::memset(m, 0, n);
    }
    SM_StatePush(a->stack.stack(), SSL_UI_RP_ANSWERED);
    a->waitState = SSL_UI_ANSWERED;
    if (!m) {
        // No memory for the answer: nothing will report on it.
        Trace("no memory for the answer", SSL_UI_KEY_ANSWER, 0);
        a->stack = SM_StateStackN<2>{};
        FreeCurrent(a);
        return NextQuestion(a);
    }
    m[0] = 0;
    m[1] = SSL_USER_INTERACTION_RESULT_REQ;
    m[2] = a->socket;
    m[3] = kind == SSL_UI_DIALOG_REJECT ? SSL_UI_ANSWER_REJECT : SSL_UI_ANSWER_CONTINUE;
    a->answer = m;
    Trace("answer", SSL_UI_KEY_ANSWER, static_cast<std::uint32_t>(n));
    CM_ComMgr_SendToResource(SSL_RESOURCE, a, m);
    if (a->kind == SSL_UI_KIND_PIN && kind == SSL_UI_DIALOG_REJECT) {
        // The SSL server gives up the handshake on a PIN not given and
        // reports nothing on it: the question is over.
        a->stack = SM_StateStackN<2>{};
        a->answer = nullptr;
        Done(a);
    }
}

// The user left the question without an answer: it is rejected, and so is
// every question still waiting, without asking; the SSL server's handshakes
// would otherwise wait for ever.
void LeaveAll(ssl_uiApplication* a) {
    a->rejectRest = 1;
    Answer(a, SSL_UI_DIALOG_REJECT);
}

// ---- Questions ----

void AskCertificate(ssl_uiApplication* a, const SslUiNotification& n) {
    a->certStatus = n.certStatus;
    a->certificate = n.certificate;
    FreeText(a->question, a->questionLength);
    a->question = ssl_ui_question_text(a->certStatus, &a->questionLength);
    SM_StatePush(a->stack.stack(), SSL_UI_RP_QUESTION);
    ShowText(a, SSL_UI_DIALOG_QUESTION);
}

// The next waiting question, taken off the list; none left: idle.
void NextQuestion(ssl_uiApplication* a) {
    a->stack = SM_StateStackN<2>{};
    while (SslUiQueued* q = a->pending) {
        a->pending = q->next;
        q->next = nullptr;
        a->current = q;
        SslUiNotification n;
        if (ssl_ui_ntf_read(q->bytes, q->length, &n) != SslUiRead::ok) {
            ReleaseNotification(a->current);
            continue;
        }
        a->socket = n.socket;
        a->kind = n.kind;
        if (a->rejectRest) return Answer(a, SSL_UI_DIALOG_REJECT);
        if (n.kind == SSL_UI_KIND_CERTIFICATE) return AskCertificate(a, n);
        return AskPin(a);
    }
    a->rejectRest = 0;
    a->waitState = SSL_UI_IDLE;
}

// The question is over: the next one.
void Done(ssl_uiApplication* a) {
    FreeCurrent(a);
    NextQuestion(a);
}

// The SSL server's result of the answer (null: a settings restore while it
// was awaited, which ends the question as well).
void Result(ssl_uiApplication* a, const std::uint8_t* result) {
    a->stack = SM_StateStackN<2>{};
    a->answer = nullptr;
    a->lastResult = result ? result[3] : 0xFF;
    if (result && a->answerKind == SSL_UI_DIALOG_PIN) {
        if (result[3] == SSL_UI_STATUS_OK) return Note(a, SSL_UI_DIALOG_PIN, SSL_UI_RP_PIN_ACCEPTED);
        if (result[3] == SSL_UI_STATUS_WRONG_PIN) return Note(a, SSL_UI_DIALOG_WRONG_PIN, SSL_UI_RP_WRONG_PIN);
        if (result[3] == SSL_UI_STATUS_PIN_BLOCKED) return Note(a, SSL_UI_DIALOG_PIN_BLOCKED, SSL_UI_RP_PIN_BLOCKED);
    }
    Done(a);
}

// Pops the return point on top and returns it (0 on an empty stack).
std::uint16_t PopTop(ssl_uiApplication* a) {
    if (a->stack.depth == 0) return 0;
    const std::uint16_t top = a->stack.ids[a->stack.depth - 1];
    SM_StatePop(a->stack.stack());
    return top;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&ssl_uiApplication_Class, o, id, a1, a2, a3);
    ssl_uiApplication* a = A(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(ssl_uiApplication) - sizeof(PanelApp));
    a->stack = SM_StateStackN<2>{};
    a->waitState = SSL_UI_CONSTRUCTED;
    return r;
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&ssl_uiApplication_Class, o, id, a1, a2, a3);
    const auto address = static_cast<std::uint16_t>(ooc_send0(o, CL_ADDRESS));
    zn_name_add(SSL_USER_INTERACTION_NAME, ZN_DEV_OWN, address, 0);
    ssl_uiApplication* a = A(o);
    if (a->waitState == SSL_UI_CONSTRUCTED) {
        // Questions that came before the start are asked now.
        a->waitState = SSL_UI_IDLE;
        if (a->pending) NextQuestion(a);
    }
    return r;
}

// Whether a message comes from an object of this phone: the questions carry
// references into its memory.
bool FromHere(OocWord sender) {
    auto* s = ooc_as<void>(sender);
    return s && (!CL_IsProxy(s) || (static_cast<CLProxy*>(s)->zolari_device & 0xFC) == ZN_DEV_OWN);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ssl_uiApplication* a = A(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!p || (key != SSL_UI_KEY_NEEDED && key != SSL_UI_KEY_RESULT && key != SSL_UI_KEY_FACTORY_RESTORE))
        return ooc_send_super(&ssl_uiApplication_Class, o, id, a1, a2, a3);
    if (key == SSL_UI_KEY_FACTORY_RESTORE) {
        ooc_send0(o, SSL_UI_EV_FACTORY_RESTORE);
        return ooc_send_super(&ssl_uiApplication_Class, o, id, a1, a2, a3);
    }
    const std::uint32_t length = kmf_payload_available(p);
    if (!FromHere(a1)) {
        Trace("message from another device dropped", key, length);
        CM_KMFMes_Free(p);
        return 0;
    }
    if (key == SSL_UI_KEY_NEEDED) {
        ooc_send1(o, SSL_UI_EV_NOTIFICATION, ooc_ptr(p));
        CM_KMFMes_Free(p);
        return 0;
    }
    // A result: only the one awaited, for the question's socket.
    if (a->waitState != SSL_UI_ANSWERED || length < sizeof(SSL_UserInteractionResult) || p[2] != a->socket) {
        Trace("result not awaited dropped", key, length);
        CM_KMFMes_Free(p);
        return 0;
    }
    Trace("result", key, length);
    Result(a, p);
    CM_KMFMes_Free(p);
    return 0;
}

// A question: checked, copied to the end of the waiting list; while idle it
// is asked at once.
OocWord Notification(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ssl_uiApplication* a = A(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const std::uint32_t available = p ? kmf_payload_available(p) : 0;
    SslUiNotification n;
    if (ssl_ui_ntf_read(p, available, &n) != SslUiRead::ok) {
        Trace("question dropped: not one of a certificate or a PIN, or its sub-blocks run past its bytes",
              SSL_UI_KEY_NEEDED, available);
        // A certificate question's reference is ours even when it is not
        // asked.
        if (n.kind == SSL_UI_KIND_CERTIFICATE && n.certBlock && n.certificate) cert_release(&n.certificate);
        return 0;
    }
    Trace("question", SSL_UI_KEY_NEEDED, n.size);
    auto* q = static_cast<SslUiQueued*>(os_block_alloc(offsetof(SslUiQueued, bytes) + n.size));
    if (!q) {
        Trace("no memory for the question: dropped", SSL_UI_KEY_NEEDED, n.size);
        if (n.kind == SSL_UI_KIND_CERTIFICATE && n.certificate) cert_release(&n.certificate);
        return 0;
    }
    q->next = nullptr;
    q->length = static_cast<std::uint16_t>(n.size);
    std::memcpy(q->bytes, p, n.size);
    SslUiQueued** end = &a->pending;
    while (*end) end = &(*end)->next;
    *end = q;
    if (a->waitState == SSL_UI_IDLE) NextQuestion(a);
    return 0;
}

OocWord FactoryRestore(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ssl_uiApplication* a = A(o);
    if (a->waitState == SSL_UI_ANSWERED) Result(a, nullptr);
    return 0;
}

OocWord ViewerEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ssl_uiApplication* a = A(o);
    if (a->waitState != SSL_UI_VIEWER) return 0;
    a->viewerDeleg = nullptr;
    a->dialogResult = static_cast<std::uint8_t>(a1);
    SM_Free(a->viewer);
    const bool question = PopTop(a) == SSL_UI_RP_QUESTION;
    a->stack = SM_StateStackN<2>{};
    if (question) {
        if (a->dialogResult == kViewerRight) {
            Answer(a, SSL_UI_DIALOG_REJECT);
        } else if (a->dialogResult == kViewerLeft) {
            ShowList(a);
        } else {
            FreeText(a->question, a->questionLength);
            LeaveAll(a);
        }
        return 0;
    }
    // The details.
    FreeText(a->details, a->detailsLength);
    if (a->dialogResult == kViewerRight) Answer(a, SSL_UI_DIALOG_REJECT);
    else if (a->dialogResult == kViewerLeft) Answer(a, SSL_UI_DIALOG_ACCEPT);
    else LeaveAll(a);
    return 0;
}

OocWord ListResult(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    ssl_uiApplication* a = A(o);
    if (a->waitState != SSL_UI_LIST) return 0;
    if (id == OPT_DELEG_CHOSEN) {
        a->selectedItem = static_cast<std::uint8_t>(a1);
        a->waitState = SSL_UI_LIST_CHOSEN;
    } else if (id == OPT_DELEG_BACK) {
        a->waitState = SSL_UI_LIST_ENDED_BACK;
    } else {
        a->waitState = SSL_UI_LIST_ENDED_KEY;
    }
    return 0;
}

OocWord ListGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ssl_uiApplication* a = A(o);
    const std::uint8_t state = a->waitState;
    if (state < SSL_UI_LIST_ENDED_BACK || state > SSL_UI_LIST) return 0;
    a->listDeleg = nullptr;
    SM_Free(a->options);
    PopTop(a);
    a->stack = SM_StateStackN<2>{};
    if (state == SSL_UI_LIST_CHOSEN && a->selectedItem == kItemAccept) {
        Answer(a, SSL_UI_DIALOG_ACCEPT);
    } else if (state == SSL_UI_LIST_CHOSEN && a->selectedItem == kItemDetails) {
        FreeText(a->details, a->detailsLength);
        SslUiNotification n;
        const bool read = a->current && ssl_ui_ntf_read(a->current->bytes, a->current->length, &n) == SslUiRead::ok;
        a->details = ssl_ui_details_text(read ? n.secInfo : nullptr, a->certificate, &a->detailsLength);
        SM_StatePush(a->stack.stack(), SSL_UI_RP_DETAILS);
        ShowText(a, SSL_UI_DIALOG_DETAILS);
    } else if (state == SSL_UI_LIST_CHOSEN) {
        Answer(a, SSL_UI_DIALOG_REJECT);
    } else if (state == SSL_UI_LIST_ENDED_BACK) {
        // Back to the question.
        SM_StatePush(a->stack.stack(), SSL_UI_RP_QUESTION);
        ShowText(a, SSL_UI_DIALOG_QUESTION);
    } else {
        // Ended by another key, or gone without a result.
        FreeText(a->question, a->questionLength);
        LeaveAll(a);
    }
    return 0;
}

OocWord QueryNo(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ssl_uiApplication* a = A(o);
    if (a->waitState != SSL_UI_PIN_QUERY) return 0;
    a->queryDeleg = nullptr;
    a->dialogResult = static_cast<std::uint8_t>(a1);
    SM_Free(a->query);
    SM_Free(a->pinPrompt);
    a->stack = SM_StateStackN<2>{};
    Answer(a, SSL_UI_DIALOG_REJECT);
    return 0;
}

OocWord QueryYes(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ssl_uiApplication* a = A(o);
    if (a->waitState != SSL_UI_PIN_QUERY) return 0;
    a->queryDeleg = nullptr;
    SM_Free(a->query);
    SM_Free(a->pinPrompt);
    a->stack = SM_StateStackN<2>{};
    Answer(a, SSL_UI_DIALOG_PIN);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord how, OocWord a3) {
    ooc_send_super(&ssl_uiApplication_Class, o, id, code, how, a3);
    ssl_uiApplication* a = A(o);
    if ((code & 0xFFFF) != kNoteEnded || a->waitState != SSL_UI_NOTE) return 0;
    SM_Free(a->note);
    const std::uint16_t top = a->stack.depth ? a->stack.ids[a->stack.depth - 1] : 0;
    a->stack = SM_StateStackN<2>{};
    if (top == SSL_UI_RP_WRONG_PIN) {
        // The SSL server waits for the PIN again; the end key gives it up.
        if (how == kNoteByEndKey) Answer(a, SSL_UI_DIALOG_REJECT);
        else AskPin(a);
        return 0;
    }
    Done(a);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {SSL_UI_EV_NOTIFICATION, Notification},
    {SSL_UI_EV_FACTORY_RESTORE, FactoryRestore},
    {OPT_DELEG_CHOSEN, ListResult},
    {OPT_DELEG_BACK, ListResult},
    {OPT_DELEG_KEY, ListResult},
    {OPT_DELEG_GONE, ListGone},
    {QUERY_DELEG_NO_WORD, QueryNo},
    {QUERY_DELEG_WORD, QueryYes},
    {TEXT_VIEWER_RESP, ViewerEnded},
    {PANELAPP_NOTIFIED, Notified},
    {0, nullptr},
};

}  // namespace

const OocClass ssl_uiApplication_Class = {&ssl_uiApplication_Class, &PanelApp_Class, kEvents, 13,
                                          sizeof(ssl_uiApplication), "ssl_uiApplication"};

void ssl_uiApplication_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_send(const_cast<OocClass*>(&ssl_uiApplication_Class), OOC_NEW, ooc_ptr(&g_app), object, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    static const std::uint16_t kIndications[] = {0xFFFF, SSL_UI_KEY_FACTORY_RESTORE, SSL_UI_KEY_NEEDED, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    g_created = true;
}

ssl_uiApplication* ssl_uiApplication_get() { return &g_app; }
