/*
 * Builds the pixel operations the pictures are made from: font loading, blank images, blurring,
 * recolouring, text outlines, colour mixing and repeatable noise. A shadow runs through several of
 * them: PaintShadow fills the shape on a layer from NewImage, Blurred splits that layer into float
 * planes, and BoxPass averages each plane along rows and columns before the pixels are packed
 * again. The only shared state is the font family name, which LoadSkinFont stores and SkinFont
 * reads, so the font must be loaded before text is laid out.
 */
#include "Canvas.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace skingen {
namespace {

// Empty until LoadSkinFont succeeds; a second successful load replaces it for later SkinFont
// calls.
QString gFontFamily;

// One box pass along rows or columns of a plane; pixels beyond the edge count as clear, so a
// shadow fades out instead of smearing the border colour.
void BoxPass(std::vector<float>& plane, int width, int height, int radius, bool alongRows) {
  // Two strides let one loop serve both directions. On a plane 10 wide, a column pass handles 10
  // lines whose starts are 1 float apart and whose samples are 10 floats apart.
  const int lines = alongRows ? height : width;
  const int length = alongRows ? width : height;
  const std::size_t step = alongRows ? 1 : static_cast<std::size_t>(width);
  const std::size_t lineStep = alongRows ? static_cast<std::size_t>(width) : 1;
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  // A copy of the line is needed because results overwrite the plane while the window still has to
  // subtract original values.
  std::vector<float> line(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    float* base = plane.data() + static_cast<std::size_t>(l) * lineStep;
    for (int i = 0; i < length; ++i) {
      line[static_cast<std::size_t>(i)] = base[static_cast<std::size_t>(i) * step];
    }
    float sum = 0;
    for (int i = 0; i <= radius && i < length; ++i) {
      sum += line[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < length; ++i) {
      base[static_cast<std::size_t>(i) * step] = sum * scale;
      if (const int enter = i + radius + 1; enter < length) {
        sum += line[static_cast<std::size_t>(enter)];
      }
      if (const int leave = i - radius; leave >= 0) {
        sum -= line[static_cast<std::size_t>(leave)];
      }
    }
  }
}

// Rounds before clamping, which also absorbs the small float error that the running sums gather.
int Channel(float value, int limit) {
  return std::clamp(static_cast<int>(std::lround(value)), 0, limit);
}

}  // namespace

void LoadSkinFont(const QString& file) {
  const int id = QFontDatabase::addApplicationFont(file);
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  // One file may hold several families; the first is the one used.
  if (id < 0 || families.isEmpty()) {
    throw std::runtime_error("cannot load the font " + file.toStdString());
  }
  gFontFamily = families.first();
}

QFont SkinFont(int pixelSize, qreal letterSpacing) {
  QFont font(gFontFamily);
  // Pixels rather than points, so the text size does not depend on the screen's resolution.
  font.setPixelSize(pixelSize);
  font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  font.setKerning(true);
  return font;
}

QImage NewImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // QImage leaves new pixels uninitialised, so the fill is what makes the image blank.
  image.fill(Qt::transparent);
  return image;
}

void Smooth(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
}

void SavePng(const QImage& image, const QString& path) {
  // mkpath also succeeds when the folder already exists, so repeated runs pass here.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    throw std::runtime_error("cannot create the folder for " + path.toStdString());
  }
  // Straight ARGB32 always carries an alpha channel, so Qt writes colour type RGBA even for
  // opaque pictures.
  if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

QImage Blurred(const QImage& source, int radius) {
  // Averaging must happen on premultiplied colour: a clear pixel then adds no colour of its own
  // and soft edges do not pick up a dark fringe.
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (radius <= 0) {
    return image;
  }
  const int width = image.width();
  const int height = image.height();
  std::array<std::vector<float>, 4> planes;  // alpha, red, green, blue (premultiplied)
  for (auto& plane : planes) {
    plane.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x);
      planes[0][i] = static_cast<float>(qAlpha(row[x]));
      planes[1][i] = static_cast<float>(qRed(row[x]));
      planes[2][i] = static_cast<float>(qGreen(row[x]));
      planes[3][i] = static_cast<float>(qBlue(row[x]));
    }
  }
  for (auto& plane : planes) {
    // Each round spreads the picture by `radius` on every side, so three reach 3 * radius pixels:
    // radius 3 needs 9 pixels of room before the shadow is cut off at the image edge.
    for (int pass = 0; pass < 3; ++pass) {
      BoxPass(plane, width, height, radius, true);
      BoxPass(plane, width, height, radius, false);
    }
  }
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x);
      // Alpha comes first because it is the upper limit for the three colours below.
      const int alpha = Channel(planes[0][i], 255);
      // Premultiplied colour never exceeds its alpha.
      row[x] = qRgba(Channel(planes[1][i], alpha), Channel(planes[2][i], alpha),
                     Channel(planes[3][i], alpha), alpha);
    }
  }
  return image;
}

