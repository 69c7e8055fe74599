// The row panel: its children, the rows widget and the mark pictures.
#include "row_panel.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "os_mem.h"
#include "text.h"
#include "wgt_pixmap.h"

extern const WidgetClass RowPanelRows_Class;

namespace {

const ucs2_char kEmpty[] = {0};
constexpr std::uint32_t kSwap = 0x100;  // the action's first two arguments exchanged

// A row: its mark and its text.
constexpr std::uint16_t kItemText = 0x7F21, kItemMark = 0x7F22;
constexpr std::uint16_t kItemLayout = 20, kItemMarkZone = 0x6A, kItemTextZone = 0x6B;
const PanelActionWord kItemTextFill[] = {
    pa_head(2, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kSwap), 0, ATTR_TEXT};
const PanelActionWord kItemMarkFill[] = {pa_head(1, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kSwap), 0,
                                         ATTR_ANIM_STATIC};
const PANEL_MAP_ENTRY kItemMap[] = {{kItemText, UI_KIND_EVENT, kItemTextFill},
                                    {kItemMark, UI_KIND_EVENT | PANEL_MAP_LAST, kItemMarkFill},
                                    {0, 0, nullptr}};
const AttrWord kItemTextAttrs[] = {5, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(0xC008, 0),
                                   attr_short(0xC010, 1), attr_short(ATTR_TEXT_ALIGN, 1)};
const AttrWord kItemMarkAttrs[] = {2, attr_short(ATTR_PIX_KEEP_MODE, 1)};
const PANEL_CHILD_ENTRY kItemChildren[] = {
    {1, 0, &AnimationWidget_Class.base, kItemMarkZone, 0, kItemMarkAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, kItemTextZone | PANEL_ZONE_LAST, 0, kItemTextAttrs, nullptr, 0},
};
const PANEL_DEFINITION kItemDefinition = {kItemChildren, kItemMap, kItemLayout};
const PANEL_CHILD_ENTRY kItem = {1, 0, &Panel_Class.base, 0, 0, nullptr, &kItemDefinition, 0};

// The marks: 8 x 8 drawings two pixels inside the 13 x 12 zone, one-bit
// vertical (bit y % 8 of byte (y / 8) * 13 + x).
constexpr int kMarkWidth = 13, kMarkHeight = 12, kMarkMargin = 2;
using Mark = std::array<std::uint8_t, 2 * kMarkWidth>;
constexpr Mark Draw(const char* const (&rows)[8]) {
    Mark m{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y][x] == '#') {
                const int px = x + kMarkMargin, py = y + kMarkMargin;
                std::uint8_t& column = m[(py / 8) * kMarkWidth + px];
                column = static_cast<std::uint8_t>(column | 1u << (py % 8));
            }
    return m;
}
constexpr Mark kBits[ROW_MARK_COUNT] = {
    Draw({"#####...", "#...##..", "#....#..", "#....#..", "#....#..", "#....#..", "######..", "........"}),
    Draw({"........", "########", "##....##", "#.#..#.#", "#..##..#", "#......#", "########", "........"}),
    Draw({"...##...", "..#..#..", ".#....#.", "########", "##....##", "#.#..#.#", "########", "........"}),
    Draw({"....#...", "....##..", "######..", "#######.", "######..", "....##..", "....#...", "........"}),
    Draw({"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"}),
    Draw({"#######.", ".#...#..", "..#.#...", "...#....", "..#.#...", ".#.#.#..", "#######.", "........"}),
    Draw({"........", "###.....", "#..#####", "#......#", "#......#", "#......#", "########", "........"}),
    Draw({"#####...", "#...##..", "#.##.#..", "#....#..", "#.###.#.", "#....#..", "######..", "........"}),
    Draw({"........", ".......#", "......#.", "#....#..", ".#..#...", "..##....", "...#....", "........"}),
    Draw({"########", "##....##", "#.#..#.#", "#..##..#", "#..##..#", "#.#..#.#", "##....##", "########"}),
    Draw({"########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########"}),
    Draw({"........", "........", "........", "........", "........", "........", "........", "........"}),
};
const ANIM_STATIC_PIXMAP kMarks[ROW_MARK_COUNT] = {
    {kBits[0].data(), 0, kMarkWidth, kMarkHeight},  {kBits[1].data(), 0, kMarkWidth, kMarkHeight},
    {kBits[2].data(), 0, kMarkWidth, kMarkHeight},  {kBits[3].data(), 0, kMarkWidth, kMarkHeight},
    {kBits[4].data(), 0, kMarkWidth, kMarkHeight},  {kBits[5].data(), 0, kMarkWidth, kMarkHeight},
    {kBits[6].data(), 0, kMarkWidth, kMarkHeight},  {kBits[7].data(), 0, kMarkWidth, kMarkHeight},
    {kBits[8].data(), 0, kMarkWidth, kMarkHeight},  {kBits[9].data(), 0, kMarkWidth, kMarkHeight},
    {kBits[10].data(), 0, kMarkWidth, kMarkHeight}, {kBits[11].data(), 0, kMarkWidth, kMarkHeight},
};

