/*
 * Both delegates draw an item in two steps: the style paints the item's background with its text
 * cleared, then a QTextDocument made from the item's text is drawn into the style's text
 * rectangle, centred vertically and clipped. Both paint and sizeHint get that document through the
 * virtual Document. The base class builds a new one on every call, while the caching subclass
 * looks it up by text and width in a most-recently-used list indexed by a hash map.
 */
#pragma once
// The two delegates Qt programs write today to show rich text in item views,
// for the rows benchmarks: one that builds a QTextDocument in every paint and
// sizeHint, and one that keeps the documents of the last 1,000 (text, width)
// pairs it met.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>

#include <list>
#include <memory>
#include <unordered_map>

namespace vesket::bench {

class TextDocumentDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString html = opt.text;
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    // The text is cleared so the style draws only the background, selection and focus, and not the
    // markup as plain text.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QTextDocument &doc = Document(html, opt.font, textRect.width());
    painter->save();
    // This centres the document vertically: with a text rect 22 high and a document 16 high, the
    // offset is 3.
    painter->translate(textRect.topLeft() + QPoint(0, (textRect.height() - int(doc.size().height())) / 2));
    painter->setClipRect(QRect(QPoint(0, 0), textRect.size()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = opt.palette;
    if (opt.state & QStyle::State_Selected)
      context.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
    doc.documentLayout()->draw(painter, context);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The 6 taken from the width here is added back to the ideal width below; a width of -1 lays
    // the text out unwrapped.
    const QTextDocument &doc = Document(opt.text, opt.font, opt.rect.width() > 0 ? opt.rect.width() - 6 : -1);
    return {int(doc.idealWidth()) + 6, int(doc.size().height())};
  }

protected:
  // The document of a text laid out in a width.
  virtual const QTextDocument &Document(const QString &html, const QFont &font, int width) const {
    // This replaces the previous document, so the returned reference lasts only until the next
    // call.
    FDocument = std::make_unique<QTextDocument>();
    Fill(*FDocument, html, font, width);
    return *FDocument;
  }
  static void Fill(QTextDocument &doc, const QString &html, const QFont &font, int width) {
    doc.setDefaultFont(font);
    doc.setDocumentMargin(1);
    doc.setHtml(html);
    doc.setTextWidth(width);
  }

private:
  mutable std::unique_ptr<QTextDocument> FDocument;
};

class CachingTextDocumentDelegate : public TextDocumentDelegate {
public:
  using TextDocumentDelegate::TextDocumentDelegate;
  static constexpr std::size_t Capacity = 1000;

protected:
  const QTextDocument &Document(const QString &html, const QFont &font, int width) const override {
    // The font is not part of the key, so the same text at the same width returns the cached
    // document even in another font.
    const QString key = html + QChar(0) + QString::number(width);
    auto found = FMap.find(key);
    if (found != FMap.end()) {
      // Moving a hit to the front keeps the list ordered from most to least recently used.
      FOrder.splice(FOrder.begin(), FOrder, found->second);
      return *found->second->second;
    }
    auto doc = std::make_unique<QTextDocument>();
    Fill(*doc, html, font, width);
    FOrder.emplace_front(key, std::move(doc));
    FMap.emplace(key, FOrder.begin());
    // Once 1,001 entries exist, the least recently used entry at the back is removed from both the
    // map and the list.
    if (FOrder.size() > Capacity) {
      FMap.erase(FOrder.back().first);
      FOrder.pop_back();
    }
    return *FOrder.front().second;
  }

private:
  struct THash {
    std::size_t operator()(const QString &s) const noexcept { return qHash(s); }
  };
  using TList = std::list<std::pair<QString, std::unique_ptr<QTextDocument>>>;
  mutable TList FOrder;
  // The map stores list iterators, which std::list keeps valid through splice.
  mutable std::unordered_map<QString, TList::iterator, THash> FMap;
};

} // namespace vesket::bench
