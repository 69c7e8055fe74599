// BookmarkSender: a hand-written machine with a state byte; entering a
// state acts (Enter), the events of the send UI, the message-centre-number
// application, the SMS editor and the WDP server move it on.
#include <algorithm>
#include <cstring>
#include <string>

#include "bookmark_doc.h"
#include "scnum_app.h"
#include "SimTrace.h"
#include "sms_editor.h"
#include "bookmark_send.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "coding.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "wdp_messages.h"
#include "zn.h"

namespace {

// The sender's own message: the result to report once the events that led
// there have returned.
constexpr std::uint8_t kFinishResource = 0;
constexpr std::uint8_t kFinishMessage = 0xF1;
// Resource 0 and message 0xF1 give the key 0x00F1 that MessageIn looks for.
constexpr std::uint16_t kFinishKey = kFinishResource << 8 | kFinishMessage;

BookmarkSender* g_instance = nullptr;

BookmarkSender* S(void* o) { return static_cast<BookmarkSender*>(o); }

#define SENDER_UNEXPECTED() host::assert_report("FALSE", __FILE__, __LINE__)

// A null text gives an empty string, so callers may pass the fields of a missing bookmark.
std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// 8-bit text of a number: its characters below 128.
std::string Narrow(const ucs2_char* s) {
    std::string out;
    for (; s && *s; ++s)
        if (*s < 128) out += static_cast<char>(*s);
    return out;
}

// Leaves pointer and length at zero, so it can be called again, as Finalise does, after the
// document has gone elsewhere.
void FreeEncoded(BookmarkSender* s) {
    if (s->encoded) os_block_dealloc(s->encoded);
    s->encoded = nullptr;
    s->encodedLength = 0;
}

void ToUi(BookmarkSender* s, std::uint16_t event, OocWord a1 = 0) {
    if (s->ui) ooc_send1(s->ui, event, a1);
}

void Enter(BookmarkSender* s, std::uint8_t state);

// States 6, 7 and 8 report through the sender's own message, so that the
// send UI is deleted after the event that led there has returned.
void Finish(BookmarkSender* s, std::uint8_t state, OocWord result) {
    // The state is set even when a finish is already on its way, so that UiAnswer ignores what
    // still comes from the UI in states 6, 7 and 8. The result, however, is that of the first
    // finish.
    s->state = state;
    if (s->finishing) return;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[1] = kFinishMessage;
    m[2] = static_cast<std::uint8_t>(result);
    s->finishing = 1;
    // The flag goes up before the send and down again if the send is refused, as no message will
    // arrive then.
    if (CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, s->base.base.object), s, kFinishResource, m) != 0)
        s->finishing = 0;
}

void DeleteUi(BookmarkSender* s) {
    if (BookmarkSendUI* ui = s->ui) {
        // Both links are cut before the delete, so the UI's teardown cannot answer a sender that
        // is itself going away.
        s->ui = nullptr;
        ui->sender = nullptr;
        ooc_send0(ui, OOC_DELETE);
    }
}

