// Placeholder bodies until the layer is written.
#include "obex_sm.h"

const OocStateTable* const obex_kmf_tables[OBEX_SM_COUNT]{};
void obex_sm_to_session(ObxSvrKMF* kmf) {}
OocWord obex_sm_start(ObxSvrKMF* kmf, unsigned index, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) { return {}; }
void obex_act_back_to_connected(ObxSvrKMF* kmf) {}
void obex_act_answer_abort(ObxSvrKMF* kmf, OocWord arg) {}
void obex_act_tell_user_and_abort(ObxSvrKMF* kmf, OocWord arg) {}
void obex_act_peer_gone(ObxSvrKMF* kmf) {}
void obex_act_remove_pipe(ObxSvrKMF* kmf) {}
void obex_act_closed(ObxSvrKMF* kmf) {}
void obex_act_abort_done(ObxSvrKMF* kmf) {}
void obex_act_remove_session(ObxSvrKMF* kmf) {}
