// The phonebook on the booted phone, driven by the keys of the keyboard
// matrix in the emulator window under the offscreen platform: one power-on
// (a child process of its own) with a card of twelve names, the steps one
// after another, each picture on the LCD equal to its golden.
#include "window_harness.h"

#include "SimConfig.h"
#include "editor_app.h"
// Qt's keyword macro stays out of the UI platform's headers.
#pragma push_macro("slots")
#undef slots
#include "mcopy.h"
#pragma pop_macro("slots")
#include "ui_task_runner.h"
#include "ownnum.h"
#include "sdn.h"
#include "srvms.h"

#include <QElapsedTimer>

// A namespace of its own: the program is built as one unit.
namespace pb_window {
using namespace window_test;
namespace fs = std::filesystem;

constexpr std::uint16_t kLeftSoftKey = 0xE003, kRightSoftKey = 0xE004, kCallKey = 0xE005, kUp = 0xE007,
                        kDown = 0xE008;
constexpr std::uint8_t kCallCreateInitiatedInd = 0x53, kCallAlertingInd = 0x02, kCallConnectedInd = 0x03,
                       kCallReleaseInd = 0x0A;

// The card's abbreviated dialling numbers: location, name, number. The
// names' initials: three A, two B, then one each; in alphabetical order
// Adam, Alice, Anna, Bella, Bruno, Carol, Dora, Emil, Frank, Greta, Hugo,
// Ivan.
struct Adn {
    int location;
    const char* name;
    const char* number;
};
constexpr Adn kAdn[] = {
    {1, "Carol", "0411000001"},  {2, "Adam", "0411000002"},   {3, "Bruno", "0411000003"},
    {4, "Alice", "0411000004"},  {5, "Dora", "0411000005"},   {6, "Frank", "0411000006"},
    {7, "Anna", "0411000007"},   {8, "Greta", "0411000008"},  {9, "Hugo", "0411000009"},
    {10, "Bella", "0411000010"}, {11, "Ivan", "0411000011"},  {12, "Emil", "0411000012"},
};
constexpr int kAdnRecords = 15;
// The Contacts menu's rows with the card's own, fixed dialling and service
// numbers offered.
constexpr int kContactsRows = 17;  // the card's EF ADN: 15 records of 30 bytes, 12 of them used

// One 30-byte record of EF ADN in hex: the name in the default alphabet
// (letters are themselves) padded with FF to 16 bytes, the BCD number's
// length (with its type byte), type 0x81, the digits two a byte low nibble
// first, FF padding, no capability or extension record.
std::string AdnRecord(const Adn& e) {
    std::ostringstream out;
    out << std::uppercase << std::hex;
    const auto byte = [&out](unsigned b) {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", b & 0xFF);
        out << text;
    };
    const std::string name = e.name, number = e.number;
    for (std::size_t i = 0; i < 16; ++i) byte(i < name.size() ? static_cast<unsigned char>(name[i]) : 0xFF);
    const std::size_t digits = (number.size() + 1) / 2;
    byte(static_cast<unsigned>(digits + 1));
    byte(0x81);
    for (std::size_t i = 0; i < 10; ++i) {
        if (i >= digits) {
            byte(0xFF);
            continue;
        }
        const unsigned low = number[2 * i] - '0';
        const unsigned high = 2 * i + 1 < number.size() ? static_cast<unsigned>(number[2 * i + 1] - '0') : 0xF;
        byte(high << 4 | low);
    }
    byte(0xFF);
    byte(0xFF);
    return out.str();
}

// The card's other numbers, in the records of EF ADN's form: the service
// dialling numbers (EF SDN, a file the default card lacks: three records),
// the subscriber's own number (EF MSISDN, record 1; record 2 stays empty)
// and the fixed dialling numbers (EF FDN), fixed dialling off (EF ADN not
// invalidated, as the default card has it).
constexpr Adn kSdn[] = {{1, "Hotline", "0800111222"}, {2, "Taxi", "0800333444"}, {3, "Weather", "0800555666"}};
constexpr Adn kMsisdn[] = {{1, "My number", "0412345678"}};
constexpr Adn kFdn[] = {{1, "Office", "0411000001"}, {2, "Reception", "0411000100"}};
constexpr int kSdnRecords = 3;

// An EF's record lines: `entries` first, then empty records up to `count`.
template <std::size_t N>
std::vector<std::string> RecordLines(const Adn (&entries)[N], int count) {
    std::vector<std::string> lines;
    for (int r = 0; r < count; ++r)
        lines.push_back(r < static_cast<int>(N) ? AdnRecord(entries[r]) : std::string(60, 'F'));
    return lines;
}

// EF SST with services 3 (fixed dialling), 9 (own numbers) and 18 (service
// dialling numbers) allocated and activated: bits 0x30 of byte 0, 0x03 of
// byte 2 and 0x0C of byte 4 set in the card's table (the first two are set
// on the default card already); empty when the line is no table.
std::string ServiceTable(const std::string& hex) {
    if (hex.size() < 10 || hex.size() % 2) return "";
    std::vector<unsigned> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) bytes.push_back(std::stoul(hex.substr(i, 2), nullptr, 16));
    bytes[0] |= 0x30;
    bytes[2] |= 0x03;
    bytes[4] |= 0x0C;
    std::string out;
    for (unsigned b : bytes) {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", b);
        out += text;
    }
    return out;
}

