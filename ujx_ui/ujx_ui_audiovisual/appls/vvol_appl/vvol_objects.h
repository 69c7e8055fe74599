// The volume application (vvol_applApplication, object 0xD5 of the UI task)
// and its volume bar (vvol_delegApplication). The application holds the
// volume layer (client type 10) of the audio server and keeps the speech
// volume, the tone level and the group-7 level at the user's stored levels
// (the settings store's one-byte ids 32 to 36); an invisible key panel
// takes the volume keys and opens the bar, which steps and stores the
// level and closes after 2 s without a key.
#pragma once

#include <cstdint>
#include <vector>

#include "panel.h"
#include "panel_app.h"
#include "vvol_appl.h"

// ---- Resources and message ids ----
constexpr std::uint8_t VVOL_RES_CALL = 0x01;
constexpr std::uint8_t VVOL_RES_ACCESSORY = 0x1C;
constexpr std::uint8_t VVOL_RES_TONE = 0x1F;
constexpr std::uint8_t VVOL_RES_FACTORY = 0x30;
constexpr std::uint8_t VVOL_RES_RADIO = 0x3E;
constexpr std::uint8_t VVOL_RES_4A = 0x4A;
constexpr std::uint8_t VVOL_RES_SETTINGS = 0x7A;

// The settings store's ids of the stored levels.
constexpr std::uint8_t VVOL_ID_SPEECH_HANDSET_PAIR = 32;  // modes 1 to 4, 21 to 23
constexpr std::uint8_t VVOL_ID_SPEECH_OTHER = 33;         // every other mode
constexpr std::uint8_t VVOL_ID_SPEECH_ACCESSORY = 34;     // modes 5 to 8, 24 to 26
constexpr std::uint8_t VVOL_ID_TONE = 35;                 // media players, the 0x4A mode
constexpr std::uint8_t VVOL_ID_SPEECH_HANDS_FREE = 36;    // modes 13 and 27
constexpr std::uint8_t VVOL_NO_ID = 0;                    // modes 12, 15, 20: nothing stored
// A stored level above this reads as VVOL_LEVEL_DEFAULT.
constexpr std::uint8_t VVOL_LEVEL_LIMIT = 10;
constexpr std::uint8_t VVOL_LEVEL_DEFAULT = 4;
constexpr std::uint8_t VVOL_LEVEL_MAX = 9;

// The stored id of the speech volume in an audio mode as the application
// applies it (VVOL_NO_ID for modes 12, 15 and 20) and as the bar writes it.
std::uint8_t vvol_speech_id_applied(std::uint8_t mode);
std::uint8_t vvol_speech_id_written(std::uint8_t mode);
// The icon (0x80000000 + icon id, or 0) of the speech volume in a mode.
std::uint32_t vvol_speech_icon(std::uint8_t mode);
// A stored level as it is applied: above 10 it counts as 4.
inline std::uint8_t vvol_stored_level(std::uint8_t v) { return v > VVOL_LEVEL_LIMIT ? VVOL_LEVEL_DEFAULT : v; }

// Whether a call list answer {t, 0x21, count, _, 212-byte records} holds a
// call in progress (a record's byte 7 is 2 to 6 or 9 to 12); records past
// the message's end are not read.
bool vvol_call_in_progress(const std::uint8_t* p, std::uint32_t n);

// ---- The key panels' and the bar's notifications and commands ----
constexpr std::uint16_t VVOL_NTF_DOWN = 145;
constexpr std::uint16_t VVOL_NTF_UP = 146;
constexpr std::uint16_t VVOL_NTF_REAPPLY = 147;
constexpr std::uint16_t VVOL_CMD_TONE_STOP = 144;

constexpr std::uint16_t VDEL_CMD_KEY_DOWN = 224;
constexpr std::uint16_t VDEL_CMD_KEY_UP = 225;
constexpr std::uint16_t VDEL_CMD_SPEECH_KEY = 227;
constexpr std::uint16_t VDEL_CMD_AT_MIN = 228;
constexpr std::uint16_t VDEL_CMD_AT_MAX = 229;
constexpr std::uint16_t VDEL_CMD_ICON = 230;
constexpr std::uint16_t VDEL_CMD_LEVEL = 231;
constexpr std::uint16_t VDEL_NTF_CLOSE = 232;
constexpr std::uint16_t VDEL_NTF_KEY = 233;
constexpr std::uint16_t VDEL_TERMINATE = 0x8460;

// The keys of the bar.
constexpr std::uint8_t VVOL_KEY_DOWN = 1, VVOL_KEY_SHOW = 2, VVOL_KEY_UP = 3;
// The bar's inactivity time: 2 s.
constexpr std::uint16_t VDEL_INACTIVITY_TICKS = 400;
constexpr std::uint8_t VDEL_TIMER_USER = 1;
constexpr std::uint8_t VDEL_TIMER_RUNNING = 11;

// The text of the note shown instead of the bar with accessory state 4.
constexpr std::uint16_t VVOL_TXT_NOT_AVAILABLE = 189;
// The icons.
constexpr std::uint32_t VVOL_ICON_4A = 0x80000036;

