#pragma once
// PNG files for snapshots, golden images and the toolkit, over libpng.
//
// Two kinds of image:
//   - IndexedImage: one palette index a pixel plus the palette as stored in
//     the file (8-bit red, green, blue), for pictures that keep their indices;
//   - RgbaImage: 4 bytes a pixel (red, green, blue, alpha), what any PNG
//     decodes to, for comparing what a picture looks like.
// Nothing here throws or aborts: every failure (unreadable file, damaged
// data, wrong sizes) comes back as a message in `error`, empty on success.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dovrel::codec {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;  // width × height, row by row
  std::vector<uint8_t> palette;  // 3 bytes an entry (1..256 entries), exactly as stored
  std::vector<uint8_t>
      alpha;  // the tRNS chunk's entries as stored (often shorter than the palette, or empty)
};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width × height × 4, row by row
};

struct PngBytes {
  std::vector<uint8_t> bytes;
  std::string error;
};
struct IndexedResult {
  IndexedImage image;
  std::string error;
};
struct RgbaResult {
  RgbaImage image;
  std::string error;
};

// The 256-entry palette of an indexed PNG: red, green, blue, 8 bits each.
using PngPalette = std::span<const uint8_t, 768>;

// Encodes width × height pixels of 3 bytes (red, green, blue).
PngBytes EncodePngRgb(int width, int height, std::span<const uint8_t> rgb);
// Encodes width × height pixels of 4 bytes (red, green, blue, alpha).
PngBytes EncodePngRgba(int width, int height, std::span<const uint8_t> rgba);
// Encodes width × height palette indices with a 256-entry palette; with
// `transparentZero`, index 0 is fully transparent (a tRNS chunk of one entry).
PngBytes EncodePngIndexed(int width, int height, std::span<const uint8_t> indices, PngPalette palette,
                          bool transparentZero = false);

// Decodes a palette PNG (bit depth 1, 2, 4 or 8) to its indices and palette;
// any other colour type is an error.
IndexedResult DecodePngIndexed(std::span<const uint8_t> png);
// Decodes any PNG to 8-bit RGBA (grey expanded, 16-bit reduced, palette and
// tRNS applied, alpha 255 where the file has none).
RgbaResult DecodePngRgba(std::span<const uint8_t> png);

// File forms of the above; the message names the file. Write* return the
// error message, empty on success.
std::string WritePngRgb(const std::string& path, int width, int height, std::span<const uint8_t> rgb);
std::string WritePngRgba(const std::string& path, int width, int height, std::span<const uint8_t> rgba);
std::string WritePngIndexed(const std::string& path, int width, int height, std::span<const uint8_t> indices,
                            PngPalette palette, bool transparentZero = false);
IndexedResult ReadPngIndexed(const std::string& path);
RgbaResult ReadPngRgba(const std::string& path);

}  // namespace dovrel::codec
