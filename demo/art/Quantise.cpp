/*
 * Reduces true-colour canvases to one palette of 256 entries with 6 bits a channel, shared by a
 * picture and its sprites. The constructor does the choosing: it sets the fixed entries, counts
 * the shown colours, splits them by median cut, refines the centres and places them in the free
 * entries. It places them twice, because the final order depends on how often the sprites use each
 * entry. After that Map and MapAll turn pixels into indices through MapTo, which dithers smooth
 * areas, and LookUp, which caches the nearest entry until the palette changes.
 */
#include "Quantise.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace dovrel::demo::art {

namespace {

// Levels a channel; a table over all colours thus has 64 * 64 * 64 = 262144 places.
constexpr int kLevels = 64;

// The 8 × 8 Bayer matrix.
constexpr std::array<uint8_t, 64> kBayer = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26,
                                            12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,
                                            3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25,
                                            15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

// Dither strength in DAC steps for smooth areas; edges (text, outlines,
// stars) are not dithered so they stay crisp.
constexpr float kDither = 3.2F;

// Rounds to the nearest step, so 0.5 gives 31.5 and then 32. Values pushed out of 0..1 by
// dithering are clamped first.
int To6(float v) {
  return std::clamp(static_cast<int>(std::lround(Clamp01(v) * 63.0F)), 0, 63);
}

// Channels must be 0 to 63 for keys to be unique: (1, 2, 3) gives 4096 + 128 + 3 = 4227. The
// constructor takes keys apart again by the same steps.
int Key(int r, int g, int b) {
  return (r * kLevels + g) * kLevels + b;
}

// One colour that occurs, in DAC steps, with its damped pixel count.
struct Bin {
  int r, g, b;
  double weight;
};

// A median cut box: the half-open stretch [begin, end) of the bins.
struct Range {
  size_t begin, end;
};

// Axis 0 is red, 1 green, 2 blue.
double AxisOf(const Bin& bin, int axis) {
  return axis == 0 ? bin.r : axis == 1 ? bin.g : bin.b;
}

// The box's weighted spread along its widest axis, and that axis.
std::pair<double, int> Spread(const std::vector<Bin>& bins, Range range) {
  // The range must not be empty, as the means are divided by its total weight.
  double total = 0;
  std::array<double, 3> mean{};
  for (size_t i = range.begin; i < range.end; ++i) {
    total += bins[i].weight;
    for (int a = 0; a < 3; ++a) {
      mean[static_cast<size_t>(a)] += AxisOf(bins[i], a) * bins[i].weight;
    }
  }
  std::array<double, 3> variance{};
  for (int a = 0; a < 3; ++a) {
    mean[static_cast<size_t>(a)] /= total;
  }
  for (size_t i = range.begin; i < range.end; ++i) {
    for (int a = 0; a < 3; ++a) {
      const double d = AxisOf(bins[i], a) - mean[static_cast<size_t>(a)];
      // The sum is not divided by the total weight, so a box with many pixels counts as wider than
      // a small one of equal spread and is split sooner.
      variance[static_cast<size_t>(a)] += d * d * bins[i].weight;
    }
  }
  // Green counts most for the eye, blue least.
  variance[0] *= 3;
  variance[1] *= 4;
  variance[2] *= 2;
  const auto widest = std::max_element(variance.begin(), variance.end());
  return {*widest, static_cast<int>(widest - variance.begin())};
}

}  // namespace

uint8_t DacToPng(uint8_t v) {
  // Adding 31, half of 63 rounded down, rounds to the nearest value: 0 stays 0, 32 gives 130 and
  // 63 gives 255.
  return static_cast<uint8_t>((v * 255 + 31) / 63);
}

std::array<uint8_t, 768> PngPaletteOf(const DacPalette& dac) {
  std::array<uint8_t, 768> png{};
  for (size_t i = 0; i < dac.size(); ++i) {
    png[i] = DacToPng(dac[i]);
  }
  return png;
}

