// RZWidgetIF: the browser's dialogs on the phone (object 0x59 of the UI
// task). A requester registers a callback, then sends one request event
// with a record that the widget interface owns from then on: a note, a
// confirmation query, a text editor (a prompt or a form input), the text
// viewer, the select list of a form's select box or the three-text panel.
// The widget interface takes the browser out of focus, opens the dialog,
// turns its answer into one internal result (0x4206), calls the callback
// and frees what the request left. It serves one dialog at a time.
//
// Strings in the records are UI text ids (TEXT_ID) or UCS-2 strings on the
// browser heap (RZ_Mem_Malloc); a record and its strings are freed with
// the record's Delete function below.
#pragma once

#include "panel_app.h"
#include "rz_fbox_selectlist.h"
#include "rz_status.h"
#include "rz_types.h"

constexpr std::uint16_t RZWIDGETIF_OBJECT = 0x59;

// Requests.
constexpr std::uint16_t RZWIDGETIF_QUERY = 0x4201;    // (message record, kind 4 or 6)
constexpr std::uint16_t RZWIDGETIF_NOTE = 0x4202;     // (text or text id or none, note type 0 to 3)
constexpr std::uint16_t RZWIDGETIF_VIEWER = 0x4203;   // (text, kind 9)
constexpr std::uint16_t RZWIDGETIF_EDITOR = 0x4204;   // (editor record or none, kind 5 or 8)
constexpr std::uint16_t RZWIDGETIF_PANEL = 0x4205;    // (four-text record or none, kind 12)
constexpr std::uint16_t RZWIDGETIF_RESULT = 0x4206;   // internal: (source, code, record)
// Ours: (key code) the digit that opened an empty form box, passed on by
// the view: the editor the box opened types it as its first key; without
// an editor the panels get it at once.
constexpr std::uint16_t RZWIDGETIF_FIRST_KEY = 0x4207;

// Dialog kinds.
enum : RZ_Uint32 {
    RZWIDGETIF_KIND_NOTE_0 = 0, RZWIDGETIF_KIND_NOTE_1 = 1, RZWIDGETIF_KIND_NOTE_2 = 2,
    RZWIDGETIF_KIND_NOTE_3 = 3, RZWIDGETIF_KIND_QUERY = 4, RZWIDGETIF_KIND_PROMPT = 5,
    RZWIDGETIF_KIND_QUERY_2 = 6, RZWIDGETIF_KIND_INPUT = 8, RZWIDGETIF_KIND_VIEWER = 9,
    RZWIDGETIF_KIND_SELECT = 11, RZWIDGETIF_KIND_PANEL = 12,
};

// The requester's callback, called on the UI task with, by dialog:
//   note:               (object, 1) when it ends; (object, 10) without a text
//   query:              (object, 1, code): 1 the first button, 2 the second, 0 otherwise
//   prompt (kind 5):    (object, 1, buffer, cancelled); (object, 10, 0, 1) without a record
//   form input (kind 8) and select list: (result record, object), an RZ_FBox_DialogResult*
//   text viewer:        (object)
//   three-text panel:   (object, 1, code): 0 first text, 1 second, 2 back; (object, 10, 1) without a record
// The words not named are 0.
using RZWidgetIF_Callback_f = RZ_Word (*)(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4);

// Message record of a confirmation query (0x4201).
struct RZWidgetIF_MessageRecord {
    const RZ_Ucs2* firstText;     // the first button's text
    const RZ_Ucs2* secondText;    // the second button's text, or none
    const RZ_Ucs2* message;
};

// Editor record (0x4204). The buffer holds maxLength + 1 characters; the
// edited text is copied back into it.
struct RZWidgetIF_EditorRecord {
    const RZ_Ucs2* firstText;     // none: text id 2765
    const RZ_Ucs2* secondText;    // none: text id 2731
    const RZ_Ucs2* title;
    RZ_Ucs2* buffer;
    RZ_Ucs2* mask;                // the input mask (flag 0x8), or none
    RZ_Uint16 maxLength;
    RZ_Uint32 flags;              // RZWIDGETIF_EDIT_*
    RZ_Uint8 kind;                // 0 a prompt, 1 a form input
};

