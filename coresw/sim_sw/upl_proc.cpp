// The upper layer's card procedures: CHV1 and CHV2, the GSM algorithm, the
// advice-of-charge files, the PLMN selector, the ADN initialisation and the
// extension files' usage scans.
#include "upl_proc.h"

#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "mon_trace.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_files.h"
#include "upl_service.h"
#include "upl_task.h"

namespace {

// Filled by upl_adn_init, which sets `initialised` as its last step, so a run that fails part way
// is repeated in full by the next call. upl_proc_reset zeroes it, and the next initialisation then
// measures the card's file again.
UplAdnDims g_adn{};
// Holds the record count of the SMS file once `counted` is set. upl_sms_store_reset clears both,
// which is needed before another card's file can be counted.
UplSmsStore g_sms{};

constexpr std::uint8_t kModeAbsolute = 4;   // READ and UPDATE RECORD
constexpr std::uint8_t kModePrevious = 3;   // UPDATE RECORD of a cyclic file
constexpr std::uint8_t kExtRecord = UPL_EXT_RECORD;
constexpr std::uint8_t kAdnNumberSize = 21;
constexpr std::size_t kPlmnselFileMax = 270;  // 90 entries, as the file reader keeps them
// The card commands take their length in one byte, so 255 is the largest piece that ReadWhole and
// WriteWhole can ask for. The largest PLMN selector kept here, 270 bytes, takes two pieces: 255 at
// offset 0 and 15 at offset 255.
constexpr std::size_t kReadPiece = 255;

// ---- Secrets ----

void Wipe(void* p, std::size_t n) {
    // The pointer is volatile so that the stores are really made. A plain memset on memory that is
    // about to go out of scope or be released may be dropped as having no effect.
    volatile std::uint8_t* b = static_cast<volatile std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) b[i] = 0;
}

// A code cut to its first 8 characters, zeroed when it goes out of scope.
class Code {
public:
    explicit Code(const char* code) {
        // The whole buffer is zeroed first, so the text is always terminated and the bytes after a
        // short code are zero; IsRemembered compares those bytes too.
        std::memset(text_, 0, sizeof text_);
        // A null pointer gives an empty code. A code of ten characters keeps its first eight, and
        // one of four leaves five zero bytes behind it.
        for (std::size_t i = 0; code && i < SIM_CODE_DIGITS && code[i] != '\0'; ++i) text_[i] = code[i];
    }
    ~Code() { Wipe(text_, sizeof text_); }
    // Copying is ruled out so that a code stays in the one buffer which its destructor zeroes.
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    const char* c_str() const { return text_; }

private:
    char text_[SIM_CODE_DIGITS + 1];
};

// True when `code` is the CHV1 the session remembers.
bool IsRemembered(const Code& code) {
    const char* kept = upl_session().chv1;
    unsigned diff = 0;
    // All nine bytes are compared without an early exit, the differences being gathered in `diff`.
    // The remembered value must be padded with zeros like a Code, or equal codes with different
    // tails would count as different.
    for (std::size_t i = 0; i < SIM_CODE_DIGITS + 1; ++i) diff |= static_cast<unsigned char>(kept[i] ^ code.c_str()[i]);
    // An empty remembered value means that nothing is remembered. Without this test an empty code
    // would match it.
    return diff == 0 && kept[0] != '\0';
}

// The card refused a CHV1 value (wrong or blocked): when it is the one the
// session remembers (always so in an automatic re-verification), the
// remembered value and its marker go, so that no restart presents it again.
void Chv1Refused(const Code& code) {
    UplSession& s = upl_session();
    if (s.auto_reverify || IsRemembered(code)) {
        upl_chv1_forget();
        s.verified_marker = 0;
    }
}

// ---- The common steps ----

void RightsLost() { sim_card_pin_rights_lost(); }
// Counterpart of RightsLost. The paths that accept or refuse a CHV1 value call one of the two, so
// that the rest of the system follows the access state of the card.
void RightsGranted() { sim_card_pin_rights_granted(); }
// STATUS and the CHV states taken from it.
void ChvStatusReread() { upl_chv_status_read(); }
// DF GSM selected and the BCCH file read or initialised.
bool CardUsable() { return upl_bcch_reread() == 1; }
bool ServiceDataRead() { return upl_service_data_read() == 1; }
// Card ready := 0 and start-up needed := 0.
void NotReady() {
    // The two go together: a card that is no longer ready must not keep a pending start-up request
    // either.
    upl_card_ready_set(false);
    upl_session().startup_needed = 0;
}

void SetValidA(std::uint32_t bits) {
    // Setting bits is a read, a change and a write. With interrupts on, a bit set by interrupt
    // code between the read and the write would be lost.
    os_irq_disable();
    sim_cache_control()->valid_a |= bits;
    os_irq_enable();
}

void Chv2(std::uint8_t state) {
    // The state is written before its valid bit, so whoever finds the bit set also finds the new
    // state.
    upl_chv2_state_set(state);
    SetValidA(SIM_VA_CHV2);
}

std::uint16_t DfGsm() {
    const std::uint16_t df = upl_session().df_gsm;
    // The session can name its own directory for DF GSM. Zero means that none is recorded, and the
    // standard identifier is used.
    return df ? df : UPL_DF_GSM;
}

// A DF selection as an answer code: 1 selected, 31 the card is gone, 30
// another failure.
std::uint16_t SelectDf(std::uint16_t df) {
    // Success here is 1, while a selected EF or a completed command gives SIM_ANS_OK, so callers
    // must compare a DF selection with 1 and not with SIM_ANS_OK.
    const int r = upl_df_select(df);
    if (r == UPL_DF_SELECTED) return 1;
    return r == UPL_DF_NO_CARD ? SIM_ANS_NO_CARD : SIM_ANS_ERROR;
}

// DF and EF selected: 2, or the failing answer.
std::uint16_t SelectFile(std::uint16_t df, std::uint16_t ef) {
    const std::uint16_t d = SelectDf(df);
    if (d != 1) return d;
    // The EF is looked up in the current directory, so it is selected only after its DF has been.
    // When the DF fails, its answer is returned and the card gets no second selection.
    return upl_ef_select(ef);
}

bool Lost(std::uint16_t answer) { return answer == SIM_ANS_NO_CARD || answer == SIM_ANS_MAX_REACHED; }

// The file size and record length of the selected EF from its GET
// RESPONSE; false without one.
bool EfInfo(std::uint16_t* size, std::uint8_t* record_length) {
    void* block = nullptr;
    // GET RESPONSE fetches the data of the command just before it, so this must directly follow
    // the EF's selection; another card command in between would lose the answer.
    const std::uint16_t code = sim_cmd_get_response(&block);
    const bool ok = code == SIM_ANS_SELECT_EF && block;
    if (ok) {
        const auto* a = static_cast<const sim_l2_answer_ef*>(block);
        *size = a->file_size;
        *record_length = a->bytes[SIM_L2_EF_RECORD_LENGTH];
    }
    // The block belongs to this function whatever the answer code, so it is released on failure
    // too. The two outputs are then left as the caller set them.
    if (block) os_block_dealloc(block);
    return ok;
}

void Be24(std::uint32_t value, std::uint8_t* out) {
    // The card's three-byte values have the highest byte first: 0x012345 becomes 01 23 45. Bits
    // above the 24th are dropped, and callers mask them off beforehand so that the cache and the
    // card hold the same number.
    out[0] = static_cast<std::uint8_t>(value >> 16);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value);
}

