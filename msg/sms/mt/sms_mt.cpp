// sms_mtApplication: its event table, the start-up and the settings items,
// the new-message indications and the delivery report note, the e-mail
// parameter search, the notifier's answers (the reader or the inbox's
// list, tried again on the timer while another application has them) and
// the return to Idle. Every answer is taken only in the wait kind that
// awaits it; the rest are dropped.
#include "sms_mt.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "SmsFolderList.h"
#include "SmsNotifier.h"
#include "SmsReader.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "kmf_name.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "sms_email.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_ui_params.h"
#include "text.h"
#include "wait_deleg.h"

namespace {

constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint8_t kMenuResource = 0x18, kPhonebookResource = 0x03, kResetResource = 0x30;
constexpr std::uint8_t kMenuSelected = 0x00, kMenuValues = 0x01, kMenuItemEvent = 0x02;
constexpr std::uint8_t kMenuChosen = 2, kMenuLeft = 8;
constexpr std::uint8_t kValueText = 1;
constexpr std::uint8_t kInbox = 2;
constexpr std::uint8_t kEmailPid = 0x32;
constexpr std::uint8_t kReturnCallPid = 0x5F;
constexpr std::uint16_t kRetryTicks = 2;
constexpr std::uint16_t kKindFactoryReset = 17, kKindReceived = 18, kKindReceivedWaiting = 19;
constexpr std::size_t kReportNameUnits = 51;
constexpr std::size_t kReportLineUnits = 101;
constexpr std::size_t kDialableMax = 48;

constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// What runs once the e-mail parameter search has ended.
enum : std::uint8_t { kPendingNone = 0, kPendingChoice, kPendingMenu };
// The delegate tried again on the timer.
enum : std::uint8_t { kRetryNone = 0, kRetryList, kRetryReader, kRetryMenuReader };

struct H {
    PanelApp app;
    std::uint8_t depth, capacity;
    std::uint16_t stack[6];
    std::uint8_t wait;
    std::uint8_t menu_idle;
    std::uint8_t panel_state;
    std::uint8_t panel_wait;
    std::uint32_t timer;
    std::uint8_t timer_running;
    std::uint8_t started;
    void* list;
    void* reader;
    void* notifier;
    void* wait_note;
    void* settings;
    std::uint16_t indication_kind;
    std::uint16_t flags;
    // The e-mail parameter search: the set count in bits 8 to 15, the set
    // being read in bits 0 to 7, the e-mail set found in bits 16 to 23.
    std::uint32_t answer_value;
    SmssnChoice choice;
    std::uint16_t new_location;
    std::uint8_t concatenated;
    std::uint8_t* report;  // the report sub-block's copy (os block)
    std::uint32_t report_length;
    ucs2_char report_number[SMS_ADDRESS_LEN];
    ucs2_char report_name[kReportNameUnits];
    ucs2_char report_lines[2][kReportLineUnits];
    text_param report_params[2];
    std::uint8_t report_delivered;
    std::uint8_t setting7;
    std::uint8_t current_folder;
    std::uint16_t current_index;
    std::uint16_t list_position, list_top, saved_position, saved_top;
    std::uint16_t menu_item;
    std::uint8_t menu_kind;
    std::uint8_t pending;
    SmsFcdParams list_params;
    SmsFcdSelection selection;
    SmsreadStoredParams reader_params;
    WaitNoteStart* wait_params;
    SmsMtFolderTable* folders;
    SmsMtIndexList* indexes;
    text_param note_block;
    std::uint16_t last_note;
};

H g_storage;
H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "SMS_MT : %s\n", what); }

const ucs2_char* Text(std::uint16_t id) { return text_get(TEXT_ID(id), text_current_language); }

void CopyText(ucs2_char* to, const ucs2_char* from, std::size_t max) {
    std::size_t n = 0;
    for (; from && from[n] && n < max; ++n) to[n] = from[n];
    to[n] = 0;
}

void Notify(H* h, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0) {
    if (!h->notifier) h->notifier = smssnApplication_create(0, h);
    if (h->notifier) ooc_send(h->notifier, event, a1, a2, 0);
    else Log("no new-message notifier");
}

// ---- Idle ----

