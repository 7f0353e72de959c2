// The skinned push button on the headless display with the default skin:
// the keys of a dialog button (Enter, Escape, accelerators, the space bar),
// the form's modal result, mouse presses and double clicks, and the face of
// each state as the skin draws it.
#include "controls/KXButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

// A control that takes the focus and is no button.
class TFocusBox : public TCustomControl {
public:
  // Marked as a tab stop like an ordinary input control; the tests give it the focus so that a key
  // arrives while no button is focused.
  explicit TFocusBox(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
};

// Buttons made by AddButton report into one list, so a test can tell which button clicked and in
// what order, whether the mouse, a key or code caused it.
class KXButtonTest : public ControlsTest {
protected:
  // The form is owner and parent at once. The caption is emptied after the name is set, so that no
  // text lies over the middle of the button, where the state test reads the face colour; tests
  // that need a caption set it afterwards.
  TKXButton* AddButton(TForm* form, const char16_t* name, int x, int y, int w = 80, int h = 30) {
    auto* b = new TKXButton(form);
    b->SetName(name);
    b->SetParent(form);
    b->SetBounds(x, y, w, h);
    b->SetCaption(u"");
    // The handler keeps plain pointers to the fixture and the button, so both have to be alive
    // whenever the button clicks.
    b->OnClick = [this, b](TObject*) { clicks.push_back(b->Name()); };
    return b;
  }
  std::vector<UnicodeString> clicks;
};

TEST_F(KXButtonTest, PublishedAndRegisteredForFormFiles) {
  EXPECT_EQ(FindClass(u"TKXButton"), TKXButton::StaticClass());
  // Form files name properties as text, and this lookup goes through the published type
  // information: a property that is not published gives null and could not be loaded.
  for (const char16_t* name : {u"SkinName", u"GlyphSkinName", u"Glyph", u"Layout", u"Margin", u"Spacing",
                               u"DownOffset", u"Transparent", u"Default", u"Cancel", u"ModalResult", u"TabStop",
                               u"Caption", u"Anchors", u"DoubleBuffered", u"OnClick"})
    EXPECT_NE(GetPropInfo(TKXButton::StaticClass(), name), nullptr) << UTF8Encode(name);
  // Without an owner nothing else deletes this stack object, and without a parent nothing is
  // inherited, so the values below are those the constructor and the skin give.
  TKXButton b(nullptr);
  EXPECT_EQ(b.SkinName(), u"Button");
  EXPECT_NE(b.SkinPart(), nullptr) << "the default skin has the Button item";
  EXPECT_EQ(b.Width(), 75);
  EXPECT_EQ(b.Height(), 25);
  EXPECT_TRUE(b.TabStop());
  // The skin's button part is alpha-transparent: the button shows its parent
  // round its corners, from a buffer.
  EXPECT_TRUE(b.Transparent());
  EXPECT_TRUE(b.DoubleBuffered());
}

TEST_F(KXButtonTest, EnterEscapeAndModifiersPickTheButtonThatClicks) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXButton* def = AddButton(form, u"def", 10, 10);
  def->SetDefault(true);
  // The three buttons carry different results, so the form's modal result identifies the button
  // that clicked.
  def->SetModalResult(mrOk);
  TKXButton* cancel = AddButton(form, u"cancel", 100, 10);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  TKXButton* plain = AddButton(form, u"plain", 190, 10);
  plain->SetModalResult(mrRetry);
  auto* box = new TFocusBox(form);
  box->SetParent(form);
  box->SetBounds(10, 60, 80, 30);
  form->Show();
  Pump();

