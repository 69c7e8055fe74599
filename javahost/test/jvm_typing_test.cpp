// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, and types into pages, decks and their
// scripts as a content developer does: the pages from a Python http.server
// on 127.0.0.1, opened by the host (browserLoad), worked with the phone's
// keys from the host (deviceSetKeyState) and characters typed on the PC
// (the command port); the display against golden pictures.

#include <jni.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "host_probe.h"
#include "jvm_driver.h"
#include "page_site.h"
#include "typing/typing.h"
#include "ui_task_runner.h"

namespace typing {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

Site g_site;

// The site in a fresh folder, served by the page server.
void SiteStart(std::ostringstream& problems) {
    const std::string script = Env("R740_PAGE_SERVER");
    std::string folder = "/tmp/r740-typing-pages-XXXXXX";
    if (script.empty() || !::mkdtemp(folder.data())) {
        problems << "no page server\n";
        return;
    }
    pid_t pid = -1;
    const std::string log = folder + ".log";
    const std::string port = PythonServerStart({script, folder, log}, &pid);
    if (port.empty()) {
        problems << "the page server did not start\n";
        return;
    }
    g_site = {"http://127.0.0.1:" + port + "/", folder, log};
}

// The site, the host's listeners, and the phone registered on the network
// (the idle screen with the network's name and full signal), so that every
// check starts from the same screen.
void CheckStart(std::ostringstream& problems) {
    SiteStart(problems);
    host_probe::Listen(problems);
    const std::string registered = Env("R740_TYPING_REGISTERED");
    const std::size_t slash = registered.rfind('/');
    if (slash == std::string::npos) {
        problems << "no picture of the registered idle screen\n";
        return;
    }
    host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
}


// The checks by name; R740_TYPING_ONLY (names joined by commas) runs only
// those named (after the start).
const JvmNamedCheck kChecks[] = {{"wml", CheckWmlFields},           {"xhtml", CheckXhtmlFields},
                         {"pc", CheckPcCharacters},         {"options", CheckOptionsAndScripts},
                         {"cancel", CheckOpenWhileShowing}, {"script_load", CheckScriptLoad},
                         {"big_style", CheckBigStyle},      {"history", CheckFailedLoadHistory}};

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    JvmToldChecks(problems, kChecks, "R740_TYPING_ONLY");
}

}  // namespace

const Site& TheSite() { return g_site; }

void Put(const std::string& name, const std::string& text) { std::ofstream(g_site.folder + "/" + name) << text; }

std::string ServerLog() {
    std::ifstream in(g_site.log);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool CompileScript(std::ostringstream& problems, const std::string& name, const std::string& source) {
    const std::string wmlsc = Env("R740_KANNEL_WMLSC");
    Put(name + ".wmls", source);
    const std::string path = g_site.folder + "/" + name;
    const std::string compile = wmlsc + " " + path + ".wmls > /dev/null 2>&1";
    if (wmlsc.empty() || std::system(compile.c_str()) != 0 || !std::filesystem::is_regular_file(path + ".wmlsc")) {
        problems << "wmlsc refused " << name << ".wmls\n";
        return false;
    }
    return true;
}

std::string GoldenDir() { return Env("R740_TYPING_GOLDEN_DIR"); }

bool Shows(std::ostringstream& problems, const char* name) {
    return host_probe::DisplayShows(problems, GoldenDir(), name);
}

bool OnUiTask(std::function<void()> call) { return jvm_ui_runner::OnUiTask(std::move(call), kWaitMs); }

}  // namespace typing

int main(int argc, char** argv) {
    using namespace typing;
    jvm_ui_runner::Use("TypingTestRunner", 0x1E75);
    JvmBootTestRun(argc, argv, "r740-typingtest", CommandPortIni().c_str(), {CheckAll});
}
