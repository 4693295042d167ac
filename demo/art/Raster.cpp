/*
 * Turns shapes given as signed distance functions into pixel coverage and blends paint through it,
 * directly on a canvas or by way of a mask. On the mask path, DrawShape and Union build coverage,
 * Blur and Grow reshape it in a new mask, and Composite, Glow and Bevel then apply it to the
 * canvas at an offset. Distances and paints are evaluated at pixel centres, half a pixel in from
 * the integer position. Each blend reads what is already on the canvas, so the order of drawing
 * calls matters. Apart from Random's own state, results depend on the arguments alone.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dovrel::demo::art {

// t is not clamped: values outside 0..1 extrapolate past a or b, so callers limit it where that
// matters.
Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb c, float k) {
  return {c.r * k, c.g * k, c.b * k};
}
Rgb Add(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
float Clamp01(float v) {
  return std::clamp(v, 0.0F, 1.0F);
}
// The edges must differ, since their difference is the divisor. The curve is flat at both ends: a
// v a quarter of the way gives 0.0625 * 2.5 = 0.156 instead of 0.25.
float SmoothStep(float edge0, float edge1, float v) {
  const float t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// The state itself only steps by a fixed odd constant, so it passes through all 2^64 values before
// repeating; the shifts and multiplications scatter it into the output. Changing a constant
// changes every pattern drawn from a given seed.
uint64_t Random::Next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
float Random::Unit() {
  // Keeps the top 24 bits, as many as a float holds exactly, so the largest result is 1 - 2^-24
  // and rounding cannot lift it to 1.
  return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24);
}
float Random::Range(float low, float high) {
  return low + (high - low) * Unit();
}
// n must be positive, as it is the divisor.
int Random::Below(int n) {
  return static_cast<int>(Next() % static_cast<uint64_t>(n));
}

namespace {

// Hashes a grid point to a value in 0..1, both ends included. The arithmetic is unsigned so that
// negative coordinates and large products wrap in a defined way.
float Lattice(int x, int y, uint32_t seed) {
  uint32_t h =
      static_cast<uint32_t>(x) * 374761393U + static_cast<uint32_t>(y) * 668265263U + seed * 2246822519U;
  h = (h ^ (h >> 13)) * 1274126177U;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

}  // namespace

float ValueNoise(float x, float y, uint32_t seed) {
  // Floor, not a plain cast, keeps cells continuous below zero: x = -0.25 lies in cell -1 at
  // fraction 0.75, where truncation would give cell 0 and a negative fraction.
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  // Easing the fractions makes the slope zero at grid points, so neighbouring cells meet without a
  // visible crease.
  const float tx = SmoothStep(0, 1, x - fx);
  const float ty = SmoothStep(0, 1, y - fy);
  const float top = Lattice(ix, iy, seed) + (Lattice(ix + 1, iy, seed) - Lattice(ix, iy, seed)) * tx;
  const float bottom =
      Lattice(ix, iy + 1, seed) + (Lattice(ix + 1, iy + 1, seed) - Lattice(ix, iy + 1, seed)) * tx;
  return top + (bottom - top) * ty;
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

void Canvas::Blend(int x, int y, Rgb colour, float alpha) {
  if (!Inside(x, y) || alpha <= 0) {
    return;
  }
  Rgb& p = At(x, y);
  p = Mix(p, colour, std::min(alpha, 1.0F));
}

void Canvas::AddLight(int x, int y, Rgb colour, float amount) {
  if (!Inside(x, y) || amount <= 0) {
    return;
  }
  Rgb& p = At(x, y);
  // Screen blend: light adds up but never passes white.
  p.r = 1 - (1 - p.r) * (1 - Clamp01(colour.r * amount));
  p.g = 1 - (1 - p.g) * (1 - Clamp01(colour.g * amount));
  p.b = 1 - (1 - p.b) * (1 - Clamp01(colour.b * amount));
}

// Positions outside the stops take the nearest end colour, and no stops give black. Two stops at
// the same position make a hard step: with stops at 0, 0.5, 0.5 and 1, t = 0.5 gives the second
// colour and anything just above starts from the third.
Rgb Gradient(const std::vector<Stop>& stops, float t) {
  if (stops.empty()) {
    return {};
  }
  if (t <= stops.front().at) {
    return stops.front().colour;
  }
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const float span = stops[i].at - stops[i - 1].at;
      const float u = span > 0 ? (t - stops[i - 1].at) / span : 1;
      return Mix(stops[i - 1].colour, stops[i].colour, u);
    }
  }
  return stops.back().colour;
}

Rgb Gradient(std::initializer_list<Stop> stops, float t) {
  return Gradient(std::vector<Stop>(stops), t);
}

// With half sizes 10 and 5 and radius 2, a point 12 to the right of the centre has qx = 4 and qy =
// -3, giving 4 - 2 = 2 outside. The centre has qx = -8 and qy = -3, giving -3 - 2 = -5, the depth
// below the nearest side.
float RoundedBoxDistance(float x, float y, float cx, float cy, float halfWidth, float halfHeight,
                         float radius) {
  const float qx = std::abs(x - cx) - halfWidth + radius;
  const float qy = std::abs(y - cy) - halfHeight + radius;
  const float outside = std::hypot(std::max(qx, 0.0F), std::max(qy, 0.0F));
  return outside + std::min(std::max(qx, qy), 0.0F) - radius;
}

float CircleDistance(float x, float y, float cx, float cy, float radius) {
  return std::hypot(x - cx, y - cy) - radius;
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  const float px = x - ax;
  const float py = y - ay;
  const float dx = bx - ax;
  const float dy = by - ay;
  const float length2 = dx * dx + dy * dy;
  // Clamping the projection gives the stroke round ends. A segment of zero length uses t = 0 and
  // becomes a disc around a.
  const float t = length2 > 0 ? Clamp01((px * dx + py * dy) / length2) : 0;
  return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

// Points are flat x, y pairs; j starts at the last one, so the outline closes itself. No points
// gives 1e9, far outside.
float PolygonDistance(float x, float y, const std::vector<float>& points) {
  const size_t n = points.size() / 2;
  float best = 1e9F;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = points[2 * i];
    const float yi = points[2 * i + 1];
    const float xj = points[2 * j];
    const float yj = points[2 * j + 1];
    best = std::min(best, SegmentDistance(x, y, xi, yi, xj, yj, 0));
    // Toggles for each edge crossed by a ray going right. The first test is true only when the
    // ends lie on different sides of y, so yj - yi is never zero, and a vertex on the ray is not
    // counted twice.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
      inside = !inside;
    }
  }
  return inside ? -best : best;
}

void FillShape(Canvas& canvas, Box box, const Distance& shape, const Paint& paint, float opacity) {
  for (int y = std::max(box.y0, 0); y < std::min(box.y1, canvas.Height()); ++y) {
    for (int x = std::max(box.x0, 0); x < std::min(box.x1, canvas.Width()); ++x) {
      const float px = static_cast<float>(x) + 0.5F;
      const float py = static_cast<float>(y) + 0.5F;
      // A centre on the outline gets 0.5, one half a pixel inside gets 1, and one half a pixel
      // outside gets 0. The box should therefore reach at least that far beyond the shape, or its
      // soft edge is cut.
      const float coverage = Clamp01(0.5F - shape(px, py));
      if (coverage > 0) {
        canvas.Blend(x, y, paint(px, py), coverage * opacity);
      }
    }
  }
}

// Overwrites pixels instead of blending. At has no bounds check, so the clipping in the loops is
// what keeps the writes inside the canvas.
void FillBox(Canvas& canvas, Box box, const Paint& paint) {
  for (int y = std::max(box.y0, 0); y < std::min(box.y1, canvas.Height()); ++y) {
    for (int x = std::max(box.x0, 0); x < std::min(box.x1, canvas.Width()); ++x) {
      canvas.At(x, y) = paint(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
    }
  }
}

void FillBox(Canvas& canvas, Box box, Rgb colour) {
  FillBox(canvas, box, [colour](float, float) { return colour; });
}

Mask::Mask(int width, int height)
    : width_(width),
      height_(height),
      values_(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0F) {}

float Mask::Sample(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return 0;
  }
  return At(x, y);
}

// Whole coordinates hit stored values exactly, with no half-pixel offset. Near the border the
// result fades to 0 over one pixel, because Sample supplies zeros there.
float Mask::SampleLinear(float x, float y) const {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const float tx = x - fx;
  const float ty = y - fy;
  const float top = Sample(ix, iy) + (Sample(ix + 1, iy) - Sample(ix, iy)) * tx;
  const float bottom = Sample(ix, iy + 1) + (Sample(ix + 1, iy + 1) - Sample(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

// The shape is asked in the mask's own coordinates, so a shape defined on the canvas must have the
// mask's origin added by its caller. Taking the maximum keeps overlapping shapes from adding up.
void Mask::DrawShape(const Distance& shape, float value) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const float coverage =
          Clamp01(0.5F - shape(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F));
      float& v = At(x, y);
      v = std::max(v, coverage * value);
    }
  }
}

void Mask::Union(const Mask& other, int dx, int dy) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float& v = At(x, y);
      v = std::max(v, other.Sample(x - dx, y - dy));
    }
  }
}

void Mask::Multiply(float k) {
  for (float& v : values_) {
    v *= k;
  }
}

namespace {

// One box blur pass along rows (horizontal) or columns.
Mask BoxPass(const Mask& in, int radius, bool horizontal) {
  Mask out(in.Width(), in.Height());
  const int outer = horizontal ? in.Height() : in.Width();
  const int inner = horizontal ? in.Width() : in.Height();
  const float scale = 1.0F / static_cast<float>(2 * radius + 1);
  // Keeps a running sum, so the cost per pixel does not grow with the radius. The sum starts as
  // the window around pixel 0; after each write it gains the value entering and drops the one
  // leaving. The divisor stays 2 * radius + 1 at the borders too, so coverage there fades.
  for (int o = 0; o < outer; ++o) {
    auto get = [&](int i) { return horizontal ? in.Sample(i, o) : in.Sample(o, i); };
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
      sum += get(i);
    }
    for (int i = 0; i < inner; ++i) {
      (horizontal ? out.At(i, o) : out.At(o, i)) = sum * scale;
      sum += get(i + radius + 1) - get(i - radius);
    }
  }
  return out;
}

}  // namespace

// Three passes spread coverage up to 3 * radius pixels each way, 6 for a radius of 2; what passes
// the mask's border is lost, so leave a margin.
Mask Blur(const Mask& mask, int radius) {
  if (radius <= 0) {
    return mask;
  }
  Mask result = mask;
  for (int pass = 0; pass < 3; ++pass) {
    result = BoxPass(BoxPass(result, radius, true), radius, false);
  }
  return result;
}

Mask Grow(const Mask& mask, float amount) {
  const int radius = std::max(1, static_cast<int>(std::ceil(std::abs(amount))));
  Mask soft = Blur(mask, radius);
  // A blurred edge passes 0.5 at the shape's outline; moving the threshold
  // moves the outline.
  const float threshold = amount > 0 ? 0.5F - 0.35F * std::min(amount / static_cast<float>(radius), 1.0F)
                                     : 0.5F + 0.35F * std::min(-amount / static_cast<float>(radius), 1.0F);
  Mask out(mask.Width(), mask.Height());
  for (int y = 0; y < mask.Height(); ++y) {
    for (int x = 0; x < mask.Width(); ++x) {
      out.At(x, y) = SmoothStep(threshold - 0.12F, threshold + 0.12F, soft.At(x, y));
    }
  }
  return out;
}

void Composite(Canvas& canvas, const Mask& mask, int left, int top, const Paint& paint, float opacity) {
  for (int y = 0; y < mask.Height(); ++y) {
    for (int x = 0; x < mask.Width(); ++x) {
      const float a = mask.At(x, y) * opacity;
      if (a > 0) {
        const int cx = left + x;
        const int cy = top + y;
        // The paint receives canvas coordinates, not mask ones, so a gradient stays in place when
        // the mask moves. Blend drops pixels off the canvas and limits alpha to 1.
        canvas.Blend(cx, cy, paint(static_cast<float>(cx) + 0.5F, static_cast<float>(cy) + 0.5F), a);
      }
    }
  }
}

void Composite(Canvas& canvas, const Mask& mask, int left, int top, Rgb colour, float opacity) {
  Composite(
      canvas, mask, left, top, [colour](float, float) { return colour; }, opacity);
}

void Glow(Canvas& canvas, const Mask& mask, int left, int top, Rgb colour, float strength) {
  for (int y = 0; y < mask.Height(); ++y) {
    for (int x = 0; x < mask.Width(); ++x) {
      canvas.AddLight(left + x, top + y, colour, mask.At(x, y) * strength);
    }
  }
}

void Bevel(Canvas& canvas, const Mask& shape, const Mask& height, int left, int top, float strength) {
  for (int y = 0; y < shape.Height(); ++y) {
    for (int x = 0; x < shape.Width(); ++x) {
      const float a = shape.At(x, y);
      if (a <= 0) {
        continue;
      }
      // Differences between opposite neighbours give the slope at this pixel. Sample returns 0
      // past the border, so a height that touches it reads as a steep edge there.
      const float dx = height.Sample(x + 1, y) - height.Sample(x - 1, y);
      const float dy = height.Sample(x, y + 1) - height.Sample(x, y - 1);
      // Light from the top left: a surface that rises toward it is lit.
      const float light = std::clamp((-dx - dy) * strength, -1.0F, 1.0F);
      const int cx = left + x;
      const int cy = top + y;
      if (!canvas.Inside(cx, cy)) {
        continue;
      }
      // The size of the slope becomes the alpha of white or black. On flat height light is 0, and
      // Blend leaves the pixel as it was.
      if (light > 0) {
        canvas.Blend(cx, cy, Hex(0xFFFFFF), light * a);
      } else {
        canvas.Blend(cx, cy, Hex(0x000000), -light * a);
      }
    }
  }
}

}  // namespace dovrel::demo::art
