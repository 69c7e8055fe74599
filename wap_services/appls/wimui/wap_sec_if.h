// WAPSecIf: the WAP security interface of the UI task (object 0x6A, made
// at start). It takes Crypto.signText's requests from the script engine,
// exchanges the sign-text flow's messages with the WIM server and owns the
// flow's dialogs, wait panel and notes (wimui_cryptomgr.h).
#pragma once

#include <cstdint>

#include "panel_app.h"

struct WAPSecIf {
    PanelApp app;
    std::uint8_t endedByUser;  // the user ended the wait panel
};

extern const OocClass WAPSecIf_Class;

// Start-table entry: the static instance, registered under 0x6A.
void WAPSecIf_create(std::uint16_t object);
// The instance (null before its creation).
WAPSecIf* WAPSecIf_Get();
