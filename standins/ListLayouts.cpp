#include "ListLayouts.h"

namespace {
const OocEvent kNoEvents[] = {{0, nullptr}};
}

#define LIST_LAYOUT(name) \
    const OocClass name##_Class = {&name##_Class, &CoreLayout_Class, kNoEvents, 0, sizeof(CoreLayout), #name};
LIST_LAYOUT(IndLayout)
LIST_LAYOUT(SoftIndLayout)
LIST_LAYOUT(ListLayout)
LIST_LAYOUT(ListLayoutDyn)
LIST_LAYOUT(downLayout)
LIST_LAYOUT(OptGroupLayout)
LIST_LAYOUT(NewListLayout)
LIST_LAYOUT(HorizontalLayout)
#undef LIST_LAYOUT