// Packs the document, port, message centre and recipient into one WDP request and passes it to the
// server. The state stays 4 whatever happens: success and failure both reach the sender later, as
// the UI's answer when its note is closed.
void SendDatagram(BookmarkSender* s) {
    WDP_SendRecord r{};
    r.form = 0;  // no handle: the request carries its own addresses
    r.byte3 = 0;  // 8-bit data
    // The length fits 16 bits because state 0 refuses documents above 2810 bytes.
    r.dataLength = static_cast<std::uint16_t>(s->encodedLength);
    r.data = s->encoded;
    // The address part: {1, source port 0, destination port, 0}, the
    // message centre as the SMS server takes it {octet count, type,
    // semi-octets} in the 12-byte field, the recipient as the address.
    const std::uint8_t six[6] = {1, 0, 0, static_cast<std::uint8_t>(BOOKMARK_SEND_PORT >> 8),
                                 static_cast<std::uint8_t>(BOOKMARK_SEND_PORT & 0xFF), 0};
    std::memcpy(r.six, six, sizeof six);
    // The stored centre starts with its digit count, while the field wants the octets that follow
    // its first byte. With 11 digits, (11 + 1) / 2 gives 6 octets of digits, centreBytes is 2 + 6
    // = 8, and the first byte becomes 7. Without digits the field stays zero.
    const std::uint8_t centreDigits = std::min<std::uint8_t>(s->centre[0], CODE_NUMBER_MAX_DIGITS);
    if (centreDigits) {
        const std::size_t centreBytes = 2 + (centreDigits + 1) / 2;
        std::memcpy(r.field12, s->centre, centreBytes);
        r.field12[0] = static_cast<std::uint8_t>(centreBytes - 1);
    }
    std::uint8_t destination[13] = {};
    const int destinationBytes = code_number_to_address(destination, Narrow(s->number).c_str());
    // Cut to what the record's address field holds, since the next line copies just this many
    // bytes into it.
    r.addressLen = static_cast<std::uint8_t>(std::min<int>(destinationBytes, WDP_ADDRESS_MAX));
    std::memcpy(r.address, destination, r.addressLen);
    void* server = CM_ComMgr_FindServer(WDP_RESOURCE);
    std::uint8_t* m = server ? wdp_unitdata_req_pack(WDP_UNITDATA_REQ, &r) : nullptr;
    if (!m) {
        SimTraceWrite("BookmarkSender: no WDP server, the bookmark is not sent\n");
        // The server found above is released on this path as well as after a successful request.
        if (server) ooc_send0(server, CL_RELEASE);
        FreeEncoded(s);
        // The UI shows the failure note; when that closes it answers with d 3, and state 4 goes on
        // to 7.
        ToUi(s, BOOKMARK_SEND_UI_PROGRESS, 3);
        return;
    }
    // The server takes the document over with the request.
    s->encoded = nullptr;
    s->encodedLength = 0;
    // The sender names itself as the requester; the WDP answers come back to it in MessageIn.
    ooc_send2(server, CL_SEND_REQUEST, ooc_ptr(s), ooc_ptr(m));
    ooc_send0(server, CL_RELEASE);
}

void StartText(BookmarkSender* s) {
    Bookmark* e = s->entry;
    // The entry moves to a local and is deleted on both ways out, before the editor is created, so
    // Finalise has nothing left to free.
    s->entry = nullptr;
    const std::uint32_t urlLength = e && e->url ? ucs2_strlen(e->url) : 0;
    // Only the URL decides whether the text is too long: a title that does not fit is left out by
    // BookmarkSender_Text. The sender then waits in state 10 for the note to close.
    if (urlLength > BOOKMARK_SEND_TEXT_MAX) {
        Bookmark_Delete(e);
        ToUi(s, BOOKMARK_SEND_UI_TOO_LONG);
        return;
    }
    const std::u16string text = BookmarkSender_Text(e ? e->title : nullptr, e ? e->url : nullptr);
    Bookmark_Delete(e);
    s->other = smsmoApplication_create(0, s);
    if (!s->other) {
        SimTraceWrite("BookmarkSender: no SMS editor\n");
        Finish(s, 7, BOOKMARK_SEND_RESULT_FAILED);
        return;
    }
    // text is local and its pointer is valid only until this function returns.
    ooc_send1(s->other, SMSMO_WRITE_TEXT, ooc_ptr(text.c_str()));
}

