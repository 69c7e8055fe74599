// Placeholder bodies until the line is written.
#include "kavo_irda_line.h"

void kavo_irda_line_attach(kavo_irda_line_tap, void*) {}
void kavo_irda_line_detach() {}
std::size_t kavo_irda_line_put(const std::uint8_t*, std::size_t) { return 0; }
std::uint8_t kavo_irda_line_carrying() { return 0; }
