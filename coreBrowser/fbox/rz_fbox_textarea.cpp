// The text area box (an input box shown on several rows) and the phone's
// text-area skin: the value broken into lines that fit the inner width, as
// many drawn as the box has rows, the last one cut with "..." when more
// follows; editing through the phone's editor as for input boxes.
#include "rz_fbox_ujxskin_support.h"

#include "rz_fbox_utils.h"
#include "rzx_mem_ujx.h"

using namespace ujxskin;

namespace {

// Three characters with no terminator, so they are copied by size and the zero after them has to
// come from the target buffer.
const RZ_Ucs2 kEllipsis[] = {'.', '.', '.'};

// The cast holds only for skins of RZ_FBox_UJXTextAreaSkin_Class, whose operations are the ones
// that reach it; the input skin is the first member.
RZ_FBox_UJXTextAreaSkin_t* AreaSkin(RZ_FBox_InputSkin_t* skin) {
    return reinterpret_cast<RZ_FBox_UJXTextAreaSkin_t*>(skin);
}

// The line stays owned by the skin's list. Null when the fetch fills nothing in, which callers
// check for.
RZ_Text_Abstract_t* LineAt(RZ_FBox_UJXTextAreaSkin_t* skin, RZ_Uint16 index) {
    RZ_Text_Abstract_t* line = nullptr;
    RZ_ADT_Vector_GetElementAt(skin->textList, index, &line);
    return line;
}

// Answers 0 without a list, so clearing and destruction also work on a skin whose list could not
// be made.
RZ_Uint16 LineCount(RZ_FBox_UJXTextAreaSkin_t* skin) {
    return skin->textList ? RZ_ADT_Vector_GetSize(skin->textList) : 0;
}

RZ_Uint16 RowsOf(RZ_FBox_InputBox_t* box) { return RZ_FBox_InputBox_ClassOf(box)->getRows(box); }

// The characters of the first line: a line feed when the text before it
// fits, else the layout engine's breaks of two kinds; 184 when none fits.
RZ_Status_t SplitLine(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width, RZ_Bool rightToLeft,
                      RZ_Text_Length_t* count) {
    static const RZ_Uint8 kModes[] = {RZ_GDI_FIT_LINE_FEED, RZ_GDI_FIT_WORD, RZ_GDI_FIT_CHARACTER};
    RZ_Status_t status = RZ_STAT_LMGR_SPLIT;
    // The order is the preference. Only the split status moves on to the next kind of break;
    // success and real errors such as lack of memory end the search at once. The count starts from
    // 0 for each try, so a failed one leaves nothing behind.
    for (const RZ_Uint8 mode : kModes) {
        *count = 0;
        status = RZ_GDI_DeviceContext_SplitText(dc, text, width, 0, rightToLeft ? 1 : 0, count, mode);
        if (status != RZ_STAT_LMGR_SPLIT) return status;
    }
    return status;
}

// The last visible row: as much of the text as fits followed by "...".
RZ_Status_t CutRow(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width) {
    // Changes the text object itself: its characters are replaced by the shortened row, and what
    // was cut off can afterwards be had only from the box's value.
    const RZ_Text_Length_t n = text->characterCount;
    RZ_Uint16 fit = 0;
    const RZ_Status_t status = RZ_FBox_FormBoxUtils_TruncateText(dc, text, n, width, &fit, 0);
    if (status != RZ_STAT_SUCCESS) return status;
    // Keeps the copy below from reading past the end of the characters.
    if (fit > n) fit = n;
    RZ_Ucs2* characters = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_NEW | RZ_TEXT_BUFFER_TERMINATED, nullptr, nullptr);
    if (!characters) return RZ_STAT_OUT_OF_MEMORY;
    // The kept characters, three dots and a terminator. With fit 5 that is 9 units: characters at
    // 0 to 4, dots at 5 to 7, zero at 8, and a text length of 8.
    const std::size_t size = (static_cast<std::size_t>(fit) + 4) * sizeof(RZ_Ucs2);
    auto* row = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(size));
    if (!row) {
        RZ_Mem_Free(characters);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Mem_Memset(row, 0, size);
    RZ_Mem_Memcpy(row, characters, fit * sizeof(RZ_Ucs2));
    RZ_Mem_Memcpy(row + fit, kEllipsis, sizeof(kEllipsis));
    RZ_Mem_Free(characters);
    // The text takes over the row buffer, so it is not freed here, and the length leaves out the
    // terminator.
    return RZ_Text_Abstract_SetStorage(text, row, static_cast<RZ_Text_Length_t>(fit + 3), RZ_TEXT_TAKE_OWNERSHIP);
}

}  // namespace

