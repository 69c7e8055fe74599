// upfApplication: the user profiles application of the UI task. It keeps
// the profile items of the settings menus up to date, activates a profile
// (for good or until a time of day), shows the active profile's name and
// the silent icon on the idle screen and offers the quick profile list.
// The profiles themselves are the profile server's (resource 0x39). One
// static instance lives from start-up to shutdown; it is also the sender of
// every request, so that every answer reaches its message-in handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "panel_app.h"
#include "sm_runtime.h"
#include "ui_types.h"

struct PANEL_DEFINITION;

constexpr std::uint16_t UPF_APP_OBJECT = 0x8F;

// Resources the application talks to.
constexpr std::uint8_t UPF_RES_PROFILES = 0x39, UPF_RES_MENU = 0x18, UPF_RES_TIME = 0x19, UPF_RES_TONE = 0x1F,
                       UPF_RES_PHONEBOOK = 0x03, UPF_RES_FILES = 0x6D;

// Events of the application (indications turned into events, results of
// the delegates).
constexpr std::uint16_t UPF_EV_MENU_REQUEST = 0x8462, UPF_EV_MENU = 0x8463, UPF_EV_TONE_1D = 0x8465,
                        UPF_EV_TONE_1C = 0x8466, UPF_EV_RESTORE = 0x8468, UPF_EV_DISPLAY = 0x846A,
                        UPF_EV_STORE_ITEM = 0x846B, UPF_EV_SELECT = 0x846C, UPF_EV_PB_IND = 0x846D,
                        UPF_EV_PB_ANSWER = 0x846E, UPF_EV_PROFILE_0D = 0x8470, UPF_EV_SETTING = 0x8474,
                        UPF_EV_TIME_10 = 0x8475, UPF_EV_TIME_0F = 0x8476, UPF_EV_TIME_05 = 0x8477,
                        UPF_EV_TIME_ENTRY = 0x7516, UPF_EV_FILE_SELECT = 0x80A1, UPF_EV_QUERY = 0x9085,
                        UPF_EV_CLOCK_RESULT = 0x9A92, UPF_EV_CLOCK_DONE = 0x9A93, UPF_EV_TIMER = 0x1A1A;

// Menu items of the profile menus.
constexpr std::uint16_t UPF_ITEM_QUICK_LIST = 659, UPF_ITEM_PROFILE_BASE = 733,  // 734 to 738: profiles 1 to 5
    UPF_ITEM_ACTIVATE_BASE = 741,                                                 // 742 to 746
    UPF_ITEM_TIMED_BASE = 747,                                                    // 748 to 752
    UPF_ITEM_NAME = 754, UPF_ITEM_SUBMENU_TITLE = 756, UPF_ITEM_PERSONALISE_ACTIVE = 757,
                        UPF_ITEM_PERSONALISE = 758, UPF_ITEM_ACTIVATE2_BASE = 952;  // 953 to 957

// Texts.
constexpr std::uint16_t UPF_TXT_GENERAL = 2266, UPF_TXT_UNKNOWN_PROFILE = 1860, UPF_TXT_SAVED_FOR = 896,
                        UPF_TXT_TIMED_ON = 898, UPF_TXT_ACTIVATED = 2261, UPF_TXT_NOT_DONE = 2731,
                        UPF_TXT_TIMED_ENDED = 897;

// Idle-screen marks: the silent icon's indicator, the soft indications of
// the active profile (normal and timed slot), their images.
constexpr std::uint16_t UPF_INDICATOR_SILENT = 0x07;  // 0x25 is the alarm clock's bell
constexpr std::uint16_t UPF_SOFT_IND_NORMAL = 106, UPF_SOFT_IND_TIMED = 182;
constexpr std::uint32_t UPF_ICON_SILENT = 0x8000001C, UPF_ICON_TIMED = 0x800000AE;
// The note layout of the confirmation and activation notes.
constexpr std::uint16_t UPF_NOTE_LAYOUT = 373;

// Activation modes and the request's mode byte.
constexpr std::uint8_t UPF_MODE_NORMAL = 1, UPF_MODE_TIMED = 2, UPF_MODE_ENDS = 4, UPF_MODE_EXPIRED = 6;
std::uint8_t upf_mode_byte(std::uint8_t mode);