// Sets the state first and then acts, because the action may call back into the sender, through
// UiAnswer for instance, before it returns. For the same reason nothing here touches s after such
// an action.
void Enter(BookmarkSender* s, std::uint8_t state) {
    s->state = state;
    switch (state) {
        case 0: {
            BookmarkDocBuffer doc{};
            const int built = s->entry ? bookmark_doc_build(&doc, s->entry) : 0;
            // The entry is no longer needed once encoded, and is deleted whether or not the build
            // succeeded.
            Bookmark_Delete(s->entry);
            s->entry = nullptr;
            // A document the datagram cannot carry whole is not sent cut.
            if (built && doc.size > BOOKMARK_SEND_DATA_MAX) {
                SimTraceWrite("BookmarkSender: the bookmark document is longer than a datagram\n");
                os_block_dealloc(doc.data);
                return Enter(s, 7);
            }
            if (!built) return Enter(s, 7);
            s->encoded = doc.data;
            s->encodedLength = doc.size;
            ToUi(s, BOOKMARK_SEND_UI_NUMBER, ooc_ptr(s->number));
            return;
        }
        // Asks again with the number typed before; the encoded document is still held from state
        // 0, so nothing is built anew.
        case 2: ToUi(s, BOOKMARK_SEND_UI_NUMBER, ooc_ptr(s->number)); return;
        case 1: {
            s->other = scnumApplication_create(0, s);
            if (!s->other) return Enter(s, 7);
            // Static, because the other application gets its address and may look at it after this
            // function has returned.
            static const ScnumRequest kRequest = {SCNUM_MODE_STORED, 1};
            ooc_send1(s->other, SCNUM_START, ooc_ptr(&kRequest));
            return;
        }
        case 3: ToUi(s, BOOKMARK_SEND_UI_PROGRESS, 1); return;
        case 4: SendDatagram(s); return;
        // Reached when the UI answers the progress request with c 3; the failure is shown before
        // the sender ends.
        case 5: ToUi(s, BOOKMARK_SEND_UI_PROGRESS, 3); return;
        case 6: {
            OocWord result = BOOKMARK_SEND_RESULT_DONE;
            // A cancel outranks everything else: a datagram that was sent after the user cancelled
            // is still reported as cancelled. Otherwise a text sent by the editor is told apart
            // from a bookmark object.
            if (s->cancelled) result = BOOKMARK_SEND_RESULT_CANCELLED;
            else if (s->editorSent) result = BOOKMARK_SEND_RESULT_TEXT_SENT;
            s->editorSent = 0;
            return Finish(s, 6, result);
        }
        case 7:
            return Finish(s, 7, s->cancelled ? BOOKMARK_SEND_RESULT_CANCELLED : BOOKMARK_SEND_RESULT_FAILED);
        case 8: return Finish(s, 8, BOOKMARK_SEND_RESULT_CANCELLED);
        case 9:
            // Without a cancel the owner hears at once that the sending was stopped, but the
            // sender stays: MessageIn still takes the outcome of the datagram in state 9.
            if (s->cancelled) return Enter(s, 8);
            if (s->owner) ooc_send1(s->owner, BOOKMARK_SEND_DONE, BOOKMARK_SEND_RESULT_STOPPED);
            return;
        case 10: StartText(s); return;
        default: SENDER_UNEXPECTED(); return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&BookmarkSender_Class, o, id, a1, a2, a3);
    BookmarkSender* s = S(o);
    s->owner = ooc_as<void>(a2);
    s->ui = nullptr;
    s->entry = nullptr;
    s->mode = 0;
    s->state = 0;
    std::memset(s->number, 0, sizeof s->number);
    s->encoded = nullptr;
    s->encodedLength = 0;
    std::memset(s->centre, 0, sizeof s->centre);
    s->other = nullptr;
    s->cancelled = s->editorSent = s->finishing = 0;
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarkSender* s = S(o);
    // The UI goes first, while the data it was given is still there.
    DeleteUi(s);
    Bookmark_Delete(s->entry);
    s->entry = nullptr;
    FreeEncoded(s);
    if (g_instance == s) g_instance = nullptr;
    return ooc_send_super(&BookmarkSender_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    BookmarkSender* s = S(o);
    if (s->ui || s->entry || s->encoded) {
        // One bookmark at a time: the second is dropped.
        SENDER_UNEXPECTED();
        Bookmark_Delete(ooc_as<Bookmark>(a1));
        return 0;
    }
    // The entry belongs to the sender from here on, also when the UI cannot be created.
    s->entry = ooc_as<Bookmark>(a1);
    s->mode = static_cast<std::uint8_t>(a2);
    s->ui = BookmarkSendUI_Create(s);
    if (!s->ui) {
        Bookmark_Delete(s->entry);
        s->entry = nullptr;
        // The failure is reported by message, so the owner gets it after this call has returned
        // and not from within it.
        Enter(s, 7);
        return 0;
    }
    Enter(s, s->mode == BOOKMARK_SEND_MODE_TEXT ? 10 : 0);
    return 0;
}

// Chooses the next state from the current one and the three values: a is 2 for the number editor
// and 3 for progress and notes, c is the kind of answer and d its detail. A break leads to the
// assertion at the end, a return means the answer was dealt with.
OocWord UiAnswer(void* o, std::uint16_t, OocWord a, OocWord c, OocWord d) {
    BookmarkSender* s = S(o);
    switch (s->state) {
        case 0:
        case 2:
            if (a != 2) break;
            switch (c) {
                case 0: {
                    std::memset(s->number, 0, sizeof s->number);
                    // The text lies in the UI's buffer and is copied, at most 21 characters into
                    // 22 zeroed ones, because the UI may ask again or be deleted later.
                    if (const auto* n = ooc_as<const ucs2_char>(d)) ucs2_strncpy(s->number, n, BOOKMARK_SEND_NUMBER_MAX);
                    return Enter(s, 1), 0;
                }
                case 1: s->editorSent = 1; return Enter(s, 6), 0;
                case 2: return Enter(s, 8), 0;
                case 3: return Enter(s, 7), 0;
                default: break;
            }
            break;
        case 3:
            // Only the answer to progress type 1 counts here; with c 0 the panel is up and the
            // datagram can go.
            if (a != 3 || d != 1) break;
            if (c == 0) return Enter(s, 4), 0;
            if (c == 2) return Enter(s, 8), 0;
            if (c == 3) return Enter(s, 5), 0;
            break;
        case 4:
        case 9:
            if (a != 3) break;
            if (c == 2) {
                if (d == 1) return Enter(s, 9), 0;
                // The datagram cannot be called back, so the cancel is only noted. Traced: (3, 2,
                // 4) sets the flag, the sent indication brings the note, its closing answers (3,
                // 1, 2), and state 6 reports CANCELLED instead of DONE.
                if (d == 4) return s->cancelled = 1, 0;
                if (d == 5) {
                    s->cancelled = 1;
                    return Enter(s, 9), 0;
                }
                return Enter(s, 8), 0;
            }
            if (c == 3) return Enter(s, 7), 0;
            // For the remaining values of c, the type shown in the note decides: 2 was sent, 3
            // failed. Other types are passed over and the sender keeps waiting.
            if (d == 2) return Enter(s, 6), 0;
            if (d == 3) return Enter(s, 7), 0;
            return 0;
        case 5:
            if (a == 3 && (c == 2 || c == 3)) return Enter(s, 7), 0;
            break;
        // In text mode the answer comes from the too-long note, with c 2, so the sender ends as
        // cancelled.
        case 10: return Enter(s, c == 0 ? 6 : 8), 0;
        case 6:
        case 7:
        case 8: return 0;  // finishing
        default: break;
    }
    SENDER_UNEXPECTED();
    return 0;
}

OocWord CentreNumber(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    BookmarkSender* s = S(o);
    s->other = nullptr;  // it is gone after its answer
    // The number is handed over: it is freed here once read.
    struct Owned {
        void* p;
        ~Owned() {
            if (p) os_block_dealloc(p);
        }
    } number{id == SCNUM_NUMBER ? ooc_as<void>(a1) : nullptr};
    // The number is freed on this way out too, through the destructor of Owned.
    if (s->state != 1) {
        SENDER_UNEXPECTED();
        return 0;
    }
    switch (id) {
        case SCNUM_NUMBER:
            // Cleared first, so no digits of an earlier, longer number remain behind the new one.
            std::memset(s->centre, 0, sizeof s->centre);
            code_number_to_address(s->centre, Narrow(ooc_as<const ucs2_char>(a1)).c_str());
            Enter(s, 3);
            break;
        // Going back reopens the recipient's number, not the bookmark list.
        case SCNUM_BACK: Enter(s, 2); break;
        default:
            // Stopped before anything went: no datagram is on its way, so no
            // answer of the send UI will end the sender. It ends now with its
            // report; kept, it held the send UI and refused every later
            // bookmark.
            Finish(s, 9, BOOKMARK_SEND_RESULT_STOPPED);
            break;
    }
    return 0;
}

// The editor's result: sent (0x8889 with code 2), left with the End key
// (0x8888, cancelled), or closed otherwise (Back, saved, discarded).
OocWord EditorEnded(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    BookmarkSender* s = S(o);
    s->other = nullptr;
    const auto* result = id == SMSMO_RESULT ? ooc_as<const SmsEditorResult>(a1) : nullptr;
    // The flag has to be set before state 6 is entered, as that state reads it to report
    // TEXT_SENT.
    if (result && result->code == SMSMO_CODE_SENT) {
        s->editorSent = 1;
        Enter(s, 6);
    } else if (id == SMSMO_EXIT) {
        Enter(s, 8);
    } else {
        // With editorSent still 0, state 6 reports DONE: the editor was closed without a message
        // sent and without a cancel.
        Enter(s, 6);
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarkSender* s = S(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (key == kFinishKey && ooc_as<void>(a1) == o) {
        // A payload too short to hold the result counts as a failure.
        const OocWord result = kmf_payload_available(p) >= 3 ? p[2] : BOOKMARK_SEND_RESULT_FAILED;
        CM_KMFMes_Free(p);
        // Read before the delete, after which s must not be touched.
        void* owner = s->owner;
        DeleteUi(s);
        // The sender is gone before its owner hears of it: the owner may
        // send the next bookmark at once.
        ooc_send0(s, OOC_DELETE);
        if (owner) ooc_send1(owner, BOOKMARK_SEND_DONE, result);
        return 0;
    }
    if (key == kFinishKey) {
        CM_KMFMes_Free(p);
        return 0;
    }
    // These cases only look at the key and inform the UI. The payload is not freed, because the
    // message goes on to the base class below.
    switch (key) {
        case WDP_RESOURCE << 8 | WDP_UNITDATA_FAIL_RESP:
            if (s->state == 4) ToUi(s, BOOKMARK_SEND_UI_PROGRESS, 3);
            break;
        case WDP_RESOURCE << 8 | WDP_UNITDATA_SENT_IND:
            // State 9 counts as well, since a datagram already handed over can still be sent after
            // the stop; the sender's state moves only when the UI's note has closed.
            if (s->state == 4 || s->state == 9) ToUi(s, BOOKMARK_SEND_UI_PROGRESS, 2);
            break;
        case WDP_RESOURCE << 8 | WDP_UNITDATA_ERROR_IND:
            if (s->state == 4 || s->state == 9) ToUi(s, BOOKMARK_SEND_UI_PROGRESS, 3);
            break;
        default: break;
    }
    return ooc_send_super(&BookmarkSender_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {CL_MESSAGE_IN, MessageIn},
    {BOOKMARK_SEND_START, Start},
    {BOOKMARK_SEND_UI_ANSWER, UiAnswer},
    {SCNUM_NUMBER, CentreNumber},
    {SCNUM_BACK, CentreNumber},
    {SCNUM_CANCEL, CentreNumber},
    {SMSMO_BACK, EditorEnded},
    {SMSMO_EXIT, EditorEnded},
    {SMSMO_RESULT, EditorEnded},
    {0, nullptr},
};

const std::uint16_t kIndications[] = {0xFFFF, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

// The 11 counts the handlers in kEvents without the closing null entry.
const OocClass BookmarkSender_Class = {&BookmarkSender_Class, &PanelApp_Class, kEvents, 11, sizeof(BookmarkSender),
                                       "BookmarkSender"};

BookmarkSender* BookmarkSender_Create(void* owner) {
    // One sender at a time: a new one is possible after Finalise has cleared the pointer, which
    // happens before the owner gets its result.
    if (g_instance) return nullptr;
    void* memory = os_block_alloc(sizeof(BookmarkSender));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(BookmarkSender));
    static_cast<BookmarkSender*>(memory)->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // The owner passed here reaches Construct as its a2.
    auto* s = static_cast<BookmarkSender*>(ooc_new(&BookmarkSender_Class, memory, ooc_ptr(owner), 0));
    if (!s) return nullptr;
    CM_ComMgr_Register(s, BOOKMARK_SENDER_OBJECT, 0);
    CM_ComMgr_SetSubscriptions(s, kSubscriptions);
    CM_ComMgr_SetReady(s);
    g_instance = s;
    return s;
}

BookmarkSender* BookmarkSender_Instance() { return g_instance; }

std::u16string BookmarkSender_Text(const ucs2_char* title, const ucs2_char* url) {
    const std::u16string t = Str(title), u = Str(url);
    // The 1 is the space between them. A title of 20 and a URL of 139 characters make 160 and go
    // together; with a URL of 140 it would be 161, so the URL goes alone. The URL is not cut here;
    // StartText has refused longer ones before.
    if (!t.empty() && t.size() + 1 + u.size() <= BOOKMARK_SEND_TEXT_MAX) return t + u" " + u;
    return u;
}
