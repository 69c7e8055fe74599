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

#include "cldr_copyto.h"
#include "confq_deleg.h"
#include "sms_fcd.h"
#include "smsread.h"
#include "smssn.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "kmf_name.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "sm_single.h"
#include "sms_chat.h"
#include "sms_editor.h"
#include "sms_email.h"
#include "sms_email_writer.h"
#include "sms_mem_msg.h"
#include "sms_sender.h"
#include "sms_store_handler.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_ui_params.h"
#include "sms_settings.h"
#include "text.h"
#include "udd.h"
#include "wait_deleg.h"

namespace {

constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint8_t kMenuResource = 0x18, kPhonebookResource = 0x03, kResetResource = 0x30;
constexpr std::uint8_t kMenuSelected = 0x00, kMenuValues = 0x01, kMenuItemEvent = 0x02;
constexpr std::uint8_t kMenuChosen = 2, kMenuBackOut = 3, kMenuLeft = 8, kMenuLeaveLevel = 0x06;
constexpr std::uint8_t kTemplates = 5, kFirstUserFolder = 6, kLastUserFolder = 25;
constexpr std::uint8_t kMemoryNotReady = 15;
constexpr std::uint8_t kNewMessageFolder = 7;
constexpr std::uint16_t kTypedNumberMax = 49;  // of the idle screen's editor
constexpr std::uint16_t kItemWriteToTyped = 2223;
// The unread bit (1) and the read bits (14) do not overlap and together give 15, so a request with
// one of the two masks leaves alone what the other covers.
constexpr std::uint8_t kMaskAll = 15, kMaskUnread = 1, kMaskRead = 14;
constexpr std::uint8_t kHeaderNamed = 2;
constexpr OocWord kAnswerYes = 1, kAnswerExit = 5, kQueryBack = 1;
constexpr std::uint16_t kProgressLeft = 244;
constexpr OocWord kWaitIcon = 0x80000067;
constexpr std::uint8_t kValueText = 1;
constexpr std::uint8_t kInbox = 2;
constexpr std::uint8_t kEmailPid = 0x32;
constexpr std::uint16_t kRetryTicks = 2;
constexpr std::uint16_t kKindFactoryReset = 17, kKindReceived = 18, kKindReceivedWaiting = 19;
// Both sizes include the terminator, so the copies into these buffers pass the size less one.
constexpr std::size_t kReportNameUnits = 51;
constexpr std::size_t kReportLineUnits = 101;

// Packs a resource into the high byte and a message id into the low byte, so Key(0x18, 0x02) is
// 0x1802. MessageIn switches on the same layout and the indication list in Construct is written in
// it.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// What runs once the e-mail parameter search has ended.
enum : std::uint8_t { kPendingNone = 0, kPendingChoice, kPendingMenu };
// The delegate tried again on the timer.
enum : std::uint8_t { kRetryNone = 0, kRetryList, kRetryReader, kRetryMenuReader, kRetryHandler };

// The application's whole state. PanelApp must stay the first member: Self casts the object
// pointer straight to H, and Construct clears everything behind that part. Request blocks and text
// buffers are members rather than locals because the delegates get pointers to them and answer in
// later events.
struct H {
    PanelApp app;
    // The retry point for the timer. Retry writes slot 0 and sets the depth to 1, and TimerExpired
    // takes it off again.
    std::uint8_t depth, capacity;
    std::uint16_t stack[6];
    // The kind of answer being awaited. Handlers compare it first and drop what does not match, so
    // a new flow has to set it before its answer can arrive.
    std::uint8_t wait;
    // Set by ReturnIdle and cleared when a menu command is accepted, so a second selection is
    // ignored until the first command has come to an end.
    std::uint8_t menu_idle;
    std::uint8_t panel_state;
    std::uint8_t panel_wait;
    std::uint32_t timer;
    // Nonzero while a retry is due; an expiry that finds it zero is ignored.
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
    SmssnCounts choice;  // the notifier's counts of its 0x9967
    // The location from the last indication that was not dropped, kept for reports as well as for
    // new messages.
    std::uint16_t new_location;
    std::uint8_t concatenated;
    std::uint8_t* report;  // the report sub-block's copy (os block)
    std::uint32_t report_length;
    ucs2_char report_number[SMS_ADDRESS_LEN];
    ucs2_char report_name[kReportNameUnits];
    ucs2_char report_lines[2][kReportLineUnits];
    text_param report_params[2];
    std::uint8_t report_delivered;
    // A copy of the reading setting. It follows the store: SetValue changes it after the write has
    // succeeded.
    std::uint8_t setting7;
    std::uint8_t current_folder;
    // The message's place within its folder as the list counts it. The reader needs read_location
    // instead; ReaderAt obtains one from the other.
    std::uint16_t current_index;
    std::uint16_t list_position, list_top, saved_position, saved_top;
    // It keeps its value after the command has started, because later steps look at it again:
    // OpenFolderStatus for the folder, the editor commands for item variants, EditorFinished for
    // the way back.
    std::uint16_t menu_item;
    std::uint8_t menu_kind;
    std::uint8_t pending;
    // Also the memory of which list to return to: its kind is read again after a list closes,
    // after a note and after a deletion.
    FCD_REQUEST list_params;
    FCD_RESULT selection;
    SmsreadStoredParams reader_params;
    // Where the reader finds the message: its memory (0 until known) and
    // its location in that memory.
    std::uint8_t read_memory;
    std::uint16_t read_location;
    std::uint8_t locate_retry;  // the reader's start once the message is located
    WaitNoteStart* wait_params;
    SmsMtFolderTable* folders;
    SmsMtIndexList* indexes;
    text_param note_block;
    std::uint16_t last_note;
    std::uint8_t note_rp;  // what a note's end leads to
    // The message the commands act on, its e-mail fields and the name the
    // list showed for it.
    SmsMessage* message;
    SmsEmailFields* email;
    std::uint8_t message_folder_byte;
    ucs2_char sender_name[SMSMT_FOLDER_NAME_UNITS];
    std::uint16_t folder_count;       // entries of the list last shown
    std::uint16_t user_folder_count;  // entries of the folder list last shown
    std::uint8_t status_mask;
    std::uint8_t target_folder;
    // Several flows share a wait kind, such as reading the folders or asking a question. The wait
    // kind says which answer is due, and this says what to do with it.
    std::uint8_t flow;                // the flow whose answer is awaited
    std::uint8_t options_choice;
    std::uint8_t folder_choice;       // the folder options' last choice
    std::uint8_t list_from_options;   // the folder created from the folder options
    std::uint32_t visibility;         // menu items' last visibility (bit set: shown or unknown)
    void* confq;
    void* options;
    void* query;
    ConfQueryStruct* confq_params;
    OptListDelegStart* options_params;
    QueryParams* query_params;
    ucs2_char query_text[SMSMT_FOLDER_NAME_UNITS];
    // Indexed by the position in the options list; it translates the chosen position into a folder
    // id or an action.
    std::uint8_t option_actions[OPT_DELEG_ITEMS_MAX_COUNT];  // what each options item does
    ucs2_char note_text[201];
    text_param note_params[2];
    std::uint8_t panel_request;
    void* pending_descriptor;
    OocWord pending_parent;
    std::uint16_t panel_title;
    std::uint16_t folder_list_position, folder_list_top;
    void* editor;
    void* email_editor;
    SmsEditRequest edit_request;
    SmsReplyRequest reply_request;
    SmsEmailStart email_start;
    SmsSendStoredRequest stored_request;
    ucs2_char typed_number[kTypedNumberMax + 1];
    std::uint16_t saved_index;  // the message saved by the editor, found in its folder
    void* udd;
    void* chat;
    void* calendar;
    std::uint8_t udd_from_reader;
    SmsChatParams chat_params;
    ucs2_char chat_number[SMS_ADDRESS_LEN];
    CldrNote calendar_note;
    std::uint32_t calendar_mode;  // the date query mode: the date editor too
    std::uint32_t calendar_result;
    void* sender;
    SmsSendRequest send_request;
    SmsPictureSendRequest picture_request;
    SmsEmailSendRequest email_request;
    // Holds the text for the sender, which gets a pointer to it and reports its result in a later
    // event.
    ucs2_char send_text[SMS_SHARED_TEXT_UNITS];
    std::uint8_t erase_folder;   // the folder whose messages go (0 all)
    std::uint8_t erase_choice;   // its place in the folder choice
    void* handler;
    SmshndlrNamedSaveStart handler_start;
    ucs2_char handler_name[SMSMT_FOLDER_NAME_UNITS];
};

// The instance lives in static storage, so there is one at a time, and g_instance says whether it
// exists.
H g_storage;
H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "SMS_MT : %s\n", what); }

const ucs2_char* Text(std::uint16_t id) { return text_get(TEXT_ID(id), text_current_language); }

// Copies at most max characters and then writes a terminator, so the target needs max + 1 units.
// With max 3, "abcde" becomes "abc". A null source gives an empty string.
void CopyText(ucs2_char* to, const ucs2_char* from, std::size_t max) {
    std::size_t n = 0;
    for (; from && from[n] && n < max; ++n) to[n] = from[n];
    to[n] = 0;
}

// Creates the notifier when there is none yet, so a failed creation at start is tried again with
// the next event. If it fails again, the event is logged and dropped.
void Notify(H* h, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0) {
    if (!h->notifier) h->notifier = smssnApplication_create(0, h);
    if (h->notifier) ooc_send(h->notifier, event, a1, a2, 0);
    else Log("no new-message notifier");
}

// Builds the request that erases the folder itself, not its messages. It returns null when there
// is no block; MemoryRequest deals with that.
std::uint8_t* sms_mem_req14_build(std::uint8_t folder) {
    std::uint8_t* m = sms_request_new(4, SMS_MEM_FOLDER_ERASE_REQ);
    if (m) m[2] = folder;
    return m;
}

// ---- Idle ----

void ReturnIdle(H* h) {
    // The common end of a flow. It makes the menu usable again and frees the parameter blocks, but
    // leaves the message, the flags and the list positions, because a command chosen next from the
    // options menu works on them. It closes no delegate and no wait note, so a caller with a wait
    // note open has to close it first.
    h->wait = SMSMT_W_IDLE;
    h->menu_idle = 1;
    h->pending = kPendingNone;
    h->flow = 0;
    SM_Free(h->wait_params);
    SM_Free(h->folders);
    SM_Free(h->indexes);
    SM_Free(h->query_params);
    SM_Free(h->options_params);
    SM_Free(h->confq_params);
}

void SendTo(H* h, std::uint8_t resource, std::uint8_t* m) {
    if (!m) {
        Log("no message block; nothing sent");
        return;
    }
    CM_ComMgr_SendToResource(resource, h, m);
}

// ---- Notes ----

void Note(H* h, const PANEL_DEFINITION& type, std::uint16_t text) {
    // Does not touch note_rp. A note started here directly, as SetValue does, therefore finds
    // kNoteNone when it ends, and NoteDone returns to Idle. The wait kind is set before the send
    // so that an end reported during the call would already be accepted.
    h->note_block = text_param_make(TEXT_ID(text));
    h->last_note = text;
    h->wait = SMSMT_W_NOTE;
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&type), ooc_ptr(&h->note_block), 0);
}

// A note of ours ended: its flow goes on by what it was shown for.
void NoteDone(H* h, bool abandoned);

// ---- Settings items ----

struct SettingValue {
    // One row for each selectable value: the setting's menu item and storage id, the item of the
    // value, the value to store and the text shown for it.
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

// Returns the table row for a value item, or null for any other item. CommandOf uses the null
// result to tell settings from other commands.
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

// Shows all three settings in the menu. For reading, 1 means the first value and everything else
// the second, so both 0 and 2 show the second. For the overwrite settings any nonzero value counts
// as on.
void Reflect(H* h, std::uint8_t s7, std::uint8_t s8, std::uint8_t s9) {
    if (s7 == 1) ReflectOne(h, SMSMT_ITEM_READING, SMSMT_ITEM_READING_FIRST, SMSMT_TXT_READING_FIRST);
    else ReflectOne(h, SMSMT_ITEM_READING, SMSMT_ITEM_READING_SECOND, SMSMT_TXT_READING_SECOND);
    if (s8 != 0) ReflectOne(h, SMSMT_ITEM_OVERWRITE_8, SMSMT_ITEM_OVERWRITE_8_ON, SMSMT_TXT_ON);
    else ReflectOne(h, SMSMT_ITEM_OVERWRITE_8, SMSMT_ITEM_OVERWRITE_8_OFF, SMSMT_TXT_OFF);
    if (s9 != 0) ReflectOne(h, SMSMT_ITEM_OVERWRITE_9, SMSMT_ITEM_OVERWRITE_9_ON, SMSMT_TXT_ON);
    else ReflectOne(h, SMSMT_ITEM_OVERWRITE_9, SMSMT_ITEM_OVERWRITE_9_OFF, SMSMT_TXT_OFF);
}

// Falls back to the default when the setting cannot be read. The default is returned, not written
// to the store.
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
    // The store is written first; the cached value and the menu text change only after that has
    // worked. On failure all three settings are shown again from the cached reading value and the
    // stored overwrite values.
    if (!msg_sett_write(v.setting, &v.value, 1)) {
        Log("a message setting could not be written");
        const std::uint8_t s7 = h->setting7;
        Reflect(h, s7, ReadSetting(MSG_SETT_OVERWRITE_8), ReadSetting(MSG_SETT_OVERWRITE_9));
        return Note(h, NOTE_NOTICE, SMSMT_TXT_NOT_DONE);
    }
    sms_menu_item_attr_set(h, v.setting_item, kValueText, TEXT_ID(v.text));
    if (v.setting == MSG_SETT_READING) h->setting7 = v.value;
    // Ends in Idle through NoteDone, since no continuation is set for this note.
    Note(h, NOTE_WAIT, v.setting == MSG_SETT_READING ? SMSMT_TXT_READING_SAVED : SMSMT_TXT_SETTING_SAVED);
}

// ---- Menu messages ----

void Redisplay(H* h) { SendTo(h, kMenuResource, sms_request_new(2, kMenuLeaveLevel)); }

// The e-mail fields belong to the message and go with it. Both pointers are cleared, so it can be
// called again at any later step of a flow.
void FreeMessage(H* h) {
    sms_msg_free(h->message);
    h->message = nullptr;
    sms_email_fields_free(h->email);
    h->email = nullptr;
}

// Leaves to Idle, with the menu below shown again; `free_message` for the
// flows that were a command's on the message.
void LeaveRedisplay(H* h, bool free_message = false) {
    // Without free_message the message stays in hand and is freed later, when another message is
    // taken or when MenuEvent reports the menu left.
    if (free_message) FreeMessage(h);
    Redisplay(h);
    ReturnIdle(h);
}

// The items whose visibility is kept: a message is sent only when it
// changes (the first entry of an item counts).
constexpr std::uint16_t kCachedItems[] = {1039, 1034, 1033, 1060, 1057, 1037, 1047, 1058, 1055,
                                          1926, 1927, 1079, 1033, 1044, 480,  1920, 1921};

// Sends a visibility change when the remembered bit differs. Construct sets all bits, so the first
// hide of an item is sent while a first show is taken as already true. Item 1057 is entry 4, so
// its bit is 0x10. An item missing from the table is sent every time.
void ShowItem(H* h, std::uint16_t item, bool show) {
    for (std::size_t i = 0; i < std::size(kCachedItems); ++i) {
        if (kCachedItems[i] != item) continue;
        const std::uint32_t bit = 1u << i;
        if (((h->visibility & bit) != 0) == show) return;
        h->visibility = show ? (h->visibility | bit) : (h->visibility & ~bit);
        break;
    }
    // The last argument is inverted: 0 shows the item and 1 hides it.
    sms_menu_item_show(h, item, show ? 0 : 1);
}

// ---- Wait note, delegates tried again ----

void CloseWaitNote(H* h, std::uint16_t how = WAIT_DELEG_ABANDON) {
    // The pointer is cleared before the event goes out, so a nested call finds no note and cannot
    // end the same one twice.
    if (void* w = h->wait_note) {
        h->wait_note = nullptr;
        ooc_send0(w, how);
    }
}

