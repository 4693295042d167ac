/*
 * Draws the floppy disk once at 512 pixels, samples that master down to the PNG sizes, and writes
 * the same disk again as SVG. WriteIcons drives it: DrawMaster recovers transparency from two
 * opaque drawings, SampleDown averages the result for one size, and WritePng stores it. The master
 * stays premultiplied until SampleDown divides by alpha, so that step has to come before WritePng.
 * WriteSvg takes no pixels from the master; it rebuilds the disk from the same part list and
 * placement constants, which keeps both forms alike. A failed write ends the run with an
 * exception.
 */
#include "Icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Floppy.h"
#include "Raster.h"
#include "codec/Png.h"

namespace dovrel::demo::art {
namespace {

// Every size is sampled down from one large drawing, so they all agree.
constexpr int kMaster = 512;
// Where the disk sits in the icon: room for the drop shadow below and to
// the right.
constexpr float kCentreX = 0.47F;  // of the icon's side
constexpr float kCentreY = 0.46F;
// 512 / 3.3 makes the icon about 155 disk units wide. WriteSvg derives its viewBox from the same
// numbers, so a change here moves the PNGs and the SVG together.
constexpr float kMasterScale = 3.3F;  // master pixels per disk unit

// Straight RGBA in 0..1, a pixel after another.
struct Image {
  // Side in pixels; `rgba` holds size * size * 4 floats, row after row from the top.
  int size = 0;
  std::vector<float> rgba;
};

// The raster kit has no alpha: the disk is drawn on black and on white, and
// what the ground changes is its transparency (the black drawing is then
// the colour already multiplied by its coverage).
Image DrawMaster(const ConsoleFont& font) {
  // Both canvases must get the same placement and font, or the difference between them would no
  // longer be pure transparency.
  const FloppyPlacement at{
      .cx = kMaster * kCentreX, .cy = kMaster * kCentreY, .angle = 0, .scale = kMasterScale};
  Canvas onBlack(kMaster, kMaster, Hex(0x000000));
  Canvas onWhite(kMaster, kMaster, Hex(0xFFFFFF));
  DrawFloppy(onBlack, font, at);
  DrawFloppy(onWhite, font, at);
  Image image{kMaster, std::vector<float>(static_cast<size_t>(kMaster) * kMaster * 4)};
  for (int y = 0; y < kMaster; ++y) {
    for (int x = 0; x < kMaster; ++x) {
      const Rgb b = onBlack.At(x, y);
      const Rgb w = onWhite.At(x, y);
      // A pixel of coverage a and colour C gives a*C on black and a*C + (1 - a) on white, so the
      // difference is 1 - a in each channel. Half-covered red reads (0.5, 0, 0) and (1, 0.5, 0.5):
      // the difference is 0.5 and so is alpha. The mean of the three channels evens out rounding.
      const float through = ((w.r - b.r) + (w.g - b.g) + (w.b - b.b)) / 3;
      float* out = &image.rgba[(static_cast<size_t>(y) * kMaster + static_cast<size_t>(x)) * 4];
      out[0] = Clamp01(b.r);
      out[1] = Clamp01(b.g);
      out[2] = Clamp01(b.b);
      out[3] = Clamp01(1 - through);
    }
  }
  return image;  // premultiplied
}

// The length of source pixel `s` that falls inside target pixel `t`, both
// intervals measured in source pixels.
float Overlap(int s, float t0, float t1) {
  // Zero when the intervals don't meet, since the difference is then negative. At size 22 a target
  // pixel spans 23.27 source pixels: source pixel 23 gives 0.27 of its length to target 0 and the
  // other 0.73 to target 1.
  return std::max(0.0F, std::min(static_cast<float>(s + 1), t1) - std::max(static_cast<float>(s), t0));
}

// Area average of the premultiplied master, then divided by alpha.
Image SampleDown(const Image& master, int size) {
  // Source pixels per target pixel, whole for 16 (32) but not for 22 (23.27), which is why partly
  // covered source pixels need a weight.
  const float step = static_cast<float>(master.size) / static_cast<float>(size);
  Image image{size, std::vector<float>(static_cast<size_t>(size) * static_cast<size_t>(size) * 4)};
  for (int y = 0; y < size; ++y) {
    const float y0 = static_cast<float>(y) * step;
    const float y1 = y0 + step;
    for (int x = 0; x < size; ++x) {
      const float x0 = static_cast<float>(x) * step;
      const float x1 = x0 + step;
      std::array<float, 4> sum{};
      // The range takes in the partly covered rows at both ends. The cap at master.size keeps
      // float rounding in y1 from reaching a row past the end; the columns below are capped in the
      // same way.
      for (int sy = static_cast<int>(y0); sy < std::min(master.size, static_cast<int>(std::ceil(y1))); ++sy) {
        const float wy = Overlap(sy, y0, y1);
        for (int sx = static_cast<int>(x0); sx < std::min(master.size, static_cast<int>(std::ceil(x1)));
             ++sx) {
          // The covered area of this source pixel; over one target pixel the weights add up to
          // step * step, which the sums are divided by later.
          const float weight = wy * Overlap(sx, x0, x1);
          const float* in = &master.rgba[(static_cast<size_t>(sy) * static_cast<size_t>(master.size) +
                                          static_cast<size_t>(sx)) *
                                         4];
          for (size_t c = 0; c < 4; ++c) {
            sum[c] += in[c] * weight;
          }
        }
      }
      const float area = step * step;
      float* out =
          &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
      const float alpha = sum[3] / area;
      for (size_t c = 0; c < 3; ++c) {
        // PNG wants straight colour, so the averaged colour is divided by the averaged alpha.
        // Averaging before dividing keeps clear pixels from darkening the rim. A fully clear pixel
        // would give 0 / 0 and is stored as black instead.
        out[c] = alpha > 0 ? Clamp01(sum[c] / area / alpha) : 0;
      }
      out[3] = Clamp01(alpha);
    }
  }
  return image;
}

// Expects straight alpha. Values are rounded to the nearest byte, so 0.5 becomes 128. The folder
// is made before the encoder opens the file, and the encoder's error text, empty on success,
// becomes an exception.
void WritePng(const Image& image, const std::filesystem::path& file) {
  std::vector<uint8_t> bytes(image.rgba.size());
  std::transform(image.rgba.begin(), image.rgba.end(), bytes.begin(),
                 [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0F)); });
  std::filesystem::create_directories(file.parent_path());
  const std::string error = codec::WritePngRgba(file.string(), image.size, image.size, bytes);
  if (!error.empty()) {
    throw std::runtime_error(error);
  }
}

