// The MMS details dialog: the header lines of a message (sender,
// recipients, date and time, subject, size, class) with names from the
// phonebook, shown as one text (text modes) or handed back to the starter
// (header modes).
//
// It asks the time server for the clock format and the calendar server for
// the date format, then the phonebook for the name of each address
// (numbers of at most 48 characters, other addresses of at most 60; longer
// ones are shown without a lookup). In the text modes it shows the text in
// the text viewer, whose options key offers to delete the message (the
// MMS delete dialog); in the header modes it hands the lines to its
// starter. It opens no panel of its own.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "ooc.h"
#include "opt_app.h"
#include "sm_runtime.h"
#include "text_viewer_deleg.h"
#include "ucs2.h"

struct MmsDeleteStart;
struct text_param;

class MessageReference;
class MmsMessage;

// Start block of 0x8910 (copied).
struct MmsDetailsStart {
    MessageReference* reference;  // or none
    MmsMessage* message;          // or none
    std::uint16_t mode;           // 1 to 13: text modes 1-5, 12, 13; header modes 6-11
};

// Header lines returned with 0x8912 (the texts then belong to the starter).
struct MmsDetailsHeader {
    ucs2_char* sender;
    ucs2_char* recipients;
    ucs2_char* reserved[2];
    ucs2_char* date;
    ucs2_char* subject;
};

constexpr std::uint16_t MMS_DETAILS_START = 0x8910;
// To the starter: the result (MMS_DETAILS_BACK, _EXIT, _DELETED).
constexpr std::uint16_t MMS_DETAILS_CODE = 0x8911;
// To the starter: a pointer to the MmsDetailsHeader (header modes).
constexpr std::uint16_t MMS_DETAILS_HEADER = 0x8912;
// To the starter: the dialog has closed.
constexpr std::uint16_t MMS_DETAILS_CLOSED = 0x8913;

// Any number of instances; the first argument is not used.
void* mms_details_delegApplication_create(OocWord unused, void* owner);

// Results of 0x8911.
constexpr OocWord MMS_DETAILS_BACK = 1;
constexpr OocWord MMS_DETAILS_EXIT = 2;
constexpr OocWord MMS_DETAILS_DELETED = 3;

// The dialog's own events: the message loaded (the message) or not.
constexpr std::uint16_t MMS_DETAILS_EV_LOADED = 0x8464;
constexpr std::uint16_t MMS_DETAILS_EV_LOAD_FAILED = 0x8465;

// ---- States ----
enum : std::uint8_t {
    MMS_DETAILS_IDLE = 1,
    MMS_DETAILS_LOADING = 2,
    MMS_DETAILS_DELETING = 3,
    MMS_DETAILS_DATE_FORMAT = 4,
    MMS_DETAILS_CLOCK_FORMAT = 5,
    MMS_DETAILS_OPTIONS = 6,
    MMS_DETAILS_OPTIONS_BACK = 7,
    MMS_DETAILS_OPTIONS_EXIT = 8,
    MMS_DETAILS_OPTIONS_OK = 9,
    MMS_DETAILS_LOOKUP_EMAIL = 10,
    MMS_DETAILS_LOOKUP_NUMBER = 11,
    MMS_DETAILS_NOTE = 12,
    MMS_DETAILS_VIEWER = 13,
};

// Longest addresses looked up in the phonebook, in characters.
constexpr std::uint32_t MMS_DETAILS_NUMBER_MAX = 48;
constexpr std::uint32_t MMS_DETAILS_ADDRESS_MAX = 60;

// Servers and their messages.
constexpr std::uint8_t MMS_DETAILS_TIME_RESOURCE = 0x19;
constexpr std::uint8_t MMS_DETAILS_TIME_REQ = 0x1F;
constexpr std::uint8_t MMS_DETAILS_TIME_RESP = 0x20;
constexpr std::uint8_t MMS_DETAILS_CALENDAR_RESOURCE = 0x13;
constexpr std::uint8_t MMS_DETAILS_DATE_FORMAT_REQ = 0x25;
constexpr std::uint8_t MMS_DETAILS_DATE_FORMAT_RESP = 0x26;
constexpr std::uint8_t MMS_DETAILS_PHONEBOOK_RESOURCE = 0x03;
constexpr std::uint8_t MMS_DETAILS_PB_READ_REQ = 0x07;
constexpr std::uint8_t MMS_DETAILS_PB_READ_RESP = 0x08;
// Field types of the lookup and of the name in the reply; the order kinds.
constexpr std::uint8_t MMS_DETAILS_FIELD_NAME = 7;
constexpr std::uint8_t MMS_DETAILS_FIELD_EMAIL = 8;
constexpr std::uint8_t MMS_DETAILS_FIELD_NUMBER = 11;
constexpr std::uint8_t MMS_DETAILS_ORDER_NUMBER = 3;
constexpr std::uint8_t MMS_DETAILS_ORDER_EMAIL = 9;