void ReturnIdle(H* h) {
    h->wait = SMSMT_W_IDLE;
    h->menu_idle = 1;
    h->pending = kPendingNone;
    SM_Free(h->wait_params);
    SM_Free(h->folders);
    SM_Free(h->indexes);
}

void EndWaitNote(H* h) {
    if (void* w = h->wait_note) {
        h->wait_note = nullptr;
        ooc_send0(w, WAIT_DELEG_DONE);
    }
}

// ---- Notes ----

void Note(H* h, const PANEL_DEFINITION& type, std::uint16_t text) {
    h->note_block = text_param_make(TEXT_ID(text));
    h->last_note = text;
    h->wait = SMSMT_W_NOTE;
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&type), ooc_ptr(&h->note_block), 0);
}

// A note of ours ended: every note of these flows returns to Idle, whether
// it was abandoned or ran out.
void NoteDone(H* h, bool /*abandoned*/) { ReturnIdle(h); }

// ---- Settings items ----

struct SettingValue {
    std::uint16_t setting_item;
    std::uint8_t setting;
    std::uint16_t value_item;
    std::uint8_t value;
    std::uint16_t text;
};
constexpr SettingValue kSettingValues[] = {
    {SMSMT_ITEM_READING, MSG_SETT_READING, SMSMT_ITEM_READING_SECOND, 2, SMSMT_TXT_READING_SECOND},
    {SMSMT_ITEM_READING, MSG_SETT_READING, SMSMT_ITEM_READING_FIRST, 1, SMSMT_TXT_READING_FIRST},
    {SMSMT_ITEM_OVERWRITE_9, MSG_SETT_OVERWRITE_9, SMSMT_ITEM_OVERWRITE_9_ON, 1, SMSMT_TXT_ON},
    {SMSMT_ITEM_OVERWRITE_9, MSG_SETT_OVERWRITE_9, SMSMT_ITEM_OVERWRITE_9_OFF, 0, SMSMT_TXT_OFF},
    {SMSMT_ITEM_OVERWRITE_8, MSG_SETT_OVERWRITE_8, SMSMT_ITEM_OVERWRITE_8_ON, 1, SMSMT_TXT_ON},
    {SMSMT_ITEM_OVERWRITE_8, MSG_SETT_OVERWRITE_8, SMSMT_ITEM_OVERWRITE_8_OFF, 0, SMSMT_TXT_OFF},
};

const SettingValue* ValueItem(std::uint16_t item) {
    for (const SettingValue& v : kSettingValues)
        if (v.value_item == item) return &v;
    return nullptr;
}

// Marks the value item and the value text of a setting item as `on` (the
// first or the second value of the table's pair) says.
void ReflectOne(H* h, std::uint16_t item, std::uint16_t chosen, std::uint16_t text) {
    sms_menu_req0c_send(h, item, chosen);
    sms_menu_item_attr_set(h, item, kValueText, TEXT_ID(text));
}

void Reflect(H* h, std::uint8_t s7, std::uint8_t s8, std::uint8_t s9) {
    if (s7 == 1) ReflectOne(h, SMSMT_ITEM_READING, SMSMT_ITEM_READING_FIRST, SMSMT_TXT_READING_FIRST);
    else ReflectOne(h, SMSMT_ITEM_READING, SMSMT_ITEM_READING_SECOND, SMSMT_TXT_READING_SECOND);
    if (s8 != 0) ReflectOne(h, SMSMT_ITEM_OVERWRITE_8, SMSMT_ITEM_OVERWRITE_8_ON, SMSMT_TXT_ON);
    else ReflectOne(h, SMSMT_ITEM_OVERWRITE_8, SMSMT_ITEM_OVERWRITE_8_OFF, SMSMT_TXT_OFF);
    if (s9 != 0) ReflectOne(h, SMSMT_ITEM_OVERWRITE_9, SMSMT_ITEM_OVERWRITE_9_ON, SMSMT_TXT_ON);
    else ReflectOne(h, SMSMT_ITEM_OVERWRITE_9, SMSMT_ITEM_OVERWRITE_9_OFF, SMSMT_TXT_OFF);
}

std::uint8_t ReadSetting(std::uint8_t item) {
    std::uint8_t v = 0;
    if (!msg_sett_read(item, &v, 1)) {
        Log("a message setting could not be read; its default taken");
        msg_sett_default_get(item, &v, 1);
    }
    return v;
}

