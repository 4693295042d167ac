/*
 * Draws the open book by projecting points of a small scene onto the screen and filling textured
 * quads through a depth buffer. DrawBook first bends the turning leaf into a grid of points and
 * casts its shadow into a ShadowMap, because the page shaders read that map while the blocks are
 * filled. Cover, page blocks and leaf then go into one Rasteriser, where depth rather than drawing
 * order decides what shows. Resolve comes last and is the step that touches the canvas.
 */
#include "Book.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace dovrel::demo::art {

namespace {

constexpr float kPi = 3.14159265F;

// The book, in units of screen pixels: X to the right from the spine, Y
// toward the viewer from the far edge, Z up from the table.
constexpr float kPageWidth = 64;
constexpr float kPageDepth = 40;
constexpr float kCoverMargin = 3;
constexpr float kStack = 5;  // height of the page blocks at their outer edge

// A parallel view from the front, about 44 degrees above the table.
constexpr float kDepthScale = 0.69F;
// Raising a point by one unit moves it 0.72 pixels up the screen. kView is built from this
// constant and kDepthScale, so projection and depth order stay consistent when either is changed.
constexpr float kHeightScale = 0.72F;

struct Vec3 {
  float x, y, z;
};
Vec3 Sub(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(Vec3 a, Vec3 b) noexcept {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// noexcept: the two directions below are computed from it at start-up.
Vec3 Normalised(Vec3 v) noexcept {
  const float length = std::sqrt(Dot(v, v));
  return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

// Toward the viewer: the direction that projects onto a single point.
const Vec3 kView = Normalised({0, kHeightScale, kDepthScale});
// Toward the light: above, a little to the left and far.
const Vec3 kLight = Normalised({-0.45F, -0.3F, 1});

// Height of the resting page surface at u = |X| / width (0 at the spine):
// low in the gutter, rounded, settling to the block's height at the edge.
float RestSurface(float u) {
  return kStack * (1 - 0.75F * std::pow(1 - u, 4.0F)) + 1.5F * std::sin(kPi * u);
}

struct Vertex {
  float sx, sy;  // screen
  float depth;   // toward the viewer: larger is nearer
  float u, v;    // texture position
};

using Shader = std::function<Rgb(float u, float v)>;

// A small supersampled rasteriser with a depth buffer over a screen box.
class Rasteriser {
 public:
  // Samples per canvas pixel along each axis, so 4 x 4 = 16 per pixel. Each buffer grows with its
  // square: a 100 x 80 box needs 128,000 entries.
  static constexpr int kSub = 4;

  // Members are initialised in their declared order: colour_ needs width_ and height_, and the
  // other two buffers take their size from colour_. Keep the declarations in that order. The very
  // low starting depth lets the first surface at a sample win.
  explicit Rasteriser(Box box)
      : box_(box),
        width_((box.x1 - box.x0) * kSub),
        height_((box.y1 - box.y0) * kSub),
        colour_(static_cast<size_t>(width_) * static_cast<size_t>(height_)),
        depth_(colour_.size(), -1e9F),
        covered_(colour_.size(), 0) {}

  // Fills one triangle by barycentric weights. Plain linear interpolation of depth and texture is
  // exact here because the projection is parallel. The shader runs straight away and only for
  // samples that pass the depth test, so it may hold references to the caller's locals.
  void Triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Shader& shade) {
    auto sx = [&](const Vertex& p) { return (p.sx - static_cast<float>(box_.x0)) * kSub; };
    auto sy = [&](const Vertex& p) { return (p.sy - static_cast<float>(box_.y0)) * kSub; };
    const float ax = sx(a), ay = sy(a), bx = sx(b), by = sy(b), cx = sx(c), cy = sy(c);
    // Twice the signed area. Dividing the weights by it, sign included, makes both windings give
    // positive weights inside, which the mirrored left page and the back of the leaf rely on. A
    // triangle seen edge on has almost no area and is dropped before the division.
    const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (std::abs(area) < 1e-6F) {
      return;
    }
    // The bounds are clipped to the buffers, so geometry reaching past the box is cut off instead
    // of indexing outside them.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}))));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const float px = static_cast<float>(x) + 0.5F;
        const float py = static_cast<float>(y) + 0.5F;
        const float wa = ((bx - px) * (cy - py) - (by - py) * (cx - px)) / area;
        const float wb = ((cx - px) * (ay - py) - (cy - py) * (ax - px)) / area;
        const float wc = 1 - wa - wb;
        // A slight tolerance, so that rounding leaves no pinholes along the edge two neighbouring
        // triangles share. A sample claimed by both is settled by the depth test.
        constexpr float kEdge = -1e-4F;
        if (wa < kEdge || wb < kEdge || wc < kEdge) {
          continue;
        }
        const float depth = wa * a.depth + wb * b.depth + wc * c.depth;
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
        // Larger is nearer. At equal depth the later triangle overwrites the earlier one.
        if (depth < depth_[i]) {
          continue;
        }
        depth_[i] = depth;
        covered_[i] = 1;
        colour_[i] = shade(wa * a.u + wb * b.u + wc * c.u, wa * a.v + wb * b.v + wc * c.v);
      }
    }
  }

  // Corners must run around the outline, in either direction, since the split is along the
  // diagonal from a to c.
  void Quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, const Shader& shade) {
    Triangle(a, b, c, shade);
    Triangle(a, c, d, shade);
  }

