// Standard MIDI files put together byte by byte for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace midisynth_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Vlq(std::uint32_t v) {
    Bytes out{static_cast<std::uint8_t>(v & 0x7F)};
    while (v >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    return out;
}

inline void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// A track's events: each a delta and its bytes (status included or not).
struct TrackBuilder {
    Bytes bytes;
    TrackBuilder& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> body) {
        Append(bytes, Vlq(delta));
        bytes.insert(bytes.end(), body);
        return *this;
    }
    TrackBuilder& Tempo(std::uint32_t delta, std::uint32_t us) {
        return Event(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                             static_cast<std::uint8_t>(us)});
    }
    TrackBuilder& End(std::uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }
};

inline void Put32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void Put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

inline Bytes Chunk(const char* type, const Bytes& body, std::uint32_t length) {
    Bytes out(type, type + 4);
    Put32(out, length);
    Append(out, body);
    return out;
}

// A file of `format` with the tracks given, each chunk's length its own.
inline Bytes SmfFile(unsigned format, unsigned division, const std::vector<Bytes>& tracks) {
    Bytes out{'M', 'T', 'h', 'd'};
    Put32(out, 6);
    Put16(out, static_cast<std::uint16_t>(format));
    Put16(out, static_cast<std::uint16_t>(tracks.size()));
    Put16(out, static_cast<std::uint16_t>(division));
    for (const Bytes& t : tracks) Append(out, Chunk("MTrk", t, static_cast<std::uint32_t>(t.size())));
    return out;
}

}  // namespace midisynth_test
