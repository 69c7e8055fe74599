// Stand-in for the idle screen's GSM dial application (object 0xB6 of the
// UI task) until the call applications build it. It subscribes to the idle
// editor's keys (EditorApp 0x6050); at a press of the call key (0xE005) it
// reads the typed text (0x6053) and, when there is one, hands it to the
// dialler ("Dial GSM Common", DIAL_GSM_CALL without a name, type 5), which
// answers 0x6082 with 1 (dialled) or 2 (refused). Deleted by the issue that
// builds the call applications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t DIAL_GSM_APP_OBJECT = 0xB6;
constexpr std::uint16_t DIAL_GSM_APP_CALL_KEY = 0xE005;

// The start-table entry's create function: registers the application in
// the running task and subscribes it to the idle editor (which the start
// table makes first), and again at its start, as the editor's start empties
// its subscribers; a second call while it is registered does nothing.
void dial_gsm_app_create(std::uint16_t object);
// The application object once created, else null.
void* dial_gsm_app_object();

// ---- Test view ----
// The dialler's answers 0x6082 so far, in order.
std::vector<OocWord> dial_gsm_app_results();
void dial_gsm_app_reset();