// The rows widget.
struct Rows {
    CoreWidget core;
    ucs2_char** texts;  // copies, one per row
    std::uint32_t count;
    std::uint16_t rows_ntf, focus_ntf;
    bool focus_second;
    std::uint32_t max_rows;
    RowPanelMarkOf mark_of;
};

Panel* Parent(void* o) { return static_cast<Panel*>(static_cast<Rows*>(o)->core.parent); }
void* Child(void* o, std::uint16_t id) {
    Panel* p = Parent(o);
    return p ? panel_child_by_id(p, id) : nullptr;
}

ucs2_char* Dup(const ucs2_char* text) {
    const std::size_t n = ucs2_strlen(text);
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (copy) std::memcpy(copy, text, (n + 1) * sizeof(ucs2_char));
    return copy;
}

void Free(Rows* r) {
    for (std::uint32_t i = 0; r->texts && i < r->count; ++i)
        if (r->texts[i]) os_block_dealloc(r->texts[i]);
    if (r->texts) os_block_dealloc(r->texts);
    r->texts = nullptr;
    r->count = 0;
}

// The widget's own attributes (see the header); others are not passed on.
void TakeAttributes(Rows* r, const AttrWord* a) {
    if (!a) return;
    const auto n = static_cast<std::size_t>(a[0]);
    for (std::size_t k = 1; k < n; ++k) {
        const std::uint16_t id = attr_id_of(a[k]);
        const auto value = static_cast<std::uint16_t>(a[k] & 0xFFFF);
        if (!attr_is_short(id)) {
            if (k + 1 >= n) break;
            if (id == ROW_PANEL_ATTR_MARK_OF) r->mark_of = reinterpret_cast<RowPanelMarkOf>(a[k + 1]);
            ++k;
            continue;
        }
        switch (id) {
            case ROW_PANEL_ATTR_ROWS_NTF: r->rows_ntf = value; break;
            case ROW_PANEL_ATTR_FOCUS_NTF: r->focus_ntf = value; break;
            case ROW_PANEL_ATTR_FOCUS_SECOND: r->focus_second = value != 0; break;
            case ROW_PANEL_ATTR_MAX_ROWS: r->max_rows = value; break;
            default: break;
        }
    }
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&RowPanelRows_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id, 0);
    auto* r = static_cast<Rows*>(o);
    r->texts = nullptr;
    r->count = 0;
    r->rows_ntf = 0;
    r->focus_ntf = 0;
    r->focus_second = false;
    r->max_rows = 255;
    r->mark_of = nullptr;
    TakeAttributes(r, e->attributes);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Free(static_cast<Rows*>(o));
    return ooc_send_super(&RowPanelRows_Class.base, o, id, a1, a2, a3);
}

void RowEvent(void* list, std::uint32_t index, std::uint16_t event, OocWord value) {
    const LIST_ITEM_EVENT e{event, value, 0, 0};
    ooc_send2(list, PM_PS_LIST_ITEMEVENT, index, ooc_ptr(&e));
}

