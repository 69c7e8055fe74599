// ZN_TASK runs the link layer's own loop; YBUS_TASK the YBUS medium's.
#include "tasks.h"
#include "ybus_media.h"
#include "zn.h"

void ZN_TASK_entry() { zn_task(); }
void YBUS_TASK_entry() { ybus_task(); }
