// sms_mtApplication: the messages application of stored and arriving text
// messages. It stands behind the messages menu (its settings items among
// them), hands each new-message indication of the SMS server to the
// new-message notifier, announces delivery reports with a note, and opens
// a new message (in the reader, or the inbox's list) when the user answers
// the notifier so. It has no panel of its own beside a progress panel: the
// menu server, its delegates and the two SMS servers do the work.
//
// One static instance lives from start-up to power-off: the UI task's start
// table creates it (object 0xDF, made at start, not on demand) with
// sms_mtApplication_start_entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t SMSMT_OBJECT = 0xDF;

// ---- Events to itself ----
constexpr std::uint16_t SMSMT_FACTORY_RESET = 0x847A;
constexpr std::uint16_t SMSMT_NAME_ANSWER = 0x847D;     // (payload, length)
constexpr std::uint16_t SMSMT_RECEIVED = 0x847E;        // (payload, length) of indication 0x04
constexpr std::uint16_t SMSMT_RECEIVED_WAITING = 0x847F;  // (payload, length) of indication 0x05
constexpr std::uint16_t SMSMT_MEMORY_FULL = 0x8480;
constexpr std::uint16_t SMSMT_MENU_VALUES = 0x8462;
constexpr std::uint16_t SMSMT_MENU_EVENT = 0x8463;      // (item id, payload)

// ---- Menu items ----
enum : std::uint16_t {
    SMSMT_ITEM_INBOX = 1928,
    SMSMT_ITEM_READING = 1788,          // setting 7
    SMSMT_ITEM_READING_SECOND = 1789,   // value 2
    SMSMT_ITEM_READING_FIRST = 1790,    // value 1
    SMSMT_ITEM_OVERWRITE_9 = 1792,      // setting 9
    SMSMT_ITEM_OVERWRITE_8 = 1793,      // setting 8
    SMSMT_ITEM_OVERWRITE_9_ON = 1932,
    SMSMT_ITEM_OVERWRITE_9_OFF = 1933,
    SMSMT_ITEM_OVERWRITE_8_ON = 1934,
    SMSMT_ITEM_OVERWRITE_8_OFF = 1935,
};

