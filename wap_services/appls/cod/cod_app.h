// CodApp: downloads the content object that a download descriptor
// ("text/x-co-desc") announces. The descriptor comes from the content
// dispatcher; the application reads and checks it, shows what is offered,
// fetches the object over HTTP, reports the outcome to the descriptor's
// install-notify URL, hands the fetched object to the content dispatcher
// and finally sends the browser to the descriptor's next URL. One download
// at a time, one explicit state machine (states 1 to 34).
#pragma once

#include <cstdint>

#include "cod_loader_http.h"
#include "cod_parser.h"
#include "panel.h"
#include "panel_app.h"
#include "text_viewer_deleg.h"

constexpr std::uint16_t COD_APP_OBJECT = 0x60;

// The type it subscribes and the one reserved for the Java installer.
constexpr const char* COD_MIME_TYPE = "text/x-co-desc";
constexpr const char* COD_JAVA_DESCRIPTOR_TYPE = "text/vnd.sun.j2me.app-descriptor";

// Largest object it fetches, in bytes.
constexpr std::uint32_t COD_MAX_SIZE = 32200;

// Texts.
enum : std::uint16_t {
    COD_TXT_LABEL_DESCRIPTION = 0x0322,
    COD_TXT_LABEL_NAME = 0x0323,
    COD_TXT_LABEL_PRICE = 0x0324,
    COD_TXT_LABEL_SIZE = 0x0325,
    COD_TXT_LABEL_VENDOR = 0x0326,
    COD_TXT_TITLE_IMAGE = 0x0327,
    COD_TXT_TITLE_AUDIO = 0x0328,
    COD_TXT_TITLE_APPLICATION = 0x0329,
    COD_TXT_TITLE_OTHER = 0x032A,
    COD_TXT_INVALID_DESCRIPTOR = 0x032B,
    COD_TXT_NOT_ACCEPTABLE = 0x032C,
    COD_TXT_NO_MEMORY = 0x032D,
    COD_TXT_FETCH_FAILED = 0x032E,
    COD_TXT_NOT_HANDED_ON = 0x032F,
    COD_TXT_SENDING_REPORT = 0x0332,
    COD_TXT_FETCHING = 0x0333,
    COD_TXT_CANCELLING = 0x0334,
    COD_TXT_ACCEPT = 0x0AA7,
    COD_TXT_CANCEL = 0x0AAD,
};

// Internal events of the state machine.
enum : std::uint8_t {
    COD_EV_SUBSCRIBED = 1,
    COD_EV_DESCRIPTOR_TAKEN = 2,
    COD_EV_VALID = 3,
    COD_EV_INVALID = 4,
    COD_EV_ACCEPTED = 5,
    COD_EV_DECLINED = 6,
    COD_EV_BLANK_UP = 7,
    COD_EV_SUPPORTED = 8,
    COD_EV_NOT_SUPPORTED = 9,
    COD_EV_SIZE_OK = 10,
    COD_EV_TOO_LARGE = 11,
    COD_EV_SUCCESS = 12,
    COD_EV_FAILURE = 13,
    COD_EV_CANCELLED = 15,
    COD_EV_DISPATCHED = 16,
    COD_EV_NOT_DISPATCHED = 17,
    COD_EV_CONTINUE = 18,
    COD_EV_SOFT_KEY = 20,
    COD_EV_ABORT = 21,
    COD_EV_LOADER_GONE = 23,
};

constexpr std::uint8_t COD_STATE_FIRST = 1;
constexpr std::uint8_t COD_STATE_IDLE = 2;
constexpr std::uint8_t COD_STATE_LAST = 34;

// Transaction ids of its dispatcher requests.
constexpr std::uint8_t COD_TID_SUBSCRIBE = 1;
constexpr std::uint8_t COD_TID_IS_SUPPORTED = 2;
constexpr std::uint8_t COD_TID_DISPATCH = 1;

// Panel commands and notifications of its note panel.
constexpr std::uint16_t COD_NOTE_CMD_TEXT = 282;
constexpr std::uint16_t COD_NOTE_CMD_301 = 301;
constexpr std::uint32_t COD_NOTE_CMD_301_VALUE = 0x80000065u;
constexpr std::uint16_t COD_NOTE_CMD_SOFT_KEY = 257;
constexpr std::uint16_t COD_NTF_NOTE_CLOSED = 65;
constexpr std::uint16_t COD_NTF_ABORT = 244;
constexpr std::uint16_t COD_NTF_SOFT_KEY = 254;
// Widget ids of the note panel.
constexpr std::uint16_t COD_NOTE_CHILD_TEXT = 1;
constexpr std::uint16_t COD_NOTE_CHILD_SOFT_KEY = 2;

// The dispatched object's request mask (attribute 15).
constexpr std::uint32_t COD_DISPATCH_MASK = 1024;

struct CodApp {
    PanelApp base;
    text_viewer_help_req* viewerParams;  // while the information screen is shown
    const ucs2_char* notedErrorText;     // text id of the noted error's note
    CodContentResp* pContentLoadResp;
    const char* reportText;              // the noted status report
    void* blankScreen;
    void* pLoaderDeleg;
    CodInfo info;                        // the twelve descriptor fields
    std::uint8_t* content;               // the dispatched descriptor's bytes
    std::uint32_t contentLength;
    std::uint16_t charset;
    std::uint32_t otherType;  // 0: dispatched as exactly "text/x-co-desc"
    std::uint8_t state;
};

extern const OocClass CodApp_Class;
extern const PANEL_DEFINITION cod_note_panel;

// Start-table creation under object number 0x60.
void CodApp_Create(std::uint16_t object);
CodApp* CodApp_Instance();
// Runs the handler of the current state on an internal event; `response`
// is the delegate's load response that goes with events 12 and 13, or none.
void CodApp_SendEvent(CodApp* app, std::uint8_t event, HTTP_Delegate_Response* response = nullptr);

// Told every state entered, in order (tests); none by default.
extern void (*cod_state_observer)(std::uint8_t state);

// The character set of descriptor bytes whose set is unknown.
std::uint16_t CodApp_DetectCharset(const std::uint8_t* data, std::uint32_t length);
// The information screen's text (a phone memory block) and title.
ucs2_char* CodApp_InfoText(const CodInfo* info, std::uint32_t otherType);
const ucs2_char* CodApp_InfoTitle(const ucs2_char* codType);
