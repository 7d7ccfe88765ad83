#include "window/WindowShape.h"

#include <QPainter>

namespace window {
namespace {

// colour·alpha/255 rounded to nearest, as MulDiv rounds.
int MulDiv255(int colour, int alpha) {
  return (colour * alpha + 127) / 255;
}

}  // namespace

QImage Premultiplied(const QImage& picture) {
  const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
  QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < source.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const int a = qAlpha(in[x]);
      row[x] = qRgba(MulDiv255(qRed(in[x]), a), MulDiv255(qGreen(in[x]), a),
                     MulDiv255(qBlue(in[x]), a), a);
    }
  }
  return out;
}

QRegion OpaqueRegion(const QImage& picture) {
  if (!picture.hasAlphaChannel()) {
    return QRegion(picture.rect());
  }
  QRegion region;
  for (int y = 0; y < picture.height(); ++y) {
    int start = -1;
    for (int x = 0; x <= picture.width(); ++x) {
      const bool opaque = x < picture.width() && qAlpha(picture.pixel(x, y)) != 0;
      if (opaque && start < 0) {
        start = x;
      } else if (!opaque && start >= 0) {
        region += QRect(start, y, x - start, 1);
        start = -1;
      }
    }
  }
  return region;
}

QRegion BuildRegion(const QRect& panel, const std::vector<ControlShape>& controls) {
  QRegion region(panel);
  for (const auto& control : controls) {
    if (!control.visible) {
      continue;
    }
    region += control.rect;
    if (!control.isButton || control.shown == nullptr || !control.shown->hasAlphaChannel()) {
      continue;
    }
    const QImage& picture = *control.shown;
    QRegion cut;
    for (int y = 0; y < picture.height(); ++y) {
      // Runs of fully transparent pixels, one rectangle per run.
      int start = -1;
      for (int x = 0; x <= picture.width(); ++x) {
        const bool clear = x < picture.width() && qAlpha(picture.pixel(x, y)) == 0;
        if (clear && start < 0) {
          start = x;
        } else if (!clear && start >= 0) {
          cut += QRect(control.rect.left() + start, control.rect.top() + y, x - start, 1);
          start = -1;
        }
      }
    }
    region -= cut;
  }
  return region;
}

QImage BuildDragMap(const QSize& size, const std::vector<ControlShape>& controls) {
  QImage map(size, QImage::Format_Grayscale8);
  map.fill(0);
  QPainter painter(&map);
  for (const auto& control : controls) {
    if (control.visible && control.draggable && !control.isButton) {
      painter.fillRect(control.rect, Qt::white);
    }
  }
  return map;
}

}  // namespace window
