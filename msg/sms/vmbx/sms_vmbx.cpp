// smsvmbxApplication: the event table, the start-up sequence (data items,
// the SIM's CPHS information and service profile, the card identity, the
// flags file), the announcing messages worked off one at a time, the
// indicators and soft notifications, and the ways into the voice mail
// reader and the voice mailbox number delegate. A reader or number
// delegate that cannot be created (one already runs) is not tried again.
#include "sms_vmbx.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "editor_app.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "panel.h"
#include "panel_app.h"
#include "pmm.h"
#include "sm_runtime.h"
#include "sm_single.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_ui_params.h"
#include "sms_vmbx_number.h"
#include "sms_vmbx_read.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_phonenum.h"

namespace {

// Runs one resident object as a state machine: wait names the start-up answer that is due, and its
// handler sends the next request until Running is reached. Received messages are queued and worked
// off in passes: ask for the line display, examine and copy the message, read the flags file,
// merge, write, read back, then update indicators and soft notifications. busy marks a running
// pass, and file_step says what the next file answer is for. Selecting a soft notification hands
// the stored message to the reader.
constexpr std::uint8_t kGarbageResource = 0x7A;
constexpr std::uint8_t kPanelResource = 0x0E;
constexpr std::uint8_t kMenuResource = 0x18;
constexpr std::uint8_t kSmsResource = 0x02;
constexpr std::uint8_t kCallKeyResource = 0x4A;
constexpr std::uint8_t kItemAls = 17, kItemLine = 0;
constexpr std::uint8_t kSimReady = 11;
constexpr std::uint8_t kStatusNotReady = 0xFB;
constexpr std::uint8_t kSameCard = 0x2A;
constexpr std::uint16_t kMenuServiceItem = 0x054D;
// Bounds H::queue; Received drops a new message when this many are waiting.
constexpr unsigned kQueueMax = 8;
constexpr std::uint16_t kAttrPicture = 0x3018;  // the picture of an indicator

// Resource in the high byte, id in the low one: Key(0x02, 0x05) is 0x0205. The subscription list
// and the switch in MessageIn both use this form.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// What the next flags file answer is for.
enum : std::uint8_t { kFileNone = 0, kFileStartup, kFileMerge, kFileWritten, kFileRefresh };
// Reader request kinds.
enum : std::uint16_t { kReqOptions = 0, kReqCall = 1, kReqMenuItem = 2, kReqCallKey = 3 };

// Owns msg until NextMessage has taken the entry out, examined it and freed the message.
struct Queued {
    SmsMessage* msg;
    std::uint16_t location;
};

// The PanelApp part must stay first: Self casts the object pointer straight to H, and Construct
// clears whatever lies behind that part.
struct H {
    PanelApp app;
    SM_StateStackN<3> stack;
    std::uint8_t wait;
    std::uint8_t panel_state, panel_wait;
    void* pending_descriptor;
    OocWord pending_parent;
    std::uint16_t request_kind;
    // Set by ReadFile and WriteFile. kFileNone means that no file request of this object is
    // pending.
    std::uint8_t file_step;
    SmsvmbxFile file;  // the last flags file answer
    // Allocated at a kind's first soft notification and reused afterwards; blocks[kind] holds the
    // address of texts[kind].
    ucs2_char* texts[SMSVMBX_KINDS];
    AttrWord* blocks[SMSVMBX_KINDS];
    std::uint16_t locations[SMSVMBX_KINDS];
    // Owned copies, at most one for each kind; a newer message replaces the older one, and
    // locations goes with it.
    SmsMessage* stored[SMSVMBX_KINDS];
    std::uint32_t sim_state;
    std::uint32_t waiting;
    // Set by Examine and read again when the file answers arrive, so only one message may be in
    // work at a time.
    SmsvmbxIndication mi;    // of the message being handled
    SmsvmbxIndication last;  // of the last message examined
    Queued queue[kQueueMax];
    std::uint8_t queued;
    std::uint16_t menu_item;
    std::uint8_t number_mode;
    std::uint8_t current_line;
    std::uint8_t reset_flag;
    std::uint8_t two_line_display;
    std::uint8_t stored_slot;
    std::uint8_t reader_kind;
    std::uint8_t busy;
    // Bit sn is set while soft notification sn counts as shown.
    std::uint16_t soft_shown;
    // The indicators' picture lists {3, 0x30180002, picture}: 0x18, 0x1A,
    // 0x1B, 0x1C; the picture shown (0 none).
    AttrWord pictures[4][3];
    std::uint32_t shown_picture[4];
};

H g_static;
H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "SMS_VMBX : %s\n", what); }

// The second byte is the request id; its answer reaches MessageIn under the next id, as 0x2B is
// answered by 0x2C. The bytes are copied into a message block that goes to the communication
// manager.
void Send(H* h, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return Log("no memory for a request");
    std::copy(bytes.begin(), bytes.end(), m);
    CM_ComMgr_SendToResource(resource, h, m);
}

// ---- Permanent flags ----