std::uint8_t DefaultSetting(std::uint8_t item) {
    std::uint8_t v = 0;
    msg_sett_default_get(item, &v, 1);
    return v;
}

// A value item chosen: the value written and shown, and confirmed. A write
// that fails leaves the menu as it was (the stored value shown again) and
// says so.
void SetValue(H* h, const SettingValue& v) {
    if (!msg_sett_write(v.setting, &v.value, 1)) {
        Log("a message setting could not be written");
        const std::uint8_t s7 = h->setting7;
        Reflect(h, s7, ReadSetting(MSG_SETT_OVERWRITE_8), ReadSetting(MSG_SETT_OVERWRITE_9));
        return Note(h, NOTE_NOTICE, SMSMT_TXT_NOT_DONE);
    }
    sms_menu_item_attr_set(h, v.setting_item, kValueText, TEXT_ID(v.text));
    if (v.setting == MSG_SETT_READING) h->setting7 = v.value;
    Note(h, NOTE_WAIT, v.setting == MSG_SETT_READING ? SMSMT_TXT_READING_SAVED : SMSMT_TXT_SETTING_SAVED);
}

// ---- Delegates tried again ----

void Retry(H* h, std::uint8_t what) {
    h->stack[0] = what;  // the retry point
    h->depth = 1;
    h->wait = SMSMT_W_RETRYING;
    h->timer_running = SMSMT_W_RETRYING;
    if (CM_Timer_Start(h->timer, kRetryTicks) == 0) Log("the retry timer could not be started");
}

void OpenList(H* h) {
    h->list = sms_fcdApplication_create(0, h);
    if (!h->list) return Retry(h, kRetryList);
    h->wait = SMSMT_W_LIST_OPEN;
    ooc_send1(h->list, SMS_FCD_START, ooc_ptr(&h->list_params));
}

void OpenReader(H* h, std::uint8_t retry) {
    h->reader_params = SmsreadStoredParams{};
    h->reader_params.location = h->current_index;
    h->reader_params.folder = h->current_folder;
    h->reader = smsreadApplication_create(0, h);
    if (!h->reader) return Retry(h, retry);
    h->wait = retry == kRetryMenuReader ? SMSMT_W_READING_FROM_MENU : SMSMT_W_READING;
    ooc_send1(h->reader, SMSREAD_START_STORED, ooc_ptr(&h->reader_params));
}

void StartWaitNote(H* h) {
    SM_Free(h->wait_params);
    h->wait_params = SM_AllocZeroed<WaitNoteStart>();
    h->wait_note = h->wait_params ? wait_delegApplication_create(0, h) : nullptr;
    if (!h->wait_note) {
        Log("no wait note; the message is read without one");
        return;
    }
    ooc_send1(h->wait_note, WAIT_DELEG_START, ooc_ptr(h->wait_params));
}

// ---- The inbox opened from the notifier or the menu ----

void InboxParams(H* h) {
    h->current_folder = kInbox;
    h->list_params = SmsFcdParams{};
    h->list_params.view = kInbox;
    h->list_params.kind = 2;
    h->list_params.text = TEXT_ID(SMSMT_TXT_LIST_FIRST);
    h->list_params.third = TEXT_ID(SMSMT_TXT_LIST_THIRD);
    CopyText(h->list_params.title, Text(SMSMT_TXT_INBOX), SMS_FCD_TITLE_CHARS);
    h->list_position = h->list_top = 0;
    h->list_params.position = 0;
    h->list_params.first_line = 0;
}

void OpenChosen(H* h) {
    InboxParams(h);
    h->current_index = h->choice.index;
    h->flags &= static_cast<std::uint16_t>(~(SMSMT_FLAG_READ_NOW | SMSMT_FLAG_SHOW_INBOX | SMSMT_FLAG_CHOSEN |
                                             SMSMT_FLAG_FROM_1928));
    if (h->choice.action == 1) {
        h->flags |= SMSMT_FLAG_READ_NOW;
        StartWaitNote(h);
        return OpenReader(h, kRetryReader);
    }
    h->flags |= SMSMT_FLAG_SHOW_INBOX;
    OpenList(h);
}

