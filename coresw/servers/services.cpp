#include "services.h"

#include "SimTrace.h"

// The product's service table is empty: nothing to start.
std::uint8_t service_table_start() { return 1; }

std::uint8_t service_check(std::uint8_t index) {
    if (index > 1) SimTrace("*** service_check: no check %u\n", index);
    return 0;
}
