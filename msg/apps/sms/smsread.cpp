// The message reader: its starts, the servers it asks for what it shows,
// the re-read of a message whose part has arrived, its exits and its
// finishing delay. The message panel's part is smsread_panel.cpp.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "pb_entry.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "sms_store_records.h"
#include "sms_subblock.h"
#include "sms_ui_params.h"
#include "smsread_app.h"
#include "text.h"

namespace {

using R = smsreadApplication;

std::atomic<unsigned> g_live{0};
bool g_single = false;
smsreadApplication* g_instance = nullptr;

void Trace(const char* text) { std::fprintf(stderr, "SMSREAD : %s\n", text); }
void TraceState(const char* what, std::uint8_t state) {
    std::fprintf(stderr, "SMSREAD : %s in state %u: dropped\n", what, state);
}

R* Of(void* o) { return static_cast<R*>(o); }
R* Of(GenApp* a) { return reinterpret_cast<R*>(a); }

// Internal events of the dispatcher.
enum : std::uint16_t {
    kEvInit = 1,
    kEvFinishTimer,
    kEvWaitNoteTimer,
    kEvRetryTimer,
};

// Return points.
enum : std::uint16_t {
    kRpSubblockFormats = 5,
    kRpSubblockShow = 4,
    kRpSubblockExit = 6,
    kRpStoredFormats = 10,
    kRpStoredShow = 9,
    kRpStoredSim = 2,
    kRpStoredHeader = 1,
    kRpStoredExit = 11,
    kRpListExit = 12,
    kRpMessageFormats = 15,
    kRpMessageShow = 14,
    kRpMessageExit = 16,
    kRpFinishSubblock = 7,
    kRpFinishStored = 8,
    kRpFinishList = 13,
    kRpFinishMessage = 17,
};

// Keys of the replies and indications.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}
constexpr std::uint16_t kKeyDate = Key(SMSREAD_CALENDAR_RESOURCE, SMSREAD_DATE_FORMAT_RESP);
constexpr std::uint16_t kKeyTime = Key(SMSREAD_TIME_RESOURCE, SMSREAD_TIME_FORMAT_RESP);
constexpr std::uint16_t kKeyRead = Key(SMSREAD_MEMORY_RESOURCE, SMS_MEM_CONCAT_READ_RESP);
constexpr std::uint16_t kKeyHeader = Key(SMSREAD_MEMORY_RESOURCE, SMS_MEM_HEADER_RESP);
constexpr std::uint16_t kKeySim = Key(SMSREAD_SIM_RESOURCE, SMSREAD_SIM_STRING_RESP);
constexpr std::uint16_t kKeyName = Key(SMSREAD_PHONEBOOK_RESOURCE, PB_READ_RESP);
constexpr std::uint16_t kKeyArrived = Key(SMS_RESOURCE, SMS_RECEIVED_IND);

std::uint16_t DefaultTextSize() {
    std::uint8_t v = 0;
    if (!msg_sett_read(MSG_SETT_READING, &v, 1)) msg_sett_default_get(MSG_SETT_READING, &v, 1);
    return v;
}

const ucs2_char* Resolve(OocWord ref) {
    return ref ? text_get(reinterpret_cast<const ucs2_char*>(ref), text_current_language) : nullptr;
}

bool Loading(std::uint8_t s) {
    return (s >= SMSREAD_ST_HEADER && s <= SMSREAD_ST_NAME) || s == SMSREAD_ST_WAIT_NOTE ||
           s == SMSREAD_ST_WAIT_RETRY;
}

// ---- The wait note ----

// The wait note's block: the text, the icon, the 16-bit value (the delay
// before the note shows, 0 the default) and the user allowed to cancel.
void WaitBlock(R* r, std::uint16_t text, std::uint16_t value) {
    std::memset(&r->wait_block, 0, sizeof r->wait_block);
    r->wait_block.show = 1;
    r->wait_block.text = ooc_ptr(TEXT_ID(text));
    r->wait_block.value = SMSREAD_WAIT_ICON;
    r->wait_block.delay_ms = value;
    r->wait_block.may_cancel = 1;
}

bool StartWait(R* r) {
    r->wait = wait_delegApplication_create(0, r);
    if (!r->wait) return false;
    ooc_send1(r->wait, WAIT_DELEG_START, ooc_ptr(&r->wait_block));
    return true;
}

void CloseWait(R* r, std::uint16_t how) {
    void* w = r->wait;
    r->wait = nullptr;
    if (w) ooc_send0(w, how);
}

// ---- Requests ----

bool Send(R* r, std::uint8_t resource, std::uint8_t* m) {
    if (!m) return false;
    if (CM_ComMgr_SendToResource(resource, r, m) != 0) return false;
    return true;
}

void Formats(R* r);
void DateFormat(R* r, const std::uint8_t* reply, std::uint32_t length);
void TimeFormat(R* r, const std::uint8_t* reply, std::uint32_t length);
void Prepare(R* r);
void Show(R* r);
void Finished(R* r);

void Formats(R* r) {
    r->g.state = SMSREAD_ST_DATE;
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (m) m[0] = 0, m[1] = SMSREAD_DATE_FORMAT_REQ;
    if (!Send(r, SMSREAD_CALENDAR_RESOURCE, m)) {
        Trace("no calendar server: the default date format");
        DateFormat(r, nullptr, 0);
    }
}

void DateFormat(R* r, const std::uint8_t* reply, std::uint32_t length) {
    if (reply) r->date_format = smsread_date_format_of(reply, length, r->date_format);
    r->g.state = SMSREAD_ST_TIME;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (m) m[0] = 0, m[1] = SMSREAD_TIME_FORMAT_REQ, m[2] = 1, m[3] = 0;
    if (!Send(r, SMSREAD_TIME_RESOURCE, m)) {
        Trace("no time server: the default time format");
        TimeFormat(r, nullptr, 0);
    }
}

void Read(R* r) {
    r->g.state = SMSREAD_ST_READ;
    std::uint8_t* m = sms_mem_req22_build(SMS_FOLDER_ANY, r->location, true);
    if (m) m[2] = r->memory;
    if (!Send(r, SMSREAD_MEMORY_RESOURCE, m)) {
        Trace("the read request could not be sent: an empty message");
        r->message = sms_msg_new();
        GenApp_Push(&r->g, kRpStoredHeader);
        Prepare(r);
    }
}

void TimeFormat(R* r, const std::uint8_t* reply, std::uint32_t length) {
    r->time_format = sms_reply_setting_get(reply, reply ? length : 0);
    switch (GenApp_Pop(&r->g)) {
    case kRpSubblockFormats:
        GenApp_Push(&r->g, kRpSubblockShow);
        Prepare(r);
        return;
    case kRpStoredFormats:
        GenApp_Push(&r->g, kRpStoredShow);
        Read(r);
        return;
    case kRpMessageFormats:
        GenApp_Push(&r->g, kRpMessageShow);
        Prepare(r);
        return;
    default: Trace("formats without a return point"); return;
    }
}

std::uint8_t* NameRequest(const ucs2_char* number) {
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_REQ);
    if (!msg) return nullptr;
    msg->header[PB_READ_HDR_WALK_MODE] = 1;
    msg->header[PB_READ_HDR_ORDER_KIND] = 3;
    msg->header[PB_READ_HDR_OPTIONS] = 1;
    msg->header[PB_READ_HDR_WANTED] = 3;
    msg->header[PB_READ_HDR_MEMORY] = PB_MEM_DEFAULT;
    msg->header[PB_READ_HDR_LOCATION] = 0xFF;
    msg->header[PB_READ_HDR_LOCATION + 1] = 0xFF;
    std::uint8_t* payload = nullptr;
    if (kmf_sb_node* sb = kmf_sb_new(PB_FT_NUMBER)) {
        const std::uint32_t room = kmf_sb_table_size(PB_FT_NUMBER) > 12 ? (kmf_sb_table_size(PB_FT_NUMBER) - 12) / 2 : 0;
        std::uint32_t n = ucs2_strlen(number);
        if (n > room) n = room;
        std::memcpy(kmf_sb_bytes(sb) + 10, number, n * sizeof(ucs2_char));
        kmf_sb_append(msg, sb);
        kmf_msg_build(msg, &payload);
    }
    kmf_msg_node_free(msg);
    return payload;
}