// ---- Menu commands ----

bool IsCommand(std::uint16_t item) { return ValueItem(item) || item == SMSMT_ITEM_INBOX; }

void RunMenuCommand(H* h) {
    if (const SettingValue* v = ValueItem(h->menu_item)) return SetValue(h, *v);
    if (h->menu_item == SMSMT_ITEM_INBOX) {
        InboxParams(h);
        h->flags |= SMSMT_FLAG_FROM_1928;
        return OpenList(h);
    }
    ReturnIdle(h);
}

void RunPending(H* h) {
    const std::uint8_t p = h->pending;
    h->pending = kPendingNone;
    if (p == kPendingChoice) return OpenChosen(h);
    if (p == kPendingMenu) return RunMenuCommand(h);
    ReturnIdle(h);
}

// ---- The e-mail parameter search ----

void SearchEnded(H* h, bool with_found) {
    if (with_found) sms_email_gateway_state_set(static_cast<std::int8_t>(h->answer_value >> 16 & 0xFF));
    RunPending(h);
}

void StartSearch(H* h) {
    std::uint8_t* m = sms_request_new(2, SMS_PARAMS_COUNT_REQ);
    if (!m) {
        Log("no block for the parameter set count; the search is skipped");
        return RunPending(h);
    }
    h->wait = SMSMT_W_PARAMS_COUNT;
    CM_ComMgr_SendToResource(SMS_SRV_RESOURCE, h, m);
}

void RequestSet(H* h, std::uint8_t set) {
    h->answer_value = (h->answer_value & 0xFFFFFF00u) | set;
    std::uint8_t* m = sms_srv_req14_build(set);
    if (!m) {
        Log("no block for a parameter set read; the search ends");
        return SearchEnded(h, true);
    }
    h->wait = SMSMT_W_PARAMS_SET;
    CM_ComMgr_SendToResource(SMS_SRV_RESOURCE, h, m);
}

void CountAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4 || p[2] != 0 || p[3] == 0) return SearchEnded(h, false);
    h->flags |= SMSMT_FLAG_SEARCHED;
    h->answer_value = static_cast<std::uint32_t>(p[3]) << 8;
    RequestSet(h, 1);
}

void SetAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t set = static_cast<std::uint8_t>(h->answer_value);
    const std::uint8_t count = static_cast<std::uint8_t>(h->answer_value >> 8);
    SmsParams* params = n >= 5 && p[2] == 0 && p[3] != 0 ? sms_params_parse(p + 4, n - 4) : nullptr;
    if (!params) return SearchEnded(h, true);
    const bool email = !(params->indicators & SMS_PARAMS_NO_PID) && params->pid == kEmailPid;
    if (email) {
        if (h->answer_value >> 16 & 0xFF) {
            sms_buf_free(params);
            sms_email_gateway_state_set(0);
            return RunPending(h);
        }
        h->answer_value |= static_cast<std::uint32_t>(set) << 16;
        sms_email_gateway_number_set(params->destination);
        if (set == 1) {
            sms_buf_free(params);
            sms_email_gateway_state_set(1);
            return RunPending(h);
        }
    }
    sms_buf_free(params);
    if (set < count) return RequestSet(h, static_cast<std::uint8_t>(set + 1));
    SearchEnded(h, true);
}

// A command or a notifier choice: after the search when it has not run.
void RunAfterSearch(H* h, std::uint8_t pending) {
    h->pending = pending;
    if (!(h->flags & SMSMT_FLAG_SEARCHED)) return StartSearch(h);
    RunPending(h);
}

// ---- Delivery reports ----

bool Delivered(std::uint8_t status) { return status <= 0x02 || (status >= 0x10 && status <= 0x1F); }
bool StillTrying(std::uint8_t status) {
    return (status >= 0x20 && status <= 0x25) || (status >= 0x30 && status <= 0x3F);
}

void FreeReport(H* h) {
    if (h->report) os_block_dealloc(h->report);
    h->report = nullptr;
    h->report_length = 0;
}

