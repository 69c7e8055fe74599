// The output drivers on the simulated energy-management ASIC and the pins:
// lights with their shared supply, vibra, buzzer, charger PWM, the audio
// bits and amplifier, the radio tuner's frames.
#include <functional>

#include "SimDisplayPort.h"
#include "SimulationStart.h"
#include "board_fixture.h"
#include "ctsi.h"
#include "host_bridge_fake.h"
#include "hw_audio.h"
#include "uif.h"

namespace {

using Outputs = BoardTest;

// Register 15's display (bits 0..3) and keyboard (bits 4..7) levels as
// written (15 - level), register 16's switches, register 11's supply bit,
// and the light level the runtime got.
struct Lights {
    std::uint16_t reg15;
    std::uint16_t reg16;
    bool supply;
    std::uint8_t indicator;
};
Lights LightsNow() {
    return {kavo_kxp_register(15), kavo_kxp_register(16), (kavo_kxp_register(11) & 0x0020) != 0,
            SimLightIndicatorGet()};
}

struct LightStep {
    const char* name;
    std::function<std::uint8_t()> call;
    std::uint8_t result;
    std::uint16_t reg15_display;  // bits 0..3
    std::uint16_t reg16;          // bits 0x01, 0x02, 0x04, 0x20
    bool supply;
};

TEST_F(Outputs, LightsShareTheirSupply) {
    const LightStep steps[] = {
        {"display 50: level 7", [] { return hw_light_ratio_set(50); }, 1, 8, 0x05, true},
        {"keyboard 100", [] { return hw_light_pwm_set(100); }, 1, 8, 0x07, true},
        {"display off: the keyboard keeps the supply", [] { return hw_light_ratio_set(0); }, 1, 15, 0x06, true},
        {"keyboard 1 is level 0: off", [] { return hw_light_pwm_set(1); }, 1, 15, 0x00, false},
        {"display 6 is level 0", [] { return hw_light_ratio_set(6); }, 1, 15, 0x00, false},
        {"display 101 refused", [] { return hw_light_ratio_set(101); }, 0, 15, 0x00, false},
        {"display 100", [] { return hw_light_ratio_set(100); }, 1, 0, 0x05, true},
        {"third light on", [] { hw_light_aux_on(); return std::uint8_t{1}; }, 1, 0, 0x25, true},
        {"display off: the third light keeps the supply", [] { return hw_light_ratio_set(0); }, 1, 15, 0x24, true},
        {"third light off", [] { hw_light_aux_off(); return std::uint8_t{1}; }, 1, 15, 0x00, false},
        {"all on", [] { hw_light_all_on(); return std::uint8_t{1}; }, 1, 0, 0x07, true},
        {"the start-up's light", [] { return hw_light_set(50); }, 1, 8, 0x07, true},
    };
    for (const LightStep& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.call(), s.result);
        const Lights now = LightsNow();
        EXPECT_EQ(now.reg15 & 0x0F, s.reg15_display);
        EXPECT_EQ(now.reg16 & 0x27, s.reg16);
        EXPECT_EQ(now.supply, s.supply);
        EXPECT_EQ(now.indicator, s.supply ? 1 : 0);
    }
    EXPECT_EQ(Asserts(), 1u);
    // The keyboard's level: 100 gives 15, 50 gives 7.
    hw_light_pwm_set(50);
    EXPECT_EQ(kavo_kxp_register(15) >> 4, 8);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
}

TEST_F(Outputs, LightThresholdAndOffsets) {
    EXPECT_EQ(hw_light_threshold_set(50), 1);
    EXPECT_EQ(kavo_kxp_register(11) & 0x0004, 0x0004);
    EXPECT_EQ(hw_light_threshold_set(49), 1);
    EXPECT_EQ(kavo_kxp_register(11) & 0x0004, 0);
    EXPECT_EQ(hw_light_ratio_offset_set(-100), 1);
    EXPECT_EQ(hw_light_pwm_offset_set(101), 0);
    EXPECT_EQ(Asserts(), 1u);
}