  // Averages the subsamples onto the canvas, blending by coverage.
  void Resolve(Canvas& canvas) const {
    for (int y = box_.y0; y < box_.y1; ++y) {
      for (int x = box_.x0; x < box_.x1; ++x) {
        Rgb sum;
        int count = 0;
        for (int sy = 0; sy < kSub; ++sy) {
          for (int sx = 0; sx < kSub; ++sx) {
            const size_t i = static_cast<size_t>((y - box_.y0) * kSub + sy) * static_cast<size_t>(width_) +
                             static_cast<size_t>((x - box_.x0) * kSub + sx);
            if (covered_[i] != 0) {
              sum = Add(sum, colour_[i]);
              ++count;
            }
          }
        }
        // The colour is averaged over the covered samples alone, so empty ones do not darken the
        // rim; they lower the opacity instead. With 4 of 16 covered, the pixel is blended at 0.25.
        if (count > 0) {
          canvas.Blend(x, y, Scale(sum, 1.0F / static_cast<float>(count)),
                       static_cast<float>(count) / static_cast<float>(kSub * kSub));
        }
      }
    }
  }

 private:
  Box box_;
  int width_;
  int height_;
  std::vector<Rgb> colour_;
  std::vector<float> depth_;
  std::vector<uint8_t> covered_;
};

// Repeatable pseudo-random value from 0 to 1, both included. The same input gives the same result,
// so line lengths hold still from frame to frame. The unsigned products wrap by design.
float Hash(int n) {
  uint32_t h = static_cast<uint32_t>(n) * 2654435761U;
  h ^= h >> 15;
  h *= 2246822519U;
  h ^= h >> 13;
  return static_cast<float>(h & 0xFFFF) / 65535.0F;
}

// Lines of text on a page, u from the spine outward, v from the far edge.
float TextInk(float u, float v, int seed) {
  constexpr float kTop = 0.14F;
  constexpr float kPitch = 0.105F;
  const float row = (v - kTop) / kPitch;
  // The limit of 7.6 admits eight lines, 0 to 7, and cuts after the last stroke, which has faded
  // out by 0.55 of its row.
  if (row < 0 || row >= 7.6F) {
    return 0;
  }
  const int line = static_cast<int>(row);
  const float within = row - static_cast<float>(line);
  const float stroke = SmoothStep(0.05F, 0.2F, within) * (1 - SmoothStep(0.38F, 0.55F, within));
  const float start = line == 0 ? 0.3F : 0.14F;
  const float end = line == 0 ? 0.62F : line == 7 ? 0.5F : 0.7F + 0.17F * Hash(line * 7 + seed);
  const float across = SmoothStep(start - 0.02F, start, u) * (1 - SmoothStep(end, end + 0.02F, u));
  return stroke * across * (line == 0 ? 1.0F : 0.8F);
}