void ShowReport(H* h) {
    CopyText(h->report_lines[0], Text(h->report_delivered ? SMSMT_TXT_DELIVERED : SMSMT_TXT_NOT_DELIVERED),
             kReportLineUnits - 1);
    CopyText(h->report_lines[1], h->report_name[0] ? h->report_name : h->report_number, kReportLineUnits - 1);
    FreeReport(h);
    h->flags |= SMSMT_FLAG_REPORT_NOTE;
    h->report_params[0] = text_param_make(h->report_lines[0]);
    h->report_params[1] = text_param_make(h->report_lines[1]);
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE_HEADED), ooc_ptr(&h->report_params[0]),
             ooc_ptr(&h->report_params[1]));
    Notify(h, SMSSN_REPORT_DONE);
}

void Announce(H* h) {
    const std::uint8_t status = h->report_length > 4 ? h->report[4] : 0xFF;
    if (StillTrying(status)) {
        FreeReport(h);
        h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_REPORT);
        return Notify(h, SMSSN_REPORT_DONE);
    }
    h->report_delivered = Delivered(status) ? 1 : 0;
    h->report_name[0] = 0;
    h->report_number[0] = 0;
    SmsMessage* msg = sms_msg_parse_subblocks(h->report, h->report_length, 1);
    if (msg) CopyText(h->report_number, msg->address, SMS_ADDRESS_LEN - 1);
    sms_msg_free(msg);
    if (!h->report_number[0]) return ShowReport(h);
    std::uint8_t* m = kmf_name_msg_build(h->report_number);
    if (!m) {
        Log("no block for the name request; the number is shown");
        return ShowReport(h);
    }
    h->flags |= SMSMT_FLAG_LOOKUP;
    CM_ComMgr_SendToResource(kPhonebookResource, h, m);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&sms_mtApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    std::memset(reinterpret_cast<std::uint8_t*>(h) + sizeof(PanelApp), 0, sizeof(H) - sizeof(PanelApp));
    h->capacity = 6;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    static const std::uint16_t kIndications[] = {
        0xFFFF,
        Key(kResetResource, 0x01),
        Key(SMS_SRV_RESOURCE, SMS_MEMORY_EXCEEDED_IND),
        Key(SMS_SRV_RESOURCE, SMS_RECEIVED_IND),
        Key(SMS_SRV_RESOURCE, SMS_RECEIVED_WAITING_IND),
        0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    if (!h->started) {
        h->started = 1;
        h->setting7 = ReadSetting(MSG_SETT_READING);
        h->notifier = smssnApplication_create(0, h);
        if (h->notifier) ooc_send0(h->notifier, SMSSN_START);
        else Log("no new-message notifier at start");
        Reflect(h, h->setting7, ReadSetting(MSG_SETT_OVERWRITE_8), ReadSetting(MSG_SETT_OVERWRITE_9));
        ReturnIdle(h);
    }
    return ooc_send_super(&sms_mtApplication_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? static_cast<std::uint32_t>(kmf_payload_available(p)) : 0;
    if (p && n >= 2) {
        switch (key) {
        case Key(kPhonebookResource, 0x08): ooc_send(o, SMSMT_NAME_ANSWER, a2, n, 0); break;
        case Key(SMS_SRV_RESOURCE, SMS_RECEIVED_IND): ooc_send(o, SMSMT_RECEIVED, a2, n, 0); break;
        case Key(SMS_SRV_RESOURCE, SMS_RECEIVED_WAITING_IND): ooc_send(o, SMSMT_RECEIVED_WAITING, a2, n, 0); break;
        case Key(SMS_SRV_RESOURCE, SMS_MEMORY_EXCEEDED_IND): ooc_send0(o, SMSMT_MEMORY_FULL); break;
        case Key(SMS_SRV_RESOURCE, SMS_PARAMS_COUNT_RESP):
            if (h->wait == SMSMT_W_PARAMS_COUNT) CountAnswer(h, p, n);
            break;
        case Key(SMS_SRV_RESOURCE, SMS_PARAMS_READ_RESP):
            if (h->wait == SMSMT_W_PARAMS_SET) SetAnswer(h, p, n);
            break;
        case Key(kMenuResource, kMenuSelected):
            if (n >= 5 && h->menu_idle && h->wait == SMSMT_W_IDLE) {
                const auto item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
                if (p[4] == kMenuChosen && IsCommand(item)) {
                    h->menu_item = item;
                    h->menu_kind = p[4];
                    h->menu_idle = 0;
                    RunAfterSearch(h, kPendingMenu);
                }
            }
            break;
        case Key(kMenuResource, kMenuValues):
            if (n >= 6 && p[5] == 1) ooc_send(o, SMSMT_MENU_VALUES, static_cast<std::uint16_t>(p[2] << 8 | p[3]), a2, 0);
            break;
        case Key(kMenuResource, kMenuItemEvent):
            if (n >= 6) ooc_send(o, SMSMT_MENU_EVENT, static_cast<std::uint16_t>(p[2] << 8 | p[3]), a2, n);
            break;
        case Key(kResetResource, 0x01): ooc_send0(o, SMSMT_FACTORY_RESET); break;
        default: break;
        }
    }
    return ooc_send_super(&sms_mtApplication_Class, o, id, a1, a2, a3);
}

OocWord Received(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const auto n = static_cast<std::uint32_t>(a2);
    const bool waiting = id == SMSMT_RECEIVED_WAITING;
    const SmsMtDecision d = smsmt_new_message_decide(p, n, waiting);
    if (d.what == SmsMtNew::nothing && !d.located) return 0;
    h->indication_kind = waiting ? kKindReceivedWaiting : kKindReceived;
    h->new_location = d.location;
    switch (d.what) {
    case SmsMtNew::notify:
        h->concatenated = d.concatenated;
        Notify(h, SMSSN_NEW_MESSAGE, d.location, d.concatenated);
        break;
    case SmsMtNew::report: {
        if (h->flags & SMSMT_FLAG_REPORT) {
            Log("a delivery report while one is announced; dropped");
            break;
        }
        const std::uint32_t length = p[9] <= n - 8 ? p[9] : n - 8;
        h->report = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1));
        if (!h->report) {
            Log("no block for the delivery report; dropped");
            break;
        }
        std::memcpy(h->report, p + 8, length);
        h->report_length = length;
        h->flags |= SMSMT_FLAG_REPORT;
        Announce(h);
        break;
    }
    default: break;
    }
    return 0;
}

