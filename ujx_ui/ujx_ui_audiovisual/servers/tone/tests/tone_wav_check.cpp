/*
 * Samples go out as a WAV file, and a Python script held here as a string judges that file in a
 * child process whose exit status is the verdict. Each check writes the script afresh and starts
 * it through the shell, passing the recording and the expected runs as arguments. Files under
 * Dir() belong to one process and vanish when that process exits. The memory-output wait is
 * separate from the files: it only polls the player until enough sound is queued to be looked at.
 */
#include "tone_wav_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "SimTonePlayer.h"
#include "host/sound_output.h"

namespace tone_wav {

namespace {

const char* const kCheck = R"PY(
import json, math, struct, sys, wave

w = wave.open(sys.argv[1], 'rb')
assert w.getnchannels() == 1 and w.getsampwidth() == 2
rate = w.getframerate()
n = w.getnframes()
s = struct.unpack('<%dh' % n, w.readframes(n))
expected = json.loads(sys.argv[2])

# Runs: silence is 32 or more zero samples in a row.
runs, i = [], 0
while i < n:
    j = i
    while j < n and s[j] == 0:
        j += 1
    if j - i >= 32:
        runs.append((0, i, j))
        i = j
        continue
    k = i
    while k < n:
        if s[k] == 0:
            z = k
            while z < n and s[z] == 0:
                z += 1
            if z - k >= 32:
                break
            k = z
        else:
            k += 1
    runs.append((1, i, k))
    i = k

def power(seg, f):
    c = 2 * math.cos(2 * math.pi * f / rate)
    a = b = 0.0
    for x in seg:
        a, b = x + c * a - b, a
    return a * a + b * b - c * a * b

def dominant(seg):
    best = max(range(100, 4000, 10), key=lambda f: power(seg, f))
    fine = [best + d / 2.0 for d in range(-20, 21)]
    return max(fine, key=lambda f: power(seg, f))

if len(sys.argv) > 3 and sys.argv[3] == 'frequencies':
    # Only the sounding runs' frequencies, in order (a run of the same
    # frequency as the one before is the same note); lengths not compared.
    heard = []
    for kind, a, b in runs:
        if kind == 0 or b - a < 64:
            continue
        f = dominant(s[a:min(b, a + 4096)])
        if not heard or abs(heard[-1] - f) > 3:
            heard.append(f)
    print('heard', heard)
    if len(sys.argv) > 4 and sys.argv[4] == 'first':
        heard = heard[:len(expected)]
    if len(heard) != len(expected) or any(abs(f - ef) > 3 for f, ef in zip(heard, expected)):
        sys.exit('heard %s Hz, expected %s Hz' % (heard, expected))
    sys.exit(0)

found = []
for kind, a, b in runs:
    found.append([0 if kind == 0 else dominant(s[a:b]), b - a])
print('found', found)
if len(found) != len(expected):
    sys.exit('expected %d runs, found %d' % (len(expected), len(found)))
for (f, count), (ef, ecount) in zip(found, expected):
    if abs(count - ecount) > 1:
        sys.exit('run of %s Hz: %d samples, expected %d' % (ef, count, ecount))
    if abs(f - ef) > 3:
        sys.exit('run of %d samples: %s Hz, expected %s' % (count, f, ef))
)PY";

// Made when the program starts, before any phone is forked from it; only
// the process that made it removes it (a forked phone's exit leaves it).
struct Folder {
    // Declared before `path` because members are initialised in this order and the folder's name
    // contains the owner's number.
    pid_t owner = ::getpid();
    std::string path = ::testing::TempDir() + "tone_wav." + std::to_string(owner) + "/";
    Folder() {
        std::error_code e;
        std::filesystem::create_directories(path, e);
    }
    ~Folder() {
        std::error_code e;
        if (::getpid() == owner) std::filesystem::remove_all(path, e);
    }
};
const Folder g_folder;

}  // namespace

const std::string& Dir() { return g_folder.path; }

// The header takes the length of the data in bytes, two per sample. Samples follow with the low
// byte first: -2 is 0xFFFE and is stored as FE, FF.
void Write(const std::vector<std::int16_t>& samples, const std::string& path) {
    std::vector<std::uint8_t> wav = host::wav_header(static_cast<std::uint32_t>(samples.size() * 2));
    for (std::int16_t v : samples) {
        wav.push_back(static_cast<std::uint8_t>(v));
        wav.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
    // The stream is a temporary, so the file is flushed and closed when this statement ends and a
    // check can read it at once.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                static_cast<std::streamsize>(wav.size()));
}

// The single quotes keep the JSON list, with its brackets and spaces, one shell argument; neither
// the path nor the list may contain a single quote.
int Check(const std::string& path, const char* expected) {
    const std::string script = Dir() + "tone_wav_check.py";
    std::ofstream(script) << kCheck;
    const std::string command = "python3 '" + script + "' '" + path + "' '" + expected + "'";
    return std::system(command.c_str());
}

// The script is named after the recording, so checks on different recordings do not share one
// script file.
int CheckFrequencies(const std::string& path, const char* frequencies) {
    const std::string script = path + ".py";
    std::ofstream(script) << kCheck;
    const std::string command =
        "/usr/bin/python3 '" + script + "' '" + path + "' '" + frequencies + "' frequencies";
    return std::system(command.c_str());
}

// The word "first" cuts the heard list to the expected length before comparing: with two expected
// and five heard, the last three are ignored. Fewer heard than expected still fails.
int CheckFirstFrequencies(const std::string& path, const char* frequencies) {
    const std::string script = path + ".py";
    std::ofstream(script) << kCheck;
    const std::string command =
        "/usr/bin/python3 '" + script + "' '" + path + "' '" + frequencies + "' frequencies first";
    return std::system(command.c_str());
}

// The output pointer can be null at first, so it is fetched again on each round instead of being
// kept.
bool MemoryOutputQueued() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
    while (!out || out->queued() < 2) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
        out = SimTonePlayerMemoryOutput();
    }
    return true;
}

}  // namespace tone_wav
