#include "em_event.h"

#include <atomic>

namespace {
std::atomic<em_event_poster> poster{nullptr};
}

void em_event_post(std::uint16_t code) {
    if (em_event_poster p = poster.load()) p(code, false);
}
void em_event_post_static(std::uint16_t code) {
    if (em_event_poster p = poster.load()) p(code, true);
}
void em_event_poster_set(em_event_poster p) { poster.store(p); }
