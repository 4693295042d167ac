/*
 * Converts between pixel buffers in memory and PNG data through libpng, with file forms on top.
 * The public functions are thin: encoders meet in Encode, decoders in Decode, and the path forms
 * add ReadFile or WriteFile and put the path before the message. A Context on the stack links
 * libpng's C callbacks to the C++ side, carrying the input position, the output vector and the
 * error text. Encode and Decode split their work into Guarded steps, so a libpng error comes back
 * as a false result, and running out of memory becomes a message as well.
 */
#include "codec/Png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "codec/OutputFile.h"
#include "codec/RegularFile.h"

namespace dovrel::codec {
namespace {

// Far above any image of ours (a full picture is about 300 KB as PNG), far
// below what would exhaust memory.
constexpr uint64_t kMaxPngFileBytes = uint64_t{64} << 20;

// Far beyond any screen of ours; keeps a damaged header from asking for
// gigabytes.
constexpr int kMaxSide = 16384;

// libpng reports errors by longjmp. Every libpng call runs inside Guarded,
// whose callable holds no objects with destructors, so a jump only ever
// discards C frames and trivially destructible ones; the message lands in
// the context.
struct Context {
  // `at` never passes the end of `input`, which keeps the subtraction in ReadInput from wrapping
  // around.
  std::span<const uint8_t> input;
  size_t at = 0;
  std::vector<uint8_t>* output = nullptr;
  // A fixed array, so that storing a message needs no allocation and leaves nothing to destroy
  // when the jump follows; longer texts are cut at 199 characters.
  char message[200] = {};
};

// libpng requires that an error handler does not return. The text is copied first, then the jump
// lands in the setjmp of the running Guarded.
void OnError(png_structp png, png_const_charp message) {
  auto* context = static_cast<Context*>(png_get_error_ptr(png));
  std::snprintf(context->message, sizeof context->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings do not stop the work; without this handler libpng would print them to stderr.
void OnWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng expects exactly `length` bytes, so a short rest is an error and not a partial read.
void ReadInput(png_structp png, png_bytep data, size_t length) {
  auto* context = static_cast<Context*>(png_get_io_ptr(png));
  if (context->input.size() - context->at < length) {
    png_error(png, "the PNG data ends early");
  }
  std::memcpy(data, context->input.data() + context->at, length);
  context->at += length;
}

void WriteOutput(png_structp png, png_bytep data, size_t length) {
  auto* context = static_cast<Context*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    context->output->insert(context->output->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  // Raised only after the catch block has ended: a C++ exception must not pass through libpng's C
  // frames, and a jump out of the handler would skip the release of the exception object.
  if (failed) {
    png_error(png, "out of memory");
  }
}

// The bytes are already in the vector. Passing null instead would select libpng's stdio flush,
// which takes the io pointer for a FILE.
void FlushOutput(png_structp /*png*/) {}

template <typename Body>
bool Guarded(png_structp png, const Body& body) {
  // setjmp gives 0 when it arms the jump and non-zero when OnError comes back here. The target
  // dies with this frame, so `body` has to run inside this function and each step arms its own
  // jump.
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  body();
  return true;
}

// Owns both libpng structs, hence no copies. Either pointer may be null after construction (a
// version mismatch, no memory), so users test both. libpng keeps the address of the Context, which
// must therefore be declared before this object and outlive it.
struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ReadStructs(const ReadStructs&) = delete;
  ReadStructs& operator=(const ReadStructs&) = delete;
  explicit ReadStructs(Context& context) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (png != nullptr) {
      info = png_create_info_struct(png);
    }
  }
  ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// The writing twin of ReadStructs, with the same rules for null pointers and for the life of the
// Context.
struct WriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  WriteStructs(const WriteStructs&) = delete;
  WriteStructs& operator=(const WriteStructs&) = delete;
  explicit WriteStructs(Context& context) {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (png != nullptr) {
      info = png_create_info_struct(png);
    }
  }
  ~WriteStructs() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

// The range test comes first, since a negative side would turn into a huge size_t. With both sides
// at most 16384 and 4 bytes a pixel the product is at most 1073741824, which fits even a 32-bit
// size_t. The match must be exact: 320 x 200 with 4 bytes a pixel needs 256000 bytes.
std::string CheckSize(int width, int height, size_t have, size_t bytesPerPixel) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    return "image size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range";
  }
  const size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel;
  if (have != need) {
    return "pixel data holds " + std::to_string(have) + " bytes, the image needs " + std::to_string(need);
  }
  return {};
}

// Encode tells all three apart. Decode asks only whether it is kIndexed and gives 4 bytes a pixel
// for the other two.
enum class Kind { kRgb, kRgba, kIndexed };

size_t BytesPerPixel(Kind kind) {
  return kind == Kind::kRgb ? 3U : kind == Kind::kRgba ? 4U : 1U;
}

int ColourType(Kind kind) {
  return kind == Kind::kRgb    ? PNG_COLOR_TYPE_RGB
         : kind == Kind::kRgba ? PNG_COLOR_TYPE_RGB_ALPHA
                               : PNG_COLOR_TYPE_PALETTE;
}

// Returns either bytes or an error, not both. `palette` must hold 768 bytes for kIndexed and is
// not read for the other kinds, which pass null.
PngBytes Encode(Kind kind, int width, int height, std::span<const uint8_t> pixels, const uint8_t* palette,
                bool transparentZero) {
  PngBytes result;
  result.error = CheckSize(width, height, pixels.size(), BytesPerPixel(kind));
  if (!result.error.empty()) {
    return result;
  }
  try {
    Context context;
    context.output = &result.bytes;
    WriteStructs structs(context);
    if (structs.png == nullptr || structs.info == nullptr) {
      result.error = "libpng could not start";
      return result;
    }
    png_structp png = structs.png;
    png_infop info = structs.info;
    const size_t stride = static_cast<size_t>(width) * BytesPerPixel(kind);
    // The row size and the structs are worked out before this point, so the lambda only refers to
    // them and holds nothing that a jump would leak.
    const bool ok = Guarded(png, [&] {
      png_set_write_fn(png, &context, WriteOutput, FlushOutput);
      png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                   ColourType(kind), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      if (kind == Kind::kIndexed) {
        png_color colours[256];
        for (size_t i = 0; i < 256; ++i) {
          // Three bytes an entry: entry 2 comes from bytes 6, 7 and 8, and the last one, 255, from
          // bytes 765 to 767.
          colours[i].red = palette[3 * i];
          colours[i].green = palette[3 * i + 1];
          colours[i].blue = palette[3 * i + 2];
        }
        // libpng copies the table, so `colours` may go out of scope before the header is written.
        png_set_PLTE(png, info, colours, 256);
        if (transparentZero) {
          // One entry covers index 0 only; PNG treats palette entries without a tRNS value as
          // opaque.
          png_byte alpha[1] = {0};
          png_set_tRNS(png, info, alpha, 1, nullptr);
        }
      }
      // Writes the chunks set so far, so the palette and transparency have to be in place by now.
      png_write_info(png, info);
      for (int y = 0; y < height; ++y) {
        // Rows lie without padding: for 3 RGB pixels a row the stride is 9, and row 2 starts at
        // byte 18.
        png_write_row(png, pixels.data() + static_cast<size_t>(y) * stride);
      }
      png_write_end(png, nullptr);
    });
    if (!ok) {
      // What was written before the error is a cut-off PNG, so it is dropped.
      result.bytes.clear();
      result.error = context.message;
    }
  } catch (const std::bad_alloc&) {
    result.bytes.clear();
    result.error = "out of memory";
  }
  return result;
}

// Decodes into `pixels` (1 byte a pixel for kIndexed, 4 for RGBA); fills the
// palette and alpha of `indexed` when given.
std::string Decode(std::span<const uint8_t> input, Kind kind, int& width, int& height,
                   std::vector<uint8_t>& pixels, IndexedImage* indexed) {
  // Runs in three guarded steps: header, transformations, pixels. The checks between them return
  // early, which is fine there because no C frame is active and the destructors run. `width` and
  // `height` are set only on success, whereas `indexed` may already be partly filled when an error
  // is returned.
  try {
    Context context;
    context.input = input;
    ReadStructs structs(context);
    if (structs.png == nullptr || structs.info == nullptr) {
      return "libpng could not start";
    }
    png_structp png = structs.png;
    png_infop info = structs.info;
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    int bitDepth = 0;
    int colourType = 0;
    size_t rowBytes = 0;
    bool header = Guarded(png, [&] {
      png_set_read_fn(png, &context, ReadInput);
      // A larger header fails in png_read_info, before the pixel buffer is allocated. This bound
      // also keeps the later size products and the casts to int in range.
      png_set_user_limits(png, kMaxSide, kMaxSide);
      png_read_info(png, info);
      png_get_IHDR(png, info, &w, &h, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    });
    if (!header) {
      return context.message;
    }
    if (kind == Kind::kIndexed && colourType != PNG_COLOR_TYPE_PALETTE) {
      return "not an indexed (palette) PNG";
    }
    const bool transformed = Guarded(png, [&] {
      if (kind == Kind::kIndexed) {
        // A 2-bit byte 0x1B becomes the four indices 0, 1, 2, 3; values are not scaled, so they
        // still point into the palette.
        png_set_packing(png);  // 1, 2 and 4 bits to one byte an index
      } else {
        png_set_expand(png);  // palette to RGB, grey to 8 bits, tRNS to alpha
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // Adds an alpha byte of 255 to pixels that have none, so each pixel takes 4 bytes whatever
        // the source type.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      }
      png_set_interlace_handling(png);
      // Must follow all the transformations and precede png_get_rowbytes, which otherwise reports
      // the row size of the file and not of the output.
      png_read_update_info(png, info);
      rowBytes = png_get_rowbytes(png, info);
    });
    if (!transformed) {
      return context.message;
    }
    const size_t channels = kind == Kind::kIndexed ? 1 : 4;
    // libpng writes `rowBytes` bytes through each row pointer, while the buffer below is sized
    // from width and channels. The two must agree or rows would run past their place: 10 RGBA
    // pixels have to give 40.
    if (rowBytes != static_cast<size_t>(w) * channels) {
      return "unexpected PNG row layout";
    }
    if (indexed != nullptr) {
      // These pointers lead into memory that libpng owns and frees with the structs, hence the
      // copies.
      png_colorp colours = nullptr;
      int count = 0;
      if (png_get_PLTE(png, info, &colours, &count) != 0 && count > 0) {
        for (int i = 0; i < count; ++i) {
          indexed->palette.push_back(colours[i].red);
          indexed->palette.push_back(colours[i].green);
          indexed->palette.push_back(colours[i].blue);
        }
      }
      png_bytep alpha = nullptr;
      int alphaCount = 0;
      if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha != nullptr) {
        indexed->alpha.assign(alpha, alpha + alphaCount);
      }
    }
    pixels.assign(static_cast<size_t>(w) * h * channels, 0);
    // Built outside the guarded step, because a jump would skip the vector's destructor.
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) {
      rows[y] = pixels.data() + static_cast<size_t>(y) * rowBytes;
    }
    const bool body = Guarded(png, [&] {
      // Runs all the passes of an interlaced image over the same rows, which is why the whole
      // picture has to be in memory.
      png_read_image(png, rows.data());
      // Reads on to the end chunk, so data that is cut off after the last row still counts as
      // damaged.
      png_read_end(png, nullptr);
    });
    if (!body) {
      pixels.clear();
      return context.message;
    }
    if (indexed != nullptr) {
      // The format allows indices beyond a short palette: with 3 entries at 2 bits a pixel, index
      // 3 can occur and is refused here. Callers can then look up any returned index without a
      // check of their own.
      const size_t entries = indexed->palette.size() / 3;
      for (const uint8_t index : pixels) {
        if (index >= entries) {
          pixels.clear();
          return "a pixel's index lies past the palette";
        }
      }
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return {};
  } catch (const std::bad_alloc&) {
    pixels.clear();
    return "out of memory";
  }
}

std::string WriteFile(const std::string& path, const PngBytes& png) {
  // An encoding error stops here, before the target is touched.
  if (!png.error.empty()) {
    return path + ": " + png.error;
  }
  // Through a temporary file, so a failed write leaves the old image whole.
  const std::string error = WriteWholeFile(path, png.bytes);
  return error.empty() ? error : path + ": " + error;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  // The cap is 67108864 bytes; a longer file is refused, not cut.
  FileBytes read = ReadRegularFile(path, kMaxPngFileBytes);
  if (!read.Ok()) {
    error = path + ": " + read.reason;
    return false;
  }
  bytes = std::move(read.bytes);
  return true;
}

}  // namespace

PngBytes EncodePngRgb(int width, int height, std::span<const uint8_t> rgb) {
  return Encode(Kind::kRgb, width, height, rgb, nullptr, false);
}

PngBytes EncodePngRgba(int width, int height, std::span<const uint8_t> rgba) {
  return Encode(Kind::kRgba, width, height, rgba, nullptr, false);
}

PngBytes EncodePngIndexed(int width, int height, std::span<const uint8_t> indices, PngPalette palette,
                          bool transparentZero) {
  return Encode(Kind::kIndexed, width, height, indices, palette.data(), transparentZero);
}

IndexedResult DecodePngIndexed(std::span<const uint8_t> png) {
  IndexedResult result;
  result.error = Decode(png, Kind::kIndexed, result.image.width, result.image.height, result.image.indices,
                        &result.image);
  // Decode may have stored a palette before it failed, so the whole image is reset and an error
  // always comes with an empty one.
  if (!result.error.empty()) {
    result.image = {};
  }
  return result;
}

RgbaResult DecodePngRgba(std::span<const uint8_t> png) {
  RgbaResult result;
  // kRgb means only "not indexed" to Decode; the result has 4 bytes a pixel all the same.
  result.error = Decode(png, Kind::kRgb, result.image.width, result.image.height, result.image.rgba, nullptr);
  if (!result.error.empty()) {
    result.image = {};
  }
  return result;
}

std::string WritePngRgb(const std::string& path, int width, int height, std::span<const uint8_t> rgb) {
  return WriteFile(path, EncodePngRgb(width, height, rgb));
}

std::string WritePngRgba(const std::string& path, int width, int height, std::span<const uint8_t> rgba) {
  return WriteFile(path, EncodePngRgba(width, height, rgba));
}

std::string WritePngIndexed(const std::string& path, int width, int height, std::span<const uint8_t> indices,
                            PngPalette palette, bool transparentZero) {
  return WriteFile(path, EncodePngIndexed(width, height, indices, palette, transparentZero));
}

IndexedResult ReadPngIndexed(const std::string& path) {
  IndexedResult result;
  std::vector<uint8_t> bytes;
  // ReadFile has already put the path into the message, so it is returned as it is.
  if (!ReadFile(path, bytes, result.error)) {
    return result;
  }
  result = DecodePngIndexed(bytes);
  if (!result.error.empty()) {
    // The decoder knows no path, so it is added here, after the assignment that replaced the whole
    // result.
    result.error = path + ": " + result.error;
  }
  return result;
}

RgbaResult ReadPngRgba(const std::string& path) {
  RgbaResult result;
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, bytes, result.error)) {
    return result;
  }
  result = DecodePngRgba(bytes);
  if (!result.error.empty()) {
    result.error = path + ": " + result.error;
  }
  return result;
}

}  // namespace dovrel::codec
