// msave_appApplication (object 0xA8 of the UI task's start table, made on
// demand): the Contacts menu's functions that store in the phonebook. By
// the menu code it is started with it runs the save dialog for a new entry
// (53) or for the number typed on the idle screen (2221), or the number
// type dialog (54, 802, and 2222 with the idle screen's number); it then
// tells the menu server that the function has ended, except when the user
// backed out of the save dialog. One flow at a time; it never ends.
//
// When the dialog it needs cannot be made (another owner runs one) it
// shows the busy note and stays idle.
#pragma once

#include <cstdint>

#include "contacts_frame.h"
#include "msave_dlg.h"
#include "nbrtype.h"
#include "ui_types.h"

constexpr std::uint16_t MSAVE_APP_OBJECT = 0xA8;

// Menu codes.
constexpr std::uint16_t MSAVE_APP_MENU_NEW = 53, MSAVE_APP_MENU_TYPED = 2221, MSAVE_APP_MENU_TYPE = 54,
                        MSAVE_APP_MENU_TYPE_6 = 802, MSAVE_APP_MENU_TYPE_TYPED = 2222;
// The busy note's text.
constexpr std::uint16_t MSAVE_APP_TXT_BUSY = 2231;

// States (app_state, also the frame's state).
enum : std::uint8_t { MSAVE_APP_CONSTRUCTED = 0, MSAVE_APP_SAVING = 1, MSAVE_APP_TYPING = 2, MSAVE_APP_IDLE = 3 };

struct msave_appApplication {
    GenApp g;
    SM_StateStackN<2> stack;
    std::uint32_t panel_next, panel_next_parent;
    void* save_dialog;
    void* type_dialog;
    MsaveStart* save_request;
    NbrtypeStart* type_request;
    MsaveResult* save_result;
    NbrtypeResult* type_result;
    std::uint16_t menu_code;
    std::uint8_t app_state;
    AttrWord note_attrs[3];  // the busy note's text record
};
extern const OocClass msave_appApplication_Class;

void msave_appApplication_create(std::uint16_t object);
msave_appApplication* msave_appApplication_instance();
// A test's phone that has gone: the instance forgotten.
void msave_appApplication_forget();
