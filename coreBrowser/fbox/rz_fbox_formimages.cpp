// The bitmaps of check boxes, radio buttons and options: 10 by 10 pixels,
// one bit a pixel, two bytes a row (a set bit white; the last six bits of a
// row are not drawn), one picture for each pair of focus and state.
#include "rz_fbox_checkbox.h"
#include "rz_fbox_select.h"
#include "rz_fbox_utils.h"
#include "rz_image_simple.h"

namespace {

// Builds the eight pictures of check boxes and radio buttons as static data and picks one of them
// for a box at run time. Each array of rows is wrapped in an image object, and two tables pair
// those images with a focus flag and a checked flag. The platform class record holds both tables,
// and a global object of that class leads to them. The lookup chooses a table by the class of the
// box, then an image by the two flags.
#define ROWS(a, b, c, d, e, f, g, h, i, j)                                                                      \
    {(a) >> 8, (a) & 0xFF, (b) >> 8, (b) & 0xFF, (c) >> 8, (c) & 0xFF, (d) >> 8, (d) & 0xFF, (e) >> 8, (e) & 0xFF, \
     (f) >> 8, (f) & 0xFF, (g) >> 8, (g) & 0xFF, (h) >> 8, (h) & 0xFF, (i) >> 8, (i) & 0xFF, (j) >> 8, (j) & 0xFF}

// Each value is one row, stored high byte first: 0x7F80 becomes 0x7F, 0x80, so ten values give the
// 20 bytes of a picture. The drawn pixels are the top ten bits of a value.
const RZ_Uint8 kCheckFocusOn[] = ROWS(0x0000, 0x7F80, 0x5280, 0x5E80, 0x4C80, 0x4C80, 0x5E80, 0x5280, 0x7F80, 0x0000);
const RZ_Uint8 kCheckOn[] = ROWS(0xFFC0, 0x8040, 0xAD40, 0xA140, 0xB340, 0xB340, 0xA140, 0xAD40, 0x8040, 0xFFC0);
const RZ_Uint8 kCheckFocusOff[] = ROWS(0x0000, 0x7F80, 0x4080, 0x4080, 0x4080, 0x4080, 0x4080, 0x4080, 0x7F80, 0x0000);
const RZ_Uint8 kCheckOff[] = ROWS(0xFFC0, 0x8040, 0xBF40, 0xBF40, 0xBF40, 0xBF40, 0xBF40, 0xBF40, 0x8040, 0xFFC0);
const RZ_Uint8 kRadioFocusOn[] = ROWS(0x0000, 0x1E00, 0x2100, 0x4C80, 0x5E80, 0x5E80, 0x4C80, 0x2100, 0x1E00, 0x0000);
const RZ_Uint8 kRadioOn[] = ROWS(0xFFC0, 0xE1C0, 0xDEC0, 0xB340, 0xA140, 0xA140, 0xB340, 0xDEC0, 0xE1C0, 0xFFC0);
const RZ_Uint8 kRadioFocusOff[] = ROWS(0x0000, 0x1E00, 0x2100, 0x4080, 0x4080, 0x4080, 0x4080, 0x2100, 0x1E00, 0x0000);
const RZ_Uint8 kRadioOff[] = ROWS(0xFFC0, 0xE1C0, 0xDEC0, 0xBF40, 0xBF40, 0xBF40, 0xBF40, 0xDEC0, 0xE1C0, 0xFFC0);

#undef ROWS

constexpr RZ_Image_Simple_t Picture(const RZ_Uint8* rows) {
    // Keeps the address of the rows, so they must live as long as the picture; the arrays above
    // are static for that reason.
    return RZ_Image_Simple_t{{{&RZ_Image_Simple_Class.dynamic.base.core}, 0, 0, 0}, 10, 10, 1, rows, 1};
}

// Writable only because the image slots may store the loop count; nothing
// that a never-animated picture calls does.
RZ_Image_Simple_t g_checkFocusOn = Picture(kCheckFocusOn);
RZ_Image_Simple_t g_checkOn = Picture(kCheckOn);
RZ_Image_Simple_t g_checkFocusOff = Picture(kCheckFocusOff);
RZ_Image_Simple_t g_checkOff = Picture(kCheckOff);
RZ_Image_Simple_t g_radioFocusOn = Picture(kRadioFocusOn);
RZ_Image_Simple_t g_radioOn = Picture(kRadioOn);
RZ_Image_Simple_t g_radioFocusOff = Picture(kRadioFocusOff);
RZ_Image_Simple_t g_radioOff = Picture(kRadioOff);

// Each pair of flags occurs once, so the order of the entries does not matter to the lookup.
const RZ_FBox_FormImages_Entry_t kCheckBoxes[] = {
    {1, 1, &g_checkFocusOn.super},
    {0, 1, &g_checkOn.super},
    {1, 0, &g_checkFocusOff.super},
    {0, 0, &g_checkOff.super},
};
const RZ_FBox_FormImages_Entry_t kRadioButtons[] = {
    {1, 1, &g_radioFocusOn.super},
    {0, 1, &g_radioOn.super},
    {1, 0, &g_radioFocusOff.super},
    {0, 0, &g_radioOff.super},
};

}  // namespace

const RZ_FBox_FormImages_Class_t RZ_FBox_FormImages_Class = {
    {{RZ_Class(&RZ_Object_Base_Class), RZ_Object_Core_QuerySecondary}, nullptr}};

const RZ_FBox_UJXFormImages_Class_t RZ_FBox_UJXFormImages_Class = {
    {{{RZ_Class(&RZ_FBox_FormImages_Class), RZ_Object_Core_QuerySecondary}, nullptr}},
    {static_cast<RZ_Uint8>(sizeof kCheckBoxes / sizeof kCheckBoxes[0]), kCheckBoxes},
    {static_cast<RZ_Uint8>(sizeof kRadioButtons / sizeof kRadioButtons[0]), kRadioButtons},
};

const RZ_FBox_FormImages_t RZ_FBox_UJXFormImages = {{RZ_Class(&RZ_FBox_UJXFormImages_Class)}};

RZ_Image_AbstractImage_t* RZ_FBox_FormImages_GetImage(const RZ_FBox_FormImages_t* images, RZ_Uint8 hasFocus,
                                                      RZ_Uint8 checked, RZ_FBox_FormBox_t* box) {
    // Reads the tables through the platform class record, so the object passed in must have a
    // class of that layout, as RZ_FBox_UJXFormImages has.
    const auto* cls = RZ_ClassOf<RZ_FBox_UJXFormImages_Class_t>(images);
    const RZ_FBox_FormImages_Table_t* table = nullptr;
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_RadioBox_Class)) {
        table = &cls->radioButtons;
    } else if (RZ_Object_IsInstanceOf(box, &RZ_FBox_OptionBox_Class)) {
        // Several options may be on: check boxes; else radio buttons.
        table = RZ_FBox_OptionBox_IsMultiple(reinterpret_cast<RZ_FBox_OptionBox_t*>(box)) ? &cls->checkBoxes
                                                                                           : &cls->radioButtons;
    } else if (RZ_Object_IsInstanceOf(box, &RZ_FBox_CheckBox_Class)) {
        table = &cls->checkBoxes;
    } else {
        // A box of another class has no picture; the caller must expect null.
        return nullptr;
    }
    // The flags are compared by value, not by truth: the tables hold only 0 and 1, so a flag of 2
    // matches no entry and the answer is null.
    for (RZ_Uint8 i = 0; i < table->count; ++i)
        if (table->entries[i].hasFocus == hasFocus && table->entries[i].checked == checked)
            return table->entries[i].image;
    return nullptr;
}
