// Stand-in for the phone-side start's block watch: the kernel's start
// signal is only recorded until the block watch task exists.
#pragma once

void kavo_os_ready_signal();
bool kavo_os_ready_signalled();
