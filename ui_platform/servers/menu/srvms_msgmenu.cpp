// The messages menu under the main menu's Messages entry. Every row shows
// its label (kind 1, slot 0) and has a "Select" (kind 2, position 1, the
// default). The messages application (object 0xDF, action kind 1) hears a
// command row's "Select" from slot 2 and an options menu row's "Back"
// (kind 2, position 2) from slot 3, which also goes back a level; a
// sub-menu's "Select" only enters it. The settings rows show their value
// (kind 1, position 2, slot 1) under the label; the owner marks the
// stored value and writes its text, and a value chosen is the one the
// setting's menu opens at from then on (the server keeps it) until the
// owner marks another. The options menus of a message and the rows only
// the application opens at are hidden: number keys skip them.
// Rows of other owners carry their object in the table: the cell info
// display's setting (object 0xDE) shows its value like the messages
// application's settings, asks the display for it (message 0x01 from its
// value, slot 1) whenever the row is shown, and its two values report
// slot 2 to it; the MMS submenu's rows report to the MMS application
// (object 0xDA) from slot 2, the cell broadcast menu's rows to the cell
// broadcast application (object 0xDB), its service row showing the mode
// under its label like a setting; the voice mailbox row (object 0xE1) shows the current
// mailbox number under its label (slot 1, written by the mailbox number
// delegate) and reports its "Select" from slot 2. The message settings end
// with the message engine's reading and MMS settings menus, which the
// engine's settings application stands behind.
#include "srvms_msgmenu.h"

#include "msg_sett_menu.h"
#include "text.h"

namespace {

OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }
OocWord Str(const char16_t* s) { return reinterpret_cast<OocWord>(s); }

constexpr std::uint16_t kTextSelect = 2776, kTextBack = 2731;
constexpr std::uint16_t kMessages = 0, kSettings = 0x00E5;
constexpr std::uint16_t kReceived = MSGMENU_RECEIVED_OPTIONS, kSent = MSGMENU_SENT_OPTIONS,
                        kReport = MSGMENU_REPORT_OPTIONS;
constexpr std::uint16_t kReading = 1788, kOverwrite9 = 1792, kOverwrite8 = 1793;
// Where the message settings' own menus go in their lists, and the message
// engine's reading and MMS settings menus.
constexpr std::uint16_t kSettingsSlot = 0xFFFF, kSetMenuSlot = 0xFFFE, kEngineReadingSlot = 0xFFFD,
                        kEngineMmsSlot = 0xFFFC;
bool Slot(std::uint16_t id) { return id >= kEngineMmsSlot; }
// The row definition of a label over its value in the phone's menu sets.
constexpr std::uint8_t kValueDefinition = 1;
constexpr std::uint8_t kEnter = 6 << 2, kBackLevel = 3 << 2;

// Built on the first use: the menu server's tree takes it while the
// program's data is still being set up.
constexpr std::uint16_t kCellInfo = MSGMENU_CELL_INFO;
constexpr std::uint16_t kCellInfoApp = MSGMENU_CELL_INFO_APP, kVoiceMailboxApp = MSGMENU_VOICE_MAILBOX_APP;
constexpr std::uint16_t kMmsApp = MSGMENU_MMS_APP;
constexpr std::uint16_t kCb = MSGMENU_CB, kCbApp = MSGMENU_CB_APP, kCbService = MSGMENU_CB_SERVICE,
                        kCbSim = MSGMENU_CB_SIM_TOPICS;
// The cell broadcast texts: the three service modes, the language list's
// title, editing and deleting a topic.
constexpr std::uint16_t kTextCbOn = 1709, kTextCbOff = 1708, kTextCbIndex = 1701, kTextCbLanguages = 2063,
                        kTextCbEditTopic = 1054, kTextCbDeleteTopic = 1055;
constexpr std::uint16_t kTextCellInfoOn = 0x0897, kTextCellInfoOff = 0x0895;

