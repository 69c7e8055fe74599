/*
 * Holds two borrowed pointers, both null at the start, that each setter simply replaces; the
 * handler lookup reads the server's current field afresh each time.
 */
#include "pb_wiring.h"

#include "isbc.h"

namespace {
const PbMemoryTables* g_tables = nullptr;
void* g_server = nullptr;
}  // namespace

void pb_wiring_tables_set(const PbMemoryTables* tables) { g_tables = tables; }
const PbMemoryTables* pb_wiring_tables() { return g_tables; }
void pb_wiring_server_set(void* server) { g_server = server; }
void* pb_wiring_server() { return g_server; }

void* pb_wiring_current_handler() {
    return g_server ? static_cast<ISBC*>(g_server)->current : nullptr;
}
