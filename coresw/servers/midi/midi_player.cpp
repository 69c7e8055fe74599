/*
 * Plays MIDI and RMF songs through the midisynth engine, each in a slot whose state is tracked
 * here. Opening sets up the mixer on first use, copies the data and leaves the slot loaded;
 * midi_player_song_done makes it ready, and start, pause, resume and stop move it on from there.
 * midi_player_song_ended returns it to ready, and closing needs a loaded or ready slot. The single
 * Player behind P() has no lock; only the EndRoute fields are atomic, because the engine may read
 * them on its own thread.
 */
#include "midi_player.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "SimDevice.h"
#include "SimMidi.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "hw_mdi.h"
#include "language_pack.h"
#include "midisynth/midisynth.h"

namespace {

constexpr std::uint32_t kMidiSection = ppm_fourcc('M', 'I', 'D', 'I');
constexpr std::uint8_t kBank7 = 7;
constexpr std::uint8_t kBank8 = 8;

// What the engine's thread reads of a slot when one of its songs ends: the
// song id and the runtime's call-back registered for it.
struct EndRoute {
    std::atomic<std::uint16_t> song{0};
    // Null means that nobody is told of the ending.
    std::atomic<MidiSongEndCallback> callback{nullptr};
};

// A slot counts as taken when `song` is set; the searches test that pointer and not `state`.
struct Slot {
    std::uint16_t song_id = 0;
    // A heap copy made by midi_player_open and freed through Release.
    std::uint8_t* data = nullptr;
    std::uint32_t state = MIDI_SLOT_FREE;
    midisynth::Song* song = nullptr;  // the engine song; set while the slot is taken
    EndRoute route;
};

struct Player {
    std::unique_ptr<midisynth::Mixer> mixer;
    Slot slots[MIDI_PLAYER_SLOTS];
    // The slot midi_player_open tried last, which is the one midi_player_release_current works on.
    std::uint8_t current = MIDI_PLAYER_NO_CURRENT;
    // Read only while the mixer is set up; a later change has no effect on a mixer that already
    // exists.
    std::uint8_t bank = 0;
};

// Built on the first call, so it does not depend on the order in which static objects are
// initialised.
Player& P() {
    static Player player;
    return player;
}

// The bank buffers of shared-memory banks 7 and 8 as the layer sees them.
std::uint8_t g_bank_buffers[2][MIDI_PLAYER_BANK_BUFFER];

// Only resets the fields: the engine song is not deleted and the data buffer is not freed here.
void EmptySlot(Slot& s) {
    s.song_id = 0;
    s.data = nullptr;
    s.state = MIDI_SLOT_FREE;
    s.song = nullptr;
    // Cleared ahead of the id, so an ending that loads the callback after this finds null and does
    // not report song 0.
    s.route.callback.store(nullptr);
    s.route.song.store(0);
}

// The taken slot that holds the song id, or null.
Slot* Find(std::uint16_t song_id, std::uint8_t* index = nullptr) {
    // The first match wins. `index` is written only on a match, and midi_player_slot_find relies
    // on keeping its preset value otherwise.
    for (std::uint8_t i = 0; i < MIDI_PLAYER_SLOTS; ++i) {
        Slot& s = P().slots[i];
        if (s.song && s.song_id == song_id) {
            if (index) *index = i;
            return &s;
        }
    }
    return nullptr;
}

// Copies the fields, so the result does not follow later state changes; its data pointer still
// refers to the slot's buffer.
MidiSlotSnapshot Snapshot(const Slot* s) {
    if (!s) return MidiSlotSnapshot{0, nullptr, MIDI_SLOT_NOT_FOUND};
    return MidiSlotSnapshot{s->song_id, s->data, s->state};
}

// The engine's end of a song: on its thread, or on the stopper's task.
void SongEnded(midisynth::Song*, void* reference) {
    // Points into a slot of the static player, so the address stays valid even after the slot has
    // been emptied.
    auto* route = static_cast<EndRoute*>(reference);
    if (const MidiSongEndCallback callback = route->callback.load()) callback(route->song.load());
}

// The instrument bank of the language pack: the "MIDI" section's chunk
// `bank + 1`, its bank bytes from 16 bytes into the chunk.
const std::uint8_t* FindBank(std::uint8_t bank, std::size_t* size) {
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, kMidiSection, nullptr,
                                               static_cast<std::uint32_t>(bank) + 1, 0);
    if (!chunk) return nullptr;
    const std::uint32_t length = ppm_chunk_length(chunk);
    // Catches a chunk with nothing behind its 16-byte head and keeps the unsigned subtraction
    // below from wrapping: a length of 20 leaves 4 bytes, a length of 16 is refused.
    if (length <= MIDI_PLAYER_BANK_OFFSET) {
        SimTraceWritef("midi_player: bank chunk %u of %u bytes holds no bank", bank + 1u, length);
        return nullptr;
    }
    *size = length - MIDI_PLAYER_BANK_OFFSET;
    return chunk + MIDI_PLAYER_BANK_OFFSET;
}

