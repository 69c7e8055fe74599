// How the save dialog's users that lie below it in the library graph start
// it: the number type dialog (which the save dialog itself starts) and the
// browser's i-mode extensions. The UI task registers the dialog's create
// function when it starts, so these users reach the dialog without linking
// its library.
#pragma once

#include "ooc.h"

// The save dialog's create function: (object number, owner) -> the dialog,
// or null while one exists.
using MsaveDlgCreate = void* (*)(OocWord object, void* owner);

// Null: no save dialog can be started (creation gives null).
void msave_dlg_hook_set(MsaveDlgCreate create);
MsaveDlgCreate msave_dlg_hook();

// A save dialog for `owner` through the registered function; null without
// one, or while a dialog exists.
void* msave_dlg_hook_create(OocWord object, void* owner);
