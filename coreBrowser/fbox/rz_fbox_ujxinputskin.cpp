// The phone's input skin of input and password boxes, and the editor path
// it shares with the text-area skin: preparing the editor's text, opening
// the editor, taking its entry back through the error loop.
#include "rz_fbox_ujxskin_support.h"

#include "host/fatal.h"
#include "rz_css_property.h"
#include "rz_fbox_selectlist.h"
#include "rz_fbox_utils.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

const RZ_Ucs2 kTrue[] = {'t', 'r', 'u', 'e', 0};
const RZ_Ucs2 kFalse[] = {'f', 'a', 'l', 's', 'e', 0};
// Unlike the other constants this one has no terminator, so sizeof copies exactly three characters
// and the dots can be placed in front of other characters without ending the line.
const RZ_Ucs2 kEllipsis[] = {'.', '.', '.'};
const RZ_Ucs2 kStar[] = {'*', 0};

// Null counts as empty. The count runs in 32 bits and stops at 0xFFFF, so a string of 70000
// characters reports 65535 instead of wrapping to 4464.
RZ_Uint16 Length(const RZ_Ucs2* s) {
    RZ_Uint32 n = 0;
    while (s && s[n]) ++n;
    return n > 0xFFFF ? 0xFFFF : static_cast<RZ_Uint16>(n);
}

// Allocates one character more than asked and clears everything, so whatever part of the string a
// caller fills is already terminated. Zero characters still give a real, empty string: null means
// out of memory and nothing else. The caller frees the result with RZ_Mem_Free.
RZ_Ucs2* NewString(RZ_Uint32 characters) {
    const std::size_t size = (static_cast<std::size_t>(characters) + 1) * sizeof(RZ_Ucs2);
    auto* s = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(size));
    if (s) RZ_Mem_Memset(s, 0, size);
    return s;
}

// The source may be null as long as count is 0, which is how ValueOf reports a box without a
// value; the result is then an allocated empty string.
RZ_Ucs2* CopyOf(const RZ_Ucs2* characters, RZ_Uint32 count) {
    RZ_Ucs2* s = NewString(count);
    if (s && count) RZ_Mem_Memcpy(s, characters, count * sizeof(RZ_Ucs2));
    return s;
}

void DrawLine(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 x, RZ_Int16 y) {
    const RZ_GDI_Point_t at = {x, y};
    RZ_GDI_DeviceContext_DrawText(dc, &at, text, 0, 0, 0);
}

}  // namespace

