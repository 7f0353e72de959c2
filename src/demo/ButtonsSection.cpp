// The button sections of the everyday page:
// - push buttons: a default one, a plain one, one with a glyph, a disabled
//   one, and two put into their hot and pressed looks for the screenshot;
// - skin buttons: a group of three with one down, a toggle with a glyph, a
//   push button with a glyph, a disabled one, and associate buttons with
//   their caption glyphs;
// - a panel with a label on it, and progress bars at 0, 40 and 100 percent.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXProgressBar.h"
#include "controls/KXSkinButton.h"
#include "demo/DemoSections.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/Forms.h"

#include <chrono>
#include <thread>

namespace {

// Lets the hover fades that a state change started run to their end
// before the picture is taken (they step on the animators' own clock).
void LetFadesFinish() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < end) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// ---- Push buttons ------------------------------------------------------------------------------------
void BuildPushButtons(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblPushButtons");
  const struct {
    const char16_t* name;
    bool isDefault, enabled;
    const char16_t* glyph;
  } kButtons[] = {{u"btnDemoDefault", true, true, u""},   {u"btnDemoPlain", false, true, u""},
                  {u"btnDemoGlyph", false, true, u"ToolGlyphs(0)"}, {u"btnDemoDisabled", false, false, u""},
                  {u"btnDemoHot", false, true, u""},      {u"btnDemoPressed", false, true, u""}};
  int x = 0, y = 26;
  for (const auto& b : kButtons) {
    auto* button = new TKXButton(owner);
    button->SetName(b.name);
    button->SetParent(host);
    button->SetBounds(x, y, 96, 28);
    button->SetDefault(b.isDefault);
    button->SetEnabled(b.enabled);
    button->SetGlyphSkinName(b.glyph);
    x += 104;
    if (x + 96 > host->ClientWidth()) {
      x = 0;
      y += 36;
    }
  }
}

// The mouse over one button and the space bar held on another.
void ShowPushButtonStates(TWinControl* host) {
  TComponent* owner = host->Owner();
  if (auto* hot = dynamic_cast<TKXButton*>(owner->FindComponent(u"btnDemoHot"))) hot->Perform(CM_MOUSEENTER, 0, 0);
  if (auto* pressed = dynamic_cast<TKXButton*>(owner->FindComponent(u"btnDemoPressed"))) {
    pressed->Perform(CM_MOUSEENTER, 0, 0);
    pressed->Perform(WM_KEYDOWN, VK_SPACE, 0);
  }
  LetFadesFinish();
}

// ---- Skin buttons ------------------------------------------------------------------------------------
void BuildSkinButtons(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblSkinButtons");
  auto add = [&](const char16_t* name, int x, int y, int w, const char16_t* glyph) {
    auto* b = new TKXSkinButton(owner);
    b->SetName(name);
    b->SetParent(host);
    b->SetBounds(x, y, w, 28);
    b->SetSkinName(u"ToolButton");
    b->SetGlyphSkinName(glyph);
    return b;
  };
  // A view switch: three buttons of one group, the middle one down.
  const char16_t* const kGroup[] = {u"sbnDemoPhotos", u"sbnDemoVideos", u"sbnDemoMusic"};
  for (int i = 0; i < 3; ++i) {
    TKXSkinButton* b = add(kGroup[i], i * 84, 26, 80, u"");
    b->SetGroupIndex(1);
    b->SetExclusive(true);
    b->SetDown(i == 1);
  }
  TKXSkinButton* play = add(u"sbnDemoPlay", 0, 62, 80, u"ToolGlyphs(0)");
  play->SetExclusive(true);
  add(u"sbnDemoAdd", 84, 62, 80, u"ToolGlyphs(2)");
  add(u"sbnDemoRemove", 168, 62, 80, u"ToolGlyphs(3)")->SetEnabled(false);

  // Associate buttons without a skin: their caption glyphs.
  const TAssociateSkinButton::TKind kKinds[] = {TAssociateSkinButton::TKind::Close, TAssociateSkinButton::TKind::Help,
                                                TAssociateSkinButton::TKind::Minimize};
  const char16_t* const kNames[] = {u"asbDemoClose", u"asbDemoHelp", u"asbDemoMinimize"};
  for (int i = 0; i < 3; ++i) {
    auto* a = new TAssociateSkinButton(owner);
    a->SetName(kNames[i]);
    a->SetCaption(u"");
    a->SetParent(host);
    a->SetBounds(264 + i * 26, 30, 20, 20);
    a->SetButtonKind(kKinds[i]);
  }
}

// The mouse over the toggle.
void ShowSkinButtonStates(TWinControl* host) {
  if (auto* play = dynamic_cast<TKXSkinButton*>(host->Owner()->FindComponent(u"sbnDemoPlay")))
    play->Perform(CM_MOUSEENTER, 0, 0);
  LetFadesFinish();
}

// ---- Panel and progress bars ----------------------------------------------------------------------
void BuildPanelAndProgress(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblPanelProgress");
  auto* panel = new TKXPanel(owner);
  panel->SetName(u"pnlDemo");
  panel->SetParent(host);
  panel->SetBounds(0, 26, 150, 70);
  panel->SetCaption(u"");
  auto* text = new TKXLabel(owner);
  text->SetName(u"lblDemoOnPanel");
  text->SetParent(panel);
  text->SetTransparent(true);
  text->SetWordWrap(true);
  text->SetBounds(10, 10, 130, 50);

  const int kPercents[] = {0, 40, 100};
  const char16_t* const kNames[] = {u"pgbDemoEmpty", u"pgbDemoPart", u"pgbDemoFull"};
  for (int i = 0; i < 3; ++i) {
    auto* bar = new TKXProgressBar(owner);
    bar->SetName(kNames[i]);
    bar->SetParent(host);
    bar->SetBounds(166, 30 + i * 24, 200, 16);
    bar->SetPosition(kPercents[i]);
    bar->SetShowPercent(i == 1);
  }
}

const bool kRegistered =
    RegisterDemoSection({"everyday", 10, 304, 96, &BuildPushButtons, &ShowPushButtonStates}) &&
    RegisterDemoSection({"everyday", 20, 342, 96, &BuildSkinButtons, &ShowSkinButtonStates}) &&
    RegisterDemoSection({"everyday", 30, 366, 100, &BuildPanelAndProgress, nullptr});

}  // namespace