bool ProprietaryDf() { return upl_files_state()->proprietary_df != 0; }

// ---- CHV1 ----

// Below initialisation level 1 a change or an unblocking that did not end
// with the new value accepted gives the start-up's result for the CHV1
// state: `if_required` for verification required, 0xFFFF (the caller's
// choice) for verified or disabled, 604 for blocked, 0 for the rest.
std::uint16_t ByChv1State(std::uint16_t if_required) {
    switch (upl_chv1_state()) {
        case UPL_CHV1_REQUIRED:
            return if_required;
        case UPL_CHV1_VERIFIED:
        case UPL_CHV1_DISABLED:
            return 0xFFFF;
        case UPL_CHV1_BLOCKED:
            return UPL_RC_BLOCKED;
        default:
            return UPL_RC_REJECTED;
    }
}

// CHV1 is blocked (98 40, or the state the card shows after 98 04): card
// ready := 0, start-up needed := 0, with `state` CHV1 state := 3, the PIN
// rights lost. The cause to report.
std::uint8_t Chv1Blocked(bool state = true) {
    // Readiness is withdrawn before the rights are reported lost, so code that reacts to the loss
    // already finds the card not ready.
    NotReady();
    if (state) upl_chv1_state_set(UPL_CHV1_BLOCKED);
    RightsLost();
    return UI_SIM_BLOCKED;
}

// 98 04, a wrong value: the card refused it, and the CHV states are read
// again. True when CHV1 is now blocked (state 3 or 4).
bool Chv1Wrong(const Code& code) {
    // The remembered value is dropped first, then the states are fetched from the card. Whether
    // CHV1 is blocked is decided by the card's own state after the reread and not by a count of
    // attempts kept here.
    Chv1Refused(code);
    ChvStatusReread();
    const std::uint8_t state = upl_chv1_state();
    return state == UPL_CHV1_BLOCKED || state == UPL_CHV1_PERM_BLOCKED;
}

// The refusals of a disabling or an enabling of CHV1, 98 04 (`answer`
// SIM_ANS_ACCESS) and 98 40 (SIM_ANS_CHV_BLOCKED): the cause to report. A
// wrong value on a card that is not usable wants the verification again
// (with `enable_to_verify`, by ENABLE CHV while CHV1 is disabled).
std::uint8_t Chv1SwitchRefused(std::uint16_t answer, const Code& code, bool enable_to_verify) {
    if (answer == SIM_ANS_CHV_BLOCKED) {
        Chv1Refused(code);
        return Chv1Blocked();
    }
    if (Chv1Wrong(code)) return Chv1Blocked();
    // When the card still grants access, a wrong value here costs only the attempt and the session
    // goes on. Otherwise the session falls back to level 0, and the user is asked for the code
    // before the cause of this request is reported by the caller.
    if (!CardUsable()) {
        UplSession& s = upl_session();
        s.init_level = 0;
        NotReady();
        // With CHV1 disabled a plain VERIFY would be refused, so the flag makes upl_chv1_verify
        // present the next code by ENABLE CHV instead.
        if (enable_to_verify && upl_chv1_state() == UPL_CHV1_DISABLED) s.enable_to_verify = 1;
        ui_sim_init_status(UI_SIM_PIN_VERIFY_REQUIRED);
        RightsLost();
    }
    return UI_SIM_WRONG_OLD_PIN;
}

}  // namespace

void upl_puct_encode(const UplPuct& puct, std::uint8_t* out5) {
    // The five bytes are the currency in three characters, padded with FF, then the price per unit
    // and its exponent. A currency of two letters leaves the third byte at FF.
    std::memset(out5, 0xFF, 5);
    std::size_t n = 0;
    while (n < 3 && puct.currency[n] != '\0') ++n;
    std::memcpy(out5, puct.currency, n);
    // The conversion works in place and only on the characters copied, so the FF padding is not
    // converted.
    if (n) gsm_alphabet_convert(GSM_CONVERT_TO_GSM, out5, static_cast<std::uint16_t>(n));
    const std::uint16_t eppu = puct.eppu & 0x0FFF;
    const int e = puct.exponent;
    // The exponent is stored as sign and magnitude. The magnitude has three bits, so values
    // outside -7 to 7 lose their upper bits.
    const unsigned magnitude = static_cast<unsigned>(e < 0 ? -e : e) & 0x07;
    out5[3] = static_cast<std::uint8_t>(eppu >> 4);
    // The low four bits of the price share this byte with the sign in bit 4 and the magnitude in
    // bits 5 to 7. A price of 0x123 with exponent -2 gives 0x12 in the fourth byte and 0x03 + 0x40
    // + 0x10 = 0x53 here.
    out5[4] = static_cast<std::uint8_t>((eppu & 0x0F) | (magnitude << 5) | (e < 0 ? 0x10 : 0));
}

const UplAdnDims& upl_adn_dims() { return g_adn; }
void upl_proc_reset() { g_adn = {}; }

std::uint16_t upl_chv1_verify(const char* value) {
    const Code code(value);
    UplSession& s = upl_session();
    // A card refuses VERIFY while CHV1 is disabled. In that case the code is presented by ENABLE
    // CHV, which checks the same value; the success branch then disables CHV1 again.
    const std::uint16_t answer =
        s.enable_to_verify ? sim_cmd_enable_chv1(code.c_str()) : sim_cmd_verify_chv(code.c_str(), 1);
    std::uint16_t result = UPL_RC_VERIFY_FAILED;
    std::uint8_t cause = UI_SIM_COMMUNICATION_ERROR;
    switch (answer) {
        case SIM_ANS_OK:
            upl_chv1_accept(code.c_str());
            // Set before the service data is read and cleared only when that reading has
            // succeeded, so a verification whose follow-up failed stays marked as pending.
            s.verified_pending = 1;
            // This undoes the ENABLE used above to check the code. If the card refuses the
            // DISABLE, the state is not set to disabled and no status is sent, but the
            // verification still counts as successful.
            if (s.enable_to_verify && sim_cmd_disable_chv1(code.c_str()) == SIM_ANS_OK) {
                upl_chv1_state_set(UPL_CHV1_DISABLED);
                ui_sim_pin_disable_status(UI_SIM_PIN_DISABLE_OK);
            }
            // Cleared whether or not the DISABLE worked, and only after the test above has used
            // it, so the next verification is a plain VERIFY.
            s.enable_to_verify = 0;
            RightsGranted();
            if (s.idle) sim_card_startup_status(1);
            result = UPL_RC_VERIFIED;
            break;
        case SIM_ANS_ACCESS:
            if (Chv1Wrong(code)) {
                cause = Chv1Blocked();
            } else {
                cause = UI_SIM_WRONG_OLD_PIN;
                // In an automatic re-verification no user was asked for a code, so the user is now
                // told that one is required. This relies on auto_reverify, which is cleared only
                // after the switch.
                if (s.auto_reverify) ui_sim_init_status(UI_SIM_PIN_VERIFY_REQUIRED);
            }
            result = UPL_RC_VERIFY_WRONG;
            break;
        case SIM_ANS_CHV_CONTRADICTION:
            cause = UI_SIM_PIN_DISABLED;
            break;
        case SIM_ANS_CHV_BLOCKED:
            // The CHV1 state stays until the card is asked again.
            Chv1Refused(code);
            cause = Chv1Blocked(false);
            break;
        case SIM_ANS_TECHNICAL:
            cause = UI_SIM_WRONG_OLD_PIN;
            break;
        case SIM_ANS_MEMORY:
            cause = UI_SIM_UPDATE_IMPOSSIBLE;
            break;
        default:
            break;
    }
    // Only failures are reported from here. The cause was preset to a communication error, so an
    // answer without a case of its own is reported as that.
    if (result != UPL_RC_VERIFIED) {
        // The automatic re-verification ends with its one attempt: the
        // user's own verification that follows is answered as such.
        s.auto_reverify = 0;
        ui_sim_pin_verify_status(cause);
    }
    // At initialisation level 1 the service data is left alone. At any other level the
    // verification is also the step that lets start-up go on, and a failed reading turns the
    // accepted code into a rejected result.
    if (s.init_level != 1 && result == UPL_RC_VERIFIED) {
        if (ServiceDataRead()) {
            s.verified_pending = 0;
        } else {
            result = UPL_RC_REJECTED;
        }
    }
    return result;
}

