// The MMS dialogs the save and send delegates start: the folder dialog
// (to free memory) and the compose dialog (to edit a prepared reply). They
// sit in the MMS application's library, above this one, and start the
// delegates themselves, so they are reached through this table, which that
// library fills at start-up. Without an entry a start finds no dialog and
// the delegate goes on as for a dialog that could not be
// created.
#pragma once

#include "ooc.h"

using MmsDialogCreate = void* (*)(OocWord unused, void* owner);

void mms_deleg_dialogs_set(MmsDialogCreate folder, MmsDialogCreate compose);

// A new folder or compose dialog owned by `owner`, or none.
void* mms_deleg_folder_create(void* owner);
void* mms_deleg_compose_create(void* owner);
