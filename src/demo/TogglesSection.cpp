// The toggles of the everyday page: check boxes (unchecked, checked, and
// both disabled), a group box holding a radio group with one button checked
// and a check box; and a splitter with its grip between two framed panes,
// shown hot in the screenshot.
#include "controls/KXCheckBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSplitter.h"
#include "demo/DemoSections.h"

namespace {

template <class T>
T* AddToggle(TWinControl* parent, TComponent* owner, const char16_t* name, int x, int y) {
  auto* toggle = new T(owner);
  toggle->SetName(name);
  toggle->SetParent(parent);
  toggle->SetLeft(x);
  toggle->SetTop(y);
  return toggle;
}

void BuildToggles(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblToggles");
  const struct {
    const char16_t* name;
    bool checked, enabled;
  } kChecks[] = {{u"chkDemoGrid", false, true},
                 {u"chkDemoSnap", true, true},
                 {u"chkDemoLoopOff", false, false},
                 {u"chkDemoLoopOn", true, false}};
  int y = 28;
  for (const auto& c : kChecks) {
    auto* check = AddToggle<TKXCheckBox>(host, owner, c.name, 0, y);
    check->SetChecked(c.checked);
    check->SetEnabled(c.enabled);
    y += 26;
  }

  auto* group = new TKXGroupBox(owner);
  group->SetName(u"grpDemoQuality");
  group->SetParent(host);
  group->SetBounds(200, 24, 220, 124);
  const char16_t* const kRadios[] = {u"rbDemoDraft", u"rbDemoGood", u"rbDemoBest"};
  y = 24;
  for (const char16_t* name : kRadios) {
    auto* radio = AddToggle<TKXRadioButton>(group, owner, name, 12, y);
    radio->SetChecked(name == kRadios[1]);
    y += 24;
  }
  AddToggle<TKXCheckBox>(group, owner, u"chkDemoPreview", 12, y + 4)->SetChecked(true);
}

// The grip pictures of the default skin's "Splitter" item.
void LoadGrip(TPicture* picture, const char16_t* slice) {
  TSkinItem* item = SkinEngine ? SkinEngine->GetItem(u"Splitter") : nullptr;
  TSkinItemSlice* found = item ? item->GetSlice(slice) : nullptr;
  if (!found) return;
  TBitmap bitmap;
  found->AssignTo(&bitmap);
  bitmap.SetTransparent(true);
  picture->SetBitmap(&bitmap);
}

// A line of text in a pane, following the pane's width.
void AddPaneText(TWinControl* pane, const char16_t* name, int y, int height) {
  auto* label = new TKXLabel(pane->Owner());
  label->SetName(name);
  label->SetParent(pane);
  label->SetTransparent(true);
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetBounds(10, y, pane->ClientWidth() - 20, height);
  label->SetAnchors(TAnchors{akLeft, akTop, akRight});
}

void BuildSplitter(TWinControl* host) {
  TComponent* owner = host->Owner();
  TKXLabel* title = AddDemoTitle(host, u"lblSplitter");
  title->SetAutoSize(false);
  title->SetHeight(24);
  title->SetAlign(alTop);
  auto* left = new TKXGroupBox(owner);
  left->SetName(u"grpDemoFolders");
  left->SetParent(host);
  left->SetBounds(0, 24, 130, 100);
  left->SetAlign(alLeft);
  auto* splitter = new TKXSplitter(owner);
  splitter->SetName(u"splDemo");
  splitter->SetParent(host);
  splitter->SetBounds(130, 24, 8, 100);
  splitter->SetAlign(alLeft);
  splitter->SetCenter(true);
  LoadGrip(splitter->Glyph(), u"Glyph");
  LoadGrip(splitter->GlyphHot(), u"GlyphHot");
  LoadGrip(splitter->GlyphDown(), u"GlyphDown");
  auto* right = new TKXGroupBox(owner);
  right->SetName(u"grpDemoPreview");
  right->SetParent(host);
  right->SetAlign(alClient);
  AddPaneText(left, u"lblDemoPhotos", 24, 18);
  AddPaneText(left, u"lblDemoMusic", 44, 18);
  AddPaneText(right, u"lblDemoSplitHint", 24, 92);
}

// The grip as the mouse over it shows it.
void ShowSplitterHot(TWinControl* host) {
  for (int i = 0; i < host->ControlCount(); ++i)
    if (auto* splitter = dynamic_cast<TKXSplitter*>(host->Controls(i))) splitter->Perform(CM_MOUSEENTER);
}

const bool kRegistered = RegisterDemoSection({"everyday", 50, 420, 150, &BuildToggles, nullptr}) &&
                         RegisterDemoSection({"everyday", 60, 300, 150, &BuildSplitter, &ShowSplitterHot});

}  // namespace
