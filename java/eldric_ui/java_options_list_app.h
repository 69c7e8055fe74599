// java_options_list_appApplication (object 0xE4 of the UI task): lets the
// menu item 0x0023 start the MIDlet options list delegate directly, in
// launch mode; it has no panel and waits until the delegate reports back.
#pragma once

#include <cstdint>

#include "java_options_deleg.h"
#include "ooc.h"
#include "panel_app.h"

constexpr std::uint16_t JAVA_OPTIONS_APP_OBJECT = 0xE4;
// The menu item whose activation (type 2) starts the delegate.
constexpr std::uint16_t JAVA_OPTIONS_APP_MENU_ITEM = 0x0023;
constexpr std::uint8_t JAVA_OPTIONS_APP_ACTIVATION = 2;
// The menu server's messages 1 (with flag 1) and 2, passed on to itself.
constexpr std::uint16_t JAVA_OPTIONS_APP_MENU_1 = 0x8462;  // (item id, payload)
constexpr std::uint16_t JAVA_OPTIONS_APP_MENU_2 = 0x8463;  // (item id, payload)

// Run states.
constexpr std::uint8_t JAVA_OPTIONS_APP_RUNNING = 1;
constexpr std::uint8_t JAVA_OPTIONS_APP_IDLE = 2;

struct java_options_list_appApplication {
    PanelApp base;
    std::uint16_t word;
    void* unused[2];
    void* delegate;                // the options list delegate while it runs
    JavaOptionsStart start;        // its start record
    std::uint8_t run_state;        // JAVA_OPTIONS_APP_RUNNING / _IDLE
    std::uint8_t cleared[2];
    std::uint8_t ready;            // 2 once started
};

extern const OocClass java_options_list_appApplication_Class;

// The start table's create function: the static instance, registered as
// `object`.
void java_options_list_appApplication_Create(std::uint16_t object);
// The static instance (null before creation).
java_options_list_appApplication* java_options_list_appApplication_Instance();
