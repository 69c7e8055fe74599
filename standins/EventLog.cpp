/*
 * Turns each logged record into one line of UTF-8 text and appends it to the list its table points
 * to.
 */
#include "EventLog.h"

// The function-local static is built on first call, so the table initialiser below already gets
// the address of a finished vector.
std::vector<std::string>& RZ_EvLog_Records() {
    static std::vector<std::string> records;
    return records;
}

RZ_EvLog_Table_t RZ_EvLog_RecordingTable = {&RZ_EvLog_Records()};

void RZ_EvLog_Log(void* table, RZ_Uint8 record, const RZ_Ucs2* argument) {
    auto* log = static_cast<RZ_EvLog_Table_t*>(table);
    if (!log || !log->records) return;
    std::string line = std::to_string(record);
    if (argument) {
        // An empty argument still leaves the space: record 7 gives "7 " with one and "7" with
        // null.
        line += ' ';
        for (const RZ_Ucs2* p = argument; *p; ++p) {
            if (*p < 0x80) {
                line += static_cast<char>(*p);
            } else if (*p < 0x800) {
                line += static_cast<char>(0xC0 | (*p >> 6));
                line += static_cast<char>(0x80 | (*p & 0x3F));
            } else {
                // Units from 0x800 up take three bytes: 0x20AC becomes E2 82 AC.
                line += static_cast<char>(0xE0 | (*p >> 12));
                line += static_cast<char>(0x80 | ((*p >> 6) & 0x3F));
                line += static_cast<char>(0x80 | (*p & 0x3F));
            }
        }
    }
    log->records->push_back(line);
}
