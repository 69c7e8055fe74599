// The cell broadcast application's topic, language and SIM-topic flows.
#include "cb_app_internal.h"

void cb_topics_menu(cbApplication* a, std::uint16_t) { cb_app_idle(a); }
void cb_topics_event(cbApplication* a, std::uint16_t, OocWord, OocWord, OocWord) { cb_app_idle(a); }
void cb_topics_sim_written(cbApplication* a, const std::uint8_t*, std::uint32_t) { cb_app_idle(a); }
void cb_topics_free(cbApplication*) {}