namespace ujxskin {

const RZ_Browser_AppServices_t* Services(RZ_FBox_InputBox_t* box) {
    return static_cast<const RZ_Browser_AppServices_t*>(box->appServices);
}

RZ_FBox_InputBox_t* BoxOf(RZ_FBox_InputSkin_t* skin) {
    return reinterpret_cast<RZ_FBox_InputBox_t*>(skin->super.box);
}

// The cast holds only while the layout box is the leading part of the input box structure.
RZ_LMgr_Box_t* LayoutBoxOf(RZ_FBox_InputBox_t* box) { return reinterpret_cast<RZ_LMgr_Box_t*>(box); }

RZ_Int16 InnerWidth(RZ_FBox_InputBox_t* box) {
    RZ_GDI_Rectangle_t inner{};
    RZ_LMgr_Box_GetInnerRectangle(LayoutBoxOf(box), &inner);
    return inner.width;
}

// Puts the box's font into its device context for measuring and remembers the previous one. After
// the early return there is no dc, so callers must test it before they measure.
FontScope::FontScope(RZ_FBox_InputBox_t* box) {
    // A box outside a shown tree has nothing to measure with: reported, and
    // the caller measures nothing.
    RZ_GDI_DC* d = RZ_LMgr_Box_GetDeviceContext(LayoutBoxOf(box));
    RZ_GDI_Font_t* font = d ? RZ_LMgr_Box_GetFont(LayoutBoxOf(box)) : nullptr;
    if (!HOST_CHECK(d != nullptr && font != nullptr)) return;
    dc = d;
    saved = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_GDI_DeviceContext_SetFont(dc, font);
}

// Clears dc before setting the font back, so a second call, including the destructor's, does
// nothing. Calling it by hand lets a method return the status that the destructor has to drop.
RZ_Status_t FontScope::Restore() {
    if (!dc) return RZ_STAT_SUCCESS;
    RZ_GDI_DC* d = dc;
    dc = nullptr;
    return RZ_GDI_DeviceContext_SetFont(d, saved);
}

FontScope::~FontScope() { Restore(); }

// Reads all three settings of the device context before changing any of them, so that the
// destructor can put back what the caller of the drawing code had set.
DrawScope::DrawScope(RZ_FBox_InputBox_t* box, RZ_GDI_DC* d) : dc(d) {
    font = RZ_GDI_DeviceContext_GetFont(dc);
    colour = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    mode = RZ_GDI_DeviceContext_GetPaintMode(dc);
    RZ_GDI_Font_t* boxFont = RZ_LMgr_Box_GetFont(LayoutBoxOf(box));
    if (HOST_CHECK(boxFont != nullptr)) RZ_GDI_DeviceContext_SetFont(dc, boxFont);
    RZ_Uint32 text = 0;
    RZ_LMgr_Box_GetPropertyValue(LayoutBoxOf(box), RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &text);
    RZ_GDI_DeviceContext_SetForegroundColor(dc, text);
    RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
}

DrawScope::~DrawScope() {
    RZ_GDI_DeviceContext_SetFont(dc, font);
    RZ_GDI_DeviceContext_SetForegroundColor(dc, colour);
    RZ_GDI_DeviceContext_SetPaintMode(dc, mode);
}

// The characters still belong to the editable string: callers must not free them, and must copy
// them before they set another text. The length is 0 whenever the result is null.
const RZ_Ucs2* ValueOf(RZ_FBox_InputBox_t* box, RZ_Uint16* length) {
    *length = 0;
    if (!box->editableString) return nullptr;
    RZ_Uint16 n = 0;
    const RZ_Ucs2* characters = RZ_FBox_EditableString_GetBuffer(box->editableString, 0, &n);
    *length = characters ? n : 0;
    return characters;
}

// Collects what an editor request needs from the box and its validator. Without a validator the
// format and emptyOk keep their initial values.
EditorSettings SettingsOf(RZ_FBox_InputBox_t* box) {
    EditorSettings settings;
    settings.title = box->title;
    settings.password = RZ_Object_IsInstanceOf(box, &RZ_FBox_PasswordBox_Class) ? 1 : 0;
    if (RZ_FBox_Validator_t* validator = box->validator) {
        RZ_Uint32 emptyOk = 0;
        RZ_ClassOf<RZ_FBox_Validator_Class_t>(validator)->getFormat(validator, &settings.format, &emptyOk);
        // The validator's answer has three cases: 1 becomes the string "true", 2 becomes "false",
        // and any other number passes no string at all.
        settings.emptyOk = emptyOk == 1 ? kTrue : emptyOk == 2 ? kFalse : nullptr;
    }
    return settings;
}

// The request is freed as soon as showInputBox returns, and Activate frees the text right after
// that, so the service must take what it needs during the call. The entry arrives later through
// the callback, with the skin's address as its second word.
RZ_Status_t OpenEditor(RZ_FBox_InputSkin_t* skin, const EditorSettings& settings, RZ_Uint16 maximum,
                       const RZ_Ucs2* text, RZ_FBox_EditorCallback_f callback) {
    RZ_FBox_EditorRequest_t* request = RZ_FBox_EditorRequest_New(0, settings.title, settings.format, settings.emptyOk,
                                                                 0, settings.password, 0, 3, 4, maximum, text, 0, skin);
    if (!request) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Browser_AppServices_t* services = Services(BoxOf(skin));
    if (services && services->showInputBox)
        services->showInputBox(request, reinterpret_cast<RZ_Word>(skin), callback);
    RZ_Mem_Free(request);
    return RZ_STAT_SUCCESS;
}

// Goes through the class table, so a skin with its own updateDisplayText gets its own version. The
// line is rebuilt and the box deactivated before the commit, whose status is the only one
// reported.
RZ_Status_t EndEditing(RZ_FBox_InputSkin_t* skin, RZ_FBox_InputBox_t* box) {
    RZ_FBox_InputSkin_ClassOf(skin)->updateDisplayText(skin);
    RZ_FBox_InputBox_SetActive(box, 0, nullptr);
    return RZ_FBox_InputBox_Commit(box);
}

// Sorts the editor's answer by exit status: keep changes nothing, cancel ends editing with the
// value the box already had, and the rest goes to EditorDone. The callback is passed along so that
// an editor opened again after an error reports to the same function as the first one. A missing
// record counts as status 0 without an entry.
RZ_Word EditorAnswer(RZ_Word record, RZ_Word skinWord, RZ_FBox_EditorCallback_f callback) {
    auto* skin = reinterpret_cast<RZ_FBox_InputSkin_t*>(skinWord);
    const auto* result = reinterpret_cast<const RZ_FBox_DialogResult*>(record);
    if (!skin) return RZ_STAT_FAILURE;
    RZ_FBox_InputBox_t* box = BoxOf(skin);
    const RZ_Uint8 exit = result ? result->status : 0;
    if (exit == RZ_FBOX_EDITOR_EXIT_KEEP) return RZ_STAT_SUCCESS;
    if (exit == RZ_FBOX_EDITOR_EXIT_CANCEL) return EndEditing(skin, box);
    const auto* entered = result ? reinterpret_cast<const RZ_Ucs2*>(result->value) : nullptr;
    return RZ_FBox_UJXInputSkin_EditorDone(skin, box, entered, callback);
}

// Ends the display of a full value. There is no commit here, unlike in EndEditing, because showing
// the text does not change the value.
RZ_Word TextShown(RZ_Word skinWord) {
    auto* skin = reinterpret_cast<RZ_FBox_InputSkin_t*>(skinWord);
    if (!skin) return RZ_STAT_FAILURE;
    RZ_FBox_InputSkin_ClassOf(skin)->updateDisplayText(skin);
    RZ_FBox_InputBox_SetActive(BoxOf(skin), 0, nullptr);
    return RZ_STAT_SUCCESS;
}

// Dialogs carry the skin's address as a plain word, and their callbacks cast it back to a skin. It
// has to be withdrawn when the skin is destroyed, or a late answer would reach freed memory.
void ForgetDialogs(RZ_Object_t* skin) { RZWidgetIF_ForgetCallbacks(reinterpret_cast<RZ_Word>(skin)); }

}  // namespace ujxskin

