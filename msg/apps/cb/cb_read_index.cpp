// The topic index browser of the cell broadcast application.
#include "cb_app_internal.h"
#include "cb_read.h"

void cb_index_browse_start(cbApplication* a, std::uint8_t) { cb_app_idle(a); }
bool cb_index_browse_event(cbApplication*, std::uint16_t, OocWord, OocWord, OocWord) { return false; }
void cb_index_browse_free(cbApplication*) {}