void StartWaitNote(H* h, bool with_text = true) {
    // An earlier note is closed before its parameter block is freed, because that note was started
    // with a pointer to the block.
    CloseWaitNote(h);
    SM_Free(h->wait_params);
    h->wait_params = SM_AllocZeroed<WaitNoteStart>();
    h->wait_note = h->wait_params ? wait_delegApplication_create(0, h) : nullptr;
    if (!h->wait_note) {
        Log("no wait note; the flow goes on without one");
        return;
    }
    // Without text the fields keep the zeros from the allocation, and the note is started with
    // show at 0.
    if (with_text) {
        h->wait_params->show = 1;
        h->wait_params->text = ooc_ptr(TEXT_ID(SMSMT_TXT_WAIT));
        h->wait_params->value = kWaitIcon;
    }
    ooc_send1(h->wait_note, WAIT_DELEG_START, ooc_ptr(h->wait_params));
}

void Retry(H* h, std::uint8_t what) {
    // Overwrites the retry point instead of pushing, since one flow runs at a time. The wait kind
    // changes as well, so answers meant for the earlier step are dropped until the timer has run
    // out.
    h->stack[0] = what;  // the retry point
    h->depth = 1;
    h->wait = SMSMT_W_RETRYING;
    h->timer_running = SMSMT_W_RETRYING;
    if (CM_Timer_Start(h->timer, kRetryTicks) == 0) Log("the retry timer could not be started");
}

void OpenList(H* h) {
    // Works entirely from list_params, so the timer can simply call it again. Callers fill the
    // request first; MessageList is the usual way in.
    h->list = sms_fcdApplication_create(0, h);
    if (!h->list) return Retry(h, kRetryList);
    h->wait = SMSMT_W_LIST_OPEN;
    ooc_send1(h->list, SMS_FCD_START, ooc_ptr(&h->list_params));
}

void OpenReader(H* h, std::uint8_t retry) {
    // The retry code also selects the purpose: kRetryMenuReader opens the details layout and waits
    // in its own kind, while kRetryReader opens the ordinary one. TimerExpired passes the same
    // code back, so a delayed start comes out identical.
    const bool details = retry == kRetryMenuReader;
    h->reader_params = SmsreadStoredParams{};
    h->reader_params.location = h->read_location;
    h->reader_params.memory = h->read_memory;
    h->reader_params.layout = details ? 4 : 1;
    h->reader_params.given_first = 1;
    h->reader_params.no_end_key = 1;
    h->reader_params.hand_over = 1;
    h->reader_params.label_a = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_FOLDERS));
    // The second key is labelled for the notifier when a single new message is read at once, since
    // leaving the reader then does not lead to a list.
    h->reader_params.label_b =
        ooc_ptr(TEXT_ID(!details && (h->flags & SMSMT_FLAG_READ_NOW) ? SMSMT_TXT_KEY_NOTIFIER : SMSMT_TXT_KEY_BACK));
    h->reader_params.label_c = ooc_ptr(TEXT_ID(SMSMT_TXT_READER_TITLE));
    h->reader = smsreadApplication_create(0, h);
    // The wait note stays open during the retries, as it is closed only after the reader has been
    // started.
    if (!h->reader) return Retry(h, retry);
    h->wait = details ? SMSMT_W_READING_FROM_MENU : SMSMT_W_READING;
    ooc_send1(h->reader, SMSREAD_START_STORED, ooc_ptr(&h->reader_params));
    // The reader shows its own wait while it loads: ours goes.
    CloseWaitNote(h);
}

// ---- Notes ----

enum : std::uint8_t {
    // What a note leads to. NoteFor or NoteString records one of these before the note opens, and
    // NoteDone acts on it once, by whether the user continued or abandoned the note.
    kNoteNone = 0,
    kNoteLeave,             // continue and abandon: leave
    kNoteLeaveOrRedisplay,  // continue: leave; abandon: leave with redisplay
    kNoteListAfterChange,   // continue: redisplay, the list again; abandon: leave with redisplay
    kNoteFolderList,        // continue: the folder list; abandon: leave
    kNoteFolderDeleted,     // continue: the folder list; abandon: leave with redisplay
    kNoteEmailPicture,      // continue: the question; abandon: leave with redisplay
    kNoteRenamed,           // continue: close the wait note, the list or the message again; abandon: leave with redisplay
    kNoteRenameFailed,      // continue: close the wait note, leave; abandon: with redisplay
    kNoteAllDeleted,        // continue: the folder's view again; abandon: leave with redisplay
    kNoteFolderErased,      // continue: the folder choice again; abandon: leave
};

void NoteFor(H* h, std::uint8_t rp, const PANEL_DEFINITION& type, std::uint16_t text) {
    h->note_rp = rp;
    Note(h, type, text);
}

void NoteString(H* h, std::uint8_t rp, const PANEL_DEFINITION& type, const ucs2_char* text) {
    // For a text built at run time. There is no text id, so last_note becomes 0. The text has to
    // outlive this call; Moved passes note_text, which is part of the instance.
    h->note_rp = rp;
    h->note_block = text_param_make(text);
    h->last_note = 0;
    h->wait = SMSMT_W_NOTE;
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&type), ooc_ptr(&h->note_block), 0);
}

// ---- Lists ----

void ListParams(H* h, std::uint16_t view, std::uint16_t title) {
    // Builds a fresh request for a view and puts the list at its start. A title of 0 leaves the
    // title empty.
    h->list_params = FCD_REQUEST{};
    h->list_params.kind = view;
    h->list_params.key_a_text =
        ooc_ptr(TEXT_ID(view == SMS_FCD_VIEW_USER_FOLDERS ? SMSMT_TXT_LIST_FOLDERS : SMSMT_TXT_LIST_FIRST));
    h->list_params.wait_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_THIRD));
    if (title) CopyText(h->list_params.title, Text(title), SMS_FCD_TITLE_CHARS);
    h->list_position = h->list_top = 0;
}

// The message list of the list parameters' view.
void MessageList(H* h) {
    // The position is copied into the request at each opening, so callers change list_position and
    // list_top and not the request. The kind is a folder id except in the folder view, where
    // current_folder must keep its value.
    h->list_params.focus = h->list_position;
    h->list_params.top = h->list_top;
    if (h->list_params.kind != SMS_FCD_VIEW_USER_FOLDERS)
        h->current_folder = static_cast<std::uint8_t>(h->list_params.kind);
    h->list_params.key_b_text =
        ooc_ptr(TEXT_ID(h->flags & SMSMT_FLAG_SHOW_INBOX ? SMSMT_TXT_KEY_NOTIFIER : SMSMT_TXT_KEY_BACK));
    OpenList(h);
}

void FolderList(H* h) {
    // The folder list keeps its own position, apart from the message list's, so that returning
    // from a folder finds the same line. It is loaded into list_position here because MessageList
    // reads that pair.
    h->list_params = FCD_REQUEST{};
    h->list_params.kind = SMS_FCD_VIEW_USER_FOLDERS;
    h->list_params.key_a_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_FOLDERS));
    h->list_params.wait_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_THIRD));
    CopyText(h->list_params.title, Text(SMSMT_TXT_FOLDERS_TITLE), SMS_FCD_TITLE_CHARS);
    h->options_choice = 0;
    h->list_position = h->folder_list_position;
    h->list_top = h->folder_list_top;
    MessageList(h);
}

void ListAfterChange(H* h) {
    // After a delete or move the message in hand is out of date and is freed. If it was opened at
    // once from the notifier there is no list beneath it, so the flow leaves instead of opening
    // one.
    FreeMessage(h);
    if (h->flags & SMSMT_FLAG_READ_NOW) {
        h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_READ_NOW);
        return LeaveRedisplay(h);
    }
    h->list_params.wait_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_AFTER));
    if (h->list_params.kind == SMS_FCD_VIEW_USER_FOLDERS) {
        h->folder_list_position = h->list_position;
        h->folder_list_top = h->list_top;
        // FolderList rebuilds the whole request. The wait text is carried over it by hand, though
        // the list has by then been opened with the standard one.
        const OocWord wait_text = h->list_params.wait_text;
        FolderList(h);
        h->list_params.wait_text = wait_text;
        return;
    }
    MessageList(h);
}

// The list position when the entry at it goes: -1 for the last one.
void ForgetLastEntry(H* h) {
    // Called when the entry at list_position is about to go or has gone. With 5 entries and
    // position 4 the last one goes, and the position becomes 0xFFFF, the mark for the last entry.
    // With position 2 nothing changes, as the next entry moves up into that place.
    if (h->folder_count == h->list_position + 1) {
        h->list_position = 0xFFFF;
        h->list_top = 0;
    }
}

// ---- Progress panel ----

void ProgressOpen(H* h, std::uint16_t title) {
    // The panel is filled later, in PanelOpened, so the title is stored here. PanelOpened also
    // looks at the wait kind, which is why callers set an erasing kind before calling this.
    h->panel_title = title;
    h->panel_wait = h->wait;
    if (h->panel_state == SM_PANEL_OPEN_RELEASABLE) h->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    SM_PanelRequest(h, SM_REQUEST_OPEN_ANEW, 1, &h->panel_state, const_cast<PANEL_DEFINITION*>(&wait_deleg_waiting_panel),
                    0, &h->pending_descriptor, &h->pending_parent, &h->panel_request);
}

void ProgressRelease(H* h) {
    // Gives the progress panel up again. It is called when the answer has come and also when the
    // user leaves the panel, so both ways end with the panel released.
    if (h->panel_state == SM_PANEL_OPEN_RELEASABLE) h->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    SM_PanelRequest(h, SM_REQUEST_GIVE_UP, 0, &h->panel_state, nullptr, 0, &h->pending_descriptor,
                    &h->pending_parent, &h->panel_request);
}

// ---- Delegates of the common dialogs ----

void Confirm(H* h, std::uint8_t flow, const ucs2_char* prompt, const ucs2_char* yes = nullptr,
             const ucs2_char* no = nullptr) {
    // The parameter builder takes the "no" text before the "yes" text, the reverse of this
    // function's order, so the swap below is intended. Null texts are passed on as they are.
    SM_Free(h->confq_params);
    h->confq_params = sms_confq_params_new(prompt, no, yes);
    h->confq = h->confq_params ? confq_delegApplication_create(0, h) : nullptr;
    if (!h->confq) {
        Log("no confirmation query; the flow ends");
        return LeaveRedisplay(h);
    }
    // ConfirmAnswer picks its branch by this value alone, so every question needs a flow with a
    // branch there.
    h->flow = flow;
    h->wait = SMSMT_W_CONFIRMING;
    ooc_send1(h->confq, CONFQ_DELEG_QUESTION, ooc_ptr(h->confq_params));
}

// An options list of the `n` items (texts, with what each does).
void Options(H* h, std::uint8_t flow, const ucs2_char* title, const ucs2_char* const* items,
             const std::uint8_t* actions, std::uint8_t n, std::uint8_t selected) {
    SM_Free(h->options_params);
    // One entry more than the maximum, all null at first, so the list stays null-terminated even
    // when it is full.
    const ucs2_char* list[OPT_DELEG_ITEMS_MAX_COUNT + 1] = {};
    for (std::uint8_t i = 0; i < n && i < OPT_DELEG_ITEMS_MAX_COUNT; ++i) {
        list[i] = items[i];
        // Without actions the position itself is stored as the action.
        h->option_actions[i] = actions ? actions[i] : i;
    }
    // A remembered choice may lie beyond a list that has since become shorter. With a choice of 3
    // and a single item, the first item is selected.
    h->options_params = sms_optlist_params_new(title, list, selected < n ? selected : 0, 0);
    if (h->options_params) {
        h->options_params->texts[0] = TEXT_ID(SMSMT_TXT_KEY_BACK);
        h->options_params->texts[1] = TEXT_ID(SMSMT_TXT_LIST_FIRST);
    }
    h->options = h->options_params ? opt_delegApplication_create(0, h) : nullptr;
    if (!h->options) {
        Log("no options list; the flow ends");
        return LeaveRedisplay(h);
    }
    h->flow = flow;
    h->wait = SMSMT_W_CHOOSING_OPTION;
    ooc_send1(h->options, OPT_DELEG_START, ooc_ptr(h->options_params));
}

void Query(H* h, std::uint8_t flow, std::uint16_t prompt) {
    // query_text serves both ways: it is passed as the initial text, and QueryAnswer reads the
    // user's text from it. Callers therefore clear or fill it before they come here.
    SM_Free(h->query_params);
    h->query_params = sms_query_params_new(TEXT_ID(prompt), 0, h->query_text, SMS_MEM_NAME_CHARS, 0);
    h->query = h->query_params ? query_delegApplication_create(0, h) : nullptr;
    if (!h->query) {
        Log("no query; the flow ends");
        return LeaveRedisplay(h);
    }
    h->flow = flow;
    h->wait = SMSMT_W_QUERYING;
    ooc_send1(h->query, QUERY_DELEG_START, ooc_ptr(h->query_params));
}

// ---- Requests to the memory server ----

void MemoryRequest(H* h, std::uint8_t wait, std::uint8_t* m) {
    // Accepts the null that a builder returns when there is no block, so callers can pass a
    // builder's result straight in. In that case the flow ends with the menu shown again, and the
    // wait kind does not stay on an answer that cannot come.
    if (!m) {
        Log("no block for a memory server request; the flow ends");
        return LeaveRedisplay(h);
    }
    h->wait = wait;
    CM_ComMgr_SendToResource(SMS_MEM_RESOURCE, h, m);
}

// Folder 0 reads the whole table and any other value a single folder. The answer has the same
// message id for both; the wait kind decides between FoldersRead and OneFolderRead.
void ReadFolders(H* h, std::uint8_t flow, std::uint8_t folder = 0) {
    h->flow = flow;
    MemoryRequest(h, folder ? SMSMT_W_READING_ONE_FOLDER : SMSMT_W_READING_FOLDERS, sms_mem_req12_build(folder));
}

// ---- Flows ----

enum : std::uint8_t {
    // A flow can span several waits. kFlowFolderDelete, for example, covers the question, the
    // browse for remaining messages and the erasing of the folder, and changes to
    // kFlowFolderDeleteMessages for the second question.
    kFlowNone = 0,
    kFlowDelete,
    kFlowMove,
    kFlowCreate,
    kFlowRename,
    kFlowFolderDelete,
    kFlowFolderDeleteMessages,
    kFlowFolderOptions,
    kFlowFolderBack,
    kFlowSavedBrowse,
    kFlowSendEmail,
    kFlowRenameMessage,
    kFlowDeleteAll,
    kFlowEraseChoice,     // the folder whose messages go: the options list
    kFlowEraseConfirm,    // ... the first question
    kFlowEraseRead,       // ... the second question (read ones only, or all)
    kFlowSaveNamed,
};

// Folder options: what the items do.
enum : std::uint8_t { kFolderOpen = 0, kFolderCreate, kFolderRename, kFolderDelete };

// The message of the list's folder at `current_index` in the reader: the
// list counts a folder's places over all memories, the reader reads a
// memory's own place, so the message's header (read by folder) tells
// where it is first.
void ReaderAt(H* h, std::uint8_t retry) {
    // A known memory skips the request, as for a message opened from the notifier. Whoever changes
    // current_index must therefore set read_memory to 0, or the reader would open the previous
    // message's location.
    if (h->read_memory) return OpenReader(h, retry);
    h->locate_retry = retry;
    MemoryRequest(h, SMSMT_W_LOCATING, sms_mem_req0e_build(h->current_folder, h->current_index));
}

void Located(H* h, std::uint8_t* p, std::uint32_t n) {
    // The header counts only if the message is in use and readable, has a nonzero place and lies
    // in the SIM or the phone memory. Everything else takes the fallback below.
    std::uint8_t* reply = nullptr;
    SmsMessageHeader* header = nullptr;
    if (sms_reply_header_get(p, n, &reply, &header) && (header->status & SMS_STATUS_IN_USE) &&
        header->status != SMS_STATUS_UNREADABLE && header->location != 0 &&
        (header->memory == SMS_MEMORY_SIM || header->memory == SMS_MEMORY_PHONE)) {
        // The reply carries the message's place high byte first: its
        // place counted over the memories, the SIM's places first. That is
        // the SIM's own location, and a fixed folder's place in the phone
        // memory; an ordinary phone message's place goes to the server as
        // such (memory "any"), which finds the phone location from it.
        const auto* place = reinterpret_cast<const std::uint8_t*>(&header->location);
        // The field holds the reply's raw bytes, so it is read byte by byte and not as a number:
        // 0x01 0x05 gives 261 on any processor.
        h->read_location = static_cast<std::uint16_t>(place[0] << 8 | place[1]);
        h->read_memory = header->memory == SMS_MEMORY_SIM || header->folder >= SMS_FOLDER_FIXED ? header->memory
                                                                                               : SMS_MEMORY_ANY;
    } else {
        // The reader then tells the user the message cannot be read.
        Log("the message's place was not found");
        // The reader is opened even so, with the list's own place and the "any" memory.
        h->read_memory = SMS_MEMORY_ANY;
        h->read_location = h->current_index;
    }
    OpenReader(h, h->locate_retry);
}

