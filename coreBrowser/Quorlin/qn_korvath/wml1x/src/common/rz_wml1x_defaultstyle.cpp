// The WML default style sheet: WML decks carry no style of their own, so
// each kind of element gets a few fixed box properties.
#include "rz_wml1x_defaultstyle.h"

#include "rz_css_property.h"
#include "rz_lmgr_container.h"
#include "rz_lmgr_text.h"
#include "rz_text.h"
#include "rzx_string.h"

namespace {

// Sets fixed CSS properties on one box per call, through Set, and keeps no state between calls.
// Strong and em reuse the bold and italic rules, and input and select share one frame. Two rules
// look beyond their own box: the link rule puts a space into the parent, and the image rule
// searches the ancestors. These two take full effect only on a box that already hangs in the tree.
constexpr RZ_Uint16 kItalic = 4;
constexpr RZ_Uint16 kInline = 27;
constexpr RZ_Uint16 kSolid = 55;
constexpr RZ_Uint16 kMedium = 66;
// With -xyz-focus-behavior: the border is drawn 2 pixels wider, and solid,
// while the box has the focus.
constexpr RZ_Uint16 kFocusBorder = 100;
constexpr RZ_Uint32 kLinkBlue = 0x0000FF;

RZ_Status_t Set(RZ_LMgr_Box_t* box, RZ_Uint16 property, RZ_LMgr_PropertyValue_t value) {
    return RZ_LMgr_Box_SetProperty(box, property, value);
}

// The input and select boxes' frame, and what the focus does to it.
RZ_Status_t FormBoxFrame(RZ_LMgr_Box_t* box) {
    // Only the status of the last property, the focus behavior, reaches the caller; the results of
    // the four before it are dropped.
    Set(box, RZ_CSS_PROP_BORDER_WIDTH, RZ_CSS_Value_Token(kMedium));
    Set(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_Value_Token(kSolid));
    Set(box, RZ_CSS_PROP_PADDING, RZ_CSS_Value_Px(2));
    Set(box, RZ_CSS_PROP_BORDER_COLOR, RZ_CSS_Value_Color(kLinkBlue));
    return Set(box, RZ_CSS_PROP_XYZ_FOCUS_BEHAVIOR, RZ_CSS_Value_Token(kFocusBorder));
}

}  // namespace

// The sizes here and in the big and small rules are absolute pixels, so nesting does not add up: a
// big inside a big is still 16, not larger.
RZ_Status_t RZ_Wml1x_DefaultStyle_Root(RZ_LMgr_Box_t* box) {
    return Set(box, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_Value_Px(12));
}

RZ_Status_t RZ_Wml1x_DefaultStyle_Paragraph(RZ_LMgr_Box_t* box) {
    Set(box, RZ_CSS_PROP_MARGIN_TOP, RZ_CSS_Value_Px(2));
    return Set(box, RZ_CSS_PROP_MARGIN_BOTTOM, RZ_CSS_Value_Px(2));
}

RZ_Status_t RZ_Wml1x_DefaultStyle_Bold(RZ_LMgr_Box_t* box) {
    return Set(box, RZ_CSS_PROP_FONT_WEIGHT, RZ_CSS_Value_Integer(700));
}

RZ_Status_t RZ_Wml1x_DefaultStyle_Strong(RZ_LMgr_Box_t* box) { return RZ_Wml1x_DefaultStyle_Bold(box); }

RZ_Status_t RZ_Wml1x_DefaultStyle_Big(RZ_LMgr_Box_t* box) {
    return Set(box, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_Value_Px(16));
}

RZ_Status_t RZ_Wml1x_DefaultStyle_Small(RZ_LMgr_Box_t* box) {
    return Set(box, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_Value_Px(9));
}

RZ_Status_t RZ_Wml1x_DefaultStyle_Italic(RZ_LMgr_Box_t* box) {
    return Set(box, RZ_CSS_PROP_FONT_STYLE, RZ_CSS_Value_Token(kItalic));
}

RZ_Status_t RZ_Wml1x_DefaultStyle_Em(RZ_LMgr_Box_t* box) { return RZ_Wml1x_DefaultStyle_Italic(box); }

RZ_Status_t RZ_Wml1x_DefaultStyle_Underline(RZ_LMgr_Box_t* box) {
    return Set(box, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_Value_Integer(1));
}

// Call this after the box was added to its parent, and once per link: each call on a box with a
// parent inserts another space box before it.
RZ_Status_t RZ_Wml1x_DefaultStyle_Link(RZ_LMgr_Box_t* box) {
    Set(box, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_Value_Integer(1));
    Set(box, RZ_CSS_PROP_COLOR, RZ_CSS_Value_Color(kLinkBlue));
    RZ_Status_t status = Set(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(kInline));
    // A space before the link keeps it apart from the text before it.
    RZ_Ucs2* space = RZ_Str_CvtFromAscii(" ");
    if (!space) return RZ_STAT_OUT_OF_MEMORY;
    // The text takes over the string, and the text box in turn the text; so the text is deleted by
    // hand only when no box could be made for it.
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(space, 1, RZ_TEXT_TAKE_OWNERSHIP);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_TextBox_t* spaceBox = RZ_LMgr_TextBox_New(1, text);
    if (!spaceBox) {
        RZ_Object_Delete(text);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    if (box->parent) {
        // The space becomes a sibling in front of the link, not a child, so it is neither
        // underlined nor part of the link. The status of the insertion replaces that of the
        // display property.
        status = RZ_LMgr_ContainerBox_InsertChildBefore(box->parent, &spaceBox->super.super.super, box);
        if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(spaceBox);
    } else {
        RZ_Object_Delete(spaceBox);
    }
    return status;
}

RZ_Status_t RZ_Wml1x_DefaultStyle_ImageInLink(RZ_LMgr_Box_t* box) {
    // The box is the image itself and its parent the img shell, so the search for a link starts at
    // the shell. An image outside a link gets no frame, which counts as success.
    RZ_LMgr_Box_t* wrapper = box->parent ? &box->parent->super : box;
    if (!RZ_LMgr_Box_FindAncestorWithInterface(wrapper, &RZ_LMgr_ActiveContainerBox_Class, false))
        return RZ_STAT_SUCCESS;
    Set(box, RZ_CSS_PROP_BORDER_WIDTH, RZ_CSS_Value_Token(kMedium));
    Set(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_Value_Token(kSolid));
    Set(box, RZ_CSS_PROP_BORDER_COLOR, RZ_CSS_Value_Color(kLinkBlue));
    return Set(box, RZ_CSS_PROP_XYZ_FOCUS_BEHAVIOR, RZ_CSS_Value_Token(kFocusBorder));
}

RZ_Status_t RZ_Wml1x_DefaultStyle_InputBox(RZ_LMgr_Box_t* box) { return FormBoxFrame(box); }

RZ_Status_t RZ_Wml1x_DefaultStyle_SelectBox(RZ_LMgr_Box_t* box) { return FormBoxFrame(box); }