constexpr unsigned kRowCount = 92;
const MsgMenuRow* Rows() {
    static const MsgMenuRow rows[] = {
    // Messages, in display order.
    {36, kMessages, Str(u"Write message"), MSGMENU_COMMAND, false},
    {37, kMessages, Text(0x080D), MSGMENU_COMMAND, false},
    {39, kMessages, Text(0x082C), MSGMENU_COMMAND, false},
    {234, kMessages, Text(0x07CE), MSGMENU_COMMAND, false},
    {235, kMessages, Text(0x0A94), MSGMENU_COMMAND, false},
    {1152, kMessages, Text(0x0AA0), MSGMENU_COMMAND, false},
    {38, kMessages, Str(u"Chat"), MSGMENU_COMMAND, false},
    {1393, kMessages, Str(u"Write e-mail"), MSGMENU_COMMAND, false},
    {1194, kMessages, Str(u"Delete messages"), MSGMENU_COMMAND, false},
    {MSGMENU_MMS, kMessages, Str(u"Multimedia messages"), MSGMENU_SUBMENU, false, kMmsApp},
    {kSettingsSlot, kMessages, 0, MSGMENU_SUBMENU, false},
    {kCb, kMessages, Str(u"Cell broadcast"), MSGMENU_SUBMENU, false, kCbApp},
    // The cell broadcast menu, in display order: the service mode, reading
    // the stored pages, the languages, the topics, the SIM's topics.
    {kCbService, kCb, Str(u"Service"), MSGMENU_SETTING, false, kCbApp},
    {689, kCbService, Text(kTextCbOn), MSGMENU_COMMAND, false, kCbApp},
    {690, kCbService, Text(kTextCbOff), MSGMENU_COMMAND, false, kCbApp},
    {691, kCbService, Text(kTextCbIndex), MSGMENU_COMMAND, false, kCbApp},
    {MSGMENU_CB_READ, kCb, Str(u"Read messages"), MSGMENU_COMMAND, true, kCbApp},
    {694, kCb, Text(kTextCbLanguages), MSGMENU_COMMAND, false, kCbApp},
    {695, kCb, Str(u"Topic list"), MSGMENU_COMMAND, false, kCbApp},
    {696, kCb, Str(u"Add topic"), MSGMENU_COMMAND, false, kCbApp},
    {697, kCb, Text(kTextCbEditTopic), MSGMENU_COMMAND, false, kCbApp},
    {698, kCb, Text(kTextCbDeleteTopic), MSGMENU_COMMAND, false, kCbApp},
    {kCbSim, kCb, Str(u"SIM card topics"), MSGMENU_SUBMENU, false, kCbApp},
    {700, kCbSim, Str(u"Add topic"), MSGMENU_COMMAND, false, kCbApp},
    {701, kCbSim, Str(u"Remove topic"), MSGMENU_COMMAND, false, kCbApp},
    // The MMS application's submenu, in display order: compose, the
    // inbox, the outbox, the sent messages, the drafts, delete messages.
    {1876, MSGMENU_MMS, Str(u"Write MMS"), MSGMENU_COMMAND, false, kMmsApp},
    {1877, MSGMENU_MMS, Str(u"Inbox"), MSGMENU_COMMAND, false, kMmsApp},
    {1888, MSGMENU_MMS, Str(u"Outbox"), MSGMENU_COMMAND, false, kMmsApp},
    {1893, MSGMENU_MMS, Str(u"Sent items"), MSGMENU_COMMAND, false, kMmsApp},
    {1892, MSGMENU_MMS, Str(u"Drafts"), MSGMENU_COMMAND, false, kMmsApp},
    {1886, MSGMENU_MMS, Str(u"Delete messages"), MSGMENU_COMMAND, false, kMmsApp},
    // Opened at by the application only.
    {1928, kMessages, Text(0x080D), MSGMENU_COMMAND, true},
    {1929, kMessages, Str(u"Write message"), MSGMENU_COMMAND, true},
    {2223, kMessages, Str(u"Send message"), MSGMENU_COMMAND, true},
    {kReceived, kMessages, Str(u"Message options"), MSGMENU_SUBMENU, true},
    {kSent, kMessages, Str(u"Message options"), MSGMENU_SUBMENU, true},
    {kReport, kMessages, Str(u"Report options"), MSGMENU_SUBMENU, true},
    // The message settings.
    {92, kSettings, Str(u"SMS settings"), MSGMENU_COMMAND, false},
    {kSetMenuSlot, kSettings, 0, MSGMENU_SUBMENU, false},
    {kReading, kSettings, Str(u"Message reading"), MSGMENU_SETTING, false},
    {1790, kReading, Text(0x043A), MSGMENU_COMMAND, false},
    {1789, kReading, Text(0x0442), MSGMENU_COMMAND, false},
    {kOverwrite8, kSettings, Str(u"Overwrite messages"), MSGMENU_SETTING, false},
    {1934, kOverwrite8, Text(0x0440), MSGMENU_COMMAND, false},
    {1935, kOverwrite8, Text(0x043F), MSGMENU_COMMAND, false},
    {kOverwrite9, kSettings, Str(u"Overwrite sent messages"), MSGMENU_SETTING, false},
    {1932, kOverwrite9, Text(0x0440), MSGMENU_COMMAND, false},
    {1933, kOverwrite9, Text(0x043F), MSGMENU_COMMAND, false},
    {kCellInfo, kSettings, Str(u"Cell info display"), MSGMENU_SETTING, false, kCellInfoApp, true},
    {MSGMENU_CELL_INFO_ON, kCellInfo, Text(kTextCellInfoOn), MSGMENU_COMMAND, false, kCellInfoApp},
    {MSGMENU_CELL_INFO_OFF, kCellInfo, Text(kTextCellInfoOff), MSGMENU_COMMAND, false, kCellInfoApp},
    {MSGMENU_VOICE_MAILBOX, kSettings, Str(u"Voice mailbox"), MSGMENU_COMMAND_VALUE, false, kVoiceMailboxApp},
    {kEngineReadingSlot, kSettings, 0, MSGMENU_SUBMENU, false},
    {kEngineMmsSlot, kSettings, 0, MSGMENU_SUBMENU, false},
    // A received message's options; the application shows the ones that
    // fit the message.
    {995, kReceived, Str(u"Delete"), MSGMENU_OPTION, false},
    {1033, kReceived, Str(u"Reply"), MSGMENU_OPTION, false},
    {1035, kReceived, Str(u"Reply with text"), MSGMENU_OPTION, false},
    {1034, kReceived, Str(u"Chat"), MSGMENU_OPTION, false},
    {1037, kReceived, Str(u"Forward"), MSGMENU_OPTION, false},
    {1058, kReceived, Str(u"Forward"), MSGMENU_OPTION, false},
    {1920, kReceived, Str(u"Use"), MSGMENU_OPTION, false},
    {1921, kReceived, Str(u"Use"), MSGMENU_OPTION, false},
    {1036, kReceived, Str(u"Move"), MSGMENU_OPTION, false},
    {1038, kReceived, Str(u"Rename"), MSGMENU_OPTION, false},
    {1039, kReceived, Str(u"Copy to calendar"), MSGMENU_OPTION, false},
    {1040, kReceived, Str(u"Use details"), MSGMENU_OPTION, false},
    {1043, kReceived, Str(u"Details"), MSGMENU_OPTION, false},
    {1060, kReceived, Str(u"Save picture"), MSGMENU_OPTION, false},
    {1915, kReceived, Str(u"Write message"), MSGMENU_OPTION, false},
    {1916, kReceived, Str(u"Forward as e-mail"), MSGMENU_OPTION, false},
    {1917, kReceived, Str(u"Reply with text"), MSGMENU_OPTION, false},
    {1918, kReceived, Str(u"Send as e-mail"), MSGMENU_OPTION, false},
    {1919, kReceived, Str(u"Edit"), MSGMENU_OPTION, false},
    // A sent or unsent message's options.
    {996, kSent, Str(u"Delete"), MSGMENU_OPTION, false},
    {1044, kSent, Str(u"Send"), MSGMENU_OPTION, false},
    {1079, kSent, Str(u"Sending options"), MSGMENU_OPTION, false},
    {1922, kSent, Str(u"Send as e-mail"), MSGMENU_OPTION, false},
    {1923, kSent, Str(u"Send"), MSGMENU_OPTION, false},
    {1047, kSent, Str(u"Forward"), MSGMENU_OPTION, false},
    {1055, kSent, Str(u"Forward"), MSGMENU_OPTION, false},
    {1926, kSent, Str(u"Use"), MSGMENU_OPTION, false},
    {1927, kSent, Str(u"Use"), MSGMENU_OPTION, false},
    {1924, kSent, Str(u"Forward as e-mail"), MSGMENU_OPTION, false},
    {1925, kSent, Str(u"Edit"), MSGMENU_OPTION, false},
    {1046, kSent, Str(u"Move"), MSGMENU_OPTION, false},
    {1048, kSent, Str(u"Rename"), MSGMENU_OPTION, false},
    {1050, kSent, Str(u"Copy to calendar"), MSGMENU_OPTION, false},
    {1051, kSent, Str(u"Use details"), MSGMENU_OPTION, false},
    {1054, kSent, Str(u"Details"), MSGMENU_OPTION, false},
    {1057, kSent, Str(u"Save picture"), MSGMENU_OPTION, false},
    // A delivery report's options.
    {480, kReport, Str(u"Delete"), MSGMENU_OPTION, false},
    {481, kReport, Str(u"Delete all"), MSGMENU_OPTION, false},
    };
    static_assert(sizeof rows / sizeof rows[0] == kRowCount, "the row count");
    return rows;
}

