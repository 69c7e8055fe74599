// The audio server's state, shared by its sources (one instance, AUDIO_TASK
// only).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "audio_srv.h"

namespace aud {

struct Holder {
    std::uint8_t priority;  // bit 7: created by the request in progress
    std::uint8_t layer;
    std::uint16_t value;
};

struct Record {
    std::uint8_t group, index;
    std::uint16_t cur, min, max, def, reserved;
    std::vector<Holder> holders;  // highest priority first; the head is in force
};

struct Layer {
    std::uint8_t priority, id, type;
    std::uint16_t held[AUD_GROUPS];
};

struct Deferred {
    void* to;
    std::vector<std::uint8_t> bytes;
};

constexpr unsigned kPerModeArrays = 5;

struct State {
    Record single[AUD_ATTRIBUTES];
    Record per_mode[kPerModeArrays][AUD_DEFINED_MODES];
    Record* cur[AUD_ATTRIBUTES];

    std::vector<Layer> layers;  // highest priority first
    bool id_used[AUD_LAYER_IDS + 1];
    std::uint8_t last_id;
    std::uint8_t volume_count, volume_layer;

    std::uint8_t accessory_mode;
    std::uint8_t changed_groups;
    std::uint16_t touched[AUD_GROUPS], hw_update[AUD_GROUPS];
    std::uint8_t result[13];
    std::uint16_t new_holders;
    std::uint8_t phone_state;

    // Accessory features (0x01, 0x08, 0x10, 0x40) and flags (0x01, 0x02, 0x04).
    std::uint8_t features_available, features_in_use, flags_supported, flags_active;
    std::uint8_t last_candidate, feature_row, feature_column;
    bool report_pending, report_in_progress, paths_off;

    bool hw_busy;
    std::uint8_t hw_status;
    std::deque<Deferred> deferred;

    bool item_active[AUD_MONITOR_ITEMS];
    std::uint8_t item_value[AUD_MONITOR_ITEMS];
    void* monitor;

    std::uint8_t loops;
    std::uint16_t test_tone_ms;

    // The control pass.
    std::uint16_t dl_word, ul_word, last_dl, last_ul;
    std::uint16_t snapshot[AUD_ATTRIBUTES];
    bool mic_muted, ear_muted;
    std::uint8_t activity;
    bool hold;
    bool clock_request, clock_on, clock_off_pending;
    bool ramp_zero;
    std::uint8_t tone_state;
    bool dl_forced, dtmf_routed, tone_routed, tone_moved;
    int saved_volume_level;  // -1: no tone gain applied
    int saved_mode;          // -1: no loudspeaker override
    bool restart_due, switch_off_due, write_forced;

    // The hardware rows.
    std::uint8_t hf_last_p, hf_last_tone, loop_last_p, last_bias;
};

extern State g;
extern const AudServerPorts* ports;

// Attribute helpers.
std::uint8_t group_of(std::uint8_t a);
std::uint8_t index_of(std::uint8_t a);
inline std::uint16_t V(std::uint8_t a) { return g.cur[a]->cur; }
void mark(std::uint8_t a);
bool marked(std::uint8_t a);
// Writes the record in force directly (no holder) and marks it.
void set_direct(std::uint8_t a, std::uint16_t v);
// The record back to its holder's value or its default; marked.
void restore(std::uint8_t a);
bool recompute(Record* r, std::uint8_t a);
std::uint8_t mode_index(std::uint16_t mode);
// Points the per-mode attributes at the records of the current mode.
void point_per_mode();
// The value of the client holding AUD_MODE, or the accessory mode.
std::uint16_t mode_of_holder_or_accessory();
bool mode_held();

void send_indication(const std::vector<std::uint8_t>& bytes);
void report_features();
void hw_status(std::uint8_t action, std::uint16_t duration_ms);

// The control pass (flag 0, 0x20 ramp step, 0x40 bias bits cleared).
std::uint8_t control_pass(std::uint8_t flag);
void control_reset();
// The next pass writes the words even with both paths off.
void control_force_write();

// The hardware rows.
enum Slot : std::uint8_t { kSlotPathPower, kSlotMicMode, kSlotEarMode, kSlotVolume, kSlotMicGain, kSlotBias, kSlotMicRef, kSlotOutputMode };
void row_call(std::uint16_t mode, Slot slot, std::uint8_t argument);
std::uint8_t row_of(std::uint16_t mode);
std::uint8_t amplifier_mode();
void amplifier_off();
void hw_rows_reset();
void feature_update_for_path_power(std::uint8_t p);
// What the rows share.
void bias_control(std::uint8_t b);
void handsfree_request(bool on);
void hf_path_power(std::uint8_t p);
void looped_path_power(std::uint8_t p);
void hf_volume(std::uint8_t v);

// Test loops.
void test_loop_start(void* sender, const std::uint8_t* p, std::uint32_t n, std::vector<std::uint8_t>& answer);
void test_loop_stop(const std::uint8_t* p, std::uint32_t n, std::vector<std::uint8_t>& answer);
void test_loop_timer(std::uint8_t user);
void test_tone_off();

}  // namespace aud
