#include "wta_ui_wizard.h"
