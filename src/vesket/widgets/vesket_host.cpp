#include "vesket/widgets/vesket_host.h"

#include "vesket/control/vesket.h"
#include "vesket/widgets/vesket_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>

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
  if (FLayoutValid && key == FLayoutKey)
    return;
  FLayoutKey = std::move(key);
  FLayoutValid = true;
  FAnchorsValid = false;
  FEvery.clear();
  FLinks.clear();
}

// The label's canvas is the painter's while it paints: nothing is laid out then,
// and what was laid out before is what there is.
void VesketHost::EnsureAnchors() const {
  TVesket *l = label();
  if (!l || l->Painting())
    return;
  CheckLayout();
  if (FAnchorsValid)
    return;
  FEvery = LayOutEveryAnchor(*l);
  FLinks.clear();
  for (const TAnchorPlace &place : FEvery)
    if (!place.Href.empty())
      FLinks.push_back(place);
  FAnchorsValid = true;
}

int VesketHost::AnchorCount() const {
  if (!label())
    return 0;
  EnsureAnchors();
  return static_cast<int>(FEvery.size());
}

const TAnchorPlace &VesketHost::anchor(int index) const {
  static const TAnchorPlace none;
  if (!label() || index < 0 || index >= AnchorCount())
    return none;
  return FEvery[static_cast<std::size_t>(index)];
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
  return QString::fromStdString(LabelPlainText(*l));
}

// Changes of the markup ---------------------------------------------------------

void VesketHost::InvalidateRect(const TRect &r, bool erase) {
  TQtHost::InvalidateRect(r, erase);
  if (r.Left < r.Right && r.Top < r.Bottom && r.Right > 0 && r.Bottom > 0 && r.Left < width() && r.Top < height())
    ++FInvalidations; // a repaint that will happen
  // Every change of the text repaints the label; the check waits until the
  // label is not painting.
  const TVesket *l = label();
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
  // A new text has new anchors: a focused label starts again at the first.
  FFocused = hasFocus() ? NextLink(-1, 1) : -1;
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
  if (links && (FFlags & Qt::LinksAccessibleByKeyboard))
    policy = Qt::StrongFocus;
  else if (links && (FFlags & Qt::LinksAccessibleByMouse))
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
  // Whatever an event does to the anchor that takes the hover look, the
  // screen shows it. The label repaints where it expects the look to change;
  // a paint then reports what the change reaches beyond that
  // (RepaintUnpainted). Where the label repaints nothing (a hit test that
  // found an anchor without an href, or none, and changed the hovered one
  // all the same), the whole label is repainted.
  const QPointer<VesketHost> alive(this);
  const std::uint64_t invalidations = FInvalidations;
  const bool handled = TQtHost::event(e);
  if (alive && label()) {
    const int look = HoverLook();
    if (look != FShownLook) {
      FShownLook = look;
      if (FInvalidations == invalidations)
        update();
    }
  }
  return handled;
}

int VesketHost::HoverLook() const {
  const TVesket *l = label();
  return l && l->Hover() ? l->HoverLookIndex() : -1;
}

void VesketHost::RepaintUnpainted() {
  const TVesket *l = label();
  if (!l || l->UnpaintedArea().empty())
    return;
  // Repainted after this paint, as a paint of its own.
  QTimer::singleShot(0, this, [this, area = l->UnpaintedArea()] {
    if (TVesket *label = this->label())
      for (const TRect &r : area)
        label->InvalidateArea(r);
  });
}

void VesketHost::paintEvent(QPaintEvent *e) {
  TQtHost::paintEvent(e);
  RepaintUnpainted();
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
    QGuiApplication::clipboard()->setText(plainText());
    return;
  }
  if ((FFlags & Qt::LinksAccessibleByKeyboard) && IsActivationKey(e->key()) && FFocused >= 0 &&
      !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    activateAnchor(FFocused);
    return;
  }
  TQtHost::keyPressEvent(e);
}

void VesketHost::mousePressEvent(QMouseEvent *e) {
  const int index = anchorAt(e->position().toPoint());
  if (index >= 0 && !(FFlags & Qt::LinksAccessibleByMouse)) {
    e->ignore();
    return;
  }
  if (index >= 0 && e->button() == Qt::LeftButton)
    setFocusedAnchor(index);
  TQtHost::mousePressEvent(e);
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
  QAction *copy = menu->addAction(tr("&Copy"), this, [this] { QGuiApplication::clipboard()->setText(plainText()); });
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(!plainText().isEmpty());
  const int index = anchorAt(pos);
  if (index >= 0) {
    const QString href = QString::fromStdString(anchor(index).Href);
    menu->addAction(tr("Copy &Link Address"), this, [href] { QGuiApplication::clipboard()->setText(href); });
  }
  return menu;
}

} // namespace vesket
