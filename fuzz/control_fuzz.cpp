// TVesket on the recording host driven by an arbitrary sequence of events:
// text and property changes, resizes, mouse moves, presses, leaves, timer
// ticks, hints, paints, an image list made and destroyed, the control
// destroyed and made again. Each byte picks an event; the bytes after it are
// the event's values. Nothing may crash, leak or leave the canvas changed.

#include "vesket/control/vesket.h"
#include "vesket/engine/state.h"
#include "vesket/platform/fixed/recording_host.h"
#include "vesket/platform/imagelist.h"
#include "vesket/platform/links.h"
#include "vesket/platform/picturedecoder.h"
#include "vesket/platform/resources.h"
#include "vesket/platform/sysutils.h"
#include "vesket/platform/wincontrol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace vesket;

namespace {

// The input, read from the front; zeros once it runs out.
class TReader {
public:
  TReader(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}
  bool Done() const { return FSize == 0; }
  std::uint8_t Byte() {
    if (FSize == 0)
      return 0;
    --FSize;
    return *FData++;
  }
  int Int16() { return static_cast<std::int16_t>(Byte() | (Byte() << 8)); }
  TColor Color() {
    static const TColor colors[] = {clNone, clRed, clBlue, clWindow, clBtnFace, clBlack, clYellow, clLime};
    return colors[Byte() % std::size(colors)];
  }
  std::string Text() {
    std::string text;
    for (std::size_t n = Byte(); n > 0 && FSize > 0; --n)
      text += static_cast<char>(Byte());
    return text;
  }

private:
  const std::uint8_t *FData;
  std::size_t FSize;
};

// Decodes "PIC" followed by a width and a height of at most 63 into a picture
// of that size; anything else is not a picture.
class TTinyDecoder : public TPictureDecoder {
public:
  TDecodeResult Decode(std::span<const std::uint8_t> d) override {
    TDecodeResult r;
    r.Status = TDecodeStatus::InvalidFormat;
    if (d.size() == 5 && d[0] == 'P' && d[1] == 'I' && d[2] == 'C' && d[3] % 64 && d[4] % 64) {
      r.Pixmap = TPixmap(d[3] % 64, d[4] % 64, 0xFF336699u);
      r.Status = TDecodeStatus::Ok;
    }
    return r;
  }
};

class TNoOpener : public TLinkOpener {
public:
  bool Open(const std::string &) override { return true; }
};

// What stays for the whole run: the services a control reaches.
struct TServices {
  TServices() {
    InstallPictureDecoder(std::make_shared<TTinyDecoder>());
    auto resources = std::make_shared<TMemoryResources>();
    // Not smaller: a self-sizing label lays out 65535 pixels wide, and each
    // tile of a page background is still a drawing of its own.
    resources->Add("A", {'P', 'I', 'C', 16, 16});
    resources->Add("WIDE", {'P', 'I', 'C', 63, 8});
    resources->Add("BAD", {'B', 'A', 'D'});
    InstallResourceProvider(resources);
  }
  TNoOpener Opener;
  TLinkOpenerScope OpenerScope{Opener};
};

// The form, the label and its host; the label can be destroyed and made again.
struct TScene {
  TRecordingServices Services;
  TWinControl Form;
  std::unique_ptr<TVesket> Label;
  std::unique_ptr<TRecordingHost> Host;
  std::unique_ptr<TImageList> Images;