void AfterLookups(R* r);

// Step 7: the sender's name from the phonebook, or the SIM string of a
// flagged message.
void Lookups(R* r) {
    const bool flagged = r->message && r->message->special_originator == 1;
    if (flagged) {
        r->g.answer = 0;
        smsread_detail_sim_string(&r->detail, r->sim_string, r->text_size);
        AfterLookups(r);
        return;
    }
    if (r->detail.number_source == 1 && r->detail.number[0] != 0) {
        r->g.state = SMSREAD_ST_NAME;
        if (Send(r, SMSREAD_PHONEBOOK_RESOURCE, NameRequest(r->detail.number))) return;
        Trace("the phonebook request could not be sent: no name");
    }
    r->g.answer = 0;
    AfterLookups(r);
}

void Named(R* r, const std::uint8_t* reply) {
    if (smsread_pb_name_of(reply, r->pb_name)) {
        smsread_detail_name(&r->detail, r->message, r->pb_name, r->text_size);
        r->g.answer = 1;
    } else {
        r->g.answer = 0;
    }
    AfterLookups(r);
}

void StoredShown(R* r) {
    if (GenApp_Pop(&r->g) != kRpStoredShow) Trace("the stored message's return point is missing");
    if (r->options & SMSREAD_OPT_WAIT_ENDED) {
        smsread_exit(r, SMSREAD_EXIT_BACK);
        return;
    }
    CloseWait(r, WAIT_DELEG_DONE);
    GenApp_Push(&r->g, kRpStoredExit);
    Show(r);
}