// The contents lines after an EF's header line, read off `in` (up to the
// next header or comment, which stays to be read).
std::vector<std::string> ContentLines(std::istream& in) {
    std::vector<std::string> lines;
    std::streampos at = in.tellg();
    for (std::string next; std::getline(in, next);) {
        if (next.empty() || next[0] == '!' || next.find(',') != std::string::npos) {
            in.seekg(at);
            break;
        }
        lines.push_back(next);
        at = in.tellg();
    }
    return lines;
}

// A home of the phone's files of the test's own: the run folder's files
// linked, the card's two files copies in which EF ADN has 15 records, the
// first twelve the names above, EF SDN, EF MSISDN and EF FDN the numbers
// above and EF SST offers them.
std::string PhonebookCardHome() {
    const fs::path home = fs::path(std::getenv("R740_TEST_SCRATCH")) / "phonebook-card-home";
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::create_directories(home, ec);
    for (const auto& entry : fs::directory_iterator(R740_RUN_DIR, ec)) {
        const auto name = entry.path().filename();
        if (name == "sim_data.txt" || name == "sim_file.txt") continue;
        fs::create_symlink(entry.path(), home / name, ec);
    }
    // sim_file.txt: EF ADN's record count; EF SDN after it.
    {
        std::ifstream in(std::string(R740_RUN_DIR) + "/sim_file.txt");
        std::ostringstream out;
        bool changed = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("04,6F49,", 0) == 0) return "";
            if (line.rfind("04,6F3A,7F10,01,1E,", 0) == 0) {
                char records[3];
                std::snprintf(records, sizeof records, "%02X", kAdnRecords);
                line = "04,6F3A,7F10,01,1E," + std::string(records) + ",00";
                char sdn[32];
                std::snprintf(sdn, sizeof sdn, "\n04,6F49,7F10,01,1E,%02X,00", kSdnRecords);
                line += sdn;
                changed = true;
            }
            out << line << "\n";
        }
        if (!changed) return "";
        std::ofstream(home / "sim_file.txt", std::ios::binary) << out.str();
    }
    // sim_data.txt: the EFs' contents after their header lines (the default
    // card's records dropped); EF SDN's header (read with CHV1, updated by
    // the administrator) and records after EF ADN's.
    std::ifstream in(std::string(R740_RUN_DIR) + "/sim_data.txt");
    std::ostringstream out;
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        out << line << "\n";
        const std::string id = line.substr(0, 5);
        std::vector<std::string> lines;
        if (id == "6F3A,") {
            ContentLines(in);
            lines = RecordLines(kAdn, kAdnRecords);
            lines.push_back("6F49,00,00,00,01,14,FF,44,00");
            for (const std::string& r : RecordLines(kSdn, kSdnRecords)) lines.push_back(r);
        } else if (id == "6F40,") {
            lines = RecordLines(kMsisdn, static_cast<int>(ContentLines(in).size()));
        } else if (id == "6F3B,") {
            lines = RecordLines(kFdn, static_cast<int>(ContentLines(in).size()));
        } else if (id == "6F38,") {
            const std::vector<std::string> table = ContentLines(in);
            if (table.size() != 1 || ServiceTable(table[0]).empty()) return "";
            lines = {ServiceTable(table[0])};
        } else {
            continue;
        }
        ++found;
        for (const std::string& l : lines) out << l << "\n";
    }
    if (found != 4) return "";
    std::ofstream(home / "sim_data.txt", std::ios::binary) << out.str();
    return home.string();
}

// The records of EF ADN in the card's data as the card saves them (function
// key 8): into sim_data.txt of the phone's working folder; empty when the
// file or the EF is not there.
std::vector<std::string> SavedAdn() {
    std::ifstream in("sim_data.txt");
    std::vector<std::string> records;
    bool inside = false;
    std::string hex;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("6F3A,", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        // A record's line ends with a comma; the next file's header has
        // commas of its own.
        if (!line.empty() && line.back() == ',') line.pop_back();
        if (line.empty() || line[0] == '!' || line.find(',') != std::string::npos) break;
        hex += line;
    }
    for (std::size_t at = 0; at + 60 <= hex.size(); at += 60) records.push_back(hex.substr(at, 60));
    return records;
}

std::string Bytes(const std::vector<std::uint8_t>& b) {
    std::ostringstream out;
    for (std::uint8_t x : b) out << " " << std::hex << static_cast<int>(x);
    return out.str();
}

// The number as CALL_CREATE_INITIATED_IND carries it: its length, then its
// characters in UCS-2, high byte first.
std::vector<std::uint8_t> CalledNumber(const std::string& number) {
    std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(number.size())};
    for (char c : number) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

// Runs `call` on the UI task (the runner put into its start table before
// the boot); false when it did not run within the wait.
bool OnUi(std::function<void()> call) {
    jvm_ui_runner::UiCall* c = jvm_ui_runner::Post(std::move(call));
    if (!c || !PumpUntil([c] { return jvm_ui_runner::Ran(c); })) return false;
    jvm_ui_runner::Free(c);
    return true;
}