std::uint16_t upl_chv1_change(const char* old_value, const char* new_value) {
    const Code old_code(old_value);
    const Code new_code(new_value);
    UplSession& s = upl_session();
    const std::uint16_t answer = sim_cmd_change_chv(old_code.c_str(), new_code.c_str(), 1);
    std::uint16_t result = UPL_RC_CHANGE_FAILED;
    std::uint8_t cause = UI_SIM_COMMUNICATION_ERROR;
    switch (answer) {
        case SIM_ANS_OK:
            // The new value replaces the remembered one at once. An automatic re-verification with
            // the old value would be refused and would use up an attempt.
            upl_chv1_accept(new_code.c_str());
            upl_chv1_state_set(UPL_CHV1_VERIFIED);
            upl_card_ready_set(true);
            s.established = 1;
            // At level 1 the answer goes out at once. Below it the session is still starting up,
            // and the answer is held back until the service data has been read further down.
            if (s.init_level == 1) {
                ui_sim_pin_change_status(UI_SIM_PIN_CHANGE_OK);
            } else {
                s.verified_pending = 1;
                RightsGranted();
                if (s.idle) sim_card_startup_status(1);
            }
            result = UPL_RC_CHV1_CHANGED;
            break;
        case SIM_ANS_NO_CHV:
            upl_chv1_state_set(UPL_CHV1_NO_CODE);
            break;
        case SIM_ANS_ACCESS:
            // The return value is not needed because the state it rests on is tested next. The
            // call is made for its effects: it forgets a refused remembered value and rereads the
            // CHV states.
            Chv1Wrong(old_code);
            // For a blocked CHV1 the usability test is skipped, so the card is not asked for files
            // in that case.
            if (upl_chv1_state() == UPL_CHV1_BLOCKED || !CardUsable()) {
                RightsLost();
                NotReady();
                s.init_level = 0;
                s.idle = 1;
            }
            if (upl_chv1_state() == UPL_CHV1_BLOCKED) {
                cause = UI_SIM_BLOCKED;
            } else {
                cause = UI_SIM_WRONG_OLD_PIN;
                // The level may have been set to 0 just above. A card that stayed usable at a
                // higher level keeps its CHV1 state, since the session goes on with the rights it
                // has.
                if (s.init_level == 0) upl_chv1_state_set(UPL_CHV1_REQUIRED);
            }
            break;
        // The card answers that CHV1 is disabled, so there is no code to change and none to wait
        // for. The request fails, yet the card counts as ready.
        case SIM_ANS_CHV_CONTRADICTION:
            upl_chv1_state_set(UPL_CHV1_DISABLED);
            cause = UI_SIM_PIN_DISABLED;
            upl_card_ready_set(true);
            break;
        case SIM_ANS_CHV_BLOCKED:
            Chv1Refused(old_code);
            cause = Chv1Blocked();
            s.idle = 1;
            break;
        case SIM_ANS_TECHNICAL:
            cause = UI_SIM_WRONG_OLD_PIN;
            break;
        case SIM_ANS_MEMORY:
            cause = UI_SIM_UPDATE_IMPOSSIBLE;
            break;
        default:
            break;
    }
    // A failure is reported before the start-up's result is worked out, so the requester has its
    // answer whichever result is returned below.
    if (result != UPL_RC_CHV1_CHANGED) ui_sim_pin_change_status(cause);
    if (s.init_level == 1) return result;
    if (result == UPL_RC_CHV1_CHANGED) {
        const bool read = ServiceDataRead();
        // The change is confirmed even when the reading failed, because the card has already taken
        // the new code. The failure shows only in the returned result.
        ui_sim_pin_change_status(UI_SIM_PIN_CHANGE_OK);
        return read ? UPL_RC_DONE : UPL_RC_REJECTED;
    }
    const std::uint16_t r = ByChv1State(UPL_RC_VERIFY_REQUIRED);
    if (r == UPL_RC_BLOCKED) RightsLost();
    // A failed change with CHV1 verified or disabled does not stop the start-up, so the open
    // choice of ByChv1State becomes a plain completion here.
    return r == 0xFFFF ? UPL_RC_DONE : r;
}

std::uint16_t upl_chv1_disable(const char* value) {
    const Code code(value);
    std::uint8_t cause = UI_SIM_COMMUNICATION_ERROR;
    // Service 1 of the SIM service table is the CHV1 disable function. Without it the request is
    // answered here and the card gets no command, so no attempt is spent.
    if (!sim_cache_service_active(1)) {
        ui_sim_pin_disable_status(UI_SIM_PIN_DISABLING_NOT_ALLOW);
        return UPL_RC_DONE;
    }
    const std::uint16_t answer = sim_cmd_disable_chv1(code.c_str());
    switch (answer) {
        case SIM_ANS_OK:
        // CHV1 being disabled already is what the user asked for, so the contradiction is answered
        // as a success.
        case SIM_ANS_CHV_CONTRADICTION:
            upl_chv1_state_set(UPL_CHV1_DISABLED);
            cause = UI_SIM_PIN_DISABLE_OK;
            break;
        case SIM_ANS_NO_CHV:
            upl_chv1_state_set(UPL_CHV1_NO_CODE);
            break;
        // Both refusals go through the shared handling. The last argument is false because a
        // refused disabling must not make the next verification use ENABLE CHV.
        case SIM_ANS_ACCESS:
        case SIM_ANS_CHV_BLOCKED:
            cause = Chv1SwitchRefused(answer, code, false);
            break;
        case SIM_ANS_MEMORY:
            cause = UI_SIM_UPDATE_IMPOSSIBLE;
            break;
        default:
            break;
    }
    ui_sim_pin_disable_status(cause);
    return UPL_RC_DONE;
}

