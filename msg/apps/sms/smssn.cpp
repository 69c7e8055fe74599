#include "smssn.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "srvtone.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "soft_notif_appl.h"
#include "text.h"

namespace {

using Q = smssnApplication;

Q* Self(void* o) { return static_cast<Q*>(o); }
Q* Self(GenApp* a) { return reinterpret_cast<Q*>(a); }

Q* g_instance = nullptr;

constexpr std::uint8_t kMemoryResource = 0x14;
constexpr std::uint8_t kPhoneMemory = 2;
constexpr std::uint8_t kUnread = 1;
constexpr std::uint8_t kStatusReq = 0x08, kStatusResp = 0x09, kCountReq = 0x20, kCountResp = 0x21;
constexpr std::uint8_t kReadReq = 0x22, kReadResp = 0x23;
constexpr std::uint8_t kFullInd = 0x0A, kErasedInd = 0x0B, kReadyInd = 0x1A, kReadInd = 0x1B;
constexpr std::uint32_t kTextProperty = 0x30040002;

constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// Internal events of the dispatcher.
enum : std::uint16_t { kEvConstructed = 1 };

// Return points after a count.
enum : std::uint16_t {
    kAfterStart = 1,    // the start-up status check
    kAfterNew = 2,      // new messages: show A and alert
    kAfterRefresh = 3,  // A's count refreshed
    kAfterErased = 4,   // indication 0x0B or 0x9962
    kAfterReady = 5,    // indications 0x1A and 0x1B
};

void Log(const char* what) { std::fprintf(stderr, "smssn: %s\n", what); }

// ---- Requests ----

void Ask(Q* q, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) {
        Log("no memory for a request to the memory server");
        return;
    }
    std::memcpy(m, std::data(bytes), bytes.size());
    CM_ComMgr_SendToResource(kMemoryResource, q, m);
}

void AskStatus(Q* q) {
    Ask(q, {0, kStatusReq});
    q->g.state = SMSSN_S_STATUS;
}

void Count(Q* q, std::uint16_t then) {
    GenApp_Push(&q->g, then);
    Ask(q, {0, kCountReq, kPhoneMemory, 0, kUnread, 0, 0, 0});
    q->g.state = SMSSN_S_COUNT;
}

void AskStored(Q* q) {
    Ask(q, {0, kReadReq, kPhoneMemory, 0, static_cast<std::uint8_t>(q->location >> 8),
            static_cast<std::uint8_t>(q->location), 0, 0});
    q->g.state = SMSSN_S_HEADER;
}

// ---- Indicator and soft notifications ----

const AttrWord kFullArgument[] = {2, 1, 0xC00C};

const void* Indicator() { return indicator_descriptor(INDICATOR_MESSAGE_STORED); }

void IndicatorOn(Q* q) {
    q->indicator_on = 1;
    ooc_send(q, PANELAPP_INDICATOR_1, ooc_ptr(Indicator()), q->memory_full ? ooc_ptr(kFullArgument) : 0, 0);
}

// The indicator is shared with the voice mailbox's (the same id): only an
// indicator the notifier put up is taken down.
void IndicatorRefresh(Q* q) {
    if (q->memory_full) {
        if (q->indicator_on) ooc_send(q, PANELAPP_INDICATOR_3, ooc_ptr(Indicator()), 0, 0);
        q->indicator_on = 1;
        ooc_send(q, PANELAPP_INDICATOR_1, ooc_ptr(Indicator()), ooc_ptr(kFullArgument), 0);
        return;
    }
    if (!q->indicator_on) return;
    q->indicator_on = 0;
    ooc_send(q, PANELAPP_INDICATOR_3, ooc_ptr(Indicator()), 0, 0);
    ooc_send(q, PANELAPP_INDICATOR_3, ooc_ptr(Indicator()), 0, 0);
}

void FreeText(ucs2_char*& t) {
    if (t) os_block_dealloc(t);
    t = nullptr;
}

// A text record for `text` (copied into `held`, which it replaces).
AttrWord* Record(AttrWord*& record, ucs2_char*& held, const ucs2_char* text) {
    if (!record) record = static_cast<AttrWord*>(os_block_alloc(SMSSN_RECORD_WORDS * sizeof(AttrWord)));
    std::size_t n = 0;
    while (text && text[n]) ++n;
    auto* copy = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    if (!record || !copy) {
        if (copy) os_block_dealloc(copy);
        Log("no memory for a notification's text");
        return nullptr;
    }
    if (n) std::memcpy(copy, text, n * sizeof(ucs2_char));
    copy[n] = 0;
    FreeText(held);
    held = copy;
    record[0] = SMSSN_RECORD_WORDS;
    record[1] = kTextProperty;
    record[2] = ooc_ptr(held);
    record[3] = 0xC06B0000;
    record[4] = 0xC06A0000;
    return record;
}