TEST_F(Outputs, VibraReachesTheHost) {
    FakeHostBridge bridge;
    SimMarkPhoneStarted();
    EXPECT_EQ(hw_vibra_set(1, 15), 1);
    EXPECT_EQ(kavo_kxp_register(17), 13);
    EXPECT_EQ(hw_vibra_set(1, 2), 1);
    EXPECT_EQ(kavo_kxp_register(17), 42);
    EXPECT_EQ(hw_vibra_set(0, 0), 1);
    EXPECT_EQ(kavo_kxp_register(17), 42 & ~0x08);
    EXPECT_EQ(hw_vibra_set(1, 16), 0);
    EXPECT_EQ(Asserts(), 1u);
    {
        std::lock_guard<std::mutex> lock(bridge.lock);
        EXPECT_EQ(bridge.vibrations, (std::vector<int>{1, 1, 0}));
    }
    SimulationStartResetForTest();
}

TEST_F(Outputs, Buzzer) {
    // Clock setting 1 (13 MHz) and UIFCBCCR's low 4 bits 0xB: 13000000 /
    // (1000 x 13) = 1000; 0x200000 / 999 = 2099.
    asic_cell_put(CTSISSSR, 0x40);
    kavo_system_type_store(1);
    EXPECT_EQ(hw_buzzer_set(1000, 10), 1);
    EXPECT_EQ(kavo_kxp_register(19), 10 | 0x40);
    EXPECT_EQ(kavo_kxp_register(24), 2099);
    EXPECT_EQ(kavo_kxp_register(16) & 0x80, 0x80);
    EXPECT_EQ(hw_buzzer_set(0, 0), 1);
    EXPECT_EQ(kavo_kxp_register(16) & 0x80, 0);
    EXPECT_EQ(hw_buzzer_set(1000, 64), 0);
    // 13000000 / 130000 = 100: 0x200000 / 99 is above 0x3FFF.
    EXPECT_EQ(hw_buzzer_set(10000, 10), 0);
    EXPECT_EQ(Asserts(), 2u);
    EXPECT_EQ(kavo_kxp_register(16) & 0x80, 0);
}

struct ChargerCase {
    std::uint8_t frequency;
    std::uint8_t duty;
    std::uint8_t result;
    std::uint16_t reg13;  // bits 0x01, 0x02, 0x08
    std::uint16_t reg14;
};

TEST_F(Outputs, ChargerPwmAndOverVoltage) {
    const ChargerCase cases[] = {
        {1, 40, 1, 0x09, 40}, {0, 40, 1, 0x02, 255}, {0, 255, 1, 0x00, 255},
        {2, 60, 1, 0x08, 60}, {3, 70, 1, 0x0A, 70},  {4, 10, 0, 0x0A, 70},
    };
    for (const ChargerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.frequency) << "/" << int(c.duty));
        EXPECT_EQ(hw_cha_pwm_set(c.frequency, c.duty), c.result);
        EXPECT_EQ(kavo_kxp_register(13) & 0x0B, c.reg13);
        EXPECT_EQ(kavo_kxp_register(14), c.reg14);
    }
    hw_cha_pwm_bit_on();
    EXPECT_EQ(kavo_kxp_register(13) & 0x10, 0x10);
    hw_cha_pwm_bit_off();
    EXPECT_EQ(kavo_kxp_register(13) & 0x10, 0);
    kavo_charger_toggle();
    EXPECT_EQ(hw_cha_status_get(), 1);
    kavo_charger_toggle();
    EXPECT_EQ(hw_cha_status_get(), 0);

    struct Ovv {
        std::uint8_t level;
        std::uint16_t version;  // of the ASIC in register 35 bits 10..15
        std::uint16_t reg13_bit;
        std::uint16_t reg36_bit;
    };
    const Ovv ovv[] = {{1, 0, 0x04, 0}, {2, 0, 0x04, 0x1000}, {0, 0, 0, 0}, {2, 16, 0x04, 0}, {3, 0, 0, 0}};
    for (const Ovv& o : ovv) {
        SCOPED_TRACE(testing::Message() << "level " << int(o.level) << " version " << o.version);
        kavo_kxp_register_set(27, 0);
        kavo_kxp_register_set(35, static_cast<std::uint16_t>(o.version << 10));
        hw_vbat_ovv_set(o.level);
        EXPECT_EQ(kavo_kxp_register(13) & 0x04, o.reg13_bit);
        EXPECT_EQ(kavo_kxp_register(27) & 0x1000, o.reg36_bit);  // register 36 writes bus register 27
    }
    EXPECT_EQ(Asserts(), 2u);  // frequency 4, level 3
    EXPECT_EQ(hw_cha_state_a_get(), 0);
    EXPECT_EQ(hw_cha_state_b_get(), 0);
}

