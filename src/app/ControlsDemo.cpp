// lumivo_demo: a form built from the control library (a panel, a label, a
// button and a pop-up menu), shown on the display in use. With
// "--screenshot out.png" it opens the pop-up menu, writes the form's window
// to the PNG file and exits; "--expect WxH" then checks the picture's size.
// Without an X display there is nothing to show the form on: without
// "--screenshot" it says so and exits with status 2.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/AppMessages.h"
#include "platform/display/Display.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace {

// A panel: a filled rectangle with its caption in the middle.
class TDemoPanel : public TCustomControl {
public:
  explicit TDemoPanel(TComponent* owner) : TCustomControl(owner) { SetParentColor(false); }

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->Pen()->SetColor(clNavy);
    c->Rectangle(r);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clWhite);
    c->TextRect(r, Caption(), TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
  }
};

// A label: text drawn on its parent.
class TDemoLabel : public TGraphicControl {
public:
  explicit TDemoLabel(TComponent* owner) : TGraphicControl(owner) {}

protected:
  void Paint() override {
    TRect r = ClientRect();
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->TextRect(r, Caption(), TTextFormat{tfLeft, tfVerticalCenter, tfSingleLine});
  }
};

// A button: a raised face that lights up under the mouse and clicks.
class TDemoButton : public TCustomControl {
public:
  explicit TDemoButton(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    OnMouseEnter = [this](TObject*) { Invalidate(); };
    OnMouseLeave = [this](TObject*) { Invalidate(); };
  }

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(MouseInClient() ? clSkyBlue : clBtnFace);
    c->Pen()->SetColor(clBtnShadow);
    c->Rectangle(r);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clBtnText);
    c->TextRect(r, StripHotkey(Caption()), TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
  }
};

constexpr char kUsage[] =
    "usage: lumivo_demo [--screenshot out.png [--expect WxH]]\n"
    "  Shows a form of the control library on the X display (DISPLAY).\n"
    "  --screenshot out.png   writes the form with its pop-up menu open to a PNG\n"
    "                         file and exits; needs no X display\n"
    "  --expect WxH           with --screenshot: fails unless the picture is W x H\n";

bool PngSize(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof(head))) return false;
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(head, kSig, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
  height = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot;
  std::string expect;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
    else if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc) expect = argv[++i];
    else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s", kUsage);
      return 0;
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  if (screenshot.empty() && std::strcmp(Display().Name(), "headless") == 0) {
    std::fprintf(stderr,
                 "lumivo_demo: no X display to show the form on (DISPLAY is not set, cannot be opened, or\n"
                 "LUMIVO_DISPLAY=headless). Run it on an X display, or pass --screenshot out.png.\n\n%s",
                 kUsage);
    return 2;
  }

  Application->Initialize();
  Application->SetTitle(u"Controls demo");
  TForm* form = Application->CreateForm<TForm>();
  form->SetCaption(u"Controls demo");
  form->SetBorderStyle(bsSingle);
  form->SetBounds(120, 100, 480, 320);

  auto* panel = new TDemoPanel(form);
  panel->SetParent(form);
  panel->SetAlign(alTop);
  panel->SetHeight(120);
  panel->SetColor(clTeal);
  panel->SetCaption(u"A panel painted by its own Paint");

  auto* label = new TDemoLabel(form);
  label->SetParent(form);
  label->SetBounds(16, 140, 300, 24);
  label->SetCaption(u"A label drawn on the form");

  auto* button = new TDemoButton(form);
  button->SetParent(form);
  button->SetBounds(16, 180, 120, 32);
  button->SetAnchors(TAnchors{akLeft, akBottom});
  button->SetCaption(u"&Close");
  button->OnClick = [form](TObject*) { form->Close(); };

  auto* menu = new TPopupMenu(form);
  menu->Items()->Add(NewItem(u"&Hello", ShortCut('H', TShiftState{ssCtrl}), false, true,
                             [label](TObject*) { label->SetCaption(u"Hello from the menu"); }));
  menu->Items()->Add(NewLine());
  menu->Items()->Add(NewItem(u"&Quit", 0, false, true, [form](TObject*) { form->Close(); }));
  form->SetPopupMenu(menu);

  if (screenshot.empty()) {
    Application->Run();
    return 0;
  }

  form->Show();
  Application->ProcessMessages();
  form->Update();
  // Once the menu is open: the form's picture goes to the file, the menu closes.
  bool saved = false;
  HWND worker = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_DEMOSNAPSHOT) return;
    form->Repaint();
    saved = SaveWindowToPng(form->Handle(), UTF8ToString(screenshot));
    menu->CloseMenu();
  });
  PostMessage(worker, WM_DEMOSNAPSHOT, 0, 0);
  TPoint at = form->ClientToScreen(TPoint(200, 60));
  menu->Popup(at.X, at.Y);
  DeallocateHWnd(worker);
  if (!saved) {
    std::fprintf(stderr, "lumivo_demo: could not write %s\n", screenshot.c_str());
    return 1;
  }
  int w = 0, h = 0;
  if (!PngSize(screenshot, w, h)) {
    std::fprintf(stderr, "lumivo_demo: %s is not a PNG file\n", screenshot.c_str());
    return 1;
  }
  std::printf("%s: %dx%d (%s display)\n", screenshot.c_str(), w, h, Display().Name());
  if (!expect.empty() && expect != std::to_string(w) + "x" + std::to_string(h)) {
    std::fprintf(stderr, "lumivo_demo: expected %s, got %dx%d\n", expect.c_str(), w, h);
    return 1;
  }
  delete form;
  Application->ProcessMessages();
  return 0;
}
