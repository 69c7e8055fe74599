// What the supplementary services application does without a selection:
// the SIM ready chain (IMSI check, restore for a new SIM, the CUG setting
// stored, the SIM's call-forward flags copied, the service profile applied
// to the menu, the CPHS information read), the factory reset, the restore
// of the settings and the idle screen's divert indicator.
#include <cstring>

#include "ss_appl.h"
#include "ui_types.h"

namespace {

using App = SsAppl;

// Copies through memcpy because the answers are byte buffers and p + at need not be aligned. The
// caller must have checked that at + 4 bytes are there.
std::uint32_t Word(const std::uint8_t* p, std::uint32_t at) {
    std::uint32_t w;
    std::memcpy(&w, p + at, sizeof w);
    return w;
}
// The shift binds tighter than the mask, so this is (w >> bit) & 1. For w = 0x10, bit 4 gives true
// and bit 3 false.
bool Bit(std::uint32_t w, unsigned bit) { return (w >> bit & 1u) != 0; }

// Length must be at least the number of bytes listed, since the loop writes them without checking
// against it.
void SimRequest(App* a, std::initializer_list<std::uint8_t> bytes, std::uint32_t length) {
    std::uint8_t* m = ss_appl_msg(length);
    if (!m) return;
    std::uint32_t k = 0;
    for (std::uint8_t b : bytes) m[k++] = b;
    ss_appl_send(a, SS_APPL_RES_SIM, m);
}

// Step 3: the SIM's call-forward flags.
void ReadFlags(App* a) {
    SimRequest(a, {0, SS_SIM_FLAGS_REQ, 0x3A}, 3);
    a->state = SS_READ_FLAGS;
}

// Step 4 (after a restore): the CUG setting (now 0) labelled and stored.
void StoreCug(App* a) {
    // The return point names the step that follows the store write: ss_appl_chain_cug_stored,
    // which goes on with the flags.
    ss_appl_push(a, SS_RP_CHAIN_CUG_STORED);
    ss_appl_cug_menu_set(a);
    // High byte first, whatever the processor's byte order: a setting of 0x0102 is stored as 01
    // 02.
    const std::uint8_t value[2] = {static_cast<std::uint8_t>(a->cug_setting >> 8),
                                   static_cast<std::uint8_t>(a->cug_setting)};
    ss_appl_store_write(a, SS_STORE_ITEM_CUG, value, 2);
    a->state = SS_STORE_CUG;
}

// Step 5 after the indicator: the indicators of a request taken away, the
// service profile read.
void ReadCsp(App* a) {
    // This point is pushed and popped around the removal, so the stack is level again before the
    // profile's own point goes on. ss_appl_csp_answer takes that one off.
    ss_appl_push(a, SS_RP_CHAIN_INDICATORS);
    ss_appl_indicators_remove(a);
    ss_appl_pop(a);
    ss_appl_push(a, SS_RP_CHAIN_CSP);
    // Line index 1 is sent only when the second line is both selected and supported. In the other
    // cases the profile is asked for with 0.
    const std::uint8_t line = a->selected_line == 1 && a->line2_supported ? 1 : 0;
    SimRequest(a, {0, SS_SIM_CSP_REQ, 0x3B, 0, line}, 5);
    a->state = SS_READ_CSP;
}

// First half of a reset, shared by the direct call and the end of the SIM chain. The rest waits in
// ss_appl_reset_stored until this write is done, and reset_pending stays 1 until
// ss_settings_restore clears it.
void OwnNumberReset(App* a) {
    a->reset_pending = 1;
    ss_appl_push(a, SS_RP_RESET_STORED);
    a->quiet_store = 1;
    a->option_group = 87;
    const std::uint8_t zero = 0;
    ss_appl_store_write(a, SS_STORE_ITEM_OWN_NUMBER, &zero, 1);
    ss_appl_menu_label(a, SS_ITEM_OWN_NUMBER, SS_TXT_OWN_DEFAULT);
    ss_appl_menu_mark(a, SS_ITEM_OWN_DEFAULT);
    a->state = SS_STORE_OWN_NUMBER;
}

// The visibility call takes a hidden flag, so the sense is inverted here: shown passes 0, hidden
// passes 1.
void Show(App* a, std::uint16_t item, bool shown) { ss_appl_menu_visibility(a, item, shown ? 0 : 1); }

}  // namespace

