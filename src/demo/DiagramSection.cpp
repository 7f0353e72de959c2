// The design surface on the menu design page: a 16:9 page fitted into the
// section, centred with margins, with thumbnail-like frames, a title and a
// button; one frame is selected (frame and handles), one is turned. The items
// may be moved, sized and turned with the mouse; Tab and the arrows move the
// selection.
#include <cmath>

#include "skin/GDIPOBJ.h"
#include "menudesign/Diagrams.h"
#include "demo/DemoSections.h"

namespace {

// A stand-in element: a filled, outlined card with a centred caption.
class TDemoCard : public TDiagramItem {
public:
  TDemoCard(TComponent* owner, ARGB fill, const UnicodeString& text) : TDiagramItem(owner), fill_(fill), text_(text) {}

protected:
  void PaintContent(TGPGraphics& graphics) override {
    const TGPRectF r{0, 0, BoundsF().Width, BoundsF().Height};
    TGPSolidBrush brush(fill_);
    graphics.FillRectangleF(&brush, r);
    TGPPen outline(0xFFFFFFFF, 3.0f);
    graphics.DrawRectangleF(&outline, TGPRectF{1.5f, 1.5f, r.Width - 3, r.Height - 3});
    if (text_.empty()) return;
    const REAL size = static_cast<REAL>(std::max(7.0, 13 * GetZoom()));
    auto font = TGPFont::CreateFromName(u"Sans", size, FontStyleBold, UnitPixel);
    TGPStringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    TGPSolidBrush ink(0xFFFFFFFF);
    graphics.DrawString(text_, font.get(), r, &format, &ink);
  }

private:
  ARGB fill_;
  UnicodeString text_;
};

// The page's background: a two-tone sky drawn under the items.
class TDemoSurface : public TDiagramPanel {
public:
  using TDiagramPanel::TDiagramPanel;

  void PaintBackground(TGPGraphics& graphics) override {
    TDiagramPanel::PaintBackground(graphics);
    const REAL w = static_cast<REAL>(PageWidth() * Zoom()), h = static_cast<REAL>(PageHeight() * Zoom());
    TGPSolidBrush sky(0xFF2B4C7E), ground(0xFF1D3354);
    graphics.FillRectangleF(&sky, TGPRectF{0, 0, w, h * 0.62f});
    // The ground reaches the client's last row, which the rounded page may leave.
    graphics.FillRectangleF(&ground, TGPRectF{0, h * 0.62f, w, static_cast<REAL>(ClientHeight()) - h * 0.62f});
  }
};

void AddCard(TDiagramPanel* panel, ARGB fill, const UnicodeString& text, int x, int y, int w, int h,
             double angle = 0) {
  auto* card = new TDemoCard(panel->Owner(), fill, text);
  card->SetParent(panel);
  card->SetLogicalBounds(Bounds(x, y, w, h));
  card->SetAngle(angle);
}

void Build(TWinControl* host) {
  AddDemoTitle(host, u"lblDiagramSurface");
  auto* panel = new TDemoSurface(host->Owner());
  panel->SetName(u"pnlDiagramSurface");
  panel->SetParent(host);
  panel->SetBorderStyle(bsNone);
  panel->SetBounds(0, 22, 560, 340);
  panel->SetDoubleBuffered(true);
  panel->SetMarginColor(static_cast<TColor>(0x00403830));
  panel->SetTabStop(true);
  for (TDiagramPanelOption option :
       {TDiagramPanelOption::RubberBand, TDiagramPanelOption::ZoomToFit, TDiagramPanelOption::CenterPage,
        TDiagramPanelOption::Designing, TDiagramPanelOption::AllowOverlap, TDiagramPanelOption::KeyboardNav})
    panel->SetPanelOption(option, true);
  panel->SetPageWidth(757);
  panel->SetPageHeight(426);
  AddCard(panel, 0xFF6A8F3C, u"", 60, 110, 160, 90);
  AddCard(panel, 0xFFB0553A, u"", 300, 110, 160, 90);
  AddCard(panel, 0xFF7A4F9A, u"", 540, 120, 160, 90, 12);
  AddCard(panel, 0xFFD19A2A, u"My Holidays", 230, 28, 300, 46);
  AddCard(panel, 0xFF3A6EA5, u"Play", 330, 330, 100, 40);
  // The middle frame is selected: its frame and handles show.
  auto* selected = dynamic_cast<TDiagramItem*>(panel->Controls(1));
  panel->SelectItem(selected);
}

const bool kRegistered = RegisterDemoSection({"menudesign", 20, 560, 362, &Build, nullptr});

}  // namespace
