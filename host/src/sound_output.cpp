/*
 * Plays 16-bit mono samples that callers queue by pointer, and hands back each finished buffer's
 * tag through a call-back. A shared queue keeps the buffers in order together with the pause and
 * close switches. One output drains it only when advance is called and keeps the samples in
 * memory; the other runs a thread that asks a sink how many samples are due, takes that many and
 * writes them to an ALSA device or a WAV file. The sample memory stays the caller's and must
 * remain valid until its tag comes back.
 */
#include "host/sound_output.h"

#include <alsa/asoundlib.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "host/thread.h"

namespace host {

namespace {

// Low byte first, the order WAV files use: 0x1234 goes out as 34 12. Bits above the low 16 are
// dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Copies exactly four characters and no terminator, so the tag must have at least four.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The queue every kind shares: buffers in order, the pause switch, and the
// signal of finished buffers (given outside the lock, so that the call-back
// may queue again).
class Queue {
public:
    explicit Queue(SoundOutput::Done done) : done_(std::move(done)) {}

    // Stores only the pointer, not the samples. An empty or null buffer never enters the queue:
    // its tag is signalled at once on the calling thread, even ahead of buffers queued earlier.
    // After a close the result is false and the tag is not signalled.
    bool queue(const std::int16_t* samples, std::size_t count, void* tag) {
        std::vector<void*> finished;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (closed_) return false;
            if (count == 0 || !samples) {
                finished.push_back(tag);
            } else {
                buffers_.push_back({samples, count, 0, tag});
            }
        }
        cv_.notify_all();
        Signal(finished);
        return true;
    }
    void pause() {
        std::lock_guard<std::mutex> lock(lock_);
        paused_ = true;
    }
    void restart() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            paused_ = false;
        }
        cv_.notify_all();
    }
    // Drops the waiting buffers and signals their tags in queue order, also for one that was
    // partly played. The queue is left paused, so buffers queued afterwards stay silent until
    // restart.
    void reset() {
        std::vector<void*> finished;
        {
            std::lock_guard<std::mutex> lock(lock_);
            paused_ = true;
            for (const Buffer& b : buffers_) finished.push_back(b.tag);
            buffers_.clear();
        }
        Signal(finished);
    }
    // Marks the queue closed and hands back what is left.
    void close() {
        // A second close finds no buffers left and therefore signals no tag twice.
        std::vector<void*> finished;
        {
            std::lock_guard<std::mutex> lock(lock_);
            closed_ = true;
            for (const Buffer& b : buffers_) finished.push_back(b.tag);
            buffers_.clear();
        }
        // Ends a wait() in progress, so a feeding thread sees the close without sleeping out its
        // time.
        cv_.notify_all();
        Signal(finished);
    }
    // Counts buffers, not samples; one that is partly played still counts as one.
    std::size_t queued() const {
        std::lock_guard<std::mutex> lock(lock_);
        return buffers_.size();
    }
    bool paused() const {
        std::lock_guard<std::mutex> lock(lock_);
        return paused_;
    }
    bool closed() const {
        std::lock_guard<std::mutex> lock(lock_);
        return closed_;
    }

    // Takes up to `n` samples into `out`; with `fill` the rest (paused, or
    // nothing queued) is silence. Returns the samples taken from buffers.
    std::size_t take(std::int16_t* out, std::size_t n, bool fill) {
        std::vector<void*> finished;
        std::size_t got = 0;
        {
            std::lock_guard<std::mutex> lock(lock_);
            // One call may cross several buffers. With n = 256 and buffers of 100 and 300 samples,
            // the first pass copies 100 and finishes the first buffer, the second copies 156 and
            // leaves the other at 156 with 144 to go.
            while (!paused_ && got < n && !buffers_.empty()) {
                Buffer& b = buffers_.front();
                const std::size_t k = std::min(n - got, b.count - b.at);
                std::copy(b.samples + b.at, b.samples + b.at + k, out + got);
                got += k;
                b.at += k;
                if (b.at == b.count) {
                    // The tag is only collected here and signalled after the lock is released,
                    // because a call-back that queues again would otherwise block on the same
                    // mutex.
                    finished.push_back(b.tag);
                    buffers_.pop_front();
                }
            }
        }
        if (fill) std::fill(out + got, out + n, 0);
        Signal(finished);
        return got;
    }

    // Waits up to `ms` for a change (a buffer, a restart, the close).
    void wait(std::uint32_t ms) {
        std::unique_lock<std::mutex> lock(lock_);
        cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return closed_; });
    }

