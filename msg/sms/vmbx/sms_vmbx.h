// smsvmbxApplication: keeps track of the voice, fax, e-mail and other
// messages the network announces as waiting, and shows them on the idle
// display: the status indicators, soft notifications with the number of
// waiting messages, and the way into the voice mail reader, which offers to
// call the mailbox or to read the announcing message.
//
// Announcements come from short messages with a message-waiting indication
// (the data coding groups 0xC to 0xE, the user data header element 0x01,
// or the voice-mail marking of an alphanumeric originator), from the SIM's
// voice message waiting flags file (CPHS) and, when the SIM has no such
// file, from the phone's own flags record in permanent memory.
//
// One static instance lives in the UI task from start-up (start table,
// object SMSVMBX_OBJECT, flags 0); it is never deleted. It keeps a panel of
// its own open while the idle display shows, so that it hears the long
// press of key 1.
#pragma once

#include <cstdint>

#include "indicators.h"
#include "ooc.h"
#include "ucs2.h"

struct PANEL_DEFINITION;
struct SmsMessage;

constexpr std::uint16_t SMSVMBX_OBJECT = 0xE1;

// ---- Events ----
constexpr std::uint16_t SMSVMBX_APP_START = 0xC012;
// Internal events made from KMF messages (the message and its length).
constexpr std::uint16_t SMSVMBX_EV_FILE = 0x8465;        // SIM 0x2C
constexpr std::uint16_t SMSVMBX_EV_LINES = 0x8466;       // SIM 0x2A
constexpr std::uint16_t SMSVMBX_EV_SIM_STATE = 0x8467;   // SIM 0xED
constexpr std::uint16_t SMSVMBX_EV_MENU = 0x8468;        // menu server 0x02: the number delegate
constexpr std::uint16_t SMSVMBX_EV_DISPLAY = 0x8469;     // panel server 0x54
constexpr std::uint16_t SMSVMBX_EV_CALL_KEY = 0x846A;    // resource 0x4A 0x06
constexpr std::uint16_t SMSVMBX_EV_ITEM = 0x846B;        // GarbageSrv 0x01
constexpr std::uint16_t SMSVMBX_EV_MESSAGE = 0x846C;     // SMS server 0x05
constexpr std::uint16_t SMSVMBX_EV_MENU_VALUES = 0x8462; // ignored
constexpr std::uint16_t SMSVMBX_EV_MENU_EVENT = 0x8463;  // ignored

// Panel notifications acted on: the soft notification's keys (the
// notification's descriptor with them) and the long press of key 1.
constexpr std::uint16_t SMSVMBX_NTF_LEFT = 60;
constexpr std::uint16_t SMSVMBX_NTF_SELECT = 61;
constexpr std::uint16_t SMSVMBX_NTF_RIGHT = 62;
constexpr std::uint16_t SMSVMBX_NTF_LONG_KEY = 144;

// ---- Wait states ----
enum : std::uint8_t {
    SMSVMBX_W_CONSTRUCTED = 0,
    SMSVMBX_W_ITEMS,       // data items 17 and 0 of GarbageSrv
    SMSVMBX_W_SIM_INFO,    // the SIM's CPHS information (0x30)
    SMSVMBX_W_SERVICE,     // the customer service profile (0x32)
    SMSVMBX_W_RESET,       // the card identity (0x3C), then the flags file
    SMSVMBX_W_WAIT_SIM,    // the SIM not ready: its state indication with 11
    SMSVMBX_W_RUNNING,
};

// ---- SIM state bits ----
constexpr std::uint32_t SMSVMBX_SIM_SERVICE_MASK = 0x03;  // the CPHS service bits
constexpr std::uint32_t SMSVMBX_SIM_INFO_READ = 0x04;
constexpr std::uint32_t SMSVMBX_SIM_EMAIL = 0x08;          // e-mail indications allowed
constexpr std::uint32_t SMSVMBX_SIM_FAX = 0x10;            // fax indications allowed
constexpr std::uint32_t SMSVMBX_SIM_TWO_LINES = 0x20;
constexpr std::uint32_t SMSVMBX_SIM_FILE = 0x40;           // the flags file is present