// A date-time block: the stored expiry, the current time, the computed
// expiry.
struct UpfDateTime {
    std::uint8_t state;
    std::uint8_t kind;
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second;
    std::uint8_t spare;
};

// The stored timed-profile record (record 0 of permanent-memory group
// 0x65): 10 bytes, the year in host byte order.
constexpr std::size_t UPF_TIMED_RECORD_BYTES = 10;
struct UpfTimedRecord {
    UpfDateTime expiry;  // year, month, day, hour, minute, second
    std::uint8_t previous;
    std::uint8_t mode;
};
void upf_timed_record_encode(const UpfTimedRecord& r, std::uint8_t out[UPF_TIMED_RECORD_BYTES]);
// False for bytes that cannot be a record: a month outside 1 to 12, a day
// outside 1 to 31, an hour above 23, a minute or second above 59, a
// previous profile outside 0 to 5 or a mode other than 0, 1, 2, 4, 6; such
// a record counts as none (mode 1, nothing timed).
bool upf_timed_record_decode(const std::uint8_t* bytes, std::size_t length, UpfTimedRecord* out);

// The date-time sub-block of the time server's messages at `at`
// {1, 12, 1, kind, year (big-endian), month, day, hour, minute, second, 0};
// with the state of the state sub-block {4, 4, state, 0} behind it when
// `with_state`. False when the message is too short.
bool upf_time_decode(const std::uint8_t* p, std::uint32_t length, std::uint32_t at, bool with_state, UpfDateTime* out);
// The expiry of an entry of hour:minute at `now`: today when later than
// now's hour and minute, else the next day. The seconds stay as `expiry`
// holds them. False (nothing computed) when now's year is 0.
bool upf_expiry_compute(const UpfDateTime& now, std::uint8_t hour, std::uint8_t minute, UpfDateTime* expiry);
// Field by field from year to second: <0, 0, >0.
int upf_time_compare(const UpfDateTime& a, const UpfDateTime& b);
// The same time on the next calendar day.
UpfDateTime upf_next_day(const UpfDateTime& t);
bool upf_leap_year(unsigned year);

// The alert-for value text of a groups value: 2253 all callers, 2255 none,
// a single group's default name (1749, 1752, 1750, 1748, 1751 for groups 1
// to 5), 2254 several.
std::uint16_t upf_alert_for_text(std::uint8_t value);

// Caller groups 1 to 5: their names are the phonebook's (memory 16, one
// record per group). A name holds at most 51 UCS-2 units and the
// terminator.
constexpr std::size_t UPF_GROUP_COUNT = 5, UPF_GROUP_NAME_UNITS = 52;
// The phonebook's read request for group 1 to 5 (a message of its own,
// to be freed by the caller or the send); null when none could be made.
std::uint8_t* upf_group_read_request(std::uint8_t group);
// The name of a phonebook read answer (0x08) of `available` bytes: the
// record sub-block's name element, copied into `out` (at most `room` - 1
// units, terminated). 0 when the answer holds no name, is short or is
// malformed; else the name's length in units.
std::size_t upf_group_name_decode(const std::uint8_t* payload, std::uint32_t available, std::uint16_t* out,
                                  std::size_t room);
// The alert-for value text or a group label: the group's name when the
// phonebook gave one, else the default text (a text reference).
struct upfApplication;
const std::uint16_t* upf_group_label(const upfApplication* a, unsigned group_index);

// The data of one setting's sub-block in an answer 0x02; false when there
// is no well-formed one.
bool upf_setting_data(const std::uint8_t* p, std::uint32_t length, std::uint8_t setting, const std::uint8_t** data,
                      std::uint8_t* data_length);

// The names of profiles 2 to 5 from an answer 0x02 to the read of setting
// 12: `names` gets up to 17 UCS-2 units each (terminated), `own` the
// own-name flags as bits 0 to 3. False when the answer is malformed; the
// names of the sub-blocks read before stay.
constexpr std::size_t UPF_NAME_UNITS = 18;  // 36 bytes
bool upf_names_decode(const std::uint8_t* p, std::uint32_t length, std::uint16_t names[4][UPF_NAME_UNITS],
                      std::uint8_t* own);
