#pragma once
// The part of a label's accessible text interface that reads where its text
// stands, shared by the interfaces of a VesketWidget and of a VesketText item:
// the rectangle of a character, the character at a point, and the lines, all
// from the label's text map (text_map.h), made from the same layout as the
// label's links.

#include "vesket/widgets/text_map.h"

#include <QAccessible>
#include <QPoint>
#include <QRect>
#include <QString>

namespace vesket {

// TDerived gives the text map (Map()) and maps between the label's client
// coordinates and the screen (ToScreen(QRect), FromScreen(QPoint)); the rest
// of the text interface (the text, the selection, the cursor) is its own.
template <typename TDerived> class TAccessibleTextPlaces : public QAccessibleTextInterface {
public:
  // Screen coordinates, as assistive technology gives and takes them.
  QRect characterRect(int offset) const override {
    const QRect r = Self().Map().CharacterRect(offset);
    return r.isNull() ? r : Self().ToScreen(r);
  }
  int offsetAtPoint(const QPoint &point) const override { return Self().Map().CharacterAt(Self().FromScreen(point)); }
  void scrollToSubstring(int, int) override {}

  // Lines as the label lays them out; characters, words and the rest as Qt
  // finds them in the text.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                       int *endOffset) const override {
    if (type != QAccessible::LineBoundary)
      return QAccessibleTextInterface::textAtOffset(offset, type, startOffset, endOffset);
    return Line(Self().Map().LineOf(offset), startOffset, endOffset);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                           int *endOffset) const override {
    if (type != QAccessible::LineBoundary)
      return QAccessibleTextInterface::textBeforeOffset(offset, type, startOffset, endOffset);
    return Line(Self().Map().LineOf(offset) - 1, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                          int *endOffset) const override {
    if (type != QAccessible::LineBoundary)
      return QAccessibleTextInterface::textAfterOffset(offset, type, startOffset, endOffset);
    return Line(Self().Map().LineOf(offset) + 1, startOffset, endOffset);
  }
  QString attributes(int offset, int *startOffset, int *endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

private:
  const TDerived &Self() const { return static_cast<const TDerived &>(*this); }
  QString Line(int line, int *startOffset, int *endOffset) const {
    const TTextMap &map = Self().Map();
    if (line < 0 || line >= static_cast<int>(map.Lines().size())) {
      *startOffset = *endOffset = -1;
      return {};
    }
    const auto [start, end] = map.LineRange(line);
    *startOffset = start;
    *endOffset = end;
    return map.Text().mid(start, end - start);
  }
};

} // namespace vesket
