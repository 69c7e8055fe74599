// The blocks the RM side builds for the network server through the network
// server's own builders: the network-provided names (block 18), the
// network's time (block 11), a converted value (block 10) and "CS data
// initialised" (block 14). Each goes to CS_MAIN_TASK.
#pragma once

#include <cstdint>

constexpr std::uint16_t RM_NET_TIME_IND = 11;
constexpr std::uint16_t RM_NET_VALUE_IND = 10;
constexpr std::uint16_t RM_NET_NITZ_NAMES_IND = 18;
constexpr std::uint8_t NET_SB_TIME = 16;
constexpr std::uint8_t NET_TIME_NOT_AVAILABLE = 100;

// The network's full and short name elements (phone OS blocks, freed here;
// either may be null) and its PLMN.
struct NET_NITZ_NAMES {
    std::uint8_t* full;
    std::uint8_t* short_name;
    std::uint8_t plmn[3];
};
void cs_net_nitz_names_send(NET_NITZ_NAMES* nitz_str);
// `time` six bytes year to second, or null; time zone and daylight saving
// with `have_zone` / `have_dst` false are not available.
void cs_net_nitz_time_send(const std::uint8_t* time, bool have_zone, std::uint8_t zone, bool have_dst,
                           std::uint8_t dst);
void cs_net_value_send(std::uint8_t value);
void cs_net_cs_data_init_send();