// One setting's first data byte from an answer 0x02 by its setting id;
// false when the answer holds no well-formed sub-block for it.
bool upf_setting_value(const std::uint8_t* p, std::uint32_t length, std::uint8_t setting, std::uint8_t* value,
                       std::uint8_t* status = nullptr, std::uint8_t* data_length = nullptr);

// The request record of the clock-setting and time-entry delegates: the
// parameter blocks carry text references, so they are pointer-sized.
struct UpfTimeEntryParams {
    const void* title;
    const void* name;
    const void* prompt;
    const void* cancelled;
    std::uint8_t hour, minute, zero[6];
};

struct upfApplication {
    PanelApp base;
    SM_StateStackN<7> stack;
    std::uint16_t answer_kind;
    void* pending_descriptor;
    OocWord pending_argument;
    void* query;
    void* file_select;
    void* time_entry;
    void* clock_setting;
    std::uint16_t names[4][UPF_NAME_UNITS];  // profiles 2 to 5
    std::uint8_t own_names;                  // bits 0 to 3: profiles 2 to 5
    // The caller-group names the phonebook gave, bits 0 to 4 of
    // `group_named` telling which (the others show their default texts),
    // and the group being read (0 to 4). The menu server keeps a label's
    // text by its address: the names stay in place for as long as the
    // application lives.
    std::uint16_t group_names[UPF_GROUP_COUNT][UPF_GROUP_NAME_UNITS];
    std::uint8_t group_named;
    std::uint8_t group_index;
    std::uint16_t note_text[50];
    AttrWord note_params[6];
    AttrWord indicator_params[6];
    AttrWord silent_params[10];
    std::uint16_t activation_text[50];
    std::uint16_t confirm_text;
    UpfDateTime expiry, now, computed;
    std::uint8_t entry[5];  // time-entry result
    std::uint8_t setting_ind[3];
    std::uint8_t display_status;  // 1: the quick list may open
    std::uint8_t chosen_how;      // 4 from the profile list, 5 the active one
    std::uint8_t profile;         // being handled, 1 to 5
    std::uint8_t text_lock;
    std::uint8_t active;  // 1 to 5
    std::uint8_t previous;
    std::uint8_t mode;
    std::uint8_t report;
    std::uint8_t status;
    std::uint8_t return_state;
    std::uint8_t report_next;  // after the report answer: 1 start-up, 2 activation, 3 outside change
    std::uint8_t store_item;
    std::uint8_t scratch;
    std::uint8_t selection;
    std::uint8_t vibrate_note;
    std::uint8_t tones_loaded;
    std::uint8_t cached_profile;
    std::uint8_t silent_shown;
    std::uint8_t slot_shown;  // 0 none, 1 normal, 2 timed
    // Personalisation: the written setting and value, the formatted value
    // texts the menu shows (items 539, 546, 623, 629, 640, 645) and level
    // labels (624 to 628, 642 to 644), the stored values of the profile.
    std::uint8_t written_setting;
    std::uint8_t written_value;
    std::uint8_t values[13];
    std::uint16_t value_texts[6][24];
    std::uint16_t level_labels[8][16];
    // The name editor: its attribute list and the name (16 characters and
    // the terminator).
    AttrWord editor_params[3];
    std::uint16_t edit_name[17];
    std::uint16_t new_name[17];
    // The alert-for groups being edited.
    std::uint8_t edited_mask;
    std::uint8_t all_flag;
    std::uint8_t saved_all_flag;
    // Tone lists and previews.
    std::uint8_t tone_count_loaded;  // entries of the tone table (at most 65)
    std::uint16_t tone_ids[65];
    std::uint16_t tone_names[65][24];
    std::uint16_t file_tone_item;  // 553 + count
    std::uint8_t list_kind;        // 0 ringing tones, 1 volume, 2 message tones, 3 levels, 4 message tone from the list
    std::uint8_t preview_step;     // 0 just opened, 1 previews on, 6 skip the next focus
    std::uint8_t file_tone_flag;
    std::uint8_t preview_kind;     // tone kind: 12 tones, 25 levels
    std::uint16_t preview_tone;
    std::uint8_t preview_volume;
    std::uint8_t preview_file;     // the preview plays the ringing-tone file
    std::uint16_t play_handle;
    std::uint16_t ringing_tone;    // built-in id
    std::uint32_t ringing_file;    // file id, 0 none
    std::uint32_t message_file;
    std::uint8_t tone_write_file;  // the last tone write was a file
    std::uint16_t chosen_item;
    std::uint8_t chosen_kind;
    std::uint8_t tone_count;
    std::uint32_t timer;
    std::uint8_t timer_purpose;
    std::uint8_t state;
    std::uint8_t panel_request;
    std::uint8_t panel_state;
    std::uint8_t menu_owner;
};

