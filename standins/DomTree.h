// Stand-in for the document layer's DOM tree (the document layer comes
// later): a parsed WBXML document that owns its bytes.
#pragma once

#include "SimPhoneServices.h"  // RZ_Buffer
#include "rz_dom.h"

struct RZ_HED_DomTree_t {
    RZ_DOM_DocumentHandle handle;
    RZ_DOM_Node_t* root;
};

// Takes the buffer (record and bytes) in every case; null when the bytes do
// not parse or memory runs out.
RZ_HED_DomTree_t* RZ_HED_DomTree_New(RZ_Buffer* wbxml, RZ_Uint32 encoding, RZ_Uint32 publicId);
void RZ_HED_DomTree_Delete(RZ_HED_DomTree_t* tree);
RZ_DOM_Node_t* RZ_HED_DomTree_GetRootNode(RZ_HED_DomTree_t* tree);
