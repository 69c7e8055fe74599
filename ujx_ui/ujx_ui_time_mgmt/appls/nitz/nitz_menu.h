// The network time's entry of the menu tree (item 1628 with its three
// choices), for the settings menu that holds it.
#pragma once

struct MENU_ELEMENT;

// The entry (a sub-menu); one per program, for one menu tree.
MENU_ELEMENT* nitz_menu_entry();