void Show(Q* q, const PANEL_DEFINITION* which, AttrWord* record) {
    const OocWord priority = which == smssn_notification_a() ? SMSSN_PRIORITY_A : SMSSN_PRIORITY_B;
    if (record) ooc_send(q, PANELAPP_SOFT_NOTIF_1, ooc_ptr(which), ooc_ptr(record), priority);
}
void Remove(Q* q, const PANEL_DEFINITION* which) { ooc_send(q, PANELAPP_SOFT_NOTIF_3, ooc_ptr(which), 0, 0); }

void ShowA(Q* q) {
    if (q->kind != SMSSN_SHOWN_A) return;
    const ucs2_char* text = q->counts.count < 2
                                ? text_get(TEXT_ID(SMSSN_TXT_NEW_MESSAGE), text_current_language)
                                : text_format(text_get(TEXT_ID(SMSSN_TXT_NEW_MESSAGES), text_current_language),
                                              q->counts.count);
    AttrWord* r = Record(q->count_record, q->count_text, text);
    Remove(q, smssn_notification_a());
    Show(q, smssn_notification_a(), r);
}

void Clear(Q* q) {
    Remove(q, smssn_notification_a());
    Remove(q, smssn_notification_b());
    q->b_shown = 0;
    FreeText(q->full_text);
    q->kind = SMSSN_SHOWN_NONE;
}

// ---- Tones and the alert ----

void PlayTone(Q* q, bool memory_full, bool keep) {
    auto* r = static_cast<TonePlayReq*>(q->tone_request);
    if (!r) r = static_cast<TonePlayReq*>(os_block_alloc(sizeof(TonePlayReq)));
    if (!r) return;
    *r = TonePlayReq{};
    r->tone_id = memory_full ? SMSSN_TONE_MEMORY_FULL : SMSSN_TONE_MESSAGE;
    if (memory_full) {
        r->tone_type = 6;
    } else {
        r->tone_type = 0;
        r->repeat = 3;
    }
    r->volume = 255;
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(r)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, q, m);
    if (keep) {
        q->tone_request = r;
    } else {
        os_block_dealloc(r);
        q->tone_request = nullptr;
    }
}

void StopTone(Q* q) {
    auto* r = static_cast<ToneStopReq*>(q->stop_request);
    if (!r) r = static_cast<ToneStopReq*>(os_block_alloc(sizeof(ToneStopReq)));
    if (!r) return;
    *r = ToneStopReq{0, 0, 3};
    q->stop_request = r;
    if (std::uint8_t* m = srvtone_kmf_tone_stop_req_pack(r->tid, r->handle, r->tone_type)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, q, m);
}

void Request(Q* q, std::uint16_t request);

// The alert; a request remembered meanwhile is handled as if it came now.
void Alert(Q* q) {
    PlayTone(q, q->kind == SMSSN_SHOWN_B, true);
    q->g.state = SMSSN_S_ALERTING;
    GenApp_RequestPanel(&q->g, SM_REQUEST_OPEN, SMSSN_S_ALERTING, &smssn_alert_panel, 0);
    const auto pending = static_cast<std::uint16_t>(q->pending);
    q->pending = SMSSN_PENDING_NONE;
    q->g.answer = 0;
    if (pending != SMSSN_PENDING_NONE) Request(q, pending);
}

// Every event in the alerting state first ends the alert.
void EndAlert(Q* q) {
    GenApp_ReleasePanel(&q->g);
    if (q->tone_request) os_block_dealloc(q->tone_request);
    q->tone_request = nullptr;
    q->g.state = SMSSN_S_IDLE;
}

// ---- The flows ----

void Handle(Q* q, std::uint16_t request);

// A flow has ended: idle, and a request remembered while the notifier was
// busy is handled now.
void Free(Q* q) {
    q->g.state = SMSSN_S_IDLE;
    const auto pending = static_cast<std::uint16_t>(q->pending);
    q->pending = SMSSN_PENDING_NONE;
    q->g.answer = 0;
    if (pending != SMSSN_PENDING_NONE) Handle(q, pending);
}

