// Stand-in for the screen reporter's widget WidgetRIP (Tools and utility
// applications), a child of the menu panels: a CoreWidget that does nothing
// else. Deleted by the issue that builds the tools applications.
#pragma once

#include "wgt_core.h"

extern const WidgetClass WidgetRIP_Class;
