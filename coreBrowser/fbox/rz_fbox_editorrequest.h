// The editor request: what the platform skin of an input box, password box
// or text area hands the application services' form-input operation to open
// the phone's text editor. The skin makes it on the browser heap, passes it
// to showInputBox and frees it when that call returns; the services copy
// what they keep (title, format, empty-ok text, flags, maximum and the
// initial text) into the widget interface's editor record.
//
// The edited text comes back through the completion callback as an
// RZ_FBox_DialogResult (rz_fbox_selectlist.h): value is the entered text
// (may be none), status the editor's exit code.
#pragma once

#include "rz_types.h"

struct RZ_FBox_EditorRequest_t {
    RZ_Uint32 reserved0;         // 0
    const RZ_Ucs2* title;        // the box's title, or none
    const RZ_Ucs2* format;       // the input format (backslash-escaped literals), or none
    const RZ_Ucs2* emptyOk;      // "true", "false", or none
    RZ_Uint8 reserved1;          // 0
    RZ_Uint8 password;           // 1: a password box
    RZ_Uint8 numeric;            // 1: digits only
    RZ_Uint32 reserved3;         // 3
    RZ_Uint32 reserved4;         // 4
    RZ_Uint16 maxChars;          // the longest text the editor accepts
    const RZ_Ucs2* text;         // the text the editor starts with, or none
    RZ_Uint8 reserved2;          // 0
    void* context;               // the skin that asked
};

// A new request with the thirteen values in field order, or none when the
// browser heap is exhausted; free it with RZ_Mem_Free.
RZ_FBox_EditorRequest_t* RZ_FBox_EditorRequest_New(RZ_Uint32 reserved0, const RZ_Ucs2* title, const RZ_Ucs2* format,
                                                   const RZ_Ucs2* emptyOk, RZ_Uint8 reserved1, RZ_Uint8 password,
                                                   RZ_Uint8 numeric, RZ_Uint32 reserved3, RZ_Uint32 reserved4,
                                                   RZ_Uint16 maxChars, const RZ_Ucs2* text, RZ_Uint8 reserved2,
                                                   void* context);

// The editor's exit codes in the completion record: 6 leaves everything as
// it is, 3 ends editing without the text, any other delivers the text.
constexpr RZ_Uint8 RZ_FBOX_EDITOR_EXIT_CANCEL = 3;
constexpr RZ_Uint8 RZ_FBOX_EDITOR_EXIT_KEEP = 6;
