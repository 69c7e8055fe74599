#include "Wml1xContentHandler.h"

#include "rz_lmgr_container.h"

namespace {

RZ_Status_t EmptyBoxTree(RZ_HED_ContentHandler_t*, RZ_LMgr_Box_t** boxTree) {
    RZ_LMgr_ContainerBox_t* box = RZ_LMgr_ContainerBox_New(0);
    *boxTree = reinterpret_cast<RZ_LMgr_Box_t*>(box);
    return box ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

}  // namespace

const RZ_HED_CompositeContentHandler_Class_t RZ_Wml1x_ContentHandler_Class = [] {
    RZ_HED_CompositeContentHandler_Class_t cls = RZ_HED_CompositeContentHandler_Class;
    cls.handler.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_CompositeContentHandler_Class);
    cls.handler.createBoxTree = EmptyBoxTree;
    return cls;
}();