void NewMessages(Q* q, bool news) {
    if (!news) return Free(q);
    q->memory_full = 0;
    switch (q->kind) {
        case SMSSN_SHOWN_A: ShowA(q); break;
        case SMSSN_SHOWN_B:
            IndicatorRefresh(q);
            Remove(q, smssn_notification_b());
            FreeText(q->count_text);
            q->kind = SMSSN_SHOWN_A;
            ShowA(q);
            IndicatorOn(q);
            break;
        default:
            q->kind = SMSSN_SHOWN_A;
            ShowA(q);
            IndicatorOn(q);
            break;
    }
    Alert(q);
}

void MemoryFull(Q* q) {
    if (q->b_shown) {
        Remove(q, smssn_notification_b());
        q->b_shown = 0;
        FreeText(q->full_text);
    }
    q->memory_full = 1;
    if (q->kind == SMSSN_SHOWN_B) return Alert(q);
    if (q->kind == SMSSN_SHOWN_A) Remove(q, smssn_notification_a());
    IndicatorRefresh(q);
    q->kind = SMSSN_SHOWN_B;
    Show(q, smssn_notification_b(),
         Record(q->count_record, q->count_text, text_get(TEXT_ID(SMSSN_TXT_FULL_REPORTED), text_current_language)));
    IndicatorOn(q);
    Alert(q);
}

void Refresh(Q* q) {
    if (q->kind == SMSSN_SHOWN_A) return Count(q, kAfterRefresh);
    if (q->kind == SMSSN_SHOWN_NONE) IndicatorOn(q);
    Free(q);
}

void Handle(Q* q, std::uint16_t request) {
    switch (request) {
        case SMSSN_PENDING_NEW_MESSAGE:
            if (q->second == 0) return Count(q, kAfterNew);
            return AskStored(q);
        case SMSSN_PENDING_STORED: return Count(q, kAfterNew);
        case SMSSN_PENDING_MEMORY_FULL: MemoryFull(q); return;
        case SMSSN_PENDING_REFRESH: Refresh(q); return;
        default: Free(q); return;
    }
}

void Erased(Q* q) {
    q->memory_full = 0;
    if (q->kind == SMSSN_SHOWN_A) Remove(q, smssn_notification_a());
    else if (q->kind == SMSSN_SHOWN_B) Remove(q, smssn_notification_b());
    q->kind = SMSSN_SHOWN_NONE;
    if (!q->indicator_on) return Free(q);
    Count(q, kAfterErased);
}

void Changed(Q* q, bool read) {
    if (read && q->kind == SMSSN_SHOWN_A) Remove(q, smssn_notification_a());
    if (q->kind == SMSSN_SHOWN_B) return Free(q);
    Count(q, kAfterReady);
}

void MemoryFullIndication(Q* q) {
    if (!q->b_shown) {
        Show(q, smssn_notification_b(),
             Record(q->full_record, q->full_text, text_get(TEXT_ID(SMSSN_TXT_MEMORY_FULL), text_current_language)));
        q->b_shown = 1;
    }
    PlayTone(q, true, false);
    Free(q);
}

// ---- Replies ----

void StatusReply(Q* q, const std::uint8_t* p, std::uint32_t n) {
    if (q->g.state != SMSSN_S_STATUS) return;
    const SmssnStatusInfo s = smssn_status_read(p, n);
    if (s.status == SmssnStatus::NotReady) {
        q->g.state = SMSSN_S_WAIT_READY;
        return;
    }
    if (s.status == SmssnStatus::Ready) {
        if (s.all_full) {
            q->memory_full = 1;
            IndicatorOn(q);
        } else {
            return Count(q, kAfterStart);
        }
    }
    Free(q);
}

void CountReply(Q* q, const std::uint8_t* p, std::uint32_t n) {
    if (q->g.state != SMSSN_S_COUNT) return;
    const bool news = smssn_count_read(p, n, &q->counts);
    q->g.state = SMSSN_S_IDLE;
    switch (GenApp_Pop(&q->g)) {
        case kAfterStart:
            if (news) IndicatorOn(q);
            return Free(q);
        case kAfterNew: return NewMessages(q, news);
        case kAfterRefresh:
            if (news) ShowA(q);
            return Free(q);
        case kAfterErased:
            IndicatorRefresh(q);
            if (news) IndicatorOn(q);
            return Free(q);
        case kAfterReady:
            if (news) {
                IndicatorOn(q);
                ShowA(q);
            } else {
                if (q->kind == SMSSN_SHOWN_A) Remove(q, smssn_notification_a());
                IndicatorRefresh(q);
            }
            return Free(q);
        default: return Free(q);
    }
}

