// The MMS folder dialog: the messages of one MMS folder as a list; the
// chosen one opens in the viewer. Its start block, modes and results are
// in mms_deleg_dialogs.h (the save and send delegates start it too).
#pragma once

#include "mms_deleg_dialogs.h"
#include "ooc.h"

// Any number of instances.
void* mms_folder_delegApplication_create(OocWord unused, void* owner);