std::uint32_t PermanentRead() {
    std::uint8_t b[SMSVMBX_PMM_SIZE] = {};
    // A record that cannot be read is written as zeros, and the flags count as 0.
    if (pmm_record_read(SMSVMBX_PMM_GROUP, SMSVMBX_PMM_RECORD, 0, SMSVMBX_PMM_SIZE, b) != PMM_OK) {
        std::uint8_t zero[SMSVMBX_PMM_SIZE] = {};
        pmm_record_write(SMSVMBX_PMM_GROUP, SMSVMBX_PMM_RECORD, zero, SMSVMBX_PMM_SIZE);
        return 0;
    }
    // Low byte first: 01 02 00 00 reads as 0x0201. The top byte is widened before the shift,
    // because as an int it could reach the sign bit.
    return static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// Must keep the byte order that PermanentRead expects.
void PermanentWrite(std::uint32_t v) {
    std::uint8_t b[SMSVMBX_PMM_SIZE] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    if (pmm_record_write(SMSVMBX_PMM_GROUP, SMSVMBX_PMM_RECORD, b, SMSVMBX_PMM_SIZE) != PMM_OK)
        Log("the flags record could not be written");
}

// ---- Panel ----

void PanelOpen(H* h) {
    // Display can ask for the panel again and again; a panel that is opening or open is left as it
    // is.
    if (h->panel_state == SM_PANEL_OPENING || h->panel_state == SM_PANEL_OPEN_REPLACEABLE) return;
    SM_PanelRequest(h, SM_REQUEST_OPEN, SMSVMBX_W_RUNNING, &h->panel_state, const_cast<PANEL_DEFINITION*>(&smsvmbx_panel),
                    SMSVMBX_PANEL_PARENT, &h->pending_descriptor, &h->pending_parent, &h->panel_wait);
}

void PanelClose(H* h) {
    if (h->panel_state == SM_PANEL_NONE) return;
    SM_PanelRequest(h, SM_REQUEST_GIVE_UP, 0, &h->panel_state, nullptr, 0, &h->pending_descriptor, &h->pending_parent,
                    &h->panel_wait);
}

// ---- Indicators ----

unsigned IndicatorSlot(std::uint16_t id) {
    // An id other than the three named ones falls into slot 3, the slot of the e-mail indicator.
    switch (id) {
    case SMSVMBX_IND_VOICE: return 0;
    case SMSVMBX_IND_SOFT: return 1;
    case SMSVMBX_IND_FAX: return 2;
    default: return 3;
    }
}

void IndicatorShow(H* h, std::uint16_t id, std::uint32_t picture) {
    const unsigned s = IndicatorSlot(id);
    // The list is part of H, so its address stays valid after this call returns. Its first word
    // counts all three words.
    AttrWord* list = h->pictures[s];
    list[0] = 3;
    list[1] = attr_long(kAttrPicture);
    list[2] = picture;
    h->shown_picture[s] = picture;
    ooc_send(h, PANELAPP_INDICATOR_1, ooc_ptr(indicator_descriptor(id)), ooc_ptr(list), 0);
}

void IndicatorRemove(H* h, std::uint16_t id) {
    h->shown_picture[IndicatorSlot(id)] = 0;
    ooc_send1(h, PANELAPP_INDICATOR_3, ooc_ptr(indicator_descriptor(id)));
}

void Indicators(H* h) {
    // Voice has several pictures, so the old one goes before smsvmbx_voice_picture chooses anew; a
    // result of 0 leaves the indicator off. Fax and e-mail have one picture each and need no such
    // step.
    IndicatorRemove(h, SMSVMBX_IND_VOICE);
    if (const std::uint32_t p = smsvmbx_voice_picture(h->waiting)) IndicatorShow(h, SMSVMBX_IND_VOICE, p);
    if (h->waiting & SMSVMBX_WAIT_FAX) IndicatorShow(h, SMSVMBX_IND_FAX, SMSVMBX_PIC_FAX);
    else IndicatorRemove(h, SMSVMBX_IND_FAX);
    // E-mail and other messages share one indicator, which goes only when neither is waiting.
    if (h->waiting & (SMSVMBX_WAIT_EMAIL | SMSVMBX_WAIT_OTHER)) IndicatorShow(h, SMSVMBX_IND_EMAIL, SMSVMBX_PIC_EMAIL);
    else IndicatorRemove(h, SMSVMBX_IND_EMAIL);
}

// ---- Soft notifications ----

constexpr std::uint16_t kWithIndicator = 1u << SMSVMBX_SN_VOICE_STORED | 1u << SMSVMBX_SN_FAX_FILE_STORED |
                                         1u << SMSVMBX_SN_FAX_STORED | 1u << SMSVMBX_SN_EMAIL_FILE_STORED |
                                         1u << SMSVMBX_SN_EMAIL_STORED | 1u << SMSVMBX_SN_OTHER_PLAIN;

// Depends on the numbering of the soft notifications: voice first, then fax, e-mail and other. A
// new one must be numbered inside the range of its kind.
std::uint8_t KindOf(std::uint8_t sn) {
    if (sn <= SMSVMBX_SN_VOICE_PLAIN) return 0;
    if (sn <= SMSVMBX_SN_FAX) return 1;
    if (sn <= SMSVMBX_SN_EMAIL) return 2;
    return 3;
}

// Brings the common indicator in line with soft_shown and sends something only on a change. To be
// called after every change of soft_shown.
void SoftIndicator(H* h) {
    const bool want = (h->soft_shown & kWithIndicator) != 0;
    if (want && !h->shown_picture[1]) IndicatorShow(h, SMSVMBX_IND_SOFT, SMSVMBX_PIC_SOFT);
    if (!want && h->shown_picture[1]) IndicatorRemove(h, SMSVMBX_IND_SOFT);
}

void SoftRemoveKind(H* h, std::uint8_t kind) {
    for (std::uint8_t sn = 0; sn < SMSVMBX_SN_COUNT; ++sn) {
        // More than one notification of a kind can be up, because the store bit and the presence
        // of the file may differ from message to message; so the whole kind is searched.
        if (KindOf(sn) != kind || !(h->soft_shown & (1u << sn))) continue;
        h->soft_shown = static_cast<std::uint16_t>(h->soft_shown & ~(1u << sn));
        ooc_send1(h, PANELAPP_SOFT_NOTIF_3, ooc_ptr(&smsvmbx_soft_notifications[sn]));
    }
    SoftIndicator(h);
}

// The text of a kind: the one without number below 2, else the second
// with the count.
bool SoftText(H* h, std::uint8_t kind, std::uint16_t one, std::uint16_t many, std::uint8_t count) {
    // Both buffers are kept for later calls, and a new text overwrites the old one in place;
    // callers therefore take down the kind's former notification first. The extra unit holds the
    // ending 0.
    if (!h->texts[kind]) h->texts[kind] = SM_AllocZeroed<ucs2_char>(SMSVMBX_TEXT_MAX + 1);
    if (!h->blocks[kind]) h->blocks[kind] = SM_AllocZeroed<AttrWord>(3);
    if (!h->texts[kind] || !h->blocks[kind]) {
        Log("no memory for a soft notification");
        return false;
    }
    const ucs2_char* t = count < 2 ? text_get(TEXT_ID(one), text_current_language)
                                   : text_format(TEXT_ID(many), static_cast<unsigned>(count));
    sms_text_copy(h->texts[kind], t, SMSVMBX_TEXT_MAX);
    AttrWord* b = h->blocks[kind];
    b[0] = 3;
    b[1] = attr_long(ATTR_TEXT);
    b[2] = ooc_ptr(h->texts[kind]);
    return true;
}

// SoftText must have succeeded for this kind before, since it fills the block that is sent here.
// The tone sounds for each notification, even when the indicator is already on.
void SoftShow(H* h, std::uint8_t sn) {
    const std::uint8_t kind = KindOf(sn);
    h->soft_shown = static_cast<std::uint16_t>(h->soft_shown | 1u << sn);
    ooc_send(h, PANELAPP_SOFT_NOTIF_1, ooc_ptr(&smsvmbx_soft_notifications[sn]), ooc_ptr(h->blocks[kind]),
             SMSVMBX_SOFT_PRIORITY);
    SoftIndicator(h);
    sms_tone_play(h, SMSVMBX_TONE_NOTIFY, SMSVMBX_TONE_NOTIFY_VALUE);
}

// The voice text of the message: false when it has nothing to show.
bool VoiceText(H* h) {
    const SmsvmbxIndication& mi = h->mi;
    if (!mi.voice_count && !mi.line1_state && !mi.line2_state) return false;
    if (h->two_line_display && (h->sim_state & SMSVMBX_SIM_TWO_LINES)) {
        if (h->current_line == 2)
            return mi.line2_state &&
                   SoftText(h, 0, SMSVMBX_TXT_VOICE_LINE2, SMSVMBX_TXT_VOICE_LINE2_N, mi.line2_state);
        return mi.line1_state && SoftText(h, 0, SMSVMBX_TXT_VOICE_LINE1, SMSVMBX_TXT_VOICE_LINE1_N, mi.line1_state);
    }
    // The count of 0 selects the text without a number.
    if (h->waiting & SMSVMBX_WAIT_BOTH) return SoftText(h, 0, SMSVMBX_TXT_VOICE_BOTH, SMSVMBX_TXT_VOICE_BOTH, 0);
    if (mi.line1_state) return SoftText(h, 0, SMSVMBX_TXT_VOICE_LINE1, SMSVMBX_TXT_VOICE_LINE1_N, mi.line1_state);
    if (mi.line2_state) return SoftText(h, 0, SMSVMBX_TXT_VOICE_LINE2, SMSVMBX_TXT_VOICE_LINE2_N, mi.line2_state);
    return SoftText(h, 0, SMSVMBX_TXT_VOICE, SMSVMBX_TXT_VOICE_N, mi.voice_count);
}

// The soft notifications of the message just handled: a kind whose bit the
// message sets and whose message is stored; its former ones go first. A
// count of 0 (nothing waiting any more) shows none.
void SoftNotifications(H* h) {
    const SmsvmbxIndication& mi = h->mi;
    // For fax and e-mail the notification depends on both values, for voice and other messages on
    // the store bit alone.
    const bool file = (h->sim_state & SMSVMBX_SIM_FILE) != 0, store = (mi.flags & SMSVMBX_MI_STORE) != 0;
    if ((mi.flags & SMSVMBX_MI_ANY_VOICE) && h->stored[0]) {
        // Removal comes before the question whether there is a text, so a message with nothing
        // waiting still takes the old notification down.
        SoftRemoveKind(h, 0);
        if (VoiceText(h)) SoftShow(h, store ? SMSVMBX_SN_VOICE_STORED : SMSVMBX_SN_VOICE_PLAIN);
    }
    if ((mi.flags & SMSVMBX_MI_FAX) && h->stored[1]) {
        SoftRemoveKind(h, 1);
        if (mi.fax_count && SoftText(h, 1, SMSVMBX_TXT_FAX, SMSVMBX_TXT_FAX_N, mi.fax_count))
            SoftShow(h, file ? (store ? SMSVMBX_SN_FAX_FILE_STORED : SMSVMBX_SN_FAX_FILE)
                             : (store ? SMSVMBX_SN_FAX_STORED : SMSVMBX_SN_FAX));
    }
    if ((mi.flags & SMSVMBX_MI_EMAIL) && h->stored[2]) {
        SoftRemoveKind(h, 2);
        if (mi.email_count && SoftText(h, 2, SMSVMBX_TXT_EMAIL, SMSVMBX_TXT_EMAIL_N, mi.email_count))
            SoftShow(h, file ? (store ? SMSVMBX_SN_EMAIL_FILE_STORED : SMSVMBX_SN_EMAIL_FILE)
                             : (store ? SMSVMBX_SN_EMAIL_STORED : SMSVMBX_SN_EMAIL));
    }
    if ((mi.flags & SMSVMBX_MI_OTHER) && h->stored[3]) {
        SoftRemoveKind(h, 3);
        if (mi.other_count && SoftText(h, 3, SMSVMBX_TXT_OTHER, SMSVMBX_TXT_OTHER_N, mi.other_count))
            SoftShow(h, store ? SMSVMBX_SN_OTHER_STORED : SMSVMBX_SN_OTHER_PLAIN);
    }
}

// ---- The reader and the number delegate ----

void StartReader(H* h, std::uint8_t kind, std::uint16_t request_kind, std::uint8_t slot) {
    h->reader_kind = kind;
    h->request_kind = request_kind;
    // On this way out the slot is left alone, so the stored message is not lost.
    void* r = smsvmbx_readApplication_create(0, h);
    if (!r) return Log("the reader runs already; not opened");
    SmsvmbxReadStart rec{};
    rec.options_flag = request_kind == kReqOptions ? 1 : 0;
    rec.kind = kind;
    rec.mailbox_index = h->current_line;
    // SMSVMBX_KINDS as the slot means "no stored message"; the menu item, the call key and the
    // long key pass it.
    if (slot < SMSVMBX_KINDS) {
        h->stored_slot = slot;
        rec.location = h->locations[slot];
        rec.message = h->stored[slot];
    }
    if (kind == SMSVMBX_READ_MENU_ITEM) rec.menu_item = h->menu_item;
    ooc_send1(r, SMSVMBX_READ_START, ooc_ptr(&rec));
    // The reader has copied what it needs: the slot is emptied.
    if (slot < SMSVMBX_KINDS) {
        sms_msg_free(h->stored[slot]);
        h->stored[slot] = nullptr;
        h->locations[slot] = 0;
    }
}

// Hands over the line in use and the mode, which Start sets to SMSVMBX_MODE_GET.
void StartNumber(H* h) {
    void* n = smsvmbx_numberApplication_create(0, h);
    if (!n) return Log("the number delegate runs already; not started");
    ooc_send(n, SMSVMBX_START, h->current_line, 0, h->number_mode);
}

// ---- The flags file ----

void ReadFile(H* h, std::uint8_t step) {
    // The purpose is noted before the request goes out, because FileAnswer has only file_step to
    // tell what the answer is for.
    h->file_step = step;
    Send(h, SMSVMBX_SIM_RESOURCE, {0, 0x2B, SMSVMBX_FILE_READ, 0});
}

void WriteFile(H* h) {
    std::uint8_t* m = CM_KMFMes_Alloc(SMSVMBX_FILE_SIZE);
    if (!m) {
        Log("no memory for the file write; read again");
        // Without the write the pass still goes on: the refresh updates the display and calls
        // NextMessage, so the queue does not stall.
        return ReadFile(h, kFileRefresh);
    }
    // A write has the layout of the read answer. The first three bytes are replaced by the
    // request's own, and the flag nibbles in bytes 8 and 9 go out where they came in.
    std::memcpy(m, h->file.bytes, SMSVMBX_FILE_SIZE);
    m[0] = 0;
    m[1] = 0x2B;
    m[2] = SMSVMBX_FILE_WRITE;
    h->file_step = kFileWritten;
    CM_ComMgr_SendToResource(SMSVMBX_SIM_RESOURCE, h, m);
}

// The waiting flags from the last answer and the permanent flags.
void Compute(H* h) {
    const std::uint32_t perm = PermanentRead();
    // Cleared first, so that the early return below leaves nothing waiting.
    h->waiting = 0;
    if (h->file.present) {
        h->sim_state |= SMSVMBX_SIM_FILE;
    } else {
        h->sim_state &= ~SMSVMBX_SIM_FILE;
        // Used up by the first computation that finds no file; while the file is present the flag
        // stays set.
        if (h->reset_flag) {
            PermanentWrite(0);
            h->reset_flag = 0;
            return;
        }
    }
    h->waiting = smsvmbx_waiting_flags(h->file, perm, h->sim_state);
}

// ---- Announcing messages ----

void NextMessage(H* h);

void Running(H* h) {
    h->wait = SMSVMBX_W_RUNNING;
    PanelOpen(h);
    // Messages may have been queued during start-up, when Received does not begin a pass; the
    // first pass begins here. LinesAnswer takes it further.
    if (h->queued && !h->busy) {
        h->busy = 1;
        Send(h, SMSVMBX_SIM_RESOURCE, {0, 0x29, 0x37, 0});
    }
}

bool Store(H* h, std::uint8_t kind, const SmsMessage* m, std::uint16_t location) {
    // The copy is made before the old message is freed, so a lack of memory leaves the former
    // message and its location in place.
    SmsMessage* copy = sms_msg_copy(m);
    if (!copy) {
        Log("no memory for the message copy");
        return false;
    }
    sms_msg_free(h->stored[kind]);
    h->stored[kind] = copy;
    h->locations[kind] = location;
    return true;
}

// Examines one message; true when something of it was stored.
bool Examine(H* h, const Queued& q) {
    if (!q.msg || q.msg->kind != SMS_KIND_DELIVER) return false;
    SmsvmbxIndication mi = smsvmbx_message_indication(q.msg);
    const bool two = (h->sim_state & SMSVMBX_SIM_TWO_LINES) != 0;
    if (!two && (mi.flags & SMSVMBX_MI_LINE1)) {
        mi.flags |= SMSVMBX_MI_VOICE;
        mi.voice_count = mi.line1_state;
    }
    if (!two) mi.flags &= static_cast<std::uint8_t>(~(SMSVMBX_MI_LINE1 | SMSVMBX_MI_LINE2));
    h->last = mi;
    h->mi = mi;
    const std::uint32_t services = h->sim_state & SMSVMBX_SIM_SERVICE_MASK;
    const bool info = (h->sim_state & SMSVMBX_SIM_INFO_READ) != 0;
    bool stored = false;
    // One message can fill several slots; each Store makes its own copy, so the slots are freed
    // independently.
    if ((mi.flags & SMSVMBX_MI_ANY_VOICE) && info && (!(mi.flags & SMSVMBX_MI_LINE2) || two))
        stored |= Store(h, 0, q.msg, q.location);
    if ((mi.flags & SMSVMBX_MI_FAX) &&
        (services == 0 || (services == SMSVMBX_SIM_SERVICE_MASK && (h->sim_state & SMSVMBX_SIM_FAX))))
        stored |= Store(h, 1, q.msg, q.location);
    if ((mi.flags & SMSVMBX_MI_EMAIL) &&
        (services == 0 || (services == SMSVMBX_SIM_SERVICE_MASK && (h->sim_state & SMSVMBX_SIM_EMAIL))))
        stored |= Store(h, 2, q.msg, q.location);
    if ((mi.flags & SMSVMBX_MI_OTHER) && info) stored |= Store(h, 3, q.msg, q.location);
    return stored;
}

// Works through the queue until a message is stored, then leaves with busy still set; the refresh
// at the end of that pass calls this again. Messages with nothing to store are freed and skipped.
// busy falls only when the queue is empty.
void NextMessage(H* h) {
    while (h->queued) {
        const Queued q = h->queue[0];
        // With 3 entries two move up, with 1 none. The freed last place is cleared so that no
        // message pointer stands in the queue twice.
        std::memmove(h->queue, h->queue + 1, (h->queued - 1) * sizeof(Queued));
        h->queue[--h->queued] = Queued{};
        const bool stored = Examine(h, q);
        sms_msg_free(q.msg);
        if (stored) return ReadFile(h, kFileMerge);
    }
    h->busy = 0;
}

// ---- Start-up ----

void AskSimInfo(H* h) {
    // Reached from the item answers, and again from SimState once a SIM that was not ready reports
    // itself.
    h->wait = SMSVMBX_W_SIM_INFO;
    Send(h, SMSVMBX_SIM_RESOURCE, {0, 0x2F, 0x3F, 0});
}

void AskReset(H* h) {
    h->wait = SMSVMBX_W_RESET;
    Send(h, SMSVMBX_SIM_RESOURCE, {0, 0x3B, 0xFA, 0});
}

// Handles two answers in turn: the first tells whether there are two lines, and only then is the
// line in use asked for. A null payload arrives with n = 0 and is turned away by the length test.
void ItemAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (h->wait != SMSVMBX_W_ITEMS || n < 3) return;
    if (p[2] == kItemAls) {
        const std::uint8_t status = n > 3 ? p[3] : 0;
        if (status == 1 || status == 2) {
            h->sim_state |= SMSVMBX_SIM_TWO_LINES;
            Send(h, kGarbageResource, {0, 0x02, kItemLine});
            return;
        }
        h->sim_state &= ~SMSVMBX_SIM_TWO_LINES;
        return AskSimInfo(h);
    }
    if (p[2] == kItemLine) {
        if (n > 4) h->current_line = static_cast<std::uint8_t>(p[4] + 1);
        AskSimInfo(h);
    }
}

void SimInfoAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (h->wait != SMSVMBX_W_SIM_INFO) return;
    const std::uint8_t status = n > 3 ? p[3] : 0;
    // Start-up rests here until a SIM state indication reports kSimReady.
    if (status == kStatusNotReady) {
        h->wait = SMSVMBX_W_WAIT_SIM;
        return;
    }
    if (status == 1 && n > 12) {
        const std::uint8_t b = p[12];
        // Swaps the two lowest bits: 0x01 gives 2, 0x02 gives 1, 0x03 gives 3.
        const std::uint32_t bits = static_cast<std::uint32_t>((b & 1) << 1 | (b >> 1 & 1));
        h->sim_state = (h->sim_state & ~SMSVMBX_SIM_SERVICE_MASK) | bits | SMSVMBX_SIM_INFO_READ;
        // The service profile is asked for only when both bits are set; otherwise start-up goes
        // straight on to the card identity.
        if (bits == SMSVMBX_SIM_SERVICE_MASK) {
            h->wait = SMSVMBX_W_SERVICE;
            Send(h, SMSVMBX_SIM_RESOURCE, {0, 0x31, 0x3B, 0, 0});
            return;
        }
    }
    AskReset(h);
}

void ServiceAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (h->wait != SMSVMBX_W_SERVICE) return;
    // Byte 40 is the highest one read below, hence the length. A short or refused answer changes
    // nothing, and start-up goes on.
    if (n > 40 && (p[4] & 1) && p[2] == 0x3B && p[3] == 1) {
        if (!(p[40] & 0x40)) {
            // Taking this bit back makes Examine store no voice or other messages and makes the
            // call key and the long key open no reader.
            h->sim_state &= ~SMSVMBX_SIM_INFO_READ;
            sms_menu_item_show(h, kMenuServiceItem, 1);
        }
        if (p[40] & 0x08) h->sim_state |= SMSVMBX_SIM_FAX;
        if (p[40] & 0x04) h->sim_state |= SMSVMBX_SIM_EMAIL;
        // Can switch on two lines even where the item answer had switched them off.
        if (p[28] & 0x01) h->sim_state |= SMSVMBX_SIM_TWO_LINES;
    }
    AskReset(h);
}

void ResetAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    // wait keeps this state until the file has been read, so the test of file_step stops a second
    // answer from starting a second read.
    if (h->wait != SMSVMBX_W_RESET || h->file_step != kFileNone) return;
    if (n > 3 && p[2] == 0xFA && p[3] == kSameCard) h->reset_flag = 1;
    ReadFile(h, kFileStartup);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&smsvmbxApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // Clears only what lies behind the base part, which the base class has just constructed. The
    // members that must not be 0 are set afterwards.
    std::memset(reinterpret_cast<std::uint8_t*>(h) + sizeof(PanelApp), 0, sizeof(H) - sizeof(PanelApp));
    h->stack = SM_StateStackN<3>{};
    // Lines count from 1; this value holds when no line is ever reported.
    h->current_line = 1;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    // A new indication needs its Key here as well as a case in MessageIn. Answers to this object's
    // own requests, such as 0x2C, are not listed.
    static const std::uint16_t kIndications[] = {0xFFFF,
                                                 Key(kPanelResource, 0x54),
                                                 Key(kMenuResource, 0x02),
                                                 Key(kGarbageResource, 0x01),
                                                 Key(SMSVMBX_SIM_RESOURCE, 0xED),
                                                 Key(kSmsResource, 0x05),
                                                 Key(kCallKeyResource, 0x06),
                                                 0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    h->wait = SMSVMBX_W_CONSTRUCTED;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&smsvmbxApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // Only the first start has an effect; a repeated one would begin the start-up sequence anew.
    if (h->wait != SMSVMBX_W_CONSTRUCTED) return r;
    h->number_mode = static_cast<std::uint8_t>(SMSVMBX_MODE_GET);
    h->wait = SMSVMBX_W_ITEMS;
    Send(h, kGarbageResource, {0, 0x02, kItemAls});
    return r;
}