// ---- Texts ----
constexpr std::uint16_t SMSMT_TXT_DELIVERED = 0x040D;
constexpr std::uint16_t SMSMT_TXT_NOT_DELIVERED = 0x040E;
constexpr std::uint16_t SMSMT_TXT_READING_SAVED = 0x042D;
constexpr std::uint16_t SMSMT_TXT_SETTING_SAVED = 0x042F;
constexpr std::uint16_t SMSMT_TXT_NOT_DONE = 0x090D;
constexpr std::uint16_t SMSMT_TXT_READING_FIRST = 0x043A;
constexpr std::uint16_t SMSMT_TXT_READING_SECOND = 0x0442;
constexpr std::uint16_t SMSMT_TXT_ON = 0x0440;
constexpr std::uint16_t SMSMT_TXT_OFF = 0x043F;
constexpr std::uint16_t SMSMT_TXT_INBOX = 0x080D;
constexpr std::uint16_t SMSMT_TXT_LIST_FIRST = 0x0AD8;
constexpr std::uint16_t SMSMT_TXT_LIST_THIRD = 0x0A46;
constexpr std::uint16_t SMSMT_TXT_DELETING_ONE = 0x0A2B;
constexpr std::uint16_t SMSMT_TXT_DELETING = 0x042C;
constexpr std::uint16_t SMSMT_TXT_LIST_FOLDERS = 0x0AD0;   // the folder list's first text, the reader's heading
constexpr std::uint16_t SMSMT_TXT_KEY_NOTIFIER = 0x0ABA;
constexpr std::uint16_t SMSMT_TXT_KEY_BACK = 0x0AAB;
constexpr std::uint16_t SMSMT_TXT_READER_TITLE = 0x0461;
constexpr std::uint16_t SMSMT_TXT_LIST_AFTER = 0x041B;
constexpr std::uint16_t SMSMT_TXT_WAIT = 0x0473;
constexpr std::uint16_t SMSMT_TXT_NOT_READY = 0x09BB;
constexpr std::uint16_t SMSMT_TXT_OUTBOX = 0x082C;
constexpr std::uint16_t SMSMT_TXT_ARCHIVE = 0x07CE;
constexpr std::uint16_t SMSMT_TXT_TEMPLATES = 0x0A94;
constexpr std::uint16_t SMSMT_TXT_FOLDERS_TITLE = 0x0AA0;
constexpr std::uint16_t SMSMT_TXT_DELETE_Q = 0x0A13;
constexpr std::uint16_t SMSMT_TXT_DELETE_REPORT_Q = 0x046C;
constexpr std::uint16_t SMSMT_TXT_DELETED = 0x0A6E;
constexpr std::uint16_t SMSMT_TXT_REPORT_DELETED = 0x0A2A;
constexpr std::uint16_t SMSMT_TXT_TEMPLATE_DELETED = 0x0418;
constexpr std::uint16_t SMSMT_TXT_MOVE_TITLE = 0x0825;
constexpr std::uint16_t SMSMT_TXT_ARCHIVE_ITEM = 0x045C;
constexpr std::uint16_t SMSMT_TXT_MOVED = 0x0A3B;
constexpr std::uint16_t SMSMT_TXT_TEMPLATE_MOVED = 0x0417;
constexpr std::uint16_t SMSMT_TXT_MOVE_PICTURE_FAILED = 0x0419;
constexpr std::uint16_t SMSMT_TXT_MOVE_FAILED = 0x08C7;
constexpr std::uint16_t SMSMT_TXT_MOVE_INCOMPLETE = 0x044F;
constexpr std::uint16_t SMSMT_TXT_FOLDER_OPEN = 0x07A8;
constexpr std::uint16_t SMSMT_TXT_FOLDER_CREATE = 0x07A2;
constexpr std::uint16_t SMSMT_TXT_FOLDER_RENAME = 0x07AB;
constexpr std::uint16_t SMSMT_TXT_FOLDER_DELETE = 0x07A4;
constexpr std::uint16_t SMSMT_TXT_FOLDER_PROMPT = 0x07A9;
constexpr std::uint16_t SMSMT_TXT_FOLDER_CREATED = 0x07A3;
constexpr std::uint16_t SMSMT_TXT_FOLDER_RENAMED = 0x07AC;
constexpr std::uint16_t SMSMT_TXT_FOLDER_DELETE_Q = 0x07A5;
constexpr std::uint16_t SMSMT_TXT_FOLDER_NOT_EMPTY_Q = 0x07AA;
constexpr std::uint16_t SMSMT_TXT_FOLDER_DELETED = 0x07A6;
constexpr std::uint16_t SMSMT_TXT_NO_DETAILS = 0x045B;
constexpr std::uint16_t SMSMT_TXT_SENDER_BUSY = 0x0A74;
constexpr std::uint16_t SMSMT_TXT_RENAME_INCOMPLETE = 0x0450;
constexpr std::uint16_t SMSMT_TXT_RENAME_PROMPT = 0x0A3F;
constexpr std::uint16_t SMSMT_TXT_RENAMED = 0x0A3D;
constexpr std::uint16_t SMSMT_TXT_DELETE_ALL_Q = 0x046B;
constexpr std::uint16_t SMSMT_TXT_ALL_DELETED = 0x0A0B;
constexpr std::uint16_t SMSMT_TXT_ERASE_TITLE = 0x0429;
constexpr std::uint16_t SMSMT_TXT_ERASE_ALL_FOLDERS = 0x042A;
constexpr std::uint16_t SMSMT_TXT_ERASE_INBOX = 0x0460;
constexpr std::uint16_t SMSMT_TXT_ERASE_OUTBOX = 0x0462;
constexpr std::uint16_t SMSMT_TXT_ERASE_ALL_Q = 0x042B;
constexpr std::uint16_t SMSMT_TXT_ERASE_FOLDER_Q = 0x018E;
constexpr std::uint16_t SMSMT_TXT_ERASE_READ_Q = 0x046D;
constexpr std::uint16_t SMSMT_TXT_YES = 0x0AEB;
constexpr std::uint16_t SMSMT_TXT_NO = 0x0ACB;
constexpr std::uint16_t SMSMT_TXT_FOLDER_ERASED = 0x0A40;
constexpr std::uint16_t SMSMT_TXT_EMAIL_PICTURE = 0x02AF;
constexpr std::uint16_t SMSMT_TXT_EMAIL_WITHOUT_PICTURE = 0x02BD;

