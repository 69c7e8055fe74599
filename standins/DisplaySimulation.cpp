/*
 * Passes the name of each call, with its argument if it has one, to the board call log.
 */
#include "DisplaySimulation.h"

#include <string>

#include "BoardDrivers.h"

void kavo_display_setup() { board_call_log("kavo_display_setup"); }
void kavo_lcd_control(std::uint8_t command) { board_call_log("kavo_lcd_control(" + std::to_string(command) + ")"); }
std::uint8_t kavo_lcd_step(std::uint8_t value) {
    board_call_log("kavo_lcd_step(" + std::to_string(value) + ")");
    return 1;
}
