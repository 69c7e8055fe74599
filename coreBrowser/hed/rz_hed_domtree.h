// A DOM tree: one parsed WBXML document together with the bytes it was
// parsed from, which the tree owns.
#pragma once

#include "SimPhoneServices.h"  // RZ_Buffer
#include "rz_dom.h"

struct RZ_HED_DomTree_t {
    RZ_DOM_DocumentHandle handle;
    RZ_DOM_Node_t* root;
};

// Takes the buffer (record and bytes) in every case; null when the bytes do
// not parse or memory runs out. The encoding and the default public id are
// not used: the document's header names both.
RZ_HED_DomTree_t* RZ_HED_DomTree_New(RZ_Buffer* wbxml, RZ_Uint32 encoding, RZ_Uint32 publicId);
void RZ_HED_DomTree_Delete(RZ_HED_DomTree_t* tree);
RZ_DOM_Node_t* RZ_HED_DomTree_GetRootNode(RZ_HED_DomTree_t* tree);
// Of the document's WBXML header: public id, version byte, IANA MIB.
RZ_Uint32 RZ_HED_DomTree_GetPublicId(RZ_HED_DomTree_t* tree);
RZ_Uint8 RZ_HED_DomTree_GetVersion(RZ_HED_DomTree_t* tree);
RZ_Uint32 RZ_HED_DomTree_GetCharacterEncoding(RZ_HED_DomTree_t* tree);