// ---- Wait kinds ----
enum : std::uint8_t {
    SMSMT_W_IDLE = 0,
    SMSMT_W_LIST_OPEN,
    SMSMT_W_LIST_CLOSING,
    SMSMT_W_SETTINGS,
    SMSMT_W_EDITING,
    SMSMT_W_EDITING_REPLY,
    SMSMT_W_READING,
    SMSMT_W_MEMORY_STATUS,
    SMSMT_W_CONFIRMING,
    SMSMT_W_RETRYING,
    SMSMT_W_ERASING_FOLDER,
    SMSMT_W_READING_ONE_FOLDER,
    SMSMT_W_READING_FOLDERS,
    SMSMT_W_READING_MESSAGE,
    SMSMT_W_BROWSING,
    SMSMT_W_READING_FROM_MENU,
    SMSMT_W_ERASING_ALL,
    SMSMT_W_MOVING,
    SMSMT_W_RENAMING,
    SMSMT_W_READING_HEADER,
    SMSMT_W_HANDLING,
    SMSMT_W_READING_HEADER_HANDLER,
    SMSMT_W_SENDING_EMAIL,
    SMSMT_W_SENDING_PICTURE,
    SMSMT_W_SENDING,
    SMSMT_W_SENDING_STORED,
    SMSMT_W_USING_DETAILS,
    SMSMT_W_QUERYING,
    SMSMT_W_PARAMS_COUNT,
    SMSMT_W_PARAMS_SET,
    SMSMT_W_ERASING_MESSAGES,
    SMSMT_W_CHOOSING_OPTION,
    SMSMT_W_OPTION_CHOSEN,
    SMSMT_W_WRITING_FOLDER,
    SMSMT_W_NOTE,
    SMSMT_W_CALENDAR,
    SMSMT_W_CALENDAR_CLOSING,
    SMSMT_W_CHATTING,
    SMSMT_W_WRITING_EMAIL,
    SMSMT_W_REPLYING_EMAIL,
    SMSMT_W_LOCATING,  // the header read that tells the reader where the message is
};

// Flags.
enum : std::uint16_t {
    SMSMT_FLAG_READ_NOW = 0x0001,
    SMSMT_FLAG_SHOW_INBOX = 0x0002,
    SMSMT_FLAG_CHOSEN = 0x0004,
    SMSMT_FLAG_LOOKUP = 0x0008,
    SMSMT_FLAG_REPORT = 0x0010,
    SMSMT_FLAG_REPORT_NOTE = 0x0020,
    SMSMT_FLAG_DETAILS = 0x0040,
    SMSMT_FLAG_ALL_PARTS = 0x0080,
    SMSMT_FLAG_SEARCHED = 0x0100,
    SMSMT_FLAG_FROM_1928 = 0x0200,
};

// ---- Work buffers read from stored data ----
constexpr std::size_t SMSMT_FOLDERS_MAX = 25;
constexpr std::size_t SMSMT_FOLDER_NAME_UNITS = 41;  // 40 characters and a terminator
constexpr std::size_t SMSMT_INDEXES_MAX = 405;
constexpr unsigned SMSMT_USER_FOLDERS_MAX = 20;

// The folder table (2076 bytes): the count, the folder ids in the answer's
// order and one name per folder.
struct SmsMtFolderTable {
    std::uint8_t count;
    std::uint8_t ids[SMSMT_FOLDERS_MAX];
    ucs2_char names[SMSMT_FOLDERS_MAX][SMSMT_FOLDER_NAME_UNITS];
};
static_assert(sizeof(SmsMtFolderTable) == 2076);
static_assert(offsetof(SmsMtFolderTable, names) == 26);

