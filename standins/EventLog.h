// Stand-in for the browser's event log (the WML user agent comes later):
// records written into an event-log table; the recording table keeps them
// as "RECORD" or "RECORD ARGUMENT" (UTF-8) for the tests.
#pragma once

#include <string>
#include <vector>

#include "rz_types.h"

struct RZ_EvLog_Table_t {
    std::vector<std::string>* records;  // null: the records are dropped
};
extern RZ_EvLog_Table_t RZ_EvLog_RecordingTable;

// Writes the record with its UCS-2 argument (null for none) into the table.
void RZ_EvLog_Log(void* table, RZ_Uint8 record, const RZ_Ucs2* argument);
// The records of the recording table; cleared by the test.
std::vector<std::string>& RZ_EvLog_Records();