Quantiser::Quantiser(const std::vector<QuantiseSource>& sources, const std::vector<FixedColour>& fixed,
                     std::vector<Box> plain)
    : plain_(std::move(plain)) {
  for (const FixedColour& f : fixed) {
    const auto i = static_cast<size_t>(f.index);
    // The checked access throws on an index outside the table before the palette is written.
    fixed_.at(i) = true;
    palette_[3 * i] = static_cast<uint8_t>(To6(static_cast<float>((f.rgb >> 16) & 0xFF) / 255.0F));
    palette_[3 * i + 1] = static_cast<uint8_t>(To6(static_cast<float>((f.rgb >> 8) & 0xFF) / 255.0F));
    palette_[3 * i + 2] = static_cast<uint8_t>(To6(static_cast<float>(f.rgb & 0xFF) / 255.0F));
  }
  // Free entries are gathered in rising order; the final placement relies on this to give the
  // first centres the lowest indices.
  for (int i = 0; i < 256; ++i) {
    if (!fixed_[static_cast<size_t>(i)]) {
      free_.push_back(i);
    }
  }

  // Histogram of every pixel that will be shown, at the DAC's precision.
  std::vector<double> histogram(static_cast<size_t>(kLevels * kLevels * kLevels), 0.0);
  for (const QuantiseSource& source : sources) {
    for (int y = source.box.y0; y < source.box.y1; ++y) {
      for (int x = source.box.x0; x < source.box.x1; ++x) {
        const Rgb& c = source.canvas->At(x, y);
        histogram[static_cast<size_t>(Key(To6(c.r), To6(c.g), To6(c.b)))] += 1;
      }
    }
  }
  std::vector<Bin> bins;
  for (int key = 0; key < kLevels * kLevels * kLevels; ++key) {
    const double count = histogram[static_cast<size_t>(key)];
    // The power 0.7 turns a count of 10000 into about 631 and one of 10 into about 5, so a ratio
    // of 1000 shrinks to about 126.
    if (count > 0) {
      // Damped counts: small bright details (stars, lit windows, glows) get
      // their own entries instead of everything going to the big areas.
      bins.push_back(
          {key / (kLevels * kLevels), (key / kLevels) % kLevels, key % kLevels, std::pow(count, 0.7)});
    }
  }
  if (bins.empty()) {
    throw std::runtime_error("nothing to quantise");
  }

  // Median cut.
  std::vector<Range> boxes = {{0, bins.size()}};
  // Splits the box with the greatest spread until there is one for each free entry. It ends early
  // when no box has two bins left, which `best` shows by keeping its start value.
  while (boxes.size() < free_.size()) {
    size_t best = boxes.size();
    double bestSpread = 0;
    int bestAxis = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2) {
        continue;
      }
      const auto [spread, axis] = Spread(bins, boxes[i]);
      if (spread > bestSpread) {
        best = i;
        bestSpread = spread;
        bestAxis = axis;
      }
    }
    if (best == boxes.size()) {
      break;
    }
    const Range range = boxes[best];
    const auto first = bins.begin() + static_cast<std::ptrdiff_t>(range.begin);
    const auto last = bins.begin() + static_cast<std::ptrdiff_t>(range.end);
    // Sorting moves bins only within this box, so the other ranges stay valid. The full colour as
    // tie-breaker makes the order, and with it the palette, the same on each run.
    std::sort(first, last, [bestAxis](const Bin& a, const Bin& b) {
      const double ka = AxisOf(a, bestAxis);
      const double kb = AxisOf(b, bestAxis);
      return std::tie(ka, a.r, a.g, a.b) < std::tie(kb, b.r, b.g, b.b);
    });
    double total = 0;
    for (auto it = first; it != last; ++it) {
      total += it->weight;
    }
    double running = 0;
    size_t split = range.begin + 1;
    // Cuts after the bin where half the weight is reached. The loop stops short of the last bin,
    // so neither half is empty: weights 1, 1, 6 split into {1, 1} and {6}.
    for (size_t i = range.begin; i + 1 < range.end; ++i) {
      running += bins[i].weight;
      split = i + 1;
      if (running >= total / 2) {
        break;
      }
    }
    boxes[best] = {range.begin, split};
    boxes.push_back({split, range.end});
  }

  // Box centres, refined by a few rounds of k-means over the bins.
  std::vector<std::array<double, 3>> centres;
  for (const Range& range : boxes) {
    std::array<double, 3> sum{};
    double weight = 0;
    for (size_t i = range.begin; i < range.end; ++i) {
      sum[0] += bins[i].r * bins[i].weight;
      sum[1] += bins[i].g * bins[i].weight;
      sum[2] += bins[i].b * bins[i].weight;
      weight += bins[i].weight;
    }
    centres.push_back({sum[0] / weight, sum[1] / weight, sum[2] / weight});
  }
  // Each round gives a bin to its nearest centre, then moves the centre to the weighted mean of
  // its bins. The distance has the same 3, 4, 2 weights as Nearest6, so centres are fitted to the
  // measure used for mapping.
  for (int round = 0; round < 6; ++round) {
    std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
    for (const Bin& bin : bins) {
      size_t nearest = 0;
      double best = 1e30;
      for (size_t c = 0; c < centres.size(); ++c) {
        const double dr = bin.r - centres[c][0];
        const double dg = bin.g - centres[c][1];
        const double db = bin.b - centres[c][2];
        const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best) {
          best = d;
          nearest = c;
        }
      }
      sums[nearest][0] += bin.r * bin.weight;
      sums[nearest][1] += bin.g * bin.weight;
      sums[nearest][2] += bin.b * bin.weight;
      sums[nearest][3] += bin.weight;
    }
    for (size_t c = 0; c < centres.size(); ++c) {
      // A centre that won no bins stays where it was, which avoids dividing by zero.
      if (sums[c][3] > 0) {
        centres[c] = {sums[c][0] / sums[c][3], sums[c][1] / sums[c][3], sums[c][2] / sums[c][3]};
      }
    }
  }

  // A first assignment in any order, to count which entries the sprites use.
  auto place = [this](const std::vector<std::array<double, 3>>& ordered) {
    for (size_t i = 0; i < free_.size(); ++i) {
      const size_t at = 3 * static_cast<size_t>(free_[i]);
      // With fewer centres than free entries, the spare entries repeat the last colour. Nearest6
      // keeps the first of equal entries, so these repeats are not picked.
      const std::array<double, 3>& c = i < ordered.size() ? ordered[i] : ordered.back();
      for (size_t k = 0; k < 3; ++k) {
        palette_[at + k] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(c[k])), 0, 63));
      }
    }
    // -1 means not looked up yet. Cached indices belong to the old palette, so each placement has
    // to clear them.
    lookUp_.assign(size_t{kLevels} * kLevels * kLevels, -1);
  };
  // MapTo needs a filled palette and an empty cache, so this must come before the counting below.
  place(centres);
  std::vector<double> spriteUse(256, 0);
  std::vector<double> use(256, 0);
  for (const QuantiseSource& source : sources) {
    for (int y = source.box.y0; y < source.box.y1; ++y) {
      for (int x = source.box.x0; x < source.box.x1; ++x) {
        const uint8_t index = MapTo(*source.canvas, x, y);
        (source.sprite ? spriteUse : use)[index] += 1;
      }
    }
  }
  // The entries the sprites use most get the indices below C0h, which the
  // sprite coding stores in one byte instead of two.
  std::vector<size_t> order(centres.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The entry that held this centre in the first placement, which is what the counts refer to.
  auto indexOf = [this](size_t centre) {
    return static_cast<size_t>(free_[std::min(centre, free_.size() - 1)]);
  };
  // Sprite use decides first and use in the picture breaks ties.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const double sa = spriteUse[indexOf(a)];
    const double sb = spriteUse[indexOf(b)];
    if (sa != sb) {
      return sa > sb;
    }
    return use[indexOf(a)] > use[indexOf(b)];
  });
  std::vector<std::array<double, 3>> ordered;
  ordered.reserve(order.size());
  for (size_t i : order) {
    ordered.push_back(centres[i]);
  }
  // Same colours under new indices; the counts above no longer match the entries from here on.
  place(ordered);
}