void PaintShadow(QPainter& painter, const QPainterPath& shape, QPointF offset, int radius,
                 const QColor& colour) {
  QImage layer = NewImage(painter.device()->width(), painter.device()->height());
  {
    QPainter layerPainter(&layer);
    Smooth(layerPainter);
    // The painter's transform applies first and the offset after it, so the offset is in device
    // pixels and a rotated or scaled painter still throws its shadow the same way.
    layerPainter.setTransform(painter.transform() *
                              QTransform::fromTranslate(offset.x(), offset.y()));
    layerPainter.fillPath(shape, colour);
  }
  painter.save();
  // The layer is already in device coordinates; with the transform still active it would be
  // applied twice.
  painter.resetTransform();
  painter.drawImage(0, 0, Blurred(layer, radius));
  painter.restore();
}

QImage WithAlphaOf(const QImage& image, const QImage& mask) {
  QImage result = image.convertToFormat(QImage::Format_ARGB32);
  const QImage alpha = mask.convertToFormat(QImage::Format_ARGB32);
  // The loops follow the size of `image`, so `mask` must be at least as wide and as high.
  for (int y = 0; y < result.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    const auto* maskRow = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(maskRow[x]));
    }
  }
  return result;
}

QImage Tinted(const QImage& image, const QColor& colour) {
  QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&result);
  // SourceIn keeps the new colour only where the picture has alpha, and multiplies the two: colour
  // alpha 190 over a pixel of alpha 128 gives about 95.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(result.rect(), colour);
  return result;
}

QImage Disabled(const QImage& image) {
  // Straight colour is needed so that the grey depends on the real colour and not on how
  // transparent the pixel is.
  QImage result = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < result.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      const QRgb pixel = row[x];
      const double grey = 0.30 * qRed(pixel) + 0.59 * qGreen(pixel) + 0.11 * qBlue(pixel);
      // Squeeze the range so the picture reads as flat and inactive.
      const double level = 18 + grey * 0.36;
      // White has grey 255 and level 109.8, giving 103, 109, 125; black has level 18, giving 17,
      // 18, 24. Alpha is kept, so the outline does not change.
      row[x] = qRgba(Channel(static_cast<float>(level * 0.94), 255),
                     Channel(static_cast<float>(level * 0.99), 255),
                     Channel(static_cast<float>(level * 1.10 + 4), 255), qAlpha(pixel));
    }
  }
  return result;
}

QPainterPath CentredText(const QString& text, const QFont& font, const QRectF& box) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF ink = path.boundingRect();
  const QPointF shift = box.center() - ink.center();
  // Only the vertical shift is rounded; the horizontal one stays fractional for exact centring.
  path.translate(shift.x(), std::round(shift.y()));
  return path;
}

QPainterPath TextAt(const QString& text, const QFont& font, QPointF origin) {
  QPainterPath path;
  path.addText(origin, font, text);
  return path;
}

// Blends alpha along with the colours. An amount of 0 gives `from` and 1 gives `to`; keep it
// within that range.
QColor Mix(const QColor& from, const QColor& to, qreal amount) {
  const auto blend = [amount](float a, float b) {
    return a + (b - a) * static_cast<float>(amount);
  };
  return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                          blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

// Replaces the alpha rather than scaling it: a half transparent colour faded to 0.8 ends at 0.8.
QColor Faded(QColor colour, qreal alpha) {
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

// Unsigned arithmetic wraps by definition, so negative indices are fine and results repeat
// everywhere. The low 24 bits divided by 2^24 give a value from 0 up to but not including 1.
double Hash01(int index, int seed) {
  std::uint32_t x = static_cast<std::uint32_t>(index) * 374761393u +
                    static_cast<std::uint32_t>(seed) * 668265263u + 0x9E3779B9u;
  x = (x ^ (x >> 13)) * 1274126177u;
  x ^= x >> 16;
  return static_cast<double>(x & 0xFFFFFFu) / 16777216.0;
}

double ValueNoise(double x, int seed) {
  // floor, not truncation, keeps the cells continuous below zero: x = -0.25 lies in cell -1 with t
  // = 0.75, which eases to about 0.84.
  const double cell = std::floor(x);
  const double t = x - cell;
  const double eased = t * t * (3 - 2 * t);
  const int i = static_cast<int>(cell);
  return Hash01(i, seed) + (Hash01(i + 1, seed) - Hash01(i, seed)) * eased;
}

}  // namespace skingen
