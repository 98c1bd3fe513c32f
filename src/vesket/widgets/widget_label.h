#pragma once
// TWidgetLabel: the TVesket inside a VesketWidget. It is a TVesket in every
// respect but what the widget's QLabel-like properties add around the markup
// the label's lines hold, all of it in the widget's hands:
//
// - the horizontal alignment: a paragraph tag with that alignment before the
//   markup (markup of the form  <P align="right">  + the lines), so that every
//   line takes it until the markup's own paragraph tag names another;
// - plain text (Qt::PlainText): the lines shown as they are, their "<", ">",
//   "&" and '"' written as entities and their line ends as <BR>;
// - a mnemonic (a label with a buddy): the first "&" before a letter or digit
//   outside tags, entities and "&&", left out, the character after it
//   underlined; "&&" shows one "&";
// - insets (the margin and the indent) on each side of the layout rectangle,
//   and wrapping: without it the text is laid out in a rectangle at least as
//   wide as its widest line.
//
// Every layout of the label (paint, hit test, measuring, and the widgets'
// own layouts in anchor_layout.h) sees the same markup (GetMarkupText) and
// the same rectangle (ContentRect).

#include "vesket/control/vesket.h"

#include <cstdint>
#include <string>

namespace vesket {

class TWidgetLabel : public TVesket {
public:
  enum class THorizontal : unsigned char { Left, Right, Center };

  struct TContent {
    THorizontal Horizontal = THorizontal::Left;
    bool PlainText = false;
    bool Mnemonic = false;
    bool Wrap = true;
    int InsetLeft = 0, InsetTop = 0, InsetRight = 0, InsetBottom = 0;
    bool operator==(const TContent &) const = default;
  };

  using TVesket::TVesket;

  const TContent &Content() const { return FContent; }
  // Sets what the widget adds; a change of the markup that results forgets
  // the label's kept markup and layouts (HTMLTextChanged).
  void SetContent(const TContent &content);
  // A number that changes with every change of the content.
  std::uint64_t ContentRevision() const { return FContentRevision; }

  // The lines joined, as the caller wrote them.
  std::string RawMarkup() const;
  std::string GetMarkupText() const override;

  // The rectangle text is laid out in for the label's layout rectangle
  // bounds (as TVesket's paint, hit test or measuring passes it): the insets
  // taken off, widened to the text's widest line when it does not wrap.
  // markup is the text laid out (GetMarkupText()).
  TRect ContentRect(TCanvas &canvas, const std::string &markup, TRect bounds);

  bool RenderLabelText(TCanvas &Canvas, std::string Text, TRect Bounds, TImageList *Images, int HitX, int HitY,
                       int FocusedIndex, int HoverIndex, int ShadowOffset, bool ProbeOnly, bool SizeOnly,
                       bool ScaleImages, bool KeepColors, bool BlinkVisible, bool HoverOnly, double ImageScale,
                       TColor URLColor, TColor HoverColor, TColor HoverFontColor, TColor ShadowColor,
                       std::string &HitHref, std::string &PlainText, std::string &FocusedHref, int &ExtentX,
                       int &ExtentY, int &LinkCount, int &HitIndex, TRect &HitRect) override;

private:
  // The width of the widest line of markup laid out without wrapping, kept
  // for the inputs it was measured with.
  int NaturalWidth(TCanvas &canvas, const std::string &markup);

  TContent FContent;
  std::uint64_t FContentRevision = 1;
  struct TNaturalKey {
    std::uint64_t Markup = 0, Content = 0, Font = 0;
    const void *Images = nullptr;
    int ShadowOffset = 0;
    bool operator==(const TNaturalKey &) const = default;
  };
  TNaturalKey FNaturalKey;
  int FNatural = -1;
};

// The rectangle label lays text out in for bounds: ContentRect for a
// TWidgetLabel, bounds for any other label.
TRect LabelContentRect(TVesket &label, TCanvas &canvas, const std::string &markup, const TRect &bounds);

// The character a text's mnemonic names, as TWidgetLabel finds it (empty:
// none); markup: tags and entities are skipped.
std::string MnemonicKey(const std::string &text, bool markup);

} // namespace vesket
