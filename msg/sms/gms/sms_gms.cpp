// smsgmsApplication: the event table and the flows of the picture message
// receiver. Every message of the WDP server and the SMS memory server comes
// in through the message-in handler; answers are taken only in the state
// that waits for them, indications become events to itself that act only
// in the states that take them. What arrives in another state is dropped
// (a datagram's block freed).
//
// The port stays paused from every release confirmation (0x10) until the
// next resume answer (0x12).
#include "sms_gms.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "smssn.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "sm_single.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "wdp_messages.h"

namespace {

constexpr std::uint8_t kMemoryResource = 0x14;
// Resource in the high byte, message id in the low one: 0x26 and 0x0E give 0x260E. It is constexpr
// because MessageIn uses the keys as case labels, and the subscriptions use the same values.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// Why the memory status was asked.
enum : std::uint8_t { kAskedAtStart = 0, kAskedAfterStore, kAskedOnAlmostFull, kAskedOnErased };
// What a release asks: the datagram taken (0) or the memory full (1).
enum : std::uint16_t { kReleaseAccept = 0, kReleaseReject = 1 };
// What the resume answer leads to.
enum : std::uint8_t { kResumeAfterStore = 0, kResumeOnRoom };

// PanelApp has to stay the first member: Self casts the object pointer to H, and Construct clears
// what follows sizeof(PanelApp). One datagram goes through the states IDLE, RELEASE, STORE,
// NEXT_DATAGRAM, MEMORY_STATUS and back to IDLE, each step taken by the answer to the request
// before it.
struct H {
    PanelApp app;
    SM_StateStackN<2> stack;
    // Kept from Release to its answer, which carries the flow on to Store or ends it in the idle
    // state.
    std::uint16_t release_kind;
    void* notifier;
    std::uint8_t* outgoing;    // being sent
    PictureMessage* picture;   // while a datagram is processed
    std::uint32_t parse_flag;  // 1: not a picture message at all
    std::uint8_t result;       // what the datagram was
    SmsMessage* message;       // until written
    std::uint16_t stored_location;
    std::uint8_t port_handle;
    // Counts WDP errors that arrive in the idle state; set back when the memory full notice goes
    // out or messages are erased.
    std::uint8_t full_count;
    std::uint8_t paused;
    std::uint8_t state;
    std::uint8_t panel_state;
    // Outlives the question: when the memory was not ready, MemoryReady asks again with the same
    // reason, so that StatusAnswer still takes the right branch.
    std::uint8_t asked;   // kAsked*
    std::uint8_t resume;  // kResume*
};

H g_static;
H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "SMS_GMS : %s\n", what); }

// Callers set the state before they call this, so the answer meets the state that takes it. The
// message is handed over with the call and not touched afterwards.
void Send(H* h, std::uint8_t resource, std::uint8_t* m) {
    h->outgoing = m;
    if (!m) return Log("no memory for a request");
    h->outgoing = nullptr;
    CM_ComMgr_SendToResource(resource, h, m);
}

// ---- The notifier ----

void Notify(H* h, std::uint16_t event, OocWord value = 0) {
    // Each event gets a notifier created for it. If none can be made the event is only logged, and
    // the store and release flow goes on without it.
    h->notifier = smssnApplication_create(0, h);
    if (!h->notifier) return Log("no notifier");
    ooc_send1(h->notifier, event, value);
}

// ---- Requests ----

void OpenPort(H* h) {
    WDP_HandleReqRecord r{};
    r.mode = SMSGMS_BEARER;
    r.params[2] = SMSGMS_PORT_OPTIONS;
    // The port goes high byte first: 5514 is 0x158A, so 0x15 and then 0x8A.
    r.params[3] = static_cast<std::uint8_t>(SMSGMS_PORT >> 8);
    r.params[4] = static_cast<std::uint8_t>(SMSGMS_PORT);
    h->state = SMSGMS_S_OPEN_PORT;
    Send(h, WDP_RESOURCE, wdp_handle_req_pack(WDP_HANDLE_REQ, &r));
}

void AskStatus(H* h, std::uint8_t asked) {
    h->asked = asked;
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(SmsMemFolderReq));
    if (m) {
        // Only the id is set after this; every other byte of the request goes out as 0.
        std::memset(m, 0, sizeof(SmsMemFolderReq));
        m[1] = SMS_MEM_STATUS_REQ;
    }
    h->state = SMSGMS_S_MEMORY_STATUS;
    Send(h, kMemoryResource, m);
}

