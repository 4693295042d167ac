#pragma once
// The open book of the reader's bottom band, and its page turning over: a
// small 3D scene (the book lying open, one page lifting from the right,
// bending, and settling on the left) drawn with a supersampled triangle
// rasteriser with a depth buffer, so the frames have clean edges.

#include "Raster.h"

namespace dovrel::demo::art {

struct BookPlacement {
  float spineX;  // screen x of the spine
  float farY;    // screen y of the book's far edge on the table
};

// Draws the book. `progress` 0 is the book at rest; 0 < progress < 1 a page
// on its way from the right side to the left.
void DrawBook(Canvas& canvas, BookPlacement where, float progress);

}  // namespace dovrel::demo::art
