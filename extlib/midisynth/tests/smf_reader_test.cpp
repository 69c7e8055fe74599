// The standard MIDI file reader: headers taken and refused, running status,
// delta times and the tempo map, skipped events, and tracks that end at
// malformed or missing data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "midisynth/midisynth.h"
#include "smf_builder.h"

namespace smf_reader_test {
namespace {

using midisynth::smf_read;
using midisynth_test::Bytes;
using midisynth_test::SmfFile;
using midisynth_test::TrackBuilder;

std::vector<std::uint8_t> Statuses(const midisynth::SmfSong& song) {
    std::vector<std::uint8_t> out;
    for (const auto& e : song.events) out.push_back(e.status);
    return out;
}

TEST(MidiSmfReader, HeadersTakenAndRefused) {
    const Bytes track = TrackBuilder().Event(0, {0x90, 60, 100}).Event(10, {0x80, 60, 0}).End().bytes;
    struct Case {
        const char* name;
        Bytes file;
        bool read;
    };
    const Bytes format0 = SmfFile(0, 96, {track});
    Bytes format1 = SmfFile(1, 96, {track, track});
    Bytes format2 = SmfFile(2, 96, {track});
    Bytes no_tracks = SmfFile(0, 96, {});
    Bytes division0 = SmfFile(0, 0, {track});
    Bytes magic = SmfFile(0, 96, {track});
    magic[3] = 'x';
    Bytes header5 = SmfFile(0, 96, {track});
    header5[7] = 5;
    Bytes header8 = SmfFile(0, 96, {track});  // a longer header is skipped
    header8[7] = 8;
    header8.insert(header8.begin() + 14, {0, 0});
    Bytes smpte = SmfFile(0, 0xE728, {track});  // 25 frames of 40 ticks
    Bytes smpte0 = SmfFile(0, 0xE700, {track});
    Bytes only_other = SmfFile(0, 96, {});  // a chunk of another type is no track
    only_other[11] = 1;
    midisynth_test::Append(only_other, midisynth_test::Chunk("XTrk", track, static_cast<std::uint32_t>(track.size())));
    const Case cases[] = {
        {"format 0", SmfFile(0, 96, {track}), true},
        {"format 1", format1, true},
        {"format 2", format2, false},
        {"no track", no_tracks, false},
        {"division 0", division0, false},
        {"magic", magic, false},
        {"header length 5", header5, false},
        {"header length 8", header8, true},
        {"SMPTE timing", smpte, true},
        {"SMPTE of 0 ticks", smpte0, false},
        {"only another chunk", only_other, false},
        {"13 bytes", Bytes(format0.begin(), format0.begin() + 13), false},
        {"the header alone", Bytes(format0.begin(), format0.begin() + 14), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(smf_read(c.file.data(), c.file.size()).has_value(), c.read) << c.name;
    }
    EXPECT_FALSE(smf_read(nullptr, 0).has_value());
    const auto two = smf_read(format1.data(), format1.size());
    ASSERT_TRUE(two);
    EXPECT_EQ(two->tracks, 2u);
    EXPECT_EQ(two->events.size(), 4u);
    // SMPTE: 1000 ticks of 1/1000 s.
    const Bytes second = TrackBuilder().Event(1000, {0x90, 60, 1}).End().bytes;
    const Bytes smpte_file = SmfFile(0, 0xE728, {second});
    const auto s = smf_read(smpte_file.data(), smpte_file.size());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->events[0].frame, midisynth::kRate);
}

TEST(MidiSmfReader, RunningStatusGivesTheSameEvents) {
    const Bytes explicit_status = TrackBuilder()
                                      .Event(0, {0x90, 60, 100})
                                      .Event(10, {0x90, 64, 100})
                                      .Event(10, {0x90, 60, 0})
                                      .Event(0, {0x90, 64, 0})
                                      .Event(0, {0xC1, 5})
                                      .Event(0, {0xC1, 6})
                                      .End()
                                      .bytes;
    const Bytes running = TrackBuilder()
                              .Event(0, {0x90, 60, 100})
                              .Event(10, {64, 100})
                              .Event(10, {60, 0})
                              .Event(0, {64, 0})
                              .Event(0, {0xC1, 5})
                              .Event(0, {6})
                              .End()
                              .bytes;
    const Bytes a = SmfFile(0, 96, {explicit_status});
    const Bytes b = SmfFile(0, 96, {running});
    const auto sa = smf_read(a.data(), a.size());
    const auto sb = smf_read(b.data(), b.size());
    ASSERT_TRUE(sa && sb);
    ASSERT_EQ(sb->events.size(), 6u);
    EXPECT_EQ(sb->tracks_cut, 0u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(sa->events[i].frame, sb->events[i].frame) << i;
        EXPECT_EQ(sa->events[i].status, sb->events[i].status) << i;
        EXPECT_EQ(sa->events[i].data1, sb->events[i].data1) << i;
        EXPECT_EQ(sa->events[i].data2, sb->events[i].data2) << i;
    }
    EXPECT_EQ(Statuses(*sb), (std::vector<std::uint8_t>{0x90, 0x90, 0x90, 0x90, 0xC1, 0xC1}));
}

TEST(MidiSmfReader, TempoMapOverTracks) {
    // 96 ticks a quarter: 0.5 s at the default tempo; track 0 halves the
    // tempo at tick 96 and track 1 plays at 96 and 192; a change back at
    // 192 takes effect only after the note at 192.
    const Bytes tempo = TrackBuilder().Tempo(96, 250000).Tempo(96, 1000000).End(96).bytes;
    const Bytes notes = TrackBuilder().Event(96, {0x90, 60, 1}).Event(96, {0x90, 62, 1}).End().bytes;
    const Bytes file = SmfFile(1, 96, {tempo, notes});
    const auto s = smf_read(file.data(), file.size());
    ASSERT_TRUE(s);
    ASSERT_EQ(s->events.size(), 2u);
    EXPECT_EQ(s->events[0].frame, 5512u);  // 0.5 s
    EXPECT_EQ(s->events[1].frame, 8268u);  // 0.75 s
    EXPECT_EQ(s->end_frame, 19293u);       // 0.75 + 1 s: the tempo track's end
    // Without a tempo event: 500,000 us a quarter.
    const Bytes plain = SmfFile(0, 480, {TrackBuilder().Event(480 * 3, {0x90, 60, 1}).End().bytes});
    const auto p = smf_read(plain.data(), plain.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->events[0].frame, 16537u);  // 1.5 s
}

TEST(MidiSmfReader, SkippedEventsAndCutTracks) {
    struct Case {
        const char* name;
        Bytes track;
        std::size_t events;
        bool cut;
    };
    const Case cases[] = {
        {"SysEx and meta skipped",
         TrackBuilder()
             .Event(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7})
             .Event(0, {0xF7, 0x01, 0x00})
             .Event(0, {0xFF, 0x03, 0x02, 'h', 'i'})
             .Event(0, {0x90, 60, 100})
             .End()
             .bytes,
         1, false},
        {"data byte without a status", TrackBuilder().Event(0, {60, 100}).End().bytes, 0, true},
        {"running status ends at a meta event",
         TrackBuilder().Event(0, {0x90, 60, 100}).Event(0, {0xFF, 0x01, 0x00}).Event(0, {62, 100}).End().bytes, 1, true},
        {"a system message", TrackBuilder().Event(0, {0x90, 60, 100}).Event(0, {0xF8}).End().bytes, 1, true},
        {"a status as data", TrackBuilder().Event(0, {0x90, 60, 0x90}).End().bytes, 0, true},
        {"no end of track", TrackBuilder().Event(0, {0x90, 60, 100}).bytes, 1, true},
        {"meta length past the track", TrackBuilder().Event(0, {0x90, 60, 100}).Event(0, {0xFF, 0x01, 0x09, 'a'}).bytes, 1, true},
        {"events after the end", TrackBuilder().End().Event(0, {0x90, 60, 100}).bytes, 0, false},
    };
    for (const Case& c : cases) {
        const Bytes file = SmfFile(0, 96, {c.track});
        const auto s = smf_read(file.data(), file.size());
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->events.size(), c.events) << c.name;
        EXPECT_EQ(s->tracks_cut, c.cut ? 1u : 0u) << c.name;
    }
    // Deltas of four bytes are the longest: 0x0FFFFFFF ticks read, a fifth
    // byte ends the track.
    Bytes four = {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00};
    Bytes five = {0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes f4 = SmfFile(0, 0xE728, {four});
    const Bytes f5 = SmfFile(0, 0xE728, {five});
    const auto s4 = smf_read(f4.data(), f4.size());
    const auto s5 = smf_read(f5.data(), f5.size());
    ASSERT_TRUE(s4 && s5);
    ASSERT_EQ(s4->events.size(), 1u);
    EXPECT_EQ(s4->events[0].frame, std::uint64_t{0x0FFFFFFF} * midisynth::kRate / 1000);
    EXPECT_EQ(s5->events.size(), 0u);
    EXPECT_EQ(s5->tracks_cut, 1u);
}

TEST(MidiSmfReader, ALengthPastTheDataEndsThatTrack) {
    // The second track's length reaches 100 bytes past the file: its events
    // up to the end of the data are read, and the third declared track is
    // not there.
    const Bytes first = TrackBuilder().Event(0, {0x90, 60, 100}).End().bytes;
    const Bytes second = TrackBuilder().Event(0, {0x90, 62, 100}).Event(96, {0x80, 62, 0}).bytes;
    Bytes file = SmfFile(1, 96, {first});
    file[11] = 3;
    midisynth_test::Append(file, midisynth_test::Chunk("MTrk", second, static_cast<std::uint32_t>(second.size() + 100)));
    const auto s = smf_read(file.data(), file.size());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tracks, 2u);
    EXPECT_EQ(s->tracks_cut, 1u);
    ASSERT_EQ(s->events.size(), 3u);
    EXPECT_EQ(s->end_frame, 5512u);  // the cut track ends at its last event
    // The same length one byte short of the data end: nothing is cut.
    Bytes whole = SmfFile(1, 96, {first, TrackBuilder().Event(0, {0x90, 62, 100}).End(96).bytes});
    const auto w = smf_read(whole.data(), whole.size());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->tracks_cut, 0u);
    whole.pop_back();  // the last byte of the end-of-track event
    const auto c = smf_read(whole.data(), whole.size());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tracks_cut, 1u);
}

}  // namespace
}  // namespace smf_reader_test
