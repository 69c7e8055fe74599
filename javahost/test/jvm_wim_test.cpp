// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, and meets the wireless identity module's
// user side the way a developer does: a WML deck and a WMLScript unit from
// a Python http.server on 127.0.0.1, opened by the host (browserLoad), the
// link followed by the phone's key (deviceSetKeyState).
//   - Crypto.signText from the unit: this phone's card reader refuses the
//     card and the phone's store holds no certificate of the user's, so the
//     script gets "error:noCert" with nothing shown; the next card shows
//     the variable it was put into;
//   - a hashed CA certificate (a CA made by openssl in the run, in the
//     hashed structure) downloaded from the site reaches the WIM manager
//     through the content dispatcher: the note that it is not valid yet by
//     the phone's clock, the save question, the download menu's Save, then
//     the verification code query: 29 digits give 1304, one wrong check
//     digit in group 3 gives 1297, the 30 digits of its fingerprint store
//     it (note 1266). Each note is held while it is compared, then its time
//     is run out from inside the phone.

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
#include "jvm_notes.h"
#include "jvm_wim_support.h"
#include "page_site.h"
#include "ui_task_runner.h"
#include "wap_sec_if.h"
#include "wim_manager.h"
#include "wim_manager_code.h"
#include "cryptolib.h"

namespace wim_test {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string g_base;
std::string g_hashed;

}  // namespace wim_test

namespace {

using namespace wim_test;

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

// A CA certificate made by openssl now, as DER; empty on failure.
std::string MakeCa() {
    std::string folder = "/tmp/r740-wim-ca-XXXXXX";
    if (!::mkdtemp(folder.data())) return {};
    const std::string command = "openssl req -x509 -newkey rsa:1024 -sha1 -nodes -keyout " + folder +
                                "/key.pem -subj '/CN=Download CA' -days 30 -outform DER -out " + folder +
                                "/ca.der -addext basicConstraints=critical,CA:TRUE > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(folder + "/ca.der", std::ios::binary);
    std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    return der;
}

// The hashed certificate structure: version 1, UTF-8, the label, format 2
// (a DER certificate with its 16-bit length), an extra text, terminator 0.
std::string Hashed(const std::string& label, const std::string& der) {
    std::string out{'\x01', '\x00', '\x6A', static_cast<char>(label.size())};
    out += label;
    out += '\x02';
    out += static_cast<char>(der.size() >> 8);
    out += static_cast<char>(der.size() & 0xFF);
    out += der;
    const std::string extra = "Check the code";
    out += static_cast<char>(extra.size());
    out += extra;
    out += '\0';
    return out;
}

// The deck and the unit, the unit compiled by Kannel's wmlsc, served by
// the page server.
std::string SiteStart(std::ostringstream& problems) {
    std::string problem;
    const std::string der = MakeCa();
    if (der.empty()) problems << "openssl made no CA certificate\n";
    g_hashed = Hashed("Download CA", der);
    const std::string base = PageSiteOfFiles("r740-wim-pages",
                                             {{"sign.wml", kSignDeck}, {"sign.wmls", kSignUnit}, {"ca.hsh", g_hashed}},
                                             Env("R740_PAGE_SERVER"), Env("R740_KANNEL_WMLSC"), &problem);
    if (base.empty()) problems << problem << "\n";
    return base;
}

}  // namespace

namespace wim_test {

// ---- The host side, through JNI ----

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

std::uint32_t ManagerState() {
    auto state = std::make_shared<std::uint32_t>(0xFFFF);
    OnUiTask([state] { *state = WimManager_StateForTest(); });
    return *state;
}
std::size_t ManagerNotes() {
    auto n = std::make_shared<std::size_t>(0);
    OnUiTask([n] { *n = WimManager_NotesForTest().size(); });
    return *n;
}
std::uint16_t LastNote() {
    auto id = std::make_shared<std::uint16_t>(0);
    OnUiTask([id] {
        const auto& notes = WimManager_NotesForTest();
        *id = notes.empty() ? 0 : notes.back();
    });
    return *id;
}

bool NoteShown(std::ostringstream& problems, std::uint16_t note, const char* golden) {
    if (LastNote() != note) {
        problems << "note " << LastNote() << " where " << note << " was due\n";
        return false;
    }
    if (!jvm_notes::Hold(kWaitMs)) {
        problems << "note " << note << " could not be held\n";
        return false;
    }
    DisplayShows(problems, golden);
    if (!jvm_notes::RunOut(kWaitMs)) problems << "note " << note << " could not be ended\n";
    return true;
}

}  // namespace wim_test

