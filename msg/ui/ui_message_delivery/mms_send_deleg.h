// mms_send_delegApplication: sends one MMS message for another application
// of the UI task: a message just composed, a stored message again, or a
// reply or forward made from a received message. It asks for the
// recipient where the request needs one, checks the encoded size against
// the limit, hands the message to the storage engine's send request, shows
// a wait note for at least 200 ticks and tells the outcome in a note and to
// its owner (0x8921 with the result, once). A full store offers the MMS
// folder dialog to free memory, and the send is repeated.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "mms_deleg_dialogs.h"
#include "note_panels.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"

class MessageReference;
class MmsMessage;

// The send request of 0x8920 (the owner's; copied).
struct MmsSendRequest {
    std::uint8_t kind;             // MMS_SEND_KIND_*
    MessageReference* reference;   // the stored message of kind 1
    MmsMessage* message;           // the owner's
};

enum : std::uint8_t {
    MMS_SEND_KIND_AS_GIVEN = 0,
    MMS_SEND_KIND_RESEND = 1,
    MMS_SEND_KIND_REPLY = 2,
    MMS_SEND_KIND_FORWARD_EMAIL = 3,
    MMS_SEND_KIND_FORWARD_NUMBER = 4,
    MMS_SEND_KIND_TO_EMAIL = 5,
    MMS_SEND_KIND_TO_NUMBER = 6,
};

constexpr std::uint16_t MMS_SEND_DELEG_REQUEST = 0x8920;
constexpr std::uint16_t MMS_SEND_DELEG_RESULT = 0x8921;

enum : std::uint32_t {
    MMS_SEND_SENT = 0,
    MMS_SEND_NOT_SENT = 1,
    MMS_SEND_CANCELLED = 2,
    MMS_SEND_FAILED = 3,
};

// Engine completions (the send adapter's four events).
constexpr std::uint16_t MMS_SEND_EV_SENT = 0x846B;
constexpr std::uint16_t MMS_SEND_EV_FAILED = 0x846A;
constexpr std::uint16_t MMS_SEND_EV_STORE_FULL = 0x8469;
constexpr std::uint16_t MMS_SEND_EV_FAILED_MESSAGE = 0x846C;

// Top states.
enum : std::uint8_t {
    MMS_SEND_IDLE = 0,
    MMS_SEND_MEMORY_QUESTION = 1,
    MMS_SEND_WAIT_FOLDER = 2,
    MMS_SEND_NOTE = 3,
    MMS_SEND_WAIT_QUERY = 4,
    MMS_SEND_SENDING = 7,
    MMS_SEND_WAIT_COMPOSE = 9,
    MMS_SEND_WAIT_REQUEST = 10,
};

// Engine outcomes.
enum : std::uint16_t {
    MMS_SEND_OUTCOME_NONE = 0,
    MMS_SEND_OUTCOME_SENT = 2,
    MMS_SEND_OUTCOME_STORE_FULL = 3,
    MMS_SEND_OUTCOME_FAILED = 4,
    MMS_SEND_OUTCOME_FAILED_MESSAGE = 5,
};

constexpr std::uint16_t MMS_SEND_WAIT_TICKS = 200;
// The largest encoded message that is sent, in bytes.
constexpr std::uint32_t MMS_SEND_SIZE_LIMIT = 46080;
constexpr std::size_t MMS_SEND_NUMBER_MAX = 48;
constexpr std::size_t MMS_SEND_EMAIL_MAX = 60;


struct mms_send_delegApplication {
    PanelApp app;
    SM_StateStackN<4> stack;
    std::uint16_t outcome;
    void* pending_data;
    OocWord pending_argument;
    void* owner;
    void* confirmation;
    void* compose;
    void* folder_deleg;
    void* query;
    text_param* note_block;
    ConfqDelegQuestion* confirmation_block;
    MmsFolderStart* folder_request;
    MfetchStart* editor_block;      // the e-mail query's phonebook fetch of addresses
    QueryParams* query_block;
    char16_t* number;              // MMS_SEND_NUMBER_MAX + 1 units
    char16_t* email;               // MMS_SEND_EMAIL_MAX + 1 units
    ComposeStart* compose_request;
    std::uint32_t source_kind;
    MmsMessage* prepared;          // a reply or forward made here; owned
    MmsMessage* message;
    MmsSendRequest request;
    MessageReference* stored_reference;
    std::uint32_t result;
    ucs2_char* size_note_text;
    std::uint32_t shortfall;
    std::uint32_t confirmation_answer;
    std::uint32_t folder_answer;
    OocWord note_detail;
    std::uint32_t query_answer;
    std::uint32_t compose_answer;
    std::uint32_t resend;
    std::uint32_t phone_recipient;
    std::uint32_t cancel_requested;
    std::uint32_t engine_outcome;
    std::uint32_t minimum_time_over;
    OocWord engine_objects[2];
    std::uint8_t kind;
    std::uint16_t timer;
    std::uint8_t timer_state;
    std::uint8_t top_state;
    std::uint8_t panel_state;
    std::uint8_t shown_state;
    // A send whose completion has not come; a delete that came meanwhile,
    // done once it has (its adapter names this object).
    std::uint8_t engine_busy;
    std::uint8_t delete_deferred;
};

extern const OocClass mms_send_delegApplication_Class;

void* mms_send_delegApplication_create(OocWord unused, void* owner);
