#include "WmlScriptCalls.h"

#include "rzx_mem_ujx.h"

std::vector<WmlVarSet>& wml_standin_vars_set() {
    static std::vector<WmlVarSet> v;
    return v;
}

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

RZ_Status_t RZ_Wml_SetVar(void* interpreter, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    if (!interpreter || !name) return RZ_STAT_NULL_PARAM;
    const auto text = [](const RZ_Ucs2* s) {
        std::u16string out;
        for (; s && *s; ++s) out += static_cast<char16_t>(*s);
        return out;
    };
    wml_standin_vars_set().push_back({interpreter, text(name), text(value)});
    return RZ_STAT_SUCCESS;
}
