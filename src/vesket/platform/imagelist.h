#pragma once
// TImageList: a list of images of one fixed size, each with a one-bit
// transparency mask, drawn at a point in the transparent or the normal style.
//
// An image list is a component: a control that refers to one asks for its free
// notification (TComponent::FreeNotification) and forgets it on opRemove.
// Anyone else can observe changes and the destruction with AddObserver, and
// must remove the observer when it stops referring to the list.

#include "vesket/platform/component.h"
#include "vesket/platform/pixmap.h"
#include "vesket/platform/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesket {

class TCanvas;

enum TDrawingStyle {
  dsTransparent, // masked pixels are not drawn
  dsNormal,      // masked pixels show BkColor; with BkColor clNone, as transparent
};

enum class TImageListEvent { Changed, Destroying };

class TImageList : public TComponent {
public:
  using TObserver = std::function<void(TImageList &list, TImageListEvent event)>;

  // Images of width x height pixels (at least 1 x 1).
  explicit TImageList(int width = 16, int height = 16, TComponent *AOwner = nullptr);
  // Tells every observer (TImageListEvent::Destroying), then the components
  // that asked for its free notification, before the list goes.
  ~TImageList() override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return static_cast<int>(FImages.size()); }

  // The background colour of the normal drawing style; clNone by default.
  TColor BkColor() const { return FBkColor; }
  void SetBkColor(TColor color);
  // The list's own drawing style, used by Draw without a style.
  TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle style);

  // Adds an image; returns its index. The image is cut or padded (transparent)
  // to the list's size from its top-left corner. Pixels whose alpha is below
  // 128 are masked (transparent); all others are drawn opaque.
  int Add(const TPixmap &image);
  // Adds an image whose pixels of maskColor (0xRRGGBB, alpha ignored) are
  // masked; all others are opaque.
  int AddMasked(const TPixmap &image, TRgb maskColor);
  void Delete(int index); // an index outside the list is ignored
  void Clear();

  // The image's colour pixels (alpha 0xFF everywhere) and its mask (true:
  // transparent); an index outside the list gives an empty pixmap / mask.
  TPixmap Image(int index) const;
  std::vector<bool> Mask(int index) const;

  // Draws image index with its top-left corner at (x, y). An index outside
  // 0 .. Count - 1 draws nothing. source names the image in drawing traces.
  void Draw(TCanvas &canvas, int x, int y, int index, const std::string &source = {}) const;
  void Draw(TCanvas &canvas, int x, int y, int index, TDrawingStyle style, const std::string &source = {}) const;
  // Draws image index in the list's own style stretched into r.
  void StretchDraw(TCanvas &canvas, const TRect &r, int index, const std::string &source = {}) const;
  // Draws image index into a pixmap at (x, y), blending by the mask as Draw
  // does on a canvas.
  void DrawTo(TPixmap &target, int x, int y, int index, TDrawingStyle style) const;

  // Observers: id for RemoveObserver.
  int AddObserver(TObserver observer);
  void RemoveObserver(int id);

private:
  struct TEntry {
    TPixmap Pixels;         // alpha 0xFF everywhere
    std::vector<bool> Mask; // true: transparent
  };
  TPixmap Composed(int index, TDrawingStyle style) const;
  void Notify(TImageListEvent event);

  int FWidth;
  int FHeight;
  TColor FBkColor = clNone;
  TDrawingStyle FDrawingStyle = dsNormal;
  std::vector<TEntry> FImages;
  std::vector<std::pair<int, TObserver>> FObservers;
  int FNextObserver = 1;
};

} // namespace vesket