using namespace ujxskin;

// ---- Editor texts ----

RZ_Ucs2* RZ_FBox_UJXInputSkin_MakeEditorText(const RZ_Ucs2* format, RZ_Ucs2* value) {
    // Takes over value: it is either returned as it is or freed, even when the new string cannot
    // be allocated. Callers therefore free only the result and must not touch value afterwards.
    if (!value) return nullptr;
    const RZ_Uint16 length = Length(value);
    if (length == 0 || RZ_FBox_FormBoxUtils_CountFormatLiterals(format) == 0) return value;
    // Stripping writes at most the value's characters (fewer when the value
    // holds literals, none of them when the value is shorter than they are);
    // the zero-filled string ends where the writing stopped.
    RZ_Ucs2* text = NewString(length);
    if (text) RZ_FBox_FormBoxUtils_StripFormat(format, value, text, length);
    RZ_Mem_Free(value);
    return text;
}

// The reverse of MakeEditorText: puts the format's literals back into what was typed. A null entry
// gives an empty string, so a null result means out of memory. An entry of 4 characters with 2
// literals gets a buffer for 6.
RZ_Ucs2* RZ_FBox_UJXInputSkin_FormatEntry(const RZ_Ucs2* format, const RZ_Ucs2* entry, RZ_Uint16* length) {
    const RZ_Uint16 literals = RZ_FBox_FormBoxUtils_CountFormatLiterals(format);
    RZ_Uint32 size = 0;
    if (entry) size = static_cast<RZ_Uint32>(Length(entry)) + literals;
    if (size > 0xFFFF) size = 0xFFFF;
    RZ_Ucs2* buffer = NewString(size);
    if (!buffer) return nullptr;
    // An empty entry stays empty: the format's literals alone are no value.
    if (entry && entry[0] != 0 && size) {
        // Without literals, size is exactly the entry's length, so the plain copy does not read
        // past the entry.
        if (literals == 0)
            RZ_Mem_Memcpy(buffer, entry, size * sizeof(RZ_Ucs2));
        else
            RZ_FBox_FormBoxUtils_ApplyFormat(format, entry, buffer, static_cast<RZ_Uint16>(size));
    }
    // Measured from the buffer and not taken from size, so the length is right even if formatting
    // wrote fewer characters than there was room for.
    if (length) *length = Length(buffer);
    return buffer;
}