private:
    struct Buffer {
        const std::int16_t* samples;
        std::size_t count;
        // Samples already taken; it stays below count while the buffer is in the queue, since
        // take() removes the buffer when the two meet.
        std::size_t at;
        void* tag;
    };
    // Runs on whichever thread finished the buffers: the one that takes samples, or the caller of
    // queue, reset or close. It must be called without lock_ held. An empty call-back is allowed.
    void Signal(const std::vector<void*>& finished) {
        if (!done_) return;
        for (void* tag : finished) done_(tag);
    }

    SoundOutput::Done done_;
    // Guards buffers_, paused_ and closed_. done_ is set in the constructor and read without it.
    mutable std::mutex lock_;
    std::condition_variable cv_;
    std::deque<Buffer> buffers_;
    bool paused_ = false;
    bool closed_ = false;
};

// An output without a thread or a clock: time passes only through advance, so the caller decides
// exactly when buffers finish.
class MemoryOutput final : public MemorySoundOutput {
public:
    explicit MemoryOutput(Done done) : queue_(std::move(done)) {}
    ~MemoryOutput() override { close(); }
    bool queue(const std::int16_t* samples, std::size_t count, void* tag) override {
        return queue_.queue(samples, count, tag);
    }
    void pause() override { queue_.pause(); }
    void restart() override { queue_.restart(); }
    void reset() override { queue_.reset(); }
    void close() override { queue_.close(); }
    std::size_t queued() const override { return queue_.queued(); }
    bool paused() const override { return queue_.paused(); }
    std::size_t advance(std::size_t samples) override {
        std::vector<std::int16_t> chunk(samples);
        // Asks for no silence, so only real samples are recorded; when paused or empty the result
        // is 0. Call-backs run inside this call, before the samples are added to played_.
        const std::size_t got = queue_.take(chunk.data(), samples, false);
        // Taken only after the queue has signalled, so a call-back may call played() without
        // blocking on this mutex.
        std::lock_guard<std::mutex> lock(lock_);
        played_.insert(played_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        return got;
    }
    std::vector<std::int16_t> played() const override {
        std::lock_guard<std::mutex> lock(lock_);
        return played_;
    }

private:
    Queue queue_;
    mutable std::mutex lock_;
    std::vector<std::int16_t> played_;
};

// Where a streaming output's samples go.
class Sink {
public:
    virtual ~Sink() = default;
    // Writes the samples; may block for the device's pace.
    virtual void write(const std::int16_t* samples, std::size_t count) = 0;
    // Samples due now by the sink's own clock (a device paces itself:
    // one chunk at a time).
    virtual std::size_t due(std::size_t chunk) = 0;
};

class WavSink final : public Sink {
public:
    // Returns null if the file cannot be created; an existing file is emptied. The header is
    // written at once, which reserves its place in front of the samples.
    static std::unique_ptr<WavSink> open(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return nullptr;
        auto sink = std::unique_ptr<WavSink>(new WavSink(file));
        sink->header();
        return sink;
    }
    ~WavSink() override {
        header();
        std::fclose(file_);
    }
    void write(const std::int16_t* samples, std::size_t count) override {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(count * 2);
        for (std::size_t i = 0; i < count; ++i) Put16(bytes, static_cast<std::uint16_t>(samples[i]));
        // header() leaves the file position just behind the header, so each write must first go
        // back to the end or it would overwrite earlier samples.
        std::fseek(file_, 0, SEEK_END);
        // data_ counts bytes known to be written in full and feeds the header; written_ counts
        // samples handed in and feeds the clock, so a failed write does not make the same stretch
        // of time due again.
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) data_ += static_cast<std::uint32_t>(bytes.size());
        written_ += count;
        header();
    }
    // A file takes data at once, so the steady clock sets the pace: after 500 ms the target is
    // half of kSoundRate, and what has not been written yet is due. The total is worked out from
    // the start time on each call, so rounding errors do not add up.
    std::size_t due(std::size_t) override {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start_)
                                 .count();
        const std::uint64_t target = static_cast<std::uint64_t>(elapsed) * kSoundRate / 1000;
        return target > written_ ? static_cast<std::size_t>(target - written_) : 0;
    }

