// The booted voice mail test's picture message, cell info and message
// settings checks.

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "gpds_stub.h"
#include "mcn.h"
#include "srvms_msgmenu.h"
#include "engine_contexts.h"
#include "engine_runner.h"
#include "inbox_lib.h"
#include "messaging_task_runner.h"
#include "notification_store.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_sms_support.h"
#include "jvm_voicemail_checks.h"
#include "msg_sett_app.h"
#include "msg_settings_interface.h"
#include "sms_gms.h"
#include "sms_requests.h"
#include "sms_store_records.h"
#include "smssn.h"

namespace jvm_voicemail_test {

using namespace jvm_sms;
namespace hp = host_probe;

namespace {

bool Golden(std::ostringstream& problems, const char* name) {
    return Shows(problems, "R740_VOICEMAIL_GOLDEN_DIR", name);
}

// ---- A picture message ----

// A picture message body: the version '0', then items {type, 16-bit
// length, data}: an 8-bit text (type 0) and a bitmap (type 2: {0, width,
// height, 1 bit per pixel} and the pixels).
Bytes Item(std::uint8_t type, const Bytes& data) {
    Bytes b = {type, static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Pixels(std::uint8_t width, std::uint8_t height) {
    Bytes b((width * height + 7) / 8);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 29 + 3);
    return b;
}

Bytes PictureBody(const Bytes& pixels) {
    Bytes body = {'0'};
    const Bytes text = Item(0, Bytes{'H', 'i'});
    body.insert(body.end(), text.begin(), text.end());
    Bytes bitmap = {0x00, 72, 28, 0x01};
    bitmap.insert(bitmap.end(), pixels.begin(), pixels.end());
    const Bytes item = Item(2, bitmap);
    body.insert(body.end(), item.begin(), item.end());
    return body;
}

// The SMS-DELIVERs of 8-bit data that carry `data` to port `port` from
// +447700904056: as many concatenated parts (8-bit reference `reference`)
// as the data needs, each with the 16-bit port element.
std::vector<Bytes> PortedDelivers(const Bytes& data, std::uint16_t port, std::uint8_t reference) {
    constexpr std::size_t kRoom = 140 - 12;
    const std::size_t parts = (data.size() + kRoom - 1) / kRoom;
    std::vector<Bytes> out;
    for (std::size_t k = 0; k < parts; ++k) {
        const std::uint8_t hi = static_cast<std::uint8_t>(port >> 8), lo = static_cast<std::uint8_t>(port);
        Bytes ud = {0x0B, 0x00, 0x03, reference, static_cast<std::uint8_t>(parts), static_cast<std::uint8_t>(k + 1),
                    0x05, 0x04, hi, lo, hi, lo};
        const std::size_t from = k * kRoom, n = std::min(kRoom, data.size() - from);
        ud.insert(ud.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                  data.begin() + static_cast<std::ptrdiff_t>(from + n));
        Bytes tpdu = {0x44, 0x0C, 0x91, 0x44, 0x77, 0x00, 0x09, 0x40, 0x65, 0x00, 0x04,
                      0x40, 0x20, 0x10, 0x80, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(ud.size())};
        tpdu.insert(tpdu.end(), ud.begin(), ud.end());
        out.push_back(tpdu);
    }
    return out;
}

}  // namespace

// A picture message made here (an 8-bit text "Hi" and a 72 x 28 bitmap) as
// a datagram to port 5514 in three concatenated short messages: stored in
// the phone memory's inbox with its picture, the new-message notifier
// showing it, the stored message reading back "Hi" with the same bitmap
// bytes.
void CheckPictureMessage(std::ostringstream& problems) {
    const std::vector<std::uint16_t> before = StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_INBOX);
    const Bytes pixels = Pixels(72, 28);
    const std::vector<Bytes> parts = PortedDelivers(PictureBody(pixels), SMSGMS_PORT, 0x5A);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string name = "picture-" + std::to_string(k + 1);
        if (!DeliverRaw(problems, name.c_str(), parts[k])) return;
    }
    std::uint16_t location = 0;
    if (!WaitFor([&] {
            for (std::uint16_t l : StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_INBOX))
                if (std::find(before.begin(), before.end(), l) == before.end()) location = l;
            return location != 0;
        })) {
        problems << "no picture message stored in the phone's inbox\n";
        return;
    }
    if (!NotifierShowsNew(nullptr)) problems << "the notifier shows no new message for the picture message\n";
    // Its alert is over the screen: the right soft key ends it (the
    // notification waits on the idle screen).
    auto alerting = [] {
        bool up = false;
        OnUi([&] { up = smssn_instance() && smssn_instance()->g.state == SMSSN_S_ALERTING; });
        return up;
    };
    if (alerting()) {
        hp::Press(hp::kKeyRightSoft);
        if (!WaitFor([&] { return !alerting(); })) problems << "the right soft key did not end the notifier's alert\n";
    }
    const Stored s = StoredAt(SMS_MEMORY_PHONE, location);
    if (s.folder != SMS_FOLDER_INBOX) problems << "the picture message is in folder " << int(s.folder) << "\n";
    if (s.text != u"Hi") problems << "the picture message's text reads back otherwise\n";
    if (s.picture_width != 72 || s.picture_height != 28)
        problems << "the stored picture is " << int(s.picture_width) << " x " << int(s.picture_height) << "\n";
    if (s.picture != pixels) problems << "the stored bitmap differs: " << Hex(s.picture) << "\n";
}

