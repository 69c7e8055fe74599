// The phone's skins of input, password and text area boxes: they show the
// value (one line shortened with "...", stars for a password, rows of a
// text area) and change it only through the phone's text editor, opened
// through the application services. When the editor closes, the entry gets
// the format's literals back, is checked by the form and against the
// maximum, and is either stored or handed back to a reopened editor after
// an error note. Both skins forget their dialog callbacks when they go, so
// an editor or text viewer that answers after the page was replaced calls
// nothing freed.
#pragma once

#include "rz_fbox_editorrequest.h"
#include "rz_fbox_input.h"

// A dialog's completion function as the widget interface calls it.
using RZ_FBox_EditorCallback_f = RZ_Word (*)(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4);

// ---- Editor texts ----

// What the editor starts with for a value: the value without the format's
// literals (a new string; the value is freed) when the value is not empty
// and the format has literals, else the value itself. The new string holds
// exactly what stripping writes, never more characters than the value has.
// Null when out of memory (the value is freed).
RZ_Ucs2* RZ_FBox_UJXInputSkin_MakeEditorText(const RZ_Ucs2* format, RZ_Ucs2* value);
// An entry with the format's literals merged in: a new zero-terminated
// string of at most the entry's length plus the literals (an entry of none
// gives an empty string), its length in *length. Null when out of memory.
RZ_Ucs2* RZ_FBox_UJXInputSkin_FormatEntry(const RZ_Ucs2* format, const RZ_Ucs2* entry, RZ_Uint16* length);
// The maximum of a text area whose value has `length` characters: unchanged
// below it, else the length + 500, at most 65535.
RZ_Uint16 RZ_FBox_UJXTextAreaSkin_RaisedMaximum(RZ_Uint16 maxChars, RZ_Uint32 length);

// ---- The platform input skin (input and password boxes) ----

RZ_Status_t RZ_FBox_UJXInputSkin_DrawContent(RZ_FBox_InputSkin_t* skin, RZ_GDI_DC* dc);
RZ_Status_t RZ_FBox_UJXInputSkin_UpdateDisplayText(RZ_FBox_InputSkin_t* skin);
// A new string of the value's first maxChars (+ literals: those of the
// box's format, which the maximum does not count) characters, the maximum
// in *maximum; null when out of memory.
RZ_Ucs2* RZ_FBox_UJXInputSkin_CopyValue(RZ_FBox_InputSkin_t* skin, RZ_Uint16* maximum, RZ_Uint16 literals = 0);
RZ_Status_t RZ_FBox_UJXInputSkin_Activate(RZ_FBox_InputSkin_t* skin, void* data);
// The editor's completion: (result record, skin).
RZ_Word RZ_FBox_UJXInputSkin_EditorCallback(RZ_Word record, RZ_Word skin, RZ_Word, RZ_Word);
// The entry of a closed editor for the box of either skin; `callback` is the
// skin's completion function, for the reopened editor.
RZ_Status_t RZ_FBox_UJXInputSkin_EditorDone(RZ_FBox_InputSkin_t* skin, RZ_FBox_InputBox_t* box,
                                            const RZ_Ucs2* entered, RZ_FBox_EditorCallback_f callback);
RZ_Status_t RZ_FBox_UJXInputSkin_ShowFullValue(RZ_FBox_InputSkin_t* skin);
// The text viewer's completion: (skin).
RZ_Word RZ_FBox_UJXInputSkin_ShowTextCallback(RZ_Word skin, RZ_Word, RZ_Word, RZ_Word);
void RZ_FBox_UJXInputSkin_Destruct(RZ_Object_t* object);

// ---- The text area box ----

// Construction arguments after the input box's: rows (0 counts as 1).
RZ_Status_t RZ_FBox_TextAreaBox_Construct(RZ_Object_t* object, va_list* args);
RZ_Uint16 RZ_FBox_TextAreaBox_GetRows(RZ_FBox_InputBox_t* box);
RZ_FBox_Skin_t* RZ_FBox_TextAreaBox_CreateSkin(RZ_FBox_FormBox_t* box);

// ---- The platform text-area skin ----

// Construction argument: the box; 10 when the line list cannot be made.
RZ_Status_t RZ_FBox_UJXTextAreaSkin_Construct(RZ_Object_t* object, va_list* args);
void RZ_FBox_UJXTextAreaSkin_Destruct(RZ_Object_t* object);
void RZ_FBox_UJXTextAreaSkin_ClearLines(RZ_FBox_UJXTextAreaSkin_t* skin);
RZ_Uint16 RZ_FBox_UJXTextAreaSkin_GetInnerWidth(RZ_FBox_UJXTextAreaSkin_t* skin);
RZ_Status_t RZ_FBox_UJXTextAreaSkin_DrawContent(RZ_FBox_InputSkin_t* skin, RZ_GDI_DC* dc);
RZ_Status_t RZ_FBox_UJXTextAreaSkin_UpdateDisplayText(RZ_FBox_InputSkin_t* skin);
RZ_Status_t RZ_FBox_UJXTextAreaSkin_Activate(RZ_FBox_InputSkin_t* skin, void* data);
RZ_Word RZ_FBox_UJXTextAreaSkin_EditorCallback(RZ_Word record, RZ_Word skin, RZ_Word, RZ_Word);
RZ_Status_t RZ_FBox_UJXTextAreaSkin_EditorDone(RZ_FBox_InputSkin_t* skin, RZ_FBox_InputBox_t* box,
                                               const RZ_Ucs2* entered);
RZ_Status_t RZ_FBox_UJXTextAreaSkin_ShowFullValue(RZ_FBox_InputSkin_t* skin);
RZ_Word RZ_FBox_UJXTextAreaSkin_ShowTextCallback(RZ_Word skin, RZ_Word, RZ_Word, RZ_Word);
// The two reserved operations and valueNotAccepted: 1, no effect.
RZ_Status_t RZ_FBox_UJXTextAreaSkin_Reserved1(RZ_FBox_InputSkin_t* skin);
RZ_Status_t RZ_FBox_UJXTextAreaSkin_Reserved2(RZ_FBox_InputSkin_t* skin);
RZ_Status_t RZ_FBox_UJXTextAreaSkin_ValueNotAccepted(RZ_FBox_InputSkin_t* skin);
