// Stand-in for the input methods that come later (predictive letters, form
// input, special characters and standard numbers): an input method that
// takes no key, so that their modes can be selected.
#pragma once

#include "im_abstr.h"

extern const WidgetClass PendingInputMethod_Class;
