/*
 * Collects the tables of each native group in one list, then appends the list to the options,
 * behind the natives already there and in the order of the calls.
 */
#include "ui_natives.h"

void eldric_ui_natives_add(kvm::Options& options) {
    eldric_ui::Tables tables;
    eldric_ui::graphics_natives_add(tables);
    eldric_ui::pixmap_natives_add(tables);
    eldric_ui::font_natives_add(tables);
    eldric_ui::style_natives_add(tables);
    eldric_ui::key_natives_add(tables);
    eldric_ui::rms_natives_add(tables);
    eldric_ui::textbox_natives_add(tables);
    eldric_ui::device_natives_add(tables);
    eldric_ui::sound_natives_add(tables);
    eldric_ui::conn_natives_add(tables);
    eldric_ui::socket_natives_add(tables);
    options.natives.insert(options.natives.end(), tables.begin(), tables.end());
}