// Step 8.
void AfterLookups(R* r) {
    switch (GenApp_Pop(&r->g)) {
    case kRpStoredHeader:
        if (r->detail.priority != SMSREAD_PRIO_GIVEN) {
            r->g.state = SMSREAD_ST_HEADER;
            std::uint8_t* m = sms_mem_req0e_build(SMS_FOLDER_ANY, r->location);
            if (m) m[2] = r->memory;
            if (Send(r, SMSREAD_MEMORY_RESOURCE, m)) return;
            Trace("the header request could not be sent: no stored name");
        }
        StoredShown(r);
        return;
    case kRpSubblockShow:
        GenApp_Push(&r->g, kRpSubblockExit);
        Show(r);
        return;
    case kRpMessageShow:
        GenApp_Push(&r->g, kRpMessageExit);
        Show(r);
        return;
    default: Trace("lookups without a return point"); return;
    }
}

void HeaderRead(R* r, std::uint8_t* reply, std::uint32_t length) {
    ucs2_char name[SMSREAD_NAME_UNITS + 1];
    if (smsread_stored_name_of(reply, length, name)) smsread_detail_stored_name(&r->detail, name);
    StoredShown(r);
}

// Step 6.
void Prepare(R* r) {
    if (!r->message) r->message = sms_msg_new();
    SmsreadDetailInput in{};
    in.layout = r->layout;
    in.memory = r->memory;
    in.text_size = r->text_size;
    in.date_format = r->date_format;
    in.time_format = r->time_format;
    // A text id resolves into the texts' shared buffer, which building the
    // details reuses for its own texts: the name is copied first.
    ucs2_char given[SMSREAD_HEADER_UNITS + 1];
    if (r->given_name) {
        smsread_copy(given, Resolve(r->given_name), SMSREAD_HEADER_UNITS);
        in.given_name = given;
    }
    in.given_first = (r->options & SMSREAD_OPT_GIVEN_FIRST) != 0;
    smsread_detail_free(&r->detail);
    smsread_detail_build(r->message, in, &r->detail);
    r->list = r->detail.items;
    Lookups(r);
}

void SimString(R* r, const std::uint8_t* reply, std::uint32_t length) {
    smsread_sim_string_of(reply, length, r->sim_string);
    if (GenApp_Pop(&r->g) != kRpStoredSim) Trace("the SIM string's return point is missing");
    GenApp_Push(&r->g, kRpStoredHeader);
    Prepare(r);
}

void MessageRead(R* r, const std::uint8_t* reply, std::uint32_t length) {
    if (r->message) sms_msg_free(r->message);
    r->message = smsread_read_reply_message(reply, length);
    if (r->message->special_originator == 1) {
        GenApp_Push(&r->g, kRpStoredSim);
        r->g.state = SMSREAD_ST_SIM;
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        if (m) m[0] = 0, m[1] = SMSREAD_SIM_STRING_REQ, m[2] = SMSREAD_SIM_STRING_SERVICE, m[3] = 0;
        if (Send(r, SMSREAD_SIM_RESOURCE, m)) return;
        Trace("the SIM string request could not be sent: none");
        SimString(r, nullptr, 0);
        return;
    }
    GenApp_Push(&r->g, kRpStoredHeader);
    Prepare(r);
}

