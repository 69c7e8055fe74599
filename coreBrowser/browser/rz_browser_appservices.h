// The phone's application services: each operation of the table turns an
// engine request into an event to one of the browser's phone objects (widget
// interface, wait note, panel, picture viewer, select list, options menu) or
// into a request to a phone server. Beside them, the analysis of a WML input
// format for the phone editor (flags, maximum length, input mask) and the
// cleaning of a phone number for a call or a phonebook entry.
#pragma once

#include <cstdint>

#include "form_mask.h"
#include "rz_fbox_editorrequest.h"
#include "rz_mvc_shell_services.h"

// The phone's table (the engine record behind it serves the document root).
extern const RZ_Browser_AppServices_t RZ_Browser_AppServicesTable;
// The services record the document root and the content handlers read,
// forwarding to the table's telephony and load-progress entries.
extern const RZ_HED_AppServices_t RZ_Browser_EngineServices;

// UI text ids the operations name.
constexpr std::uint16_t RZ_BROWSER_TEXT_OK = 2765;
constexpr std::uint16_t RZ_BROWSER_TEXT_CANCEL = 2733;
constexpr std::uint16_t RZ_BROWSER_TEXT_BACK = 2734;
constexpr std::uint16_t RZ_BROWSER_TEXT_OPTIONS = 2768;
constexpr std::uint16_t RZ_BROWSER_TEXT_EXIT = 2731;

// Dialog kinds of the widget interface's requests.
constexpr std::uint32_t RZ_BROWSER_DIALOG_CONFIRM = 6;
constexpr std::uint32_t RZ_BROWSER_DIALOG_PROMPT = 5;
constexpr std::uint32_t RZ_BROWSER_DIALOG_FORM_INPUT = 8;
constexpr std::uint32_t RZ_BROWSER_DIALOG_VIEWER = 9;

// Editor flags of a form input.
constexpr std::uint32_t RZ_BROWSER_INPUT_MODE_DEFAULT = 1;
constexpr std::uint32_t RZ_BROWSER_INPUT_PASSWORD = 2;
constexpr std::uint32_t RZ_BROWSER_INPUT_MODE_NUMERIC_PASSWORD = 4;
constexpr std::uint32_t RZ_BROWSER_INPUT_MODE_MASK = 8;
constexpr std::uint32_t RZ_BROWSER_INPUT_REQUIRED = 16;
constexpr std::uint32_t RZ_BROWSER_INPUT_UPPER_CASE = 32;

// The editor's mask characters: the format codes its form fields take.
enum : RZ_Ucs2 {
    RZ_BROWSER_MASK_UPPER_LETTER = FORM_UPPER_LETTER,   // A
    RZ_BROWSER_MASK_LOWER_LETTER = FORM_LOWER_LETTER,   // a
    RZ_BROWSER_MASK_DIGIT = FORM_DIGIT,                 // N
    RZ_BROWSER_MASK_UPPER_ANY = FORM_UPPER_ANY,         // X
    RZ_BROWSER_MASK_LOWER_ANY = FORM_LOWER_ANY,         // x
    RZ_BROWSER_MASK_UPPER_DEFAULT = FORM_UPPER_FIRST,   // M
    RZ_BROWSER_MASK_LOWER_DEFAULT = FORM_LOWER_FIRST,   // m
    RZ_BROWSER_MASK_REPEAT = FORM_REPEAT,               // *
    RZ_BROWSER_MASK_ESCAPE = FORM_ESCAPE,               // \ before the literal
    RZ_BROWSER_MASK_DIGIT_OR_SIGN = FORM_DIGIT_OR_SYMBOL,  // n
};

// What the input box asks of the editor.
struct RZ_Browser_InputAnalysis_t {
    std::uint32_t flags;      // required + password + mode (+ 32 upper case)
    std::uint32_t mode;       // 1, 4 or 8
    std::uint16_t maxLength;
    RZ_Ucs2* mask;            // mode 8: a new string (browser heap), else null
};

// The format's analysis (steps 2 to 7 of the input box); false when out of
// memory (nothing left allocated).
bool RZ_Browser_AnalyseInput(const RZ_FBox_EditorRequest_t* request, RZ_Browser_InputAnalysis_t* analysis);
// The editor mask of a WML format (a new string, null when out of memory);
// `lastCount` gets the value of the last repeat digit (0 without one).
RZ_Ucs2* RZ_Browser_TranslateMask(const RZ_Ucs2* format, std::uint32_t* lastCount);
// The number with white space, brackets, dashes and dots dropped, a "," (up
// to two more directly after it swallowed) as "p" and a "/" as "w": a new
// string; the input is freed. Null for null or when out of memory.
RZ_Ucs2* RZ_Browser_CleanNumber(RZ_Ucs2* number);

