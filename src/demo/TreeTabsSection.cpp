// The tree and tab sections of the lists page:
// - a tree of slideshows with check boxes, expanded, some checked, one selected;
// - a page control with three tabs, the first page holding a few controls.
// The nodes' texts come from the form's element in the language file
// (DemoSlideshowNodes: one node a line, children marked with a leading "-").
#include <utility>
#include <vector>

#include "controls/KXCheckBox.h"
#include "controls/lists/KXComCtrlsTree.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPageControl.h"
#include "core/xml/KXxmldom.h"
#include "demo/DemoSections.h"
#include "core/MultiLang.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kWidth = 300, kHeight = 210;

// ---- The tree ---------------------------------------------------------------------------------------
void BuildTree(TWinControl* host) {
  AddDemoTitle(host, u"lblTreeSection");
  auto* tree = new TKXTreeView(host->Owner());
  tree->SetName(u"tvDemoSlideshows");
  tree->SetParent(host);
  tree->SetBounds(0, 24, kWidth, kHeight - 24);
  tree->SetCtl3D(false);  // the flat frame in the border colour
  tree->SetCheckboxes(true);
  tree->SetHideSelection(false);
  tree->SetReadOnly(true);
  // A press on a box checks or clears it.
  tree->OnCheckItem = [](TObject*, TTreeNode* node, bool checked) { node->SetStateIndex(checked ? 1 : 2); };
}

// The nodes, once the texts are in.
void FillTree(TWinControl* host) {
  auto* tree = dynamic_cast<TKXTreeView*>(host->Owner()->FindComponent(u"tvDemoSlideshows"));
  TLanguageItem* language = LanguageMgr()->CurrentItem();
  IXMLNodePtr form = language ? language->FindFormNode(host->Owner()) : nullptr;
  IXMLNodePtr nodes = form ? form->GetChildNodes()->FindNode(u"DemoSlideshowNodes") : nullptr;
  if (!tree || !nodes) return;
  TStringList lines;
  lines.SetText(nodes->GetText());
  tree->Items()->BeginUpdate();
  tree->Items()->Clear();
  TTreeNode* top = nullptr;
  int count = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    UnicodeString text = lines.Get(i);
    if (text.empty()) continue;
    TTreeNode* node = text[0] == u'-' && top ? tree->Items()->AddChild(top, text.substr(1))
                                             : (top = tree->Items()->Add(nullptr, text));
    if (count++ % 3 != 2) node->SetStateIndex(2);
  }
  tree->Items()->EndUpdate();
  tree->FullExpand();
  if (tree->Items()->Count() > 1) tree->SetSelected(tree->Items()->Item(1));
}

// ---- The page control -----------------------------------------------------------------------------
void BuildPages(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblPageSection");
  auto* pages = new TKXPageControl(owner);
  pages->SetName(u"pgcDemo");
  pages->SetParent(host);
  pages->SetBounds(0, 24, kWidth, kHeight - 24);
  const char16_t* kSheets[] = {u"tabDemoGeneral", u"tabDemoMusic", u"tabDemoOutput"};
  std::vector<TKXTabSheet*> sheets;
  for (const char16_t* name : kSheets) {
    auto* sheet = new TKXTabSheet(owner);
    sheet->SetName(name);
    sheet->SetPageControl(pages);
    sheets.push_back(sheet);
  }
  TKXTabSheet* first = sheets[0];
  // The other pages carry a few choices each, so that switching shows a page.
  const std::pair<int, const char16_t*> kPageChecks[] = {{1, u"chkDemoFitMusic"},
                                                         {1, u"chkDemoFadeMusic"},
                                                         {2, u"chkDemoMenu"},
                                                         {2, u"chkDemoKeepCopy"}};
  int pageY[3] = {0, 14, 14};
  for (const auto& [page, name] : kPageChecks) {
    auto* check = new TKXCheckBox(owner);
    check->SetName(name);
    check->SetParent(sheets[static_cast<size_t>(page)]);
    check->SetBounds(12, pageY[page], 250, 22);
    pageY[page] += 28;
  }
  AddDemoLabel(first, u"lblDemoTitle", 12, 14, 80, 20);
  auto* edit = new TKXEdit(owner);
  edit->SetName(u"edtDemoTitle");
  edit->SetParent(first);
  edit->SetBounds(96, 10, 170, 24);
  const char16_t* kChecks[] = {u"chkDemoLoop", u"chkDemoCaptions"};
  int y = 48;
  for (const char16_t* name : kChecks) {
    auto* check = new TKXCheckBox(owner);
    check->SetName(name);
    check->SetParent(first);
    check->SetBounds(12, y, 250, 22);
    y += 28;
  }
  pages->SetActivePage(first);
}

const bool kRegistered = RegisterDemoSection({"lists", 20, kWidth, kHeight, &BuildTree, nullptr, &FillTree}) &&
                         RegisterDemoSection({"lists", 30, kWidth, kHeight, &BuildPages, nullptr});

}  // namespace
