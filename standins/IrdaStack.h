// Stand-in for the IrDA stack's entries that the media module simulation
// calls: the indication dispatcher and the data input. It records what it
// is given for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void irda_kavo_rpc(std::uint32_t code);
// Takes the text (allocated with malloc) and frees it.
void irda_data_input(char* text, std::uint16_t length, std::uint16_t channel);

std::vector<std::uint32_t> irda_standin_codes();
// The texts given to the data input, each with its channel.
std::vector<std::pair<std::string, std::uint16_t>> irda_standin_inputs();
void irda_standin_clear();
// Waits (at most `ms`) until `count` codes have arrived; false on time-out.
bool irda_standin_wait_codes(std::size_t count, unsigned ms);
