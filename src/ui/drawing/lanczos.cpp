/*
 * Resizes an image in two passes, first along the rows and then down the columns, which costs far
 * fewer multiplications than one two-dimensional filter. The weights for each axis are worked out
 * once by lanczos_taps and reused for every row or column. Between the passes pixels stay as
 * premultiplied floats, and rounding and clamping happen only at the end.
 */
#include "ui/drawing/lanczos.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quenderlin::ui {
namespace {

constexpr double LOBES = 3.0;

double sinc(double x) {
  // The limit at zero, where the formula below would divide 0 by 0.
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos(double x) { return std::abs(x) < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0; }

using Pixels = std::vector<std::array<float, 4>>;  // premultiplied RGBA

// Premultiplying weights each colour by its opacity, so the hidden colour of transparent pixels
// does not bleed into the edges.
Pixels read_premultiplied(const QImage& src) {
  const QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Pixels px(static_cast<std::size_t>(img.width()) * img.height());
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      px[static_cast<std::size_t>(y) * img.width() + x] = {float(qRed(row[x])), float(qGreen(row[x])),
                                                           float(qBlue(row[x])), float(qAlpha(row[x]))};
    }
  }
  return px;
}

// The kernel has negative lobes, so sums next to sharp edges can fall below 0 or rise above 255.
int channel(float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

}  // namespace

// Both lengths must be positive. Reducing 1020 to 340 gives scale 3 and support 9: output pixel
// 100 has its centre at 301.5 and takes source pixels 292 to 311, of which the two outermost get
// weight 0.
std::vector<LanczosTaps> lanczos_taps(int src_len, int dst_len) {
  const double scale = static_cast<double>(src_len) / dst_len;
  const double filter_scale = std::max(1.0, scale);  // widen the kernel when reducing
  const double support = LOBES * filter_scale;
  std::vector<LanczosTaps> taps(static_cast<std::size_t>(dst_len));
  for (int i = 0; i < dst_len; ++i) {
    const double centre = (i + 0.5) * scale;
    const int first = std::max(0, static_cast<int>(std::floor(centre - support)));
    // Taps beyond the image are dropped, not mirrored or repeated.
    const int last = std::min(src_len - 1, static_cast<int>(std::ceil(centre + support)));
    LanczosTaps& t = taps[static_cast<std::size_t>(i)];
    t.first = first;
    double total = 0.0;
    for (int j = first; j <= last; ++j) {
      const double w = lanczos((j + 0.5 - centre) / filter_scale);
      t.weights.push_back(w);
      total += w;
    }
    // Makes the weights add up to 1, so flat areas keep their value, also at the borders where
    // taps are missing.
    if (total != 0.0) {
      for (double& w : t.weights) w /= total;
    }
  }
  return taps;
}

QImage lanczos_resize(const QImage& src, int width, int height) {
  const int sw = src.width(), sh = src.height();
  const Pixels in = read_premultiplied(src);
  const auto htaps = lanczos_taps(sw, width);
  const auto vtaps = lanczos_taps(sh, height);

  Pixels across(static_cast<std::size_t>(sh) * width);  // horizontal pass: sh rows of width
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < width; ++x) {
      const LanczosTaps& t = htaps[static_cast<std::size_t>(x)];
      std::array<float, 4> sum{};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const auto& p = in[static_cast<std::size_t>(y) * sw + t.first + k];
        const auto w = static_cast<float>(t.weights[k]);
        for (int c = 0; c < 4; ++c) sum[c] += p[c] * w;
      }
      across[static_cast<std::size_t>(y) * width + x] = sum;
    }
  }

  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    const LanczosTaps& t = vtaps[static_cast<std::size_t>(y)];
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      std::array<float, 4> sum{};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const auto& p = across[(t.first + k) * width + x];
        const auto w = static_cast<float>(t.weights[k]);
        for (int c = 0; c < 4; ++c) sum[c] += p[c] * w;
      }
      const int a = channel(sum[3]);
      // Premultiplied colour may not exceed alpha; separate rounding and overshoot could break
      // that, so each channel is capped.
      row[x] = qRgba(std::min(channel(sum[0]), a), std::min(channel(sum[1]), a), std::min(channel(sum[2]), a), a);
    }
  }
  return out.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace quenderlin::ui
