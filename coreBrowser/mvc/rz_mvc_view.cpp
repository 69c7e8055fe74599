#include "rz_mvc_view.h"

const RZ_MVC_IViewListener_Class_t RZ_MVC_IViewListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};