// ---- Waiting flags ----
constexpr std::uint32_t SMSVMBX_WAIT_VOICE = 0x01;  // one line
constexpr std::uint32_t SMSVMBX_WAIT_LINE1 = 0x02;
constexpr std::uint32_t SMSVMBX_WAIT_LINE2 = 0x04;
constexpr std::uint32_t SMSVMBX_WAIT_BOTH = 0x08;
constexpr std::uint32_t SMSVMBX_WAIT_FAX = 0x10;
constexpr std::uint32_t SMSVMBX_WAIT_EMAIL = 0x20;
constexpr std::uint32_t SMSVMBX_WAIT_OTHER = 0x40;

// ---- The permanent flags record (group 0x57, record 0, 4 bytes, the
// bits in byte 0) ----
constexpr std::uint8_t SMSVMBX_PMM_GROUP = 0x57;
constexpr std::uint16_t SMSVMBX_PMM_RECORD = 0;
constexpr std::uint32_t SMSVMBX_PMM_SIZE = 4;
constexpr std::uint32_t SMSVMBX_PERM_VOICE = 0x01;
constexpr std::uint32_t SMSVMBX_PERM_LINE1 = 0x02;
constexpr std::uint32_t SMSVMBX_PERM_LINE2 = 0x04;
constexpr std::uint32_t SMSVMBX_PERM_FAX = 0x08;
constexpr std::uint32_t SMSVMBX_PERM_EMAIL = 0x10;
constexpr std::uint32_t SMSVMBX_PERM_OTHER = 0x20;

// ---- The SIM's voice message waiting flags file ----
constexpr std::uint8_t SMSVMBX_SIM_RESOURCE = 0x09;
constexpr std::uint8_t SMSVMBX_FILE_READ = 0x3A;   // selector of the read
constexpr std::uint8_t SMSVMBX_FILE_WRITE = 0x39;  // selector of the write
constexpr std::uint32_t SMSVMBX_FILE_SIZE = 12;    // the answer 0x2C, content from byte 8
constexpr std::uint8_t SMSVMBX_NIBBLE_WAITING = 0xA;
constexpr std::uint8_t SMSVMBX_NIBBLE_NONE = 0x5;

// ---- The indication read from an announcing message ----
constexpr std::uint8_t SMSVMBX_MI_VOICE = 0x01;
constexpr std::uint8_t SMSVMBX_MI_LINE1 = 0x02;   // voice on line 1, by the originator
constexpr std::uint8_t SMSVMBX_MI_LINE2 = 0x04;   // voice on line 2, by the originator
constexpr std::uint8_t SMSVMBX_MI_FAX = 0x08;
constexpr std::uint8_t SMSVMBX_MI_EMAIL = 0x10;
constexpr std::uint8_t SMSVMBX_MI_OTHER = 0x20;
constexpr std::uint8_t SMSVMBX_MI_STORE = 0x40;   // keep the message
constexpr std::uint8_t SMSVMBX_MI_MARKING = 0x80; // the originator's marking
constexpr std::uint8_t SMSVMBX_MI_ANY_VOICE = SMSVMBX_MI_VOICE | SMSVMBX_MI_LINE1 | SMSVMBX_MI_LINE2;

struct SmsvmbxIndication {
    std::uint8_t flags;
    std::uint8_t voice_count;
    std::uint8_t line1_state;
    std::uint8_t line2_state;
    std::uint8_t fax_count;
    std::uint8_t email_count;
    std::uint8_t other_count;
};

// Reads the indication of `msg` (its user data header, its coding, its
// originator's voice-mail marking); all zero for null. Only the header's
// bytes are read.
SmsvmbxIndication smsvmbx_message_indication(const SmsMessage* msg);

