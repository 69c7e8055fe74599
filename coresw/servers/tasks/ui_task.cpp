// The UI task and the SIM server task: simple events, the UI timers and the
// panel server's update cycle while the task is idle.
#include <cstring>
#include <iterator>

#include "speed_dial.h"
#include "startup_app.h"
#include "als_app.h"
#include "aoc_appl.h"
#include "aoc_server.h"
#include "bookmark_send.h"
#include "bookmarks_app.h"
#include "call_screens.h"
#include "call_summary.h"
#include "call_timers.h"
#include "redial_app.h"
#include "cipher_app.h"
#include "ack_set.h"
#include "multipart_deleg.h"
#include "rtc_deleg.h"
#include "SettingsRecordSets.h"
#include "upf_app.h"
#include "cldr_alarm_app.h"
#include "cldr_launch.h"
#include "cldr_notelist.h"
#include "cldr_sably.h"
#include "cldr_viewnote.h"
#include "cldr_vcalrx.h"
#include "cldr_server_object.h"
#include "nitz_app.h"
#include "todo_sably.h"
#include "dial_gsm.h"
#include "endkey_apps.h"
#include "engine_tasks.h"
#include "homezone_app.h"
#include "incall_app.h"
#include "clig.h"
#include "mcopy.h"
#include "mcopyone.h"
#include "spdmem.h"
#include "ownnum.h"
#include "bcardrec.h"
#include "ota_rt.h"
#include "fdn.h"
#include "infonum.h"
#include "sdn.h"
#include "msave_app.h"
#include "mo_sound.h"
#include "note_panels.h"
#include "merase_app.h"
#include "mstat_app.h"
#include "security_server.h"
#include "sms_alphabet.h"
#include "sms_memory_server.h"
#include "gsm_dial_string.h"
#include "SettingsChanged.h"
#include "sec_change.h"
#include "sec_key.h"
#include "sec_level.h"
#include "sec_query.h"
#include "ss_appl.h"
#include "ss_server.h"
#include "ss_msg.h"
#include "simatk_app.h"
#include "simatk_call_module.h"
#include "simatk_req_classes.h"
#include "simatk_server.h"
#include "simatk_ss_module.h"
#include "upl_atk_envelope.h"
#include "ussd_apps.h"
#include "GroupMember.h"
#include "UPfServer.h"
#include "inbox_server.h"
#include "inbox.h"
#include "mcn.h"
#include "mbr_browser.h"
#include "mfetch_browser_hook.h"
#include "msave_dlg.h"
#include "msave_dlg_hook.h"
#include "mfind.h"
#include "mselect.h"
#include "msg_sett_app.h"
#include "mms_app.h"
#include "cb_app.h"
#include "sms_gms.h"
#include "sms_vmbx.h"
#include "inbox_sett.h"
#include "java_manager_appl.h"
#include "java_link_deleg.h"
#include "java_subscriber_appl.h"
#include "java_options_list_app.h"
#include "v_viewer.h"
#include "vw_picview.h"
#include "bcallback_app.h"
#include "brsett.h"
#include "cm_commgr.h"
#include "cod_app.h"
#include "colour_ond_app.h"
#include "keyguard_app.h"
#include "drm_app.h"
#include "editor_app.h"
#include "emerg_deleg.h"
#include "engine_app.h"
#include "imode_extns.h"
#include "indicator_app.h"
#include "irctrlapp.h"
#include "help_app.h"
#include "http_ui_app.h"
#include "ssl_ui.h"
#include "menu_server.h"
#include "netselect_app.h"
#include "note_app.h"
#include "ota_push_app.h"
#include "os_cpu.h"
#include "os_mem.h"
#include "hw_board.h"
#include "os_startup.h"
#include "panel_server.h"
#include "rz_browser_application.h"
#include "scktws_server.h"
#include "soft_ind_appl.h"
#include "soft_notif_appl.h"
#include "start_url_app.h"
#include "task_support.h"
#include "tasks.h"
#include "wait_note_app.h"
#include "vvol_objects.h"
#include "wap_conn_server.h"
#include "uwnappl_app.h"
#include "wutappl_app.h"
#include "wapshortcut_app.h"
#include "wrm_app.h"
#include "wta_manager_app.h"
// The WTA manager server (object 0x3D).
#include "wta_server.h"
#include "cdtimer_app.h"
#include "power_i_app.h"
#include "rssi_gprs_app.h"
#include "screen_saver_app.h"
#include "rtc_app.h"
#include "rz_optionslist.h"
#include "rz_selectlist.h"
#include "rz_widgetif.h"
#include "sim_server.h"
#include "sim_start.h"
#include "wim_seed.h"
#include "wap_sec_if.h"
#include "wim_manager.h"
#include "wimui_scrcrpt_if.h"
#include "sms_class0.h"
#include "sms_mt.h"
#include "sms_settings.h"
#include "stw_app.h"