  struct Case {
    const char* what;
    TWinControl* focus;
    UINT vk;
    UINT modifier;  // 0: none
    // Names in click order; an empty list means that the key must not click any button.
    std::vector<UnicodeString> clicked;
    TModalResult modalResult;  // of the form afterwards (set to mrAbort before)
  };
  // The rows do not depend on each other, since the loop sets the focus, the list and the result
  // anew for each. Third row: the box has the focus, Enter goes to the default button, clicks
  // becomes {def} and the result goes from mrAbort to mrOk. With a modifier held, the list stays
  // empty and mrAbort remains.
  const Case cases[] = {
      {"Enter on a focused button clicks it, not the default", plain, VK_RETURN, 0, {u"plain"}, mrRetry},
      {"Enter on the focused cancel button clicks it", cancel, VK_RETURN, 0, {u"cancel"}, mrCancel},
      {"Enter on another control clicks the default", box, VK_RETURN, 0, {u"def"}, mrOk},
      {"Enter on the focused default button", def, VK_RETURN, 0, {u"def"}, mrOk},
      {"Escape clicks the cancel button from a button", plain, VK_ESCAPE, 0, {u"cancel"}, mrCancel},
      {"Escape clicks the cancel button from another control", box, VK_ESCAPE, 0, {u"cancel"}, mrCancel},
      {"Ctrl+Enter clicks nothing", box, VK_RETURN, VK_CONTROL, {}, mrAbort},
      {"Shift+Enter clicks nothing", plain, VK_RETURN, VK_SHIFT, {}, mrAbort},
      {"Alt+Enter clicks nothing", box, VK_RETURN, VK_MENU, {}, mrAbort},
      {"Ctrl+Enter on the default button clicks nothing", def, VK_RETURN, VK_CONTROL, {}, mrAbort},
      {"Ctrl+Escape clicks nothing", plain, VK_ESCAPE, VK_CONTROL, {}, mrAbort},
      {"Shift+Escape clicks nothing", box, VK_ESCAPE, VK_SHIFT, {}, mrAbort},
  };
  for (const Case& c : cases) {
    form->FocusControl(c.focus);
    Pump();
    // The key goes to the window with the focus, so a row whose focus did not arrive would test
    // another case; the test stops here instead.
    ASSERT_EQ(GetFocus(), c.focus->Handle()) << c.what;
    clicks.clear();
    // No button has mrAbort, so finding it afterwards proves that no click wrote a result, while
    // any click replaces it.
    form->SetModalResult(mrAbort);
    // The modifier goes down before the key and up after it, so that it counts as held while the
    // key is handled.
    if (c.modifier) vcltest::KeyDown(c.modifier);
    vcltest::Key(c.vk);
    if (c.modifier) vcltest::KeyUp(c.modifier);
    Pump();
    EXPECT_EQ(clicks, c.clicked) << c.what;
    EXPECT_EQ(form->ModalResult(), c.modalResult) << c.what;
  }

  // A cancel button that cannot take the focus does not take Escape, and
  // without a cancel button Escape clicks nothing.
  for (bool disable : {true, false}) {
    // Each pass takes away one condition only: first the button is disabled but still the cancel
    // button, then it is enabled again but no longer the cancel button.
    cancel->SetEnabled(!disable);
    cancel->SetCancel(disable);
    form->FocusControl(box);
    Pump();
    clicks.clear();
    vcltest::Key(VK_ESCAPE);
    Pump();
    EXPECT_TRUE(clicks.empty()) << disable;
  }
}

TEST_F(KXButtonTest, ActiveFollowsTheFocusAmongButtons) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXButton* a = AddButton(form, u"a", 10, 10);
  TKXButton* b = AddButton(form, u"b", 100, 10);
  auto* box = new TFocusBox(form);
  box->SetParent(form);
  box->SetBounds(10, 60, 80, 30);
  form->Show();
  // Active is read after Pump in each step, once the messages of the focus change have been
  // handled. Moving the focus from a to b must end it on one and start it on the other.
  form->FocusControl(a);
  Pump();
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(b->Active());
  form->FocusControl(b);
  Pump();
  EXPECT_FALSE(a->Active());
  EXPECT_TRUE(b->Active());
  form->FocusControl(box);
  Pump();
  EXPECT_FALSE(b->Active()) << "losing the focus ends Active";
  // The button is already inactive here; disabling it must not bring Active back.
  b->SetEnabled(false);
  EXPECT_FALSE(b->Active());
}

