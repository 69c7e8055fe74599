// The MIDlet developer's road: one booted phone, driven by the host's keys,
// with suites from ota_server.py on 127.0.0.1. Each check starts from what
// the one before left (back to the idle screen where it can) and opens its
// own content from the host.
#pragma once

#include <functional>
#include <sstream>
#include <string>

#include "ota_site.h"

namespace midlet_dev {

constexpr int kWaitMs = 60000;

// The OTA site: its folder (each check writes its files there before it
// opens them; overrides.json gives per-path answers) and its base URL
// "http://127.0.0.1:PORT/" (empty when it did not start).
const OtaSite& TheSite();
// Writes `text` to the site's file `name`.
void Put(const std::string& name, const std::string& text);
// The server's log as it is now, a line each.
std::string ServerLog();
// Where the test's golden pictures are.
std::string GoldenDir();
// Whether the display comes to show the test's golden picture `name`.
bool Shows(std::ostringstream& problems, const char* name);

// Runs `call` on the UI task; false when it did not run within the wait.
bool OnUiTask(std::function<void()> call);

// The checks, in the order they run.
void CheckCompileRecipe(std::ostringstream& problems);  // midlet_recipe.cpp
void CheckOverTheAir(std::ostringstream& problems);     // midlet_ota.cpp
void CheckSelectKey(std::ostringstream& problems);      // midlet_select.cpp
void CheckScreens(std::ostringstream& problems);        // midlet_screens.cpp
void CheckBrokenSuites(std::ostringstream& problems);   // midlet_broken.cpp
void CheckStopDownload(std::ostringstream& problems);   // midlet_stop.cpp

}  // namespace midlet_dev
