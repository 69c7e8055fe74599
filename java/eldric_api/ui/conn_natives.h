// The natives of a MIDlet's HTTP connection over the phone's own HTTP stack (the http and wap Protocol classes, NetworkConnectionBase).
#pragma once

#include "ui_natives.h"

// Calls of the Java content loader delegate (on the Java task): a waiting
// Java thread is resumed; the next response query fails with IOException.
void java_conn_wake();
void java_conn_error_set();
// Whether a connection is open (connect0 until loaderstop0, a failed
// connect0 or the MIDlet's end); the device control natives read it.
bool java_conn_open();
// The application state as the Java server tells it: the exit's begin (4)
// closes the delegate and gives every slot back.
void java_conn_app_state_handler(int state);
