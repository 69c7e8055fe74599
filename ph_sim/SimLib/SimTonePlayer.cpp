/*
 * Plays one sine note at a time by computing samples into two alternating buffers and queueing
 * them on a host sound output. Opening queues two silent buffers and starts a feeder thread, and
 * the output's callback signals an event for a finished buffer, which the feeder answers by
 * refilling the other one. A new note replaces the oscillator state under the player's lock, then
 * resets the output so that the old sound is dropped. Open, play and close exclude each other
 * through a separate call lock, so the output pointer changes only while no feeder runs.
 */
#include "SimTonePlayer.h"

#include <strings.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "SimDevice.h"
#include "SimTrace.h"
#include "host/settings.h"
#include "host/thread.h"

namespace {

std::atomic<host::SoundKind> g_kind{host::SoundKind::Auto};
std::atomic<SimSoundEngineSwitch> g_mixer{nullptr};
std::atomic<int> g_test_sound_level{0};

// The buffer event: one count per signal, so that two buffers finished
// close together are both refilled.
class Event {
public:
    void signal() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            ++count_;
        }
        cv_.notify_one();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(lock_);
        // The count outlasts the signal, so one sent before the feeder gets here is not lost.
        cv_.wait(lock, [this] { return count_ > 0; });
        --count_;
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
    unsigned count_ = 0;
};

struct Player {
    std::mutex lock;  // the oscillator, the pausing flag and the buffer index
    std::unique_ptr<host::SoundOutput> output;
    host::MemorySoundOutput* memory = nullptr;
    std::unique_ptr<Event> event;
    host::Thread feeder;
    std::atomic<bool> running{false};
    bool pausing = false;
    std::int16_t buffers[2][SIM_TONE_BUFFER_SAMPLES]{};
    int last = 1;
    double coefficient = 0;
    double y[2]{};
    // Index in y of the latest sample; the other slot holds the one before it.
    int newer = 0;
    std::atomic<unsigned> feeds{0};
};

// Never destroyed: the feeder thread and the phone's tasks may still use
// the player while the process exits (a tone left sounding when the host
// ends it), after static destructors have run.
Player& P() {
    static Player* player = new Player;
    return *player;
}

// Serialises open, play and close (the tone server's task calls them; tests
// from their own threads).
std::mutex& CallLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

const double kPi = 4 * std::atan(1.0);

// The property is read again for each note, and a failed read counts as off.
bool SoundEnabled() {
    char value[16] = {};
    return SimPropertyGetString("PhoneIsSoundEnabled", value, sizeof value) == 0 && strcasecmp(value, "true") == 0;
}

// Drops the fraction and clips evenly on both sides: volume 22 peaks at 22 * 1500 = 33000, which
// becomes 32767.
std::int16_t Saturate(double y) {
    const double t = std::trunc(y);
    if (t > 32767) return 32767;
    if (t < -32767) return -32767;
    return static_cast<std::int16_t>(t);
}

// Fills the other buffer with the next samples of the note and queues it.
void Feed() {
    Player& p = P();
    std::int16_t* buffer = nullptr;
    void* tag = nullptr;
    {
        std::lock_guard<std::mutex> lock(p.lock);
        // Assumes buffers finish in the order they were queued, so the one not filled last is free
        // again.
        p.last = 1 - p.last;
        buffer = p.buffers[p.last];
        tag = &p.buffers[p.last];
        for (unsigned i = 0; i < SIM_TONE_BUFFER_SAMPLES; ++i) {
            const int k = p.newer = 1 - p.newer;
            // sin(n*w) = 2*cos(w)*sin((n-1)*w) - sin((n-2)*w): the older slot is overwritten with
            // the new sample, so no sine is computed per sample and the phase runs on across
            // buffers.
            p.y[k] = p.coefficient * p.y[1 - k] - p.y[k];
            buffer[i] = Saturate(p.y[k]);
        }
    }
    p.feeds.fetch_add(1);
    if (p.output) p.output->queue(buffer, SIM_TONE_BUFFER_SAMPLES, tag);
}

void FeederThread() {
    Player& p = P();
    p.event->wait();  // the output's open
    while (p.running.load()) {
        p.event->wait();
        if (!p.running.load()) break;
        bool pausing = false;
        {
            std::lock_guard<std::mutex> lock(p.lock);
            pausing = p.pausing;
        }
        if (!pausing) Feed();
    }
}

