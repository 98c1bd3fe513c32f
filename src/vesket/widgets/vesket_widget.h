#pragma once
// VesketWidget: a QWidget that owns a TVesket, for Qt programs. The label
// fills the widget; give it markup and properties through Vesket():
//
//   auto *label = new vesket::VesketWidget(parent);
//   label->Vesket().HTMLText().Add(R"(See <A href="https://example.com">the site</A>.)");
//   label->Vesket().OnAnchorClick = [](vesket::TObject *, const std::string &href) { ... };
//
// In a Qt layout the widget asks for the size of its whole text: its size hint
// is the width of the text laid out without wrapping (and that text's height),
// and its height for a given width is the height of the text wrapped to it,
// both measured (SizeOnly) with the label's font, frames included. The label
// stands inside a parent window object of its own (ParentWindow()), whose
// Color, Font and ShowHint it follows while its Parent* properties are true.
// A change of the text, the font or the frames asks the layout again.
// When the label sizes itself (AutoSizing), the widget follows: it resizes
// itself when no layout manages it, and otherwise asks its layout again.
//
// Keyboard access to the links, the accessible interface and copying come
// from VesketHost (vesket/widgets/vesket_host.h).

#include "vesket/control/vesket.h"
#include "vesket/platform/wincontrol.h"
#include "vesket/widgets/vesket_host.h"

#include <cstdint>
#include <memory>

namespace vesket {

class VesketWidget : public VesketHost {
  Q_OBJECT

public:
  explicit VesketWidget(QWidget *parent = nullptr);
  ~VesketWidget() override;

  TVesket &Vesket() { return *FVesket; }
  const TVesket &Vesket() const { return *FVesket; }
  TWinControl &ParentWindow() { return *FWindow; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  void InvalidateRect(const TRect &r, bool erase) override;

protected:
  void ApplyControlBounds() override;
  void WidgetGeometryChanged() override;

private:
  std::unique_ptr<TWinControl> FWindow;
  std::unique_ptr<TVesket> FVesket;
  // What the size hint was last measured with, besides the text.
  int FMeasuredInset = -1;
  std::uint64_t FMeasuredFont = 0;
};

} // namespace vesket