// ---- Audio ----

struct AudioCase {
    const char* name;
    std::function<std::uint8_t()> call;
    std::uint8_t result;
    std::uint16_t reg10;
    std::uint16_t reg23;
};

TEST_F(Outputs, AudioBits) {
    const AudioCase cases[] = {
        {"uplink power: bit 13", [] { return hw_audio_path_power_set(1); }, 1, 0x04, 0x2000},
        {"downlink power: bit 12", [] { return hw_audio_path_power_set(2); }, 1, 0x04, 0x1000},
        {"both", [] { return hw_audio_path_power_set(3); }, 1, 0x04, 0x3000},
        {"path 4 refused", [] { return hw_audio_path_power_set(4); }, 0, 0x04, 0x3000},
        {"volume 15 writes 0", [] { return hw_audio_volume_set(15); }, 1, 0x04, 0x3000},
        {"volume 0 writes 15", [] { return hw_audio_volume_set(0); }, 1, 0x04, 0x300F},
        {"ear mode 3", [] { return hw_audio_ear_mode_set(3); }, 1, 0x04, 0x330F},
        {"differential", [] { return hw_audio_ear_hf_mode_set(2); }, 1, 0x14, 0x330F},
        {"mic mode 4: its flag", [] { return hw_audio_mic_mode_set(4); }, 1, 0x14, 0x730F},
        {"mic mode 2", [] { return hw_audio_mic_mode_set(2); }, 1, 0x14, 0x3B0F},
        {"gain 9", [] { return hw_audio_mic_gain_set(9); }, 1, 0x14, 0x3B9F},
        {"bias 1 and hands-free", [] { return hw_audio_mic_bias_set(5, 5); }, 1, 0x15, 0xBB9F},
        {"hands-free bias off", [] { return hw_audio_mic_bias_set(4, 0); }, 1, 0x15, 0x3B9F},
        {"reference", [] { return hw_audio_micref_set(1); }, 1, 0x95, 0x3B9F},
        {"analogue loopback", [] { return hw_audio_loopback_set(2, 1); }, 1, 0xB5, 0x3B9F},
        {"switch", [] { return hw_audio_switch_set(1); }, 1, 0xF5, 0x3B9F},
        {"switch 2 refused", [] { return hw_audio_switch_set(2); }, 0, 0xF5, 0x3B9F},
        {"reset", [] { return hw_audio_reset(); }, 1, 0x00, 0x0000},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(kavo_kxp_register(10), c.reg10);
        EXPECT_EQ(kavo_kxp_register(23), c.reg23);
    }
    EXPECT_EQ(Asserts(), 2u);
    EXPECT_EQ(hw_audio_pins_init(3), 0);
    EXPECT_EQ(hw_audio_pins_init(5), 1);
    EXPECT_EQ(hw_audio_volume_check(9), 9);
    EXPECT_EQ(hw_audio_mode_check(3), 0);
    EXPECT_EQ(Asserts(), 4u);
}

