// ZN_TASK runs the link layer's own loop.
#include "tasks.h"
#include "zn.h"

void ZN_TASK_entry() { zn_task(); }
