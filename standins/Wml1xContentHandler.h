// Stand-in for the WML 1.x content handler (the WML user agent comes later):
// a page handler for WML decks, text and compiled, that shows nothing yet: a
// composite content handler whose box tree is an empty container. It offers
// the WMLScript browser library and script listener, which record their
// calls; the listener's start and finish report load progress through the
// document root's services, and the finish removes the script's handler, as
// the deck does. A test starts a deck's script load with
// `RZ_Wml1x_ContentHandler_LoadScript`.
#pragma once

#include <string>
#include <vector>

#include "rz_hed_compositecontenthandler.h"

struct RZ_Wml1x_ContentHandler_t {
    RZ_HED_CompositeContentHandler_t super;
    RZ_Object_Core_t browserLib;      // the IWmlBrowserLib secondary
    RZ_Object_Core_t scriptListener;  // the IWmlScriptListener secondary
};

extern const RZ_HED_CompositeContentHandler_Class_t RZ_Wml1x_ContentHandler_Class;

// ---- Test hooks ----

// The key under which the deck keeps its script's handler.
constexpr RZ_Word RZ_WML1X_SCRIPT_KEY = 0x5C7;
// An embedded load of the script URL (UTF-8) through the document root: the
// root's status.
RZ_Status_t RZ_Wml1x_ContentHandler_LoadScript(RZ_HED_DocumentNode_t* deck, const std::string& url);
// The calls of the two interfaces, in order: "init", "getVar NAME",
// "setVar NAME VALUE", "go URL", "prev", "newContext", "refresh",
// "started", "finished STATUS" (UTF-8); the test clears them.
std::vector<std::string>& wml1x_standin_calls();