extern const OocClass upfApplication_Class;
extern const PANEL_DEFINITION upf_background_panel;
extern const PANEL_DEFINITION upf_wait_panel;
extern const PANEL_DEFINITION upf_name_editor_panel;
// The name editor's notifications and its command that shows the typed
// text again (after the input method's report of a change).
enum : std::uint16_t {
    UPF_NAME_EDITOR_LEFT = 244,
    UPF_NAME_EDITOR_BACK = 254,
    UPF_NAME_EDITOR_OK = 255,  // (255, the UCS-2 text)
    UPF_NAME_EDITOR_LENGTH = 256,
    UPF_NAME_EDITOR_TYPED = 6,  // the input method's report, through the panel
    UPF_NAME_EDITOR_SYNC = 0x7F50,
};

void upfApplication_create(std::uint16_t object);
upfApplication* upfApplication_get();

// ---- The environment, replaceable for tests and the fuzz target ----
struct UpfPorts {
    std::uint16_t (*register_object)(void* object, std::uint16_t number);
    void (*subscribe)(void* object);
    // A request of `length` bytes to a resource (the sender is the app).
    int (*send)(void* app, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length);
    // A menu request 3 with a text reference (pointer-sized).
    int (*send_item_text)(void* app, std::uint16_t item, std::uint8_t kind, const void* text, std::uint8_t flag);
    // The PanelApp events the application sends itself (open, close,
    // notes, indicators).
    void (*panel_event)(void* app, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);
    std::uint32_t (*timer_create)(void* app);
    void (*timer_start)(std::uint32_t timer, std::uint16_t ticks);
    void (*timer_stop)(std::uint32_t timer);
    // Record 0 of the timed-profile set: mode 2 reads, 1 writes; non-zero
    // on failure.
    int (*timed_record)(std::uint8_t mode, std::uint8_t bytes[UPF_TIMED_RECORD_BYTES]);
    // The delegates: null when none could be made.
    void* (*time_entry_create)(void* app);
    void* (*clock_setting_create)(void* app);
    void* (*query_create)(void* app);
    // A command to the open panel (PanelApp_SendPanelCommand).
    void (*panel_command)(void* app, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3);
};
extern const UpfPorts upf_ports_phone;
// null restores upf_ports_phone.
void upf_ports_use(const UpfPorts* ports);
const UpfPorts* upf_ports();
// The store of the timed-profile record and the delegates' creation as
// the phone's start table wires them.
void upf_timed_record_use(int (*access)(std::uint8_t mode, std::uint8_t bytes[UPF_TIMED_RECORD_BYTES]));
void upf_delegates_use(void* (*time_entry)(void* app), void* (*clock_setting)(void* app),
                       void* (*query)(void* app) = nullptr);

