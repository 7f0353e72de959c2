// The skinned edit and the button edit on the headless display: how skin
// items are laid out, the client rectangles the frames and buttons leave,
// the button's mouse and keys, ButtonMode, auto height, and the text
// background of a transparent edit.
#include "controls/KXEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

// Tests TKXEdit, TKXButtonEdit and TKXSpinEdit, largely from tables whose rows run through one
// loop, with SCOPED_TRACE naming the row that failed. Add creates an edit inside a parent, and
// Client reads the client rectangle from the window itself. ScreenPoint measures from the window's
// outer corner, because the buttons lie outside the client area, and MoveTo sends the mouse there
// and pumps. In the interaction tests one edit is carried from step to step, so the order of the
// steps matters.
class KXEditTest : public ControlsTest {
protected:
  // The parent is also the owner, so edits left behind go with the form. The default size of 200
  // by 24 is the base of the client sizes expected further down.
  template <class T>
  T* Add(TWinControl* parent, int x, int y, int w = 200, int h = 24) {
    auto* edit = new T(parent);
    edit->SetParent(parent);
    edit->SetBounds(x, y, w, h);
    return edit;
  }
  static TRect Client(TWinControl* c) {
    RECT r{};
    GetClientRect(c->Handle(), &r);
    return TRect(r);
  }
  static POINT ScreenPoint(TWinControl* c, int x, int y) {
    RECT r{};
    GetWindowRect(c->Handle(), &r);
    return POINT{r.left + x, r.top + y};
  }
  void MoveTo(TWinControl* c, int x, int y) {
    const POINT p = ScreenPoint(c, x, y);
    vcltest::MouseMove(p.x, p.y);
    Pump();
  }
};

// Each item a skin may give the edits, with the part that frames them.
TEST_F(KXEditTest, SkinItemLayoutTable) {
  testsupport::TTempFolder folder;
  // The layout goes by the number of states, so these lists differ in length only.
  const char* five = "<State type=\"box\"/><State type=\"box\"/><State type=\"box\"/><State type=\"box\"/>"
                     "<State type=\"box\"/>";
  const char* four = "<State type=\"box\"/><State type=\"box\"/><State type=\"box\"/><State type=\"box\"/>";
  const char* three = "<State type=\"box\"/><State type=\"box\"/><State type=\"box\"/>";
  const char* two = "<State type=\"box\"/><State type=\"box\"/>";
  // The button comes first when part 0 is named Button, also spelled "button", has at least three
  // states, and part 2 is named Frame or has fewer than three. LayThirdFewStates passes with three
  // and two; LayButtonTwoStates fails on its two; LayThirdFull fails because its unnamed third
  // part has four. In the failing rows part 0 is the frame.
  const struct {
    const char* item;
    std::string parts;
    bool buttonFirst;
    int frameId;  // -1: none
    // Follows the TransparentMode of whichever part is the frame: part 2 in LayButtonFirst, part 0
    // in LayTwoParts.
    bool transparent;
  } kCases[] = {
      {"LayNormal", std::string("<Part>") + five + "</Part><Part>" + four + "</Part><Part>" + four + "</Part>",
       false, 0, false},
      {"LayButtonFirst",
       std::string("<Part Name=\"Button\">") + four + "</Part><Part>" + four +
           "</Part><Part Name=\"Frame\" TransparentMode=\"Alpha\">" + five + "</Part>",
       true, 2, true},
      {"LayThirdFewStates", std::string("<Part Name=\"button\">") + three + "</Part><Part>" + four + "</Part><Part>" +
                                two + "</Part>",
       true, 2, false},
      {"LayButtonTwoStates",
       std::string("<Part Name=\"Button\">") + two + "</Part><Part>" + four + "</Part><Part Name=\"Frame\">" + five +
           "</Part>",
       false, 0, false},
      {"LayThirdFull", std::string("<Part Name=\"Button\">") + four + "</Part><Part>" + four + "</Part><Part>" +
                           four + "</Part>",
       false, 0, false},
      {"LayTwoParts", std::string("<Part TransparentMode=\"Alpha\">") + five + "</Part><Part>" + four + "</Part>",
       false, 0, true},
      {"LayMissing", "", false, -1, false},
  };
  // Writes one file per item, named after it. LayMissing has no parts and gets no file, so its
  // lookup has to end in a null item.
  for (const auto& c : kCases)
    if (!c.parts.empty())
      testsupport::WriteBytes(folder.Sub(std::string(c.item) + ".xml"),
                              std::string("<Skin><Item name=\"") + c.item + "\">" + c.parts + "</Item></Skin>");
  // No skin file is loaded by name here: with the path set, SetSkinName is enough to find an item
  // in the file that bears its name.
  SkinEngine->SetSkinPath(folder.WPath());

  for (const auto& c : kCases) {
    SCOPED_TRACE(c.item);
    TKXEdit edit(nullptr);
    edit.SetSkinName(UTF8ToString(std::string(c.item) + "(3)"));  // the part number is ignored
    EXPECT_EQ(edit.SkinName(), UTF8ToString(c.item));
    EXPECT_EQ(edit.SkinItem() != nullptr, c.frameId >= 0);
    EXPECT_EQ(edit.ButtonFirst(), c.buttonFirst);
    TSkinItemPart* frame = edit.FramePart();
    // A null frame is turned into -1, so this comparison also covers the row without an item.
    EXPECT_EQ(frame ? frame->Id : -1, c.frameId);
    EXPECT_EQ(edit.Transparent(), c.transparent);
    // With the button first the order is button, glyph, frame, so these two Ids go with a frame Id
    // of 2.
    if (c.buttonFirst) {
      EXPECT_EQ(edit.ButtonPart()->Id, 0);
      EXPECT_EQ(edit.GlyphPart()->Id, 1);
    }
  }
}