// Sorts incoming messages by the key in the low 16 bits of a3. Some go straight to a handler,
// others are sent to the object itself as events with payload and length. The base class gets each
// message afterwards.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // Null gives length 0, so the handlers' length tests also keep them from reading a null
    // payload.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    switch (static_cast<std::uint16_t>(a3)) {
    case Key(SMSVMBX_SIM_RESOURCE, 0x2C): ooc_send(o, SMSVMBX_EV_FILE, a2, n, 0); break;
    case Key(SMSVMBX_SIM_RESOURCE, 0x2A): ooc_send(o, SMSVMBX_EV_LINES, a2, n, 0); break;
    case Key(SMSVMBX_SIM_RESOURCE, 0xED):
        if (h->wait == SMSVMBX_W_WAIT_SIM) ooc_send(o, SMSVMBX_EV_SIM_STATE, a2, n, 0);
        break;
    case Key(SMSVMBX_SIM_RESOURCE, 0x30): SimInfoAnswer(h, p, n); break;
    case Key(SMSVMBX_SIM_RESOURCE, 0x32): ServiceAnswer(h, p, n); break;
    case Key(SMSVMBX_SIM_RESOURCE, 0x3C): ResetAnswer(h, p, n); break;
    case Key(kSmsResource, 0x05): ooc_send(o, SMSVMBX_EV_MESSAGE, a2, n, 0); break;
    case Key(kGarbageResource, 0x01): ooc_send(o, SMSVMBX_EV_ITEM, a2, n, 0); break;
    case Key(kGarbageResource, 0x03): ItemAnswer(h, p, n); break;
    case Key(kPanelResource, 0x54):
        if (h->wait == SMSVMBX_W_RUNNING) ooc_send(o, SMSVMBX_EV_DISPLAY, a2, n, 0);
        break;
    case Key(kMenuResource, 0x00):
        if (h->wait == SMSVMBX_W_RUNNING && n >= 4) {
            // High byte first: 0x05, 0x4D is item 0x054D.
            h->menu_item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
            StartReader(h, SMSVMBX_READ_MENU_ITEM, kReqMenuItem, SMSVMBX_KINDS);
        }
        break;
    case Key(kMenuResource, 0x01):
        if (n > 5 && p[5] == 1) ooc_send0(o, SMSVMBX_EV_MENU_VALUES);
        break;
    case Key(kMenuResource, 0x02):
        if (h->wait == SMSVMBX_W_RUNNING) ooc_send(o, SMSVMBX_EV_MENU, a2, n, 0);
        break;
    case Key(kCallKeyResource, 0x06):
        if (h->wait == SMSVMBX_W_RUNNING) ooc_send(o, SMSVMBX_EV_CALL_KEY, a2, n, 0);
        break;
    default: break;
    }
    return ooc_send_super(&smsvmbxApplication_Class, o, id, a1, a2, a3);
}

