#pragma once

// A separable Lanczos (a = 3) resampler for reducing or enlarging raster images.
#include <QImage>
#include <vector>

namespace quenderlin::ui {

// The source pixels that one output pixel mixes, with their normalised weights.
struct LanczosTaps {
  int first = 0;
  std::vector<double> weights;
};

// The taps of every output pixel along one axis of src_len pixels resized to dst_len.
std::vector<LanczosTaps> lanczos_taps(int src_len, int dst_len);

// src resized to width by height; returns an ARGB32 image. Alpha is handled premultiplied.
QImage lanczos_resize(const QImage& src, int width, int height);

}  // namespace quenderlin::ui
