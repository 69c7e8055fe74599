// ZN_TASK runs the link layer's own loop; YBUS_TASK, RS232_TASK, the MDI
// and the STI tasks their media's.
#include "mdi_media.h"
#include "rs232_media.h"
#include "sti_media.h"
#include "tasks.h"
#include "ybus_media.h"
#include "zn.h"

void ZN_TASK_entry() { zn_task(); }
void YBUS_TASK_entry() { ybus_task(); }
void RS232_TASK_entry() { rs232_task(); }
void MDI_SEND_TASK_entry() { mdi_send_task(); }
void MDI_RCV_TASK_entry() { mdi_receive_task(); }
void STI_SEND_TASK_entry() { sti_send_task(); }
void STI_RECEIVE_TASK_entry() { sti_receive_task(); }
