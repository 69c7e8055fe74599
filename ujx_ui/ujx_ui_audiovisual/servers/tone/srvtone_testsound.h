// The tune player's diagnostic second output: the player's tone commands
// mirrored on an output of its own, by the test-sound level (0 off, 1 a
// trace line per command, 2 and above a sine of its own on a second output
// of the configured kind; the WAV kind writes "testsound.wav" in the logs
// folder). Called on the player's task only.
#pragma once

#include <string>
#include <vector>

#include "host/sound_output.h"

constexpr unsigned SRVTONE_TESTSOUND_BUFFER_SAMPLES = 2048;
constexpr int SRVTONE_TESTSOUND_AMPLITUDE_STEP = 1000;  // per volume step

void srvtone_testsound_open();
// A command: a volume (0 silences) and a frequency in Hz.
void srvtone_testsound_play(int volume, int frequency);
void srvtone_testsound_close();

// ---- Test view ----
// The lines traced so far (level 1 and the failures), and clearing them.
std::vector<std::string> srvtone_testsound_lines();
void srvtone_testsound_lines_clear();
// The open output when it is of the memory kind; null otherwise.
host::MemorySoundOutput* srvtone_testsound_memory();
// Buffers filled since the open.
unsigned srvtone_testsound_feeds();