// ---- The text area box ----

RZ_Status_t RZ_FBox_TextAreaBox_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_FBox_InputBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* box = reinterpret_cast<RZ_FBox_TextAreaBox_t*>(object);
    // The input box's constructor must have read its own arguments from the shared list first; the
    // row count is the one after them.
    const auto rows = static_cast<RZ_Uint16>(va_arg(*args, RZ_Word));
    // With 0 rows DrawContent would draw no line at all, so the smallest count is 1.
    box->rows = rows == 0 ? 1 : rows;
    return RZ_STAT_SUCCESS;
}

RZ_Uint16 RZ_FBox_TextAreaBox_GetRows(RZ_FBox_InputBox_t* box) {
    return reinterpret_cast<RZ_FBox_TextAreaBox_t*>(box)->rows;
}

RZ_FBox_Skin_t* RZ_FBox_TextAreaBox_CreateSkin(RZ_FBox_FormBox_t* box) { return RZ_FBox_UJXTextAreaSkin_New(box); }

// The arguments go untyped through RZ_Object_New to the constructors, so their order here must
// match the order in which those read them, with rows last.
RZ_FBox_InputBox_t* RZ_FBox_TextAreaBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                            RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 columns,
                                            const void* appServices, RZ_Uint16 rows) {
    return static_cast<RZ_FBox_InputBox_t*>(RZ_Object_New(&RZ_FBox_TextAreaBox_Class, capacity, eventHandler, id,
                                                          liaison, columns, appServices, rows));
}

