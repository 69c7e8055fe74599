// The indicators' constant descriptors.
#include "indicators.h"

#include <array>

#include "panel.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

const FontSpec indicator_bar_font = {"velto_9", "light"};

namespace {

// Indicator bar groups (IndLayout): 1 left, 2 right, 4 centre; the order
// within a group and the level by which an indicator is dropped when the
// bar is full.
constexpr AttrWord kLeft[] = {4, attr_short(0xC006, 1), attr_short(0xC02D, 1), attr_short(0xC02E, 1)};
constexpr AttrWord kRight[] = {4, attr_short(0xC006, 2), attr_short(0xC02D, 2), attr_short(0xC02E, 1)};
constexpr AttrWord kCentre[] = {4, attr_short(0xC006, 4), attr_short(0xC02D, 3), attr_short(0xC02E, 0)};

// The counter's text in the small font of the bar.
const AttrWord kCounter[] = {7, attr_short(0xC006, 1), attr_short(0xC02D, 1), attr_short(0xC02E, 1),
                             attr_short(ATTR_TRANSPARENT, 0), attr_long(ATTR_TEXT_FONTSPEC),
                             reinterpret_cast<AttrWord>(&indicator_bar_font)};

constexpr const AttrWord* GroupOf(std::uint16_t id) {
    if (id == INDICATOR_MENU_TITLE || id == INDICATOR_MENU_PATH) return kCentre;
    if (id == INDICATOR_EDITOR_COUNTER) return kCounter;
    return id % 2 ? kLeft : kRight;
}
// Indicators that show a picture (an animation of the tables): the
// picture indicator, and the voice message indicators (voice, the stored
// announcing message, fax, e-mail and other messages) and the new
// multimedia message indicator.
constexpr bool ShowsPicture(std::uint16_t id) {
    return id == INDICATOR_PICTURE || id == INDICATOR_VOICE_MESSAGES || id == INDICATOR_MESSAGE_STORED ||
           id == INDICATOR_FAX_MESSAGES || id == INDICATOR_EMAIL_MESSAGES || id == INDICATOR_MMS_MESSAGES;
}
constexpr std::uint16_t ZoneOf(std::uint16_t id) {
    if (id == INDICATOR_MENU_TITLE || id == INDICATOR_MENU_PATH) return 0x03;
    return id % 2 ? 0x01 : 0x02;
}

}  // namespace

const PANEL_CHILD_ENTRY indicator_descriptors[INDICATOR_LAST_ID + 1] = {
#define I(id)                                                                                              \
    PANEL_CHILD_ENTRY{id, 0, ShowsPicture(id) ? &AnimationWidget_Class.base : &LabelWidget_Class.base, \
                      ZoneOf(id), 0, GroupOf(id), nullptr, 0}
    PANEL_CHILD_ENTRY{},
    I(0x01), I(0x02), I(0x03), I(0x04), I(0x05), I(0x06), I(0x07), I(0x08), I(0x09), I(0x0A), I(0x0B), I(0x0C),
    I(0x0D), I(0x0E), I(0x0F), I(0x10), I(0x11), I(0x12), I(0x13), I(0x14), I(0x15), I(0x16), I(0x17), I(0x18),
    I(0x19), I(0x1A), I(0x1B), I(0x1C), I(0x1D), I(0x1E), I(0x1F), I(0x20), I(0x21), I(0x22), I(0x23), I(0x24),
    I(0x25), I(0x26), I(0x27), I(0x28), I(0x29), I(0x2A), I(0x2B), I(0x2C), I(0x2D), I(0x2E), I(0x2F), I(0x30),
    I(0x31), I(0x32), I(0x33), I(0x34), I(0x35), I(0x36), I(0x37), I(0x38), I(0x39), I(0x3A), I(0x3B), I(0x3C),
    I(0x3D), I(0x3E), I(0x3F), I(0x40), I(0x41), I(0x42), I(0x43), I(0x44), I(0x45), I(0x46),
#undef I
};
static_assert(INDICATOR_LAST_ID == 0x46, "one descriptor per id");

const PANEL_CHILD_ENTRY* indicator_descriptor(std::uint16_t id) {
    return id >= 1 && id <= INDICATOR_LAST_ID ? &indicator_descriptors[id] : nullptr;
}
