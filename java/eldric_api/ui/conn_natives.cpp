#include "conn_natives.h"

namespace eldric_ui {

void conn_natives_add(Tables&) {}

}  // namespace eldric_ui

void java_conn_wake() {}
void java_conn_error_set() {}
bool java_conn_open() { return false; }