TEST_F(KXButtonTest, ModalResultOfTheClickedButtonEndsTheModalForm) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXButton* yes = AddButton(form, u"yes", 10, 10);
  yes->SetModalResult(mrYes);
  TKXButton* none = AddButton(form, u"none", 100, 10);
  // Clicked once the form is on the screen (its loop idle): a click made
  // before a modal form is drawn presses nothing.
  bool clicked = false;
  // ShowModal does not return until the form has a result, so the click has to come from inside
  // its message loop. The handler refers to local variables of this test and is therefore removed
  // again below.
  Application->OnIdle = [&](TObject*, bool& done) {
    // Tells the application that idle work is finished, so that it waits for the next message
    // instead of calling idle again at once.
    done = true;
    if (clicked) return;
    // Set before the click is sent, so that a further idle call cannot send a second one.
    clicked = true;
    // Screen coordinates of the middle of yes: form at 100, button at 10, half of 80 by 30, which
    // gives (150, 125).
    vcltest::Click(100 + 10 + 40, 100 + 10 + 15);
  };
  EXPECT_EQ(form->ShowModal(), mrYes);
  Application->OnIdle = nullptr;
  EXPECT_EQ(clicks, std::vector<UnicodeString>{u"yes"});

  // A button without a modal result still sets it: to 0.
  form->SetModalResult(mrAbort);
  // Called from code after the modal loop has ended: the click writes the button's own mrNone over
  // mrAbort, so a button without a result also clears an earlier one.
  none->Click();
  EXPECT_EQ(form->ModalResult(), mrNone);
}

TEST_F(KXButtonTest, SpaceBarPressesAndClicksOnRelease) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXButton* b = AddButton(form, u"b", 10, 10);
  form->Show();
  form->FocusControl(b);
  Pump();
  // Key down and key up are sent apart, with a Pump after each, so that the pressed state in
  // between can be seen and the click tied to the release.
  vcltest::KeyDown(VK_SPACE);
  Pump();
  EXPECT_TRUE(b->Pressed());
  EXPECT_TRUE(clicks.empty());
  vcltest::KeyUp(VK_SPACE);
  Pump();
  EXPECT_FALSE(b->Pressed());
  EXPECT_EQ(clicks, std::vector<UnicodeString>{u"b"});
}

TEST_F(KXButtonTest, AcceleratorClicksAVisibleEnabledButton) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXButton* go = AddButton(form, u"go", 10, 10);
  go->SetCaption(u"&Go");
  TKXButton* hidden = AddButton(form, u"hidden", 100, 10);
  hidden->SetCaption(u"&Hide");
  // The hidden button keeps its accelerator in the caption, so Alt+H tests visibility and not a
  // missing letter.
  hidden->SetVisible(false);
  auto* box = new TFocusBox(form);
  box->SetParent(form);
  box->SetBounds(10, 60, 80, 30);
  form->Show();
  form->FocusControl(box);
  Pump();
  // H belongs to the hidden button and X to no caption. The first entry spells out the pair type,
  // from which the element type of the list is deduced.
  for (auto [vk, text] : {std::pair<UINT, const char16_t*>{'G', u"g"}, {'H', u"h"}, {'X', u"x"}}) {
    vcltest::KeyDown(VK_MENU);
    vcltest::Key(vk, text);
    vcltest::KeyUp(VK_MENU);
    Pump();
  }
  // The list is not cleared between the keys, so a single entry also proves that Alt+H and Alt+X
  // clicked nothing.
  EXPECT_EQ(clicks, std::vector<UnicodeString>{u"go"});
}

