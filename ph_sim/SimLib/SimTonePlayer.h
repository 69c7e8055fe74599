// The tone player: single notes of the phone's tone server as a sine wave on
// the PC's sound output (11025 samples per second, mono, 16-bit), two
// 8192-sample buffers kept queued by a feeder thread of its own. While it is
// open the MIDI synthesizer engine's output is switched off.
#pragma once

#include <cstdint>

#include "host/sound_output.h"

constexpr unsigned SIM_TONE_BUFFER_SAMPLES = 8192;
constexpr int SIM_TONE_AMPLITUDE_STEP = 1500;  // per volume step
constexpr int SIM_TONE_NO_DEVICE_ERROR = 2;    // the output asked for cannot be opened

// 0 when open (or when the settings ask for no sound output: nothing is
// started); otherwise an error, nothing started.
int SimTonePlayerOpen();
// The next note: a volume (0 is a rest) and a frequency in Hz.
void SimTonePlayerPlay(int volume, int frequency);
void SimTonePlayerClose();

// Switches the synthesizer engine's audio output on (not 0) or off, when the
// engine's mixer exists.
void SimSoundEngineMute(int on);
// The engine registers its mixer's output switch when it creates the mixer,
// and takes it away (null) when it removes it.
using SimSoundEngineSwitch = void (*)(bool on);
void SimSoundEngineMixerSet(SimSoundEngineSwitch mixer_switch);

// The output kind ([Sound] Output of the settings file: auto, alsa, wav,
// memory or none); the WAV kind writes "tones.wav" in the logs folder.
host::SoundKind SimSoundOutputKind();
void SimSoundOutputKindSet(host::SoundKind kind);

// The tune player's diagnostic second output ([Sound] TestSoundLevel of the
// settings file, 0 by default): 0 off, 1 traces, 2 and above plays.
int SimTestSoundLevel();
void SimTestSoundLevelSet(int level);

// ---- Test view ----
// The open output when it is of the memory kind; null otherwise.
host::MemorySoundOutput* SimTonePlayerMemoryOutput();
// Buffers filled since the open (the first two included).
unsigned SimTonePlayerFeeds();
// Whether the output is open (from a successful open to its close).
bool SimTonePlayerIsOpen();
