// The number fetch dialog's error note: the note text and its soft key.
// Its soft key closes it with the value 0 (browse again where the dialog
// may), the back key with 1 (dismissed).
#include "mfetch_deleg.h"

#include "panel.h"
#include "text.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kNoteClosed = 65;
const PanelActionWord kOk[] = {pa_head(PA_NOTIFY, kNoteClosed, PA_LAST | PA_ONE), 0};
const PanelActionWord kDismissed[] = {pa_head(PA_NOTIFY, kNoteClosed, PA_LAST | PA_ONE), 1};
const PANEL_MAP_ENTRY kMap[] = {
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kOk},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kDismissed},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
const AttrWord kText[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord* KeyText() {
    static const AttrWord a[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(2776))};
    return a;
}
const PANEL_CHILD_ENTRY kChildren[] = {
    {1, 0, &ButtonWidget_Class.base, 25, 0, KeyText(), nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 111 | PANEL_ZONE_LAST, 0, kText, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION mfetch_note = {kChildren, kMap, 0x180};
