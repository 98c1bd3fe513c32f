#pragma once
// VesketText: the Vesket label as a Qt Quick item, the QML type VesketText of
// the module Vesket (`import Vesket`). It follows the conventions of QML's
// Text showing rich text:
//
//   VesketText {
//       width: 300
//       wrapMode: VesketText.WordWrap
//       text: 'See <A href="https://example.com">the site</A>.'
//       onLinkActivated: (link) => console.log(link)
//   }
//
// Text. text is the markup; setting it replaces the label's HTMLText lines.
// plainText is the text without markup, as screen readers read it.
//
// Look. font is the label's font (the application's font until set); color
// the colour of text the markup gives none, and linkColor the colour of links.
// Until they are set (and after a reset), both follow the item's palette
// (windowText and link; the Disabled group's while the item is disabled), as
// do the system colours of the markup. hover, hoverColor and hoverFontColor
// are the label's hover look: with hover on, only the hovered (or keyboard
// focused) link takes it, underlined, in hoverFontColor on hoverColor where
// those are set (an unset colour, the default, changes nothing). The item
// paints no background of its own.
//
// Size. implicitWidth is the width of the text on its longest unbroken lines,
// implicitHeight the height of the text: wrapped to the item's width with
// wrapMode WordWrap once a width is set, unwrapped otherwise. NoWrap (the
// default, as for Text) lays the text out at least as wide as implicitWidth.
// Text's other modes (Wrap, WrapAnywhere) read as WordWrap: lines break
// between words only.
//
// Links. hoveredLink is the href under the mouse ("" off links); linkHovered
// reports its changes. linkActivated(link) is emitted when the left button is
// released over the link it was pressed on, or when Return, Enter or Space is
// pressed on the link that has the keyboard focus. linkAt(x, y) is the href at
// a point of the item. Presses off links pass through to the items below. The
// item opens nothing itself unless openExternalLinks is true: then an
// activated link of a scheme the desktop opens (web, ftp, file, mail) opens
// through the program's link opener (vesket/platform/links.h). The cursor is
// the pointing hand over links. A handler may change the text; it may destroy
// the item as Qt Quick items are destroyed (QML's destroy(), deleteLater()),
// not with delete inside the event.
//
// Keyboard. An item that holds links takes the focus by Tab (activeFocusOnTab);
// Tab and Shift+Tab then move through its links and leave it after the last
// (before the first). The link that has the focus is framed while the item has
// the active focus.
//
// Drawing happens on the GUI thread, at the window's device pixel ratio, into
// an image that the scene graph shows; pictures come from Qt resources
// (":/" and "qrc:" sources) as for VesketWidget.
//
// Accessibility. The item is static text named by its plain text; each link
// is a child of role Link with its text as name and its href as description,
// which a screen reader can press. Its text interface gives where each
// character stands, the character at a point and the lines as laid out, from
// the same layout as the links.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>

namespace vesket {

class TVesket;
class TWinControl;
struct TAnchorPlace;
class TTextMap;

class VesketText : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QString plainText READ plainText NOTIFY textChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont RESET resetFont NOTIFY fontChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor RESET resetColor NOTIFY colorChanged)
  Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor RESET resetLinkColor NOTIFY linkColorChanged)
  Q_PROPERTY(WrapMode wrapMode READ wrapMode WRITE setWrapMode NOTIFY wrapModeChanged)
  Q_PROPERTY(QString hoveredLink READ hoveredLink NOTIFY linkHovered)
  Q_PROPERTY(bool hover READ hover WRITE setHover NOTIFY hoverChanged)
  Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor NOTIFY hoverChanged)
  Q_PROPERTY(QColor hoverFontColor READ hoverFontColor WRITE setHoverFontColor NOTIFY hoverChanged)
  Q_PROPERTY(bool openExternalLinks READ openExternalLinks WRITE setOpenExternalLinks NOTIFY openExternalLinksChanged)
  Q_PROPERTY(int linkCount READ linkCount NOTIFY textChanged)

