// Until the in-call options menu's library is linked into the phone, the
// in-call application runs without its menu: the options key and the menu
// operations do nothing. The menu library's definition replaces this one.
#include "incall_menu.h"

[[gnu::weak]] void* InCallMenuApp_create(std::uint16_t, void*) { return nullptr; }
