/*
 * Draws item-view texts as markup through VesketPainter objects kept in a cache, and turns the
 * mouse over their links into hover looks, a pointing-hand cursor, tool tips and signals. Each
 * cache entry is keyed by its text, its layout width and an index into a list of fonts; the
 * entries sit in a most-recently-used list with a byte budget and a hash map pointing into that
 * list. Painting or sizing an item first calls Watch, which installs event filters on the view and
 * its viewport and connects to the header and the model, so that entries whose text, width, place
 * or font went stale are dropped. Paint also records each item's text rectangle per view, and the
 * mouse handlers hit-test against those rectangles with the same cache entry the paint used.
 * Signals are emitted through queued calls.
 */
#include "vesket/widgets/vesket_item_delegate.h"

#include "vesket/platform/links.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <utility>

namespace vesket {

namespace {

// Past this many items a view's remembered text rectangles are forgotten
// (the next paint remembers the visible ones again).
constexpr int MaxTextRects = 4096;

// Bytes of an entry besides its painter: the entry, its list node, its map
// node and bucket, and the key's text.
std::size_t OverheadOf(const QString &text) {
  // A fixed estimate: 160 bytes, plus the size of a model index, plus two bytes per UTF-16 unit of
  // the string's capacity, plus 32. The capacity is used rather than the length, so a string with
  // spare room counts that room too.
  return 160 + sizeof(QModelIndex) + 2 * static_cast<std::size_t>(text.capacity()) + 32;
}

// Options without a widget fall back to the application's style.
QStyle *StyleOf(const QWidget *widget) { return widget ? widget->style() : QApplication::style(); }

// The width of a table's or tree's column, or -1.
int SectionWidth(const QWidget *widget, int column) {
  // Tables and trees report their header section; every other view gets -1, which no column
  // resize's old width can match.
  if (auto *table = qobject_cast<const QTableView *>(widget))
    return table->horizontalHeader()->sectionSize(column);
  if (auto *tree = qobject_cast<const QTreeView *>(widget))
    return tree->header()->sectionSize(column);
  return -1;
}

// The width of a list's rows: its viewport's, in list mode without wrapping;
// 0 for other views.
int ListRowWidth(const QWidget *widget) {
  const auto *list = qobject_cast<const QListView *>(widget);
  // Only a non-wrapping list in list mode gives a width; in icon mode or when wrapping, 0 tells
  // the callers to keep the width the option carries.
  return list && list->viewMode() == QListView::ListMode && !list->isWrapping() ? list->viewport()->width() : 0;
}

int TextMargin(const QWidget *widget) {
  // The focus frame's horizontal margin plus one pixel; it is applied on both sides of the text,
  // so sizeHint adds it twice.
  return StyleOf(widget)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

} // namespace

VesketItemDelegate::VesketItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Undoes what Watch and ShowCursor did to the views still alive. The cursor is touched only while
// the hand is shown: the viewport's own earlier cursor is put back, or the cursor is unset when
// there was none.
VesketItemDelegate::~VesketItemDelegate() {
  for (const auto &view : FViews) {
    if (view->Viewport) {
      view->Viewport->removeEventFilter(this);
      if (view->Hand) {
        if (view->OwnCursor)
          view->Viewport->setCursor(view->Cursor);
        else
          view->Viewport->unsetCursor();
      }
    }
    if (view->View)
      view->View->removeEventFilter(this);
  }
}

// Every cached text came from the old role, so all entries go.
void VesketItemDelegate::setMarkupRole(int role) {
  if (role == FRole)
    return;
  FRole = role;
  clearCache();
}

// A negative budget counts as 0; Trim without an entry to keep drops least-recently-used entries
// until the total fits.
void VesketItemDelegate::setCacheBudget(qint64 bytes) {
  FBudget = std::max<qint64>(0, bytes);
  Trim(nullptr);
}

void VesketItemDelegate::clearCache() {
  // The map, the list and the byte total are emptied together so they stay consistent; the font
  // list and the views' remembered rectangles stay.
  FEntries.clear();
  FList.clear();
  FBytes = 0;
}

// The cache -------------------------------------------------------------------

int VesketItemDelegate::FontIndex(const QFont &font) const {
  // Fonts are interned: the list only grows, so an index stored in a key or a remembered rectangle
  // stays valid. The last font found is checked first, since consecutive items mostly share one
  // font.
  if (FLastFont >= 0 && FFonts[static_cast<std::size_t>(FLastFont)] == font)
    return FLastFont;
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    if (FFonts[i] == font)
      return FLastFont = static_cast<int>(i);
  FFonts.push_back(font);
  return FLastFont = static_cast<int>(FFonts.size() - 1);
}

VesketItemDelegate::TEntry &VesketItemDelegate::Lookup(const QString &text, int width, const QFont &font,
                                                       const QModelIndex &index, int itemWidth,
                                                       const QWidget *widget) const {
  // The hash is filled in here. It mixes the text's hash, the width multiplied by a constant and
  // the font index shifted into high bits, so keys that differ only in width or font land apart.
  // sizeHint may pass a width of -1.
  TKey key{text, width, FontIndex(font), 0};
  key.Hash = qHash(text) ^ (static_cast<std::size_t>(width) * 0x9E3779B97F4A7C15ull) ^
             (static_cast<std::size_t>(key.Font) << 40);
  auto found = FEntries.find(key);
  TList::iterator it;
  // A hit only moves its entry to the front; the painter already holds this text, font and width,
  // because they are the key.
  if (found != FEntries.end()) {
    it = found->second;
    if (it != FList.begin())
      FList.splice(FList.begin(), FList, it);
  } else {
    ++FLayoutsMade;
    // A miss while at or over budget recycles the tail entry. Its map node is extracted and
    // reinserted under the new key, and its Bytes are zeroed so Account recounts them. Model is
    // cleared until a valid index gives it a place.
    if (FBytes >= static_cast<std::size_t>(FBudget) && !FList.empty()) {
      // The cache is full: the entry used least recently makes room, and its
      // painter (with the room its buffers have) serves the new text.
      it = std::prev(FList.end());
      auto node = FEntries.extract(it->Key);
      FBytes -= it->Bytes;
      it->Bytes = 0;
      it->Model = nullptr;
      FList.splice(FList.begin(), FList, it);
      it->Key = key;
      node.key() = std::move(key);
      FEntries.insert(std::move(node));
    } else {
      // Below budget a new entry is made at the front.
      FList.emplace_front();
      it = FList.begin();
      it->Key = key;
      FEntries.emplace(std::move(key), it);
    }
    // Only a new or recycled entry is given its markup, font and width.
    it->Painter.setMarkup(text);
    it->Painter.setFont(font);
    it->Painter.setWidth(width);
  }
  TEntry &entry = *it;
  // The entry's model, row, column and parent are what the model signals match against; an invalid
  // index leaves the earlier place in the entry.
  if (index.isValid()) {
    entry.Model = index.model();
    entry.Row = index.row();
    entry.Column = index.column();
    entry.Parent = index.parent();
  }
  entry.ItemWidth = itemWidth;
  // This section width is what a later sectionResized compares with its old width.
  entry.SectionWidth = index.isValid() ? SectionWidth(widget, index.column()) : -1;
  return entry;
}

void VesketItemDelegate::Account(TEntry &entry) const {
  // The painter's memory can grow once it has laid out or painted, so the entry is recounted after
  // each use. Example: a total of 1000 with this entry counted at 200 and now measured at 300
  // becomes 1100, and then Trim runs.
  const std::size_t bytes = OverheadOf(entry.Key.Text) + entry.Painter.memoryUsage();
  FBytes = FBytes - entry.Bytes + bytes;
  entry.Bytes = bytes;
  Trim(&entry);
}

void VesketItemDelegate::Trim(const TEntry *keep) const {
  // Lookup put the entry in use at the front, so finding it at the tail means every other entry
  // has already been dropped.
  while (FBytes > static_cast<std::size_t>(FBudget) && !FList.empty()) {
    auto last = std::prev(FList.end());
    if (&*last == keep)
      break; // the one in use stays while it is alone over the budget
    Drop(last);
  }
}

void VesketItemDelegate::Drop(TList::iterator it) const {
  // The map entry is erased by key before the list node goes, because the key lives in that node.
  FBytes -= it->Bytes;
  FEntries.erase(it->Key);
  FList.erase(it);
}

template <typename F> void VesketItemDelegate::DropIf(F f) const {
  // The successor is taken before Drop erases the current node.
  for (auto it = FList.begin(); it != FList.end();) {
    auto next = std::next(it);
    if (f(*it))
      Drop(it);
    it = next;
  }
}

// Items ------------------------------------------------------------------------

QString VesketItemDelegate::Markup(const QModelIndex &index, const QStyleOptionViewItem &option) const {
  // With the display role the markup is the option's text, which initStyleOption filled before
  // this call; any other role reads the model's data as a string.
  return FRole == Qt::DisplayRole ? option.text : index.data(FRole).toString();
}

QRect VesketItemDelegate::TextRect(const QStyleOptionViewItem &option) {
  // The item's rectangle less its check box and icon, with the style's text
  // margins (the style's own text rectangle is the size of the text it would
  // draw, not the room there is).
  const QWidget *widget = option.widget;
  QStyle *style = StyleOf(widget);
  const int margin = TextMargin(widget);
  QRect room = option.rect;
  // A rectangle whose centre lies left of the room's centre trims the left edge, otherwise the
  // right one, leaving a margin's gap. Example: room 0..199 (centre 99), check box 2..17, margin
  // 3: the left edge becomes 21.
  const auto cutAway = [&room, margin](const QRect &r) {
    if (r.isEmpty())
      return;
    if (r.center().x() < room.center().x())
      room.setLeft(std::max(room.left(), r.right() + 1 + margin));
    else
      room.setRight(std::min(room.right(), r.left() - 1 - margin));
  };
  // (The callers have cleared the option's text: the style measures none.)
  if (option.features & QStyleOptionViewItem::HasCheckIndicator)
    cutAway(style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget));
  if (option.features & QStyleOptionViewItem::HasDecoration) {
    const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, widget);
    // Icons above or below the text take rows instead of columns.
    if (option.decorationPosition == QStyleOptionViewItem::Top && !icon.isEmpty())
      room.setTop(std::max(room.top(), icon.bottom() + 1));
    else if (option.decorationPosition == QStyleOptionViewItem::Bottom && !icon.isEmpty())
      room.setBottom(std::min(room.bottom(), icon.top() - 1));
    else
      cutAway(icon);
  }
  // The text keeps the margin on both sides.
  return room.adjusted(margin, 0, -margin, 0);
}

void VesketItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  // The text is cleared after the markup is read, so the style neither draws it nor measures it in
  // TextRect.
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString markup = Markup(index, opt);
  opt.text.clear();
  // A list's rows wrap in its viewport's width, as their sizes were asked
  // (the list may lay them out wider, as wide as the widest row).
  QRect textRect = TextRect(opt);
  // Example: a viewport 300 pixels wide whose rows are laid out 450 wide wraps the text in the
  // 300-pixel room. That matches the width sizeHint asked with, so both calls reach the same cache
  // entry.
  if (const int width = ListRowWidth(opt.widget); width > 0 && width < opt.rect.width()) {
    QStyleOptionViewItem narrower = opt;
    narrower.rect.setWidth(width);
    textRect = TextRect(narrower);
  }
  // The style draws the item without its text.
  StyleOf(opt.widget)->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
  // The background, icon and check box are drawn even when there is no markup or no room for text.
  if (markup.isEmpty() || textRect.width() <= 0)
    return;

  // Watch runs first so that a view's first paint already registers it.
  Watch(opt.widget);
  TView *view = ViewOf(opt.widget);
  if (view) {
    // The font last painted with is what a later FontChange of the view drops entries for.
    view->Font = FontIndex(opt.font);
    if (view->TextRects.size() > MaxTextRects)
      view->TextRects.clear();
  }

  TEntry &entry = Lookup(markup, textRect.width(), opt.font, index, opt.rect.width(), opt.widget);
  // The rectangle is stored relative to the item's top-left, since the item's visual rectangle
  // moves when the view scrolls; HitAt adds it back.
  if (view)
    view->TextRects.insert(index, {textRect.translated(-opt.rect.topLeft()), markup, entry.Key.Font, textRect.width(),
                                   opt.displayAlignment});
  QPalette palette = opt.palette;
  // A disabled item takes the disabled colours whatever its activity; otherwise the window's
  // activity picks the active or inactive group.
  palette.setCurrentColorGroup(!(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                               : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                    : QPalette::Inactive);
  entry.Painter.setPalette(palette);
  VesketPaintState state;
  state.selected = opt.state.testFlag(QStyle::State_Selected);
  // The hovered anchor shows only on the one item of this view the mouse is over.
  if (view && FHover.View == view->View && FHover.Index == index)
    state.hoveredAnchor = FHover.Anchor;
  entry.Painter.paint(painter, textRect, opt.displayAlignment, state);
  // Counted after painting, which may have made the painter's layout.
  Account(entry);
}