OocWord NameAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (!(h->flags & SMSMT_FLAG_LOOKUP)) return 0;
    h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_LOOKUP);
    if (kmf_name_record* r = kmf_name_msg_parse(ooc_as<const std::uint8_t>(a1), false, false)) {
        CopyText(h->report_name, r->name, kReportNameUnits - 1);
        kmf_name_record_free(r);
    }
    ShowReport(h);
    return 0;
}

OocWord MemoryFull(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Notify(Self(o), SMSSN_MEMORY_FULL);
    return 0;
}

OocWord FactoryReset(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    h->setting7 = DefaultSetting(MSG_SETT_READING);
    h->indication_kind = kKindFactoryReset;
    Reflect(h, h->setting7, DefaultSetting(MSG_SETT_OVERWRITE_8), DefaultSetting(MSG_SETT_OVERWRITE_9));
    return 0;
}

OocWord MenuValues(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord MenuEvent(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (h->wait != SMSMT_W_IDLE || !p || a3 < 6 || p[5] != kMenuLeft) return 0;
    // The message the menu was about is gone with it: nothing is kept of
    // one yet beyond the list's selection.
    h->selection.name[0] = 0;
    return 0;
}

OocWord NotifierWait(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ReturnIdle(Self(o));
    return 0;
}

OocWord NotifierChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    const auto* c = ooc_as<const SmssnChoice>(a1);
    if (!c) return 0;
    h->choice = *c;
    RunAfterSearch(h, kPendingChoice);
    return 0;
}

OocWord ListSelection(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMT_W_LIST_OPEN) return 0;
    if (const auto* s = ooc_as<const SmsFcdSelection>(a1)) std::memcpy(&h->selection, s, sizeof h->selection);
    else h->selection = SmsFcdSelection{};
    h->selection.name[SMS_FCD_NAME_UNITS - 1] = 0;
    h->wait = SMSMT_W_LIST_CLOSING;
    return 0;
}

OocWord ListClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMT_W_LIST_CLOSING) return 0;
    h->list = nullptr;
    h->list_position = h->selection.position;
    h->list_top = h->selection.first_line;
    ReturnIdle(h);
    return 0;
}

