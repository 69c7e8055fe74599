// Placeholder bodies until the layer is written.
#include "obex_sm.h"

const OocStateTable* const obex_kmf_tables[OBEX_SM_COUNT]{};
void obex_sm_to_session(ObxSvrKMF* kmf) {}
OocWord obex_sm_start(ObxSvrKMF* kmf, unsigned index, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) { return {}; }