QSize VesketItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString markup = Markup(index, opt);
  // The width of the item's rectangle: a list's rows are as wide as its
  // viewport, a table's cells as their column, a tree's as their column less
  // the indentation; elsewhere the width the view gives the option.
  int itemWidth = opt.rect.width();
  if (auto *table = qobject_cast<const QTableView *>(opt.widget)) {
    // A table with its grid shown loses a pixel to the grid line.
    itemWidth = table->columnWidth(index.column()) - (table->showGrid() ? 1 : 0);
  } else if (auto *tree = qobject_cast<const QTreeView *>(opt.widget)) {
    itemWidth = tree->columnWidth(index.column());
    if (index.column() == 0) {
      // Example: an item under two ancestors in a tree whose root is decorated has depth 3 and
      // loses three indentations from the first column's width.
      int depth = tree->rootIsDecorated() ? 1 : 0;
      for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
      itemWidth -= depth * tree->indentation();
    }
  } else if (const int width = ListRowWidth(opt.widget); width > 0) {
    itemWidth = width;
  }
  QSize text(0, 0);
  int textWidth = -1;
  opt.text.clear();
  // With no known width, textWidth stays -1 and is passed as the layout width; otherwise it is at
  // least 1, even for a tiny item.
  if (itemWidth > 0) {
    // A height of at least 1 keeps the rectangle valid for the style.
    opt.rect = QRect(0, 0, itemWidth, std::max(1, opt.rect.height()));
    textWidth = std::max(1, TextRect(opt).width());
  }
  if (!markup.isEmpty()) {
    Watch(opt.widget);
    TEntry &entry = Lookup(markup, textWidth, opt.font, index, itemWidth, opt.widget);
    text = entry.Painter.size();
    Account(entry);
  }
  // Around the text: the style's item without text (icon, check box), the
  // text margins beside it and the focus frame's above and below.
  QStyleOptionViewItem bare = opt;
  bare.text.clear();
  // Without display text and without a rectangle, the style measures only the icon, the check box
  // and its own padding.
  bare.features &= ~QStyleOptionViewItem::HasDisplay;
  bare.rect = QRect();
  const QSize around = StyleOf(opt.widget)->sizeFromContents(QStyle::CT_ItemViewItem, &bare, QSize(), opt.widget);
  const int vmargin = StyleOf(opt.widget)->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, opt.widget);
  // Width: the bare item, the text and a text margin on each side. Height: the larger of the bare
  // item and the text plus the focus frame's vertical margins.
  return {around.width() + text.width() + 2 * TextMargin(opt.widget),
          std::max(around.height(), text.height() + 2 * vmargin)};
}

