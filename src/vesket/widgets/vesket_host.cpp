#include "vesket/widgets/vesket_host.h"

#include "vesket/control/vesket.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/widgets/vesket_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <map>

namespace vesket {

namespace {

QRect ToQRect(const TRect &r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

bool IsActivationKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }

} // namespace

VesketHost::VesketHost(QWidget *parent) : TQtHost(parent) {
  InstallVesketAccessibility();
  setFocusPolicy(Qt::NoFocus);
}

VesketHost::VesketHost(TVesket &label, QWidget *parent) : VesketHost(parent) { AttachLabel(label); }

VesketHost::~VesketHost() = default;

void VesketHost::AttachLabel(TVesket &label) {
  FLabel = &label;
  Attach(label);
  MarkupChanged();
}

TVesket *VesketHost::label() const { return HasControl() ? FLabel : nullptr; }

void VesketHost::setTextInteractionFlags(Qt::TextInteractionFlags flags) {
  if (flags == FFlags)
    return;
  FFlags = flags;
  UpdateFocusPolicy();
  InteractionFlagsChanged();
}

// Anchors ---------------------------------------------------------------------

VesketHost::TLayoutKey VesketHost::CurrentKey() const {
  TLayoutKey key;
  const TVesket *l = label();
  if (!l)
    return key;
  key.Markup = l->HTMLText().Revision();
  key.Bounds = l->LayoutRect();
  key.Font = l->Font().Revision();
  key.Images = l->Images();
  key.ShadowOffset = l->ShadowOffset();
  key.VAlignment = l->VAlignment();
  key.Hover = l->Hover();
  return key;
}

void VesketHost::CheckLayout() const {
  TLayoutKey key = CurrentKey();
  if (FKeyValid && key == FLayoutKey)
    return;
  FLayoutKey = std::move(key);
  FKeyValid = true;
  FMapValid = false;
  FLayout.reset();
  FMap = TTextMap();
  FLinks.clear();
}

// The label's canvas is the painter's while it paints: nothing is laid out then,
// and what was laid out before is what there is.
void VesketHost::EnsureAnchors() const {
  if (!AddLayoutPart(&TLabelLayout::HasAnchors, LayOutLabelAnchors))
    return;
  FLinks.clear();
  for (const TAnchorPlace &place : FLayout->Anchors)
    if (!place.Href.empty())
      FLinks.push_back(place);
}

void VesketHost::EnsureWords() const { AddLayoutPart(&TLabelLayout::HasWords, LayOutLabelWords); }

bool VesketHost::AddLayoutPart(bool TLabelLayout::*has, void (*part)(TVesket &, TLabelLayout &)) const {
  TVesket *l = label();
  if (!l || l->Painting())
    return false;
  CheckLayout();
  if (FLayout && (*FLayout).*has)
    return false;
  // Into the value the text map may share (a part leaves the other as it is),
  // or into a new one kept only once the part is laid out: a layout that
  // raises leaves what there was.
  std::shared_ptr<TLabelLayout> layout = FLayout ? FLayout : std::make_shared<TLabelLayout>();
  part(*l, *layout);
  FLayout = std::move(layout);
  return true;
}

int VesketHost::AnchorCount() const {
  if (!label())
    return 0;
  EnsureAnchors();
  return HasAnchors() ? static_cast<int>(FLayout->Anchors.size()) : 0;
}

const TAnchorPlace &VesketHost::anchor(int index) const {
  static const TAnchorPlace none;
  if (!label() || index < 0 || index >= AnchorCount())
    return none;
  return FLayout->Anchors[static_cast<std::size_t>(index)];
}

const std::vector<TAnchorPlace> &VesketHost::anchors() const {
  EnsureAnchors();
  return FLinks;
}

int VesketHost::NextLink(int index, int step) const {
  const int count = AnchorCount();
  for (int i = index + step; i >= 0 && i < count; i += step)
    if (!anchor(i).Href.empty())
      return i;
  return -1;
}

int VesketHost::anchorAt(const QPoint &pos) const {
  TVesket *l = label();
  return l && !l->Painting() ? AnchorAt(*l, {pos.x(), pos.y()}) : -1;
}

QRect VesketHost::anchorScreenRect(int index) const {
  const TAnchorPlace &place = anchor(index);
  if (place.Segments.empty())
    return {};
  return ToQRect(place.Bounds()).translated(mapToGlobal(QPoint(0, 0)));
}

void VesketHost::setFocusedAnchor(int index) {
  if (anchor(index).Href.empty())
    index = -1;
  if (index == FFocused)
    return;
  FFocused = index;
  ShowKeyboardAnchor();
  NotifyFocusedAnchor();
}

bool VesketHost::KeyboardAnchorShown() const {
  return hasFocus() && FFocused >= 0 && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void VesketHost::ShowKeyboardAnchor() {
  TVesket *l = label();
  if (!l)
    return;
  l->SetKeyboardAnchor(KeyboardAnchorShown() ? FFocused : -1);
  update();
}

void VesketHost::NotifyFocusedAnchor() {
  if (!hasFocus() || FFocused < 0 || !QAccessible::isActive())
    return;
  // The accessible children are the links in order.
  const auto &links = anchors();
  for (std::size_t i = 0; i < links.size(); ++i)
    if (links[i].Index == FFocused) {
      QAccessibleEvent event(this, QAccessible::Focus);
      event.setChild(static_cast<int>(i));
      QAccessible::updateAccessibility(&event);
    }
}

void VesketHost::activateAnchor(int index) {
  TVesket *l = label();
  // A copy: the handler may change the text, and with it the anchors.
  const std::string href = anchor(index).Href;
  if (l && !href.empty())
    l->AnchorClick(href);
}

QString VesketHost::plainText() const {
  TVesket *l = label();
  if (!l || l->Painting())
    return FKnownText;
  // From the layout value when it is laid out (a screen reader asks for the
  // text again and again); else by a pass that only sizes the text.
  CheckLayout();
  return QString::fromStdString(FLayout ? FLayout->PlainText : LabelPlainText(*l));
}

// Changes of the markup ---------------------------------------------------------

void VesketHost::InvalidateRect(const TRect &r, bool erase) {
  // A box the label invalidates (an anchor's, on a hover change) is repainted
  // with what its drawing reaches around it, so that the new look shows in
  // this one paint.
  const TVesket *l = label();
  const bool area = r.Left < r.Right && r.Top < r.Bottom;
  if (area)
    UpdateAround(r);
  else
    TQtHost::InvalidateRect(r, erase);
  if (area && r.Right > 0 && r.Bottom > 0 && r.Left < width() && r.Top < height())
    ++FInvalidations; // a repaint that will happen
  // Every change of the text repaints the label; the check waits until the
  // label is not painting.
  if (!l || FMarkupCheckPending)
    return;
  if (l->Painting()) {
    FMarkupCheckPending = true;
    QTimer::singleShot(0, this, [this] {
      FMarkupCheckPending = false;
      CheckMarkup();
    });
  } else {
    CheckMarkup();
  }
}

void VesketHost::UpdateAround(const TRect &r) {
  const TVesket *l = label();
  const TRect m = l ? l->InkMargin() : TRect{};
  TQtHost::InvalidateRect(Rect(r.Left - m.Left, r.Top - m.Top, r.Right + m.Right, r.Bottom + m.Bottom), true);
}

void VesketHost::UpdateHoverLooks(int before, int after) {
  // The anchors are laid out for this when that is cheap (a few milliseconds
  // for 128 KiB of markup; some 50 for 250 KiB), or already were (for the
  // keyboard or a screen reader). Otherwise what the label's own repaint
  // leaves of the look is repainted after it (RepaintUnpainted).
  if (!HasAnchors() && FKnownMarkup.size() > MaxMarkupLaidOutForHover)
    return;
  EnsureAnchors();
  if (!HasAnchors())
    return;
  for (const int n : {before, after})
    if (n >= 1 && n <= static_cast<int>(FLayout->Anchors.size()))
      for (const TRect &segment : FLayout->Anchors[static_cast<std::size_t>(n) - 1].Segments)
        UpdateAround(segment);
}

void VesketHost::CheckMarkup() {
  // The revision of the lines tells cheaply that nothing changed (a hover
  // repaint); lines rewritten to the same markup change nothing either.
  const TVesket *l = label();
  if (!l || l->HTMLText().Revision() == FKnownRevision)
    return;
  FKnownRevision = l->HTMLText().Revision();
  if (l->GetMarkupText() != FKnownMarkup)
    MarkupChanged();
}

void VesketHost::MarkupChanged() {
  TVesket *l = label();
  if (!l)
    return;
  FKnownRevision = l->HTMLText().Revision();
  FKnownMarkup = l->GetMarkupText();
  const QString oldText = FKnownText;
  FKnownText = plainText();
  // A new text has new anchors: a focused label starts again at the first,
  // and nothing is selected.
  FFocused = hasFocus() ? NextLink(-1, 1) : -1;
  SetSelectionRange(0, 0);
  ShowKeyboardAnchor();
  UpdateFocusPolicy();
  if (FKnownText != oldText && QAccessible::isActive()) {
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleTextUpdateEvent textUpdated(this, 0, oldText, FKnownText);
    QAccessible::updateAccessibility(&textUpdated);
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
}

void VesketHost::UpdateFocusPolicy() {
  const bool links = NextLink(-1, 1) >= 0;
  Qt::FocusPolicy policy = Qt::NoFocus;
  if ((links && (FFlags & Qt::LinksAccessibleByKeyboard)) || (FFlags & Qt::TextSelectableByKeyboard))
    policy = Qt::StrongFocus;
  else if ((links && (FFlags & Qt::LinksAccessibleByMouse)) || (FFlags & Qt::TextSelectableByMouse))
    policy = Qt::ClickFocus;
  setFocusPolicy(policy);
}

// Events ------------------------------------------------------------------------

bool VesketHost::event(QEvent *e) {
  // Ctrl+C belongs to the focused label, before any shortcut of the window.
  if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(e)->matches(QKeySequence::Copy)) {
    e->accept();
    return true;
  }
  // So are Ctrl+A in a selectable label and the keys that move its selection.
  if (e->type() == QEvent::ShortcutOverride && (SelectableByMouse() || SelectableByKeyboard())) {
    auto *key = static_cast<QKeyEvent *>(e);
    if (key->matches(QKeySequence::SelectAll) ||
        (SelectableByKeyboard() &&
         (key->matches(QKeySequence::SelectNextWord) || key->matches(QKeySequence::SelectPreviousWord) ||
          key->matches(QKeySequence::SelectStartOfDocument) || key->matches(QKeySequence::SelectEndOfDocument)))) {
      e->accept();
      return true;
    }
  }
  // Whatever an event does to the anchor that takes the hover look, the
  // screen shows it. The label repaints where it expects the look to change;
  // a paint then reports what the change reaches beyond that
  // (RepaintUnpainted). Where the label repaints nothing (a hit test that
  // found an anchor without an href, or none, and changed the hovered one
  // all the same), the whole label is repainted.
  // An event sent while another is handled (the cursor change of a mouse
  // move) leaves the check to the outer one, which sees what the whole event
  // invalidated.
  const QPointer<VesketHost> alive(this);
  const std::uint64_t invalidations = FInvalidations;
  ++FEventDepth;
  const bool handled = TQtHost::event(e);
  if (!alive)
    return handled;
  if (--FEventDepth == 0 && label()) {
    const int look = HoverLook();
    if (look != FShownLook) {
      const int shown = FShownLook;
      FShownLook = look;
      if (FInvalidations == invalidations)
        update();
      else
        UpdateHoverLooks(shown, look);
    }
  }
  return handled;
}

int VesketHost::HoverLook() const {
  const TVesket *l = label();
  return l && l->Hover() ? l->HoverLookIndex() : -1;
}

void VesketHost::RepaintUnpainted(const QRegion &painted) {
  const TVesket *l = label();
  if (!l || l->UnpaintedArea().empty())
    return;
  // What lies outside the widget cannot show, and what the paint's region
  // holds (a rectangle it split into bands, say) was painted.
  std::vector<TRect> area;
  for (const TRect &r : l->UnpaintedArea()) {
    const QRect shown = ToQRect(r).intersected(rect());
    if (!shown.isEmpty() && !QRegion(shown).subtracted(painted).isEmpty())
      area.push_back(r);
  }
  if (area.empty())
    return;
  // Repainted after this paint, as a paint of its own.
  QTimer::singleShot(0, this, [this, area = std::move(area)] {
    if (TVesket *label = this->label())
      for (const TRect &r : area)
        label->InvalidateArea(r);
  });
}

void VesketHost::paintEvent(QPaintEvent *e) {
  TQtHost::paintEvent(e);
  RepaintUnpainted(e->region());
  PaintSelection();
  if (!KeyboardAnchorShown())
    return;
  const TAnchorPlace &place = anchor(FFocused);
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this); // with State_HasFocus and State_KeyboardFocusChange
  option.backgroundColor = palette().color(backgroundRole());
  for (const TRect &segment : place.Segments) {
    option.rect = ToQRect(segment);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void VesketHost::focusInEvent(QFocusEvent *e) {
  TQtHost::focusInEvent(e);
  if (e->reason() == Qt::TabFocusReason)
    FFocused = NextLink(-1, 1);
  else if (e->reason() == Qt::BacktabFocusReason)
    FFocused = NextLink(AnchorCount(), -1);
  else if (anchor(FFocused).Href.empty() && e->reason() != Qt::MouseFocusReason)
    FFocused = NextLink(-1, 1);
  ShowKeyboardAnchor();
  // Qt announces the label's own focus after this handler; the anchor's
  // focus comes after it, so that a screen reader ends on the anchor.
  QTimer::singleShot(0, this, [this] { NotifyFocusedAnchor(); });
}

void VesketHost::focusOutEvent(QFocusEvent *e) {
  TQtHost::focusOutEvent(e);
  ShowKeyboardAnchor();
}

bool VesketHost::focusNextPrevChild(bool next) {
  if (hasFocus() && (FFlags & Qt::LinksAccessibleByKeyboard)) {
    const int from = FFocused >= 0 ? FFocused : next ? -1 : AnchorCount();
    const int target = NextLink(from, next ? 1 : -1);
    if (target >= 0) {
      // A move by the keyboard, as Qt notes one from widget to widget.
      window()->setAttribute(Qt::WA_KeyboardFocusChange);
      setFocusedAnchor(target);
      return true;
    }
  }
  return TQtHost::focusNextPrevChild(next);
}

void VesketHost::keyPressEvent(QKeyEvent *e) {
  if (e->matches(QKeySequence::Copy)) {
    Copy();
    return;
  }
  if (SelectionKey(e))
    return;
  if ((FFlags & Qt::LinksAccessibleByKeyboard) && IsActivationKey(e->key()) && FFocused >= 0 &&
      !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    activateAnchor(FFocused);
    return;
  }
  TQtHost::keyPressEvent(e);
}

void VesketHost::mousePressEvent(QMouseEvent *e) {
  FMouseSelecting = FDragged = false;
  if (e->button() == Qt::LeftButton && SelectableByMouse() && label() && label()->Enabled()) {
    // The press sets where the selection starts, or with Shift where it now ends.
    const int offset = textMap().OffsetAt(e->position().toPoint());
    FMouseSelecting = true;
    FPressPos = e->position().toPoint();
    // A slot on selectionChanged may delete the widget.
    const QPointer<VesketHost> alive(this);
    if (e->modifiers() & Qt::ShiftModifier) {
      FDragged = true;
      SetSelectionRange(FSelAnchor, offset);
    } else {
      SetSelectionRange(offset, offset);
    }
    if (!alive)
      return;
  }
  const int index = anchorAt(e->position().toPoint());
  if (index >= 0 && !(FFlags & Qt::LinksAccessibleByMouse)) {
    if (FMouseSelecting && !hasFocus() && focusPolicy() != Qt::NoFocus)
      setFocus(Qt::MouseFocusReason);
    if (!FMouseSelecting)
      e->ignore();
    return;
  }
  if (index >= 0 && e->button() == Qt::LeftButton)
    setFocusedAnchor(index);
  TQtHost::mousePressEvent(e);
}

void VesketHost::mouseMoveEvent(QMouseEvent *e) {
  if (FMouseSelecting && (e->buttons() & Qt::LeftButton)) {
    const QPoint pos = e->position().toPoint();
    // A press that moves less than a drag distance is still a click.
    if (FDragged || (pos - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
      FDragged = true;
      const QPointer<VesketHost> alive(this);
      SetSelectionRange(FSelAnchor, textMap().OffsetAt(pos));
      if (!alive)
        return;
    }
  }
  TQtHost::mouseMoveEvent(e);
}

void VesketHost::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton)
    FMouseSelecting = false;
  TQtHost::mouseReleaseEvent(e);
}

void VesketHost::mouseDoubleClickEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton && SelectableByMouse() && label() && label()->Enabled()) {
    // The word under the mouse.
    const QString &text = textMap().Text();
    const int offset = textMap().OffsetAt(e->position().toPoint());
    // The letters and digits around the edge nearest the mouse; elsewhere the
    // character after it.
    auto inWord = [&](int i) {
      return i >= 0 && i < text.size() && (text[i].isLetterOrNumber() || text[i].isMark() || text[i] == u'_');
    };
    int start = offset, end = offset;
    if (!inWord(offset) && inWord(offset - 1))
      start = end = offset - 1;
    if (inWord(start)) {
      while (inWord(start - 1))
        --start;
      while (inWord(end))
        ++end;
    } else {
      end = std::min(static_cast<int>(text.size()), start + 1);
    }
    FMouseSelecting = false;
    FDragged = true;
    const QPointer<VesketHost> alive(this);
    SetSelectionRange(start, end);
    if (!alive)
      return;
  }
  TQtHost::mouseDoubleClickEvent(e);
}

