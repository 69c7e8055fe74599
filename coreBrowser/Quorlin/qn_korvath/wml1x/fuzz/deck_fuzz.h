// Compiled WML decks from bytes: the bytes as the body of a deck's response
// (application/vnd.wap.wmlc) to the WML 1.x content handler under a fresh
// document root, which hands them to the deck response processing; then
// every element id of the card shown is activated in turn, each time on the
// card that the activations before it left. The root goes at the end with
// the whole deck.
#pragma once

#include <cstddef>
#include <cstdint>

void wml_deck_fuzz_one(const std::uint8_t* data, std::size_t size);

// Decks whose first card was shown, and elements activated, so far.
std::size_t wml_deck_fuzz_cards();
std::size_t wml_deck_fuzz_activations();
// What the handler's deck load answered for the last deck.
unsigned wml_deck_fuzz_status();
