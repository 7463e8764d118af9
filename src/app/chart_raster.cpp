/*
 * Rasterises curves into a column-major buffer of 16-bit inks, each ink an index into a colour
 * palette, with ink 0 left transparent. Reset sizes and clears the buffer and drops every ink
 * except 0, so inks must be fetched again after each Reset. Line and Block clip their input and
 * end in span, which clips and fills one column. Stamp writes single cells. CopyArgb turns the
 * inks into opaque 0xAARRGGBB pixels in row order for an image.
 */
#include "app/chart_raster.h"

#include <algorithm>
#include <cmath>

namespace app {

void ChartRaster::Reset(int width, int height) {
  w_ = std::max(width, 0);
  h_ = std::max(height, 0);
  px_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_), 0);
  // Palette slot 0 means no ink, so real colours start at index 1.
  palette_.assign(1, platform::Rgb{});
}

uint16_t ChartRaster::Ink(platform::Rgb c) {
  // A linear search, so a colour asked for twice gets the same ink.
  for (size_t k = 1; k < palette_.size(); ++k)
    if (palette_[k] == c) return static_cast<uint16_t>(k);
  // A chart uses a few dozen colours; past the palette the last one is reused.
  if (palette_.size() >= 0xFFFF) return static_cast<uint16_t>(palette_.size() - 1);
  palette_.push_back(c);
  return static_cast<uint16_t>(palette_.size() - 1);
}

void ChartRaster::span(int c, double y0, double y1, uint16_t ink) {
  if (c < 0 || c >= w_) return;
  if (y0 > y1) std::swap(y0, y1);
  if (!(y1 >= 0) || !(y0 < h_)) return;  // also NaN
  // Rows are truncated. Example: y from 3.7 to 6.2 fills rows 3 to 6.
  const int r0 = y0 <= 0 ? 0 : static_cast<int>(y0);
  const int r1 = y1 >= h_ ? h_ - 1 : static_cast<int>(y1);
  if (r0 > r1) return;
  // Column-major storage (index c * h_ + r) makes a vertical run one contiguous fill.
  std::fill_n(px_.data() + static_cast<size_t>(c) * static_cast<size_t>(h_) + r0, r1 - r0 + 1, ink);
}

void ChartRaster::Line(double x0, double y0, double x1, double y1, uint16_t ink) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (x1 < 0 || x0 >= w_) return;
  // A vertical segment gets slope 0, and the single span below covers it.
  const double k = x1 > x0 ? (y1 - y0) / (x1 - x0) : 0;
  // Only the columns of the raster: a far-off end costs nothing.
  const double a = std::max(x0, 0.0), b = std::min(x1, static_cast<double>(w_) - 1e-9);
  const int c0 = static_cast<int>(std::floor(a)), c1 = static_cast<int>(std::floor(b));
  if (c0 == c1 && x1 == x0) {
    span(c0, y0, y1, ink);
    return;
  }
  for (int c = c0; c <= c1; ++c) {
    // The part of the line inside column c.
    const double xa = std::max(x0, static_cast<double>(c)), xb = std::min(x1, static_cast<double>(c) + 1);
    span(c, y0 + (xa - x0) * k, y0 + (xb - x0) * k, ink);
  }
}

void ChartRaster::Block(double x0, double x1, double y0, double y1, uint16_t ink) {
  if (!std::isfinite(x0) || !std::isfinite(x1)) return;
  if (x0 > x1) std::swap(x0, x1);
  // Only the columns of the raster: an end far off would not fit a column number.
  if (x1 < 0 || x0 >= w_) return;
  const int c0 = static_cast<int>(std::floor(std::max(x0, 0.0)));
  const int c1 = static_cast<int>(std::floor(std::min(x1, static_cast<double>(w_ - 1))));
  for (int c = c0; c <= c1; ++c) span(c, y0, y1, ink);
}

void ChartRaster::Stamp(const MarkMask& m, double x, double y, uint16_t ink) {
  if (m.size < 1 || !std::isfinite(x) || !std::isfinite(y)) return;
  // m.size / 2 is integer division: a size of 7 gives 3.
  const double half = m.size / 2;
  if (x + half < 0 || y + half < 0 || x - half >= w_ || y - half >= h_) return;
  // Example: size 7 at x 10.4 covers columns 7 through 13.
  const int left = static_cast<int>(std::floor(x)) - m.size / 2;
  const int top = static_cast<int>(std::floor(y)) - m.size / 2;
  for (int i = 0; i < m.size; ++i) {
    const int c = left + i;
    if (c < 0 || c >= w_) continue;
    uint16_t* col = px_.data() + static_cast<size_t>(c) * static_cast<size_t>(h_);
    for (int j = 0; j < m.size; ++j) {
      const int r = top + j;
      // cells is stored row by row, so cell (i, j) is at j * size + i.
      if (r >= 0 && r < h_ && m.cells[static_cast<size_t>(j * m.size + i)]) col[r] = ink;
    }
  }
}

uint16_t ChartRaster::At(int c, int r) const {
  if (c < 0 || r < 0 || c >= w_ || r >= h_) return 0;
  return px_[static_cast<size_t>(c) * static_cast<size_t>(h_) + static_cast<size_t>(r)];
}

void ChartRaster::CopyArgb(uint32_t* rows, long stride) const {
  // Each ink is converted to a colour once, then looked up per pixel.
  std::vector<uint32_t> argb(palette_.size());
  argb[0] = 0;
  for (size_t k = 1; k < palette_.size(); ++k)
    argb[k] = 0xFF000000u | uint32_t{palette_[k].r} << 16 | uint32_t{palette_[k].g} << 8 | palette_[k].b;
  // Eight rows at a time, so each column's cache line is read once for them.
  const size_t h = static_cast<size_t>(h_);
  for (int r0 = 0; r0 < h_; r0 += 8) {
    const int r1 = std::min(h_, r0 + 8);
    for (int c = 0; c < w_; ++c) {
      const uint16_t* col = px_.data() + static_cast<size_t>(c) * h;
      // Output is row-major with a stride of `stride` pixels, the reverse of the column-major
      // source.
      for (int r = r0; r < r1; ++r) rows[r * stride + c] = argb[col[r]];
    }
  }
}

}  // namespace app
