#pragma once
// VesketItemDelegate: rich rows with live links in Qt's item views.
//
//   auto *delegate = new vesket::VesketItemDelegate(view);
//   view->setItemDelegate(delegate);            // or setItemDelegateForColumn
//   connect(delegate, &vesket::VesketItemDelegate::linkActivated,
//           [](const QModelIndex &index, const QString &href) { ... });
//
// Each item's markupRole (Qt::DisplayRole unless set) is Vesket markup, drawn
// by a VesketPainter (vesket/widgets/vesket_painter.h) in the item's rectangle
// less its check box and icon, inside the style's text margins, placed by
// the item's text alignment. The
// style draws the rest as for any item: background, selection, focus frame,
// check box and icon. Selected items draw their text and links in the
// palette's HighlightedText. Text wraps to the width of that rectangle.
//
// Sizes. sizeHint is the text's size laid out in the item's width, plus the
// style's margins, icon and check box. The item's width: a QListView's rows
// (list mode) are as wide as its viewport, a QTableView's cells as their
// column less the grid, a QTreeView's as their column less the indentation;
// elsewhere the width the view gives the option (none: the text is not
// wrapped). A list whose rows wrap should ask their sizes again when its
// width changes: QListView::setResizeMode(QListView::Adjust).
//
// The layout cache. Each (text, width, font) the delegate meets is laid out
// once and kept: its size, and once painted, a recording of its drawing (a
// repaint draws it again without laying it out), and once hovered, its layout
// for hit tests. The cache holds at most cacheBudget bytes (DefaultCacheBudget
// unless set; an estimate that counts the texts, the recordings and the
// layouts); past it, the entries used least recently are dropped. The cache is
// keyed by the text itself, so a stale entry is never used; besides, the
// changes of a model drop the entries of the items they touch: dataChanged (for
// markupRole, or every role), removed rows and columns, a reset; a change of
// a view's font drops the entries laid out in its old font, and a change of
// the viewport's width or of a column's width those laid out in the old width.
//
// Links, on every view the delegate paints for (it watches the view's
// viewport): the link under the mouse takes the hover look (underlined, only
// that item is repainted), the pointing hand shows over links (the viewport's
// own cursor comes back after), the tool tip over a link is its href (the
// item's ToolTipRole elsewhere). A left press and release on the same link of
// the same item emit linkActivated(index, href); the press still reaches the
// view (which selects the item, as a click on the text would). linkHovered
// (index, href) when the mouse enters a link, (QModelIndex(), "") when it
// leaves the links. Both signals are queued: they come once the view has
// handled the mouse event, so that a slot may delete the view, the model or
// the delegate. The delegate opens nothing itself unless
// openExternalLinks is true: then an activated link opens through the
// program's opener under its scheme policy (vesket/platform/links.h), as
// VesketWidget does.

#include "vesket/widgets/vesket_painter.h"

#include <QCursor>
#include <QHash>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;

namespace vesket {

class VesketItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
  Q_PROPERTY(qint64 cacheBudget READ cacheBudget WRITE setCacheBudget)
  Q_PROPERTY(int markupRole READ markupRole WRITE setMarkupRole)
  Q_PROPERTY(bool openExternalLinks READ openExternalLinks WRITE setOpenExternalLinks)

public:
  // 16 MiB: some 10,000 rows of a few links each with their recordings.
  static constexpr qint64 DefaultCacheBudget = 16 * 1024 * 1024;

  explicit VesketItemDelegate(QObject *parent = nullptr);
  ~VesketItemDelegate() override;

  int markupRole() const { return FRole; }
  void setMarkupRole(int role);

  qint64 cacheBudget() const { return FBudget; }
  // A budget below 0 counts as 0 (nothing is kept past the item in use).
  void setCacheBudget(qint64 bytes);
  // What the cache holds now: bytes (the estimate the budget is checked
  // against) and entries.
  qint64 cacheUsage() const { return static_cast<qint64>(FBytes); }
  int cacheEntries() const { return static_cast<int>(FEntries.size()); }
  void clearCache();
  // Texts laid out since the delegate was made (each miss of the cache).
  qint64 layoutsMade() const { return FLayoutsMade; }

  bool openExternalLinks() const { return FOpenExternalLinks; }
  void setOpenExternalLinks(bool open) { FOpenExternalLinks = open; }

  // The item and the link (anchor number, counted from 0) under the mouse on
  // the view last hovered; an invalid index and -1 when none.
  QModelIndex hoveredIndex() const { return FHover.Index; }
  int hoveredAnchor() const { return FHover.Anchor; }
  QString hoveredLink() const { return FHover.Href; }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                 const QModelIndex &index) override;