void ReadMessage(H* h) {
    h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_CHOSEN);
    ReaderAt(h, kRetryReader);
}

// The name of folder `id` in the folder table, or null.
const ucs2_char* FolderName(const H* h, std::uint8_t id) {
    // The result points into the folder table and dies with it. FoldersRead and ReturnIdle both
    // free the table, so a name needed later has to be copied.
    if (!h->folders) return nullptr;
    for (std::uint8_t i = 0; i < h->folders->count; ++i)
        if (h->folders->ids[i] == id) return h->folders->names[i];
    return nullptr;
}

void FolderOptions(H* h, const ucs2_char* name) {
    // Items and actions are filled in step because the positions vary. Below the folder limit the
    // list is open, create, rename, delete; at the limit create drops out and position 1 means
    // rename. With no user folder, create is the one item.
    const ucs2_char* items[4];
    std::uint8_t actions[4];
    std::uint8_t n = 0;
    const bool none = h->user_folder_count == 0;
    if (none) {
        items[n] = TEXT_ID(SMSMT_TXT_FOLDER_CREATE);
        actions[n++] = kFolderCreate;
    } else {
        items[n] = TEXT_ID(SMSMT_TXT_FOLDER_OPEN);
        actions[n++] = kFolderOpen;
        if (h->user_folder_count < SMSMT_USER_FOLDERS_MAX) {
            items[n] = TEXT_ID(SMSMT_TXT_FOLDER_CREATE);
            actions[n++] = kFolderCreate;
        }
        items[n] = TEXT_ID(SMSMT_TXT_FOLDER_RENAME);
        actions[n++] = kFolderRename;
        items[n] = TEXT_ID(SMSMT_TXT_FOLDER_DELETE);
        actions[n++] = kFolderDelete;
    }
    // The title is copied into the instance, so it does not depend on the folder table or the
    // selection it came from.
    CopyText(h->note_text, none || !name ? Text(SMSMT_TXT_FOLDERS_TITLE) : name, SMS_MEM_NAME_CHARS);
    Options(h, kFlowFolderOptions, h->note_text, items, actions, n, h->folder_choice);
}

void OpenUserFolder(H* h) {
    // The place in the folder list is saved before list_position is reset for the message list;
    // going back from the folder relies on it.
    h->folder_list_position = h->list_position;
    h->folder_list_top = h->list_top;
    const std::uint8_t folder = h->current_folder;
    h->list_params = FCD_REQUEST{};
    h->list_params.kind = folder;
    h->list_params.key_a_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_FIRST));
    h->list_params.wait_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_THIRD));
    CopyText(h->list_params.title, h->selection.text, SMS_FCD_TITLE_CHARS);
    h->list_position = h->list_top = 0;
    MessageList(h);
}

void CreateFolder(H* h) {
    // Id 0 stands for a folder that does not exist yet. WriteFolder puts it into the request, and
    // for a rename it holds the existing id instead.
    h->target_folder = 0;
    h->query_text[0] = 0;
    Query(h, kFlowCreate, SMSMT_TXT_FOLDER_PROMPT);
}

// ---- Message options ----

bool EightBit(std::uint8_t dcs) { return (dcs & 0xEC) == 0x04 || (dcs >= 0xF4 && dcs <= 0xF7); }

// Parts are held in groups of three, counted from 0, and only the group in hand is checked. For 5
// parts, group 0 must have 3 texts; group 1 is the last, since (5 - 1) / 3 is 1, and needs 5 % 3 =
// 2. For 6 parts, group 1 is full and needs 3.
bool Complete(const SmsMessage* m) {
    const unsigned c = m->part_count;
    if (c <= 1) return true;
    const unsigned g = m->part_group;
    unsigned p = 0;
    for (const ucs2_char* t : m->part_text) p += t ? 1 : 0;
    if (c >= 3 * g + 3 && p != 3) return false;
    if (g == (c - 1) / 3 && p < c % 3) return false;
    return true;
}

void ShowOptionsMenu(H* h) {
    // Fits the options menu to the message in hand, opens it and goes to Idle with the message
    // kept. The next menu selection then acts on that message. There must be a message; both
    // callers see to it.
    const SmsMessage* m = h->message;
    const std::uint8_t kind = m->kind;
    const bool templates = h->current_folder == kTemplates;
    const bool picture = m->picture != nullptr;
    // Data coding values with the 8-bit alphabet, such as 0x04, 0x15 and 0xF4 to 0xF7, carry no
    // readable text. The items that would use the text are hidden for them.
    const bool eight_bit = EightBit(m->dcs);
    std::uint16_t open_at = kind == SMS_KIND_SUBMIT ? 996 : 995;
    if (kind == SMS_KIND_STATUS_REPORT) {
        open_at = 480;
        sms_menu_req0d_send(h, 479, ooc_ptr(h->sender_name));
    } else {
        sms_menu_req0d_send(h, kind == SMS_KIND_SUBMIT ? 233 : 144, ooc_ptr(h->sender_name));
    }
    if (kind == SMS_KIND_DELIVER)
        for (std::uint16_t item : {1039, 1034, 1033}) ShowItem(h, item, !eight_bit);
    const std::uint16_t picture_item = kind == SMS_KIND_DELIVER ? 1060 : 1057;
    if (kind == SMS_KIND_DELIVER || kind == SMS_KIND_SUBMIT) ShowItem(h, picture_item, picture && !templates);
    // All variants of the edit item are hidden first, and the one that fits is shown below. An
    // 8-bit message skips that step and is left without an edit item.
    if (kind == SMS_KIND_SUBMIT)
        for (std::uint16_t item : {1047, 1055, 1926, 1927}) ShowItem(h, item, false);
    if (kind == SMS_KIND_DELIVER)
        for (std::uint16_t item : {1037, 1058, 1920, 1921}) ShowItem(h, item, false);
    if (!eight_bit && (kind == SMS_KIND_DELIVER || kind == SMS_KIND_SUBMIT)) {
        const bool submit = kind == SMS_KIND_SUBMIT;
        std::uint16_t edit = 0;
        // One edit item is picked by kind, picture and folder. A submitted message with a picture
        // outside the templates gets 1055; a received one without a picture in the templates gets
        // 1920, and there the menu also opens on that item.
        if (templates) {
            edit = submit ? (picture ? 1927 : 1926) : (picture ? 1921 : 1920);
            open_at = edit;
        } else {
            edit = submit ? (picture ? 1055 : 1047) : (picture ? 1058 : 1037);
        }
        ShowItem(h, edit, true);
    }
    if (kind == SMS_KIND_SUBMIT) ShowItem(h, 1079, h->email == nullptr);
    // Recorded here for later commands: HeaderRead and MoveOptions refuse a rename or a move when
    // a part is absent.
    h->flags |= SMSMT_FLAG_ALL_PARTS;
    if (!Complete(m)) h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_ALL_PARTS);
    // DetailsCommand reads this flag and shows a note when it is clear.
    if ((kind == SMS_KIND_SUBMIT && h->message_folder_byte == 7) || templates)
        h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_DETAILS);
    else
        h->flags |= SMSMT_FLAG_DETAILS;
    SM_MenuNotify(h, open_at);
    // The note must go before ReturnIdle, which frees the parameters it was started with.
    CloseWaitNote(h, WAIT_DELEG_DONE);
    ReturnIdle(h);
}

void MessageOptions(H* h) {
    // The reader may already have handed the message over; otherwise it is read, and MessageRead
    // opens the menu.
    if (h->message) return ShowOptionsMenu(h);
    MemoryRequest(h, SMSMT_W_READING_MESSAGE, sms_mem_req22_build(h->current_folder, h->current_index, false));
}

void TakeMessage(H* h, SmsMessage* m) {
    // Takes ownership of m. It must not be the message already held, since that one is freed
    // first.
    FreeMessage(h);
    h->message = m;
    h->email = m ? sms_msg_email_fields_get(m) : nullptr;
}

// ---- Commands ----

std::uint8_t MenuFolder(std::uint16_t item) {
    // 0 stands for the view of user folders and 0xFF for an item that opens no folder, so callers
    // must compare with 0xFF and not test for zero.
    switch (item) {
    case 37:
    case SMSMT_ITEM_INBOX: return kInbox;
    case 39: return 3;
    case 234: return 4;
    case 235: return kTemplates;
    case 1152: return 0;
    default: return 0xFF;
    }
}

std::uint16_t FolderTitle(std::uint8_t folder) {
    switch (folder) {
    case kInbox: return SMSMT_TXT_INBOX;
    case 3: return SMSMT_TXT_OUTBOX;
    case 4: return SMSMT_TXT_ARCHIVE;
    default: return SMSMT_TXT_TEMPLATES;
    }
}

std::uint16_t FolderItem(const H* h, std::uint8_t folder) {
    // The way back from MenuFolder, used to put the menu on the item that opened the list. Two
    // items lead to the inbox, and the flag set in OpenFolderStatus tells which one was used.
    switch (folder) {
    case kInbox: return h->flags & SMSMT_FLAG_FROM_1928 ? SMSMT_ITEM_INBOX : 37;
    case 3: return 39;
    case 4: return 234;
    case kTemplates: return 235;
    default: return 36;
    }
}

enum : std::uint8_t {
    kCmdNone = 0,
    kCmdSetting,
    kCmdOpenFolder,
    kCmdDelete,
    kCmdMove,
    kCmdBackOut,
    kCmdNew,
    kCmdReply,
    kCmdReplyInEditor,
    kCmdEdit,
    kCmdEmail,
    kCmdEmailWithMessage,
    kCmdUseDetails,
    kCmdChat,
    kCmdCalendar,
    kCmdDetails,
    kCmdSettings,
    kCmdSend,
    kCmdSendEmail,
    kCmdRename,
    kCmdDeleteAll,
    kCmdDeleteFolderMessages,
    kCmdSaveNamed,
    kCmdSendStored,
};

// Items of the message's options menu whose leaving (kind 3) returns to
// the list or the reader.
bool OptionsItem(std::uint16_t item) {
    static const std::uint16_t kItems[] = {480,  481,  995,  996,  1033, 1034, 1035, 1036, 1037, 1038,
                                           1039, 1040, 1043, 1044, 1046, 1047, 1048, 1050, 1051, 1054,
                                           1055, 1057, 1058, 1060, 1078, 1079, 1165, 1166, 1171, 1172,
                                           1920, 1921, 1926, 1927};
    for (std::uint16_t i : kItems)
        if (i == item) return true;
    return false;
}

std::uint8_t CommandOf(std::uint16_t item, std::uint8_t kind) {
    // Maps a menu item and the kind of event to a command. MessageIn also uses it as a filter: an
    // item that maps to kCmdNone leaves the application idle and untouched. Backing out counts
    // only for items of the message's options menu.
    if (kind == kMenuBackOut) return OptionsItem(item) ? kCmdBackOut : kCmdNone;
    if (kind != kMenuChosen) return kCmdNone;
    if (ValueItem(item)) return kCmdSetting;
    if (MenuFolder(item) != 0xFF) return kCmdOpenFolder;
    switch (item) {
    case 480:
    case 995:
    case 996: return kCmdDelete;
    case 1036:
    case 1046: return kCmdMove;
    case 36:
    case 1915:
    case 1929:
    case kItemWriteToTyped: return kCmdNew;
    case 1033: return kCmdReply;
    case 1035:
    case 1917: return kCmdReplyInEditor;
    case 1037: case 1047: case 1055: case 1058: case 1919: case 1920: case 1921: case 1925: case 1926:
    case 1927: return kCmdEdit;
    case 1393: return kCmdEmail;
    case 1040:
    case 1051: return kCmdUseDetails;
    case 38:
    case 1034: return kCmdChat;
    case 1039:
    case 1050: return kCmdCalendar;
    case 1043:
    case 1054: return kCmdDetails;
    case 92: return kCmdSettings;
    case 1044:
    case 1923: return kCmdSend;
    case 1922: return kCmdSendEmail;
    case 1038:
    case 1048: return kCmdRename;
    case 481: return kCmdDeleteAll;
    case 1194: return kCmdDeleteFolderMessages;
    case 1057:
    case 1060: return kCmdSaveNamed;
    case 1079: return kCmdSendStored;
    case 1916:
    case 1918:
    case 1924: return kCmdEmailWithMessage;
    default: return kCmdNone;
    }
}

// ---- The editors ----

void StartEditor(H* h, std::uint16_t event, const void* record, std::uint8_t wait) {
    // The record is passed by pointer, so callers build it in the instance. Creation fails while
    // another editor runs; that ends the flow in Idle and is not tried again.
    h->editor = smsmoApplication_create(0, h);
    if (!h->editor) {
        Log("no editor (one runs); the flow ends");
        return ReturnIdle(h);
    }
    h->wait = wait;
    ooc_send1(h->editor, event, ooc_ptr(record));
}

// Write (no message), or forward, use or reply in the editor (kind 1).
void EditCommand(H* h, bool with_message, std::uint8_t kind) {
    if (with_message && !h->message) {
        Log("no message to edit");
        return ReturnIdle(h);
    }
    h->edit_request = SmsEditRequest{};
    h->edit_request.kind = kind;
    // The request's field names differ from the members that fill them: memory takes
    // current_folder, and folder takes the folder byte of the read answer. The e-mail and sender
    // requests are filled in the same way.
    h->edit_request.memory = with_message ? h->current_folder : 0;
    h->edit_request.folder = with_message ? h->message_folder_byte : kNewMessageFolder;
    h->edit_request.location = with_message ? h->current_index : 0;
    h->edit_request.message = with_message ? h->message : nullptr;
    if (h->menu_item == 1929) h->edit_request.extra = ooc_ptr(TEXT_ID(SMSMT_TXT_KEY_NOTIFIER));
    if (h->menu_item == kItemWriteToTyped) {
        // The number typed on the idle screen, and the run ends once sent.
        h->typed_number[0] = 0;
        if (void* idle = EditorApp_object()) {
            OocWord n = ooc_send(idle, EDITOR_GET_TEXT, 0, ooc_ptr(h->typed_number), kTypedNumberMax);
            // A reported length above 49 is not a usable count. It is taken as an empty number, so
            // the terminator below stays inside the buffer.
            if (n > kTypedNumberMax) n = 0;
            h->typed_number[n] = 0;
        }
        h->edit_request.finish_after_sending = 1;
        h->edit_request.number = h->typed_number;
    }
    StartEditor(h, SMSMO_WRITE_STORED, &h->edit_request, SMSMT_W_EDITING);
}

void StartEmail(H* h, std::uint16_t event, const void* record, std::uint8_t wait) {
    h->email_editor = smsemailApplication_create(0, h);
    if (!h->email_editor) {
        Log("no e-mail writer (one runs); the flow ends");
        return ReturnIdle(h);
    }
    h->wait = wait;
    ooc_send1(h->email_editor, event, ooc_ptr(record));
}

void EmailCommand(H* h, bool with_message) {
    if (with_message && !h->message) {
        Log("no message for the e-mail");
        return ReturnIdle(h);
    }
    h->email_start = SmsEmailStart{};
    // Three items lead here with a message, and 1916 alone asks for kind 1.
    h->email_start.kind = h->menu_item == 1916 ? 1 : 0;
    h->email_start.not_an_address = 1;
    h->email_start.memory = with_message ? h->current_folder : 0;
    h->email_start.folder = with_message ? h->message_folder_byte : kNewMessageFolder;
    h->email_start.location = with_message ? h->current_index : 0;
    h->email_start.message = with_message ? h->message : nullptr;
    StartEmail(h, SMSEMAIL_WRITE, &h->email_start, SMSMT_W_WRITING_EMAIL);
}