void StoredReply(Q* q, const std::uint8_t* p, std::uint32_t n) {
    if (q->g.state != SMSSN_S_HEADER) return;
    switch (smssn_stored_read(p, n)) {
        case SmssnStored::Count: return Count(q, kAfterNew);
        case SmssnStored::Indicator:
            if (q->kind != SMSSN_SHOWN_A) IndicatorOn(q);
            return Free(q);
        default: return Free(q);
    }
}

// ---- Handlers ----

bool Busy(const Q* q) { return q->g.state != SMSSN_S_IDLE && q->g.state != SMSSN_S_ALERTING; }

// The requests of the owners that are remembered while busy.
void Request(Q* q, std::uint16_t request) {
    if (q->g.state == SMSSN_S_NONE) return;
    if (q->g.state == SMSSN_S_ALERTING) EndAlert(q);
    if (Busy(q)) {
        q->pending = request;
        q->g.answer = request;
        return;
    }
    Handle(q, request);
}

OocWord OwnerEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Q* q = Self(o);
    switch (id) {
        case SMSSN_MEMORY_FULL: Request(q, SMSSN_PENDING_MEMORY_FULL); break;
        case SMSSN_STORED: Request(q, SMSSN_PENDING_STORED); break;
        case SMSSN_REPORT_DONE: Request(q, SMSSN_PENDING_REFRESH); break;
        case SMSSN_NEW_MESSAGE:
            // The arguments go with the request: a later one replaces them.
            if (q->g.state == SMSSN_S_NONE) break;
            q->location = static_cast<std::uint16_t>(a1);
            q->second = static_cast<std::uint16_t>(a2);
            Request(q, SMSSN_PENDING_NEW_MESSAGE);
            break;
        default: break;
    }
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Q* q = Self(o);
    if (q->g.state != SMSSN_S_CONSTRUCTED) return 0;
    q->kind = SMSSN_SHOWN_NONE;
    AskStatus(q);
    return 0;
}

