// The idle loop of the adapter's kernel-harness program, which links the
// framework and the kernel without the phone's composition root: it only
// lets simulated time pass.
#include "kavo_interrupt.h"
#include "os.h"

void os_idle_loop() {
    for (;;) kavo_idle_wait();
}