Rgb Paper(float u, float v, int seed, float light) {
  const Rgb paper = Hex(0xF3EBD4);
  float ink = TextInk(u, v, seed);
  // An even seed gets a red heading. The limit of 0.25 falls between lines: the second line's
  // stroke begins at 0.14 + 1.05 x 0.105, just past 0.25, so none of its ink turns red.
  Rgb c = Mix(paper, seed % 2 == 0 && v < 0.25F ? Hex(0xB0503A) : Hex(0x6E6C84), ink * 0.85F);
  // The gutter is in shade.
  c = Scale(c, light * (1 - 0.45F * std::exp(-u * 9)));
  return c;
}

// Darkness on the plane at the page blocks' height, one cell per book unit, with a margin around
// the pages for shadows that fall beside them. Mark every point first, then call Soften once, then
// read with At.
class ShadowMap {
 public:
  static constexpr float kLeft = -kPageWidth - 12;
  static constexpr float kTop = -8;
  static constexpr int kWidth = static_cast<int>(2 * kPageWidth + 24);
  static constexpr int kHeight = static_cast<int>(kPageDepth + 16);

  ShadowMap() : mask_(kWidth, kHeight) {}
  void Mark(Vec3 p) {
    // Follow the light down to the page blocks' height.
    const float drop = p.z - kStack;
    if (drop <= 0) {
      return;
    }
    // Dividing by kLight.z gives the sideways shift per unit of drop. A point 20 units above the
    // blocks lands 9 units to the right and 6 nearer the viewer, with darkness 1.2 - 20 / 60,
    // about 0.87.
    const float x = p.x - kLight.x / kLight.z * drop;
    const float y = p.y - kLight.y / kLight.z * drop;
    const int ix = static_cast<int>(std::floor(x - kLeft));
    const int iy = static_cast<int>(std::floor(y - kTop));
    if (ix >= 0 && iy >= 0 && ix < kWidth && iy < kHeight) {
      // Nearer pages cast sharper, darker shadows.
      mask_.At(ix, iy) = std::max(mask_.At(ix, iy), Clamp01(1.2F - drop / 60));
    }
  }
  void Soften() { mask_ = Blur(mask_, 2); }
  [[nodiscard]] float At(float x, float y) const {
    // Half a cell is subtracted because a cell's value belongs to its centre. The factor 1.6
    // restores darkness that the blur spread out, and the clamp keeps the result within range.
    return Clamp01(mask_.SampleLinear(x - kLeft - 0.5F, y - kTop - 0.5F) * 1.6F);
  }

 private:
  Mask mask_;
};

}  // namespace

