// ZN_TASK runs the link layer's own loop; YBUS_TASK and RS232_TASK their
// media's.
#include "rs232_media.h"
#include "tasks.h"
#include "ybus_media.h"
#include "zn.h"

void ZN_TASK_entry() { zn_task(); }
void YBUS_TASK_entry() { ybus_task(); }
void RS232_TASK_entry() { rs232_task(); }