bool IsMenu(std::uint16_t id) {
    for (unsigned k = 0; k < kRowCount; ++k)
        if (Rows()[k].parent == id && id != kMessages) return true;
    return false;
}

bool IsSetting(std::uint16_t id) {
    for (unsigned k = 0; k < kRowCount; ++k)
        if (Rows()[k].id == id) return Rows()[k].kind == MSGMENU_SETTING;
    return false;
}

// The application hears an options menu left (8).
const MENU_OBSERVER kOptionsWatch[] = {{0, 0, 8, MSGMENU_APP, 0, MENU_OBSERVER_LAST}};

struct Built {
    MENU_ELEMENT_STATE states[kRowCount] = {};
    MENU_ITEM_DATA data[kRowCount][4] = {};
    MENU_ITEM items[kRowCount][4] = {};
    MENU_ELEMENT rows[kRowCount] = {};
    MENU_ELEMENT* children[kRowCount * 2] = {};
    MENU_ELEMENT** messages = nullptr;
    MENU_ELEMENT** settings = nullptr;
};

Built* Build(MENU_ELEMENT* message_settings, MENU_ELEMENT* set_menu) {
    static Built b;
    static const char16_t kNoValue[] = u"";
    for (unsigned k = 0; k < kRowCount; ++k) {
        const MsgMenuRow& r = Rows()[k];
        if (Slot(r.id)) continue;
        const bool menu = IsMenu(r.id);
        MENU_ITEM_DATA* d = b.data[k];
        MENU_ITEM* it = b.items[k];
        unsigned n = 0;
        d[n] = MENU_ITEM_DATA{r.label, r.object, 0};
        it[n] = MENU_ITEM{&d[n], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(4, 1)};
        ++n;
        if (r.kind == MSGMENU_SETTING || r.kind == MSGMENU_COMMAND_VALUE) {
            b.states[k].definition = kValueDefinition;
            d[n] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(kNoValue), r.object, 0};
            it[n] = MENU_ITEM{&d[n], 1, static_cast<std::uint8_t>(r.asks ? MENU_ITEM_QUERY_OWNER : 0),
                              menu_item_kind_byte(1, 2, false), menu_item_type_byte(4, 1)};
            ++n;
        }
        const bool reports = r.kind == MSGMENU_COMMAND || r.kind == MSGMENU_OPTION || r.kind == MSGMENU_COMMAND_VALUE;
        const bool option = r.kind == MSGMENU_OPTION;
        // A setting's value, once chosen, is the one its menu opens at.
        const bool value = IsSetting(r.parent);
        d[n] = MENU_ITEM_DATA{Text(kTextSelect), r.object, 0};
        it[n] = MENU_ITEM{&d[n], MSGMENU_SLOT_CHOSEN,
                          static_cast<std::uint8_t>(MENU_ITEM_DEFAULT | (reports ? MENU_ITEM_REPORT : 0) |
                                                    (menu ? kEnter : 0) | (value ? MENU_ITEM_REMEMBER_CHILD : 0)),
                          menu_item_kind_byte(2, 1, !option), menu_item_type_byte(0, reports ? 1 : 0)};
        ++n;
        if (option) {
            d[n] = MENU_ITEM_DATA{Text(kTextBack), r.object, 0};
            it[n] = MENU_ITEM{&d[n], MSGMENU_SLOT_BACK, MENU_ITEM_REPORT | kBackLevel, menu_item_kind_byte(2, 2, true),
                              menu_item_type_byte(0, 1)};
        }
        if (r.hidden) b.states[k].flags = MENU_STATE_HIDDEN;
        const bool options_menu = r.id == kReceived || r.id == kSent || r.id == kReport;
        b.rows[k] = MENU_ELEMENT{&b.states[k],
                                 it,
                                 menu_pack(r.id,
                                           menu ? static_cast<std::uint8_t>(MENU_TYPE_SUBMENU |
                                                                            (options_menu ? MENU_TYPE_LIST_B : 0))
                                                : MENU_TYPE_ENTRY,
                                           0),
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 options_menu ? kOptionsWatch : nullptr,
                                 0};
    }
    // The child lists, one after the other: Messages', the message
    // settings', then each sub-menu's.
    unsigned next = 0, engine_reading = 0, engine_mms = 0;
    const auto list = [&](std::uint16_t parent) {
        MENU_ELEMENT** start = &b.children[next];
        for (unsigned k = 0; k < kRowCount; ++k) {
            if (Rows()[k].parent != parent) continue;
            if (Rows()[k].id == kSettingsSlot) b.children[next++] = message_settings;
            else if (Rows()[k].id == kSetMenuSlot) b.children[next++] = set_menu;
            else if (Rows()[k].id == kEngineReadingSlot) engine_reading = next++;
            else if (Rows()[k].id == kEngineMmsSlot) engine_mms = next++;
            else b.children[next++] = &b.rows[k];
        }
        b.children[next++] = nullptr;
        return start;
    };
    b.messages = list(kMessages);
    b.settings = list(kSettings);
    msg_sett_menu_hook(&b.children[engine_reading], &b.children[engine_mms]);
    for (unsigned k = 0; k < kRowCount; ++k)
        if (IsMenu(Rows()[k].id))
            b.rows[k].children = list(Rows()[k].id);
    return &b;
}

}  // namespace

void srvms_msgmenu_hook(MENU_ELEMENT* messages, MENU_ELEMENT* settings, MENU_ELEMENT* set_menu) {
    static Built* const b = Build(settings, set_menu);
    messages->children = b->messages;
    settings->children = b->settings;
}

const MsgMenuRow* srvms_msgmenu_rows(unsigned* count) {
    if (count) *count = kRowCount;
    return Rows();
}
