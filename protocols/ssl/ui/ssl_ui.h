// ssl_uiApplication: the user's side of the SSL server. During a handshake
// the server asks it about a server certificate that does not verify (the
// user rejects it, or accepts it from an options list that also shows the
// certificate's details) or for the WIM's PIN (a query; the server's result
// then shows in a note). Each question is answered to the server; questions
// that arrive while one is open wait in a list and are asked in their order
// of arrival. Object 0x95 of the UI task, known to the server under the
// name-service key 0xFF13E1; it has no panel of its own and works through
// the common dialogs and the note service.
#pragma once

#include <cstdint>

#include "opt_app.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "ssl_srv_ui_msgs.h"
#include "text_viewer_deleg.h"
#include "ucs2.h"
#include "ui_types.h"

struct CertObject;

constexpr std::uint16_t SSL_UI_OBJECT = 0x95;

// Message keys (resource << 8 | message id).
constexpr std::uint16_t SSL_UI_KEY_NEEDED = SSL_RESOURCE << 8 | SSL_USER_INTERACTION_NEEDED_NTF;
constexpr std::uint16_t SSL_UI_KEY_ANSWER = SSL_RESOURCE << 8 | SSL_USER_INTERACTION_RESULT_REQ;
constexpr std::uint16_t SSL_UI_KEY_RESULT = SSL_RESOURCE << 8 | SSL_USER_INTERACTION_RESULT_RESP;
// The settings-restore indication.
constexpr std::uint16_t SSL_UI_KEY_FACTORY_RESTORE = 0x3001;

// Events the application sends itself: a received notification (argument:
// the message) and a settings restore.
constexpr std::uint16_t SSL_UI_EV_NOTIFICATION = 0x846C;
constexpr std::uint16_t SSL_UI_EV_FACTORY_RESTORE = 0x846A;

// Dialog kinds: the answer to build, the viewer layout, the note to show.
enum : std::uint16_t {
    SSL_UI_DIALOG_QUESTION = 0,
    SSL_UI_DIALOG_ACCEPT = 1,
    SSL_UI_DIALOG_REJECT = 2,   // also a PIN not given
    SSL_UI_DIALOG_WRONG_PIN = 3,
    SSL_UI_DIALOG_PIN = 4,      // the PIN answer; the PIN-accepted note
    SSL_UI_DIALOG_PIN_BLOCKED = 6,
    SSL_UI_DIALOG_DETAILS = 7,
};

// Wait states.
enum : std::uint8_t {
    SSL_UI_CONSTRUCTED = 0,
    SSL_UI_LIST_ENDED_BACK = 1,  // the options list ended by its back key, closing
    SSL_UI_LIST_ENDED_KEY = 2,   // ended by another key (the end key), closing
    SSL_UI_LIST_CHOSEN = 3,      // an item chosen, closing
    SSL_UI_LIST = 4,             // the options list shown
    SSL_UI_NOTE = 5,             // a note shown
    SSL_UI_PIN_QUERY = 6,        // the PIN query shown
    SSL_UI_ANSWERED = 7,         // the answer sent, the server's result awaited
    SSL_UI_VIEWER = 8,           // the question or the details shown
    SSL_UI_IDLE = 10,            // ready for a question
};

// Return points.
enum : std::uint16_t {
    SSL_UI_RP_PIN_ACCEPTED = 1,
    SSL_UI_RP_ANSWERED = 2,
    SSL_UI_RP_LIST = 3,
    SSL_UI_RP_PIN_QUERY = 4,
    SSL_UI_RP_DETAILS = 5,
    SSL_UI_RP_QUESTION = 6,
    SSL_UI_RP_PIN_BLOCKED = 7,
    SSL_UI_RP_WRONG_PIN = 8,
};

// Text ids.
enum : std::uint16_t {
    SSL_UI_TXT_QUESTION = 1336,
    SSL_UI_TXT_VIEWER_TITLE = 3104,
    SSL_UI_TXT_KEY_VIEW = 2759,
    SSL_UI_TXT_KEY_OPTIONS = 2767,
    SSL_UI_TXT_KEY_BACK = 2731,
    SSL_UI_TXT_KEY_ACCEPT = 2727,
    SSL_UI_TXT_KEY_REJECT = 2772,
    SSL_UI_TXT_LIST_TITLE = 1284,
    SSL_UI_TXT_KEY_SELECT = 2776,
    SSL_UI_TXT_ITEM_ACCEPT = 2592,
    SSL_UI_TXT_ITEM_DETAILS = 3110,
    SSL_UI_TXT_ITEM_REJECT = 3212,
    SSL_UI_TXT_PIN_PROMPT = 1244,     // "%U": the security module's name
    SSL_UI_TXT_PIN_OF = 1248,         // the security module's name
    SSL_UI_TXT_KEY_OK = 2765,
    SSL_UI_TXT_PIN_TITLE = 2991,
    SSL_UI_TXT_NOTE_WRONG_PIN = 1217,
    SSL_UI_TXT_NOTE_PIN_ACCEPTED = 1780,
    SSL_UI_TXT_NOTE_PIN_BLOCKED = 1216,
    // Details.
    SSL_UI_TXT_DETAILS_HEAD = 3047,
    SSL_UI_TXT_SUBJECT = 3026,
    SSL_UI_TXT_ISSUER = 3039,
    SSL_UI_TXT_VALID_FROM = 3050,
    SSL_UI_TXT_VALID_UNTIL = 3051,
    SSL_UI_TXT_FINGERPRINT = 3024,
    SSL_UI_TXT_KEY_EXCHANGE = 3042,
    SSL_UI_TXT_KEY_STRONG = 3098,   // above 1024 bits
    SSL_UI_TXT_KEY_WEAK = 3099,     // at most 768 bits
    SSL_UI_TXT_KEY_MEDIUM = 3100,   // at most 1024 bits
    SSL_UI_TXT_ENCRYPTION = 3040,
    SSL_UI_TXT_RC4 = 1332,
    SSL_UI_TXT_AES = 1262,
    SSL_UI_TXT_DETAILS_END = 3025,
};

