#pragma once
// The demo art's small raster kit: a true-colour canvas of floats, coverage
// masks, and the few operations the pictures are drawn with (gradients,
// anti-aliased shapes from distance functions, blurs for soft shadows and
// glows, bevel shading). Everything is deterministic: the same calls give the
// same pixels on every run.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace dovrel::demo::art {

struct Rgb {
  float r = 0;
  float g = 0;
  float b = 0;
};

// 0xRRGGBB as 0..1 components.
constexpr Rgb Hex(uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0F, static_cast<float>((rgb >> 8) & 0xFF) / 255.0F,
          static_cast<float>(rgb & 0xFF) / 255.0F};
}
Rgb Mix(Rgb a, Rgb b, float t);
Rgb Scale(Rgb c, float k);
Rgb Add(Rgb a, Rgb b);
float Clamp01(float v);
float SmoothStep(float edge0, float edge1, float v);

// A position-independent random source with a fixed seed (SplitMix64).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  float Unit();                        // [0, 1)
  float Range(float low, float high);  // [low, high)
  int Below(int n);                    // 0 .. n-1

 private:
  uint64_t state_;
};

// A smooth value noise in [0, 1], the same for the same seed and position.
float ValueNoise(float x, float y, uint32_t seed);

struct Box {
  int x0 = 0;  // inclusive
  int y0 = 0;
  int x1 = 0;  // exclusive
  int y1 = 0;
};

class Mask;

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill = {});
  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  [[nodiscard]] bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgb& At(int x, int y) { return pixels_[Index(x, y)]; }
  [[nodiscard]] const Rgb& At(int x, int y) const { return pixels_[Index(x, y)]; }
  // Blends `colour` over the pixel with coverage `alpha` (0..1); outside
  // pixels are ignored.
  void Blend(int x, int y, Rgb colour, float alpha);
  void AddLight(int x, int y, Rgb colour, float amount);

 private:
  [[nodiscard]] size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

// Colour stops of a gradient, positions 0..1 ascending.
struct Stop {
  float at;
  Rgb colour;
};
Rgb Gradient(std::initializer_list<Stop> stops, float t);
Rgb Gradient(const std::vector<Stop>& stops, float t);

using Paint = std::function<Rgb(float x, float y)>;
using Distance = std::function<float(float x, float y)>;

// Signed distances (negative inside) of the shapes the pictures use.
float RoundedBoxDistance(float x, float y, float cx, float cy, float halfWidth, float halfHeight,
                         float radius);
float CircleDistance(float x, float y, float cx, float cy, float radius);
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
// A convex or concave polygon (even-odd), exact distance to its edges.
float PolygonDistance(float x, float y, const std::vector<float>& points);

// Fills the pixels of `box` with `paint` where the shape covers them, the
// edge anti-aliased over one pixel; `opacity` scales the coverage.
void FillShape(Canvas& canvas, Box box, const Distance& shape, const Paint& paint, float opacity = 1);
void FillBox(Canvas& canvas, Box box, const Paint& paint);
void FillBox(Canvas& canvas, Box box, Rgb colour);

// A float image of coverage values, usually 0..1.
class Mask {
 public:
  Mask(int width, int height);
  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  float& At(int x, int y) { return values_[Index(x, y)]; }
  [[nodiscard]] float At(int x, int y) const { return values_[Index(x, y)]; }
  // 0 outside the mask.
  [[nodiscard]] float Sample(int x, int y) const;
  // Bilinear sample at a fractional position, 0 outside.
  [[nodiscard]] float SampleLinear(float x, float y) const;
  // Coverage of a shape, anti-aliased.
  void DrawShape(const Distance& shape, float value = 1);
  // max(this, other shifted by dx, dy).
  void Union(const Mask& other, int dx, int dy);
  void Multiply(float k);

 private:
  [[nodiscard]] size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  int width_;
  int height_;
  std::vector<float> values_;
};

// A near-Gaussian blur: three box blurs of the radius; the mask keeps its
// size, values beyond the edge count as 0.
Mask Blur(const Mask& mask, int radius);
// Grows (positive) or thins the shape by `amount` pixels, softly.
Mask Grow(const Mask& mask, float amount);

// Paints `paint` through the mask placed with its top-left at (left, top).
void Composite(Canvas& canvas, const Mask& mask, int left, int top, const Paint& paint, float opacity = 1);
void Composite(Canvas& canvas, const Mask& mask, int left, int top, Rgb colour, float opacity = 1);
// Adds light (a glow) through the mask.
void Glow(Canvas& canvas, const Mask& mask, int left, int top, Rgb colour, float strength);
// Lights the pixels under the mask as if the mask were a raised surface:
// `height` is a blurred copy of the shape; light comes from the top left.
void Bevel(Canvas& canvas, const Mask& shape, const Mask& height, int left, int top, float strength);

}  // namespace dovrel::demo::art