int Quantiser::Nearest6(int r, int g, int b, const std::vector<int>& candidates) const {
  int best = candidates.front();
  // Far above the largest possible distance, 9 * 63 * 63 = 35721.
  int bestDistance = 1 << 30;
  for (int i : candidates) {
    const size_t at = 3 * static_cast<size_t>(i);
    const int dr = r - palette_[at];
    const int dg = g - palette_[at + 1];
    const int db = b - palette_[at + 2];
    const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Searches the free entries only, so mapping never yields a fixed one. That keeps index 0 free to
// mean transparent when sprites are written.
int Quantiser::LookUp(int r, int g, int b) const {
  int16_t& cached = lookUp_[static_cast<size_t>(Key(r, g, b))];
  if (cached < 0) {
    cached = static_cast<int16_t>(Nearest6(r, g, b, free_));
  }
  return cached;
}

uint8_t Quantiser::MapTo(const Canvas& canvas, int x, int y) const {
  const Rgb& c = canvas.At(x, y);
  // Local contrast: the largest step to a neighbour.
  float contrast = 0;
  constexpr std::array<std::pair<int, int>, 4> kNeighbours = {{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
  for (const auto& [dx, dy] : kNeighbours) {
    // At the canvas edge the missing neighbours are left out.
    if (!canvas.Inside(x + dx, y + dy)) {
      continue;
    }
    const Rgb& n = canvas.At(x + dx, y + dy);
    contrast = std::max({contrast, std::abs(n.r - c.r), std::abs(n.g - c.g), std::abs(n.b - c.b)});
  }
  // Full strength up to a contrast of 0.04, none from 0.10, and half, 1.6 steps, midway at 0.07.
  float amplitude = kDither * (1 - SmoothStep(0.04F, 0.10F, contrast));
  for (const Box& box : plain_) {
    if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) {
      amplitude = 0;
    }
  }
  // Turns the matrix value into a threshold from -0.492 to 0.492, at most about 1.6 DAC steps
  // either way. It depends on the screen position alone, so an unchanged pixel gets the same index
  // in sprite and picture, which the kChanged rule needs.
  const float t =
      (static_cast<float>(kBayer[static_cast<size_t>(y & 7) * 8 + static_cast<size_t>(x & 7)]) + 0.5F) /
          64.0F -
      0.5F;
  const float offset = t * amplitude / 63.0F;
  return static_cast<uint8_t>(LookUp(To6(c.r + offset), To6(c.g + offset), To6(c.b + offset)));
}

uint8_t Quantiser::Map(const Canvas& canvas, int x, int y) const {
  return MapTo(canvas, x, y);
}

// Indices row after row, canvas width apart; sprite writing reads the picture's index at a screen
// position from this layout.
std::vector<uint8_t> Quantiser::MapAll(const Canvas& canvas) const {
  std::vector<uint8_t> out(static_cast<size_t>(canvas.Width()) * static_cast<size_t>(canvas.Height()));
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      out[static_cast<size_t>(y) * static_cast<size_t>(canvas.Width()) + static_cast<size_t>(x)] =
          MapTo(canvas, x, y);
    }
  }
  return out;
}

}  // namespace dovrel::demo::art
