// PNG writing for the browser build, which has no libpng: the image data
// goes into stored (uncompressed) deflate blocks. Snapshots in the page are
// what needs it; their size does not matter there. Decoding is not offered.

#include <algorithm>

#include "codec/Crc32.h"
#include "codec/OutputFile.h"
#include "codec/Png.h"

namespace dovrel::codec {
namespace {

// The length field of a stored deflate block has 16 bits, so this is the most that one block can
// hold.
constexpr size_t kStoredBlock = 65535;

// Highest byte first, as PNG and the Adler-32 trailer want it: 320 becomes 00 00 01 40.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// `type` is four letters and the terminator, which `type + 4` leaves out. `data` must not point
// into `out`, since the inserts may move its storage.
void Chunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length, because the CRC covers the type and the data but not the length field.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc32(std::span<const uint8_t>(out).subspan(start)));
}

// The zlib stream of `raw` in stored blocks, with its Adler-32.
std::vector<uint8_t> StoredZlib(std::span<const uint8_t> raw) {
  // The two-byte zlib header; read as one number, 30721, it is a multiple of 31, as the format
  // demands.
  std::vector<uint8_t> out{0x78, 0x01};
  size_t at = 0;
  // The body runs at least once, so even empty input would get the final block that a deflate
  // stream needs. 70000 bytes give two blocks, 65535 and 4465, and only the second is marked last.
  do {
    const size_t length = std::min(kStoredBlock, raw.size() - at);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    // Length and its complement go lowest byte first, unlike Put32: 4465 is 0x1171 and gives 71 11
    // 8E EE.
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
  // The checksum runs over the raw bytes, not over the block headers. The remainder at each step
  // keeps both sums below 65536, so they fit their halves of the result: a single byte 97 gives a
  // = 98, b = 98 and the value 0x00620062.
  uint32_t a = 1;
  uint32_t b = 0;
  for (const uint8_t byte : raw) {
    a = (a + byte) % 65521U;
    b = (b + a) % 65521U;
  }
  Put32(out, (b << 16) | a);
  return out;
}

PngBytes Encode(int width, int height, std::span<const uint8_t> pixels, size_t bytesPerPixel,
                uint8_t colourType, std::span<const uint8_t> palette, bool transparentZero) {
  PngBytes result;
  // The signs are tested first, so the casts in the product see only positive sides.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel) {
    result.error = "image size does not match its pixels";
    return result;
  }
  const size_t row = static_cast<size_t>(width) * bytesPerPixel;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * static_cast<size_t>(height));
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    // Each row carries its own filter byte, so 2 x 2 RGB pixels make 2 * (6 + 1) = 14 raw bytes.
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y * row),
               pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  std::vector<uint8_t>& out = result.bytes;
  out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  // Bit depth 8 and the colour type, then zero for the compression method, the filter method and
  // no interlacing.
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  Chunk(out, "IHDR", header);
  // RGB passes an empty palette and so gets no PLTE chunk. The order is fixed by the format: PLTE
  // before tRNS, and both before IDAT.
  if (!palette.empty()) {
    Chunk(out, "PLTE", palette);
  }
  if (transparentZero) {
    const uint8_t zero[1] = {0};
    Chunk(out, "tRNS", zero);
  }
  Chunk(out, "IDAT", StoredZlib(raw));
  Chunk(out, "IEND", {});
  return result;
}

std::string WriteFile(const std::string& path, const PngBytes& png) {
  if (!png.error.empty()) {
    return path + ": " + png.error;
  }
  // As the native build: a failed write (seen at the close too) leaves the
  // old image whole.
  const std::string error = WriteWholeFile(path, png.bytes);
  return error.empty() ? error : path + ": " + error;
}

}  // namespace

PngBytes EncodePngRgb(int width, int height, std::span<const uint8_t> rgb) {
  // 3 bytes a pixel and colour type 2, which is RGB in PNG.
  return Encode(width, height, rgb, 3, 2, {}, false);
}

PngBytes EncodePngIndexed(int width, int height, std::span<const uint8_t> indices, PngPalette palette,
                          bool transparentZero) {
  // 1 byte a pixel and colour type 3, which is a palette image in PNG.
  return Encode(width, height, indices, 1, 3, palette, transparentZero);
}

std::string WritePngRgb(const std::string& path, int width, int height, std::span<const uint8_t> rgb) {
  return WriteFile(path, EncodePngRgb(width, height, rgb));
}

std::string WritePngIndexed(const std::string& path, int width, int height, std::span<const uint8_t> indices,
                            PngPalette palette, bool transparentZero) {
  return WriteFile(path, EncodePngIndexed(width, height, indices, palette, transparentZero));
}

}  // namespace dovrel::codec
