#pragma once
// Drawing helpers shared by every picture: blank images, soft shadows, text outlines, colour
// arithmetic and a small deterministic noise, so every run draws the same pixels.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <map>

class QPainter;

namespace skingen {

// Every picture by its path below the output folder, e.g. "pack/background.png".
using Pictures = std::map<QString, QImage>;

// Registers the font file; throws std::runtime_error when Qt cannot load it.
void LoadSkinFont(const QString& file);

// The skin font at a whole pixel size, with extra space between letters.
QFont SkinFont(int pixelSize, qreal letterSpacing = 0);

// A transparent premultiplied ARGB image.
QImage NewImage(int width, int height);

// A painter with antialiasing on, the way every picture is drawn.
void Smooth(QPainter& painter);

// Writes an 8-bit RGBA PNG, creating folders; throws std::runtime_error on failure.
void SavePng(const QImage& image, const QString& path);

// Approximates a Gaussian blur with three box passes of `radius` pixels each way.
QImage Blurred(const QImage& image, int radius);

// Paints a blurred copy of `shape` (in the painter's coordinates) under whatever comes next.
// With a zero offset and a light colour it is a glow.
void PaintShadow(QPainter& painter, const QPainterPath& shape, QPointF offset, int radius,
                 const QColor& colour);

// `image` with the alpha channel of `mask`, as straight (not premultiplied) ARGB. Animation
// frames must share one transparency, so each frame takes it from a single mask.
QImage WithAlphaOf(const QImage& image, const QImage& mask);

// `image` in one colour, keeping its shape: for shadows and glows of drawn layers.
QImage Tinted(const QImage& image, const QColor& colour);

// Grey, darker and a little blue: how a control looks when it cannot be pressed.
QImage Disabled(const QImage& image);

// Outline of `text`, centred in `box` by its ink so capitals sit in the optical middle; the
// baseline lands on a whole pixel to keep horizontal strokes crisp.
QPainterPath CentredText(const QString& text, const QFont& font, const QRectF& box);

// Outline of `text` with its baseline starting at `origin`.
QPainterPath TextAt(const QString& text, const QFont& font, QPointF origin);

QColor Mix(const QColor& from, const QColor& to, qreal amount);
QColor Faded(QColor colour, qreal alpha);

// Value noise in [0, 1], smooth in x; `seed` picks an independent sequence.
double Hash01(int index, int seed);
double ValueNoise(double x, int seed);

}  // namespace skingen