// Views and models -------------------------------------------------------------

VesketItemDelegate::TView *VesketItemDelegate::ViewOf(const QObject *object) const {
  // Both the view and its viewport are filtered, so either finds the view; a null object matches
  // nothing, even a view whose pointer reads null.
  for (const auto &view : FViews)
    if (object && (view->View == object || view->Viewport == object))
      return view.get();
  return nullptr;
}

void VesketItemDelegate::Watch(const QWidget *widget) const {
  auto *view = const_cast<QAbstractItemView *>(qobject_cast<const QAbstractItemView *>(widget));
  if (!view)
    return;
  TView *known = ViewOf(view);
  if (!known) {
    // Views gone are forgotten.
    FViews.erase(std::remove_if(FViews.begin(), FViews.end(), [](const auto &v) { return !v->View; }), FViews.end());
    auto watched = std::make_unique<TView>();
    watched->View = view;
    watched->Viewport = view->viewport();
    auto *self = const_cast<VesketItemDelegate *>(this);
    view->installEventFilter(self);
    view->viewport()->installEventFilter(self);
    // Mouse tracking makes moves without a button pressed reach the filter, for the hover look.
    view->viewport()->setMouseTracking(true);
    // A column's new width lays its cells out again: the entries laid out
    // for its old width go.
    QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<QTableView *>(view))
      header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<QTreeView *>(view))
      header = tree->header();
    if (header)
      connect(header, &QHeaderView::sectionResized, self,
              [self, itemView = QPointer<QAbstractItemView>(view)](int column, int oldWidth, int) {
                const QAbstractItemModel *model = itemView ? itemView->model() : nullptr;
                self->DropIf([&](const TEntry &e) {
                  return model && e.Model == model && e.Column == column && e.SectionWidth == oldWidth;
                });
              });
    known = watched.get();
    FViews.push_back(std::move(watched));
  }
  // A new or replaced model makes the remembered rectangles meaningless; the model is also
  // connected.
  if (known->Model != view->model()) {
    known->Model = view->model();
    known->TextRects.clear();
    WatchModel(view->model());
  }
}