// The mixer, set up on first use; 1 when any step fails (no mixer then).
std::uint32_t MixerSetUp(std::uint8_t rate_code, std::uint8_t mix_level, std::uint8_t song_voices) {
    Player& p = P();
    // An existing mixer is kept as it is, so the rate, level and voices passed by later opens are
    // ignored.
    if (p.mixer) return MIDI_PLAYER_DONE;
    std::unique_ptr<midisynth::Mixer> mixer = midisynth::Mixer::create();
    if (!mixer) return MIDI_PLAYER_ENGINE_FAILED;
    midisynth::MixerOptions options;
    options.rate_code = rate_code;
    options.interpolation = 2;
    options.output_modifier = 1;
    options.song_voices = song_voices;
    options.sound_voices = 2;
    options.mix_level = mix_level;
    options.engage_audio = true;
    if (mixer->open(options) != midisynth::kDone) {
        SimTraceWrite("midi_player: the engine's mixer did not open");
        return MIDI_PLAYER_ENGINE_FAILED;
    }
    // Runs before the add, so that the pack's bank is the only one loaded.
    if (mixer->unload_banks() != midisynth::kDone) return MIDI_PLAYER_ENGINE_FAILED;
    std::size_t size = 0;
    const std::uint8_t* bank = FindBank(p.bank, &size);
    if (!bank) {
        SimTraceWritef("midi_player: no instrument bank %u in the language pack", p.bank);
        return MIDI_PLAYER_ENGINE_FAILED;
    }
    if (mixer->add_bank_from_memory(bank, size) != midisynth::kDone) {
        SimTraceWritef("midi_player: the engine refused instrument bank %u (%zu bytes)", p.bank, size);
        return MIDI_PLAYER_ENGINE_FAILED;
    }
    // Preset to on: the output is disengaged only when the property is read successfully and is 0.
    std::uint8_t sound = 1;
    if (SimPropertyGetBool("PhoneIsSoundEnabled", &sound) == 0 && !sound) mixer->disengage_output();
    // Stored only after every step has succeeded. On an earlier return the local pointer destroys
    // the mixer, and the next open starts the set-up afresh.
    p.mixer = std::move(mixer);
    return MIDI_PLAYER_DONE;
}

// Gives the runtime the song id by slot number, or 0 for a free slot or a number out of range.
std::uint16_t SlotSong(int slot) {
    if (slot < 0 || slot >= MIDI_PLAYER_SLOTS) return 0;
    const Slot& s = P().slots[slot];
    return s.song ? s.song_id : 0;
}

// The runtime's way of a slot for a song: the first whose song it accepts.
Slot* RuntimeSlot(std::uint16_t song_id, int* index) {
    for (int i = 0; i < MIDI_PLAYER_SLOTS; ++i) {
        Slot& s = P().slots[i];
        // The runtime decides what matches; the slot's own song_id is not compared here as it is
        // in Find.
        if (s.song && SimMidiSlotMatches(i, song_id)) {
            *index = i;
            return &s;
        }
    }
    return nullptr;
}

// The buffers come from new[], so they need delete[]; null is allowed.
void Release(std::uint8_t* data) { delete[] data; }