namespace {

// ---- The menus ----

constexpr std::uint16_t kMessagesEntry = 0x0890, kMessageSettings = 0x00E5;

// From the idle screen by keys: the main menu, Messages, its settings.
bool OpenMessageSettings(std::ostringstream& problems) {
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; })) {
        problems << "the left soft key opened no main menu\n";
        return false;
    }
    if (!MenuChoose(kMessagesEntry) || !WaitFor([] { return MenuRow() != kMessagesEntry && MenuRow() != 0; })) {
        problems << "no messages menu from the main menu (row " << MenuRow() << ")\n";
        return false;
    }
    const std::uint16_t first = MenuRow();
    if (!MenuChoose(kMessageSettings) || !WaitFor([first] { return MenuRow() != kMessageSettings && MenuRow() != first; })) {
        problems << "no message settings from the messages menu (row " << MenuRow() << ")\n";
        return false;
    }
    return true;
}

// Enters `row` (a menu or a setting) and waits for its first row.
bool Enter(std::ostringstream& problems, std::uint16_t row) {
    if (!MenuChoose(row) || !WaitFor([row] { return MenuRow() != row && MenuRow() != 0; })) {
        problems << "row 0x" << std::hex << row << std::dec << " did not open (row " << MenuRow() << ")\n";
        return false;
    }
    return true;
}

// The note that was shown has gone, and a menu shows again.
bool NoteGone() {
    return WaitFor([] {
        bool gone = false;
        OnUi([&] { gone = NoteTimer() == nullptr; });
        return gone && MenuRow() != 0;
    });
}

// The end key back to the idle screen.
bool ToIdle(std::ostringstream& problems) {
    hp::Press(hp::kKeyEnd);
    if (WaitFor([] { return MenuRow() == 0; })) return true;
    problems << "the end key did not close the menu\n";
    return false;
}

// ---- MMS notifications pushed by SMS ----

// An m-notification-ind of a personal message of 2000 octets at
// `location` from +447700900123, expiring a day after.
Bytes NotificationInd(const std::string& transaction, const std::string& location) {
    Bytes pdu = {0x8C, 0x82, 0x98};
    pdu.insert(pdu.end(), transaction.begin(), transaction.end());
    pdu.push_back(0);
    const std::string from = "+447700900123/TYPE=PLMN";
    pdu.insert(pdu.end(), {0x8D, 0x90, 0x89, static_cast<std::uint8_t>(from.size() + 2), 0x80});
    pdu.insert(pdu.end(), from.begin(), from.end());
    pdu.push_back(0);
    pdu.insert(pdu.end(), {0x8A, 0x80, 0x8E, 0x02, 0x07, 0xD0, 0x88, 0x05, 0x81, 0x03, 0x01, 0x51, 0x80, 0x83});
    pdu.insert(pdu.end(), location.begin(), location.end());
    pdu.push_back(0);
    return pdu;
}

