// How the dialogs below the phonebook start its browser: the phonebook's
// side registers the browser's create function when the UI task starts, so
// the number fetch dialog and the other pickers of a contact reach the
// browser without linking the phonebook's libraries.
#pragma once

#include "ooc.h"

// The browser's create function: (object number, owner) -> the browser, or
// null while one exists.
using MfetchBrowserCreate = void* (*)(OocWord object, void* owner);

// Null: no browser can be started (creation gives null).
void mfetch_browser_hook_set(MfetchBrowserCreate create);
MfetchBrowserCreate mfetch_browser_hook();

// A browser for `owner` through the registered function; null without one,
// or while a browser exists.
void* mfetch_browser_create(OocWord object, void* owner);