// The characters of the PIN, and its buffer with the terminator: as many
// as the WIM manager lets a user set.
constexpr std::uint32_t SSL_UI_PIN_MAX = 8;
constexpr std::uint32_t SSL_UI_PIN_UNITS = SSL_UI_PIN_MAX + 1;
// The query's editor for the PIN (shown masked) and its input of digits.
constexpr std::uint8_t SSL_UI_PIN_EDITOR = QUERY_EDITOR_PASSWORD;

// ---- Reading a notification ----

enum class SslUiRead : std::uint8_t {
    ok,       // a question of kind 0 or 2 whose sub-blocks lie in the message
    dropped,  // too short, another message, sub-blocks past the message, a
              // certificate question without its sub-blocks, another kind
};

// A notification as read: the fields the questions use.
struct SslUiNotification {
    std::uint32_t size;    // the kept bytes: the header and every sub-block
    std::uint8_t socket;
    std::uint8_t kind;
    std::uint8_t certStatus;      // certificate question: byte 18 of 0xFE01
    const std::uint8_t* secInfo;  // certificate question: the 0xFE01 sub-block
    bool certBlock;               // an 0xFF06 sub-block of full size lies in the message
    CertObject* certificate;      // its certificate reference (may be null)
};

// Reads `available` bytes of a message; `out` is filled as far as read
// (`certBlock` and `certificate` also for a dropped certificate question
// whose sub-blocks lie in the message: its reference is the receiver's).
SslUiRead ssl_ui_ntf_read(const std::uint8_t* payload, std::uint32_t available, SslUiNotification* out);

// ---- Texts (phone memory blocks; null without memory) ----

// The reason text id for a certificate status.
std::uint16_t ssl_ui_reason_text(std::uint8_t certStatus);
// The question: text 1336, a line break and the reason.
ucs2_char* ssl_ui_question_text(std::uint8_t certStatus, std::uint16_t* length);
// The details of a certificate question: the reason, the subject's and the
// issuer's organisations, the validity, the fingerprint, the key exchange
// and the encryption from `secInfo` (an 0xFE01 sub-block of 20 bytes).
ucs2_char* ssl_ui_details_text(const std::uint8_t* secInfo, CertObject* certificate, std::uint16_t* length);
// A validity time of the certificate library as its date text; returns the
// month's format text id, `out` holds at least 40 units.
std::uint16_t ssl_ui_date_text(std::int32_t seconds, ucs2_char* out);

// A queued notification.
struct SslUiQueued {
    SslUiQueued* next;
    std::uint16_t length;
    std::uint8_t bytes[1];  // `length` bytes
};

struct ssl_uiApplication {
    PanelApp base;
    SM_StateStackN<2> stack;  // return points
    std::uint16_t dialogKind;
    void* listDeleg;
    void* queryDeleg;
    void* viewerDeleg;
    std::uint8_t* answer;       // the answer last sent
    SslUiQueued* current;       // the question being asked
    OptListDelegStart* options;
    QueryParams* query;
    ucs2_char* pin;             // SSL_UI_PIN_UNITS units
    ucs2_char* pinPrompt;
    text_viewer_help_req* viewer;
    ucs2_char* details;
    ucs2_char* question;
    AttrWord* note;             // the note's attribute list: 4 words
    SslUiQueued* pending;       // questions waiting, in order of arrival
    CertObject* certificate;    // the current question's certificate reference
    std::uint16_t answerKind;   // the dialog kind of the answer last sent
    std::uint16_t detailsLength;
    std::uint16_t questionLength;
    std::uint8_t selectedItem;
    std::uint8_t dialogResult;
    std::uint8_t socket;
    std::uint8_t kind;          // the current question's kind
    std::uint8_t certStatus;
    std::uint8_t waitState;
    std::uint8_t rejectRest;    // the user left every question: the rest are rejected unasked
    std::uint8_t lastResult;    // the status of the server's last result
};

extern const OocClass ssl_uiApplication_Class;

// Start-table creation under object number 0x95.
void ssl_uiApplication_create(std::uint16_t object);
ssl_uiApplication* ssl_uiApplication_get();
