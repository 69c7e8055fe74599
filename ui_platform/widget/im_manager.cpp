// InputModeManager and its mode table.
#include "im_manager.h"

#include <cstring>

#include "im_modes.h"
#include "input_settings.h"
#include "text.h"

// Chooses which input modes an editor offers and swaps the panel that carries the active one. A
// load by editor type goes through LoadType, which settles plain or predictive, to LoadRow, which
// finds the table row and its mode list; Default or Select then sets the current index, and Apply
// rebuilds the owner's mode panel and reports the change. The stepping events only move the index
// and end in Apply too, so they need a loaded list and return 0 without one. Rows and modes are
// constant tables, a small history in the manager allows a return to an earlier row and mode, and
// this variable holds the layout value of the mode last applied.
std::uint16_t imm_layout_value = 0;

namespace {

// ---- Modes ----

#define IMM_ATTRS(sub) {2, attr_short(0xC062, sub)}
// The first word counts itself, so one attribute gives 2 and two give 3. This form also sets
// 0xC052 to 0; the plain form leaves the owner's value as it is.
#define IMM_ATTRS_NO_C052(sub) {3, attr_short(0xC062, sub), attr_short(0xC052, 0)}

// The number in a kA name is its 0xC062 value, not a mode id: mode 7 uses kA25, mode 25 uses kA27.
constexpr AttrWord kA0[] = IMM_ATTRS(0), kA1[] = IMM_ATTRS(1), kA2[] = IMM_ATTRS(2), kA3[] = IMM_ATTRS(3),
                   kA5[] = IMM_ATTRS(5), kA6[] = IMM_ATTRS(6), kA7[] = IMM_ATTRS(7), kA8[] = IMM_ATTRS(8),
                   kA9[] = IMM_ATTRS(9), kA10[] = IMM_ATTRS_NO_C052(10), kA11[] = IMM_ATTRS(11),
                   kA12[] = IMM_ATTRS_NO_C052(12), kA14[] = IMM_ATTRS(14), kA15[] = IMM_ATTRS_NO_C052(15),
                   kA16[] = IMM_ATTRS(16), kA17[] = IMM_ATTRS(17), kA18[] = IMM_ATTRS(18), kA19[] = IMM_ATTRS(19),
                   kA20[] = IMM_ATTRS(20), kA21[] = IMM_ATTRS(21), kA22[] = IMM_ATTRS(22), kA23[] = IMM_ATTRS(23),
                   kA24[] = IMM_ATTRS(24), kA25[] = IMM_ATTRS(25), kA26[] = IMM_ATTRS(26), kA27[] = IMM_ATTRS(27),
                   kA28[] = IMM_ATTRS(28), kA29[] = IMM_ATTRS(29), kA30[] = IMM_ATTRS(30), kA33[] = IMM_ATTRS(33),
                   kA34[] = IMM_ATTRS(34), kA35[] = IMM_ATTRS(35), kA36[] = IMM_ATTRS(36);

// Each mode ties the id used by Select and the history to the attributes set on the owner and the
// widget tree of its panel.
constexpr IMM_MODE kM1{1, kA0, &im_tree_roman}, kM2{2, kA8, &im_tree_nalvo}, kM3{3, kA17, &im_tree_stdnum},
    kM7{7, kA25, &im_tree_t9}, kM11{11, kA18, &im_tree_stdnum}, kM13{13, kA10, &im_tree_nalvo},
    kM14{14, kA15, &im_tree_stdnum}, kM15{15, kA9, &im_tree_nalvo}, kM16{16, kA1, &im_tree_roman},
    kM17{17, kA29, &im_tree_multi}, kM18{18, kA28, &im_tree_multi}, kM19{19, kA33, &im_tree_multi},
    kM20{20, kA34, &im_tree_multi}, kM21{21, kA30, &im_tree_multi}, kM22{22, kA35, &im_tree_multi},
    kM23{23, kA26, &im_tree_special}, kM24{24, kA20, &im_tree_stdnum}, kM25{25, kA27, &im_tree_form},
    kM26{26, kA36, &im_tree_multi}, kM28{28, kA19, &im_tree_stdnum}, kM29{29, kA2, &im_tree_roman},
    kM32{32, kA21, &im_tree_stdnum}, kM33{33, kA3, &im_tree_roman}, kM38{38, kA16, &im_tree_stdnum},
    kM39{39, kA11, &im_tree_nalvo}, kM41{41, kA12, &im_tree_nalvo}, kM48{48, kA22, &im_tree_stdnum},
    kM49{49, kA5, &im_tree_roman}, kM51{51, kA23, &im_tree_stdnum}, kM53{53, kA6, &im_tree_roman},
    kM54{54, kA14, &im_tree_nalvo}, kM55{55, kA7, &im_tree_roman}, kM56{56, kA24, &im_tree_stdnum};

// One layout for all modes.
constexpr IMM_LAYOUT kLayouts[] = {{0, nullptr}};

// The mode count comes from the array, so a mode is added by naming it in the list. The layout
// count is 1, which makes Apply take the first layout for every mode.
#define IMM_LIST(name, ...)                                                  \
    const IMM_MODE* const name##_modes[] = {__VA_ARGS__};                   \
    const IMM_MODE_LIST name = {1, static_cast<std::uint8_t>(sizeof name##_modes / sizeof name##_modes[0]), \
                                {0, 0}, name##_modes, kLayouts};

// Order matters: Next and Previous step through a list as written, and its first mode is what
// First, and Default as a fallback, choose.
IMM_LIST(kL1_2, &kM1, &kM2)
IMM_LIST(kL7_2, &kM7, &kM2)
IMM_LIST(kL14, &kM14)
IMM_LIST(kL3, &kM3)
IMM_LIST(kL1, &kM1)
IMM_LIST(kL11, &kM11)
IMM_LIST(kL13, &kM13)
IMM_LIST(kL15_16, &kM15, &kM16)
IMM_LIST(kL38, &kM38)
IMM_LIST(kL23, &kM23)
IMM_LIST(kL24, &kM24)
IMM_LIST(kL25, &kM25)
IMM_LIST(kL28, &kM28)
IMM_LIST(kL29_39, &kM29, &kM39)
IMM_LIST(kL32, &kM32)
IMM_LIST(kL33_2, &kM33, &kM2)
IMM_LIST(kL55_2, &kM55, &kM2)
IMM_LIST(kL53_54, &kM53, &kM54)
IMM_LIST(kL56, &kM56)
IMM_LIST(kL16Full, &kM17, &kM19, &kM20, &kM22, &kM21)
IMM_LIST(kL16Short, &kM17, &kM19)
IMM_LIST(kL25Full, &kM18, &kM19, &kM20, &kM22)
IMM_LIST(kL25Short, &kM18, &kM19)
IMM_LIST(kL33Full, &kM26, &kM19, &kM20, &kM22)
IMM_LIST(kL33Short, &kM26, &kM19)
IMM_LIST(kL39_29, &kM39, &kM29)
IMM_LIST(kLP25, &kM7, &kM18, &kM19, &kM20, &kM22)
IMM_LIST(kLP16, &kM7, &kM17, &kM19, &kM20, &kM22, &kM21)
IMM_LIST(kL41, &kM41)
IMM_LIST(kL48, &kM48)
IMM_LIST(kL49_2, &kM49, &kM2)
IMM_LIST(kL51, &kM51)
IMM_LIST(kL29, &kM29)
IMM_LIST(kL39, &kM39)

constexpr std::uint16_t kAny = IMM_ANY_LANGUAGE;
// LoadRow keeps the last match, so a row for one language must stand after the any-language row of
// the same type. Type 10 in language 16 matches kL49_2 first and then kL16Full, which wins; in a
// language without a row of its own it stays with kL49_2.
const IMM_ROW kRows[] = {
    {2, kAny, &kL1_2, 0},       {30, kAny, &kL7_2, 0},      {21, kAny, &kL14, 0},       {11, kAny, &kL3, 0},
    {12, kAny, &kL3, 0},        {7, kAny, &kL1, 0},         {1, kAny, &kL1_2, 0},       {14, kAny, &kL11, 0},
    {22, kAny, &kL13, 0},       {8, kAny, &kL15_16, 0},     {13, kAny, &kL38, 0},       {33, kAny, &kL23, 0},
    {9, kAny, &kL1_2, 0},       {31, kAny, &kL7_2, 0},      {15, kAny, &kL24, 0},       {28, kAny, &kL25, 0},
    {16, kAny, &kL28, 0},       {23, kAny, &kL29_39, 0},    {17, kAny, &kL32, 0},       {34, kAny, &kL33_2, 0},
    {6, kAny, &kL55_2, 0},      {5, kAny, &kL53_54, 0},     {20, kAny, &kL56, 0},
    {1, 16, &kL16Full, 0},      {2, 16, &kL16Full, 0},      {7, 16, &kL16Full, 0},
    {9, 16, &kL16Short, 0},
    {1, 25, &kL25Full, 0},      {2, 25, &kL25Full, 0},      {7, 25, &kL25Full, 0},
    {9, 25, &kL25Short, 0},
    {1, 33, &kL33Full, 0},      {2, 33, &kL33Full, 0},      {7, 33, &kL33Full, 0},
    {9, 33, &kL33Short, 0},
    {24, kAny, &kL39_29, 0},
    {30, 25, &kLP25, 0},        {31, 25, &kLP25, 0},
    {30, 16, &kLP16, 0},        {31, 16, &kLP16, 0},
    {25, kAny, &kL41, 0},       {18, kAny, &kL48, 0},       {10, kAny, &kL49_2, 0},
    {10, 16, &kL16Full, 0},     {10, 25, &kL25Full, 0},     {10, 33, &kL33Full, 0},     {19, kAny, &kL51, 0},
    {26, kAny, &kL29, 0},       {27, kAny, &kL39, 0},
};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];

// Plain type first, its predictive partner second. LoadType maps in both directions and stops at
// the zero pair.
constexpr std::uint8_t kPredictivePairs[][2] = {{1, 30}, {2, 31}, {0, 0}};

const void* const kEmptyTable[] = {nullptr};
constexpr std::uint16_t kTextIds[] = {0};
const IMM_TABLES kTables = {kEmptyTable, kEmptyTable, kTextIds};

InputModeManager* M(void* o) { return static_cast<InputModeManager*>(o); }

// The editor type, language and predictive settings live on the owner, not in the manager. Without
// an owner, reads give ATTR_MISSING and writes are dropped.
std::uint32_t OwnerAttribute(InputModeManager* m, std::uint16_t id) {
    return m->core.parent ? static_cast<std::uint32_t>(widget_attribute(m->core.parent, id)) : ATTR_MISSING;
}
void SetOwnerAttribute(InputModeManager* m, std::uint16_t id, std::uint32_t value) {
    if (m->core.parent) ooc_send2(m->core.parent, WGT_SET_ATTRIBUTE, id, value);
}

// Turns a mode id into its position in this list, or -1 if the list lacks it. Default then falls
// back to the first mode, while Select refuses.
int IndexOf(const IMM_MODE_LIST* list, std::uint32_t mode) {
    for (int i = 0; i < list->mode_count; ++i)
        if (list->modes[i]->id == mode) return i;
    return -1;
}

std::uint16_t CurrentModeId(const InputModeManager* m) {
    if (!m->list || m->list->mode_count == 0 || m->current < 0) return 0;
    // The same modulo as in Apply, so the id names the mode Apply would show even while current
    // lies outside the list. The 0 returned above for "no mode" is not the id of any mode in the
    // table.
    return static_cast<std::uint16_t>(m->list->modes[m->current % m->list->mode_count]->id);
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&InputModeManager_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id,
                   ooc_ptr(e->attributes));
    InputModeManager* m = M(o);
    m->list = nullptr;
    m->row = nullptr;
    std::memset(m->history, 0, sizeof m->history);
    m->removal_id = IMM_MODE_PANEL_ID;
    // Beyond the end of every list here, the longest having six modes. If Select is the first to
    // choose a mode, 99 moves into previous, and Back then refuses because it is out of range.
    m->current = 99;
    m->previous = 0;
    return ooc_ptr(o);
}

OocWord Default(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InputModeManager* m = M(o);
    if (!m->list) return 0;
    const int i = IndexOf(m->list, CoreWidget_GetAttribute(o, ATTR_IMM_DEFAULT_MODE));
    // A default mode that is not in the list, such as 0, gives the list's first mode.
    m->current = static_cast<std::int8_t>(i < 0 ? 0 : i);
    return ooc_send0(o, IMM_APPLY);
}

OocWord Next(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InputModeManager* m = M(o);
    if (!m->list) return 0;
    // With a single mode there is nowhere to go; the event counts as handled and the panel is not
    // rebuilt.
    if (m->list->mode_count <= 1) return 1;
    m->previous = static_cast<std::uint8_t>(m->current);
    // Wraps at the end: in a list of five, index 4 goes to (4 + 1) % 5 = 0.
    m->current = static_cast<std::int8_t>((m->current + 1) % m->list->mode_count);
    return ooc_send0(o, IMM_APPLY);
}

OocWord Previous(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InputModeManager* m = M(o);
    if (!m->list) return 0;
    if (m->list->mode_count <= 1) return 1;
    // Steps down and wraps from the first mode to the last: in a list of five, 0 becomes 4.
    m->current = static_cast<std::int8_t>(m->current <= 0 ? m->list->mode_count - 1 : m->current - 1);
    return ooc_send0(o, IMM_APPLY);
}

OocWord First(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!M(o)->list) return 0;
    M(o)->current = 0;
    return ooc_send0(o, IMM_APPLY);
}