// Step 9.
void Show(R* r) {
    GenApp_CancelPanel(&r->g);
    if (r->options & SMSREAD_OPT_CLOSE) {
        smsread_exit(r, SMSREAD_EXIT_CLOSED);
        return;
    }
    smsread_item_setup(r);
}

// ---- Results ----

ucs2_char* HeaderCopy(const R* r) {
    const std::uint32_t n = ucs2_strlen(r->detail.header);
    auto* t = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * sizeof(ucs2_char)));
    if (t && n) std::memcpy(t, r->detail.header, n * sizeof(ucs2_char));
    return t;
}

void FreeShown(R* r, bool hand_over) {
    smsread_detail_free(&r->detail);
    r->list = nullptr;
    if (!hand_over && r->message) sms_msg_free(r->message);
    r->message = nullptr;
    if (r->object) os_block_dealloc(r->object);
    r->object = nullptr;
}

// Every result record takes the size of the largest, zeroed: a caller
// that frees the record of another start with smsread_result_free (as the
// callers written for the records' earlier single form do) reads zeros
// past its end, never another block.
template <typename T>
T* NewResult() {
    static_assert(sizeof(T) <= sizeof(SmsreadResult));
    void* p = os_block_alloc(sizeof(SmsreadResult));
    if (p) std::memset(p, 0, sizeof(SmsreadResult));
    return static_cast<T*>(p);
}

// Sends the result; false when the owner ended the reader from inside its
// handler.
bool Report(R* r, std::uint16_t event, void* record) {
    if (!r->g.owner) return true;
    r->g.reporting = 1;
    ooc_send1(r->g.owner, event, ooc_ptr(record));
    r->g.reporting = 0;
    return r->g.state != 0;
}

void StartFinishing(R* r) {
    r->g.state = SMSREAD_ST_FINISHING;
    GenApp_StartTimer(&r->g, SMSREAD_FINISH_TICKS, SMSREAD_TIMER_FINISH);
}

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);

// ---- The dispatcher ----

void Dispatch(GenApp* a, std::uint16_t event, OocWord, OocWord, OocWord) {
    R* r = Of(a);
    switch (event) {
    case kEvInit:
        r->g.state = SMSREAD_ST_READY;
        GenApp_RequestPanel(&r->g, SM_REQUEST_OPEN_ANEW, SMSREAD_PANEL_WAITING, &smsread_waiting_panel, 0);
        return;
    case kEvFinishTimer: Finished(r); return;
    case kEvWaitNoteTimer:
        // The exit point of the message shown gives way to the new read's.
        GenApp_Pop(&r->g);
        GenApp_Push(&r->g, kRpStoredShow);
        Read(r);
        return;
    case kEvRetryTimer:
        if (StartWait(r)) {
            r->g.state = SMSREAD_ST_WAIT_NOTE;
            GenApp_StartTimer(&r->g, SMSREAD_WAIT_NOTE_TICKS, SMSREAD_TIMER_WAIT_NOTE);
        } else {
            GenApp_StartTimer(&r->g, SMSREAD_RETRY_TICKS, SMSREAD_TIMER_RETRY);
        }
        return;
    default: return;
    }
}

void Finished(R* r) {
    GenApp_Pop(&r->g);
    r->g.state = 0;
    FreeShown(r, false);
    GenApp_End(&r->g);
}

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    if (purpose == SMSREAD_TIMER_FINISH) GenApp_Dispatch(a, kEvFinishTimer);
    else if (purpose == SMSREAD_TIMER_WAIT_NOTE) GenApp_Dispatch(a, kEvWaitNoteTimer);
    else if (purpose == SMSREAD_TIMER_RETRY) GenApp_Dispatch(a, kEvRetryTimer);
}

void Fill(GenApp* a, std::uint8_t owner_state) { smsread_panel_fill(Of(a), owner_state); }

void Notified(GenApp* a, std::uint16_t code, OocWord x, OocWord y) {
    R* r = Of(a);
    if (r->g.state != SMSREAD_ST_SHOWN || r->g.panel_owner != SMSREAD_PANEL_MESSAGE) return;
    smsread_panel_notified(r, code, x, y);
}

