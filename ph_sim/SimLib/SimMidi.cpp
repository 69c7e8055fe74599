#include "SimMidi.h"

#include <atomic>
#include <mutex>

#include "SimCommManager.h"
#include "SimTrace.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "simulation_ext_if.h"

namespace {

std::atomic<std::uint16_t> g_current{0};
std::atomic<void*> g_reply_object{nullptr};
std::atomic<const SimMidiPlayerCalls*> g_calls{nullptr};

// The command manager's processing task hands the block on to MIDI_TASK.
void Deliver(SimWord word) {
    void* block = reinterpret_cast<void*>(word);
    if (simulation_os_if_call(SIM_MIDI_TASK, block) != 1) {
        SimTrace("*** SimMidi: MIDI_TASK did not take the song end");
        simulation_os_if_free(block);
    }
}

void Reply(void* object, const std::uint8_t* request, bool with_value) {
    const std::uint32_t n = with_value ? 6 : 4;
    std::uint8_t* reply = CM_KMFMes_Alloc(n);
    if (!reply) return;
    reply[0] = 0;
    reply[1] = static_cast<std::uint8_t>(request[1] + 1);
    reply[2] = 0;
    reply[3] = request[1];
    if (with_value) {
        reply[4] = request[2];
        reply[5] = request[3];
    }
    ConnLayer_SendWithResource(object, object, SIM_MIDI_RESOURCE, reply);
}

}  // namespace

void SimMidiSynthMessage(void* object, const std::uint8_t* request) {
    if (!request || kmf_payload_available(request) < 4) return;
    g_reply_object.store(object);
    const std::uint8_t id = request[1];
    const auto value = static_cast<std::uint16_t>(request[2] << 8 | request[3]);
    switch (id) {
    case 0:
        Reply(object, request, false);
        break;
    case 4: {
        g_current.store(value);
        if (const SimMidiPlayerCalls* calls = g_calls.load()) {
            calls->song_done(g_current.load());
            const std::uint8_t slot = calls->slot_find(value);
            if (slot == 0 || slot == 1) calls->song_end_callback_set(value, SimMidiSongDone);
            calls->start(value);
        }
        Reply(object, request, true);
        break;
    }
    case 6:
        g_current.store(value);
        Reply(object, request, true);
        break;
    case 8:
        if (const SimMidiPlayerCalls* calls = g_calls.load()) calls->stop(value);
        Reply(object, request, true);
        break;
    case 10:
        if (const SimMidiPlayerCalls* calls = g_calls.load()) calls->pause(value);
        Reply(object, request, true);
        break;
    case 12:
        g_current.store(value);
        if (const SimMidiPlayerCalls* calls = g_calls.load()) calls->resume(value);
        Reply(object, request, true);
        break;
    case 14:
        Reply(object, request, true);
        break;
    case 16:
    case 18:
        Reply(object, request, false);
        break;
    default:
        break;
    }
}

void SimMidiSongDone(std::uint16_t song) {
    static std::once_flag route;
    std::call_once(route, [] { CCommManager_SetMidiReplyHandler(Deliver); });
    auto* block = static_cast<SimMidiSongEnd*>(simulation_os_if_alloc(sizeof(SimMidiSongEnd)));
    if (!block) {
        SimTrace("*** SimMidiSongDone: no phone memory for the song end");
        return;
    }
    *block = SimMidiSongEnd{1, 0, SIM_MIDI_SONG_END_WORD, 0, reinterpret_cast<SimWord>(g_reply_object.load()), song};
    if (SimMidiReplyPacketQueue(block) != 0) simulation_os_if_free(block);
}

bool SimMidiSlotMatches(int slot, std::uint16_t song) {
    const SimMidiPlayerCalls* calls = g_calls.load();
    return calls && (slot == 0 || slot == 1) && calls->slot_song(slot) == song;
}
void SimMidiSlotPrepare(int) {}

void SimMidiPlayerCallsSet(const SimMidiPlayerCalls* calls) { g_calls.store(calls); }
const SimMidiPlayerCalls* SimMidiPlayerCallsGet() { return g_calls.load(); }

std::uint16_t SimMidiCurrentSong() { return g_current.load(); }
void* SimMidiReplyObject() { return g_reply_object.load(); }
