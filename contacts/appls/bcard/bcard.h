// bcardApplication, the business card: one phonebook entry sent as a vCard
// by infrared or in a text message through the versit server (resource
// 0x5D).
//
// It reads the entry, lets the user choose the way of sending (an options
// list of the ways the start record offers), for a text message the
// message centre (the message-centre number application) and the
// recipient (a number query), and, when the entry holds more than a name
// and one number, whether all of it goes or the name and the first number
// only. It then sends the card (vCard message 1, pb_entry_data.h), shows the
// sending panel until the versit server's result (indication 3), a note
// with the outcome, and reports once to its owner (0x9A51: result code,
// read status), then ends.
//
// One instance at a time: bcardApplication_create gives null while one
// lives. The start record stays the owner's until the report. The owner
// may end it early with 0x8460; it then reports nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contacts_frame.h"
#include "kmf_params.h"
#include "opt_app.h"
#include "pb_entry_data.h"
#include "query_deleg.h"
#include "scnum_app.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

// The versit server.
constexpr std::uint8_t BCARD_VERSIT_RESOURCE = 0x5D;

// ---- Events ----

constexpr std::uint16_t BCARD_START = 0x9A50;   // (BcardStart*)
constexpr std::uint16_t BCARD_RESULT = 0x9A51;  // to the owner: (result, read status)
// The versit server's final result (indication 0x5D03), turned into an own
// event in any state: (payload, length).
constexpr std::uint16_t BCARD_EV_SEND_RESULT = 0x846A;
// The message-centre number application's start and answers.
constexpr std::uint16_t BCARD_CENTRE_START = 0x99B0;
constexpr std::uint16_t BCARD_CENTRE_BACK = 0x99B1;
constexpr std::uint16_t BCARD_CENTRE_EXIT = 0x99B2;
constexpr std::uint16_t BCARD_CENTRE_NUMBER = 0x99B3;

// ---- Records ----

// Transport flags of the start record.
constexpr std::uint32_t BCARD_OFFER_IR = 0x1;
constexpr std::uint32_t BCARD_OFFER_SMS = 0x2;
// Transport values of the list's items.
constexpr std::uint8_t BCARD_TRANSPORT_IR = 1;
constexpr std::uint8_t BCARD_TRANSPORT_SMS = 2;

// The start record of 0x9A50 (the owner's until 0x9A51).
struct BcardStart {
    std::uint8_t read_type;   // header byte 6 of the phonebook read
    std::uint8_t memory;      // logical memory of the entry
    std::uint16_t location;
    std::uint32_t transports;  // BCARD_OFFER_*
};
static_assert(sizeof(BcardStart) == 8 && offsetof(BcardStart, location) == 2 &&
              offsetof(BcardStart, transports) == 4);

// Result codes of 0x9A51.
enum : std::uint8_t {
    BCARD_SENT = 0,         // the versit server reports the card sent
    BCARD_NOT_READ = 1,     // the phonebook answered with an error (its cause the read status)
    BCARD_REFUSED = 2,      // the versit server refused the send request
    BCARD_FAILED = 3,       // the versit server reports the sending failed
    BCARD_BACK = 4,         // back out of the first list, or the running send cancelled
    BCARD_EXIT = 5,         // left with the exit action
};

// ---- States ----

enum : std::uint8_t {
    BCARD_S_FINISHED = 0,
    BCARD_S_CANCELLING = 1,
    BCARD_S_CANCEL_NOTE = 2,
    BCARD_S_LIST = 3,
    BCARD_S_LIST_CLOSING = 4,
    BCARD_S_READING = 5,
    BCARD_S_RESULT_NOTE = 6,
    BCARD_S_RECIPIENT_QUERY = 7,
    BCARD_S_SEND_REQUESTED = 8,
    BCARD_S_SENDING = 9,
    BCARD_S_SENDING_HIDDEN = 10,
    BCARD_S_WAIT_START = 11,
    BCARD_S_CENTRE_NUMBER = 12,
};

// List outcomes beside a chosen index.
constexpr std::uint8_t BCARD_LIST_KEY = 32, BCARD_LIST_LEFT = 33;
// Which list is shown.
constexpr std::uint8_t BCARD_LIST_TRANSPORT = 0, BCARD_LIST_SCOPE = 1;