TEST_F(KXEditTest, DefaultsAndFormFiles) {
  for (const char16_t* cls : {u"TKXEdit", u"TKXButtonEdit"}) EXPECT_NE(FindClass(cls), nullptr);
  for (const char16_t* name : {u"BorderColor", u"SkinName", u"Alignment", u"NumberOnly", u"Transparent"})
    EXPECT_NE(GetPropInfo(TKXEdit::StaticClass(), name), nullptr) << UTF8Encode(name);
  for (const char16_t* name : {u"ButtonCaption", u"ButtonMode", u"ButtonWidth"})
    EXPECT_NE(GetPropInfo(TKXButtonEdit::StaticClass(), name), nullptr) << UTF8Encode(name);
  // Unlike the names above, this one must be absent: form files work with published properties,
  // and the button edit does not offer NumberOnly.
  EXPECT_EQ(GetPropInfo(TKXButtonEdit::StaticClass(), u"NumberOnly"), nullptr);
  TKXEdit edit(nullptr);
  EXPECT_EQ(edit.SkinName(), u"Edit");
  EXPECT_NE(edit.SkinItem(), nullptr) << "the default skin has the Edit item";
  EXPECT_TRUE(edit.Transparent()) << "its frame is alpha-transparent";
  EXPECT_EQ(edit.BorderColor(), clWindowFrame);
  TKXButtonEdit button(nullptr);
  EXPECT_EQ(button.SkinName(), u"ButtonEdit");
  EXPECT_EQ(button.ButtonWidth(), 20);
  EXPECT_NE(button.ButtonPart(), nullptr);
  EXPECT_NE(button.GlyphPart(), nullptr);
}

