#pragma once
// VesketWidget: a QWidget that owns a TVesket, for Qt programs, with the
// conventions of a QLabel showing rich text:
//
//   auto *label = new vesket::VesketWidget(parent);
//   label->setText(R"(See <A href="https://example.com">the site</A>.)");
//   connect(label, &vesket::VesketWidget::linkActivated, [](const QString &href) { ... });
//
// Text. The text property is the markup (UTF-8 inside); setting it replaces
// the label's HTMLText lines, and every change of those lines, through either
// API, emits textChanged.
//
// Links. linkHovered(href) when the mouse enters an anchor of another href,
// linkHovered("") when it leaves the anchors; linkActivated(href) when the left
// button is released over the anchor it was pressed on (other buttons, and a
// press dragged off its anchor, activate nothing). The widget opens nothing
// itself unless openExternalLinks is true: then an activated link opens
// through the program's opener under its scheme policy
// (vesket/platform/links.h). A press never opens a link, whatever the button:
// the widget sets the label's link handler (TVesket::SetLinkHandler). Without
// Qt::LinksAccessibleByMouse in textInteractionFlags the mouse neither
// activates nor hovers links.
//
// The application's look. The label takes the widget's font (the
// application's and the parent's, as any widget's) through its parent window
// object (ParentWindow()) while its ParentFont is true, draws text the markup
// gives no colour in the palette's WindowText colour and links in its Link
// colour (the Disabled group's while the widget is disabled), and fills no
// background (Transparent). What the caller sets through the label's own API
// wins: SetFont, SetURLColor, SetTransparent(false). Other system colours of
// the markup and the frames follow the palette too (TQtHost::SetFollowPalette).
// A change of font, palette, enabled state or style repaints the label and
// asks the layout again. setToolTip shows where the label shows no hint of its
// own (the href over links with AnchorHint); leaving a link gives back the
// cursor set with setCursor.
//
// Size. As a QLabel with word-wrapped rich text: sizeHint() picks a wrapped
// width that keeps the text's shape near 5:3 (at most 80 "x" wide) and
// shrinks to the narrowest width in which the text keeps the height it has
// there (a line breaks where its last word and the blank after it no longer
// fit, so the widest line alone can be too narrow); heightForWidth is the
// height of the text wrapped to a width (a pixel more than its lines, for a
// descender reaching below its line), and the size policy says so;
// minimumSizeHint() is as wide as the widest piece that cannot be broken.
// Without wordWrap, sizeHint() and minimumSizeHint() are the text on its own
// lines and there is no height for width. All are measured (SizeOnly) with
// the label's font, frames, margin and indent included. A change of the text, the font or the frames asks the
// layout again. When the label sizes itself (AutoSizing), the widget follows:
// it resizes itself when no layout manages it, and otherwise asks its layout
// again.
//
// Pictures. Creating a widget installs the Qt picture services the program
// has not installed itself (EnsureQtPictureServices in
// vesket/platform/qt/qt_pictures.h): the decoder, the system icons, and Qt
// resources as the source of ":/" and "qrc:" pictures.
//
// QLabel's properties. alignment: horizontally for every line, Qt::AlignLeft
// (the default) meaning the leading side, so a text whose first strong
// character is right-to-left goes right (Qt::AlignAbsolute: left is left);
// the markup's own <P align> wins from its line on; vertically through the
// label's VAlignment (top unless AlignVCenter or AlignBottom). wordWrap (true
// by default: the widget has always wrapped). margin and indent as QLabel's
// (indent -1: half an "x" when the label has frames, else none). textFormat:
// Qt::PlainText shows the text as it is; the other formats read it as the
// markup. A buddy makes the text's first "&" before a letter or digit a
// mnemonic: the letter is underlined and Alt+letter focuses the buddy. The
// colours are QColor properties over the label's: linkColor (the palette's
// Link until set; resetLinkColor follows it again), hover, hoverColor and
// hoverFontColor (an invalid QColor: none), shadowColor.
//
// Keyboard access to the links, selection, the accessible interface and
// copying come from VesketHost (vesket/widgets/vesket_host.h), as does
// textInteractionFlags.

#include "vesket/control/vesket.h"
#include "vesket/platform/wincontrol.h"
#include "vesket/widgets/vesket_host.h"
#include "vesket/widgets/widget_label.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vesket {

class VesketWidget : public VesketHost {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(Qt::TextFormat textFormat READ textFormat WRITE setTextFormat NOTIFY textFormatChanged)
  Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
  Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap NOTIFY wordWrapChanged)
  Q_PROPERTY(int margin READ margin WRITE setMargin NOTIFY marginChanged)
  Q_PROPERTY(int indent READ indent WRITE setIndent NOTIFY indentChanged)
  Q_PROPERTY(bool openExternalLinks READ openExternalLinks WRITE setOpenExternalLinks NOTIFY openExternalLinksChanged)
  Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor RESET resetLinkColor NOTIFY colorsChanged)
  Q_PROPERTY(bool hover READ hover WRITE setHover NOTIFY colorsChanged)
  Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor hoverFontColor READ hoverFontColor WRITE setHoverFontColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY colorsChanged)

