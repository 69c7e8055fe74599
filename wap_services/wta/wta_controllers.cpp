/*
 * Carries the steps of WTA requests to the UI client, the phonebook and call servers, the dialler
 * and the save application, and returns each result as an event to the context that asked. The UI
 * controller packs requests for its registered client and accepts replies whose context it knows.
 * The telephony controller feeds requests, messages and events into three state machines, for
 * calls, tones and saving; their contexts are file-wide and are reset when a telephony controller
 * is created or finalised. Results raised while a telephony request call is still running are
 * queued and delivered from a zero timer.
 */
#include "wta_controllers.h"

#include <cstring>
#include <initializer_list>

#include "dial_gsm.h"
#include "msave_wrapper.h"
#include "pb_entry.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "text.h"

namespace {

// ---- Messages the controllers read ----
constexpr std::uint16_t kKeyPhonebookRead = 0x0308;
constexpr std::uint16_t kKeyCallList = 0x0121;
constexpr std::uint16_t kKeyCallConnected = 0x0103;
constexpr std::uint16_t kKeyCallEnded = 0x0104;
constexpr std::uint16_t kKeyCallReleased = 0x0109;
constexpr std::uint16_t kKeyDtmfAnswer = 0x0151;
constexpr std::uint16_t kKeyCallSetUp = 0x0153;
constexpr std::uint16_t kKeyCallReleasing = 0x0154;
constexpr std::uint16_t kKeyDtmfSending = 0x0159;

// The resource numbers match the high byte of the keys above: 0x0308 goes with resource 0x03,
// 0x0121 with 0x01.
constexpr std::uint8_t kPhonebookResource = 0x03;
constexpr std::uint8_t kCallResource = 0x01;
constexpr std::uint8_t kPhonebookNumberBlock = 11;
constexpr std::uint8_t kPhonebookNameElement = 7;
constexpr std::uint32_t kNumberTextAt = 10;  // in the number sub-block; its size in bytes at 9
constexpr std::uint32_t kNameTextAt = 6;     // in a name element
constexpr std::uint32_t kCallRecordSize = 212;
constexpr std::uint32_t kCallRecordsAt = 4;
constexpr std::uint8_t kReleaseCurrentCall = 0x7C;
// Goes out as the cause in the release request and also stands in for the cause when the call
// server reports a call released.
constexpr std::uint8_t kCauseReleasedByUs = 133;
constexpr std::uint8_t kCauseNoCall = 105;
// Falls to the default of wta_tel_cause_to_result, so a message cut short counts as a failed call.
constexpr std::uint8_t kCauseUnknown = 0xFF;  // a cause the message did not hold
constexpr std::uint8_t kCallTypePage = 5;
// The send-tones request: the fixed part's length handed to the packer and
// the pause selector (pauses of one second).
constexpr std::uint32_t kDtmfSendValue = 12;
constexpr std::uint8_t kDtmfPauseSelector = 1;
constexpr std::uint32_t kTonesMax = 255;  // the count is one byte

void Trace(const char* text) { wtai_trace(text); }

// A null payload counts as empty, so the length tests in the handlers fail before a byte is read.
std::uint32_t Length(const std::uint8_t* payload) { return payload ? kmf_payload_available(payload) : 0; }

ucs2_char* Dup(const ucs2_char* s) { return wta_ucs2_dup(s); }

// ---- Posting ----

// Queues a completion and starts the owner's timer; the expiry delivers it.
template <class Owner>
void Post(Owner* owner, void* context, std::uint16_t event, std::uint32_t type, OocWord value) {
    if (!context) return;
    // Created by the first post and kept for later ones; DropPosted deletes it.
    if (!owner->timer) owner->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, owner);
    // With a full queue or no timer the completion is given up. A looked-up name would have become
    // the requester's, so it is freed here instead.
    if (owner->postedCount >= WTA_POSTED_MAX || !owner->timer) {
        Trace("completion lost: no post");
        if (event == WTA_EV_TEL_DONE && type == WTA_TEL_LOOKUP_NAME && value) os_block_dealloc(ooc_as<void>(value));
        return;
    }
    owner->posted[owner->postedCount++] = WtaPosted{context, event, type, value};
    // The delay is zero, so delivery comes with the timer event, after the call that posted has
    // returned.
    CM_Timer_Start(owner->timer, 0);
}

// Delivers the queued completions in order (a delivery may queue more).
template <class Owner>
void DeliverPosted(Owner* owner) {
    // The count is read again on each round, so completions queued by a receiver go out in the
    // same loop, after the older ones.
    while (owner->postedCount) {
        const WtaPosted p = owner->posted[0];
        // The entry is copied and taken out before it is sent, because the receiver may make a new
        // request and post into this same array.
        std::memmove(owner->posted, owner->posted + 1, (owner->postedCount - 1) * sizeof(WtaPosted));
        --owner->postedCount;
        ooc_send2(p.context, p.event, p.type, p.value);
    }
}

template <class Owner>
void DropPosted(Owner* owner) {
    for (unsigned i = 0; i < owner->postedCount; ++i) {
        const WtaPosted& p = owner->posted[i];
        // A looked-up name belongs to the requester that will never get it.
        if (p.event == WTA_EV_TEL_DONE && p.type == WTA_TEL_LOOKUP_NAME && p.value)
            os_block_dealloc(ooc_as<void>(p.value));
    }
    // Count and timer both go back to zero, so a later Post would start afresh with a new timer.
    owner->postedCount = 0;
    if (owner->timer) CM_Timer_Delete(owner->timer);
    owner->timer = 0;
}

// ======================= UI controller =======================

bool KnownContext(const WTA_Ui_Controller* ui, const void* context) {
    // Null is refused first; otherwise it would match the unused slots of the list, which are
    // null. The dispatcher is known without taking up a slot.
    if (!context) return false;
    if (context == ui->dispatcher) return true;
    for (void* c : ui->contexts)
        if (c == context) return true;
    return false;
}

// The newest context goes to the front and the oldest drops off the end. A reply for a dropped
// context is then discarded by UiResponse. A context already listed keeps its place.
void RememberContext(WTA_Ui_Controller* ui, void* context) {
    if (!context || KnownContext(ui, context)) return;
    std::memmove(ui->contexts + 1, ui->contexts, (WTA_UI_CONTEXTS_MAX - 1) * sizeof(void*));
    ui->contexts[0] = context;
}

