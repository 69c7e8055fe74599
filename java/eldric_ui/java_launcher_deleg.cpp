#include "java_launcher_deleg.h"

JAVA_LAUNCH JavaWidgetParams = {0, JAVA_WIDGET_INITIAL_ZONE, JAVA_WIDGET_START_VALUE};

const PANEL_DEFINITION java_launcher_panel = {nullptr, nullptr, 978};

void* java_launcher_delegApplication_Create(std::uint16_t, void*) { return nullptr; }
