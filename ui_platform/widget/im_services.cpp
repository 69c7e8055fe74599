// The input-mode indicators, the soft-key and input labels, and the
// writing-language list that input methods offer.
#include <cstring>

#include "opt_app.h"
#include "font.h"
#include "gdi.h"
#include "im_abstr.h"
#include "text.h"
#include "txl.h"
#include "wgt_editor.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {

// Puts indicator images and labels on an input method's panel, offers the writing languages as a
// list, and makes and draws text views over the editor's buffer. Indicators and soft labels go to
// the method as messages pairing a static child entry with a short attribute list; input labels go
// to its parent. The pair last shown is remembered for all methods together, so removing the image
// must also clear that memory. Filling the language list records a code per row, which applying a
// row reads back. For a view the font is chosen first, since the geometry is computed from it.
constexpr std::uint32_t kIndicatorCodes[] = {
    0x80000002, 0x80000003, 0x80000004, 0x80000005, 0x80000006, 0x80000007, 0x80000008, 0x80000028,
    0x8000002C, 0x80000040, 0x80000041, 0x80000042, 0x80000043, 0x80000044, 0x80000045,
};
constexpr int kIndicatorCount = sizeof kIndicatorCodes / sizeof kIndicatorCodes[0];

// One attribute list per image code: the image attribute set to the code.
struct ImageList {
    // Three words are enough: the length, the attribute and its value. The length counts itself,
    // hence the 3 in MakeList and the 9 and 4 that open the longer lists here.
    AttrWord words[3];
};
constexpr ImageList MakeList(std::uint32_t code) { return {{3, attr_long(ATTR_ANIM_ID), code}}; }
// Must keep the order and length of kIndicatorCodes: InputIndicator_Show finds the index in one
// array and uses it in the other. The address of an entry also serves as the identity of the image
// shown.
constexpr ImageList kIndicatorLists[kIndicatorCount] = {
    MakeList(0x80000002), MakeList(0x80000003), MakeList(0x80000004), MakeList(0x80000005), MakeList(0x80000006),
    MakeList(0x80000007), MakeList(0x80000008), MakeList(0x80000028), MakeList(0x8000002C), MakeList(0x80000040),
    MakeList(0x80000041), MakeList(0x80000042), MakeList(0x80000043), MakeList(0x80000044), MakeList(0x80000045),
};
constexpr ImageList kSecondLists[2] = {MakeList(0x8000001E), MakeList(0x8000001A)};

// The image value is 0 here; InputIndicator_Show sends the real code in a separate list along with
// the entry.
constexpr AttrWord kIndicatorAttributes[] = {
    9, attr_short(0xC006, 1), attr_short(0xC02D, 30), attr_short(0xC02E, 34), attr_short(0xC031, 1),
    attr_long(ATTR_ANIM_ID), 0, 0, 0};
constexpr AttrWord kSecondAttributes[] = {
    9, attr_short(0xC006, 1), attr_short(0xC02D, 29), attr_short(0xC02E, 33), attr_short(0xC031, 1),
    attr_long(ATTR_ANIM_ID), 0, 0, 0};

// The pair last shown, kept once for the whole system.
const AttrWord* g_shown_list = nullptr;
// Only compared, never followed, so it does no harm by outliving the method it points to. It makes
// the same image count as new when another method shows it.
const AbstrIM* g_shown_im = nullptr;

// Soft-key panels of the three kinds and the label texts of the types.
const PANEL_CHILD_ENTRY kSoftSpecs[3] = {
    {1, 0, &LabelWidget_Class.base, PANEL_ZONE_LAST | 21, 0, nullptr, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, PANEL_ZONE_LAST | 22, 0, nullptr, nullptr, 0},
    {3, 0, &LabelWidget_Class.base, PANEL_ZONE_LAST | 23, 0, nullptr, nullptr, 0},
};
// Indexed by type, while kSoftSpecs is indexed by kind; the two are chosen independently.
constexpr AttrWord kSoftLabels[3][3] = {
    {3, attr_long(0x3004), 2866}, {3, attr_long(0x3004), 2869}, {3, attr_long(0x3004), 2871}};

constexpr AttrWord kInputLabelAttributes[] = {4, attr_short(0xC00F, 1), attr_short(0xC069, 0),
                                              attr_short(0xC010, 2)};

constexpr std::uint8_t kSwitchOffCode = 53;
constexpr std::uint16_t kSwitchOffText = 2873;
constexpr int kMaxLanguages = 29;

// Only the value 2 selects slot 2. Every other answer, a missing attribute included, falls back to
// slot 1.
std::uint8_t Slot(AbstrIM* im, std::uint16_t attribute) {
    return im_panel_attribute(im, attribute) == 2 ? 2 : 1;
}

}  // namespace

// The address of this entry goes into the show, replace and remove messages alike, so one object
// has to serve all three.
const PANEL_CHILD_ENTRY input_indicator_spec = {32, 0, &AnimationWidget_Class.base, 0, 0, kIndicatorAttributes,
                                                nullptr, 0};
