#pragma once
// TBitmap: a graphic holding pixels in memory. A bitmap made with a size starts
// opaque white.

#include "vesket/platform/graphic.h"
#include "vesket/platform/pixmap.h"

namespace vesket {

class TBitmap : public TGraphic {
public:
  TBitmap() = default;
  TBitmap(int width, int height);

  // The pixels, 0xAARRGGBB.
  TPixmap &Pixmap() { return FPixmap; }
  const TPixmap &Pixmap() const { return FPixmap; }
  void SetPixmap(TPixmap pixmap);
  // Resizes; the new pixels are opaque white, the kept ones stay.
  void SetSize(int width, int height);

  void Assign(const TPersistent *source) override;
  void Draw(TCanvas &canvas, const TRect &r) const override;
  bool GetEmpty() const override { return FPixmap.Empty(); }
  int GetWidth() const override { return FPixmap.Width; }
  int GetHeight() const override { return FPixmap.Height; }
  void SetWidth(int value) override { SetSize(value, FPixmap.Height); }
  void SetHeight(int value) override { SetSize(FPixmap.Width, value); }

  // The stream form is a small header ("VPXM", width, height, little-endian)
  // followed by the pixels. It is this library's own, not a file format.
  void ReadData(TStream *stream) override;
  void WriteData(TStream *stream) const override;
  void LoadFromStream(TStream *stream) override { ReadData(stream); }
  void SaveToStream(TStream *stream) const override { WriteData(stream); }

private:
  TPixmap FPixmap;
};

} // namespace vesket