// Text ids.
enum : std::uint16_t {
    MMS_DETAILS_TXT_NONE = 911,
    MMS_DETAILS_TXT_CLOCK = 2182,
    MMS_DETAILS_TXT_AM = 2419,
    MMS_DETAILS_TXT_PM = 2424,
    MMS_DETAILS_TXT_REPORT_TIME = 2590,
    MMS_DETAILS_TXT_SAVED = 1135,
    MMS_DETAILS_TXT_TIME = 2716,
    MMS_DETAILS_TXT_FROM = 2678,
    MMS_DETAILS_TXT_TO = 890,
    MMS_DETAILS_TXT_CLASS = 889,
    MMS_DETAILS_TXT_SUBJECT = 892,
    MMS_DETAILS_TXT_SIZE = 891,
    MMS_DETAILS_TXT_EMPTY = 1108,
    MMS_DETAILS_TXT_NO_SUBJECT = 863,
    MMS_DETAILS_TXT_DELETE = 860,
    MMS_DETAILS_TXT_OPTIONS = 2768,
    MMS_DETAILS_TXT_SELECT = 2776,
    MMS_DETAILS_TXT_BACK = 2731,
    MMS_DETAILS_TXT_NOT_DONE = 2317,
};

// The lines of the text modes (all texts the dialog's, on the engine heap).
struct MmsDetailsRecord {
    ucs2_char* date_line;
    ucs2_char* class_line;
    ucs2_char* subject_line;
    ucs2_char* title;
    ucs2_char* body;
    std::uint16_t setting;  // the MMS setting value read at the start
};

// ---- The instance ----
struct mms_details_delegApplication {
    GenApp g;                           // answer: 0 back, 1 exit, 2 deleted
    SM_StateStackN<4> stack;
    void* delete_dialog;
    void* options;
    void* viewer;
    MmsDetailsRecord* details;          // text modes
    MmsDeleteStart* delete_block;
    MmsDetailsHeader* header;           // header modes
    std::uint8_t* calendar_request;     // the date-format request's bytes (transaction 0)
    OptListDelegStart* options_request;
    text_viewer_help_req* viewer_block;
    text_param* note;
    MmsDetailsStart start;
    MmsMessage* message;                // in use: the start block's or the loaded one
    MessageReference* reference;
    MmsMessage* loaded;                 // the dialog's, deleted at the end
    ucs2_char** cc_list;
    ucs2_char* recipients;
    ucs2_char* sender_line;
    ucs2_char** to_list;
    ucs2_char* sender_name;
    ucs2_char* date_text;
    ucs2_char* email_address;           // the address being looked up (other than a number)
    ucs2_char* looked_up_name;
    ucs2_char* number_address;          // the address being looked up as a number
    OocWord note_code;
    std::uint16_t result;
    std::uint16_t mode;
    std::uint16_t delete_result;
    std::uint16_t cc_index;
    std::uint16_t to_index;
    std::uint16_t clock_format;         // 2 until the time server says otherwise
    std::uint16_t options_answer;
    std::uint16_t viewer_answer;
    std::uint8_t date_order;            // 1 month-day-year, 2 year-month-day, others day-month-year
    std::uint8_t date_separator;        // 0 ".", 1 "/", others "-"
    std::uint8_t lookup_phase;          // 0 sender, 1 To, 2 Cc, 3 done
    std::uint8_t lookups;               // phonebook requests sent
    std::uint8_t terminate_pending;     // dismissed while the store loads: freed once it has answered
};

extern const OocClass mms_details_delegApplication_Class;

// Instances alive (tests).
unsigned mms_details_deleg_live();

// The time and date as the dialog shows them (exposed for tests): the
// seconds since 2002-01-01, the clock format (3 the twelve-hour clock),
// the date order and the separator bits; a new string on the engine heap.
ucs2_char* mms_details_date_text(std::uint32_t seconds, std::uint16_t clock_format, std::uint8_t order,
                                 std::uint8_t separator);

// ---- The servers' replies (from other tasks and stored data) ----
// The clock format of the time server's reply 0x20 of `length` bytes: the
// value of its first entry of kind 1 when the status says entries follow
// (only entries inside the reply are read); `current` otherwise.
std::uint16_t mms_details_clock_format_of(const std::uint8_t* reply, std::uint32_t length, std::uint16_t current);
// The date order and separator bits of the calendar server's 4-byte reply
// 0x26 {tid, 0x26, date format, status}; without one of status 0, order 3
// and separator 2 (false).
bool mms_details_date_format_of(const std::uint8_t* reply, std::uint32_t length, std::uint8_t* order,
                                std::uint8_t* separator);
// The name (field type 7) of the first record of the phonebook's read
// reply (a KMF message), as a new string on the engine heap of at most 50
// characters; none without one or for a reply that does not parse.
ucs2_char* mms_details_name_of(const std::uint8_t* reply);
