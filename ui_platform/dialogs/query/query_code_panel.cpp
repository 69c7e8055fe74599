// The code entry panel (its layout and widgets come with the panel's own
// change; until then an empty panel).
#include "query_code_panel.h"

const PANEL_DEFINITION QUERY_CODE_PANEL = {nullptr, nullptr, 0};