TEST_F(KXEditTest, ClientRectanglesLeaveRoomForFrameAndButtons) {
  TForm* form = MakeForm(50, 50, 400, 300);
  // Every edit starts at 200 by 24. The 3D frame takes 2 pixels a side, giving 196 by 20; the flat
  // one takes 1, giving 198 by 22. The button takes 20 more of the width: 200 - 4 - 20 = 176, or
  // 180 without a border. The spin edit's buttons take 19, which leaves 177.
  const struct {
    const char* what;
    int kind;  // 0 edit, 1 button edit, 2 spin edit
    bool ctl3d;
    TBorderStyle border;
    int clientWidth, clientHeight;
  } kCases[] = {
      {"edit, 3D frame", 0, true, bsSingle, 196, 20},
      {"edit, flat frame", 0, false, bsSingle, 198, 22},
      {"edit, no border", 0, true, bsNone, 200, 24},
      {"button edit", 1, true, bsSingle, 176, 20},
      {"button edit, no border", 1, true, bsNone, 180, 24},
      {"spin edit", 2, true, bsSingle, 177, 20},
  };
  form->Show();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The casts give the three branches one common type, which the conditional operator needs.
    TKXCustomEdit* edit = c.kind == 0   ? static_cast<TKXCustomEdit*>(Add<TKXEdit>(form, 10, 10))
                          : c.kind == 1 ? static_cast<TKXCustomEdit*>(Add<TKXButtonEdit>(form, 10, 10))
                                        : static_cast<TKXCustomEdit*>(Add<TKXSpinEdit>(form, 10, 10));
    // Switched off before anything else, so that the height stays at 24 and does not follow the
    // font.
    edit->SetAutoSize(false);
    edit->SetCtl3D(c.ctl3d);
    edit->SetBorderStyle(c.border);
    Pump();
    const TRect client = Client(edit);
    EXPECT_EQ(client.Width(), c.clientWidth);
    EXPECT_EQ(client.Height(), c.clientHeight);
    const int border = c.border == bsSingle ? (c.ctl3d ? 2 : 1) : 0;
    EXPECT_EQ(edit->BorderWidthX(), border);
    // The next row's edit goes to the same place, so this one has to leave first.
    delete edit;
  }
  // A wider button takes more of the client at once.
  auto* button = Add<TKXButtonEdit>(form, 10, 10);
  Pump();
  // The client width is read without a Pump in between, so the new width has to take effect inside
  // the setter: 200 - 4 - 30 = 166.
  button->SetButtonWidth(30);
  EXPECT_EQ(Client(button).Width(), 166);
  // Counted from the window's corner, the button runs from 168 to 199. The client begins after the
  // 2-pixel border and is 166 wide, so it ends at 168, just where the button starts.
  EXPECT_EQ(button->ButtonRect(false), TRect(200 - 1 - 30 - 1, 1, 199, 23));
}

