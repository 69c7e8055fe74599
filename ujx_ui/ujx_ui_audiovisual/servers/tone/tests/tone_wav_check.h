// What the PC heard, checked by Python: samples written as a WAV file (the
// runtime's header) and a check of the standard wave module and a Goertzel
// scan that splits the file at its silences (32 or more zero samples) and
// measures each run's frequency and length. Shared by the tune player's and
// the tone chain's sound tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tone_wav {

// This process's own folder for the files and the script, ending in '/':
// test programs run side by side (and the same program in several build
// trees) must not write over each other's files while one is read.
// Removed at the program's exit.
const std::string& Dir();
// Writes `samples` (mono, 16 bits, the runtime's rate) to `path`.
void Write(const std::vector<std::int16_t>& samples, const std::string& path);
// Runs the check on `path`; `expected` is a JSON list of [frequency,
// samples] runs (0 Hz: silence), each length within one sample and each
// frequency within 3 Hz. The script's exit status (0: as expected).
int Check(const std::string& path, const char* expected);
// The same on a recording whose lengths are the PC's (the WAV kind of
// output, paced by the host's clock): only the frequencies of the sounding
// runs and their order, `frequencies` a JSON list of Hz. The script goes
// beside `path`; the exit status (0: as expected).
int CheckFrequencies(const std::string& path, const char* frequencies);
// The same for the first sounding runs only: the recording begins with
// `frequencies` in that order, whatever follows (a tune that repeats).
int CheckFirstFrequencies(const std::string& path, const char* frequencies);
// Waits (30 s at most) for the PC tone player's memory output to hold two
// queued buffers; false when it did not.
bool MemoryOutputQueued();

}  // namespace tone_wav