OocWord Command(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto* r = static_cast<Rows*>(o);
    void* list = Child(o, ROW_PANEL_CHILD_LIST);
    if (!list) return 0;
    switch (id) {
        case ROW_PANEL_ROWS_COUNT: {
            std::uint32_t count = static_cast<std::uint32_t>(a2);
            if (count > r->max_rows) count = r->max_rows;
            if (r->count != 0 || count == 0) break;  // made once per panel
            auto** items = static_cast<const PANEL_CHILD_ENTRY**>(os_block_alloc(count * sizeof(void*)));
            r->texts = static_cast<ucs2_char**>(os_block_alloc(count * sizeof(ucs2_char*)));
            if (!items || !r->texts) {
                if (items) os_block_dealloc(items);
                if (r->texts) os_block_dealloc(r->texts);
                r->texts = nullptr;
                break;
            }
            for (std::uint32_t k = 0; k < count; ++k) {
                items[k] = &kItem;
                r->texts[k] = nullptr;
            }
            r->count = count;
            const LIST_ITEMS_REC rec{0, count, items};
            ooc_send1(list, PM_PS_LIST_SETITEMS, ooc_ptr(&rec));
            os_block_dealloc(items);
            if (r->rows_ntf) panel_notify_owner(Parent(o), r->rows_ntf, 0, count, 0);
            break;
        }
        case ROW_PANEL_ROWS_FOCUS:
            if (static_cast<std::uint32_t>(a2) < r->count) ooc_send2(list, WGT_SET_ATTRIBUTE, LIST_ATTR_FOCUS, a2);
            break;
        case ROW_PANEL_ROWS_MARK: {
            if (static_cast<std::uint32_t>(a1) >= r->count) break;
            const std::uint8_t mark = r->mark_of ? r->mark_of(a2) : static_cast<std::uint8_t>(a2);
            RowEvent(list, static_cast<std::uint32_t>(a1), kItemMark, ooc_ptr(row_panel_mark(mark)));
            break;
        }
        case ROW_PANEL_ROWS_TEXT: {
            const std::uint32_t i = static_cast<std::uint32_t>(a1);
            if (i >= r->count) break;
            const ucs2_char* text = text_get(ooc_as<const ucs2_char>(a2), text_current_language);
            ucs2_char* copy = Dup(text ? text : kEmpty);
            if (!copy) break;
            if (r->texts[i]) os_block_dealloc(r->texts[i]);
            r->texts[i] = copy;
            RowEvent(list, i, kItemText, ooc_ptr(copy));
            break;
        }
        case ROW_PANEL_ROWS_TOP: return widget_attribute(list, LIST_ATTR_FIRST);
        case LIST_CODE_FOCUS: {
            const auto focus = static_cast<std::int32_t>(static_cast<std::intptr_t>(a2));
            if (focus >= 0 && r->focus_ntf) {
                if (r->focus_second)
                    panel_notify_owner(Parent(o), r->focus_ntf, 0, static_cast<OocWord>(focus), 0);
                else
                    panel_notify_owner(Parent(o), r->focus_ntf, static_cast<OocWord>(focus), 0, 0);
            }
            break;
        }
        default: return 0;
    }
    return 1;
}

const OocEvent kRowsEvents[] = {
    {OOC_CONSTRUCT, Construct},        {OOC_FINALIZE, Finalize},         {ROW_PANEL_ROWS_COUNT, Command},
    {ROW_PANEL_ROWS_FOCUS, Command},   {ROW_PANEL_ROWS_MARK, Command},   {ROW_PANEL_ROWS_TEXT, Command},
    {ROW_PANEL_ROWS_TOP, Command},     {LIST_CODE_FOCUS, Command},       {0, nullptr},
};

// The title in the small font of the strip, centred.
const FontSpec kTitleFont = {"velto_9", "light"};

}  // namespace

const ANIM_STATIC_PIXMAP* row_panel_mark(std::uint8_t mark) {
    return &kMarks[mark < ROW_MARK_COUNT ? mark : ROW_MARK_PAGE];
}

const AttrWord row_panel_title_attrs[] = {6, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_long(ATTR_TEXT_FONTSPEC),
                                          ooc_ptr(&kTitleFont), attr_short(ATTR_TEXT_ALIGN, 4)};
const AttrWord row_panel_key_attrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord row_panel_list_attrs[] = {6, attr_short(LIST_ATTR_SCROLL_MODE, 1), attr_short(LIST_ATTR_WINDOWED, 0),
                                         attr_short(LIST_ATTR_HIGHLIGHT, 1), attr_long(LIST_ATTR_LAST_INDEX),
                                         static_cast<AttrWord>(-1)};
const PANEL_DEFINITION row_panel_list_rows = {nullptr, nullptr, 222};
const PanelActionWord row_panel_up[] = {pa_head(ROW_PANEL_CHILD_LIST, PM_PS_LIST_MOVE, PA_LAST | PA_ONE),
                                        static_cast<OocWord>(-1)};
const PanelActionWord row_panel_down[] = {pa_head(ROW_PANEL_CHILD_LIST, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), 1};

const WidgetClass RowPanelRows_Class = {
    {&RowPanelRows_Class.base, &CoreWidget_Class.base, kRowsEvents,
     static_cast<std::uint16_t>(std::size(kRowsEvents) - 1), sizeof(Rows), "RowPanelRows"},
    nullptr, nullptr, 0, 0, nullptr};
