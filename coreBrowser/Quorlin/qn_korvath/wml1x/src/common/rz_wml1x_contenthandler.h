// The WML 1.x content handler: the document layer's handler of a WML deck
// (textual and compiled). It owns the WML interpreter of the document and
// the box tree of the shown card, places the card's images, carries the
// variables over suspensions and offers the WMLScript bridge.
#pragma once

#include "rz_hed_compositecontenthandler.h"
#include "rz_markup_collector.h"
#include "rz_wml_types.h"

struct RZ_LMgr_ContainerBox_t;
struct RZ_ADT_Map_t;
struct RZ_DS_Array_t;
struct RZ_HED_Context_t;
struct RZ_Text_Abstract_t;
struct RZ_System_UJXTimer_t;
struct RZ_FBox_FormLiaison_t;

struct RZ_Wml1x_ContentHandler_t {
    RZ_HED_CompositeContentHandler_t super;
    RZ_Object_Core_t browserLib;                  // the IWmlBrowserLib secondary
    RZ_Object_Core_t scriptListener;              // the IWmlScriptListener secondary
    RZ_Markup_NumberCollector_t numberCollector;  // the number-collector aggregate
    RZ_Text_Abstract_t* titleText;                // owned
    RZ_Text_Abstract_t* urlText;                  // owned
    RZ_Wml_Interp_t interp;                       // browser_app points back here
    RZ_LMgr_ContainerBox_t* currentBox;           // receives the next element box
    RZ_Int16 lastId;                              // id of the next added element
    RZ_Uint8 suspended;
    RZ_System_UJXTimer_t* cardTimer;              // owned through the timer table
    RZ_ADT_Map_t* optionStates;                   // element id (2 bytes) -> selected byte; owned
    RZ_FBox_FormLiaison_t* formLiaison;           // owned
    RZ_DS_Array_t* itemList;                      // labels of the do entries; owned
    RZ_HED_Context_t* varContext;                 // owned
};
struct RZ_Wml1x_ContentHandler_Class_t {
    RZ_HED_CompositeContentHandler_Class_t composite;
};
extern const RZ_Wml1x_ContentHandler_Class_t RZ_Wml1x_ContentHandler_Class;
extern const RZ_Markup_NumberCollector_Class_t RZ_Wml1x_ContentHandler_NumberCollector_Class;

// The interpreter of a WML 1.x content handler (none for another object).
RZ_Wml_Interp_t* RZ_Wml1x_GetInterpreter(void* handler);
// The content handler that owns an interpreter (none when the owner is no
// WML 1.x content handler).
RZ_Wml1x_ContentHandler_t* RZ_Wml1x_ContentHandlerOf(RZ_Wml_Interp_t* interp);

// Places the loaded image of the img element `id` in place of every box
// of that element (image handler `child`): 1; 0 when no box has the id; 10.
RZ_Status_t RZ_Wml1x_PlaceImage(RZ_Wml1x_ContentHandler_t* ch, RZ_HED_DocumentNode_t* child, RZ_Int16 id);
// An embedded load of the img element's source under a 2-byte load key
// holding the id: 1, 10, 11, or the document root's status.
RZ_Status_t RZ_Wml1x_StartImageLoad(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id);

// ---- The WMLScript bridge ----
struct IWmlBrowserLib_Class_t;
struct IWmlScriptListener_Class_t;
extern const IWmlBrowserLib_Class_t RZ_Wml1x_ContentHandler_IWmlBrowserLib_Class;
extern const IWmlScriptListener_Class_t RZ_Wml1x_ContentHandler_IWmlScriptListener_Class;
RZ_Status_t RZ_Wml1x_BrowserLib_Init(RZ_Object_t* lib);
RZ_Status_t RZ_Wml1x_BrowserLib_GetVar(RZ_Object_t* lib, const RZ_Ucs2* name, RZ_Ucs2** value);
RZ_Status_t RZ_Wml1x_BrowserLib_SetVar(RZ_Object_t* lib, const RZ_Ucs2* name, const RZ_Ucs2* value);
RZ_Status_t RZ_Wml1x_BrowserLib_Go(RZ_Object_t* lib, const RZ_Ucs2* url, const RZ_Ucs2* parameter, RZ_Object_t* header);
RZ_Status_t RZ_Wml1x_BrowserLib_Prev(RZ_Object_t* lib);
RZ_Status_t RZ_Wml1x_BrowserLib_NewContext(RZ_Object_t* lib);
RZ_Status_t RZ_Wml1x_BrowserLib_Refresh(RZ_Object_t* lib);
RZ_Status_t RZ_Wml1x_ScriptListener_Started(RZ_Object_t* listener, RZ_Status_t status);
RZ_Status_t RZ_Wml1x_ScriptListener_Finished(RZ_Object_t* listener, RZ_Status_t status);
