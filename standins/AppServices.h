// Stand-in for the browser application's services record (the browser
// application comes later): the entries the pages reach through the
// document root (16 script begin, 17 script end, 33 make call, 34 add phone
// book entry), the event-log table and the whole services table behind
// them. The recording services note each
// call in `RZ_HED_AppServices_Calls`.
#pragma once

#include <string>
#include <vector>

#include "rz_status.h"
#include "rz_types.h"

struct RZ_HED_AppServices_t {
    void (*scriptBegin)(void* browserContext);                         // 16
    void (*scriptEnd)(void* browserContext, const RZ_Ucs2* scriptUrl);  // 17
    RZ_Status_t (*makeCall)(RZ_Ucs2* number);                           // 33, takes the number
    // 34, takes the number; name and e-mail may be null.
    RZ_Status_t (*addPhoneBookEntry)(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* email);
    const void* eventLog;  // the event-log table (RZ_EvLog_Table_t); null for none
    // The application services table itself (37 pointer-sized entries, in
    // table order), whose entries a script proxy is given; null for none.
    const void* table;
    // After an option's pick started its onpick task (the browser
    // application is told by a UI event); null for none.
    void (*afterPick)();
};
constexpr unsigned RZ_HED_APP_SERVICES_ENTRIES = 37;
// The recording services' table: entries without operations.
extern const void* const RZ_HED_RecordingServicesTable[RZ_HED_APP_SERVICES_ENTRIES];
extern const RZ_HED_AppServices_t RZ_HED_RecordingAppServices;
// The calls the recording services got, as "16", "17 URL", "33 NUMBER",
// "34 NUMBER NAME EMAIL", "pick" (UTF-8); cleared by the test.
std::vector<std::string>& RZ_HED_AppServices_Calls();
// The recording services' event-log table: it keeps the history events as
// "5 URL" (UTF-8), "7" and "8" in RZ_EvLog_Records (cleared by the test).
struct RZ_EvLog_Table_t;
extern const RZ_EvLog_Table_t RZ_EvLog_RecordingTable;
std::vector<std::string>& RZ_EvLog_Records();