// The strings of a request of `type`: the count the type carries.
unsigned StringsOf(std::uint32_t type) {
    switch (type) {
    // Three is the most a type may carry: BuildUiRequest keeps the copies in an array of that
    // size.
    case WTA_UI_CONFIRM: return 3;
    case WTA_UI_PANEL_OPEN: return 2;
    case WTA_UI_NOTE: return 1;
    default: return 0;
    }
}

// These types have a number between the head and the strings, which moves the start of the string
// list in BuildUiRequest.
bool HasValue(std::uint32_t type) {
    return type == WTA_UI_PANEL_OPEN || type == WTA_UI_NOTE || type == WTA_UI_BROWSER_CLOSE;
}

// The request as it goes to the client; null without memory.
std::uint8_t* BuildUiRequest(void* context, std::uint32_t type, const WtaUiData* data) {
    const unsigned n = StringsOf(type);
    static const ucs2_char kEmpty[] = {0};
    // Language texts share one buffer: copy each before reading the next.
    ucs2_char* strings[3] = {nullptr, nullptr, nullptr};
    // A failed copy does not end the loop; the flag skips the building, and the clean-up at the
    // end frees whatever was copied.
    bool ok = true;
    for (unsigned i = 0; i < n; ++i) {
        // Missing data, too few strings or an unknown text give an empty string, so the message
        // still holds the number of strings its type calls for.
        const ucs2_char* s = data && i < data->count ? data->strings[i] : nullptr;
        const ucs2_char* text = s ? text_get(s, text_current_language) : nullptr;
        strings[i] = Dup(text ? text : kEmpty);
        if (!strings[i]) ok = false;
    }
    std::uint8_t* m = nullptr;
    if (ok) {
        // Three layouts: a confirm has its list at its own offset, a type with a value has the
        // list after the value, and the rest is the head alone. A note has one string and a value,
        // so it takes the second.
        const std::size_t at = n == 3 ? WTA_UI_REQ_CONFIRM_LIST_OFFSET
                                      : HasValue(type) ? WTA_UI_REQ_VALUE_LIST_OFFSET : WTA_UI_REQ_HEAD_SIZE;
        const std::size_t list = n ? ucs2_list_packed_size(strings, n) : 0;
        m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(at + list));
        if (m) {
            // Clears the bytes between head, value and list that no later step writes.
            std::memset(m, 0, at + list);
            WTA_UI_REQ head{};
            head.transaction = 0;
            head.id = WTA_MSG_UI_REQ;
            // The requester's address travels to the client and comes back in the reply, where it
            // is checked against the known contexts before use.
            head.context = ooc_ptr(context);
            head.type = type;
            std::memcpy(m, &head, WTA_UI_REQ_HEAD_SIZE);
            if (HasValue(type)) {
                const std::uint32_t value = data ? data->value : 0;
                std::memcpy(m + WTA_UI_REQ_VALUE_OFFSET, &value, sizeof value);
            }
            if (n) ucs2_list_pack(m + at, strings, n);
        }
    }
    // The copies are packed into the message by now, or the building failed; either way they are
    // done with.
    for (ucs2_char* s : strings)
        if (s) os_block_dealloc(s);
    return m;
}

// Takes over the payload: each path frees it and returns 1, so the caller must not touch it
// afterwards.
int UiResponse(WTA_Ui_Controller* ui, std::uint8_t* payload) {
    if (Length(payload) < sizeof(WTA_UI_RESP)) {
        Trace("short UI answer dropped");
        CM_KMFMes_Free(payload);
        return 1;
    }
    WTA_UI_RESP r;
    // Copied out before the payload is freed, as the fields are needed after that.
    std::memcpy(&r, payload, sizeof r);
    CM_KMFMes_Free(payload);
    void* context = ooc_as<void>(r.context);
    // The context is a pointer taken from a message. Sending an event to one that was not
    // remembered could reach an object that no longer exists.
    if (!KnownContext(ui, context)) {
        Trace("UI answer of no request");
        return 1;
    }
    ooc_send2(context, WTA_EV_UI_DONE, r.type, r.result);
    return 1;
}

OocWord UiConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WTA_Ui_Controller_Class, o, id, a1, a2, a3);
    auto* ui = static_cast<WTA_Ui_Controller*>(o);
    ui->client = nullptr;
    ui->dispatcher = ooc_as<void>(a2);
    ui->server = ooc_as<void>(a3);
    std::memset(ui->contexts, 0, sizeof ui->contexts);
    // No timer yet; the first Post creates it.
    ui->timer = 0;
    ui->postedCount = 0;
    return ooc_ptr(o);
}

OocWord UiFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Comes before the base class finalises, so the timer is gone while the object it would call
    // still exists.
    DropPosted(static_cast<WTA_Ui_Controller*>(o));
    return ooc_send_super(&WTA_Ui_Controller_Class, o, id, a1, a2, a3);
}

OocWord UiMessage(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return static_cast<OocWord>(wta_ui_controller_message(static_cast<WTA_Ui_Controller*>(o), ooc_as<void>(a1),
                                                          ooc_as<std::uint8_t>(a2), static_cast<std::uint16_t>(a3)));
}

OocWord UiTimer(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DeliverPosted(static_cast<WTA_Ui_Controller*>(o));
    return 0;
}

const OocEvent kUiEvents[] = {
    {OOC_CONSTRUCT, UiConstruct}, {OOC_FINALIZE, UiFinalize}, {CL_SEND_REQUEST, UiMessage},
    {CM_TIMER_EXPIRY, UiTimer},   {OOC_DEFAULT, wta_null_handler}, {0, nullptr},
};

// ======================= Telephony controller =======================

struct CallContext {
    // Name and number are borrowed, and the dial record below passes the same pointers on, so the
    // requester has to keep the strings alive.
    const ucs2_char* name;    // the caller's
    const ucs2_char* number;  // the caller's
    // Decides which completion CallIdle reports on entry; a value past WTA_TEL_TYPE_LAST means
    // nothing to report.
    std::uint32_t type;       // the request being served
    std::uint32_t callResult;
    ucs2_char* foundName;     // an allocated copy for the requester
    std::uint32_t status;
    // Kept here and not on the stack, as the dialler is handed its address.
    dial_request dial;
    bool dialling;            // inside the dial request
    bool refused;             // a refusal came during it
};