OocWord Select(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InputModeManager* m = M(o);
    if (!m->list) return 0;
    // The argument is a mode id, not an index. An id the list lacks leaves the current mode and
    // its panel untouched.
    const int i = IndexOf(m->list, static_cast<std::uint32_t>(a1));
    if (i < 0) return 0;
    m->previous = static_cast<std::uint8_t>(m->current);
    m->current = static_cast<std::int8_t>(i);
    return ooc_send0(o, IMM_APPLY);
}

OocWord LoadRow(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    InputModeManager* m = M(o);
    const auto type = static_cast<std::uint16_t>(a1);
    const auto language = static_cast<std::uint16_t>(a2);
    // Cleared first so that an unknown type does not keep the old list: the Default or Select at
    // the end then finds none and returns 0.
    m->list = nullptr;
    std::uint8_t default_mode = 0;
    for (int visit = 0; visit < 2 && !m->list; ++visit) {
        for (const IMM_ROW* const* r = imm_mode_table; *r; ++r) {
            // No break after a match: later rows override earlier ones, which lets a language row
            // replace the general one.
            if ((*r)->editor_type == type && ((*r)->language == IMM_ANY_LANGUAGE || (*r)->language == language)) {
                m->row = *r;
                m->list = (*r)->list;
                default_mode = (*r)->default_mode;
            }
        }
    }
    // Written before the mode is applied, so the owner already carries the new values when Apply
    // adds the panel. They are written even if no row matched.
    SetOwnerAttribute(m, ATTR_IMM_LANGUAGE, language);
    SetOwnerAttribute(m, 0xC049, type);
    SetOwnerAttribute(m, ATTR_IMM_DEFAULT_MODE, default_mode);
    // 99 asks for the default mode; any other value is taken as a mode id. No mode in the table
    // has the id 99.
    if (a3 == 99) return ooc_send0(o, IMM_DEFAULT);
    return ooc_send1(o, IMM_SELECT, a3);
}

