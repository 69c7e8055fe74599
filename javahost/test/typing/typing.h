// The typing test: one booted phone, driven by the host's keys (and, for
// typed characters, by the command port), with pages and decks from a
// server on 127.0.0.1. Each check starts from what the one before left and
// opens its own content from the host.
#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace typing {

constexpr int kWaitMs = 60000;

// The site: its folder (each check writes its pages there before it opens
// them), its base URL "http://127.0.0.1:PORT/" (empty when it did not
// start) and the server's log of request lines.
struct Site {
    std::string base, folder, log;
};
const Site& TheSite();
// Writes `text` to the site's file `name`.
void Put(const std::string& name, const std::string& text);
// The server's log as it is now.
std::string ServerLog();
// Where the test's golden pictures are.
std::string GoldenDir();
// Whether the display comes to show the test's golden picture `name`.
bool Shows(std::ostringstream& problems, const char* name);

// Runs `call` on the UI task; false when it did not run within the wait.
bool OnUiTask(std::function<void()> call);

// Writes `source` as the site's file `name`.wmls and compiles it with
// Kannel's wmlsc into `name`.wmlsc beside it; false (with the reason in
// `problems`) when wmlsc refused it.
bool CompileScript(std::ostringstream& problems, const std::string& name, const std::string& source);

// The settings file's text that opens the command port (typing_pc.cpp):
// the standard UI on any free port, the UI process's port a socket of the
// test's own. Called once, before the phone starts.
std::string CommandPortIni();

// The checks, in the order they run.
void CheckWmlFields(std::ostringstream& problems);        // typing_wml.cpp
void CheckXhtmlFields(std::ostringstream& problems);      // typing_xhtml.cpp
void CheckPcCharacters(std::ostringstream& problems);     // typing_pc.cpp
void CheckOptionsAndScripts(std::ostringstream& problems);  // typing_options.cpp
// The script notes (Dialogs.alert, Lang.abort, the script errors), run at
// the end of CheckOptionsAndScripts.
void CheckScriptNotes(std::ostringstream& problems);  // typing_scripts.cpp
void CheckOpenWhileShowing(std::ostringstream& problems);   // typing_cancel.cpp
void CheckScriptLoad(std::ostringstream& problems);         // typing_script_load.cpp
void CheckBigStyle(std::ostringstream& problems);           // typing_big_style.cpp
void CheckFailedLoadHistory(std::ostringstream& problems);  // typing_history.cpp

}  // namespace typing
