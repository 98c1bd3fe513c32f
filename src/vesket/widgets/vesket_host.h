#pragma once
// VesketHost: the Qt host of a TVesket, with what a Qt label with links offers
// besides the mouse: keyboard access to the links, an accessible interface for
// screen readers, and copying. VesketWidget is one; a program that builds its
// window from controls (as the demonstration does) hosts a TVesket in one.
//
// Keyboard. textInteractionFlags decides, as for a QLabel: with
// Qt::LinksAccessibleByKeyboard (the default, with LinksAccessibleByMouse) a
// label that holds links takes the focus by Tab and by click, one with only
// LinksAccessibleByMouse by click, and a label without links none. Tab and
// Shift+Tab move the focus through the anchors in order and leave the label
// after the last (before the first); entering by Tab focuses the first anchor,
// by Shift+Tab the last, by other means (the window's activation, a screen
// reader) the first when none was focused before. Return, Enter and Space
// activate the focused anchor (activateAnchor). Once the focus moved by the
// keyboard in the window (Qt::WA_KeyboardFocusChange, as styles decide about
// focus frames), the focused anchor is drawn with the style's focus frame
// (QStyle::PE_FrameFocusRect) around each of its segments and takes the
// label's hover look while the mouse hovers no other. A mouse press on an
// anchor moves the focus there. Without LinksAccessibleByMouse a press on an anchor does
// not reach the label.
//
// The anchors, their segments, hrefs and texts come from the label's layout
// value (LayOutLabel, vesket/widgets/anchor_layout.h): one layout of the
// text, made when the keyboard, the mouse, a selection or a screen reader
// first needs it and kept until the markup, the layout rectangle or the
// label's look changes.
//
// Selection, as a QLabel's. With Qt::TextSelectableByMouse a press and drag
// selects from the character edge nearest the press to the one nearest the
// mouse, across lines and links (a drag that starts on a link selects; a
// click on one still activates it), a double click selects a word and
// Shift+click extends the selection. With Qt::TextSelectableByKeyboard the
// standard keys move and extend it (Shift+arrows, Shift+Home/End, with Ctrl by
// words), the arrows alone move the text cursor (a line a pixel wide in the
// text's colour, drawn while the label has the focus; it does not blink), and
// Ctrl+A selects everything. The selection is drawn in the
// palette's Highlight and HighlightedText, and cleared when the text changes.
// Offsets count UTF-16 units of plainText(); where the characters stand comes
// from the same layout value (TTextMap, vesket/widgets/text_map.h, made from
// its words).
//
// Copying. The context menu (createStandardContextMenu) offers "Copy" (the
// selection, else the plain text), over a link "Copy Link Address", and
// "Select All" where the text is selectable; Ctrl+C (QKeySequence::Copy)
// copies the same while the label has the focus. A selection is copied as
// plain text and as HTML (its words with their weight, slant, lines, colour
// and links). On a system with a primary selection (X11), selecting with the
// mouse or the keyboard puts the selected text there, as QLabel does.
//
// Accessibility: see vesket/widgets/vesket_accessible.h. A change of the text
// raises NameChanged and TextUpdated for the label, a move of the focus from
// anchor to anchor Focus for the anchor's accessible child.

#include "vesket/platform/qt/qt_host.h"
#include "vesket/widgets/anchor_layout.h"
#include "vesket/widgets/text_map.h"

#include <Qt>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace vesket {

class TVesket;

class VesketHost : public TQtHost {
  Q_OBJECT
  Q_PROPERTY(Qt::TextInteractionFlags textInteractionFlags READ textInteractionFlags WRITE setTextInteractionFlags)
  Q_PROPERTY(bool hasSelectedText READ hasSelectedText NOTIFY selectionChanged)
  Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)

public:
  // Hosts label inside parent (the label's parent window on screen).
  explicit VesketHost(TVesket &label, QWidget *parent = nullptr);
  ~VesketHost() override;

  // The hosted label; nullptr once it is gone.
  TVesket *label() const;

  Qt::TextInteractionFlags textInteractionFlags() const { return FFlags; }
  void setTextInteractionFlags(Qt::TextInteractionFlags flags);

  // Anchors are named by their index among all the anchors the engine counts
  // (TAnchorPlace::Index); only those with an href are links.
  //
  // The links as laid out now, in markup order, for assistive technology.
  const std::vector<TAnchorPlace> &anchors() const;
  // One anchor as laid out now (no href and no segments when it has no href
  // or does not exist).
  const TAnchorPlace &anchor(int index) const;
  // The anchor the keyboard focus is on, or -1.
  int focusedAnchor() const { return FFocused; }
  // Moves the keyboard focus to a link (-1, or an anchor without href: none);
  // it shows while the label has the focus.
  void setFocusedAnchor(int index);
  // Does what a left click on the anchor does. The base: the label's
  // AnchorClick (opening a link of a scheme the desktop opens, otherwise the
  // label's OnAnchorClick).
  virtual void activateAnchor(int index);
  // The link under the point (widget coordinates) by the label's hit test, or -1.
  int anchorAt(const QPoint &pos) const;
  // An anchor's rectangle on the screen: the smallest one holding its segments.
  QRect anchorScreenRect(int index) const;

  // The text without markup, entities decoded, line breaks as '\n'.
  QString plainText() const;
  // A context menu for the point pos (widget coordinates), owned by the caller.
  QMenu *createStandardContextMenu(const QPoint &pos);

  // The selection, in offsets of plainText().
  bool hasSelectedText() const { return FSelAnchor != FSelCursor; }
  QString selectedText() const;
  // The selection as HTML.
  QString selectedHtml() const;
  // The first selected offset, or -1 without a selection.
  int selectionStart() const { return hasSelectedText() ? std::min(FSelAnchor, FSelCursor) : -1; }
  // Selects length units from start (clamped to the text; 0: none).
  void setSelection(int start, int length);
  // Where the selection ends that moves with the mouse or the keyboard.
  int cursorPosition() const { return FSelCursor; }
  // Where the characters stand, as laid out now.
  const TTextMap &textMap() const;

