// What the panel server's parts share among themselves: its state, the
// blink timer, the change log and the IOMgr, the key paths and the update
// cycle.
#pragma once

#include <cstdint>

#include "panel_server.h"

struct PANEL_DEFINITION;

// The record of panel event 0x7010.
struct ps_open_local_record {
    const OocClass* cls;
    const PANEL_DEFINITION* definition;
    std::uint8_t position;
};

int ps_state();
void ps_state_set(int state);
// A start deferred until the keyboard server answers.
bool ps_start_deferred();
void ps_start_deferred_set(bool deferred);

void ps_blink_timer_create(void* server);
void ps_blink_timer_stop();
void ps_blink_state_set(int state);
void ps_blink_expired(MessageParser* s);

void ps_draw_log_create();
void ps_draw_log_delete();
void ps_io_manager_create();

// Keys (panel_keys.cpp).
void ps_keyboard_key(MessageParser* s, const std::uint8_t* payload, std::uint32_t length);
void ps_accessory_key(MessageParser* s, const std::uint8_t* payload, std::uint32_t length);
void ps_inject_key(MessageParser* s, std::uint16_t key, OocWord count, std::uint16_t flags);

// The update cycle (panel_update.cpp).
void ps_update_cycle(MessageParser* s);
