// The folder and compose dialogs as the delegates' tests script them: a
// caller creates one for itself and starts it with its start block; it
// answers once with the code the test has set and frees itself. The folder
// dialog can first delete the oldest message of a folder the test names,
// as a user freeing memory would, and answers when the store has deleted
// it (a failed delete answers MMS_FOLDER_NOTHING).
#pragma once

#include <cstdint>

#include "mms_deleg_dialogs.h"
#include "ooc.h"

void* mms_folder_fake_create(OocWord unused, void* caller);
void* mms_compose_fake_create(OocWord unused, void* caller);

// The folder dialog's answer (MMS_FOLDER_NOTHING by default); with
// `delete_from` (a message store folder id, 2 inbox to 5 drafts) the oldest
// message of that folder is deleted first. Both stay until changed or reset.
void mms_folder_deleg_script(OocWord answer, std::uint8_t delete_from = 0);
int mms_folder_deleg_started();
std::uint8_t mms_folder_deleg_last_mode();
int mms_folder_deleg_deleted();
int mms_folder_deleg_alive();
void mms_folder_deleg_reset();

// The compose dialog's answer (3 by default: sent).
void mms_compose_deleg_script(OocWord answer);
int mms_compose_deleg_started();
// The start block of the last start, as it was then.
ComposeStart mms_compose_deleg_last();
int mms_compose_deleg_alive();
void mms_compose_deleg_reset();
