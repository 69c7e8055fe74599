// bcardrecApplication: the business cards received by the versit server
// (object 0xA4 of the UI task, made at start-up). Every announcement of a
// received card (indication 0x5D04) is answered (message 5: 2 taken, 3
// refused); cards that come while one is handled wait in a ring of five.
// A card is announced with a soft notification and the alert tone (or
// shown at once when its receive mode is 4), shown in the entry view and
// saved into the phone memory under its name, or discarded after a query.
#pragma once

#include <cstdint>

#include "contacts_frame.h"
#include "kmf_params.h"
#include "pb_entry_data.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t BCARDREC_OBJECT = 0xA4;
constexpr std::uint8_t BCARDREC_MEMORY = 5;  // the phone memory

// States.
enum : std::uint8_t {
    BCARDREC_S_CREATED = 0,
    BCARDREC_S_VIEWING = 1,
    BCARDREC_S_CHECKING_NAME = 2,
    BCARDREC_S_NAME_EXISTS_NOTE = 3,
    BCARDREC_S_DISCARD_QUERY = 4,
    BCARDREC_S_NAME_EDITOR = 5,
    BCARDREC_S_ERROR_NOTE = 6,
    BCARDREC_S_REPLACE_CHOICE = 7,
    BCARDREC_S_SAVING = 8,
    BCARDREC_S_ANNOUNCED = 9,
    BCARDREC_S_DISCARDED_NOTE = 10,
    BCARDREC_S_IDLE = 11,
    BCARDREC_S_DONE_NOTE = 13,
};

// A card arrived (argument 1: the unpacked message 4, valid during the call).
constexpr std::uint16_t BCARDREC_CARD_ARRIVED = 0x8466;

// Soft notification (its place among the notifications) and its codes.
constexpr std::uint8_t BCARDREC_SOFT_NOTIF_PRIORITY = 22;
constexpr std::uint16_t BCARDREC_NTF_DROP = 60, BCARDREC_NTF_SHOW = 61, BCARDREC_NTF_DISCARD = 62;
// A note's end.
constexpr std::uint16_t BCARDREC_NTF_NOTE_END = 65;
// The name editor's and the replace panel's notifications.
constexpr std::uint16_t BCARDREC_NTF_LEAVE = 244, BCARDREC_NTF_BACK = 254, BCARDREC_NTF_NAME = 255,
                        BCARDREC_NTF_REPLACE = 258;

// Texts.
constexpr std::uint16_t BCARDREC_TXT_RECEIVED = 1513, BCARDREC_TXT_NO_NAME = 929, BCARDREC_TXT_DISCARD_Q = 1508,
                        BCARDREC_TXT_DISCARDED = 1509, BCARDREC_TXT_SAVED = 1514, BCARDREC_TXT_NAME_EXISTS = 2278,
                        BCARDREC_TXT_FULL = 2378, BCARDREC_TXT_VIEW_1 = 2774, BCARDREC_TXT_VIEW_2 = 2746,
                        BCARDREC_TXT_OK = 2765, BCARDREC_TXT_BACK = 2731, BCARDREC_TXT_NAME_PROMPT = 2478,
                        BCARDREC_TXT_REPLACE_Q = 2487;
constexpr std::uint16_t BCARDREC_VIEW_MODE = 52;

// The entry view's outcomes handled.
constexpr std::uint8_t BCARDREC_ADM_SAVE = 2, BCARDREC_ADM_DONE = 3;

constexpr unsigned BCARDREC_QUEUE_SLOTS = 5;
constexpr unsigned BCARDREC_TITLE_UNITS = 21;  // 20 characters and the terminator
constexpr unsigned BCARDREC_NAME_UNITS = 51;   // 50 characters and the terminator

// Cleans a received number in place: digits, '*', '#', '+', 'p' and 'w'
// stay, ',' and 'P' become 'p', 'W' becomes 'w', anything else goes; the
// text is terminated after what stays. At most `capacity` units are read
// (the text ends at its terminator or there); returns the length left.
unsigned bcardrec_clean_number(ucs2_char* text, unsigned capacity);

struct bcardrecApplication {
    GenApp g;
    SM_StateStackN<4> stack;
    std::uint16_t work;
    const void* panel_next;
    OocWord panel_next_parent;
    void* adm_deleg;
    void* confq_deleg;
    std::uint8_t* pb_req;
    std::uint8_t* pb_reply;
    ucs2_char* title;
    void* adm_params;
    ucs2_char* edit_name;
    ucs2_char* found_name;
    void* confq_params;
    PbEntryData announce;
    PbEntryData answer;
    void* adm_result;
    kmf_sb_node* card;
    kmf_sb_node* aside;
    std::uint16_t location;
    std::uint8_t note_end;
    std::uint8_t confq_answer;
    std::uint8_t no_number;
    std::uint8_t accepted;
    std::uint8_t card_mode;
    std::uint8_t tone_on;
    std::uint8_t aside_mode;
    std::uint8_t app_state, panel_req, panel_content;
    // Whether the discard query was asked from the announcement (else from
    // the view); whether the soft notification is up.
    std::uint8_t asked_from_announcement;
    std::uint8_t notif_shown;
    AttrWord notif_attrs[4];
    AttrWord note_attrs[5];
};
extern const OocClass bcardrecApplication_Class;
void bcardrecApplication_create(std::uint16_t object);
bcardrecApplication* bcardrecApplication_instance();
void bcardrecApplication_forget();

// ---- Test view ----
// The waiting cards in arrival order: their receive modes and sequences.
unsigned bcardrec_queue_count();
std::uint8_t bcardrec_queue_mode(unsigned i);
const kmf_sb_node* bcardrec_queue_card(unsigned i);