// A connectionless WSP push in one short message to the push port 2948:
// with `mms`, `pdu` is an MMS PDU (content type 0x3E, application id
// x-wap-application:mms.ua), else the whole push.
bool PushBySms(std::ostringstream& problems, const char* name, const Bytes& pdu, bool mms) {
    Bytes ud = {0x06, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0};
    if (mms) ud.insert(ud.end(), {0x01, 0x06, 0x03, 0xBE, 0xAF, 0x84});
    ud.insert(ud.end(), pdu.begin(), pdu.end());
    if (ud.size() > 140) {
        problems << name << ": the push does not fit one short message\n";
        return false;
    }
    Bytes tpdu = {0x44, 0x0C, 0x91, 0x44, 0x77, 0x00, 0x09, 0x40, 0x65, 0x00, 0x04,
                  0x40, 0x20, 0x10, 0x80, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(ud.size())};
    tpdu.insert(tpdu.end(), ud.begin(), ud.end());
    return DeliverRaw(problems, name, tpdu);
}

unsigned Sis() {
    unsigned n = 0xFFFF;
    OnUi([&] { n = InboxSi_Count(); });
    return n;
}

int g_marks = 0;

// Every push given by SMS so far handled on MESSAGING_TASK: a service
// indication (compiled by xml2wbxml) pushed after them by SMS reaches the
// service inbox along the same road, whose content dispatcher hands the
// pushes on in order; a call posted to MESSAGING_TASK afterwards runs after
// the earlier ones.
bool PushesHandled(std::ostringstream& problems) {
    const std::string name = "/tmp/r740-voicemail-" + std::to_string(::getpid()) + "-mark-" + std::to_string(++g_marks);
    std::ofstream(name + ".xml")
        << "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE si PUBLIC \"-//WAPFORUM//DTD SI 1.0//EN\" \"http://www.wapforum.org/DTD/si.dtd\">\n"
           "<si><indication href=\"http://127.0.0.1/mark.html\" si-id=\"vm-mark-"
        << g_marks << "\" action=\"signal-low\">Mark</indication></si>\n";
    const std::string command =
        std::string(R740_XML2WBXML) + " -o '" + name + ".sic' '" + name + ".xml' > '" + name + ".log' 2>&1";
    Bytes si;
    if (std::system(command.c_str()) == 0) {
        std::ifstream f(name + ".sic", std::ios::binary);
        si.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    for (const char* suffix : {".xml", ".sic", ".log"}) std::remove((name + suffix).c_str());
    if (si.empty()) {
        problems << "xml2wbxml made no service indication\n";
        return false;
    }
    const unsigned before = Sis();
    // Transaction id, PDU type 0x06, one header byte: application/vnd.wap.sic.
    Bytes push = {0x01, 0x06, 0x01, 0xAE};
    push.insert(push.end(), si.begin(), si.end());
    if (!PushBySms(problems, ("mark-" + std::to_string(g_marks)).c_str(), push, false)) return false;
    if (!WaitFor([before] { return Sis() == before + 1; })) {
        problems << "the service indication after the pushes never reached the service inbox\n";
        return false;
    }
    return jvm_messaging_runner::OnMessagingTask([] {}, kWaitMs);
}

// The MMS notifications the engine's notification store holds; -1 without
// a store.
int StoredNotifications() {
    auto n = std::make_shared<int>(-1);
    jvm_messaging_runner::OnMessagingTask(
        [n] {
            StorageEngineContext* c = engine_globals().storage_context;
            auto* store = c ? static_cast<NotificationStore*>(c->notification_store()) : nullptr;
            if (store) *n = static_cast<int>(store->count());
        },
        kWaitMs);
    return *n;
}

// In the message settings by keys: the rows of `path` entered one after
// the other, then the value row `value` chosen; the note that follows is
// held, compared with `golden` (none: not compared) and let go once the
// menu shows again; back to the idle screen.
bool ChooseSetting(std::ostringstream& problems, std::initializer_list<std::uint16_t> path, std::uint16_t value,
                   const char* golden) {
    if (!OpenMessageSettings(problems)) return false;
    for (std::uint16_t row : path)
        if (!Enter(problems, row)) return false;
    if (!MenuChoose(value)) {
        problems << "no value row 0x" << std::hex << value << std::dec << " (row " << MenuRow() << ")\n";
        return false;
    }
    if (!HoldNote()) {
        problems << "no note after row 0x" << std::hex << value << std::dec << " was chosen\n";
        return false;
    }
    if (golden) Golden(problems, golden);
    ReleaseNote();
    if (!NoteGone()) {
        problems << "the note after row 0x" << std::hex << value << std::dec << " did not end\n";
        return false;
    }
    return ToIdle(problems);
}

bool SetReception(std::ostringstream& problems, std::uint16_t value, const char* golden) {
    return ChooseSetting(problems, {MSG_SETT_MENU_B, 0x0767}, value, golden);
}

int ReceptionStored() {
    int stored = -1;
    OnUi([&] {
        MmsSettingsRecord* b = msgeng_sett_b_get();
        ByteSetting* item = b && msgeng_sett_b_load(b) == 1 ? msgeng_sett_b_item1_get(b) : nullptr;
        stored = item ? msgeng_sett_item_value(item) : -1;
    });
    return stored;
}

// ---- Cell info ----

// A cell broadcast page of identifier 50 whose text is `text` in the GSM
// alphabet (packed by libosmocore), filled with carriage returns: serial
// number 0x4010, coding 0x0F, page 1 of 1.
Bytes CellInfoPage(const std::string& text) {
    std::string septets = text;
    septets.resize(93, '\r');
    Bytes content(82 + 1);
    int octets = 0;
    gsm_7bit_encode_n(content.data(), content.size(), septets.c_str(), &octets);
    content.resize(82);
    Bytes page = {0x40, 0x10, 0x00, 0x32, 0x0F, 0x11};
    page.insert(page.end(), content.begin(), content.end());
    return page;
}

// What tshark's gsm_cbs dissector reads in `page` (a capture of the user
// link type 147 made by text2pcap), its lines.
std::string Dissected(std::ostringstream& problems, const Bytes& page) {
    const std::string base = "/tmp/r740-voicemail-" + std::to_string(::getpid()) + "-cbs";
    {
        std::ofstream f(base + ".txt");
        f << "000000";
        char hex[4];
        for (std::uint8_t b : page) {
            std::snprintf(hex, sizeof hex, " %02x", b);
            f << hex;
        }
        f << "\n";
    }
    const std::string command = "text2pcap -q -l 147 '" + base + ".txt' '" + base + ".pcap' > /dev/null 2>&1 && "
                                "tshark -r '" + base + ".pcap' -o 'uat:user_dlts:\"User 0 (DLT=147)\",\"gsm_cbs\",\"0\",\"\",\"0\",\"\"' -V > '" +
                                base + ".out' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream f(base + ".out");
    std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (const char* suffix : {".txt", ".pcap", ".out"}) std::remove((base + suffix).c_str());
    if (status != 0) problems << "tshark did not read the cell broadcast page:\n" << out << "\n";
    return out;
}

std::uint8_t McnState() {
    std::uint8_t state = 0;
    OnUi([&] { state = mcn_state(); });
    return state;
}

bool IndicatorShown() {
    bool shown = false;
    OnUi([&] { shown = mcn_indicator_shown(); });
    return shown;
}

bool SetCellInfo(std::ostringstream& problems, std::uint16_t value, const char* golden) {
    return ChooseSetting(problems, {MSGMENU_CELL_INFO}, value, golden);
}

}  // namespace

