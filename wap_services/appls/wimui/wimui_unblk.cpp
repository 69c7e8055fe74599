/*
 * Leads the user through unblocking a PIN as a state machine, in which the step tells the event
 * handlers what is awaited. Start asks the WIM server for the PIN's status, and the answer opens
 * the PUK query; the new PIN and its repetition follow, then a wait panel, and only when that is
 * open does the request go out. The server's answer just stores a status and closes the panel, and
 * the closing shows the outcome. Finish reports to the owner, while a wait ended by the user
 * reports nothing.
 */
#include "wimui_unblk.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "SimTrace.h"
#include "text.h"
#include "ucs2.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wimui_common.h"

namespace {

constexpr std::uint32_t kCodeChars = 8;
constexpr std::uint32_t kPromptLabelChars = 33;

// Texts.
constexpr std::uint16_t kTextPukPrompt = 1243;
constexpr std::uint16_t kTextNewPin = 1241;
constexpr std::uint16_t kTextConfirm = 1254;
constexpr std::uint16_t kTextTooShort = 1214;
constexpr std::uint16_t kTextDiffers = 1213;
constexpr std::uint16_t kTextWaitMode2 = 1256;
constexpr std::uint16_t kTextWaitMode1 = 1257;
constexpr std::uint16_t kTextUnblocked = 1206;
constexpr std::uint16_t kTextRefused = 1217;
constexpr std::uint16_t kTextFailed = 1221;
constexpr std::uint16_t kTextBack = 2731;

// The result until the server has answered an unblock request. It is not 0, so an owner told of an
// early Back gets no PIN.
constexpr std::uint8_t kResultNone = 3;
constexpr std::uint8_t kStatusRefused = 2;

// The straight path is 0, 1, 2, 4, 6, 7. The notes 3 and 5 lead back to 2, and a result other than
// 0 leads from 7 back to 1.
enum Step : std::uint32_t {
    kIdle = 0,
    kPukAsked = 1,
    kNewPinAsked = 2,
    kTooShort = 3,
    kConfirmAsked = 4,
    kDiffers = 5,
    kRequestSent = 6,
    kResultShown = 7,
};

// The base part has to stay first, since the same address is used as OocObject, PanelApp and
// WimUnblk. An open query is given one of the code arrays as its buffer, eight characters and a
// NUL.
struct WimUnblk {
    PanelApp app;
    void* owner;
    void* query;
    const std::uint8_t* givenReference;  // not owned
    std::uint8_t* pinReference;          // owned, 22 bytes
    ucs2_char* prompt;                   // owned
    std::uint8_t* pinLabel;              // owned, UTF-8
    QueryParams* queryBlock;             // owned while a query runs
    std::uint32_t step;
    std::uint8_t mode;
    std::uint8_t labelLength;
    std::uint8_t registered;
    std::uint8_t endedByUser;
    ucs2_char puk[kCodeChars + 1];
    ucs2_char newPin[kCodeChars + 1];
    ucs2_char confirmation[kCodeChars + 1];
    std::uint8_t result;
};

WimUnblk* U(void* o) { return static_cast<WimUnblk*>(o); }

void WipeCodes(WimUnblk* u) {
    std::memset(u->puk, 0, sizeof u->puk);
    std::memset(u->newPin, 0, sizeof u->newPin);
    std::memset(u->confirmation, 0, sizeof u->confirmation);
}

void FreeQueryBlock(WimUnblk* u) {
    if (!u->queryBlock) return;
    wim_pemba_wipe_free(u->queryBlock, sizeof(QueryParams));
    u->queryBlock = nullptr;
}

// Everything the instance holds: the codes wiped, the PIN's reference,
// label and prompt released.
void ReleaseAll(WimUnblk* u) {
    WipeCodes(u);
    FreeQueryBlock(u);
    wim_pemba_wipe_free(u->pinReference, u->pinReference ? WIM_REFERENCE_SIZE : 0);
    // Cleared pointers let Start, Finish and Finalize run this repeatedly on one instance.
    u->pinReference = nullptr;
    wim_pemba_free_clear(&u->pinLabel);
    u->labelLength = 0;
    wim_pemba_free_clear(&u->prompt);
}

void Register(WimUnblk* u) {
    if (u->registered) return;
    if (CM_ComMgr_Register(u, 0, 0) == 0) {
        SimTraceWrite("WimUnblk: no object number to register with\n");
        return;
    }
    CM_ComMgr_SetReady(u);
    u->registered = 1;
}

void Unregister(WimUnblk* u) {
    if (!u->registered) return;
    CM_ComMgr_Unregister(u);
    u->registered = 0;
}

// Clears the owner and the reference too, so Start sets them after this call. Registers again
// because Finish and a wait ended by the user give the registration up.
void Reset(WimUnblk* u) {
    u->step = kIdle;
    u->owner = nullptr;
    u->givenReference = nullptr;
    WipeCodes(u);
    u->result = kResultNone;
    Register(u);
}

// Opens a PIN query with `prompt` into `buffer` (cleared first).
void Ask(WimUnblk* u, const ucs2_char* prompt, ucs2_char* buffer) {
    FreeQueryBlock(u);
    std::memset(buffer, 0, (kCodeChars + 1) * sizeof(ucs2_char));
    // The block has to last until QueryDone, which reads the buffer's address back from it.
    u->queryBlock = static_cast<QueryParams*>(wim_pemba_calloc(sizeof(QueryParams)));
    void* query = u->queryBlock ? query_delegApplication_create(0, u) : nullptr;
    if (!query) {
        SimTraceWrite("WimUnblk: no memory for the query\n");
        FreeQueryBlock(u);
        return;
    }
    QueryParams& q = *u->queryBlock;
    q.prompt = prompt;
    q.header = nullptr;
    q.second_label = TEXT_ID(kTextBack);
    q.third_value = 0;
    q.buffer = buffer;
    q.max_length = kCodeChars;
    q.number_flag = 0;
    q.editor_kind = QUERY_EDITOR_PASSWORD;  // the codes are shown masked
    q.input_mode = QUERY_INPUT_NUMBER;
    q.extra_flag = 2;
    u->query = query;
    ooc_send1(query, QUERY_DELEG_START, ooc_ptr(u->queryBlock));
}

// Also entered by Back from the new PIN and after an unsuccessful request, so the PUK is then
// typed again.
void AskPuk(WimUnblk* u) {
    u->step = kPukAsked;
    ucs2_char label[kPromptLabelChars + 1] = {};
    if (u->pinLabel && u->labelLength > 0) {
        // The label has at most 255 bytes, and UTF-8 gives no more UCS-2 units than it has bytes,
        // so 256 elements hold it with its NUL. A label of 40 characters is then cut to 33.
        ucs2_char decoded[256] = {};
        wimui_utf8_to_ucs2(u->labelLength, u->pinLabel, decoded);
        ucs2_strncpy(label, decoded, kPromptLabelChars);
        label[kPromptLabelChars] = 0;
    }
    wim_pemba_free_clear(&u->prompt);
    const ucs2_char* formatted = text_format(TEXT_ID(kTextPukPrompt), label);
    if (formatted) {
        const std::uint32_t size = ucs2_strsize(formatted);
        u->prompt = static_cast<ucs2_char*>(wim_pemba_malloc(size));
        if (u->prompt) std::memcpy(u->prompt, formatted, size);
    }
    wimui_indicator_on(u, u->mode == 2 ? 1 : 2);
    Ask(u, u->prompt, u->puk);
}

void AskNewPin(WimUnblk* u) {
    u->step = kNewPinAsked;
    Ask(u, TEXT_ID(kTextNewPin), u->newPin);
}

void AskConfirmation(WimUnblk* u) {
    u->step = kConfirmAsked;
    Ask(u, TEXT_ID(kTextConfirm), u->confirmation);
}

// A WimData of the code as UTF-8 with a NUL after the counted bytes.
WimData* CodeRecord(const ucs2_char* code) {
    WimData* record = wim_data_new();
    if (!record) return nullptr;
    const std::uint32_t chars = ucs2_strlen(code);
    // A UCS-2 character takes at most three bytes in UTF-8, so eight characters need up to 25 with
    // the NUL.
    const std::uint32_t room = chars * 3 + 1;
    record->data = static_cast<std::uint8_t*>(wim_pemba_calloc(room));
    if (!record->data) {
        wim_data_free(record);
        return nullptr;
    }
    // The converter's count includes the NUL: "1234" gives 5, and the record's length becomes 4.
    record->length = static_cast<std::uint16_t>(wimui_ucs2_to_utf8(chars, code, record->data) - 1);
    return record;
}

void SendUnblock(WimUnblk* u) {
    auto* m = reinterpret_cast<WimPinUnblockReq*>(wim_msg_new(WIM_PIN_UNBLOCK_REQ, sizeof(WimPinUnblockReq)));
    if (!m) return;
    m->reference = static_cast<std::uint8_t*>(wim_pemba_memdup(u->pinReference, WIM_REFERENCE_SIZE));
    m->first = CodeRecord(u->puk);
    m->second = CodeRecord(u->newPin);
    wimui_send(u, reinterpret_cast<std::uint8_t*>(m));
}

// The result, the owner and the PIN are saved before ReleaseAll wipes the instance. The owner is
// called after that and may delete the instance during the call, so only the stack copy is touched
// afterwards. With a result other than 0, such as 3 after Back at the first PUK query, the owner
// receives zeros.
void Finish(WimUnblk* u) {
    u->step = kIdle;
    Unregister(u);
    wimui_indicator_off(u);
    if (u->result != 0) std::memset(u->newPin, 0, sizeof u->newPin);
    ucs2_char copy[kCodeChars + 1];
    std::memcpy(copy, u->newPin, sizeof copy);
    const std::uint8_t result = u->result;
    void* owner = u->owner;
    ReleaseAll(u);
    if (owner) ooc_send(owner, WIMUNBLK_DONE, result, ooc_ptr(copy), ooc_ptr(u));
    std::memset(copy, 0, sizeof copy);
}

// ---- Answers of the WIM server ----

void PinStatus(WimUnblk* u, std::uint8_t* payload, std::uint32_t length) {
    if (length < sizeof(WimPinStatusResp)) {
        SimTraceWrite("WimUnblk: a short PIN status answer dropped\n");
        return;
    }
    WimPinStatusResp r;
    // Copied out because MessageIn frees the payload afterwards; the records behind the pointers
    // are separate blocks and outlive it.
    std::memcpy(&r, payload, sizeof r);
    // The PIN's reference is the answer's buffer; the label's bytes are
    // taken over, the other records released.
    wim_pemba_wipe_free(u->pinReference, u->pinReference ? WIM_REFERENCE_SIZE : 0);
    u->pinReference = r.buffer;
    wim_pemba_free_clear(&u->pinLabel);
    u->labelLength = 0;
    if (r.label) {
        u->pinLabel = r.label->data;
        // The length field is one byte, so a label of 300 bytes counts as 255.
        u->labelLength = static_cast<std::uint8_t>(r.label->length > 255 ? 255 : r.label->length);
        wim_pemba_free(r.label);
    }
    if (r.item) {
        wim_pemba_free(r.item->data);
        wim_pemba_free(r.item);
    }
    // The blocks are taken over above even when the answer is no longer wanted, so that they are
    // released later. The dialogue starts only from idle and with an owner.
    if (u->step != kIdle || !u->owner) return;
    AskPuk(u);
}

void UnblockAnswer(WimUnblk* u, const std::uint8_t* payload, std::uint32_t length) {
    if (length < WIM_STATUS_RESP_BYTES) {
        SimTraceWrite("WimUnblk: a short unblock answer dropped\n");
        return;
    }
    // Once a wait ended by the user has closed, the step is idle and a late answer is dropped
    // here.
    if (u->step != kRequestSent) return;
    u->result = payload[2];
    ooc_send0(u, PANELAPP_CLOSE);
}

// ---- Events ----

OocWord New(void* cls, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* c = static_cast<const OocClass*>(cls);
    void* memory = reinterpret_cast<void*>(a1);
    // Memory given by the caller is not cleared here, which is why Construct sets the fields
    // itself.
    if (!memory) {
        memory = os_block_alloc(c->size);
        if (!memory) return 0;
        std::memset(memory, 0, c->size);
    }
    static_cast<OocObject*>(memory)->cls = c->classSelf;
    U(memory)->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_send(memory, OOC_CONSTRUCT, ooc_ptr(memory), a2, a3);
    return ooc_ptr(memory);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WimUnblk_Class, o, id, a1, a2, a3);
    WimUnblk* u = U(o);
    u->owner = nullptr;
    u->query = nullptr;
    u->givenReference = nullptr;
    u->pinReference = nullptr;
    u->prompt = nullptr;
    u->pinLabel = nullptr;
    u->queryBlock = nullptr;
    u->mode = 0;
    u->labelLength = 0;
    u->registered = 0;
    u->endedByUser = 0;
    // Has to follow the clearing of the registered flag, as Register does nothing when it is set.
    Reset(u);
    return 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WimUnblk* u = U(o);
    // A query still open would answer a freed owner: it is cancelled first,
    // with nothing left to report to.
    u->owner = nullptr;
    // With the step idle, Closed returns at once when the panel is closed below, and no result
    // note opens on an instance that is going away.
    u->step = kIdle;
    if (void* query = u->query) {
        u->query = nullptr;
        ooc_send0(query, QUERY_DELEG_CLOSE);
    }
    if (u->app.handle != 0) ooc_send0(u, PANELAPP_CLOSE);
    Unregister(u);
    ReleaseAll(u);
    return ooc_send_super(&WimUnblk_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t, OocWord owner, OocWord reference, OocWord mode) {
    WimUnblk* u = U(o);
    ReleaseAll(u);
    u->endedByUser = 0;
    // The step stays idle until the status answer, as PinStatus requires.
    Reset(u);
    u->owner = ooc_as<void>(owner);
    u->givenReference = ooc_as<const std::uint8_t>(reference);
    u->mode = static_cast<std::uint8_t>(mode);
    auto* m = reinterpret_cast<WimPinStatusReq*>(wim_msg_new(WIM_PIN_STATUS_REQ, sizeof(WimPinStatusReq)));
    if (!m) return 1;
    m->kind = u->mode;
    m->reference = static_cast<std::uint8_t*>(wim_pemba_memdup(u->givenReference, WIM_REFERENCE_SIZE));
    wimui_send(u, reinterpret_cast<std::uint8_t*>(m));
    return 1;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto key = static_cast<std::uint16_t>(a3);
    // These keys go to the base class and their payload is not freed here. Other messages end in
    // this method, known or not, and their payload is freed below.
    if (key == 0x0E22 || key == 0x0E2A || key == 0x0E2B) return ooc_send_super(&WimUnblk_Class, o, id, a1, a2, a3);
    auto* payload = ooc_as<std::uint8_t>(a2);
    const std::uint32_t length = kmf_payload_available(payload);
    if (key == (WIM_RESOURCE << 8 | WIM_PIN_STATUS_RESP)) PinStatus(U(o), payload, length);
    else if (key == (WIM_RESOURCE << 8 | WIM_PIN_UNBLOCK_RESP)) UnblockAnswer(U(o), payload, length);
    CM_KMFMes_Free(payload);
    return 0;
}

void Note(WimUnblk* u, bool error, std::uint16_t text) { wimui_note(u, error, text); }

OocWord QueryDone(void* o, std::uint16_t, OocWord code, OocWord, OocWord) {
    WimUnblk* u = U(o);
    // The query deletes itself once it has answered.
    u->query = nullptr;
    // The buffer is a code array of the instance, so the entered text outlives the block; only its
    // address has to be read before the block is freed.
    ucs2_char* entered = u->queryBlock ? u->queryBlock->buffer : nullptr;
    const std::uint32_t length = entered ? ucs2_strlen(entered) : 0;
    FreeQueryBlock(u);
    wimui_indicator_off(u);
    if (u->step == kPukAsked) {
        // The owner may have deleted the instance during Finish, so nothing may use it afterwards.
        if (code == QUERY_BACK || code == QUERY_LEFT) return Finish(u), 0;
        if (code == QUERY_ACCEPTED) AskNewPin(u);
        return 0;
    }
    // Goes back by one query, from the new PIN to the PUK or from the repetition to the new PIN.
    // Ask clears the buffer, so that code is typed afresh.
    if (code == QUERY_BACK || code == QUERY_LEFT) {
        if (u->step == kNewPinAsked) AskPuk(u);
        else AskNewPin(u);
        return 0;
    }
    if (code != QUERY_ACCEPTED) return 0;
    if (u->step == kNewPinAsked) {
        // "123" brings the note, "1234" goes on to the repetition. The PUK's length is not checked
        // in this method.
        if (length > 3) {
            AskConfirmation(u);
        } else {
            u->step = kTooShort;
            Note(u, true, kTextTooShort);
        }
    } else if (u->step == kConfirmAsked) {
        if (ucs2_strcmp(u->newPin, u->confirmation) != 0) {
            u->step = kDiffers;
            Note(u, true, kTextDiffers);
        } else {
            // The step stays at kConfirmAsked, which Opened needs to see before it sends the
            // request.
            wimui_wait_open(u);
        }
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WimUnblk* u = U(o);
    if (u->step != kConfirmAsked) return 0;
    wimui_wait_fill(u, u->mode == 2 ? kTextWaitMode2 : kTextWaitMode1);
    // Set before sending, because UnblockAnswer accepts an answer only in this step.
    u->step = kRequestSent;
    SendUnblock(u);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord a2, OocWord a3) {
    ooc_send_super(&WimUnblk_Class, o, id, code, a2, a3);
    WimUnblk* u = U(o);
    if ((code & 0xFFFF) == WIMUI_NOTE_ENDED) {
        if (u->step == kTooShort || u->step == kDiffers) {
            AskNewPin(u);
        } else if (u->step == kResultShown) {
            // Any other status asks for the PUK again; Back at that query then reports this last
            // status to the owner.
            if (u->result == 0) Finish(u);
            else AskPuk(u);
        }
    } else if ((code & 0xFFFF) == WIMUI_WAIT_ENDED && u->step == kRequestSent) {
        u->endedByUser = 1;
        ooc_send0(u, PANELAPP_CLOSE);
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WimUnblk* u = U(o);
    if (u->step != kRequestSent) return 0;
    if (u->endedByUser) {
        u->step = kIdle;
        Unregister(u);
        wimui_indicator_off(u);
        ReleaseAll(u);
        // The owner hears no WIMUNBLK_DONE on this path. Without an owner, a late PIN status
        // cannot open the PUK query either.
        u->owner = nullptr;
        wimui_close_browser_menu();
        return 0;
    }
    u->step = kResultShown;
    if (u->result == 0) Note(u, false, kTextUnblocked);
    else Note(u, true, u->result == kStatusRefused ? kTextRefused : kTextFailed);
    return 0;
}

// Both query words share one handler, since the completion code tells the cases apart. The class
// below gives the number of rows without the closing null row, so a new row means raising the 10
// there.
const OocEvent kEvents[] = {
    {OOC_NEW, New},
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {WIMUNBLK_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {QUERY_DELEG_WORD, QueryDone},
    {QUERY_DELEG_NO_WORD, QueryDone},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

const OocClass WimUnblk_Class = {&WimUnblk_Class, &PanelApp_Class, kEvents, 10, sizeof(WimUnblk), "WimUnblk"};

std::uint32_t WimUnblk_StepForTest(const void* unblk) { return unblk ? static_cast<const WimUnblk*>(unblk)->step : 0; }
