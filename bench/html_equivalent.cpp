/*
 * Translates Vesket markup into HTML in one left-to-right scan. Text outside tags is copied byte
 * for byte. Each tag, taken from its '<' to the next '>', is matched by its upper-cased name and
 * either rewritten as its HTML counterpart or dropped. FONT and P attributes become inline CSS,
 * with colours passed through ColorFromValue and ColorToRgb and written as six hex digits.
 */
#include "html_equivalent.h"

#include "vesket/engine/attributes.h"
#include "vesket/platform/types.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace vesket::bench {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The value of a quoted attribute of a tag's text, or "".
std::string Attribute(std::string_view tag, std::string_view name) {
  // Only a position above zero counts as a match; a tag starts with '<', so an attribute name
  // never sits at zero.
  const std::size_t at = FindNoCase(name, tag);
  return at > 0 ? std::string(AttributeValue(tag, at, name.size())) : std::string();
}

std::string CssColor(const std::string &value) {
  const TRgb rgb = ColorToRgb(ColorFromValue(value, clBlack));
  char buf[8];
  // Masking to the low 24 bits keeps the output at six hex digits, so a green of 0x00FF00 gives
  // "#00ff00". buf holds those seven characters and the terminator.
  std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xFFFFFFu);
  return buf;
}

std::string EscapeAttribute(std::string_view s) {
  std::string out;
  for (char c : s)
    out += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : std::string(1, c);
  return out;
}

} // namespace

std::string HtmlEquivalent(const std::string &markup) {
  std::string out;
  out.reserve(markup.size() + markup.size() / 4);
  std::size_t i = 0;
  while (i < markup.size()) {
    const char c = markup[i];
    if (c != '<') {
      out += c;
      ++i;
      continue;
    }
    const std::size_t gt = markup.find('>', i);
    if (gt == std::string::npos)
      break; // an unterminated tag drops the rest, as in the engine
    const std::string_view tag(markup.data() + i, gt - i + 1);
    i = gt + 1;
    if (tag.size() > 1 && tag[1] == '#') {
      out.append(tag.substr(1, tag.size() - 2)); // "<#x>" reads "#x"
      continue;
    }
    const bool closing = tag.size() > 1 && tag[1] == '/';
    std::size_t nameEnd = closing ? 2 : 1;
    // The name runs over letters only, so "<FONT color=...>" gives FONT and "</B>" gives B. A tag
    // that starts with no letter gives an empty name, which matches no branch and is dropped.
    while (nameEnd < tag.size() && std::isalpha(static_cast<unsigned char>(tag[nameEnd])))
      ++nameEnd;
    const std::string name = Upper(tag.substr(closing ? 2 : 1, nameEnd - (closing ? 2 : 1)));

    if (name == "B" || name == "I" || name == "U" || name == "S" || name == "SUB" || name == "SUP" || name == "UL") {
      std::string lower = name;
      for (char &ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      out += closing ? "</" + lower + ">" : "<" + lower + ">";
    } else if (name == "LI" && !closing) {
      out += "<li>";
    } else if (name == "BR" && !closing) {
      out += "<br>";
    } else if (name == "HR" && !closing) {
      out += "<hr>";
    } else if (name == "A") {
      out += closing ? std::string("</a>") : "<a href=\"" + EscapeAttribute(Attribute(tag, "href")) + "\">";
    } else if (name == "FONT") {
      if (closing) {
        out += "</span>";
        continue;
      }
      std::string style;
      if (std::string face = Attribute(tag, "face"); !face.empty())
        style += "font-family:'" + face + "';";
      // The leading space keeps " color" from matching inside "bgcolor", so a FONT that has only
      // bgcolor gets no color rule.
      if (FindNoCase(" color", tag) > 0)
        style += "color:" + CssColor(Attribute(tag, " color")) + ";";
      if (FindNoCase("bgcolor", tag) > 0)
        style += "background-color:" + CssColor(Attribute(tag, "bgcolor")) + ";";
      if (std::string size = Attribute(tag, "size"); !size.empty()) {
        const int points = IntValue(size).Value;
        if (points > 0)
          style += "font-size:" + std::to_string(MulDiv(points, 96, 72)) + "px;";
      }
      out += "<span style=\"" + style + "\">";
    } else if (name == "P") {
      if (closing) {
        out += "</p>";
        continue;
      }
      out += "<p";
      if (std::string align = Attribute(tag, "align"); !align.empty())
        out += " align=\"" + align + "\"";
      if (FindNoCase("bgcolor", tag) > 0)
        out += " style=\"background-color:" + CssColor(Attribute(tag, "bgcolor")) + ";\"";
      out += ">";
    } else if (name == "IMG" && !closing) {
      out += "<img src=\"" + EscapeAttribute(Attribute(tag, "src")) + "\"";
      if (std::string align = Attribute(tag, "align"); !align.empty())
        out += " align=\"" + align + "\"";
      out += ">";
    }
    // Anything else has no equivalent and is left out.
  }
  return out;
}

} // namespace vesket::bench