signals:
  void selectionChanged();

public:
protected:
  // For widgets that create their label after the QWidget: attach it later.
  explicit VesketHost(QWidget *parent);
  void AttachLabel(TVesket &label);

  void InvalidateRect(const TRect &r, bool erase) override;
  // Called after textInteractionFlags changed.
  virtual void InteractionFlagsChanged() {}
  // Forgets what was laid out: for a change of the layout the label's own
  // properties do not show (what a widget adds around the markup).
  void LayoutChanged() { FKeyValid = false; }

  bool event(QEvent *e) override;
  void paintEvent(QPaintEvent *e) override;
  void focusInEvent(QFocusEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void contextMenuEvent(QContextMenuEvent *e) override;
  // Whether the left button's press became a selection (a drag, or a
  // Shift+click): no link is activated by its release.
  bool SelectionDragged() const { return FDragged; }

private:
  // What the anchors were laid out with.
  struct TLayoutKey {
    std::uint64_t Markup = 0; // the revision of the label's lines
    TRect Bounds{};
    std::uint64_t Font = 0;
    const void *Images = nullptr;
    int ShadowOffset = 0;
    int VAlignment = 0;
    bool Hover = false;
    bool operator==(const TLayoutKey &) const = default;
  };
  TLayoutKey CurrentKey() const;
  // Called when the markup may have changed: focus policy, focused anchor,
  // accessibility events.
  void MarkupChanged();
  // Calls MarkupChanged when the markup differs from the one last known.
  void CheckMarkup();
  void UpdateFocusPolicy();
  // The next link after index in the direction step (+1 or -1), or -1;
  // index may be -1 or the anchor count to start at an end.
  int NextLink(int index, int step) const;
  int AnchorCount() const;
  // Empties the caches when the layout changed.
  void CheckLayout() const;
  // The focused anchor shows (focus frame, hover look) once the focus moved by
  // the keyboard in this window, as the styles show focus frames.
  bool KeyboardAnchorShown() const;
  void ShowKeyboardAnchor();
  void NotifyFocusedAnchor();
  // The anchor the label's paint gives the hover look (-1: none, or every one).
  int HoverLook() const;
  // Repaints, after a paint of painted, what the paint's change of look
  // reached outside it within the widget (TVesket::UnpaintedArea).
  void RepaintUnpainted(const QRegion &painted);
  // Repaints r grown by how far the label's drawing reaches past the boxes of
  // its words (TVesket::InkMargin).
  void UpdateAround(const TRect &r);
  // Repaints every segment of anchors before and after (numbers from 1): the
  // label repaints only the segment it found under the mouse, and the hover
  // look of a link broken over lines changes on all of them. Only where the
  // anchors are laid out already, or the markup is at most
  // MaxMarkupLaidOutForHover bytes.
  void UpdateHoverLooks(int before, int after);
  static constexpr std::size_t MaxMarkupLaidOutForHover = 128u << 10;

  bool SelectableByMouse() const { return FFlags.testFlag(Qt::TextSelectableByMouse); }
  bool SelectableByKeyboard() const { return FFlags.testFlag(Qt::TextSelectableByKeyboard); }
  // Moves the selection to [anchor, cursor] (in any order); notifies.
  void SetSelectionRange(int anchor, int cursor);
  // The keys that move or extend the selection; false for other keys.
  bool SelectionKey(QKeyEvent *e);
  // Copies the selection (plain text and HTML), or the plain text without one.
  void Copy();
  // Draws the selection, and the text cursor while CaretShown().
  void PaintSelection();
  // The text cursor shows while the label has the focus and the keyboard
  // selects text.
  bool CaretShown() const;

  TVesket *FLabel = nullptr;
  // The selection, and the left button's press.
  int FSelAnchor = 0, FSelCursor = 0;
  bool FMouseSelecting = false, FDragged = false;
  QPoint FPressPos;
  mutable bool FMapValid = false;
  mutable TTextMap FMap;
  Qt::TextInteractionFlags FFlags = Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
  int FFocused = -1;
  std::string FKnownMarkup;
  std::uint64_t FKnownRevision = 0; // the revision of the label's lines FKnownMarkup was taken at
  QString FKnownText;
  bool FMarkupCheckPending = false;
  // The hover look the screen was last asked to show, and the repaints the
  // label asked for so far.
  int FShownLook = -1;
  int FEventDepth = 0; // events being handled, one inside another
  std::uint64_t FInvalidations = 0;
  // Makes the part of the label's layout value asked for (its anchors, or
  // its words), unless it was made for the current layout key (or the label
  // paints). The value is made once per key and its parts added to it.
  void EnsureAnchors() const;
  void EnsureWords() const;
  bool HasAnchors() const { return FLayout && FLayout->HasAnchors; }
  // Lays out one part of the value (part, which sets has) unless the value
  // holds it for the current key or the label paints; true when it did.
  bool AddLayoutPart(bool TLabelLayout::*has, void (*part)(TVesket &, TLabelLayout &)) const;
  // What is kept for FLayoutKey: the label's layout value, the links among
  // its anchors, and the text map made from its words (which shares it).
  mutable TLayoutKey FLayoutKey;
  mutable bool FKeyValid = false;
  mutable std::shared_ptr<TLabelLayout> FLayout;
  mutable std::vector<TAnchorPlace> FLinks;
};

} // namespace vesket