// The cell info display switched on in the message settings by keys (with
// no packet data in use: "Cell info display on"); a page of identifier 50
// reading "Mid Town" (as tshark's gsm_cbs dissector reads it too) from the
// network while the display listens shows "Mid Town" on the idle screen.
// Switched off ("Cell info display off"), the text goes.
void CheckCellInfo(std::ostringstream& problems) {
    gpds_sim_data_service_set(0);
    const Bytes page = CellInfoPage("Mid Town");
    const std::string read = Dissected(problems, page);
    if (read.find("GSM CBS Message Identifier: ") == std::string::npos || read.find("(50)") == std::string::npos ||
        read.find("CBS Page Content: Mid Town\n") == std::string::npos)
        problems << "tshark reads the page otherwise:\n" << read << "\n";
    if (!SetCellInfo(problems, MSGMENU_CELL_INFO_ON, "voicemail_cell_info_on.png")) return;
    if (!WaitFor([] {
            const std::uint8_t s = McnState();
            return s == MCN_S_SHORT_WINDOW || s == MCN_S_LONG_WINDOW;
        })) {
        problems << "the cell info display does not listen (state " << int(McnState()) << ")\n";
        return;
    }
    if (!BroadcastRaw(problems, "mid-town", page)) return;
    if (!WaitFor([] { return IndicatorShown(); })) {
        problems << "the cell info display showed no text (state " << int(McnState()) << ")\n";
        return;
    }
    std::u16string shown;
    OnUi([&] {
        if (const ucs2_char* t = mcn_indicator_text()) shown = reinterpret_cast<const char16_t*>(t);
    });
    if (shown != u"Mid Town") problems << "the cell info display shows \"" << std::string(shown.begin(), shown.end()) << "\"\n";
    Golden(problems, "voicemail_cell_info_idle.png");
    if (!SetCellInfo(problems, MSGMENU_CELL_INFO_OFF, "voicemail_cell_info_off.png")) return;
    if (!WaitFor([] { return !IndicatorShown(); })) problems << "switched off, the cell info text stayed\n";
    gpds_sim_data_service_set(GPDS_DATA_SERVICE_DEFAULT);
}