private:
    explicit WavSink(std::FILE* file) : file_(file), start_(std::chrono::steady_clock::now()) {}
    // The header follows the data written so far, so the file reads at any time.
    void header() {
        // The header has the same length for every data size, so it can be rewritten in place.
        const std::vector<std::uint8_t> h = wav_header(data_);
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(h.data(), 1, h.size(), file_);
        std::fflush(file_);
    }
    std::FILE* file_;
    std::chrono::steady_clock::time_point start_;
    std::uint32_t data_ = 0;
    std::uint64_t written_ = 0;
};

// ALSA's own messages (a machine without a card) stay off the error stream.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaSink final : public Sink {
public:
    static std::unique_ptr<AlsaSink> open(const std::string& device) {
        // The error handler is global to the ALSA library, so it is set once, before the first
        // device is opened.
        static std::once_flag quiet;
        std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsa); });
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
        // One channel at kSoundRate, with ALSA's resampling allowed for devices that lack this
        // rate, and a latency of 200000 microseconds. That matches the fifth of a second that
        // due() runs ahead.
        if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSoundRate, 1,
                               200000) < 0) {
            snd_pcm_close(pcm);
            return nullptr;
        }
        return std::unique_ptr<AlsaSink>(new AlsaSink(pcm));
    }
    ~AlsaSink() override {
        // Discards what the device still holds, so closing does not wait for it to play out.
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }
    void write(const std::int16_t* samples, std::size_t count) override {
        // Counted before the loop, so samples lost to a failed device still count as played time
        // and are not asked for again.
        written_ += count;
        while (count > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples, count);
            // A successful recovery, for example after an underrun, gives 0: the loop then
            // advances by nothing and writes the same samples again.
            if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
            if (n < 0) return;  // the device failed: these samples are lost
            samples += n;
            count -= static_cast<std::size_t>(n);
        }
    }
    // The steady clock paces the writes a fifth of a second ahead, so that a
    // device that takes samples at once (ALSA's "null") is not flooded.
    std::size_t due(std::size_t) override {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
        // At time zero the target is already kSoundRate / 5, so the first call asks for a fifth of
        // a second; later calls only top this lead up.
        const std::uint64_t target = static_cast<std::uint64_t>(elapsed) * kSoundRate / 1000 + kSoundRate / 5;
        return target > written_ ? static_cast<std::size_t>(target - written_) : 0;
    }

private:
    explicit AlsaSink(snd_pcm_t* pcm) : pcm_(pcm), start_(std::chrono::steady_clock::now()) {}
    snd_pcm_t* pcm_;
    std::chrono::steady_clock::time_point start_;
    std::uint64_t written_ = 0;
};

