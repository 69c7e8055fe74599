// The audio test loops of the phone's test state: a test tone, the
// hands-free and accessory loops through the analogue loopback, the digital
// loopback.
#include "audio_local.h"

namespace aud {

namespace {

constexpr std::uint8_t kAnalogue = 2, kDigital = 1;  // HW_AUDIO_LOOPBACKANA, HW_AUDIO_LOOPBACK

Record& Mode13MicInput() { return g.per_mode[2][mode_index(13)]; }

void Mode(std::uint16_t m) { set_direct(AUD_MODE, m); }
void Paths(std::uint16_t on) {
    set_direct(PATH_DL, on);
    set_direct(PATH_UL, on);
}
void Row(Slot slot, std::uint8_t a) { row_call(V(AUD_MODE), slot, a); }

void TestToneOn(std::uint16_t frequency) {
    set_direct(TON_ROUTE, 8);
    set_direct(TON_ON1, 1);
    set_direct(TON_FREQ1, frequency > 8500 ? 8500 : frequency);
    set_direct(TON_LEV1, 9);
    control_pass(0);
}

void Start(std::uint8_t bit, std::uint16_t frequency, std::uint16_t duration) {
    switch (bit) {
        case AUD_LOOP_TONE:
            TestToneOn(frequency);
            ports->timer_start(AUD_TIMER_TEST_TONE, duration / 5u);
            return;
        case AUD_LOOP_HF:
            Mode(13);
            Paths(1);
            Mode13MicInput().cur = 2;
            mark(MIC_INPUT);
            control_pass(0);
            ports->loopback(kAnalogue, true);
            ports->timer_start(AUD_TIMER_LOOP_HF, 4);
            return;
        case AUD_LOOP_ANALOGUE: ports->loopback(kAnalogue, true); return;
        case AUD_LOOP_DIGITAL:
            ports->loopback(kDigital, true);
            Row(kSlotMicMode, 0);
            return;
        case AUD_LOOP_ACC_DIRECT:
            Mode(21);
            control_pass(0);
            Row(kSlotMicMode, 1);
            Row(kSlotEarMode, 1);
            Row(kSlotPathPower, 3);
            Row(kSlotMicGain, 0);
            Row(kSlotVolume, 11);
            Row(kSlotMicRef, 1);
            ports->loopback(kAnalogue, true);
            bias_control(static_cast<std::uint8_t>(g.last_bias | 2));
            return;
        case AUD_LOOP_ACC:
            Mode(21);
            Paths(1);
            control_pass(0);
            set_direct(MIC_INPUT, 3);
            control_pass(0);
            ports->loopback(kAnalogue, true);
            ports->timer_start(AUD_TIMER_LOOP_ACC, 4);
            return;
        case AUD_LOOP_ACC_PLAIN:
            Mode(21);
            Paths(1);
            control_pass(0);
            ports->loopback(kAnalogue, true);
            ports->timer_start(AUD_TIMER_LOOP_PLAIN, 4);
            return;
        default: return;
    }
}

void Stop(std::uint8_t bit) {
    switch (bit) {
        case AUD_LOOP_TONE:
            test_tone_off();
            ports->timer_stop(AUD_TIMER_TEST_TONE);
            return;
        case AUD_LOOP_HF:
            Paths(0);
            Mode(g.accessory_mode);
            control_pass(0);
            Mode13MicInput().cur = Mode13MicInput().def;
            ports->loopback(kAnalogue, false);
            ports->timer_stop(AUD_TIMER_LOOP_HF);
            return;
        case AUD_LOOP_DIGITAL: ports->loopback(kDigital, false); return;
        case AUD_LOOP_ACC:
            Mode(g.accessory_mode);
            Paths(0);
            control_pass(0);
            ports->loopback(kAnalogue, false);
            bias_control(static_cast<std::uint8_t>(g.last_bias & ~3u));
            ports->timer_stop(AUD_TIMER_LOOP_ACC);
            return;
        case AUD_LOOP_ANALOGUE: ports->loopback(kAnalogue, false); return;
        case AUD_LOOP_ACC_PLAIN:
            Mode(g.accessory_mode);
            Paths(0);
            control_pass(0);
            ports->loopback(kAnalogue, false);
            ports->timer_stop(AUD_TIMER_LOOP_PLAIN);
            return;
        default: return;
    }
}

}  // namespace

void test_tone_off() {
    for (std::uint8_t a : {TON_ROUTE, TON_ON1, TON_FREQ1, TON_LEV1}) set_direct(a, g.cur[a]->def);
    control_pass(0);
}

void test_loop_start(void*, const std::uint8_t* p, std::uint32_t n, std::vector<std::uint8_t>& answer) {
    const std::uint8_t set = n > 2 ? p[2] : 0;
    answer = {p[0], AUD_TEST_LOOP_START_FAIL_RESP, set, 0};
    if (n < AUD_TEST_LOOP_START_REQ_LEN) {
        answer[3] = AUD_REASON_NOT_TEST_STATE;  // frequency or duration missing
        return;
    }
    if (g.phone_state != 2) {
        g.loops = 0;
        answer[3] = AUD_REASON_NOT_TEST_STATE;
        return;
    }
    const std::uint8_t bits = set & AUD_LOOP_ALL;
    if (!bits) {
        answer[3] = AUD_REASON_NO_LOOP;
        return;
    }
    g.loops |= bits;
    const auto frequency = static_cast<std::uint16_t>(p[4] << 8 | p[5]);
    const auto duration = static_cast<std::uint16_t>(p[6] << 8 | p[7]);
    for (std::uint8_t bit : {AUD_LOOP_TONE, AUD_LOOP_HF, AUD_LOOP_ANALOGUE, AUD_LOOP_DIGITAL, AUD_LOOP_ACC_DIRECT,
                             AUD_LOOP_ACC, AUD_LOOP_ACC_PLAIN})
        if (bits & bit) Start(bit, frequency, duration);
    answer = {p[0], AUD_TEST_LOOP_START_RESP, set, 0};
}

void test_loop_stop(const std::uint8_t* p, std::uint32_t n, std::vector<std::uint8_t>& answer) {
    const std::uint8_t set = n > 2 ? p[2] : 0;
    answer = {p[0], AUD_TEST_LOOP_STOP_FAIL_RESP, set, 0};
    const std::uint8_t bits = set & AUD_LOOP_ALL;
    if (!bits) {
        answer[3] = AUD_REASON_NO_LOOP;
        return;
    }
    const std::uint8_t stopping = bits & g.loops;
    if (!stopping) {
        answer[3] = AUD_REASON_NOT_RUNNING;
        return;
    }
    g.loops = static_cast<std::uint8_t>(g.loops & ~stopping);
    if (stopping & AUD_LOOP_TONE) Stop(AUD_LOOP_TONE);
    if (stopping & AUD_LOOP_HF) Stop(AUD_LOOP_HF);
    if (stopping & AUD_LOOP_DIGITAL) Stop(AUD_LOOP_DIGITAL);
    if (stopping & (AUD_LOOP_ACC | AUD_LOOP_ACC_DIRECT)) Stop(AUD_LOOP_ACC);
    if (stopping & AUD_LOOP_ANALOGUE) Stop(AUD_LOOP_ANALOGUE);
    if (stopping & AUD_LOOP_ACC_PLAIN) Stop(AUD_LOOP_ACC_PLAIN);
    answer = {p[0], AUD_TEST_LOOP_STOP_RESP, set, 0};
}

void test_loop_timer(std::uint8_t user) {
    switch (user) {
        case AUD_TIMER_LOOP_HF:
            Row(kSlotMicGain, 0);
            Row(kSlotVolume, 12);
            return;
        case AUD_TIMER_LOOP_ACC:
            Row(kSlotMicGain, 4);
            Row(kSlotVolume, 15);
            ports->amp_volume(22);
            Row(kSlotMicMode, 3);
            return;
        case AUD_TIMER_LOOP_PLAIN:
            Row(kSlotMicGain, 0);
            Row(kSlotVolume, 12);
            ports->amp_volume(22);
            Row(kSlotMicMode, 1);
            return;
        default: return;
    }
}

}  // namespace aud