// ---- The sending panel ----

// Commands: 282 the text, 301 the animation. Notifications: 254 the back
// soft key (cancel the send), 244 the end key (leave, the send goes on).
constexpr std::uint16_t BCARD_CMD_TEXT = 282;
constexpr std::uint16_t BCARD_CMD_ANIMATION = 301;
constexpr std::uint16_t BCARD_NTF_CANCEL = 254;
constexpr std::uint16_t BCARD_NTF_LEAVE = 244;
constexpr std::uint16_t BCARD_NTF_NOTE_END = 65;
constexpr std::uint32_t BCARD_SENDING_ANIMATION = 0x80000068;
extern const PANEL_DEFINITION bcard_sending_panel;
// Panel owner states: the wait (cover) panel and the sending panel.
constexpr std::uint8_t BCARD_CONTENT_WAIT = 1, BCARD_CONTENT_SENDING = 2;

// ---- Texts ----

constexpr std::uint16_t BCARD_TXT_IR = 216, BCARD_TXT_SMS = 217;
constexpr std::uint16_t BCARD_TXT_WHOLE = 1516, BCARD_TXT_NAME_NUMBER = 1517;
constexpr std::uint16_t BCARD_TXT_NOT_SENT = 1518, BCARD_TXT_SENDING = 1519, BCARD_TXT_SENT = 1520;
constexpr std::uint16_t BCARD_TXT_CANCELLED = 2164;
constexpr std::uint16_t BCARD_TXT_SELECT = 2776, BCARD_TXT_BACK = 2731;
constexpr std::uint16_t BCARD_TXT_RECIPIENT = 2629, BCARD_TXT_QUERY_KEY = 2748;

constexpr unsigned BCARD_NAME_UNITS = 61;       // 60 characters and the terminator
constexpr unsigned BCARD_RECIPIENT_UNITS = 49;  // 48 characters and the terminator
constexpr unsigned BCARD_RECIPIENT_MAX = 48;
// The longest message-centre number the addressing block holds.
constexpr unsigned BCARD_CENTRE_MAX = PB_ENTRY_DATA_CENTRE_UNITS - 1;

struct bcardApplication {
    GenApp g;
    SM_StateStackN<4> stack;
    void* opt_deleg;
    void* query_deleg;
    void* centre_deleg;
    PbEntryData* cancel_req;
    PbEntryData* send_req;
    ucs2_char* name;       // BCARD_NAME_UNITS
    ucs2_char* recipient;  // BCARD_RECIPIENT_UNITS
    OptListDelegStart* list_params;
    QueryParams* query_params;
    ScnumRequest* centre_params;  // mode 0 (the stored number), set 1
    const BcardStart* start;
    kmf_sb_node* fields;   // the entry's field sequence
    ucs2_char* centre;     // the message-centre number (owned)
    AttrWord note_attrs[3];
    std::uint32_t has_more;
    std::uint8_t transport_values[2];  // of the transport list's items, as built
    std::uint8_t transport_count;
    std::uint8_t result;
    std::uint8_t note_end;
    std::uint8_t transport;
    std::uint8_t scope;
    std::uint8_t transport_index;
    std::uint8_t list_result;
    std::uint8_t list_kind;
    std::uint8_t read_status;
};
extern const OocClass bcardApplication_Class;

// Null while an instance exists; owners pass object number 0.
void* bcardApplication_create(OocWord object, void* owner);
// Whether an instance exists.
bool bcard_exists();

// Whether an entry's fields hold more than a name and one number (a text
// field of type 8, 9, 10 or 44, or a second number).
bool bcard_has_more(const kmf_sb_node* fields);
// Keeps the first name field and the first number field only; the element
// count follows.
void bcard_prune(kmf_sb_node* fields);
// The entry's title: its name, else its first number, else empty (at most
// BCARD_NAME_UNITS - 1 characters, terminated).
void bcard_entry_title(const kmf_sb_node* fields, ucs2_char* out);

const ContactsFrameKind* bcard_kind();