void VesketItemDelegate::WatchModel(QAbstractItemModel *model) const {
  if (!model)
    return;
  // Destroyed models read as null and are pruned; a model already listed is not connected twice.
  FModels.erase(std::remove_if(FModels.begin(), FModels.end(), [](const auto &m) { return !m; }), FModels.end());
  if (std::find(FModels.begin(), FModels.end(), model) != FModels.end())
    return;
  FModels.emplace_back(model);
  auto *self = const_cast<VesketItemDelegate *>(this);
  const QAbstractItemModel *m = model;
  // Same model and parent, with row and column within inclusive bounds.
  auto inRange = [m](const TEntry &e, const QModelIndex &parent, int firstRow, int lastRow, int firstColumn,
                     int lastColumn) {
    return e.Model == m && e.Parent == parent && e.Row >= firstRow && e.Row <= lastRow && e.Column >= firstColumn &&
           e.Column <= lastColumn;
  };
  connect(model, &QAbstractItemModel::dataChanged, self,
          [self, inRange](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
            // An empty role list means every role changed; otherwise only a change of the markup
            // role matters.
            if (!roles.isEmpty() && !roles.contains(self->FRole))
              return;
            self->DropIf([&](const TEntry &e) {
              return inRange(e, topLeft.parent(), topLeft.row(), bottomRight.row(), topLeft.column(),
                             bottomRight.column());
            });
          });
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, self,
          [self, inRange](const QModelIndex &parent, int first, int last) {
            // Entries of the removed rows go in every column; the rowsRemoved handler then
            // renumbers the rows after them.
            self->DropIf([&](const TEntry &e) { return inRange(e, parent, first, last, 0, INT_MAX); });
          });
  connect(model, &QAbstractItemModel::rowsRemoved, self, [self, m](const QModelIndex &parent, int first, int last) {
    // Example: removing rows 2..4 moves every row from 5 up by -3, so row 7 becomes row 4.
    self->ShiftRows(m, parent, last + 1, -(last - first + 1));
  });
  connect(model, &QAbstractItemModel::rowsInserted, self, [self, m](const QModelIndex &parent, int first, int last) {
    // Example: inserting rows 3..4 moves rows from 3 on by +2.
    self->ShiftRows(m, parent, first, last - first + 1);
  });
  connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, self,
          [self, inRange](const QModelIndex &parent, int first, int last) {
            self->DropIf([&](const TEntry &e) { return inRange(e, parent, 0, INT_MAX, first, last); });
          });
  connect(model, &QAbstractItemModel::columnsRemoved, self, [self, m](const QModelIndex &parent, int first, int last) {
    self->ShiftColumns(m, parent, last + 1, -(last - first + 1));
  });
  connect(model, &QAbstractItemModel::columnsInserted, self, [self, m](const QModelIndex &parent, int first, int last) {
    self->ShiftColumns(m, parent, first, last - first + 1);
  });
  connect(model, &QAbstractItemModel::modelAboutToBeReset, self, [self, m] {
    // A reset drops the model's entries; layout changes and moves only forget where the entries
    // were.
    self->DropIf([m](const TEntry &e) { return e.Model == m; });
    self->ForgetPlaces(m);
  });
  connect(model, &QAbstractItemModel::layoutChanged, self, [self, m] { self->ForgetPlaces(m); });
  connect(model, &QAbstractItemModel::rowsMoved, self, [self, m] { self->ForgetPlaces(m); });
  connect(model, &QAbstractItemModel::columnsMoved, self, [self, m] { self->ForgetPlaces(m); });
  connect(model, &QObject::destroyed, self, [self, m] {
    // The model is only compared here, never dereferenced.
    self->DropIf([m](const TEntry &e) { return e.Model == m; });
    self->ForgetPlaces(m);
  });
}

