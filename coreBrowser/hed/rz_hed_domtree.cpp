/*
 * Parses the bytes of a WBXML buffer into a DOM tree and answers questions about its root.
 * Deleting the tree releases its document handle; the root is not freed on its own. The getters
 * give null or 0 for a null tree.
 */
#include "rz_hed_domtree.h"

#include <new>

#include "rzx_mem_ujx.h"

RZ_HED_DomTree_t* RZ_HED_DomTree_New(RZ_Buffer* wbxml, RZ_Uint32, RZ_Uint32) {
    if (!wbxml) return nullptr;
    RZ_Uint8* bytes = wbxml->data;
    const RZ_Uint32 length = wbxml->length;
    // Only the record goes here, so its data pointer and length have to be read first; the bytes
    // live on for the parser.
    RZ_Mem_Free(wbxml);
    auto* tree = static_cast<RZ_HED_DomTree_t*>(RZ_Mem_Malloc(sizeof(RZ_HED_DomTree_t)));
    if (!tree) {
        RZ_Mem_Free(bytes);
        return nullptr;
    }
    new (tree) RZ_HED_DomTree_t{};
    tree->root = RZ_DOM_DocumentNode_BuildWbxmlTree(&tree->handle, bytes, length, true, false);
    if (!tree->root) {
        RZ_DOM_DocumentNode_ReleaseHandle(&tree->handle);
        RZ_Mem_Free(tree);
        return nullptr;
    }
    return tree;
}

void RZ_HED_DomTree_Delete(RZ_HED_DomTree_t* tree) {
    if (!tree) return;
    RZ_DOM_DocumentNode_ReleaseHandle(&tree->handle);
    RZ_Mem_Free(tree);
}

RZ_DOM_Node_t* RZ_HED_DomTree_GetRootNode(RZ_HED_DomTree_t* tree) { return tree ? tree->root : nullptr; }

RZ_Uint32 RZ_HED_DomTree_GetPublicId(RZ_HED_DomTree_t* tree) {
    return tree && tree->root ? RZ_DOM_DocumentNode_getPublicId(tree->root) : 0;
}

RZ_Uint8 RZ_HED_DomTree_GetVersion(RZ_HED_DomTree_t* tree) {
    return tree && tree->root ? RZ_DOM_DocumentNode_getVersion(tree->root) : 0;
}

RZ_Uint32 RZ_HED_DomTree_GetCharacterEncoding(RZ_HED_DomTree_t* tree) {
    return tree && tree->root ? RZ_DOM_DocumentNode_getCharacterEncoding(tree->root) : 0;
}
