// The new-message notification (smssnApplication) of the UI task: the
// message indicator (with its memory-full variant), the soft notification
// of new messages (A, with their number) and the one of a full message
// memory (B), and a short alert (a tone and an alert panel) when something
// new comes. One instance lives as long as its owner, the incoming-message
// application, which makes it at start and then feeds it events; the
// picture-message application feeds it too. It asks the SMS memory server
// (resource 0x14) for the memory status and the number of unread messages
// of the phone memory and follows its indications; it tells its owner when
// the user acts on notification A.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "panel.h"
#include "ucs2.h"
#include "ui_types.h"
#include "smssn_read.h"

// ---- Events from the owners ----
constexpr std::uint16_t SMSSN_MEMORY_FULL = 0x9960;  // the message memory is full
constexpr std::uint16_t SMSSN_STORED = 0x9961;       // (value, unused): new messages may have come
constexpr std::uint16_t SMSSN_CHANGED = 0x9962;      // the stored messages changed
constexpr std::uint16_t SMSSN_REPORT_DONE = 0x9963;  // refresh A's count, no alert
constexpr std::uint16_t SMSSN_NEW_MESSAGE = 0x9964;  // (location, second value) stored in the phone memory
constexpr std::uint16_t SMSSN_START = 0x9965;        // ask for the memory status once
// ---- Results to the owner ----
// (counts or null) notification A chosen to wait or dismissed; (counts)
// notification A chosen to read. The counts are the notifier's own.
constexpr std::uint16_t SMSSN_WAIT = 0x9966;
constexpr std::uint16_t SMSSN_CHOSEN = 0x9967;

// ---- Its own events (indications turned into events) ----
constexpr std::uint16_t SMSSN_EV_ERASED = 0x8464;  // indication 0x0B
constexpr std::uint16_t SMSSN_EV_READY = 0x8465;   // indication 0x1A
constexpr std::uint16_t SMSSN_EV_READ = 0x8466;    // indication 0x1B
constexpr std::uint16_t SMSSN_EV_FULL = 0x8467;    // indication 0x0A

// States.
constexpr std::uint8_t SMSSN_S_NONE = 0;
constexpr std::uint8_t SMSSN_S_ALERTING = 1;
constexpr std::uint8_t SMSSN_S_HEADER = 2;
constexpr std::uint8_t SMSSN_S_COUNT = 3;
constexpr std::uint8_t SMSSN_S_STATUS = 4;
constexpr std::uint8_t SMSSN_S_WAIT_READY = 5;
constexpr std::uint8_t SMSSN_S_IDLE = 7;
constexpr std::uint8_t SMSSN_S_CONSTRUCTED = 8;

// Notification kinds.
constexpr std::uint32_t SMSSN_SHOWN_A = 0;
constexpr std::uint32_t SMSSN_SHOWN_B = 1;
constexpr std::uint32_t SMSSN_SHOWN_NONE = 2;

// Remembered requests (the answer word).
constexpr std::uint16_t SMSSN_PENDING_NONE = 0;
constexpr std::uint16_t SMSSN_PENDING_NEW_MESSAGE = 1;  // 0x9964
constexpr std::uint16_t SMSSN_PENDING_STORED = 2;       // 0x9961
constexpr std::uint16_t SMSSN_PENDING_MEMORY_FULL = 3;  // 0x9960
constexpr std::uint16_t SMSSN_PENDING_REFRESH = 4;      // 0x9963

// Texts.
constexpr std::uint16_t SMSSN_TXT_MEMORY_FULL = 1046;  // the memory server's memory-full indication
constexpr std::uint16_t SMSSN_TXT_FULL_REPORTED = 2248;
constexpr std::uint16_t SMSSN_TXT_NEW_MESSAGES = 2620;  // formatted with the count
constexpr std::uint16_t SMSSN_TXT_NEW_MESSAGE = 2625;

// Soft-notification keys (0x7227 codes) and the alert panel's.
constexpr std::uint16_t SMSSN_NTF_WAIT = 0x3C;
constexpr std::uint16_t SMSSN_NTF_OPEN = 0x3D;
constexpr std::uint16_t SMSSN_NTF_DISMISSED = 0x3E;
constexpr std::uint16_t SMSSN_NTF_ALERT = 0x156;

// The priorities of the two soft notifications in the service's table.
constexpr std::uint8_t SMSSN_PRIORITY_A = 14;
constexpr std::uint8_t SMSSN_PRIORITY_B = 13;

// The tone server's tone values.
constexpr std::uint16_t SMSSN_TONE_MESSAGE = 0;
constexpr std::uint16_t SMSSN_TONE_MEMORY_FULL = 12;

// A soft notification's text record {5, 0x30040002, text, 0xC06B0000,
// 0xC06A0000}.
constexpr std::size_t SMSSN_RECORD_WORDS = 5;

struct smssnApplication {
    GenApp g;
    SM_StateStackN<4> stack;     // return points after a count
    std::uint16_t location;      // the arguments of a 0x9964
    std::uint16_t second;
    void* tone_request;          // TonePlayReq of the running alert
    AttrWord* full_record;       // B as shown for indication 0x0A
    AttrWord* count_record;      // A, also B when the owner reported a full memory
    void* stop_request;          // ToneStopReq
    SmssnCounts counts;
    std::uint32_t kind;          // SMSSN_SHOWN_*
    std::uint32_t pending;       // SMSSN_PENDING_*
    ucs2_char* full_text;
    ucs2_char* count_text;
    std::uint8_t b_shown;        // B is shown for indication 0x0A
    std::uint8_t indicator_on;
    std::uint8_t memory_full;
};

extern const OocClass smssnApplication_Class;
extern const PANEL_DEFINITION smssn_alert_panel;
// The panels of the soft notifications A and B (their keys: select 0x3D,
// left 0x3C, right 0x3E), shown at their priorities.
extern const PANEL_DEFINITION smssn_soft_a;
extern const PANEL_DEFINITION smssn_soft_b;

// The notifier: made the first time (the object number, 0 for a free one,
// and its owner), the same instance while it lives.
void* smssnApplication_create(unsigned long object, void* owner);

// ---- What the notifier shows by ----
// The soft notifications A and B and the memory-full indicator argument
// {2, 1, 0xC00C}.
const PANEL_DEFINITION* smssn_notification_a();
const PANEL_DEFINITION* smssn_notification_b();
const AttrWord* smssn_full_argument();

// ---- Test view ----
smssnApplication* smssn_instance();
