// The protection operations on the WAP setting sets: flag bit 1 (value 2)
// of a set's flags byte marks it write-protected. The settings store reaches
// them through its operations table, installed by WapSett_InstallProtectOps.
#pragma once

#include <cstdint>

// 2 in *value when the set's bit is set and its flags byte is below 16, else
// 0; the read's status.
int WapSett_IsProtected(std::uint8_t type, std::uint8_t index, std::uint8_t* value);
// Keep flag bits 0 to 3, set (or clear) bit 1, write the set back; the
// status of the read or the write.
int WapSett_Protect(std::uint8_t type, std::uint8_t index);
int WapSett_Unprotect(std::uint8_t type, std::uint8_t index);
// The number of protected sets of the type; 48 for an unknown type.
int WapSett_CountProtected(std::uint8_t type, std::uint8_t* count);
void WapSett_InstallProtectOps();