void SendStoredCommand(H* h) {
    if (!h->message) return ReturnIdle(h);
    // The values are given by position: folder, folder byte, place and message. A change in the
    // order of the structure's fields has to be followed here.
    h->stored_request = SmsSendStoredRequest{h->current_folder, h->message_folder_byte, h->current_index, h->message};
    StartEditor(h, SMSMO_SEND_STORED, &h->stored_request, SMSMT_W_SENDING_STORED);
}

void ReplyCommand(H* h) {
    if (!h->message) {
        Log("no message to reply to");
        return ReturnIdle(h);
    }
    // A message with e-mail fields is answered in the e-mail writer, which gets the message
    // itself; others go to the editor. Each has its own wait kind, because EmailAnswer and
    // EditorAnswer tell writing and replying apart by it.
    if (h->email) return StartEmail(h, SMSEMAIL_REPLY, h->message, SMSMT_W_REPLYING_EMAIL);
    h->reply_request = SmsReplyRequest{h->message};
    StartEditor(h, SMSMO_REPLY, &h->reply_request, SMSMT_W_EDITING_REPLY);
}

// ---- Use details, chat, calendar, details, settings ----

void UseDetails(H* h, bool from_reader) {
    // Remembered because the end of the use-details delegate leads to different places: back to
    // the reader, or back to the options menu on the item that started it.
    h->udd_from_reader = from_reader ? 1 : 0;
    h->udd = h->message ? uddApplication_create(0, h) : nullptr;
    if (!h->udd) {
        // Another application has it (or there is nothing to scan): as
        // when the user backed out of it.
        Log("no use details; as backed out");
        if (from_reader) return ReadMessage(h);
        SM_MenuNotify(h, h->message && h->message->kind == SMS_KIND_SUBMIT ? 1051 : 1040);
        return ReturnIdle(h);
    }
    h->wait = SMSMT_W_USING_DETAILS;
    ooc_send1(h->udd, UDD_START, 0);
}

void SendPart(H* h, const ucs2_char* text) {
    // Empty and null texts are skipped together with their end mark, so the delegate gets no empty
    // parts from here.
    if (!text || !text[0]) return;
    ooc_send1(h->udd, UDD_TEXT_PART, ooc_ptr(text));
    ooc_send0(h->udd, UDD_PART_END);
}

void ChatCommand(H* h) {
    h->chat_params = SmsChatParams{SMSCHAT_KIND_NEW, nullptr, nullptr};
    // Item 1034 chats with the sender of the message in hand; the other item starts without a
    // number. An e-mail has no sender number to chat with and is refused.
    if (h->menu_item == 1034) {
        if (!h->message || !h->message->address[0] || h->email) {
            Log("no sender to chat with");
            return ReturnIdle(h);
        }
        // The number gets its own buffer in the instance, which the chat parameters point to.
        CopyText(h->chat_number, h->message->address, SMS_ADDRESS_LEN - 1);
        h->chat_params = SmsChatParams{SMSCHAT_KIND_NUMBER, h->chat_number, nullptr};
    }
    h->chat = smschatApplication_create(0, h);
    if (!h->chat) {
        Log("no chat (one runs); the flow ends");
        return ReturnIdle(h);
    }
    h->wait = SMSMT_W_CHATTING;
    ooc_send1(h->chat, SMSCHAT_START, ooc_ptr(&h->chat_params));
}

void FreeCalendarNote(H* h) {
    cldr_note_write_req_clean(&h->calendar_note);
}

void CalendarCommand(H* h) {
    if (!h->message) return ReturnIdle(h);
    // Any earlier note is cleaned before its subject pointer is overwritten. From then on the note
    // owns the text allocated here, and FreeCalendarNote releases it on the failure path and after
    // the copy has closed.
    FreeCalendarNote(h);
    auto* text = SM_AllocZeroed<ucs2_char>(SMS_SHARED_TEXT_UNITS);
    if (!text) {
        Log("no memory for the calendar note");
        return ReturnIdle(h);
    }
    sms_picked_text(h->message, text);
    // A note whose subject is the message's text, of type 64, its dates
    // and times unset, without an alarm.
    CldrNote& n = h->calendar_note;
    n.subject = text;
    n.subject_length = static_cast<std::uint16_t>(sms_text_length(text));
    n.type = 64;
    n.start_year = n.end_year = 0xFFFF;
    n.start_month = n.start_day = n.end_month = n.end_day = 0xFF;
    n.start_hour = n.start_minute = n.end_hour = n.end_minute = 0xFF;
    n.alarm_lead = 0xFFFFFFFF;
    n.birth_year = 0xFFFF;
    n.priority = 0x20;
    h->calendar_mode = 0;
    h->calendar_result = 0;
    h->calendar = cldr_copytoApplication_create(0, h);
    if (!h->calendar) {
        Log("no calendar copy (one runs); the flow ends");
        FreeCalendarNote(h);
        return ReturnIdle(h);
    }
    h->wait = SMSMT_W_CALENDAR;
    // The note and the mode are passed by pointer, so both must remain until CLDR_COPY_CLOSED
    // arrives.
    ooc_send(h->calendar, CLDR_COPY_START, ooc_ptr(&h->calendar_note), ooc_ptr(&h->calendar_mode), 0);
}

void DetailsCommand(H* h) {
    if (!(h->flags & SMSMT_FLAG_DETAILS)) return NoteFor(h, kNoteLeaveOrRedisplay, NOTE_NOTICE, SMSMT_TXT_NO_DETAILS);
    // The retry code selects the reader's details layout here, whether or not a retry takes place.
    ReaderAt(h, kRetryMenuReader);
}

void SettingsCommand(H* h) {
    h->settings = smssettApplication_create(SMSSETT_OBJECT, h);
    if (!h->settings) {
        Log("no message settings (they run); the flow ends");
        return ReturnIdle(h);
    }
    h->wait = SMSMT_W_SETTINGS;
    ooc_send0(h->settings, SMSSETT_START);
}

// ---- Sending ----

void StartSender(H* h, std::uint16_t event, const void* request, std::uint8_t wait) {
    h->sender = smssendApplication_create(0, h);
    // A busy sender is reported to the user and not tried again on the timer, unlike the list, the
    // reader and the handler.
    if (!h->sender) return NoteFor(h, kNoteLeaveOrRedisplay, NOTE_WARNING, SMSMT_TXT_SENDER_BUSY);
    h->wait = wait;
    ooc_send1(h->sender, event, ooc_ptr(request));
}

void SendEmailNow(H* h) {
    h->email_request = SmsEmailSendRequest{};
    h->email_request.show_notes = 1;
    h->email_request.folder = h->message_folder_byte;
    h->email_request.memory = h->current_folder;
    h->email_request.location = h->current_index;
    h->email_request.ask_recipient = 1;
    h->email_request.unused1 = 1;
    // The request points straight at the fields of the message in hand. They must stay until the
    // sender answers, and MenuEvent respects that by freeing nothing while a wait is on.
    if (h->email) {
        h->email_request.address = h->email->address;
        h->email_request.subject = h->email->subject;
        h->email_request.body = h->email->body;
    } else {
        sms_text_copy(h->send_text, h->message->text, SMS_SHARED_TEXT_UNITS - 1);
        h->email_request.body = h->send_text;
    }
    StartSender(h, SMSSEND_START_EMAIL, &h->email_request, SMSMT_W_SENDING_EMAIL);
}

void SendCommand(H* h, bool as_email) {
    if (!h->message) {
        Log("no message to send");
        return ReturnIdle(h);
    }
    if (as_email) {
        // An e-mail cannot take the picture along: a note says so, then a question follows, and on
        // yes SendEmailNow sends the text alone.
        if (h->message->picture) return NoteFor(h, kNoteEmailPicture, NOTE_NOTICE, SMSMT_TXT_EMAIL_PICTURE);
        return SendEmailNow(h);
    }
    // Tested before the plain case, since a picture message has its own request type, sender event
    // and wait kind.
    if (h->message->picture) {
        h->picture_request = SmsPictureSendRequest{};
        h->picture_request.show_notes = 1;
        h->picture_request.folder = h->message_folder_byte;
        h->picture_request.unused1 = 1;
        h->picture_request.memory = h->current_folder;
        h->picture_request.location = h->current_index;
        h->picture_request.message = h->message;
        return StartSender(h, SMSSEND_START_PICTURE, &h->picture_request, SMSMT_W_SENDING_PICTURE);
    }
    h->send_request = SmsSendRequest{};
    h->send_request.show_notes = 1;
    h->send_request.use_set_pid = 1;
    h->send_request.folder = h->message_folder_byte;
    h->send_request.unused1 = 1;
    h->send_request.memory = h->current_folder;
    h->send_request.location = h->current_index;
    // For an e-mail the body is sent, without the address and the subject.
    sms_text_copy(h->send_text, h->email ? h->email->body : h->message->text, SMS_SHARED_TEXT_UNITS - 1);
    h->send_request.text = h->send_text;
    StartSender(h, SMSSEND_START_PLAIN, &h->send_request, SMSMT_W_SENDING);
}

// ---- Rename, delete all, delete a folder's messages ----

void RenameCommand(H* h) {
    h->flow = kFlowRenameMessage;
    MemoryRequest(h, SMSMT_W_READING_HEADER, sms_mem_req0e_build(h->current_folder, h->current_index));
}

void HeaderRead(H* h, std::uint8_t* p, std::uint32_t n) {
    // Refuses the rename when ShowOptionsMenu found a part absent. The test comes after the header
    // was read, so the refusal ends the flow at this point.
    if (!(h->flags & SMSMT_FLAG_ALL_PARTS))
        return NoteFor(h, kNoteLeaveOrRedisplay, NOTE_WARNING, SMSMT_TXT_RENAME_INCOMPLETE);
    h->query_text[0] = 0;
    std::uint8_t* reply = nullptr;
    SmsMessageHeader* header = nullptr;
    if (sms_reply_header_get(p, n, &reply, &header) && header->text_kind == kHeaderNamed) {
        // The length from the reply is limited before it is used as a copy size. The local array
        // starts zeroed, so the name stays terminated when it is shorter than the limit.
        const std::uint32_t chars = header->text_chars < SMS_MEM_NAME_CHARS ? header->text_chars : SMS_MEM_NAME_CHARS;
        ucs2_char name[SMSMT_FOLDER_NAME_UNITS] = {};
        std::memcpy(name, header->text, chars * sizeof(ucs2_char));
        CopyText(h->query_text, name, chars);
    }
    Query(h, kFlowRenameMessage, SMSMT_TXT_RENAME_PROMPT);
}

void Renamed(H* h, const std::uint8_t* p, std::uint32_t n) {
    // A good answer has at least 8 bytes and carries the new place in bytes 6 and 7, high byte
    // first: 0x00 0x0C is place 12. The known memory is dropped so that ReaderAt locates the
    // message afresh.
    if (n >= 8 && p[2] == 0) {
        h->current_index = static_cast<std::uint16_t>(p[6] << 8 | p[7]);
        h->read_memory = 0;
        return NoteFor(h, kNoteRenamed, NOTE_WAIT, SMSMT_TXT_RENAMED);
    }
    NoteFor(h, kNoteRenameFailed, NOTE_NOTICE, SMSMT_TXT_NOT_DONE);
}

void StartHandler(H* h) {
    h->handler = smshndlrApplication_create(0, h);
    // Tried again on the timer. handler_start is already filled and stays in the instance, so the
    // retry needs no new header.
    if (!h->handler) return Retry(h, kRetryHandler);
    h->wait = SMSMT_W_HANDLING;
    ooc_send1(h->handler, SMSHNDLR_SAVE_NAMED, ooc_ptr(&h->handler_start));
}

void HandlerHeaderRead(H* h, std::uint8_t* p, std::uint32_t n) {
    h->handler_name[0] = 0;
    std::uint8_t* reply = nullptr;
    SmsMessageHeader* header = nullptr;
    if (sms_reply_header_get(p, n, &reply, &header) && header->text_kind == kHeaderNamed) {
        const std::uint32_t chars = header->text_chars < SMS_MEM_NAME_CHARS ? header->text_chars : SMS_MEM_NAME_CHARS;
        ucs2_char name[SMSMT_FOLDER_NAME_UNITS] = {};
        std::memcpy(name, header->text, chars * sizeof(ucs2_char));
        CopyText(h->handler_name, name, chars);
    }
    // Without a stored name the handler gets null, not an empty string. The message pointer is
    // lent; it stays this application's to free.
    h->handler_start = SmshndlrNamedSaveStart{h->handler_name[0] ? h->handler_name : nullptr, 1, 1, h->message};
    StartHandler(h);
}

void SaveNamedCommand(H* h) {
    if (!h->message) return ReturnIdle(h);
    h->flow = kFlowSaveNamed;
    MemoryRequest(h, SMSMT_W_READING_HEADER_HANDLER, sms_mem_req0e_build(h->current_folder, h->current_index));
}

void DeleteAllCommand(H* h) { Confirm(h, kFlowDeleteAll, TEXT_ID(SMSMT_TXT_DELETE_ALL_Q)); }

void AllDeleted(H* h, const std::uint8_t* p, std::uint32_t n) {
    // The progress panel is given up before the note opens, whatever the result was. Both results
    // then lead back to the same view.
    ProgressRelease(h);
    if (!(n >= 3 && p[2] == 0)) return NoteFor(h, kNoteAllDeleted, NOTE_NOTICE, SMSMT_TXT_NOT_DONE);
    NoteFor(h, kNoteAllDeleted, NOTE_WAIT, SMSMT_TXT_ALL_DELETED);
}

// The folders whose messages may go: all, the inbox, the outbox, the
// archive, then the user folders in the table's order.
void EraseChoice(H* h) {
    // Four fixed entries come first, so position 4 is the first user folder of the table. The
    // table also lists other folders; ids outside 6 to 25 are skipped so they do not appear twice.
    // The bound on n keeps both arrays within the most items an options list takes.
    const ucs2_char* items[OPT_DELEG_ITEMS_MAX_COUNT];
    std::uint8_t folders[OPT_DELEG_ITEMS_MAX_COUNT];
    std::uint8_t n = 0;
    const std::uint16_t fixed[] = {SMSMT_TXT_ERASE_ALL_FOLDERS, SMSMT_TXT_ERASE_INBOX, SMSMT_TXT_ERASE_OUTBOX,
                                   SMSMT_TXT_ARCHIVE_ITEM};
    const std::uint8_t ids[] = {0, kInbox, 3, 4};
    for (std::size_t i = 0; i < std::size(fixed); ++i) {
        items[n] = TEXT_ID(fixed[i]);
        folders[n++] = ids[i];
    }
    for (std::uint8_t i = 0; h->folders && i < h->folders->count && n < OPT_DELEG_ITEMS_MAX_COUNT; ++i) {
        const std::uint8_t id = h->folders->ids[i];
        if (id < kFirstUserFolder || id > kLastUserFolder) continue;
        items[n] = h->folders->names[i];
        folders[n++] = id;
    }
    Options(h, kFlowEraseChoice, TEXT_ID(SMSMT_TXT_ERASE_TITLE), items, folders, n, h->erase_choice);
}

void EraseChosen(H* h) {
    // The position is kept to select the same line next time, and the folder id to erase by. They
    // differ: position 2 is folder 3.
    h->erase_choice = h->options_choice;
    h->erase_folder = h->option_actions[h->options_choice];
    const ucs2_char* name = nullptr;
    switch (h->erase_choice) {
    case 0: break;
    case 1: name = Text(SMSMT_TXT_ERASE_INBOX); break;
    case 2: name = Text(SMSMT_TXT_ERASE_OUTBOX); break;
    case 3: name = Text(SMSMT_TXT_ARCHIVE_ITEM); break;
    default: name = FolderName(h, h->erase_folder); break;
    }
    if (h->erase_choice == 0) {
        CopyText(h->note_text, Text(SMSMT_TXT_ERASE_ALL_Q), std::size(h->note_text) - 1);
    } else {
        ucs2_char copy[SMSMT_FOLDER_NAME_UNITS];
        // FolderName may find nothing, and CopyText then gives an empty name for the question.
        CopyText(copy, name, SMS_MEM_NAME_CHARS);
        CopyText(h->note_text, text_format(TEXT_ID(SMSMT_TXT_ERASE_FOLDER_Q), copy), std::size(h->note_text) - 1);
    }
    h->status_mask = kMaskUnread;
    Confirm(h, kFlowEraseConfirm, h->note_text);
}

