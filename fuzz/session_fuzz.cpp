// A user's session from any bytes, through the hooked control's window messages: every tool,
// Shift and Ctrl, Esc, double clicks, zoom and scroll changes, grow and shrink, select all,
// invert, soft selections (antialiased shapes, feathering, masks), drawing on change, ticks, and
// components destroyed midway. At every quiet moment (no button held, no shape being made) the
// screen may differ from a full repaint only where the current outline's dashes fall: no stale
// dash, no band left behind, no damage; and a soft selection's region is its coverage at half.
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "glintrail/components/uGLSelectionControl.h"

namespace {

using namespace glintrail;

constexpr std::int32_t kBoxW = 120, kBoxH = 90, kPictureW = 160, kPictureH = 110;

struct Session {
  Session() {
    vcl::TheHeadlessBackend().Reset();
    DotsPhase = 0;
    form = std::make_unique<vcl::TComponent>(nullptr);
    box = new vcl::TScrollBox(form.get());
    box->SetBounds(0, 0, kBoxW, kBoxH);
    image = new vcl::TImage(form.get());
    image->SetParent(box);
    image->SetAutoSize(true);
    image->Picture().SetSize(kPictureW, kPictureH);
    for (std::int32_t y = 0; y < kPictureH; ++y)
      for (std::int32_t x = 0; x < kPictureW; ++x)
        image->Picture().Canvas().SetPixels(x, y, RGB(x * 7 % 256, y * 5 % 256, (x ^ y) % 256));
    box->Update();
    manager = new TSelectionManager(form.get());
    creator = new TSelectionCreator(form.get());
    control = new TSelectionControl(form.get());
    creator->SetSelectionManager(manager);
    control->SetSelectionCreator(creator);
    control->SetSelectionManager(manager);
    control->SetWinControl(box);
    control->DrawingBounds().SetDimensions(kPictureW, kPictureH);
    creator->SetEnabled(true);
    manager->SetEnabled(true);
    control->SetRunEngine(true);
  }
  ~Session() {
    form.reset();
    vcl::TheHeadlessBackend().Reset();
  }

  void Send(std::uint32_t msg, std::int32_t x, std::int32_t y, std::uint16_t keys) {
    box->Perform(msg, keys, vcl::MakePointParam(x, y));
  }
  void Key(int vk, bool down) {
    vcl::TheHeadlessBackend().SetKeyDown(vk, down);
    box->Perform(down ? vcl::WM_KEYDOWN : vcl::WM_KEYUP, std::uintptr_t(vk), 0);
  }

  // The screen differs from a full repaint only on the current outline's dash pixels.
  void CheckQuiet() {
    if (manager != nullptr && manager->GetCoverage() != nullptr) {
      const TCoverage& c = *manager->GetCoverage();
      const gdi::UniqueRgn half(c.Region());
      HRGN region = manager->GetRegion();
      const bool same = region == nullptr ? gdi::GetRgnBox(half.get(), nullptr) == gdi::NULLREGION
                                          : gdi::EqualRgn(half.get(), region);
      if (!same) __builtin_trap();
    }
    if (creator != nullptr && creator->Creating()) return;
    const std::vector<gdi::Pixel> kept = box->Screen().Pixels();
    box->InvalidateRegion(nullptr);
    box->Update();
    const std::vector<gdi::Pixel> painted = box->Screen().Pixels();
    box->Screen().Pixels() = kept;
    gdi::UniqueRgn dashes(manager != nullptr
                              ? OutlineDashRegion(manager->GetTPath(wtNormal_WK_TL),
                                                  {0, 0, box->ClientWidth(), box->ClientHeight()})
                              : gdi::CreateRectRgn(0, 0, 0, 0));
    const std::int32_t w = box->Screen().Width();
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i] != painted[i] && !gdi::PtInRegion(dashes.get(), std::int32_t(i % std::size_t(w)),
                                                    std::int32_t(i / std::size_t(w))))
        __builtin_trap();
  }

  std::unique_ptr<vcl::TComponent> form;
  vcl::TScrollBox* box = nullptr;
  vcl::TImage* image = nullptr;
  TSelectionManager* manager = nullptr;
  TSelectionCreator* creator = nullptr;
  TSelectionControl* control = nullptr;
};