// Filled by position, so the order must follow the members of SimMidiPlayerCalls.
const SimMidiPlayerCalls kCalls = {
    midi_player_song_done, midi_player_slot_find, midi_engine_song_end_callback_set, midi_player_start,
    midi_player_stop,      midi_player_pause,     midi_player_resume,                SlotSong,
};

}  // namespace

// Passes the address of a static table, which stays valid for the whole run.
void midi_player_register() { SimMidiPlayerCallsSet(&kCalls); }

void midi_player_init() {
    // Once a run on the phone, where nothing is held yet; a second start
    // (a server built again) lets go of what the first one left.
    midi_player_reset_for_test();
    midisynth::output_setup();
    midi_player_register();
    OSTaskSleep(100);
}

void midi_player_bank_set(std::uint8_t bank) { P().bank = bank; }

std::uint8_t midi_player_detect_format(const void* data, std::uint32_t length) {
    // The length is tested first because both comparisons read four bytes.
    if (!data || length < 4) return MIDI_FORMAT_UNKNOWN;
    if (std::memcmp(data, "MThd", 4) == 0) return MIDI_FORMAT_SMF;
    if (std::memcmp(data, "IREZ", 4) == 0) return MIDI_FORMAT_RMF;
    return MIDI_FORMAT_UNKNOWN;
}

std::uint32_t midi_player_open(std::uint16_t song_id, const void* data, std::uint32_t length, std::uint8_t format,
                               std::uint8_t rmf_song, std::uint8_t start, std::uint8_t mix_level,
                               std::uint8_t song_voices, std::uint8_t rate_code) {
    // Tested before the pointer, so null data of length 0 is reported as empty and not as bad.
    if (length == 0) return MIDI_PLAYER_EMPTY;
    if (!data) return MIDI_PLAYER_BAD_DATA;
    // The runtime reaches the layer once something has been opened, started
    // by the MIDI server or not.
    midi_player_register();
    // Only an unknown format is looked up from the data; a format named by the caller is taken
    // without comparing the leading bytes.
    if (format == MIDI_FORMAT_UNKNOWN) format = midi_player_detect_format(data, length);
    Player& p = P();
    const std::uint32_t set_up = MixerSetUp(rate_code, mix_level, song_voices);
    // Done even when the set-up failed. Every path from here reaches midi_player_banks_give below,
    // and a return in between would leave both banks switched to the MCU.
    midi_player_banks_take();
    std::uint32_t result = set_up;
    bool slot_free = true;
    if (set_up == MIDI_PLAYER_DONE) {
        // The nothrow form gives null instead of an exception, so a lack of memory becomes an
        // ordinary result code.
        auto* copy = new (std::nothrow) std::uint8_t[length];
        if (!copy) {
            SimTraceWritef("midi_player: no memory for a song of %u bytes", length);
            result = MIDI_PLAYER_ENGINE_FAILED;
        } else {
            std::memcpy(copy, data, length);
            Slot* slot = nullptr;
            // Ends at the first free slot even if the engine creates no song for it, which keeps
            // an engine failure apart from having no free slot.
            for (std::uint8_t i = 0; i < MIDI_PLAYER_SLOTS && !slot; ++i) {
                if (p.slots[i].song) continue;
                slot = &p.slots[i];
                slot->song = p.mixer->song_create();
                // Set before loading, so a failed open moves the current slot as well.
                p.current = i;
            }
            if (!slot) {
                slot_free = false;
                Release(copy);
                result = MIDI_PLAYER_NO_FREE_SLOT;
            } else if (!slot->song) {
                Release(copy);
                result = MIDI_PLAYER_ENGINE_FAILED;
            } else if (format == MIDI_FORMAT_SMF || format == MIDI_FORMAT_RMF) {
                const midisynth::Result loaded = format == MIDI_FORMAT_SMF
                                                     ? slot->song->load_smf(copy, length, true)
                                                     : slot->song->load_rmf(copy, length, rmf_song, true);
                if (loaded == midisynth::kDone) {
                    slot->song_id = song_id;
                    slot->data = copy;
                    slot->state = MIDI_SLOT_LOADED;
                    // The route is complete before the engine gets its address below. The callback
                    // starts as null, so each opened song needs its own registration through
                    // midi_engine_song_end_callback_set.
                    slot->route.song.store(song_id);
                    slot->route.callback.store(nullptr);
                    slot->song->set_end_callback(SongEnded, &slot->route);
                } else {
                    // If the engine does not delete the song, the pointer stays and the slot
                    // remains taken.
                    if (p.mixer->song_delete(slot->song) == midisynth::kDone) slot->song = nullptr;
                    Release(copy);
                    result = MIDI_PLAYER_ENGINE_FAILED;
                }
            } else {
                // Reached when the format was neither named nor recognised, or is a value not
                // handled above.
                p.mixer->song_delete(slot->song);
                slot->song = nullptr;
                Release(copy);
                result = MIDI_PLAYER_BAD_DATA;
            }
        }
    }
    // Hands the banks back before any start below.
    midi_player_banks_give();
    if (!slot_free) return MIDI_PLAYER_NO_FREE_SLOT;
    // With `start` set, the caller gets the result of midi_player_start in place of the open's
    // own.
    if (result == MIDI_PLAYER_DONE && start) return midi_player_start(song_id);
    return result;
}

