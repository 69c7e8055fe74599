/*
 * Generates a sine by a two-term recurrence and keeps a sound output supplied from two alternating
 * buffers. Opening fills and queues both buffers, then starts a feeder thread; the output's
 * callback signals an event, and for each signal the feeder refills and queues one buffer. A play
 * command reseeds the oscillator under the lock the feeder computes under, then resets the output.
 * Closing has to stop and join the feeder before the output and the event go away.
 */
#include "srvtone_testsound.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "SimTonePlayer.h"
#include "SimTrace.h"
#include "host/settings.h"
#include "host/thread.h"

namespace {

constexpr double kRate = host::kSoundRate;

// One count per signal: two buffers finished close together are both
// refilled.
class Event {
public:
    void signal() {
        {
            // The lock is released before the notify, so the woken thread does not run straight
            // into it.
            std::lock_guard<std::mutex> lock(lock_);
            ++count_;
        }
        cv_.notify_one();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(lock_);
        // The count also catches a signal given before the wait began, and a spurious wake-up goes
        // back to waiting.
        cv_.wait(lock, [this] { return count_ > 0; });
        --count_;
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
    unsigned count_ = 0;
};

struct TestSound {
    // The oscillator and the buffer index: the player's task writes them,
    // the feeder reads them, both under the lock.
    std::mutex lock;
    double coefficient = 0;
    double y[2]{};
    // Index in `y` of the latest sample; the other slot holds the one before it.
    int newer = 0;
    // Index of the buffer filled last; starting at 1 makes the first fill use buffer 0.
    int last = 1;
    std::int16_t buffers[2][SRVTONE_TESTSOUND_BUFFER_SAMPLES]{};
    std::unique_ptr<host::SoundOutput> output;
    std::atomic<host::MemorySoundOutput*> memory{nullptr};
    std::unique_ptr<Event> event;
    host::Thread feeder;
    std::atomic<bool> stop{false};
    bool open = false;
    // Keeps the line about a missing device from being traced at each open.
    bool checked = false;
    std::atomic<unsigned> feeds{0};
};

TestSound& T() {
    static TestSound t;
    return t;
}

std::mutex g_lines_lock;
std::vector<std::string> g_lines;

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SimDebugPrintf("%s", text);
    std::lock_guard<std::mutex> lock(g_lines_lock);
    g_lines.emplace_back(text);
}

// Drops the fraction towards zero and clips symmetrically, so -32768 is never produced.
std::int16_t Saturate(double y) {
    const double t = std::trunc(y);
    if (t > 32767) return 32767;
    if (t < -32767) return -32767;
    return static_cast<std::int16_t>(t);
}

void Feed() {
    TestSound& t = T();
    std::int16_t* buffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(t.lock);
        t.last = 1 - t.last;
        buffer = t.buffers[t.last];
        for (unsigned i = 0; i < SRVTONE_TESTSOUND_BUFFER_SAMPLES; ++i) {
            const int k = t.newer = 1 - t.newer;
            // Each sample is the coefficient times the previous one minus the one before that. The
            // slot being overwritten holds that older sample, so two slots are enough.
            t.y[k] = t.coefficient * t.y[1 - k] - t.y[k];
            buffer[i] = Saturate(t.y[k]);
        }
    }
    t.feeds.fetch_add(1);
    if (!t.output->queue(buffer, SRVTONE_TESTSOUND_BUFFER_SAMPLES, buffer))
        Trace("TESTSOUND:Sound output Cannot Add Buffer !\n");
}

void Feeder() {
    TestSound& t = T();
    for (;;) {
        t.event->wait();
        // Tested after the wake-up, so the signal from closing ends the thread instead of filling
        // another buffer.
        if (t.stop.load()) break;
        Feed();
    }
}

}  // namespace