struct ToneContext {
    ucs2_char* tones;  // the caller's
    std::uint32_t serial;  // of the request served
};

struct SaveContext {
    // Copies owned by this context until SaveSaving passes them to the save application.
    ucs2_char* name;
    ucs2_char* number;
    std::uint8_t urlMode;
    std::uint32_t serial;
    bool saving;       // inside the save request
    bool answered;     // the answer came during it
    // Outcome and result hold an answer that came inside the save request until the entry step
    // picks it up.
    OocWord outcome;
    MemSaveAnswer* result;
};

// One set for the whole program, not one per controller object.
CallContext g_call_ctx;
ToneContext g_tone_ctx;
SaveContext g_save_ctx;

WTA_Telephony_Controller* Tel(void* owner) { return static_cast<WTA_Telephony_Controller*>(owner); }

// The flag makes wta_tel_controller_message report the message as handled. The payload is freed
// here, so callers must read what they need first.
void Consume(void* owner, std::uint8_t* payload) {
    Tel(owner)->consumed = 1;
    CM_KMFMes_Free(payload);
}

// Whether what a state is given is the answer `want` it waits for; any
// other message is consumed.
bool IsAnswer(void* owner, std::uint32_t kind, OocWord payload, OocWord key, std::uint16_t want) {
    // On true the payload is still there and the caller must consume it; a message with another
    // key has already been freed on false.
    if (kind != WTA_SM_MESSAGE) return false;
    if (key == want) return true;
    Consume(owner, ooc_as<std::uint8_t>(payload));
    return false;
}

// Sends a request to a server resource from the WTA server; false when it
// could not go.
bool SendTo(WTA_Telephony_Controller* tel, std::uint8_t resource, std::uint8_t* m) {
    // Takes over the message, and accepts null so that a builder's result can be passed in
    // unchecked.
    if (!m) return false;
    if (!tel->server) {
        CM_KMFMes_Free(m);
        return false;
    }
    return CM_ComMgr_SendToResource(resource, tel->server, m) == 0;
}

bool SendShort(WTA_Telephony_Controller* tel, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return false;
    std::uint32_t i = 0;
    for (std::uint8_t b : bytes) m[i++] = b;
    return SendTo(tel, resource, m);
}

// Tells the UI client that the attempt is over. Without a client, a server or memory nothing is
// sent and the result to the requester is not affected.
void AttemptEnded(WTA_Telephony_Controller* tel) {
    if (!tel->client || !tel->server) return;
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (!m) return;
    m[0] = 0;
    m[1] = WTA_MSG_CALL_ATTEMPT_END_IND;
    ConnLayer_SendWithResource(tel->client, tel->server, WTA_SERVER_RESOURCE, m);
}

// A machine back at its idle state gives up the controller's context, unless
// the requester has asked for something else meanwhile (a later request
// than the one of `serial`).
void GiveUp(WTA_Telephony_Controller* tel, std::uint32_t serial) {
    // Example: a tone request has serial 4 and a save request then takes serial 5. When the tone
    // machine goes idle, 5 differs from 4 and the save keeps its context.
    if (tel->serial == serial) tel->context = nullptr;
}

// ---- Call machine ----

std::uint32_t CallIdle(void* owner, void* c, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    // Entry reports the result that the other states left in the context, so they need only store
    // it and return 0. A request stores its arguments and picks the state to go to.
    auto* ctx = static_cast<CallContext*>(c);
    WTA_Telephony_Controller* tel = Tel(owner);
    if (kind == WTA_SM_ENTRY) {
        switch (ctx->type) {
        case WTA_TEL_MAKE_CALL: wta_tel_done(tel, WTA_TEL_MAKE_CALL, ctx->callResult); break;
        case WTA_TEL_LOOKUP_NAME: {
            // The field is cleared before the name is handed over, so MachinesReset cannot free a
            // string that now belongs to the requester.
            ucs2_char* name = ctx->foundName;
            ctx->foundName = nullptr;
            wta_tel_done(tel, WTA_TEL_LOOKUP_NAME, ooc_ptr(name));
            break;
        }
        case WTA_TEL_CALL_STATUS: wta_tel_done(tel, WTA_TEL_CALL_STATUS, ctx->status); break;
        case WTA_TEL_RELEASE_CALL: wta_tel_done(tel, WTA_TEL_RELEASE_CALL, 0); break;
        default: break;
        }
        return WTA_SM_STAY;
    }
    if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
    const auto* block = ooc_as<const WTA_CALL_BLOCK>(b);
    ctx->type = static_cast<std::uint32_t>(a);
    switch (ctx->type) {
    case WTA_TEL_MAKE_CALL:
        ctx->name = block ? block->name : nullptr;
        ctx->number = block ? block->number : nullptr;
        // Stands until a refusal or a call message replaces it.
        ctx->callResult = WTA_TEL_CALL_FAILED;
        // The machine stays in idle here, so no entry step would report; the refusal is sent
        // directly and the type is set to "nothing to report".
        if (!ctx->number) {
            Trace("call without number");
            wta_tel_done(tel, WTA_TEL_MAKE_CALL, WTA_TEL_CALL_REFUSED);
            ctx->type = WTA_TEL_TYPE_LAST + 1;  // nothing more to report
            return WTA_SM_STAY;
        }
        return 4;
    case WTA_TEL_LOOKUP_NAME:
        ctx->name = nullptr;
        ctx->number = block ? block->number : nullptr;
        ctx->foundName = nullptr;
        return 1;
    case WTA_TEL_CALL_STATUS: ctx->status = WTA_TEL_STATUS_NO_CALL; return 2;
    case WTA_TEL_RELEASE_CALL: return 3;
    default: return WTA_SM_STAY;
    }
}