// The announcing message of an SMS server indication 0x05 of `length`
// bytes: exactly one sub-block, parsed into a new record (freed with
// sms_msg_free), and its location (big-endian at byte 4); null for an
// indication that is short, names another count, or is a later part of a
// concatenated message (logged and dropped).
SmsMessage* smsvmbx_received_message(const std::uint8_t* ind, std::uint32_t length, std::uint16_t* location);

// The flags file answer 0x2C as kept: its twelve bytes (what the answer
// lacks stays 0) and whether it reports the file present (status 1). The
// flags are read only within the answer: a nibble the answer does not
// hold counts as not waiting.
struct SmsvmbxFile {
    std::uint8_t bytes[SMSVMBX_FILE_SIZE];
    std::uint8_t held;  // bytes of the answer kept, at most 12
    bool present;
};
SmsvmbxFile smsvmbx_file_read(const std::uint8_t* answer, std::uint32_t length);
// Whether a nibble of the file is 0xA: 0 line 1, 1 line 2, 2 fax, 3 e-mail.
bool smsvmbx_file_waiting(const SmsvmbxFile& file, unsigned nibble);
void smsvmbx_file_nibble_set(SmsvmbxFile& file, unsigned nibble, bool waiting);

// The waiting flags of a flags file answer and the permanent flags, for
// the SIM state (two lines or one). The file absent: from the permanent
// flags.
std::uint32_t smsvmbx_waiting_flags(const SmsvmbxFile& file, std::uint32_t permanent, std::uint32_t sim_state);

// Merges the indication of a stored message into the file (changed only
// when present) and the permanent flags, for the waiting flags before it
// and the SIM state.
void smsvmbx_merge(const SmsvmbxIndication& mi, std::uint32_t waiting, std::uint32_t sim_state, SmsvmbxFile& file,
                   std::uint32_t& permanent);

// The indicator picture of the waiting flags' voice bits (0 none).
std::uint32_t smsvmbx_voice_picture(std::uint32_t waiting);

// ---- The soft notifications ----
enum : std::uint8_t {
    SMSVMBX_SN_VOICE_STORED = 0,
    SMSVMBX_SN_VOICE_PLAIN,
    SMSVMBX_SN_FAX_FILE_STORED,
    SMSVMBX_SN_FAX_FILE,
    SMSVMBX_SN_FAX_STORED,
    SMSVMBX_SN_FAX,
    SMSVMBX_SN_EMAIL_FILE_STORED,
    SMSVMBX_SN_EMAIL_FILE,
    SMSVMBX_SN_EMAIL_STORED,
    SMSVMBX_SN_EMAIL,
    SMSVMBX_SN_OTHER_STORED,
    SMSVMBX_SN_OTHER_PLAIN,
    SMSVMBX_SN_COUNT,
};
// Kinds (the stored slots): 0 voice, 1 fax, 2 e-mail, 3 other.
constexpr std::uint8_t SMSVMBX_KINDS = 4;
extern const PANEL_DEFINITION smsvmbx_soft_notifications[SMSVMBX_SN_COUNT];
constexpr std::uint8_t SMSVMBX_SOFT_PRIORITY = 8;
// The index of a descriptor among the twelve; SMSVMBX_SN_COUNT for another.
std::uint8_t smsvmbx_soft_index(const PANEL_DEFINITION* descriptor);
// The application's own panel: the long press of key 1 as 144.
extern const PANEL_DEFINITION smsvmbx_panel;
constexpr std::uint16_t SMSVMBX_PANEL_PARENT = 3;

