// What the form boxes and their skins share: fitting a text into a width
// with "...", the box font's character size, the widest a box may become,
// a box's document root, the input-format operations, and the bitmaps of
// check boxes and radio buttons.
#pragma once

#include "rz_fbox_formbox.h"

struct RZ_Image_AbstractImage_t;

// How many characters of the text (n of them; the last ones with fromEnd)
// fit the width, with room for "..." once the whole text does not; 10 when
// "..." cannot be made.
RZ_Status_t RZ_FBox_FormBoxUtils_TruncateText(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Uint16 n,
                                              RZ_Int16 maxWidth, RZ_Uint16* count, RZ_Uint8 fromEnd);
// The extent of "M" in the font of the skin's box; 1.
RZ_Status_t RZ_FBox_FormBoxUtils_GetCharSize(RZ_FBox_Skin_t* skin, RZ_LMgr_Size_t* extent);
RZ_Uint16 RZ_FBox_FormBoxUtils_GetMaxWidth(RZ_LMgr_Box_t* box);
// The document root (an RZ_HED_DocumentRoot_t) above the liaison's content
// handler, or null.
void* RZ_FBox_FormBoxUtils_GetDocumentRoot(RZ_FBox_FormBox_t* box);
// Input formats: a backslash marks the next character as a literal.
RZ_Uint16 RZ_FBox_FormBoxUtils_CountFormatLiterals(const RZ_Ucs2* format);
// Merges the typed characters into the format; the typed characters not used.
const RZ_Ucs2* RZ_FBox_FormBoxUtils_ApplyFormat(const RZ_Ucs2* format, const RZ_Ucs2* typed, RZ_Ucs2* buffer,
                                                RZ_Uint16 count);
void RZ_FBox_FormBoxUtils_StripFormat(const RZ_Ucs2* format, const RZ_Ucs2* value, RZ_Ucs2* buffer,
                                      RZ_Uint16 count);

// The form images: a constant object whose class holds the check-box and
// radio-button tables.
struct RZ_FBox_FormImages_t {
    RZ_Object_Core_t core;
};
struct RZ_FBox_FormImages_Entry_t {
    RZ_Uint8 hasFocus;
    RZ_Uint8 checked;
    RZ_Image_AbstractImage_t* image;  // a 10 x 10 simple image; constant
};
struct RZ_FBox_FormImages_Table_t {
    RZ_Uint8 count;
    const RZ_FBox_FormImages_Entry_t* entries;
};
struct RZ_FBox_FormImages_Class_t {
    RZ_Object_BaseClass_t base;
};
struct RZ_FBox_UJXFormImages_Class_t {
    RZ_FBox_FormImages_Class_t images;
    RZ_FBox_FormImages_Table_t checkBoxes;
    RZ_FBox_FormImages_Table_t radioButtons;
};
extern const RZ_FBox_FormImages_Class_t RZ_FBox_FormImages_Class;
extern const RZ_FBox_UJXFormImages_Class_t RZ_FBox_UJXFormImages_Class;
extern const RZ_FBox_FormImages_t RZ_FBox_UJXFormImages;
// Null for a box that is no check box, radio box or option box.
RZ_Image_AbstractImage_t* RZ_FBox_FormImages_GetImage(const RZ_FBox_FormImages_t* images, RZ_Uint8 hasFocus,
                                                      RZ_Uint8 checked, RZ_FBox_FormBox_t* box);