// The lookup of the name of a number.
std::uint8_t* NameRequest(const ucs2_char* number) {
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_REQ);
    if (!msg) return nullptr;
    msg->header[0] = 0;
    msg->header[2] = 1;
    msg->header[3] = 3;
    msg->header[5] = 2;
    msg->header[6] = 255;
    msg->header[7] = 254;
    msg->header[12] = 0xFF;
    msg->header[13] = 0xFF;
    std::uint8_t* payload = nullptr;
    if (kmf_sb_node* sb = kmf_sb_new(kPhonebookNumberBlock)) {
        // The number of characters that fit with one kept for the terminator: a block of 52 bytes
        // would give (52 - 10) / 2 - 1 = 20. Longer numbers are cut to it.
        const std::uint32_t room = (kmf_sb_table_size(kPhonebookNumberBlock) - kNumberTextAt) / 2 - 1;
        std::uint32_t n = number ? ucs2_strlen(number) : 0;
        if (n > room) n = room;
        if (n) std::memcpy(kmf_sb_bytes(sb) + kNumberTextAt, number, n * sizeof(ucs2_char));
        // The size counts the terminator too: 7 digits give 2 * 7 + 2 = 16.
        kmf_sb_bytes(sb)[kNumberTextAt - 1] = static_cast<std::uint8_t>(2 * n + 2);
        kmf_sb_append(msg, sb);
        if (!kmf_msg_build(msg, &payload)) payload = nullptr;
    }
    kmf_msg_node_free(msg);
    return payload;
}

// The name of the one entry of a phonebook answer; null for none or several.
ucs2_char* NameOf(const std::uint8_t* payload) {
    kmf_msg_node* tree = nullptr;
    ucs2_char* name = nullptr;
    if (kmf_msg_parse(payload, &tree)) {
        kmf_sb_node* first = kmf_sb_find_first(tree->first, KMF_SB_SEQUENCE);
        // A second entry makes the match ambiguous, so the name is taken only when there is
        // exactly one.
        if (first && !kmf_sb_find_next(first, KMF_SB_SEQUENCE)) {
            if (kmf_sb_node* e = kmf_sb_seq_find(first, kPhonebookNameElement)) {
                const std::uint32_t capacity = kmf_sb_table_size(kPhonebookNameElement);
                const std::uint8_t* b = kmf_sb_bytes(e);
                // Counts characters up to a zero pair of bytes or the end of the field, so a name
                // that fills the field needs no terminator.
                std::uint32_t n = 0;
                const std::uint32_t max = capacity > kNameTextAt ? (capacity - kNameTextAt) / 2 : 0;
                while (n < max && (b[kNameTextAt + 2 * n] | b[kNameTextAt + 2 * n + 1])) ++n;
                // An empty name still yields an allocated empty string; null means no usable
                // entry, an unreadable answer or no memory.
                name = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
                if (name) {
                    std::memcpy(name, b + kNameTextAt, n * sizeof(ucs2_char));
                    name[n] = 0;
                }
            }
        }
    } else {
        Trace("phonebook answer unreadable");
    }
    kmf_msg_node_free(tree);
    return name;
}

std::uint32_t CallLookup(void* owner, void* c, std::uint32_t kind, OocWord, OocWord b, OocWord key) {
    auto* ctx = static_cast<CallContext*>(c);
    if (kind == WTA_SM_ENTRY) {
        // Back to idle with foundName still null from the request, so the requester gets its
        // completion without a name.
        if (!SendTo(Tel(owner), kPhonebookResource, NameRequest(ctx->number))) {
            Trace("no phonebook: no name");
            return 0;
        }
        return WTA_SM_STAY;
    }
    if (!IsAnswer(owner, kind, b, key, kKeyPhonebookRead)) return WTA_SM_STAY;
    auto* payload = ooc_as<std::uint8_t>(b);
    // Must come before Consume, which frees the payload the name is read from.
    ctx->foundName = NameOf(payload);
    Consume(owner, payload);
    return 0;
}

std::uint32_t CallList(void* owner, void* c, std::uint32_t kind, OocWord, OocWord b, OocWord key) {
    auto* ctx = static_cast<CallContext*>(c);
    if (kind == WTA_SM_ENTRY) {
        if (!SendShort(Tel(owner), kCallResource, {0, 0x20})) {
            Trace("no call server: no call");
            ctx->status = WTA_TEL_STATUS_NO_CALL;
            return 0;
        }
        return WTA_SM_STAY;
    }
    if (!IsAnswer(owner, kind, b, key, kKeyCallList)) return WTA_SM_STAY;
    auto* p = ooc_as<std::uint8_t>(b);
    const std::uint32_t length = Length(p);
    // A message too short to hold the count is treated as an empty list.
    const std::uint32_t count = length > 2 ? p[2] : 0;
    ctx->status = WTA_TEL_STATUS_NO_CALL;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Record 0 starts at byte 4 and record 1 at 216, so two records need 428 bytes; a record
        // that runs past the payload ends the search.
        const std::uint32_t at = kCallRecordsAt + i * kCallRecordSize;
        if (at + kCallRecordSize > length) {
            Trace("call list cut short");
            break;
        }
        // Records with another value here are skipped; the first that matches decides the status
        // and the rest are not read.
        if (p[at + 4] != 5) continue;
        const std::uint8_t state = p[at + 7];
        ctx->status = state == 1 ? WTA_TEL_STATUS_SETUP : state == 5 ? WTA_TEL_STATUS_ACTIVE : WTA_TEL_STATUS_OTHER;
        break;
    }
    Consume(owner, p);
    return 0;
}

std::uint32_t CallRelease(void* owner, void*, std::uint32_t kind, OocWord, OocWord b, OocWord key) {
    if (kind == WTA_SM_ENTRY) {
        // When the request cannot go, the machine returns to idle, which reports 0 just as after a
        // completed release.
        if (!SendShort(Tel(owner), kCallResource, {0, 0x08, kReleaseCurrentCall, kCauseReleasedByUs})) {
            Trace("no call server to release");
            return 0;
        }
        return WTA_SM_STAY;
    }
    // Each message that comes in during the wait is consumed, but only the release key ends the
    // wait.
    if (kind != WTA_SM_MESSAGE) return WTA_SM_STAY;
    Consume(owner, ooc_as<std::uint8_t>(b));
    return key == kKeyCallReleased ? 0 : WTA_SM_STAY;
}