void EraseFolderMessages(H* h) {
    h->flow = kFlowEraseRead;
    // Set before ProgressOpen because PanelOpened fills the panel only in an erasing wait;
    // MemoryRequest sets the same value once more.
    h->wait = SMSMT_W_ERASING_MESSAGES;
    ProgressOpen(h, SMSMT_TXT_DELETING);
    // Index 0 asks for the whole folder, limited by the status mask. A single message is erased by
    // the same request with its own place.
    MemoryRequest(h, SMSMT_W_ERASING_MESSAGES, sms_mem_req24_build(h->erase_folder, 0, h->status_mask));
}

void DeleteFolderMessagesCommand(H* h) {
    // Sends the same status request as opening a folder. OpenFolderStatus tells the two apart by
    // this flow.
    h->flow = kFlowEraseChoice;
    MemoryRequest(h, SMSMT_W_MEMORY_STATUS, sms_request_new(2, SMS_MEM_STATUS_REQ));
}

// A message saved by an editor: its folder's list, at the message.
void ShowSaved(H* h, std::uint8_t memory, std::uint16_t location, std::uint16_t title = 0) {
    // The parameter called memory is the folder id here. The list is not opened yet: the folder is
    // browsed first, and FolderBrowsed works out the line on which the saved message stands.
    h->current_folder = memory;
    h->current_index = location;
    h->read_memory = 0;
    h->saved_index = location;
    h->list_params = FCD_REQUEST{};
    h->list_params.kind = memory;
    h->list_params.key_a_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_FIRST));
    h->list_params.wait_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_THIRD));
    if (title) CopyText(h->list_params.title, Text(title), SMS_FCD_TITLE_CHARS);
    h->status_mask = kMaskAll;
    // 0xFFFE marks the folder list's position as unknown, since the user did not come through that
    // list. FolderBack replaces it with the folder's place in the table.
    if (memory >= kFirstUserFolder && memory <= kLastUserFolder) h->folder_list_position = h->folder_list_top = 0xFFFE;
    h->flow = kFlowSavedBrowse;
    MemoryRequest(h, SMSMT_W_BROWSING, sms_mem_req20_build(memory, kMaskAll));
}

void EditorFinished(H* h, std::uint8_t mode, std::uint8_t memory, std::uint16_t location) {
    // Modes 1 and 2 go back, without and with the menu level left, and 3 shows the saved message
    // in its folder. Anything else ends in Idle.
    switch (mode) {
    case 1:
        // The wait kind still holds the value from before the answer, so a reply that ends with
        // mode 1 does not bring the menu to this item.
        if (h->menu_item == kItemWriteToTyped && h->wait == SMSMT_W_EDITING) SM_MenuNotify(h, kItemWriteToTyped);
        return ReturnIdle(h);
    case 2: return LeaveRedisplay(h);
    case 3: return ShowSaved(h, memory, location);
    default: return ReturnIdle(h);
    }
}

void OpenFolderCommand(H* h) {
    // Cleared so that an earlier folder-erase choice does not divert OpenFolderStatus.
    h->flow = kFlowNone;
    // A list opened from the menu starts afresh: a message read at once
    // from the notifier before (and left by the reader's exit) is no longer
    // the one in hand, so a delete or move from this list comes back to it.
    h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_READ_NOW);
    MemoryRequest(h, SMSMT_W_MEMORY_STATUS, sms_request_new(2, SMS_MEM_STATUS_REQ));
}

void OpenFolderStatus(H* h, const std::uint8_t* p, std::uint32_t n) {
    // Only the "not ready" status stops the flow; any other answer goes on to the list.
    if (n >= 3 && p[2] == kMemoryNotReady) return NoteFor(h, kNoteLeave, NOTE_NOTICE, SMSMT_TXT_NOT_READY);
    if (h->flow == kFlowEraseChoice) {
        StartWaitNote(h, false);
        return ReadFolders(h, kFlowEraseChoice);
    }
    const std::uint8_t folder = MenuFolder(h->menu_item);
    // Folder 0 is the view of user folders, which starts from its first line when opened from the
    // menu.
    if (folder == 0) {
        h->folder_list_position = h->folder_list_top = 0;
        return FolderList(h);
    }
    // Remembers by which of its two items the inbox was opened, so that leaving it returns to the
    // same one through FolderItem.
    if (h->menu_item == SMSMT_ITEM_INBOX) h->flags |= SMSMT_FLAG_FROM_1928;
    else h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_FROM_1928);
    ListParams(h, folder, FolderTitle(folder));
    MessageList(h);
}

void DeleteCommand(H* h) {
    if (!h->message) {
        Log("no message to delete");
        return ReturnIdle(h);
    }
    const bool report = h->message->kind == SMS_KIND_STATUS_REPORT;
    Confirm(h, kFlowDelete, TEXT_ID(report ? SMSMT_TXT_DELETE_REPORT_Q : SMSMT_TXT_DELETE_Q));
}

void MoveCommand(H* h) { ReadFolders(h, kFlowMove); }

void RunMenuCommand(H* h) {
    // The command is worked out again from the stored item and kind, because the parameter search
    // may have run between the selection and this call.
    switch (CommandOf(h->menu_item, h->menu_kind)) {
    // kCmdSetting comes back only when ValueItem found a row, so the pointer is not null here.
    case kCmdSetting: return SetValue(h, *ValueItem(h->menu_item));
    case kCmdOpenFolder: return OpenFolderCommand(h);
    case kCmdDelete: return DeleteCommand(h);
    case kCmdMove: return MoveCommand(h);
    case kCmdNew: return EditCommand(h, false, 0);
    case kCmdReply: return ReplyCommand(h);
    case kCmdReplyInEditor: return EditCommand(h, true, 1);
    case kCmdEdit: return EditCommand(h, true, 0);
    case kCmdEmail: return EmailCommand(h, false);
    case kCmdEmailWithMessage: return EmailCommand(h, true);
    case kCmdUseDetails: return UseDetails(h, false);
    case kCmdChat: return ChatCommand(h);
    case kCmdCalendar: return CalendarCommand(h);
    case kCmdDetails: return DetailsCommand(h);
    case kCmdSettings: return SettingsCommand(h);
    case kCmdSend: return SendCommand(h, false);
    case kCmdSendEmail: return SendCommand(h, true);
    case kCmdRename: return RenameCommand(h);
    case kCmdDeleteAll: return DeleteAllCommand(h);
    case kCmdDeleteFolderMessages: return DeleteFolderMessagesCommand(h);
    case kCmdSaveNamed: return SaveNamedCommand(h);
    case kCmdSendStored: return SendStoredCommand(h);
    case kCmdBackOut:
        if (h->flags & SMSMT_FLAG_CHOSEN) {
            h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_CHOSEN);
            return MessageList(h);
        }
        StartWaitNote(h);
        return ReadMessage(h);
    default: return ReturnIdle(h);
    }
}

// ---- The inbox opened from the notifier ----

void OpenChosen(H* h) {
    // Marks from earlier flows are cleared first, since they decide where the reader and the list
    // lead when left.
    h->flags &= static_cast<std::uint16_t>(~(SMSMT_FLAG_READ_NOW | SMSMT_FLAG_SHOW_INBOX | SMSMT_FLAG_CHOSEN |
                                             SMSMT_FLAG_FROM_1928));
    ListParams(h, kInbox, SMSMT_TXT_INBOX);
    h->current_folder = kInbox;
    // One new message is read at once (the count's first location); more
    // show the inbox.
    // The notifier counts the phone memory's messages.
    h->current_index = h->choice.second;
    // The location is known already, so ReaderAt skips its header request and opens the reader
    // directly.
    h->read_memory = SMS_MEMORY_PHONE;
    h->read_location = h->choice.second;
    if (h->choice.count == 1) {
        // Tells the later steps that no list lies beneath the reader, so leaving it or deleting
        // the message ends the flow.
        h->flags |= SMSMT_FLAG_READ_NOW;
        StartWaitNote(h);
        return ReadMessage(h);
    }
    h->flags |= SMSMT_FLAG_SHOW_INBOX;
    MessageList(h);
}

void RunPending(H* h) {
    // Cleared before the command runs, because the command may start a flow of its own and must
    // not be run a second time.
    const std::uint8_t p = h->pending;
    h->pending = kPendingNone;
    if (p == kPendingChoice) return OpenChosen(h);
    if (p == kPendingMenu) return RunMenuCommand(h);
    ReturnIdle(h);
}

// ---- The e-mail parameter search ----

void SearchEnded(H* h, bool with_found) {
    // Takes the found set from bits 16 to 23, which are 0 when no e-mail set was met. Without
    // with_found the gateway state stays as it was.
    if (with_found) sms_email_gateway_state_set(static_cast<std::int8_t>(h->answer_value >> 16 & 0xFF));
    RunPending(h);
}

void StartSearch(H* h) {
    std::uint8_t* m = sms_request_new(2, SMS_PARAMS_COUNT_REQ);
    if (!m) {
        Log("no block for the parameter set count; the search is skipped");
        // The searched flag stays clear, so the next command tries the search again. The waiting
        // command runs all the same; the search never blocks it.
        return RunPending(h);
    }
    h->wait = SMSMT_W_PARAMS_COUNT;
    CM_ComMgr_SendToResource(SMS_SRV_RESOURCE, h, m);
}

void RequestSet(H* h, std::uint8_t set) {
    // Replaces the low byte alone and keeps the count and the set found so far.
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
    // A refused or empty count ends the search without marking it done, so it is repeated with the
    // next command.
    if (n < 4 || p[2] != 0 || p[3] == 0) return SearchEnded(h, false);
    h->flags |= SMSMT_FLAG_SEARCHED;
    // The assignment also clears a set found by an earlier search. With 3 sets the value is
    // 0x0300, and 0x0301 once the first is requested.
    h->answer_value = static_cast<std::uint32_t>(p[3]) << 8;
    RequestSet(h, 1);
}

void SetAnswer(H* h, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t set = static_cast<std::uint8_t>(h->answer_value);
    const std::uint8_t count = static_cast<std::uint8_t>(h->answer_value >> 8);
    // Needs a zero status, a nonzero byte 3 and at least one byte behind the four header bytes.
    // Otherwise the search ends with what was found so far.
    SmsParams* params = n >= 5 && p[2] == 0 && p[3] != 0 ? sms_params_parse(p + 4, n - 4) : nullptr;
    if (!params) return SearchEnded(h, true);
    // The identifier counts only if the indicators do not mark it as absent.
    const bool email = !(params->indicators & SMS_PARAMS_NO_PID) && params->pid == kEmailPid;
    if (email) {
        // A second e-mail set makes the choice ambiguous: the gateway state becomes 0 and the
        // search stops.
        if (h->answer_value >> 16 & 0xFF) {
            sms_buf_free(params);
            sms_email_gateway_state_set(0);
            return RunPending(h);
        }
        // With 3 sets and set 2 the e-mail one, the value is now 0x00020302. The search goes on
        // after that to find out whether another exists.
        h->answer_value |= static_cast<std::uint32_t>(set) << 16;
        sms_email_gateway_number_set(params->destination);
        // If the first set is the e-mail one it is taken at once, and the later sets are not read.
        if (set == 1) {
            sms_buf_free(params);
            sms_email_gateway_state_set(1);
            return RunPending(h);
        }
    }
    // The parsed set is freed before the next request; the early returns above free it themselves.
    sms_buf_free(params);
    if (set < count) return RequestSet(h, static_cast<std::uint8_t>(set + 1));
    SearchEnded(h, true);
}

// A command or a notifier choice: after the search when it has not run.
void RunAfterSearch(H* h, std::uint8_t pending) {
    // Stored first, because the search ends in a later event and RunPending then has nothing else
    // to go by.
    h->pending = pending;
    if (!(h->flags & SMSMT_FLAG_SEARCHED)) return StartSearch(h);
    RunPending(h);
}

// ---- Delivery reports ----

bool Delivered(std::uint8_t status) { return status <= 0x02 || (status >= 0x10 && status <= 0x1F); }
// These values bring no note. In Announce 0x22 drops the report silently, 0x01 shows it as
// delivered, and 0x45 matches neither test and is shown as not delivered.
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
    // The name from the phonebook is preferred, with the number as the fallback when the lookup
    // gave none.
    CopyText(h->report_lines[1], h->report_name[0] ? h->report_name : h->report_number, kReportLineUnits - 1);
    FreeReport(h);
    // The note is marked by a flag and not by the wait kind, because a report can arrive while
    // another flow is waiting. SMSMT_FLAG_REPORT stays set as well until the note ends, so
    // Received drops a further report.
    h->flags |= SMSMT_FLAG_REPORT_NOTE;
    h->report_params[0] = text_param_make(h->report_lines[0]);
    h->report_params[1] = text_param_make(h->report_lines[1]);
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE_HEADED), ooc_ptr(&h->report_params[0]),
             ooc_ptr(&h->report_params[1]));
    Notify(h, SMSSN_REPORT_DONE);
}

void Announce(H* h) {
    // A report too short to hold a status gets 0xFF, which counts as not delivered.
    const std::uint8_t status = h->report_length > 4 ? h->report[4] : 0xFF;
    if (StillTrying(status)) {
        // The sending is still being tried, so the copy is freed and the flag cleared at once; the
        // next report can then be taken. The notifier is told that this one is done.
        FreeReport(h);
        h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_REPORT);
        return Notify(h, SMSSN_REPORT_DONE);
    }
    h->report_delivered = Delivered(status) ? 1 : 0;
    // Both may still hold the previous report's sender, which would otherwise be shown when this
    // report has none.
    h->report_name[0] = 0;
    h->report_number[0] = 0;
    SmsMessage* msg = sms_msg_parse_subblocks(h->report, h->report_length, 1);
    if (msg) CopyText(h->report_number, msg->address, SMS_ADDRESS_LEN - 1);
    sms_msg_free(msg);
    // Without a number there is nothing to look up, so the note is shown now. With one, it waits
    // for NameAnswer.
    if (!h->report_number[0]) return ShowReport(h);
    std::uint8_t* m = kmf_name_msg_build(h->report_number);
    if (!m) {
        Log("no block for the name request; the number is shown");
        return ShowReport(h);
    }
    // Set before the request is sent; NameAnswer ignores any answer that finds it clear.
    h->flags |= SMSMT_FLAG_LOOKUP;
    CM_ComMgr_SendToResource(kPhonebookResource, h, m);
}

// ---- Events ----

void MemoryAnswer(H* h, std::uint8_t id, const std::uint8_t* p, std::uint32_t n);


OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The superclass builds its part first, and the clearing that follows starts behind that part.
    // Clearing the whole object would wipe what the superclass has just set up.
    ooc_send_super(&sms_mtApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    std::memset(reinterpret_cast<std::uint8_t*>(h) + sizeof(PanelApp), 0, sizeof(H) - sizeof(PanelApp));
    h->capacity = 6;
    // All bits set means shown or unknown, so the first hide of every cached item is sent.
    h->visibility = ~std::uint32_t{0};
    // The order matters to the communication manager: the object is registered, then its
    // subscriptions are set, and it is declared ready last, when the timer exists too.
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    // Lists end with 0 and the outer list with null. The arrays are static because a pointer to
    // them is handed over. An indication added here also needs a case in MessageIn.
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
    // The settings and the notifier are set up once; a repeated start event goes straight to the
    // superclass.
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
    // The readable length is worked out once here and passed along, and the handlers check it
    // before they index into the message. Messages under 2 bytes are not looked at.
    const std::uint32_t n = p ? static_cast<std::uint32_t>(kmf_payload_available(p)) : 0;
    if (p && n >= 2) {
        switch (key) {
        case Key(kPhonebookResource, 0x08): ooc_send(o, SMSMT_NAME_ANSWER, a2, n, 0); break;
        case Key(SMS_SRV_RESOURCE, SMS_RECEIVED_IND): ooc_send(o, SMSMT_RECEIVED, a2, n, 0); break;
        case Key(SMS_SRV_RESOURCE, SMS_RECEIVED_WAITING_IND): ooc_send(o, SMSMT_RECEIVED_WAITING, a2, n, 0); break;
        case Key(SMS_SRV_RESOURCE, SMS_MEMORY_EXCEEDED_IND): ooc_send0(o, SMSMT_MEMORY_FULL); break;
        case Key(SMS_SRV_RESOURCE, SMS_PARAMS_COUNT_RESP):
            // Late or unexpected answers are dropped here by the wait kind, before the search
            // state could be disturbed.
            if (h->wait == SMSMT_W_PARAMS_COUNT) CountAnswer(h, p, n);
            break;
        case Key(SMS_SRV_RESOURCE, SMS_PARAMS_READ_RESP):
            if (h->wait == SMSMT_W_PARAMS_SET) SetAnswer(h, p, n);
            break;
        case Key(kMenuResource, kMenuSelected):
            // A selection counts only in Idle with no command taken yet, which is what protects a
            // running flow from the menu.
            if (n >= 5 && h->menu_idle && h->wait == SMSMT_W_IDLE) {
                const auto item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
                if (CommandOf(item, p[4]) != kCmdNone) {
                    h->menu_item = item;
                    h->menu_kind = p[4];
                    // Closes the menu before the command starts. Every way to the command's end
                    // goes through ReturnIdle, which opens it again.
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
        default:
            if (key >> 8 == SMS_MEM_RESOURCE) MemoryAnswer(h, static_cast<std::uint8_t>(key), p, n);
            break;
        }
    }
    // The superclass sees each message too, after the handlers, so these must not free the block.
    return ooc_send_super(&sms_mtApplication_Class, o, id, a1, a2, a3);
}

OocWord Received(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const auto n = static_cast<std::uint32_t>(a2);
    const bool waiting = id == SMSMT_RECEIVED_WAITING;
    const SmsMtDecision d = smsmt_new_message_decide(p, n, waiting);
    // A message can be worth no notice and still carry a valid location; then only the location
    // and the kind are recorded.
    if (d.what == SmsMtNew::nothing && !d.located) return 0;
    h->indication_kind = waiting ? kKindReceivedWaiting : kKindReceived;
    h->new_location = d.location;
    switch (d.what) {
    case SmsMtNew::notify:
        h->concatenated = d.concatenated;
        Notify(h, SMSSN_NEW_MESSAGE, d.location, d.concatenated);
        break;
    case SmsMtNew::report: {
        // One report is handled at a time, from here until its note has ended, since there is one
        // set of buffers for it.
        if (h->flags & SMSMT_FLAG_REPORT) {
            Log("a delivery report while one is announced; dropped");
            break;
        }
        // Takes the smaller of the sub-block's own length byte and what remains behind the 8
        // header bytes. With 30 bytes received and a stated length of 40, 22 are copied.
        const std::uint32_t length = p[9] <= n - 8 ? p[9] : n - 8;
        h->report = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1));
        if (!h->report) {
            Log("no block for the delivery report; dropped");
            break;
        }
        std::memcpy(h->report, p + 8, length);
        h->report_length = length;
        // Set before Announce, which clears it again when the report turns out to need no note.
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
    // The flag makes the lookup a one-time wait, so an answer that nobody here asked for changes
    // nothing.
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
    // Takes the defaults into the cached value and the menu; the settings store is not written
    // here.
    h->setting7 = DefaultSetting(MSG_SETT_READING);
    h->indication_kind = kKindFactoryReset;
    Reflect(h, h->setting7, DefaultSetting(MSG_SETT_OVERWRITE_8), DefaultSetting(MSG_SETT_OVERWRITE_9));
    return 0;
}

OocWord MenuValues(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord MenuEvent(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // Leaving the menu frees the message only in Idle. When the menu is left because a command has
    // started, the wait kind or menu_idle keeps the message for that command.
    if (h->wait != SMSMT_W_IDLE || !h->menu_idle || !p || a3 < 6 || p[5] != kMenuLeft) return 0;
    // The message the menu was about goes with it.
    FreeMessage(h);
    h->sender_name[0] = 0;
    return 0;
}

OocWord NotifierWait(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ReturnIdle(Self(o));
    return 0;
}

OocWord NotifierChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    const auto* c = ooc_as<const SmssnCounts>(a1);
    if (!c) return 0;
    // The counts are copied because the search may put the opening off to a later event.
    h->choice = *c;
    RunAfterSearch(h, kPendingChoice);
    return 0;
}

OocWord ListSelection(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMT_W_LIST_OPEN) return 0;
    // Only records the result; ListClosed acts on it once the list has gone. A null result is
    // turned into a cancelled one, so ListClosed can rely on the selection.
    if (const auto* s = ooc_as<const FCD_RESULT>(a1)) std::memcpy(&h->selection, s, sizeof h->selection);
    else {
        h->selection = FCD_RESULT{};
        h->selection.code = SMS_FCD_CANCELLED;
    }
    // Cuts the text off within its own array, since later copies run up to the terminator.
    h->selection.text[SMS_FCD_TEXT_CHARS] = 0;
    h->wait = SMSMT_W_LIST_CLOSING;
    return 0;
}

// The folder options of the folder the user left with back: its place in
// the folder list from the folder table (the four fixed folders first).
void FolderBack(H* h) {
    std::uint16_t at = 0;
    if (h->folders)
        for (std::uint8_t i = 0; i < h->folders->count; ++i)
            if (h->folders->ids[i] == h->current_folder) at = i >= 4 ? i - 4 : 0;
    if (h->folder_list_position == 0xFFFE) {
        h->folder_list_position = at;
        h->folder_list_top = at;
    }
    h->list_position = h->folder_list_position;
    h->list_top = h->folder_list_top;
    // The request still describes the folder's message list. The kind is changed so that later
    // steps treat the flow as one of the folder list.
    h->list_params.kind = SMS_FCD_VIEW_USER_FOLDERS;
    FolderOptions(h, FolderName(h, h->current_folder));
}

OocWord ListClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMT_W_LIST_CLOSING) return 0;
    h->list = nullptr;
    const FCD_RESULT& s = h->selection;
    const bool folders = h->list_params.kind == SMS_FCD_VIEW_USER_FOLDERS;
    // A line selected: in the folder list (an empty one reports no folder
    // line) the folder's options, in a message list the message. Either
    // key that leaves the list goes back.
    std::uint32_t code = s.code;
    if (code == SMS_FCD_OPENED && !folders && (s.folders || s.count == 0)) code = SMS_FCD_CANCELLED;
    switch (code) {
    case SMS_FCD_OPENED:
        h->list_position = s.focus;
        h->list_top = s.top;
        if (folders) {
            // An empty folder list reports no folder line, and its count must then not be taken as
            // a number of folders.
            h->user_folder_count = s.folders ? s.count : 0;
            h->folder_list_position = s.focus;
            h->folder_list_top = s.top;
            h->current_folder = static_cast<std::uint8_t>(s.location);
            h->target_folder = h->current_folder;
            return FolderOptions(h, s.text), 0;
        }
        h->folder_count = s.count;
        h->current_index = s.location;
        // A newly chosen message has to be located again; the memory known from the previous one
        // does not apply.
        h->read_memory = 0;
        CopyText(h->sender_name, s.text, SMS_MEM_NAME_CHARS);
        StartWaitNote(h);
        return ReadMessage(h), 0;
    case SMS_FCD_OTHER_KEY:
    case SMS_FCD_CANCELLED:
        if (folders) {
            SM_MenuNotify(h, 1152);
            return ReturnIdle(h), 0;
        }
        // Back from a user folder leads to that folder's options. They need its name, so the
        // folder table is read first and FolderBack goes on from there.
        if (h->current_folder >= kFirstUserFolder && h->current_folder <= kLastUserFolder)
            return ReadFolders(h, kFlowFolderBack), 0;
        if (h->flags & SMSMT_FLAG_SHOW_INBOX) {
            // The inbox was opened from the notifier and not from a menu item, so there is no item
            // to return to.
            h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_SHOW_INBOX);
            return LeaveRedisplay(h), 0;
        }
        SM_MenuNotify(h, FolderItem(h, h->current_folder));
        return ReturnIdle(h), 0;
    default: LeaveRedisplay(h); return 0;
    }
}

OocWord ReaderAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsreadResult>(a1);
    const std::uint8_t w = h->wait;
    // A result that nobody waits for still has to be freed here, as it belongs to the receiver.
    if (w != SMSMT_W_READING && w != SMSMT_W_READING_FROM_MENU) {
        smsread_result_free(r);
        return 0;
    }
    h->reader = nullptr;
    const std::uint8_t op = r ? r->answer : 0;
    // The message moves from the result to this object. The result's pointer is cleared so that
    // freeing the result does not take the message with it.
    if (r && op != SMSREAD_EXIT_BACK && r->message) {
        TakeMessage(h, r->message);
        r->message = nullptr;
    }
    if (r && op == SMSREAD_EXIT_A && r->header) CopyText(h->sender_name, r->header, SMS_MEM_NAME_CHARS);
    smsread_result_free(r);
    h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_CHOSEN);
    // A reader opened from the options menu keeps the message for that menu. Only the exit with
    // code 3 lets it go.
    if (w == SMSMT_W_READING_FROM_MENU) {
        CloseWaitNote(h);
        if (op == 3) return LeaveRedisplay(h, true), 0;
        if (op == 4) return UseDetails(h, false), 0;
        return ReturnIdle(h), 0;
    }
    switch (op) {
    case 1: return MessageOptions(h), 0;
    case 4: return UseDetails(h, true), 0;
    case 5:
        // Sent as the options menu's send would.
        CloseWaitNote(h);
        return SendCommand(h, false), 0;
    case 3:
        CloseWaitNote(h);
        return LeaveRedisplay(h), 0;
    default:
        CloseWaitNote(h);
        // The message was opened at once from the notifier, so no list is there to go back to.
        if (h->flags & SMSMT_FLAG_READ_NOW) {
            h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_READ_NOW);
            return LeaveRedisplay(h), 0;
        }
        h->list_params.wait_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_AFTER));
        return MessageList(h), 0;
    }
}

// ---- Memory server answers ----

void MessageRead(H* h, const std::uint8_t* p, std::uint32_t n) {
    std::uint8_t status = 0;
    SmsMessage* m = nullptr;
    SmsEmailFields* e = nullptr;
    // The new message replaces the one in hand only after a successful read; until then the old
    // one stays untouched.
    if (!sms_msg_from_cread_reply(p, n, &status, &m, &e)) {
        Log("the message could not be read");
        CloseWaitNote(h);
        return LeaveRedisplay(h);
    }
    FreeMessage(h);
    h->message = m;
    h->email = e;
    h->message_folder_byte = n > 3 ? p[3] : 0;
    ShowOptionsMenu(h);
}

void Erased(H* h, const std::uint8_t* p, std::uint32_t n) {
    // One handler serves three flows: emptying a folder before it is deleted, erasing a folder's
    // messages by choice, and deleting a single message. The panel is given up first for all of
    // them.
    ProgressRelease(h);
    const bool ok = n >= 3 && p[2] == 0;
    if (h->flow == kFlowFolderDeleteMessages) {
        if (!ok) return NoteFor(h, kNoteFolderDeleted, NOTE_NOTICE, SMSMT_TXT_NOT_DONE);
        // The second half of deleting a folder that had messages: now that it is empty, the folder
        // itself is erased.
        h->flow = kFlowFolderDelete;
        return MemoryRequest(h, SMSMT_W_ERASING_FOLDER, sms_mem_req14_build(h->target_folder));
    }
    if (h->flow == kFlowEraseRead)
        return NoteFor(h, kNoteFolderErased, ok ? NOTE_WAIT : NOTE_NOTICE, ok ? SMSMT_TXT_FOLDER_ERASED : SMSMT_TXT_NOT_DONE);
    if (!ok) return NoteFor(h, kNoteListAfterChange, NOTE_NOTICE, SMSMT_TXT_NOT_DONE);
    std::uint16_t text = SMSMT_TXT_DELETED;
    // Places 1 to 20 of the templates folder have their own text. StartMove makes the same
    // distinction for its note.
    if (h->current_folder == kTemplates && h->current_index >= 1 && h->current_index <= 20)
        text = SMSMT_TXT_TEMPLATE_DELETED;
    else if (h->message && h->message->kind == SMS_KIND_STATUS_REPORT)
        text = SMSMT_TXT_REPORT_DELETED;
    NoteFor(h, kNoteListAfterChange, NOTE_WAIT, text);
}

void Moved(H* h, const std::uint8_t* p, std::uint32_t n) {
    CloseWaitNote(h, WAIT_DELEG_DONE);
    if (n >= 3 && p[2] == 0) {
        // Done after the move has succeeded, so a failed move leaves the list on the same entry.
        // The note's text was prepared in StartMove.
        ForgetLastEntry(h);
        return NoteString(h, kNoteListAfterChange, NOTE_WAIT, h->note_text);
    }
    const bool picture = h->message && h->message->picture;
    NoteFor(h, kNoteListAfterChange, NOTE_NOTICE,
            h->target_folder == kTemplates && picture ? SMSMT_TXT_MOVE_PICTURE_FAILED : SMSMT_TXT_MOVE_FAILED);
}

void MoveOptions(H* h) {
    if (!(h->flags & SMSMT_FLAG_ALL_PARTS))
        return NoteFor(h, kNoteLeaveOrRedisplay, NOTE_WARNING, SMSMT_TXT_MOVE_INCOMPLETE);
    const ucs2_char* items[OPT_DELEG_ITEMS_MAX_COUNT];
    std::uint8_t targets[OPT_DELEG_ITEMS_MAX_COUNT];
    std::uint8_t n = 0;
    // The folder the message is in is left out, so positions shift. From the inbox with user
    // folders 6 and 7 the targets are 4, 5, 6, 7, and position 2 means folder 6.
    if (h->current_folder != 4) {
        items[n] = TEXT_ID(SMSMT_TXT_ARCHIVE_ITEM);
        targets[n++] = 4;
    }
    if (h->current_folder != kTemplates) {
        items[n] = TEXT_ID(SMSMT_TXT_TEMPLATES);
        targets[n++] = kTemplates;
    }
    for (std::uint8_t i = 0; h->folders && i < h->folders->count && n < OPT_DELEG_ITEMS_MAX_COUNT; ++i) {
        const std::uint8_t id = h->folders->ids[i];
        if (id < kFirstUserFolder || id > kLastUserFolder || id == h->current_folder) continue;
        items[n] = h->folders->names[i];
        targets[n++] = id;
    }
    Options(h, kFlowMove, TEXT_ID(SMSMT_TXT_MOVE_TITLE), items, targets, n, 0);
}

void StartMove(H* h) {
    StartWaitNote(h);
    const std::uint8_t target = h->option_actions[h->options_choice];
    h->target_folder = target;
    const ucs2_char* name = FolderName(h, target);
    // A target missing from the folder table is the archive or the templates, whose names come
    // from the text resources.
    if (!name) name = Text(target == 4 ? SMSMT_TXT_ARCHIVE_ITEM : SMSMT_TXT_TEMPLATES);
    ucs2_char copy[SMSMT_FOLDER_NAME_UNITS];
    CopyText(copy, name, SMS_MEM_NAME_CHARS);
    const bool template_move = h->current_folder == kTemplates && h->current_index >= 1 && h->current_index <= 20;
    // The note for a successful move is composed now, while the target's name is at hand; Moved
    // shows it when the answer comes.
    CopyText(h->note_text, text_format(TEXT_ID(template_move ? SMSMT_TXT_TEMPLATE_MOVED : SMSMT_TXT_MOVED), copy),
             std::size(h->note_text) - 1);
    std::uint8_t* m = sms_request_new(8, SMS_MEM_CONCAT_MOVE_REQ);
    if (m) {
        // Bytes 2 and 3 take the place with the high byte first, byte 4 the source folder and byte
        // 7 the target. A missing block is left to MemoryRequest.
        sms_be16_put(m + 2, h->current_index);
        m[4] = h->current_folder;
        m[5] = 0;
        m[6] = 2;
        m[7] = target;
    }
    MemoryRequest(h, SMSMT_W_MOVING, m);
}