OocWord LoadType(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InputModeManager* m = M(o);
    // A type of 0 means the one the owner already has, which LoadRow stored there at the last
    // load.
    std::uint32_t type = a1 ? static_cast<std::uint32_t>(a1) : OwnerAttribute(m, 0xC049);
    // Judged on the type as given, before the pairs below change it.
    const bool allowed = type != 3 && type != 4 && type != 32;
    // Back to the plain type first, because the stored type may be the predictive one from an
    // earlier load. A stored 30 becomes 1 here; it turns into 30 again below only if prediction is
    // on, and otherwise loads as 1.
    for (const auto* p = kPredictivePairs; p[0][0]; ++p)
        if (type == p[0][1]) type = p[0][0];
    if (OwnerAttribute(m, ATTR_IMM_PREDICTIVE) == 1) {
        // Any slot value other than 2, a missing one included, counts as slot 1.
        const std::uint8_t slot = OwnerAttribute(m, ATTR_PREDICTIVE_SLOT) == 2 ? 2 : 1;
        if (WritingLang_PredictiveOn(slot, allowed)) {
            for (const auto* p = kPredictivePairs; p[0][0]; ++p)
                if (type == p[0][0]) {
                    type = p[0][1];
                    break;
                }
        }
    }
    return ooc_send(o, IMM_LOAD_ROW, type, text_current_language, 99);
}

