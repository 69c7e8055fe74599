// Stand-in for the energy-management ASIC's simulation behind the control
// bus: the reset does nothing; a transaction reads 0 and sets UIFCBAR's done
// bit again.
#pragma once

void kavo_kxp_reset();
void kavo_cbus_transaction();
