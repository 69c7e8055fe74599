// Stand-in for the permanent memory's idle erase: one step per idle pass,
// counted.
#pragma once

void pmm_idle_erase_step();
unsigned long pmm_idle_erase_step_count();
