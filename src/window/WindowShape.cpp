/*
 * Derives window regions and pictures from the alpha of the skin's pictures and from the controls'
 * rectangles. Pictures are converted to 32-bit ARGB first, so that a row can be read as QRgb
 * values, and the region scans gather each row's matching pixels into runs. InsideRegion and
 * WithoutTranslucency use the same threshold, so the shape and the picture shown in it agree on
 * which pixels are inside. No state is kept between calls.
 */
#include "window/WindowShape.h"

#include <QPainter>

namespace window {
namespace {

// colour·alpha/255 rounded to nearest, as MulDiv rounds.
int MulDiv255(int colour, int alpha) {
  // Adding 127 before the integer division rounds to nearest: 100 at alpha 129 is 12900 / 255 =
  // 50.6, and (12900 + 127) / 255 gives 51.
  return (colour * alpha + 127) / 255;
}

// The pixels whose alpha is at least `minimum`, as one rectangle per run of a row (a picture
// without alpha: all of it).
QRegion RegionWithAlphaFrom(const QImage& picture, int minimum) {
  if (!picture.hasAlphaChannel()) {
    return QRegion(picture.rect());
  }
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  QRegion region;
  const int width = argb.width();
  const int height = argb.height();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    int start = -1;
    // x goes one past the last column, where `inside` is false, so that a run reaching the right
    // edge is closed too. Testing x < width first keeps row[width] from being read.
    for (int x = 0; x <= width; ++x) {
      const bool inside = x < width && qAlpha(row[x]) >= minimum;
      if (inside && start < 0) {
        start = x;
      } else if (!inside && start >= 0) {
        region += QRect(start, y, x - start, 1);
        start = -1;
      }
    }
  }
  return region;
}

}  // namespace

QImage Premultiplied(const QImage& picture) {
  const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
  QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
  const int width = source.width();
  const int height = source.height();
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int a = qAlpha(in[x]);
      row[x] = qRgba(MulDiv255(qRed(in[x]), a), MulDiv255(qGreen(in[x]), a),
                     MulDiv255(qBlue(in[x]), a), a);
    }
  }
  return out;
}

QRegion OpaqueRegion(const QImage& picture) {
  return RegionWithAlphaFrom(picture, 1);
}

QRegion InsideRegion(const QImage& picture) {
  return RegionWithAlphaFrom(picture, kInsideAlpha);
}

QImage WithoutTranslucency(const QImage& picture) {
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  const int width = out.width();
  const int height = out.height();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      row[x] = qAlpha(row[x]) >= kInsideAlpha ? (row[x] | 0xFF000000u) : 0;
    }
  }
  return out;
}

QRegion BuildRegion(const std::vector<ControlShape>& controls) {
  QRegion region;
  for (const auto& control : controls) {
    if (!control.visible) {
      continue;
    }
    region += control.rect;
    if (!control.isButton || control.shown == nullptr || !control.shown->hasAlphaChannel()) {
      continue;
    }
    const QImage picture = control.shown->convertToFormat(QImage::Format_ARGB32);
    QRegion cut;
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 0; y < height; ++y) {
      // Runs of fully transparent pixels, one rectangle per run.
      const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      int start = -1;
      for (int x = 0; x <= width; ++x) {
        const bool clear = x < width && qAlpha(row[x]) == 0;
        if (clear && start < 0) {
          start = x;
        } else if (!clear && start >= 0) {
          cut += QRect(control.rect.left() + start, control.rect.top() + y, x - start, 1);
          start = -1;
        }
      }
    }
    // The cut applies to the region gathered so far: a button's clear pixels also remove what
    // earlier controls added there, while a later control adds its rectangle again. The order of
    // the list therefore matters.
    region -= cut;
  }
  return region;
}

QRegion ButtonsInsideRegion(const std::vector<ControlShape>& controls) {
  QRegion region;
  for (const auto& control : controls) {
    if (control.visible && control.isButton && control.shown != nullptr &&
        !control.shown->isNull()) {
      // The picture lies unscaled at the control's top left corner; what reaches past the
      // rectangle is dropped.
      region +=
          InsideRegion(*control.shown).translated(control.rect.topLeft()).intersected(control.rect);
    }
  }
  return region;
}

QImage BuildDragMap(const QSize& size, const std::vector<ControlShape>& controls) {
  QImage map(size, QImage::Format_Grayscale8);
  // A new QImage has undefined pixels, so the black must be written.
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
