// Stand-in for the browser's document view (the view comes with the browser
// on the phone): the owner of the phone's device context and of a root box,
// whose box-tree listener it is (the device context, the view itself, and
// forgetting its current box when the tree is reset; the other operations
// it leaves empty). It formats the tree, renders it into the phone's
// display, keeps the current (focused) box and its active boxes, and sends
// access-key events. As the document listener of a document root it
// scrolls to the box of a fragment.
#pragma once

#include "rz_hed_documentroot.h"
#include "rz_gdi_ujxdc.h"
#include "rz_lmgr.h"

struct RZ_DocumentView_t {
    RZ_Object_Core_t core;
    RZ_Object_Core_t listener;              // the box-tree listener secondary
    RZ_GDI_UJXDeviceContext_t* dc;          // owned
    RZ_LMgr_RootBox_t* root;                // owned, with its tree
    RZ_LMgr_Box_t* currentBox;              // the focused box; null none
    RZ_ADT_ResizableVector_t* activeBoxes;  // box pointers; owned, the boxes not
    // Show-fragment: the origin moved down so that the top of the box whose
    // anchor-id is the fragment is the top of the display area.
    // Its object is of a document-listener class whose other operations do
    // nothing.
    RZ_Object_Core_t documentListener;
};
extern const RZ_Object_DynamicClass_t RZ_DocumentView_Class;

// The first box of the tree, in pre-order, whose own anchor-id is the text.
RZ_LMgr_Box_t* RZ_HED_FindAnchor(RZ_LMgr_Box_t* boxTree, RZ_Text_Abstract_t* fragment);

// A view with its device context (display area and origin at the phone's
// browser area, so that document and display coordinates agree) and its
// root box, whose blinking is enabled; null when out of memory.
RZ_DocumentView_t* RZ_DocumentView_New(RZ_Word owner);
// Formats the root box's tree: the root's frame is the display area with
// height 0, then the root is prepared, its context set up and formatted.
RZ_Status_t RZ_DocumentView_Format(RZ_DocumentView_t* view);
// Clears the display area and renders the tree (recording what it draws)
// into the LCD's display record.
RZ_Status_t RZ_DocumentView_Render(RZ_DocumentView_t* view);
// Renders and sends the display to the LCD.
RZ_Status_t RZ_DocumentView_Show(RZ_DocumentView_t* view);
// Shows a content handler's box tree (null: none) as the root box's only
// child; the trees stay their handlers' and are taken out, not deleted.
RZ_Status_t RZ_DocumentView_SetBoxTree(RZ_DocumentView_t* view, RZ_LMgr_Box_t* tree);
void RZ_DocumentView_SetCurrentBox(RZ_DocumentView_t* view, RZ_LMgr_Box_t* box);
// The boxes with an event listener and a visible part, in document order,
// each access key thinned out against the boxes before it.
RZ_Status_t RZ_DocumentView_CollectActiveBoxes(RZ_DocumentView_t* view);
// The first active box whose access key matches becomes the current box
// and gets an access-key event; true when its listener absorbed it.
RZ_Bool RZ_DocumentView_DispatchKey(RZ_DocumentView_t* view, RZ_Uint32 key, RZ_Bool isControlKey);