public:
  explicit VesketWidget(QWidget *parent = nullptr);
  ~VesketWidget() override;

  TVesket &Vesket() { return *FVesket; }
  const TVesket &Vesket() const { return *FVesket; }
  TWinControl &ParentWindow() { return *FWindow; }

  // The markup (plainText(), the text without it, comes from VesketHost).
  QString text() const;
  void setText(const QString &text);

  bool openExternalLinks() const { return FOpenExternalLinks; }
  void setOpenExternalLinks(bool open);

  Qt::TextFormat textFormat() const { return FTextFormat; }
  void setTextFormat(Qt::TextFormat format);
  Qt::Alignment alignment() const { return FAlignment; }
  void setAlignment(Qt::Alignment alignment);
  bool wordWrap() const { return FWordWrap; }
  void setWordWrap(bool on);
  int margin() const { return FMargin; }
  void setMargin(int margin);
  int indent() const { return FIndent; }
  void setIndent(int indent);
  QWidget *buddy() const { return FBuddy; }
  void setBuddy(QWidget *buddy);

  QColor linkColor() const;
  void setLinkColor(const QColor &color);
  void resetLinkColor();
  bool hover() const;
  void setHover(bool on);
  QColor hoverColor() const;
  void setHoverColor(const QColor &color);
  QColor hoverFontColor() const;
  void setHoverFontColor(const QColor &color);
  QColor shadowColor() const;
  void setShadowColor(const QColor &color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return FWordWrap; }
  int heightForWidth(int width) const override;

  void InvalidateRect(const TRect &r, bool erase) override;
  void CursorChanged(TCursor cursor) override;

public slots:
  void clear();
  void setNum(int number);
  void setNum(double number);

signals:
  void linkActivated(const QString &link);
  void linkHovered(const QString &link);
  void textChanged();
  void textFormatChanged();
  void alignmentChanged();
  void wordWrapChanged();
  void marginChanged();
  void indentChanged();
  void openExternalLinksChanged();
  void colorsChanged();

protected:
  void ApplyControlBounds() override;
  void WidgetGeometryChanged() override;
  QPalette DevicePalette() const override;
  void activateAnchor(int index) override;
  void InteractionFlagsChanged() override;

  bool event(QEvent *e) override;
  void changeEvent(QEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void leaveEvent(QEvent *e) override;

private:
  // The widget's font and palette, given to the label where it follows them.
  void ApplyFont();
  void ApplyPalette();
  bool LinksByMouse() const { return textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse); }
  // The href of the anchor under p (empty off anchors) and its number.
  std::string AnchorAt(const QPoint &p, int &index);
  // Emits linkActivated, and opens the link when openExternalLinks is on.
  void ActivateLink(const std::string &href);
  // The extent of the text wrapped to a client width (frames included).
  QSize SizeForWidth(int width) const;
  // Forgets the measured hints and asks the layout again.
  void Remeasure();
  // Gives the label what the properties add around its markup, and the size
  // policy; a change lays the text out again.
  void ApplyContent();
  // Whether the text reads right to left: its first strong character, else
  // the widget's layout direction.
  bool RightToLeftText() const;
  void UpdateShortcut();
  TColor ToColor(const QColor &color) const;
  QColor FromColor(TColor color) const;

  std::unique_ptr<TWinControl> FWindow;
  std::unique_ptr<TWidgetLabel> FVesket;
  // What the size hint was last measured with, besides the text.
  int FMeasuredInset = -1;
  std::uint64_t FMeasuredFont = 0;
  mutable std::optional<QSize> FHint, FLeastHint;

  // Text and links.
  std::string FLastMarkup;        // the markup textChanged was last emitted for
  TColor FGivenURLColor = clNone; // the link colour the widget gave the label
  bool FOpenExternalLinks = false;
  // QLabel's properties.
  Qt::TextFormat FTextFormat = Qt::AutoText;
  Qt::Alignment FAlignment = Qt::AlignLeft;
  bool FWordWrap = true;
  int FMargin = 0;
  int FIndent = -1;
  QPointer<QWidget> FBuddy;
  QMetaObject::Connection FBuddyGone;
  int FShortcut = 0;
  std::string FPressedAnchor; // the anchor the left button went down on
  int FPressedIndex = -1;
  QString FHovered; // the href linkHovered last reported
};

} // namespace vesket
