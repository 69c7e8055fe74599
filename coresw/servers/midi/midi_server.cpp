// The MIDI server's state machine on its ports.
#include <algorithm>
#include <cstring>

#include "midi_log.h"
#include "midi_server.h"
#include "SimTrace.h"

namespace {

// Runs one MIDI song at a time for one client as a numbered state machine.
// midi_server_core_message copies a message into g and hands most keys to Step, where the current
// state names the answers it waits for; Busy takes the others and notes stops, pauses and song
// ends for PendingCheck. Requests leave through g.ports and their answers return as later
// messages. Reset ends a play and goes back to state 22, where the next request starts. The ports
// must be set before construction, and g has no lock, so calls have to come one at a time.
constexpr std::uint16_t kNone = 0xFFFF;

// Everything kept between messages. Assigning Server{} in midi_server_core_construct is what
// clears it all, so a new field needs a default that suits a fresh start. Reset clears only part
// of it: audio_layer, for one, outlives a play.
struct Server {
    const MidiServerPorts* ports = nullptr;
    std::uint16_t state = 2;
    void* client = nullptr;
    std::uint8_t tid = 0;
    // reported_song is the id the replies name. Reset lowers song_id but leaves this one, so it
    // still holds the last play's song afterwards.
    std::uint8_t song_id = 0, previous_song_id = 0, reported_song = 255, audio_layer = 0;
    bool synth_open = false, ramp_running = false, ramp_timer = false;
    std::uint16_t ramp_level = 0;
    std::uint32_t watchdog_marker = 0;
    bool stop_pending = false, abort = false, repeating = false, volume_done = false;
    // Wider than a song id on purpose: kNone lies outside 0..255, so every 8-bit id, 0 and 255
    // included, can be pending.
    std::uint16_t pause_pending = kNone, end_pending = kNone;
    std::uint8_t repeat_count = 0;
    // The play request's parameters.
    std::uint8_t volume = 0, ramp_step = 0, bank = 0, vibra_flag = 0, vibra_code = MIDI_VIBRA_NONE;
    std::uint16_t category = 0;
    std::uint32_t index = 0;
    bool test_source = false;
    bool energy_on = false;
    std::uint8_t last_level = 0;
    bool paused_before_stop = false, pause_reply_valid = false;
    bool test_buffer = false;
    std::vector<std::uint8_t> test_data;
    // The message being handled.
    void* sender = nullptr;
    std::uint16_t key = 0;
    // Replaced by each message. What a later state needs from a request has to be saved in another
    // field first, as Play does.
    std::vector<std::uint8_t> m;
};
Server g;

// Reads past the end give 0 instead of failing, so byte 5 of a 3-byte message is 0. Where 0 could
// pass for a real value the caller must check the size itself, as Valid does.
std::uint8_t B(std::size_t i) { return i < g.m.size() ? g.m[i] : 0; }
// High byte first: bytes 0x01, 0x02 give 258.
std::uint16_t Be16(std::size_t i) { return static_cast<std::uint16_t>(B(i) << 8 | B(i + 1)); }

// ---- Sending ----

void ToClient(void* to, std::initializer_list<std::uint8_t> bytes) {
    // A null client is possible in the middle of a play, because Common lets the client go without
    // changing the state. The reply is then dropped and the state machine carries on.
    if (!to) {
        SimTraceWritef("MIDI Server: reply 0x%02X falls due without a client; not sent",
                       bytes.size() > 1 ? bytes.begin()[1] : 0);
        return;
    }
    midi_log_sent(to, g.client, MIDI_CLIENT_RESOURCE, g.state, bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
    g.ports->to_client(to, bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
}
void Reply(std::initializer_list<std::uint8_t> bytes) { ToClient(g.client, bytes); }

void ToServer(std::uint8_t resource, const std::vector<std::uint8_t>& b) {
    void* to = g.ports->to_server(resource, b.data(), static_cast<std::uint32_t>(b.size()));
    midi_log_sent(to, g.client, resource, g.state, b.data(), static_cast<std::uint32_t>(b.size()));
}

// Callers send first and set g.state afterwards. The port therefore must not deliver the
// synthesizer's answer from inside this call, or Step would judge it by the old state.
void Synth(std::initializer_list<std::uint8_t> bytes) {
    g.ports->to_synth(bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
}
void SynthSong(std::uint8_t id) { Synth({0, id, 0, g.song_id}); }
void SynthOpen() { Synth({0, MIDI_SYNTH_OPEN, 0, 3, 0, 4, 0, 4}); }
void SynthStart() { Synth({0, MIDI_SYNTH_START, 0, g.song_id, 0, 0, 0, 0}); }
void SynthClose() { Synth({0, MIDI_SYNTH_CLOSE, 0, 0}); }
void SynthVolume() { Synth({0, MIDI_SYNTH_VOLUME, 0, g.song_id, 0, g.volume}); }
void SynthCommit() { Synth({0, MIDI_SYNTH_VOLUME_COMMIT, 0, 0}); }

// A failed play names song 255 instead of a real id. As with the other replies, it has to be sent
// before Reset, which drops the client it goes to.
void ReplyPlay(std::uint8_t status) {
    const bool ok = status == MIDI_STATUS_DONE;
    Reply({g.tid, MIDI_PLAY_RESP, ok ? g.reported_song : std::uint8_t{255}, g.vibra_code, status});
}
void ReplyStop(std::uint8_t status) { Reply({g.tid, MIDI_STOP_RESP, g.reported_song, status}); }
void ReplyPause(std::uint8_t status) { Reply({g.tid, MIDI_PAUSE_RESP, g.reported_song, status}); }
void ReplyResume(std::uint8_t status) { Reply({g.tid, MIDI_RESUME_RESP, g.reported_song, status}); }
void ReplyVolume(std::uint8_t status) {
    // From the first successful volume reply on, ReplyAbort names song 0 instead of reported_song.
    if (status == MIDI_STATUS_DONE) g.volume_done = true;
    Reply({g.tid, MIDI_VOLUME_RESP, 0, status});
}
void ReplyStep(std::uint8_t status) { Reply({g.tid, MIDI_STEP_VOLUME_RESP, g.reported_song, status}); }
void ReplyAbort(std::uint8_t status) {
    Reply({g.tid, MIDI_ABORT_RESP, g.volume_done ? std::uint8_t{0} : g.reported_song, status});
}

void VibraOff() { ToServer(MIDI_ACC_RESOURCE, {0, 0x0C, 0}); }

void Energy(bool on) {
    // Only a change is sent, so Reset can switch off unconditionally even when the play never got
    // as far as switching on.
    if (on == g.energy_on) return;
    g.energy_on = on;
    ToServer(MIDI_ENERGY_RESOURCE, {0, 0x19, MIDI_ENERGY_CONSUMER, static_cast<std::uint8_t>(on ? 100 : 0)});
}

// The level the player layer follows: every TON_LEV1 set goes there too.
void PlayerLevel(std::uint8_t level) {
    // The play path lets a level of 11 through to the audio server, while the player layer's scale
    // ends at 10. The capped value is also the base StepVolume adds to.
    g.last_level = std::min<std::uint8_t>(level, 10);
    // Id 0 means no song is loaded, as when the volume is set from idle; the level is then just
    // remembered.
    if (g.song_id) g.ports->player_set_volume(g.song_id, g.last_level);
}

struct Attr {
    std::uint8_t attribute;
    std::uint16_t value;
};
// Builds one message from an 8-byte head, whose last byte is the entry count, and 8 bytes per
// attribute. PlayList's three attributes make 8 + 3 * 8 = 32 bytes. The count is a single byte, so
// a list must stay below 256 entries.
void Attributes(std::uint8_t op, std::initializer_list<Attr> list) {
    std::vector<std::uint8_t> b{0, 0x14, g.audio_layer, MIDI_AUDIO_GROUP, 0, 0, 0,
                                static_cast<std::uint8_t>(list.size())};
    for (const Attr& a : list) {
        b.insert(b.end(), {3, 8, a.attribute, op, static_cast<std::uint8_t>(a.value >> 8),
                           static_cast<std::uint8_t>(a.value), 0, 0});
    }
    ToServer(MIDI_AUDIO_RESOURCE, b);
}
void VolumeList() {
    Attributes(0, {{MIDI_TON_LEV1, g.volume}});
    PlayerLevel(g.volume);
}

// ---- Timers ----

void Watchdog(std::uint32_t ticks, std::uint32_t marker) {
    g.watchdog_marker = marker;
    // Stopped first so that a watchdog still running from an earlier phase starts over with the
    // new ticks and marker.
    g.ports->timer_stop(MIDI_TIMER_WATCHDOG);
    g.ports->timer_start(MIDI_TIMER_WATCHDOG, ticks);
}
// Ends the ramp for good: only Load sets ramp_running, so a song that is paused in mid-ramp
// resumes without it. Clearing the flag also makes midi_server_core_timer ignore a tick that was
// already on its way.
void RampStop() {
    g.ramp_running = false;
    if (g.ramp_timer) g.ports->timer_stop(MIDI_TIMER_RAMP);
    g.ramp_timer = false;
}

// ---- Steps ----

void ReleaseSong() { g.ports->player_release_current(); }
void FreeTestBuffer() {
    g.test_buffer = false;
    g.test_data.clear();
    g.test_data.shrink_to_fit();
}

// The common end of every play and of a refused or finished idle request. It sends no reply of its
// own, so the caller must have answered the client already. At start-up it runs once from state 2
// to reach state 22.
void Reset() {
    g.ports->timer_stop(MIDI_TIMER_WATCHDOG);
    Energy(false);
    RampStop();
    ReleaseSong();
    FreeTestBuffer();
    // audio_layer itself is kept, so the next play can go straight to Load instead of asking the
    // audio server again and waiting in state 24.
    if (g.audio_layer) ToServer(MIDI_AUDIO_RESOURCE, {0, 0x19, g.audio_layer, 8, 13, 0, 0, 0});
    // Undoes the increment made in Load. The test for 0 keeps the id from wrapping to 255 when no
    // song was loaded.
    if (g.song_id) --g.song_id;
    if (g.client) g.ports->release(g.client);
    g.client = nullptr;
    g.stop_pending = false;
    g.pause_pending = g.end_pending = kNone;
    g.synth_open = false;
    midi_log_reset_mark();
    g.state = 22;
}

// Taken whenever a step of a playing song is finished, to act on what Busy noted meanwhile: a stop
// goes before a pause, a pause before the song's end. With nothing pending it settles in state 11,
// so it must not be used for a paused song, which belongs in state 32.
void PendingCheck() {
    if (g.stop_pending) {
        // The stop overtakes the pause, so the pause is answered as done without being sent to the
        // synthesizer; otherwise its request would stay unanswered.
        if (g.pause_pending != kNone) {
            ReplyPause(0);
            g.pause_pending = kNone;
        }
        g.stop_pending = false;
        g.paused_before_stop = false;
        SynthSong(MIDI_SYNTH_STOP);
        RampStop();
        g.state = 35;
        return;
    }
    if (g.pause_pending != kNone) {
        // ReplyPause names reported_song, so the id asked for is put there for the length of the
        // reply.
        const std::uint8_t current = g.reported_song;
        g.reported_song = static_cast<std::uint8_t>(g.pause_pending);
        g.end_pending = kNone;
        RampStop();
        if (g.pause_pending == g.song_id) {
            SynthSong(MIDI_SYNTH_PAUSE);
            g.state = 45;
            return;
        }
        ReplyPause(28);
        // The song that goes on playing stays the one the replies name.
        g.reported_song = current;
        g.pause_pending = kNone;
    }
    // The song ended while the server waited for another answer (the
    // audio server's answer to the play's attributes can come after a short
    // song's end): the end is taken now, or the server would play on in
    // state 11 for a song that has gone and never answer its client.
    if (g.end_pending != kNone && g.end_pending == g.song_id) {
        VibraOff();
        g.state = 28;
        return;
    }
    g.state = 11;
    g.end_pending = kNone;
}

// Can break in at any state that passes the key to Busy. The reply waits until the synthesizer has
// closed (state 29) and the vibra answer has come (state 30). The repeat is dropped here as well.
void Abort() {
    SynthClose();
    RampStop();
    ReleaseSong();
    g.repeating = false;
    g.abort = true;
    g.state = 29;
}

void Busy() {
    const std::uint16_t key = g.key;
    const std::uint8_t id = static_cast<std::uint8_t>(key);
    switch (key) {
        case 0xE102: g.stop_pending = true; return;
        case 0xE104: g.pause_pending = B(2); return;
        case 0xE10E: Abort(); return;
        case 0xE914: g.end_pending = g.song_id; return;
        case 0xE917: VibraOff(); return;
        case 0xE100:
            // A play reply keeps its layout (byte 3 the vibra code, byte 4
            // the status): the MIDI tone object takes a shorter one for
            // malformed and would wait for its song for ever.
            midi_log_trigger_check(g.abort, key);
            ToClient(g.sender, {g.tid, MIDI_PLAY_RESP, g.reported_song, 0, MIDI_STATUS_BUSY});
            return;
        case 0xE106: case 0xE108: case 0xE10A: case 0xE10C: case 0xE110:
            midi_log_trigger_check(g.abort, key);
            // A reply's id is the request's plus one: 0xE106 is answered with 0x07.
            ToClient(g.sender, {g.tid, static_cast<std::uint8_t>(id + 1), g.reported_song, MIDI_STATUS_BUSY});
            return;
        case 0xE901: case 0xE905: case 0xE907: case 0xE909: case 0xE90B: case 0xE90D: case 0xE90F: case 0xE911:
        case 0xE913:
            // Sent back to the synthesizer's device on the phone; nothing
            // is there in the emulator.
            SimTraceWritef("MIDI Server: synthesizer reply 0x%02X out of turn in state %u; dropped", id, g.state);
            return;
        default:
            break;
    }
    // A vibra answer that nobody waits for, such as the one to the VibraOff above, is dropped
    // silently; the lines below would answer it with a common message.
    if ((key >> 8) == MIDI_ACC_RESOURCE) return;
    midi_log_trigger_check(g.abort, key);
    ToClient(g.sender, {g.tid, MIDI_COMMON_MESSAGE, 0x01});
}

// A synthesizer reply is valid when it repeats the request's id (and the
// song, for the requests that carry one).
bool Valid(std::uint8_t request, bool song = true) {
    if (B(3) != request) return false;
    // The size test matters because B gives 0 for missing bytes: a short reply would otherwise
    // count as naming song 0.
    return !song || (g.m.size() >= 6 && Be16(4) == g.song_id);
}

// Turns the saved play parameters into a loaded song and asks the synthesizer to open. Runs
// straight from Play, or from state 24 once the audio layer is known, so it must read g's fields
// and not the message in hand.
void Load() {
    // A volume with the top bit set is refused, not clamped: 0x80 is answered with status 3, while
    // 0x7F becomes 11.
    if (g.volume & 0x80) {
        ReplyPlay(3);
        Reset();
        return;
    }
    g.volume = std::min<std::uint8_t>(g.volume, 11);
    std::uint8_t level = g.volume;
    g.ramp_level = 0;
    // With a ramp the song starts at the step, not at the volume: volume 9 with step 3 starts at
    // 3. ramp_timer is set already here although the timer starts only in state 47, so a Reset in
    // between stops it too.
    if (g.ramp_step > 0) {
        g.ramp_step = std::min<std::uint8_t>(g.ramp_step, 11);
        g.ramp_running = true;
        g.ramp_timer = true;
        level = g.ramp_step;
    }
    // Id 0 stands for no song, so the id is raised before loading. Since Reset lowers it again, it
    // normally goes from 0 to 1 for each play.
    if (g.song_id == g.previous_song_id || g.song_id == 0) ++g.song_id;
    g.reported_song = g.song_id;
    std::uint32_t r;
    if (g.test_source) {
        r = g.ports->player_open(g.song_id, g.test_data.data(), static_cast<std::uint32_t>(g.test_data.size()), 2, 0, 0,
                                 4, 4, 3);
    } else {
        std::vector<std::uint8_t> data;
        // A failed read gets result 1 without reaching the player, so both failures share the path
        // below.
        r = g.ports->source_read(g.category, g.index, &data)
                ? g.ports->player_open(g.song_id, data.data(), static_cast<std::uint32_t>(data.size()), 2, 0, 0, 4, 4, 3)
                : 1;
    }
    if (r != 0) {
        SimTraceWritef("MIDI Server: song %u not loaded (%u)", g.song_id, r);
        ReplyPlay(11);
        Reset();
        return;
    }
    g.last_level = level;
    // The song gets its level before it starts: the engine renders ahead of
    // the output, and the buffers made before the play's TON_LEV1 would be
    // heard at full volume whatever the level asked for.
    g.ports->player_set_volume(g.song_id, std::min<std::uint8_t>(level, 10));
    SynthOpen();
    g.state = 13;
}

void PlayList() {
    const std::uint8_t level = g.ramp_running ? g.ramp_step : g.volume;
    Attributes(0, {{MIDI_TON_LEV1, level}, {MIDI_TON_FREQ1, 0}, {MIDI_TON_ON1, 1}});
    PlayerLevel(level);
}

// Copies all the parameters out of the message, because the load may have to wait for the audio
// server's answer, which replaces g.m.
void Play() {
    Watchdog(MIDI_WATCHDOG_START_TICKS, 5000);
    g.repeat_count = B(3);
    g.category = Be16(4);
    // Big-endian: bytes 0, 0, 1, 2 give index 258. The cast keeps the top byte's shift out of
    // signed arithmetic.
    g.index = static_cast<std::uint32_t>(B(8)) << 24 | B(9) << 16 | B(10) << 8 | B(11);
    // The marker sits in the same four bytes as the index. The 17 bytes MinLength demands for this
    // key keep the comparison inside the message.
    g.test_source = std::memcmp(g.m.data() + 8, "TEST", 4) == 0;
    g.volume = B(12);
    g.ramp_step = B(13);
    g.bank = B(15);
    g.vibra_flag = B(16);
    g.vibra_code = g.vibra_flag == 1 ? MIDI_VIBRA_WANTED : MIDI_VIBRA_NONE;
    g.repeating = false;
    g.pause_pending = kNone;
    if (!g.audio_layer) {
        ToServer(MIDI_AUDIO_RESOURCE, {0, 0x00, MIDI_AUDIO_CLIENT_TYPE, 0});
        g.state = 24;
        return;
    }
    Load();
}

void IdleVolume() {
    if (g.volume <= 9) {
        VolumeList();
        g.state = 51;
    } else {
        ReplyVolume(7);
        Reset();
    }
}

void StepVolume() {
    const std::uint8_t step = B(3), level = B(4);
    if (step != 0) {
        Attributes(1, {{MIDI_TON_ON1, 1}, {MIDI_TON_LEV1, step}});
        // Op 1 sends the bare step, so the resulting level is worked out here for the player:
        // level 4 and step 3 give 7, level 9 and step 3 stop at 10. A step of 0 selects the
        // absolute level in byte 4 instead.
        PlayerLevel(static_cast<std::uint8_t>(std::min(10, g.last_level + step)));
    } else {
        Attributes(0, {{MIDI_TON_ON1, 1}, {MIDI_TON_LEV1, level}});
        PlayerLevel(level);
    }
    g.state = 34;
}

// The song is over, so a noted stop or pause has lost its object and is dropped. State 28 waits
// for the vibra answer, which is why VibraOff must go out before it is entered.
void EndOfSong() {
    g.end_pending = g.song_id;
    g.stop_pending = false;
    g.pause_pending = kNone;
    VibraOff();
    g.state = 28;
}

// Handles one message in the current state. A start runs 24 (only without an audio layer), 13, 6,
// 14, 47 and then 11, playing; 32 is paused. Failures while starting reply with their own status
// and end in Reset.
void Step() {
    const std::uint16_t k = g.key;
    switch (g.state) {
        case 2: Reset(); return;
        case 22:
            if (k == 0xE100) return Play();
            if (k == 0xE10A) {
                g.volume = B(2);
                if (!g.audio_layer) {
                    ToServer(MIDI_AUDIO_RESOURCE, {0, 0x00, MIDI_AUDIO_CLIENT_TYPE, 0});
                    g.state = 49;
                    return;
                }
                return IdleVolume();
            }
            return Busy();
        case 24:
            if (k == 0x0B01) {
                g.audio_layer = B(2);
                return Load();
            }
            if (k == 0x0B02) {
                ReplyPlay(2);
                return Reset();
            }
            return Busy();
        case 13:
            if (k != 0xE901) return Busy();
            if (!Valid(MIDI_SYNTH_OPEN, false)) {
                ReplyPlay(24);
                return Reset();
            }
            g.synth_open = true;
            SynthStart();
            g.state = 6;
            return;
        case 6:
            if (k != 0xE905) return Busy();
            if (!Valid(MIDI_SYNTH_START)) {
                ReplyPlay(25);
                return Reset();
            }
            SynthSong(MIDI_SYNTH_PREPARE);
            g.state = 14;
            return;
        case 14:
            if (k != 0xE907) return Busy();
            if (!Valid(MIDI_SYNTH_PREPARE)) {
                ReplyPlay(26);
                return Reset();
            }
            // A repeat round skips the energy request, the attributes and the play reply, so the
            // client gets one success reply however often the song repeats.
            if (g.repeating) {
                Watchdog(MIDI_WATCHDOG_PLAY_TICKS, 60000);
                return PendingCheck();
            }
            Energy(true);
            PlayList();
            g.state = 47;
            return;
        case 47:
            if (k == 0x0B15) {
                ReplyPlay(MIDI_STATUS_DONE);
                Watchdog(MIDI_WATCHDOG_PLAY_TICKS, 60000);
                // Started only now, so that no ramp step goes out before the audio server has
                // accepted the starting level.
                if (g.ramp_running) g.ports->timer_start(MIDI_TIMER_RAMP, MIDI_RAMP_TICKS);
                return PendingCheck();
            }
            if (k == 0x0B16) {
                ReplyPlay(10);
                // The synthesizer is already open here, so it is closed and its answer awaited in
                // state 48 before the reset, unlike the earlier failures, which reset at once.
                ReleaseSong();
                SynthClose();
                g.state = 48;
                return;
            }
            return Busy();
        case 48:
            if (k != 0xE913) return Busy();
            return Reset();
        case 11:
            switch (k) {
                case 0xE102:
                    if (B(2) == g.song_id) {
                        g.paused_before_stop = false;
                        SynthSong(MIDI_SYNTH_STOP);
                        RampStop();
                        g.state = 35;
                        return;
                    }
                    ReplyStop(31);
                    return PendingCheck();
                case 0xE104:
                    if (B(2) == g.song_id) {
                        g.pause_pending = g.song_id;
                        RampStop();
                        SynthSong(MIDI_SYNTH_PAUSE);
                        g.state = 45;
                        return;
                    }
                    {
                        // A pause for another song is refused under the id it asked for; the
                        // playing song's id is put back for later replies.
                        const std::uint8_t current = g.reported_song;
                        g.reported_song = B(2);
                        ReplyPause(28);
                        g.reported_song = current;
                    }
                    return PendingCheck();
                case 0xE10A:
                    g.volume = B(2);
                    if (g.volume <= 9) {
                        // A volume change in play takes three answers: the synthesizer's (state
                        // 19), the audio server's to the level (20) and the one to the commit
                        // (21). The client hears at the end or at the first failure.
                        SynthVolume();
                        g.state = 19;
                        return;
                    }
                    ReplyVolume(27);
                    return PendingCheck();
                case 0xE10C: return StepVolume();
                case 0xE914: return EndOfSong();
                case 0xE917: case 0xE918: case 0x1C0D: case 0x0B15: case 0x0B16: return PendingCheck();
                default: return Busy();
            }
        case 19:
            if (k != 0xE90F) return Busy();
            if (!Valid(MIDI_SYNTH_VOLUME)) {
                ReplyVolume(22);
                return PendingCheck();
            }
            VolumeList();
            g.state = 20;
            return;
        case 20:
            if (k == 0x0B15) {
                SynthCommit();
                g.state = 21;
                return;
            }
            if (k == 0x0B16) {
                ReplyVolume(18);
                return PendingCheck();
            }
            return Busy();
        case 21:
            if (k == 0xE916 && B(3) == 0x14) {
                ReplyVolume(MIDI_STATUS_DONE);
                g.state = 17;
                return;
            }
            ReplyVolume(20);
            return PendingCheck();
        case 17:
            if (k != 0xE914) return Busy();
            SynthVolume();
            g.state = 18;
            return;
        case 18:
            if (k != 0xE90F) return Busy();
            ReplyStop(Valid(MIDI_SYNTH_VOLUME) ? MIDI_STATUS_DONE : 17);
            return PendingCheck();
        case 34:
            if (k == 0x0B15) {
                ReplyStep(MIDI_STATUS_DONE);
                return PendingCheck();
            }
            if (k == 0x0B16) {
                ReplyStep(40);
                return PendingCheck();
            }
            return Busy();
        case 45:
            if (k != 0xE90B) return Busy();
            // The verdict has to be stored, since the reply waits for the vibra answer and by then
            // g.m holds that message.
            g.pause_reply_valid = Valid(MIDI_SYNTH_PAUSE);
            VibraOff();
            g.state = 46;
            return;
        case 46:
            if (k != 0x1C0D) return Busy();
            // Cleared before both outcomes; after a failed pause PendingCheck would otherwise send
            // the same pause again.
            g.pause_pending = kNone;
            if (g.pause_reply_valid) {
                ReplyPause(MIDI_STATUS_DONE);
                Energy(false);
                g.state = 32;
                return;
            }
            ReplyPause(12);
            return PendingCheck();
        case 32:
            switch (k) {
                case 0xE102:
                    if (B(2) == g.song_id) {
                        // Remembered for state 35: if the stop fails, the server must return to
                        // paused and not to playing.
                        g.paused_before_stop = true;
                        SynthSong(MIDI_SYNTH_STOP);
                        g.state = 35;
                    } else {
                        ReplyStop(34);
                    }
                    return;
                case 0xE106:
                    if (B(2) == g.song_id) {
                        SynthSong(MIDI_SYNTH_RESUME);
                        g.state = 31;
                    } else {
                        ReplyResume(4);
                    }
                    return;
                case 0xE10A:
                    g.volume = B(2);
                    if (g.volume <= 9) {
                        VolumeList();
                        g.state = 15;
                    } else {
                        ReplyVolume(33);
                    }
                    return;
                default: return Busy();
            }
        case 15:
            if (k == 0x0B15) {
                SynthCommit();
                g.state = 16;
                return;
            }
            if (k == 0x0B16) {
                ReplyVolume(23);
                // Failures here go back to 32 directly, as PendingCheck would take the song for a
                // playing one.
                g.state = 32;
                return;
            }
            return Busy();
        case 16:
            if (k != 0xE916) return Busy();
            if (B(3) == 0x14) {
                ReplyVolume(MIDI_STATUS_DONE);
                g.state = 17;
            } else {
                ReplyVolume(9);
                g.state = 32;
            }
            return;
        case 31:
            if (k != 0xE90D) return Busy();
            if (!Valid(MIDI_SYNTH_RESUME)) {
                ReplyResume(39);
                g.state = 32;
                return;
            }
            ReplyResume(MIDI_STATUS_DONE);
            Energy(true);
            // The end can arrive while the song is paused or the resume is under way, and Busy
            // keeps it. Without this test the server would wait in state 11 for an end that has
            // already been.
            if (g.end_pending != kNone) {
                VibraOff();
                g.state = 28;
                return;
            }
            return PendingCheck();
        case 35:
            if (k != 0xE909) return Busy();
            if (!Valid(MIDI_SYNTH_STOP)) {
                ReplyStop(37);
                if (g.paused_before_stop) {
                    g.state = 32;
                    return;
                }
                return PendingCheck();
            }
            // A stop brings both the synthesizer's answer and the song's end, in either order. If
            // the end came first, Busy has noted it and the close can follow at once; otherwise
            // state 39 waits for it.
            if (g.end_pending != kNone) {
                ReleaseSong();
                SynthClose();
                g.state = 37;
                return;
            }
            g.state = 39;
            return;
        case 39:
            if (k != 0xE914) return Busy();
            ReleaseSong();
            SynthClose();
            g.state = 37;
            return;
        case 37:
            if (k != 0xE913) return Busy();
            g.synth_open = false;
            VibraOff();
            g.state = 38;
            return;
        case 38:
            if (k != 0x1C0D) return Busy();
            ReplyStop(MIDI_STATUS_DONE);
            return Reset();
        case 28:
            if (k != 0x1C0D) return Busy();
            // The count is of repeats, not of rounds: 2 plays the song three times, with the count
            // going 2, 1, 0 and the third end landing here.
            if (g.repeat_count == 0) {
                ReleaseSong();
                FreeTestBuffer();
                g.previous_song_id = g.song_id;
                SynthClose();
                g.state = 27;
                return;
            }
            // 255 is never lowered, so the song repeats until it is stopped or aborted.
            if (g.repeat_count != 255) --g.repeat_count;
            g.repeating = true;
            g.end_pending = kNone;  // taken: the next round's end is its own
            SynthStart();
            g.state = 6;
            return;
        case 27:
            if (k != 0xE913) return Busy();
            g.synth_open = false;
            // Nobody asked for this stop: the same reply tells the client that the song ended by
            // itself.
            ReplyStop(MIDI_STATUS_DONE);
            return Reset();
        case 29:
            if (k != 0xE913) return Busy();
            g.synth_open = false;
            VibraOff();
            g.state = 30;
            return;
        case 30:
            if (k != 0x1C0D) return Busy();
            ReplyAbort(MIDI_STATUS_DONE);
            g.abort = false;
            return Reset();
        case 49:
            if (k == 0x0B01) {
                g.audio_layer = B(2);
                return IdleVolume();
            }
            if (k == 0x0B02) {
                ReplyVolume(6);
                return Reset();
            }
            return Busy();
        case 51:
            if (k == 0x0B15) {
                SynthCommit();
                g.state = 43;
                return;
            }
            if (k == 0x0B16) {
                ReplyVolume(8);
                return Reset();
            }
            return Busy();
        case 43:
            if (k != 0xE916) return Busy();
            if (B(3) == 0x14) {
                ReplyVolume(MIDI_STATUS_DONE);
                g.state = 44;
                return;
            }
            ReplyVolume(13);
            return Reset();
        case 44:
            if (k != 0xE914) return Busy();
            ReplyStop(g.song_id == 0 ? MIDI_STATUS_DONE : 14);
            return Reset();
        default:
            SimTraceWritef("MIDI Server: no such state %u; reset", g.state);
            return Reset();
    }
}

// Answers the common requests whatever the state. The known ones get their own number plus one, as
// 7 gets 0x08 and 18 gets 0x13; unknown ones get 0x01. Request 4 also raises an indication through
// the ports.
void Common() {
    switch (B(2)) {
        case 4: {
            ToClient(g.sender, {g.tid, MIDI_COMMON_MESSAGE, 0x05, 0});
            const std::uint8_t ind[] = {g.tid, MIDI_COMMON_MESSAGE, 0x06, 0};
            g.ports->indicate(ind, sizeof ind);
            break;
        }
        case 7: ToClient(g.sender, {g.tid, MIDI_COMMON_MESSAGE, 0x08, 0}); break;
        case 11: ToClient(g.sender, {g.tid, MIDI_COMMON_MESSAGE, 0x0C}); break;
        case 13: ToClient(g.sender, {g.tid, MIDI_COMMON_MESSAGE, 0x0E}); break;
        case 15: ToClient(g.sender, {g.tid, MIDI_COMMON_MESSAGE, 0x10}); break;
        case 18: ToClient(g.sender, {g.tid, MIDI_COMMON_MESSAGE, 0x13, 0, 0, 0, 0, 0}); break;
        default: ToClient(g.sender, {g.tid, MIDI_COMMON_MESSAGE, 0x01}); break;
    }
    if (g.song_id) --g.song_id;
    if (g.client) g.ports->release(g.client);
    g.client = nullptr;
}

// The shortest payload each key is read at; shorter ones are dropped.
std::uint32_t MinLength(std::uint16_t key) {
    switch (key) {
        case 0xE100: return 17;
        case 0xE102: case 0xE104: case 0xE106: case 0xE10A: case 0xE120: case 0xE1F0: return 3;
        case 0xE10C: return 5;
        case 0x0B01: return 3;
        // Valid reads byte 3 of a synthesizer reply, hence 4. Raise the figure for a key when a
        // handler starts reading further, since B would hide the missing bytes as zeros.
        default: return (key >> 8) == MIDI_SYNTH_RESOURCE ? 4 : 2;
    }
}

}  // namespace

void midi_server_ports_set(const MidiServerPorts* ports) { g.ports = ports; }

void midi_server_core_construct() {
    // The ports survive the wipe, and a client still held is released first, because its pointer
    // is lost with the old state. player_init is called without a test, so midi_server_ports_set
    // has to come before this.
    const MidiServerPorts* ports = g.ports;
    if (g.client && ports) ports->release(g.client);
    g = Server{};
    g.ports = ports;
    midi_log_clear();
    g.ports->player_init();
    g.state = 2;
    // No message is in hand yet. The Step below runs state 2, which looks at no key and resets the
    // server into state 22.
    g.key = 0xFFFF;
    Step();
}

void midi_server_core_start() { midi_log_start(); }

void midi_server_core_message(void* sender, std::uint16_t key, const std::uint8_t* payload, std::uint32_t n,
                              std::uint8_t receiver_object, std::uint8_t sender_object) {
    if (!g.ports) return;
    if (!payload || n < MinLength(key)) {
        SimTraceWritef("MIDI Server: message 0x%04X of %u bytes too short; dropped", key, n);
        return;
    }
    midi_log_received(midi_log_word(g.client), key, g.state, receiver_object, sender_object, payload, n);
    // The first sender on the client resource becomes the client and is kept until Reset or Common
    // releases it. Test requests (0xE120) are left out, so they never claim the server.
    if ((key >> 8) == MIDI_CLIENT_RESOURCE && !g.client && key != 0xE120) {
        g.client = g.ports->keep(sender);
        midi_log_last_word_set(midi_log_word(g.client));
    }
    g.sender = sender;
    g.key = key;
    g.m.assign(payload, payload + n);
    g.tid = payload[0];
    midi_log_context_set(key, g.state);
    // Test data is taken once and held until FreeTestBuffer, so a second test play arriving
    // meanwhile is refused by Busy without overwriting the data of the first.
    if (key == 0xE100 && !g.test_buffer && n >= 12 && std::memcmp(payload + 8, "TEST", 4) == 0) {
        g.test_buffer = true;
        // The min keeps the start from passing the end: a message with no data after its
        // parameters gives an empty buffer.
        g.test_data.assign(payload + std::min<std::uint32_t>(n, MIDI_PLAY_TEST_DATA), payload + n);
    }
    switch (key) {
        case 0xE120: {
            const std::vector<std::uint8_t> r =
                midi_log_test_request(payload, n, g.state, receiver_object, sender_object, g.abort);
            if (!r.empty()) {
                midi_log_sent(sender, g.client, MIDI_CLIENT_RESOURCE, g.state, r.data(),
                              static_cast<std::uint32_t>(r.size()));
                g.ports->to_client(sender, r.data(), static_cast<std::uint32_t>(r.size()));
            }
            break;
        }
        case 0xE1F0: Common(); break;
        // The layer is gone, so the next play or idle volume asks for a new one. The message does
        // not reach Step, and the state goes on waiting for its own answer.
        case 0x0B05: g.audio_layer = 0; break;
        case 0x0B06:
            g.audio_layer = 0;
            midi_log_trigger_check(g.abort, key);
            break;
        // Kept away from Step, where a state waiting for something else would pass them to Busy
        // and send a common message back.
        case 0x0B1A: case 0x0B1B: case 0x171A: break;
        default: Step(); break;
    }
    g.sender = nullptr;
}

void midi_server_core_timer(std::uint8_t user) {
    if (!g.ports) return;
    if (user == MIDI_TIMER_RAMP) {
        if (!g.ramp_running) return;
        // The sum starts at 0, so the first tick repeats the starting level. Step 3 sends 3, 6 and
        // 9, and the tick that reaches 12 ends the ramp without sending.
        g.ramp_level = static_cast<std::uint16_t>(g.ramp_level + g.ramp_step);
        if (g.ramp_level < 12) {
            Attributes(0, {{MIDI_TON_ON1, 1}, {MIDI_TON_LEV1, g.ramp_level}});
            PlayerLevel(static_cast<std::uint8_t>(g.ramp_level));
        } else {
            RampStop();
        }
    } else if (user == MIDI_TIMER_WATCHDOG) {
        // The watchdog reports to the log and leaves the state as it is; a play that hangs is not
        // reset from here.
        midi_log_watchdog(g.state, g.watchdog_marker);
    }
}

// Gives back the client and the test data but not the song or the state. Clearing the pointer
// makes a second call release nothing.
void midi_server_core_finalise() {
    if (g.client && g.ports) g.ports->release(g.client);
    g.client = nullptr;
    FreeTestBuffer();
}

MidiServerView midi_server_view() {
    // The values are matched by position, so the order here must follow MidiServerView's members.
    return {g.state,        g.client,          g.song_id,      g.previous_song_id, g.reported_song,
            g.audio_layer,  g.synth_open,      g.ramp_running, g.stop_pending,     g.abort,
            g.pause_pending, g.end_pending,    g.repeat_count, g.repeating,        g.ramp_level,
            g.last_level,   g.watchdog_marker, g.test_buffer,  g.test_data};
}