// The SIM's numbers offered: the own numbers' and the service numbers'
// applications rest with their rows shown once the card is read (each
// asks for the card's service table again while the SIM server has not
// read it); false when they do not within the wait.
bool SimNumbersOffered() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < g_waitBoundMs) {
        bool offered = false;
        if (!OnUi([&offered] {
                const own_number_displayApplication* own = own_number_displayApplication_instance();
                const sdnApplication* sdn = sdnApplication_instance();
                offered = own && own->app_state == OWNNUM_S_IDLE && sdn && sdn->ready == SDN_READY &&
                          !sdn->sdn_unavailable;
            }))
            return false;
        if (offered) return true;
        QCoreApplication::processEvents();
    }
    return false;
}

// The number of rows the menu shown counts (hidden rows not counted); -1
// when no menu is shown.
int ShownMenuRows() {
    int rows = -1;
    OnUi([&rows] {
        if (const MENU_ELEMENT* e = menu_current()) rows = static_cast<int>(menu_shown_count(e));
    });
    return rows;
}

// The red key: a short press of the power key; true once the phone has
// seen it released.
bool RedKey() {
    const unsigned releases = kbd_power_key_releases();
    if (!kavo_input_port_set(KavoPowerKeyHandle, 1) || !kavo_input_port_set(KavoPowerKeyHandle, 0)) return false;
    return PumpUntil([releases] { return kbd_power_key_releases() > releases; });
}

// The folder the pictures of goldens not there yet go to while goldens are
// made: R740_EXPLORE_DIR, else /tmp/ss.
std::string ExploreDir() {
    const char* dir = std::getenv("R740_EXPLORE_DIR");
    return dir && *dir ? dir : "/tmp/ss";
}

// While goldens are made (R740_EXPLORE set), a golden not there yet is the
// picture the LCD comes to rest on (unchanged for a second), written to
// the explore folder; else the LCD becomes the golden.
std::string Shows(PhoneView* view, const std::string& name) {
    if (std::getenv("R740_EXPLORE") && !fs::exists(std::string(R740_GOLDEN_DIR) + "/" + name + ".png")) {
        UiAtRest();
        QImage seen = LcdShown(view);
        QElapsedTimer still;
        still.start();
        PumpUntil([&] {
            if (LcdShown(view) != seen) {
                seen = LcdShown(view);
                still.restart();
            }
            return still.elapsed() > 1000;
        });
        fs::create_directories(ExploreDir());
        seen.save(QString::fromStdString(ExploreDir() + "/" + name + ".png"));
        return "";
    }
    return LcdBecomes(view, name);
}

// As Shows, for a note, which is up for its own time: the golden is the
// LCD's note area, looked for from now on.
std::string ShowsNote(PhoneView* view, const std::string& name) {
    if (std::getenv("R740_EXPLORE") && !fs::exists(std::string(R740_GOLDEN_DIR) + "/" + name + ".png")) {
        QImage seen;
        int n = 0;
        QElapsedTimer t;
        t.start();
        const std::string dir = ExploreDir();
        fs::create_directories(dir);
        PumpUntil([&] {
            if (LcdShown(view) != seen) {
                seen = LcdShown(view);
                seen.copy(0, 20, 128, 80).save(QString::fromStdString(dir + "/" + name + "." + std::to_string(n) + ".png"));
                seen.save(QString::fromStdString(dir + "/" + name + "." + std::to_string(n++) + "." + std::to_string(t.elapsed()) + ".full.png"));
            }
            return t.elapsed() > 4000;
        });
        return "";
    }
    Waiting waiting("the LCD's note area to show " + name);
    PumpUntil([view, &name] { return GoldenMismatch(LcdNoteArea(view), name, false).empty(); });
    return GoldenMismatch(LcdNoteArea(view), name);
}

// `key` held until the note area shows the golden (a note up for its own
// time may be gone once the key is up); in explore mode as ShowsNote.
bool KeyNote(PhoneView* view, std::uint16_t key, const std::string& name) {
    if (std::getenv("R740_EXPLORE") && !fs::exists(std::string(R740_GOLDEN_DIR) + "/" + name + ".png")) {
        return MatrixKey(view, key) && ShowsNote(view, name).empty();
    }
    return KeyShowsNote(view, key, name);
}

// A key held until the keyboard server has it, then released: for a key
// that may leave the LCD as it is.
bool Press(std::uint16_t key) {
    return MatrixKeyUntil(key, [] { return kbd_keypad_down(); });
}

// Back on the idle screen from the Contacts menu: Back (the right soft
// key, pressed and let go: held, it leaves every menu) shows the main menu
// at Contacts, the clear key the idle screen.
bool BackToIdle(PhoneView* view) {
    return Press(kRightSoftKey) && Shows(view, "pb_main_menu_at_contacts").empty() &&
           KeyShows(view, 0xE006, "idle_registered");
}

bool Keys(PhoneView* view, std::initializer_list<std::uint16_t> keys) {
    for (std::uint16_t k : keys)
        if (!MatrixKey(view, k)) return false;
    return true;
}

// The main menu, down to Contacts, entered: the Contacts menu at its first
// row, Find.
bool ToContacts(PhoneView* view) { return Keys(view, {kLeftSoftKey, kDown, kLeftSoftKey}); }