// The kind (0 or 1) is this application's own and is kept for ReleaseAnswer; the byte sent is
// another value, 1 for a datagram taken and 2 for a full memory.
void Release(H* h, std::uint16_t kind) {
    h->release_kind = kind;
    const WDP_HandleMarkRecord r{0, h->port_handle,
                                 kind == kReleaseAccept ? SMSGMS_RELEASE_TAKEN : SMSGMS_RELEASE_FULL, 0, 0};
    h->state = SMSGMS_S_RELEASE;
    Send(h, WDP_RESOURCE, wdp_handle_mark_req_pack(WDP_HANDLE_MARK_REQ, &r));
}

// The reason is kept for ResumeAnswer, which asks the memory status after a store but goes
// straight to idle when room has just been found.
void Resume(H* h, std::uint8_t resume) {
    h->resume = resume;
    const WDP_HandleMarkRecord r{0, h->port_handle, 0, 0, 0};
    h->state = SMSGMS_S_NEXT_DATAGRAM;
    Send(h, WDP_RESOURCE, wdp_short_req_build(WDP_HANDLE_UNMARK_REQ, &r));
}

// ---- The datagram ----

void FreePicture(H* h) {
    // The bitmap is a block of its own that only the record points to, so it has to go before the
    // record does.
    smsgms_picture_clear(h->picture);
    SM_Free(h->picture);
}

void Datagram(H* h, const std::uint8_t* p, std::uint32_t n) {
    FreePicture(h);
    h->picture = SM_AllocZeroed<PictureMessage>();
    if (!h->picture) {
        // The datagram's block still goes with the indication.
        PictureMessage none;
        // Read into a local record just for the side effect of freeing the datagram's block; a
        // bitmap it produced is freed in the next line.
        smsgms_datagram_read(p, n, &none);
        smsgms_picture_clear(&none);
        return Log("no memory for the picture record; the datagram is lost");
    }
    h->result = smsgms_datagram_read(p, n, h->picture);
    // Nothing was taken, so no release is sent: the state stays idle and the port is not paused.
    if (h->result == SMSGMS_DROPPED) {
        FreePicture(h);
        return;
    }
    h->parse_flag = h->result == SMSGMS_NOT_PICTURE ? 1 : 0;
    // The store waits for the release answer, so the picture record must live on in the instance
    // until then.
    Release(h, kReleaseAccept);
}

// Runs on the release answer. The message takes the bitmap out of the picture record, and the
// request holds its own copy of the message's sub-blocks, so both the record and the message can
// be freed before the request is sent.
void Store(H* h) {
    sms_msg_free(h->message);
    h->message = h->picture ? smsgms_message_build(h->picture, h->result) : nullptr;
    FreePicture(h);
    std::uint8_t* m = smsgms_store_request(h->message);
    sms_msg_free(h->message);
    h->message = nullptr;
    if (!m) {
        Log("no message to store; the port resumes");
        // The port was paused by the release just answered, so it has to be resumed here or no
        // further datagram would come in.
        return Resume(h, kResumeAfterStore);
    }
    h->state = SMSGMS_S_STORE;
    Send(h, kMemoryResource, m);
}

// ---- Answers ----

void PortAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (h->state != SMSGMS_S_OPEN_PORT) return;
    // Both the OK and the fail answer come here and go on to the memory status. An answer of 3
    // bytes is the shortest with a handle; a shorter one leaves 0.
    h->port_handle = n > SMSGMS_HANDLE_BYTE ? p[SMSGMS_HANDLE_BYTE] : 0;
    AskStatus(h, kAskedAtStart);
}

void StatusAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (h->state != SMSGMS_S_MEMORY_STATUS) return;
    std::uint16_t count = 0;
    // Fails for fewer than 3 bytes, which is why p[2] can be read below without a check of its
    // own.
    if (!smsgms_phone_count(p, n, &count)) {
        Log("a memory status answer cut short; waiting for the memory");
        h->state = SMSGMS_S_WAIT_MEMORY_CHANGE;
        return;
    }
    // MemoryReady leaves this state when the indication comes and repeats the question with the
    // reason still in asked.
    if (p[2] == SMS_MEM_SIM_NOT_READY) {
        h->state = SMSGMS_S_WAIT_MEMORY_CHANGE;
        return;
    }
    // 149 messages leave room for one more; 150 are full.
    const bool room = count < SMSGMS_PHONE_MESSAGES_MAX;
    switch (h->asked) {
    case kAskedOnErased:
        // This question is asked only while the port is paused, so room means a resume. Without
        // room the port is paused already and no release is needed.
        if (room) return Resume(h, kResumeOnRoom);
        h->state = SMSGMS_S_IDLE;
        return;
    case kAskedOnAlmostFull:
    case kAskedAtStart:
    case kAskedAfterStore:
    default:
        if (room) {
            h->state = SMSGMS_S_IDLE;
            return;
        }
        // The release answer marks the port paused and returns to idle, where an erased indication
        // can start the way back.
        Release(h, kReleaseReject);
        return;
    }
}

