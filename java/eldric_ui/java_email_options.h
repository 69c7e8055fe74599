// The e-mail MIDlet options of the MIDlet explorer (start parameter 2):
// the explorer looks up the e-mail MIDlet (the first child folder of
// JAVA_EMAIL_FOLDER, newest first), checks it and shows its three options:
// open (through the launcher), service setting (an application-specific
// set through the browser settings' activation dialog, or the phone's
// default) and details (through the info delegate). Problems are notes.
// All of it runs in the explorer's state machine.
#pragma once

#include <cstdint>

#include "java_suite_list.h"
#include "ooc.h"
#include "panel.h"

struct java_explorer_delegApplication;

// The folder whose first child is the e-mail MIDlet's suite folder.
constexpr std::uint32_t JAVA_EMAIL_FOLDER = 0;

// Texts.
constexpr std::uint16_t JAVA_EMAIL_TEXT_OPEN = 761;
constexpr std::uint16_t JAVA_EMAIL_TEXT_SERVICE = 800;
constexpr std::uint16_t JAVA_EMAIL_TEXT_DETAILS = 764;
constexpr std::uint16_t JAVA_EMAIL_TEXT_APP_SPECIFIC = 795;
constexpr std::uint16_t JAVA_EMAIL_TEXT_PHONE_DEFAULT = 799;
constexpr std::uint16_t JAVA_EMAIL_TEXT_LABEL_1 = 2776;
constexpr std::uint16_t JAVA_EMAIL_TEXT_LABEL_2 = 2731;
constexpr std::uint16_t JAVA_EMAIL_TEXT_VERSION = 732;
constexpr std::uint16_t JAVA_EMAIL_TEXT_MIDLETS = 731;
// Notes.
constexpr std::uint16_t JAVA_EMAIL_NOTE_FAILED = 738;
constexpr std::uint16_t JAVA_EMAIL_NOTE_NOT_SUPPORTED = 740;
constexpr std::uint16_t JAVA_EMAIL_NOTE_TOO_LARGE = 742;
constexpr std::uint16_t JAVA_EMAIL_NOTE_JAD_INVALID = 743;
constexpr std::uint16_t JAVA_EMAIL_NOTE_JAR_INVALID = 744;
constexpr std::uint16_t JAVA_EMAIL_NOTE_SET_STORED = 511;
constexpr std::uint16_t JAVA_EMAIL_NOTE_DEFAULT_STORED = 514;
// The note text record's format word.
constexpr std::uint32_t JAVA_EMAIL_NOTE_FORMAT = 0x30040002;
// The service setting of the phone's default.
constexpr std::uint8_t JAVA_EMAIL_SETTING_DEFAULT = 0xFF;

// The e-mail steps (result codes as the explorer's machine reads them).
std::uint32_t java_explorer_deleg_ACT_QueryEmailMidletFolder(java_explorer_delegApplication* e);  // 1, 16
std::uint32_t java_explorer_deleg_ACT_FetchEmailJadAndJar(java_explorer_delegApplication* e);     // 1, 2
std::uint32_t java_explorer_deleg_ACT_ValidateEmailMidlet(java_explorer_delegApplication* e);     // 1, 2
std::uint32_t java_explorer_deleg_ACT_InitialiseJavaEmailOptsList(java_explorer_delegApplication* e);  // 1, 2
std::uint32_t java_explorer_deleg_ACT_CheckEmailOption(java_explorer_delegApplication* e);  // 18, 19, 20, 2
// The suite check of the selected entry: 1 ok, else 2 with the note's text
// id in `note`.
std::uint32_t java_explorer_deleg_ACT_CheckMidletValidation(java_explorer_delegApplication* e, std::uint16_t* note);
std::uint32_t java_explorer_deleg_ACT_FormatLaunchParameter(java_explorer_delegApplication* e);   // 1
std::uint32_t java_explorer_deleg_ACT_CheckJavaLauncherExit(java_explorer_delegApplication* e);   // 13, 1
std::uint32_t java_explorer_deleg_ACT_CheckSourceCall(java_explorer_delegApplication* e);         // 15, 35
std::uint32_t java_explorer_deleg_ACT_InitialiseSvcSettingsOptionsList(java_explorer_delegApplication* e);  // 1
std::uint32_t java_explorer_deleg_ACT_CheckSvcSettingOption(java_explorer_delegApplication* e);   // 36, 37
std::uint32_t java_explorer_deleg_ACT_DisplayServiceSettings(java_explorer_delegApplication* e);  // 1
std::uint32_t java_explorer_deleg_ACT_CheckSettingsBrowserReturn(java_explorer_delegApplication* e);  // 1, 12, 2
std::uint32_t java_explorer_deleg_ACT_ApplySvcSettingToMidlet(java_explorer_delegApplication* e);  // 1, 2
std::uint32_t java_explorer_deleg_ACT_ApplyDefaultSettingToMidlet(java_explorer_delegApplication* e);  // 1, 2
std::uint32_t java_explorer_deleg_ACT_FormatInfoParameter(java_explorer_delegApplication* e);     // 1, 2
std::uint32_t java_explorer_deleg_ACT_DeallocateJavaInfoItems(java_explorer_delegApplication* e); // 1
std::uint32_t java_explorer_deleg_ACT_CheckJavaInfoExit(java_explorer_delegApplication* e);       // 12, 13, 2
std::uint32_t java_explorer_deleg_ACT_CheckNoteLost(java_explorer_delegApplication* e);           // 13, 34
std::uint32_t java_explorer_deleg_ACT_SetJavaEmailSelectedOption(java_explorer_delegApplication* e);  // 1

// Stores a service setting in the suite's Java header (a missing header
// gets {code, icon status, 1, 0, setting}): 1 stored, 2 failed.
std::uint32_t java_email_store_setting(const JavaSuiteEntry* entry, std::uint8_t setting);

// The folder whose first child the e-mail mode takes (JAVA_EMAIL_FOLDER
// unless a test gives its own).
void java_explorer_email_folder_set(std::uint32_t folder);

// The notes of the explorer (its error note and its confirmation note).
extern const PANEL_DEFINITION java_explorer_error_note;
extern const PANEL_DEFINITION java_explorer_confirmation_note;

// ---- The explorer's e-mail states (called from its event handlers) ----
void java_email_start(java_explorer_delegApplication* e);
// An answer of the options list in the options or service kinds state.
void java_email_options_answered(java_explorer_delegApplication* e, std::uint16_t event, OocWord index);
// The options list has gone; false when the context is none of the mode's.
bool java_email_options_gone(java_explorer_delegApplication* e, std::uint16_t context);
void java_email_launcher_exit(java_explorer_delegApplication* e, OocWord report);
void java_email_info_exit(java_explorer_delegApplication* e, OocWord report);
void java_email_settings_answer(java_explorer_delegApplication* e, std::uint8_t result, std::uint8_t set);
void java_email_note_lost(java_explorer_delegApplication* e);
// Frees every block of the mode still held.
void java_email_free_blocks(java_explorer_delegApplication* e);
