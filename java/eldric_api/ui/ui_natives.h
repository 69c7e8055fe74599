// The natives of the phone's Java classes beyond CLDC (com.velto.mid.impl.ujx.ui,
// javax.microedition.lcdui and javax.microedition.rms): graphics, pixmaps
// and images, fonts and texts, style, colours and device information, key
// maps and display events, record stores, the TextBox's editor, device
// control and sounds, HTTP and socket connections. Each
// group adds its tables; eldric_ui_natives_add adds them all to a VM's
// options (the Java server hands it to the port at its creation).
#pragma once

#include <vector>

#include "kvm.h"

namespace eldric_ui {

using Tables = std::vector<const kvm::NativeTable*>;

void graphics_natives_add(Tables& tables);  // graphics_natives.cpp
void pixmap_natives_add(Tables& tables);    // pixmap_natives.cpp
void font_natives_add(Tables& tables);      // font_natives.cpp
void style_natives_add(Tables& tables);     // style_natives.cpp
void key_natives_add(Tables& tables);       // key_natives.cpp
void rms_natives_add(Tables& tables);       // rms_natives.cpp
void textbox_natives_add(Tables& tables);   // textbox_natives.cpp
void device_natives_add(Tables& tables);    // device_natives.cpp
void sound_natives_add(Tables& tables);     // sound_natives.cpp
void conn_natives_add(Tables& tables);      // conn_natives.cpp
void socket_natives_add(Tables& tables);    // socket_natives.cpp

}  // namespace eldric_ui

// Every table above, added to the options' natives.
void eldric_ui_natives_add(kvm::Options& options);
