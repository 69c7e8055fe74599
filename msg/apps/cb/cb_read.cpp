// The reading flows of the cell broadcast application.
#include "cb_read.h"

#include "cb_app_internal.h"

void cb_read_list_start(cbApplication* a) {
    cb_app_note(a, CB_NOTE_INFORMATION, 1057);
    cb_app_menu_notify(a, CB_ITEM_READ);
    cb_app_idle(a);
}
void cb_read_new_open(cbApplication* a) { cb_app_idle(a); }
void cb_read_class0_open(cbApplication* a) { cb_app_idle(a); }
void cb_read_index_start(cbApplication* a) { cb_app_idle(a); }
void cb_read_event(cbApplication* a, std::uint16_t, OocWord, OocWord, OocWord) { cb_app_idle(a); }
void cb_read_use_details_text(cbApplication*) {}
void cb_read_free(cbApplication* a) { cb_index_browse_free(a); }