// ---- The operations, in table order ----

RZ_Status_t RZ_Browser_ShowAlert(void* context, const RZ_Ucs2* message, RZ_Word callbackObject,
                                 RZ_Browser_DialogCallback_f callback);
RZ_Status_t RZ_Browser_ShowConfirm(void* context, const RZ_Ucs2* message, const RZ_Ucs2* firstText,
                                   const RZ_Ucs2* secondText, RZ_Word callbackObject,
                                   RZ_Browser_DialogCallback_f callback);
RZ_Status_t RZ_Browser_ShowPrompt(void* context, const RZ_Ucs2* message, const RZ_Ucs2* defaultText,
                                  RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback);
// The note of a browser status: the script engine's notifications of a
// function not in the unit (140), a library function that does not exist
// (137), a unit that cannot be verified (139) or loaded (141), and a script
// that is not compiled (146), have notes of their own; other statuses the
// WAE user agent's text.
RZ_Status_t RZ_Browser_ShowErrorNote(void* context, RZ_Uint32 status, RZ_Word callbackObject,
                                     RZ_Browser_DialogCallback_f callback);
RZ_Status_t RZ_Browser_ShowHttpErrorNote(void* context, RZ_Uint32 httpStatus, const RZ_Ucs2* url,
                                         RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback);
RZ_Status_t RZ_Browser_WtaRequest0(const RZ_Ucs2* first);
RZ_Status_t RZ_Browser_WtaRequest1(const RZ_Ucs2* first);
RZ_Status_t RZ_Browser_WtaRequest2(const RZ_Ucs2* first, const RZ_Ucs2* second);
RZ_Status_t RZ_Browser_AddLocationHeaders(void* context, void* context2, const RZ_Ucs2* firstFormat,
                                          const RZ_Ucs2* secondFormat, RZ_Object_Core_t* header);
RZ_Status_t RZ_Browser_ShowInputBox(const RZ_FBox_EditorRequest_t* request, RZ_Word callbackObject,
                                    RZ_Browser_DialogCallback_f callback);
RZ_Status_t RZ_Browser_ShowSelectList(void* selectRequest, RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback);
RZ_Status_t RZ_Browser_ShowText(const RZ_Ucs2* text, RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback);
RZ_Status_t RZ_Browser_OpenPictureViewer(void* imageRequest);
RZ_Status_t RZ_Browser_PictureViewerEvent(RZ_Word value);
RZ_Status_t RZ_Browser_LoadStarted(void* appContext, const RZ_Ucs2* url);
RZ_Status_t RZ_Browser_LoadStopped(void* appContext, const RZ_Ucs2* url);
RZ_Status_t RZ_Browser_SetLeftSoftKey(RZ_Word kind);
RZ_Status_t RZ_Browser_SetRightSoftKey(RZ_Word kind);
RZ_Status_t RZ_Browser_CloseSelectList();
RZ_Status_t RZ_Browser_MakeCall(RZ_Ucs2* number);
RZ_Status_t RZ_Browser_AddPhonebookEntry(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* extra);
RZ_Status_t RZ_Browser_HasFocus();
RZ_Status_t RZ_Browser_Close(RZ_Word flag);

// The browser application's fields the services read: whether a page has
// been shown, the loads running, the focus, and the options-menu interface
// (MenuIF) that closing closes. The browser application registers its own
// record; until then the services keep one of their own.
struct RZ_Browser_AppState_t {
    RZ_Uint8 pageShown;
    RZ_Uint8 loadDepth;
    RZ_Uint8 focused;
    void* menu;  // or null
};
// Null gives the services' own record again.
void RZ_Browser_SetAppState(RZ_Browser_AppState_t* state);
RZ_Browser_AppState_t* RZ_Browser_GetAppState();

// Sends the message (taken over) to the server of the resource: 0 when
// sent, as the communication manager answers.
int RZ_Browser_SendToResource(std::uint8_t resource, void* sender, std::uint8_t* msg);
// Test hook: resource messages go to `send` (null: the communication
// manager again).
void RZ_Browser_SetResourceSenderForTest(int (*send)(std::uint8_t resource, void* sender, std::uint8_t* msg));