// Editor record flags.
constexpr RZ_Uint32 RZWIDGETIF_EDIT_ALPHA = 0x1;
constexpr RZ_Uint32 RZWIDGETIF_EDIT_PASSWORD = 0x2;
constexpr RZ_Uint32 RZWIDGETIF_EDIT_NUMERIC_PASSWORD = 0x4;
constexpr RZ_Uint32 RZWIDGETIF_EDIT_MASK = 0x8;
constexpr RZ_Uint32 RZWIDGETIF_EDIT_REQUIRED = 0x10;
constexpr RZ_Uint32 RZWIDGETIF_EDIT_UPPER = 0x20;
constexpr RZ_Uint32 RZWIDGETIF_EDIT_0x400 = 0x400;
constexpr RZ_Uint32 RZWIDGETIF_EDIT_0x800 = 0x800;

// Four-text record of the three-text panel (0x4205).
struct RZWidgetIF_FourTextRecord {
    const RZ_Ucs2* firstText;     // soft key of result 0, or none
    const RZ_Ucs2* secondText;    // soft key of result 1, or none
    const RZ_Ucs2* message;       // the panel's text, or none
    const RZ_Ucs2* detailText;    // the indicator's text
};

// Frees a record and the strings it holds (text ids stay); none is fine.
void RZWidgetIF_MessageRecord_Delete(RZWidgetIF_MessageRecord* record);
void RZWidgetIF_EditorRecord_Delete(RZWidgetIF_EditorRecord* record);
void RZWidgetIF_FourTextRecord_Delete(RZWidgetIF_FourTextRecord* record);
// Frees a string of a record unless it is a text id.
void RZWidgetIF_FreeText(const RZ_Ucs2* text);

struct SelectList;

struct RZWidgetIF {
    PanelApp base;
    void* queryDelegate;          // confq_delegApplication while a query is open
    void* editDelegate;           // edit_delegApplication while an editor is open
    void* viewDelegate;           // item_view_delegApplication while the viewer is open
    RZ_Uint32 kind;
    RZ_Word callbackObject;
    RZ_Word savedCallbackObject;
    RZWidgetIF_Callback_f callback;
    RZWidgetIF_Callback_f savedCallback;
    RZ_Uint8 result;              // of the three-text panel
    RZ_Uint8 panelFlags;          // bit 0: the indicator is shown
    void* request;                // the record of the dialog in progress
    void* queryRequest;
    void* viewRequest;
    void* editRequest;
    RZ_Uint32 timer;              // the editor's one-tick timer (a framework timer handle)
    RZ_Uint8 timerMode;
    const RZ_Ucs2* noteText;      // the note's text
    RZ_Word noteArgs[4];          // the note argument record
    RZ_Word indicatorArgs[4];     // the indicator record
    const void* noteAsked;        // the note panel descriptor last asked of the note service
};

extern const OocClass RZWidgetIF_Class;

// The start-table entry: the static instance, registered as `object`.
void RZWidgetIF_Create(std::uint16_t object);
// The static instance (null before RZWidgetIF_Create).
RZWidgetIF* RZWidgetIF_Instance();

// Callback registration, before a request.
void RZWidgetIF_ResetCallback();
void RZWidgetIF_SetCallback(RZ_Word object, RZWidgetIF_Callback_f callback);
// Forgets `object`'s callback and saved callback (its owner is going).
void RZWidgetIF_ForgetCallbacks(RZ_Word object);

// Shows a form's select box as the select list: reads the request through
// its nextItem during the call and calls back (result record, object) with
// the chosen option's text. The title and the item texts become the
// widget interface's; the request stays the caller's.
void RZWidgetIF_ShowSelectList(RZ_FBox_SelectListRequest* request, RZ_Word object, RZWidgetIF_Callback_f callback);

// Its events besides the requests.
constexpr std::uint16_t RZWIDGETIF_SELECT_ANSWER = 0x9826;   // (source, entry index)

