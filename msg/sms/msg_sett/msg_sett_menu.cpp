// The message engine's settings menus. Every row shows its label (kind 1,
// slot 0) and has a "Select" (kind 2, position 1, the default). A settings
// menu's "Select" enters it and tells the application (object 0xD9, action
// kind 1) from slot 2, which then fills in the values; a setting row shows
// its value under the label (kind 1, position 2, slot 1) and its "Select"
// enters the values; a value's "Select" tells the application from slot 2.
// The application hears the menu closed (8) while one of these menus is
// shown.
#include "msg_sett_menu.h"

#include "text.h"

namespace {

OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }
OocWord Str(const char16_t* s) { return reinterpret_cast<OocWord>(s); }

constexpr std::uint16_t kApp = 0xD9;
constexpr std::uint16_t kTextSelect = 2776;
constexpr std::uint16_t kMenuA = 0x0752, kMenuB = 0x0766;
constexpr std::uint8_t kValueDefinition = 1;
constexpr std::uint8_t kEnter = 6 << 2;

constexpr unsigned kRows = 18;
const MsgSettMenuRow* Rows() {
    static const MsgSettMenuRow rows[] = {
        {kMenuA, 0, Str(u"Reading settings"), MSG_SETT_ROW_MENU},
        {0x06FC, kMenuA, Str(u"Message reading"), MSG_SETT_ROW_SETTING},
        {0x06FD, 0x06FC, Text(0x0442), MSG_SETT_ROW_VALUE},
        {0x06FE, 0x06FC, Text(0x043A), MSG_SETT_ROW_VALUE},
        {kMenuB, 0, Str(u"MMS settings"), MSG_SETT_ROW_MENU},
        {0x0767, kMenuB, Str(u"Reception"), MSG_SETT_ROW_SETTING},
        {0x0768, 0x0767, Text(0x0362), MSG_SETT_ROW_VALUE},
        {0x0769, 0x0767, Text(0x0360), MSG_SETT_ROW_VALUE},
        {0x076A, 0x0767, Text(0x0361), MSG_SETT_ROW_VALUE},
        {0x076B, kMenuB, Str(u"Retrieval"), MSG_SETT_ROW_SETTING},
        {0x076C, 0x076B, Text(0x035A), MSG_SETT_ROW_VALUE},
        {0x076D, 0x076B, Text(0x035B), MSG_SETT_ROW_VALUE},
        {0x076E, kMenuB, Str(u"Advertisements"), MSG_SETT_ROW_SETTING},
        {0x076F, 0x076E, Text(0x0362), MSG_SETT_ROW_VALUE},
        {0x0770, 0x076E, Text(0x0361), MSG_SETT_ROW_VALUE},
        {0x0771, kMenuB, Str(u"Keep sent messages"), MSG_SETT_ROW_SETTING},
        {0x0772, 0x0771, Text(0x026F), MSG_SETT_ROW_VALUE},
        {0x0773, 0x0771, Text(0x0270), MSG_SETT_ROW_VALUE},
    };
    static_assert(sizeof rows / sizeof rows[0] == kRows, "the row count");
    return rows;
}
// The application hears the menu closed while one of its menus is shown.
const MENU_OBSERVER kClosedWatch[] = {{0, 0, 8, kApp, 0, MENU_OBSERVER_LAST}};

struct Built {
    MENU_ELEMENT_STATE states[kRows] = {};
    MENU_ITEM_DATA data[kRows][3] = {};
    MENU_ITEM items[kRows][3] = {};
    MENU_ELEMENT rows[kRows] = {};
    MENU_ELEMENT* children[kRows + 8] = {};
};

bool IsMenu(const MsgSettMenuRow& r) { return r.kind != MSG_SETT_ROW_VALUE; }

Built* Build() {
    static Built b;
    static const char16_t kNoValue[] = u"";
    for (unsigned k = 0; k < kRows; ++k) {
        const MsgSettMenuRow& r = Rows()[k];
        MENU_ITEM_DATA* d = b.data[k];
        MENU_ITEM* it = b.items[k];
        unsigned n = 0;
        d[n] = MENU_ITEM_DATA{r.label, kApp, 0};
        it[n] = MENU_ITEM{&d[n], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(4, 1)};
        ++n;
        if (r.kind == MSG_SETT_ROW_SETTING) {
            b.states[k].definition = kValueDefinition;
            d[n] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(kNoValue), kApp, 0};
            it[n] = MENU_ITEM{&d[n], 1, 0, menu_item_kind_byte(1, 2, false), menu_item_type_byte(4, 1)};
            ++n;
        }
        const bool reports = r.kind != MSG_SETT_ROW_SETTING;
        d[n] = MENU_ITEM_DATA{Text(kTextSelect), kApp, 0};
        it[n] = MENU_ITEM{&d[n], MSG_SETT_MENU_SLOT_CHOSEN,
                          static_cast<std::uint8_t>(MENU_ITEM_DEFAULT | (reports ? MENU_ITEM_REPORT : 0) |
                                                    (IsMenu(r) ? kEnter : 0)),
                          menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, reports ? 1 : 0)};
        b.rows[k] = MENU_ELEMENT{&b.states[k],
                                 it,
                                 menu_pack(r.id,
                                           IsMenu(r) ? static_cast<std::uint8_t>(MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B)
                                                     : MENU_TYPE_ENTRY,
                                           0),
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 IsMenu(r) ? kClosedWatch : nullptr,
                                 0};
    }
    // The child lists, one after the other, each null-terminated.
    unsigned next = 0;
    for (unsigned k = 0; k < kRows; ++k) {
        if (!IsMenu(Rows()[k])) continue;
        b.rows[k].children = &b.children[next];
        for (unsigned c = 0; c < kRows; ++c)
            if (Rows()[c].parent == Rows()[k].id) b.children[next++] = &b.rows[c];
        b.children[next++] = nullptr;
    }
    return &b;
}

MENU_ELEMENT* RowElement(Built* b, std::uint16_t id) {
    for (unsigned k = 0; k < kRows; ++k)
        if (Rows()[k].id == id) return &b->rows[k];
    return nullptr;
}

}  // namespace

void msg_sett_menu_hook(MENU_ELEMENT** menu_a, MENU_ELEMENT** menu_b) {
    static Built* const b = Build();
    if (menu_a) *menu_a = RowElement(b, kMenuA);
    if (menu_b) *menu_b = RowElement(b, kMenuB);
}

const MsgSettMenuRow* msg_sett_menu_rows(unsigned* count) {
    if (count) *count = kRows;
    return Rows();
}