void ReleaseAnswer(H* h) {
    if (h->state != SMSGMS_S_RELEASE) return;
    // Set for both kinds, before Store, because the port is paused whether the datagram was taken
    // or refused for a full memory.
    h->paused = 1;
    if (h->release_kind == kReleaseReject) {
        h->state = SMSGMS_S_IDLE;
        return;
    }
    Store(h);
}

void ResumeAnswer(H* h) {
    if (h->state != SMSGMS_S_NEXT_DATAGRAM) return;
    h->paused = 0;
    // The message just stored may have been the last that fits, so the memory is measured again
    // before the application goes idle.
    if (h->resume == kResumeAfterStore) return AskStatus(h, kAskedAfterStore);
    h->state = SMSGMS_S_IDLE;
}

void StoreAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (h->state != SMSGMS_S_STORE) return;
    // An answer without a status byte counts as 0xFF.
    const std::uint8_t status = n > 2 ? p[2] : 0xFF;
    if (status == SMS_MEM_DONE) {
        // Location high byte first: 0x01 and 0x2C give 300. An answer of fewer than 6 bytes gives
        // 0, and the message still counts as stored.
        h->stored_location = n > 5 ? static_cast<std::uint16_t>(p[4] << 8 | p[5]) : 0;
        Notify(h, SMSSN_STORED, h->stored_location);
        return Resume(h, kResumeAfterStore);
    }
    if (status == SMS_MEM_FULL) {
        Notify(h, SMSSN_MEMORY_FULL);
        // No resume here: the flow ends idle with the port still paused, until an erased
        // indication finds room.
        return Release(h, kReleaseReject);
    }
    // Not stored for another reason: nothing is said.
    std::fprintf(stderr, "SMS_GMS : the store refused with status %u\n", static_cast<unsigned>(status));
    Resume(h, kResumeAfterStore);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&smsgmsApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // The base class has set up its part in the call above, so only the fields behind it are
    // cleared. The storage is static and may hold an earlier instance's values after
    // smsgms_forget_for_test.
    std::memset(reinterpret_cast<std::uint8_t*>(h) + sizeof(PanelApp), 0, sizeof(H) - sizeof(PanelApp));
    h->stack = SM_StateStackN<2>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    // The five indications here are the ones MessageIn turns into events. A new one needs an entry
    // in this list and a case there.
    static const std::uint16_t kIndications[] = {0xFFFF,
                                                 Key(kMemoryResource, SMS_MEM_ERASED_IND),
                                                 Key(kMemoryResource, SMS_MEM_READY_IND),
                                                 Key(kMemoryResource, SMS_MEM_ALMOST_FULL_IND),
                                                 Key(WDP_RESOURCE, WDP_UNITDATA_ERROR_IND),
                                                 Key(WDP_RESOURCE, WDP_UNITDATA_IND),
                                                 0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    h->state = SMSGMS_S_CONSTRUCTED;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&smsgmsApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // The state check keeps a repeated start event from opening the port a second time.
    if (h->state == SMSGMS_S_CONSTRUCTED) OpenPort(h);
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // Without a payload n is 0, so the length checks of the answer handlers keep them from reading
    // p.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    switch (static_cast<std::uint16_t>(a3)) {
    case Key(WDP_RESOURCE, WDP_HANDLE_OK_RESP):
    case Key(WDP_RESOURCE, WDP_HANDLE_FAIL_RESP): PortAnswer(h, p, n); break;
    case Key(WDP_RESOURCE, WDP_HANDLE_MARK_RESP): ReleaseAnswer(h); break;
    case Key(WDP_RESOURCE, WDP_HANDLE_UNMARK_RESP): ResumeAnswer(h); break;
    case Key(WDP_RESOURCE, WDP_UNITDATA_IND):
        // A data reference means something only from a sender of this device.
        if (a1 && !ooc_send0(ooc_as<void>(a1), CL_IS_LOCAL)) {
            // The indication is neither read nor freed through: its reference is a pointer of the
            // other device and names nothing here. A message without a sender object (a1 of 0) is
            // taken as local.
            Log("a datagram from another device; dropped");
            break;
        }
        ooc_send(o, SMSGMS_DATAGRAM, a2, n, 0);
        break;
    case Key(WDP_RESOURCE, WDP_UNITDATA_ERROR_IND): ooc_send(o, SMSGMS_WDP_ERROR, a2, n, 0); break;
    case Key(kMemoryResource, SMS_MEM_STATUS_RESP): StatusAnswer(h, p, n); break;
    case Key(kMemoryResource, SMS_MEM_WRITE_RESP): StoreAnswer(h, p, n); break;
    case Key(kMemoryResource, SMS_MEM_READY_IND): ooc_send(o, SMSGMS_MEMORY_READY, a2, n, 0); break;
    case Key(kMemoryResource, SMS_MEM_ERASED_IND): ooc_send(o, SMSGMS_MEMORY_ERASED, a2, n, 0); break;
    case Key(kMemoryResource, SMS_MEM_ALMOST_FULL_IND): ooc_send(o, SMSGMS_MEMORY_ALMOST, a2, n, 0); break;
    default: break;
    }
    return ooc_send_super(&smsgmsApplication_Class, o, id, a1, a2, a3);
}

