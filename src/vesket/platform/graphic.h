#pragma once
// TGraphic: the base of every picture object a canvas can draw (bitmaps, web
// pictures). A graphic knows its size, draws itself stretched into a
// rectangle, and reports changes through OnChange.

#include "vesket/platform/persistent.h"
#include "vesket/platform/types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vesket {

class TCanvas;
class TStream;

class TGraphic : public TPersistent {
public:
  // The change notification: called directly, with the graphic as Sender,
  // when assigned.
  TNotifyEvent OnChange;

  // Draws the whole graphic stretched into r. Nothing for an empty graphic.
  virtual void Draw(TCanvas &canvas, const TRect &r) const = 0;
  virtual bool GetEmpty() const = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;

  // Persistence of the graphic's own data.
  virtual void ReadData(TStream *stream) = 0;
  virtual void WriteData(TStream *stream) const = 0;
  // LoadFromFile opens the file and hands it to LoadFromStream unless a
  // derived class does otherwise.
  virtual void LoadFromFile(const std::string &fileName);
  virtual void LoadFromStream(TStream *stream) = 0;
  virtual void SaveToStream(TStream *stream) const = 0;
  // Clipboard formats: no clipboard exists for graphics here; the defaults do
  // nothing and leave the out values untouched.
  virtual void LoadFromClipboardFormat(std::uint16_t format, std::uintptr_t data, std::uintptr_t palette);
  virtual void SaveToClipboardFormat(std::uint16_t &format, std::uintptr_t &data, std::uintptr_t &palette) const;

  // Shorthands for the virtual getters.
  bool Empty() const { return GetEmpty(); }
  int Width() const { return GetWidth(); }
  int Height() const { return GetHeight(); }

protected:
  // Calls OnChange when it is assigned.
  void Changed();
};

// The canvas's draw operations for a graphic: at a point, at the graphic's own
// size (R = X, Y, X + GetWidth, Y + GetHeight), skipping an empty graphic; and
// stretched into a rectangle, likewise skipping an empty graphic.
void DrawGraphic(TCanvas &canvas, int x, int y, const TGraphic &graphic);
void StretchDrawGraphic(TCanvas &canvas, const TRect &r, const TGraphic &graphic);

} // namespace vesket