std::uint16_t Keys(fuzz::Input& in) {
  const std::uint32_t k = in.Below(4);
  return std::uint16_t((k & 1 ? vcl::MK_SHIFT : 0) | (k & 2 ? vcl::MK_CONTROL : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  Session s;
  bool held = false;
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const std::int32_t x = std::int32_t(in.Below(kBoxW + 20)) - 10;
    const std::int32_t y = std::int32_t(in.Below(kBoxH + 20)) - 10;
    switch (in.Below(16)) {
      case 0:
      case 1:
        s.Send(vcl::WM_LBUTTONDOWN, x, y, std::uint16_t(Keys(in) | vcl::MK_LBUTTON));
        held = true;
        break;
      case 2:
      case 3:
      case 4:
        s.Send(vcl::WM_MOUSEMOVE, x, y, std::uint16_t(Keys(in) | (held ? vcl::MK_LBUTTON : 0)));
        break;
      case 5:
      case 6:
        s.Send(vcl::WM_LBUTTONUP, x, y, Keys(in));
        held = false;
        break;
      case 7:
        s.Send(vcl::WM_LBUTTONDBLCLK, x, y, std::uint16_t(Keys(in) | vcl::MK_LBUTTON));
        break;
      case 8:
        if (s.creator != nullptr) s.creator->SelectionShapeType = TSelectionShapeType(in.Below(8));
        break;
      case 9:
        s.Key(vcl::VK_ESCAPE, true);
        s.Key(vcl::VK_ESCAPE, false);
        break;
      case 10:
        // A zoom rebuilds the outline without erasing it: the host repaints, as it shows the
        // picture at the new scale.
        if (s.control != nullptr) s.control->SetZoomFactor(std::int32_t(in.Below(7)) - 3);
        s.box->InvalidateRegion(nullptr);
        s.box->Update();
        break;
      case 11:
        s.box->ScrollTo(in.Below(2) == 0 ? vcl::SB_HORZ : vcl::SB_VERT, std::int32_t(in.Below(60)));
        break;
      case 12:
        if (s.manager != nullptr) {
          const std::int32_t n = 1 + std::int32_t(in.Below(6));
          switch (in.Below(9)) {
            case 5:
              s.manager->FeatherSelection(0.5 * double(in.Below(17)));
              break;
            case 6: {
              const std::int32_t w = 1 + std::int32_t(in.Below(40)),
                                 h = 1 + std::int32_t(in.Below(30));
              std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h));
              for (std::uint8_t& v : mask)
                v = std::uint8_t(in.Below(256));
              s.manager->LoadMask(mask.data(), w, h, w, {x * 2 - 40, y * 2 - 30},
                                  TSelectionMode(in.Below(4)));
              break;
            }
            case 7:
              if (s.creator != nullptr) s.creator->Antialias = !s.creator->Antialias;
              break;
            case 8:
              s.manager->DrawOnChange = !s.manager->DrawOnChange;
              break;
            case 0:
              s.manager->GrowSelection(n);
              break;
            case 1:
              s.manager->ShrinkSelection(n);
              break;
            case 2:
              s.manager->BorderSelection(n);
              break;
            case 3:
              s.manager->SelectAll();
              break;
            default:
              s.manager->InverseSelection();
          }
        }
        break;
      case 13:
      case 14:
        vcl::TheHeadlessBackend().Advance(150 * (1 + in.Below(3)));
        break;
      default:  // a component goes midway; the others carry on
        // Going, a component leaves the control as it is (its dashes or band stay drawn): the
        // host repaints.
        switch (in.Below(3)) {
          case 0:
            delete s.creator;
            s.creator = nullptr;
            break;
          case 1:
            delete s.control;
            s.control = nullptr;
            break;
          default:
            delete s.manager;
            s.manager = nullptr;
        }
        s.box->InvalidateRegion(nullptr);
        s.box->Update();
    }
    if (!held) s.CheckQuiet();
  }
  return 0;
}