// The name in `name` made unlike every user folder's of the table but the
// target's own (see smsmt_unique_folder_name).
void UniqueName(H* h) {
    if (h->folders) smsmt_unique_folder_name(h->folders, h->target_folder, h->query_text);
}

void WriteFolder(H* h) {
    // Needs the folder table as it is now, which is why QueryAnswer reads the folders between the
    // user's input and this write.
    UniqueName(h);
    std::uint8_t* m = sms_request_new(4 + SMS_FOLDER_ENTRY_SIZE, SMS_MEM_FOLDER_WRITE_REQ);
    if (m) {
        m[2] = 1;
        std::uint8_t* sb = m + 4;
        sb[0] = 1;
        sb[1] = static_cast<std::uint8_t>(SMS_FOLDER_ENTRY_SIZE);
        // 0 for a new folder and the existing id for a rename; UniqueName uses the same value to
        // leave the folder's own name out of the comparison.
        sb[2] = h->target_folder;
        // The length is limited to the longest name, so the characters fit into the fixed-size
        // entry.
        const std::uint16_t len = sms_text_length(h->query_text, SMS_MEM_NAME_CHARS);
        sb[3] = static_cast<std::uint8_t>(len);
        sms_ucs2_swap_copy(sb + 4, h->query_text, len);
    }
    MemoryRequest(h, SMSMT_W_WRITING_FOLDER, m);
}

void FoldersRead(H* h, const std::uint8_t* p, std::uint32_t n) {
    SM_Free(h->folders);
    // The old table is freed, so names taken from it earlier are no longer valid. If there is no
    // memory the pointer is null, and the option lists fall back to their fixed entries.
    h->folders = SM_AllocZeroed<SmsMtFolderTable>();
    if (h->folders) smsmt_folder_table_read(p, n, h->folders);
    switch (h->flow) {
    case kFlowMove: return MoveOptions(h);
    case kFlowCreate:
    case kFlowRename: return WriteFolder(h);
    case kFlowFolderBack: return FolderBack(h);
    case kFlowEraseChoice: return EraseChoice(h);
    default: return ReturnIdle(h);
    }
}

void OneFolderRead(H* h, const std::uint8_t* p, std::uint32_t n) {
    // A table used just here, to offer the old name for editing. h->folders is left alone. If the
    // read fails, the query opens empty.
    SmsMtFolderTable* t = SM_AllocZeroed<SmsMtFolderTable>();
    h->query_text[0] = 0;
    if (t && smsmt_folder_table_read(p, n, t) && t->count) CopyText(h->query_text, t->names[0], SMS_MEM_NAME_CHARS);
    SM_Free(t);
    Query(h, kFlowRename, SMSMT_TXT_FOLDER_PROMPT);
}

void FolderWritten(H* h, const std::uint8_t* p, std::uint32_t n) {
    const bool ok = n >= 3 && p[2] == 0;
    if (h->flow == kFlowCreate && h->list_from_options) {
        h->folder_list_position = h->user_folder_count;  // the new folder, last
        h->folder_list_top = 0;
    }
    if (!ok) return NoteFor(h, kNoteFolderList, NOTE_NOTICE, SMSMT_TXT_NOT_DONE);
    NoteFor(h, kNoteFolderList, NOTE_WAIT, h->flow == kFlowCreate ? SMSMT_TXT_FOLDER_CREATED : SMSMT_TXT_FOLDER_RENAMED);
}

void FolderBrowsed(H* h, const std::uint8_t* p, std::uint32_t n) {
    SM_Free(h->indexes);
    h->indexes = SM_AllocZeroed<SmsMtIndexList>();
    // Looks for unread messages in the folder to be erased. If none are listed there is no need to
    // ask about them and erasing starts at once; otherwise the second question decides.
    if (h->flow == kFlowEraseConfirm) {
        const bool unread = h->indexes && smsmt_index_list_read(p, n, h->indexes) && h->indexes->count;
        if (!unread) {
            CloseWaitNote(h);
            h->status_mask = kMaskAll;
            return EraseFolderMessages(h);
        }
        return Confirm(h, kFlowEraseRead, TEXT_ID(SMSMT_TXT_ERASE_READ_Q), TEXT_ID(SMSMT_TXT_YES), TEXT_ID(SMSMT_TXT_NO));
    }
    if (h->flow == kFlowSavedBrowse) {
        // The saved message's place in its list; not found: the last.
        std::uint16_t at = 0;
        bool found = false;
        if (h->indexes && smsmt_index_list_read(p, n, h->indexes)) {
            // The list of indexes gives the line: for indexes 4, 9, 12 and a saved index of 9 the
            // line is 1. If 9 were absent, the last line, 2, would be used.
            for (std::uint16_t i = 0; i < h->indexes->count && !found; ++i)
                if (h->indexes->indexes[i] == h->saved_index) at = i, found = true;
            if (!found && h->indexes->count) at = static_cast<std::uint16_t>(h->indexes->count - 1);
        }
        FreeMessage(h);
        h->list_position = at;
        h->list_top = at;
        return MessageList(h);
    }
    // An empty folder is erased without a further question. One with messages asks first, and
    // Erased continues with the folder itself.
    if (!h->indexes || !smsmt_index_list_read(p, n, h->indexes) || h->indexes->count == 0) {
        h->flow = kFlowFolderDelete;
        return MemoryRequest(h, SMSMT_W_ERASING_FOLDER, sms_mem_req14_build(h->target_folder));
    }
    Confirm(h, kFlowFolderDeleteMessages, TEXT_ID(SMSMT_TXT_FOLDER_NOT_EMPTY_Q));
}

void FolderErased(H* h, const std::uint8_t* p, std::uint32_t n) {
    // The last line of the folder list is going, so the position becomes the mark for the last
    // entry, as ForgetLastEntry does for messages.
    if (h->folder_list_position + 1 == h->user_folder_count) {
        h->folder_list_position = 0xFFFF;
        h->folder_list_top = 0;
    }
    if (!(n >= 3 && p[2] == 0)) return NoteFor(h, kNoteFolderDeleted, NOTE_NOTICE, SMSMT_TXT_NOT_DONE);
    NoteFor(h, kNoteFolderDeleted, NOTE_WAIT, SMSMT_TXT_FOLDER_DELETED);
}

void MemoryAnswer(H* h, std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    // Each answer is taken only in the wait kind its request set. Some ids serve several requests:
    // a header answer may belong to a rename, to locating a message or to the handler, and the
    // wait kind picks the function.
    switch (id) {
    case SMS_MEM_STATUS_RESP:
        if (h->wait == SMSMT_W_MEMORY_STATUS) OpenFolderStatus(h, p, n);
        break;
    case SMS_MEM_CONCAT_READ_RESP:
        if (h->wait == SMSMT_W_READING_MESSAGE) MessageRead(h, p, n);
        break;
    case SMS_MEM_CONCAT_ERASE_RESP:
        if (h->wait == SMSMT_W_ERASING_MESSAGES) Erased(h, p, n);
        break;
    case SMS_MEM_CONCAT_MOVE_RESP:
        if (h->wait == SMSMT_W_MOVING) Moved(h, p, n);
        break;
    case SMS_MEM_FOLDERS_READ_RESP:
        if (h->wait == SMSMT_W_READING_FOLDERS) FoldersRead(h, p, n);
        else if (h->wait == SMSMT_W_READING_ONE_FOLDER) OneFolderRead(h, p, n);
        break;
    case SMS_MEM_FOLDER_WRITE_RESP:
        if (h->wait == SMSMT_W_WRITING_FOLDER) FolderWritten(h, p, n);
        break;
    case SMS_MEM_CONCAT_BROWSE_RESP:
        if (h->wait == SMSMT_W_BROWSING) FolderBrowsed(h, p, n);
        break;
    case SMS_MEM_FOLDER_ERASE_RESP:
        if (h->wait == SMSMT_W_ERASING_FOLDER) FolderErased(h, p, n);
        break;
    case SMS_MEM_HEADER_RESP:
        if (h->wait == SMSMT_W_READING_HEADER) HeaderRead(h, const_cast<std::uint8_t*>(p), n);
        else if (h->wait == SMSMT_W_LOCATING) Located(h, const_cast<std::uint8_t*>(p), n);
        else if (h->wait == SMSMT_W_READING_HEADER_HANDLER) HandlerHeaderRead(h, const_cast<std::uint8_t*>(p), n);
        break;
    case SMS_MEM_CONCAT_RENAME_RESP:
        if (h->wait == SMSMT_W_RENAMING) Renamed(h, p, n);
        break;
    case SMS_MEM_ERASE_SELECTION_RESP:
        if (h->wait == SMSMT_W_ERASING_ALL) AllDeleted(h, p, n);
        break;
    default: break;
    }
}

// ---- Delegate answers ----

OocWord ConfirmAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMT_W_CONFIRMING) return 0;
    h->confq = nullptr;
    SM_Free(h->confq_params);
    // There are three outcomes, not two: yes, the exit answer, and anything else, which counts as
    // no. Exit shows the menu below again, while no mostly returns one step.
    const bool yes = a1 == kAnswerYes, exit = a1 == kAnswerExit;
    switch (h->flow) {
    case kFlowDelete:
        if (exit) return LeaveRedisplay(h), 0;
        if (!yes) return ReturnIdle(h), 0;
        // Done before the request, while folder_count still describes the list the message was
        // chosen from.
        ForgetLastEntry(h);
        h->status_mask = kMaskAll;
        h->wait = SMSMT_W_ERASING_MESSAGES;
        ProgressOpen(h, SMSMT_TXT_DELETING_ONE);
        MemoryRequest(h, SMSMT_W_ERASING_MESSAGES, sms_mem_req24_build(h->current_folder, h->current_index, kMaskAll));
        return 0;
    case kFlowFolderDelete:
        if (exit) return LeaveRedisplay(h), 0;
        // The folder table may not have been read in this flow; the name from the list's selection
        // then serves as the title.
        if (!yes) return FolderOptions(h, FolderName(h, h->target_folder) ? FolderName(h, h->target_folder)
                                                                         : h->selection.text), 0;
        h->status_mask = kMaskAll;
        h->flow = kFlowFolderDelete;
        // Browses the folder first, because FolderBrowsed asks again if it still holds messages.
        return MemoryRequest(h, SMSMT_W_BROWSING, sms_mem_req20_build(h->target_folder, kMaskAll)), 0;
    case kFlowFolderDeleteMessages:
        if (exit) return LeaveRedisplay(h), 0;
        if (!yes) return FolderOptions(h, h->selection.text), 0;
        h->wait = SMSMT_W_ERASING_MESSAGES;
        ProgressOpen(h, SMSMT_TXT_DELETING);
        MemoryRequest(h, SMSMT_W_ERASING_MESSAGES, sms_mem_req24_build(h->target_folder, 0, kMaskAll));
        return 0;
    case kFlowDeleteAll:
        if (exit) return LeaveRedisplay(h), 0;
        if (!yes) return ReturnIdle(h), 0;
        h->flow = kFlowDeleteAll;
        h->wait = SMSMT_W_ERASING_ALL;
        ProgressOpen(h, SMSMT_TXT_DELETING);
        {
            std::uint8_t* m = sms_request_new(8, SMS_MEM_ERASE_SELECTION_REQ);
            if (m) m[2] = 0, m[3] = 255, m[4] = 1;
            MemoryRequest(h, SMSMT_W_ERASING_ALL, m);
        }
        return 0;
    case kFlowEraseConfirm:
        if (exit) {
            // The erase flow keeps a wait note open beneath its dialogs, so leaving must close it.
            // On no it stays, as the choice is shown again.
            CloseWaitNote(h);
            return LeaveRedisplay(h), 0;
        }
        if (!yes) return EraseChoice(h), 0;
        h->flow = kFlowEraseConfirm;
        return MemoryRequest(h, SMSMT_W_BROWSING, sms_mem_req20_build(h->erase_folder, kMaskUnread)), 0;
    case kFlowEraseRead:
        CloseWaitNote(h);
        if (exit) return LeaveRedisplay(h), 0;
        // Yes takes mask 15, everything in the folder; no takes 14 and spares the unread messages.
        h->status_mask = yes ? kMaskAll : kMaskRead;
        return EraseFolderMessages(h), 0;
    case kFlowSendEmail:
        if (exit) return LeaveRedisplay(h), 0;
        if (!yes) return ReturnIdle(h), 0;
        return SendEmailNow(h), 0;
    default: ReturnIdle(h); return 0;
    }
}

OocWord SenderAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsSendResult>(a1);
    // Read before the result is freed below. A missing result counts as cancelled.
    const std::uint16_t outcome = r ? r->outcome : SMSSEND_CANCELLED;
    std::uint8_t want = SMSMT_W_SENDING;
    if (id == SMSSEND_RESULT_EMAIL) smssend_email_result_free(r), want = SMSMT_W_SENDING_EMAIL;
    else if (id == SMSSEND_RESULT_PICTURE) smssend_picture_result_free(r), want = SMSMT_W_SENDING_PICTURE;
    else smssend_plain_result_free(r);
    // Tested after the free, so a result that comes too late is still released.
    if (h->wait != want) return 0;
    h->sender = nullptr;
    if (outcome == SMSSEND_SENT) {
        StartWaitNote(h);
        // After sending, the message is opened in the reader again, through ReaderAt and thus
        // located first if its memory is not known.
        return ReadMessage(h), 0;
    }
    if (outcome == SMSSEND_ENDED) return LeaveRedisplay(h), 0;
    ReturnIdle(h);
    return 0;
}

OocWord OptionsAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    // The choice takes two events: OPT_DELEG_CHOSEN stores the position, and this one, when the
    // list has gone, acts on it. The next dialog therefore opens after the old one has ended.
    if (id == OPT_DELEG_GONE) {
        if (h->wait != SMSMT_W_OPTION_CHOSEN) return 0;
        h->options = nullptr;
        SM_Free(h->options_params);
        if (h->flow == kFlowMove) return StartMove(h), 0;
        if (h->flow == kFlowEraseChoice) return EraseChosen(h), 0;
        if (h->flow == kFlowFolderOptions) {
            h->folder_choice = h->options_choice;
            switch (h->option_actions[h->options_choice]) {
            case kFolderOpen: return OpenUserFolder(h), 0;
            case kFolderCreate:
                // With no folder before, the new one is the first, and FolderWritten need not move
                // the position.
                h->list_from_options = h->user_folder_count != 0;
                return CreateFolder(h), 0;
            case kFolderRename: return ReadFolders(h, kFlowRename, h->target_folder), 0;
            default: return Confirm(h, kFlowFolderDelete, TEXT_ID(SMSMT_TXT_FOLDER_DELETE_Q)), 0;
            }
        }
        return ReturnIdle(h), 0;
    }
    if (h->wait != SMSMT_W_CHOOSING_OPTION) return 0;
    if (id == OPT_DELEG_CHOSEN) {
        const std::uint8_t n = h->options_params ? h->options_params->count : 0;
        // A position beyond the list becomes 0, since it is used as an index into option_actions.
        h->options_choice = static_cast<std::uint8_t>(a1 < n ? a1 : 0);
        h->wait = SMSMT_W_OPTION_CHOSEN;
        return 0;
    }
    // Back or a key that ends the list: the list then goes without a
    // further answer of ours to wait for.
    h->options = nullptr;
    SM_Free(h->options_params);
    const bool back = id == OPT_DELEG_BACK;
    if (h->flow == kFlowFolderOptions && back) return FolderList(h), 0;
    // This flow started a wait note in OpenFolderStatus or after its last note, and nothing
    // further would close it.
    if (h->flow == kFlowEraseChoice) CloseWaitNote(h);
    if (back) return ReturnIdle(h), 0;
    LeaveRedisplay(h);
    return 0;
}

