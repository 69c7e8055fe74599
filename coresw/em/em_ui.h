// The energy management's UI application: notes for charging and battery
// events, the charging panel with the battery bars and the charger tone. It
// runs in the UI task.
#pragma once

#include <cstdint>

class em_app_uiApplication;

// Creates the application in the UI task and starts it (0xC012).
em_app_uiApplication* em_ui_create();
