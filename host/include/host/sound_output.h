// The PC's sound output for the phone's tones: 11025 samples per second,
// mono, 16-bit. Buffers are queued and played in order; each finished buffer
// is signalled once (its tag to the done call-back, on the output's thread or
// the caller's). Pause holds the output; reset hands every queued buffer back
// as finished and leaves the output paused until restart.
//
// Kinds: memory (the samples kept, played as a test advances its clock), ALSA
// (a sound card through ALSA's device "default", or another device name), a
// WAV file (written at the pace of the steady clock, pauses and gaps as
// silence) and none (no output at all).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

constexpr unsigned kSoundRate = 11025;

enum class SoundKind { Auto, Memory, Alsa, WavFile, None };

// "auto", "memory", "alsa", "wav", "none" (without regard to case); Auto for
// anything else.
SoundKind sound_kind_from_text(const std::string& text);

class SoundOutput {
public:
    using Done = std::function<void(void* tag)>;
    virtual ~SoundOutput() = default;

    // Queues `count` samples; they must stay valid until the buffer is
    // signalled finished. False when the output is closed.
    virtual bool queue(const std::int16_t* samples, std::size_t count, void* tag) = 0;
    virtual void pause() = 0;
    virtual void restart() = 0;
    // Every queued buffer is signalled finished, in order; the output pauses.
    virtual void reset() = 0;
    // Stops the output's thread; queued buffers are signalled finished.
    virtual void close() = 0;
    // Buffers queued and not yet finished.
    virtual std::size_t queued() const = 0;
};

// The memory kind, driven by a test's clock.
class MemorySoundOutput : public SoundOutput {
public:
    virtual ~MemorySoundOutput() = default;
    // Plays up to `samples` samples from the queue (nothing while paused);
    // finished buffers are signalled on the caller's thread. Returns the
    // number of samples played.
    virtual std::size_t advance(std::size_t samples) = 0;
    // Everything played so far.
    virtual std::vector<std::int16_t> played() const = 0;
    virtual bool paused() const = 0;
};

struct SoundOptions {
    SoundKind kind = SoundKind::Auto;
    std::string alsa_device = "default";
    std::string wav_path;  // the WAV kind's file (rewritten at each open)
};

// Opens an output of the kind asked for; Auto is ALSA when a display exists
// and the device opens, else the WAV file. Null for None, or when the kind
// cannot be opened.
std::unique_ptr<SoundOutput> sound_output_open(const SoundOptions& options, SoundOutput::Done done);
std::unique_ptr<MemorySoundOutput> sound_output_open_memory(SoundOutput::Done done);

// The 44-byte header of a 16-bit mono PCM WAV file of `data_bytes` bytes.
std::vector<std::uint8_t> wav_header(std::uint32_t data_bytes, unsigned rate = kSoundRate);

}  // namespace host
