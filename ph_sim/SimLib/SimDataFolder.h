// The data folder of this emulator instance: the permanent memory's image
// and the flash drive. One emulator process uses a data folder at a time.
#pragma once

#include <string>

#include "host/instance.h"

// The property that names the folder; without it the folder is
// data_dir()/<instance id>.
constexpr const char* SIM_DATA_FOLDER_PROPERTY = "PermanentMemoryFolder";

std::string SimDataFolder();

// Claims the data folder for this process (see host::folder_claim). A folder
// that cannot be used is reported once per folder and kind on standard error
// and in the log: in use by another emulator, or not writable (with the
// system's reason).
host::FolderClaim SimDataFolderClaim();

// The start's check, before the phone software runs: true when the data
// folder is this emulator's. False when another emulator uses it: the start
// is refused, and the reason (also in `refusal`) goes to standard error, the
// log and the host's log listener. A folder that cannot be written does not
// stop the start (the permanent memory then keeps nothing); it is reported.
bool SimStartDataFolderCheck(std::string* refusal = nullptr);
