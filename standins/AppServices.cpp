#include "AppServices.h"

#include "EventLog.h"
#include "rzx_mem_ujx.h"

namespace {

std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    for (const RZ_Ucs2* p = text; p && *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else if (*p < 0x800) {
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (*p >> 12));
            out += static_cast<char>(0x80 | ((*p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

void ScriptBegin(void*) { RZ_HED_AppServices_Calls().push_back("16"); }
void ScriptEnd(void*, const RZ_Ucs2* url) { RZ_HED_AppServices_Calls().push_back("17 " + Utf8(url)); }
RZ_Status_t MakeCall(RZ_Ucs2* number) {
    RZ_HED_AppServices_Calls().push_back("33 " + Utf8(number));
    RZ_Mem_Free(number);
    return RZ_STAT_SUCCESS;
}
RZ_Status_t AddPhoneBookEntry(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* email) {
    RZ_HED_AppServices_Calls().push_back("34 " + Utf8(number) + " " + Utf8(name) + " " + Utf8(email));
    RZ_Mem_Free(number);
    return RZ_STAT_SUCCESS;
}

}  // namespace

const RZ_HED_AppServices_t RZ_HED_RecordingAppServices = {ScriptBegin, ScriptEnd, MakeCall, AddPhoneBookEntry,
                                                          &RZ_EvLog_RecordingTable};

std::vector<std::string>& RZ_HED_AppServices_Calls() {
    static std::vector<std::string> calls;
    return calls;
}