void srvtone_testsound_open() {
    const int level = SimTestSoundLevel();
    if (level < 2) return;
    TestSound& t = T();
    if (t.open) return;
    host::SoundOptions options;
    options.kind = SimSoundOutputKind();
    if (options.kind == host::SoundKind::None) {
        if (!t.checked) Trace("TESTSOUND:No Sound Output Device\n");
        t.checked = true;
        return;
    }
    t.checked = true;
    if (options.kind != host::SoundKind::Memory && options.kind != host::SoundKind::Alsa) {
        host::make_dirs(SimLogFolder());
        options.wav_path = SimLogFolder() + "/testsound.wav";
    }
    t.event = std::make_unique<Event>();
    Event* event = t.event.get();
    // The callback holds a bare pointer to the event, so the event must outlive the output; that
    // is why the output is reset before the event on the way down.
    t.output = host::sound_output_open(options, [event](void*) { event->signal(); });
    if (!t.output) {
        Trace("TESTSOUND:Sound output Cannot Open Device!\n");
        t.event.reset();
        return;
    }
    auto* memory = options.kind == host::SoundKind::Memory ? static_cast<host::MemorySoundOutput*>(t.output.get())
                                                           : nullptr;
    {
        std::lock_guard<std::mutex> lock(t.lock);
        // A zero coefficient with zero samples makes the recurrence yield silence.
        t.coefficient = 0;
        t.y[0] = t.y[1] = 0;
        t.newer = 0;
        t.last = 1;
    }
    t.stop.store(false);
    t.feeds.store(0);
    // Silent until the first command.
    t.output->pause();
    // Both buffers are filled here, before the feeder exists; after that each refill answers a
    // signal.
    Feed();
    Feed();
    if (!t.feeder.start("TestSound", Feeder)) {
        Trace("TESTSOUND:Couldn't start thread\n");
        t.output->close();
        t.output.reset();
        t.event.reset();
        return;
    }
    host::thread_set_priority(t.feeder.id(), 1);
    t.memory.store(memory);
    // Set last, so that play and close ignore an open that failed part way.
    t.open = true;
}

void srvtone_testsound_play(int volume, int frequency) {
    const int level = SimTestSoundLevel();
    if (level == 1) {
        Trace("testsound(volume=%d,frequency=%d)\n", volume, frequency);
        return;
    }
    TestSound& t = T();
    if (level < 2 || !t.open) return;
    const double omega = 2 * std::acos(-1.0) * frequency / kRate;
    {
        std::lock_guard<std::mutex> lock(t.lock);
        t.coefficient = 2 * std::cos(omega);
        t.y[0] = 0;
        // Seeds the sample before the zero at y[0]. The first step gives 0 - (-A sin w) = A sin w,
        // the next 2 cos w * A sin w = A sin 2w, and so on. A is volume * 1000, so volume 3 peaks
        // at 3000 and volume 0 stays silent.
        t.y[1] = -std::sin(omega) * volume * SRVTONE_TESTSOUND_AMPLITUDE_STEP;
        t.newer = 0;
    }
    // The queued buffers come back and are refilled with the new tone.
    t.output->reset();
    if (volume > 0) t.output->restart();
}

void srvtone_testsound_close() {
    const int level = SimTestSoundLevel();
    if (level == 1) Trace("testsound(off)\n");
    TestSound& t = T();
    // Decided by the open state and not by the level, so an output is closed even if the level has
    // changed since.
    if (!t.open) return;
    t.open = false;
    t.memory.store(nullptr);
    // Must be set before the signal: a feeder that woke and still read false would fill a buffer
    // and wait again, and the join could hang.
    t.stop.store(true);
    t.output->reset();
    t.event->signal();
    // The feeder uses the output and the event, so it has to be gone before either is released.
    t.feeder.join();
    t.output->close();
    t.output.reset();
    t.event.reset();
}

std::vector<std::string> srvtone_testsound_lines() {
    std::lock_guard<std::mutex> lock(g_lines_lock);
    return g_lines;
}
void srvtone_testsound_lines_clear() {
    std::lock_guard<std::mutex> lock(g_lines_lock);
    g_lines.clear();
}
// The pointer is good only until srvtone_testsound_close, which clears it before deleting the
// output.
host::MemorySoundOutput* srvtone_testsound_memory() { return T().memory.load(); }
unsigned srvtone_testsound_feeds() { return T().feeds.load(); }
