#include "java_email_options.h"

#include "java_explorer.h"

std::uint32_t java_explorer_deleg_ACT_QueryEmailMidletFolder(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_FetchEmailJadAndJar(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_ValidateEmailMidlet(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_InitialiseJavaEmailOptsList(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_CheckEmailOption(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_CheckMidletValidation(java_explorer_delegApplication* e, std::uint16_t* note) { return 0; }
std::uint32_t java_explorer_deleg_ACT_FormatLaunchParameter(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_CheckJavaLauncherExit(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_CheckSourceCall(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_InitialiseSvcSettingsOptionsList(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_CheckSvcSettingOption(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_DisplayServiceSettings(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_CheckSettingsBrowserReturn(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_ApplySvcSettingToMidlet(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_ApplyDefaultSettingToMidlet(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_FormatInfoParameter(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_DeallocateJavaInfoItems(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_CheckJavaInfoExit(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_CheckNoteLost(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_SetJavaEmailSelectedOption(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_email_store_setting(const JavaSuiteEntry* entry, std::uint8_t setting) { return 0; }