OocWord FileAnswer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const auto n = static_cast<std::uint32_t>(a2);
    if (!p || n < 3) {
        Log("a file answer too short; dropped");
        return 0;
    }
    const std::uint8_t step = h->file_step;
    // Whatever a write's answer says, the file is read back, so that the display follows what the
    // SIM holds.
    if (step == kFileWritten) return ReadFile(h, kFileRefresh), 0;
    if (p[2] != SMSVMBX_FILE_READ) {
        // An answer for another selector: read again for whoever waits.
        if (step != kFileNone) ReadFile(h, step);
        return 0;
    }
    h->file = smsvmbx_file_read(p, n);
    // Cleared before the switch, because the branches set the next step through ReadFile or
    // WriteFile; clearing it later would wipe that out.
    h->file_step = kFileNone;
    switch (step) {
    case kFileMerge: {
        std::uint32_t perm = PermanentRead();
        // h->waiting still holds the state before this message. The merge updates the file's bytes
        // and the permanent flags together, and the latter are saved with or without a file.
        smsvmbx_merge(h->mi, h->waiting, h->sim_state, h->file, perm);
        PermanentWrite(perm);
        if (h->file.present) WriteFile(h);
        else ReadFile(h, kFileRefresh);
        return 0;
    }
    case kFileRefresh:
        // The order matters: indicators and voice text read the flags computed here, and
        // NextMessage must come last because Examine overwrites h->mi, which SoftNotifications
        // still needs.
        Compute(h);
        Indicators(h);
        SoftNotifications(h);
        NextMessage(h);
        return 0;
    // No message has been examined yet, so there are no soft notifications to show.
    case kFileStartup:
        Compute(h);
        Indicators(h);
        Running(h);
        return 0;
    default:
        // A read of another's: the flags as they are now.
        Compute(h);
        Indicators(h);
        return 0;
    }
}

