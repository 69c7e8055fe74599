// The standard MIDI file reader: the header, the track chunks and their
// events, merged into one list in play order with frames from a tempo map.
#include <algorithm>
#include <cstring>

#include "SimTrace.h"
#include "midisynth/midisynth.h"

namespace midisynth {
namespace {

// In force until the first tempo event, as the time starts at tick 0 with it. At 96 ticks a
// quarter note, 96 ticks last half a second.
constexpr std::uint32_t kDefaultTempo = 500000;  // us a quarter note

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// One event of a track before the merge: its tick and, for a tempo change,
// the new tempo; a track's end is an event too.
struct Raw {
    // Counted from the start of the track, not from the event before. It has 64 bits because one
    // delta can be as large as 28 bits and a track adds up many of them.
    std::uint64_t tick = 0;
    unsigned track = 0;
    // The event's place within its track, which keeps events of the same tick in file order after
    // the merge.
    std::uint32_t order = 0;
    enum Kind : std::uint8_t { Channel, Tempo, End } kind = Channel;
    std::uint8_t status = 0, data1 = 0, data2 = 0;
    std::uint32_t tempo = 0;
};

// A cursor over one track's bytes, which it borrows and does not copy. Each read checks the end
// first and answers false instead of passing it.
class TrackReader {
public:
    TrackReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    // Reads seven bits a byte, the high ones first, until a byte has its top bit clear: 0x81 0x00
    // gives (1 << 7) | 0 = 128. On failure the bytes read so far stay consumed and `value` holds a
    // partial number.
    bool Vlq(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (p_ >= end_) return false;
            const std::uint8_t b = *p_++;
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;  // longer than four bytes
    }
    bool Byte(std::uint8_t& b) {
        if (p_ >= end_) return false;
        b = *p_++;
        return true;
    }
    bool Peek(std::uint8_t& b) const {
        if (p_ >= end_) return false;
        b = *p_;
        return true;
    }
    // Compares `n` with the bytes left before moving, so a huge length from the file cannot form a
    // pointer past the end. On success `at` points to the first skipped byte, inside the caller's
    // data.
    bool Skip(std::uint32_t n, const std::uint8_t** at = nullptr) {
        if (static_cast<std::size_t>(end_ - p_) < n) return false;
        if (at) *at = p_;
        p_ += n;
        return true;
    }
    bool AtEnd() const { return p_ >= end_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// The low four bits are the channel and do not count: 0xC5 takes one data byte, 0x93 two.
// ReadTrack rejects statuses from 0xF0 up before it asks.
unsigned DataBytes(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 1;
        default:
            return 2;
    }
}

// Reads one track's events into `out`; false when the track ended at
// malformed or missing data rather than at its end-of-track event.
bool ReadTrack(const std::uint8_t* data, std::size_t size, unsigned track, std::vector<Raw>& out) {
    TrackReader r(data, size);
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    std::uint32_t order = 0;
    // Every way out of the loop goes through here, so a broken track also leaves an End event, at
    // the tick it reached, and still counts towards the song's length.
    auto end = [&](bool clean) {
        Raw e;
        e.tick = tick;
        e.track = track;
        e.order = order++;
        e.kind = Raw::End;
        out.push_back(e);
        return clean;
    };
    while (true) {
        std::uint32_t delta = 0;
        if (r.AtEnd()) return end(false);
        if (!r.Vlq(delta)) return end(false);
        tick += delta;
        std::uint8_t b = 0;
        // Only looked at, not taken: under running status this byte is already the first data byte
        // and must be left for the loop that reads those.
        if (!r.Peek(b)) return end(false);
        if (b == 0xFF) {
            r.Byte(b);
            std::uint8_t type = 0;
            std::uint32_t length = 0;
            const std::uint8_t* body = nullptr;
            if (!r.Byte(type) || !r.Vlq(length) || !r.Skip(length, &body)) return end(false);
            // Meta and system exclusive events cancel running status, so the next channel event
            // must bring its own status byte.
            running = 0;
            if (type == 0x2F) return end(true);
            // The length check covers the three bytes read from `body`. They are big-endian: 07 A1
            // 20 is 500000. A shorter tempo event is passed over and the track goes on.
            if (type == 0x51 && length >= 3) {
                Raw e;
                e.tick = tick;
                e.track = track;
                e.order = order++;
                e.kind = Raw::Tempo;
                e.tempo = (std::uint32_t{body[0]} << 16) | (std::uint32_t{body[1]} << 8) | body[2];
                out.push_back(e);
            }
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            r.Byte(b);
            std::uint32_t length = 0;
            if (!r.Vlq(length) || !r.Skip(length)) return end(false);
            running = 0;
            continue;
        }
        std::uint8_t status = 0;
        if (b & 0x80) {
            r.Byte(status);
            if (status >= 0xF0) return end(false);  // no system message belongs in a file
            running = status;
        } else {
            if (!running) return end(false);  // a data byte without a status
            status = running;
        }
        // The second byte stays 0 for messages that have only one.
        std::uint8_t d[2] = {0, 0};
        for (unsigned i = 0; i < DataBytes(status); ++i) {
            if (!r.Byte(d[i]) || (d[i] & 0x80)) return end(false);
        }
        Raw e;
        e.tick = tick;
        e.track = track;
        e.order = order++;
        e.status = status;
        e.data1 = d[0];
        e.data2 = d[1];
        out.push_back(e);
    }
}

}  // namespace

// Refuses a bad header outright but is lenient with tracks: a damaged one keeps the events read
// before the damage and is counted in `tracks_cut`. The tracks are gathered in one list, sorted by
// tick, then walked once to turn ticks into frames.
std::optional<SmfSong> smf_read(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) return std::nullopt;
    const std::uint32_t header = Be32(data + 4);
    // `size` is at least 14 here, so the subtraction cannot wrap. The check also keeps `at` within
    // the data below, which `size - at` relies on.
    if (header < 6 || header > size - 8) return std::nullopt;
    const unsigned format = Be16(data + 8);
    const unsigned declared = Be16(data + 10);
    const std::uint16_t division = Be16(data + 12);
    if (format > 1 || declared == 0) return std::nullopt;
    // Ticks to microseconds: a quarter note's tempo over the ticks of a
    // quarter, or for SMPTE timing a second over frames times ticks a frame.
    std::uint64_t per_tick_num = 0, per_tick_den = 0;
    const bool smpte = (division & 0x8000) != 0;
    if (smpte) {
        // The high byte is a negative frame rate: 0xE728 gives 25 frames of 40 ticks, so 1000
        // ticks a second and 1000 us a tick.
        const int fps = -static_cast<std::int8_t>(division >> 8);
        const int ticks = division & 0xFF;
        if (fps <= 0 || ticks == 0) return std::nullopt;
        per_tick_num = 1000000;
        per_tick_den = static_cast<std::uint64_t>(fps) * static_cast<std::uint64_t>(ticks);
    } else {
        if (division == 0) return std::nullopt;
        per_tick_num = kDefaultTempo;
        per_tick_den = division;
    }

