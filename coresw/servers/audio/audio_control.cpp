// The control pass: the effective attribute values into the downlink and
// uplink words and through the current mode's hardware row; tone and DTMF
// routing, the downlink's delayed switch-off with its volume ramp, the
// hardware's busy time after a path switch.
#include <algorithm>

#include "audio_local.h"
#include "host/fatal.h"

namespace aud {

namespace {

// Gain tables: GAIN_TABLE x 120 + mode index x 10 + level.
constexpr std::uint8_t kGain[2][AUD_DEFINED_MODES][10] = {
    {{0xcb, 0xca, 0xc9, 0xc8, 0xc7, 0xc6, 0xc5, 0xc4, 0xc3, 0xc2},
     {0xec, 0xeb, 0xea, 0xe9, 0xe8, 0xe7, 0xe6, 0xe5, 0xe4, 0xe3},
     {0x2f, 0x5d, 0x7b, 0x99, 0xa8, 0xa7, 0xa6, 0xa5, 0xa3, 0xa1},
     {0xe9, 0xe9, 0xe9, 0xe9, 0xe9, 0xe9, 0xe9, 0xe9, 0xe9, 0xe9},
     {0x4f, 0x5e, 0x6d, 0x7c, 0x8b, 0x9a, 0xa9, 0xb8, 0xc7, 0xd6},
     {0xdb, 0xda, 0xd9, 0xd8, 0xd7, 0xd6, 0xd5, 0xd4, 0xd3, 0xd2},
     {0xed, 0xec, 0xeb, 0xea, 0xe9, 0xe8, 0xe7, 0xe6, 0xe5, 0xe4},
     {0xee, 0xed, 0xec, 0xeb, 0xea, 0xe9, 0xe8, 0xe6, 0xe4, 0xe2},
     {0xfb, 0xfa, 0xf9, 0xf8, 0xf7, 0xf6, 0xf5, 0xf4, 0xf3, 0xf2},
     {0xfd, 0xfc, 0xfb, 0xfa, 0xf9, 0xf8, 0xf7, 0xf6, 0xf5, 0xf4},
     {0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73},
     {0xfc, 0xfb, 0xfa, 0xf9, 0xf8, 0xf7, 0xf6, 0xf5, 0xf4, 0xf3}},
    {{0xff, 0xcc, 0xcc, 0x77, 0x77, 0x77, 0x77, 0x22, 0x22, 0x22},
     {0xff, 0xcc, 0xcc, 0x77, 0x77, 0x77, 0x77, 0x24, 0x24, 0x24},
     {0xff, 0xcc, 0xcb, 0x7a, 0x79, 0x78, 0x77, 0x26, 0x25, 0x24},
     {0xff, 0xcc, 0xcc, 0x77, 0x77, 0x77, 0x77, 0x22, 0x22, 0x22},
     {0xff, 0xcc, 0xcc, 0x77, 0x77, 0x77, 0x77, 0x22, 0x22, 0x22},
     {0xff, 0xdd, 0xdc, 0x8b, 0x8a, 0x89, 0x88, 0x47, 0x46, 0x45},
     {0xff, 0xcc, 0xcc, 0x88, 0x88, 0x88, 0x88, 0x44, 0x44, 0x44},
     {0xff, 0xee, 0xee, 0xbb, 0xbb, 0xbb, 0xbb, 0x88, 0x88, 0x88},
     {0xff, 0xcc, 0xcc, 0x77, 0x77, 0x77, 0x77, 0x24, 0x24, 0x24},
     {0xff, 0xcc, 0xcc, 0x88, 0x88, 0x88, 0x88, 0x44, 0x44, 0x44},
     {0xff, 0xcc, 0xcc, 0x88, 0x88, 0x88, 0x88, 0x44, 0x44, 0x44},
     {0xff, 0xee, 0xee, 0xcc, 0xcc, 0xcc, 0xcc, 0xaa, 0xaa, 0xaa}},
};

// Loudspeaker tone attenuation by mode and level.
std::uint8_t Loudspeaker(std::uint16_t mode, std::uint16_t level) {
    // Entries are attenuations, so callers subtract them from 15: in mode 13, level 0 gives volume
    // 15 - 15 = 0 and level 9 gives 15 - 1 = 14.
    static constexpr std::uint8_t k13[10] = {15, 12, 10, 10, 6, 6, 3, 3, 1, 1};
    static constexpr std::uint8_t k24[10] = {15, 14, 13, 13, 10, 10, 7, 7, 4, 4};
    static constexpr std::uint8_t k25[10] = {15, 13, 12, 12, 11, 11, 9, 9, 7, 7};
    static constexpr std::uint8_t k27[10] = {15, 14, 12, 12, 10, 10, 8, 8, 6, 6};
    static constexpr std::uint8_t kOther[10] = {15, 12, 10, 10, 7, 7, 4, 4, 2, 2};
    const std::uint16_t l = std::min<std::uint16_t>(level, 9);
    switch (mode) {
        case 13: return k13[l];
        case 24: return k24[l];
        case 25: return k25[l];
        case 27: return k27[l];
        default: return kOther[l];
    }
}

// A mode without a table row falls back to row 0, which keeps the gain lookup inside the array.
std::uint8_t ModeIndexOr0(std::uint16_t mode) {
    const std::uint8_t m = mode_index(mode);
    return m == AUD_MODE_NOT_DEFINED ? 0 : m;
}

// One byte packs two values, and table and level are clamped to the array. For the normal gains
// the high nibble is the microphone gain and the low one the downlink attenuation: 0xc8 gives
// microphone gain 12 and volume 15 - 8 = 7.
std::uint8_t GainEntry(std::uint16_t table, std::uint16_t mode, std::uint16_t level) {
    return kGain[std::min<std::uint16_t>(table, 1)][ModeIndexOr0(mode)][std::min<std::uint16_t>(level, 9)];
}

// The high nibble is the route when TON_MODE is 3, the low nibble otherwise. 0x18 therefore yields
// 1 or 8, and 0x19 yields 1 or 9, where the 0x08 bit wins in ToneRouting.
std::uint8_t RouteTable(std::uint16_t mode) {
    switch (mode) {
        case 0: case 13: case 17: return 0x18;
        case 15: case 20: case 21: case 22: case 23: return 0x19;
        default: return 0x11;
    }
}

// The caller divides this by 5 for the timer, so 100 becomes a count of 20 and 10000 a count of
// 2000.
std::uint16_t SwitchOffDelay(std::uint16_t mode) {
    switch (mode) {
        case 0: case 15: case 17: return 100;
        case 21: case 22: return 3000;
        case 23: case 27: return 10000;
        default: return 5000;
    }
}

// Zero doubles as "no busy time", and step 13 of control_pass uses it as a yes/no test on both
// modes.
std::uint16_t BusyDuration(std::uint16_t mode) {
    return mode == 13 || (mode >= 21 && mode <= 26) ? 100 : 0;
}

bool Mode15or20(std::uint16_t m) { return m == 15 || m == 20; }
// Modes in which a loudspeaker tone may stay; from any other mode ToneRouting moves to 13.
bool LoudspeakerKeeps(std::uint16_t m) { return m == 13 || (m >= 24 && m <= 27); }

// ---- The words ----
constexpr std::uint16_t kVolume = 0x000F, kMicGain = 0x00F0, kEarMode = 0x0300, kMicMode = 0x1C00,
                        kUplinkPower = 1u << 13, kDownlinkPower = 1u << 14;
// These bits belong to g.ul_word. The masks above belong to g.dl_word, which carries both power
// bits, the uplink's included.
constexpr std::uint16_t kBias2 = 1u << 0, kBias1 = 1u << 1, kOutputDiff = 1u << 4, kMicRef = 1u << 7,
                        kBiasHF = 1u << 15;

// The mask is applied after the shift, so an oversized value is cut off and can't spill into
// neighbouring fields.
void Field(std::uint16_t& word, std::uint16_t mask, unsigned shift, unsigned value) {
    word = static_cast<std::uint16_t>((word & ~mask) | ((value << shift) & mask));
}
void Bits(std::uint16_t& word, std::uint16_t bits, bool on) {
    word = static_cast<std::uint16_t>(on ? word | bits : word & ~bits);
}
void SetVolume(unsigned v) { Field(g.dl_word, kVolume, 0, v); }
unsigned Volume() { return g.dl_word & kVolume; }
void SetMicMode(unsigned m) { Field(g.dl_word, kMicMode, 10, m); }
void SetEarMode(unsigned e) { Field(g.dl_word, kEarMode, 8, e); }

// Splits the word into one row call per field. Power is sent as bit 0 for the uplink and bit 1 for
// the downlink, so both on is 3. Recording last_dl lets step 14 skip a word that hasn't changed.
void WriteDownlink() {
    if ((g.dl_word & kVolume) > 0x0F) host::assert_report("EAR_GAIN_GET(AudControlReg)<=0x0F", __FILE__, __LINE__);
    const std::uint16_t mode = V(AUD_MODE), w = g.dl_word;
    row_call(mode, kSlotPathPower, static_cast<std::uint8_t>((w & kUplinkPower ? 1 : 0) | (w & kDownlinkPower ? 2 : 0)));
    row_call(mode, kSlotMicMode, static_cast<std::uint8_t>((w & kMicMode) >> 10));
    row_call(mode, kSlotEarMode, static_cast<std::uint8_t>((w & kEarMode) >> 8));
    row_call(mode, kSlotMicGain, static_cast<std::uint8_t>((w & kMicGain) >> 4));
    row_call(mode, kSlotVolume, static_cast<std::uint8_t>(w & kVolume));
    g.last_dl = w;
}

// The bias bits are reordered on the way out: kBias1 is sent as 1 although it is bit 1 of the
// word, kBias2 as 2 although it is bit 0.
void WriteUplink() {
    const std::uint16_t mode = V(AUD_MODE), w = g.ul_word;
    row_call(mode, kSlotBias, static_cast<std::uint8_t>((w & kBias1 ? 1 : 0) | (w & kBias2 ? 2 : 0) | (w & kBiasHF ? 4 : 0)));
    row_call(mode, kSlotMicRef, w & kMicRef ? 1 : 0);
    row_call(mode, kSlotOutputMode, w & kOutputDiff ? 2 : 1);
    g.last_ul = w;
}

// Records the wish only; nothing reaches the port until ApplyClock runs in step 14, at the right
// point relative to the writes.
void ClockRequest(bool on) { g.clock_request = on; }

// On takes effect at once, off only through a timer. While the timer runs clock_on stays true, so
// a new request just cancels it without calling the port again. Modes 15 and 20 override the
// request with off.
void ApplyClock() {
    const bool on = Mode15or20(V(AUD_MODE)) ? false : g.clock_request;
    if (on) {
        if (g.clock_off_pending) ports->timer_stop(AUD_TIMER_CLOCK);
        g.clock_off_pending = false;
        if (!g.clock_on && ports->clock) ports->clock(true);
        g.clock_on = true;
    } else if (g.clock_on && !g.clock_off_pending) {
        // Without this flag every later pass would start the timer again and keep pushing the
        // switch-off back.
        g.clock_off_pending = true;
        ports->timer_start(AUD_TIMER_CLOCK, 20);
    }
}

// Muting clears only the microphone mode and leaves the uplink word alone. Input and mode numbers
// differ: input 1 selects mode 2, input 2 selects mode 1.
void MicSelection() {
    if (g.mic_muted) {
        SetMicMode(0);
        return;
    }
    switch (V(MIC_INPUT)) {
        case 0: SetMicMode(0); break;
        case 1: SetMicMode(2); Bits(g.ul_word, kMicRef, true); break;
        case 2: SetMicMode(1); Bits(g.ul_word, kMicRef, false); break;
        case 3: SetMicMode(3); Bits(g.ul_word, kMicRef, true); Bits(g.ul_word, kBiasHF, false); break;
        case 4: SetMicMode(4); Bits(g.ul_word, kMicRef, true); break;
        default: SetMicMode(3); Bits(g.ul_word, kMicRef, true); break;
    }
}

// Outputs 2 and 3 share ear mode 2 and differ in the differential bit, which output 2 sets only in
// mode 15. While muted, the uplink bits keep their last state.
void EarSelection() {
    if (g.ear_muted) {
        SetEarMode(0);
        return;
    }
    switch (V(EAR_OUTPUT)) {
        case 1: SetEarMode(1); Bits(g.ul_word, kOutputDiff, false); break;
        case 2:
            SetEarMode(2);
            Bits(g.ul_word, kOutputDiff, V(AUD_MODE) == 15);
            Bits(g.ul_word, kBiasHF, false);
            break;
        case 3: SetEarMode(2); Bits(g.ul_word, kOutputDiff, true); break;
        case 4: SetEarMode(3); Bits(g.ul_word, kOutputDiff, false); break;
        default: SetEarMode(0); break;
    }
}

// Only starts the timer. The microphone mode and bias come back in step 1 of control_pass, once
// g.restart_due is set.
void Restart() {
    ports->timer_start(AUD_TIMER_RESTART, 2);
}

// ---- Tone gain, tone routing, DTMF ----

void ApplyToneGain(unsigned variant) {
    if (variant > 2) {
        host::assert_report("tone gain variant 0, 1 or 2", __FILE__, __LINE__);
        return;
    }
    const std::uint16_t mode = V(AUD_MODE);
    if (Mode15or20(mode)) return;
    // dl_forced remembers that the tone opened the downlink, so RemoveToneGain restores PATH_DL
    // only in that case.
    if (V(PATH_DL) == 0) {
        set_direct(PATH_DL, 1);
        g.dl_forced = true;
    }
    // Negative means nothing is saved; a second tone must not overwrite the first saved level.
    // While a level is saved, step 6 leaves VOL_GAIN to the tone.
    if (g.saved_volume_level < 0) g.saved_volume_level = V(VOL_LEV);
    // Table nibbles and loudspeaker entries are attenuations, hence 15 minus the entry. With entry
    // 0x24, variant 0 gives 15 - 4 = 11 and variant 1 gives 15 - 2 = 13.
    unsigned gain = 0;
    if (variant == 0) gain = 15u - (GainEntry(1, mode, V(DTMF_LEV)) & 0x0F);
    else if (variant == 1) gain = 15u - (GainEntry(1, mode, V(TON_LEV1)) >> 4);
    else gain = 15u - Loudspeaker(mode, V(TON_LEV1));
    set_direct(VOL_GAIN, static_cast<std::uint16_t>(gain));
    g.tone_state = static_cast<std::uint8_t>(variant);
}

// Puts back the level rather than the gain, since step 6 derives VOL_GAIN from VOL_LEV once
// saved_volume_level is -1 again. Both parts are guarded, so a call with no tone applied changes
// only tone_state.
void RemoveToneGain() {
    if (g.dl_forced) {
        g.dl_forced = false;
        restore(PATH_DL);
    }
    if (g.saved_volume_level >= 0) {
        set_direct(VOL_LEV, static_cast<std::uint16_t>(g.saved_volume_level));
        g.saved_volume_level = -1;
    }
    g.tone_state = 0;
}

// The mode for a tone; `back` is where it returns.
void ToneMode(std::uint16_t mode) {
    // Returning early leaves tone_moved unset, so the undo won't shift a mode that the tone never
    // changed.
    if (V(AUD_MODE) == mode) return;
    g.cur[AUD_MODE]->cur = mode;
    // The per-mode records must follow the new mode before anything reads a level or path through
    // V().
    point_per_mode();
    mark(AUD_MODE);
    g.tone_moved = true;
}

void UndoToneRouting() {
    if (!g.tone_routed) return;
    g.tone_routed = false;
    if (g.tone_moved) {
        // saved_mode is filled only by the 0x08 route. The other routes move the mode without
        // saving it, and the way back is then worked out from the current holder or accessory.
        const std::uint16_t back = g.saved_mode >= 0 ? static_cast<std::uint16_t>(g.saved_mode) : mode_of_holder_or_accessory();
        g.cur[AUD_MODE]->cur = back;
        point_per_mode();
        mark(AUD_MODE);
        g.tone_moved = false;
    }
    g.saved_mode = -1;
    for (std::uint8_t a : {MIC_ON, PATH_MIC_FORCED, PATH_TONE_FORCED}) restore(a);
    RemoveToneGain();
}

void ToneRouting() {
    // The snapshot holds the values from the end of the previous pass, so comparing with it finds
    // the on and off edges.
    const bool on = V(TON_ON1) == 1, was = g.snapshot[TON_ON1] == 1;
    // Activity bits: 1 for a tone, 2 for DTMF, 4 for the downlink. Step 15 keeps the hold as long
    // as one of them is set.
    if (on && !was) g.activity |= 1;
    if (!on) {
        if (was) g.activity &= static_cast<std::uint8_t>(~1u);
        UndoToneRouting();
        return;
    }
    // Every change re-applies the routing from the start.
    UndoToneRouting();
    // A tone that is on but has no level or route ends here with its earlier routing already
    // undone.
    if (V(TON_LEV1) == 0 || V(TON_ROUTE) == 0) return;
    const std::uint16_t tr = V(TON_ROUTE);
    std::uint8_t route = static_cast<std::uint8_t>(tr);
    // Bit 7 asks for the mode's default route. In mode 13 the table gives 0x18, so the route is 1
    // for TON_MODE 3 and 8 for the rest.
    if (tr & 0x80) {
        const std::uint8_t t = RouteTable(V(AUD_MODE));
        route = V(TON_MODE) == 3 ? static_cast<std::uint8_t>(t >> 4) : static_cast<std::uint8_t>(t & 0x0F);
    }
    const unsigned c = (V(TON_MODE) == 3 || tr == 1 || tr == 33) ? 1 : 2;
    // Sampled before the branches below can force PATH_DL open, so a downlink opened just for this
    // tone doesn't count.
    const bool both = V(PATH_UL) == 1 && V(PATH_DL) == 1;
    g.tone_routed = true;
    if (route & 0x08) {
        const std::uint16_t mode = V(AUD_MODE);
        // ApplyClock refuses the clock in modes 15 and 20, so the tone has to leave them first.
        // From 15 with accessory mode 0 it passes through 0 and then 13, while saved_mode still
        // holds 15.
        if (Mode15or20(mode)) {
            g.saved_mode = mode;
            ToneMode(mode == 20 ? 13 : g.accessory_mode);
            SetMicMode(0);
            SetEarMode(0);
            ClockRequest(true);
        }
        if (!LoudspeakerKeeps(V(AUD_MODE))) {
            if (g.saved_mode < 0) g.saved_mode = V(AUD_MODE);
            ToneMode(13);
        }
        // Mode 13's attenuation is used even if the tone stayed in 24 to 27.
        set_direct(VOL_GAIN, static_cast<std::uint16_t>(15u - Loudspeaker(13, V(TON_LEV1))));
        if (both) {
            set_direct(MIC_ON, 0);
            set_direct(PATH_MIC_FORCED, 0);
            set_direct(PATH_TONE_FORCED, 0);
        }
        // A tone with frequency 0 doesn't open a closed downlink.
        if (V(TON_FREQ1) != 0 && V(PATH_DL) == 0) {
            if (g.saved_volume_level < 0) g.saved_volume_level = V(VOL_LEV);
            set_direct(PATH_DL, 1);
            g.dl_forced = true;
        }
        g.tone_state = 2;
    } else if ((route & 0x07) && !Mode15or20(V(AUD_MODE))) {
        if (V(AUD_MODE) == 26 && (c == 2 || g.dl_forced)) ToneMode(25);
        ApplyToneGain(c);
    } else if (route & 0x10) {
        if (!LoudspeakerKeeps(V(AUD_MODE))) ToneMode(13);
        else if (V(AUD_MODE) == 26) ToneMode(25);
        ApplyToneGain(2);
        // Replaces the gain ApplyToneGain has just set from the current mode's table. In mode 24
        // at level 9 this gives 15 - 1 = 14 instead of 15 - 4 = 11.
        set_direct(VOL_GAIN, static_cast<std::uint16_t>(15u - Loudspeaker(13, V(TON_LEV1))));
        if (both) set_direct(PATH_TONE_FORCED, 0);
    }
}

void UndoDtmf() {
    g.dtmf_routed = false;
    for (std::uint8_t a : {PATH_TONE_FORCED, MIC_ON, EAR_ON}) restore(a);
    RemoveToneGain();
}

void DtmfRouting() {
    // Clearing DTMF_ON before it is read sends these modes down the off path below, which also
    // undoes a routing still in place.
    if (Mode15or20(V(AUD_MODE)) && V(DTMF_ON) == 1) set_direct(DTMF_ON, 0);
    const bool on = V(DTMF_ON) == 1, was = g.snapshot[DTMF_ON] == 1;
    if (!on) {
        if (was || g.dtmf_routed) {
            g.activity &= static_cast<std::uint8_t>(~2u);
            UndoDtmf();
        }
        return;
    }
    // A DTMF that was already on is routed again only if its digit, level, path or switch is
    // marked.
    const bool reapply = marked(DTMF_DIGIT) || marked(DTMF_LEV) || marked(TON_PATH);
    if (was && !reapply && !marked(DTMF_ON)) return;
    g.activity |= 2;
    // The first pass routes even with digit 0. Later a 0 digit undoes the routing while DTMF_ON
    // and its activity bit stay set.
    if (V(TON_PATH) != 0 && V(DTMF_LEV) != 0 && (!was || V(DTMF_DIGIT) != 0)) {
        ApplyToneGain(0);
        g.dtmf_routed = true;
        if (V(TON_PATH) == 8) set_direct(EAR_ON, 0);
        else restore(EAR_ON);
        set_direct(PATH_TONE_FORCED, 0);
        if (LoudspeakerKeeps(V(AUD_MODE))) set_direct(MIC_ON, 0);
    } else if (g.dtmf_routed) {
        UndoDtmf();
    }
}

// Changes the word and the clock request only; the hardware write follows in step 14 because
// switched_off is set. The clock is kept if the uplink is still open.
void SwitchOff() {
    hw_status(AUD_HW_STATUS_READY, 0);
    if (V(AUD_MODE) != 15) g.activity &= static_cast<std::uint8_t>(~4u);
    if (V(PATH_UL) == 0) ClockRequest(false);
    Bits(g.dl_word, kDownlinkPower, false);
}

}  // namespace

// With the snapshot equal to the current values, the next pass sees no false edges, and equal
// words mean there is nothing to rewrite.
void control_reset() {
    g.dl_word = g.ul_word = g.last_dl = g.last_ul = 0;
    for (std::uint8_t a = 0; a < AUD_ATTRIBUTES; ++a) g.snapshot[a] = V(a);
}

// Runs the steps in a fixed order: attributes are settled first, then g.dl_word and g.ul_word, and
// the hardware comes last. In flag, 0x20 asks for a ramp step and 0x40 clears all bias bits;
// either one also allows a write with no path on.
std::uint8_t control_pass(std::uint8_t flag) {
    const std::uint8_t activity_before = g.activity;
    const std::uint16_t old_mode = g.snapshot[AUD_MODE];
    bool uplink_off = false, switched_off = false;
    // Taken and cleared at once, so a forced write lasts for a single pass.
    const bool forced = g.write_forced;
    g.write_forced = false;

    // 1. Restart after the uplink came on or the microphone changed.
    if (g.restart_due) {
        g.restart_due = false;
        MicSelection();
        EarSelection();
        Bits(g.ul_word, kBiasHF, false);
        // This must follow MicSelection: with accessory mode 21, input 2 gets its microphone
        // reference switched back on after MicSelection cleared it.
        const bool acc21 = g.accessory_mode == 21;
        switch (V(MIC_INPUT)) {
            case 1: Bits(g.ul_word, kBias2, true); break;
            case 3:
                Bits(g.ul_word, kBias1, true);
                if (acc21) Bits(g.ul_word, kBias2 | kMicRef, true);
                break;
            case 2:
            case 4:
                if (acc21) Bits(g.ul_word, kBias2 | kMicRef, true);
                else Bits(g.ul_word, kBias1 | kBias2, false);
                break;
            default: Bits(g.ul_word, kBias1 | kBias2, false); break;
        }
        ClockRequest(!Mode15or20(V(AUD_MODE)));
    }
    // 2. A ramp-down step.
    if (flag & 0x20) {
        if (Volume() > 0) {
            SetVolume(Volume() - 1);
            // At zero the timer isn't started again, which ends the ramp.
            if (Volume() == 0) g.ramp_zero = true;
            else if (g.accessory_mode != 25 && g.accessory_mode != 26) ports->timer_start(AUD_TIMER_RAMP, 2);
        } else {
            // The volume is already 0, so a recorded 1 makes last_dl differ from dl_word and step
            // 14 writes the zero again.
            g.last_dl = static_cast<std::uint16_t>((g.last_dl & ~kVolume) | 1);
        }
    }
    if (flag & 0x40) Bits(g.ul_word, kBias1 | kBias2 | kBiasHF, false);
    // 3. A new audio mode: its per-mode records.
    bool mode_change = (g.changed_groups & 1u << AUD_GROUP_MODE) && marked(AUD_MODE);
    // A mode change from elsewhere makes the saved return mode stale, so it is dropped unless the
    // tone itself moved the mode. Only per-mode values that differ from the snapshot are marked,
    // except TON_PATH, which is marked regardless so that step 5 runs.
    auto repoint = [&] {
        if (!g.tone_moved && g.saved_mode >= 0) g.saved_mode = -1;
        point_per_mode();
        for (std::uint8_t a : {MIC_LEV, VOL_LEV, MIC_INPUT, TON_PATH, EAR_OUTPUT})
            if (V(a) != g.snapshot[a]) mark(a);
        mark(TON_PATH);
    };
    if (mode_change) repoint();
    // 4. Tones.
    if ((g.changed_groups & 1u << AUD_GROUP_TON) || marked(TON_ROUTE) || (mode_change && g.tone_routed)) {
        // ToneRouting can move the mode itself; the records are then repointed before the DTMF and
        // level steps use them.
        const std::uint16_t before = V(AUD_MODE);
        ToneRouting();
        if (V(AUD_MODE) != before) {
            mode_change = true;
            repoint();
        }
    }
    // 5. DTMF.
    if ((g.changed_groups & 1u << AUD_GROUP_DTMF) || marked(TON_PATH) || (mode_change && V(PATH_DL) == 0))
        DtmfRouting();
    // Read only now because tones may have changed the mode; old_mode is still the one from the
    // previous pass.
    const std::uint16_t mode = V(AUD_MODE);
    // 6. to 9. Levels and gains.
    if (marked(VOL_LEV) || mode_change) {
        // While a tone owns the gain, a new level is only stored, to be put back when the tone
        // ends. Otherwise MIC_LEV is marked too, because both gains come from the same table byte,
        // chosen by VOL_LEV.
        if (g.saved_volume_level < 0) {
            set_direct(VOL_GAIN, static_cast<std::uint16_t>(15u - (GainEntry(V(GAIN_TABLE), mode, V(VOL_LEV)) & 0x0F)));
            mark(MIC_LEV);
        } else {
            g.saved_volume_level = V(VOL_LEV);
        }
    }
    if (marked(VOL_GAIN)) SetVolume(V(VOL_GAIN) & 0x0F);
    if (marked(MIC_LEV)) set_direct(MIC_GAIN, static_cast<std::uint16_t>(GainEntry(V(GAIN_TABLE), mode, V(VOL_LEV)) >> 4));
    if (marked(MIC_GAIN)) {
        const Record* r = g.cur[MIC_GAIN];
        const unsigned table = GainEntry(V(GAIN_TABLE), mode, V(VOL_LEV)) >> 4;
        unsigned gain = table;
        // A holder's own gain counts only while the mode is unchanged; in the pass that changes
        // the mode, the table value is used.
        if (!r->holders.empty() && !Mode15or20(mode) && mode == old_mode) gain = r->holders.front().value;
        Field(g.dl_word, kMicGain, 4, gain & 0x0F);
    }
    // 10. Group 7.
    if ((g.changed_groups & 1u << AUD_GROUP_G7) && marked(G7_LEV)) {
        // Above 0 the steps are an even 7208, from 7871 at level 1 up to the 16-bit maximum at
        // level 9: 7871 + 8 x 7208 = 65535.
        static constexpr std::uint16_t kG7[10] = {0, 7871, 15079, 22287, 29495, 36703, 43911, 51119, 58327, 65535};
        set_direct(G7_GAIN, kG7[std::min<std::uint16_t>(V(G7_LEV), 9)]);
    }
    // 11. Paths and switches.
    if (g.changed_groups & 1u << AUD_GROUP_PATH) {
        if (marked(MIC_INPUT)) {
            MicSelection();
            if (V(PATH_UL) == 1) {
                if (V(MIC_INPUT) != 2) Bits(g.ul_word, kBias1 | kBias2, false);
                Restart();
            }
        }
        if (marked(EAR_OUTPUT)) EarSelection();
        if (marked(MIC_ON)) {
            if (V(MIC_ON) == 1) {
                // Must be cleared before MicSelection, which would otherwise select mode 0 again.
                g.mic_muted = false;
                MicSelection();
                if (V(PATH_UL) == 1) {
                    if (!(V(MIC_INPUT) == 2 || (V(MIC_INPUT) == 1 && mode == 21))) Bits(g.ul_word, kBias1 | kBias2, false);
                    Restart();
                }
            } else {
                g.mic_muted = true;
                SetMicMode(0);
            }
        }
        if (marked(EAR_ON)) {
            g.ear_muted = V(EAR_ON) == 0;
            EarSelection();
        }
        if (marked(PATH_UL)) {
            if (V(PATH_UL) == 1) {
                Bits(g.dl_word, kUplinkPower, true);
                // The microphone stays off until the restart timer has run and step 1 selects it
                // again.
                SetMicMode(0);
                if (g.accessory_mode < 24 || g.accessory_mode > 26) SetEarMode(0);
                Restart();
            } else {
                if (!(g.dl_word & kDownlinkPower) && !g.dtmf_routed) ClockRequest(false);
                // A restart still pending would otherwise switch the microphone and bias back on
                // after the uplink has closed.
                ports->timer_stop(AUD_TIMER_RESTART);
                Bits(g.dl_word, kUplinkPower, false);
                Bits(g.ul_word, kBias1 | kBias2, false);
                if (g.accessory_mode != 21) Bits(g.ul_word, kMicRef, false);
                uplink_off = true;
            }
        }
        if (marked(PATH_DL)) {
            if (V(PATH_DL) == 1) {
                // Reopening cancels a pending switch-off and ramp, and the volume is reloaded
                // below because the ramp may have lowered it.
                ports->timer_stop(AUD_TIMER_SWITCH_OFF);
                ports->timer_stop(AUD_TIMER_RAMP);
                if (mode != 15) g.activity |= 4;
                ClockRequest(true);
                Bits(g.dl_word, kDownlinkPower, true);
                g.ramp_zero = false;
                SetVolume(V(VOL_GAIN) & 0x0F);
            } else if (g.dtmf_routed) {
                // DTMF still needs the downlink, so the path is put back to 1 and marked as
                // forced; RemoveToneGain restores it later.
                g.cur[PATH_DL]->cur = 1;
                g.dl_forced = true;
            } else if (g.dl_word & kDownlinkPower) {
                const std::uint16_t delay = SwitchOffDelay(mode);
                if (delay == 0) g.switch_off_due = true;
                else ports->timer_start(AUD_TIMER_SWITCH_OFF, delay / 5u);
                if (g.accessory_mode != 25 && g.accessory_mode != 26) {
                    // The ramp starts from 10 at most: volume 14 drops to 10 at once, while 6
                    // stays at 6.
                    SetVolume(std::min(Volume(), 10u));
                    g.ramp_zero = false;
                    ports->timer_start(AUD_TIMER_RAMP, 4);
                }
            }
        }
    }
    // 12. The downlink's switch-off.
    if (g.switch_off_due) {
        g.switch_off_due = false;
        ports->timer_stop(AUD_TIMER_RAMP);
        SwitchOff();
        switched_off = true;
    }
    // 13. From one mode to another.
    if (old_mode != mode) {
        // WriteDownlink addresses only the new mode's row, so the old row has to be powered down
        // here.
        if ((old_mode == 13 || old_mode == 15 || old_mode == 20) && mode == 26) row_call(old_mode, kSlotPathPower, 0);
        if (Mode15or20(old_mode) && !Mode15or20(mode) && (g.dl_word & (kUplinkPower | kDownlinkPower)))
            ClockRequest(true);
        if (old_mode == 15 && (g.dl_word & kDownlinkPower)) g.activity |= 4;
        if (mode == 15) g.activity &= static_cast<std::uint8_t>(~4u);
        if (V(PATH_DL) == 1) {
            // Status is reported only when the busy property changes: 0 to 21 reports busy for
            // 100, 21 to 22 reports nothing.
            if (BusyDuration(old_mode) && !BusyDuration(mode)) hw_status(AUD_HW_STATUS_READY, 0);
            if (!BusyDuration(old_mode) && BusyDuration(mode)) hw_status(AUD_HW_STATUS_BUSY, BusyDuration(mode));
        }
    }
    // 14. The write.
    const bool ul_on = g.snapshot[PATH_UL] == 0 && V(PATH_UL) == 1;
    const bool dl_on = g.snapshot[PATH_DL] == 0 && V(PATH_DL) == 1;
    const bool paths_changed = V(PATH_UL) != g.snapshot[PATH_UL] || V(PATH_DL) != g.snapshot[PATH_DL];
    const bool path_on = g.dl_word & (kUplinkPower | kDownlinkPower);
    // A downlink that has just closed matches neither inner branch, so nothing is written until
    // its delayed switch-off or a later pass.
    if (paths_changed || uplink_off || switched_off) {
        if (ul_on || dl_on) {
            // When a path comes on, the clock has to run before the words are written.
            ApplyClock();
            WriteDownlink();
            WriteUplink();
            if (dl_on) hw_status(AUD_HW_STATUS_BUSY, BusyDuration(mode));
        } else if (uplink_off || switched_off) {
            if (path_on) {
                ApplyClock();
                WriteDownlink();
                WriteUplink();
            } else {
                // With both paths off the order is reversed: the hardware is powered down first
                // and the clock released afterwards.
                WriteDownlink();
                WriteUplink();
                ApplyClock();
            }
        }
    } else {
        ApplyClock();
        if (path_on || (flag & 0x60) || forced) {
            // A mode change writes the downlink word even if it is unchanged, because the calls
            // now go to another row.
            if (g.dl_word != g.last_dl || mode != old_mode) WriteDownlink();
            if (g.ul_word != g.last_ul) WriteUplink();
        }
    }
    // 15. The feature report, the activity hold, the snapshot.
    report_features();
    // The port is called only when activity goes between zero and nonzero; a change from 1 to 5
    // keeps the existing hold.
    if (g.activity != activity_before) {
        if (g.activity && !g.hold) {
            if (ports->activity) ports->activity(true);
            g.hold = true;
        } else if (!g.activity && g.hold) {
            if (ports->activity) ports->activity(false);
            g.hold = false;
        }
    }
    // Taken last, so attributes this pass set itself don't look like new edges in the next one.
    for (std::uint8_t a = 0; a < AUD_ATTRIBUTES; ++a) g.snapshot[a] = V(a);
    return 8;
}

// Writes the words now (the test loops' direct settings).
void control_force_write() { g.write_forced = true; }

}  // namespace aud