const PANEL_CHILD_ENTRY second_indicator_spec = {31, 0, &AnimationWidget_Class.base, 0, 0, kSecondAttributes,
                                                 nullptr, 0};

bool input_indicator_code(std::uint32_t image) {
    for (std::uint32_t c : kIndicatorCodes)
        if (c == image) return true;
    return false;
}

// An unknown image sends nothing and leaves the remembered pair alone. When image and method both
// match that pair, the call returns early, even with replace set.
void InputIndicator_Show(AbstrIM* im, std::uint32_t image, int replace) {
    for (int i = 0; i < kIndicatorCount; ++i) {
        if (kIndicatorCodes[i] != image) continue;
        const AttrWord* list = kIndicatorLists[i].words;
        if (list == g_shown_list && im == g_shown_im) return;
        ooc_send2(im, replace ? IM_INDICATOR_REPLACE : IM_INDICATOR_SHOW, ooc_ptr(&input_indicator_spec),
                  ooc_ptr(list));
        g_shown_list = list;
        g_shown_im = im;
        return;
    }
}

// Forgetting is part of hiding: otherwise a later InputIndicator_Show of the same image would
// match the old pair and send nothing.
void InputIndicator_Hide(AbstrIM* im) {
    ooc_send1(im, IM_INDICATOR_REMOVE, ooc_ptr(&input_indicator_spec));
    input_indicator_forget();
}

void input_indicator_forget() {
    g_shown_list = nullptr;
    g_shown_im = nullptr;
}

// There is no memory of what is shown here, so each valid call sends. With remove_first set and
// which outside 1 and 2, the call only removes.
void SecondIndicator_Show(AbstrIM* im, int remove_first, int which) {
    if (remove_first) ooc_send1(im, IM_INDICATOR_REMOVE, ooc_ptr(&second_indicator_spec));
    if (which != 1 && which != 2) return;
    ooc_send2(im, IM_INDICATOR_SHOW, ooc_ptr(&second_indicator_spec), ooc_ptr(kSecondLists[which - 1].words));
}

void SecondIndicator_Hide(AbstrIM* im) { ooc_send1(im, IM_INDICATOR_REMOVE, ooc_ptr(&second_indicator_spec)); }

void SoftLabel_Show(AbstrIM* im, int type, int kind) {
    if (type < 0 || type > 2 || kind < 0 || kind > 2) return;
    ooc_send2(im, IM_PANEL_REQUEST, ooc_ptr(&kSoftSpecs[kind]), ooc_ptr(kSoftLabels[type]));
}

void InputLabel_Show(AbstrIM* im, std::uint8_t mode, std::uint16_t text_id, std::uint16_t widget_id) {
    // Text 0xFFFF means no label. Modes 0 and 1 add the label widget before sending its text; mode
    // 2 sends the text alone and so relies on a widget added earlier under the same id.
    if (text_id == 0xFFFF || mode > 2) return;
    void* owner = im->base.core.parent;
    if (!owner) return;
    if (mode < 2) {
        const PANEL_CHILD_ENTRY entry{widget_id, 0, &LabelWidget_Class.base, 0, 0, kInputLabelAttributes, nullptr, 0};
        ooc_send(owner, PANEL_ADD_CHILD, 0, ooc_ptr(&entry), 0);
    }
    const UI_EVENT_REC record{INPUT_LABEL_NOTE, widget_id, text_id, 0, 0};
    ooc_send1(owner, PANEL_HANDLE_EVENT, ooc_ptr(&record));
}

void WritingLang_FillList(AbstrIM* im) {
    OptListDelegStart* r = im->options;
    if (!r) return;
    const std::uint8_t predictive_slot = Slot(im, ATTR_PREDICTIVE_SLOT);
    const std::uint8_t language_slot = Slot(im, ATTR_WRITING_LANG_SLOT);
    const auto type = static_cast<std::uint8_t>(im_panel_attribute(im, ATTR_IM_EDITOR_TYPE));
    // Editor types 3, 4 and 32 lose code 15 below, and with it codes 16 and 25, which must also
    // equal the current text language.
    const bool allowed = type != 3 && type != 4 && type != 32;
    std::uint8_t found[kMaxLanguages];
    const int n = writing_lang_database_codes(found, kMaxLanguages);
    std::uint8_t codes[kMaxLanguages];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t c = found[i];
        if (c == 22 || c == 23 || c == 51) continue;
        if (c == 15 && !allowed) continue;
        if ((c == 16 || c == 25) && !(text_current_language == c && allowed)) continue;
        if (!writing_lang_row(c)) continue;  // no name to show
        codes[count++] = c;
    }
    // Row 0 stays selected when predictive input is off or the current language was filtered out.
    r->selected = 0;
    const std::uint8_t current = WritingLang_Get(language_slot);
    const int on = WritingLang_PredictiveOn(predictive_slot, allowed);
    int k = 0;
    // Clears codes of an earlier, longer list. Entry 0 matters most, as WritingLang_Apply tests it
    // for the switch-off row.
    std::memset(im->list_codes, 0, sizeof im->list_codes);
    // The switch-off row exists only while predictive input is on, and it shifts the languages
    // down by one. With codes 1 and 5 and 5 current, list_codes becomes 53, 1, 5, selected is 2
    // and count is 3.
    if (on == 1) {
        im->list_codes[k] = kSwitchOffCode;
        r->items[k++] = TEXT_ID(kSwitchOffText);
    }
    for (int i = 0; i < count; ++i) {
        if (on == 1 && codes[i] == current) r->selected = static_cast<std::uint8_t>(k);
        im->list_codes[k] = codes[i];
        r->items[k++] = TEXT_ID(writing_lang_row(codes[i])->name);
    }
    r->count = static_cast<std::uint8_t>(k);
}