void ss_appl_sim_ready(SsAppl* a) {
    SimRequest(a, {0, SS_SIM_IMSI_REQ, 0xFA}, 3);
    a->state = SS_CHECK_IMSI;
}

// Only a full answer saying "new SIM" wipes the settings. A missing or short answer goes on as for
// a known SIM, so a failed read costs the user nothing.
void ss_appl_imsi_answer(SsAppl* a) {
    if (a->received && a->received_length >= 4 && a->received[3] == SS_SIM_NEW) {
        ss_settings_restore(a, SsRestore::new_sim);
        StoreCug(a);
        return;
    }
    ReadFlags(a);
}

void ss_appl_chain_cug_stored(SsAppl* a) { ReadFlags(a); }

void ss_appl_flags_answer(SsAppl* a) {
    const std::uint8_t* p = a->received;
    if (p && a->received_length >= 5 && p[3] == 1) {
        std::uint32_t flags = 0;
        // Read first so that the other bits of the word survive the write. With no record yet,
        // flags stays 0.
        ss_settings_read_field(SS_SET_FLAGS, &flags, 4);
        flags &= ~(SS_FLAG_LINE1 | SS_FLAG_LINE2);
        if ((p[4] & 0x0F) == 0x0A) flags |= SS_FLAG_LINE1;
        if ((p[4] >> 4) == 0x0A) flags |= SS_FLAG_LINE2;
        ss_settings_write_field(SS_SET_FLAGS, &flags, 4);
    }
    // The indicator update pops this point and goes on to ReadCsp, so it must be pushed before the
    // call or the chain stops here.
    ss_appl_push(a, SS_RP_CHAIN_FLAGS);
    ss_appl_divert_indicator_update(a);
}

void ss_appl_csp_answer(SsAppl* a) {
    ss_csp_apply(a, a->received, a->received_length);
    ss_appl_pop(a);
    ss_appl_push(a, SS_RP_CHAIN_CPHS);
    SimRequest(a, {0, SS_SIM_CPHS_REQ, 0x3F}, 3);
    a->state = SS_CSP_CPHS;
}

// End of the chain. A waiting reset goes first and leaves panel_to_reopen alone, so the panel is
// reopened when the chain runs through again after the reset.
void ss_appl_cphs_answer(SsAppl* a) {
    const std::uint8_t* p = a->received;
    a->fax_data_mailbox = 0;
    if (p && a->received_length >= 16 && p[3] == 1) {
        const std::uint32_t w = Word(p, 12);
        // Both bits are needed: 0x30 in the low byte gives 1, 0x10 alone gives 0.
        a->fax_data_mailbox = Bit(w, 4) && Bit(w, 5) ? 1 : 0;
    }
    ss_appl_pop(a);
    if (a->reset_pending) {
        OwnNumberReset(a);
        return;
    }
    if (a->panel_to_reopen == SS_REOPEN_NONE) {
        ss_appl_return_to_idle(a);
        return;
    }
    ss_appl_panel_cancel(a);
    const std::uint8_t which = a->panel_to_reopen;
    // Cleared before the reopening, so that a later run of the chain does not open the same panel
    // again.
    a->panel_to_reopen = SS_REOPEN_NONE;
    ss_appl_entry_reopen(a, which);
}

void ss_appl_factory_reset(SsAppl* a) { OwnNumberReset(a); }

// Second half of the reset. Storing the CUG setting enters the SIM chain at that step, so flags,
// profile and CPHS information are read again and the menu is set anew.
void ss_appl_reset_stored(SsAppl* a) {
    // The reset's own write shows no note (quiet store).
    ss_settings_restore(a, SsRestore::reset);
    StoreCug(a);
}