std::uint16_t upl_chv1_enable(const char* value) {
    const Code code(value);
    const std::uint16_t answer = sim_cmd_enable_chv1(code.c_str());
    std::uint16_t result = UPL_RC_DONE;
    // The preset cause also serves the missing code, SIM_ANS_ERROR and the unlisted answers, which
    // are all reported as a communication error.
    std::uint8_t cause = UI_SIM_COMMUNICATION_ERROR;
    switch (answer) {
        case SIM_ANS_OK:
        case SIM_ANS_CHV_CONTRADICTION:
            upl_chv1_state_set(UPL_CHV1_VERIFIED);
            cause = UI_SIM_PIN_ENABLE_OK;
            upl_chv1_accept(code.c_str());
            break;
        case SIM_ANS_NO_CHV:
            upl_chv1_state_set(UPL_CHV1_NO_CODE);
            break;
        case SIM_ANS_ERROR:
            break;
        case SIM_ANS_ACCESS:
        case SIM_ANS_CHV_BLOCKED:
            cause = Chv1SwitchRefused(answer, code, true);
            break;
        case SIM_ANS_MEMORY:
            cause = UI_SIM_UPDATE_IMPOSSIBLE;
            break;
        default:
            // Any other answer is the result (31: the card is gone); the
            // requester still gets its answer.
            result = answer;
            break;
    }
    ui_sim_pin_enable_status(cause);
    return result;
}

std::uint16_t upl_chv1_unblock(const char* key_value, const char* new_value) {
    const Code key(key_value);
    const Code new_code(new_value);
    UplSession& s = upl_session();
    std::uint16_t result = UPL_RC_UNBLOCK_FAILED;
    std::uint8_t cause = UI_SIM_COMMUNICATION_ERROR;
    bool send = true;
    switch (sim_cmd_unblock_chv(key.c_str(), new_code.c_str(), 1)) {
        case SIM_ANS_OK: {
            void* block = nullptr;
            // An accepted unblocking alone is not taken as enough. STATUS tells whether CHV1 is
            // disabled now, and that decides how the new value is put into effect.
            const std::uint16_t status = sim_cmd_status(&block);
            const bool disabled =
                status == SIM_ANS_STATUS && block && static_cast<const sim_l2_answer_status*>(block)->chv1_disabled;
            if (block) os_block_dealloc(block);
            // Without a STATUS answer the state is unknown. The preset result and cause stand, so
            // the request ends as failed although the card took the key.
            if (status != SIM_ANS_STATUS) break;
            std::uint16_t a;
            // There are three ways on. A disabled CHV1 is enabled with the new value, a card that
            // already grants access needs nothing more, and otherwise the new value is verified.
            // The usability test comes before VERIFY so that no needless presentation is made.
            if (disabled) {
                a = sim_cmd_enable_chv1(new_code.c_str());
            } else if (CardUsable()) {
                a = SIM_ANS_OK;
            } else {
                a = sim_cmd_verify_chv(new_code.c_str(), 1);
            }
            // If the card still calls CHV1 blocked at this step, the unblocking is sent once more
            // and its answer decides. There is no further repeat, as each one presents the key.
            if (a == SIM_ANS_OK ||
                (a == SIM_ANS_CHV_BLOCKED && sim_cmd_unblock_chv(key.c_str(), new_code.c_str(), 1) == SIM_ANS_OK)) {
                upl_chv1_accept(new_code.c_str());
                upl_chv1_state_set(UPL_CHV1_VERIFIED);
                result = UPL_RC_UNBLOCKED;
                send = false;  // the result dispatcher reports the unblocking
            }
            break;
        }
        case SIM_ANS_NO_CHV:
            upl_chv1_state_set(UPL_CHV1_NO_CODE);
            break;
        case SIM_ANS_ACCESS:
            cause = UI_SIM_WRONG_UNBLOCKING_KEY;
            // A wrong key says nothing about CHV1 itself, so its state is reread. Still blocked
            // means that another key is needed; a usable card goes on as before; otherwise the
            // code has to be verified.
            ChvStatusReread();
            if (upl_chv1_state() == UPL_CHV1_BLOCKED) {
                s.init_level = 0;
                result = UPL_RC_UNBLOCK_WRONG;
            } else if (CardUsable()) {
                result = UPL_RC_DONE;
            } else {
                s.init_level = 0;
                if (upl_chv1_state() == UPL_CHV1_DISABLED) s.enable_to_verify = 1;
                ui_sim_init_status(UI_SIM_PIN_VERIFY_REQUIRED);
                result = UPL_RC_UNBLOCK_WRONG;
            }
            break;
        case SIM_ANS_CHV_BLOCKED:
            upl_chv1_state_set(UPL_CHV1_PERM_BLOCKED);
            cause = UI_SIM_PERMANENTLY_BLOCKED;
            break;
        case SIM_ANS_MEMORY:
            cause = UI_SIM_UPDATE_IMPOSSIBLE;
            break;
        default:
            break;
    }
    if (send) ui_sim_unblock_status(cause);
    if (s.init_level == 1) return result;
    // Below level 1 a successful unblocking also carries the start-up on by reading the service
    // data. If that fails, verified_pending keeps its value and the result is a rejection.
    if (result == UPL_RC_UNBLOCKED) {
        if (!ServiceDataRead()) return UPL_RC_REJECTED;
        s.verified_pending = 0;
        return result;
    }
    const std::uint16_t r = ByChv1State(UPL_RC_UNBLOCK_FAILED);
    // Here both the required state and the open choice give the same failed result, so only a
    // blocked CHV1 or one of the remaining states returns something else.
    return r == 0xFFFF ? UPL_RC_UNBLOCK_FAILED : r;
}

// ---- CHV2 ----

namespace {

// What a refused CHV2 verification or change does to the CHV2 state, and
// the cause it reports.
std::uint8_t Chv2Refused(std::uint16_t answer) {
    switch (answer) {
        case SIM_ANS_NO_CHV:
            Chv2(UPL_CHV2_NONE);
            return UI_SIM_NO_SECRET_CODE_IN_SIM;
        case SIM_ANS_ACCESS:
            // The card's answer does not tell whether this was the last attempt, so the states are
            // reread. If CHV2 is blocked now, the state just read stands; otherwise a new
            // verification is required.
            ChvStatusReread();
            if (upl_chv2_state() != UPL_CHV2_BLOCKED && upl_chv2_state() != UPL_CHV2_PERM_BLOCKED) {
                upl_chv2_state_set(UPL_CHV2_REQUIRED);
                return UI_SIM_WRONG_OLD_PIN;
            }
            return UI_SIM_BLOCKED;
        case SIM_ANS_CHV_BLOCKED:
            Chv2(UPL_CHV2_BLOCKED);
            return UI_SIM_BLOCKED;
        case SIM_ANS_MEMORY:
            return UI_SIM_UPDATE_IMPOSSIBLE;
        // Unlisted answers and a memory error leave the CHV2 state alone, since neither says
        // anything about the code.
        default:
            return UI_SIM_COMMUNICATION_ERROR;
    }
}

}  // namespace

std::uint16_t upl_chv2_verify(const char* value) {
    const Code code(value);
    const std::uint16_t answer = sim_cmd_verify_chv(code.c_str(), 2);
    if (answer == SIM_ANS_OK) return UPL_RC_CHV2_VERIFIED;  // the result dispatcher reports it
    ui_sim_pin2_verify_status(Chv2Refused(answer));
    // A wrong value has its own result, apart from the other failures, even when the attempt
    // blocked CHV2 and the user was told so.
    return answer == SIM_ANS_ACCESS ? UPL_RC_CHV2_VERIFY_WRONG : UPL_RC_CHV2_VERIFY_FAILED;
}

