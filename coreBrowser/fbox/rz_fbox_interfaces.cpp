#include "rz_fbox_formbox.h"

// The abstract classes of the form liaison and of validators: every slot
// is the implementing class's.
const RZ_FBox_FormLiaison_Class_t RZ_FBox_FormLiaison_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_FormLiaison_t), nullptr, nullptr},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const RZ_FBox_Validator_Class_t RZ_FBox_Validator_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Validator_t), nullptr, nullptr},
    nullptr, nullptr,
};