void DrawBook(Canvas& canvas, BookPlacement where, float progress) {
  auto project = [&](Vec3 p, float u, float v) {
    return Vertex{where.spineX + p.x, where.farY + p.y * kDepthScale - p.z * kHeightScale, Dot(p, kView), u,
                  v};
  };
  // Room for the whole scene: the leaf standing upright rises 64 x 0.72, about 46 pixels, above
  // the far edge. The extra pixels absorb rounding and the slight lift of the leaf's root.
  const Box box{static_cast<int>(where.spineX - kPageWidth - kCoverMargin) - 3,
                static_cast<int>(where.farY - kPageWidth * kHeightScale) - 6,
                static_cast<int>(where.spineX + kPageWidth + kCoverMargin) + 4,
                static_cast<int>(where.farY + (kPageDepth + kCoverMargin) * kDepthScale) + 4};
  Rasteriser raster(box);
  // Both ends are excluded, so 0 and 1 give the same resting book, without leaf or shadow.
  const bool turning = progress > 0 && progress < 1;

  // The turning page: a strip bent along its width, its near corner leading.
  constexpr int kAlong = 40;
  constexpr int kAcross = 16;
  std::vector<Vec3> leaf(size_t{kAlong + 1} * size_t{kAcross + 1});
  auto leafAt = [&](int i, int j) -> Vec3& {
    return leaf[static_cast<size_t>(j) * (kAlong + 1) + static_cast<size_t>(i)];
  };
  ShadowMap shadow;
  if (turning) {
    const float angle = kPi * progress;
    // Bend and twist follow a sine that is zero at both ends, so the leaf starts and finishes flat
    // and is most curved halfway.
    const float bend = 1.15F * std::sin(kPi * progress);
    const float twist = 0.45F * std::sin(kPi * progress);
    for (int j = 0; j <= kAcross; ++j) {
      const float v = static_cast<float>(j) / kAcross;
      Vec3 p{0, v * kPageDepth, RestSurface(0) + 0.6F};
      const float step = kPageWidth / kAlong;
      for (int i = 0; i <= kAlong; ++i) {
        // Stored before the step, so point 0 lies on the spine and point 40 is 64 units along the
        // paper. Steps of 1.6 units change only x and z, which keeps each row at its full length
        // however it bends.
        leafAt(i, j) = p;
        const float s = (static_cast<float>(i) + 0.5F) / kAlong;
        // Direction of the paper at this step: 0 points right, pi points left. Halfway through the
        // turn, in the middle row, it runs from about 2.13 radians at the spine to 1.01 at the
        // outer edge, so the root leads and the edge trails.
        const float phi = angle + bend * (0.5F - s) + twist * (v - 0.5F) * s;
        p.x += std::cos(phi) * step;
        p.z += std::sin(phi) * step;
      }
    }
    // Three points per grid step puts them about 0.53 by 0.83 units apart on the leaf, finer than
    // the map's cells, so the shadow has no holes.
    for (int j = 0; j <= kAcross * 3; ++j) {
      for (int i = 0; i <= kAlong * 3; ++i) {
        // Dense points of the leaf for its shadow.
        const float fi = static_cast<float>(i) / 3;
        const float fj = static_cast<float>(j) / 3;
        // The last point would start a cell beyond the grid. Held to the last cell, i = 120 gives
        // i0 = 39 and ti = 1, which is exactly column 40.
        const int i0 = std::min(static_cast<int>(fi), kAlong - 1);
        const int j0 = std::min(static_cast<int>(fj), kAcross - 1);
        const float ti = fi - static_cast<float>(i0);
        const float tj = fj - static_cast<float>(j0);
        const Vec3 a = leafAt(i0, j0), b = leafAt(i0 + 1, j0), c = leafAt(i0, j0 + 1),
                   d = leafAt(i0 + 1, j0 + 1);
        auto lerp = [](Vec3 p, Vec3 q, float t) {
          return Vec3{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
        };
        shadow.Mark(lerp(lerp(a, b, ti), lerp(c, d, ti), tj));
      }
    }
    shadow.Soften();
  }

  // The cover, under everything.
  {
    const float x0 = -kPageWidth - kCoverMargin;
    const float x1 = kPageWidth + kCoverMargin;
    const float y0 = -kCoverMargin;
    const float y1 = kPageDepth + kCoverMargin;
    const Shader leather = [](float u, float v) {
      // Measured in texture units, so the gilt band is about 1.6 book units wide at the left and
      // right (0.012 x 134) and 0.55 at the far and near edges (0.012 x 46).
      const float border = std::min({u, 1 - u, v, 1 - v});
      Rgb c = Mix(Hex(0x8A2436), Hex(0x5A1424), v);
      return border < 0.012F ? Mix(c, Hex(0xE0B050), 0.6F) : c;
    };
    raster.Quad(project({x0, y0, 0}, 0, 0), project({x1, y0, 0}, 1, 0), project({x1, y1, 0}, 1, 1),
                project({x0, y1, 0}, 0, 1), leather);
    const Shader edge = [](float, float) { return Hex(0x3A0C16); };
    raster.Quad(project({x0, y1, 0}, 0, 0), project({x1, y1, 0}, 1, 0), project({x1, y1, -2.2F}, 1, 1),
                project({x0, y1, -2.2F}, 0, 1), edge);
  }

  // The two page blocks: their top surfaces and the edges of the pages.
  constexpr int kSteps = 28;
  constexpr int kRows = 10;
  // The left block mirrors the right through sign, with u running outward from the spine on both.
  // It is lit slightly brighter.
  for (int side = -1; side <= 1; side += 2) {
    const auto sign = static_cast<float>(side);
    const float light = side < 0 ? 1.0F : 0.93F;
    for (int i = 0; i < kSteps; ++i) {
      const float u0 = static_cast<float>(i) / kSteps;
      const float u1 = static_cast<float>(i + 1) / kSteps;
      for (int j = 0; j < kRows; ++j) {
        const float v0 = static_cast<float>(j) / kRows;
        const float v1 = static_cast<float>(j + 1) / kRows;
        auto corner = [&](float u, float v) {
          return project({sign * u * kPageWidth, v * kPageDepth, RestSurface(u)}, u, v);
        };
        const Shader page = [&, sign, light, side](float u, float v) {
          const float dark = shadow.At(sign * u * kPageWidth, v * kPageDepth);
          // Seeds 2 and 5 fix the text of the left and right page; the leaf uses the same pair.
          // Full shadow takes away half the light.
          return Scale(Paper(u, v, side < 0 ? 2 : 5, light), 1 - 0.5F * dark);
        };
        raster.Quad(corner(u0, v0), corner(u1, v0), corner(u1, v1), corner(u0, v1), page);
      }
      // The near edge of the block: the pages seen edge on.
      auto edgeAt = [&](float u, float t) {
        // t is 1 at the page surface and 0 at the table, so the stripes squeeze together where the
        // surface dips toward the gutter.
        return project({sign * u * kPageWidth, kPageDepth, RestSurface(u) * t}, u, t);
      };
      const Shader leaves = [](float, float t) {
        const float stripe = 0.5F + 0.5F * std::cos(t * 22);
        return Mix(Hex(0xE4D9BC), Hex(0xB8AA88), 0.35F * stripe + 0.25F * (1 - t));
      };
      raster.Quad(edgeAt(u0, 1), edgeAt(u1, 1), edgeAt(u1, 0), edgeAt(u0, 0), leaves);
    }
    // The outer edge.
    auto outer = [&](float v, float t) {
      return project({sign * kPageWidth, v * kPageDepth, kStack * t}, v, t);
    };
    const Shader leaves = [side](float, float t) {
      const float stripe = 0.5F + 0.5F * std::cos(t * 22);
      return Scale(Mix(Hex(0xE4D9BC), Hex(0xB8AA88), 0.35F * stripe), side < 0 ? 0.95F : 0.8F);
    };
    raster.Quad(outer(0, 1), outer(1, 1), outer(1, 0), outer(0, 0), leaves);
  }

  // The turning page, lit on whichever side faces the viewer.
  if (turning) {
    for (int j = 0; j < kAcross; ++j) {
      for (int i = 0; i < kAlong; ++i) {
        const Vec3 a = leafAt(i, j), b = leafAt(i + 1, j), c = leafAt(i + 1, j + 1), d = leafAt(i, j + 1);
        Vec3 normal = Normalised(Cross(Sub(b, a), Sub(d, a)));
        // While the leaf lies on the right its normal points up and its front shows; once over on
        // the left the back does. The normal is flipped to the visible side before lighting.
        const bool front = Dot(normal, kView) >= 0;
        if (!front) {
          normal = {-normal.x, -normal.y, -normal.z};
        }
        const float lit = 0.62F + 0.45F * std::max(0.0F, Dot(normal, kLight));
        const float u0 = static_cast<float>(i) / kAlong;
        const float u1 = static_cast<float>(i + 1) / kAlong;
        const float v0 = static_cast<float>(j) / kAcross;
        const float v1 = static_cast<float>(j + 1) / kAcross;
        const Shader page = [lit, front](float u, float v) {
          // The front carries the right page's text and the back the left page's, so nothing jumps
          // when the leaf appears or settles.
          return Paper(u, v, front ? 5 : 2, std::min(lit, 1.08F));
        };
        raster.Quad(project(a, u0, v0), project(b, u1, v0), project(c, u1, v1), project(d, u0, v1), page);
      }
    }
  }
  raster.Resolve(canvas);
}

}  // namespace dovrel::demo::art
