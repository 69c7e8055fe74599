// The TextBox's editor: the phone's full-screen text editor for a MIDlet's
// TextBox (javax.microedition.lcdui.TextBox$EditorAdapter).
#include "ui_natives.h"

namespace eldric_ui {

void textbox_natives_add(Tables&) {}

}  // namespace eldric_ui