// An input box whose content is not of fixed size, with its own skin and
// row count.
const RZ_FBox_InputBox_Class_t RZ_FBox_TextAreaBox_Class = {
    {{{{{RZ_Class(&RZ_FBox_InputBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_FBox_TextAreaBox_t),
       RZ_FBox_TextAreaBox_Construct,
       nullptr},
      RZ_LMgr_Box_DefaultSplit,
      RZ_FBox_FormBox_Resize,
      RZ_FBox_FormBox_GetMinimumContentSize,
      RZ_LMgr_Box_DefaultHasFixedContentSize,
      RZ_LMgr_Box_DefaultConstrain,
      RZ_FBox_FormBox_Draw,
      RZ_LMgr_Box_Render,
      RZ_FBox_InputBox_GetBaseline,
      RZ_LMgr_Box_DefaultShift,
      RZ_LMgr_Box_DefaultClone},
     nullptr,
     RZ_FBox_TextAreaBox_CreateSkin,
     RZ_FBox_InputInteractor_New,
     RZ_FBox_InputBox_Reset},
    RZ_FBox_TextAreaBox_GetRows,
    RZ_FBox_InputBox_UpdateDisplay,
    RZ_FBox_InputBox_InsertCharacter};

// ---- The platform text-area skin ----

RZ_Status_t RZ_FBox_UJXTextAreaSkin_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_FBox_InputSkin_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* skin = reinterpret_cast<RZ_FBox_UJXTextAreaSkin_t*>(object);
    skin->truncated = 0;
    // The list holds plain pointers and does not delete the lines; ClearLines does that.
    skin->textList = RZ_ADT_ResizableVector_New(sizeof(RZ_Text_Abstract_t*), 3, 3);
    return skin->textList ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void RZ_FBox_UJXTextAreaSkin_Destruct(RZ_Object_t* object) {
    // The phone's dialogs get the skin's address as a plain word, which does not keep it alive, so
    // this comes before anything of the skin is taken apart.
    ForgetDialogs(object);
    auto* skin = reinterpret_cast<RZ_FBox_UJXTextAreaSkin_t*>(object);
    RZ_FBox_UJXTextAreaSkin_ClearLines(skin);
    if (skin->textList) RZ_Object_Delete(skin->textList);
    skin->textList = nullptr;
}

// Takes the first line out as many times as there were lines at the start. Each slot goes before
// its line is deleted, so the list never points at a deleted text. The truncated flag describes
// these lines and is reset with them.
void RZ_FBox_UJXTextAreaSkin_ClearLines(RZ_FBox_UJXTextAreaSkin_t* skin) {
    for (RZ_Uint16 n = LineCount(skin); n > 0; --n) {
        RZ_Text_Abstract_t* line = LineAt(skin, 0);
        RZ_ADT_DynamicVector_RemoveAt(skin->textList, 0);
        if (line) RZ_Object_Delete(line);
    }
    skin->truncated = 0;
}

RZ_Uint16 RZ_FBox_UJXTextAreaSkin_GetInnerWidth(RZ_FBox_UJXTextAreaSkin_t* skin) {
    const RZ_Int16 width = InnerWidth(BoxOf(&skin->super));
    // A box narrower than its borders would otherwise turn a width such as -1 into 65535.
    return width > 0 ? static_cast<RZ_Uint16>(width) : 0;
}

// Rebuilds the lines from the box's value. The text fetched here belongs to this function until it
// goes into the list as the last line; on each failure it is deleted. Without an editable string
// the list stays empty and the answer is success.
RZ_Status_t RZ_FBox_UJXTextAreaSkin_UpdateDisplayText(RZ_FBox_InputSkin_t* inputSkin) {
    RZ_FBox_UJXTextAreaSkin_t* skin = AreaSkin(inputSkin);
    RZ_FBox_UJXTextAreaSkin_ClearLines(skin);
    RZ_FBox_InputBox_t* box = BoxOf(inputSkin);
    if (!box->editableString) return RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* text = RZ_FBox_EditableString_GetText(box->editableString, 0);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    FontScope font(box);
    if (!font.dc) {
        RZ_Object_Delete(text);
        return RZ_STAT_FAILURE;
    }
    RZ_Bool rightToLeft = 0;
    RZ_Status_t status = RZ_GDI_DeviceContext_IsRightToLeft(font.dc, text, &rightToLeft);
    // Only lack of memory stops the work; after another status the lines are still broken, with
    // the direction as it stands.
    if (status == RZ_STAT_OUT_OF_MEMORY) {
        RZ_Object_Delete(text);
        return status;
    }
    const RZ_Int16 width = static_cast<RZ_Int16>(RZ_FBox_UJXTextAreaSkin_GetInnerWidth(skin));
    const RZ_Uint16 rows = RowsOf(box);
    // On each pass text is the rest of the value, and each pass that goes on has added a line, so
    // the row count bounds the loop. Say 25 characters break after every 10: with 2 rows, the
    // first line takes 10, and the 15 left do not fit the last row, so it is cut and truncated is
    // set. With 3 rows the lines are 10, 10 and 5, and nothing is cut.
    for (;;) {
        RZ_Text_Length_t count = 0;
        status = SplitLine(font.dc, text, width, rightToLeft, &count);
        if (status == RZ_STAT_LMGR_SPLIT) status = RZ_STAT_FAILURE;
        if (status != RZ_STAT_SUCCESS) break;
        RZ_Text_Abstract_t* line = text;
        // True while at least one more row follows this one. The split-off front becomes the line
        // and text keeps the remainder; a remainder that fits whole becomes the line itself.
        if (LineCount(skin) + 1u < rows) {
            if (count < text->characterCount) {
                line = RZ_Text_Abstract_Split(text, count);
                if (!line) {
                    status = RZ_STAT_OUT_OF_MEMORY;
                    break;
                }
            }
        } else if (count < text->characterCount) {
            status = CutRow(font.dc, text, width);
            if (status != RZ_STAT_SUCCESS) break;
            skin->truncated = 1;
        }
        if (!RZ_ADT_DynamicVector_InsertAt(skin->textList, &line, RZ_ADT_VECTOR_LAST)) {
            // A split-off line is deleted here, but when line and text are the same object the
            // deletion after the loop is the only one.
            if (line != text) RZ_Object_Delete(line);
            status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
        // The list now owns text, so the function must leave without reaching the deletion below.
        // The status of restoring the font becomes the result.
        if (line == text) return font.Restore();
    }
    // The lines found so far stay; the rest of the value goes.
    RZ_Object_Delete(text);
    return status;
}

RZ_Status_t RZ_FBox_UJXTextAreaSkin_DrawContent(RZ_FBox_InputSkin_t* inputSkin, RZ_GDI_DC* dc) {
    RZ_FBox_UJXTextAreaSkin_t* skin = AreaSkin(inputSkin);
    RZ_FBox_InputBox_t* box = BoxOf(inputSkin);
    DrawScope scope(box, dc);
    RZ_GDI_Rectangle_t inner{};
    RZ_LMgr_Box_GetInnerRectangle(LayoutBoxOf(box), &inner);
    RZ_Uint16 lines = LineCount(skin);
    // Lines are built on the first drawing after they were cleared or never made. The status is
    // not looked at: whatever lines exist get drawn.
    if (lines == 0) {
        RZ_FBox_InputSkin_ClassOf(inputSkin)->updateDisplayText(inputSkin);
        lines = LineCount(skin);
    }
    const RZ_Uint16 rows = RowsOf(box);
    const RZ_Uint16 n = lines < rows ? lines : rows;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Bool rightToLeft = 0;
    RZ_Int32 offset = 0;
    for (RZ_Uint16 i = 0; i < n; ++i) {
        RZ_Text_Abstract_t* line = LineAt(skin, i);
        if (!line) continue;
        // The first line's direction decides for all rows.
        if (i == 0) {
            status = RZ_GDI_DeviceContext_IsRightToLeft(dc, line, &rightToLeft);
            if (status == RZ_STAT_OUT_OF_MEMORY) break;
        }
        if (line->characterCount > 0) {
            RZ_Int32 x = inner.x;
            if (rightToLeft) {
                RZ_GDI_Extent_t extent{};
                RZ_GDI_DeviceContext_GetTextExtent(dc, line, 0, 1, &extent);
                // Aligns to the right edge: inner x 4, inner width 100 and a text 60 wide give 44.
                // Computed in 32 bits and narrowed only for the point.
                x = inner.x + inner.width - extent.width;
            }
            const RZ_GDI_Point_t at = {static_cast<RZ_Int16>(x), static_cast<RZ_Int16>(inner.y + offset)};
            RZ_GDI_DeviceContext_DrawText(dc, &at, line, 0, 0, rightToLeft ? 1 : 0);
        }
        // The box's baseline serves as the distance between rows; with 12 they start at 0, 12 and
        // 24 below the inner top. An empty line draws nothing but still takes its row.
        offset += RZ_LMgr_Box_GetBaseline(LayoutBoxOf(box));
    }
    return status;
}

// ---- Editing ----

RZ_Status_t RZ_FBox_UJXTextAreaSkin_Activate(RZ_FBox_InputSkin_t* skin, void* data) {
    // The raised maximum is stored in the box, so it outlasts this call, and it is set before the
    // settings are read from the box.
    RZ_FBox_InputBox_t* box = BoxOf(skin);
    RZ_Uint16 length = 0;
    const RZ_Ucs2* value = ValueOf(box, &length);
    // A value at the maximum may grow by 500 more characters; the editor
    // always gets the whole of it.
    box->maxChars = RZ_FBox_UJXTextAreaSkin_RaisedMaximum(box->maxChars, length);
    EditorSettings settings = SettingsOf(box);
    settings.password = 0;
    // A value can be longer than the maximum: with maximum 100 and length 120 the buffer has 121
    // units, the last one for the terminator.
    const RZ_Uint32 room = box->maxChars > length ? box->maxChars : length;
    const std::size_t size = (static_cast<std::size_t>(room) + 1) * sizeof(RZ_Ucs2);
    auto* copy = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(size));
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Mem_Memset(copy, 0, size);
    if (length) RZ_Mem_Memcpy(copy, value, length * sizeof(RZ_Ucs2));
    // The caller's data, when given, must point to an RZ_Uint32. It is cleared only if the box
    // already has a value; for an empty box it stays as it came.
    if (length && data) *static_cast<RZ_Uint32*>(data) = 0;
    RZ_Ucs2* text = RZ_FBox_UJXInputSkin_MakeEditorText(settings.format, copy);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status =
        OpenEditor(skin, settings, box->maxChars, text, RZ_FBox_UJXTextAreaSkin_EditorCallback);
    // Freed whether or not the editor opened.
    RZ_Mem_Free(text);
    return status;
}

// Passes its own address on, so that the shared editor code works with the text area's callback.
// The skin is the second word here.
RZ_Word RZ_FBox_UJXTextAreaSkin_EditorCallback(RZ_Word record, RZ_Word skin, RZ_Word, RZ_Word) {
    return EditorAnswer(record, skin, RZ_FBox_UJXTextAreaSkin_EditorCallback);
}

RZ_Status_t RZ_FBox_UJXTextAreaSkin_EditorDone(RZ_FBox_InputSkin_t* skin, RZ_FBox_InputBox_t* box,
                                               const RZ_Ucs2* entered) {
    return RZ_FBox_UJXInputSkin_EditorDone(skin, box, entered, RZ_FBox_UJXTextAreaSkin_EditorCallback);
}

// Relies on the flag left by the last UpdateDisplayText. The value is copied from the box, since
// the cut row no longer has its tail. Without a showText service the copy is dropped and the
// answer is still success.
RZ_Status_t RZ_FBox_UJXTextAreaSkin_ShowFullValue(RZ_FBox_InputSkin_t* inputSkin) {
    if (!AreaSkin(inputSkin)->truncated) return RZ_STAT_SUCCESS;
    RZ_FBox_InputBox_t* box = BoxOf(inputSkin);
    RZ_Ucs2* value = RZ_FBox_UJXInputSkin_CopyValue(inputSkin, nullptr);
    if (!value) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Browser_AppServices_t* services = Services(box);
    if (services && services->showText)
        services->showText(value, reinterpret_cast<RZ_Word>(inputSkin), RZ_FBox_UJXTextAreaSkin_ShowTextCallback);
    RZ_Mem_Free(value);
    return RZ_STAT_SUCCESS;
}

// Unlike in the editor's callback, the skin arrives as the first word.
RZ_Word RZ_FBox_UJXTextAreaSkin_ShowTextCallback(RZ_Word skin, RZ_Word, RZ_Word, RZ_Word) { return TextShown(skin); }

namespace {
RZ_Status_t Succeed(RZ_FBox_InputSkin_t*) { return RZ_STAT_SUCCESS; }
}  // namespace

// The reserved operations and valueNotAccepted answer success.
RZ_Status_t RZ_FBox_UJXTextAreaSkin_Reserved1(RZ_FBox_InputSkin_t* skin) { return Succeed(skin); }
RZ_Status_t RZ_FBox_UJXTextAreaSkin_Reserved2(RZ_FBox_InputSkin_t* skin) { return Succeed(skin); }
RZ_Status_t RZ_FBox_UJXTextAreaSkin_ValueNotAccepted(RZ_FBox_InputSkin_t* skin) { return Succeed(skin); }

// Drawing the frame and sizing stay with the input skin, which reaches the lines through
// DrawContent. The entries are positional and must keep the order of the class structure.
const RZ_FBox_InputSkin_Class_t RZ_FBox_UJXTextAreaSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_InputSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_UJXTextAreaSkin_t),
      RZ_FBox_UJXTextAreaSkin_Construct,
      RZ_FBox_UJXTextAreaSkin_Destruct},
     RZ_FBox_InputSkin_Draw,
     RZ_FBox_InputSkin_GetSize},
    RZ_FBox_UJXTextAreaSkin_DrawContent,
    RZ_FBox_UJXTextAreaSkin_Reserved1,
    RZ_FBox_UJXTextAreaSkin_Reserved2,
    RZ_FBox_UJXTextAreaSkin_ValueNotAccepted,
    RZ_FBox_UJXTextAreaSkin_UpdateDisplayText,
    RZ_FBox_UJXTextAreaSkin_Activate,
    RZ_FBox_UJXTextAreaSkin_ShowFullValue,
};

// The box is the only construction argument, read by the input skin's constructor.
RZ_FBox_Skin_t* RZ_FBox_UJXTextAreaSkin_New(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&RZ_FBox_UJXTextAreaSkin_Class, box));
}
