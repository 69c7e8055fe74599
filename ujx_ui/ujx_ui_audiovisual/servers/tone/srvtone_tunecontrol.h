// The tone server (class SRVTONE_TuneControl, object 0x4A of TUNECONTROL_TASK,
// KMF resource 0x1F): resolves every sound request against the tone type
// settings, keeps the four-place queue ordered by importance, renders each
// entry through a tone object and turns the objects' notifications into the
// events, notifications and indications of resource 0x1F. It follows the
// call server, energy management, the accessory server and packet data to
// mute or limit sounds (the silence conditions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cm_connlayer.h"
#include "cm_source.h"
#include "srvtone_catalogue.h"

struct SrvtonePlayBlock;
struct SrvtoneTypeSettings;

constexpr unsigned SRVTONE_QUEUE_PLACES = 4;
constexpr std::uint16_t SRVTONE_GUARD_TICKS = 200;
constexpr std::uint8_t SRVTONE_GUARD_USER_FIRST = 2;  // guard timers' user bytes 2 to 5
constexpr std::uint8_t SRVTONE_GUARD_NONE = 0xFF;

// Queue entry states.
constexpr std::uint32_t SRVTONE_STATE_WAITING = 0;
constexpr std::uint32_t SRVTONE_STATE_PLAYING = 1;
constexpr std::uint32_t SRVTONE_STATE_STOPPING = 2;   // stop or pause sent while playing
constexpr std::uint32_t SRVTONE_STATE_CANCELLED = 3;  // stop sent before it started
constexpr std::uint32_t SRVTONE_STATE_PAUSED = 4;     // paused by TunePauseReq

// Player kinds.
constexpr std::uint8_t SRVTONE_KIND_SEQUENCE = 1;
constexpr std::uint8_t SRVTONE_KIND_MIDI = 2;
constexpr std::uint8_t SRVTONE_KIND_VIBRA = 3;

// Silence conditions.
constexpr std::uint8_t SRVTONE_SILENCE_CALL = 0x01;
constexpr std::uint8_t SRVTONE_SILENCE_PACKET_DATA = 0x02;
constexpr std::uint8_t SRVTONE_SILENCE_ENERGY = 0x04;
constexpr std::uint8_t SRVTONE_SILENCE_ACCESSORY = 0x08;

// The messages the server exchanges with other resources.
constexpr std::uint8_t SRVTONE_CALL_RESOURCE = 0x01;
constexpr std::uint8_t SRVTONE_CALL_STATUS_LIST_REQ = 0x20;
constexpr std::uint8_t SRVTONE_ENERGY_RESOURCE = 0x17;
constexpr std::uint8_t SRVTONE_ACC_RESOURCE = 0x1C;
constexpr std::uint8_t SRVTONE_ACC_VIBRA_ALERT_REQ = 0x63;

struct SrvtoneQueueEntry {
    void* tone_object;
    void* vibra;  // the vibra companion, or null
    std::uint8_t vibra_by_data;
    void* requester;  // tunes: a duplicated reference to the requester
    SrvtonePlayBlock* block;  // until the entry is started
    std::uint32_t tone_id;  // the source's number
    std::uint16_t handle;
    std::uint16_t flags;
    std::uint8_t pause_id;
    std::uint8_t tone_type;
    std::uint8_t priority;
    std::uint8_t tid;  // tunes: the TunePlayReq's
    std::uint8_t volume;
    std::uint8_t routing;
    std::uint8_t reason;
    std::uint8_t kind;
    std::uint8_t requester_device;
    std::uint8_t requester_object;
    std::uint8_t guard;
    std::uint32_t state;
    std::uint32_t acc_vibra;
};