void VesketItemDelegate::ShiftRows(const QAbstractItemModel *model, const QModelIndex &parent, int from, int by) const {
  // The remembered rectangles are keyed by model index, which the shift makes stale, so they are
  // cleared rather than shifted.
  for (TEntry &e : FList)
    if (e.Model == model && e.Parent == parent && e.Row >= from)
      e.Row += by;
  for (const auto &view : FViews)
    if (view->Model == model)
      view->TextRects.clear();
}

void VesketItemDelegate::ShiftColumns(const QAbstractItemModel *model, const QModelIndex &parent, int from,
                                      int by) const {
  for (TEntry &e : FList)
    if (e.Model == model && e.Parent == parent && e.Column >= from)
      e.Column += by;
  for (const auto &view : FViews)
    if (view->Model == model)
      view->TextRects.clear();
}

void VesketItemDelegate::ForgetPlaces(const QAbstractItemModel *model) const {
  // The entries stay (they are keyed by their text); where they were is no
  // longer known.
  for (TEntry &e : FList)
    if (e.Model == model)
      e.Model = nullptr;
  for (const auto &view : FViews)
    if (view->Model == model)
      view->TextRects.clear();
}

// Links --------------------------------------------------------------------------

VesketItemDelegate::THit VesketItemDelegate::HitAt(QAbstractItemView *view, const QPoint &pos) const {
  THit hit;
  const QModelIndex index = view->indexAt(pos);
  TView *watched = ViewOf(view);
  // Only items this delegate paints count; the remembered width and font lead to the same cache
  // entry the paint used.
  if (!index.isValid() || !watched || view->itemDelegateForIndex(index) != this)
    return hit;
  const auto place = watched->TextRects.constFind(index);
  if (place == watched->TextRects.constEnd())
    return hit; // not painted yet: nothing to point at
  const QRect item = view->visualRect(index);
  const QRect textRect = place->Text.translated(item.topLeft());
  if (!textRect.contains(pos) || place->Markup.isEmpty())
    return hit;
  const QString &markup = place->Markup;
  TEntry &entry =
      Lookup(markup, place->Width, FFonts[static_cast<std::size_t>(place->Font)], index, item.width(), view);
  // placeIn gives the painter's origin inside the text rectangle for this alignment; the hit test
  // takes the point relative to that origin.
  const QPoint at = entry.Painter.placeIn(textRect, place->Alignment);
  const VesketPainter::Anchor anchor = entry.Painter.anchorAt(pos - at);
  Account(entry);
  if (anchor.isValid() && anchor.index >= 0) {
    hit.Index = index;
    hit.Anchor = anchor.index;
    hit.Href = anchor.href;
  }
  return hit;
}

// ShowCursor remembers whether the viewport had set a cursor of its own, so that hiding the hand
// restores it, or unsets the cursor when there was none.
void VesketItemDelegate::ShowCursor(QWidget *viewport, bool hand) {
  TView *view = ViewOf(viewport);
  if (!view || view->Hand == hand)
    return;
  view->Hand = hand;
  if (hand) {
    view->OwnCursor = viewport->testAttribute(Qt::WA_SetCursor);
    if (view->OwnCursor)
      view->Cursor = viewport->cursor();
    viewport->setCursor(Qt::PointingHandCursor);
  } else if (view->OwnCursor) {
    viewport->setCursor(view->Cursor);
  } else {
    viewport->unsetCursor();
  }
}

void VesketItemDelegate::SetHover(QAbstractItemView *view, const THit &hit) {
  // An unchanged hover repaints nothing and emits no signal.
  const bool same = FHover.View == view && FHover.Index == hit.Index && FHover.Anchor == hit.Anchor;
  if (same)
    return;
  const QPointer<VesketItemDelegate> alive(this);
  // Only the items whose look changes are repainted.
  if (FHover.View && FHover.Index.isValid())
    FHover.View->viewport()->update(FHover.View->visualRect(FHover.Index));
  const QString before = FHover.Href;
  FHover.View = view;
  FHover.Index = hit.Index;
  FHover.Anchor = hit.Anchor;
  FHover.Href = hit.Href;
  if (view && hit.Index.isValid())
    view->viewport()->update(view->visualRect(hit.Index));
  if (view)
    ShowCursor(view->viewport(), hit.Anchor >= 0);
  // The signal goes out on each move onto an anchor and once on leaving a link: an invalid index
  // with an empty href when the mouse left it.
  if (hit.Href != before || hit.Anchor >= 0)
    Emit(&VesketItemDelegate::linkHovered, hit.Index, hit.Href);
}