void Freeing(GenApp* a) {
    R* r = Of(a);
    CloseWait(r, WAIT_DELEG_ABANDON);
    FreeShown(r, false);
    if (g_instance == r) g_instance = nullptr;
    g_live.fetch_sub(1);
}

// ---- Handlers ----

bool Ready(R* r, const char* what) {
    if (r->g.state == SMSREAD_ST_READY) return true;
    TraceState(what, r->g.state);
    return false;
}

OocWord StartSubblock(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (!Ready(r, "0x8841")) return 0;
    const auto* p = ooc_as<const SmsreadSubblockParams>(a1);
    r->mode = 2;
    r->sim_string[0] = 0;
    r->options = SMSREAD_OPT_END_KEY;
    r->layout = 1;
    r->label_a = ooc_ptr(TEXT_ID(SMSREAD_TXT_OPTIONS));
    r->label_b = ooc_ptr(TEXT_ID(SMSREAD_TXT_BACK));
    r->label_c = p ? p->label_c : 0;
    r->text_size = p && p->text_size ? p->text_size : DefaultTextSize();
    r->message = p && p->subblock && p->length ? sms_msg_parse_subblocks(p->subblock, p->length, 1) : nullptr;
    if (!r->message) r->message = sms_msg_new();
    GenApp_Push(&r->g, kRpSubblockFormats);
    Formats(r);
    return 0;
}

OocWord StartStored(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (!Ready(r, "0x8842")) return 0;
    const auto* p = ooc_as<const SmsreadStoredParams>(a1);
    r->mode = 1;
    r->options = SMSREAD_OPT_REREAD;
    if (p) {
        r->location = p->location;
        r->memory = p->memory;
        r->layout = p->layout;
        r->text_size = p->text_size;
        if (p->given_first) r->options |= SMSREAD_OPT_GIVEN_FIRST;
        if (!p->no_end_key) r->options |= SMSREAD_OPT_END_KEY;
        if (p->hand_over == 1) r->options |= SMSREAD_OPT_HAND_OVER;
        r->label_a = p->label_a;
        r->label_b = p->label_b;
        r->label_c = p->label_c;
        r->given_name = p->given_name;
    } else {
        Trace("0x8842 without its record: an empty read");
    }
    if (!r->text_size) r->text_size = DefaultTextSize();
    WaitBlock(r, SMSREAD_TXT_OPENING, 0);
    if (!StartWait(r)) Trace("no wait note for the read");
    GenApp_Push(&r->g, kRpStoredFormats);
    Formats(r);
    return 0;
}

OocWord StartList(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (!Ready(r, "0x8843")) return 0;
    const auto* p = ooc_as<const SmsreadListParams>(a1);
    r->mode = 4;
    r->options = 0;
    r->text_size = DefaultTextSize();
    if (p) {
        if (p->no_wrap) r->options |= SMSREAD_OPT_NO_WRAP;
        if (p->report_items) r->options |= SMSREAD_OPT_REPORT_ITEMS;
        if (p->selection) r->options |= SMSREAD_OPT_SELECTION;
        if (p->end_key == 1) r->options |= SMSREAD_OPT_END_KEY;
        r->list = p->items;
        r->label_a = p->label_a;
        r->label_b = p->label_b;
        r->label_c = p->label_c;
        smsread_copy(r->detail.header, Resolve(p->header), SMSREAD_HEADER_UNITS);
        r->detail.priority = SMSREAD_PRIO_GIVEN;
        r->item_index = r->list && p->first_item < r->list->count ? p->first_item : 0;
    }
    GenApp_Push(&r->g, kRpListExit);
    Show(r);
    return 0;
}

OocWord StartMessage(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (!Ready(r, "0x8844")) return 0;
    const auto* p = ooc_as<const SmsreadMessageParams>(a1);
    r->mode = 3;
    r->options = 0;
    r->label_b = ooc_ptr(TEXT_ID(SMSREAD_TXT_BACK));
    if (p) {
        r->layout = p->layout;
        if (p->given_first) r->options |= SMSREAD_OPT_GIVEN_FIRST;
        if (!p->no_end_key) r->options |= SMSREAD_OPT_END_KEY;
        r->text_size = p->text_size;
        r->label_a = p->label_a;
        r->label_c = p->label_c;
        r->given_name = p->given_name;
        r->message = sms_msg_copy(p->message);
    }
    if (!r->text_size) r->text_size = DefaultTextSize();
    if (!r->message) r->message = sms_msg_new();
    GenApp_Push(&r->g, kRpMessageFormats);
    Formats(r);
    return 0;
}

OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    R* r = Of(o);
    const std::uint8_t s = r->g.state;
    if (s == SMSREAD_ST_SHOWN) {
        smsread_exit(r, SMSREAD_EXIT_CLOSED);
    } else if (Loading(s) || s == SMSREAD_ST_DATE || s == SMSREAD_ST_TIME) {
        r->options |= SMSREAD_OPT_CLOSE;
    } else if (s == SMSREAD_ST_READY) {
        GenApp_End(&r->g);
    } else {
        TraceState("close", s);
    }
    return 0;
}

OocWord WaitEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    R* r = Of(o);
    r->wait = nullptr;
    const std::uint8_t s = r->g.state;
    if (s == SMSREAD_ST_READ) {
        r->options |= SMSREAD_OPT_WAIT_ENDED_READ;
        GenApp_Pop(&r->g);
        GenApp_Push(&r->g, kRpStoredExit);
        smsread_exit(r, SMSREAD_EXIT_BACK);
    } else if (s == SMSREAD_ST_WAIT_NOTE) {
        GenApp_StopTimer(&r->g);
        smsread_exit(r, SMSREAD_EXIT_BACK);
    } else {
        r->options |= SMSREAD_OPT_WAIT_ENDED;
    }
    return 0;
}

// A message arrived while the message is shown: a part of it starts the
// re-read.
void Arrived(R* r, const std::uint8_t* ind, std::uint32_t length) {
    const std::uint8_t* sb = sms_ind_first_subblock(ind, length);
    if (!sb) return;
    const std::uint32_t room = length - static_cast<std::uint32_t>(sb - ind);
    SmsMessage* m = sms_msg_parse_subblocks(sb, room, ind[7]);
    const bool part = smsread_is_part_of(r->message, m);
    sms_msg_free(m);
    if (!part) return;
    r->item_index = 0;
    smsread_panel_blank(r);
    WaitBlock(r, SMSREAD_TXT_RECEIVING, SMSREAD_REREAD_WAIT_VALUE);
    FreeShown(r, false);
    if (StartWait(r)) {
        r->g.state = SMSREAD_ST_WAIT_NOTE;
        GenApp_StartTimer(&r->g, SMSREAD_WAIT_NOTE_TICKS, SMSREAD_TIMER_WAIT_NOTE);
    } else {
        r->g.state = SMSREAD_ST_WAIT_RETRY;
        GenApp_StartTimer(&r->g, SMSREAD_RETRY_TICKS, SMSREAD_TIMER_RETRY);
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    R* r = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = m ? kmf_payload_available(m) : 0;
    const std::uint8_t s = r->g.state;
    if (key == kKeyDate) {
        if (s == SMSREAD_ST_DATE) DateFormat(r, m, n);
        else TraceState("date format reply", s);
    } else if (key == kKeyTime) {
        if (s == SMSREAD_ST_TIME) TimeFormat(r, m, n);
        else TraceState("time format reply", s);
    } else if (key == kKeyRead) {
        if (s == SMSREAD_ST_READ || s == SMSREAD_ST_PENDING_READ) {
            const SmsreadReadReply kind = smsread_read_reply_check(m, n, r->memory, r->location);
            if (kind == SmsreadReadReply::Other) {
                Trace("a read reply of another message: dropped");
            } else if (s == SMSREAD_ST_PENDING_READ) {
                StartFinishing(r);
            } else {
                MessageRead(r, kind == SmsreadReadReply::Read ? m : nullptr, kind == SmsreadReadReply::Read ? n : 0);
            }
        }
    } else if (key == kKeySim) {
        if (s == SMSREAD_ST_SIM) SimString(r, m, n);
        else TraceState("SIM string reply", s);
    } else if (key == kKeyName) {
        if (s == SMSREAD_ST_NAME) Named(r, m);
        else TraceState("phonebook reply", s);
    } else if (key == kKeyHeader) {
        if (s == SMSREAD_ST_HEADER) HeaderRead(r, m, n);
        else TraceState("header reply", s);
    } else if (key == kKeyArrived) {
        if (s == SMSREAD_ST_SHOWN && (r->options & SMSREAD_OPT_REREAD) && m) Arrived(r, m, n);
    }
    return ooc_send_super(&smsreadApplication_Class, o, id, a1, a2, a3);
}

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, kKeyRead, kKeyArrived, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

const GenAppKind kKind = {&smsreadApplication_Class,
                          &g_single,
                          offsetof(smsreadApplication, stack),
                          4,
                          true,
                          kSubscriptions,
                          kEvInit,
                          SM_PANEL_OPEN_REPLACEABLE,
                          Dispatch,
                          Fill,
                          Notified,
                          TimerExpired,
                          Freeing};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_live.fetch_add(1);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, GenApp_PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {SMSREAD_START_SUBBLOCK, StartSubblock},
    {SMSREAD_START_STORED, StartStored},
    {SMSREAD_START_LIST, StartList},
    {SMSREAD_START_MESSAGE, StartMessage},
    {SMSREAD_CLOSE, Close},
    {WAIT_DELEG_CANCELLED, WaitEnded},
    {0, nullptr}};

}  // namespace