OocWord Apply(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InputModeManager* m = M(o);
    if (!m->list || m->list->mode_count == 0) return 0;
    void* owner = m->core.parent;
    if (!owner) return 0;
    // The old mode panel goes before the new one comes, since both carry IMM_MODE_PANEL_ID. The
    // constructor presets that id, so even the first call asks for a removal; IMM_NO_REMOVAL skips
    // the step.
    if (m->removal_id != IMM_NO_REMOVAL) ooc_send1(owner, PANEL_REMOVE_CHILD, m->removal_id);
    // Brings any non-negative current into range: 99 in a list of two gives index 1. The empty
    // list was turned away above, so there is no division by zero.
    const int index = m->current % m->list->mode_count;
    const IMM_MODE* mode = m->list->modes[index];
    const IMM_LAYOUT& layout = m->list->layouts[m->list->layout_count > 1 ? index : 0];
    // The layout is published before the panel is added, so widgets built with it meet the new
    // layout and not that of the mode before.
    imm_layout_value = layout.value;
    layout_selector_publish(layout.table);
    const PANEL_CHILD_ENTRY spec{IMM_MODE_PANEL_ID, 0, &Panel_Class.base, 0, 0, nullptr, mode->tree, 0};
    // Set on the owner ahead of the new child, which can then read its mode's 0xC062 value while
    // it is being built.
    ooc_send1(owner, WGT_SET_ATTRIBUTES, ooc_ptr(mode->attributes));
    ooc_send(owner, PANEL_ADD_CHILD, 0, ooc_ptr(&spec), 0);
    ooc_send2(owner, PANEL_CHANGE_ORDER, 1, 0);
    // The tables are reported before the mode, so a listener has them by the time it hears of the
    // new mode.
    CoreWidget_Report(o, IMM_NOTE_TABLES, ooc_ptr(&kTables));
    CoreWidget_Report(o, IMM_NOTE_MODE, mode->id);
    return 1;
}