std::uint32_t CallDial(void* owner, void* c, std::uint32_t kind, OocWord a, OocWord b, OocWord key) {
    auto* ctx = static_cast<CallContext*>(c);
    WTA_Telephony_Controller* tel = Tel(owner);
    if (kind == WTA_SM_ENTRY) {
        ctx->dial = dial_request{ctx->name, ctx->number, kCallTypePage, 0, tel};
        ctx->refused = false;
        // The dialler may refuse before this send returns. The refusal then runs this same
        // function again, and the flag tells that inner run not to change state beneath the entry
        // step.
        ctx->dialling = true;
        // The name was looked up already: the dialler asks the phonebook
        // for none.
        if (void* dialler = dial_gsm_common_find())
            ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&ctx->dial), 0, 0);
        else
            ctx->refused = true;
        ctx->dialling = false;
        // No refusal so far: the state waits for the set-up message or a later refusal.
        if (!ctx->refused) return WTA_SM_STAY;
        ctx->callResult = WTA_TEL_CALL_REFUSED;
        AttemptEnded(tel);
        return 0;
    }
    if (kind == WTA_SM_EVENT && a == WTA_DIAL_REFUSED) {
        // Only noted here; the entry step, still running further up the stack, sets the result and
        // leaves the state.
        if (ctx->dialling) {
            ctx->refused = true;
            return WTA_SM_STAY;
        }
        ctx->callResult = WTA_TEL_CALL_REFUSED;
        AttemptEnded(tel);
        return 0;
    }
    if (kind != WTA_SM_MESSAGE) return WTA_SM_STAY;
    Consume(owner, ooc_as<std::uint8_t>(b));
    if (key != kKeyCallSetUp) return WTA_SM_STAY;
    // A call yields two completions: this one when it is set up, and a second from CallIdle with
    // the way it ended.
    wta_tel_done(tel, WTA_TEL_MAKE_CALL, WTA_TEL_CALL_SETUP);
    return 5;
}

std::uint32_t CallInProgress(void* owner, void* c, std::uint32_t kind, OocWord, OocWord b, OocWord key) {
    auto* ctx = static_cast<CallContext*>(c);
    if (kind != WTA_SM_MESSAGE) return WTA_SM_STAY;
    auto* p = ooc_as<std::uint8_t>(b);
    const std::uint32_t length = Length(p);
    // Assumed until the default case finds a key that does not settle the call.
    bool ended = true;
    switch (key) {
    case kKeyCallConnected: ctx->callResult = WTA_TEL_CALL_CONNECTED; break;
    // The cause is at byte 4 in this message and at byte 3 in the releasing one. A cause of 17,
    // for example, is reported as busy.
    case kKeyCallEnded: ctx->callResult = wta_tel_cause_to_result(length > 4 ? p[4] : kCauseUnknown); break;
    case kKeyCallReleased: ctx->callResult = wta_tel_cause_to_result(kCauseReleasedByUs); break;
    case kKeyCallReleasing: ctx->callResult = wta_tel_cause_to_result(length > 3 ? p[3] : kCauseUnknown); break;
    default: ended = false; break;
    }
    // After the switch, because the causes are read from the payload.
    Consume(owner, p);
    if (!ended) return WTA_SM_STAY;
    // A connected call ends the attempt as well, so the client is told in each of these cases.
    AttemptEnded(Tel(owner));
    return 0;
}

// The numbers are those the handlers return as next state; keep both in step. The null handler
// ends the table.
const WtaStateEntry kCallStates[] = {
    {0, CallIdle}, {1, CallLookup}, {2, CallList}, {3, CallRelease}, {4, CallDial}, {5, CallInProgress}, {0, nullptr},
};

// ---- Tone machine ----

std::uint32_t ToneIdle(void* owner, void* c, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* ctx = static_cast<ToneContext*>(c);
    WTA_Telephony_Controller* tel = Tel(owner);
    if (kind == WTA_SM_ENTRY) {
        // On return from another state the completion was already sent or posted, so the context
        // can go unless a newer request has taken it over.
        GiveUp(tel, ctx->serial);
        return WTA_SM_STAY;
    }
    if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
    ctx->serial = tel->serial;
    if (a == WTA_TEL_STOP_DTMF) {
        // No tones are being sent: the stop is done at once.
        wta_tel_done(tel, WTA_TEL_STOP_DTMF, WTA_TEL_STOP_DONE);
        return WTA_SM_STAY;
    }
    if (a != WTA_TEL_SEND_DTMF) return WTA_SM_STAY;
    // The caller's string is changed in place: "12,3#" becomes "12p3#". It must be writable and
    // stay alive until the tones are sent off.
    ctx->tones = ooc_as<ucs2_char>(b);
    for (ucs2_char* t = ctx->tones; t && *t; ++t)
        if (*t == ',') *t = 'p';
    return 1;
}

std::uint32_t ToneStarting(void* owner, void* c, std::uint32_t kind, OocWord, OocWord b, OocWord key) {
    auto* ctx = static_cast<ToneContext*>(c);
    WTA_Telephony_Controller* tel = Tel(owner);
    if (kind == WTA_SM_ENTRY) {
        const std::uint32_t n = ctx->tones ? ucs2_strlen(ctx->tones) : 0;
        // The count goes out as one byte, so 256 tones would be sent as 0.
        if (n > kTonesMax) {
            Trace("tone string too long");
            wta_tel_done(tel, WTA_TEL_SEND_DTMF, WTA_TEL_DTMF_FAILED);
            return 0;
        }
        char tones[kTonesMax + 1] = {};
        // The request carries plain characters; one outside ASCII becomes a question mark so that
        // the count still fits the text.
        for (std::uint32_t i = 0; i < n; ++i)
            tones[i] = ctx->tones[i] < 0x80 ? static_cast<char>(ctx->tones[i]) : '?';
        const CallMsgDtmfSend r{0, CALL_DTMF_SEND_REQ, static_cast<std::uint8_t>(n), tones, kDtmfPauseSelector};
        if (!SendTo(tel, kCallResource, call_msg_pack1(kDtmfSendValue, &r))) {
            Trace("no call server for tones");
            wta_tel_done(tel, WTA_TEL_SEND_DTMF, WTA_TEL_DTMF_FAILED);
            return 0;
        }
        return WTA_SM_STAY;
    }
    if (kind != WTA_SM_MESSAGE) return WTA_SM_STAY;
    auto* p = ooc_as<std::uint8_t>(b);
    switch (key) {
    case kKeyCallEnded: Consume(owner, p); return WTA_SM_STAY;
    case kKeyDtmfAnswer: {
        // Before any sending message an answer is a failure, with one exception: at least four
        // bytes, byte 2 not 1 and cause 105 in byte 3, which means no call.
        const bool failed = Length(p) < 4 || p[2] == 1 || p[3] != kCauseNoCall;
        Consume(owner, p);
        wta_tel_done(tel, WTA_TEL_SEND_DTMF, failed ? WTA_TEL_DTMF_FAILED : WTA_TEL_DTMF_NO_CALL);
        return 0;
    }
    // Progress, not completion: the send request stays open until ToneSending gets its answer.
    case kKeyDtmfSending:
        Consume(owner, p);
        wta_tel_progress(tel, WTA_TEL_SEND_DTMF, WTA_TEL_DTMF_SENDING);
        return 2;
    // Left unconsumed, unlike in the waiting states of the call machine, so another handler can
    // still take the message.
    default: return WTA_SM_STAY;
    }
}

