// The report list of the lists page: the slides of a slideshow in a skinned
// list view with check boxes, a sorted column with its mark, and the
// rendering progress drawn as bars. Its texts come from the ENU file: the
// column captions and the rows (cells split by tabs) ride on two hidden
// labels that the form's translation fills.
#include "controls/lists/KXComCtrls.h"
#include "controls/KXExtCtrls.h"
#include "demo/DemoSections.h"

namespace {

constexpr int kWidth = 520, kHeight = 220;

TKXListView* View(TWinControl* host) {
  return dynamic_cast<TKXListView*>(host->Owner()->FindComponent(u"lvwDemoSlides"));
}

std::vector<UnicodeString> Split(const UnicodeString& text, char16_t separator) {
  std::vector<UnicodeString> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == UnicodeString::npos ? UnicodeString::npos : at - start));
    if (at == UnicodeString::npos) return parts;
    start = at + 1;
  }
}

UnicodeString HiddenText(TWinControl* host, const char16_t* name) {
  auto* label = dynamic_cast<TKXLabel*>(host->Owner()->FindComponent(name));
  return label ? label->Caption() : UnicodeString();
}

void Build(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblListView");
  for (const char16_t* name : {u"lblDemoSlideColumns", u"lblDemoSlideRows"})
    AddDemoLabel(host, name, 0, 0, 0, 0)->SetVisible(false);
  auto* view = new TKXListView(owner);
  view->SetName(u"lvwDemoSlides");
  view->SetParent(host);
  view->SetBounds(0, 24, kWidth, kHeight - 24);
  view->SetViewStyle(vsReport);
  view->SetCheckboxes(true);
  view->SetRowSelect(true);
  view->SetShowSortMark(true);
  view->SetColLines(true);
  view->SetProgressSkin(u"ProgressBar");
  view->SetProgressColumn(2);
  view->SetHideSelection(false);
  // Columns may be dragged into another order by their header cells.
  view->SetFullDrag(true);
  // The flat one-pixel frame in the skin's border colour.
  view->SetCtl3D(false);
  view->SetBorderColor(static_cast<TColor>(0xD2C7BF));
}

// The texts came with the translation: columns and rows go in.
void Ready(TWinControl* host) {
  TKXListView* view = View(host);
  if (!view) return;
  const int widths[] = {190, 80, 130, 110};
  const auto columns = Split(HiddenText(host, u"lblDemoSlideColumns"), u'\t');
  for (size_t i = 0; i < columns.size(); ++i) {
    TKXListColumn* column = view->Columns()->Add();
    column->SetCaption(columns[i]);
    column->SetWidth(i < std::size(widths) ? widths[i] : 80);
    if (i == 1) column->SetAlignment(taRightJustify);
  }
  if (view->Columns()->Count() > 0) view->Column(0)->SetSortMark(TKXColumnSortStyle::smsAsc);
  view->Items()->BeginUpdate();
  for (const auto& row : Split(HiddenText(host, u"lblDemoSlideRows"), u'\n')) {
    const auto cells = Split(row, u'\t');
    if (cells.empty() || cells[0].empty()) continue;
    TKXListItem* item = view->Items()->Add();
    item->SetCaption(cells[0]);
    for (size_t i = 1; i < cells.size(); ++i) item->SubItems()->Add(cells[i]);
  }
  view->Items()->EndUpdate();
  for (int i = 0; i < view->Items()->Count(); ++i) view->Items()->Item(i)->SetChecked(i != 3);
  if (view->Items()->Count() > 1) view->Items()->Item(1)->SetSelected(true);
}

const bool kRegistered = RegisterDemoSection({"lists", 10, kWidth, kHeight, &Build, nullptr, &Ready});

}  // namespace
