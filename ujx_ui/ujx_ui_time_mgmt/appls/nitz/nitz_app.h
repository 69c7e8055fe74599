// nitzApplication (object 0x9F): the user's choice of how the phone takes
// the date and time the network gives: automatically, after a question, or
// not at all. The choice is the time server's setting 8; the application
// shows it on the settings menu's item 1628 (its choices 1629 automatic,
// 1630 ask first, 1631 off), writes a new choice, and while the choice is
// "ask first" asks the user (a confirmation query) about each network time
// the time server reports, and sets the clock to it on a yes.
//
// It has no screen of its own: the menu server, the query and notes. One
// static instance, made by the UI task's start table at start-up and never
// ended. Everything runs in the UI task.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t NITZ_OBJECT = 0x9F;

// The settings menu's item and its choices.
constexpr std::uint16_t NITZ_ITEM = 1628;
constexpr std::uint16_t NITZ_ITEM_AUTOMATIC = 1629;
constexpr std::uint16_t NITZ_ITEM_ASK = 1630;
constexpr std::uint16_t NITZ_ITEM_OFF = 1631;
// The item's slot that shows the current choice's text.
constexpr std::uint8_t NITZ_CHOICE_SLOT = 9;

// The time server's setting 8 values.
constexpr std::uint16_t NITZ_SETTING = 8;
constexpr std::uint16_t NITZ_VALUE_AUTOMATIC = 1, NITZ_VALUE_ASK = 2, NITZ_VALUE_OFF = 3;

// Texts.
enum : std::uint16_t {
    NITZ_TXT_AUTOMATIC = 2292,      // the item's text for each choice
    NITZ_TXT_ASK = 2291,
    NITZ_TXT_OFF = 2293,
    NITZ_TXT_SET_AUTOMATIC = 2288,  // the note after a change
    NITZ_TXT_SET_ASK = 2287,
    NITZ_TXT_SET_OFF = 2290,        // also the error note's
    NITZ_TXT_TIME_SET = 2294,
    NITZ_TXT_QUESTION = 2295,
    NITZ_TXT_QUESTION_2 = 2088,
    // The answer-1 key (yes) reads "OK" and the other "Exit": with the
    // labels the other way round, "OK" would decline the network's time.
    NITZ_TXT_YES = 2765,            // the query's answer 1
    NITZ_TXT_NO = 2746,
    NITZ_TXT_TITLE = 2289,          // the menu item's own label
};

// Events it sends itself.
constexpr std::uint16_t NITZ_EV_ITEM_TEXT = 0x8462;     // send the item text
constexpr std::uint16_t NITZ_EV_ITEM_STATE = 0x8463;    // (item, message): menu message 2
constexpr std::uint16_t NITZ_EV_NETWORK_TIME = 0x8465;  // (message): the time server's 0x03
constexpr std::uint16_t NITZ_EV_SETTING = 0x8466;       // (message): the time server's 0x09

// Wait states.
enum : std::uint8_t {
    NITZ_WAIT_CONSTRUCTED = 0,
    NITZ_WAIT_ASKING = 1,     // the question is open
    NITZ_WAIT_SETTINGS = 3,   // the settings read 0x1F sent
    NITZ_WAIT_IDLE = 4,       // the menu item set up
    NITZ_WAIT_WRITE = 5,      // the setting write 0x1D sent
    NITZ_WAIT_SET_TIME = 6,   // the date and time set 0x01 sent
};
constexpr std::uint8_t NITZ_ACTIVE = 4;  // the activation mode once the item is set up

// The note block of the note request: {kind, text attribute, text}, padded.
struct NitzNote {
    AttrWord words[5];
};

// ---- The instance ----
struct nitzApplication {
    PanelApp base;
    SM_StateStackN<3> stack;
    std::uint16_t scratch;
    void* pending_descriptor;         // of the panel functions; never used
    OocWord pending_argument;
    void* query;                      // the open confirmation query
    std::uint8_t* menu_text;          // the last built item text message
    std::uint8_t* message;            // the message being handled or built
    ConfqDelegQuestion* confirm;      // the question's block while it is open
    std::uint8_t* pending_time;       // the 12-byte date-and-time sub-block
    NitzNote* note;                   // made at start
    const ucs2_char* choice_text;     // the current choice's text
    std::uint16_t choice;             // NITZ_ITEM_AUTOMATIC, _ASK or _OFF
    std::uint8_t answer;              // the last answer of the question
    std::uint8_t kind;                // byte 4 of the last menu selection
    std::uint8_t wait;                // NITZ_WAIT_*
    std::uint8_t panel_state;
    std::uint8_t requested_panel;
    std::uint8_t activation;          // NITZ_ACTIVE once set up
    std::uint16_t chosen;             // the item of the last menu selection
};

extern const OocClass nitzApplication_Class;

// Start-table creation (object 0x9F): the one static instance, anew.
void nitzApplication_create(std::uint16_t object);

// ---- Test view ----
// The instance once created, else null.
nitzApplication* nitz_instance();