// Leaves the maximum alone while the text is shorter than it, and otherwise allows 500 characters
// beyond the text. With a maximum of 100, a length of 99 keeps 100 and a length of 100 gives 600;
// a length of 65200 would give 65700 and is held at 65535.
RZ_Uint16 RZ_FBox_UJXTextAreaSkin_RaisedMaximum(RZ_Uint16 maxChars, RZ_Uint32 length) {
    if (length < maxChars) return maxChars;
    const RZ_Uint32 raised = length + 500;
    return raised > 0xFFFF ? 0xFFFF : static_cast<RZ_Uint16>(raised);
}

// ---- Drawing and the display line ----

RZ_Status_t RZ_FBox_UJXInputSkin_DrawContent(RZ_FBox_InputSkin_t* skin, RZ_GDI_DC* dc) {
    RZ_FBox_InputBox_t* box = BoxOf(skin);
    // The line is built on first drawing if nobody has built it yet. Only running out of memory
    // stops the drawing; after another failure, or for an empty value, there is simply no text to
    // draw.
    if (!skin->displayText) {
        const RZ_Status_t status = RZ_FBox_InputBox_ClassOf(box)->updateDisplay(box, 1);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    if (skin->displayText && skin->displayText->characterCount > 0) {
        DrawScope scope(box, dc);
        RZ_GDI_Rectangle_t inner{};
        RZ_LMgr_Box_GetInnerRectangle(LayoutBoxOf(box), &inner);
        DrawLine(dc, skin->displayText, inner.x, inner.y);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_UJXInputSkin_UpdateDisplayText(RZ_FBox_InputSkin_t* skin) {
    // Rebuilds the line from the value and fits it to the inner width. A value that is too wide is
    // cut and gets an ellipsis, while a password only has its character count adjusted. On failure
    // displayText is left null, so no half-built line remains.
    RZ_FBox_InputBox_t* box = BoxOf(skin);
    if (!box->editableString) return RZ_STAT_SUCCESS;
    const RZ_Int16 width = InnerWidth(box);
    if (skin->displayText) RZ_Object_Delete(skin->displayText);
    skin->displayText = RZ_FBox_EditableString_GetText(box->editableString, 0);
    if (!skin->displayText) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Uint16 n = 0;
    const RZ_Ucs2* value = ValueOf(box, &n);
    n = skin->displayText->characterCount;
    // An empty line is stored as no text at all, which is what DrawContent and ShowFullValue test
    // for.
    if (n == 0) {
        RZ_Object_Delete(skin->displayText);
        skin->displayText = nullptr;
        return RZ_STAT_SUCCESS;
    }
    FontScope font(box);
    if (!font.dc) return RZ_STAT_SUCCESS;  // shown whole until there is a display
    // A phone number keeps its end, other text its beginning. If 6 of the 10 characters in
    // "0123456789" fit, the copy starts at value + 4 and the line reads "...456789"; other text
    // would keep its first 6 characters followed by the dots.
    const RZ_Uint8 tail = RZ_Str_IsPhoneNumberChars(value, n) ? 1 : 0;
    RZ_Uint16 count = 0;
    RZ_Status_t status = RZ_FBox_FormBoxUtils_TruncateText(font.dc, skin->displayText, n, width, &count, tail);
    RZ_Int16 starWidth = 0;
    if (status == RZ_STAT_SUCCESS) {
        // The star is measured while the box's font is still set, since its width decides how many
        // stars fit.
        RZ_Text_Abstract_t* star = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kStar), 1, 0);
        if (!star) {
            status = RZ_STAT_OUT_OF_MEMORY;
        } else {
            RZ_GDI_Extent_t extent{};
            RZ_GDI_DeviceContext_GetTextExtent(font.dc, star, 0, 0, &extent);
            starWidth = extent.width;
            RZ_Object_Delete(star);
        }
    }
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(skin->displayText);
        skin->displayText = nullptr;
        return status;
    }
    const bool password = reinterpret_cast<RZ_Object_t*>(box)->objClass == RZ_Class(&RZ_FBox_PasswordBox_Class);
    if (password || count != n) {
        RZ_Uint16 shown = 0;
        if (password) {
            // The product is formed in 32 bits because a long value times the star width can
            // exceed 16. With 10 characters, a star width of 8 and an inner width of 60, the 80
            // needed do not fit and 60 / 8 gives 7 stars.
            const RZ_Int32 stars = static_cast<RZ_Int32>(n) * starWidth;
            // The tests for positive widths prevent a division by zero and keep a negative inner
            // width from turning into a huge unsigned count; in both cases nothing is shown.
            shown = stars <= width ? count : static_cast<RZ_Uint16>(starWidth > 0 && width > 0 ? width / starWidth : 0);
        } else {
            RZ_Ucs2* line = NewString(count + 3u);
            if (!line) {
                RZ_Object_Delete(skin->displayText);
                skin->displayText = nullptr;
                return RZ_STAT_OUT_OF_MEMORY;
            }
            if (tail) {
                RZ_Mem_Memcpy(line, kEllipsis, sizeof(kEllipsis));
                RZ_Mem_Memcpy(line + 3, value + (n - count), count * sizeof(RZ_Ucs2));
            } else {
                RZ_Mem_Memcpy(line, value, count * sizeof(RZ_Ucs2));
                RZ_Mem_Memcpy(line + count, kEllipsis, sizeof(kEllipsis));
            }
            shown = static_cast<RZ_Uint16>(count + 3u);
            // The text object now owns line, so it is not freed here; it goes when displayText is
            // deleted or rebuilt.
            RZ_Text_Abstract_SetStorage(skin->displayText, line, shown, RZ_TEXT_TAKE_OWNERSHIP);
        }
        skin->displayText->characterCount = shown;
    }
    return font.Restore();
}