struct SRVTONE_TuneControl {
    ConnLayer cl;
    SrvtoneQueueEntry* queue[SRVTONE_QUEUE_PLACES];
    std::uint16_t last_tune_handle;
    std::uint8_t last_pause_id;
    std::uint8_t expiring;
    std::uint8_t tone_table_found;
    std::uint8_t call_setup;
    std::uint8_t active_calls;
    std::uint8_t voice_calls;
    std::uint8_t silence;
    std::uint8_t packet_context;
    std::uint8_t override_volume;
    std::uint8_t override_vibra;
    std::uint8_t removed;
    std::uint8_t requester_device;
    std::uint8_t requester_object;
    std::uint32_t guard_timers[SRVTONE_QUEUE_PLACES];
    std::uint8_t guard_busy[SRVTONE_QUEUE_PLACES];
    SrvtoneCatalogue catalogue;
};

extern const OocClass SRVTONE_TuneControl_Class;

// Creates and registers the server in the running task (a start table's
// create function); the server of an earlier call is deleted first.
void srvtone_tunecontrol_create(std::uint16_t object);
// The server made by srvtone_tunecontrol_create, or null.
SRVTONE_TuneControl* srvtone_tunecontrol_instance();
// Deletes it (its queue, tone objects and timers); tests.
void srvtone_tunecontrol_delete();

// ---- Test seams ----

// The three tone object create functions the server uses (default: the tone
// objects' own). Null restores the defaults.
struct SrvtoneToneObjectMakers {
    void* (*vrt)();
    void* (*midi)();
    void* (*vibra)();
};
void srvtone_tunecontrol_makers_set(const SrvtoneToneObjectMakers* makers);

// What the server reaches outside its object: the framework's sends and
// timers and the catalogue side. Default: the framework and the catalogue.
// The fuzz entry runs the server on ports of its own without a task.
struct SrvtoneTuneControlPorts {
    // `bytes` is the payload; each port allocates and sends it.
    void (*reply)(SRVTONE_TuneControl* server, void* to, std::uint8_t resource, const std::uint8_t* bytes,
                  std::uint32_t n);
    void (*indicate)(SRVTONE_TuneControl* server, const std::uint8_t* bytes, std::uint32_t n);
    void (*to_resource)(SRVTONE_TuneControl* server, std::uint8_t resource, const std::uint8_t* bytes,
                        std::uint32_t n);
    std::uint32_t (*timer_create)(SRVTONE_TuneControl* server, std::uint8_t user);
    void (*timer_start)(std::uint32_t handle, std::uint16_t ticks);
    void (*timer_stop)(std::uint32_t handle);
    void (*timer_delete)(std::uint32_t handle);
    void* (*keep)(void* requester);
    void (*release)(void* kept);
    bool (*settings_read)(std::uint8_t type, SrvtoneTypeSettings* settings);
    std::uint8_t (*tone_type)(std::uint16_t id);
    // The sequence check of the format detection on a source's first
    // fragment (flag 1 full, 0 header only); non-zero for a note sequence.
    std::uint32_t (*sequence_check)(CM_Source* source, int flag);
    // Construct (table load, tone source), start (energy and profile
    // requests), deactivate (catalogue list), and the catalogue requests.
    std::uint8_t (*construct)(SRVTONE_TuneControl* server);
    void (*start)(SRVTONE_TuneControl* server);
    bool (*catalogue)(SRVTONE_TuneControl* server, void* sender, std::uint8_t* payload);
    void (*profile)(std::uint16_t key, const std::uint8_t* payload, std::uint32_t n);
    void (*factory_reset)(std::uint8_t all);
};
// Null restores the defaults.
void srvtone_tunecontrol_ports_set(const SrvtoneTuneControlPorts* ports);
const SrvtoneTuneControlPorts* srvtone_tunecontrol_default_ports();

// ---- Test view ----

// The payload bytes of every message of resource 0x1F the server received, in
// the order they arrived, and the phone's clock (os_hw_time_ms_get) at each
// arrival. Kept across srvtone_tunecontrol_create; cleared by the reset.
std::vector<std::vector<std::uint8_t>> srvtone_tunecontrol_requests();
std::vector<std::uint32_t> srvtone_tunecontrol_request_ms();
// The payload bytes of every indication the server sent (TuneFinishedInd
// among them), in order; kept and cleared with the requests.
std::vector<std::vector<std::uint8_t>> srvtone_tunecontrol_indications();
void srvtone_tunecontrol_requests_reset();