std::uint32_t ToneSending(void* owner, void*, std::uint32_t kind, OocWord a, OocWord b, OocWord key) {
    WTA_Telephony_Controller* tel = Tel(owner);
    if (kind == WTA_SM_REQUEST) {
        // A second send request is ignored while tones are going out; a stop is the one request
        // taken here.
        if (a != WTA_TEL_STOP_DTMF) return WTA_SM_STAY;
        if (!SendShort(tel, kCallResource, {0, CALL_DTMF_STOP_REQ})) {
            Trace("no call server to stop tones");
            wta_tel_done(tel, WTA_TEL_STOP_DTMF, WTA_TEL_STOP_FAILED);
            return 0;
        }
        return 3;
    }
    if (kind != WTA_SM_MESSAGE) return WTA_SM_STAY;
    auto* p = ooc_as<std::uint8_t>(b);
    if (key == kKeyCallEnded) {
        Consume(owner, p);
        return WTA_SM_STAY;
    }
    if (key != kKeyDtmfAnswer) return WTA_SM_STAY;
    const bool full = Length(p) >= 4;
    // Byte 2 is looked at first: 1 means sent even with cause 105 in byte 3. With another value,
    // 105 means no call, and a short answer is a failure.
    const std::uint32_t r = full && p[2] == 1               ? WTA_TEL_DTMF_SENT
                            : full && p[3] == kCauseNoCall ? WTA_TEL_DTMF_NO_CALL
                                                            : WTA_TEL_DTMF_FAILED;
    Consume(owner, p);
    wta_tel_done(tel, WTA_TEL_SEND_DTMF, r);
    return 0;
}

std::uint32_t ToneStopping(void* owner, void*, std::uint32_t kind, OocWord, OocWord b, OocWord key) {
    if (kind != WTA_SM_MESSAGE) return WTA_SM_STAY;
    auto* p = ooc_as<std::uint8_t>(b);
    if (key == kKeyCallEnded) {
        Consume(owner, p);
        return WTA_SM_STAY;
    }
    if (key != kKeyDtmfAnswer) return WTA_SM_STAY;
    // Only 2 or 3 in byte 2 is a failure, so a short answer counts as stopped, the opposite of the
    // rule for sending.
    const bool failed = Length(p) >= 3 && (p[2] == 2 || p[2] == 3);
    Consume(owner, p);
    // The answer completes the stop request; no separate completion is sent for the interrupted
    // send.
    wta_tel_done(Tel(owner), WTA_TEL_STOP_DTMF, failed ? WTA_TEL_STOP_FAILED : WTA_TEL_STOP_DONE);
    return 0;
}

const WtaStateEntry kToneStates[] = {
    {0, ToneIdle}, {1, ToneStarting}, {2, ToneSending}, {3, ToneStopping}, {0, nullptr},
};

// ---- Save machine ----

void SaveForget(SaveContext* ctx) {
    if (ctx->name) os_block_dealloc(ctx->name);
    if (ctx->number) os_block_dealloc(ctx->number);
    // Cleared so that a second call, for instance from MachinesReset, frees nothing twice.
    ctx->name = ctx->number = nullptr;
}

std::uint32_t SaveResult(OocWord outcome, const MemSaveAnswer* result) {
    switch (outcome) {
    case MEMSAVE_SAVED: return WTA_TEL_SAVE_STORED;
    // The status matters for this outcome alone; without an answer record the save counts as
    // failed.
    case MEMSAVE_NOTHING: return result ? wta_tel_save_status_to_result(result->status) : WTA_TEL_SAVE_FAILED;
    case MEMSAVE_LEFT: return WTA_TEL_SAVE_NOT_STORED;
    default: return WTA_TEL_SAVE_FAILED;
    }
}

std::uint32_t SaveAnswered(WTA_Telephony_Controller* tel, OocWord outcome, MemSaveAnswer* result) {
    const std::uint32_t r = SaveResult(outcome, result);
    // The answer record belongs to the receiver; its status has been read by now, so it can go.
    if (result) os_block_dealloc(result);
    wta_tel_done(tel, WTA_TEL_SAVE_ENTRY, r);
    return 0;
}

std::uint32_t SaveIdle(void* owner, void* c, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* ctx = static_cast<SaveContext*>(c);
    WTA_Telephony_Controller* tel = Tel(owner);
    if (kind == WTA_SM_ENTRY) {
        GiveUp(tel, ctx->serial);
        return WTA_SM_STAY;
    }
    if (kind != WTA_SM_REQUEST || a != WTA_TEL_SAVE_ENTRY) return WTA_SM_STAY;
    ctx->serial = tel->serial;
    const auto* record = ooc_as<const WTA_SAVE_RECORD>(b);
    static const ucs2_char kEmpty[] = {0};
    // A missing name or number is copied as an empty string, so null afterwards means no record or
    // no memory.
    ctx->name = record ? Dup(record->name ? record->name : kEmpty) : nullptr;
    ctx->number = record ? Dup(record->number ? record->number : kEmpty) : nullptr;
    ctx->urlMode = record ? record->urlMode : 0;
    if (!ctx->name || !ctx->number) {
        Trace("save without memory");
        // One of the two copies may have succeeded and has to be freed.
        SaveForget(ctx);
        wta_tel_done(tel, WTA_TEL_SAVE_ENTRY, WTA_TEL_SAVE_FAILED);
        return WTA_SM_STAY;
    }
    return 1;
}

