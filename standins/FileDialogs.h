// Stand-in for the file management applications' dialogs (the real ones
// come with those applications): the file save dialog (started with 0x8090
// and a file save block; reports 0x8091 with a code, and finally 0x8091
// with code 5) and the file selection (started with 0x80A0; reports 0x80A1
// with a code and the chosen file id, and finally 0x80A1 with code 6).
#pragma once

#include <cstdint>

#include "ooc.h"

constexpr std::uint16_t FILE_SAVE_DELEG_START = 0x8090;
constexpr std::uint16_t FILE_SAVE_DELEG_REPORT = 0x8091;
constexpr std::uint16_t FILE_SELECT_DELEG_START = 0x80A0;
constexpr std::uint16_t FILE_SELECT_DELEG_REPORT = 0x80A1;

void* FileSaveDelegApplication_create(OocWord unused, void* owner);
void* FileSelectDelegApplication_create(OocWord unused, void* owner);