std::uint32_t midi_player_open_midi(std::uint16_t song_id, const void* data, std::uint32_t length,
                                    std::uint8_t start) {
    // The named format skips the detection, and the engine settings are the defaults.
    return midi_player_open(song_id, data, length, MIDI_FORMAT_SMF, 0, start, MIDI_PLAYER_MIX_LEVEL,
                            MIDI_PLAYER_SONG_VOICES, MIDI_PLAYER_RATE_CODE);
}

std::uint32_t midi_player_open_rmf(std::uint16_t song_id, const void* data, std::uint32_t length,
                                   std::uint8_t rmf_song, std::uint8_t start) {
    return midi_player_open(song_id, data, length, MIDI_FORMAT_RMF, rmf_song, start, MIDI_PLAYER_MIX_LEVEL,
                            MIDI_PLAYER_SONG_VOICES, MIDI_PLAYER_RATE_CODE);
}

// The data buffer is not freed here and the slot forgets it, so its pointer has to be taken before
// the call, as midi_player_release_current does.
std::uint32_t midi_player_close(std::uint16_t song_id) {
    std::uint8_t index = 0;
    Slot* s = Find(song_id, &index);
    if (!s) return MIDI_PLAYER_NO_SONG;
    // A song the runtime has not yet reported done is brought to ready first, with the same two
    // steps as in midi_player_song_done.
    if (s->state == MIDI_SLOT_LOADED) {
        s->state = MIDI_SLOT_READY;
        SimMidiSlotPrepare(index);
    }
    // Playing and paused songs are refused; they have to be stopped first.
    if (s->state != MIDI_SLOT_READY) return MIDI_PLAYER_NOT_CLOSABLE;
    // The slot is emptied only after the engine has deleted the song. On failure it stays ready
    // and can still be found by its id.
    if (P().mixer->song_delete(s->song) != midisynth::kDone) return MIDI_PLAYER_ENGINE_FAILED;
    EmptySlot(*s);
    return MIDI_PLAYER_DONE;
}

std::uint32_t midi_player_start(std::uint16_t song_id) {
    Slot* s = Find(song_id);
    // A song that is still loaded but not ready gives the same answer as an unknown id.
    if (!s || s->state == MIDI_SLOT_LOADED) return MIDI_PLAYER_NO_SONG;
    // The state moves only if the engine accepts, while the result is DONE either way; the slot's
    // snapshot shows what happened. Stop, pause and resume follow the same rule.
    if (s->song->start(0) == midisynth::kDone) s->state = MIDI_SLOT_PLAYING;
    return MIDI_PLAYER_DONE;
}

std::uint32_t midi_player_stop(std::uint16_t song_id) {
    Slot* s = Find(song_id);
    if (!s) return MIDI_PLAYER_NO_SONG;
    // For a loaded or ready song nothing is done and the result is still DONE.
    if (s->state == MIDI_SLOT_PLAYING || s->state == MIDI_SLOT_PAUSED) {
        if (s->song->stop_without_fade() == midisynth::kDone) s->state = MIDI_SLOT_READY;
    }
    return MIDI_PLAYER_DONE;
}

