// The control pass and the hardware rows: gains from the tables, the
// downlink's delayed switch-off with its ramp, DTMF keeping the downlink,
// busy and ready with the deferred answers, the amplifier's volumes, the
// hands-free request and the test loops.
#include "audio_fixture.h"

namespace audio_test {
namespace {

using AudioControl = AudioCore;

// The downlink word carries the volume gain in bits 0 to 3 and the microphone gain in bits 4 to 7,
// so 9 and 12 put 0xC9 in its low byte. The exact vectors also require a single hardware call of
// each of the three kinds up to here.
TEST_F(AudioControl, VolumeLevelFiveInModeZeroGivesGainNineAndMicrophoneTwelve) {
    EXPECT_EQ(Value(VOL_GAIN), 9);
    EXPECT_EQ(Value(MIC_GAIN), 12);
    const std::uint8_t id = Layer(1);
    Set(id, 5, 6, 1);  // PATH_DL on: the word goes out
    const std::uint16_t w = aud_server_view().downlink_word;
    EXPECT_EQ(w & 0x0F, 9);
    EXPECT_EQ((w >> 4) & 0x0F, 12);
    EXPECT_EQ(Hw("vol"), (std::vector<int>{9}));
    EXPECT_EQ(Hw("mic_gain"), (std::vector<int>{12}));
    EXPECT_EQ(Hw("path"), (std::vector<int>{2}));
    // Level 0 and level 9 at the ends of the row.
    Set(id, 1, 0, 0);
    // The gain is 15 minus the table's nibble: 15 - 11 = 4 at level 0 and 15 - 2 = 13 at level 9.
    // The downlink is still on, so the 13 must also reach the hardware.
    EXPECT_EQ(Value(VOL_GAIN), 15 - 0xb);
    Set(id, 1, 0, 9);
    EXPECT_EQ(Value(VOL_GAIN), 15 - 0x2);
    EXPECT_EQ(Hw("vol").back(), 13);
}

// The gain in the word can differ from the holder's: a level change writes the holder's 3 again,
// while a mode change loads 0xd from the new mode's table over it. The holder itself is not lost,
// which the last level change shows.
TEST_F(AudioControl, AHeldMicrophoneGainSurvivesLevelsButNotTheModeChangePass) {
    const std::uint8_t id = Layer(6);  // priority 70
    Set(id, 5, 6, 1);
    Set(id, 0, 1, 3);
    auto field = [] { return (aud_server_view().downlink_word >> 4) & 0x0F; };
    EXPECT_EQ(field(), 3);
    Set(id, 1, 0, 7);
    EXPECT_EQ(field(), 3) << "a level change keeps the holder's gain";
    const std::uint8_t mode = Layer(1);
    Set(mode, 6, 1, 21);
    EXPECT_EQ(field(), 0xd) << "mode 21's table at level 7";
    Set(id, 1, 0, 6);
    EXPECT_EQ(field(), 3) << "the next level change brings the holder back";
}

// A tick is 5 ms: the hold's 600 ticks are the 3000 ms, and the ramp's first step comes after 4
// ticks, 20 ms. With nine further waits of 2 ticks the ramp ends at tick 22, long before the
// downlink is cut.
TEST_F(AudioControl, Mode21HoldsTheDownlinkFor3000msWhileTheVolumeRampsDown) {
    Accessory(1, 0);
    ASSERT_EQ(Value(AUD_MODE), 21);
    const std::uint8_t id = Layer(1);
    Set(id, 1, 1, 14);  // VOL_GAIN
    Set(id, 5, 6, 1);
    ASSERT_EQ(Hw("vol").back(), 14);
    Clear();
    Set(id, 5, 6, 0);
    EXPECT_EQ(Ticks(AUD_TIMER_SWITCH_OFF), 600u);
    EXPECT_EQ(Ticks(AUD_TIMER_RAMP), 4u);
    for (int p : Hw("path")) EXPECT_EQ(p, 2) << "the downlink stays powered";
    // Ten steps of 2 ticks from 10 to 0, the path still on.
    std::vector<int> steps;
    // Fire removes the timer before calling the server, so Running afterwards tells whether the
    // server started it again. The first firing writes 9 and the tenth 0, after which it must not
    // restart; the bound of 10 ends the loop even if it does.
    for (int i = 0; i < 10 && Running(AUD_TIMER_RAMP); ++i) {
        Fire(AUD_TIMER_RAMP);
        if (Running(AUD_TIMER_RAMP)) EXPECT_EQ(Ticks(AUD_TIMER_RAMP), 2u);
    }
    EXPECT_FALSE(Running(AUD_TIMER_RAMP));
    EXPECT_TRUE(aud_server_view().ramp_zero);
    EXPECT_EQ(Hw("vol"), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    for (int p : Hw("path")) EXPECT_EQ(p, 2);
    Fire(AUD_TIMER_SWITCH_OFF);
    EXPECT_EQ(Hw("path").back(), 0);
    // Back on within the hold: both the hold and the ramp stop.
    Set(id, 5, 6, 1);
    Clear();
    Set(id, 5, 6, 0);
    ASSERT_TRUE(Running(AUD_TIMER_SWITCH_OFF));
    Fire(AUD_TIMER_RAMP);
    Set(id, 5, 6, 1);
    EXPECT_FALSE(Running(AUD_TIMER_SWITCH_OFF));
    EXPECT_FALSE(Running(AUD_TIMER_RAMP));
    for (int p : Hw("path")) EXPECT_EQ(p, 2);
    EXPECT_EQ(aud_server_view().downlink_word & 0x0F, 14);
}

// PATH_DL is on for two reasons in turn, the tone and the client. Switching it off for the client
// must not cut a tone in progress, so the switch-off timer starts when the tone ends and not at
// the client's request.
TEST_F(AudioControl, ARoutedDtmfToneKeepsTheDownlinkOnUntilItEnds) {
    const std::uint8_t id = Layer(1);
    Set(id, 5, 4, 1);   // TON_PATH 1
    Set(id, 3, 1, '5');
    Set(id, 3, 0, 1);   // DTMF_ON
    EXPECT_EQ(Value(PATH_DL), 1) << "forced on for the tone";
    EXPECT_EQ(Hw("path").back(), 2);
    Set(id, 5, 6, 1);
    Set(id, 5, 6, 0);
    EXPECT_EQ(Value(PATH_DL), 1) << "put back while the tone is routed";
    EXPECT_FALSE(Running(AUD_TIMER_SWITCH_OFF));
    Set(id, 3, 0, 0);
    EXPECT_EQ(Value(PATH_DL), 0);
    EXPECT_TRUE(Running(AUD_TIMER_SWITCH_OFF));
    EXPECT_EQ(Ticks(AUD_TIMER_SWITCH_OFF), 20u);  // mode 0: 100 ms
}

TEST_F(AudioControl, Mode22ReportsBusyAndDefersAToneAnswerUntilReady) {
    Accessory(1, 1);
    ASSERT_EQ(Value(AUD_MODE), 22);
    const std::uint8_t id = Layer(8);
    Clear();
    Set(id, 5, 6, 1);
    // Busy is reported during the pass, before the answer and the change.
    std::vector<std::string> sent;
    // The log also holds hardware calls, which start with a small letter, and energy requests,
    // which start with E; the first character filters both out. The ids are decimal: I34 is 0x22,
    // R21 is 0x15 and I23 is 0x17.
    for (const std::string& o : log().order)
        if (o[0] == 'I' || o[0] == 'R') sent.push_back(o);
    EXPECT_EQ(sent, (std::vector<std::string>{"I34", "R21", "I23"}));
    EXPECT_EQ(log().indications.front(), (Bytes{0, AUD_HW_STATUS_IND, AUD_HW_STATUS_BUSY, 0}));
    EXPECT_EQ(Ticks(AUD_TIMER_HW_READY), 20u);
    EXPECT_EQ(Ticks(AUD_TIMER_HW_CHECK), 40u);
    Clear();
    // Request returns an empty vector when no reply came during the call. The server has kept the
    // sender instead, which is why the kept count rises to 1 and must be matched by one release
    // once the answer is sent.
    EXPECT_TRUE(Set(id, 4, 12, 2).empty()) << "held back while busy";
    EXPECT_EQ(aud_server_view().deferred, 1);
    EXPECT_EQ(log().kept, 1);
    // Not DTMF or tones: answered at once.
    EXPECT_EQ(Set(id, 1, 1, 3).size(), 8u);
    Clear();
    Fire(AUD_TIMER_HW_READY);
    EXPECT_EQ(log().order, (std::vector<std::string>{"I34", "R21"}));
    EXPECT_EQ(log().indications[0], (Bytes{0, AUD_HW_STATUS_IND, AUD_HW_STATUS_READY, 0}));
    EXPECT_EQ(log().replies[0], (Bytes{7, 0x15, 4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(log().released, 1);
    EXPECT_FALSE(Running(AUD_TIMER_HW_CHECK));
}

TEST_F(AudioControl, TheAmplifierVolumeOfTheAmplifierOnlyAndAccessoryRows) {
    struct Case {
        const char* what;
        std::uint8_t kind, variant, mode, volume, amp;
    };
    const Case cases[] = {
        {"mode 15, volume 15", 4, 0, 15, 15, 30},
        {"mode 15, volume 14", 4, 0, 15, 14, 28},
        {"mode 15 on accessory 27, volume 15", 2, 2, 15, 15, 31},
        {"mode 15 on accessory 27, volume 14", 2, 2, 15, 14, 30},
        {"mode 15 on accessory 27, volume 13", 2, 2, 15, 13, 28},
        {"mode 27, volume 15", 2, 2, 27, 15, 28},
        {"mode 27, volume 3", 2, 2, 27, 3, 28},
        {"mode 24", 2, 0, 24, 5, 30},
        {"mode 21", 1, 0, 21, 5, 22},
    };
    for (const Case& c : cases) {
        // Each row needs a server without the layers, mode and downlink of the row before, so the
        // fixture is set up and torn down by hand inside the loop, besides the framework's own
        // calls around the test.
        SetUp();
        Accessory(c.kind, c.variant);
        const std::uint8_t id = Layer(1);
        if (Value(AUD_MODE) != c.mode) Set(id, 6, 1, c.mode);
        ASSERT_EQ(Value(AUD_MODE), c.mode) << c.what;
        Set(id, 1, 1, c.volume);
        Set(id, 5, 6, 1);
        ASSERT_FALSE(Hw("amp_vol").empty()) << c.what;
        EXPECT_EQ(Hw("amp_vol").back(), c.amp) << c.what;
        TearDown();
    }
}

TEST_F(AudioControl, HandsFreeDownlinkOnAndOffAsksEnergyManagementTwice) {
    const std::uint8_t id = Layer(1);
    Set(id, 6, 1, 13);
    Clear();
    Set(id, 5, 6, 1);
    ASSERT_EQ(log().energy.size(), 1u);
    EXPECT_EQ(log().energy[0], (Bytes{0, 0x19, 10, 100}));
    EXPECT_EQ(Hw("amp_mode").back(), 1);
    Set(id, 5, 6, 0);
    EXPECT_EQ(Ticks(AUD_TIMER_SWITCH_OFF), 1000u);
    Fire(AUD_TIMER_SWITCH_OFF);
    ASSERT_EQ(log().energy.size(), 2u);
    EXPECT_EQ(log().energy[1], (Bytes{0, 0x19, 10, 0}));
    EXPECT_EQ(Hw("amp_mode").back(), 0);
}

TEST_F(AudioControl, TestLoopsNeedTheTestStateAndRunningLoopsToStop) {
    EXPECT_EQ(Request({1, 0x1C, 0x08, 0, 0, 0, 0, 0}), (Bytes{1, 0x1E, 0x08, AUD_REASON_NOT_TEST_STATE}));
    TestState();
    EXPECT_EQ(Request({1, 0x1C, 0x80, 0, 0, 0, 0, 0}), (Bytes{1, 0x1E, 0x80, AUD_REASON_NO_LOOP}));
    EXPECT_EQ(Request({1, 0x1F, 0x04, 0}), (Bytes{1, 0x21, 0x04, AUD_REASON_NOT_RUNNING}));
    Clear();
    EXPECT_EQ(Request({1, 0x1C, 0x0C, 0, 0, 0, 0, 0}), (Bytes{1, 0x1D, 0x0C, 0}));
    EXPECT_EQ(aud_server_view().loops, 0x0C);
    EXPECT_EQ(log().hw, (std::vector<std::string>{"loop_ana 1", "loop_dig 1", "mic_mode 0"}));
    // Outside the test state a start fails and empties the active set.
    Message(0x15C0, {0, 0xC0, 1, 4});
    // 0x0C is still active from the start above. The refused start clears it, so the stop of 0x08
    // that follows finds nothing running even though that loop was started before.
    EXPECT_EQ(Request({1, 0x1C, 0x08, 0, 0, 0, 0, 0})[3], AUD_REASON_NOT_TEST_STATE);
    EXPECT_EQ(aud_server_view().loops, 0);
    EXPECT_EQ(Request({1, 0x1F, 0x08, 0})[3], AUD_REASON_NOT_RUNNING);
}

TEST_F(AudioControl, TheTestToneGoesOffAfterItsDuration) {
    TestState();
    // Bytes 4 and 5 are the frequency, high byte first, 0x03E8 = 1000; bytes 6 and 7 are the
    // duration, 0x01F4 = 500 ms, which makes 100 ticks of 5 ms.
    Request({1, 0x1C, 0x10, 0, 0x03, 0xE8, 0x01, 0xF4});  // 1000 Hz, 500 ms
    EXPECT_EQ(Value(TON_FREQ1), 1000);
    EXPECT_EQ(Value(TON_ON1), 1);
    EXPECT_EQ(Ticks(AUD_TIMER_TEST_TONE), 100u);
    Fire(AUD_TIMER_TEST_TONE);
    EXPECT_EQ(Value(TON_ON1), 0);
    EXPECT_EQ(Value(TON_FREQ1), 400);
    EXPECT_EQ(Value(AUD_MODE), 0);
}

TEST_F(AudioControl, TheHandsFreeLoopSetsItsGainsAfterFourTicks) {
    TestState();
    Request({1, 0x1C, 0x20, 0, 0, 0, 0, 0});
    EXPECT_EQ(Value(AUD_MODE), 13);
    EXPECT_EQ(Value(MIC_INPUT), 2);
    EXPECT_EQ(Ticks(AUD_TIMER_LOOP_HF), 4u);
    Clear();
    Fire(AUD_TIMER_LOOP_HF);
    EXPECT_EQ(log().hw, (std::vector<std::string>{"mic_gain 0", "amp_vol 13", "vol 12"}));
    Request({1, 0x1F, 0x20, 0});
    EXPECT_EQ(Value(AUD_MODE), 0);
    // The loop had put 2 in place of mode 13's microphone input 3. Stopping must restore the
    // record, or a later use of mode 13 would take the loop's input. Mode 0 is current here, so
    // the record is read by its mode.
    EXPECT_EQ(aud_server_record_value(MIC_INPUT, 13), 3);
    EXPECT_FALSE(Running(AUD_TIMER_LOOP_HF));
}

TEST_F(AudioControl, BiasControlFollowsTheMicrophoneInputOnRestart) {
    const std::uint8_t id = Layer(1);
    Set(id, 5, 0, 1);  // PATH_UL on: restart in 2 ticks
    EXPECT_EQ(Ticks(AUD_TIMER_RESTART), 2u);
    Clear();
    Fire(AUD_TIMER_RESTART);
    // Mode 0's input 3: bias 1 on (the word's bit 1), reference on.
    EXPECT_EQ(Hw("bias1"), (std::vector<int>{1}));
    EXPECT_EQ(Hw("micref").back(), 1);
    EXPECT_EQ(Hw("mic_mode").back(), 3);
}

}  // namespace
}  // namespace audio_test

namespace audio_test {
namespace {

using AudioTones = AudioCore;

// A tone routed to the loudspeaker moves mode 0 to 13 while it lasts; the
// mode read back is still the one to return to.
TEST_F(AudioTones, ALoudspeakerToneMovesTheModeWhileItLasts) {
    const std::uint8_t id = Layer(8);
    // Two entries of 8 bytes follow the 8-byte head, whose last byte counts them: attribute 2 gets
    // 5 and attribute 1 gets 0x01F4 = 500. One request sets both before the tone is switched on.
    Request({1, 0x14, id, 4, 0, 0, 0, 2, 3, 8, 2, 0, 0, 5, 0, 0, 3, 8, 1, 0, 0x01, 0xF4, 0, 0});  // TON_LEV1 5, 500 Hz
    Set(id, 5, 5, 8);   // TON_ROUTE: the loudspeaker
    Clear();
    Set(id, 4, 0, 1);   // TON_ON1
    EXPECT_EQ(Value(AUD_MODE), 13);
    EXPECT_EQ(aud_server_view().tone_state, 2);
    EXPECT_EQ(Value(VOL_GAIN), 15 - 6);
    EXPECT_EQ(Value(PATH_DL), 1) << "the downlink on for the tone";
    // The server runs in mode 13 but answers 0 in bytes 8 and 9, so a client reading the mode
    // during the tone does not see the temporary one.
    EXPECT_EQ(Get(6, 1), (Bytes{9, 0x12, 6, 1, 2, 8, 1, 0xFF, 0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(aud_server_view().activity & 1, 1);
    EXPECT_EQ(Hw("activity"), (std::vector<int>{1}));
    Set(id, 4, 0, 0);
    EXPECT_EQ(Value(AUD_MODE), 0);
    EXPECT_EQ(aud_server_view().tone_state, 0);
    EXPECT_EQ(Value(PATH_DL), 0);
    EXPECT_EQ(Value(VOL_GAIN), 9);
    EXPECT_EQ(aud_server_view().activity & 1, 0);
}

// A tone on the current path takes its gain from the tone gain table.
TEST_F(AudioTones, ATonePathGainFromTheToneTable) {
    const std::uint8_t id = Layer(8);
    Request({1, 0x14, id, 4, 0, 0, 0, 2, 3, 8, 2, 0, 0, 7, 0, 0, 3, 8, 12, 0, 0, 3, 0, 0});  // TON_LEV1 7, TON_MODE 3
    Set(id, 5, 5, 1);
    Set(id, 4, 0, 1);
    EXPECT_EQ(Value(AUD_MODE), 0);
    EXPECT_EQ(aud_server_view().tone_state, 1);
    EXPECT_EQ(Value(VOL_GAIN), 15 - 0x2);  // the high nibble of 0x22
    Set(id, 4, 0, 0);
    EXPECT_EQ(Value(VOL_GAIN), 9);
}

TEST_F(AudioTones, DeactivationSwitchesTonesAndPathsOff) {
    const std::uint8_t id = Layer(1);
    Set(id, 5, 6, 1);
    Set(id, 5, 0, 1);
    Clear();
    aud_server_deactivate();
    EXPECT_EQ(Value(PATH_DL), 0);
    EXPECT_EQ(Value(PATH_UL), 0);
    EXPECT_EQ(Hw("path").back(), 0);
    // Clear leaves the timer map as it was, so an empty map means the server stopped them itself.
    // The path is at 0 without any firing: deactivation skips the delayed switch-off.
    EXPECT_TRUE(log().timers.empty()) << "every timer stopped";
}

}  // namespace
}  // namespace audio_test