std::uint32_t SaveSaving(void* owner, void* c, std::uint32_t kind, OocWord a, OocWord b, OocWord cc) {
    auto* ctx = static_cast<SaveContext*>(c);
    WTA_Telephony_Controller* tel = Tel(owner);
    if (kind == WTA_SM_ENTRY) {
        // The record and the copies pass to the save application.
        auto* r = static_cast<MemSaveParams*>(os_block_alloc(sizeof(MemSaveParams)));
        if (!r) {
            Trace("save without memory");
            SaveForget(ctx);
            wta_tel_done(tel, WTA_TEL_SAVE_ENTRY, WTA_TEL_SAVE_FAILED);
            return 0;
        }
        std::memset(r, 0, sizeof *r);
        // Makes this controller the receiver of the answer event, which arrives in TelSaveAnswer.
        r->requester = tel;
        r->name = ctx->name;
        r->number = ctx->number;
        r->location = 0xFFFF;
        r->entry_header = 255;
        r->memory = 0xFE;
        r->sub_type = 10;
        r->field_index = 128;
        r->kind = MEMSAVE_KIND_AS_GIVEN;
        // The application owns the strings from here on; clearing the pointers first keeps a reset
        // during the save from freeing them too.
        ctx->name = ctx->number = nullptr;
        ctx->answered = false;
        // The application may answer before the send returns. That answer is parked in the context
        // and handled below, once the send is over.
        ctx->saving = true;
        ooc_send1(MemSaveApplication_object(), MEMSAVE_APP_SAVE, ooc_ptr(r));
        ctx->saving = false;
        if (!ctx->answered) return WTA_SM_STAY;
        return SaveAnswered(tel, ctx->outcome, ctx->result);
    }
    if (kind != WTA_SM_EVENT || a != MEMSAVE_APP_ANSWER) return WTA_SM_STAY;
    if (ctx->saving) {
        ctx->answered = true;
        ctx->outcome = b;
        ctx->result = ooc_as<MemSaveAnswer>(cc);
        return WTA_SM_STAY;
    }
    // The usual later answer: nothing is running further up, so it is finished directly.
    return SaveAnswered(tel, b, ooc_as<MemSaveAnswer>(cc));
}

const WtaStateEntry kSaveStates[] = {{0, SaveIdle}, {1, SaveSaving}, {0, nullptr}};

WtaStateMachine g_call = {0, kCallStates, &g_call_ctx};
WtaStateMachine g_tone = {0, kToneStates, &g_tone_ctx};
WtaStateMachine g_save = {0, kSaveStates, &g_save_ctx};
// By request type; broadcasts walk it in order.
WtaStateMachine* const kMachines[] = {&g_call, &g_call, &g_call, &g_call, &g_tone, &g_tone, &g_save, nullptr};

void MachinesReset() {
    // A name that was found but not yet handed to a requester is still owned here.
    if (g_call_ctx.foundName) os_block_dealloc(g_call_ctx.foundName);
    SaveForget(&g_save_ctx);
    g_call_ctx = CallContext{};
    // A zeroed type would be a real one, as entry 0 of kMachines is the call machine, and entering
    // idle could then report a request nobody made.
    g_call_ctx.type = WTA_TEL_TYPE_LAST + 1;
    g_tone_ctx = ToneContext{};
    g_save_ctx = SaveContext{};
    g_call.state = g_tone.state = g_save.state = 0;
}

OocWord TelConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WTA_Telephony_Controller_Class, o, id, a1, a2, a3);
    WTA_Telephony_Controller* tel = Tel(o);
    tel->dispatcher = ooc_as<void>(a2);
    tel->server = ooc_as<void>(a3);
    tel->client = nullptr;
    tel->context = nullptr;
    tel->consumed = 0;
    tel->depth = 0;
    tel->serial = 0;
    tel->timer = 0;
    tel->postedCount = 0;
    // Also drops whatever the machines were doing for an earlier controller, since they are
    // shared.
    MachinesReset();
    return ooc_ptr(o);
}

OocWord TelFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Queued completions go first, with the names they carry; then the machines' own strings are
    // freed.
    DropPosted(Tel(o));
    MachinesReset();
    return ooc_send_super(&WTA_Telephony_Controller_Class, o, id, a1, a2, a3);
}

OocWord TelMessage(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return static_cast<OocWord>(wta_tel_controller_message(Tel(o), ooc_as<void>(a1), ooc_as<std::uint8_t>(a2),
                                                           static_cast<std::uint16_t>(a3)));
}

OocWord TelDialRefused(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    // The set-up is followed through the call server's own messages.
    if (a1 == DIAL_DONE_SET_UP) return 0;
    // States other than CallDial take no events, so a refusal that comes too late has no effect.
    wta_sm_run(o, &g_call, WTA_SM_EVENT, id, a1, 0);
    return 0;
}

OocWord TelSaveAnswer(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    // The machine must already read state 1 while SaveSaving's entry runs, or an answer given
    // inside the save request would be dropped here. A dropped answer's record is freed.
    if (g_save.state != 1) {
        Trace("save answer of no request");
        if (a2) os_block_dealloc(ooc_as<void>(a2));
        return 0;
    }
    wta_sm_run(o, &g_save, WTA_SM_EVENT, id, a1, a2);
    return 0;
}

OocWord TelTimer(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DeliverPosted(Tel(o));
    return 0;
}

const OocEvent kTelEvents[] = {
    {OOC_CONSTRUCT, TelConstruct},     {OOC_FINALIZE, TelFinalize},     {CL_SEND_REQUEST, TelMessage},
    {MEMSAVE_APP_ANSWER, TelSaveAnswer},  {WTA_DIAL_REFUSED, TelDialRefused}, {CM_TIMER_EXPIRY, TelTimer},
    {OOC_DEFAULT, wta_null_handler},   {0, nullptr},
};

}  // namespace

// The 5 is the number of entries in kUiEvents without the terminator; change it along with the
// table.
const OocClass WTA_Ui_Controller_Class = {&WTA_Ui_Controller_Class, &Object_Class, kUiEvents, 5,
                                          sizeof(WTA_Ui_Controller), "WTA_Ui_Controller"};
// Likewise 7 for kTelEvents.
const OocClass WTA_Telephony_Controller_Class = {&WTA_Telephony_Controller_Class, &Object_Class, kTelEvents, 7,
                                                 sizeof(WTA_Telephony_Controller), "WTA_Telephony_Controller"};

// Causes 17 and 152 give busy, for example; 133, the cause used for our own release, gives no
// answer, and an unlisted cause gives a failed call.
std::uint32_t wta_tel_cause_to_result(std::uint8_t cause) {
    switch (cause) {
    case 0: return WTA_TEL_CALL_CONNECTED;
    case 17: case 152: return WTA_TEL_CALL_BUSY;
    case 18: case 19: case 133: case 167: return WTA_TEL_CALL_NO_ANSWER;
    case 32: case 41: case 42: case 44: case 162: case 163: return WTA_TEL_CALL_NO_NETWORK;
    default: return WTA_TEL_CALL_FAILED;
    }
}

