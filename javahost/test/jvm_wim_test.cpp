// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, and meets the wireless identity module's
// user side the way a developer does: a WML deck and a WMLScript unit from
// a Python http.server on 127.0.0.1, opened by the host (browserLoad), the
// link followed by the phone's key (deviceSetKeyState).
//   - Crypto.signText from the unit: this phone's card reader refuses the
//     card and the phone's store holds no certificate of the user's, so the
//     script gets "error:noCert" with nothing shown; the next card shows
//     the variable it was put into.

#include <jni.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "page_site.h"
#include "ui_task_runner.h"
#include "wap_sec_if.h"

namespace {

constexpr int kWaitMs = 60000;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- The site on 127.0.0.1 ----

// The deck: its link runs sign.wmlsc#sign(), which goes to #done.
const char kSignDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"start\" title=\"Pay\">\n"
    "<onevent type=\"onenterforward\"><refresh><setvar name=\"sig\" value=\"none\"/></refresh></onevent>\n"
    "<p><anchor>Sign the order<go href=\"sign.wmlsc#sign()\"/></anchor></p>\n"
    "</card>\n"
    "<card id=\"done\" title=\"Signed\">\n"
    "<p>sig=[$(sig)]</p>\n"
    "</card>\n"
    "</wml>\n";

// signText's answer in sig: the signature as it comes, or "invalid".
const char kSignUnit[] =
    "extern function sign() {\n"
    "    var s = Crypto.signText(\"Pay 10 EUR\", 0, 0, \"\");\n"
    "    if (isvalid s) {\n"
    "        WMLBrowser.setVar(\"sig\", s);\n"
    "    } else {\n"
    "        WMLBrowser.setVar(\"sig\", \"invalid\");\n"
    "    }\n"
    "    WMLBrowser.go(\"#done\");\n"
    "}\n";

std::string g_base;  // "http://127.0.0.1:PORT/", empty when the site did not start

// The deck and the unit, the unit compiled by Kannel's wmlsc, served by
// the page server.
std::string SiteStart(std::ostringstream& problems) {
    std::string problem;
    const std::string base = PageSiteOfFiles("r740-wim-pages", {{"sign.wml", kSignDeck}, {"sign.wmls", kSignUnit}},
                                             Env("R740_PAGE_SERVER"), Env("R740_KANNEL_WMLSC"), &problem);
    if (base.empty()) problems << problem << "\n";
    return base;
}

// ---- The host side, through JNI ----

using host_probe::HeardSince;
using host_probe::Listen;
using host_probe::Mark;
using host_probe::Press;

bool Heard(std::ostringstream& problems, int mark, const std::string& what) {
    return host_probe::Heard(problems, mark, what, kWaitMs);
}

bool DisplayShows(std::ostringstream& problems, const char* name) {
    return host_probe::DisplayShows(problems, Env("R740_WIM_GOLDEN_DIR"), name);
}

bool Open(std::ostringstream& problems, const std::string& name) {
    return host_probe::Open(problems, g_base + name, kWaitMs);
}

bool OnUiTask(std::function<void()> call) { return jvm_ui_runner::OnUiTask(std::move(call), kWaitMs); }

// ---- The checks ----

// The WAP security interface in the booted phone's UI task, and the site.
void CheckPhone(std::ostringstream& problems) {
    auto registered = std::make_shared<bool>(false);
    if (!OnUiTask([registered] { *registered = CM_ComMgr_Record(WAPSecIf_Get()) != nullptr; }))
        problems << "the UI task did not look at its objects\n";
    if (!*registered) problems << "the WAP security interface (0x6A) is not registered\n";
    g_base = SiteStart(problems);
    Listen(problems);
}

// Crypto.signText without a certificate of the user's: "error:noCert".
void CheckSignNoCert(std::ostringstream& problems) {
    if (g_base.empty() || !Open(problems, "sign.wml")) return;
    const int mark = Mark();
    Press(host_probe::kKeySend);
    if (!Heard(problems, mark, "sig=error:noCert"))
        problems << "the script: sig did not become error:noCert (" << HeardSince(mark) << ")\n";
    if (!Heard(problems, mark, "pushed " + g_base + "sign.wml#done"))
        problems << "the script did not go to #done (" << HeardSince(mark) << ")\n";
    DisplayShows(problems, "wim_sign_nocert.png");
}

}  // namespace

int main(int argc, char** argv) {
    jvm_ui_runner::Use("WimTestRunner", 0x1E75);
    JvmBootTestRun(argc, argv, "r740-wimtest", "", {JvmTold<CheckPhone>, JvmTold<CheckSignNoCert>});
}
