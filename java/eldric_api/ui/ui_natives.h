// The natives of the phone's Java UI classes (com.velto.mid.impl.ujx.ui and
// javax.microedition.lcdui): graphics, pixmaps and images, fonts and texts,
// style, colours and device information, key maps and display events. Each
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

}  // namespace eldric_ui

// Every table above, added to the options' natives.
void eldric_ui_natives_add(kvm::Options& options);
