/*
 * Treats the handler as its interpreter and logs activations in one list, whatever interpreter
 * they name.
 */
#include "WmlActivateElement.h"

void* RZ_Wml1x_GetInterpreter(void* handler) { return handler; }

RZ_Status_t RZ_Wml_ActivateElement(void*, RZ_Int32 number, void*) {
    RZ_Wml_ActivatedElements().push_back(number);
    return RZ_STAT_SUCCESS;
}

std::vector<RZ_Int32>& RZ_Wml_ActivatedElements() {
    static std::vector<RZ_Int32> numbers;
    return numbers;
}