// ---- Inside the application (shared by its source files) ----
namespace upf {
void Step(upfApplication* a, unsigned trigger);
void Send(upfApplication* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes);
void SendBytes(upfApplication* a, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length);
void MenuCurrent(upfApplication* a, std::uint16_t item, std::uint16_t argument);
void Push(upfApplication* a, std::uint16_t point);
std::uint16_t Pop(upfApplication* a);
void Refresh(upfApplication* a, std::uint16_t point);
void Background(upfApplication* a);
void MenuIdle(upfApplication* a);
void IdleIndicator(upfApplication* a);
void OpenPanel(upfApplication* a, const PANEL_DEFINITION* panel, OocWord argument, std::uint8_t for_state);
void ReleasePanel(upfApplication* a);
void TimerStart(upfApplication* a, std::uint16_t ticks, std::uint8_t purpose);
void TimerStop(upfApplication* a);
const std::uint16_t* ProfileName(upfApplication* a, std::uint8_t profile, bool general_empty);
void ReadNames(upfApplication* a);
// The five caller-group names, one read after the other (state 27); the
// flow then continues at `point`.
void ReadGroups(upfApplication* a, std::uint16_t point);
void GroupAnswer(upfApplication* a, const std::uint8_t* p, std::uint32_t length);
// After the names: where the caller continues.
void GroupsRead(upfApplication* a, std::uint16_t point);
void RestoreTail(upfApplication* a, bool from_background);
void Note(upfApplication* a, const std::uint16_t* text, bool plain);
// Start-up, activation, timed profiles.
void StartUp(upfApplication* a);
void Activate(upfApplication* a, std::uint8_t mode);
void ActivationAnswer(upfApplication* a);
void ActivationNoteClosed(upfApplication* a);
void StoreRecord(upfApplication* a);
void TimedItem(upfApplication* a);
void TimeAnswer(upfApplication* a, const std::uint8_t* p, std::uint32_t length);
void TimeIndication(upfApplication* a, bool exact);
void ActiveChanged(upfApplication* a, std::uint8_t profile);
void ReportAnswer(upfApplication* a);
void ContinueStart(upfApplication* a);
void TimeEntryResult(upfApplication* a);
void ClockResult(upfApplication* a, std::uint32_t word);
void ClockDone(upfApplication* a);
void StartTimeEntry(upfApplication* a);
void ActiveProfileAnswer(upfApplication* a, std::uint8_t profile);
// Tones.
void LoadTones(upfApplication* a, std::uint16_t point);
void ToneListAnswer(upfApplication* a, const std::uint8_t* p, std::uint32_t length);
bool OpenList(upfApplication* a);
void Focus(upfApplication* a, std::uint16_t item);
void PreviewTimer(upfApplication* a);
void ListChoice(upfApplication* a, std::uint8_t kind);
void ListClosed(upfApplication* a);
void ToneWriteAnswer(upfApplication* a);
void ToneSettings(upfApplication* a, const std::uint8_t* p, std::uint32_t length);
void FileName(upfApplication* a, const std::uint8_t* p, std::uint32_t length);
void FilePlayReported(upfApplication* a, const std::uint8_t* p, std::uint32_t length, bool started);
// The preview volume of a volume index (items 624 to 628).
std::uint8_t upf_preview_volume(std::uint8_t index);
// Personalisation.
void ChooseProfile(upfApplication* a);
void ActiveFocused(upfApplication* a);
void TextLockFocused(upfApplication* a);
void ReadSettings(upfApplication* a);
// The return point after the tone list of a text-locked focus: the read of
// the settings.
constexpr std::uint16_t UPF_POINT_READ_SETTINGS = 27;
void SettingsAnswer(upfApplication* a, const std::uint8_t* p, std::uint32_t length);
void SettingsTail(upfApplication* a, const std::uint8_t* p, std::uint32_t length);
bool ChooseValue(upfApplication* a);
void WriteAnswer(upfApplication* a);
void QueryAnswer(upfApplication* a, std::uint8_t answer);
void Rename(upfApplication* a);
void RenameOpened(upfApplication* a);
void RenameNotified(upfApplication* a, std::uint16_t type, OocWord text);
void RenameWritten(upfApplication* a);
void GroupsPrepare(upfApplication* a);
void GroupsChoice(upfApplication* a, std::uint8_t kind);
void GroupsQueryAnswer(upfApplication* a, std::uint8_t answer);
// The value text and confirmation note of a setting's value (text ids;
// 0 none); `formatted` when the text takes the value as a number.
std::uint16_t ValueText(std::uint8_t setting, std::uint8_t value, bool* formatted);
std::uint16_t ConfirmText(std::uint8_t setting, std::uint8_t value);
}  // namespace upf
