// The pixels of a chart's plot area as the curves draw them: one-pixel
// lines, vertical spans and marker stamps in opaque colours over a
// transparent ground. Pixels are kept column by column, so the vertical
// spans that a dense curve is made of are plain memory fills; fifty curves
// of a full plot cost a few milliseconds where a general painter needs ten
// times as long. Coordinates are pixels: pixel (c, r) covers [c, c + 1) x
// [r, r + 1), rows counted from the top.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/chart_series.h"

namespace app {

// The shape of a marker: `size` x `size` cells, row by row, true where inked.
struct MarkMask {
  int size = 0;
  std::vector<bool> cells;
};

class ChartRaster {
 public:
  // Empties the raster and gives it its size (at least 0 x 0).
  void Reset(int width, int height);
  int width() const { return w_; }
  int height() const { return h_; }

  // The ink of a colour (its index in the palette); 0 is no ink.
  uint16_t Ink(platform::Rgb c);
  platform::Rgb Colour(uint16_t ink) const { return palette_[ink]; }

  // A line from (x0, y0) to (x1, y1), one pixel wide, both ends included.
  void Line(double x0, double y0, double x1, double y1, uint16_t ink);
  // The pixels of columns floor(x0) .. floor(x1) between rows y0 and y1.
  void Block(double x0, double x1, double y0, double y1, uint16_t ink);
  // A marker centred on (x, y).
  void Stamp(const MarkMask& m, double x, double y, uint16_t ink);

  // The ink of pixel (c, r); 0 outside.
  uint16_t At(int c, int r) const;
  // Writes the pixels as 0xAARRGGBB rows (transparent where there is no
  // ink) into `rows`, `stride` pixels apart.
  void CopyArgb(uint32_t* rows, long stride) const;

 private:
  void span(int c, double y0, double y1, uint16_t ink);

  int w_ = 0, h_ = 0;
  std::vector<uint16_t> px_;  // column after column
  std::vector<platform::Rgb> palette_{platform::Rgb{}};
};

}  // namespace app
