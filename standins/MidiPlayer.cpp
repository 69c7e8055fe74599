#include "MidiPlayer.h"

#include <map>
#include <mutex>

namespace {
std::mutex g_lock;
std::vector<std::string> g_calls;
std::map<std::uint16_t, MidiSongEndCallback> g_callbacks;
std::uint16_t g_first_missing = 0xFFFF;

void Log(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.push_back(call);
}
}  // namespace

void midi_player_song_done(std::uint16_t song) { Log("song_done " + std::to_string(song)); }
int midi_player_slot_find(std::uint16_t song) {
    std::lock_guard<std::mutex> lock(g_lock);
    return song < g_first_missing ? 0 : 2;
}
void midi_player_start(std::uint16_t song, int flags) {
    Log("start " + std::to_string(song) + " " + std::to_string(flags));
}
void midi_player_stop(std::uint16_t song) { Log("stop " + std::to_string(song)); }
void midi_player_pause(std::uint16_t song) { Log("pause " + std::to_string(song)); }
void midi_player_resume(std::uint16_t song) { Log("resume " + std::to_string(song)); }

void midi_engine_song_end_callback_set(std::uint16_t song, MidiSongEndCallback callback) {
    Log("end_callback " + std::to_string(song));
    std::lock_guard<std::mutex> lock(g_lock);
    g_callbacks[song] = callback;
}

std::vector<std::string> midi_player_calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}

void midi_player_standin_reset(std::uint16_t first_missing) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.clear();
    g_callbacks.clear();
    g_first_missing = first_missing;
}

bool midi_engine_song_end(std::uint16_t song) {
    MidiSongEndCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_callbacks.find(song);
        if (it != g_callbacks.end()) callback = it->second;
    }
    if (!callback) return false;
    callback(song);
    return true;
}