// The index list (812 bytes).
struct SmsMtIndexList {
    std::uint16_t count;
    std::uint16_t indexes[SMSMT_INDEXES_MAX];
};
static_assert(sizeof(SmsMtIndexList) == 812);

// The memory server's folder-read answer 0x13 of `length` bytes into
// `table`: status [2] 0, the folder count [3], the 88-byte folder entries
// from [4] (folder id at [2], the big-endian name of at most 40 characters
// from [4]); at most 25 folders are taken whatever the count says, and only
// entries that lie within the answer. False for a failed or short answer
// (the table then empty).
bool smsmt_folder_table_read(const std::uint8_t* answer, std::uint32_t length, SmsMtFolderTable* table);
// The concatenated-browse answer 0x21 into `list`: status [2] 0, the
// little-endian index count at [4..5] and the big-endian indexes from [6];
// at most 405 are taken, and only those within the answer. False for a failed
// or short answer (the list then empty).
bool smsmt_index_list_read(const std::uint8_t* answer, std::uint32_t length, SmsMtIndexList* list);

// What the application makes of an SMS server indication 0x04 (`waiting`
// false) or 0x05 of `length` bytes, as the new-message decision has it.
enum class SmsMtNew : std::uint8_t { nothing, notify, report, class0 };
struct SmsMtDecision {
    SmsMtNew what;
    std::uint16_t location;
    std::uint8_t concatenated;
    bool located;  // the location was taken (not dropped before it)
};
SmsMtDecision smsmt_new_message_decide(const std::uint8_t* indication, std::uint32_t length, bool waiting);

// Makes `name` (at most 40 characters; changed in place) unlike the name
// of every user folder (ids 6 to 25) of `table`, the folder `target` (0:
// none) left out: while one has it, 2, 3, ... 20 is appended to the name
// as entered (over its last characters when the two would pass 40); the
// name with 20 is kept unchecked.
void smsmt_unique_folder_name(const SmsMtFolderTable* table, std::uint8_t target, ucs2_char* name);

// True when `text` is a dialable number: after an optional leading '+',
// only digits, '*', '#', 'p' and 'w', at most 48 of them, at least one.
bool smsmt_dialable(const ucs2_char* text);

extern const OocClass sms_mtApplication_Class;

// The start table's create function: the one instance under `object`.
void sms_mtApplication_start_entry(std::uint16_t object);
// The instance (made once; the same after).
void* sms_mtApplication_create(std::uint16_t object);

// ---- What tests read (the UI task's) ----
// Forgets the instance, so that the next create makes one anew (a test's
// new phone); `unregister` first takes it off the running phone with its
// timer.
void smsmt_forget_for_test(bool unregister);
void* smsmt_instance();
std::uint8_t smsmt_wait();
std::uint16_t smsmt_flags();
std::uint8_t smsmt_cached_setting7();
std::uint8_t smsmt_retry_running();
// The text id of the last note requested (0 none), and whether its end is
// awaited (Showing note); the report note's two lines as shown.
std::uint16_t smsmt_last_note();
const ucs2_char* smsmt_report_line(int line);
std::uint16_t smsmt_new_location();
const ucs2_char* smsmt_note_text();  // the text of the last note shown by string
struct SmsMessage;
const SmsMessage* smsmt_message();
std::uint8_t smsmt_current_folder();
std::uint16_t smsmt_current_index();
std::uint16_t smsmt_list_position();
const ucs2_char* smsmt_typed_number();  // the idle screen's number the editor was given
// The last list and reader starts as the application gave them.
const struct FCD_REQUEST* smsmt_list_request();
const struct SmsreadStoredParams* smsmt_reader_request();
// The list and the reader the application runs, or null.
void* smsmt_list_instance();
void* smsmt_reader_instance();
void* smsmt_wait_note_for_test();  // the wait note the application shows, or null