// ---- The editor ----

RZ_Ucs2* RZ_FBox_UJXInputSkin_CopyValue(RZ_FBox_InputSkin_t* skin, RZ_Uint16* maximum, RZ_Uint16 literals) {
    // Copies at most as many characters as the box allows, into a buffer sized for that limit and
    // not for the current value. With maxChars 4 and one literal the limit is 5, so "12-34"
    // survives whole. The maximum handed back is the bare maxChars, because the editor counts
    // typed characters only.
    RZ_FBox_InputBox_t* box = BoxOf(skin);
    RZ_Uint16 n = 0;
    const RZ_Ucs2* value = ValueOf(box, &n);
    // The maximum counts typed characters: a formatted value also holds the
    // format's literals.
    const RZ_Uint32 room = static_cast<RZ_Uint32>(box->maxChars) + literals;
    const RZ_Uint16 limit = room > 0xFFFF ? 0xFFFF : static_cast<RZ_Uint16>(room);
    if (n > limit) n = limit;
    RZ_Ucs2* copy = NewString(limit);
    if (!copy) return nullptr;
    if (n) RZ_Mem_Memcpy(copy, value, n * sizeof(RZ_Ucs2));
    if (maximum) *maximum = box->maxChars;
    return copy;
}

// Opens the editor on a copy of the value with the format's literals removed. The digit is dealt
// with before MakeEditorText runs, because that call may free value. From then on only text is
// ours to free.
RZ_Status_t RZ_FBox_UJXInputSkin_Activate(RZ_FBox_InputSkin_t* skin, void* data) {
    RZ_FBox_InputBox_t* box = BoxOf(skin);
    RZ_Uint16 maximum = 0;
    const EditorSettings settings = SettingsOf(box);
    RZ_Ucs2* value =
        RZ_FBox_UJXInputSkin_CopyValue(skin, &maximum, RZ_FBox_FormBoxUtils_CountFormatLiterals(settings.format));
    if (!value) return RZ_STAT_OUT_OF_MEMORY;
    // A box with a value takes the digit that activated it; an empty one
    // lets it through to the editor as its first key.
    if (value[0] && data) *static_cast<RZ_Uint32*>(data) = 0;
    RZ_Ucs2* text = RZ_FBox_UJXInputSkin_MakeEditorText(settings.format, value);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = OpenEditor(skin, settings, maximum, text, RZ_FBox_UJXInputSkin_EditorCallback);
    RZ_Mem_Free(text);
    return status;
}

