#include "java_suite_list.h"

#include "java_explorer.h"

std::uint32_t java_explorer_deleg_ACT_QueryMidletFolders(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_FetchJadAndJar(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_ValidateMidlet(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_FormatApplicationsList(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_FormatEmptyList(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_explorer_deleg_ACT_DeallocateApplicationsListItems(java_explorer_delegApplication* e) { return 0; }
void ACT_DeallocateFmanIdList(java_explorer_delegApplication* e) {  }
std::uint32_t java_explorer_deleg_ACT_CheckApplicationSelected(java_explorer_delegApplication* e, std::uint8_t index,
                                                               std::uint8_t key, std::uint8_t first) { return 0; }
void ACT_CheckFirstItemInList(java_explorer_delegApplication* e) {  }
std::uint32_t java_explorer_deleg_ACT_ReformatList(java_explorer_delegApplication* e) { return 0; }
std::uint32_t java_suite_entry_validate(JavaSuiteEntry* entry, std::uint8_t kind) { return 0; }
std::uint8_t java_suite_entry_fetch(JavaSuiteEntry* entry) { return 0; }
