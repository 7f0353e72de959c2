#pragma once
// What the list view tests share: the list form fixture (headless display,
// fake clock, a white 400 x 300 form), views made with items "Item i" and a
// sub-item "Sub i" under two columns (100 and 80 wide), clicks on items and
// the selection as a set.
#include <gtest/gtest.h>

#include <set>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrlsListView.h"
#include "platform/vcl/ListTestSupport.h"

namespace lvtest {

class ListViewTest : public listtest::ListFormTest {
public:
  using listtest::ListFormTest::Key;
  using listtest::ListFormTest::Pump;
  // A view at (10, 10) of the size (height 0: 200), shown, with count items.
  TListView* AddView(TViewStyle style, int count, int width = 300, int height = 200) {
    auto* view = new TListView(form);
    view->SetParent(form);
    view->SetBounds(10, 10, width, height ? height : 200);
    view->SetViewStyle(style);
    TListColumn* c0 = view->Columns()->Add();
    c0->SetCaption(u"Name");
    c0->SetWidth(100);
    TListColumn* c1 = view->Columns()->Add();
    c1->SetCaption(u"Size");
    c1->SetWidth(80);
    for (int i = 0; i < count; ++i) {
      TListItem* item = view->Items()->Add();
      item->SetCaption(u"Item " + IntToStr(i));
      item->SubItems()->Add(u"Sub " + IntToStr(i));
    }
    form->Show();
    Pump();
    return view;
  }
  static RECT ItemRect(TListView* view, int index, int code) {
    RECT r{code, 0, 0, 0};
    SendMessage(view->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  static int HeaderHeight(TListView* view) {
    HWND header = reinterpret_cast<HWND>(SendMessage(view->Handle(), LVM_GETHEADER, 0, 0));
    RECT r{};
    GetWindowRect(header, &r);
    return r.bottom - r.top;
  }
  // Sizes the view so that a report page shows rows whole rows.
  void SetHeightForRows(TListView* view, int rows) {
    const RECT r = ItemRect(view, 0, LVIR_BOUNDS);
    const int rowH = r.bottom - r.top;
    RECT client{};
    GetClientRect(view->Handle(), &client);
    const int frame = view->Height() - client.bottom;
    view->SetBounds(view->Left(), view->Top(), view->Width(), HeaderHeight(view) + rows * rowH + frame + rowH / 2);
    Pump();
  }
  // Clicks the middle of an item's label with the modifier held (0: none).
  void ClickItem(TListView* view, int index, UINT modifier = 0) {
    const RECT r = ItemRect(view, index, LVIR_LABEL);
    ClickClient(view, r.left + 10, (r.top + r.bottom) / 2, modifier);
  }
  void ClickClient(TListView* view, int x, int y, UINT modifier = 0) {
    if (modifier) vcltest::KeyDown(modifier);
    Pump();
    POINT p{x, y};
    ClientToScreen(view->Handle(), &p);
    vcltest::Click(p.x, p.y);
    Pump();
    if (modifier) vcltest::KeyUp(modifier);
    Pump();
    clock.Advance(1000);  // no double click with the next one
  }
  static std::set<int> Selected(TListView* view) {
    std::set<int> s;
    for (int i = 0; i < view->Items()->Count(); ++i)
      if (view->Items()->Item(i)->Selected()) s.insert(i);
    return s;
  }
  static UnicodeString ItemTextOf(TListView* view, int index, int sub) {
    char16_t buffer[256] = {};
    LVITEMW lv;
    lv.iSubItem = sub;
    lv.pszText = buffer;
    lv.cchTextMax = 256;
    SendMessage(view->Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lv));
    return UnicodeString(buffer);
  }
};

}  // namespace lvtest
