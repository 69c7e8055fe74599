#include "KxpSimulation.h"

#include "uif.h"

void kavo_kxp_reset() {}

void kavo_cbus_transaction() {
    if (asic_cell_get(UIFCBAR) & UIF_CBAR_READ) asic_cell_put(UIFCBLDR, 0);
    asic_cell_set_bits(UIFCBAR, UIF_CBAR_DONE);
}
