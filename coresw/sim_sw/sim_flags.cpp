// The flags the link layer, the upper layer and the senders share.
#include "sim_l2_cmd.h"
#include "sim_msg.h"

sim_layer_flags sim_flags = {
    .card_active = 0,
    .card_reachable = 0,
    .card_ready = 0,
    .never_repeat = 0,
    .command_class = SIM_CMD_CLASS_NONE,
    .direct_apdu = 0,
    .last_ins = 0,
    .status_length = 0,
    .expected_length = 0,
    .get_response_length = 0,
    .current_df = 0x3F00,
    .current_ef = 0,
    .location_sent = 0,
};