std::uint32_t midi_player_pause(std::uint16_t song_id) {
    Slot* s = Find(song_id);
    if (!s) return MIDI_PLAYER_NO_SONG;
    // Only a playing song can be paused, so a second pause gets NOT_PLAYING.
    if (s->state != MIDI_SLOT_PLAYING) return MIDI_PLAYER_NOT_PLAYING;
    if (s->song->pause() == midisynth::kDone) s->state = MIDI_SLOT_PAUSED;
    return MIDI_PLAYER_DONE;
}

std::uint32_t midi_player_resume(std::uint16_t song_id) {
    Slot* s = Find(song_id);
    if (!s) return MIDI_PLAYER_NO_SONG;
    if (s->state != MIDI_SLOT_PAUSED) return MIDI_PLAYER_NOT_PAUSED;
    if (s->song->resume() == midisynth::kDone) s->state = MIDI_SLOT_PLAYING;
    return MIDI_PLAYER_DONE;
}

std::uint32_t midi_player_set_transpose(std::uint16_t song_id, std::int8_t semitones) {
    Slot* s = Find(song_id);
    // Accepted in the ready state only: a loaded, playing or paused song is answered like an
    // unknown one. The same holds for midi_player_set_loops.
    if (!s || s->state != MIDI_SLOT_READY) return MIDI_PLAYER_NO_SONG;
    return s->song->set_transpose(semitones) == midisynth::kDone ? MIDI_PLAYER_DONE : MIDI_PLAYER_ENGINE_FAILED;
}

std::uint32_t midi_player_set_loops(std::uint16_t song_id, std::uint8_t loops) {
    Slot* s = Find(song_id);
    if (!s || s->state != MIDI_SLOT_READY) return MIDI_PLAYER_NO_SONG;
    return s->song->set_loops(loops) == midisynth::kDone ? MIDI_PLAYER_DONE : MIDI_PLAYER_ENGINE_FAILED;
}

// Works in every state of a taken slot, unlike transpose and loops.
std::uint32_t midi_player_set_volume(std::uint16_t song_id, std::uint8_t level) {
    Slot* s = Find(song_id);
    if (!s) return MIDI_PLAYER_NO_SONG;
    if (level > MIDI_PLAYER_MAX_LEVEL) level = MIDI_PLAYER_MAX_LEVEL;
    // Multiplies before dividing, since the integer division would otherwise lose the fraction:
    // the highest level gives exactly kFullVolume, half of it gives half, and 0 gives silence.
    const std::int32_t volume = static_cast<std::int32_t>(level) * midisynth::kFullVolume / MIDI_PLAYER_MAX_LEVEL;
    return s->song->set_volume(volume) == midisynth::kDone ? MIDI_PLAYER_DONE : MIDI_PLAYER_ENGINE_FAILED;
}

MidiSlotSnapshot midi_player_slot_get(std::uint16_t song_id) { return Snapshot(Find(song_id)); }

MidiSlotSnapshot midi_player_slot_get_at(std::uint8_t slot) {
    // A number out of range gives NOT_FOUND, while an existing but empty slot gives id 0, null
    // data and MIDI_SLOT_FREE.
    if (slot >= MIDI_PLAYER_SLOTS) return Snapshot(nullptr);
    return Snapshot(&P().slots[slot]);
}

std::uint8_t midi_player_slot_find(std::uint16_t song_id) {
    std::uint8_t index = MIDI_PLAYER_NO_SLOT;
    Find(song_id, &index);
    return index;
}

std::uint32_t midi_player_song_done(std::uint16_t song_id) {
    int index = 0;
    Slot* s = RuntimeSlot(song_id, &index);
    if (!s) return MIDI_PLAYER_NO_SONG;
    // Only the first report for a song has an effect; once the slot has left the loaded state,
    // repeats change nothing.
    if (s->state == MIDI_SLOT_LOADED) {
        s->state = MIDI_SLOT_READY;
        SimMidiSlotPrepare(index);
    }
    return MIDI_PLAYER_DONE;
}

