// The browser's security settings on the booted phone: the certificate
// settings of the WIM manager, reached with the phone's keys from the idle
// screen through the menu tree of the settings edit (the phone's own menu
// has no entry for the browser's settings yet):
//   idle, the soft key's menu, "Browser settings", the security page, its
//   second row: the authority certificates' settings (0x43C1 with kind 1),
//   their list shows the CA the download stored ("Download CA"), its
//   details the validity, the fingerprint and the serial number (the text
//   against what openssl reads of the same certificate, made anew in each
//   run; the first screen, which shows the names, against a golden);
//   deleting it and confirming leaves the list with its single dimmed
//   item; the end key ends the flow: the security page hears 0x43CB with
//   0, and after the soft key's menu (which the browser's settings leave
//   open) the phone is back at the idle screen.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_settings_edit.h"
#include "jvm_wim_support.h"
#include "menu_server.h"
#include "opt_app.h"
#include "sett_dialogs.h"
#include "sett_list.h"
#include "text.h"
#include "wim_manager.h"

namespace wim_test {

namespace {

using host_probe::Press;

// The titles of the settings lists on the road: the browser's settings
// (the browsing kind's), the security page, the authority certificates.
constexpr std::uint16_t kBrowserSettingsTitle = 2006, kSecurityTitle = 2110, kAuthorityTitle = 3103;

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- What the phone shows, read on the UI task ----

// The open settings list's title and focused row; -1 for none open.
struct SettingsList {
    const ucs2_char* title = nullptr;
    int focus = -1;
};
SettingsList OpenSettingsList() {
    auto list = std::make_shared<SettingsList>();
    OnUiTask([list] {
        if (!SettListDeleg_Open() || SettListDeleg_Shown().empty()) return;
        list->title = SettListDeleg_Shown().back().block.title;
        list->focus = SettListDeleg_FocusForTest();
    });
    return *list;
}

// A settings list with the title of text `title` open, its row `row` (from
// 0) focused.
bool SettingsListShows(std::ostringstream& problems, std::uint16_t title, int row, const char* what) {
    if (WaitFor([title, row] {
            const SettingsList list = OpenSettingsList();
            return list.title == TEXT_ID(title) && list.focus == row;
        }))
        return true;
    problems << what << ": no settings list of text " << title << " with row " << row << " focused (focus "
             << OpenSettingsList().focus << ")\n";
    return false;
}

std::vector<std::u16string> Options() {
    auto items = std::make_shared<std::vector<std::u16string>>();
    OnUiTask([items] { *items = WimManager_OptionsForTest(); });
    return *items;
}
std::vector<std::uint8_t> OptionFlags() {
    auto flags = std::make_shared<std::vector<std::uint8_t>>();
    OnUiTask([flags] { *flags = WimManager_OptionFlagsForTest(); });
    return *flags;
}
std::u16string Question() {
    auto text = std::make_shared<std::u16string>();
    OnUiTask([text] { *text = WimManager_QuestionForTest(); });
    return *text;
}
std::u16string ViewerText() {
    auto text = std::make_shared<std::u16string>();
    OnUiTask([text] { *text = WimManager_ViewerTextForTest(); });
    return *text;
}
std::vector<std::uint32_t> SecurityAnswers() {
    auto answers = std::make_shared<std::vector<std::uint32_t>>();
    OnUiTask([answers] { *answers = BrowserSett_SecurityAnswersForTest(); });
    return *answers;
}
std::u16string TextOf(std::uint16_t id) {
    auto text = std::make_shared<std::u16string>();
    OnUiTask([text, id] {
        const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
        if (t) *text = reinterpret_cast<const char16_t*>(t);
    });
    return *text;
}

// The idle screen of the registered phone, as the first check saw it.
void IdleShown(std::ostringstream& problems) {
    const std::filesystem::path idle = Env("R740_WIM_REGISTERED");
    host_probe::DisplayShows(problems, idle.parent_path().string(), idle.filename().string().c_str());
}

bool MenuShown() {
    auto open = std::make_shared<bool>(true);
    OnUiTask([open] { *open = MenuServer_open(); });
    return *open;
}

std::string Joined(const std::vector<std::u16string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : " | ") + Utf8(i);
    return out;
}

// The manager in `state` with the options list of `items` open.
bool ManagerOptions(std::ostringstream& problems, std::uint32_t state, const std::vector<std::u16string>& items,
                    const char* what) {
    if (WaitFor([state, &items] { return ManagerState() == state && Options() == items; })) return true;
    problems << what << ": state " << ManagerState() << " (not " << state << "), the options list shows ["
             << Joined(Options()) << "] where [" << Joined(items) << "] was due\n";
    return false;
}

// ---- What openssl reads of the stored certificate ----

// The DER certificate inside the hashed structure the site served.
std::string DerOfHashed(const std::string& hashed) {
    if (hashed.size() < 4) return {};
    const std::size_t label = static_cast<unsigned char>(hashed[3]);
    const std::size_t at = 4 + label;
    if (hashed.size() < at + 3 || hashed[at] != 2) return {};
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(hashed[at + 1]) << 8 |
                                                        static_cast<unsigned char>(hashed[at + 2]));
    if (hashed.size() < at + 3 + length) return {};
    return hashed.substr(at + 3, length);
}