// Both variants clear the numbers, delay and CUG index. Only new_sim also drops the two line
// flags, as they belong to the previous card; a reset keeps them.
void ss_settings_restore(SsAppl* a, SsRestore variant) {
    if (variant == SsRestore::new_sim) {
        std::uint32_t flags = 0;
        ss_settings_read_field(SS_SET_FLAGS, &flags, 4);
        flags &= ~(SS_FLAG_LINE1 | SS_FLAG_LINE2);
        ss_settings_write_field(SS_SET_FLAGS, &flags, 4);
    }
    static const std::uint8_t kZeros[SS_SET_RECENT_SIZE] = {};
    ss_settings_write_field(SS_SET_RECENT_LINE1, kZeros, SS_SET_RECENT_SIZE);
    const std::uint8_t delay = SS_DELAY_DEFAULT;
    ss_settings_write_field(SS_SET_DELAY, &delay, 1);
    const std::uint16_t index = 0;
    ss_settings_write_field(SS_SET_CUG_INDEX, &index, 2);
    a->cug_setting = SS_CUG_OFF;
    a->own_number = 0;
    ss_appl_menu_label(a, SS_ITEM_CUG, SS_TXT_CUG_OFF);
    ss_appl_menu_mark(a, SS_ITEM_CUG_OFF);
    ss_appl_menu_label(a, SS_ITEM_OWN_NUMBER, SS_TXT_OWN_DEFAULT);
    ss_appl_menu_mark(a, SS_ITEM_OWN_DEFAULT);
    // Must be cleared before the chain runs on: ss_appl_cphs_answer would otherwise start the
    // reset again, endlessly.
    a->reset_pending = 0;
}

void ss_csp_apply(SsAppl* a, const std::uint8_t* p, std::uint32_t n) {
    // The words read reach byte 44; a shorter answer counts as not read.
    if (!p || n < 44 || p[3] != 1) {
        static const std::uint16_t kAll[] = {2187, 175, 176, 177, 178, 153, 41,  154, 158, 162, 166,
                                             170,  225, 203, 259, 264, 269, 274, 279, 284, 289};
        for (std::uint16_t item : kAll) Show(a, item, true);
        return;
    }
    const std::uint32_t valid = Word(p, 4), offering = Word(p, 8), restriction = Word(p, 12), other = Word(p, 16),
                        completion = Word(p, 20), identification = Word(p, 36);
    // The added word counts only when bit 0 of the valid word is set. Otherwise it is 0, and the
    // items that depend on it are hidden below.
    const std::uint32_t added = Bit(valid, 0) ? Word(p, 40) : 0;

    const bool id0 = Bit(identification, 0), id1 = Bit(identification, 1);
    if (!id0 && !id1) {
        Show(a, SS_ITEM_OWN_NUMBER, false);
    } else {
        Show(a, SS_ITEM_OWN_NUMBER, true);
        Show(a, SS_ITEM_OWN_DEFAULT, true);
        Show(a, SS_ITEM_OWN_ON, id0);
        Show(a, SS_ITEM_OWN_OFF, id1);
    }

    // Bits 1 to 4 are the divert kinds; with none set the whole entry goes. 0x0C shows the entry
    // with busy and no reply only.
    if ((offering & 0x1E) == 0) {
        Show(a, SS_ITEM_DIVERT_ENTRY, false);
    } else {
        Show(a, SS_ITEM_DIVERT_ENTRY, true);
        const bool all = Bit(offering, 4);
        Show(a, SS_ITEM_DIVERT_ALL, all);
        Show(a, SS_ITEM_DIVERT_FAX, all);
        Show(a, SS_ITEM_DIVERT_DATA, all);
        // With all three conditional diverts offered, one "not available" item replaces them.
        if ((offering & 0x0E) == 0x0E) {
            Show(a, SS_ITEM_DIVERT_BUSY, false);
            Show(a, SS_ITEM_DIVERT_NO_REPLY, false);
            Show(a, SS_ITEM_DIVERT_UNREACHABLE, false);
            Show(a, SS_ITEM_DIVERT_NOT_AVAILABLE, true);
        } else {
            Show(a, SS_ITEM_DIVERT_NOT_AVAILABLE, false);
            Show(a, SS_ITEM_DIVERT_BUSY, Bit(offering, 3));
            Show(a, SS_ITEM_DIVERT_NO_REPLY, Bit(offering, 2));
            Show(a, SS_ITEM_DIVERT_UNREACHABLE, Bit(offering, 1));
        }
    }

    if ((restriction & 0x1F) == 0) {
        Show(a, SS_ITEM_BARRING, false);
        Show(a, SS_ITEM_BARRING_PASSWORD, false);
    } else {
        Show(a, SS_ITEM_BARRING, true);
        Show(a, SS_ITEM_BARRING_PASSWORD, true);
        Show(a, 154, Bit(restriction, 4));
        Show(a, 158, Bit(restriction, 3));
        Show(a, 162, Bit(restriction, 2));
        Show(a, 166, Bit(restriction, 1));
        Show(a, 170, Bit(restriction, 0));
    }

    Show(a, SS_ITEM_CUG, Bit(other, 1));
    Show(a, SS_ITEM_WAITING, Bit(completion, 1));
    for (std::uint16_t item : {259, 264, 269, 274, 279}) Show(a, item, Bit(added, 6));
    Show(a, SS_ITEM_DIVERT_FAX, Bit(added, 3));
    Show(a, SS_ITEM_DIVERT_DATA, Bit(added, 2));
}

