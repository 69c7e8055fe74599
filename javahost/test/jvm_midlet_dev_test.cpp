// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, and takes a MIDlet down the road its
// developer takes: compiled with the JDK against the run folder's API jar,
// offered from a page's descriptor link on a server on 127.0.0.1
// (ota_server.py: its type map, per-path answers, every request line,
// header and POST body in its log), installed, listed, started and worked
// with the phone's keys from the host; broken suites refused with their
// reasons. The display against golden pictures.

#include <jni.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host_probe.h"
#include "jvm_driver.h"
#include "midlet_dev/midlet_dev.h"
#include "ota_site.h"
#include "ui_task_runner.h"

namespace midlet_dev {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

OtaSite g_site;

// The site, the host's listeners, and the phone registered on the network
// (the idle screen with the network's name and full signal), so that every
// check starts from the same screen.
void CheckStart(std::ostringstream& problems) {
    if (g_site.base.empty()) problems << "the OTA server did not start\n";
    host_probe::Listen(problems);
    const std::string registered = Env("R740_MIDLET_DEV_REGISTERED");
    const std::size_t slash = registered.rfind('/');
    if (slash == std::string::npos) {
        problems << "no picture of the registered idle screen\n";
        return;
    }
    host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
}

// The checks by name; R740_MIDLET_DEV_ONLY (names joined by commas) runs
// only those named (after the start).
const JvmNamedCheck kChecks[] = {{"recipe", CheckCompileRecipe}, {"ota", CheckOverTheAir},   {"select", CheckSelectKey},
                         {"screens", CheckScreens},      {"broken", CheckBrokenSuites},
                         {"spin", CheckSpinningMidlet}, {"stop", CheckStopDownload},
                         {"release", CheckEditorReleases}};

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    JvmToldChecks(problems, kChecks, "R740_MIDLET_DEV_ONLY");
}

}  // namespace

const OtaSite& TheSite() { return g_site; }

void Put(const std::string& name, const std::string& text) { std::ofstream(g_site.folder + "/" + name) << text; }

std::string ServerLog() {
    std::string all;
    for (const std::string& line : OtaSiteLog()) all += line + "\n";
    return all;
}

std::string GoldenDir() { return Env("R740_MIDLET_DEV_GOLDEN_DIR"); }

bool Shows(std::ostringstream& problems, const char* name) {
    return host_probe::DisplayShows(problems, GoldenDir(), name);
}

bool OnUiTask(std::function<void()> call) { return jvm_ui_runner::OnUiTask(std::move(call), kWaitMs); }

}  // namespace midlet_dev

int main(int argc, char** argv) {
    using namespace midlet_dev;
    jvm_ui_runner::Use("MidletDevTestRunner", 0x1E75);
    g_site = OtaSiteStart(Env("R740_OTA_SERVER"));
    OtaSiteUse(&g_site);
    JvmBootTestRun(argc, argv, "r740-midletdevtest", "", {CheckAll});
}
