#include "WmlScriptCalls.h"

#include "rzx_mem_ujx.h"

std::vector<RZ_Script_LibResult_t>& script_standin_results() {
    static std::vector<RZ_Script_LibResult_t> v;
    return v;
}

RZ_Status_t RZ_Script_libCallResp(RZ_Script_LibResult_t* result) {
    if (!result) return RZ_STAT_NULL_PARAM;
    script_standin_results().push_back(*result);
    RZ_Mem_Free(result);
    return RZ_STAT_SUCCESS;
}
