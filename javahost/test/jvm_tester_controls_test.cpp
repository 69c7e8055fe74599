// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, the way a tester starts it: from a fresh
// run folder whose shipped simulation.ini has its log line turned on (as
// the README says) and with -language naming the pack's second language.
// The log names the device's states, the idle screen and the main menu
// show the language (the display against golden pictures), and a server on 127.0.0.1
// (ota_server.py, every header in its log) sees the browser's
// Accept-Language as language tags.

#include <jni.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host_probe.h"
#include "jvm_driver.h"
#include "ota_site.h"

namespace {

constexpr int kWaitMs = 60000;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

OtaSite g_site;
std::string g_scratch;

// A fresh run folder beside the scratch's others: the build's run folder's
// entries linked, its simulation.ini copied with the log line turned on; no
// settings file of the user's own, and the language as an option.
bool Prepare(const std::string& scratch) {
    namespace fs = std::filesystem;
    g_scratch = scratch;
    const std::string built = Env("R740_HOME");
    const std::string run = scratch + "/run";
    std::error_code ec;
    fs::remove(scratch + "/config/r740/simulation.ini", ec);
    fs::create_directories(run, ec);
    if (built.empty() || ec) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(built, ec)) {
        if (entry.path().filename() == "simulation.ini") continue;
        fs::create_symlink(entry.path(), run + "/" + entry.path().filename().string(), ec);
        if (ec) return false;
    }
    std::string ini = ReadFile(built + "/simulation.ini");
    const std::size_t line = ini.find("\n;Log=ON\n");
    if (line == std::string::npos) {
        std::fprintf(stderr, "the run folder's simulation.ini has no ';Log=ON' line\n");
        return false;
    }
    ini.erase(line + 1, 1);
    std::ofstream(run + "/simulation.ini") << ini;
    ::setenv("R740_HOME", run.c_str(), 1);
    ::setenv("R740_OPTIONS", "-language American_Spanish", 1);
    return true;
}

// The log in the current folder (the scratch), written because the run
// folder's Log line is on: the banner and the states so far.
void CheckLog(std::ostringstream& problems) {
    const std::string path = g_scratch + "/LogsAndTraces/emulator.log";
    if (!std::filesystem::exists(path)) {
        problems << "no log at " << path << "\n";
        return;
    }
    const std::string log = ReadFile(path);
    for (const char* line : {"Velto R740 started at", "Device state: 1 (initialised)", "Device state: 2 (running)"})
        if (!Contains(log, line)) problems << "the log does not say \"" << line << "\"\n";
}

// The idle screen, registered on the network, in Spanish: the soft key
// reads "Menú".
void CheckLanguage(std::ostringstream& problems) {
    host_probe::Listen(problems);
    host_probe::DisplayShows(problems, Env("R740_TESTER_GOLDEN_DIR"), "idle_spanish.png");
}

// The main menu from the idle screen's left soft key, its entries in
// Spanish; the End key goes back to the idle screen.
void CheckMenu(std::ostringstream& problems) {
    const std::string dir = Env("R740_TESTER_GOLDEN_DIR");
    host_probe::Press(host_probe::kKeyLeftSoft);
    if (!host_probe::DisplayShows(problems, dir, "menu_spanish.png")) return;
    host_probe::Press(host_probe::kKeyEnd);
    host_probe::DisplayShows(problems, dir, "idle_spanish.png");
}

// A page from the server: its request carries the languages as tags,
// English then Finnish, at full quality.
void CheckAcceptLanguage(std::ostringstream& problems) {
    if (g_site.base.empty()) {
        problems << "the server did not start\n";
        return;
    }
    std::ofstream(g_site.folder + "/overrides.json") << R"({"/page.html": {"type": "text/html"}})";
    std::ofstream(g_site.folder + "/page.html")
        << "<html><head><title>Languages</title></head><body><p>Tags</p></body></html>";
    host_probe::Open(problems, g_site.base + "page.html", kWaitMs);
    bool asked = false, tags = false;
    std::string seen;
    for (const std::string& line : OtaSiteLog()) {
        if (line == "GET /page.html") asked = true;
        if (asked && line.rfind("HEADER Accept-Language:", 0) == 0) {
            seen = line;
            tags = line == "HEADER Accept-Language: en, fi";
            break;
        }
    }
    if (!asked) problems << "the server had no request for the page\n";
    if (!tags) problems << "the page's Accept-Language: " << (seen.empty() ? "(none)" : seen) << "\n";
    host_probe::Press(host_probe::kKeyEnd);
}

void CheckAll(std::ostringstream& problems) {
    JvmToldCheck(problems, CheckLog, "log");
    JvmToldCheck(problems, CheckLanguage, "language");
    JvmToldCheck(problems, CheckMenu, "menu");
    JvmToldCheck(problems, CheckAcceptLanguage, "accept-language");
}

}  // namespace

int main(int argc, char** argv) {
    g_site = OtaSiteStart(Env("R740_OTA_SERVER"));
    OtaSiteUse(&g_site);
    JvmBootTestPrepare(Prepare);
    JvmBootTestRun(argc, argv, "r740-testercontrols", "", {CheckAll});
}
