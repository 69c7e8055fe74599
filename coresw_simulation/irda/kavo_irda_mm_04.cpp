#include "kavo_irda_mm_04.h"

#include <cstdio>
#include <cstring>

#include "irda_mm.h"
#include "host/fatal.h"
#include "irda_mgr.h"
#include "irda_tasks.h"
#include "irlap_codec.h"
#include "kavo_irda_simulation.h"
#include "kmf_msg.h"
#include "os.h"

// Placeholder bodies until the media module's discovery control is written.
void kavo_irda_mm_discovery(int) {}
void kavo_irda_mm_request(const std::uint8_t*, std::uint8_t, std::uint32_t, std::uint8_t) {}
void kavo_irda_mm_frame_in(const std::uint8_t*) {}
void kavo_irda_mm_timer(std::uintptr_t) {}