    SmfSong song;
    song.format = format;
    std::vector<Raw> raw;
    // Goes by the header's stated length, so a header longer than six bytes is stepped over whole.
    std::size_t at = 8 + header;
    while (song.tracks < declared && size - at >= 8) {
        const std::uint8_t* chunk = data + at;
        std::size_t length = Be32(chunk + 4);
        at += 8;
        bool cut = false;
        if (length > size - at) {
            length = size - at;  // the track ends where the data does
            cut = true;
        }
        // Chunks of other types are skipped and do not count towards the declared number of
        // tracks.
        if (std::memcmp(chunk, "MTrk", 4) == 0) {
            if (!ReadTrack(data + at, length, song.tracks, raw)) cut = true;
            if (cut) ++song.tracks_cut;
            ++song.tracks;
        }
        at += length;
    }
    if (song.tracks == 0) return std::nullopt;
    if (song.tracks_cut) SimTraceWritef("midisynth: %u of %u tracks end at malformed data", song.tracks_cut, song.tracks);

    // At equal ticks the lower track goes first, so a tempo change in track 0 applies before the
    // notes of track 1 at that tick. Track and order together are unique, so no two events tie.
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.track != b.track) return a.track < b.track;
        return a.order < b.order;
    });
    // Time in microseconds times per_tick_den, exact over tempo changes.
    unsigned __int128 time = 0;
    std::uint64_t tick = 0;
    const unsigned __int128 limit = static_cast<unsigned __int128>(kMaxSongFrames) * 1000000u * per_tick_den;
    auto frame_of = [&]() -> std::uint64_t {
        const unsigned __int128 t = std::min(time, limit);
        return static_cast<std::uint64_t>(t * kRate / (static_cast<unsigned __int128>(1000000u) * per_tick_den));
    };
    song.events.reserve(raw.size());
    for (const Raw& e : raw) {
        // The ticks since the last event are charged at the tempo in force before this one, so a
        // tempo change acts only on what follows it. The division waits until frame_of, so
        // rounding does not build up from event to event.
        time += static_cast<unsigned __int128>(e.tick - tick) * per_tick_num;
        if (time > limit) time = limit;
        tick = e.tick;
        const std::uint64_t frame = frame_of();
        switch (e.kind) {
            case Raw::Tempo:
                // SMPTE ticks have a fixed length, so tempo events do not touch them. A tempo of 0
                // would stop time and is ignored.
                if (!smpte && e.tempo > 0) per_tick_num = e.tempo;
                break;
            case Raw::End:
                // The song lasts until the latest end among its tracks.
                song.end_frame = std::max(song.end_frame, frame);
                break;
            case Raw::Channel:
                song.events.push_back({frame, e.status, e.data1, e.data2});
                break;
        }
    }
    return song;
}

}  // namespace midisynth