signals:
  void linkActivated(const QModelIndex &index, const QString &link);
  void linkHovered(const QModelIndex &index, const QString &link);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct TKey {
    QString Text;
    int Width = -1;
    int Font = 0;         // index in FFonts
    std::size_t Hash = 0; // of the three, computed once
    bool operator==(const TKey &other) const {
      return Hash == other.Hash && Width == other.Width && Font == other.Font && Text == other.Text;
    }
  };
  struct TKeyHash {
    std::size_t operator()(const TKey &key) const noexcept { return key.Hash; }
  };
  struct TEntry {
    TKey Key;
    VesketPainter Painter;
    std::size_t Bytes = 0;
    // Where the text was last met: a model and an item of it (row, column,
    // parent); no model once that is unknown.
    const QAbstractItemModel *Model = nullptr;
    int Row = -1, Column = -1;
    QModelIndex Parent;
    int ItemWidth = -1;    // the width of the item's rectangle it was laid out for
    int SectionWidth = -1; // a table's or tree's column width then
  };
  using TList = std::list<TEntry>;

  // The entry for a text in a width and font, made when missing, now the most
  // recently used; its painter has the font and the width.
  TEntry &Lookup(const QString &text, int width, const QFont &font, const QModelIndex &index, int itemWidth,
                 const QWidget *widget) const;
  // After an entry's painter grew: counts its bytes and keeps the budget,
  // never dropping keep.
  void Account(TEntry &entry) const;
  void Trim(const TEntry *keep) const;
  void Drop(TList::iterator it) const;
  template <typename F> void DropIf(F f) const;
  int FontIndex(const QFont &font) const;

  // The item's markup, its text rectangle (without the style's text margins)
  // and the width its text wraps in.
  QString Markup(const QModelIndex &index, const QStyleOptionViewItem &option) const;
  static QRect TextRect(const QStyleOptionViewItem &option);

  // Views and models.
  void Watch(const QWidget *widget) const;
  void WatchModel(QAbstractItemModel *model) const;
  void ShiftRows(const QAbstractItemModel *model, const QModelIndex &parent, int from, int by) const;
  void ShiftColumns(const QAbstractItemModel *model, const QModelIndex &parent, int from, int by) const;
  void ForgetPlaces(const QAbstractItemModel *model) const;

  // The link under a viewport point of a view: the item, the anchor and its
  // href (anchor -1 when none).
  struct THit {
    QModelIndex Index;
    int Anchor = -1;
    QString Href;
  };
  THit HitAt(QAbstractItemView *view, const QPoint &pos) const;
  void SetHover(QAbstractItemView *view, const THit &hit);
  void MouseMoved(QAbstractItemView *view, const QPoint &pos);
  void Emit(void (VesketItemDelegate::*signal)(const QModelIndex &, const QString &), const QModelIndex &index,
            const QString &href);
  void ShowCursor(QWidget *viewport, bool hand);

  int FRole = Qt::DisplayRole;
  qint64 FBudget = DefaultCacheBudget;
  bool FOpenExternalLinks = false;

  mutable TList FList; // most recently used first
  mutable std::unordered_map<TKey, TList::iterator, TKeyHash> FEntries;
  mutable std::size_t FBytes = 0;
  mutable qint64 FLayoutsMade = 0;
  mutable std::vector<QFont> FFonts;
  mutable int FLastFont = -1;

  // Where each watched view painted its items' text last, relative to the
  // item's rectangle, by item.
  // A guarded pointer that reads as T only while the object still is one:
  // events reach the delegate's filter while a view or its viewport is being
  // destroyed, when its type is already QWidget's or QObject's.
  template <typename T> class TGuarded {
  public:
    TGuarded &operator=(T *object) {
      FObject = object;
      return *this;
    }
    T *get() const { return qobject_cast<T *>(FObject.data()); }
    operator T *() const { return get(); }
    T *operator->() const { return get(); }

  private:
    QPointer<QObject> FObject;
  };

  struct TView {
    TGuarded<QAbstractItemView> View;
    TGuarded<QWidget> Viewport;
    QPointer<QAbstractItemModel> Model;
    int Font = -1;     // the font of the view's items when last painted
    bool Hand = false; // the hand is shown
    bool OwnCursor = false;
    QCursor Cursor; // the viewport's own cursor, when it has one
    // How each item's text was last painted, by item.
    struct TPlaced {
      QRect Text; // the text rectangle, relative to the item's
      QString Markup;
      int Font = 0, Width = -1;
      Qt::Alignment Alignment;
    };
    QHash<QModelIndex, TPlaced> TextRects;
  };
  mutable std::vector<std::unique_ptr<TView>> FViews;
  mutable std::vector<QPointer<QAbstractItemModel>> FModels;
  TView *ViewOf(const QObject *object) const;

  struct THover {
    TGuarded<QAbstractItemView> View;
    QPersistentModelIndex Index;
    int Anchor = -1;
    QString Href;
  } FHover;
  struct TPress {
    QPersistentModelIndex Index;
    int Anchor = -1;
    QString Href;
  } FPress;
};

} // namespace vesket
