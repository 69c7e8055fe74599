// The MIDlet developer's road: one booted phone, driven by the host's keys,
// with suites from ota_server.py on 127.0.0.1. Each check starts from what
// the one before left (back to the idle screen where it can) and opens its
// own content from the host.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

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

// `name`.jar in the site's folder `folder`: `source` (the class `name`)
// compiled by the JDK against the class library and packed with `manifest`;
// empty (with the reason in `problems`) when a step failed.
std::string PackMidlet(std::ostringstream& problems, const std::string& folder, const std::string& name,
                       const std::string& source, const std::string& manifest);
// Whether the MIDlet printed a line that begins with `line` within the wait.
bool Printed(std::ostringstream& problems, const std::string& line);

// The checks, in the order they run.
void CheckCompileRecipe(std::ostringstream& problems);  // midlet_recipe.cpp
void CheckOverTheAir(std::ostringstream& problems);     // midlet_ota.cpp
void CheckSelectKey(std::ostringstream& problems);      // midlet_select.cpp
void CheckScreens(std::ostringstream& problems);        // midlet_screens.cpp
void CheckBrokenSuites(std::ostringstream& problems);   // midlet_broken.cpp

// The download delegate's state (0 when there is none, -1 when the UI task
// did not answer) and whether its progress panel is open; its traces, a
// line each; the install-notify bodies the server heard, in order.
int DownloadState(bool* panel = nullptr);
std::string DownloadTraces();
std::vector<std::string> NotifyReports();
void CheckSpinningMidlet(std::ostringstream& problems); // midlet_spin.cpp
void CheckStopDownload(std::ostringstream& problems);   // midlet_stop.cpp
void CheckEditorReleases(std::ostringstream& problems); // midlet_release.cpp

}  // namespace midlet_dev
