// The idle loop of the infrared stack's kernel-harness programs, which link
// the stack and the kernel without the phone's composition root: it only
// lets simulated time pass.
#include "kavo_interrupt.h"
#include "os.h"

void os_idle_loop() {
    for (;;) kavo_idle_wait();
}
