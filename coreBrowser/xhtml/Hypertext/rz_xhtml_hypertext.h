// Links of XHTML pages: the a element's box is an active container whose
// events come back to the a element handler, which follows web links and
// asks the phone to call the number of a telephone link (a tel: href or a
// cti attribute) or to store it in the phone book. The telephony services
// check numbers and hand them to the browser application.
//
// In-page navigation and the script bridge of the content handler: a
// request for the same page with a fragment scrolls instead of loading and
// gets its own history entry, a page loaded with a fragment scrolls once
// everything has arrived, the response of a link replaces the page unless
// it is a WMLScript program, which then runs in the page and reaches it
// through the page's WMLScript browser library and script listener.
#pragma once

#include "rz_wmlscript_contenthandler.h"
#include "rz_msg_dispatcher.h"
#include "rz_xhtml_contenthandler.h"
#include "rz_xhtml_elementhandler.h"

// ---- The a element ----

extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_aElementHandler_Class;
extern const RZ_Markup_WBXMLModule_t RZ_XHTML_HypertextModule;

// What an event on a box of a running page script gets: absorbed.
constexpr RZ_Uint8 RZ_XHTML_ABSORBED_WHILE_SCRIPT = 0xA6;

RZ_Status_t RZ_XHTML_aElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                   RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                   RZ_LMgr_ContainerBox_t* parent);
RZ_Uint8 RZ_XHTML_aElementHandler_ProcessEvent(const RZ_XHTML_ElementHandler_t* handler,
                                               RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                               RZ_LMgr_Box_t* box, void* event);
// An active container (linkKind 1 for a telephone link) with the event
// handler of the element; null for no link or when out of memory.
RZ_LMgr_ActiveContainerBox_t* RZ_XHTML_aElementHandler_CreateLinkBox(const RZ_XHTML_ElementHandler_t* handler,
                                                                     RZ_XHTML_ContentHandler_t* contentHandler,
                                                                     RZ_DOM_Node_t* element);
// Underlined and blue, set before styling.
RZ_Status_t RZ_XHTML_aElementHandler_SetDefaultLinkStyle(RZ_LMgr_Box_t* box);
RZ_Uint8 RZ_XHTML_aElementHandler_Activate(const RZ_XHTML_ElementHandler_t* handler,
                                           RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                           void* event);

// ---- Telephony services ----

struct RZ_XHTML_TelephonyServices_t {
    RZ_Object_Core_t core;
};
extern const RZ_XHTML_TelephonyServices_t RZ_XHTML_TelephonyServices;

// 1 to 24 digits (white space, "#", "(", ")", "*", "-", "." between them,
// a leading "+"); with the extension allowed a "/" or "," may start an
// extension of digits, "#", "*", "," and single "/".
RZ_Bool RZ_XHTML_TelephonyServices_IsPhoneNumber(const RZ_XHTML_TelephonyServices_t* services, const RZ_Ucs2* s,
                                                 RZ_Bool allowExtension);
// The number's characters (after "tel:" unless wholeText) to the
// application's make-call service: its status, 0 without the service.
RZ_Status_t RZ_XHTML_TelephonyServices_MakeCall(const RZ_XHTML_TelephonyServices_t* services,
                                                RZ_XHTML_ContentHandler_t* contentHandler, RZ_Text_Abstract_t* number,
                                                RZ_Bool wholeText);
RZ_Status_t RZ_XHTML_TelephonyServices_AddPhoneBookEntry(const RZ_XHTML_TelephonyServices_t* services,
                                                         RZ_XHTML_ContentHandler_t* contentHandler,
                                                         RZ_Text_Abstract_t* number, RZ_Text_Abstract_t* name,
                                                         RZ_Text_Abstract_t* email, RZ_Bool wholeText);

// ---- In-page navigation and the script bridge ----

// The key of loads that leave the page (links, go): the class record of the
// WMLScript content handler.
inline RZ_Word RZ_XHTML_ScriptKey() { return reinterpret_cast<RZ_Word>(&RZ_WmlScript_ContentHandler_Class); }

// Message 1 carries a fragment to show.
constexpr RZ_Uint16 RZ_XHTML_MESSAGE_SHOW_FRAGMENT = 1;

extern const IWmlBrowserLib_Class_t RZ_XHTML_ContentHandler_IWmlBrowserLib_Class;
extern const IWmlScriptListener_Class_t RZ_XHTML_ContentHandler_IScriptListener_Class;
extern const RZ_Msg_IMessageListener_Class_t RZ_XHTML_ContentHandler_IMessageListener_Class;

// The slots.
RZ_Status_t RZ_XHTML_ContentHandler_HandleRequest(RZ_HED_ContentHandler_t* handler, RZ_HED_UrlRequest_t* request);
RZ_Status_t RZ_XHTML_ContentHandler_AllLoadsCompleted(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_XHTML_ContentHandler_AttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child,
                                                RZ_Status_t loadStatus, RZ_HED_UrlResponse_t* response, RZ_Word owner);
// 1 when the URL is the handler's own page (fragments aside), the
// fragment (without "#", a new text) when it has one; 0 otherwise.
RZ_Status_t RZ_XHTML_ContentHandler_GetSameDocumentFragment(RZ_XHTML_ContentHandler_t* handler, const RZ_Ucs2* url,
                                                            RZ_Text_Abstract_t** fragment);
RZ_Status_t RZ_XHTML_ContentHandler_HandleIntraPageNavigation(RZ_XHTML_ContentHandler_t* handler,
                                                              RZ_HED_UrlRequest_t* request);
RZ_Status_t RZ_XHTML_ContentHandler_ShowFragment(RZ_XHTML_ContentHandler_t* handler, RZ_Text_Abstract_t* fragment);
// A new UCS-2 text with the %XX escapes replaced; null when out of memory.
RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_UnescapeFragment(RZ_Text_Abstract_t* text);
RZ_Status_t RZ_XHTML_ContentHandler_RunPendingGo(RZ_XHTML_ContentHandler_t* handler);
RZ_Status_t RZ_XHTML_ContentHandler_HandleMessage(RZ_Object_t* listener, RZ_Msg_Message_t* message);
RZ_Status_t RZ_XHTML_ContentHandler_ScriptBegin(RZ_Object_t* listener, RZ_Word argument);
RZ_Status_t RZ_XHTML_ContentHandler_ScriptEnd(RZ_Object_t* listener, RZ_Word argument, RZ_Word result);
// Frees the pending go.
void RZ_XHTML_ContentHandler_DiscardPendingGo(RZ_XHTML_ContentHandler_t* handler);