// Gives "#rrggbb" with leading zeros, so 0x0C0C16 becomes "#0c0c16".
std::string Colour(uint32_t rgb) {
  std::ostringstream out;
  out << '#' << std::hex;
  // A stream's width holds for the next output only, so it is set after the '#' is written.
  out.width(6);
  out.fill('0');
  out << rgb;
  return out.str();
}

// Rounds the channels to bytes and packs them with red on top: (1, 0.5, 0) gives 0xFF8000 and
// "#ff8000".
std::string Colour(Rgb c) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0F)); };
  return Colour(byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b));
}

// The body: the rounded square with its top right corner cut straight.
std::string BodyPath() {
  // Clockwise from the end of the top left arc, y pointing down. The cut runs along x - y =
  // kFloppyCut: with a half side of 10 and a cut of 17 it would join (7, -10) to (10, -7). Sweep
  // flag 1 makes the three arcs bulge outwards.
  const float h = kFloppyHalf;
  const float r = kFloppyCornerRadius;
  std::ostringstream d;
  d << "M " << -h + r << ' ' << -h << " L " << kFloppyCut - h << ' ' << -h << " L " << h << ' '
    << h - kFloppyCut << " L " << h << ' ' << h - r << " A " << r << ' ' << r << " 0 0 1 " << h - r << ' '
    << h << " L " << -h + r << ' ' << h << " A " << r << ' ' << r << " 0 0 1 " << -h << ' ' << h - r << " L "
    << -h << ' ' << -h + r << " A " << r << ' ' << r << " 0 0 1 " << -h + r << ' ' << -h << " Z";
  return d.str();
}

