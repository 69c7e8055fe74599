// The MMS compose dialog: writes or edits one MMS message (a UTF-8 text
// part, one image, the subject) in the common text editor and sends, saves
// or previews it. Its start block and modes are in mms_deleg_dialogs.h
// (the send delegate starts it too).
#pragma once

#include <cstdint>

#include "mms_deleg_dialogs.h"
#include "ooc.h"

constexpr std::uint32_t MMS_COMPOSE_MAX_TEXT = 1000;
constexpr std::uint32_t MMS_COMPOSE_MAX_SIZE = 46080;

// None while an instance lives.
void* mms_compose_delegApplication_create(OocWord unused, void* owner);
