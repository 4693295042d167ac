#pragma once
// A deterministic corpus of data-file entries for the benchmarks: the same
// bytes on every run and machine (own generator, no library distributions).
// Each item has the size and layout of a real entry kind, with content of a
// chosen character: pictures of four kinds, a gallery and a text entry.

#include <cstdint>
#include <string>
#include <vector>

namespace dovrel::bench {

enum class PictureKind : uint8_t {
  kCartoon,   // flat shapes with outlines: long runs, rows that repeat
  kGradient,  // a smooth gradient with error-diffusion dithering
  kPhoto,     // a smooth field with fine noise: hardly compresses
  kDithered,  // a smooth gradient over a 256-entry ramp, random-dithered:
              // many short matches, few long ones
};

// A 768-byte palette of 6-bit values followed by 640 x 480 pixels.
std::vector<uint8_t> MakePicture(PictureKind kind, uint32_t seed = 1);
// A 41312-byte gallery: page count, line counts and 480 slots of 86 bytes
// of Russian text in code page 866.
std::vector<uint8_t> MakeGallery(uint32_t seed = 1);
// A text entry: 18-byte page header, `blockCount` 998-byte blocks of 12
// 81-byte line slots with links and tags, then the terminator block.
std::vector<uint8_t> MakeTextEntry(uint32_t seed = 1, size_t blockCount = 40);

struct CorpusItem {
  std::string name;
  std::vector<uint8_t> bytes;
};
// All of the above, one item each.
std::vector<CorpusItem> MakeCorpus();

}  // namespace dovrel::bench