OocWord ReportTables(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Static because the report passes its address, so the copy outlives this call. All managers
    // share it and the next call overwrites it.
    static IMM_TABLES tables;
    tables = kTables;
    // Only the second table is replaced; with no argument it is the empty table, never null.
    tables.second = a1 ? ooc_as<const void>(a1) : kEmptyTable;
    CoreWidget_Report(o, IMM_NOTE_TABLES_VALUE, ooc_ptr(&tables));
    return 0;
}

OocWord History(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    InputModeManager* m = M(o);
    switch (a1) {
    case 0:
        // Shifts from the old end so that nothing is overwritten too early. Three entries are
        // kept: after A, B, C and D are stored, D, C and B remain.
        m->history[2] = m->history[1];
        m->history[1] = m->history[0];
        m->history[0] = {m->row, CurrentModeId(m), static_cast<std::uint8_t>(a2)};
        break;
    case 1:
        m->history[0] = m->history[1];
        m->history[1] = m->history[2];
        break;
    case 2:
        std::memset(m->history, 0, sizeof m->history);
        break;
    default:
        break;
    }
    return 0;
}

OocWord Return(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InputModeManager* m = M(o);
    const IMM_HISTORY newest = m->history[0];
    // An empty entry has no row and loads nothing. Otherwise the row's own type and language lead
    // LoadRow to the same row: each pair occurs once in the table, and for an any-language row the
    // language passed matches no specific row. The stored mode id then goes to Select.
    if (newest.row) ooc_send(o, IMM_LOAD_ROW, newest.row->editor_type, newest.row->language, newest.mode);
    m->history[0] = m->history[1];
    m->history[1] = m->history[2];
    return 0;
}