// "Jan  1 16:47:46 2027 GMT" as the details show a date: "1 January 2027".
std::string DetailsDate(const std::string& openssl) {
    static const char* kShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* kLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    std::istringstream in(openssl);
    std::string month, time, zone;
    int day = 0, year = 0;
    in >> month >> day >> time >> year >> zone;
    for (int m = 0; m < 12; ++m)
        if (month == kShort[m]) return std::to_string(day) + " " + kLong[m] + " " + std::to_string(year);
    return "(" + openssl + ")";
}

// The details of `der`: issuer, subject, the validity, the fingerprint and
// the serial number, as openssl reads them; empty when it could not.
std::string ExpectedDetails(std::ostringstream& problems, const std::string& der) {
    char path[] = "/tmp/r740-wim-settings-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    ::close(fd);
    {
        std::ofstream out(path, std::ios::binary);
        out << der;
    }
    const std::string command = std::string("openssl x509 -inform DER -in ") + path +
                                " -noout -startdate -enddate -fingerprint -sha1 -serial 2>/dev/null";
    std::string output;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) output += buffer;
        ::pclose(p);
    }
    std::filesystem::remove(path);
    std::string from, until, print, serial;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "notBefore") from = value;
        if (key == "notAfter") until = value;
        if (key.find("Fingerprint") != std::string::npos) print = value;
        if (key == "serial") serial = value;
    }
    if (from.empty() || until.empty() || print.size() != 59 || serial.empty()) {
        problems << "openssl did not read the stored certificate: " << output << "\n";
        return {};
    }
    // The serial number's bytes as the certificate holds them: openssl
    // writes the number, without the 0 byte that keeps a high first bit
    // positive.
    if (serial.size() % 2) serial = "0" + serial;
    if (std::stoi(serial.substr(0, 1), nullptr, 16) >= 8) serial = "00" + serial;
    std::string bytes;
    for (std::size_t i = 0; i < serial.size(); i += 2) bytes += serial.substr(i, 2) + " ";
    // The names as the certificate library writes them.
    return "Issuer:\ncn=Download CA\nSubject:\ncn=Download CA\nValid from:\n" + DetailsDate(from) + "\nValid until:\n" +
           DetailsDate(until) + "\nFingerprint:\n" + print + " \nSerial number:\n" + bytes;
}

}  // namespace

void SecuritySettingsPrepare() { SettingsEditMenuTreeUse(); }