// Row 0 has two meanings: with code 53 it turns predictive input off and leaves the language as it
// was, otherwise it is a language like the other rows. IM_3617 goes out even when the position is
// then rejected.
void WritingLang_Apply(AbstrIM* im, std::uint32_t position) {
    ooc_send0(im, IM_3617);
    if (position >= sizeof im->list_codes) return;
    std::uint8_t predictive = 0;
    if (position != 0 || im->list_codes[0] != kSwitchOffCode) {
        WritingLang_Set(Slot(im, ATTR_WRITING_LANG_SLOT), im->list_codes[position]);
        predictive = 1;
    }
    WritingLang_SetPredictive(Slot(im, ATTR_PREDICTIVE_SLOT), predictive);
    SoftLabel_Show(im, predictive, 0);
    ooc_send(im, IM_NOTIFY, IM_NOTE_187, im->editor_type, 0);
}

// Works on im->font itself, so the choice stays there after the call; a caller wanting it for a
// moment must save and restore the selection. The default name is filled in only when none is set,
// before the choice by class.
const gdi_font_record* im_view_font(AbstrIM* im) {
    std::uint8_t font_class = Font_ClassForEditorType(im->editor_type);
    if (font_class == 0) font_class = static_cast<std::uint8_t>(im_panel_attribute(im, 0xC04E));
    im->font.font_class = font_class;
    if (!im->font.font) {
        im->font.font = "velto_16";
        im->font.style = "norm";
        im->font.flags = 1;
    }
    Font_ChooseByClass(&im->font);
    const gdi_font_record* font = nullptr;
    if (font_find_by_name(im->font.font, im->font.style, &font) != FONT_FOUND) return nullptr;
    return font;
}

// Adding the gap to the height accounts for the last line needing none below it. With line height
// 16, gap 1 and area height 50 this gives 51 / 17 = 3 lines, which fill 3 * 16 + 2 = 50. A pitch
// of zero or less yields one line.
txl_geometry im_view_geometry(const AbstrIM* im, const gdi_font_record* font, const WIDGET_RECT& area) {
    const int per = font_line_height(font) + im->font.flags;
    return txl_geometry{static_cast<std::uint8_t>(per > 0 ? (area.height + im->font.flags) / per : 1), area.width,
                        area.height};
}

// Returns null without an editor, a font or a view. font_out is written as soon as the font is
// found, so it may be set even when the view could not be made. The caller has to destroy the
// view.
txl_view* im_editing_view_new(AbstrIM* im, const WIDGET_RECT& area, const gdi_font_record** font_out) {
    if (!im->editor) return nullptr;
    const gdi_font_record* font = im_view_font(im);
    if (!font) return nullptr;
    if (font_out) *font_out = font;
    const txl_geometry geometry = im_view_geometry(im, font, area);
    txl_view* view = txl_view_new_editing(font, im->font.flags, im->editor->buffer, &geometry, 8);
    if (view) txl_view_control(view, 12, 4, nullptr);
    return view;
}

void im_draw_caret(AbstrIM* im, txl_view* view) {
    const txl_marking caret{nullptr, 0, TXL_POS_CURSOR, TXL_POS_CARET, 7, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    view->ops->draw_marking(view, &gdi_lcd_disp, &im->base.ctx, 0x0FFF, 0x0000, &caret);
}

// Differs from the caret in having both ends at the cursor, so the marking covers no text, with
// the bar flag describing its end.
void im_draw_bar_cursor(AbstrIM* im, txl_view* view) {
    const txl_marking bar{nullptr, 0, TXL_POS_CURSOR, TXL_POS_CURSOR, 0, TXL_MARK_BAR_END | 5, 1, 1, 1, -1, 0, 0, 0, 0};
    view->ops->draw_marking(view, &gdi_lcd_disp, &im->base.ctx, 0x0FFF, 0x0000, &bar);
}

// The layout runs on every draw, before the lines are painted.
void im_view_draw(txl_view* view, const DrawableWidget& d, const WIDGET_RECT& area) {
    txl_view_layout(view, 0);
    txl_view_draw(view, &gdi_lcd_disp, &d.ctx, area.x, area.y, area.height);
}
