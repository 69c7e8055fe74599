// The SIM toolkit test-script list: 323 scripts in 22 folders below the run
// folder's "stk_scripts", with a cursor that the tester's function keys
// step to the next script or to the first script of the next folder.
#pragma once

#include <cstdint>

constexpr std::uint32_t ATK_TEST_SCRIPT_COUNT = 323;

const char* atk_test_script_path(std::uint32_t index);
const char* atk_test_script_next();
const char* atk_test_folder_next();
std::uint32_t atk_test_index_next(std::uint32_t index);
// "/" and the folder's name of entry index, or null when its path has no
// folder; valid until the next call.
const char* atk_test_folder_name(std::uint32_t index);
std::uint32_t atk_test_cursor_get();
// Test hook: puts the cursor on an entry.
void atk_test_cursor_set(std::uint32_t index);
