// The SIM card's two text files. sim_file.txt lists the card's files (MF,
// DFs, EFs with structure and sizes); sim_data.txt gives the card-wide
// values, the secret codes, the ATRs, the algorithm key, the files'
// attributes and the EF contents. The card writes its state back in the
// sim_data.txt format on request.
//
// Both are read line by line (at most 4095 characters a line; a carriage
// return before the line end is dropped): "!" starts a comment line, a line
// of fewer than two characters ends the reading, any other line is a list
// of hexadecimal byte pairs in which commas only separate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr unsigned SIM_LINE_MAX = 4095;

// The bytes of one line (commas and the line end left out, a last single
// character dropped); false when a pair is not a hexadecimal number.
bool sim_line_bytes(const char* line, std::size_t length, std::vector<std::uint8_t>* bytes);

// Reads the card's files into the card (its file table emptied first).
// False when the file cannot be opened, a line is refused or a buffer
// cannot be had; the lines that can be used are used.
bool sim_file_txt_read(const char* path);
// Reads the card's values and contents. False when the file cannot be
// opened or a line is refused.
bool sim_data_txt_read(const char* path);
// Writes the card's state in the sim_data.txt format; false when the file
// cannot be opened.
bool sim_data_txt_write(const char* path);
// The card's save request: sim_data.txt in the current folder, or in the
// log folder when the current one cannot be written; the path written is
// logged. Returns it (empty when neither could be written).
std::string sim_data_save();
