// http_uiApplication: the object, its events and the dialogue machine. The
// framework's events become numbered internal events of one dispatcher; a
// dialogue that can go back pushes the step it returns to.
#include "http_ui_app.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "text.h"
#include "zn.h"

namespace {

// Internal events.
enum : std::uint16_t {
    kEvNext = 1,      // take the next queued request
    kEvViewer = 2,    // a viewer ended (x: its result)
    kEvQueryNo = 3,   // a query ended without input (x: 1 back)
    kEvQueryYes = 4,  // a query accepted its input
    kEvListDone = 5,  // the options list is gone (its last result kept)
    kEvTaken = 6,     // the server took the answer
};

// The options list's items.
constexpr std::uint8_t kItemAccept = 0, kItemShow = 1;  // item 2 refuses
// The query's "back" value.
constexpr OocWord kQueryBack = 1;
// A viewer's accepting and refusing results.
constexpr OocWord kViewerLeft = 1, kViewerRight = 0;

// The one application object lives in static storage. http_uiApplication_create zeroes and
// constructs it in place, so its address stays the same across a second creation.
http_uiApplication g_app;
bool g_created = false;

http_uiApplication* A(void* o) { return static_cast<http_uiApplication*>(o); }

// Accepts null, so the paths that clean up after a failed allocation can call it without checking
// first.
void Free(void* block) {
    if (block) os_block_dealloc(block);
}

// The line carries a fixed label, the message key and a byte count, never payload bytes, because
// answers can hold credentials. snprintf cuts anything beyond the 96-byte buffer.
void Trace(const char* what, std::uint16_t key, std::uint32_t length) {
    char line[96];
    std::snprintf(line, sizeof line, "HTTP prompts: %s 0x%04X, %u bytes", what, key, static_cast<unsigned>(length));
    SimDebugOutput(line);
}

// Declared ahead because the calls form a ring: SendAnswer raises kEvNext through Dispatch, and
// Dispatch reaches SendAnswer again through the answer functions. The default for x may stand only
// here, not on the definition too.
void Dispatch(http_uiApplication* a, std::uint16_t event, OocWord x = 0);

// ---- Inputs and text ----

std::uint32_t Units(const char16_t* s) {
    // Counting stops at 16 units even if no terminator is found, which keeps Utf8 within the
    // 48-byte buffers of AnswerCredentials. A null input counts as empty.
    std::uint32_t n = 0;
    while (s && n < HTTP_UI_INPUT_MAX && s[n]) ++n;
    return n;
}

char16_t* NewInput() {
    // 17 units are allocated and zeroed, so the buffer is a valid empty string from the start and
    // the last unit remains as terminator when all 16 characters are typed. Null is returned when
    // memory is short, and TakeNext then refuses the request.
    auto* b = static_cast<char16_t*>(os_block_alloc(HTTP_UI_INPUT_UNITS * sizeof(char16_t)));
    if (b) std::memset(b, 0, HTTP_UI_INPUT_UNITS * sizeof(char16_t));
    return b;
}

// The inputs hold what the user typed: zeroed before they go.
void FreeInput(char16_t*& b) {
    if (!b) return;
    // Writing through a volatile pointer keeps the compiler from removing the zeroing as dead
    // stores ahead of the free. The caller's pointer is then cleared through the reference, so a
    // second call does nothing.
    volatile char16_t* v = b;
    for (std::uint32_t i = 0; i < HTTP_UI_INPUT_UNITS; ++i) v[i] = 0;
    Free(b);
    b = nullptr;
}

// The viewer and query parameters point into these blocks, so they must outlive the dialogue. They
// go when the server has taken the answer, or when no answer could be allocated.
void FreeRequestData(http_uiApplication* a) {
    FreeInput(a->user);
    FreeInput(a->password);
    Free(a->text);
    a->text = nullptr;
    a->textLength = 0;
}

// An 8-bit string as UCS-2 into `at`.
ucs2_char* Widen(ucs2_char* at, const std::uint8_t* s, std::uint32_t n) {
    // Each byte becomes one 16-bit unit of the same value, so 0xE9 becomes 0x00E9. No terminator
    // is written; the returned position lets BuildText append the next piece.
    for (std::uint32_t i = 0; i < n; ++i) *at++ = s[i];
    return at;
}

// Gives the caller a block of its own, to be released with Free. A null source yields an empty
// string, so a null result always means that memory ran out.
ucs2_char* Copy(const ucs2_char* s) {
    const std::uint32_t n = s ? ucs2_strlen(s) : 0;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (n) std::memcpy(out, s, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// The text a request shows: type 6 its string in a format; type 5 both
// strings on two lines in a format; type 7 both strings and the question.
ucs2_char* BuildText(const HttpUiRequest& r) {
    const std::uint32_t question =
        r.type == HTTP_UI_TYPE_CONFIRM_OPTIONS
            ? ucs2_strlen(text_get(TEXT_ID(HTTP_UI_TXT_OPTIONS_QUESTION), text_current_language))
            : 0;
    // The 3 covers up to two line breaks and the terminator. A type 7 request with strings of 5
    // and 8 bytes and a 20-unit question needs 5 + 8 + 20 + 3 = 36 units; types 5 and 6 leave one
    // or two of them unused.
    const std::uint32_t units = r.firstLength + r.secondLength + question + 3;
    auto* joined = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
    if (!joined) return nullptr;
    ucs2_char* at = Widen(joined, r.first, r.firstLength);
    if (r.type != HTTP_UI_TYPE_CONFIRM) {
        *at++ = '\n';
        at = Widen(at, r.second, r.secondLength);
    }
    if (r.type == HTTP_UI_TYPE_CONFIRM_OPTIONS) {
        *at++ = '\n';
        const ucs2_char* q = text_get(TEXT_ID(HTTP_UI_TXT_OPTIONS_QUESTION), text_current_language);
        for (std::uint32_t i = 0; i < question; ++i) *at++ = q[i];
    }
    *at = 0;
    // Type 7 already carries its question as the last line, so the joined block itself is handed
    // to the caller. The other types go through a format text and return a copy, after which the
    // joined block is freed.
    if (r.type == HTTP_UI_TYPE_CONFIRM_OPTIONS) return joined;
    const std::uint16_t format = r.type == HTTP_UI_TYPE_CONFIRM ? HTTP_UI_TXT_CONFIRM_FORMAT : HTTP_UI_TXT_CREDENTIALS_FORMAT;
    ucs2_char* text = Copy(text_format(TEXT_ID(format), joined));
    Free(joined);
    return text;
}

// ---- Answers ----

std::uint8_t* NewAnswer(const http_uiApplication* a, std::uint8_t subBlock, std::uint16_t length) {
    // The sub-block length counts from byte 16, right after the head, so a length of 8 makes a
    // message of 24 bytes. Zeroing the whole block first means that bytes the callers do not set
    // go out as zero.
    const std::uint32_t n = HTTP_UI_REQUEST_HEAD + length;
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return nullptr;
    std::memset(m, 0, n);
    // The ids come from the request in hand, which is why TakeNext stores them before anything can
    // call Refuse. They are written high byte first: a context id of 0x01020304 puts 01 02 03 04
    // at bytes 4 to 7.
    m[0] = a->tid;
    m[1] = HTTP_UI_MSG_ANSWER;
    for (int i = 0; i < 4; ++i) {
        m[4 + i] = static_cast<std::uint8_t>(a->contextId >> (24 - 8 * i));
        m[8 + i] = static_cast<std::uint8_t>(a->transactionId >> (24 - 8 * i));
    }
    m[15] = 1;
    m[16] = 0;
    m[17] = subBlock;
    m[18] = static_cast<std::uint8_t>(length >> 8);
    m[19] = static_cast<std::uint8_t>(length);
    return m;
}

// Sends the answer to the server and waits for its confirmation. The
// payload may hold credentials: only its key and length are traced.
void SendAnswer(http_uiApplication* a, std::uint8_t* m) {
    // Sending an answer ends the dialogue, so its return points are cleared here whichever step it
    // ended in.
    a->stack = SM_StateStackN<2>{};
    if (!m) {
        // No memory for the answer: nothing will confirm it.
        host::assert_report("m", __FILE__, __LINE__);
        FreeRequestData(a);
        // The mode has to be idle before the event is raised, since kEvNext is ignored in any
        // other mode. The next request may begin inside this call, so callers must not touch
        // request state once SendAnswer returns.
        a->mode = HTTP_UI_IDLE;
        Dispatch(a, kEvNext);
        return;
    }
    Trace("answer", HTTP_UI_KEY_ANSWER, kmf_payload_available(m));
    a->answer = m;
    // Set before the send, so that a confirmation arriving while the send is still running would
    // already find the mode MessageIn requires.
    a->mode = HTTP_UI_ANSWERED;
    CM_ComMgr_SendToResource(HTTP_UI_SERVER_RESOURCE, a, m);
}

// An input as the wire's bytes: UTF-8 (plain ASCII stays as it is), so a
// character above 0xFF is no longer cut to its low byte. A lone surrogate
// goes as U+FFFD. `out` holds 3 bytes per unit; the byte count.
std::uint32_t Utf8(const char16_t* s, std::uint32_t units, std::uint8_t* out) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < units; ++i) {
        // Units below 0x80 give one byte, those below 0x800 two and the rest three: 0x00E9 becomes
        // C3 A9 and 0x20AC becomes E2 82 AC.
        std::uint32_t c = s[i];
        // The bound on i + 1 keeps a high surrogate in the last position from reading beyond the
        // input; it falls to the next branch and is replaced.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Each half of the pair gives ten bits, and the index steps over the second unit. D83D
            // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80. Four bytes
            // for two units stay within the three per unit the caller provides.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out[n++] = static_cast<std::uint8_t>(c);
        } else if (c < 0x800) {
            out[n++] = static_cast<std::uint8_t>(0xC0 | c >> 6);
            out[n++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[n++] = static_cast<std::uint8_t>(0xE0 | c >> 12);
            out[n++] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
            out[n++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        } else {
            out[n++] = static_cast<std::uint8_t>(0xF0 | c >> 18);
            out[n++] = static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F));
            out[n++] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
            out[n++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        }
    }
    return n;
}

void AnswerCredentials(http_uiApplication* a, bool given) {
    // At most 16 units each: 48 bytes, so each length fits its byte.
    std::uint8_t user[3 * HTTP_UI_INPUT_MAX], password[3 * HTTP_UI_INPUT_MAX];
    // A request refused before its inputs were allocated arrives here with null pointers; both
    // lengths are then 0 and nothing is copied from the uninitialised arrays.
    const std::uint32_t ul = a->user ? Utf8(a->user, Units(a->user), user) : 0;
    const std::uint32_t pl = a->password ? Utf8(a->password, Units(a->password), password) : 0;
    std::uint8_t* m = NewAnswer(a, HTTP_UI_SB_CREDENTIALS, http_ui_credentials_length(ul, pl));
    if (m) {
        m[20] = given ? HTTP_UI_ACCEPTED : HTTP_UI_REFUSED;
        // The two strings follow each other without terminators, so the receiver needs both length
        // bytes to split them. With 5 and 4 bytes, the user name fills 23 to 27 and the password
        // 28 to 31. In a refusal these bytes stay zero.
        if (given) {
            m[21] = static_cast<std::uint8_t>(ul);
            m[22] = static_cast<std::uint8_t>(pl);
            std::memcpy(m + 23, user, ul);
            std::memcpy(m + 23 + ul, password, pl);
        }
    }
    // The copies held what the user typed.
    volatile std::uint8_t* v = user;
    for (std::uint32_t i = 0; i < sizeof user; ++i) v[i] = 0;
    v = password;
    for (std::uint32_t i = 0; i < sizeof password; ++i) v[i] = 0;
    SendAnswer(a, m);
}

void AnswerConfirm(http_uiApplication* a, bool accepted) {
    // The sub-block follows the type in hand: 9 for type 6, otherwise 10. The body of 8 bytes
    // holds the result at byte 20, and the three bytes after it stay zero.
    const std::uint8_t sb = a->kind == HTTP_UI_TYPE_CONFIRM ? HTTP_UI_SB_CONFIRM : HTTP_UI_SB_CONFIRM_OPTIONS;
    std::uint8_t* m = NewAnswer(a, sb, 8);
    if (m) m[20] = accepted ? HTTP_UI_ACCEPTED : HTTP_UI_REFUSED;
    SendAnswer(a, m);
}

// Common way out when a request cannot be shown: unreadable strings, no memory, or a dialogue
// object that was not created. The server still gets an answer of the kind that belongs to the
// request type.
void Refuse(http_uiApplication* a) {
    if (a->kind == HTTP_UI_TYPE_CREDENTIALS) AnswerCredentials(a, false);
    else AnswerConfirm(a, false);
}

// The question of a type 7 request ended without a choice (its viewer or
// the options list closed by the end key): answered as refused, since the
// server's transaction waits for an answer and would wait for ever.
void Drop(http_uiApplication* a) {
    a->stack = SM_StateStackN<2>{};
    AnswerConfirm(a, false);
}

// ---- Dialogs ----

void ShowViewer(http_uiApplication* a, std::uint8_t mode, std::uint16_t title, std::uint16_t keyA,
                std::uint16_t keyB, std::uint16_t keyC) {
    // The mode changes before the viewer is created and started, so a result that comes back at
    // once meets the state it belongs to. The parameters are kept in the application object
    // because the viewer is handed a pointer to them.
    a->mode = mode;
    a->viewer = text_viewer_help_req{};
    a->viewer.prompt = TEXT_ID(title);
    a->viewer.soft_key_a = TEXT_ID(keyA);
    a->viewer.soft_key_b = TEXT_ID(keyB);
    a->viewer.soft_key_c = TEXT_ID(keyC);
    a->viewer.text = a->text;
    a->viewer.flags = 8;
    a->viewer.text_style = 0;
    a->viewer.open_argument = 14;
    // Without a viewer no result event would ever arrive to move the dialogue on, so a failed
    // creation refuses the request instead of leaving it pending.
    a->viewerDeleg = text_viewer_delegApplication_create(0, a);
    if (a->viewerDeleg) ooc_send1(a->viewerDeleg, TEXT_VIEWER_HELP_REQ, ooc_ptr(&a->viewer));
    else Refuse(a);
}

void AskInput(http_uiApplication* a, std::uint8_t mode) {
    const bool user = mode == HTTP_UI_AUTH_USER;
    a->mode = mode;
    a->query = QueryParams{};
    a->query.prompt = TEXT_ID(user ? HTTP_UI_TXT_USER_PROMPT : HTTP_UI_TXT_PASSWORD_PROMPT);
    if (!user) a->query.second_label = TEXT_ID(HTTP_UI_TXT_KEY_OK);
    // The query edits the application's own buffer, and this code does not clear it between steps.
    // The limit of 16 characters leaves the 17th unit for the terminator.
    a->query.buffer = reinterpret_cast<ucs2_char*>(user ? a->user : a->password);
    a->query.max_length = HTTP_UI_INPUT_MAX;
    a->query.editor_kind = user ? HTTP_UI_EDITOR_TEXT : HTTP_UI_EDITOR_PASSWORD;
    a->query.input_mode = QUERY_INPUT_TEXT;
    a->queryDeleg = a->query.buffer ? query_delegApplication_create(0, a) : nullptr;
    if (a->queryDeleg) ooc_send1(a->queryDeleg, QUERY_DELEG_START, ooc_ptr(&a->query));
    else Refuse(a);
}

void ShowList(http_uiApplication* a) {
    a->mode = HTTP_UI_OPT_LIST;
    // Going back to the question lets the list be opened more than once for one request, so the
    // result and index of an earlier list are cleared first.
    a->listResult = 0;
    a->listIndex = 0;
    a->options = OptListDelegStart{};
    // The order matters: the position in this array is the index the list reports, and Dispatch
    // compares it with kItemAccept and kItemShow. Moving an item means changing those constants
    // too.
    const std::uint16_t items[] = {HTTP_UI_TXT_ITEM_ACCEPT, HTTP_UI_TXT_ITEM_SHOW, HTTP_UI_TXT_ITEM_REFUSE};
    for (unsigned i = 0; i < 3; ++i) {
        a->options.items[i] = TEXT_ID(items[i]);
        a->options.icons[i] = 1;
    }
    a->options.title = TEXT_ID(HTTP_UI_TXT_LIST_TITLE);
    a->options.texts[0] = TEXT_ID(HTTP_UI_TXT_KEY_SELECT);
    a->options.texts[1] = TEXT_ID(HTTP_UI_TXT_KEY_BACK);
    a->options.count = 3;
    a->listDeleg = opt_delegApplication_create(0, a);
    if (a->listDeleg) ooc_send1(a->listDeleg, OPT_DELEG_START, ooc_ptr(&a->options));
    else Refuse(a);
}

void ShowCredentials(http_uiApplication* a) {
    ShowViewer(a, HTTP_UI_AUTH_VIEWER, HTTP_UI_TXT_CREDENTIALS_TITLE, HTTP_UI_TXT_KEY_A, HTTP_UI_TXT_KEY_OK,
               HTTP_UI_TXT_KEY_BACK);
}

void ShowOptionsQuestion(http_uiApplication* a) {
    ShowViewer(a, HTTP_UI_OPT_VIEWER, HTTP_UI_TXT_OPTIONS_TITLE, HTTP_UI_TXT_KEY_A, HTTP_UI_TXT_KEY_OPTIONS,
               HTTP_UI_TXT_KEY_BACK);
}

// Goes back to the step on top of the return points.
void Back(http_uiApplication* a) {
    // The popped step is shown anew and pushes itself again when the user goes forward, so no more
    // than two return points are held: going back from the password leaves the viewer's entry
    // under the user-name query. A value that names none of these steps ends in a refusal.
    switch (SM_StatePop(a->stack.stack())) {
        case HTTP_UI_AUTH_VIEWER: ShowCredentials(a); break;
        case HTTP_UI_AUTH_USER: AskInput(a, HTTP_UI_AUTH_USER); break;
        case HTTP_UI_OPT_VIEWER: ShowOptionsQuestion(a); break;
        default: Refuse(a); break;
    }
}

// ---- Taking a request ----

// The next queued request: read, and its dialogue begun; types the
// application does not know are dropped, and with none left it idles.
void TakeNext(http_uiApplication* a) {
    while (HttpUiQueued* q = a->queue) {
        // Unlinked before any other work, because a refusal that finds no memory comes back into
        // TakeNext and must not meet the same entry again.
        a->queue = q->next;
        HttpUiRequest r;
        const HttpUiRead read = http_ui_request_read(q->bytes, q->size, &r);
        // Dropped requests get no answer; the loop simply goes on to the next entry. An entry with
        // no bytes ends here too, being too short to carry a type.
        if (read == HttpUiRead::dropped) {
            Trace("request dropped", HTTP_UI_KEY_REQUEST, q->size);
            Free(q);
            continue;
        }
        a->contextId = r.contextId;
        a->transactionId = r.transactionId;
        a->tid = r.tid;
        a->kind = r.type;
        a->stack = SM_StateStackN<2>{};
        if (read == HttpUiRead::refused) {
            Trace("request refused, its strings run past its bytes", HTTP_UI_KEY_REQUEST, q->size);
            // Refuse works from the fields just stored in the application, not from the queued
            // bytes, so the entry can be freed first.
            Free(q);
            Refuse(a);
            return;
        }
        // The strings in r point into the queued entry, so the text must be built before the entry
        // is freed. From here on r.type may still be used, but not its strings.
        a->text = BuildText(r);
        Free(q);
        if (a->text) a->textLength = static_cast<std::uint16_t>(ucs2_strlen(a->text));
        if (r.type == HTTP_UI_TYPE_CREDENTIALS) {
            a->user = NewInput();
            a->password = NewInput();
        }
        if (!a->text || (r.type == HTTP_UI_TYPE_CREDENTIALS && (!a->user || !a->password))) {
            Refuse(a);
            // Returning at once is needed after Refuse: it may already have started another
            // request, and going on would overwrite that one's state.
            return;
        }
        switch (r.type) {
            case HTTP_UI_TYPE_CREDENTIALS: ShowCredentials(a); break;
            case HTTP_UI_TYPE_CONFIRM:
                ShowViewer(a, HTTP_UI_CONFIRM_VIEWER, HTTP_UI_TXT_CONFIRM_TITLE, HTTP_UI_TXT_KEY_A, HTTP_UI_TXT_KEY_OK,
                           HTTP_UI_TXT_KEY_BACK);
                break;
            default: ShowOptionsQuestion(a); break;
        }
        return;
    }
    // Reached only with an empty queue. Idle is what lets Request start the next arrival
    // immediately.
    a->mode = HTTP_UI_IDLE;
}

// ---- The dispatcher ----

void Unexpected() { host::assert_report("FALSE", __FILE__, __LINE__); }

// kEvNext and kEvTaken concern the request as a whole and are handled first. The remaining events
// mean something only in the step that waits for them, so the mode picks the case, and an event
// that does not fit is reported without changing the state.
void Dispatch(http_uiApplication* a, std::uint16_t event, OocWord x) {
    switch (event) {
        case kEvNext:
            // While a dialogue or an answer is pending this does nothing; the request stays queued
            // until kEvTaken leads to TakeNext.
            if (a->mode == HTTP_UI_IDLE) TakeNext(a);
            return;
        case kEvTaken:
            if (a->mode != HTTP_UI_ANSWERED) return Unexpected();
            // The pointer is only cleared; the message is not freed here. The inputs and text, in
            // contrast, are still owned by the application and are released now.
            a->answer = nullptr;
            FreeRequestData(a);
            a->mode = HTTP_UI_IDLE;
            TakeNext(a);
            return;
        default: break;
    }
    switch (a->mode) {
        case HTTP_UI_AUTH_VIEWER:
            if (event != kEvViewer) return Unexpected();
            if (x == kViewerLeft) {
                SM_StatePush(a->stack.stack(), HTTP_UI_AUTH_VIEWER);
                AskInput(a, HTTP_UI_AUTH_USER);
            } else {
                AnswerCredentials(a, false);
            }
            return;
        case HTTP_UI_AUTH_USER:
        case HTTP_UI_AUTH_PASSWORD:
            if (event == kEvQueryYes) {
                if (a->mode == HTTP_UI_AUTH_USER) {
                    // Pushed before the password query opens, so that its back key returns to the
                    // user name and, from there, to the viewer's entry below it.
                    SM_StatePush(a->stack.stack(), HTTP_UI_AUTH_USER);
                    AskInput(a, HTTP_UI_AUTH_PASSWORD);
                } else {
                    AnswerCredentials(a, true);
                }
            } else if (event == kEvQueryNo) {
                if (x == kQueryBack) Back(a);
                else AnswerCredentials(a, false);
            } else {
                Unexpected();
            }
            return;
        case HTTP_UI_CONFIRM_VIEWER:
            if (event != kEvViewer) return Unexpected();
            AnswerConfirm(a, x == kViewerLeft);
            return;
        case HTTP_UI_OPT_VIEWER:
            if (event != kEvViewer) return Unexpected();
            if (x == kViewerLeft) {
                SM_StatePush(a->stack.stack(), HTTP_UI_OPT_VIEWER);
                ShowList(a);
            } else if (x == kViewerRight) {
                // The refusing key and any other ending both lead to a refused answer; the latter
                // goes through Drop.
                AnswerConfirm(a, false);
            } else {
                Drop(a);
            }
            return;
        case HTTP_UI_OPT_LIST:
            if (event != kEvListDone) return Unexpected();
            // Only now, with the list gone, is its result acted on; ListResult merely recorded it.
            // Opening the next dialogue earlier would overlap with the list.
            if (a->listResult == OPT_DELEG_CHOSEN) {
                // The details viewer has no step back: either of its results answers the request,
                // so the question's return point is discarded.
                a->stack = SM_StateStackN<2>{};
                if (a->listIndex == kItemAccept) {
                    AnswerConfirm(a, true);
                } else if (a->listIndex == kItemShow) {
                    ShowViewer(a, HTTP_UI_OPT_DETAILS, HTTP_UI_TXT_OPTIONS_TITLE, HTTP_UI_TXT_KEY_A,
                               HTTP_UI_TXT_KEY_ACCEPT, HTTP_UI_TXT_ITEM_REFUSE);
                } else {
                    AnswerConfirm(a, false);
                }
            } else if (a->listResult == OPT_DELEG_BACK) {
                Back(a);
            } else {
                Drop(a);
            }
            return;
        case HTTP_UI_OPT_DETAILS:
            if (event != kEvViewer) return Unexpected();
            AnswerConfirm(a, x == kViewerLeft);
            return;
        default: Unexpected(); return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class constructs its part first, and its result is returned unchanged. The fields
    // set afterwards leave the object idle, with an empty queue and no dialogue or buffers.
    const OocWord r = ooc_send_super(&http_uiApplication_Class, o, id, a1, a2, a3);
    http_uiApplication* a = A(o);
    a->stack = SM_StateStackN<2>{};
    a->mode = HTTP_UI_IDLE;
    a->listDeleg = a->queryDeleg = a->viewerDeleg = nullptr;
    a->user = a->password = nullptr;
    a->query = QueryParams{};
    a->options = OptListDelegStart{};
    a->viewer = text_viewer_help_req{};
    a->text = nullptr;
    a->answer = nullptr;
    a->queue = nullptr;
    a->contextId = a->transactionId = 0;
    a->tid = 0;
    a->viewerResult = a->listIndex = 0;
    a->listResult = 0;
    a->textLength = 0;
    a->kind = 0;
    return r;
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&http_uiApplication_Class, o, id, a1, a2, a3);
    // Read after the base class has handled the start event, then registered under the handler
    // name so that the server can find this object.
    const auto address = static_cast<std::uint16_t>(ooc_send0(o, CL_ADDRESS));
    zn_name_add(HTTP_UI_HANDLER_NAME, ZN_DEV_OWN, address, 0);
    A(o)->mode = HTTP_UI_IDLE;
    return r;
}

// Whether a message comes from an object of this phone.
bool FromHere(OocWord sender) {
    auto* s = ooc_as<void>(sender);
    // A sender that is not a proxy is local. For a proxy the low two bits of the device number are
    // masked out before the comparison. A null sender does not count as local, so its message is
    // dropped.
    return s && (!CL_IsProxy(s) || (static_cast<CLProxy*>(s)->zolari_device & 0xFC) == ZN_DEV_OWN);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    http_uiApplication* a = A(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // Null messages and those of other resources go to the base class untouched. The key's high
    // byte is the resource and its low byte the message number.
    if (!p || (key >> 8) != HTTP_UI_SERVER_RESOURCE) return ooc_send_super(&http_uiApplication_Class, o, id, a1, a2, a3);
    if (!FromHere(a1)) {
        Trace("message from another device dropped", key, kmf_payload_available(p));
        CM_KMFMes_Free(p);
        return 0;
    }
    if (key == HTTP_UI_KEY_REQUEST) {
        Trace("request", key, kmf_payload_available(p));
        // Request copies the bytes it keeps, so the message can be freed as soon as the handler
        // returns.
        ooc_send1(o, HTTP_UI_EV_REQUEST, ooc_ptr(p));
        CM_KMFMes_Free(p);
        return 0;
    }
    // A confirmation in any other mode is left to the base class, so it never reaches Dispatch as
    // kEvTaken.
    if (key == HTTP_UI_KEY_ANSWER_TAKEN && a->mode == HTTP_UI_ANSWERED) {
        CM_KMFMes_Free(p);
        Dispatch(a, kEvTaken);
        return 0;
    }
    return ooc_send_super(&http_uiApplication_Class, o, id, a1, a2, a3);
}

// A request message: its kept bytes join the end of the queue; while idle
// the next request is taken at once.
OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    http_uiApplication* a = A(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // A null message gives size 0 and still makes an entry, with one byte allocated; TakeNext
    // later drops it as too short.
    const std::uint32_t size = p ? http_ui_request_size(p, kmf_payload_available(p)) : 0;
    auto* q = static_cast<HttpUiQueued*>(os_block_alloc(offsetof(HttpUiQueued, bytes) + (size ? size : 1)));
    if (!q) {
        host::assert_report("q", __FILE__, __LINE__);
        return 0;
    }
    q->next = nullptr;
    q->size = static_cast<std::uint16_t>(size);
    if (size) std::memcpy(q->bytes, p, size);
    // Walking the links by address handles the empty queue and the longer one alike: the new entry
    // is stored either in the queue head or in the last entry's next field.
    HttpUiQueued** end = &a->queue;
    while (*end) end = &(*end)->next;
    *end = q;
    if (a->mode == HTTP_UI_IDLE) Dispatch(a, kEvNext);
    return 0;
}

OocWord ViewerEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    http_uiApplication* a = A(o);
    // Cleared before Dispatch, which may open another viewer and store it in this same field.
    a->viewerDeleg = nullptr;
    a->viewerResult = a1;
    Dispatch(a, kEvViewer, a1);
    return 0;
}

OocWord QueryNo(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A(o)->queryDeleg = nullptr;
    Dispatch(A(o), kEvQueryNo, a1);
    return 0;
}

OocWord QueryYes(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The order is essential here: accepting the user name makes Dispatch create the password
    // query and store it in queryDeleg, and clearing afterwards would lose that pointer.
    A(o)->queryDeleg = nullptr;
    Dispatch(A(o), kEvQueryYes);
    return 0;
}

OocWord ListResult(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    http_uiApplication* a = A(o);
    if (a->mode != HTTP_UI_OPT_LIST) {
        Unexpected();
        return 0;
    }
    // The event id itself serves as the result, since one handler receives chosen, back and key.
    // Only a choice carries an index. Nothing is dispatched until ListGone.
    a->listResult = id;
    if (id == OPT_DELEG_CHOSEN) a->listIndex = a1;
    return 0;
}

OocWord ListGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->listDeleg = nullptr;
    Dispatch(A(o), kEvListDone);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {HTTP_UI_EV_REQUEST, Request},
    {TEXT_VIEWER_RESP, ViewerEnded},
    {QUERY_DELEG_NO_WORD, QueryNo},
    {QUERY_DELEG_WORD, QueryYes},
    {OPT_DELEG_CHOSEN, ListResult},
    {OPT_DELEG_BACK, ListResult},
    {OPT_DELEG_KEY, ListResult},
    {OPT_DELEG_GONE, ListGone},
    {0, nullptr},
};

}  // namespace

// The 11 is the number of handlers in kEvents without the closing zero entry, and must change
// along with the table.
const OocClass http_uiApplication_Class = {&http_uiApplication_Class, &PanelApp_Class, kEvents, 11,
                                           sizeof(http_uiApplication), "http_uiApplication"};

void http_uiApplication_create(std::uint16_t object) {
    // Does nothing if the object was created and is still registered; otherwise it is zeroed and
    // built again from the start.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Zeroing leaves 0 in the index, so the value for an unregistered object is put in before
    // construction and registration.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_send(const_cast<OocClass*>(&http_uiApplication_Class), OOC_NEW, ooc_ptr(&g_app), object, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    g_created = true;
}

// Returns the address of the static object even before it has been created, so a non-null result
// does not show that the application is running.
http_uiApplication* http_uiApplication_get() { return &g_app; }