// A thread that feeds a sink from the queue, silence while paused or empty.
class StreamOutput final : public SoundOutput {
public:
    StreamOutput(std::unique_ptr<Sink> sink, Done done) : queue_(std::move(done)), sink_(std::move(sink)) {
        // If the thread cannot start, the queue is closed, so later calls to queue return false
        // instead of collecting buffers that nobody would play.
        if (!thread_.start("SoundOutput", [this] { Run(); })) queue_.close();
    }
    ~StreamOutput() override { close(); }
    bool queue(const std::int16_t* samples, std::size_t count, void* tag) override {
        return queue_.queue(samples, count, tag);
    }
    void pause() override { queue_.pause(); }
    void restart() override { queue_.restart(); }
    void reset() override { queue_.reset(); }
    void close() override {
        // The close must come before the join, because the thread leaves its loop only when it
        // sees the queue closed. The destructor also comes through here, so the thread has ended
        // before the sink and the queue are destroyed.
        queue_.close();
        if (thread_.started()) thread_.join();
    }
    std::size_t queued() const override { return queue_.queued(); }

private:
    static constexpr std::size_t kChunk = 256;
    void Run() {
        std::int16_t chunk[kChunk];
        while (!queue_.closed()) {
            std::size_t due = sink_->due(kChunk);
            if (due == 0) {
                // Nothing is due yet: sleep up to 10 ms, less if the queue is closed, then ask the
                // sink's clock again.
                queue_.wait(10);
                continue;
            }
            // Works off the due samples in pieces of at most kChunk: 600 become 256, 256 and 88.
            // Checking for the close between pieces keeps close() from waiting for the whole
            // amount.
            while (due > 0 && !queue_.closed()) {
                const std::size_t n = std::min(due, kChunk);
                // Missing samples are filled with silence, so the sink gets its full count and its
                // time line goes on through pauses.
                queue_.take(chunk, n, true);
                sink_->write(chunk, n);
                due -= n;
            }
        }
    }
    Queue queue_;
    std::unique_ptr<Sink> sink_;
    Thread thread_;
};

// A variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

// Upper and lower case are treated alike. Text that matches no name, including empty text, gives
// Auto.
SoundKind sound_kind_from_text(const std::string& text) {
    const struct {
        const char* name;
        SoundKind kind;
    } kinds[] = {{"memory", SoundKind::Memory}, {"alsa", SoundKind::Alsa}, {"wav", SoundKind::WavFile},
                 {"none", SoundKind::None}};
    for (const auto& k : kinds)
        if (strcasecmp(text.c_str(), k.name) == 0) return k.kind;
    return SoundKind::Auto;
}

std::vector<std::uint8_t> wav_header(std::uint32_t data_bytes, unsigned rate) {
    std::vector<std::uint8_t> h;
    PutTag(h, "RIFF");
    // The size field leaves out the first 8 bytes (the tag and the field itself), so it is the
    // 44-byte header less 8, plus the data: 1000 data bytes give 1036.
    Put32(h, 36 + data_bytes);
    PutTag(h, "WAVE");
    PutTag(h, "fmt ");
    Put32(h, 16);
    Put16(h, 1);  // PCM
    Put16(h, 1);  // mono
    Put32(h, rate);
    // Bytes per second: two for each mono sample. The next two fields are the bytes per frame and
    // the bits per sample.
    Put32(h, rate * 2);
    Put16(h, 2);
    Put16(h, 16);
    PutTag(h, "data");
    Put32(h, data_bytes);
    return h;
}

std::unique_ptr<MemorySoundOutput> sound_output_open_memory(SoundOutput::Done done) {
    return std::make_unique<MemoryOutput>(std::move(done));
}

std::unique_ptr<SoundOutput> sound_output_open(const SoundOptions& options, SoundOutput::Done done) {
    switch (options.kind) {
    case SoundKind::None:
        return nullptr;
    case SoundKind::Memory:
        return sound_output_open_memory(std::move(done));
    case SoundKind::Alsa:
        // An explicit choice of ALSA has no fallback: if the device does not open the result is
        // null. Only Auto goes on to the WAV file.
        if (auto sink = AlsaSink::open(options.alsa_device)) return std::make_unique<StreamOutput>(std::move(sink), std::move(done));
        return nullptr;
    case SoundKind::Auto:
        // done is moved only once a sink is open, so it is still intact when a missing display or
        // a failed open leads on to the WAV case.
        if (HasDisplay())
            if (auto sink = AlsaSink::open(options.alsa_device))
                return std::make_unique<StreamOutput>(std::move(sink), std::move(done));
        [[fallthrough]];
    case SoundKind::WavFile:
        if (options.wav_path.empty()) return nullptr;
        if (auto sink = WavSink::open(options.wav_path)) return std::make_unique<StreamOutput>(std::move(sink), std::move(done));
        return nullptr;
    }
    return nullptr;
}

}  // namespace host