TEST_F(Outputs, AmplifierWordGoesOutBitSerially) {
    hw_lm4851_init();
    EXPECT_EQ(hw_lm4851_mode_set(5), 1);
    TraceStart();
    EXPECT_EQ(hw_lm4851_volume_set(31), 1);
    EXPECT_EQ(hw_lm4851_word_get(), 0xFD);
    // Pin 16 is bit 0 of the second general I/O group; the data bit is on
    // the pin when the clock (pin 15, bit 15 of the first group) rises.
    std::vector<int> bits;
    int data = -1;
    for (const std::string& line : Trace()) {
        if (line == "W:PUPGENIOPSR2 (=0x1)") data = 1;
        if (line == "W:PUPGENIOPCR2 (=0x1)") data = 0;
        if (line == "W:PUPGENIOPSR1 (=0x8000)") bits.push_back(data);
    }
    EXPECT_EQ(bits, (std::vector<int>{1, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(hw_lm4851_mode_set(8), 0);
    EXPECT_EQ(hw_lm4851_volume_set(32), 0);
    EXPECT_EQ(Asserts(), 2u);
}

// ---- Radio ----

// A read frame of the test's, fed bit by bit to the data line.
std::uint8_t g_feed[HW_RADIO_FRAME_BYTES];
unsigned g_fed = 0;
std::uint8_t Feed() {
    const unsigned bit = g_fed++ % (8 * HW_RADIO_FRAME_BYTES);
    return (g_feed[bit / 8] >> (7 - bit % 8)) & 1;
}

TEST_F(Outputs, RadioTuning) {
    // Both probes read the same level: high-side injection, word
    // (100000000 + 225000) x 4 / 32768 = 12234.
    EXPECT_EQ(hw_radio_frequency_set(100000), 1);
    const std::uint8_t* frame = hw_radio_frame_get();
    EXPECT_EQ((frame[0] & 0x3F) << 8 | frame[1], 12234);
    EXPECT_EQ(frame[2] & 0x10, 0x10);

    // A read word of 12234: 12234 x 32768 / 4 - 225000 Hz, in kHz.
    g_feed[0] = 12234 >> 8;
    g_feed[1] = 12234 & 0xFF;
    g_feed[2] = 0x80;
    g_fed = 0;
    hw_radio_sampler_set(Feed);
    const std::uint8_t* read = hw_radio_status_read();
    EXPECT_EQ(read[0], 12234 >> 8);
    EXPECT_EQ(hw_radio_frequency_get(), 99995u);
    g_fed = 0;
    EXPECT_EQ(hw_radio_stereo_check(), 0);
    hw_radio_sampler_set(nullptr);

    EXPECT_EQ(hw_radio_frequency_set(70000), 0);
    EXPECT_EQ(hw_radio_frequency_set(120000), 0);
    EXPECT_EQ(Asserts(), 2u);
}

TEST_F(Outputs, RadioFrameBits) {
    hw_radio_search_level_set(64);
    hw_radio_search_direction_set(HW_RADIO_SEARCH_UP);
    hw_radio_output_set(HW_RADIO_OUTPUT_MONO);
    hw_radio_mute_on();
    hw_radio_mode_set(HW_RADIO_START_SEARCH);
    const std::uint8_t* frame = hw_radio_frame_get();
    EXPECT_EQ(frame[2], 0x80 | 0x40 | 0x08);
    EXPECT_EQ(frame[0], 0x80);  // the search bit is cleared after the send
    hw_radio_search_level_set(33);
    EXPECT_EQ(frame[2], 0x80 | 0x08);
    EXPECT_EQ(Asserts(), 1u);
    hw_radio_mute_off();
    hw_radio_init_frame();
    EXPECT_EQ(frame[3], 0x90);
    EXPECT_EQ(frame[2], 0x80 | 0x08 | 0x71);
    hw_radio_power_on();
    hw_radio_supply_on();
    EXPECT_EQ(kavo_kxp_register(11) & 0x04, 0x04);
    hw_radio_power_off();
    EXPECT_EQ(kavo_kxp_register(11) & 0x04, 0);
    EXPECT_EQ(frame[2], 0);
}

}  // namespace
