// The application services table: the one record of operations through
// which the browser engine asks the phone for dialogs, error notes, WTA
// requests, location headers, form input, the select list, the picture
// viewer, load progress, the event log, soft keys, telephony, the focus and
// closing. The browser application hands it to the shell, which gives it to
// the document root; the WAE user agent gets three parts of it (the error
// API from entry 3, the load-progress API from 16, the event-log API from
// 18). The phone's table and its operations are in
// coreBrowser/browser/rz_browser_appservices.h.
//
// Every entry is one pointer-sized word; the index of each entry is fixed.
#pragma once

#include <cstddef>

#include "rz_status.h"
#include "rz_types.h"

struct RZ_HED_AppServices_t;
struct RZ_Object_Core_t;

// A dialog's completion function as the widget interface calls it; its
// four words depend on the dialog (the widget interface's callback).
using RZ_Browser_DialogCallback_f = RZ_Word (*)(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4);

// The editor request of a form's input box or text area
// (coreBrowser/fbox/rz_fbox_editorrequest.h).
struct RZ_FBox_EditorRequest_t;

// The WAE user agent's error API (entries 3 and 4).
struct RZ_Browser_ErrorApi_t {
    RZ_Status_t (*showErrorNote)(void* context, RZ_Uint32 status, RZ_Word callbackObject,
                                 RZ_Browser_DialogCallback_f callback);
    RZ_Status_t (*showHttpErrorNote)(void* context, RZ_Uint32 httpStatus, const RZ_Ucs2* url, RZ_Word callbackObject,
                                     RZ_Browser_DialogCallback_f callback);
};
// The load-progress API (entries 16 and 17).
struct RZ_Browser_LoadProgressApi_t {
    RZ_Status_t (*loadStarted)(void* appContext, const RZ_Ucs2* url);
    RZ_Status_t (*loadStopped)(void* appContext, const RZ_Ucs2* url);
};
// The event-log API (entries 18 to 29): no event logging, all empty.
struct RZ_Browser_EventLogApi_t {
    void* entries[12];
};

struct RZ_Browser_AppServices_t {
    // 0 to 2: dialogs.
    RZ_Status_t (*showAlert)(void* context, const RZ_Ucs2* message, RZ_Word callbackObject,
                             RZ_Browser_DialogCallback_f callback);
    RZ_Status_t (*showConfirm)(void* context, const RZ_Ucs2* message, const RZ_Ucs2* firstText,
                               const RZ_Ucs2* secondText, RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback);
    RZ_Status_t (*showPrompt)(void* context, const RZ_Ucs2* message, const RZ_Ucs2* defaultText, RZ_Word callbackObject,
                              RZ_Browser_DialogCallback_f callback);
    // 3, 4: the error API.
    RZ_Browser_ErrorApi_t errorApi;
    // 5 to 7: WTA requests (strings: one, one, two).
    RZ_Status_t (*wtaRequest0)(const RZ_Ucs2* first);
    RZ_Status_t (*wtaRequest1)(const RZ_Ucs2* first);
    RZ_Status_t (*wtaRequest2)(const RZ_Ucs2* first, const RZ_Ucs2* second);
    // 8: request headers (the header object's add operation is called).
    RZ_Status_t (*addLocationHeaders)(void* context, void* context2, const RZ_Ucs2* firstFormat,
                                      const RZ_Ucs2* secondFormat, RZ_Object_Core_t* header);
    // 9, 10: not provided.
    void (*notProvided9)();
    void (*notProvided10)();
    // 11, 12: form input.
    RZ_Status_t (*showInputBox)(const RZ_FBox_EditorRequest_t* request, RZ_Word callbackObject,
                                RZ_Browser_DialogCallback_f callback);
    RZ_Status_t (*showSelectList)(void* selectRequest, RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback);
    // 13: viewer.
    RZ_Status_t (*showText)(const RZ_Ucs2* text, RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback);
    // 14, 15: images.
    RZ_Status_t (*openPictureViewer)(void* imageRequest);
    RZ_Status_t (*pictureViewerEvent)(RZ_Word value);
    // 16, 17: the load-progress API.
    RZ_Browser_LoadProgressApi_t loadProgressApi;
    // 18 to 29: the event-log API.
    RZ_Browser_EventLogApi_t eventLogApi;
    // 30, 31: soft keys (kind 0 to 3).
    RZ_Status_t (*setLeftSoftKey)(RZ_Word kind);
    RZ_Status_t (*setRightSoftKey)(RZ_Word kind);
    // 32: form input.
    RZ_Status_t (*closeSelectList)();
    // 33, 34: telephony (the number is taken over).
    RZ_Status_t (*makeCall)(RZ_Ucs2* number);
    RZ_Status_t (*addPhonebookEntry)(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* extra);
    // 35, 36: state.
    RZ_Status_t (*hasFocus)();
    RZ_Status_t (*close)(RZ_Word flag);
    // Beyond the 37 entries: the services record the document root and the
    // content handlers read (entries of this table behind it).
    const RZ_HED_AppServices_t* engine;
};

constexpr std::size_t RZ_BROWSER_APPSERVICES_ENTRIES = 37;
#define RZ_BROWSER_APPSERVICES_INDEX(field) (offsetof(RZ_Browser_AppServices_t, field) / sizeof(void*))
static_assert(RZ_BROWSER_APPSERVICES_INDEX(showAlert) == 0);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(errorApi) == 3);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(wtaRequest0) == 5);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(addLocationHeaders) == 8);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(showInputBox) == 11);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(showText) == 13);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(openPictureViewer) == 14);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(loadProgressApi) == 16);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(eventLogApi) == 18);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(setLeftSoftKey) == 30);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(closeSelectList) == 32);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(makeCall) == 33);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(hasFocus) == 35);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(close) == 36);
static_assert(RZ_BROWSER_APPSERVICES_INDEX(engine) == RZ_BROWSER_APPSERVICES_ENTRIES);