void VesketHost::contextMenuEvent(QContextMenuEvent *e) {
  QPoint pos = e->pos();
  // From the keyboard the menu is about the focused anchor.
  const TAnchorPlace &focused = anchor(FFocused);
  if (e->reason() == QContextMenuEvent::Keyboard && hasFocus() && !focused.Segments.empty())
    pos = ToQRect(focused.Segments.front()).center();
  QMenu *menu = createStandardContextMenu(pos);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

QMenu *VesketHost::createStandardContextMenu(const QPoint &pos) {
  auto *menu = new QMenu(this);
  QAction *copy = menu->addAction(tr("&Copy"), this, [this] { Copy(); });
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(!plainText().isEmpty());
  if (SelectableByMouse() || SelectableByKeyboard()) {
    QAction *all = menu->addAction(tr("Select All"), this,
                                   [this] { SetSelectionRange(0, static_cast<int>(textMap().Text().size())); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!plainText().isEmpty());
  }
  const int index = anchorAt(pos);
  if (index >= 0) {
    const QString href = QString::fromStdString(anchor(index).Href);
    menu->addAction(tr("Copy &Link Address"), this, [href] { QGuiApplication::clipboard()->setText(href); });
  }
  return menu;
}

// Selection ---------------------------------------------------------------------

const TTextMap &VesketHost::textMap() const {
  TVesket *l = label();
  if (!l || l->Painting())
    return FMap;
  EnsureWords();
  if (!FMapValid) {
    FMap = TTextMap(FLayout, l->Canvas().Device());
    FMapValid = true;
  }
  return FMap;
}

QString VesketHost::selectedText() const {
  if (!hasSelectedText())
    return {};
  const int from = std::min(FSelAnchor, FSelCursor), to = std::max(FSelAnchor, FSelCursor);
  return textMap().Text().mid(from, to - from);
}

void VesketHost::setSelection(int start, int length) {
  const int size = static_cast<int>(textMap().Text().size());
  start = std::clamp(start, 0, size);
  SetSelectionRange(start, std::clamp(start + std::max(0, length), 0, size));
}

void VesketHost::SetSelectionRange(int anchor, int cursor) {
  const bool had = hasSelectedText();
  const int oldFrom = std::min(FSelAnchor, FSelCursor), oldTo = std::max(FSelAnchor, FSelCursor);
  const bool caretMoved = cursor != FSelCursor;
  FSelAnchor = anchor;
  FSelCursor = cursor;
  const int from = std::min(anchor, cursor), to = std::max(anchor, cursor);
  if (caretMoved && CaretShown())
    update();
  if (had == hasSelectedText() && (!had || (from == oldFrom && to == oldTo)))
    return;
  update();
  if (hasSelectedText() && QGuiApplication::clipboard()->supportsSelection())
    QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
  if (QAccessible::isActive()) {
    QAccessibleTextSelectionEvent event(this, from, to);
    event.setCursorPosition(cursor);
    QAccessible::updateAccessibility(&event);
  }
  emit selectionChanged();
}

bool VesketHost::SelectionKey(QKeyEvent *e) {
  if (!(SelectableByKeyboard() || SelectableByMouse()))
    return false;
  const QString &text = textMap().Text();
  const int size = static_cast<int>(text.size());
  if (e->matches(QKeySequence::SelectAll)) {
    SetSelectionRange(0, size);
    return true;
  }
  if (!SelectableByKeyboard())
    return false;
  auto boundary = [&](QTextBoundaryFinder::BoundaryType type, bool forward) {
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(FSelCursor);
    const qsizetype to = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    return to < 0 ? (forward ? size : 0) : static_cast<int>(to);
  };
  const TTextMap &map = textMap();
  auto lineEnd = [&](bool end) {
    const auto &lines = map.Lines();
    const int line = map.LineOf(FSelCursor);
    if (line < 0 || line >= static_cast<int>(lines.size()))
      return end ? size : 0;
    return end ? lines[static_cast<std::size_t>(line)].End : lines[static_cast<std::size_t>(line)].Start;
  };
  struct TMove {
    QKeySequence::StandardKey Key;
    bool Extend;
  };
  static const TMove moves[] = {
      {QKeySequence::SelectNextChar, true},         {QKeySequence::SelectPreviousChar, true},
      {QKeySequence::SelectNextWord, true},         {QKeySequence::SelectPreviousWord, true},
      {QKeySequence::SelectStartOfLine, true},      {QKeySequence::SelectEndOfLine, true},
      {QKeySequence::SelectStartOfDocument, true},  {QKeySequence::SelectEndOfDocument, true},
      {QKeySequence::MoveToNextChar, false},        {QKeySequence::MoveToPreviousChar, false},
      {QKeySequence::MoveToNextWord, false},        {QKeySequence::MoveToPreviousWord, false},
      {QKeySequence::MoveToStartOfLine, false},     {QKeySequence::MoveToEndOfLine, false},
      {QKeySequence::MoveToStartOfDocument, false}, {QKeySequence::MoveToEndOfDocument, false},
  };
  for (const TMove &move : moves) {
    if (!e->matches(move.Key))
      continue;
    int target = FSelCursor;
    switch (move.Key) {
    case QKeySequence::SelectNextChar:
    case QKeySequence::MoveToNextChar:
      target = boundary(QTextBoundaryFinder::Grapheme, true);
      break;
    case QKeySequence::SelectPreviousChar:
    case QKeySequence::MoveToPreviousChar:
      target = boundary(QTextBoundaryFinder::Grapheme, false);
      break;
    case QKeySequence::SelectNextWord:
    case QKeySequence::MoveToNextWord:
      target = boundary(QTextBoundaryFinder::Word, true);
      break;
    case QKeySequence::SelectPreviousWord:
    case QKeySequence::MoveToPreviousWord:
      target = boundary(QTextBoundaryFinder::Word, false);
      break;
    case QKeySequence::SelectStartOfLine:
    case QKeySequence::MoveToStartOfLine:
      target = lineEnd(false);
      break;
    case QKeySequence::SelectEndOfLine:
    case QKeySequence::MoveToEndOfLine:
      target = lineEnd(true);
      break;
    case QKeySequence::SelectStartOfDocument:
    case QKeySequence::MoveToStartOfDocument:
      target = 0;
      break;
    default:
      target = size;
      break;
    }
    // An arrow without Shift ends a selection at its side.
    if (!move.Extend && hasSelectedText() &&
        (move.Key == QKeySequence::MoveToNextChar || move.Key == QKeySequence::MoveToPreviousChar))
      target = move.Key == QKeySequence::MoveToNextChar ? std::max(FSelAnchor, FSelCursor)
                                                        : std::min(FSelAnchor, FSelCursor);
    SetSelectionRange(move.Extend ? FSelAnchor : target, target);
    return true;
  }
  return false;
}

namespace {

QString HtmlEscaped(const QString &text) {
  QString out = text.toHtmlEscaped();
  out.replace(u'\n', QStringLiteral("<br>"));
  return out;
}

} // namespace

QString VesketHost::selectedHtml() const {
  if (!hasSelectedText())
    return {};
  const TTextMap &map = textMap();
  const int from = std::min(FSelAnchor, FSelCursor), to = std::max(FSelAnchor, FSelCursor);
  // The links' segments by their tops, to find a word's link among those
  // above it.
  std::multimap<int, std::pair<TRect, const std::string *>> segments;
  int tallest = 0;
  for (const TAnchorPlace &link : anchors())
    for (const TRect &r : link.Segments) {
      segments.emplace(r.Top, std::make_pair(r, &link.Href));
      tallest = std::max(tallest, r.Bottom - r.Top);
    }
  QString html;
  int at = from; // what is written so far
  for (const TTextMap::TRun &run : map.Runs()) {
    if (run.End <= from || run.Start >= to)
      continue;
    const int a = std::max(from, run.Start), b = std::min(to, run.End);
    const TFont &font = map.RunFont(run);
    if (a > at)
      html += HtmlEscaped(map.Text().mid(at, a - at));
    QString style = QStringLiteral("font-family:'%1';font-size:%2px;")
                        .arg(QString::fromStdString(font.Name()))
                        .arg(font.PixelHeight());
    if (font.Style() & fsBold)
      style += QStringLiteral("font-weight:bold;");
    if (font.Style() & fsItalic)
      style += QStringLiteral("font-style:italic;");
    if (font.Style() & (fsUnderline | fsStrikeOut))
      style += QStringLiteral("text-decoration:%1%2;")
                   .arg(font.Style() & fsUnderline ? QStringLiteral("underline ") : QString(),
                        font.Style() & fsStrikeOut ? QStringLiteral("line-through") : QString());
    // A colour of its own (system colours are the reader's to choose).
    if (!(font.Color() & clSystemColor) && font.Color() != clNone)
      style += QStringLiteral("color:%1;").arg(QString::fromStdString(RgbToHex(ColorToRgb(font.Color()))));
    QString piece = QStringLiteral("<span style=\"%1\">%2</span>").arg(style, HtmlEscaped(map.Text().mid(a, b - a)));
    // Inside a link: the run's cell is in one of the link's segments.
    const int cx = run.Cell.Left + (run.Cell.Right - run.Cell.Left) / 2;
    const int cy = run.Cell.Top + (run.Cell.Bottom - run.Cell.Top) / 2;
    for (auto it = segments.upper_bound(cy); it != segments.begin();) {
      --it;
      if (it->first < cy - tallest)
        break;
      const TRect &r = it->second.first;
      if (r.Left <= cx && cx < r.Right && r.Top <= cy && cy < r.Bottom) {
        piece = QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(QString::fromStdString(*it->second.second).toHtmlEscaped(), piece);
        break;
      }
    }
    html += piece;
    at = b;
  }
  if (at < to)
    html += HtmlEscaped(map.Text().mid(at, to - at));
  return QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>");
}

void VesketHost::Copy() {
  if (!hasSelectedText()) {
    QGuiApplication::clipboard()->setText(plainText());
    return;
  }
  auto *data = new QMimeData;
  data->setText(selectedText());
  data->setHtml(selectedHtml());
  QGuiApplication::clipboard()->setMimeData(data);
}

bool VesketHost::CaretShown() const { return SelectableByKeyboard() && hasFocus() && label(); }

void VesketHost::PaintSelection() {
  if (CaretShown()) {
    // The text cursor: a line a pixel wide at the selection's moving end, in
    // the colour of the text.
    const QRect caret = textMap().CaretRect(FSelCursor);
    if (!caret.isEmpty())
      QPainter(this).fillRect(
          caret, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  }
  if (!hasSelectedText() || !label())
    return;
  const TTextMap &map = textMap();
  const int from = std::min(FSelAnchor, FSelCursor), to = std::max(FSelAnchor, FSelCursor);
  const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                     : isActiveWindow() ? QPalette::Active
                                                        : QPalette::Inactive;
  const QColor highlight = palette().color(group, QPalette::Highlight);
  const QColor highlighted = palette().color(group, QPalette::HighlightedText);
  const TColor highlightedColor = static_cast<TColor>(highlighted.red()) |
                                  static_cast<TColor>(highlighted.green()) << 8 |
                                  static_cast<TColor>(highlighted.blue()) << 16;
  QPainter painter(this);
  // The selected gaps between words, then each selected word part: filled,
  // and its characters drawn again in the highlighted text's colour, in the
  // same place, cut to the selected part.
  for (const QRect &r : map.Rects(from, to))
    painter.fillRect(r, highlight);
  TQtDevice device(painter);
  for (const TTextMap::TRun &run : map.Runs()) {
    if (run.End <= from || run.Start >= to || run.Turned)
      continue;
    const int a = std::max(from, run.Start) - run.Start, b = std::min(to, run.End) - run.Start;
    const int x1 = run.Edges[static_cast<std::size_t>(a)], x2 = run.Edges[static_cast<std::size_t>(b)];
    const QRect part(QPoint(std::min(x1, x2), run.Cell.Top), QPoint(std::max(x1, x2) - 1, run.Cell.Bottom - 1));
    TFont font = map.RunFont(run);
    font.SetColor(highlightedColor);
    TTextRun text;
    text.Font = &font;
    text.Cell = run.Cell;
    text.Text = map.RunText(run);
    device.SetClip(Rect(part.left(), part.top(), part.right() + 1, part.bottom() + 1));
    device.DrawText(text);
  }
  device.SetClip(std::nullopt);
}

} // namespace vesket