namespace {

using host_probe::HeardSince;
using host_probe::Listen;
using host_probe::Mark;
using host_probe::Press;

// ---- The checks ----

// The WAP security interface in the booted phone's UI task, and the site.
void CheckPhone(std::ostringstream& problems) {
    // Registered on the network: the idle screen with its full signal, as
    // every later frame shows it.
    const std::filesystem::path idle = Env("R740_WIM_REGISTERED");
    host_probe::DisplayShows(problems, idle.parent_path().string(), idle.filename().string().c_str());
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

// A code typed into the verification code query and accepted: the note
// that answers it, then the key that ends the note.
bool CodeAnswered(std::ostringstream& problems, const std::string& code, std::uint16_t note, const char* golden) {
    if (!WaitFor([] { return ManagerState() == WIMMGR_VERIFY_CODE; })) {
        problems << "no code query (state " << ManagerState() << ")\n";
        return false;
    }
    DisplayShows(problems, "wim_code_query.png");
    const std::size_t before = ManagerNotes();
    for (char c : code) Press(c == '0' ? 10 : c - '0');
    Press(host_probe::kKeyLeftSoft);
    if (!WaitFor([before] { return ManagerNotes() > before; })) {
        problems << "the code of " << code.size() << " digits gave no note\n";
        return false;
    }
    return NoteShown(problems, note, golden);
}

// A hashed CA certificate from the site reaches the WIM manager through
// the content dispatcher; stored by the 30-digit code of its fingerprint
// after a short code and one with a wrong check digit were refused.
void CheckDownload(std::ostringstream& problems) {
    if (g_base.empty()) return;
    host_probe::Load(problems, g_base + "ca.hsh");
    if (!WaitFor([] { const std::uint32_t s = ManagerState(); return s != WIMMGR_IDLE && s != 0xFFFF; })) {
        problems << "the download did not reach the WIM manager\n";
        return;
    }
    // A note on the certificate's validity first, when the phone's clock
    // says so (shown, then ended by a key); the save question.
    if (!WaitFor([] {
            const std::uint32_t s = ManagerState();
            return s == WIMMGR_DOWNLOAD_EXPIRED || s == WIMMGR_SAVE_QUESTION;
        })) {
        problems << "the certificate was not taken (state " << ManagerState() << ", last note " << LastNote() << ")\n";
        return;
    }
    if (ManagerState() == WIMMGR_DOWNLOAD_EXPIRED) NoteShown(problems, 3016, "wim_download_not_yet_valid.png");
    if (!WaitFor([] { return ManagerState() == WIMMGR_SAVE_QUESTION; })) {
        problems << "no save question (state " << ManagerState() << ", last note " << LastNote() << ")\n";
        return;
    }
    DisplayShows(problems, "wim_download_save.png");
    Press(host_probe::kKeyRightSoft);
    if (!WaitFor([] { return ManagerState() == WIMMGR_DOWNLOAD_MENU; })) {
        problems << "no download menu (state " << ManagerState() << ")\n";
        return;
    }
    DisplayShows(problems, "wim_download_menu.png");
    Press(host_probe::kKeyLeftSoft);
    std::uint8_t print[20];
    std::uint16_t length = 0;
    cryptolib_hash(CRYPTOLIB_SHA1, reinterpret_cast<const std::uint8_t*>(g_hashed.data()),
                   static_cast<std::uint32_t>(g_hashed.size()), print, &length);
    char code[WIMUI_CODE_LENGTH + 1];
    wimui_verification_code_make(print, code);
    const std::string good = code;
    std::string wrong = good;
    wrong[17] = static_cast<char>('0' + (wrong[17] - '0' + 1) % 10);
    if (!CodeAnswered(problems, good.substr(0, 29), 1304, "wim_code_short.png")) return;
    if (!CodeAnswered(problems, wrong, 1297, "wim_code_wrong.png")) return;
    CodeAnswered(problems, good, 1266, "wim_code_stored.png");
}

}  // namespace

int main(int argc, char** argv) {
    jvm_ui_runner::Use("WimTestRunner", 0x1E75);
    wim_test::SecuritySettingsPrepare();
    JvmBootTestRun(argc, argv, "r740-wimtest", "",
                   {JvmTold<CheckPhone>, JvmTold<CheckSignNoCert>, JvmTold<wim_test::CheckSignCard>,
                    JvmTold<CheckDownload>, JvmTold<wim_test::CheckSecuritySettings>});
}