  TScene() {
    Form.SetBounds(0, 0, 400, 300);
    Make();
  }
  void Make() {
    Host.reset();
    Label = std::make_unique<TVesket>(&Form);
    Label->SetParent(&Form);
    Label->SetBounds(10, 20, 200, 100);
    Host = std::make_unique<TRecordingHost>(*Label);
    Host->Origin = {110, 220};
  }
  void Destroy() {
    Label.reset(); // the host outlives it, as a window does its control
    Host.reset();
  }
  // A paint must leave the canvas with its own font selected and no rotated
  // font alive.
  void Paint() {
    Host->Paint();
    if (Host->Canvas.SelectedFont() != 0 || Host->Canvas.RotatedFontsAlive() != 0)
      __builtin_trap();
  }
  // The label's hit test, answered from its kept layouts (from the noted hit
  // tests, or from the lines run), must be the one probing every line gives.
  void CheckHit(int x, int y) {
    TVesket &v = *Label;
    std::string href;
    TRect rect{};
    int index = -1;
    const bool hit = v.AnchorHitAt(x, y, rect, href, index);
    TCanvas &canvas = v.Canvas();
    canvas.Font().Assign(v.Font());
    const std::string text = v.GetMarkupText();
    TRenderOptions o;
    o.Images = v.Images();
    o.HitX = x;
    o.HitY = y;
    o.ProbeOnly = true;
    o.HoverOnly = v.Hover();
    o.ShadowOffset = v.ShadowOffset();
    o.Pictures = &v.PictureCache();
    const TRenderResult r = RenderEveryLine(canvas, text, v.AlignedLayoutRect(text, {x, y}), o);
    if (hit != r.Result || (hit && href != r.HitHref) || index != r.HitIndex || rect != r.HitRect)
      __builtin_trap();
  }
  void TickTimers() {
    std::vector<int> ids;
    for (const auto &timer : Host->Timers)
      ids.push_back(timer.first);
    for (int id : ids)
      Host->FireTimer(id);
  }
  void Property(TReader &in) {
    TVesket &v = *Label;
    switch (in.Byte() % 20) {
    case 0:
      v.SetAnchorHint(in.Byte() & 1);
      break;
    case 1:
      v.SetAutoSizing(in.Byte() & 1);
      break;
    case 2:
      v.SetBevelInner(static_cast<TPanelBevel>(in.Byte() % 3));
      break;
    case 3:
      v.SetBevelOuter(static_cast<TPanelBevel>(in.Byte() % 3));
      break;
    case 4:
      v.SetBevelWidth(in.Int16());
      break;
    case 5:
      v.SetBorderWidth(in.Int16());
      break;
    case 6:
      v.SetBorderStyle(static_cast<TBorderStyle>(in.Byte() % 2));
      break;
    case 7:
      v.SetHover(in.Byte() & 1);
      break;
    case 8:
      v.SetHoverColor(in.Color());
      break;
    case 9:
      v.SetHoverFontColor(in.Color());
      break;
    case 10:
      v.SetShadowColor(in.Color());
      break;
    case 11:
      v.SetShadowOffset(in.Int16());
      break;
    case 12:
      v.SetURLColor(in.Color());
      break;
    case 13:
      v.SetVAlignment(static_cast<TVAlignment>(in.Byte() % 3));
      break;
    case 14:
      v.SetColor(in.Color());
      break;
    case 15: {
      TFont font = v.Font();
      font.SetSize(in.Byte() % 40 - 4);
      font.SetStyle(static_cast<TFontStyles>(in.Byte() % 16));
      v.SetFont(font);
      break;
    }
    case 16:
      v.SetEnabled(in.Byte() & 1);
      break;
    case 17:
      v.SetVisible(in.Byte() & 1);
      break;
    case 18:
      v.SetCaption(in.Text());
      break;
    default:
      v.SetImages(in.Byte() & 1 ? Images.get() : nullptr);
      break;
    }
  }
  void MakeImages(TReader &in) {
    const int size = in.Byte() % 33;
    Images = std::make_unique<TImageList>(size, size);
    for (int n = in.Byte() % 4; n > 0; --n)
      Images->Add(TPixmap(size, size, 0xFF00FF00u));
    Label->SetImages(Images.get());
  }
};

// One event of the input on the scene.
void Event(TScene &scene, TReader &in) {
  TVesket &v = *scene.Label;
  switch (in.Byte() % 16) {
  case 0: // the whole text
    v.HTMLText().Clear();
    v.HTMLText().Add(in.Text());
    break;
  case 1:
    v.HTMLText().Add(in.Text());
    break;
  case 2:
    if (v.HTMLText().Count() > 0)
      v.HTMLText().Delete(in.Byte() % v.HTMLText().Count());
    break;
  case 3:
    scene.Property(in);
    break;
  case 4: {
    const int left = in.Int16() % 500, top = in.Int16() % 500, width = in.Int16() % 2000;
    v.SetBounds(left, top, width, in.Int16() % 2000);
    break;
  }
  case 5: {
    const int x = in.Int16() % 400, y = in.Int16() % 400;
    scene.Host->SetCursorClient({x, y});
    v.MouseMove(in.Byte() % 8, x, y);
    scene.CheckHit(x, y);
    break;
  }
  case 6: {
    const TMouseButton button = static_cast<TMouseButton>(in.Byte() % 3);
    const int x = in.Int16() % 400, y = in.Int16() % 400;
    scene.Host->SetCursorClient({x, y});
    v.MouseDown(button, 0, x, y);
    v.MouseUp(button, 0, x, y);
    break;
  }
  case 7:
    v.MouseEnter();
    break;
  case 8:
    v.MouseLeave();
    break;
  case 9:
    scene.TickTimers();
    break;
  case 10: {
    THintInfo info;
    info.HintControl = &v;
    info.CursorPos = {in.Int16() % 400, in.Int16() % 400};
    v.HintShow(info);
    break;
  }
  case 11:
    scene.MakeImages(in);
    break;
  case 12:
    scene.Images.reset();
    break;
  case 13:
    scene.Destroy();
    break;
  case 14:
    (void)v.TextExtent(in.Int16() % 2000);
    break;
  default:
    scene.Paint();
    break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static TServices services;
  TReader in(data, size);
  TScene scene;
  for (int events = 0; !in.Done() && events < 200; ++events) {
    if (!scene.Label) {
      scene.Make();
      continue;
    }
    // A picture that does not decode raises our exception out of the paint;
    // a host hands it to the application at its event boundary, as here.
    try {
      Event(scene, in);
    } catch (const Exception &) {
      Application().HandleException(scene.Label.get());
    }
  }
  if (scene.Label) {
    try {
      scene.Paint();
    } catch (const Exception &) {
      Application().HandleException(scene.Label.get());
    }
  }
  return 0;
}
