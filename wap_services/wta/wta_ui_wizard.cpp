#include "wta_ui_wizard.h"

#include "cm_commgr.h"
#include "kmf_msg.h"

void* WTA_Ui_Wizard_new(void*, WtaUiReplyFn) { return nullptr; }

void wta_ui_wizard_request(void*, void* sender, std::uint8_t* message) {
    CM_KMFMes_Free(message);
    if (sender) ooc_send0(sender, 0xC00B);
}

void wta_ui_wizard_message(void*, void*, std::uint8_t* message, std::uint16_t) { CM_KMFMes_Free(message); }

OocWord wta_ui_wizard_event(void*, std::uint16_t, OocWord, OocWord) { return 0; }