std::uint32_t midi_player_song_ended(std::uint16_t song_id) {
    int index = 0;
    Slot* s = RuntimeSlot(song_id, &index);
    if (!s) return MIDI_PLAYER_NO_SONG;
    // Set whatever the state was, without a call to the engine.
    s->state = MIDI_SLOT_READY;
    return MIDI_PLAYER_DONE;
}

bool midi_player_is_idle() {
    const Player& p = P();
    // Without a mixer the answer is false, so a player that has not been set up does not count as
    // idle.
    return p.mixer && !p.slots[0].song && !p.slots[1].song;
}

std::uint32_t midi_player_release_current() {
    Player& p = P();
    // Without a current slot the function returns here and leaves the banks alone.
    if (p.current >= MIDI_PLAYER_SLOTS) return 0;
    Slot& s = p.slots[p.current];
    std::uint32_t released = 0;
    if (s.song) {
        if (s.state == MIDI_SLOT_PLAYING || s.state == MIDI_SLOT_PAUSED) {
            midi_player_stop(s.song_id);
            // A song that played to its end is neither playing nor paused for
            // the engine any more, so the stop leaves its state: it is ready
            // all the same, and closing it must not fail.
            if (!s.song->playing() && !s.song->paused()) s.state = MIDI_SLOT_READY;
        }
        // Taken now because closing clears the slot's pointer.
        std::uint8_t* data = s.data;
        if (midi_player_close(s.song_id) == MIDI_PLAYER_DONE) {
            // Freed only once the engine song is gone; after a failed close the song still exists
            // and the buffer stays with its slot.
            Release(data);
            released = 1;
        } else {
            SimTraceWritef("midi_player: song %u of slot %u could not be closed", s.song_id, p.current);
        }
    }
    midi_player_banks_give();
    return released;
}

void midi_player_banks_take() {
    // Both banks are switched to the MCU side before their buffers are cleared.
    hw_mdi_pdram_bank_set(HW_MDI_PDRAM_BANK_MCU, kBank7);
    hw_mdi_pdram_bank_set(HW_MDI_PDRAM_BANK_MCU, kBank8);
    std::memset(g_bank_buffers[0], 0, MIDI_PLAYER_BANK_BUFFER);
    std::memset(g_bank_buffers[1], 0, MIDI_PLAYER_BANK_BUFFER);
}

void midi_player_banks_give() {
    hw_mdi_pdram_bank_set(HW_MDI_PDRAM_BANK_DSP, kBank7);
    hw_mdi_pdram_bank_set(HW_MDI_PDRAM_BANK_DSP, kBank8);
}

void midi_swap_pairs(std::uint16_t* values, std::uint32_t count) {
    if (!values) return;
    // Swaps neighbours and leaves an odd last value in place: 1, 2, 3, 4, 5 becomes 2, 1, 4, 3, 5.
    for (std::uint32_t i = 0; i + 1 < count; i += 2) {
        const std::uint16_t a = values[i];
        values[i] = values[i + 1];
        values[i + 1] = a;
    }
}

void midi_engine_song_end_callback_set(std::uint16_t song_id, MidiSongEndCallback callback) {
    Slot* s = Find(song_id);
    if (!s) return;
    // The id goes in before the callback, so an engine thread that sees the new callback also
    // finds the id belonging to it.
    s->route.song.store(song_id);
    s->route.callback.store(callback);
}

// The player keeps ownership; the pointer is null before the first successful set-up and invalid
// after a reset.
midisynth::Mixer* midi_player_mixer_for_test() { return P().mixer.get(); }

midisynth::Song* midi_player_engine_song_for_test(std::uint8_t slot) {
    return slot < MIDI_PLAYER_SLOTS ? P().slots[slot].song : nullptr;
}

std::uint8_t midi_player_current_slot_for_test() { return P().current; }

void midi_player_reset_for_test() {
    Player& p = P();
    // Has to come before the loop, because the songs were loaded from the buffers freed there.
    p.mixer.reset();  // deletes its songs
    for (Slot& s : p.slots) {
        Release(s.data);
        EmptySlot(s);
    }
    p.current = MIDI_PLAYER_NO_CURRENT;
    // midi_player_init passes through here, so a bank chosen with midi_player_bank_set before it
    // is lost; choose it afterwards and before the first open.
    p.bank = 0;
}
