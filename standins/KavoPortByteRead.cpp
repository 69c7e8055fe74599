#include "KavoPortByteRead.h"

#include "SimOS.h"

std::uint8_t kavo_port_byte_read(SimHandle port) {
    std::uint8_t byte = 0;
    std::uint32_t length = 1;
    HWInput(port, &length, &byte);
    return byte;
}