OocWord ReaderAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsreadResult>(a1);
    if (h->wait != SMSMT_W_READING && h->wait != SMSMT_W_READING_FROM_MENU) {
        smsread_result_free(r);
        return 0;
    }
    h->reader = nullptr;
    EndWaitNote(h);
    smsread_result_free(r);
    ReturnIdle(h);
    return 0;
}

OocWord SettingsEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMT_W_SETTINGS) return 0;
    h->settings = nullptr;
    // The sets may have changed: searched again whatever bit 8 says.
    h->pending = kPendingNone;
    StartSearch(h);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (!h->timer_running) return 0;
    h->timer_running = 0;
    const std::uint8_t what = h->depth ? static_cast<std::uint8_t>(h->stack[--h->depth]) : kRetryNone;
    if (h->wait != SMSMT_W_RETRYING) return 0;
    switch (what) {
    case kRetryList: OpenList(h); break;
    case kRetryReader:
    case kRetryMenuReader: OpenReader(h, what); break;
    default: ReturnIdle(h); break;
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord reason, OocWord key) {
    H* h = Self(o);
    if (static_cast<std::uint16_t>(code) == kNoteEnded) {
        if (h->wait == SMSMT_W_NOTE) {
            NoteDone(h, reason == 1 || (reason == 2 && key == 1));
            return 0;
        }
        if (h->flags & SMSMT_FLAG_REPORT_NOTE) {
            h->flags &= static_cast<std::uint16_t>(~(SMSMT_FLAG_REPORT_NOTE | SMSMT_FLAG_REPORT));
            h->report_lines[0][0] = h->report_lines[1][0] = 0;
            return 0;
        }
    }
    return ooc_send_super(&sms_mtApplication_Class, o, id, code, reason, key);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_NOTIFIED, Notified},
    {CM_TIMER_EXPIRY, TimerExpired},
    {SMSMT_FACTORY_RESET, FactoryReset},
    {SMSMT_NAME_ANSWER, NameAnswer},
    {SMSMT_RECEIVED, Received},
    {SMSMT_RECEIVED_WAITING, Received},
    {SMSMT_MEMORY_FULL, MemoryFull},
    {SMSMT_MENU_VALUES, MenuValues},
    {SMSMT_MENU_EVENT, MenuEvent},
    {SMSSN_WAIT, NotifierWait},
    {SMSSN_CHOSEN, NotifierChosen},
    {SMS_FCD_SELECTION, ListSelection},
    {SMS_FCD_CLOSED, ListClosed},
    {0x4101, SettingsEnded},
    {0x4102, SettingsEnded},
    {SMSREAD_ANSWER_STORED, ReaderAnswer},
    {0, nullptr},
};

bool IsClass0(std::uint8_t dcs) { return (dcs & 0xD3) == 0x10 || (dcs & 0xFB) == 0xF0; }

bool Dialable(const ucs2_char* t) {
    if (!t) return false;
    std::size_t i = t[0] == '+' ? 1 : 0, n = 0;
    for (; t[i]; ++i, ++n) {
        const ucs2_char c = t[i];
        const bool ok = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == 'p' || c == 'w';
        if (!ok || n >= kDialableMax) return false;
    }
    return n > 0;
}

}  // namespace

const OocClass sms_mtApplication_Class = {&sms_mtApplication_Class, &PanelApp_Class, kEvents,
                                          static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                          "sms_mtApplication"};

bool smsmt_dialable(const ucs2_char* text) { return Dialable(text); }