// ---- States ----
enum : std::uint8_t {
    VVOL_STATE_LAYER = 1,
    VVOL_STATE_MODE = 3,
    VVOL_STATE_STORED = 4,
    VVOL_STATE_SET = 5,
    VVOL_STATE_BAR = 6,
    VVOL_STATE_CHANGE_MODE = 8,
    VVOL_STATE_IDLE_A = 9,
    VVOL_STATE_CALLS = 10,
    VVOL_STATE_IDLE_B = 12,
    VVOL_STATE_RELEASE = 13,
};
enum : std::uint8_t {
    VDEL_STATE_ENDING = 0,
    VDEL_STATE_STORED = 1,
    VDEL_STATE_WRITE = 2,
    VDEL_STATE_CALLS = 3,
    VDEL_STATE_MODE = 5,
    VDEL_STATE_SET = 6,
    VDEL_STATE_VALUE = 7,
    VDEL_STATE_CHANGE_MODE = 8,
    VDEL_STATE_CHANGE_VALUE = 9,
    VDEL_STATE_START = 10,
    VDEL_STATE_IDLE = 11,
};

// A node of the listener set: the first node is the head block itself.
struct VvolListenerNode {
    void* listener;
    VvolListenerNode* next;
};
static_assert(sizeof(VvolListenerNode) == 2 * sizeof(void*));

// What runs after a re-apply's set (or its skip).
enum : std::uint8_t { VVOL_AFTER_CALLS = 0, VVOL_AFTER_BAR = 1 };

struct vvol_applApplication {
    PanelApp app;
    std::uint8_t stack_depth;
    std::uint8_t stack_capacity;
    std::uint16_t work;  // listener add (1) or remove (2)
    void* bar;
    VvolListenerNode* listeners;
    VolumeBarRequest* request;
    void* last_listener;
    void* pending_descriptor;
    OocWord pending_argument;
    std::uint8_t layer_id;  // 255 until the audio server has answered
    std::uint8_t accessory_note;
    std::uint8_t tone_playing;
    std::uint8_t attribute;  // of the next set
    std::uint8_t level;      // of the next set
    std::uint8_t mode_4a;
    std::uint8_t call_in_progress;
    std::uint8_t apply_state;     // 0 never applied, 1 applied, 2 call state changed since
    std::uint8_t listener_count;  // bits 0-6 the count, 0x80 the set changed
    std::uint8_t group;           // of the next request
    std::uint8_t stored_level;    // 255 not yet read
    std::uint8_t mute;
    std::uint8_t mute_received;
    std::uint8_t key_argument;  // of the key panel: 0 or 9
    std::uint8_t key;           // VVOL_KEY_*
    std::uint8_t radio_on;
    std::uint8_t last_4a_state, last_4a_sub;
    std::uint8_t after;          // VVOL_AFTER_*
    std::uint8_t release_from_4a;  // the next release is of G7_LEV (group 7, attribute 0)
    std::uint8_t mode_4a_since_release;
    std::uint8_t change_group;  // of the change indication being handled
    std::uint8_t audio_mode;    // the last read
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_target;  // the state whose key panel is open or opening, 0 none
};
extern const OocClass vvol_applApplication_Class;

struct vvol_delegApplication {
    PanelApp app;
    std::uint8_t stack_depth;
    std::uint8_t stack_capacity;
    std::uint16_t stack[2];
    void* owner;
    AttrWord* icon;  // {3, ATTR_ANIM_ID, icon reference}, lazily made
    VolumeBarRequest* request;
    void* pending_descriptor;
    OocWord pending_argument;
    std::uint32_t timer;
    std::uint16_t level;      // 0 to 9
    std::uint16_t candidate;  // the level being set
    std::uint8_t situation;   // 1 speech volume, 2 group-7 level, 3 tone level
    std::uint8_t audio_mode;
    std::uint8_t call_in_progress;
    std::uint8_t group, attribute;
    std::uint8_t display;  // level + 1
    std::uint8_t key;
    std::uint8_t first_setup;
    std::uint8_t timer_running;  // 11 running, 0 stopped
    std::uint8_t ending;         // terminated: freed once the panel has closed
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_target;
};
extern const OocClass vvol_delegApplication_Class;

// The start table's entry: the one instance under `object`.
void vvol_applApplication_create(std::uint16_t object);
// The instance, or null (tests).
vvol_applApplication* vvol_applApplication_get();
// Unregisters and forgets the instance (tests).
void vvol_applApplication_destroy();

// A new volume bar of `owner`; null while one exists.
void* vvol_delegApplication_create(void* owner);
// The bar, or null (tests).
vvol_delegApplication* vvol_delegApplication_get();
// The last panel commands the bars sent, oldest first (tests), and
// forgetting them.
std::vector<std::uint16_t> vvol_deleg_commands();
void vvol_deleg_commands_forget();

// The panels: the two key panels (no widgets) and the volume panel.
extern const PANEL_DEFINITION vvol_key_panel_a;
extern const PANEL_DEFINITION vvol_key_panel_b;
extern const PANEL_DEFINITION vvol_volume_panel;
constexpr std::uint16_t VDEL_CHILD_ICON = 1, VDEL_CHILD_BAR = 2, VDEL_CHILD_TITLE = 3;
constexpr std::uint16_t VDEL_PANEL_PARENT = 8;
