// wrmApplication: the warranty information display of the service menu
// (object 0x91, made when it is first addressed). The idle screen's dial
// code indication of kind 3 opens it while no call is up: it reads the
// warranty record and the life timer, shows them in its menu, takes the
// purchase date once and sends the warranty server's two service requests.
// It ends when the indication is not for it, when a call is up, on the
// panel server's indication 0x0E67 while it waits, or on 0x8460.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

struct PANEL_DEFINITION;

constexpr std::uint16_t WRM_OBJECT = 0x91;

// Events to itself.
constexpr std::uint16_t WRM_MENU_TEXTS = 0x8462;  // the menu items' texts
constexpr std::uint16_t WRM_MENU_LEFT = 0x8463;   // (item, value)
constexpr std::uint16_t WRM_END = 0x8460;

// Messages in.
constexpr std::uint16_t WRM_DIAL_CODE = 0x0E66;  // 4 bytes, bytes 2-3 the code kind
constexpr std::uint16_t WRM_DIAL_CODE_GONE = 0x0E67;
constexpr std::uint16_t WRM_CODE_KIND = 3;
// The terminal-control server's answer to the service-mode request.
constexpr std::uint8_t WRM_SERVICE_MODE_RESOURCE = 0x15;
constexpr std::uint8_t WRM_SERVICE_MODE_REQ = 1, WRM_SERVICE_MODE = 6, WRM_SERVICE_MODE_RESP = 100;
// The warranty server's requests: read, purchase date, service request.
constexpr std::uint8_t WRM_WARRANTY_READ = 1, WRM_WARRANTY_ITEMS = 27;
constexpr std::uint8_t WRM_WARRANTY_WRITE = 3, WRM_WARRANTY_SERVICE = 5;
constexpr std::uint8_t WRM_WARRANTY_DONE = 6;
// The service request values of modes 1 and 2.
constexpr std::uint8_t WRM_SERVICE_VALUE_1 = 20, WRM_SERVICE_VALUE_2 = 31;

// Menu items.
constexpr std::uint16_t WRM_ITEM_TOP = 763, WRM_ITEM_PURCHASE = 765, WRM_ITEM_RESULT = 767,
                        WRM_ITEM_SERVICE_2 = 768, WRM_ITEM_SERVICE_1 = 769;

// Texts (the fixed service texts, but 0x0AB7).
constexpr std::uint16_t WRM_TXT_ERROR_A = 0x003A, WRM_TXT_ERROR_B = 0x003B, WRM_TXT_ERROR_C = 0x003C,
                        WRM_TXT_ERROR_D = 0x003D, WRM_TXT_REFUSED = 0x00A1, WRM_TXT_WRONG_DATE = 0x00A3,
                        WRM_TXT_DATE_TITLE = 0x00A7, WRM_TXT_NOT_SET = 0x00A8, WRM_TXT_DATE_STORED = 0x00A9,
                        WRM_TXT_QUESTION = 0x00AA, WRM_TXT_MENU = 0x00AC, WRM_TXT_SERVICE_DONE = 0x00AD,
                        WRM_TXT_SERVICE_FAILED = 0x00AE, WRM_TXT_SERVICE_BUSY = 0x00AF,
                        WRM_TXT_ENTER_DATE = 0x0AB7;

// Panel commands.
constexpr std::uint16_t WRM_CMD_SOFT_KEY = 257, WRM_CMD_NOTE_TEXT = 282, WRM_CMD_TITLE = 246,
                        WRM_CMD_EDITOR_KIND = 253, WRM_CMD_EDITOR_LENGTH = 247;
// The date editor's notifications.
constexpr std::uint16_t WRM_EDITOR_TEXT = 255, WRM_EDITOR_BACK = 254, WRM_EDITOR_END = 244;

// Where the application is (its wait state).
enum : std::uint8_t {
    WRM_IDLE = 0,         // waiting for the start indication
    WRM_CALLS = 1,        // the call list
    WRM_SERVICE_MODE_WAIT = 2,
    WRM_DATA = 3,         // the warranty record
    WRM_TIMER = 4,        // the life timer
    WRM_MENU = 5,         // the menu is up
    WRM_ASKING = 6,       // the confirmation query
    WRM_EDITING = 7,      // the date editor
    WRM_STORING = 8,      // the purchase date's answer
    WRM_REQUESTING = 9,   // the service request's answer
    WRM_ENDING = 10,
};

struct wrmApplication {
    PanelApp base;
    SM_StateStackN<3> stack;
    std::uint8_t mode;       // of the last menu choice
    void* query;             // the open confirmation query
    ucs2_char code[15];      // the product code
    ucs2_char made[8];       // manufacture "MM/YYYY"
    ucs2_char purchase[8];
    ucs2_char repair[8];
    ucs2_char timer[10];     // "HHHHHH:MM"
    const ucs2_char* purchaseText;  // the date, or 0x00A8
    const ucs2_char* purchaseMark;  // the date, or 0x0AB7
    const ucs2_char* repairText;    // the date, or 0x00A8
    std::uint8_t entered[14];       // the editor's text, 8 bits
    char month[3];
    char year[5];
    std::uint8_t requestValue;      // 20 or 31
    std::uint8_t start[4];          // the start indication
    std::uint8_t madeMonth;
    std::uint16_t madeYear;
    std::uint8_t purchaseSet;
    ConfqDelegQuestion question;    // the confirmation's parameter block
    std::uint8_t wait;              // WRM_*
    std::uint8_t panel;             // SM_PANEL_*
    std::uint8_t wanted;            // the panel asked for: 1 menu, 2 editor
    void* savedPanel;
    OocWord savedArgument;
    std::uint8_t menuUp;
    std::uint8_t ending;
};

extern const OocClass wrmApplication_Class;
extern const PANEL_DEFINITION wrm_menu_panel;
extern const PANEL_DEFINITION wrm_date_panel;
extern const PANEL_DEFINITION wrm_note_standard, wrm_note_second, wrm_note_third;

// The start-table entry (on demand): the static instance, made anew when
// it ended.
void wrmApplication_create(std::uint16_t object);
wrmApplication* wrmApplication_get();

// The life timer's text of `seconds` (rounded to the minute): six digits
// of hours and two of minutes.
void wrm_timer_text(std::uint32_t seconds, ucs2_char out[10]);
// Whether a 6-digit "MMYYYY" is a purchase date for a phone made in
// month/year: month 1 to 12, year from the manufacture year to 30 years
// after it, not before the manufacture month in its year.
bool wrm_date_valid(const std::uint8_t* text, unsigned length, std::uint8_t madeMonth, std::uint16_t madeYear,
                    std::uint8_t* month, std::uint16_t* year);