public:
  // The values of QML's Text.WrapMode. The label breaks lines between words
  // only: WrapAnywhere and Wrap read as WordWrap.
  enum WrapMode { NoWrap = 0, WordWrap = 1, WrapAnywhere = 3, Wrap = 4 };
  Q_ENUM(WrapMode)

  explicit VesketText(QQuickItem *parent = nullptr);
  ~VesketText() override;

  // The label, for what QML does not reach (images, frames, events).
  TVesket &Vesket() { return *FLabel; }

  QString text() const;
  void setText(const QString &text);
  QString plainText() const;

  QFont font() const { return FFont; }
  void setFont(const QFont &font);
  void resetFont();
  QColor color() const;
  void setColor(const QColor &color);
  void resetColor();
  QColor linkColor() const;
  void setLinkColor(const QColor &color);
  void resetLinkColor();
  WrapMode wrapMode() const { return FWrapMode; }
  void setWrapMode(WrapMode mode);

  QString hoveredLink() const { return FHovered; }
  bool hover() const;
  void setHover(bool on);
  QColor hoverColor() const;
  void setHoverColor(const QColor &color);
  QColor hoverFontColor() const;
  void setHoverFontColor(const QColor &color);
  bool openExternalLinks() const { return FOpenExternalLinks; }
  void setOpenExternalLinks(bool open);

  // The href of the link at (x, y) in item coordinates, "" where none is.
  Q_INVOKABLE QString linkAt(qreal x, qreal y) const;
  // The links in markup order, as the keyboard and screen readers meet them.
  int linkCount() const;
  const TAnchorPlace &link(int i) const;
  // The link with the keyboard focus (an index into the links), or -1.
  int focusedLink() const;
  void setFocusedLink(int i);
  // Does what a click on link i does.
  Q_INVOKABLE void activateLink(int i);
  // Where the characters of plainText stand in the item, as screen readers
  // ask (vesket/widgets/text_map.h); from the same layout as the links.
  const TTextMap &textMap() const;

  void paint(QPainter *painter) override;

signals:
  void textChanged();
  void fontChanged();
  void colorChanged();
  void linkColorChanged();
  void wrapModeChanged();
  void hoverChanged();
  void openExternalLinksChanged();
  void linkActivated(const QString &link);
  void linkHovered(const QString &link);

protected:
  void componentComplete() override;
  void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData &value) override;
  void updatePolish() override;
  void hoverEnterEvent(QHoverEvent *e) override;
  void hoverMoveEvent(QHoverEvent *e) override;
  void hoverLeaveEvent(QHoverEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseUngrabEvent() override;
  void keyPressEvent(QKeyEvent *e) override;
  void focusInEvent(QFocusEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;

private:
  class THostImpl;
  friend class THostImpl;

  // Something the drawing shows changed: draw again before the next frame.
  void Redraw();
  // The drawing, on the GUI thread.
  void Render();
  // The text, font or width changed: lay out again, new implicit size.
  void Relayout();
  // The label's bounds from the item's size and the wrap mode.
  void ApplyBounds();
  void ApplyFont();
  void ApplyColors();
  void PaletteChanged();
  // The palette the system colours resolve from, with color() as the text's.
  QPalette DevicePalette() const;
  // The markup changed: new links, new accessible text.
  void MarkupChanged();
  void EnsureLinks() const;
  // The href under p and the engine's index of its anchor (-1: none).
  std::string AnchorAt(QPointF p, int &index) const;
  void SetHovered(const QString &href);
  void ActivateHref(const std::string &href);
  // Repaints when the anchor that shows the hover look changed.
  void CheckHoverLook();
  int IndexOfAnchor(int anchorIndex) const;

  std::unique_ptr<THostImpl> FHost;
  std::unique_ptr<TWinControl> FWindow;
  std::unique_ptr<TVesket> FLabel;

  QFont FFont;
  QColor FColor, FLinkColor; // invalid: from the palette
  WrapMode FWrapMode = NoWrap;
  bool FOpenExternalLinks = false;
  QString FHovered;
  std::string FLastMarkup;
  QString FPlainText;

  std::string FPressed; // the href the left button went down on
  int FPressedIndex = -1;
  int FFocused = -1; // index into the links
  int FShownLook = -1;

  // The label's layout value (TLabelLayout: its anchors, its words when the
  // text map needs them, and its plain text), the links among its anchors in
  // markup order, and the text map made from it when first asked for; made
  // when first needed, dropped when the markup or the layout changes.
  struct TLaidOut;
  mutable std::unique_ptr<TLaidOut> FLinks;

  // What paint() shows; drawn in updatePolish().
  QImage FImage;
  bool FDirty = true;
};

} // namespace vesket
