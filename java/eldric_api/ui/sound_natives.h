// The natives of com.velto.mid.sound.Sound: tones, ringing tones and alert
// sounds through the tone server. One sound at a time; a small state
// machine follows the phone's call state, the active profile's ringing and
// warning-tone settings (or the suite's own sound setting) and whether the
// MIDlet has the display. The Java threads that play, stop or wait for the
// end of a sound wait suspended and are resumed by it. Java task only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eldric_ui {

// Results of play0 and stop0 to the Java half.
enum SoundResult : std::int32_t {
    SOUND_WRONG_STATE = 1,
    SOUND_REJECTED = 2,     // the sequence was rejected
    SOUND_FAILED = 3,       // play failed, or no such alert
    SOUND_PLAYING = 4,
    SOUND_NOT_READY = 5,    // call again
    SOUND_NO_MEMORY = 6,
    SOUND_NOT_SENT = 7,     // call again
};

// The kinds of sound (the Java `type`).
constexpr std::int32_t SOUND_TYPE_TONE = 8;
constexpr std::int32_t SOUND_TYPE_RINGING_TONE = 9;
constexpr std::int32_t SOUND_TYPE_ALERT = 10;

// A single tone as the tone server's note sequence: 16 data bytes (10 of
// them the sequence, the rest padding), and the option word of its play
// request (17 for the default frequency, which a frequency of 0 asks for).
struct SoundToneSequence {
    std::uint8_t data[16];
    std::uint16_t option;
};
SoundToneSequence sound_tone_sequence(std::int32_t frequency, std::int64_t duration_ms);
// The note length byte of a tone (10 ms steps, 1 to 255).
std::uint8_t sound_tone_note_length(std::int64_t duration_ms);

// A ringing tone (bit stream) as the note sequence sent to the tone server:
// the decoded sequence without its two-byte code-2 elements. False when no
// memory or the decoded sequence has no end within its block (out empty).
bool sound_ringtone_sequence(const std::uint8_t* bits, std::size_t length, std::vector<std::uint8_t>& out);

// The state machine's state (0 before init0; 1 not allowed; 2 ready; 3
// closed; 4 play asked; 5 stop asked while the play is asked; 6 playing; 7
// stop asked while playing), for tests.
int sound_state();

}  // namespace eldric_ui