// The tag is left open so that the caller can add attributes, as the label band does with its clip
// path; the caller must close it with "/>".
std::string Rect(const FloppyPart& p, const std::string& fill) {
  std::ostringstream out;
  out << "<rect x=\"" << p.u0 << "\" y=\"" << p.v0 << "\" width=\"" << p.u1 - p.u0 << "\" height=\""
      << p.v1 - p.v0 << "\" rx=\"" << p.radius << "\" fill=\"" << fill << "\"";
  if (p.opacity < 1) {
    out << " fill-opacity=\"" << p.opacity << "\"";
  }
  return out.str();
}

// The words as the console font's pixels, a run of ink a rectangle.
std::string WordsPath(const ConsoleFont& font, const FloppyPart& p) {
  // One font pixel in disk units, used for both width and height, so the ink pixels are square.
  constexpr float kPixel = kWordsCell / ConsoleFont::kWidth;
  std::ostringstream d;
  const std::string text = ToCp866(kFloppyWords);
  for (size_t i = 0; i < text.size(); ++i) {
    // CP866 has one byte a character, so `i` is also the cell number. The cast keeps Cyrillic
    // bytes, which are above 127, from turning negative.
    const auto code = static_cast<unsigned char>(text[i]);
    for (int y = 0; y < ConsoleFont::kHeight; ++y) {
      for (int x = 0; x < ConsoleFont::kWidth;) {
        if (!font.Ink(code, x, y)) {
          ++x;
          continue;
        }
        // `end` stops one past the run: ink in columns 2 to 4 gives x = 2, end = 5 and a rectangle
        // three pixels wide. Scanning then goes on from `end`.
        int end = x;
        while (end < ConsoleFont::kWidth && font.Ink(code, end, y)) {
          ++end;
        }
        d << 'M' << p.u0 + (static_cast<float>(i) * kWordsCell) + static_cast<float>(x) * kPixel << ' '
          << p.v0 + static_cast<float>(y) * kPixel << 'h' << static_cast<float>(end - x) * kPixel << 'v'
          << kPixel << 'h' << -static_cast<float>(end - x) * kPixel << 'z';
        x = end;
      }
    }
  }
  return d.str();
}

