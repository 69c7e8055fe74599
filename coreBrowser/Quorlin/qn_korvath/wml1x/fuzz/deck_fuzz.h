// Compiled WML decks from bytes: the bytes as the body of a deck's response
// (application/vnd.wap.wmlc) to the WML 1.x content handler under a fresh
// document root, which hands them to the deck response processing. Then
// every box of the card shown that takes events is worked by the keys a
// user presses, as the view hands them to the box in focus: the focus, the
// select key (an input's editor typed into and closed, a select's list
// opened and an option picked, through the application services as the
// phone's dialogs answer), a character key, up or down; a card the keys lead
// to is worked in turn. Then every element id of the card shown is
// activated, as the left soft key's options pick them, each time on the card
// that the activations before it left. The user's choices (characters,
// options, the editor's exit) are drawn from the bytes. The root goes at
// the end with the whole deck.
#pragma once

#include <cstddef>
#include <cstdint>

void wml_deck_fuzz_one(const std::uint8_t* data, std::size_t size);

// Decks whose first card was shown, and elements activated, so far.
std::size_t wml_deck_fuzz_cards();
std::size_t wml_deck_fuzz_activations();
// Editors typed into and lists picked from by the keys so far.
std::size_t wml_deck_fuzz_editors();
std::size_t wml_deck_fuzz_lists();
// What the handler's deck load answered for the last deck.
unsigned wml_deck_fuzz_status();
