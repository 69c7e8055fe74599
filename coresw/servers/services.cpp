#include "services.h"

#include "SimTrace.h"
#include "fs.h"

namespace {

// The product's service table: each entry starts one service; 1 when it
// started.
using ServiceStart = std::uint8_t (*)();

// The file services: the flash drive is loaded (and its fixed folders made)
// at start, under the permanent memory's preload flag.
std::uint8_t file_services_start() {
    fs_content_preload();
    return 1;
}

constexpr ServiceStart kServices[] = {file_services_start};

}  // namespace

std::uint8_t service_table_start() {
    std::uint8_t all = 1;
    for (ServiceStart start : kServices)
        if (start() != 1) all = 0;
    return all;
}

std::uint8_t service_check(std::uint8_t index) {
    if (index > 1) SimTrace("*** service_check: no check %u\n", index);
    return 0;
}
