#include "TableBoxClasses.h"

#include "rz_lmgr_bidi.h"

namespace {

// A table or a row stacks its children at its full width, each formatted
// in turn, and then takes their bounds.
RZ_Status_t StackChildren(RZ_LMgr_Box_t* box) {
    auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
    RZ_Int32 y = box->frame.y;
    const RZ_Uint16 n = RZ_LMgr_ContainerBox_GetChildCount(container);
    for (RZ_Uint16 i = 0; i < n; ++i) {
        RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(container, i);
        RZ_Status_t status = RZ_LMgr_Box_Constrain(child, box->frame.width);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
        child->frame.x = box->frame.x;
        child->frame.y = static_cast<RZ_Int16>(y);
        status = RZ_LMgr_Box_Resize(child);
        if (status != RZ_STAT_SUCCESS) return status;
        y += child->frame.height;
    }
    return RZ_LMgr_ContainerBox_Resize(box);
}

}  // namespace

#define TABLE_PART_SLOTS                                                                                       \
    RZ_LMgr_Box_DefaultSplit, StackChildren, RZ_LMgr_Box_DefaultGetMinimumContentSize,                           \
        RZ_LMgr_Box_DefaultHasFixedContentSize, RZ_LMgr_FormatBox_Constrain, RZ_LMgr_Box_Draw,                  \
        RZ_LMgr_ContainerBox_Render, RZ_LMgr_ContainerBox_GetBaseline, RZ_LMgr_ContainerBox_Shift,              \
        RZ_LMgr_ContainerBox_Clone

const RZ_LMgr_FormatBox_Class_t RZ_LMgr_StaticTableBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_FormatBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_LMgr_FormatBox_t),
      RZ_LMgr_ContainerBox_Construct,
      nullptr},
     TABLE_PART_SLOTS},
    nullptr,
    nullptr};

const RZ_LMgr_FormatBox_Class_t RZ_LMgr_StaticTableRowBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_FormatBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_LMgr_FormatBox_t),
      RZ_LMgr_ContainerBox_Construct,
      nullptr},
     TABLE_PART_SLOTS},
    nullptr,
    nullptr};

#undef TABLE_PART_SLOTS

const RZ_LMgr_FlowBox_Class_t RZ_LMgr_StaticTableCellBox_Class = {
    {{{{{RZ_Class(&RZ_LMgr_FlowBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_LMgr_FlowBox_t),
       RZ_LMgr_ContainerBox_Construct,
       nullptr},
      RZ_LMgr_Box_DefaultSplit,
      RZ_LMgr_FlowBox_Resize,
      RZ_LMgr_Box_DefaultGetMinimumContentSize,
      RZ_LMgr_Box_DefaultHasFixedContentSize,
      RZ_LMgr_FormatBox_Constrain,
      RZ_LMgr_Box_Draw,
      RZ_LMgr_ContainerBox_Render,
      RZ_LMgr_FlowBox_GetBaseline,
      RZ_LMgr_ContainerBox_Shift,
      RZ_LMgr_ContainerBox_Clone},
     RZ_LMgr_FlowBox_FormatChild,
     RZ_LMgr_BidiFlowBox_Format},
    RZ_LMgr_FlowBox_DefaultInitializeContext,
    RZ_LMgr_BidiFlowBox_FormatInline,
    RZ_LMgr_BidiFlowBox_FormatBlock,
    RZ_LMgr_BidiFlowBox_FormatListItem,
    RZ_LMgr_BidiFlowBox_FormatFloat,
    RZ_LMgr_BidiFlowBox_NewLine};

RZ_LMgr_FormatBox_t* RZ_LMgr_StaticTableBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_FormatBox_t*>(RZ_Object_New(&RZ_LMgr_StaticTableBox_Class, capacity));
}

RZ_LMgr_FormatBox_t* RZ_LMgr_StaticTableRowBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_FormatBox_t*>(RZ_Object_New(&RZ_LMgr_StaticTableRowBox_Class, capacity));
}

RZ_LMgr_FlowBox_t* RZ_LMgr_StaticTableCellBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_FlowBox_t*>(RZ_Object_New(&RZ_LMgr_StaticTableCellBox_Class, capacity));
}

void RZ_LMgr_StaticTableBox_GetContextCounts(RZ_LMgr_Box_t*, RZ_Uint16* spans, RZ_Uint16* borders,
                                             RZ_Uint16* horizontal, RZ_Uint16* vertical) {
    *spans = *borders = *horizontal = *vertical = 0;
}