OocWord Back(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InputModeManager* m = M(o);
    if (!m->list) return 0;
    // The index may come from a longer list, since LoadRow does not reset it. An index of 4 left
    // by a list of five is refused in a list of two.
    if (m->previous >= m->list->mode_count) return 0;
    const std::uint8_t p = m->previous;
    // Swaps the two indexes, so a second Back returns to where the first began. Next and Select
    // also note the mode they leave; Previous, First and Default do not.
    m->previous = static_cast<std::uint8_t>(m->current);
    m->current = static_cast<std::int8_t>(p);
    return ooc_send0(o, IMM_APPLY);
}

// Points into the constant row table, so the caller must not free it; null before the first row is
// loaded.
OocWord RowQuery(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(M(o)->row); }

OocWord HistoryQuery(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    InputModeManager* m = M(o);
    auto* out = ooc_as<IMM_HISTORY_ANSWER>(a2);
    if (!out) return 0;
    // 0 asks for the newest stored entry, 1 for the present row and mode with argument 0. Any
    // other value leaves the answer as the caller had it. The return value is 0 in each case, so
    // it tells nothing about success.
    if (a1 == 0) *out = {m->history[0].row, m->history[0].mode, m->history[0].argument};
    else if (a1 == 1) *out = {m->row, CurrentModeId(m), 0};
    return 0;
}

const OocEvent kEvents[] = {
    {IMM_DEFAULT, Default}, {IMM_NEXT, Next},         {IMM_PREVIOUS, Previous},        {IMM_FIRST, First},
    {IMM_SELECT, Select},   {IMM_LOAD_TYPE, LoadType}, {OOC_CONSTRUCT, Construct},     {IMM_APPLY, Apply},
    {IMM_REPORT_TABLES, ReportTables}, {IMM_HISTORY_OP, History}, {IMM_RETURN, Return}, {IMM_LOAD_ROW, LoadRow},
    {IMM_BACK, Back},       {IMM_ROW_QUERY, RowQuery}, {IMM_HISTORY_QUERY, HistoryQuery}, {0, nullptr},
};

}  // namespace

// LoadRow walks these pointers up to the null at the end. They follow the order of kRows, on which
// the choice between general and language rows depends.
const IMM_ROW* const imm_mode_table[] = {
#define R(i) &kRows[i]
    R(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), R(9), R(10), R(11), R(12), R(13), R(14), R(15), R(16),
    R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26), R(27), R(28), R(29), R(30), R(31), R(32),
    R(33), R(34), R(35), R(36), R(37), R(38), R(39), R(40), R(41), R(42), R(43), R(44), R(45), R(46), R(47), R(48),
    nullptr,
#undef R
};
// The pointers above are written out by hand, R(0) to R(48). A row added to or taken from kRows
// stops the build here until the list and this number are brought into line.
static_assert(kRowCount == 49);

const WidgetClass InputModeManager_Class = {
    {&InputModeManager_Class.base, &CoreWidget_Class.base, kEvents, 16, sizeof(InputModeManager),
     "InputModeManager"},
    nullptr, nullptr, 0, 0, nullptr};