TEST_F(KXButtonTest, DoubleClickIsTwoClicksAndLeavingEndsThePress) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXButton* b = AddButton(form, u"b", 10, 10);
  form->Show();
  Pump();
  const int cx = 100 + 10 + 40, cy = 100 + 10 + 15;
  vcltest::Click(cx, cy);
  // The second click at the same point follows at once and so can arrive as a double click; it
  // must count as a click of its own.
  vcltest::Click(cx, cy);
  Pump();
  EXPECT_EQ(clicks.size(), 2u);

  vcltest::MouseMove(cx, cy);
  vcltest::LeftDown();
  Pump();
  EXPECT_TRUE(b->Pressed());
  EXPECT_TRUE(b->Focused()) << "a press takes the focus";
  // (350, 185) is still over the form, which reaches to (400, 220), but outside the button, which
  // ends at (190, 140). The mouse button stays down meanwhile.
  vcltest::MouseMove(cx + 200, cy + 60);
  Pump();
  EXPECT_FALSE(b->Pressed());
  vcltest::MouseMove(cx, cy);
  Pump();
  EXPECT_FALSE(b->Pressed()) << "coming back does not press it again";
  vcltest::LeftUp();
  Pump();
}

TEST_F(KXButtonTest, FacesFollowTheStatesOfTheDefaultSkin) {
  // The default skin's faces (tools/gen_skin.cpp): fill and border per state.
  constexpr DWORD kFace = 0xF4F6F9, kFaceHot = 0xE9F1FC, kFaceDown = 0xD6E4F7, kFaceOff = 0xF1F1F1;
  // Pixels are read as 0xRRGGBB, so the form's clRed, which is 0x0000FF as a TColor, appears here
  // as 0xFF0000.
  constexpr DWORD kBorder = 0xBFC7D2, kAccent = 0x3D7BD0, kFormRed = 0xFF0000;
  TForm* form = MakeForm(100, 100, 300, 120, clRed);
  TKXButton* b = AddButton(form, u"b", 10, 10);
  TKXButton* other = AddButton(form, u"other", 150, 10);
  form->Show();
  // The other button takes the focus first, so that b starts neither focused nor hot and shows its
  // normal border.
  form->FocusControl(other);
  Pump();
  HWND w = form->Handle();
  // Both probes use the form's client coordinates: the face in the middle of the 80 by 30 button,
  // the border in its leftmost column at half height, clear of the rounded corners.
  auto face = [&] { return vcltest::Pixel(w, 10 + 40, 10 + 15); };
  auto border = [&] { return vcltest::Pixel(w, 10, 10 + 15); };

  EXPECT_TRUE(Near(face(), kFace)) << std::hex << face();
  EXPECT_TRUE(Near(border(), kBorder)) << std::hex << border();
  EXPECT_EQ(vcltest::Pixel(w, 10, 10), kFormRed) << "the rounded corner shows the form";

  vcltest::MouseMove(100 + 50, 100 + 25);
  Pump();
  // The hot look fades in, so a pixel read earlier could be a blend of two faces. The down look
  // below is expected right after Pump.
  SettleFades();
  EXPECT_TRUE(Near(face(), kFaceHot)) << std::hex << face();

  vcltest::LeftDown();
  Pump();
  EXPECT_TRUE(Near(face(), kFaceDown)) << std::hex << face();
  vcltest::LeftUp();
  // (380, 210) lies on the form but on neither button, so b loses the hot look and keeps the focus
  // it got from the press.
  vcltest::MouseMove(100 + 280, 100 + 110);
  Pump();
  SettleFades();
  EXPECT_TRUE(Near(face(), kFace)) << std::hex << face();
  EXPECT_TRUE(Near(border(), kAccent)) << "focused after the press: " << std::hex << border();

  // (Pressing ended the fade of the hot look; it runs out on the next paint.)
  form->FocusControl(other);
  // The other button has the focus now, so the accent border can come only from Default.
  b->SetDefault(true);
  Pump();
  SettleFades();
  EXPECT_TRUE(Near(border(), kAccent)) << "the default button looks focused: " << std::hex << border();

  b->SetEnabled(false);
  Pump();
  EXPECT_TRUE(Near(face(), kFaceOff)) << std::hex << face();
}