// 0x9962 and the indications: dropped while busy.
OocWord ChangeEvent(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    Q* q = Self(o);
    if (q->g.state == SMSSN_S_WAIT_READY && id == SMSSN_EV_READY) {
        AskStatus(q);
        return 0;
    }
    if (q->g.state == SMSSN_S_ALERTING) EndAlert(q);
    if (q->g.state != SMSSN_S_IDLE) return 0;
    switch (id) {
        case SMSSN_CHANGED:
        case SMSSN_EV_ERASED: Erased(q); break;
        case SMSSN_EV_READY: Changed(q, false); break;
        case SMSSN_EV_READ: Changed(q, true); break;
        case SMSSN_EV_FULL: MemoryFullIndication(q); break;
        default: break;
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Q* q = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    switch (static_cast<std::uint16_t>(a3)) {
        case Key(kMemoryResource, kStatusResp): StatusReply(q, p, n); break;
        case Key(kMemoryResource, kCountResp): CountReply(q, p, n); break;
        case Key(kMemoryResource, kReadResp): StoredReply(q, p, n); break;
        case Key(kMemoryResource, kErasedInd): ooc_send0(o, SMSSN_EV_ERASED); break;
        case Key(kMemoryResource, kReadyInd): ooc_send0(o, SMSSN_EV_READY); break;
        case Key(kMemoryResource, kReadInd): ooc_send0(o, SMSSN_EV_READ); break;
        case Key(kMemoryResource, kFullInd): ooc_send0(o, SMSSN_EV_FULL); break;
        default: break;
    }
    return ooc_send_super(&smssnApplication_Class, o, id, a1, a2, a3);
}

void Report(Q* q, std::uint16_t event, OocWord counts) {
    if (q->g.owner) ooc_send1(q->g.owner, event, counts);
}

void KeyOnA(Q* q, std::uint16_t code) {
    const std::uint16_t event = code == SMSSN_NTF_OPEN ? SMSSN_CHOSEN : SMSSN_WAIT;
    const std::uint8_t state = q->g.state;
    if (state != SMSSN_S_ALERTING && state != SMSSN_S_IDLE) {
        StopTone(q);
        Report(q, event, ooc_ptr(&q->counts));
        return;
    }
    if (state == SMSSN_S_ALERTING) EndAlert(q);
    const bool with_counts = event == SMSSN_CHOSEN || state == SMSSN_S_ALERTING;
    Report(q, event, with_counts ? ooc_ptr(&q->counts) : 0);
    if (g_instance != q) return;  // the owner ended the notifier
    Clear(q);
    StopTone(q);
    q->g.state = SMSSN_S_IDLE;
}

void KeyOnB(Q* q) {
    if (q->g.state != SMSSN_S_ALERTING && q->g.state != SMSSN_S_IDLE) return;
    if (q->g.state == SMSSN_S_ALERTING) EndAlert(q);
    Remove(q, smssn_notification_b());
    if (q->b_shown) {
        q->b_shown = 0;
        FreeText(q->full_text);
    } else {
        q->kind = SMSSN_SHOWN_NONE;
        FreeText(q->count_text);
    }
    StopTone(q);
    q->g.state = SMSSN_S_IDLE;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Q* q = Self(o);
    const auto code = static_cast<std::uint16_t>(a1);
    const bool on_a = a2 == ooc_ptr(smssn_notification_a()), on_b = a2 == ooc_ptr(smssn_notification_b());
    if (q->g.state != SMSSN_S_NONE && (on_a || on_b)) {
        if (on_a && (code == SMSSN_NTF_WAIT || code == SMSSN_NTF_DISMISSED || code == SMSSN_NTF_OPEN))
            KeyOnA(q, code);
        else if (on_b && (code == SMSSN_NTF_WAIT || code == SMSSN_NTF_OPEN))
            KeyOnB(q);
        return 0;
    }
    return GenApp_PanelNotified(o, id, a1, a2, a3);
}

void AlertKey(GenApp* a, std::uint16_t code, OocWord, OocWord) {
    Q* q = Self(a);
    if (code != SMSSN_NTF_ALERT || (a->state != SMSSN_S_ALERTING && a->state != SMSSN_S_IDLE)) return;
    EndAlert(q);
    StopTone(q);
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord, OocWord, OocWord) {
    if (event == kEvConstructed) a->state = SMSSN_S_CONSTRUCTED;
}

void Freeing(GenApp* a) {
    Q* q = Self(a);
    if (q->tone_request) os_block_dealloc(q->tone_request);
    if (q->stop_request) os_block_dealloc(q->stop_request);
    if (q->full_record) os_block_dealloc(q->full_record);
    if (q->count_record) os_block_dealloc(q->count_record);
    FreeText(q->full_text);
    FreeText(q->count_text);
    q->tone_request = q->stop_request = nullptr;
    q->full_record = q->count_record = nullptr;
    if (g_instance == q) g_instance = nullptr;
}

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF,
                                      Key(kMemoryResource, kFullInd),
                                      Key(kMemoryResource, kErasedInd),
                                      Key(kMemoryResource, kReadyInd),
                                      Key(kMemoryResource, kReadInd),
                                      0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

const GenAppKind kKind = {&smssnApplication_Class,
                          nullptr,
                          offsetof(smssnApplication, stack),
                          4,
                          false,
                          kSubscriptions,
                          kEvConstructed,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          nullptr,
                          AlertKey,
                          nullptr,
                          Freeing};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {SMSSN_MEMORY_FULL, OwnerEvent},
    {SMSSN_STORED, OwnerEvent},
    {SMSSN_CHANGED, ChangeEvent},
    {SMSSN_REPORT_DONE, OwnerEvent},
    {SMSSN_NEW_MESSAGE, OwnerEvent},
    {SMSSN_START, Start},
    {SMSSN_EV_ERASED, ChangeEvent},
    {SMSSN_EV_READY, ChangeEvent},
    {SMSSN_EV_READ, ChangeEvent},
    {SMSSN_EV_FULL, ChangeEvent},
    {0, nullptr},
};

}  // namespace

const OocClass smssnApplication_Class = {&smssnApplication_Class, &PanelApp_Class, kEvents,
                                         static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                         sizeof(smssnApplication), "smssnApplication"};

void* smssnApplication_create(unsigned long object, void* owner) {
    if (g_instance) return g_instance;
    g_instance = static_cast<Q*>(GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner));
    return g_instance;
}

const PANEL_DEFINITION* smssn_notification_a() { return &smssn_soft_a; }
const PANEL_DEFINITION* smssn_notification_b() { return &smssn_soft_b; }
const AttrWord* smssn_full_argument() { return kFullArgument; }

smssnApplication* smssn_instance() { return g_instance; }
