/*
 * Builds the example's rows from the row number alone and serves them through a flat two-column Qt
 * table model. Lexicon makes a fixed word list once, TRandom gives each row its own seeded
 * generator, and RowMarkup combines them into words, links, bold and italic. The constructor
 * stores RowMarkup for every row, so column 0 only reads FRows, while column 1 is made on each
 * call.
 */
#include "rows_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace rich_rows {

namespace {

// 20,000 made-up words: every combination of one to four syllables.
const std::vector<QString> &Lexicon() {
  // Built once, on the first call: word n is n written in base 18, one syllable per digit, least
  // significant first, so n 0 gives "ka" and n 19 (1 + 1·18) gives "lolo".
  static const std::vector<QString> words = [] {
    static const char *const syllables[] = {"ka",  "lo", "mi", "ter", "sun", "ra", "vel", "do", "pin",
                                            "qua", "ne", "bo", "sti", "gar", "lu", "fen", "ox", "tri"};
    constexpr unsigned count = sizeof syllables / sizeof syllables[0];
    std::vector<QString> out;
    for (unsigned n = 0; out.size() < 20000; ++n) {
      QString w;
      unsigned v = n;
      do {
        w += QLatin1String(syllables[v % count]);
        v /= count;
      } while (v > 0);
      out.push_back(w);
    }
    return out;
  }();
  return words;
}

// A small, fast generator with a state per row, so that any row is made alone.
struct TRandom {
  std::uint64_t State;
  // Multiplying row + 1 by an odd constant keeps the seed non-zero for row 0 and up; a zero state
  // would stay zero under the xorshift steps.
  explicit TRandom(int row) : State(0x9E3779B97F4A7C15ull * (static_cast<std::uint64_t>(row) + 1)) {}
  std::uint32_t Next() {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return static_cast<std::uint32_t>(State >> 11);
  }
  // A word index by the Zipf-like law: lexicon size to a uniform power.
  std::size_t Word() {
    const double u = (Next() % 1000000) / 1000000.0;
    // u runs from 0 to 0.999999, so the power runs from 1 to just under 20000; half the draws (u
    // below 0.5, 20000^0.5 ≈ 141.4) land on the first 141 words.
    const auto index = static_cast<std::size_t>(std::pow(20000.0, u)) - 1;
    return std::min<std::size_t>(index, 19999);
  }
};

} // namespace

QString RowMarkup(int row) {
  const std::vector<QString> &lexicon = Lexicon();
  TRandom random(row);
  const int words = 6 + static_cast<int>(random.Next() % 10);
  const int links = 1 + static_cast<int>(random.Next() % 3);
  QString out;
  int linksLeft = links;
  for (int i = 0; i < words; ++i) {
    if (i)
      out += QLatin1Char(' ');
    const QString &word = lexicon[random.Word()];
    // Links spread over the row; a few words bold or italic.
    if (linksLeft > 0 && i % (words / links + 1) == 1) {
      out += QStringLiteral("<A href=\"https://example.com/%1/%2\">%3</A>").arg(row).arg(links - linksLeft).arg(word);
      --linksLeft;
    } else if (random.Next() % 9 == 0) {
      out += QStringLiteral("<B>%1</B>").arg(word);
    } else if (random.Next() % 11 == 0) {
      out += QStringLiteral("<I>%1</I>").arg(word);
    } else {
      out += word;
    }
  }
  // Links the stride missed are appended here: 6 words and 3 links give stride 3, links at words 1
  // and 4, and one "more" link.
  while (linksLeft-- > 0)
    out += QStringLiteral(" <A href=\"item:%1\">more</A>").arg(row);
  return out;
}

RowsModel::RowsModel(int count, QObject *parent) : QAbstractTableModel(parent) {
  // max(0, count) keeps a negative count from becoming a huge reserve; the loop then adds nothing.
  FRows.reserve(static_cast<std::size_t>(std::max(0, count)));
  for (int row = 0; row < count; ++row)
    FRows.push_back(RowMarkup(row));
}

int RowsModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int RowsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant RowsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
    return {};
  if (index.column() == 0)
    return FRows[static_cast<std::size_t>(index.row())];
  // Not stored: row 4 gives "<I>closed</I>" and a link to item:4 shown as #4.
  static const char *const states[] = {"<B>open</B>", "<I>closed</I>", "<FONT color=\"clGray\">draft</FONT>"};
  return QStringLiteral("%1 <A href=\"item:%2\">#%2</A>").arg(QLatin1String(states[index.row() % 3])).arg(index.row());
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return {};
  if (orientation == Qt::Vertical)
    return section + 1;
  return section == 0 ? QStringLiteral("Text") : QStringLiteral("State");
}

void RowsModel::setRowMarkup(int row, const QString &markup) {
  if (row < 0 || row >= rowCount())
    return;
  FRows[static_cast<std::size_t>(row)] = markup;
  // Only column 0 changes, since column 1 does not read FRows.
  emit dataChanged(index(row, 0), index(row, 0), {Qt::DisplayRole});
}

} // namespace rich_rows
