// Stand-in for the MDI and STI drivers' start steps (one register write
// each in the real drivers); counted only.
#pragma once

void hw_mdi_start_step();
void hw_sti_start_step();
unsigned long hw_mdi_start_step_count();