TEST_F(KXButtonTest, CaptionKeepsTheSkinsTextColourInEveryEnabledState) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXButton* b = AddButton(form, u"b", 10, 10, 120, 30);
  b->SetCaption(u"Continue");
  TKXButton* other = AddButton(form, u"other", 150, 10);
  form->Show();
  Pump();
  HWND w = form->Handle();
  // The button covers 10 to 130 by 10 to 40; two pixels are left out on each side so that its
  // border does not count as ink.
  const TRect area(12, 12, 128, 38);
  struct Case {
    const char* what;
    // The steps build on each other: the last one disables b, and nothing enables it again, so it
    // has to stay at the end.
    std::function<void()> set;
    bool dark;
  };
  const Case cases[] = {
      {"normal", [&] { form->FocusControl(other); }, true},
      {"focused", [&] { form->FocusControl(b); }, true},
      {"default", [&] { form->FocusControl(other); b->SetDefault(true); }, true},
      {"disabled: greyed", [&] { b->SetEnabled(false); }, false},
  };
  for (const Case& c : cases) {
    c.set();
    Pump();
    SettleFades();
    EXPECT_EQ(!InkBox(w, area).IsEmpty(), c.dark) << c.what;
  }
}

TEST_F(KXButtonTest, GlyphAndCaptionArePlacedByTheLayout) {
  TForm* form = MakeForm(100, 100, 300, 200);
  // A solid red square differs from every colour around it, so its exact place can be found from
  // the pixels.
  TBitmap red;
  red.SetSize(12, 12);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect(0, 0, 12, 12));
  TPicture glyph;
  glyph.SetBitmap(&red);

  TKXButton* alone = AddButton(form, u"alone", 10, 10, 100, 60);
  alone->SetGlyph(&glyph);
  alone->SetLayout(blGlyphTop);
  TKXButton* both = AddButton(form, u"both", 10, 100, 160, 40);
  both->SetGlyph(&glyph);
  both->SetCaption(u"WWWW");
  form->Show();
  Pump();
  HWND w = form->Handle();
  auto redBox = [&](const TRect& area) {
    return vcltest::PixelBox(w, area, [](DWORD p) {
      // Red must be high and green and blue low: 0xFF0000 passes, white 0xFFFFFF fails on green.
      // For alone, the expected box is (100 - 12) / 2 = 44 across and (60 - 12) / 2 = 24 down.
      return (p >> 16) > 0xE0 && ((p >> 8) & 255) < 0x30 && (p & 255) < 0x30;
    });
  };
  // Alone, the glyph sits in the middle: no spacing is reserved for a caption.
  EXPECT_EQ(redBox(TRect(10, 10, 110, 70)), Bounds(10 + 44, 10 + 24, 12, 12));
  // Beside a caption: glyph, 4 pixels of spacing, then the text.
  const TRect g = redBox(TRect(10, 100, 170, 140));
  const TRect text = InkBox(w, TRect(10 + 2, 100 + 2, 170 - 2, 140 - 2));
  ASSERT_EQ(g.Width(), 12);
  ASSERT_FALSE(text.IsEmpty());
  // One pixel more than the spacing is allowed, because the first letter's ink may begin slightly
  // right of where its cell starts.
  EXPECT_GE(text.Left - g.Right, 4);
  EXPECT_LE(text.Left - g.Right, 5);
  EXPECT_NEAR((g.Left - 10) + (170 - text.Right), (170 - 10) - 12 - 4 - text.Width(), 2)
      << "the pair is centred";
}

}  // namespace