void CheckSecuritySettings(std::ostringstream& problems) {
    if (g_hashed.empty()) return;
    // The download's flow has ended; the end key leaves the browser for
    // the idle screen.
    if (!WaitFor([] { return ManagerState() == WIMMGR_IDLE; })) {
        problems << "the WIM manager is busy (state " << ManagerState() << ")\n";
        return;
    }
    Press(host_probe::kKeyEnd);
    IdleShown(problems);

    // The idle screen's soft key menu, its third entry: the browser's
    // settings (the settings edit's frames).
    Press(host_probe::kKeyRightSoft);
    if (!SettingsEditMenuShows(SETTINGS_EDIT_SOFT_KEY_MENU, 1, kWaitMs)) {
        problems << "the soft key opened no menu\n";
        return;
    }
    for (int i = 1; i < SETTINGS_EDIT_BROWSER_SETTINGS_ENTRY; ++i) Press(host_probe::kKeyDown);
    if (!SettingsEditMenuShows(SETTINGS_EDIT_SOFT_KEY_MENU, SETTINGS_EDIT_BROWSER_SETTINGS_ENTRY, kWaitMs)) {
        problems << "the browser's settings are not focused in the menu\n";
        return;
    }
    DisplayShows(problems, "edit_menu_settings.png");
    Press(host_probe::kKeyLeftSoft);
    // The browser's settings, the connection page focused; two rows down
    // the security page.
    if (!SettingsListShows(problems, kBrowserSettingsTitle, 0, "the browser's settings")) return;
    DisplayShows(problems, "edit_settings.png");
    Press(host_probe::kKeyDown);
    Press(host_probe::kKeyDown);
    if (!SettingsListShows(problems, kBrowserSettingsTitle, 2, "the browser's settings")) return;
    Press(host_probe::kKeySend);
    // The security page: its second row opens the authority certificates'
    // settings.
    if (!SettingsListShows(problems, kSecurityTitle, 0, "the security page")) return;
    DisplayShows(problems, "wim_settings_security.png");
    Press(host_probe::kKeyDown);
    if (!SettingsListShows(problems, kSecurityTitle, 1, "the security page")) return;
    Press(host_probe::kKeySend);
    if (!WaitFor([] { return ManagerState() == WIMMGR_CERT_SETTINGS_1; }) ||
        !SettingsListShows(problems, kAuthorityTitle, 0, "the certificate settings")) {
        problems << "the security page did not open the authority certificates' settings (state " << ManagerState()
                 << ")\n";
        return;
    }
    // Started by 0x43C1: the certificate settings' mode.
    auto mode = std::make_shared<std::uint32_t>(0xFFFF);
    OnUiTask([mode] { *mode = WimManager_ModeForTest(); });
    if (*mode != 0) problems << "the WIM manager runs in mode " << *mode << ", not the certificate settings (0)\n";
    DisplayShows(problems, "wim_settings_certs.png");
    const std::size_t answersBefore = SecurityAnswers().size();

    // The list: the CA the download stored.
    Press(host_probe::kKeySend);
    if (!ManagerOptions(problems, WIMMGR_LIST_1, {u"Download CA"}, "the certificate list")) return;
    DisplayShows(problems, "wim_settings_list.png");

    // Its options (the lists choose by the left soft key), and its
    // details: the validity and the fingerprint.
    Press(host_probe::kKeyLeftSoft);
    if (!ManagerOptions(problems, WIMMGR_OPTIONS_1, {TextOf(3135), TextOf(3123)}, "the certificate's options")) return;
    DisplayShows(problems, "wim_settings_options.png");
    Press(host_probe::kKeyLeftSoft);
    if (!WaitFor([] { return ManagerState() == WIMMGR_DETAILS_1 && !ViewerText().empty(); })) {
        problems << "no details shown (state " << ManagerState() << ", last note " << LastNote() << ")\n";
        return;
    }
    const std::string details = Utf8(ViewerText());
    const std::string expected = ExpectedDetails(problems, DerOfHashed(g_hashed));
    if (!expected.empty() && details != expected)
        problems << "the details show\n" << details << "\nwhere\n" << expected << "\nwas due\n";
    DisplayShows(problems, "wim_settings_details.png");
    Press(host_probe::kKeyRightSoft);
    if (!ManagerOptions(problems, WIMMGR_OPTIONS_1, {TextOf(3135), TextOf(3123)}, "back from the details")) return;
    DisplayShows(problems, "wim_settings_options.png");

    // Delete it, and confirm.
    Press(host_probe::kKeyDown);
    Press(host_probe::kKeyLeftSoft);
    if (!WaitFor([] { return ManagerState() == WIMMGR_DELETE_1 && !Question().empty(); })) {
        problems << "no delete question (state " << ManagerState() << ")\n";
        return;
    }
    if (Question() != TextOf(3021)) problems << "the delete question asks " << Utf8(Question()) << "\n";
    DisplayShows(problems, "wim_settings_delete.png");
    // The question's first answer (OK) is the right soft key's.
    const std::size_t notes = ManagerNotes();
    Press(host_probe::kKeyRightSoft);
    if (!WaitFor([notes] { return ManagerNotes() > notes; })) {
        problems << "the delete gave no note (state " << ManagerState() << ")\n";
        return;
    }
    NoteShown(problems, 3022, "wim_settings_deleted.png");
    // The list again: empty, its one item dimmed.
    if (!ManagerOptions(problems, WIMMGR_LIST_1, {TextOf(3112)}, "the list after the delete")) return;
    if (OptionFlags() != std::vector<std::uint8_t>{OPT_ITEM_STYLE}) problems << "the empty list's item is not dimmed\n";
    DisplayShows(problems, "wim_settings_empty.png");

    // The end key ends the flow: the security page hears that it was left
    // (0), and the phone is back at the idle screen.
    Press(host_probe::kKeyEnd);
    if (!WaitFor([answersBefore] { return SecurityAnswers().size() > answersBefore; })) {
        problems << "the security page heard no report (state " << ManagerState() << ")\n";
        return;
    }
    const std::vector<std::uint32_t> answers = SecurityAnswers();
    if (answers.size() != answersBefore + 1 || answers.back() != 0)
        problems << "the security page heard " << answers.size() - answersBefore << " reports, the last "
                 << answers.back() << ", where one report 0 was due\n";
    if (ManagerState() != WIMMGR_IDLE) problems << "the WIM manager did not end (state " << ManagerState() << ")\n";
    // The browser's settings leave the soft key's menu open behind them
    // (their two-byte close is not taken by the menu server); the end key
    // closes it.
    if (!WaitFor([] { return MenuShown(); })) problems << "the soft key's menu is not open behind the settings\n";
    Press(host_probe::kKeyEnd);
    if (!WaitFor([] { return !MenuShown(); })) problems << "the menu stays open after the end key\n";
    IdleShown(problems);
}

}  // namespace wim_test