OocWord LinesAnswer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const auto n = static_cast<std::uint32_t>(a2);
    // A short or absent answer counts as a display without separate lines.
    h->two_line_display = p && n > 4 ? (p[4] & 1) : 0;
    // During a file step the current message is still in work, so a late answer must not pull out
    // the next one.
    if (h->busy && h->file_step == kFileNone) NextMessage(h);
    return 0;
}

OocWord SimState(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // AskSimInfo changes wait, so a repeated ready indication does nothing.
    if (h->wait == SMSVMBX_W_WAIT_SIM && p && a2 > 3 && p[3] == kSimReady) AskSimInfo(h);
    return 0;
}

OocWord Received(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    // From Start on messages are queued, even while start-up is still running; before that they
    // are ignored.
    if (h->wait == SMSVMBX_W_CONSTRUCTED) return 0;
    std::uint16_t location = 0;
    SmsMessage* m = smsvmbx_received_message(ooc_as<const std::uint8_t>(a1), static_cast<std::uint32_t>(a2), &location);
    if (!m) return 0;
    if (h->queued >= kQueueMax) {
        Log("too many announcing messages waiting; one dropped");
        sms_msg_free(m);
        return 0;
    }
    // The queue takes over the message. If a pass is running or start-up is not done, it waits
    // there for NextMessage.
    h->queue[h->queued++] = Queued{m, location};
    if (h->wait == SMSVMBX_W_RUNNING && !h->busy) {
        h->busy = 1;
        Send(h, SMSVMBX_SIM_RESOURCE, {0, 0x29, 0x37, 0});
    }
    return 0;
}

OocWord ItemChanged(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // Here the line stands in byte 3, while the answer to a request has it in byte 4; both count
    // from 0.
    if (p && a2 > 3 && p[2] == kItemLine) h->current_line = static_cast<std::uint8_t>(p[3] + 1);
    return 0;
}

OocWord Display(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const auto n = static_cast<std::uint32_t>(a2);
    if (!p || h->wait != SMSVMBX_W_RUNNING) return 0;
    // Bytes beyond the payload read as 0, so a short indication needs no special case.
    auto at = [&](std::uint32_t i) { return i < n ? p[i] : 0; };
    // Byte 19 alone opens the panel; byte 12 does so only while byte 10 is 0. With bytes 10 and 12
    // set and byte 19 clear, the panel is closed.
    if (at(19) || (at(12) && !at(10))) PanelOpen(h);
    else PanelClose(h);
    return 0;
}

OocWord MenuRequest(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait == SMSVMBX_W_RUNNING) StartNumber(h);
    return 0;
}

OocWord CallKey(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (!p || a2 < 4 || h->wait != SMSVMBX_W_RUNNING) return 0;
    // The length test above covers bytes 2 and 3. The reader is opened without a stored message.
    if (p[2] == 0 && p[3] == 8 && (h->sim_state & SMSVMBX_SIM_INFO_READ))
        StartReader(h, SMSVMBX_READ_CALL, kReqCallKey, SMSVMBX_KINDS);
    return 0;
}

// Ends an event here without passing it to the base class.
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // The panel gets no further content from here, so it counts as fully open at once; PanelOpen
    // relies on this state.
    if (SM_PanelOpened(h, &h->panel_state) == SM_Next::fill) h->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    SM_PanelClosed(h, &h->panel_state, &h->pending_descriptor, &h->pending_parent);
    return 0;
}

// The reader kind and request kind of select on a soft notification;
// false for the ones that open nothing.
bool Opens(std::uint8_t sn, std::uint8_t* kind, std::uint16_t* request) {
    struct Row {
        std::uint8_t sn, kind;
        std::uint16_t request;
    };
    // SMSVMBX_SN_FAX, SMSVMBX_SN_EMAIL and SMSVMBX_SN_OTHER_PLAIN have no row: selecting them
    // takes the notification off the books but opens no reader, and the message stays in its slot.
    static constexpr Row kRows[] = {
        {SMSVMBX_SN_VOICE_STORED, SMSVMBX_READ_VOICE, kReqOptions},
        {SMSVMBX_SN_VOICE_PLAIN, SMSVMBX_READ_VOICE, kReqCall},
        {SMSVMBX_SN_FAX_FILE_STORED, SMSVMBX_READ_FAX, kReqOptions},
        {SMSVMBX_SN_FAX_FILE, SMSVMBX_READ_FAX, kReqCall},
        {SMSVMBX_SN_FAX_STORED, SMSVMBX_READ_FAX_SHOW, kReqOptions},
        {SMSVMBX_SN_EMAIL_FILE_STORED, SMSVMBX_READ_EMAIL, kReqOptions},
        {SMSVMBX_SN_EMAIL_FILE, SMSVMBX_READ_EMAIL, kReqCall},
        {SMSVMBX_SN_EMAIL_STORED, SMSVMBX_READ_EMAIL_SHOW, kReqOptions},
        {SMSVMBX_SN_OTHER_STORED, SMSVMBX_READ_OTHER_SHOW, kReqOptions},
    };
    for (const Row& r : kRows)
        if (r.sn == sn) {
            *kind = r.kind;
            *request = r.request;
            return true;
        }
    return false;
}