const OocClass smsreadApplication_Class = {&smsreadApplication_Class, &PanelApp_Class, kEvents, 1,
                                           sizeof(smsreadApplication), "smsreadApplication"};

void* smsreadApplication_create(OocWord object, void* owner) {
    void* r = GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner);
    if (r) g_instance = static_cast<smsreadApplication*>(r);
    return r;
}

smsreadApplication* smsread_instance() { return g_instance; }

unsigned smsread_live() { return g_live.load(); }

void smsread_exit(smsreadApplication* r, std::uint8_t answer) {
    GenApp_CancelPanel(&r->g);
    // The panel stays up until the reader ends: it lets go of the texts
    // freed here.
    smsread_panel_blank(r);
    CloseWait(r, WAIT_DELEG_ABANDON);
    const std::uint16_t point = GenApp_Pop(&r->g);
    const bool report = answer != SMSREAD_EXIT_CLOSED;
    bool alive = true;
    std::uint16_t finish = 0;
    switch (point) {
    case kRpSubblockExit: {
        finish = kRpFinishSubblock;
        SmsreadSubblockResult* res = nullptr;
        if (report && (res = NewResult<SmsreadSubblockResult>())) {
            res->answer = answer;
            res->header = HeaderCopy(r);
        }
        FreeShown(r, false);
        if (res) alive = Report(r, SMSREAD_ANSWER_SUBBLOCK, res);
        break;
    }
    case kRpStoredExit: {
        finish = kRpFinishStored;
        const bool hand = (r->options & SMSREAD_OPT_HAND_OVER) && report;
        SmsreadResult* res = nullptr;
        if (report && (res = NewResult<SmsreadResult>())) {
            res->answer = answer;
            res->header = HeaderCopy(r);
            res->message = hand ? r->message : nullptr;
        }
        FreeShown(r, hand && res);
        if (res) alive = Report(r, SMSREAD_ANSWER_STORED, res);
        break;
    }
    case kRpListExit:
    case kRpMessageExit: {
        finish = point == kRpListExit ? kRpFinishList : kRpFinishMessage;
        SmsreadOutcome* res = nullptr;
        if (report && (res = NewResult<SmsreadOutcome>())) res->answer = answer;
        if (point == kRpListExit) r->list = nullptr;
        FreeShown(r, false);
        if (res) alive = Report(r, point == kRpListExit ? SMSREAD_ANSWER_LIST : SMSREAD_ANSWER_MESSAGE, res);
        break;
    }
    default:
        Trace("exit without a return point");
        FreeShown(r, false);
        break;
    }
    if (!alive) {
        // Ended by the owner from inside its handler.
        GenApp_End(&r->g);
        return;
    }
    GenApp_Push(&r->g, finish);
    if (r->mode == 1 && (r->options & SMSREAD_OPT_WAIT_ENDED_READ)) {
        r->g.state = SMSREAD_ST_PENDING_READ;
        return;
    }
    StartFinishing(r);
}

void smsread_subblock_result_free(SmsreadSubblockResult* result) {
    if (!result) return;
    sms_buf_free(result->header);
    os_block_dealloc(result);
}

void smsread_result_free(SmsreadResult* result) {
    if (!result) return;
    sms_buf_free(result->header);
    sms_msg_free(result->message);
    os_block_dealloc(result);
}

void smsread_outcome_free(SmsreadOutcome* result) {
    if (result) os_block_dealloc(result);
}