// In the message settings, the MMS settings' reception set to "Never" by
// keys: the note "Reception setting saved", settings object B holding 0 in
// item 1 as stored, and an MMS notification pushed by SMS then dropped,
// not stored. Reception set back to "Always" by keys, the same
// notification is stored.
void CheckMessageSettings(std::ostringstream& problems) {
    if (!SetReception(problems, 0x076A, "voicemail_reception_saved.png")) return;
    int stored = -1;
    if (!WaitFor([&] { return (stored = ReceptionStored()) == 0; }))
        problems << "settings object B holds " << stored << " in item 1, not 0\n";
    const int before = StoredNotifications();
    const Bytes pdu = NotificationInd("vm-reception-1", "http://127.0.0.1/vm1");
    if (!PushBySms(problems, "mms-never", pdu, true) || !PushesHandled(problems)) return;
    if (StoredNotifications() != before)
        problems << "with reception never the notification was stored (" << before << " before, "
                 << StoredNotifications() << " now)\n";
    if (!SetReception(problems, 0x0768, nullptr)) return;
    if (!WaitFor([&] { return (stored = ReceptionStored()) == 1; }))
        problems << "settings object B holds " << stored << " in item 1, not 1\n";
    if (!PushBySms(problems, "mms-always", pdu, true) || !PushesHandled(problems)) return;
    if (StoredNotifications() != before + 1)
        problems << "with reception always the notification was not stored (" << before << " before, "
                 << StoredNotifications() << " now)\n";
}

}  // namespace jvm_voicemail_test