std::uint32_t wta_tel_save_status_to_result(std::uint8_t status) {
    switch (status) {
    case 1: return WTA_TEL_SAVE_STORED;
    case 47: case 50: return WTA_TEL_SAVE_TOO_LONG;
    case 53: case 54: case 55: return WTA_TEL_SAVE_MEMORY_FULL;
    case 57: return WTA_TEL_SAVE_BUSY;
    default: break;
    }
    // Status 32 is still a failure and 33 is "not stored", as are the unlisted values up to 66;
    // from 67 on it is a failure again.
    if (status == 0 || (status >= 2 && status <= 32) || status >= 67) return WTA_TEL_SAVE_FAILED;
    return WTA_TEL_SAVE_NOT_STORED;
}

WTA_Ui_Controller* WTA_Ui_Controller_new(void* dispatcher, void* server) {
    return static_cast<WTA_Ui_Controller*>(ooc_new(&WTA_Ui_Controller_Class, nullptr, ooc_ptr(dispatcher),
                                                   ooc_ptr(server)));
}

// Creating a controller resets the shared machines, so a second one would break off the requests
// of the first.
WTA_Telephony_Controller* WTA_Telephony_Controller_new(void* dispatcher, void* server) {
    return static_cast<WTA_Telephony_Controller*>(
        ooc_new(&WTA_Telephony_Controller_Class, nullptr, ooc_ptr(dispatcher), ooc_ptr(server)));
}

void wta_ui_controller_client_set(WTA_Ui_Controller* ui, void* client) {
    if (ui) ui->client = client;
}

void wta_tel_controller_client_set(WTA_Telephony_Controller* tel, void* client) {
    if (tel) tel->client = client;
}

void wta_ui_request(WTA_Ui_Controller* ui, void* context, std::uint32_t type, const WtaUiData* data) {
    // A type out of range is dropped without a completion, so the requester must not wait for one.
    if (!ui || type > WTA_UI_TYPE_LAST) return;
    // Has to come before the sending: UiResponse discards a reply whose context is not on the
    // list.
    RememberContext(ui, context);
    if (!ui->client || !ui->server) {
        // Nobody to ask: the step is refused, after the requester returns.
        Trace("no UI client: refused");
        // The result 1 is what a user's "no" gives. It is posted, not sent, so the requester is
        // not called back from inside its own request.
        Post(ui, context, WTA_EV_UI_DONE, type, 1);
        return;
    }
    std::uint8_t* m = BuildUiRequest(context, type, data);
    if (!m) {
        Trace("UI request without memory");
        Post(ui, context, WTA_EV_UI_DONE, type, 1);
        return;
    }
    ConnLayer_SendWithResource(ui->client, ui->server, WTA_SERVER_RESOURCE, m);
}

int wta_ui_controller_message(WTA_Ui_Controller* ui, void* sender, std::uint8_t* payload, std::uint16_t key) {
    if (!ui) return 0;
    switch (key) {
    // Returns 0, "not handled", so that the telephony controller, which reads the same two keys,
    // can be given the message as well.
    case WTA_KEY_UI_REGISTER_REQ: ui->client = sender; return 0;
    case WTA_KEY_UI_UNREGISTER_REQ: ui->client = nullptr; return 0;
    case WTA_KEY_UI_RESP: return UiResponse(ui, payload);
    default: return 0;
    }
}

void wta_tel_request(WTA_Telephony_Controller* tel, void* context, std::uint32_t type, void* data) {
    if (!tel) return;
    // One context serves all machines, so the newest request receives the completions from here
    // on; the serial lets an older machine notice this in GiveUp.
    tel->context = context;
    ++tel->serial;
    if (type > WTA_TEL_TYPE_LAST) return;
    // While this is above zero, completions are posted and not sent, as the requester is still
    // inside this call.
    ++tel->depth;
    wta_sm_run(tel, kMachines[type], WTA_SM_REQUEST, type, ooc_ptr(data), 0);
    --tel->depth;
}

int wta_tel_controller_message(WTA_Telephony_Controller* tel, void* sender, std::uint8_t* payload,
                               std::uint16_t key) {
    if (!tel) return 0;
    switch (key) {
    case WTA_KEY_UI_REGISTER_REQ: tel->client = sender; return 0;
    case WTA_KEY_UI_UNREGISTER_REQ: tel->client = nullptr; return 0;
    default: break;
    }
    if (!payload) return 0;
    wta_sm_broadcast(&tel->consumed, kMachines, WTA_SM_MESSAGE, tel, ooc_ptr(sender), ooc_ptr(payload), key);
    // A 1 means that a state has consumed and freed the payload; on 0 it still belongs to the
    // caller.
    return tel->consumed ? 1 : 0;
}

void wta_tel_done(WTA_Telephony_Controller* tel, std::uint32_t type, OocWord result) {
    if (!tel) return;
    void* context = tel->context;
    // With no requester left, a looked-up name has no owner and is freed here.
    if (!context) {
        Trace("done for nobody");
        if (type == WTA_TEL_LOOKUP_NAME && result) os_block_dealloc(ooc_as<void>(result));
        return;
    }
    // Messages, events and timers run at depth 0 and deliver straight away; a result raised inside
    // wta_tel_request waits for the timer.
    if (tel->depth) Post(tel, context, WTA_EV_TEL_DONE, type, result);
    else ooc_send2(context, WTA_EV_TEL_DONE, type, result);
}

void wta_tel_progress(WTA_Telephony_Controller* tel, std::uint32_t type, OocWord value) {
    // No clean-up is needed without a context, because a progress value owns no memory.
    if (!tel || !tel->context) return;
    if (tel->depth) Post(tel, tel->context, WTA_EV_TEL_PROGRESS, type, value);
    else ooc_send2(tel->context, WTA_EV_TEL_PROGRESS, type, value);
}

// Types that share a machine give the same state: 0 to 3 read the call machine, 4 and 5 the tone
// machine, 6 the save machine. A type out of range reads as idle.
std::uint32_t wta_tel_machine_state(std::uint32_t type) {
    return type <= WTA_TEL_TYPE_LAST ? kMachines[type]->state : 0;
}