OocWord QueryAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMT_W_QUERYING) return 0;
    h->query = nullptr;
    SM_Free(h->query_params);
    if (id == QUERY_DELEG_WORD) {
        // Terminates the text at the longest name, whatever the dialog has left in the buffer.
        h->query_text[SMS_MEM_NAME_CHARS] = 0;
        if (h->flow == kFlowRenameMessage) {
            StartWaitNote(h, false);
            return MemoryRequest(h, SMSMT_W_RENAMING,
                                 sms_mem_req28_build(h->current_folder, h->current_index, h->query_text)), 0;
        }
        // Create and rename both need the current folder table to make the name unique;
        // FoldersRead then goes on to WriteFolder by the flow.
        return ReadFolders(h, h->flow), 0;
    }
    if (h->flow == kFlowRenameMessage) return a1 == kQueryBack ? ReturnIdle(h) : LeaveRedisplay(h), 0;
    if (a1 != kQueryBack) return LeaveRedisplay(h), 0;
    // With no folders the options list would hold nothing but create, so going back leads to the
    // folder list.
    if (h->flow == kFlowCreate && h->user_folder_count == 0) return FolderList(h), 0;
    FolderOptions(h, FolderName(h, h->target_folder) ? FolderName(h, h->target_folder) : h->selection.text);
    return 0;
}

OocWord HandlerAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmshndlrNamedAnswer>(a1);
    if (h->wait != SMSMT_W_HANDLING) {
        smshndlr_named_answer_free(r);
        return 0;
    }
    h->handler = nullptr;
    // Copied before the answer is freed; a missing answer counts as failed.
    const SmshndlrNamedAnswer out = r ? *r : SmshndlrNamedAnswer{SMSHNDLR_FAILED, 0, 0};
    smshndlr_named_answer_free(r);
    if (out.outcome == SMSHNDLR_DONE)
        return ShowSaved(h, static_cast<std::uint8_t>(out.memory), out.location, SMSMT_TXT_TEMPLATES), 0;
    if (out.outcome == SMSHNDLR_CANCELLED) return LeaveRedisplay(h, true), 0;
    FreeMessage(h);
    ReturnIdle(h);
    return 0;
}

OocWord EditorAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsEditorOutcome>(a1);
    // The write and the reply editors answer with different events, and each is accepted only in
    // its own wait kind.
    const std::uint8_t want = id == SMSMO_STORED_OUTCOME ? SMSMT_W_EDITING : SMSMT_W_EDITING_REPLY;
    if (h->wait != want) {
        smsmo_outcome_free(r);
        return 0;
    }
    h->editor = nullptr;
    // All zeros for a missing result, which EditorFinished treats as a plain end.
    const SmsEditorOutcome out = r ? *r : SmsEditorOutcome{0, 0, 0};
    smsmo_outcome_free(r);
    EditorFinished(h, out.mode, out.memory, out.location);
    return 0;
}

OocWord SendStoredAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<std::uint8_t>(a1);
    const std::uint8_t mode = r ? *r : 0;
    smsmo_mode_free(r);
    if (h->wait != SMSMT_W_SENDING_STORED) return 0;
    h->editor = nullptr;
    // Mode 6 opens the message in the reader again, the same way back as for SMSSEND_SENT in
    // SenderAnswer.
    if (mode == 6) {
        StartWaitNote(h);
        return ReadMessage(h), 0;
    }
    if (mode == 2) return LeaveRedisplay(h), 0;
    ReturnIdle(h);
    return 0;
}

OocWord EmailAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsEmailExit>(a1);
    const bool write = id == SMSEMAIL_WRITE_ENDED;
    // The late exit is freed with the function that belongs to its event, as writing and replying
    // have separate ones.
    if (h->wait != (write ? SMSMT_W_WRITING_EMAIL : SMSMT_W_REPLYING_EMAIL)) {
        write ? smsemail_write_exit_free(r) : smsemail_reply_exit_free(r);
        return 0;
    }
    h->email_editor = nullptr;
    const SmsEmailExit out = r ? *r : SmsEmailExit{0, 0, 0};
    write ? smsemail_write_exit_free(r) : smsemail_reply_exit_free(r);
    switch (out.code) {
    case SMSEMAIL_CODE_ENDED: LeaveRedisplay(h); break;
    case SMSEMAIL_CODE_SAVED: ShowSaved(h, out.memory, out.location); break;
    default: ReturnIdle(h); break;
    }
    return 0;
}

OocWord UddEvent(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMT_W_USING_DETAILS || !h->udd) return 0;
    // The delegate asks for the text and gets it in parts: address, subject and body of an e-mail,
    // otherwise number and text. One more part end and the text end close the sequence.
    if (id == UDD_WANT_TEXT) {
        if (h->email) {
            SendPart(h, h->email->address);
            SendPart(h, h->email->subject);
            SendPart(h, h->email->body);
        } else if (h->message) {
            // For this identifier the address is not offered as a number to use.
            if (h->message->pid != kEmailPid) SendPart(h, h->message->address);
            SendPart(h, h->message->text);
        }
        ooc_send0(h->udd, UDD_PART_END);
        ooc_send0(h->udd, UDD_TEXT_END);
        return 0;
    }
    h->udd = nullptr;  // it ends with its answer
    if (id == UDD_ENDED_BACK) {
        if (h->udd_from_reader) return ReadMessage(h), 0;
        SM_MenuNotify(h, h->message && h->message->kind == SMS_KIND_SUBMIT ? 1051 : 1040);
        return ReturnIdle(h), 0;
    }
    if (h->udd_from_reader) CloseWaitNote(h);
    // Started from the options menu, the message is finished with and freed. Started from the
    // reader, it stays in hand.
    LeaveRedisplay(h, !h->udd_from_reader);
    return 0;
}

OocWord ChatEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsChatExit>(a1);
    const std::uint8_t code = r ? r->code : SMSCHAT_CODE_ENDED;
    smschat_exit_free(r);
    if (h->wait != SMSMT_W_CHATTING) return 0;
    h->chat = nullptr;
    // Codes 0 and 1 return without leaving the menu level; higher ones leave it.
    if (code <= 1) return ReturnIdle(h), 0;
    LeaveRedisplay(h);
    return 0;
}

OocWord CalendarAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    // The copy answers twice: the result is stored first, and the flow goes on when the dialog has
    // closed.
    if (id == CLDR_COPY_RESULT) {
        if (h->wait != SMSMT_W_CALENDAR) return 0;
        if (const auto* r = ooc_as<const std::uint32_t>(a1)) h->calendar_result = *r;
        else h->calendar_result = CLDR_COPY_FAILED;
        h->wait = SMSMT_W_CALENDAR_CLOSING;
        return 0;
    }
    if (h->wait != SMSMT_W_CALENDAR_CLOSING) return 0;
    h->calendar = nullptr;
    // Freed only now, since the copy was started with a pointer to this note.
    FreeCalendarNote(h);
    // Copied: the flow is done; failed (the dialog has told the user) or
    // cancelled: back to where the copy was chosen.
    if (h->calendar_result == CLDR_COPY_DONE) return LeaveRedisplay(h, true), 0;
    FreeMessage(h);
    ReturnIdle(h);
    return 0;
}

// ---- Notes ----

void NoteDone(H* h, bool abandoned) {
    const std::uint8_t rp = h->note_rp;
    // Reset before acting, because the branches may open another note, and one started through
    // Note alone must not inherit this continuation.
    h->note_rp = kNoteNone;
    switch (rp) {
    case kNoteLeaveOrRedisplay: return abandoned ? LeaveRedisplay(h, true) : ReturnIdle(h);
    case kNoteListAfterChange:
        if (abandoned) return LeaveRedisplay(h, true);
        // The menu level is left first and the list opened over it, so the list does not return to
        // options of a message that has gone.
        Redisplay(h);
        return ListAfterChange(h);
    case kNoteFolderList:
        if (abandoned) return ReturnIdle(h);
        return FolderList(h);
    case kNoteFolderDeleted:
        if (abandoned) return LeaveRedisplay(h);
        return FolderList(h);
    case kNoteRenamed:
        CloseWaitNote(h);
        if (abandoned) return LeaveRedisplay(h);
        if (h->flags & SMSMT_FLAG_CHOSEN) {
            h->flags &= static_cast<std::uint16_t>(~SMSMT_FLAG_CHOSEN);
            h->list_params.wait_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_AFTER));
            return MessageList(h);
        }
        StartWaitNote(h);
        return ReadMessage(h);
    case kNoteRenameFailed:
        CloseWaitNote(h);
        return abandoned ? LeaveRedisplay(h) : ReturnIdle(h);
    case kNoteAllDeleted:
        if (abandoned) return LeaveRedisplay(h);
        FreeMessage(h);
        h->list_params.wait_text = ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_AFTER));
        // The folder view is rebuilt by FolderList from its own saved position; a message list can
        // reuse the request as it stands.
        if (h->list_params.kind == SMS_FCD_VIEW_USER_FOLDERS) return FolderList(h);
        return MessageList(h);
    case kNoteFolderErased:
        if (abandoned) return ReturnIdle(h);
        // Opened without text, as at the start of the flow, so that the following dialogs find it
        // in place again.
        StartWaitNote(h, false);
        return EraseChoice(h);
    case kNoteEmailPicture:
        if (abandoned) return LeaveRedisplay(h);
        return Confirm(h, kFlowSendEmail, TEXT_ID(SMSMT_TXT_EMAIL_WITHOUT_PICTURE));
    default: return ReturnIdle(h);
    }
}

// ---- Panel events ----

OocWord PanelOpened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    if (SM_PanelOpened(h, &h->panel_state) == SM_Next::fill) {
        h->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        // By the time the panel opens the flow may have ended. It is filled only while an erasing
        // is still awaited.
        if (h->wait == SMSMT_W_ERASING_ALL || h->wait == SMSMT_W_ERASING_MESSAGES) {
            PanelApp_SendPanelCommand0(h, WAIT_CMD_SHOW);
            PanelApp_SendPanelCommand1(h, WAIT_CMD_TEXT, ooc_ptr(TEXT_ID(h->panel_title)));
            PanelApp_SendPanelCommand1(h, WAIT_CMD_VALUE, kWaitIcon);
        }
    }
    return ooc_send_super(&sms_mtApplication_Class, o, id, a1, a2, a3);
}

OocWord PanelClosed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    SM_PanelClosed(h, &h->panel_state, &h->pending_descriptor, &h->pending_parent);
    return ooc_send_super(&sms_mtApplication_Class, o, id, a1, a2, a3);
}

OocWord SettingsEnded(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMT_W_SETTINGS) return 0;
    h->settings = nullptr;
    if (id == SMSSETT_DONE_BACK) SM_MenuNotify(h, 92);
    else Redisplay(h);
    // The sets may have changed: searched again whatever bit 8 says.
    h->pending = kPendingNone;
    StartSearch(h);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // An expiry without a retry due is ignored. The flag and the retry point are cleared before
    // the wait kind is checked, so a retry that is no longer wanted leaves nothing behind.
    if (!h->timer_running) return 0;
    h->timer_running = 0;
    const std::uint8_t what = h->depth ? static_cast<std::uint8_t>(h->stack[--h->depth]) : kRetryNone;
    if (h->wait != SMSMT_W_RETRYING) return 0;
    switch (what) {
    case kRetryList: OpenList(h); break;
    case kRetryReader:
    // The same code goes back in, so a reader opened for details is tried again with the details
    // layout.
    case kRetryMenuReader: OpenReader(h, what); break;
    case kRetryHandler: StartHandler(h); break;
    default: ReturnIdle(h); break;
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord reason, OocWord key) {
    H* h = Self(o);
    const auto c = static_cast<std::uint16_t>(code);
    if (c == kNoteEnded) {
        // A note of a flow is told from the report note by the wait kind and is handled first;
        // reason 1, or reason 2 with key 1, counts as abandoned.
        if (h->wait == SMSMT_W_NOTE) {
            NoteDone(h, reason == 1 || (reason == 2 && key == 1));
            return 0;
        }
        if (h->flags & SMSMT_FLAG_REPORT_NOTE) {
            // Both flags go together, which lets Received take the next delivery report.
            h->flags &= static_cast<std::uint16_t>(~(SMSMT_FLAG_REPORT_NOTE | SMSMT_FLAG_REPORT));
            h->report_lines[0][0] = h->report_lines[1][0] = 0;
            return 0;
        }
    }
    // The user left the progress panel before the answer. The request is not withdrawn; its answer
    // is dropped later because the wait kind has changed.
    if (c == kProgressLeft && (h->wait == SMSMT_W_ERASING_ALL || h->wait == SMSMT_W_ERASING_MESSAGES)) {
        ProgressRelease(h);
        if (h->flow == kFlowEraseRead) return ReturnIdle(h), 0;
        LeaveRedisplay(h, h->flow == kFlowDelete);
        return 0;
    }
    return ooc_send_super(&sms_mtApplication_Class, o, id, code, reason, key);
}

// One handler may serve several events and then tells them apart by id. The zero entry ends the
// table.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, PanelOpened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, PanelClosed},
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
    {CONFQ_DELEG_ANSWER, ConfirmAnswer},
    {OPT_DELEG_CHOSEN, OptionsAnswer},
    {OPT_DELEG_BACK, OptionsAnswer},
    {OPT_DELEG_KEY, OptionsAnswer},
    {OPT_DELEG_GONE, OptionsAnswer},
    {SMSSEND_RESULT_EMAIL, SenderAnswer},
    {SMSSEND_RESULT_PICTURE, SenderAnswer},
    {SMSSEND_RESULT_PLAIN, SenderAnswer},
    {UDD_WANT_TEXT, UddEvent},
    {UDD_ENDED_BACK, UddEvent},
    {UDD_ENDED, UddEvent},
    {SMSCHAT_ENDED, ChatEnded},
    {CLDR_COPY_RESULT, CalendarAnswer},
    {CLDR_COPY_CLOSED, CalendarAnswer},
    {SMSHNDLR_NAMED_ANSWER, HandlerAnswer},
    {SMSMO_SEND_STORED_OUTCOME, SendStoredAnswer},
    {SMSMO_STORED_OUTCOME, EditorAnswer},
    {SMSMO_REPLY_OUTCOME, EditorAnswer},
    {SMSEMAIL_WRITE_ENDED, EmailAnswer},
    {SMSEMAIL_REPLY_ENDED, EmailAnswer},
    {QUERY_DELEG_WORD, QueryAnswer},
    {QUERY_DELEG_NO_WORD, QueryAnswer},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing zero entry, and the instance size must be that of H,
// since Construct clears memory up to it.
const OocClass sms_mtApplication_Class = {&sms_mtApplication_Class, &PanelApp_Class, kEvents,
                                          static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                          "sms_mtApplication"};

void* sms_mtApplication_create(std::uint16_t object) {
    // The storage is static, so nothing is allocated here, and g_instance is set for the accessors
    // below.
    return SM_CreateStatic(g_instance, g_storage, &sms_mtApplication_Class, object);
}

void sms_mtApplication_start_entry(std::uint16_t object) { sms_mtApplication_create(object); }

void smsmt_forget_for_test(bool unregister) {
    H* h = g_instance;
    // The pointer is dropped first, so the accessors report no instance from here on. Without
    // unregister the timer and the registration are left as they are.
    g_instance = nullptr;
    if (!h || !unregister) return;
    if (h->timer) CM_Timer_Delete(h->timer);
    h->timer = 0;
    // Skipped for an object that the communication manager does not have registered.
    if (h->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(h);
}

void* smsmt_instance() { return g_instance; }
// Without an instance the accessors give a neutral value, here the idle wait kind, so a caller
// cannot tell that from an idle application except through smsmt_instance.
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
const ucs2_char* smsmt_note_text() { return g_instance ? g_instance->note_text : nullptr; }
const SmsMessage* smsmt_message() { return g_instance ? g_instance->message : nullptr; }
std::uint8_t smsmt_current_folder() { return g_instance ? g_instance->current_folder : 0; }
std::uint16_t smsmt_current_index() { return g_instance ? g_instance->current_index : 0; }
std::uint16_t smsmt_list_position() { return g_instance ? g_instance->list_position : 0; }
const ucs2_char* smsmt_typed_number() { return g_instance ? g_instance->typed_number : nullptr; }
const FCD_REQUEST* smsmt_list_request() { return g_instance ? &g_instance->list_params : nullptr; }
const SmsreadStoredParams* smsmt_reader_request() { return g_instance ? &g_instance->reader_params : nullptr; }
void* smsmt_list_instance() { return g_instance ? g_instance->list : nullptr; }
void* smsmt_reader_instance() { return g_instance ? g_instance->reader : nullptr; }
void* smsmt_wait_note_for_test() { return g_instance ? g_instance->wait_note : nullptr; }
