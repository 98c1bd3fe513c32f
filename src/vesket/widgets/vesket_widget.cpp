#include "vesket/widgets/vesket_widget.h"

#include <QLayout>

#include <algorithm>

namespace vesket {

namespace {
// Width in which a text is laid out unwrapped for the size hint.
constexpr int UnlimitedWidth = 1 << 20;
} // namespace

VesketWidget::VesketWidget(QWidget *parent)
    : VesketHost(parent), FWindow(std::make_unique<TWinControl>()), FVesket(std::make_unique<TVesket>()) {
  setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
  FWindow->SetBounds(0, 0, width(), height());
  FVesket->SetParent(FWindow.get());
  FVesket->SetBounds(0, 0, width(), height());
  // A change of the text or the frames may change the size the widget asks for.
  FVesket->HTMLText().OnChange = [this](TObject *sender) {
    FVesket->HTMLTextChanged(sender);
    updateGeometry();
  };
  AttachLabel(*FVesket);
}

VesketWidget::~VesketWidget() {
  Detach();
  FVesket.reset();
  FWindow.reset();
}

QSize VesketWidget::sizeHint() const {
  auto &self = const_cast<VesketWidget &>(*this); // measuring changes no state anyone sees
  const TSize extent = self.FVesket->TextExtent(UnlimitedWidth);
  const int inset = FVesket->FrameInset();
  // The engine starts each line one pixel inside the layout rectangle, and a
  // line fits only when it is narrower than the room it has: two pixels more
  // than the widest line.
  return {2 * inset + 2 + extent.cx, 2 * inset + extent.cy};
}

QSize VesketWidget::minimumSizeHint() const {
  const int inset = FVesket->FrameInset();
  return {2 * inset + 1, 2 * inset};
}

int VesketWidget::heightForWidth(int width) const {
  auto &self = const_cast<VesketWidget &>(*this);
  return 2 * FVesket->FrameInset() + self.FVesket->TextExtent(width).cy;
}

void VesketWidget::InvalidateRect(const TRect &r, bool erase) {
  VesketHost::InvalidateRect(r, erase);
  // Property setters repaint the whole label; those that change the font or
  // the frames change the size the text needs.
  const int inset = FVesket->FrameInset();
  const std::uint64_t font = FVesket->Font().Revision();
  if (inset != FMeasuredInset || font != FMeasuredFont) {
    FMeasuredInset = inset;
    FMeasuredFont = font;
    updateGeometry();
  }
}

void VesketWidget::ApplyControlBounds() {
  // The label sits at (0, 0) of its window, which is this widget; only its
  // size can differ from the widget's, when it sized itself.
  const QSize wanted(std::max(0, FVesket->Width()), std::max(0, FVesket->Height()));
  if (wanted == size())
    return;
  if (parentWidget() && parentWidget()->layout())
    updateGeometry();
  else
    resize(wanted);
}

void VesketWidget::WidgetGeometryChanged() {
  FWindow->SetBounds(0, 0, width(), height());
  if (FVesket->Align() == alNone)
    FVesket->SetBounds(0, 0, width(), height());
}

} // namespace vesket