std::uint16_t upl_chv2_change(const char* old_value, const char* new_value) {
    const Code old_code(old_value);
    const Code new_code(new_value);
    const std::uint16_t answer = sim_cmd_change_chv(old_code.c_str(), new_code.c_str(), 2);
    if (answer != SIM_ANS_OK) {
        ui_sim_pin2_change_status(Chv2Refused(answer));
        return UPL_RC_CHV2_CHANGE_FAILED;
    }
    // The change presented the old value and the card accepted it, so CHV2 counts as verified
    // without a separate VERIFY.
    Chv2(UPL_CHV2_VERIFIED);
    ui_sim_pin2_change_status(UI_SIM_PIN_CHANGE_OK);
    return UPL_RC_DONE;
}

std::uint16_t upl_chv2_unblock(const char* key_value, const char* new_value) {
    const Code key(key_value);
    const Code new_code(new_value);
    std::uint16_t result = UPL_RC_CHV2_UNBLOCK_FAILED;
    std::uint8_t cause = UI_SIM_COMMUNICATION_ERROR;
    // CHV number 17: the unblocking of CHV2.
    switch (sim_cmd_unblock_chv(key.c_str(), new_code.c_str(), 17)) {
        case SIM_ANS_OK:
            // The unblocking counts only once the new value has been verified as well. If that
            // fails, the preset failure and communication error are reported and the cached state
            // stays.
            if (sim_cmd_verify_chv(new_code.c_str(), 2) == SIM_ANS_OK) {
                Chv2(UPL_CHV2_VERIFIED);
                cause = UI_SIM_UNBLOCKING_OK;
                result = UPL_RC_CHV2_UNBLOCKED;
            }
            break;
        // Listed only to keep the communication cause: unlike in the CHV1 unblocking, an unlisted
        // answer is reported as an impossible update.
        case SIM_ANS_ERROR:
            break;
        case SIM_ANS_NO_CHV:
            Chv2(UPL_CHV2_NONE);
            cause = UI_SIM_NO_SECRET_CODE_IN_SIM;
            break;
        case SIM_ANS_ACCESS:
            cause = UI_SIM_WRONG_UNBLOCKING_KEY;
            result = UPL_RC_CHV2_UNBLOCK_WRONG;
            break;
        case SIM_ANS_CHV_BLOCKED:
            Chv2(UPL_CHV2_PERM_BLOCKED);
            cause = UI_SIM_PERMANENTLY_BLOCKED;
            break;
        default:
            cause = UI_SIM_UPDATE_IMPOSSIBLE;
            break;
    }
    ui_sim_pin2_unblock_status(cause);
    return result;
}

// ---- The GSM algorithm ----

namespace {
// Declared ahead because the two public entries stand before its definition. They differ only in
// which cached key receives the result.
std::uint16_t AlgorithmRun(const std::uint8_t* rand16, bool gprs);
}  // namespace

std::uint16_t upl_gsm_algorithm_run(const std::uint8_t* rand16) { return AlgorithmRun(rand16, false); }
std::uint16_t upl_gprs_algorithm_run(const std::uint8_t* rand16) { return AlgorithmRun(rand16, true); }

namespace {
// The key goes into the cached Kc (GSM) or the first 8 bytes of the cached
// GPRS Kc.
std::uint16_t AlgorithmRun(const std::uint8_t* rand16, bool gprs) {
    // The challenge is copied into a local buffer of fixed length, and a null pointer gives
    // sixteen zero bytes.
    std::uint8_t rand[16] = {};
    if (rand16) std::memcpy(rand, rand16, sizeof rand);
    // The GSM algorithm command is only valid with DF GSM or one of its subdirectories selected,
    // so the selection comes first every time, whatever an earlier procedure left selected.
    std::uint16_t answer = SelectDf(DfGsm());
    if (answer == 1) {
        answer = sim_cmd_run_gsm_algorithm(rand);
        if (answer == SIM_ANS_OK) {
            void* block = nullptr;
            answer = sim_cmd_get_response(&block);
            auto* a = static_cast<sim_l2_answer_gsm*>(block);
            if (answer == SIM_ANS_GSM_ALGORITHM && a) {
                std::uint32_t sres;
                // The four response bytes are taken over in memory order, without conversion to a
                // number. The receiver of the event must treat the word the same way.
                std::memcpy(&sres, a->sres, sizeof sres);
                // The key is replaced with interrupts off, so that interrupt code cannot read a
                // mixture of the old and the new one.
                os_irq_disable();
                std::memcpy(gprs ? sim_cache_record()->items.gprs_kc : sim_cache_record()->items.kc, a->kc,
                            sizeof a->kc);
                os_irq_enable();
                // The key is wiped before the block goes back to the allocator, which would
                // otherwise hand the bytes on to the block's next user.
                Wipe(a->kc, sizeof a->kc);
                os_block_dealloc(block);
                sim_event_post(sim_event_word(SIM_EV_GSM_AUTH, 2), 1, sres);
                return UPL_RC_DONE;
            }
            if (block) {
                // An answer of an unexpected kind may still hold key material at an unknown place,
                // so the whole block is wiped and not just one field.
                Wipe(block, os_block_requested_size(block));
                os_block_dealloc(block);
            }
        }
    }
    // Every failure ends here: a failed selection, a refused command or an unfitting answer. The
    // requester thus gets exactly one event per request, with a response of 0.
    sim_event_post(sim_event_word(SIM_EV_GSM_AUTH, 2), UI_SIM_GSM_ALGOR_FAILURE, 0);
    return answer;
}
}  // namespace

// ---- Advice of charge ----

namespace {

// One row describes a charge meter: where it lies on the card, the bit that marks its cached value
// valid and the cache field itself. The pointer to member lets the same code serve both meters.
struct Meter {
    std::uint16_t df, ef;
    std::uint32_t valid;
    std::uint32_t SimCacheItems::*value;
};
// upl_acm_increase uses the request's kind as the index, so the rows must keep the order of the
// kinds. A DF of 0 stands for DF GSM, which MeterDf resolves at the time of use because the
// session can change it.
const Meter kMeters[2] = {{0, UPL_PROC_EF_ACM, SIM_VA_ACM, &SimCacheItems::acm1},
                          {UPL_PROC_DF_PROPRIETARY, UPL_PROC_EF_ACM2, SIM_VA_ACM2, &SimCacheItems::acm2}};

std::uint16_t MeterDf(const Meter& m) { return m.df ? m.df : DfGsm(); }

void TraceKind(std::uint8_t kind) { mon_trace(1, UPL_TRACE_ACM_KIND, &kind); }

}  // namespace

