// Stand-in for the SIM card server's indications to the phone's UI: each
// call is recorded as its kind (0 to 10 in the order below) and status.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

void ui_sim_init_status(std::uint8_t status);
void ui_sim_pin_verify_status(std::uint8_t status);
void ui_sim_pin_change_status(std::uint8_t status);
void ui_sim_pin_disable_status(std::uint8_t status);
void ui_sim_pin_enable_status(std::uint8_t status);
void ui_sim_unblock_status(std::uint8_t status);
void ui_sim_pin2_verify_status(std::uint8_t status);
void ui_sim_pin2_change_status(std::uint8_t status);
void ui_sim_pin2_unblock_status(std::uint8_t status);
void ui_sim_error(std::uint8_t status);
void ui_sim_info_init_status(std::uint8_t status);

// The indications so far: {kind, status}.
std::vector<std::pair<int, std::uint8_t>> ui_sim_indications();
