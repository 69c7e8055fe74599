// The option-group panel: a panel of the phone's UI platform used for the
// option groups of selection lists. Its event records of code 67 reach the
// panel with the kind 0x302A and the selection flag as 256 or 0.
#pragma once

#include "panel.h"

// The instance is the panel's.
extern const WidgetClass OptGroup_Class;
