// A short song's end against the play's last answer: the engine may end a
// song before the audio server has answered the play's attribute list
// (state 47). Either way round the server answers the play, takes the end
// (state 28), and once the vibra is off closes the synthesizer and answers
// the stop with status 1.
#include <gtest/gtest.h>

#include "midi_server_fixture.h"

namespace midi_test {
namespace {

class MidiEndOrder : public MidiCore, public testing::WithParamInterface<bool> {};

TEST_P(MidiEndOrder, TheEndIsTakenBeforeOrAfterThePlaysLastAnswer) {
    const bool end_first = GetParam();
    Client(PlayReq(0, 7, 0, 2));
    // Deliver the partners' answers until the server waits for the
    // attribute list's answer.
    for (int guard = 0; State() != 47 && !log().queue.empty() && guard < 100; ++guard) {
        const Queued q = log().queue.front();
        log().queue.pop_front();
        In(q.key, q.payload, kOther);
    }
    ASSERT_EQ(State(), 47);
    if (end_first) SongEnd();
    Pump();
    ASSERT_EQ(ClientMsgs(MIDI_PLAY_RESP).size(), 1u);
    EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP)[0].at(4), MIDI_STATUS_DONE);
    if (!end_first) {
        EXPECT_EQ(State(), 11);
        SongEnd();
        Pump();
    }
    const std::vector<Bytes> stops = ClientMsgs(MIDI_STOP_RESP);
    ASSERT_EQ(stops.size(), 1u) << "the song's end answered";
    EXPECT_EQ(stops[0].at(3), MIDI_STATUS_DONE);
    EXPECT_EQ(State(), 22);
}

INSTANTIATE_TEST_SUITE_P(Orders, MidiEndOrder, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "EndFirst" : "AnswerFirst"; });

}  // namespace
}  // namespace midi_test