std::uint32_t ss_divert_graphic(std::uint32_t flags, bool line2_supported) {
    const bool line1 = (flags & SS_FLAG_LINE1) != 0, line2 = (flags & SS_FLAG_LINE2) != 0;
    if (line1) {
        if (!line2_supported) return SS_DIVERT_ONE_LINE;
        return line2 ? SS_DIVERT_BOTH_LINES : SS_DIVERT_LINE1_OF_TWO;
    }
    if (line2_supported && line2) return SS_DIVERT_LINE2_OF_TWO;
    return 0;
}

// Also a junction of the application's sequences: after the indicator it pops one return point and
// continues there, so callers push theirs first. Unreadable flags count as no divert and remove
// the indicator.
void ss_appl_divert_indicator_update(SsAppl* a) {
    std::uint32_t flags = 0;
    const bool read = ss_settings_read_field(SS_SET_FLAGS, &flags, 4);
    const std::uint32_t graphic = read ? ss_divert_graphic(flags, a->line2_supported != 0) : 0;
    if (graphic) {
        a->divert_graphic[0] = 3;
        a->divert_graphic[1] = attr_long(SS_ATTR_GRAPHIC);
        a->divert_graphic[2] = graphic;
        ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator_divert()), ooc_ptr(a->divert_graphic), 0);
    } else {
        ooc_send1(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator_divert()));
    }
    const std::uint16_t point = ss_appl_pop(a);
    switch (point) {
    case SS_RP_SHOW_RETURN_ITEM:
        if (a->return_item) {
            ss_appl_menu_show(a, a->return_item);
            a->return_item = 0;
        }
        ss_appl_return_to_idle(a);
        break;
    case SS_RP_IDLE:
    case SS_RP_STARTUP_INDICATOR: ss_appl_return_to_idle(a); break;
    case SS_RP_CHAIN_FLAGS: ReadCsp(a); break;
    case SS_RP_RESULT_LIST:
    case SS_RP_NOTE_WAIT:
    case SS_RP_NOTE_NOTICE: ss_appl_indicator_continue(a, point); break;
    default: break;
    }
}

// The progress indicator is removed only if it was shown, and the flag is cleared so that a second
// call does not remove it again. The text indicator's removal is sent on each call.
void ss_appl_indicators_remove(SsAppl* a) {
    if (a->indicators_shown == 1) {
        ooc_send1(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator_ss_progress()));
        a->indicators_shown = 0;
    }
    ooc_send1(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator_text()));
}