void LongKey(H* h) {
    void* editor = EditorApp_object();
    ucs2_char text[EDITOR_APP_TEXT_MAX + 1] = {};
    const OocWord n = editor ? ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(text), EDITOR_APP_TEXT_MAX) : 0;
    // Only an entry that is exactly "1" counts: "12" fails on the length, and a missing editor
    // gives 0.
    if (n != 1 || text[0] != u'1') return;
    sms_tone_play(h, SMSVMBX_TONE_CALL, SMSVMBX_TONE_CALL_VALUE);
    if (h->sim_state & SMSVMBX_SIM_INFO_READ) StartReader(h, SMSVMBX_READ_CALL, kReqCallKey, SMSVMBX_KINDS);
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    if (code == SMSVMBX_NTF_LONG_KEY) {
        if (h->wait == SMSVMBX_W_RUNNING) LongKey(h);
        return 0;
    }
    const std::uint8_t sn = smsvmbx_soft_index(ooc_as<const PANEL_DEFINITION>(a2));
    // For a panel that is not a soft notification the index is not below the count, and the event
    // goes to the base class.
    if (sn < SMSVMBX_SN_COUNT &&
        (code == SMSVMBX_NTF_LEFT || code == SMSVMBX_NTF_SELECT || code == SMSVMBX_NTF_RIGHT)) {
        // Only the bit and the common indicator are updated; unlike SoftRemoveKind, no removal is
        // sent.
        h->soft_shown = static_cast<std::uint16_t>(h->soft_shown & ~(1u << sn));
        SoftIndicator(h);
        if (h->wait != SMSVMBX_W_RUNNING) return 0;
        const std::uint8_t kind = KindOf(sn);
        // Left and right dismiss the message, so its copy is freed. Select keeps it for
        // StartReader, which empties the slot once the reader has it.
        if (code != SMSVMBX_NTF_SELECT) {
            sms_msg_free(h->stored[kind]);
            h->stored[kind] = nullptr;
            h->locations[kind] = 0;
            return 0;
        }
        std::uint8_t reader = 0;
        std::uint16_t request = 0;
        if (Opens(sn, &reader, &request)) StartReader(h, reader, request, kind);
        return 0;
    }
    return ooc_send_super(&smsvmbxApplication_Class, o, id, a1, a2, a3);
}

// The class below leaves the closing zero row out of its event count, so that row must stay last.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSVMBX_APP_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {SMSVMBX_EV_FILE, FileAnswer},
    {SMSVMBX_EV_LINES, LinesAnswer},
    {SMSVMBX_EV_SIM_STATE, SimState},
    {SMSVMBX_EV_MENU, MenuRequest},
    {SMSVMBX_EV_DISPLAY, Display},
    {SMSVMBX_EV_CALL_KEY, CallKey},
    {SMSVMBX_EV_ITEM, ItemChanged},
    {SMSVMBX_EV_MESSAGE, Received},
    {SMSVMBX_EV_MENU_VALUES, Ignored},
    {SMSVMBX_EV_MENU_EVENT, Ignored},
    {SMSVMBX_NUMBER, Ignored},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

const OocClass smsvmbxApplication_Class = {&smsvmbxApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                           "smsvmbxApplication"};

void* smsvmbxApplication_create(std::uint16_t object) {
    return SM_CreateStatic(g_instance, g_static, &smsvmbxApplication_Class, object);
}

void smsvmbxApplication_start_entry(std::uint16_t object) { smsvmbxApplication_create(object); }

void* smsvmbx_instance() { return g_instance; }
// Before creation the state reads as constructed; the other queries give 0, null or an empty
// indication.
std::uint8_t smsvmbx_wait() { return g_instance ? g_instance->wait : SMSVMBX_W_CONSTRUCTED; }
std::uint32_t smsvmbx_sim_state() { return g_instance ? g_instance->sim_state : 0; }
std::uint32_t smsvmbx_waiting() { return g_instance ? g_instance->waiting : 0; }
std::uint8_t smsvmbx_reset_flag() { return g_instance ? g_instance->reset_flag : 0; }
std::uint8_t smsvmbx_current_line() { return g_instance ? g_instance->current_line : 0; }
std::uint8_t smsvmbx_two_line_display() { return g_instance ? g_instance->two_line_display : 0; }
std::uint8_t smsvmbx_busy() { return g_instance ? g_instance->busy : 0; }
unsigned smsvmbx_queued() { return g_instance ? g_instance->queued : 0; }
std::uint8_t smsvmbx_panel_state() { return g_instance ? g_instance->panel_state : 0; }
// The location is written even when nothing is stored, then as 0. The message still belongs to the
// object, and the pointer ends when the slot is replaced or emptied.
const SmsMessage* smsvmbx_stored(std::uint8_t kind, std::uint16_t* location) {
    if (location) *location = g_instance && kind < SMSVMBX_KINDS ? g_instance->locations[kind] : 0;
    return g_instance && kind < SMSVMBX_KINDS ? g_instance->stored[kind] : nullptr;
}
SmsvmbxIndication smsvmbx_last_indication() { return g_instance ? g_instance->last : SmsvmbxIndication{}; }
std::uint16_t smsvmbx_soft_shown() { return g_instance ? g_instance->soft_shown : 0; }
// Gives the last text made for the kind, even after its notification has gone; null until the
// first one.
const ucs2_char* smsvmbx_soft_text(std::uint8_t kind) {
    return g_instance && kind < SMSVMBX_KINDS ? g_instance->texts[kind] : nullptr;
}
std::uint32_t smsvmbx_indicator_picture(std::uint16_t indicator) {
    return g_instance ? g_instance->shown_picture[IndicatorSlot(indicator)] : 0;
}
