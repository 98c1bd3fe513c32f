#pragma once
// VesketPainter: Vesket's markup as a value that any widget can measure, paint
// and hit test, without a label or a QWidget of its own:
//
//   vesket::VesketPainter text(R"(See <A href="https://example.com">the site</A>.)");
//   text.setFont(font());
//   text.setPalette(palette());
//   text.setWidth(200);                        // wrapped to 200 pixels; -1: one line per paragraph
//   QSize size = text.size();                  // the room the text takes
//   text.paint(&painter, QPoint(10, 10));      // in a paintEvent, on any QPainter
//   auto a = text.anchorAt(event->position().toPoint() - QPoint(10, 10));
//   if (a.isValid()) ... a.href ...
//
// Inputs: the markup (UTF-8 inside), a font (its family, pixel size and style
// bits), a palette (or explicit text and link colours) and a width. System
// colours the markup names (clHighlight, clBtnFace, ...) resolve from the
// palette (docs/render.md lists the roles); text the markup gives no colour
// takes textColor(), links linkColor().
//
// Outputs are the engine's, laid out once and kept: the first call that needs
// a layout (size, paint, anchorAt, plainText) makes it, later calls use it
// until an input changes. The first paint in the plain look (no hovered or
// focused anchor) records what the engine draws, laid out once; every later
// plain paint, at any point, replays that recording without laying the text
// out again (pixel for pixel what the engine draws there). A paint with a
// hovered or focused anchor is drawn by the engine from its kept layout for
// painting: a later such paint at the same point draws only the lines it
// must. A hit test keeps a layout for probing: a later hit test runs only the
// line under the point. All are dropped by a change of the markup, font or
// width; memoryUsage() says how much they hold, releaseLayouts() drops them.
// The kept layouts and the recording are held by the same object, and used
// by the same calls, as a VesketWidget's (vesket/control/kept_text.h).
//
// States of a paint (PaintState):
// - hoveredAnchor: that anchor (counted from 0, as anchorAt numbers them) is
//   underlined; with hoverLook off every link is underlined instead, always.
// - focusedAnchor: that anchor has the engine's dotted focus frame and the
//   hover look (the frame is drawn by inverting pixels: on raster devices).
// - selected: the text as an item view's selected row shows it: text and
//   links in the palette's HighlightedText (the caller fills the Highlight
//   background, as item views do).
//
// Coordinates: paint(p, at) lays the text out with its top-left corner at `at`
// in the painter's coordinates; anchorAt and anchor rectangles are relative to
// that corner. Painting needs no transformation of the painter: with one, the
// text is drawn the slower way (QPainter::drawText run by run), pixel for
// pixel the same as the engine's reference drawing.
//
// Pictures of the markup are not loaded by a painter (it has no picture
// cache); the rest of the markup draws as in a VesketWidget. A painter is used
// from one thread at a time; it is copyable (a copy lays out again when first
// used) and cheap to move.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>

class QPainter;

namespace vesket {

// The state a text is painted in (see above).
struct VesketPaintState {
  int hoveredAnchor = -1; // counted from 0; -1: none
  int focusedAnchor = -1; // counted from 0; -1: none
  bool selected = false;
};

class VesketPainter {
public:
  using PaintState = VesketPaintState;

  // An anchor under a point. index counts every anchor of the text from 0
  // (-1 when the point is on no link); rect is the part of the anchor on the
  // line under the point, relative to the text's top-left corner.
  struct Anchor {
    int index = -1;
    QString href;
    QRect rect;
    bool isValid() const { return !href.isEmpty(); }
  };

  VesketPainter();
  explicit VesketPainter(const QString &markup);
  VesketPainter(const VesketPainter &other);
  VesketPainter &operator=(const VesketPainter &other);
  VesketPainter(VesketPainter &&other) noexcept;
  VesketPainter &operator=(VesketPainter &&other) noexcept;
  ~VesketPainter();

  QString markup() const;
  void setMarkup(const QString &markup);
  // The markup as UTF-8, spared the conversion.
  const std::string &markupUtf8() const;
  void setMarkupUtf8(std::string markup);

  QFont font() const;
  void setFont(const QFont &font);

  QPalette palette() const;
  void setPalette(const QPalette &palette);
  // The colour of text the markup gives none: the palette's Text unless set
  // (an invalid colour gives the palette's back).
  QColor textColor() const;
  void setTextColor(const QColor &color);
  // The colour of links: the palette's Link unless set.
  QColor linkColor() const;
  void setLinkColor(const QColor &color);

  // Only the hovered anchor underlined (true, the default), or every link.
  bool hoverLook() const;
  void setHoverLook(bool on);

  // The width lines wrap in, in pixels; -1 (the default) wraps only where the
  // markup breaks lines.
  int width() const;
  void setWidth(int width);

  // The room the text takes laid out in width(): the widest line plus the two
  // pixels the engine keeps beside the lines, and the lines' height.
  QSize size() const;
  // The height of the text wrapped to another width (not kept).
  int heightForWidth(int width) const;

  // Paints the text with its top-left corner at `at`. clip (painter
  // coordinates), when valid, limits the drawing to it: lines outside are
  // left out, and the painter is clipped to it.
  void paint(QPainter *painter, const QPoint &at, const QRect &clip = QRect(), const PaintState &state = {}) const;
  // Paints the text in rect, placed by alignment (left, right or centred;
  // top, bottom or centred) and clipped to rect where it reaches past it.
  void paint(QPainter *painter, const QRect &rect, Qt::Alignment alignment, const PaintState &state = {}) const;
  // Where that paint puts the text's top-left corner (never above or left of
  // the rectangle's), for hit tests: anchorAt(point - placeIn(rect, alignment)).
  QPoint placeIn(const QRect &rect, Qt::Alignment alignment) const;

  // The link under pos (relative to the text's top-left corner).
  Anchor anchorAt(const QPoint &pos) const;
  // Anchors the engine counts (links and bare anchors).
  int anchorCount() const;
  // The text without markup, entities decoded, line breaks as '\n'.
  QString plainText() const;

  // Bytes the painter holds: its inputs and the layouts it keeps (an estimate
  // of the layouts' heap, from their line counts and text).
  std::size_t memoryUsage() const;
  // Drops the kept layouts and the recording (the size and plain text stay).
  void releaseLayouts() const;

private:
  struct Private;
  Private &impl() const;
  mutable std::unique_ptr<Private> d;
};

} // namespace vesket