void SetNote(int volume, int frequency) {
    Player& p = P();
    if (volume > 0 && !SoundEnabled()) volume = 0;
    const double omega = 2 * kPi * frequency / 11025.0;
    {
        std::lock_guard<std::mutex> lock(p.lock);
        p.coefficient = 2 * std::cos(omega);
        p.y[0] = 0;
        // y[0] is sample 0 and y[1] sample -1, so the first one generated is sin(omega) *
        // amplitude. At 441 Hz and volume 10, omega is 0.2513 and the first samples are 3730 and
        // 7226, with 25 samples to a period.
        p.y[1] = -std::sin(omega) * volume * SIM_TONE_AMPLITUDE_STEP;
        p.newer = 0;
        p.pausing = true;
    }
    if (p.output) p.output->pause();
    {
        std::lock_guard<std::mutex> lock(p.lock);
        // Must be cleared before the reset below, or the feeder would use up the signals of the
        // returned buffers without refilling them. A rest skips the reset and leaves the output
        // paused.
        p.pausing = false;
    }
    if (volume > 0 && p.output) {
        // The queued buffers come back and are refilled with the new note.
        p.output->reset();
        p.output->restart();
    }
}

}  // namespace

host::SoundKind SimSoundOutputKind() { return g_kind.load(); }
void SimSoundOutputKindSet(host::SoundKind kind) { g_kind.store(kind); }

int SimTestSoundLevel() { return g_test_sound_level.load(); }
void SimTestSoundLevelSet(int level) { g_test_sound_level.store(level < 0 ? 0 : level > 255 ? 255 : level); }

void SimSoundEngineMixerSet(SimSoundEngineSwitch mixer_switch) { g_mixer.store(mixer_switch); }

void SimSoundEngineMute(int on) {
    if (const SimSoundEngineSwitch mixer = g_mixer.load()) mixer(on != 0);
}

int SimTonePlayerOpen() {
    std::lock_guard<std::mutex> call(CallLock());
    Player& p = P();
    if (p.running.load()) return 0;  // open already
    host::SoundOptions options;
    options.kind = g_kind.load();
    if (options.kind == host::SoundKind::None) return 0;
    // Auto gets the path as well, not just the WAV kind.
    if (options.kind != host::SoundKind::Memory && options.kind != host::SoundKind::Alsa) {
        host::make_dirs(SimLogFolder());
        options.wav_path = SimLogFolder() + "/tones.wav";
    }
    SimSoundEngineMute(0);
    p.event = std::make_unique<Event>();
    Event* event = p.event.get();
    // The callback holds a bare pointer, so the event has to outlive the output.
    const auto done = [event](void*) { event->signal(); };
    if (options.kind == host::SoundKind::Memory) {
        auto memory = host::sound_output_open_memory(done);
        p.memory = memory.get();
        p.output = std::move(memory);
    } else {
        p.output = host::sound_output_open(options, done);
        p.memory = nullptr;
    }
    if (!p.output) {
        SimTrace("*** SimTonePlayerOpen: no sound output");
        p.event.reset();
        return SIM_TONE_NO_DEVICE_ERROR;
    }
    // Matches the feeder's first wait; without it the first finished buffer would be taken for the
    // open and not refilled.
    p.event->signal();  // the open, as a device reports it
    // Set before the thread starts, since the feeder ends as soon as it sees false.
    p.running.store(true);
    p.feeds.store(0);
    SetNote(0, 0);
    {
        std::lock_guard<std::mutex> lock(p.lock);
        p.last = 1;
    }
    // Both buffers are filled before the feeder exists, so Feed never runs on two threads at once.
    Feed();
    Feed();
    if (!p.feeder.start("SimTonePlayer", FeederThread)) {
        p.running.store(false);
        p.output->close();
        p.output.reset();
        p.memory = nullptr;
        p.event.reset();
        return SIM_TONE_NO_DEVICE_ERROR;
    }
    host::thread_set_priority(p.feeder.id(), 15);
    return 0;
}

void SimTonePlayerPlay(int volume, int frequency) {
    std::lock_guard<std::mutex> call(CallLock());
    SetNote(volume, frequency);
}

void SimTonePlayerClose() {
    std::lock_guard<std::mutex> call(CallLock());
    Player& p = P();
    if (p.running.exchange(false)) {
        // With running already false, a feeder woken by returned buffers leaves its loop instead
        // of queueing more.
        p.output->reset();
        p.event->signal();  // wakes the feeder, which ends
        p.feeder.join();
        p.output->close();
        p.output.reset();
        p.memory = nullptr;
        p.event.reset();
    }
    // Also done when no player was open, as with kind None.
    if (SoundEnabled()) SimSoundEngineMute(1);
}

// The player keeps ownership; the pointer is good only until the close.
host::MemorySoundOutput* SimTonePlayerMemoryOutput() { return P().memory; }
unsigned SimTonePlayerFeeds() { return P().feeds.load(); }
bool SimTonePlayerIsOpen() { return P().running.load(); }