TEST_F(KXEditTest, ButtonEditInteractionTable) {
  TForm* form = MakeForm(50, 50, 400, 200);
  auto* edit = Add<TKXButtonEdit>(form, 20, 20);
  // Holds the focus at the start, so that the press on the button can be seen to move it.
  auto* other = Add<TKXEdit>(form, 20, 80);
  std::vector<std::string> log;
  edit->OnButtonClick = [&](TObject*) { log.push_back("click"); };
  edit->OnButtonMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); };
  edit->OnButtonMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
  form->Show();
  form->FocusControl(other);
  Pump();

  // The button of a 200-pixel edit begins at 200 - 1 - 20 - 1 = 178, so x = 190 is on it and x =
  // 40 is in the text.
  const POINT button = {190, 12}, text = {40, 12};
  // The hit test takes a screen point. HTOBJECT on the button keeps it apart from the text, where
  // the answer must be something else.
  EXPECT_EQ(SendMessage(edit->Handle(), WM_NCHITTEST, 0, PointToLParam(ScreenPoint(edit, button.x, button.y))),
            HTOBJECT);
  EXPECT_NE(SendMessage(edit->Handle(), WM_NCHITTEST, 0, PointToLParam(ScreenPoint(edit, text.x, text.y))),
            HTOBJECT);

  // The two flags are the state after the action; log holds the events raised by that action
  // alone.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool hot, pressed;
    std::vector<std::string> log;
  };
  // A release over the button raises click before up, and a release away from it raises neither.
  // Leaving with the button held ends hot but not pressed. Alt+Down clicks without touching either
  // flag and depends on the focus gained in the earlier press.
  const Step steps[] = {
      {"over the button", [&] { MoveTo(edit, button.x, button.y); }, true, false, {}},
      {"press", [&] { vcltest::LeftDown(); Pump(); }, true, true, {"down"}},
      {"release clicks", [&] { vcltest::LeftUp(); Pump(); }, true, false, {"click", "up"}},
      {"press again", [&] { vcltest::LeftDown(); Pump(); }, true, true, {"down"}},
      {"leave while held", [&] { MoveTo(edit, text.x, text.y); }, false, true, {}},
      {"release away: no click", [&] { vcltest::LeftUp(); Pump(); }, false, false, {}},
      {"Alt+Down clicks", [&] { vcltest::KeyDown(VK_MENU); vcltest::Key(VK_DOWN); vcltest::KeyUp(VK_MENU); Pump(); },
       false, false, {"click"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Emptied before each action, so a late event from one step shows up as an error in the next.
    log.clear();
    s.act();
    EXPECT_EQ(edit->ButtonHot(), s.hot);
    EXPECT_EQ(edit->ButtonPressed(), s.pressed);
    EXPECT_EQ(log, s.log);
    if (std::string(s.what) == "press") {
      EXPECT_TRUE(edit->Focused()) << "a press on the button focuses the edit";
    }
  }
}

// The left button held in the text presses the edit (its frame shows it);
// the click focuses it and places the caret.
TEST_F(KXEditTest, AClickInTheTextPressesAndFocuses) {
  TForm* form = MakeForm(50, 50, 400, 200);
  auto* edit = Add<TKXEdit>(form, 20, 20);
  // Takes the focus first; otherwise the check at the end could pass without the click having done
  // anything.
  auto* other = Add<TKXEdit>(form, 20, 80);
  edit->SetText(u"some words here");
  form->Show();
  form->FocusControl(other);
  Pump();
  MoveTo(edit, 150, 12);
  vcltest::LeftDown();
  Pump();
  // Read between the two pumped halves of the click, since the pressed state lasts only while the
  // button is held.
  EXPECT_TRUE(edit->Pressed());
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(edit->Pressed());
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->SelLength(), 0);
}

TEST_F(KXEditTest, ButtonModeMakesTheWholeEditAButton) {
  TForm* form = MakeForm(50, 50, 400, 200);
  auto* edit = Add<TKXButtonEdit>(form, 20, 20);
  int clicks = 0;
  edit->OnButtonClick = [&](TObject*) { ++clicks; };
  // Set to true first, so that the check below shows ButtonMode switching it off rather than
  // finding it off already.
  edit->SetAutoSelect(true);
  edit->SetButtonMode(true);
  EXPECT_FALSE(edit->AutoSelect());
  form->Show();
  Pump();
  // x = 30 is far left of the button, yet it has to answer as the button does, because the mode
  // extends the button over the text.
  EXPECT_EQ(SendMessage(edit->Handle(), WM_NCHITTEST, 0, PointToLParam(ScreenPoint(edit, 30, 12))), HTOBJECT);
  MoveTo(edit, 30, 12);
  EXPECT_TRUE(edit->ButtonHot());
  vcltest::LeftDown();
  Pump();
  EXPECT_TRUE(edit->Pressed()) << "the whole edit looks pressed";
  EXPECT_TRUE(edit->Focused());
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(edit->Pressed());
  // Only the return value matters: it is false when there is no caret to report.
  POINT caret{};
  EXPECT_FALSE(GetCaretPos(&caret)) << "the button look has no caret";

  // Writing false clears only ButtonMode: the look stays.
  edit->SetButtonMode(false);
  // The hit test goes by ButtonMode itself, so the same point counts as text again.
  EXPECT_NE(SendMessage(edit->Handle(), WM_NCHITTEST, 0, PointToLParam(ScreenPoint(edit, 30, 12))), HTOBJECT);
}

