// Golden pictures: type-8 displays written as PNG files (each 4-bit
// component times 17) and compared pixel for pixel with the PNG files kept
// beside the tests. A mismatch writes the actual picture beside the golden
// one (NAME.actual.png); R740_UPDATE_GOLDENS=1 writes the goldens instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi.h"
#include "golden_folder.h"

namespace golden {

// 12-bit pixels, rows top to bottom.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint16_t> pixels;
};

// 8-bit RGB rows, top to bottom.
struct Rgb {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Rgb&) const = default;
};
bool WriteRgbPng(const std::string& path, const Rgb& image);
// False when the file is missing or not a picture.
bool ReadRgbPng(const std::string& path, Rgb* image);

Picture FromDisplay(const GDI_DISPLAY& disp);
bool WritePng(const std::string& path, const Picture& picture);
// False when the file is missing or holds a colour that no 12-bit pixel gives.
bool ReadPng(const std::string& path, Picture* picture);

// Compares the display with the golden NAME.png in the golden folder.
::testing::AssertionResult MatchesGolden(const std::string& name, const GDI_DISPLAY& disp);

// The versions of the font sources recorded in the golden folder
// (GoldenFolder(), golden_folder.h), against the installed ones: empty when
// they agree.
std::string VersionDifferences();

}  // namespace golden
