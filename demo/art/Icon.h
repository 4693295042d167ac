#pragma once
// The program's icon: the floppy disk, upright, on a transparent
// ground, as PNGs at the sizes desktops look for in the hicolor theme.

#include <filesystem>

#include "ConsoleFont.h"

namespace dovrel::demo::art {

// The sizes (square, pixels) written.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Writes DIR/NxN/apps/dovrel.png for every size and DIR/scalable/apps/
// dovrel.svg, the same disk as vector shapes (the lettering as the font's
// own pixels); throws std::runtime_error naming a file it cannot write.
void WriteIcons(const ConsoleFont& font, const std::filesystem::path& dir);

}  // namespace dovrel::demo::art