OocWord MemoryReady(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->state == SMSGMS_S_WAIT_MEMORY_CHANGE) AskStatus(h, h->asked);
    return 0;
}

OocWord MemoryChanged(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->state != SMSGMS_S_IDLE) return 0;
    // Cleared even when the port is not paused, so refusals from before the erasing do not count
    // towards the next memory full notice.
    if (id == SMSGMS_MEMORY_ERASED) h->full_count = 0;
    // With the port open there is nothing to decide here; the status is asked after each store
    // anyway.
    if (!h->paused) return 0;
    AskStatus(h, id == SMSGMS_MEMORY_ERASED ? kAskedOnErased : kAskedOnAlmostFull);
    return 0;
}

OocWord DatagramIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const auto n = static_cast<std::uint32_t>(a2);
    if (h->state != SMSGMS_S_IDLE) {
        Log("a datagram while another one is handled; dropped");
        PictureMessage none;
        // The read frees the datagram's block whatever it returns. A dropped result holds nothing,
        // any other may hold a bitmap that has to be cleared.
        if (smsgms_datagram_read(p, n, &none) != SMSGMS_DROPPED) smsgms_picture_clear(&none);
        return 0;
    }
    Datagram(h, p, n);
    return 0;
}

OocWord WdpError(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    if (h->state != SMSGMS_S_IDLE) return 0;
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const auto n = static_cast<std::uint32_t>(a2);
    // With the port paused and the count at 0, two refusals raise it to 2 and the third sends the
    // notice and starts again at 0. The user is so told once for three refusals, not for each.
    if (n > 6 && p[6] == SMSGMS_WDP_REFUSED && h->paused && h->full_count == SMSGMS_FULL_COUNT) {
        Notify(h, SMSSN_MEMORY_FULL);
        h->full_count = 0;
        return 0;
    }
    ++h->full_count;
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSGMS_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {SMSGMS_MEMORY_READY, MemoryReady},
    {SMSGMS_MEMORY_ERASED, MemoryChanged},
    {SMSGMS_MEMORY_ALMOST, MemoryChanged},
    {SMSGMS_DATAGRAM, DatagramIn},
    {SMSGMS_WDP_ERROR, WdpError},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing {0, nullptr} entry: 9 rows give 8 events. sizeof(H) is the size
// of the whole instance, base class included.
const OocClass smsgmsApplication_Class = {&smsgmsApplication_Class, &PanelApp_Class, kEvents,
                                          static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                          "smsgmsApplication"};

void* smsgmsApplication_create(std::uint16_t object) {
    return SM_CreateStatic(g_instance, g_static, &smsgmsApplication_Class, object);
}

void smsgmsApplication_start_entry(std::uint16_t object) { smsgmsApplication_create(object); }

void* smsgms_instance() { return g_instance; }
// Before the instance exists this reads as constructed, and the getters below give 0.
std::uint8_t smsgms_state() { return g_instance ? g_instance->state : SMSGMS_S_CONSTRUCTED; }
std::uint8_t smsgms_paused() { return g_instance ? g_instance->paused : 0; }
std::uint8_t smsgms_port_handle() { return g_instance ? g_instance->port_handle : 0; }
std::uint8_t smsgms_full_count() { return g_instance ? g_instance->full_count : 0; }
std::uint16_t smsgms_stored_location() { return g_instance ? g_instance->stored_location : 0; }
// Only the pointer is dropped; g_static keeps its contents until Construct clears them.
void smsgms_forget_for_test() { g_instance = nullptr; }