// ---- Indicators and pictures ----
constexpr std::uint16_t SMSVMBX_IND_VOICE = INDICATOR_VOICE_MESSAGES;
constexpr std::uint16_t SMSVMBX_IND_SOFT = INDICATOR_MESSAGE_STORED;
constexpr std::uint16_t SMSVMBX_IND_FAX = INDICATOR_FAX_MESSAGES;
constexpr std::uint16_t SMSVMBX_IND_EMAIL = INDICATOR_EMAIL_MESSAGES;
// Pictures: ids of the animation tables.
constexpr std::uint32_t SMSVMBX_PIC_VOICE = 0x8000001F;
constexpr std::uint32_t SMSVMBX_PIC_LINE1 = 0x80000020;
constexpr std::uint32_t SMSVMBX_PIC_LINE2 = 0x80000021;
constexpr std::uint32_t SMSVMBX_PIC_BOTH = 0x80000022;
constexpr std::uint32_t SMSVMBX_PIC_FAX = 0x80000011;
constexpr std::uint32_t SMSVMBX_PIC_EMAIL = 0x80000010;
constexpr std::uint32_t SMSVMBX_PIC_SOFT = 0x80000018;

// ---- Texts ----
constexpr std::uint16_t SMSVMBX_TXT_VOICE_BOTH = 0x0B97;
constexpr std::uint16_t SMSVMBX_TXT_VOICE_LINE1 = 0x0B98;
constexpr std::uint16_t SMSVMBX_TXT_VOICE_LINE2 = 0x0B99;
constexpr std::uint16_t SMSVMBX_TXT_VOICE_LINE1_N = 0x0B9A;  // %N
constexpr std::uint16_t SMSVMBX_TXT_VOICE_LINE2_N = 0x0B9B;  // %N
constexpr std::uint16_t SMSVMBX_TXT_VOICE = 0x0B9D;
constexpr std::uint16_t SMSVMBX_TXT_VOICE_N = 0x0B9F;        // %N
constexpr std::uint16_t SMSVMBX_TXT_FAX = 0x075C;
constexpr std::uint16_t SMSVMBX_TXT_FAX_N = 0x075D;          // %N
constexpr std::uint16_t SMSVMBX_TXT_EMAIL = 0x074B;
constexpr std::uint16_t SMSVMBX_TXT_EMAIL_N = 0x074C;        // %N
constexpr std::uint16_t SMSVMBX_TXT_OTHER = 0x0941;
constexpr std::uint16_t SMSVMBX_TXT_OTHER_N = 0x0942;        // %N
constexpr std::uint16_t SMSVMBX_TEXT_MAX = 100;

// Tones of the tone server: after each soft notification, and before a
// call started by the long press.
constexpr std::uint16_t SMSVMBX_TONE_NOTIFY = 0;
constexpr std::uint8_t SMSVMBX_TONE_NOTIFY_VALUE = 3;
constexpr std::uint16_t SMSVMBX_TONE_CALL = 16;
constexpr std::uint8_t SMSVMBX_TONE_CALL_VALUE = 25;

extern const OocClass smsvmbxApplication_Class;

// Creates the one instance under `object` (once; later calls do nothing)
// and returns it.
void* smsvmbxApplication_create(std::uint16_t object);
// The UI task's start-table entry.
void smsvmbxApplication_start_entry(std::uint16_t object);

// ---- What tests read (the UI task's) ----
void* smsvmbx_instance();
std::uint8_t smsvmbx_wait();
std::uint32_t smsvmbx_sim_state();
std::uint32_t smsvmbx_waiting();
std::uint8_t smsvmbx_reset_flag();
std::uint8_t smsvmbx_current_line();
std::uint8_t smsvmbx_two_line_display();
std::uint8_t smsvmbx_busy();
unsigned smsvmbx_queued();
std::uint8_t smsvmbx_panel_state();
// The stored message of a kind (null none) and its location.
const SmsMessage* smsvmbx_stored(std::uint8_t kind, std::uint16_t* location);
// The indication of the last message examined.
SmsvmbxIndication smsvmbx_last_indication();
// Bit n: soft notification n shown.
std::uint16_t smsvmbx_soft_shown();
// The text of a kind's soft notification (0 voice ... 3 other).
const ucs2_char* smsvmbx_soft_text(std::uint8_t kind);
// The picture an indicator shows (0: removed).
std::uint32_t smsvmbx_indicator_picture(std::uint16_t indicator);