TEST_F(KXEditTest, AutoHeightFollowsTheFont) {
  TForm* form = MakeForm(50, 50, 400, 200);
  // Starts at 50, so a height that matches the font can only come from AutoSize.
  auto* edit = Add<TKXEdit>(form, 20, 20, 200, 50);
  edit->SetAutoSize(true);
  // Works out the height from the edit's font as it is at the time of the call: the font's line
  // height plus 8. The old font is selected back before the device context is released, since the
  // context is shared with others and the font belongs to the edit.
  auto expected = [&] {
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, GetFontHandle(*edit->Font()));
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight + 8;
  };
  edit->Font()->SetSize(9);
  EXPECT_EQ(edit->Height(), expected());
  const int small = edit->Height();
  edit->Font()->SetSize(20);
  EXPECT_EQ(edit->Height(), expected());
  EXPECT_GT(edit->Height(), small);
  edit->SetBorderStyle(bsNone);
  edit->Font()->SetSize(10);
  EXPECT_EQ(edit->Height(), expected()) << "the same 8 pixels without a border";
  edit->SetAutoSize(false);
  // Size 9 would bring the height back to small. It stays at the value for size 10, which is what
  // the comparison with small detects.
  edit->Font()->SetSize(9);
  EXPECT_GT(edit->Height(), small) << "without AutoSize the height stays";
}

// The skin behind the text: an unfocused transparent skinned edit shows its
// frame image under the text and its parent round the frame's corners; a
// focused one a plain field in its colour.
TEST_F(KXEditTest, UnfocusedTransparentEditShowsItsSkinBehindTheText) {
  // TColor holds blue in its high byte, while Pixel returns red there, so this colour reads back
  // as 0xC05030 in the corner check.
  constexpr TColor kParent = TColor(0x3050C0);  // a strong colour no skin image has
  TForm* form = MakeForm(50, 50, 300, 120, kParent);
  auto* unfocused = Add<TKXEdit>(form, 20, 20);
  auto* focused = Add<TKXEdit>(form, 20, 70);
  // Both edits get the same colour and text, so the focus is the only difference between them.
  for (TKXEdit* e : {unfocused, focused}) {
    ASSERT_TRUE(e->Transparent());
    e->SetColor(clYellow);
    e->SetText(u"i");
  }
  form->Show();
  form->FocusControl(focused);
  Pump();
  // Paints everything again once the focus has settled, so neither edit still shows a state from
  // before.
  form->Repaint();
  Pump();
  HWND top = form->Handle();
  const DWORD field = 0xFCFBFB & 0xFFFFFF;  // the frame image's field, as RGB
  // Swaps the outer bytes into the order Pixel returns: 0xFCFBFB becomes 0xFBFBFC, with green left
  // in the middle.
  const DWORD fieldRgb = ((field & 0xFF) << 16) | (field & 0xFF00) | ((field >> 16) & 0xFF);
  // Far right in the client, away from the text.
  EXPECT_TRUE(Near(vcltest::Pixel(top, 20 + 180, 20 + 12), fieldRgb)) << std::hex
      << vcltest::Pixel(top, 200, 32);
  // The second edit begins at y = 70, so its middle is row 82. 0xFFFF00 is the clYellow set above,
  // with no skin image over it.
  EXPECT_TRUE(Near(vcltest::Pixel(top, 20 + 180, 70 + 12), 0xFFFF00)) << std::hex << vcltest::Pixel(top, 200, 82);
  // The rounded corner shows the parent.
  EXPECT_TRUE(Near(vcltest::Pixel(top, 20, 20), 0xC05030, 40)) << std::hex << vcltest::Pixel(top, 20, 20);
}

}  // namespace