std::uint16_t upl_acm_increase(std::uint8_t kind, std::uint32_t amount) {
    // Without the proprietary directory there is only one meter, so any kind, even an unknown one,
    // is turned into the first before it is checked.
    if (!ProprietaryDf()) kind = UPL_ACM_FIRST;
    if (kind != UPL_ACM_FIRST && kind != UPL_ACM_SECOND) {
        TraceKind(kind);
        ui_sim_acm_increase_status(UI_SIM_UPDATE_IMPOSSIBLE);
        return UPL_RC_DONE;
    }
    const Meter& m = kMeters[kind];
    // Masking first keeps the card and the cache in step: 0x1000005 becomes 5 for both the command
    // and the addition below.
    amount &= 0xFFFFFF;  // the card's meters count 24 bits
    std::uint16_t answer = SelectFile(MeterDf(m), m.ef);
    if (answer == SIM_ANS_OK) answer = sim_cmd_increase(amount);
    std::uint8_t cause = UI_SIM_UPDATE_IMPOSSIBLE;
    if (answer == SIM_ANS_OK) {
        // The cache follows the card by adding the same amount, and only after the card has
        // accepted it. The addition is a read, a change and a write, hence the interrupt lock.
        os_irq_disable();
        sim_cache_record()->items.*m.value += amount;
        os_irq_enable();
        cause = UI_SIM_ACM_INC_OK;
    } else if (answer == SIM_ANS_MAX_REACHED) {
        cause = UI_SIM_ACM_MAX_VALUE_REACHED;
    }
    ui_sim_acm_increase_status(cause);
    return answer == SIM_ANS_NO_CARD ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

std::uint16_t upl_acm_set(std::uint8_t kind, std::uint32_t value) {
    if (!ProprietaryDf()) kind = UPL_ACM_FIRST;
    if (kind > UPL_ACM_BOTH) {
        TraceKind(kind);
        ui_sim_acm_set_status(UI_SIM_UPDATE_IMPOSSIBLE);
        return UPL_RC_DONE;
    }
    value &= 0xFFFFFF;
    std::uint8_t bytes[3];
    Be24(value, bytes);
    // The kind becomes a range of rows: the first meter gives 0 to 0, the second 1 to 1 and both
    // give 0 to 1.
    const std::uint8_t first = kind == UPL_ACM_SECOND ? 1 : 0;
    const std::uint8_t last = kind == UPL_ACM_FIRST ? 0 : 1;
    std::uint16_t answer = 0;
    for (std::uint8_t k = first; k <= last; ++k) {
        const Meter& m = kMeters[k];
        // A meter whose cached value is not valid is passed over without an error. If every chosen
        // meter is passed over, the answer stays 0, which is no success, and an impossible update
        // is reported.
        if (!(sim_cache_control()->valid_a & m.valid)) continue;
        answer = SelectFile(MeterDf(m), m.ef);
        if (answer != SIM_ANS_OK) break;
        // The meters are cyclic files, which a card updates only in the mode for the previous
        // record, with record number 0: the oldest record is overwritten and becomes the current
        // one.
        answer = sim_cmd_update_record(0, kModePrevious, 3, bytes);
        if (answer != SIM_ANS_OK) break;
        os_irq_disable();
        // Each meter's cache is updated right after its own card write. If the second meter then
        // fails, the first keeps the new value on the card and in the cache alike.
        sim_cache_record()->items.*m.value = value;
        os_irq_enable();
    }
    std::uint8_t cause = UI_SIM_UPDATE_IMPOSSIBLE;
    if (answer == 1 || answer == SIM_ANS_OK) cause = UI_SIM_ACM_SET_OK;
    else if (answer == SIM_ANS_NO_CARD) cause = UI_SIM_COMMUNICATION_ERROR;
    ui_sim_acm_set_status(cause);
    return answer == SIM_ANS_NO_CARD ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

std::uint16_t upl_acm_max_set(std::uint32_t value) {
    value &= 0xFFFFFF;
    std::uint8_t cause;
    std::uint16_t answer = SelectDf(DfGsm());
    if (answer != 1) {
        cause = UI_SIM_COMMUNICATION_ERROR;
    } else if ((answer = upl_ef_select(UPL_PROC_EF_ACMMAX)) != SIM_ANS_OK) {
        cause = UI_SIM_UPDATE_IMPOSSIBLE;
    } else {
        std::uint8_t bytes[3];
        Be24(value, bytes);
        answer = sim_cmd_update_binary(0, 3, bytes);
        if (answer == SIM_ANS_OK) {
            // The value and its valid bit are set in one locked step and only after the card has
            // written the file, so a failed request leaves the cached maximum as it was.
            os_irq_disable();
            sim_cache_record()->items.acm_max = value;
            sim_cache_control()->valid_a |= SIM_VA_ACMMAX;
            os_irq_enable();
            cause = UI_SIM_ACM_MAX_VALUE_SET_OK;
        } else {
            cause = UI_SIM_UPDATE_IMPOSSIBLE;
        }
    }
    ui_sim_acm_max_set_status(cause);
    return Lost(answer) ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

std::uint16_t upl_puct_set(const std::uint8_t* puct8) {
    UplPuct puct{};
    if (puct8) std::memcpy(&puct, puct8, sizeof puct);
    // The currency is forced to end within its field, whatever the request holds, because the
    // encoder looks for the terminator.
    puct.currency[3] = '\0';
    os_irq_disable();
    // Here the cache comes before the card: the value is stored and marked valid even if the
    // selection or the update below fails. The card's outcome shows only in the reported cause.
    std::memcpy(sim_cache_record()->items.puct, &puct, sizeof puct);
    sim_cache_control()->valid_a |= SIM_VA_PUCT;
    os_irq_enable();
    std::uint8_t record[5];
    upl_puct_encode(puct, record);
    std::uint8_t cause;
    std::uint16_t answer = SelectDf(DfGsm());
    if (answer != 1) {
        cause = UI_SIM_COMMUNICATION_ERROR;
    } else {
        answer = upl_ef_select(UPL_PROC_EF_PUCT);
        if (answer == SIM_ANS_OK) answer = sim_cmd_update_binary(0, sizeof record, record);
        cause = answer == SIM_ANS_OK ? UI_SIM_PUCT_SET_OK : UI_SIM_UPDATE_IMPOSSIBLE;
    }
    ui_sim_puct_set_status(cause);
    return Lost(answer) ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

// ---- The PLMN selector ----

namespace {

// An entry of three FF bytes is a free place in the PLMN list.
bool Empty(const std::uint8_t* e) { return e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF; }

// Reads the selected transparent EF of `size` bytes into `out`.
bool ReadWhole(std::uint8_t* out, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        const std::size_t piece = std::min(kReadPiece, size - at);
        void* block = nullptr;
        const std::uint16_t code =
            sim_cmd_read_binary(static_cast<std::uint16_t>(at), static_cast<std::uint8_t>(piece), &block);
        const auto* a = static_cast<const sim_l2_answer_data*>(block);
        // A piece shorter than asked for counts as a failure, so a true result means that every
        // byte of `out` was filled.
        const bool ok = code == SIM_ANS_READ_BINARY && a && a->length >= piece;
        if (ok) std::memcpy(out + at, a->data ? a->data : a->bytes, piece);
        if (block) os_block_dealloc(block);
        if (!ok) return false;
        at += piece;
    }
    return true;
}

bool WriteWhole(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        // The pieces are written in order and the first failure stops the loop, so a false result
        // can leave the front part of the file already rewritten.
        const std::size_t piece = std::min(kReadPiece, size - at);
        if (sim_cmd_update_binary(static_cast<std::uint16_t>(at), static_cast<std::uint8_t>(piece), data + at) !=
            SIM_ANS_OK)
            return false;
        at += piece;
    }
    return true;
}

}  // namespace

void upl_plmn_from_request(std::uint16_t value, std::uint8_t byte, std::uint8_t* plmn) {
    // The value's two bytes are copied in memory order. On a little-endian processor 0xF262
    // becomes 62 F2, and the third byte is added behind them.
    std::memcpy(plmn, &value, sizeof value);
    plmn[2] = byte;
}

std::uint16_t upl_plmn_selector_top(const std::uint8_t* plmn) {
    if (!plmn || !(sim_cache_control()->valid_a & SIM_VA_PLMNSEL)) return UPL_RC_DONE;
    const std::size_t count = sim_cache_plmnsel_count();
    std::uint8_t cache[SIM_PLMNSEL_MAX * 3];
    os_irq_disable();
    // The list is worked on in a local copy taken under the lock. The card access that follows
    // takes far too long for interrupts to stay off.
    std::memcpy(cache, sim_cache_record()->items.plmn_sel, sizeof cache);
    os_irq_enable();
    // A network that is already first needs no change, which saves reading and rewriting the file.
    if (count == 0 || sim_plmn_equal(cache, plmn)) return UPL_RC_DONE;

    std::uint16_t size = 0;
    std::uint8_t record_length = 0;
    if (SelectFile(DfGsm(), UPL_PROC_EF_PLMNSEL) != SIM_ANS_OK || !EfInfo(&size, &record_length))
        return UPL_RC_DONE;
    // Only whole entries are counted, and at most 90: a file of 24 bytes has 8. Anything beyond
    // that limit is neither read nor written.
    const std::size_t entries = std::min<std::size_t>(size, kPlmnselFileMax) / 3;
    if (entries < count) return UPL_RC_DONE;  // not the file the cache was read from
    std::uint8_t file[kPlmnselFileMax];
    if (!ReadWhole(file, entries * 3)) return UPL_RC_DONE;

    // The network's place p: among the cached entries; else the first file
    // entry after them that holds it or is empty; else the file's last.
    std::size_t p = 0;
    // The search starts at 1 because place 0 was ruled out above. That leaves p = 0 free to mean
    // that the network is not among the cached entries.
    for (std::size_t i = 1; i < count && !p; ++i)
        if (sim_plmn_equal(cache + 3 * i, plmn)) p = i;
    if (!p) {
        // This is the fallback when the network is not found and no place is empty: the last entry
        // of the file gives way. If the file has no entries beyond the cached ones, the last
        // cached entry is the one lost.
        p = entries - 1;
        for (std::size_t i = count; i < entries; ++i) {
            if (sim_plmn_equal(file + 3 * i, plmn) || Empty(file + 3 * i)) {
                p = i;
                break;
            }
        }
    }
    // Example with three cached entries A B C, a file A B C D E and the network E, so p = 4. D
    // moves to the last place and C goes before it; the cache becomes E A B, and the file ends as
    // E A B C D.
    if (p >= count) {
        // The file's entries from the cache's end to p move down by one and
        // the last cached entry takes the first place after the cache.
        std::memmove(file + 3 * (count + 1), file + 3 * count, 3 * (p - count));
        std::memcpy(file + 3 * count, cache + 3 * (count - 1), 3);
    }
    // For a place beyond the cache all but its last entry move down, that last one having been
    // saved into the file above. For a place inside it only the entries before p move: B in A B C
    // gives B A C.
    const std::size_t moved = std::min(p, count - 1);
    std::memmove(cache + 3, cache, 3 * moved);
    std::memcpy(cache, plmn, 3);
    std::memcpy(file, cache, 3 * count);
    // The network now stands first, so a further copy of it in the file is blanked and its place
    // can be used by a later network.
    for (std::size_t i = 1; i < entries; ++i)
        if (sim_plmn_equal(file + 3 * i, plmn)) std::memset(file + 3 * i, 0xFF, 3);
    // The file is written before the cache is changed. If the write fails, the cached list keeps
    // its old order.
    if (!WriteWhole(file, entries * 3)) return UPL_RC_DONE;
    os_irq_disable();
    std::memcpy(sim_cache_record()->items.plmn_sel, cache, 3 * count);
    os_irq_enable();
    return UPL_RC_DONE;
}

// ---- The short message store ----

const UplSmsStore& upl_sms_store() { return g_sms; }
void upl_sms_store_reset() { g_sms = {}; }

std::uint16_t upl_sms_store_count() {
    // SIM service 4: short message storage.
    if (!sim_cache_service_active(4)) return UPL_RC_SMS_NOT_AVAIL;
    // The selection is made on every call, also when the count is known, so a good result leaves
    // the SMS file selected on the card.
    if (upl_df_select(UPL_DF_TELECOM) != UPL_DF_SELECTED || upl_ef_select(UPL_EF_SMS) != UPL_EF_SELECTED)
        return UPL_RC_SMS_STORE_NOT_OK;
    if (g_sms.counted) return UPL_RC_SMS_STORE_OK;
    std::uint16_t size = 0;
    std::uint8_t record_length = 0;
    if (!EfInfo(&size, &record_length)) return UPL_RC_SMS_STORE_NOT_OK;
    const unsigned count = size / UPL_SMS_RECORD;
    // The count is kept in one byte, so it is limited to 255 instead of wrapping round: 256
    // records would otherwise be stored as 0.
    g_sms.count = static_cast<std::uint8_t>(std::min(count, 255u));
    ui_sim_sms_event(SIM_EV_SMS_7A, g_sms.count);
    g_sms.counted = 1;
    return UPL_RC_SMS_STORE_OK;
}

// ---- ADN and the extension files ----

std::uint16_t upl_adn_init() {
    // Service 2 of the SIM service table is the abbreviated dialling numbers and service 10 is the
    // first extension file. Without service 2 there is no phone book to set up.
    if (!sim_cache_service_active(2)) return UPL_RC_SCM_NOT_AVAIL;
    if (upl_df_select(UPL_DF_TELECOM) != UPL_DF_SELECTED) return UPL_RC_ADN_INIT_NOT_OK;
    if (g_adn.initialised) return UPL_RC_ADN_INIT_OK;
    std::uint16_t size = 0;
    std::uint8_t record_length = 0;
    UplExtFile& ext1 = *upl_ext(UPL_EXT1);
    // The tests run in order and stop at the first that fails, so EfInfo runs only straight after
    // a good selection. A missing extension file is no error: numbers can still be kept without
    // it.
    if (sim_cache_service_active(10) && upl_ef_select(UPL_EF_EXT1) == UPL_EF_SELECTED &&
        EfInfo(&size, &record_length)) {
        upl_ext_setup(UPL_EXT1, size / kExtRecord);
        ext1.available = 1;
    } else {
        ext1.available = 0;
    }
    size = 0;
    record_length = 0;
    // The ADN file comes last, so it is the one left selected after a full initialisation. The
    // sizes were cleared before, so nothing of the extension file's can be taken for its own.
    if (upl_ef_select(UPL_EF_ADN) != UPL_EF_SELECTED || !EfInfo(&size, &record_length))
        return UPL_RC_ADN_INIT_NOT_OK;
    // A record shorter than the 14 bytes of its number part holds no number.
    if (record_length < 14 || size == 0) return UPL_RC_SCM_NOT_AVAIL;
    // For example, 2800 bytes in records of 28 give 100 entries with 14 bytes for the name. More
    // than 255 entries are cut to 255, as the count is one byte.
    g_adn.count = static_cast<std::uint8_t>(std::min<unsigned>(size / record_length, 255));
    g_adn.alpha_length = static_cast<std::uint8_t>(record_length - 14);
    g_adn.number_size = kAdnNumberSize;
    g_adn.readable_invalidated = upl_service_state()->adn_readable_invalidated;
    os_irq_disable();
    SimDialSize& dims = sim_cache_record()->items.adn_size;
    dims.count = g_adn.count;
    dims.alpha_len = g_adn.alpha_length;
    dims.max_number_len = kAdnNumberSize;
    os_irq_enable();
    g_adn.initialised = 1;
    return UPL_RC_ADN_INIT_OK;
}

std::uint16_t upl_ext_usage_scan(UplExtKind kind) {
    static constexpr std::uint16_t kDone[3] = {UPL_RC_EXT1_DONE, UPL_RC_EXT2_DONE, UPL_RC_EXT3_DONE};
    static constexpr std::uint16_t kMore[3] = {UPL_RC_EXT1_MORE, UPL_RC_EXT2_MORE, UPL_RC_EXT3_MORE};
    static constexpr std::uint16_t kAbort[3] = {UPL_RC_EXT1_ABSENT, UPL_RC_EXT2_ABSENT, UPL_RC_EXT3_ABSENT};
    // The kind indexes the three result tables, so a value outside them is treated as the first
    // extension file.
    const unsigned k = kind < 3 ? kind : 0;
    UplExtFile& ext = *upl_ext(static_cast<UplExtKind>(k));
    std::uint8_t i = 0;
    // One call handles a single record, so other work can run between the card reads; the caller
    // repeats it while it gets the "more" result. Identifiers start at 1. The counter is wider
    // than a byte, so that a count of 255 cannot make it wrap and loop for ever.
    for (unsigned id = 1; id <= ext.count; ++id) {
        if (ext.usage[id] == UPL_EXT_USED) {
            i = static_cast<std::uint8_t>(id);
            break;
        }
    }
    if (!i) return kDone[k];
    if (upl_df_select(UPL_DF_TELECOM) != UPL_DF_SELECTED || upl_ef_select(ext.file) != UPL_EF_SELECTED)
        return kAbort[k];
    void* block = nullptr;
    const std::uint16_t answer = sim_cmd_read_record(i, kModeAbsolute, kExtRecord, &block);
    const auto* a = static_cast<const sim_l2_answer_data*>(block);
    if (answer == SIM_ANS_READ_RECORD && a) {
        // The record's next identifier is its 13th byte; a short record has
        // none.
        const std::uint8_t next = a->length >= kExtRecord ? (a->data ? a->data : a->bytes)[kExtRecord - 1] : 0xFF;
        // A next identifier is followed only if it lies in the file, is not the record itself and
        // is not marked or scanned already. Chains that form a ring therefore come to an end. If
        // record 2 points to 5, this call marks 5, the next one reads it and the one after reports
        // the end.
        if (next != 0xFF && next != 0 && next != i && next <= ext.count && ext.usage[next] != UPL_EXT_USED &&
            ext.usage[next] != UPL_EXT_SCANNED) {
            ext.usage[next] = UPL_EXT_USED;
            if (k != UPL_EXT3 && ext.free > 0) --ext.free;
        }
        // Set after the next record has been marked, whether or not there was one. The record no
        // longer counts as waiting, so the next call moves on.
        ext.usage[i] = UPL_EXT_SCANNED;
    } else if (answer == SIM_ANS_TECHNICAL) {
        // A record that the card cannot read is overwritten with FF. If that succeeds it can be
        // used again as a free one; if not, it is taken out of use.
        std::uint8_t blank[kExtRecord];
        std::memset(blank, 0xFF, sizeof blank);
        ext.usage[i] = sim_cmd_update_record(i, kModeAbsolute, kExtRecord, blank) == SIM_ANS_OK ? UPL_EXT_FREE
                                                                                               : UPL_EXT_UNUSABLE;
    } else if (answer == 0) {
        if (block) os_block_dealloc(block);
        return kAbort[k];
    } else {
        ext.usage[i] = UPL_EXT_UNUSABLE;
    }
    if (block) os_block_dealloc(block);
    return kMore[k];
}

// ---- Requests ----

std::uint16_t upl_proc_request(void* message, bool* handled) {
    // The request counts as handled until a null message or an unknown identifier says otherwise.
    // The caller may pass null for `handled`.
    if (handled) *handled = true;
    if (!message) {
        if (handled) *handled = false;
        return UPL_RC_DONE;
    }
    std::uint16_t id;
    // Every request begins with its identifier. It is copied out before the message is read as any
    // one type, and only the view that belongs to the identifier is used below.
    std::memcpy(&id, message, sizeof id);
    auto one = static_cast<sim_upl_code_req*>(message);
    auto two = static_cast<sim_upl_code_change_req*>(message);
    auto value = static_cast<sim_upl_value_req*>(message);
    std::uint16_t result = UPL_RC_DONE;
    switch (id) {
        case SIM_UPL_PIN_VERIFY:
        case SIM_UPL_PIN_DISABLE:
        case SIM_UPL_PIN_ENABLE:
        case SIM_UPL_PIN2_VERIFY: {
            // The last byte is forced to zero, so a field filled to its end still gives a
            // terminated string.
            one->code[sizeof one->code - 1] = '\0';
            const char* c = one->code;
            result = id == SIM_UPL_PIN_VERIFY    ? upl_chv1_verify(c)
                     : id == SIM_UPL_PIN_DISABLE ? upl_chv1_disable(c)
                     : id == SIM_UPL_PIN_ENABLE  ? upl_chv1_enable(c)
                                                 : upl_chv2_verify(c);
            // The procedure has its own copy of the code, which wipes itself. This clears the one
            // in the message, which outlives the call.
            Wipe(one->code, sizeof one->code);
            break;
        }
        case SIM_UPL_PIN_CHANGE:
        case SIM_UPL_PIN_UNBLOCK:
        case SIM_UPL_PIN2_CHANGE:
        case SIM_UPL_PIN2_UNBLOCK: {
            two->old_code[sizeof two->old_code - 1] = '\0';
            two->new_code[sizeof two->new_code - 1] = '\0';
            const char* o = two->old_code;
            const char* n = two->new_code;
            result = id == SIM_UPL_PIN_CHANGE    ? upl_chv1_change(o, n)
                     : id == SIM_UPL_PIN_UNBLOCK ? upl_chv1_unblock(o, n)
                     : id == SIM_UPL_PIN2_CHANGE ? upl_chv2_change(o, n)
                                                 : upl_chv2_unblock(o, n);
            // Both fields are wiped whatever the result, since for an unblocking the first one
            // holds the unblocking key.
            Wipe(two->old_code, sizeof two->old_code);
            Wipe(two->new_code, sizeof two->new_code);
            break;
        }
        case SIM_UPL_GSM_AUTH:
            result = upl_gsm_algorithm_run(static_cast<sim_upl_challenge_req*>(message)->rand);
            break;
        case SIM_UPL_GSM_AUTH_2:
            result = upl_gprs_algorithm_run(static_cast<sim_upl_challenge_req*>(message)->rand);
            break;
        case SIM_UPL_ACM_INCREASE:
            result = upl_acm_increase(value->kind, value->value);
            break;
        case SIM_UPL_ACM_SET:
            result = upl_acm_set(value->kind, value->value);
            break;
        case SIM_UPL_ACM_MAX_SET:
            result = upl_acm_max_set(value->value);
            break;
        case SIM_UPL_PUCT_SET:
            result = upl_puct_set(static_cast<sim_upl_puct_req*>(message)->puct);
            break;
        case SIM_UPL_NETWORK_VALUE: {
            const auto* r = static_cast<const sim_upl_value_byte_req*>(message);
            std::uint8_t plmn[3];
            upl_plmn_from_request(r->value, r->byte, plmn);
            result = upl_plmn_selector_top(plmn);
            break;
        }
        default:
            // An unknown identifier leaves the message untouched and clears the flag, so the
            // caller can tell it from a request that completed with the same result code.
            if (handled) *handled = false;
            break;
    }
    return result;
}