// The UI task's start table: the socket server first; the panel server, the
// idle editor, the menu server, the UI services, the power application and
// the help application; the WAP connection settings server (object 60,
// which starts the settings and bookmark stores) and the browser's objects, the WAP service
// applications among them (the download descriptor application 0x60, the
// DRM messages 0x61, the service inbox 0x62 and its settings 0x63, the
// browser settings 0x67, the WTA manager application 0x6C, the warranty
// display 0x91 (made when first addressed), the two-choice setting 0x92,
// the WAP shortcut 0x93; the push application
// 0x65 is made at the task's start); the Java applications menu 0xE2 and
// the Java options list application 0xE4; then the stand-in for the members of the start-up groups
// whose objects are not built yet.
namespace {
constexpr auto M = group_member_standin_entry;
// The toolkit's fixed dialling check reads a USSD string as the SS messages
// decode it: the record {1, data coding scheme, 1, length, bytes}.
int UssdDecode(const std::uint8_t* record, ucs2_char* out, std::uint32_t room) {
    return gsm_ussd_string_decode(reinterpret_cast<const UssdData*>(record), out, room) ? 1 : 0;
}
// The user profiles application keeps its timed-profile record in the
// record set of group 0x65 and runs the time entry and the clock setting
// as delegates.
int UpfTimedRecord(std::uint8_t mode, std::uint8_t bytes[UPF_TIMED_RECORD_BYTES]) {
    UpfTimedRecordRequest request{};
    request.item = UPF_TIMED_ITEM;
    request.length = UPF_TIMED_RECORD_SIZE;
    if (mode == UPF_TIMED_WRITE) std::memcpy(request.data, bytes, UPF_TIMED_RECORD_BYTES);
    const std::uint8_t failed = upf_timed_record_access(mode, &request);
    if (mode == UPF_TIMED_READ && !failed) std::memcpy(bytes, request.data, UPF_TIMED_RECORD_BYTES);
    return failed;
}
void UpfCreate(std::uint16_t object) {
    upf_timed_record_use(UpfTimedRecord);
    upf_delegates_use([](void* app) { return multipart_delegApplication_create(0, app); },
                      [](void* app) { return rtc_delegApplication_create(0, app); });
    upfApplication_create(object);
}
const CM_StartEntry kUiStart[] = {
    {SCKTWS_SERVER_OBJECT, 0, ScktWs_Create},
    {PANEL_SERVER_OBJECT, 0, PanelServer_create},
    {EDITOR_APP_OBJECT, 0, EditorApp_create},
    {MENU_SERVER_OBJECT, 0, MenuServer_create},
    {UI_SERVICE_SOFT_NOTIFICATIONS, 0, SoftNotifAppl_create},
    {UI_SERVICE_SOFT_INDICATIONS, 0, SoftIndAppl_create},
    {UI_SERVICE_NOTES, 0, NoteApp_create},
    {UI_SERVICE_INDICATORS, 0, IndicatorApp_create},
    {POWER_I_APP_OBJECT, 0, power_iApplication_create},
    {HELP_APP_OBJECT, 0, helpApplication_create},
    {RSSI_GPRS_APP_OBJECT, 0, rssi_gprsApplication_create},
    {COLOUR_OND_APP_OBJECT, 0, colour_ondApplication_create},
    {WAIT_NOTE_APP_OBJECT, 0, WML_WaitNoteApp_Create},
    {OPTIONSLIST_OBJECT, 0, OptionsList_Create}, {RZWIDGETIF_OBJECT, 0, RZWidgetIF_Create},
    {SELECTLIST_OBJECT, 0, SelectList_Create},
    {BOOKMARKS_APP_OBJECT, 0, bookmarks_app_create}, {BCALLBACK_APP_OBJECT, 0, bcallbackApplication_create},
    {INBOX_SERVER_OBJECT, 0, INBOXServer_Create},
    {WAP_CONN_SERVER_OBJECT, 0, WAP_CONNServer_Create},
    // The WTA manager server (resource 0x88), made at start.
    {WTA_MANAGER_SERVER_OBJECT, 0, WTA_Manager_Server_create},
    // The settings store (0x41, resource 0x7A, a member of the start-up
    // groups): a stand-in until it is built; the SIM toolkit's SET UP CALL
    // asks it for the caller identity setting before the call.
    {0x41, 0, [](std::uint16_t o) { settings_changed_standin_create(o); }},
    // The user profile server (0x42): a stand-in until it is built. The
    // call server of resource 0x01 (0x46, the GSM call server with call
    // control by SIM), after the servers it asks at its start: the charge
    // server of resource 7 (0xEA), whose limit state refuses calls, and
    // the security server of resource 8 (0x47); the SS server of resource 6 with call
    // control by SIM (0x48); the SIM toolkit server (0x49, resource 0x5A),
    // which checks USSD strings against fixed dialling as the SS server
    // decodes them.
    // Its profiles start with their defaults: the first, active, sounds the
    // keys and rings for every caller, as a new phone's does.
    {UPF_SERVER_OBJECT, 0, [](std::uint16_t o) { upf_server_standin_create(o); }},
    {AOC_SERVER_OBJECT, 0, [](std::uint16_t o) { AocServer_create(o); }},
    // The calendar server (0x44, resource 0x13), member 0x44 of groups 22
    // and 37: the notes, the calendar settings and the note alarms.
    {CLDR_SERVER_OBJECT, 0, CalendarServer_create},
    {ZN_OBJ_SECURITY_SERV, 0, [](std::uint16_t o) { security_server_create(o); }},
    {SIMATK_CALL_MODULE_OBJECT, 0, [](std::uint16_t o) { simatk_call_module_create(o); }},
    {SIMATK_SS_MODULE_OBJECT, 0, [](std::uint16_t o) { simatk_ss_module_create(o); }},
    {SIMATK_SRV_OBJECT, 0,
     [](std::uint16_t o) {
         simatk_req_ussd_decoder_set(UssdDecode);
         simatk_server_create(o);
     }},
    // The SMS memory server (0x4C, resource 0x14): the store of short
    // messages on the SIM card, in the phone memory and in the templates.
    {SMS_MEMORY_SERVER_OBJECT, 0, [](std::uint16_t o) { SMSMemoryServer_create(o); }},
    {RZ_BROWSER_PANEL_OBJECT, 0, RZ_Browser_AppPanel_Create},
    {RZ_BROWSER_APPLICATION_OBJECT, 0, RZ_Browser_Application_Create}, {COD_APP_OBJECT, 0, CodApp_Create},
    {DRM_APP_OBJECT, 0, DrmApp_Create},
    {INBOX_UI_OBJECT, 0, InboxUI_Create}, {INBOX_SETTINGS_OBJECT, 0, InboxSettings_Create},
    {IMODE_EXT_APP_OBJECT, 0, ImodeExtApp_Create}, {PICTURE_VIEWER_OBJECT, 0, PictureViewer_Create},
    {BROWSER_SETT_OBJECT, 0, BrowserSett_Create}, {VVIEWER_OBJECT, 0, VViewer_Create}, {WAPSECIF_OBJECT, 0, WAPSecIf_create},
    {WIM_MANAGER_OBJECT, 0, WimManager_create},
    {WTA_MANAGER_APP_OBJECT, 0, WTA_Manager_Application_create},
    {ENGINE_APP_OBJECT, 0, engine_app_ujxApplication_create}, M(115),
    // The in-call end key proxy (0x74), which the panel server hands its
    // message 0x55.
    {LA_INCALL_ENDKEY_APP_OBJECT, 0, la_incall_endkey_app_create},
    // The crypto layer's random seed keeper (0x75).
    {CRYPTOLIB_APPL_OBJECT, 0, CryptolibAppl_create}, M(118), M(119),
    M(120),
    // The IrDA control application (0x7A): switching infrared on and its
    // indicator.
    {IRCTRLAPP_OBJECT, 0, irctrlappApplication_create},
    M(123), M(124), M(126), M(127), M(128), M(129), M(130), M(131), M(132),
    M(133),
    // The keyguard (0x86): the keypad lock, its automatic delay and the
    // star-key shortcut's target.
    {KEYGUARD_OBJECT, 0, keyguardApplication_create},
    M(135), M(137), M(138), M(139),
    // The screen saver (0x8C): its time-out on the idle screen, the clock
    // panel and its settings menu.
    {SCRSAVER_OBJECT, 0, screen_saverApplication_create},
    // The start-up presentation (0x8D): the start-up tone and lights, the
    // picture and texts, once the security server has started. Its start is
    // taken at once: held until the security server's start-up (the PIN
    // entered, which never comes without a card), it would hold the
    // start-up groups after its own, and with them the phone's running
    // state, before which the host passes no key to the PIN query.
    {STARTUP_APP_OBJECT, 0,
     [](std::uint16_t o) {
         startup_sources_set(startup_mode_get, hw_reset_reason_get);
         startup_start_hold_set(false);
         startupApplication_create(o);
     }},
    M(142),
    // The user profiles application (0x8F): the profile menus, the active
    // profile on the idle screen, timed profiles.
    {UPF_APP_OBJECT, 0, UpfCreate},
    {UWNAPPL_OBJECT, 1, uwnapplApplication_create}, {WRM_OBJECT, 1, wrmApplication_create},
    {WUTAPPL_OBJECT, 0, wutapplApplication_create}, {WAPSHORTCUT_OBJECT, 0, wapshortcut_appApplication_create},
    M(148), {SSL_UI_OBJECT, 0, ssl_uiApplication_create}, {HTTP_UI_OBJECT, 0, http_uiApplication_create},
    // The alarm clock (0x98): its alarm, indicator and ringing screen.
    {ACK_SET_OBJECT, 0, ack_setApplication_create},
    // The calendar (0x99), made when first addressed; the calendar launcher
    // (0x9A): the Organiser menu's calendar and to-do items; the calendar's
    // note list (0x9B) and note viewer (0x9C), made when first addressed.
    {CLDR_SABLY_START_ID, 1, [](std::uint16_t o) { cldr_sablyApplication_create(o, nullptr); }},
    {CLDR_LAUNCH_OBJECT, 0, sably_cldr_launchApplication_create},
    {NOTELIST_START_ID, 1, [](std::uint16_t o) { cldr_notelistApplication_create(o, nullptr); }},
    {0x9C, 1, [](std::uint16_t o) { cldr_viewnoteApplication_create(o, nullptr); }},
    // The calendar alarm (0x9D): a due note's alarm screen; the reception of
    // calendar objects (0x9E); the network time (0x9F).
    {CLDR_ALARM_OBJECT, 0, cldr_alarmApplication_start}, {VCALRX_OBJECT, 0, vcalreceiveApplication_create},
    {NITZ_OBJECT, 0, nitzApplication_create},
    // The countdown timer (0xA0): its menu items, alarm and interval sets.
    {CDTIMER_OBJECT, 0, int_cdtimerApplication_create},
    // The to-do list (0xA1), made when the launcher first starts it.
    {TODO_OBJECT, 1, [](std::uint16_t o) { todo_sablyApplication_create(o, nullptr); }},
    // The clock (0xA2): the idle screen's time and date, the clock settings
    // and the date and time asked for at start-up.
    {RTC_APP_OBJECT, 0, rtcApplication_create},
    // The stopwatch (0xA3), made when the menu first starts it.
    {STW_OBJECT, 1, stwApplication_create},
    // The business card reception (0xA4).
    {BCARDREC_OBJECT, 0, bcardrecApplication_create},
    // The phonebook's caller groups in the Contacts menu (0xA5), made when
    // the menu first starts them.
    {CLIGCTRL_OBJECT, 1, cligctrlApplication_create},
    // The phonebook's erase menu (0xA6).
    {MERASE_OBJECT, 0, meraseApplication_create},
    // The phonebook's find and the idle screen's location shortcut (0xA7).
    {MFIND_APP_OBJECT, 0, mfind_appApplication_create},
    // The phonebook's save and number type functions (0xA8), made when the
    // menu first starts them.
    {MSAVE_APP_OBJECT, 1, msave_appApplication_create},
    // The phonebook's list view (0xA9), made when the menu server first
    // addresses it.
    {MSCRSEL_OBJECT, 1, mscrselApplication_create},
    // The phonebook memory status (0xAA), made when the menu first starts it.
    {MSTAT_OBJECT, 1, mstatApplication_create},
    // The phonebook's speed dials in the Contacts menu (0xAC), made when
    // the menu first starts them.
    {SDMEM_OBJECT, 1, sdmemApplication_create},
    {OWNNUM_OBJECT, 0, own_number_displayApplication_create}, M(173), {FDN_OBJECT, 0, fdnApplication_create},
    // The information numbers of the SIM (0xAF), made at start-up.
    {INFONUM_OBJECT, 0, infonumApplication_create},
    // The phonebook's copy menu (0xB0).
    {MCOPY_OBJECT, 0, mcopyApplication_create},
    // The copy of one phonebook entry (0xB1), made when first addressed.
    {MCOPYONE_OBJECT, 1, [](std::uint16_t o) { mcopyoneApplication_create(o, nullptr); }},
    // The phonebook's memory in use (0xB2).
    {MSELECT_OBJECT, 0, mselectApplication_create},
    // The Contacts menu's service numbers (0xB3).
    {SDN_OBJECT, 0, sdnApplication_create},
    // The alternate line service (0xB4).
    {ALS_APP_OBJECT, 0, alsApplication_create},
    // The advice of charge application (0xB5).
    {AOC_APPL_OBJECT, 0, aoc_applApplication_create},
    // The idle screen's dial application (0xB6) and the dialler (0xB7); the
    // outgoing call screen (0xB8), GSM Incoming call (0xB9) and the in-call
    // application (0xC2).
    {DIAL_GSM_APP_OBJECT, 0, dial_gsm_app_create}, {DIAL_GSM_COMMON_OBJECT, 0, dial_gsm_common_create},
    {OUTGOING_CALL_OBJECT, 0, outgoing_call_create}, {GSM_INCOMING_CALL_OBJECT, 0, gsm_incoming_call_create},
    // Automatic redial (0xBA).
    {REDIAL_APP_OBJECT, 0, RedialApplication_create},
    // Speed dialling (0xBB).
    {DIAL_SPEED_OBJECT, 0, dial_speedApplication_create},
    // The call timers (0xBC).
    {CALL_TIMERS_OBJECT, 0, callt_ui_ujx2Application_create},
    // The ciphering indicator (0xBD).
    {CIPHER_APP_OBJECT, 0, cipher_appApplication_create},
    // The redial blacklist's clearing at the next key (0xBE).
    {CLEAR_BLACKLIST_OBJECT, 0, ClearBlackListApp_create},
    // The call summary note (0xBF).
    {CALL_SUMMARY_OBJECT, 0, ctn_appl_aocApplication_create},
    // The emergency call delegate (0xC0), made when it is first asked for.
    {EMERG_DELEG_OBJECT, 1, ujx2_ui_emerg_deleg_start_entry},
    // The home zone display (0xC1).
    {HOMEZONE_OBJECT, 0, homezoneApplication_create},
    {INCALL_APP_OBJECT, 0, incall_app_create},
    // The network selection (0xC3).
    {NETSELECT_APP_OBJECT, 0, netselectApplication_create},
    // The code change (0xC5).
    {SEC_CHANGE_OBJECT, 0, sec_changeApplication_create},
    // The security code query (0xC6).
    {SEC_QUERY_OBJECT, 0, sec_queryApplication_create},
    // The security settings: the PIN code request and the security level
    // (0xC7).
    {SEC_LEVEL_OBJECT, 0, second_sec_levelApplication_create},
    // The security code entry (0xC8): the idle screen's PIN key sequences.
    {SEC_KEY_OBJECT, 0, sec_keyApplication_create},
    // The SIM toolkit application (0xC9): the toolkit server's UI provider.
    {SIMATK_APP_OBJECT, 0, simatkApplication_create}, M(202),
    // The supplementary services application (0xCB).
    {SS_APPL_OBJECT, 0, ss_appl_ujx2Application_create},
    // The end key application (0xCC): its panel's end key releases every
    // call.
    {ENDKEY_APP_OBJECT, 0, endkey_app_create},
    // The USSD dialogues (0xCD).
    {USSD_APP_OBJECT, 0, ussdApplication_create}, M(207), M(209),
    // The received ringing tones (0xD2): WDP port 5505, the PC link's tones
    // and dispatched ringing-tone and MIDI content.
    {OTA_RT_OBJECT, 0, ota_rtApplication_start_entry},
    M(211), M(212),
    // The volume application (0xD5): the volume keys, the volume bar and
    // the stored volume levels.
    {VVOL_APPL_OBJECT, 0, vvol_applApplication_create},
    // The message engine's UI side (0xD8): the link to the storage engine
    // of MESSAGING_TASK.
    engine_ui_start_entry(),
    // The message engine settings (0xD9), made when its menu item asks.
    {MSG_SETT_APP_OBJECT, 1, msg_sett_appApplication_start_entry},
    // The MMS application (0xDA): the MMS submenu, the new-message
    // indicator and soft notifications.
    {MMS_APP_OBJECT, 0, mms_appApplication_create},
    // The cell broadcast application (0xDB): the cell broadcast menu, the
    // routing of the user's topics and languages, pages on the idle screen
    // and as notifications.
    {CB_APP_OBJECT, 0, [](std::uint16_t object) { cbApplication_create(object, nullptr); }},
    // The class-0 message application (0xDC): flash messages shown at once.
    {SMSCLASS0_OBJECT, 0, smsclass0Application_start_entry},
    // The picture message receiver (0xDD) on port 5514.
    {SMSGMS_OBJECT, 0, smsgmsApplication_start_entry},
    // The cell info display (0xDE).
    {MCN_OBJECT, 0, mcnApplication_start_entry},
    // The messages application (0xDF): new messages, delivery reports, the
    // messages menu's folders and message options.
    {SMSMT_OBJECT, 0, sms_mtApplication_start_entry},
    // The SMS parameter settings (0xE0), made when it is first addressed.
    {SMSSETT_OBJECT, 1, smssettApplication_start_entry},
    // The voice message indications (0xE1).
    {SMSVMBX_OBJECT, 0, smsvmbxApplication_start_entry},
    {JAVA_MANAGER_APPL_OBJECT, 0, java_manager_applApplication_Create},
    {JAVA_SUBSCRIBER_APPL_OBJECT, 0, java_subscriber_applApplication_Create},
    {JAVA_OPTIONS_APP_OBJECT, 0, java_options_list_appApplication_Create},
    {0, 0, nullptr},
};
CM_ComMgrDyn g_ui_dyn;
CM_ComMgrRecord g_ui_list[206];
std::uint16_t g_ui_numbers[] = {246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262,
                                263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279,
                                280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 0};
CM_ComMgrInstance g_ui_commgr = {&g_ui_dyn, g_ui_list, kUiStart, g_ui_numbers, "CM_UI", 206, 0, 17};
}  // namespace
// The SIM server (object 50) of group 4, "SIM", with its services, the
// information numbers service among them.
namespace {
// Call control by the SIM reads USSD strings by their cell broadcast
// coding and tells SS strings by the dial-string parser.
bool DialStringParsed(const char* text) {
    SsRequest* record = nullptr;
    gsm_dial_string_parse(text, &record);
    if (!record) return false;
    os_block_dealloc(record);
    return true;
}
void SimServerCreate(std::uint16_t object) {
    UplCallControlCalls calls;
    calls.dcs_alphabet = cb_dcs_alphabet;
    calls.dial_string_parsed = DialStringParsed;
    upl_call_control_calls_set(calls);
    SIM_Server_create(object);
}
const CM_StartEntry kSimServerStart[] = {{SIM_SRV_OBJECT, 0, SimServerCreate}, {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_sim_server_commgr, "CM_SIM_SERVER", 5, 1, kSimServerStart, 0)

namespace {

constexpr os_timer_id kUiTimerFirst = 112;  // DUNMOR_UI_TIMER_1
constexpr os_timer_id kUiRegeveTimer = 120;  // DUNMOR_UI_REGEVE_TIMER
constexpr os_timer_id kUiTimerLast = 128;   // CALL_CHARGE_TIMER_8

// The UI task's OS timers: DUNMOR_UI_TIMER_1 to 8, the low-power
// DUNMOR_UI_REGEVE_TIMER and CALL_CHARGE_TIMER_1 to 8.
constexpr CM_TimerPair kUiTimers[] = {
    {112, 1}, {113, 1}, {114, 1}, {115, 1}, {116, 1}, {117, 1}, {118, 1}, {119, 1}, {120, 3},
    {121, 1}, {122, 1}, {123, 1}, {124, 1}, {125, 1}, {126, 1}, {127, 1}, {128, 1},
};

// Reads a live block's id, count and arguments, frees it and acts on it.
int UiEvent(CM_SimpleEvent* e) {
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const unsigned count = CM_SimpleEvent_Count(e);
    const SimWord args[3] = {e->args[0], e->args[1], e->args[2]};
    os_block_dealloc(e);
    tasks::ui_event_act(id, count, args, true);
    return 1;
}

// A UI timer that delivers a number instead of its constant block acts like
// the block: the DUNMOR timers go to the framework timers, the others are
// dropped (among them QN_TIMER0, which nothing here starts).
int UiTimer(std::uint16_t os_timer) {
    if (os_timer >= kUiTimerFirst && os_timer <= kUiRegeveTimer) return 0;
    return 1;
}

int SimServerEvent(CM_SimpleEvent* e) {
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const unsigned count = CM_SimpleEvent_Count(e);
    const SimWord args[3] = {e->args[0], e->args[1], e->args[2]};
    os_block_dealloc(e);
    tasks::ui_event_act(id, count, args, false);
    return 1;
}

}  // namespace

namespace {
// The key code of simple events 200 and 201: their first argument.
std::uint16_t Key(unsigned count, const SimWord* args) { return count > 0 ? static_cast<std::uint16_t>(args[0]) : 0; }
}  // namespace

namespace tasks {

// The contact pickers below the phonebook (the number fetch dialog and
// others) start its browser through their hook, set with the start table;
// the same for the save dialog's users below it.
void ui_task_start_table_use(const CM_StartEntry* table) {
    g_ui_commgr.start = table ? table : kUiStart;
    mfetch_browser_hook_set(mbrApplication_create);
    msave_dlg_hook_set(msave_dlgApplication_create);
}
const CM_StartEntry* ui_task_start_table() { return kUiStart; }

void ui_event_act(std::uint16_t id, unsigned count, const SimWord* args, bool special_ids) {
    if (special_ids) {
        if (id >= UI_EVENT_TIMER_FIRST && id <= UI_EVENT_TIMER_LAST) {
            CM_Timer_Expired(static_cast<std::uint16_t>(id - UI_EVENT_TIMER_FIRST + kUiTimerFirst));
            return;
        }
        switch (id) {
        case UI_EVENT_KEY_A: MessageParser_SendKey(Key(count, args), 3, UI_KEY_PRESS); return;
        case UI_EVENT_KEY_B: MessageParser_SendKey(Key(count, args), 6, UI_KEY_RELEASE); return;
        case UI_EVENT_KEY_C: MessageParser_SendKey(0xF002, 0, 0); return;
        case UI_EVENT_KEY_D: MessageParser_SendKey(0xE802, 0, 0); return;
        case UI_EVENT_IGNORED: return;
        default: break;
        }
    }
    if (count > 3) return;
    CM_ComMgr_BroadcastEvent(id, count > 0 ? args[0] : 0, count > 1 ? args[1] : 0, count > 2 ? args[2] : 0);
}

}  // namespace tasks

void UI_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_ui_commgr, kUiTimers, std::size(kUiTimers), UiTimer, UiEvent,
                                             tasks::commgr_trace};
    // The security server reads the start-up reason when the start table
    // creates it.
    security_server_startup_mode_use(startup_mode_get);
    CM_TaskLoop_Init(config);
    // The start-URL application and the push application take the host's
    // requests from the start on, before their groups start them.
    StartUrlApp_Create(START_URL_APP_OBJECT);
    OtaPushApp_Create(OTA_PUSH_APP_OBJECT);
    PanelServer_startup_mode_use(startup_mode_get);
    ScktWs_AnswerWhenIdle(true);
    // The download links' Send starts the bookmark sender, whose library
    // lies above the links delegate's.
    LinkDeleg_SetSenderCreate([](void* owner) -> void* { return BookmarkSender_Create(owner); });
    // The contact pickers below the phonebook start its browser through
    // their hook; the save dialog's users below it start the dialog so.
    mfetch_browser_hook_set(mbrApplication_create);
    msave_dlg_hook_set(msave_dlgApplication_create);
    // The sound media objects, below the UI services, confirm a ringing
    // tone set with the confirmation note.
    mo_sound_note_set(&NOTE_WAIT);
    for (;;) {
        const SimWord word = os_msg_receive();
        // The UI timers deliver the kernel's constant event blocks (no
        // arguments): acted on like posted events, nothing to free.
        if (tasks::timer_of_block_word(word, kUiTimerFirst, kUiTimerLast) >= 0) {
            const auto* block = reinterpret_cast<const std::uint8_t*>(word);
            std::uint16_t w;
            std::memcpy(&w, block + 2, sizeof w);
            const SimWord none[3] = {0, 0, 0};
            tasks::ui_event_act(static_cast<std::uint16_t>(w & 0x1FFF), 0, none, true);
            CM_ComMgr_DrainLocalQueue();
            CM_ComMgr_UpdateSubscriptions();
        } else {
            CM_TaskLoop_Handle(config, word);
        }
        // At the end of the queue: the screen, then the socket reads that
        // waited for it (an answer may bring the next request at once).
        while (os_msg_count_read() == 0) {
            do {
                PanelServer_idle_update();
            } while (CM_ComMgr_DrainLocalQueue() != 0);
            if (ScktWs_AnswerReady() == 0) break;
        }
    }
}

void SIM_SERVER_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_sim_server_commgr, nullptr, 0, tasks::drop_timer, SimServerEvent,
                                             tasks::commgr_trace};
    CM_TaskLoop_Init(config);
    interrupt_nest_enter();
    for (;;) {
        interrupt_nest_leave();
        const SimWord word = os_msg_receive();
        interrupt_nest_enter();
        CM_TaskLoop_Handle(config, word);
    }
}
