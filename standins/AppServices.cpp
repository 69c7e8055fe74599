#include "AppServices.h"

#include "rzx_evlog.h"
#include "rzx_mem_ujx.h"
#include "ucs2.h"

namespace {

std::string Utf8(const RZ_Ucs2* text) {
    const ucs2_char* units = text;
    if (!units) return {};
    std::uint8_t bytes[1024];
    const std::uint16_t n = ucs2_to_utf8(units, 0, bytes, sizeof bytes);
    return n >= UTF_ERR_TRUNCATED ? std::string() : std::string(reinterpret_cast<const char*>(bytes), n);
}

void ScriptBegin(void*) { RZ_HED_AppServices_Calls().push_back("16"); }
void ScriptEnd(void*, const RZ_Ucs2* url) { RZ_HED_AppServices_Calls().push_back("17 " + Utf8(url)); }
RZ_Status_t MakeCall(RZ_Ucs2* number) {
    RZ_HED_AppServices_Calls().push_back("33 " + Utf8(number));
    RZ_Mem_Free(number);
    return RZ_STAT_SUCCESS;
}
void AfterPick() { RZ_HED_AppServices_Calls().push_back("pick"); }
RZ_Status_t AddPhoneBookEntry(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* email) {
    RZ_HED_AppServices_Calls().push_back("34 " + Utf8(number) + " " + Utf8(name) + " " + Utf8(email));
    RZ_Mem_Free(number);
    return RZ_STAT_SUCCESS;
}

// The recording event log: "EVENT" or "EVENT URL" for the history push.
void Push(RZ_Word url) { RZ_EvLog_Records().push_back("5 " + Utf8(reinterpret_cast<const RZ_Ucs2*>(url))); }
void Forward() { RZ_EvLog_Records().push_back("7"); }
void Back() { RZ_EvLog_Records().push_back("8"); }

}  // namespace

const RZ_EvLog_Table_t RZ_EvLog_RecordingTable = {{nullptr, nullptr, nullptr, nullptr, reinterpret_cast<void*>(&Push),
                                                   nullptr, reinterpret_cast<void*>(&Forward),
                                                   reinterpret_cast<void*>(&Back), nullptr, nullptr, nullptr, nullptr}};

std::vector<std::string>& RZ_EvLog_Records() {
    static std::vector<std::string> records;
    return records;
}

const void* const RZ_HED_RecordingServicesTable[RZ_HED_APP_SERVICES_ENTRIES] = {};

const RZ_HED_AppServices_t RZ_HED_RecordingAppServices = {ScriptBegin,
                                                          ScriptEnd,
                                                          MakeCall,
                                                          AddPhoneBookEntry,
                                                          &RZ_EvLog_RecordingTable,
                                                          RZ_HED_RecordingServicesTable,
                                                          AfterPick};

std::vector<std::string>& RZ_HED_AppServices_Calls() {
    static std::vector<std::string> calls;
    return calls;
}
