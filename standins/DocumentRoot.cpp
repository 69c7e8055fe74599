#include "DocumentRoot.h"

namespace {

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_DocumentNode_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* root = reinterpret_cast<RZ_HED_DocumentRoot_t*>(object);
    root->super.parent = nullptr;
    root->loader = RZ_HED_Loader_New();
    return root->loader ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void Destruct(RZ_Object_t* object) {
    auto* root = reinterpret_cast<RZ_HED_DocumentRoot_t*>(object);
    RZ_Object_Delete(root->loader);
    root->loader = nullptr;
}

RZ_Status_t RootNodeChanged(RZ_HED_DocumentNode_t*, RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

}  // namespace

const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentRoot_Class = {
    {{{RZ_Class(&RZ_HED_DocumentNode_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_DocumentRoot_t),
     Construct,
     Destruct},
    RZ_HED_DocumentNode_Class.cancel,
    RZ_HED_DocumentNode_Class.attachChild,
    RZ_HED_DocumentNode_Initialize,
    RootNodeChanged,
    RZ_HED_DocumentNode_Class.getBoxTree,
    RZ_HED_DocumentNode_Class.handleEvent,
    RZ_HED_DocumentNode_Class.handleError,
    RZ_HED_DocumentNode_Class.suspend,
    RZ_HED_DocumentNode_Class.resume,
    RZ_HED_DocumentNode_Class.allLoadsComplete,
    RZ_HED_DocumentNode_Class.processingComplete};

RZ_HED_DocumentRoot_t* RZ_HED_DocumentRoot_New() {
    return static_cast<RZ_HED_DocumentRoot_t*>(RZ_Object_New(&RZ_HED_DocumentRoot_Class, nullptr));
}
