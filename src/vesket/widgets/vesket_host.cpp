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
}

// Anchors ---------------------------------------------------------------------

VesketHost::TLayoutKey VesketHost::CurrentKey() const {
  TLayoutKey key;
  const TVesket *l = label();
  if (!l)
    return key;
  key.Markup = l->GetMarkupText();
  key.Bounds = l->LayoutRect();
  key.Font = l->Font().Revision();
  key.Images = l->Images();
  key.ShadowOffset = l->ShadowOffset();
  key.VAlignment = l->VAlignment();
  key.Hover = l->Hover();
  return key;
}

const std::vector<TAnchorPlace> &VesketHost::anchors() const {
  TVesket *l = label();
  if (!l || l->Painting()) {
    // Not while the label paints: its canvas is the painter's then.
    if (!l)
      FAnchors.clear();
    return FAnchors;
  }
  TLayoutKey key = CurrentKey();
  if (!FAnchorsValid || !(key == FAnchorsKey)) {
    FAnchors = LayOutAnchors(*l);
    FAnchorsKey = std::move(key);
    FAnchorsValid = true;
  }
  return FAnchors;
}

int VesketHost::anchorAt(const QPoint &pos) const {
  const auto &list = anchors();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Contains({pos.x(), pos.y()}))
      return static_cast<int>(i);
  return -1;
}

QRect VesketHost::anchorScreenRect(int position) const {
  const auto &list = anchors();
  if (position < 0 || position >= static_cast<int>(list.size()))
    return {};
  const QRect r = ToQRect(list[static_cast<std::size_t>(position)].Bounds());
  return r.translated(mapToGlobal(QPoint(0, 0)));
}

void VesketHost::setFocusedAnchor(int position) {
  if (position < -1 || position >= static_cast<int>(anchors().size()))
    position = -1;
  if (position == FFocused)
    return;
  FFocused = position;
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
  int index = -1;
  if (KeyboardAnchorShown()) { // only then are the anchors needed
    const auto &list = anchors();
    if (FFocused < static_cast<int>(list.size()))
      index = list[static_cast<std::size_t>(FFocused)].Index;
  }
  l->SetKeyboardAnchor(index);
  update();
}

void VesketHost::NotifyFocusedAnchor() {
  if (!hasFocus() || FFocused < 0 || !QAccessible::isActive())
    return;
  QAccessibleEvent event(this, QAccessible::Focus);
  event.setChild(FFocused);
  QAccessible::updateAccessibility(&event);
}

void VesketHost::activateAnchor(int position) {
  TVesket *l = label();
  const auto &list = anchors();
  if (!l || position < 0 || position >= static_cast<int>(list.size()))
    return;
  // The handler may change the text, and with it the list.
  const std::string href = list[static_cast<std::size_t>(position)].Href;
  l->AnchorClick(href);
}

QString VesketHost::plainText() const {
  TVesket *l = label();
  if (!l || l->Painting())
    return FKnownText;
  return QString::fromStdString(LabelPlainText(*l));
}

bool VesketHost::HasLinks() const {
  TVesket *l = label();
  if (!l || l->Painting())
    return !FAnchors.empty();
  // The whole list when it is at hand, otherwise only as far as the first link.
  if (FAnchorsValid && CurrentKey() == FAnchorsKey)
    return !FAnchors.empty();
  return HasAnchorWithHref(*l);
}

// Changes of the markup ---------------------------------------------------------

void VesketHost::InvalidateRect(const TRect &r, bool erase) {
  TQtHost::InvalidateRect(r, erase);
  // Every change of the text repaints the label; the check waits until the
  // label is not painting.
  const TVesket *l = label();
  if (!l || FMarkupCheckPending)
    return;
  if (l->Painting()) {
    FMarkupCheckPending = true;
    QTimer::singleShot(0, this, [this] {
      FMarkupCheckPending = false;
      if (label() && label()->GetMarkupText() != FKnownMarkup)
        MarkupChanged();
    });
  } else if (l->GetMarkupText() != FKnownMarkup) {
    MarkupChanged();
  }
}

void VesketHost::MarkupChanged() {
  TVesket *l = label();
  if (!l)
    return;
  FKnownMarkup = l->GetMarkupText();
  const QString oldText = FKnownText;
  FKnownText = plainText();
  // A new text has new anchors: a focused label starts again at the first.
  FFocused = hasFocus() && HasLinks() ? 0 : -1;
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
  const bool links = HasLinks();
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
  return TQtHost::event(e);
}

void VesketHost::paintEvent(QPaintEvent *e) {
  TQtHost::paintEvent(e);
  if (!KeyboardAnchorShown())
    return;
  const auto &list = anchors();
  if (FFocused >= static_cast<int>(list.size()))
    return;
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this); // with State_HasFocus and State_KeyboardFocusChange
  option.backgroundColor = palette().color(backgroundRole());
  for (const TRect &segment : list[static_cast<std::size_t>(FFocused)].Segments) {
    option.rect = ToQRect(segment);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void VesketHost::focusInEvent(QFocusEvent *e) {
  TQtHost::focusInEvent(e);
  const int count = static_cast<int>(anchors().size());
  if (e->reason() == Qt::TabFocusReason)
    FFocused = count > 0 ? 0 : -1;
  else if (e->reason() == Qt::BacktabFocusReason)
    FFocused = count - 1;
  else if (FFocused >= count || (FFocused < 0 && e->reason() != Qt::MouseFocusReason))
    FFocused = count > 0 ? 0 : -1;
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
  const int count = static_cast<int>(anchors().size());
  if (hasFocus() && (FFlags & Qt::LinksAccessibleByKeyboard) && count > 0) {
    const int target = FFocused < 0 ? (next ? 0 : count - 1) : FFocused + (next ? 1 : -1);
    if (target >= 0 && target < count) {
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
  const int position = anchorAt(e->position().toPoint());
  if (position >= 0 && !(FFlags & Qt::LinksAccessibleByMouse)) {
    e->ignore();
    return;
  }
  if (position >= 0 && e->button() == Qt::LeftButton)
    setFocusedAnchor(position);
  TQtHost::mousePressEvent(e);
}

void VesketHost::contextMenuEvent(QContextMenuEvent *e) {
  QPoint pos = e->pos();
  // From the keyboard the menu is about the focused anchor.
  const auto &list = anchors();
  if (e->reason() == QContextMenuEvent::Keyboard && hasFocus() && FFocused >= 0 &&
      FFocused < static_cast<int>(list.size()) && !list[static_cast<std::size_t>(FFocused)].Segments.empty())
    pos = ToQRect(list[static_cast<std::size_t>(FFocused)].Segments.front()).center();
  QMenu *menu = createStandardContextMenu(pos);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

QMenu *VesketHost::createStandardContextMenu(const QPoint &pos) {
  auto *menu = new QMenu(this);
  QAction *copy = menu->addAction(tr("&Copy"), this, [this] { QGuiApplication::clipboard()->setText(plainText()); });
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(!plainText().isEmpty());
  const int position = anchorAt(pos);
  if (position >= 0) {
    const QString href = QString::fromStdString(anchors()[static_cast<std::size_t>(position)].Href);
    menu->addAction(tr("Copy &Link Address"), this, [href] { QGuiApplication::clipboard()->setText(href); });
  }
  return menu;
}

} // namespace vesket