SmsMtDecision smsmt_new_message_decide(const std::uint8_t* ind, std::uint32_t length, bool waiting) {
    SmsMtDecision d{SmsMtNew::nothing, 0, 0, false};
    if (!ind || length < 8 || ind[7] != 1) return d;
    const std::uint8_t* sb = ind + 8;
    const std::uint32_t room = length - 8;
    const bool fits = room >= 2 && sb[1] >= 2 && sb[1] <= room;
    SmsMessage* msg = fits ? sms_msg_parse_subblocks(sb, sb[1], 1) : nullptr;
    if (waiting) {
        bool drop = !msg;
        if (msg && msg->pid != kReturnCallPid) {
            const ucs2_char* t = msg->text;
            drop = !msg->address[0] || Dialable(msg->address) || !t || (t[0] == ' ' && t[1] == 0);
        }
        if (drop) {
            sms_msg_free(msg);
            return d;
        }
    }
    d.located = true;
    d.location = static_cast<std::uint16_t>(ind[4] << 8 | ind[5]);
    switch (room >= 1 ? sb[0] : 0xFF) {
    case SMS_SB_DELIVER:
        if (msg && IsClass0(msg->dcs)) {
            d.what = SmsMtNew::class0;
            break;
        }
        [[fallthrough]];
    case SMS_SB_OTHER:
        d.what = SmsMtNew::notify;
        d.concatenated = msg && msg->part_count > 1 ? 1 : 0;
        break;
    case SMS_SB_STATUS_REPORT: d.what = room >= 10 ? SmsMtNew::report : SmsMtNew::nothing; break;
    default: break;
    }
    sms_msg_free(msg);
    return d;
}

bool smsmt_folder_table_read(const std::uint8_t* answer, std::uint32_t length, SmsMtFolderTable* table) {
    if (!table) return false;
    std::memset(table, 0, sizeof *table);
    if (!answer || length < 4 || answer[2] != 0) return false;
    std::uint8_t count = answer[3];
    if (count > SMSMT_FOLDERS_MAX) {
        Log("a folder answer of more folders than the table holds; the first 25 taken");
        count = SMSMT_FOLDERS_MAX;
    }
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint8_t* e = sms_folder_entry_get(answer, length, i);
        if (!e) break;
        std::uint32_t chars = e[3] < SMSMT_FOLDER_NAME_UNITS - 1 ? e[3] : SMSMT_FOLDER_NAME_UNITS - 1;
        table->ids[i] = e[2];
        sms_ucs2_swap_copy(table->names[i], e + 4, chars);
        table->names[i][chars] = 0;
        table->count = static_cast<std::uint8_t>(i + 1);
    }
    return true;
}

bool smsmt_index_list_read(const std::uint8_t* answer, std::uint32_t length, SmsMtIndexList* list) {
    if (!list) return false;
    std::memset(list, 0, sizeof *list);
    if (!answer || length < 6 || answer[2] != 0) return false;
    std::uint32_t count = answer[4] | answer[5] << 8;
    if (count > SMSMT_INDEXES_MAX) {
        Log("a browse answer of more indexes than the list holds; the first 405 taken");
        count = SMSMT_INDEXES_MAX;
    }
    const std::uint32_t within = (length - 6) / 2;
    if (count > within) count = within;
    for (std::uint32_t i = 0; i < count; ++i)
        list->indexes[i] = static_cast<std::uint16_t>(answer[6 + 2 * i] << 8 | answer[7 + 2 * i]);
    list->count = static_cast<std::uint16_t>(count);
    return true;
}

void* sms_mtApplication_create(std::uint16_t object) {
    if (g_instance) return g_instance;
    H* h = &g_storage;
    std::memset(static_cast<void*>(h), 0, sizeof *h);
    h->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_instance = h;
    ooc_new(&sms_mtApplication_Class, h, object, 0);
    return h;
}

void sms_mtApplication_start_entry(std::uint16_t object) { sms_mtApplication_create(object); }

void smsmt_forget_for_test(bool unregister) {
    H* h = g_instance;
    g_instance = nullptr;
    if (!h || !unregister) return;
    if (h->timer) CM_Timer_Delete(h->timer);
    h->timer = 0;
    if (h->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(h);
}

void* smsmt_instance() { return g_instance; }
std::uint8_t smsmt_wait() { return g_instance ? g_instance->wait : SMSMT_W_IDLE; }
std::uint16_t smsmt_flags() { return g_instance ? g_instance->flags : 0; }
std::uint8_t smsmt_cached_setting7() { return g_instance ? g_instance->setting7 : 0; }
std::uint8_t smsmt_retry_running() { return g_instance ? g_instance->timer_running : 0; }
std::uint16_t smsmt_last_note() { return g_instance ? g_instance->last_note : 0; }
const ucs2_char* smsmt_report_line(int line) {
    if (!g_instance || line < 0 || line > 1) return nullptr;
    return g_instance->report_lines[line];
}
std::uint16_t smsmt_new_location() { return g_instance ? g_instance->new_location : 0; }
