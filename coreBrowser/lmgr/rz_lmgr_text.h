// Leaf boxes (the base of text, image and rule boxes), text boxes over one
// text object with their continuation pieces, and the line break box. A
// text box measures and draws its text with its parent's font and colour,
// collapses white space, drops a space at line ends, transforms the case,
// and when the line has too little room breaks at a word or a character
// into a first part that stays and a continuation that goes to the next
// line.
#pragma once

#include "rz_lmgr_box.h"

struct RZ_LMgr_LeafBox_t {
    RZ_LMgr_Box_t super;
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_LeafBox_Class;
// The leaf box's answer to operation 4: true.
RZ_Bool RZ_LMgr_LeafBox_HasFixedContentSize(RZ_LMgr_Box_t* box);

// `length`: bits 0 to 13 the characters shown from the box's start (0: to
// the end of the text, until the display text is first made), bit 14 drop
// one trailing white-space character, bit 15 drop one leading one.
constexpr RZ_Uint16 RZ_LMGR_TEXT_COUNT = 0x3FFF;
constexpr RZ_Uint16 RZ_LMGR_TEXT_DROP_TRAILING = 0x4000;
constexpr RZ_Uint16 RZ_LMGR_TEXT_DROP_LEADING = 0x8000;

struct RZ_LMgr_SplitTextBox_t;
struct RZ_LMgr_AbstractTextBox_t {
    RZ_LMgr_LeafBox_t super;
    RZ_Uint16 length;
    // The piece that continues this one on a later line; not owned, but
    // deleted with this one (it shows this one's text).
    RZ_LMgr_SplitTextBox_t* continuation;
};
struct RZ_LMgr_TextBox_t {
    RZ_LMgr_AbstractTextBox_t super;
    RZ_Text_Abstract_t* text;  // owned
};
struct RZ_LMgr_SplitTextBox_t {
    RZ_LMgr_AbstractTextBox_t super;
    RZ_LMgr_AbstractTextBox_t* previous;  // the piece this one continues; not owned
};
struct RZ_LMgr_AbstractTextBox_Class_t {
    RZ_LMgr_Box_Class_t box;
    RZ_Text_Abstract_t* (*getText)(RZ_LMgr_AbstractTextBox_t* box);  // 11
    RZ_Uint16 (*getStart)(RZ_LMgr_AbstractTextBox_t* box);           // 12
};
extern const RZ_LMgr_AbstractTextBox_Class_t RZ_LMgr_AbstractTextBox_Class;
extern const RZ_LMgr_AbstractTextBox_Class_t RZ_LMgr_TextBox_Class;
extern const RZ_LMgr_AbstractTextBox_Class_t RZ_LMgr_SplitTextBox_Class;

struct RZ_LMgr_BreakBox_t {
    RZ_LMgr_Box_t super;
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_BreakBox_Class;

RZ_LMgr_TextBox_t* RZ_LMgr_TextBox_New(RZ_Uint16 capacity, RZ_Text_Abstract_t* text);
RZ_LMgr_SplitTextBox_t* RZ_LMgr_SplitTextBox_New(RZ_LMgr_AbstractTextBox_t* previous, RZ_Uint16 length);
RZ_LMgr_BreakBox_t* RZ_LMgr_BreakBox_New(RZ_Uint16 capacity);

inline RZ_Text_Abstract_t* RZ_LMgr_AbstractTextBox_GetText(RZ_LMgr_AbstractTextBox_t* box) {
    return RZ_ClassOf<RZ_LMgr_AbstractTextBox_Class_t>(box)->getText(box);
}
inline RZ_Uint16 RZ_LMgr_AbstractTextBox_GetStart(RZ_LMgr_AbstractTextBox_t* box) {
    return RZ_ClassOf<RZ_LMgr_AbstractTextBox_Class_t>(box)->getStart(box);
}

// A new UCS-2 text of the characters the box shows (trimmed: without the
// white space its drop bits name); the caller deletes it; null when out of
// memory.
RZ_Text_Abstract_t* RZ_LMgr_AbstractTextBox_GetDisplayText(RZ_LMgr_AbstractTextBox_t* box, RZ_Bool trim);
RZ_Status_t RZ_LMgr_AbstractTextBox_GetSpaceFlags(RZ_LMgr_AbstractTextBox_t* box, RZ_Bool* startsWithSpace,
                                                  RZ_Bool* endsWithSpace, RZ_Bool* endsWithLineFeed);
RZ_Bool RZ_LMgr_AbstractTextBox_IsWhiteSpace(RZ_LMgr_AbstractTextBox_t* box);
// 0 left to right, 1 right to left, 4 only white space.
constexpr RZ_Uint8 RZ_LMGR_DIRECTION_NONE = 4;
RZ_Status_t RZ_LMgr_AbstractTextBox_GetDirection(RZ_LMgr_AbstractTextBox_t* box, RZ_Uint8* direction);
RZ_Status_t RZ_LMgr_AbstractTextBox_MeasureText(RZ_LMgr_AbstractTextBox_t* box, RZ_LMgr_Size_t* size);
// From the text box's parent; every out may be null.
RZ_Status_t RZ_LMgr_AbstractTextBox_GetTextStyle(RZ_LMgr_AbstractTextBox_t* box, RZ_GDI_Font_t** font,
                                                 RZ_GDI_Color_t* colour, RZ_Int32* decoration, RZ_Bool* wrap,
                                                 RZ_Uint16* transform);
RZ_LMgr_SplitTextBox_t* RZ_LMgr_AbstractTextBox_MakeSplitBox(RZ_LMgr_AbstractTextBox_t* box,
                                                             RZ_Text_Abstract_t* displayText, RZ_Uint16 keepCount);
// Applies `text-transform` to a terminated string; the result may be the
// string itself.
RZ_Status_t RZ_LMgr_AbstractTextBox_TransformText(RZ_LMgr_AbstractTextBox_t* box, RZ_Ucs2* string,
                                                  RZ_Ucs2** result);
RZ_Status_t RZ_LMgr_AbstractTextBox_SaveDrawingState(RZ_GDI_DC* dc, RZ_GDI_Font_t** font, RZ_GDI_Color_t* foreground,
                                                     RZ_GDI_Color_t* background, RZ_Uint32* paintMode);
RZ_Status_t RZ_LMgr_AbstractTextBox_SetDrawingState(RZ_GDI_DC* dc, RZ_GDI_Font_t* font, RZ_GDI_Color_t foreground,
                                                    RZ_GDI_Color_t background, RZ_Uint32 paintMode);

// The text boxes' operations, for the classes that share them.
RZ_Status_t RZ_LMgr_AbstractTextBox_Split(RZ_LMgr_Box_t* box, RZ_Int16 space, RZ_LMgr_Box_t** splitBox,
                                          RZ_Uint8 flags);
RZ_Status_t RZ_LMgr_AbstractTextBox_Resize(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_LMgr_AbstractTextBox_GetMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size);
RZ_Status_t RZ_LMgr_AbstractTextBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
RZ_Int16 RZ_LMgr_AbstractTextBox_GetBaseline(RZ_LMgr_Box_t* box);