#define SHOWS(name, what)                                              \
    do {                                                               \
        const std::string mismatch = Shows(view, name);                \
        CHECK_THAT(mismatch.empty(), what << ": " << mismatch);        \
    } while (0)
#define SHOWS_NOTE(name, what)                                         \
    do {                                                               \
        const std::string mismatch = ShowsNote(view, name);            \
        CHECK_THAT(mismatch.empty(), what << ": " << mismatch);        \
    } while (0)

// The call `dial` makes: CALL_CREATE_INITIATED_IND with `number`, the
// outgoing call screen (golden `outgoing`); the network's keys 12 and 11
// alert and connect it (the in-call screen, golden `connected`), the red
// key ends it (CALL_RELEASE_IND of the call) and the idle screen comes
// back.
void CallMadeAndEnded(PhoneView* view, const std::function<bool()>& dial, const std::string& number_text,
                      const std::string& whose, const std::string& outgoing, const std::string& connected) {
    const std::size_t before = InCallHeard().size();
    CHECK_THAT(dial(), "the call dialled");
    const std::vector<std::uint8_t> initiated = InCallHears(kCallCreateInitiatedInd, before);
    const std::vector<std::uint8_t> number = CalledNumber(number_text);
    CHECK_THAT(initiated.size() >= 4 + number.size() && std::equal(number.begin(), number.end(), initiated.begin() + 4),
               "CALL_CREATE_INITIATED_IND with " << whose << ", heard" << Bytes(initiated));
    if (initiated.size() <= 2) return;
    const std::uint8_t call = initiated[2];
    SHOWS(outgoing, "the call being set up");
    CHECK_THAT(NetworkKey(12), "network key 12");
    CHECK_THAT(!InCallHears(kCallAlertingInd, before).empty(), "CALL_ALERTING_IND");
    CHECK_THAT(NetworkKey(11), "network key 11");
    CHECK_THAT(!InCallHears(kCallConnectedInd, before).empty(), "CALL_CONNECTED_IND");
    SHOWS(connected, "the in-call screen of the connected call");
    const std::size_t connected_at = InCallHeard().size();
    CHECK_THAT(RedKey(), "the red key");
    CHECK_THAT(PumpUntil([&] {
                   const auto heard = InCallHeard();
                   for (std::size_t i = connected_at; i < heard.size(); ++i)
                       if (heard[i].size() > 2 && heard[i][1] == kCallReleaseInd && heard[i][2] == call) return true;
                   return false;
               }),
               "CALL_RELEASE_IND of the call");
    SHOWS("idle_registered", "the idle screen once the call has ended");
}

