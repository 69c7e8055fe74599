#include "hw_delay.h"

void hw_delay_us(std::uint32_t) {}