void WriteSvg(const ConsoleFont& font, const std::filesystem::path& file) {
  std::ostringstream svg;
  // The icon's side in disk units. With the origin at the disk's centre, the viewBox starts at
  // minus the centre's share of this side, so part coordinates go in unchanged.
  const float side = static_cast<float>(kMaster) / kMasterScale;
  // The three box blurs of radius r that shadow the raster disk spread like
  // a Gaussian of variance r (r + 1).
  const float shadowSigma = std::sqrt(kFloppyShadowBlur * (kFloppyShadowBlur + 1));
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\""
      << -kCentreX * side << ' ' << -kCentreY * side << ' ' << side << ' ' << side << "\">\n"
      << "<defs>\n"
      << "<linearGradient id=\"body\" gradientUnits=\"userSpaceOnUse\" x1=\"" << -kFloppyHalf << "\" y1=\""
      << -kFloppyHalf << "\" x2=\"" << kFloppyHalf << "\" y2=\"" << kFloppyHalf << "\">"
      << "<stop offset=\"0\" stop-color=\"" << Colour(kFloppyBodyStops[0]) << "\"/>"
      << "<stop offset=\"0.5\" stop-color=\"" << Colour(kFloppyBodyStops[1]) << "\"/>"
      << "<stop offset=\"1\" stop-color=\"" << Colour(kFloppyBodyStops[2]) << "\"/></linearGradient>\n";
  // A first pass over the parts writes the definitions that the second pass refers to. The ids
  // "metal" and "label" are fixed, so the part list may hold one part of each finish at most.
  for (const FloppyPart& p : FloppyParts()) {
    if (p.finish == FloppyFinish::kMetal) {
      svg << "<linearGradient id=\"metal\" gradientUnits=\"userSpaceOnUse\" x1=\"" << p.u0
          << "\" y1=\"0\" x2=\"" << p.u1 << "\" y2=\"0\">";
      // Thirteen evenly spaced samples of the shine function from u0 to u1; the SVG viewer blends
      // linearly between them.
      constexpr int kStops = 12;
      for (int i = 0; i <= kStops; ++i) {
        const float t = static_cast<float>(i) / kStops;
        svg << "<stop offset=\"" << t << "\" stop-color=\"" << Colour(MetalShine(p.u0 + t * (p.u1 - p.u0)))
            << "\"/>";
      }
      svg << "</linearGradient>\n";
    } else if (p.finish == FloppyFinish::kLabel) {
      svg << "<clipPath id=\"label\">" << Rect(p, "#000") << "/></clipPath>\n";
    }
  }
  svg << "<filter id=\"shadow\" x=\"-0.3\" y=\"-0.3\" width=\"1.6\" height=\"1.6\">"
      << "<feGaussianBlur stdDeviation=\"" << shadowSigma << "\"/></filter>\n"
      << "</defs>\n"
      << "<path d=\"" << BodyPath() << "\" transform=\"translate(" << kFloppyShadowDx << ' '
      << kFloppyShadowDy << ")\" fill=\"" << Colour(kFloppyShadow) << "\" fill-opacity=\""
      << kFloppyShadowOpacity << "\" filter=\"url(#shadow)\"/>\n"
      << "<path d=\"" << BodyPath() << "\" fill=\"url(#body)\"/>\n";
  // Later elements cover earlier ones, so the part list's order is the stacking order, above the
  // shadow and the body.
  for (const FloppyPart& p : FloppyParts()) {
    switch (p.finish) {
      case FloppyFinish::kFlat:
        svg << Rect(p, Colour(p.colour)) << "/>\n";
        break;
      case FloppyFinish::kMetal:
        svg << Rect(p, "url(#metal)") << "/>\n";
        break;
      case FloppyFinish::kLabel: {
        svg << Rect(p, Colour(p.colour)) << "/>\n";
        // The band is the label's own rectangle ended at kLabelBandEnd, with square corners.
        // Clipping it to the label's outline rounds its top corners without rounding its lower
        // edge.
        FloppyPart band = p;
        band.v1 = kLabelBandEnd;
        band.radius = 0;
        svg << Rect(band, Colour(kLabelBand)) << " clip-path=\"url(#label)\"/>\n";
        break;
      }
      case FloppyFinish::kWords:
        svg << "<path d=\"" << WordsPath(font, p) << "\" fill=\"" << Colour(p.colour) << "\"/>\n";
        break;
    }
  }
  svg << "</svg>\n";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << svg.str();
  // A failed open or write leaves the stream in a failed state, and flushing first brings out
  // errors still held back by buffering. One test therefore covers them all.
  if (!out.flush()) {
    throw std::runtime_error(file.string() + ": cannot write");
  }
}

}  // namespace

// The master is drawn once and shared by the PNG sizes. If a write throws, the sizes already
// written stay on disk and the SVG is not reached.
void WriteIcons(const ConsoleFont& font, const std::filesystem::path& dir) {
  const Image master = DrawMaster(font);
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    WritePng(SampleDown(master, size), dir / name / "apps" / "dovrel.png");
  }
  WriteSvg(font, dir / "scalable" / "apps" / "dovrel.svg");
}

}  // namespace dovrel::demo::art