// The booted phone with a card of twelve names (and service dialling, own
// and fixed dialling numbers, fixed dialling off), as a user meets the
// phonebook, one step after another:
//   - Menu, Contacts: the Contacts menu at Find; Find: the list of the
//     card's names in alphabetical order with the empty search field, the
//     first name highlighted; '*' moves the highlight to the first name of
//     the next initial letter (Bella); '#' opens the item view of the
//     highlighted name (its name over its number), whose Back shows the
//     list again at the same name;
//   - the call key there dials the entry: CALL_CREATE_INITIATED_IND with
//     its number and the outgoing call screen; the network's keys 12 and 11
//     connect it (the in-call screen with the name), the red key ends it
//     (CALL_RELEASE_IND) and the idle screen comes back (the find left the
//     menus when it dialled);
//   - "3#" typed then puts the number of location 3 into the idle editor;
//     the clear key held shows the idle screen;
//   - Menu, Contacts, Speed dials: the eight keys' lines; down: the free
//     key 3; its left soft key: the number entry of key 3; a number typed
//     and confirmed: the save application asks the name; the empty name
//     accepted: the phone entry saved, position 3 written, its note, then
//     the question whether speed dialling is to be on; yes: its note, the
//     list with the number on key 3; Back: the Contacts menu; Speed dials
//     again: the list read back with the number on key 3; down, the call
//     key: CALL_CREATE_INITIATED_IND with that number, the call connected
//     and ended as above;
//   - Menu, Contacts, Caller groups: the five groups' default names; the
//     first group: its settings list; Back twice: the Contacts menu;
//   - Menu, Contacts, Copy: the two directions; SIM to phone: the methods;
//     all: keep or move; keep: the question; OK: the copy-all run (its
//     progress is up for too short a time to be seen for sure), then the
//     result, 12 copied; OK: the methods again; Back twice: the Contacts
//     menu at Copy; Back and the clear key: the idle screen. Memory status,
//     the phone: its share used, the 12 copies and the speed dial's entry;
//     Back twice: the Contacts menu at Memory status;
//   - Menu, Contacts, Erase one: the list, each name twice (the phone's
//     copy first); the second Adam (the SIM's) chosen: the question with
//     the name; OK: the note of the name erased, then the list again with
//     one Adam; Back: the Contacts menu. Function key 8
//     saves the card: EF ADN's location 2 is empty, the others are kept.
//     Back shows the main menu at Contacts, the clear key the idle screen;
//   - Menu, Contacts, List view: the three views; view 2 (large font):
//     its note, the views again at it; Back: the Contacts menu with the
//     list view's value; Erase one: the list with three rows a page; Back:
//     the Contacts menu again;
//   - Menu, Contacts, Erase all: the two memories; the SIM card: the
//     question; OK: the security code asked, typed masked; OK: the note of
//     the SIM erased, and the menus closed (the idle screen); function key
//     8 saves every record of the card empty;
//   - Menu, Contacts, Memory status: the two memories; the SIM card: its
//     counts, 0 used and 15 free of its 15 records; Back: the memories at
//     the SIM card; Back: the Contacts menu at Memory status; Back and the
//     clear key: the idle screen;
//   - Menu, Contacts, up three rows: Own numbers; chosen: the card's own
//     number listed; chosen: the number view, its name over 0412345678;
//     Back: the list; the call key: CALL_CREATE_INITIATED_IND with the own
//     number, the call connected and ended; the number view's left soft
//     key calls it as well;
//   - Menu, Contacts, up: the menu round to its last row, Service numbers,
//     with Find after it (no information numbers row: its user setting is
//     off); chosen: the card's three service numbers; the call key dials
//     the first, Hotline 0800111222;
//   - Menu, Contacts, up two rows: Fixed dialling; chosen: its switch
//     reads Off; chosen: On and Off, Off the current choice; On: PIN2
//     asked, the card's 5678 typed masked; OK: the note "Fixed dialling
//     on", On the current choice; Back: the switch reads On.
TEST_F(WindowTest, ThePhonebookOnTheBootedPhone) {
    const std::string home = PhonebookCardHome();
    ASSERT_FALSE(home.empty()) << "the run folder's card lacks EF ADN, MSISDN, FDN or SST, or has EF SDN";
    EXPECT_EXIT((jvm_ui_runner::Use("WindowTestRunner", 0x1E75), PowerOnChild([] {
        // While goldens are made, a golden that no longer matches costs a
        // shorter wait.
        if (std::getenv("R740_EXPLORE")) g_waitBoundMs = 15000;
        PhoneView* view = RegisteredIdleScreen();
        CHECK_THAT(PumpUntil([] { return InPhone(CallServerReady) == 1; }), "the call server takes calls");
        // The card offers own and service numbers: their rows are shown
        // once the card is read; the menu server takes a row's showing in
        // its own time, so the Contacts menu is first opened until it
        // counts them (the information numbers' row stays hidden,
        // its user setting is off), then afresh for the steps.
        CHECK_THAT(SimNumbersOffered(), "the own and service numbers offered");
        {
            CHECK_THAT(ToContacts(view), "Menu, Contacts");
            QElapsedTimer waited;
            waited.start();
            int rows = ShownMenuRows();
            while (rows != kContactsRows && rows >= 0 && waited.elapsed() < g_waitBoundMs) rows = ShownMenuRows();
            CHECK_THAT(rows == kContactsRows, "the Contacts menu with the SIM's rows: " << rows << " rows");
            CHECK_THAT(BackToIdle(view), "back to the idle screen");
        }

        // ---- Find, the letter jump, the item view ----
        CHECK_THAT(ToContacts(view), "Menu, Contacts");
        SHOWS("pb_contacts_menu", "the Contacts menu at Find");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "Find chosen");
        SHOWS("pb_find_list", "the list at its first name");
        CHECK_THAT(MatrixKey(view, '*'), "'*'");
        SHOWS("pb_find_next_letter", "the highlight on the first name of the next letter");
        CHECK_THAT(MatrixKey(view, '#'), "'#'");
        SHOWS("pb_item_view", "the item view of the highlighted name");
        CHECK_THAT(MatrixKey(view, kRightSoftKey), "Back on the item view");
        SHOWS("pb_find_next_letter", "the list again at the same name");

        // ---- The call key dials the entry ----
        CallMadeAndEnded(view, [view] { return MatrixKey(view, kCallKey); }, "0411000010", "Bella's number",
                         "pb_call_outgoing", "pb_incall_connected");

        // ---- "3#" on the idle screen ----
        CHECK_THAT(TypeOnTheMatrix(view, "3#"), "3# typed");
        SHOWS("pb_idle_location_3", "the number of location 3 in the idle editor");
        std::u16string typed;
        CHECK_THAT(OnUi([&typed] { typed = EditorApp_text(); }) && typed == u"0411000003",
                   "the idle editor holds Bruno's number, " << QString::fromStdU16String(typed).toStdString());
        // The clear key held empties the editor.
        CHECK_THAT(KeyShows(view, 0xE006, "idle_registered"), "the clear key held");

        // ---- Speed dials: a typed number saved on the free key 3 ----
        CHECK_THAT(ToContacts(view), "Menu, Contacts");
        for (int i = 0; i < 12; ++i) CHECK_THAT(Press(kDown), "down to the speed dials");
        SHOWS("pb_contacts_menu_at_speed_dials", "the Contacts menu at Speed dials");
        CHECK_THAT(Press(kLeftSoftKey), "Speed dials chosen");
        SHOWS("pb_speed_dials", "the eight speed dials");
        CHECK_THAT(Press(kDown), "down to key 3");
        SHOWS("pb_speed_dials_at_3", "the free key 3 highlighted");
        CHECK_THAT(Press(kLeftSoftKey), "key 3 chosen");
        SHOWS("pb_speed_dial_entry", "the number entry of key 3");
        CHECK_THAT(TypeOnTheMatrix(view, "0422333444"), "a number typed");
        SHOWS("pb_speed_dial_entry_typed", "the number typed");
        CHECK_THAT(Press(kLeftSoftKey), "the number confirmed");
        SHOWS("pb_speed_dial_name", "the save's name asked, empty");
        CHECK_THAT(KeyNote(view, kLeftSoftKey, "pb_speed_dial_assigned_note"),
                   "the empty name accepted: the note of key 3 assigned, "
                       << GoldenMismatch(LcdNoteArea(view), "pb_speed_dial_assigned_note"));
        SHOWS("pb_speed_dial_activate", "speed dialling to be switched on");
        CHECK_THAT(KeyNote(view, kRightSoftKey, "pb_speed_dial_on_note"),
                   "yes: the note of speed dialling on, " << GoldenMismatch(LcdNoteArea(view), "pb_speed_dial_on_note"));
        SHOWS("pb_speed_dials_3_assigned", "the list with the number on key 3");
        CHECK_THAT(Press(kRightSoftKey), "Back on the speed dials");
        SHOWS("pb_contacts_menu_at_speed_dials", "the Contacts menu again at Speed dials");
        // Opened again, the list reads key 3 back from the speed-dial memory.
        CHECK_THAT(Press(kLeftSoftKey), "Speed dials chosen again");
        SHOWS("pb_speed_dials_3_read", "the list read again, the number on key 3");
        CHECK_THAT(Press(kDown), "down to key 3");
        SHOWS("pb_speed_dials_3_read_at_3", "key 3 highlighted");
        CallMadeAndEnded(view, [] { return Press(kCallKey); }, "0422333444", "the number of key 3",
                         "pb_speed_dial_call_outgoing", "pb_speed_dial_incall");

        // ---- Caller groups ----
        CHECK_THAT(ToContacts(view), "Menu, Contacts");
        for (int i = 0; i < 13; ++i) CHECK_THAT(Press(kDown), "down to the caller groups");
        CHECK_THAT(Press(kLeftSoftKey), "Caller groups chosen");
        SHOWS("pb_caller_groups", "the five caller groups");
        CHECK_THAT(Press(kLeftSoftKey), "the first group chosen");
        SHOWS("pb_caller_group_settings", "the first group's settings");
        CHECK_THAT(Press(kRightSoftKey), "Back on the settings");
        SHOWS("pb_caller_groups", "the caller groups again");
        CHECK_THAT(Press(kRightSoftKey), "Back on the caller groups");
        SHOWS("pb_contacts_menu_at_caller_groups", "the Contacts menu at Caller groups");
        CHECK_THAT(BackToIdle(view), "back to the idle screen");
        SHOWS("idle_registered", "the idle screen after the caller groups");

        // ---- Copy all of the SIM's names to the phone, kept on the SIM ----
        CHECK_THAT(ToContacts(view), "Menu, Contacts");
        for (int i = 0; i < 11; ++i) CHECK_THAT(Press(kDown), "down to Copy");
        SHOWS("pb_contacts_menu_at_copy", "the Contacts menu at Copy");
        CHECK_THAT(Press(kLeftSoftKey), "Copy chosen");
        SHOWS("pb_copy_directions", "the two directions");
        CHECK_THAT(Press(kDown) && Press(kLeftSoftKey), "SIM to phone chosen");
        SHOWS("pb_copy_methods", "one by one or all");
        CHECK_THAT(Press(kDown) && Press(kLeftSoftKey), "all chosen");
        SHOWS("pb_copy_keep_or_move", "keep or move");
        CHECK_THAT(Press(kLeftSoftKey), "keep chosen");
        SHOWS("pb_copy_query", "the copy confirmed first");
        CHECK_THAT(Press(kLeftSoftKey), "OK");
        SHOWS("pb_copy_result", "the result: 12 copied");
        int copied = -1, not_copied = -1;
        CHECK_THAT(OnUi([&] {
                       const mcopyApplication* a = mcopyApplication_instance();
                       copied = a ? a->shown_copied : -1;
                       not_copied = a ? a->shown_not_copied : -1;
                   }) && copied == 12 && not_copied == 0,
                   "the run's counts: " << copied << " copied, " << not_copied << " not copied");
        CHECK_THAT(Press(kLeftSoftKey), "OK on the result");
        SHOWS("pb_copy_methods_again", "the methods again, at all");
        CHECK_THAT(Press(kRightSoftKey), "Back on the methods");
        SHOWS("pb_copy_directions_at_sim", "the directions again at SIM to phone");
        CHECK_THAT(Press(kRightSoftKey), "Back on the directions");
        SHOWS("pb_contacts_menu_at_copy", "the Contacts menu again at Copy");
        CHECK_THAT(BackToIdle(view), "back to the idle screen");
        SHOWS("idle_registered", "the idle screen after the copy");

        // ---- The memory status of the phone: the copies ----
        CHECK_THAT(ToContacts(view) && Press(kDown) && Press(kDown) && Press(kDown) && Press(kLeftSoftKey),
                   "Menu, Contacts, Memory status");
        SHOWS("pb_status_memories", "the two memories");
        CHECK_THAT(Press(kLeftSoftKey), "the phone chosen");
        SHOWS("pb_status_phone", "the phone's share used: the 12 copies and the speed dial's entry");
        CHECK_THAT(Press(kRightSoftKey), "Back on the counts");
        SHOWS("pb_status_memories", "the two memories again at the phone");
        CHECK_THAT(Press(kRightSoftKey), "Back on the memories");
        SHOWS("pb_contacts_menu_at_status_list", "the Contacts menu at Memory status, the list view's value as before");
        CHECK_THAT(BackToIdle(view), "back to the idle screen");
        SHOWS("idle_registered", "the idle screen after the phone's memory status");

        // ---- Erase one ----
        CHECK_THAT(ToContacts(view) && Press(kDown) && Press(kLeftSoftKey), "Menu, Contacts, Erase one");
        SHOWS("pb_erase_one_list", "the list to erase from: each name twice, the phone's copy first");
        CHECK_THAT(Press(kDown), "down to the SIM's Adam");
        SHOWS("pb_erase_one_list_at_sim", "the second Adam highlighted");
        CHECK_THAT(Press(kLeftSoftKey), "the SIM's Adam chosen");
        SHOWS("pb_erase_one_query", "the erase confirmed first");
        // The note is up for its own time: looked for while the key is down.
        CHECK_THAT(KeyNote(view, kLeftSoftKey, "pb_erase_one_note"),
                   "OK: the note of the name erased, " << GoldenMismatch(LcdNoteArea(view), "pb_erase_one_note"));
        SHOWS("pb_erase_one_list_after", "the list without the name");
        CHECK_THAT(Press(kRightSoftKey), "back");
        SHOWS("pb_after_erase_one", "after the erase");
        std::remove("sim_data.txt");
        CHECK_THAT(NetworkKey(8), "function key 8 saves the card");
        CHECK_THAT(PumpUntil([] { return SavedAdn().size() == kAdnRecords; }), "the card saved");
        {
            const std::vector<std::string> saved = SavedAdn();
            std::string shown;
            for (const std::string& r : saved) shown += "\n" + r;
            CHECK_THAT(saved.size() == kAdnRecords && saved[1] == std::string(60, 'F') && saved[0] == AdnRecord(kAdn[0]) &&
                           saved[2] == AdnRecord(kAdn[2]),
                       "the saved card lacks Adam (location 2) and keeps the others:" << shown);
        }
        CHECK_THAT(BackToIdle(view), "back to the idle screen");
        SHOWS("idle_registered", "the idle screen after the erase");

        // ---- View 2 ----
        CHECK_THAT(ToContacts(view), "Menu, Contacts");
        for (int i = 0; i < 5; ++i) CHECK_THAT(MatrixKey(view, kDown), "down to the list view");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the list view chosen");
        SHOWS("pb_view_choices", "the list views");
        CHECK_THAT(MatrixKey(view, kDown) && MatrixKey(view, kDown), "down to view 2");
        CHECK_THAT(KeyNote(view, kLeftSoftKey, "pb_view_2_note"),
                   "view 2 (large font) chosen: its note, " << GoldenMismatch(LcdNoteArea(view), "pb_view_2_note"));
        SHOWS("pb_view_2_row", "the list views again at view 2");
        CHECK_THAT(Press(kRightSoftKey), "back");
        SHOWS("pb_contacts_menu_at_view", "the Contacts menu at the list view");
        CHECK_THAT(BackToIdle(view), "back to the idle screen");
        SHOWS("idle_registered", "the idle screen after the view");
        CHECK_THAT(ToContacts(view) && MatrixKey(view, kDown) && MatrixKey(view, kLeftSoftKey), "Menu, Contacts, Erase one");
        SHOWS("pb_view_2_list", "three rows a page");
        CHECK_THAT(MatrixKey(view, kRightSoftKey), "back");
        SHOWS("pb_contacts_menu_view_2", "the Contacts menu again, the list view's value large font");
        CHECK_THAT(BackToIdle(view), "back to the idle screen");
        SHOWS("idle_registered", "the idle screen after the view");

        // ---- Erase all of the SIM ----
        CHECK_THAT(ToContacts(view) && Press(kDown) && Press(kDown) && Press(kLeftSoftKey), "Menu, Contacts, Erase all");
        SHOWS("pb_erase_all_memories", "the memories to erase");
        CHECK_THAT(MatrixKey(view, kDown) && MatrixKey(view, kLeftSoftKey), "the SIM card chosen");
        SHOWS("pb_erase_all_query", "the erase of the SIM confirmed first");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "OK");
        SHOWS("pb_erase_all_code", "the security code asked");
        CHECK_THAT(TypeOnTheMatrix(view, "40716"), "the security code typed");
        SHOWS("pb_erase_all_code_typed", "the code masked");
        CHECK_THAT(KeyNote(view, kLeftSoftKey, "pb_erase_all_note"),
                   "OK: the note of the SIM erased, " << GoldenMismatch(LcdNoteArea(view), "pb_erase_all_note"));
        SHOWS("idle_registered", "the menus closed once the SIM is erased");
        std::remove("sim_data.txt");
        CHECK_THAT(NetworkKey(8), "function key 8 saves the card");
        CHECK_THAT(PumpUntil([] { return SavedAdn().size() == kAdnRecords; }), "the card saved again");
        {
            const std::vector<std::string> saved = SavedAdn();
            std::string shown;
            bool empty = saved.size() == kAdnRecords;
            for (const std::string& r : saved) shown += "\n" + r, empty = empty && r == std::string(60, 'F');
            CHECK_THAT(empty, "every record of the saved card empty:" << shown);
        }

        // ---- The memory status of the SIM ----
        CHECK_THAT(ToContacts(view) && MatrixKey(view, kDown) && MatrixKey(view, kDown) && MatrixKey(view, kDown) &&
                       MatrixKey(view, kLeftSoftKey),
                   "Menu, Contacts, Memory status");
        SHOWS("pb_status_memories", "the two memories");
        CHECK_THAT(MatrixKey(view, kDown) && MatrixKey(view, kLeftSoftKey), "the SIM card chosen");
        SHOWS("pb_status_sim", "the SIM's counts after its erase: 0 used, 15 free");
        CHECK_THAT(Press(kRightSoftKey), "Back on the counts");
        SHOWS("pb_status_memories_at_sim", "the two memories again at the SIM card");
        CHECK_THAT(Press(kRightSoftKey), "Back on the memories");
        SHOWS("pb_contacts_menu_at_status", "the Contacts menu at Memory status");
        CHECK_THAT(BackToIdle(view), "back to the idle screen");
        SHOWS("idle_registered", "the idle screen after the memory status");

        // ---- Own numbers: the list, the number view, the call ----
        // The Contacts menu's last rows are Own numbers, Fixed dialling and
        // Service numbers; no information numbers row follows them (the
        // feature's user setting is off).
        const auto to_own_numbers = [view] { return ToContacts(view) && Press(kUp) && Press(kUp) && Press(kUp); };
        CHECK_THAT(to_own_numbers(), "Menu, Contacts, up to Own numbers");
        SHOWS("pb_contacts_menu_at_own_numbers", "the Contacts menu at Own numbers");
        CHECK_THAT(Press(kLeftSoftKey), "Own numbers chosen");
        SHOWS("pb_own_numbers", "the card's own number listed");
        CHECK_THAT(Press(kLeftSoftKey), "the own number chosen");
        SHOWS("pb_own_number_view", "the number view: the name over the number");
        CHECK_THAT(Press(kRightSoftKey), "Back on the number view");
        SHOWS("pb_own_numbers", "the list again at the own number");
        // The call key on the listed own number dials it.
        CallMadeAndEnded(view, [] { return Press(kCallKey); }, "0412345678", "the own number",
                         "pb_own_number_call_outgoing", "pb_own_number_incall");
        // So does the number view's left soft key.
        CHECK_THAT(to_own_numbers() && Press(kLeftSoftKey), "Menu, Contacts, Own numbers");
        SHOWS("pb_own_numbers", "the own number listed");
        CHECK_THAT(Press(kLeftSoftKey), "the own number chosen");
        SHOWS("pb_own_number_view", "the number view");
        CallMadeAndEnded(view, [] { return Press(kLeftSoftKey); }, "0412345678", "the own number",
                         "pb_own_number_call_outgoing", "pb_own_number_incall");

        // ---- Service numbers: the list, the call ----
        CHECK_THAT(ToContacts(view) && Press(kUp), "Menu, Contacts, up to the last row");
        SHOWS("pb_contacts_menu_at_service_numbers", "the Contacts menu at its last row, Service numbers");
        CHECK_THAT(Press(kDown), "down once more");
        SHOWS("pb_contacts_menu_round_to_find", "the Contacts menu round to Find: no row after Service numbers");
        CHECK_THAT(Press(kUp) && Press(kLeftSoftKey), "Service numbers chosen");
        SHOWS("pb_service_numbers", "the card's service numbers listed");
        CallMadeAndEnded(view, [] { return Press(kCallKey); }, "0800111222", "the first service number",
                         "pb_service_number_call_outgoing", "pb_service_number_incall");

        // ---- Fixed dialling: off, switched on with PIN2 ----
        CHECK_THAT(ToContacts(view) && Press(kUp) && Press(kUp), "Menu, Contacts, up to Fixed dialling");
        SHOWS("pb_contacts_menu_at_fixed_dialling", "the Contacts menu at Fixed dialling");
        CHECK_THAT(Press(kLeftSoftKey), "Fixed dialling chosen");
        SHOWS("pb_fdn_menu_off", "the fixed dialling menu: off");
        CHECK_THAT(Press(kLeftSoftKey), "the switch chosen");
        SHOWS("pb_fdn_on_off", "on and off to choose, off the current choice");
        CHECK_THAT(Press(kUp) && Press(kLeftSoftKey), "on chosen");
        SHOWS("pb_fdn_pin2", "PIN2 asked");
        CHECK_THAT(TypeOnTheMatrix(view, "5678"), "the card's PIN2 typed");
        SHOWS("pb_fdn_pin2_typed", "PIN2 masked");
        CHECK_THAT(KeyNote(view, kLeftSoftKey, "pb_fdn_on_note"), "OK: the note of fixed dialling on, "
                                                                      << GoldenMismatch(LcdNoteArea(view), "pb_fdn_on_note"));
        SHOWS("pb_fdn_on_chosen", "on and off again, on the current choice");
        CHECK_THAT(Press(kRightSoftKey), "Back");
        SHOWS("pb_fdn_menu_on", "the fixed dialling menu: on");
    }, true, home)),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace pb_window
