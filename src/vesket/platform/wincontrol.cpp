/*
 * Keeps a parent's list of child controls and docks them. InsertControl and RemoveControl are
 * reached only through TControl, a friend; they link or unlink a child and re-dock when that child
 * has an Align. SetBounds re-docks only on a size change, and font, colour and hint changes go on
 * to each child. AlignControls cuts the client rectangle down in one pass per Align kind, so every
 * alTop child is placed before any alBottom one, whatever the list order.
 */
#include "vesket/platform/wincontrol.h"

#include <algorithm>

namespace vesket {

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) { SetColor(clBtnFace); }

TWinControl::~TWinControl() {
  // Comes before the children are removed: AlignControls returns at once while ComponentState has
  // csDestroying, so unlinking them does not re-dock.
  Destroying();
  // The children outlive us only as controls without a parent.
  while (!FControls.empty())
    RemoveControl(FControls.back());
}

void TWinControl::InsertControl(TControl *AControl) {
  FControls.push_back(AControl);
  // The parent is set before the Parent*Changed calls, so the child can take this control's
  // colour, font and hint through it.
  AControl->FParent = this;
  AControl->ParentColorChanged();
  AControl->ParentFontChanged();
  AControl->ParentShowHintChanged();
  if (AControl->Align() != alNone)
    AlignControls();
  AControl->Invalidate();
}

void TWinControl::RemoveControl(TControl *AControl) {
  // Invalidated while it still has this parent.
  AControl->Invalidate();
  // Remove-erase drops every entry of the control, so one that was inserted twice still goes in a
  // single call.
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  AControl->FParent = nullptr;
  if (AControl->Align() != alNone)
    AlignControls();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Compared before the base call changes Width and Height; a pure move does not re-dock.
  const bool resized = AWidth != Width() || AHeight != Height();
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (resized)
    AlignControls();
}

void TWinControl::AlignControls() {
  if (FAligning || (ComponentState() & csDestroying))
    return;
  FAligning = true;
  // Clears FAligning on every exit, including an exception from a child's SetBounds.
  struct TDone {
    bool &Flag;
    ~TDone() { Flag = false; }
  } done{FAligning};
  TRect r = ClientRect();
  // A copy: a child's bounds change may reach code that changes the list.
  const std::vector<TControl *> controls = FControls;
  // Example: client 0,0,100,80 with a 20-high alTop child and a 30-wide alLeft child. The top one
  // gets SetBounds(0,0,100,20) and r.Top becomes 20. The left one gets (0,20,30,60). An alClient
  // child then gets (30,20,70,60).
  for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl *c : controls) {
      if (c->Align() != kind || !c->Visible())
        continue;
      switch (kind) {
      case alTop:
        c->SetBounds(r.Left, r.Top, r.Right - r.Left, c->Height());
        // Height is read after SetBounds, so r shrinks by the height the child actually took.
        r.Top += c->Height();
        break;
      case alBottom:
        c->SetBounds(r.Left, r.Bottom - c->Height(), r.Right - r.Left, c->Height());
        r.Bottom -= c->Height();
        break;
      case alLeft:
        c->SetBounds(r.Left, r.Top, c->Width(), r.Bottom - r.Top);
        r.Left += c->Width();
        break;
      case alRight:
        c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Bottom - r.Top);
        r.Right -= c->Width();
        break;
      case alClient:
        // Every alClient child gets the same remaining rectangle; r is not cut any further.
        c->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        break;
      case alNone:
        break;
      }
    }
  }
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl *c : std::vector<TControl *>(FControls))
    c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  for (TControl *c : std::vector<TControl *>(FControls))
    c->ParentColorChanged();
}

void TWinControl::ShowHintChanged() {
  TControl::ShowHintChanged();
  for (TControl *c : std::vector<TControl *>(FControls))
    c->ParentShowHintChanged();
}

} // namespace vesket
