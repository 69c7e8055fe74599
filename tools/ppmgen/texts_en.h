// The English texts of the language pack.
#pragma once

#include <string>
#include <vector>

namespace ppmgen {

// Texts by text id (0 to 3431); ids without a text of ours hold a
// placeholder that names the id.
std::vector<std::u16string> english_texts();
// The help application's texts (part of english_texts).
void add_help_texts(std::vector<std::u16string>& texts);
// The Java applications' texts (part of english_texts).
void add_java_apps_texts(std::vector<std::u16string>& texts);
// The voice mailbox number delegate's and the voice mail reader's texts
// (part of english_texts; ids with a text already keep it).
void add_vmbx_mailbox_texts(std::vector<std::u16string>& texts);
// The voice message indications' texts (part of english_texts).
void add_vmbx_texts(std::vector<std::u16string>& texts);
// The picture message receiver's texts (part of english_texts).
void add_gms_texts(std::vector<std::u16string>& texts);
// The cell info display's texts (part of english_texts).
void add_cell_info_texts(std::vector<std::u16string>& texts);
// The message engine settings application's texts (part of english_texts).
void add_msg_sett_texts(std::vector<std::u16string>& texts);
// The confirmation query's texts (part of english_texts).
void add_confq_texts(std::vector<std::u16string>& texts);
// The MMS message presentation's texts (part of english_texts; ids with a
// text already keep it).
void add_mms_pres_texts(std::vector<std::u16string>& texts);
// The MMS compose dialog's texts (part of english_texts; ids with a text
// already keep it).
void add_mms_compose_texts(std::vector<std::u16string>& texts);
// The MMS viewer's texts (part of english_texts; ids with a text already
// keep it).
void add_mms_view_texts(std::vector<std::u16string>& texts);
// The MMS delete and details dialogs' texts (the same way).
void add_mms_deldet_texts(std::vector<std::u16string>& texts);
// The MMS application's texts (texts_mms_app_en.cpp).
void add_mms_app_texts(std::vector<std::u16string>& texts);
void add_mselect_texts(std::vector<std::u16string>& texts);
void add_mfind_texts(std::vector<std::u16string>& texts);
// The MMS folder dialog's texts (part of english_texts; ids with a text
// already keep it).
void add_mms_folder_texts(std::vector<std::u16string>& texts);
// The texts of the SMS reader (part of english_texts; ids with a text already
// keep it).
void add_smsread_texts(std::vector<std::u16string>& texts);
// The texts of the SMS folder and message list (part of english_texts; ids with a text already
// keep it).
void add_sms_fcd_texts(std::vector<std::u16string>& texts);
// The texts of the new-message notification (part of english_texts; ids with a text already
// keep it).
void add_smssn_texts(std::vector<std::u16string>& texts);
// The texts of the multiple-selection list (part of english_texts; ids with a text already
// keep it).
void add_mslist_texts(std::vector<std::u16string>& texts);
void add_mbr_texts(std::vector<std::u16string>& texts);
// The texts of the copy to calendar (part of english_texts; ids with a text already
// keep it).
void add_cldr_month_texts(std::vector<std::u16string>& texts);
void add_cldr_copyto_texts(std::vector<std::u16string>& texts);
// The texts of the note viewer.
void add_cldr_viewnote_texts(std::vector<std::u16string>& texts);
void add_cldr_msg_texts(std::vector<std::u16string>& texts);
void add_cldr_fields_texts(std::vector<std::u16string>& texts);
// The texts of the date and time setting delegate (part of english_texts;
// ids with a text already keep it).
void add_rtc_deleg_texts(std::vector<std::u16string>& texts);
void add_nitz_texts(std::vector<std::u16string>& texts);
void add_rtc_app_texts(std::vector<std::u16string>& texts);
void add_cldr_notelist_texts(std::vector<std::u16string>& texts);
void add_cldr_send_texts(std::vector<std::u16string>& texts);
void add_cldr_vcalrx_texts(std::vector<std::u16string>& texts);
// The texts of the calendar application (part of english_texts; ids with a
// text already keep it).
void add_cldr_sably_texts(std::vector<std::u16string>& texts);
void add_cldr_launch_texts(std::vector<std::u16string>& texts);
void add_todo_sably_texts(std::vector<std::u16string>& texts);
void add_ack_texts(std::vector<std::u16string>& texts);
void add_stw_texts(std::vector<std::u16string>& texts);
void add_mmp_texts(std::vector<std::u16string>& texts);
void add_irctrl_texts(std::vector<std::u16string>& texts);
void add_keyguard_texts(std::vector<std::u16string>& texts);
void add_scrsaver_texts(std::vector<std::u16string>& texts);
void add_startup_texts(std::vector<std::u16string>& texts);
void add_upf_texts(std::vector<std::u16string>& texts);
void add_cdtimer_texts(std::vector<std::u16string>& texts);
// The texts of the chat history view (part of english_texts; ids with a text already
// keep it).
void add_smshist_texts(std::vector<std::u16string>& texts);
// The texts of the memory erase delegates and the memory status (part of
// english_texts; ids with a text already keep it).
void add_contacts_erase_texts(std::vector<std::u16string>& texts);
// The texts of the phonebook's erase menu (part of english_texts; ids with a
// text already keep it).
void add_merase_texts(std::vector<std::u16string>& texts);
// The texts of the number type dialog (part of english_texts; ids with a
// text already keep it).
void add_nbrtype_texts(std::vector<std::u16string>& texts);
// The texts of the save dialog (part of english_texts; ids with a text
// already keep it).
void add_msave_texts(std::vector<std::u16string>& texts);
// The texts of the caller groups (part of english_texts; ids with a text
// already keep it).
void add_clig_texts(std::vector<std::u16string>& texts);
void add_mcopy_texts(std::vector<std::u16string>& texts);
// The texts of the speed dials (part of english_texts; ids with a text
// already keep it).
void add_spdmem_texts(std::vector<std::u16string>& texts);
// The texts of the own numbers (part of english_texts; ids with a text
// already keep it).
void add_ownnum_texts(std::vector<std::u16string>& texts);
void add_bcard_texts(std::vector<std::u16string>& texts);
void add_bcardrec_texts(std::vector<std::u16string>& texts);
void add_ota_rt_texts(std::vector<std::u16string>& texts);
// The texts of the fixed dialling numbers (part of english_texts; ids with
// a text already keep it).
void add_fdn_texts(std::vector<std::u16string>& texts);
void add_infonum_texts(std::vector<std::u16string>& texts);
// The texts of the service numbers (part of english_texts; ids with a text
// already keep it).
void add_sdn_texts(std::vector<std::u16string>& texts);
// The texts of the cell broadcast application (part of english_texts; ids with a text already
// keep it).
void add_cb_app_texts(std::vector<std::u16string>& texts);
// The texts of the cell broadcast reading and topic index (part of english_texts; ids with a text already
// keep it).
void add_cb_read_texts(std::vector<std::u16string>& texts);
// The texts of the cell broadcast routing dialog (part of english_texts; ids with a text already
// keep it).
void add_cb_dlg_texts(std::vector<std::u16string>& texts);
// The WIM manager's texts (part of english_texts; ids with a text already
// keep it).
void add_wim_manager_texts(std::vector<std::u16string>& texts);
// The media list's and the media objects' texts (part of english_texts;
// ids with a text already keep it).
void add_media_list_texts(std::vector<std::u16string>& texts);
// The placeholder of a text id without a text.
std::u16string placeholder_text(unsigned id);
// Gives text id `id` the text `t` unless it has a text already.
void put_if_untold(std::vector<std::u16string>& texts, unsigned id, const char* t);

}  // namespace ppmgen
