#include "kavo_phone_main.h"

#include <cstdlib>

#include "kavo_start.h"

namespace {
// Five variables of the phone side that the table names; the runtime does not
// read them.
std::uint32_t table_cells[5];
const char kInterfaceVersion[] = "Version 4.2";
// The list of init functions: the phone-side simulation start.
const SimCallFunction kInitFunctions[] = {simulation_start};

SimWord word_of(const void* p) { return reinterpret_cast<SimWord>(p); }
}  // namespace

SimCallbackTable kavo_callback_table = {{
    0, word_of(&table_cells[0]), 0, word_of(&table_cells[1]), 0, word_of(&table_cells[2]),
    0, word_of(&table_cells[3]), 0, word_of(&table_cells[4]),
    word_of(kInterfaceVersion),
    0,  // call slot, written by the runtime
    1,
    word_of(&kInitFunctions[0]),
}};

void kavo_phone_init() {
    kavo_phone_services_register();
    if (KavoDLLInit(&kavo_callback_table) != 0) std::exit(1);
}

void kavo_phone_main(int, char**) {
    kavo_phone_init();
    KavoMain();
}
