/*
 * Adds the widget's QLabel-like settings to a TVesket's markup and layout rectangle. SetContent
 * stores them and bumps a revision; GetMarkupText prefixes an alignment paragraph, escapes plain
 * text and turns the mnemonic "&" into an underlined character; RenderLabelText narrows each
 * layout pass's bounds through ContentRect before handing on to TVesket. NaturalWidth keeps the
 * unwrapped width until the text, content, font, images or shadow offset change. LabelContentRect
 * gives other layouts the same rectangle.
 */
#include "vesket/widgets/widget_label.h"

#include "vesket/engine/engine.h"

#include <algorithm>
#include <cctype>

namespace vesket {

namespace {

// Width in which a text is laid out unwrapped.
constexpr int UnlimitedWidth = 1 << 20;

// Matches case-insensitively, since each text character is lowered before comparing with the
// lowercase entity, so "&AMP;" counts. The size test assumes at is at most s.size().
bool IsEntity(const std::string &s, std::size_t at) {
  for (const char *entity : {"&lt;", "&gt;", "&amp;", "&quot;"}) {
    const std::size_t n = std::char_traits<char>::length(entity);
    if (s.size() - at >= n &&
        std::equal(entity, entity + n, s.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
      return true;
  }
  return false;
}

// The mnemonic of a text: the position of the first "&" before a letter or
// digit, outside tags and entities when markup; "&&" is no mnemonic.
std::size_t MnemonicAmpersand(const std::string &text, bool markup) {
  // Inside a tag every character up to and including the closing ">" is skipped.
  bool inTag = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (markup && inTag) {
      inTag = c != '>';
      continue;
    }
    if (markup && c == '<') {
      inTag = true;
      continue;
    }
    if (c != '&' || i + 1 >= text.size())
      continue;
    // Both characters of "&&" are skipped, so in "a&&b&c" the mnemonic is the "&" at position 4.
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    // Only the "&" of an entity is passed over; the letters after it are no "&" and never match.
    if (markup && IsEntity(text, i))
      continue;
    if (std::isalnum(static_cast<unsigned char>(text[i + 1])))
      return i;
  }
  return std::string::npos;
}

void AppendEscaped(std::string &out, char c) {
  switch (c) {
  case '<':
    out += "&lt;";
    break;
  case '>':
    out += "&gt;";
    break;
  case '&':
    out += "&amp;";
    break;
  case '"':
    out += "&quot;";
    break;
  default:
    out += c;
  }
}

} // namespace

// For "&File" this gives "F"; without a mnemonic, an empty string.
std::string MnemonicKey(const std::string &text, bool markup) {
  const std::size_t at = MnemonicAmpersand(text, markup);
  return at == std::string::npos ? std::string() : std::string(1, text[at + 1]);
}

void TWidgetLabel::SetContent(const TContent &content) {
  if (content == FContent)
    return;
  // Only alignment, plain text and mnemonic change the markup; insets and wrapping change only the
  // rectangle, so repainting suffices for them. The revision bump also makes NaturalWidth measure
  // again.
  const bool markupChanges = content.Horizontal != FContent.Horizontal || content.PlainText != FContent.PlainText ||
                             content.Mnemonic != FContent.Mnemonic;
  FContent = content;
  ++FContentRevision;
  if (markupChanges)
    HTMLTextChanged(nullptr);
  else
    Invalidate();
}

std::string TWidgetLabel::RawMarkup() const { return TVesket::GetMarkupText(); }

std::string TWidgetLabel::GetMarkupText() const {
  const std::string raw = RawMarkup();
  std::string out;
  if (FContent.Horizontal == THorizontal::Right)
    out = "<P align=\"right\">";
  else if (FContent.Horizontal == THorizontal::Center)
    out = "<P align=\"center\">";
  // With nothing to add, the caller's markup is returned as it is.
  if (!FContent.PlainText && !FContent.Mnemonic && out.empty())
    return raw;
  out.reserve(out.size() + raw.size() + 16);
  const std::size_t mnemonic = FContent.Mnemonic ? MnemonicAmpersand(raw, !FContent.PlainText) : std::string::npos;
  bool inTag = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // The mnemonic "&" is dropped and the next character underlined: plain "&File" becomes
    // "<U>F</U>ile", with that character escaped in plain text.
    if (i == mnemonic) {
      out += "<U>";
      if (FContent.PlainText)
        AppendEscaped(out, raw[i + 1]);
      else
        out += raw[i + 1];
      out += "</U>";
      ++i;
      continue;
    }
    if (FContent.PlainText) {
      // A CR LF pair gives one <BR>: the CR is skipped and the LF breaks; a lone CR breaks too.
      if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
        continue;
      if (c == '\n' || c == '\r') {
        out += "<BR>";
      } else if (FContent.Mnemonic && c == '&' && i + 1 < raw.size() && raw[i + 1] == '&') {
        out += "&amp;";
        ++i;
      } else {
        AppendEscaped(out, c);
      }
      continue;
    }
    // Markup: "&&" outside tags shows one "&" when the label has a mnemonic.
    if (inTag)
      inTag = c != '>';
    else if (c == '<')
      inTag = true;
    else if (FContent.Mnemonic && c == '&' && i + 1 < raw.size() && raw[i + 1] == '&')
      ++i;
    // For "&&", c still holds the first "&" when i has moved past the second, so one "&" is
    // written.
    out += c;
  }
  return out;
}

int TWidgetLabel::NaturalWidth(TCanvas &canvas, const std::string &markup) {
  // Images is compared as a pointer, so another image list counts as a change even with the same
  // pictures.
  const TNaturalKey key{HTMLText().Revision(), FContentRevision, Font().Revision(), Images(), ShadowOffset()};
  if (FNatural >= 0 && key == FNaturalKey)
    return FNatural;
  // A canvas of its own on the same device keeps the caller's canvas font untouched.
  TCanvas measure(canvas.Device());
  measure.Font().Assign(Font());
  TRenderOptions o;
  o.Images = Images();
  o.ShadowOffset = ShadowOffset();
  o.SizeOnly = true;
  o.Pictures = &PictureCache();
  FNatural = Render(measure, markup, Rect(0, 0, UnlimitedWidth, 0), o).ExtentX;
  FNaturalKey = key;
  return FNatural;
}

TRect TWidgetLabel::ContentRect(TCanvas &canvas, const std::string &markup, TRect bounds) {
  bounds.Left += FContent.InsetLeft;
  bounds.Right -= FContent.InsetRight;
  // Moved by the vertical alignment, the text keeps its distance from the
  // bottom (tvaBottom) or stays centred; otherwise from the top.
  const bool shifted = bounds.Top != LayoutRect().Top;
  if (shifted && VAlignment() == tvaBottom)
    bounds.Top -= FContent.InsetBottom;
  else if (!shifted || VAlignment() == tvaTop)
    bounds.Top += FContent.InsetTop;
  // Insets taller than the rectangle leave it empty rather than inverted.
  bounds.Bottom = std::max(bounds.Top, bounds.Bottom - FContent.InsetBottom);
  if (!FContent.Wrap) {
    // The engine fits a line only into a room wider than the line.
    const int natural = NaturalWidth(canvas, markup) + 2;
    if (bounds.Right - bounds.Left < natural)
      bounds.Right = bounds.Left + natural;
  }
  if (bounds.Right < bounds.Left)
    bounds.Right = bounds.Left;
  return bounds;
}

bool TWidgetLabel::RenderLabelText(TCanvas &Canvas, std::string Text, TRect Bounds, TImageList *Images, int HitX,
                                   int HitY, int FocusedIndex, int HoverIndex, int ShadowOffset, bool ProbeOnly,
                                   bool SizeOnly, bool ScaleImages, bool KeepColors, bool BlinkVisible, bool HoverOnly,
                                   double ImageScale, TColor URLColor, TColor HoverColor, TColor HoverFontColor,
                                   TColor ShadowColor, std::string &HitHref, std::string &PlainText,
                                   std::string &FocusedHref, int &ExtentX, int &ExtentY, int &LinkCount, int &HitIndex,
                                   TRect &HitRect) {
  // With the default content the bounds go on unchanged and ContentRect is never called.
  if (FContent != TContent{})
    Bounds = ContentRect(Canvas, Text, Bounds);
  // The text goes on as it came: the label knows its own kept markup by it.
  return TVesket::RenderLabelText(Canvas, std::move(Text), Bounds, Images, HitX, HitY, FocusedIndex, HoverIndex,
                                  ShadowOffset, ProbeOnly, SizeOnly, ScaleImages, KeepColors, BlinkVisible, HoverOnly,
                                  ImageScale, URLColor, HoverColor, HoverFontColor, ShadowColor, HitHref, PlainText,
                                  FocusedHref, ExtentX, ExtentY, LinkCount, HitIndex, HitRect);
}

TRect LabelContentRect(TVesket &label, TCanvas &canvas, const std::string &markup, const TRect &bounds) {
  // Any TVesket may be passed; only a TWidgetLabel with content other than the default changes the
  // bounds.
  if (auto *own = dynamic_cast<TWidgetLabel *>(&label); own && own->Content() != TWidgetLabel::TContent{})
    return own->ContentRect(canvas, markup, bounds);
  return bounds;
}

} // namespace vesket
