// Media control instances and channels (for the link layer and its tests).
#pragma once

#include <cstdint>

#include "zn.h"

enum zn_mctrl_state : std::uint32_t {
    ZN_MCTRL_INACTIVE = 0,
    ZN_MCTRL_ACTIVATING = 1,
    ZN_MCTRL_ACTIVE = 2,
    ZN_MCTRL_REACTIVATING = 3,
    ZN_MCTRL_DEACTIVATING = 4,
};

struct zn_mctrl_instance {
    zn_mctrl_instance* link;  // instance list
    std::uint8_t* client;     // the request being served
    std::uint8_t channels[5];  // channel numbers, ended by 5
    std::uint32_t state;
    std::uint8_t device;
    std::uint8_t media;
};

zn_mctrl_instance* zn_mctrl_instance_get(std::uint8_t device, std::uint8_t media);
zn_mctrl_instance* zn_mctrl_instance_find(std::uint8_t device, std::uint8_t media);  // no creation
void zn_mctrl_activate(zn_mctrl_instance* mi, std::uint8_t* client);
void zn_mctrl_deactivate(zn_mctrl_instance* mi, std::uint8_t* client);
zn_mctrl_instance* zn_mctrl_channel_default(unsigned channel);
zn_mctrl_instance* zn_mctrl_channel_owner(unsigned channel);