RZ_Word RZ_FBox_UJXInputSkin_EditorCallback(RZ_Word record, RZ_Word skin, RZ_Word, RZ_Word) {
    return EditorAnswer(record, skin, RZ_FBox_UJXInputSkin_EditorCallback);
}

// Puts the formatted entry into the box first, because validation works on the box and is given no
// text, and keeps a copy of the old value to go back to. A rejected entry reopens the editor with
// the same callback, so the loop goes on until an entry is accepted or the user cancels; the box
// stays active meanwhile.
RZ_Status_t RZ_FBox_UJXInputSkin_EditorDone(RZ_FBox_InputSkin_t* skin, RZ_FBox_InputBox_t* box,
                                            const RZ_Ucs2* entered, RZ_FBox_EditorCallback_f callback) {
    if (!box->editableString) {
        EndEditing(skin, box);
        return RZ_STAT_FAILURE;
    }
    const EditorSettings settings = SettingsOf(box);
    RZ_Uint16 length = 0;
    RZ_Ucs2* formatted = RZ_FBox_UJXInputSkin_FormatEntry(settings.format, entered, &length);
    if (!formatted) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Uint16 oldLength = 0;
    const RZ_Ucs2* current = ValueOf(box, &oldLength);
    // The current characters belong to the editable string, which is about to receive another
    // text, so the way back needs its own copy.
    RZ_Ucs2* old = CopyOf(current, oldLength);
    if (!old) {
        RZ_Mem_Free(formatted);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Text_Abstract_t* value = RZ_Text_UCS2_New(formatted, length, RZ_TEXT_TAKE_OWNERSHIP);
    if (!value) {
        RZ_Mem_Free(old);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Status_t result = RZ_FBox_EditableString_SetText(box->editableString, value);
    if (result != RZ_STAT_SUCCESS) {
        // The box did not take the entry: the old value is set again and the display rebuilt from
        // it. The new text object takes over old, so deleting it also frees the copy.
        RZ_Object_Delete(value);
        RZ_Text_Abstract_t* back = RZ_Text_UCS2_New(old, oldLength, RZ_TEXT_TAKE_OWNERSHIP);
        if (back) {
            RZ_FBox_EditableString_SetText(box->editableString, back);
            RZ_Object_Delete(back);
        }
        RZ_FBox_InputBox_ClassOf(box)->updateDisplay(box, 1);
        return result;
    }
    const RZ_Status_t status = RZ_FBox_InputBox_Validate(box);
    const RZ_Uint16 typed = Length(entered);
    // Typed is the length of the raw entry, without literals, because maxChars counts typed
    // characters. An entry that passes validation is still sent back if it is too long.
    if (status == RZ_STAT_FBOX_INVALID_INPUT || typed > box->maxChars) {
        // The form keeps its value; the editor comes back with the entry,
        // cut to the maximum.
        RZ_Text_Abstract_SetStorage(value, old, oldLength, RZ_TEXT_TAKE_OWNERSHIP);
        RZ_FBox_EditableString_SetText(box->editableString, value);
        // The display text may have referred to the entry's characters.
        RZ_FBox_InputBox_ClassOf(box)->updateDisplay(box, 1);
        // With a maximum of 10, an entry of 14 characters comes back with its first 10, while one
        // of 6 comes back whole. The copy is made from the raw entry, so the editor does not see
        // the format's literals.
        const RZ_Uint16 keep = typed < box->maxChars ? typed : box->maxChars;
        RZ_Ucs2* again = CopyOf(entered, keep);
        // Out of memory is assumed until the request exists, which covers both a failed copy and a
        // failed request with one assignment.
        result = RZ_STAT_OUT_OF_MEMORY;
        if (again) {
            RZ_FBox_EditorRequest_t* request =
                RZ_FBox_EditorRequest_New(0, settings.title, settings.format, settings.emptyOk, 0, settings.password,
                                          0, 3, 4, box->maxChars, again, 0, skin);
            if (request) {
                const RZ_Browser_AppServices_t* services = Services(box);
                if (services && services->errorApi.showErrorNote)
                    services->errorApi.showErrorNote(nullptr, RZ_STAT_FBOX_INVALID_INPUT, 0, nullptr);
                if (services && services->showInputBox)
                    services->showInputBox(request, reinterpret_cast<RZ_Word>(skin), callback);
                RZ_Mem_Free(request);
                result = RZ_STAT_SUCCESS;
            }
            RZ_Mem_Free(again);
        }
    } else {
        // The entry stays in the box, so the old value is no longer needed. On the other branch
        // its ownership went to the text object, which is why it is freed only here.
        RZ_Mem_Free(old);
        result = EndEditing(skin, box);
    }
    RZ_Object_Delete(value);
    return result;
}

// ---- The whole value ----

RZ_Status_t RZ_FBox_UJXInputSkin_ShowFullValue(RZ_FBox_InputSkin_t* skin) {
    // Offers the whole value in a separate display, but only if the box's line cannot hold it. No
    // display text means there is nothing to show.
    if (!skin->displayText) return RZ_STAT_SUCCESS;
    RZ_FBox_InputBox_t* box = BoxOf(skin);
    RZ_Ucs2* value = RZ_FBox_UJXInputSkin_CopyValue(skin, nullptr, RZ_FBox_FormBoxUtils_CountFormatLiterals(SettingsOf(box).format));
    if (!value) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Uint16 n = Length(value);
    // Created without the ownership flag, so the text only refers to value. Both must be released,
    // the text object first.
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(value, n, 0);
    if (!text) {
        RZ_Mem_Free(value);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    FontScope font(box);
    RZ_Uint16 count = n;
    if (!font.dc) {
        RZ_Object_Delete(text);
        RZ_Mem_Free(value);
        return RZ_STAT_SUCCESS;
    }
    const RZ_Status_t status = RZ_FBox_FormBoxUtils_TruncateText(font.dc, text, n, InnerWidth(box), &count, 0);
    // A count below n means that characters were cut off. If everything fits, the user already
    // sees the whole value and no dialog opens.
    if (status == RZ_STAT_SUCCESS && count != n) {
        const RZ_Browser_AppServices_t* services = Services(box);
        if (services && services->showText)
            services->showText(value, reinterpret_cast<RZ_Word>(skin), RZ_FBox_UJXInputSkin_ShowTextCallback);
    }
    RZ_Object_Delete(text);
    RZ_Mem_Free(value);
    font.Restore();
    return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_SUCCESS;
}

// The skin is the first word here, whereas the editor callback receives the record first and the
// skin second.
RZ_Word RZ_FBox_UJXInputSkin_ShowTextCallback(RZ_Word skin, RZ_Word, RZ_Word, RZ_Word) { return TextShown(skin); }

// ---- Life cycle ----

void RZ_FBox_UJXInputSkin_Destruct(RZ_Object_t* object) { ForgetDialogs(object); }

namespace {
// Fills the class table's slots for which this skin has nothing to do.
RZ_Status_t Succeed(RZ_FBox_InputSkin_t*) { return RZ_STAT_SUCCESS; }
}  // namespace

// The entries are matched by position, so their order must follow the class structure. EndEditing
// and TextShown reach updateDisplayText through this table.
const RZ_FBox_InputSkin_Class_t RZ_FBox_UJXInputSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_InputSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_InputSkin_t),
      RZ_FBox_InputSkin_Construct,
      RZ_FBox_UJXInputSkin_Destruct},
     RZ_FBox_InputSkin_Draw,
     RZ_FBox_InputSkin_GetSize},
    RZ_FBox_UJXInputSkin_DrawContent,
    Succeed,
    Succeed,
    Succeed,
    RZ_FBox_UJXInputSkin_UpdateDisplayText,
    RZ_FBox_UJXInputSkin_Activate,
    RZ_FBox_UJXInputSkin_ShowFullValue,
};

RZ_FBox_Skin_t* RZ_FBox_UJXInputSkin_New(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&RZ_FBox_UJXInputSkin_Class, box));
}