// The signals go out once the view has handled the event (queued): a slot may
// delete the view, its model or the delegate. The index is persistent until
// then; a signal for a delegate gone is not emitted.
void VesketItemDelegate::Emit(void (VesketItemDelegate::*signal)(const QModelIndex &, const QString &),
                              const QModelIndex &index, const QString &href) {
  // The persistent index follows moves of the row until the queued call runs.
  QMetaObject::invokeMethod(
      this, [this, signal, index = QPersistentModelIndex(index), href] { emit(this->*signal)(index, href); },
      Qt::QueuedConnection);
}

void VesketItemDelegate::MouseMoved(QAbstractItemView *view, const QPoint &pos) { SetHover(view, HitAt(view, pos)); }

bool VesketItemDelegate::eventFilter(QObject *watched, QEvent *event) {
  // Objects other than the watched views and viewports go to the base class, which treats them as
  // editors.
  TView *view = ViewOf(watched);
  if (!view)
    return QStyledItemDelegate::eventFilter(watched, event); // an editor
  // The views and viewports watched are no editors: the base class's filter
  // would close them as such.
  if (!view->View)
    return false;
  QAbstractItemView *itemView = view->View;
  if (watched == view->Viewport) {
    switch (event->type()) {
    case QEvent::MouseMove:
      MouseMoved(itemView, static_cast<QMouseEvent *>(event)->position().toPoint());
      break;
    case QEvent::Leave:
      if (FHover.View == itemView)
        SetHover(itemView, {});
      break;
    case QEvent::MouseButtonPress: {
      auto *mouse = static_cast<QMouseEvent *>(event);
      // Every press forgets the previous one; only a left press on an anchor is recorded.
      FPress = {};
      if (mouse->button() == Qt::LeftButton) {
        const THit hit = HitAt(itemView, mouse->position().toPoint());
        if (hit.Anchor >= 0)
          FPress = {hit.Index, hit.Anchor, hit.Href};
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto *mouse = static_cast<QMouseEvent *>(event);
      if (mouse->button() != Qt::LeftButton || !FPress.Index.isValid())
        break;
      // The press is cleared, so a second release does nothing. Activation needs the release on
      // the same item, anchor and href as the press.
      const TPress press = std::exchange(FPress, {});
      const THit hit = HitAt(itemView, mouse->position().toPoint());
      if (hit.Index != press.Index || hit.Anchor != press.Anchor || hit.Href != press.Href)
        break;
      Emit(&VesketItemDelegate::linkActivated, press.Index, press.Href);
      // linkActivated is emitted every time; opening externally also needs the property set and an
      // href IsLinkHref accepts.
      if (FOpenExternalLinks && IsLinkHref(press.Href.toStdString()))
        OpenLink(press.Href.toStdString());
      break;
    }
    case QEvent::Resize: {
      // Items laid out for the old width of a list are laid out again.
      const int oldWidth = static_cast<QResizeEvent *>(event)->oldSize().width();
      // An old width of 0 or less, as on a first resize, drops nothing. Entries as wide as the old
      // viewport or wider were laid out for it and go.
      if (qobject_cast<QListView *>(itemView) && oldWidth > 0 &&
          oldWidth != static_cast<QResizeEvent *>(event)->size().width()) {
        const QAbstractItemModel *model = itemView->model();
        DropIf([&](const TEntry &e) { return e.Model == model && e.ItemWidth >= oldWidth; });
      }
      break;
    }
    default:
      break;
    }
  } else if (watched == view->View && event->type() == QEvent::FontChange) {
    // Items laid out in the view's old font are laid out again.
    const int old = view->Font;
    const QAbstractItemModel *model = itemView->model();
    if (old >= 0)
      DropIf([&](const TEntry &e) { return e.Model == model && e.Key.Font == old; });
  }
  // The filter never consumes an event; the view still handles it.
  return false;
}

bool VesketItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) {
  // Over an anchor the tool tip shows its href, bound to the item's rectangle so it hides when the
  // mouse leaves the item; elsewhere the base class shows the model's tool tip.
  if (event && view && event->type() == QEvent::ToolTip) {
    const THit hit = HitAt(view, event->pos());
    if (hit.Anchor >= 0) {
      QToolTip::showText(event->globalPos(), hit.Href, view->viewport(), view->visualRect(hit.Index));
      return true;
    }
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace vesket
