// WTA_Manager_Application: the UI task's end of the WTA services (object
// 0x6C). It attaches to the WTA manager server (resource 0x88) when it
// starts and detaches when it is deactivated, the stop completing only when
// the server confirms the detach; every WTA message and its panel and
// dialog events go to its WTA_Ui_Wizard, which does the work, and the
// wizard's answers go back through WTA_Manager_Application_reply.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "wta_ui_wizard.h"

constexpr std::uint16_t WTA_MANAGER_APP_OBJECT = 0x6C;

struct WTA_Manager_Application {
    PanelApp base;
    void* wizard;          // WTA_Ui_Wizard, made by the construction
    OocWord start;         // the construction's second argument
    std::uint8_t detaching;  // a detach waits for the server's answer
};

extern const OocClass WTA_Manager_Application_Class;

// The start-table entry: the static instance, made once.
void WTA_Manager_Application_create(std::uint16_t object);
WTA_Manager_Application* WTA_Manager_Application_get();

// The wizard's reply helper: sends the answer {transaction, 11, answer} to
// the WTA manager server through `target` (a reference the caller owns)
// with the explicit-resource send, then releases `target`.
void WTA_Manager_Application_reply(void* target, const WtaUiAnswer* answer, std::uint8_t transaction);
