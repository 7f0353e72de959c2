// The skin buttons on the headless display with the default skin: radio
// groups, toggles and push buttons driven by the mouse, where a release
// counts as inside, the refused margin, the faces of the tool-button skin,
// a face swapped by the button's own click while the pointer stays on it,
// the associate button's repeating click on the fake clock and its caption
// glyphs, and the caption cut to fit (including a rectangle lower than one
// line, which must end).
#include "controls/KXSkinButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "core/KXClasses.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

constexpr int kFormX = 100, kFormY = 100;

class KXSkinButtonTest : public ControlsTest {
protected:
  TKXSkinButton* AddButton(TForm* form, const char16_t* name, int x, int y, int w = 60, int h = 30) {
    auto* b = new TKXSkinButton(form);
    b->SetName(name);
    b->SetParent(form);
    b->SetBounds(x, y, w, h);
    b->SetSkinName(u"ToolButton");
    b->OnClick = [this, b](TObject*) { clicks.push_back(b->Name()); };
    return b;
  }
  // Press at one point of the form's client area and release at another.
  void PressAndRelease(int x, int y, int releaseX, int releaseY) {
    vcltest::MouseMove(kFormX + x, kFormY + y);
    Pump();
    vcltest::LeftDown();
    Pump();
    vcltest::MouseMove(kFormX + releaseX, kFormY + releaseY);
    Pump();
    vcltest::LeftUp();
    Pump();
  }
  void ClickOn(TControl* c) {
    const int x = c->Left() + c->Width() / 2, y = c->Top() + c->Height() / 2;
    PressAndRelease(x, y, x, y);
  }
  std::vector<UnicodeString> clicks;
};

TEST_F(KXSkinButtonTest, PublishedWithTheirDefaults) {
  EXPECT_EQ(FindClass(u"TKXSkinButton"), TKXSkinButton::StaticClass());
  EXPECT_EQ(FindClass(u"TAssociateSkinButton"), TAssociateSkinButton::StaticClass());
  for (const char16_t* name : {u"SkinName", u"GlyphSkinName", u"Glyph", u"Down", u"GroupIndex", u"Exclusive",
                               u"AllowAllUp", u"Layout", u"Margin", u"Spacing", u"DownOffset", u"WordWrap",
                               u"Transparent", u"ThemedFrame", u"Stretch", u"Caption", u"OnClick"})
    EXPECT_NE(GetPropInfo(TKXSkinButton::StaticClass(), name), nullptr) << UTF8Encode(name);
  for (const char16_t* name : {u"SkinName", u"RepeatClk", u"Margin", u"DownOffset", u"ThemedFrame", u"OnPaint"})
    EXPECT_NE(GetPropInfo(TAssociateSkinButton::StaticClass(), name), nullptr) << UTF8Encode(name);

  TKXSkinButton b(nullptr);
  EXPECT_EQ(b.Width(), 75);
  EXPECT_EQ(b.Height(), 25);
  EXPECT_TRUE(b.ControlStyle() == TControlStyle{csCaptureMouse}) << "clicks come from the button itself";
  EXPECT_TRUE(b.Transparent()) << "no face part";
  b.SetSkinName(u"ToolButton");
  ASSERT_NE(b.SkinPart(), nullptr) << "the default skin has the tool button";
  EXPECT_TRUE(b.Transparent()) << "an alpha part";

  // Margins below -1 are refused.
  b.SetMargin(-2);
  EXPECT_EQ(b.Margin(), 4);
  b.SetMargin(-1);
  EXPECT_EQ(b.Margin(), -1);
  b.SetMargin(-5);
  EXPECT_EQ(b.Margin(), -1);

  TAssociateSkinButton a(nullptr);
  EXPECT_EQ(a.Width(), 16);
  EXPECT_EQ(a.Height(), 16);
  EXPECT_FALSE(a.ControlStyle().Contains(csCaptureMouse));
  EXPECT_TRUE(a.ComponentStyle().Contains(csSubComponent));
  EXPECT_EQ(a.GetNamePath(), u"TAssociateSkinButton");
}

TEST_F(KXSkinButtonTest, GroupsTogglesAndPushButtonsByClicks) {
  TForm* form = MakeForm(kFormX, kFormY, 460, 60);
  TKXSkinButton* r1 = AddButton(form, u"r1", 0, 10);
  TKXSkinButton* r2 = AddButton(form, u"r2", 70, 10);
  TKXSkinButton* r3 = AddButton(form, u"r3", 140, 10);
  for (TKXSkinButton* r : {r1, r2, r3}) {
    r->SetGroupIndex(1);
    r->SetExclusive(true);
  }
  TKXSkinButton* toggle = AddButton(form, u"toggle", 210, 10);
  toggle->SetExclusive(true);
  TKXSkinButton* push = AddButton(form, u"push", 280, 10);
  push->SetGroupIndex(2);
  TKXSkinButton* other = AddButton(form, u"other", 350, 10);  // another group: never touched by group 1
  other->SetGroupIndex(3);
  other->SetExclusive(true);
  other->SetDown(true);
  form->Show();
  Pump();

  TKXSkinButton* all[] = {r1, r2, r3, toggle, push, other};
  struct Step {
    const char* what;
    TKXSkinButton* click;
    const char* downs;  // r1 r2 r3 toggle push other
  };
  const Step steps[] = {
      {"a group button goes down", r1, "100001"},
      {"another one releases it", r2, "010001"},
      {"clicking the down one keeps it down", r2, "010001"},
      {"a toggle goes down", toggle, "010101"},
      {"and up again", toggle, "010001"},
      {"a group index alone does not latch", push, "010001"},
      {"the third of the group", r3, "001001"},
  };
  for (const Step& s : steps) {
    clicks.clear();
    ClickOn(s.click);
    std::string downs;
    for (TKXSkinButton* b : all) downs += b->Down() ? '1' : '0';
    EXPECT_EQ(downs, s.downs) << s.what;
    EXPECT_EQ(clicks, std::vector<UnicodeString>{s.click->Name()}) << s.what;
  }

  // A push button set down by the program comes up with its click.
  push->SetDown(true);
  ClickOn(push);
  EXPECT_FALSE(push->Down());
  // Setting one down from the program releases the group as well.
  r1->SetDown(true);
  EXPECT_FALSE(r3->Down());
  EXPECT_EQ(r1->ButtonState(), TKXSkinButton::TState::Down);
  EXPECT_EQ(r3->ButtonState(), TKXSkinButton::TState::Up);
}

TEST_F(KXSkinButtonTest, OnlyAPressAndReleaseInsideClickAndTheBottomRowIsInside) {
  TForm* form = MakeForm(kFormX, kFormY, 300, 120);
  TKXSkinButton* b = AddButton(form, u"b", 20, 20, 60, 30);
  TKXSkinButton* toggle = AddButton(form, u"toggle", 120, 20, 60, 30);
  toggle->SetExclusive(true);
  toggle->SetDown(true);
  form->Show();
  Pump();
  struct Case {
    const char* what;
    TKXSkinButton* button;
    int pressX, pressY, releaseX, releaseY;  // relative to the button
    bool click;
  };
  const Case cases[] = {
      {"inside", b, 30, 15, 30, 15, true},
      {"released on the row y = ClientHeight", b, 30, 15, 30, 30, true},
      {"released below it", b, 30, 15, 30, 31, false},
      {"released on the column x = ClientWidth", b, 30, 15, 60, 15, false},
      {"released far outside", b, 30, 15, 150, 80, false},
      {"pressed elsewhere, released inside", b, -15, 15, 30, 15, false},
      {"a down toggle released outside", toggle, 30, 15, 30, 60, false},
  };
  for (const Case& c : cases) {
    clicks.clear();
    PressAndRelease(c.button->Left() + c.pressX, c.button->Top() + c.pressY, c.button->Left() + c.releaseX,
                    c.button->Top() + c.releaseY);
    EXPECT_EQ(clicks.size(), c.click ? 1u : 0u) << c.what;
    EXPECT_FALSE(c.button->Tracking()) << c.what;
  }
  EXPECT_EQ(b->ButtonState(), TKXSkinButton::TState::Up);
  EXPECT_FALSE(b->Down());
  EXPECT_TRUE(toggle->Down()) << "letting go outside leaves a toggle as it was";
  EXPECT_EQ(toggle->ButtonState(), TKXSkinButton::TState::Down);
}

TEST_F(KXSkinButtonTest, AcceleratorClicksAnEnabledVisibleButton) {
  TForm* form = MakeForm(kFormX, kFormY, 300, 60);
  AddButton(form, u"go", 0, 10)->SetCaption(u"&Go");
  TKXSkinButton* off = AddButton(form, u"off", 70, 10);
  off->SetCaption(u"&Off");
  off->SetEnabled(false);
  TKXSkinButton* hidden = AddButton(form, u"hidden", 140, 10);
  hidden->SetCaption(u"&Hidden");
  hidden->SetVisible(false);
  form->Show();
  Pump();
  for (auto [vk, text] : {std::pair<UINT, const char16_t*>{'G', u"g"}, {'O', u"o"}, {'H', u"h"}}) {
    vcltest::KeyDown(VK_MENU);
    vcltest::Key(vk, text);
    vcltest::KeyUp(VK_MENU);
    Pump();
  }
  EXPECT_EQ(clicks, std::vector<UnicodeString>{u"go"});
}

TEST(AssociateSkinButton, AssignCopiesTheLookAndMoveByShifts) {
  TAssociateSkinButton a(nullptr), b(nullptr);
  a.SetBounds(5, 6, 20, 18);
  a.SetSkinName(u"ToolButton");
  a.SetButtonKind(TAssociateSkinButton::TKind::Help);
  a.SetMargin(2);
  a.SetThemedFrame(true);
  a.SetHint(u"help");
  b.Assign(&a);
  EXPECT_EQ(b.BoundsRect(), TRect(5, 6, 25, 24));
  EXPECT_EQ(b.SkinName(), u"ToolButton");
  EXPECT_EQ(b.ButtonKind(), TAssociateSkinButton::TKind::Help);
  EXPECT_EQ(b.Margin(), 2);
  EXPECT_TRUE(b.ThemedFrame());
  EXPECT_EQ(b.Hint(), u"help");
  b.MoveBy(3, -2);
  EXPECT_EQ(b.BoundsRect(), TRect(8, 4, 28, 22));
}

TEST_F(KXSkinButtonTest, FacesAndGlyphsOfTheToolButtonSkin) {
  // tools/gen_skin_buttons.cpp: the face fill per state; glyph inks.
  constexpr DWORD kFace = 0xF4F6F9, kHot = 0xE9F1FC, kDown = 0xC9DCF6, kOff = 0xF1F1F1;
  TForm* form = MakeForm(kFormX, kFormY, 300, 80, clRed);
  TKXSkinButton* b = AddButton(form, u"b", 20, 20, 80, 30);
  TKXSkinButton* toggle = AddButton(form, u"toggle", 120, 20, 80, 30);
  toggle->SetExclusive(true);
  toggle->SetGlyphSkinName(u"ToolGlyphs(0)");
  form->Show();
  Pump();
  HWND w = form->Handle();
  auto face = [&](TControl* c) { return vcltest::Pixel(w, c->Left() + 6, c->Top() + 15); };

  EXPECT_TRUE(Near(face(b), kFace)) << std::hex << face(b);
  EXPECT_EQ(vcltest::Pixel(w, 20, 20), 0xFF0000u) << "the corner shows the form";
  vcltest::MouseMove(kFormX + 60, kFormY + 35);
  Pump();
  SettleFades();
  EXPECT_TRUE(Near(face(b), kHot)) << std::hex << face(b);
  vcltest::LeftDown();
  Pump();
  EXPECT_TRUE(Near(face(b), kDown)) << "held: " << std::hex << face(b);
  vcltest::MouseMove(kFormX + 250, kFormY + 75);
  Pump();
  EXPECT_EQ(b->ButtonState(), TKXSkinButton::TState::Up);
  vcltest::LeftUp();
  Pump();
  SettleFades();
  EXPECT_TRUE(Near(face(b), kFace)) << std::hex << face(b);

  // A toggle that is down keeps the down face; its glyph sits in the middle.
  const TRect glyph = InkBox(w, TRect(122, 22, 198, 48));
  ASSERT_FALSE(glyph.IsEmpty());
  EXPECT_GE(glyph.Left, 120 + 32);
  EXPECT_LE(glyph.Right, 120 + 48);
  toggle->SetDown(true);
  Pump();
  SettleFades();
  EXPECT_TRUE(Near(face(toggle), kDown)) << std::hex << face(toggle);

  b->SetEnabled(false);
  Pump();
  EXPECT_TRUE(Near(face(b), kOff)) << std::hex << face(b);
}

// A play button that turns into a pause button in its own click handler, as
// the players' buttons do, shows the new face at once while the pointer
// stays on it: the hover fade that began when the pointer came in must not
// go on drawing the face it captured before the click. The press and the
// release of a quick click arrive before the next paint, or one paint apart.
TEST_F(KXSkinButtonTest, AFaceChangedByTheClickShowsAtOnceUnderThePointer) {
  TForm* form = MakeForm(kFormX, kFormY, 200, 80, clRed);
  TKXSkinButton* pause = AddButton(form, u"pause", 120, 20, 28, 28);
  pause->SetSkinName(u"btnNewPause");
  TKXSkinButton* play = AddButton(form, u"play", 20, 20, 28, 28);
  form->Show();
  Pump();
  HWND w = form->Handle();
  auto look = [&](TControl* c) { return Pixels(w, c->BoundsRect()); };
  auto hover = [&](TControl* c) {
    vcltest::MouseMove(kFormX + c->Left() + c->Width() / 2, kFormY + c->Top() + c->Height() / 2);
    Pump();
  };
  // The hot pause face, faded in to its end, as the reference.
  hover(pause);
  SettleFades();
  const std::vector<DWORD> hotPause = look(pause);

  struct Case {
    const char* what;
    bool paintBetween;  // a paint between the press and the release
  };
  for (const Case c : {Case{"press and release together", false}, Case{"a paint between them", true}}) {
    SCOPED_TRACE(c.what);
    play->SetSkinName(u"btnNewPlay");
    play->OnClick = [play](TObject*) { play->SetSkinName(u"btnNewPause"); };
    vcltest::MouseMove(kFormX + 100, kFormY + 70);
    Pump();
    SettleFades();
    hover(play);  // the hover fade starts with this paint
    const std::vector<DWORD> hotPlay = look(play);
    ASSERT_GT(DifferingPixels(hotPlay, hotPause), 20u);
    vcltest::LeftDown();
    if (c.paintBetween) Pump();
    vcltest::LeftUp();
    Pump();
    EXPECT_EQ(play->SkinName(), u"btnNewPause");
    EXPECT_EQ(DifferingPixels(look(play), hotPause), 0u) << "right after the click";
    SettleFades();
    EXPECT_EQ(DifferingPixels(look(play), hotPause), 0u) << "once the fade would have ended";
  }
}

// The editors' play and pause buttons share one place: a click on one hides
// it and shows the other. Under the pointer resting there, the one shown
// has the hot face, as it would after a move of the pointer.
TEST_F(KXSkinButtonTest, TheButtonShownInThePlaceOfTheOneClickedIsHot) {
  TForm* form = MakeForm(kFormX, kFormY, 200, 80, clRed);
  TKXSkinButton* play = AddButton(form, u"play", 20, 20, 28, 28);
  TKXSkinButton* pause = AddButton(form, u"pause", 20, 20, 28, 28);
  play->SetSkinName(u"btnNewPlay");
  pause->SetSkinName(u"btnNewPause");
  auto show = [&](TKXSkinButton* shown) {
    play->SetVisible(shown == play);
    pause->SetVisible(shown == pause);
  };
  play->OnClick = [&](TObject*) { show(pause); };
  pause->OnClick = [&](TObject*) { show(play); };
  form->Show();
  Pump();
  HWND w = form->Handle();
  auto look = [&] { return Pixels(w, play->BoundsRect()); };
  auto pointAt = [&](int x, int y) {
    vcltest::MouseMove(kFormX + x, kFormY + y);
    Pump();
    SettleFades();
  };
  // Each face at rest and hot, the pointer brought to it.
  std::vector<DWORD> cold[2], hot[2];
  for (int i = 0; i < 2; ++i) {
    show(i == 0 ? play : pause);
    pointAt(150, 70);
    cold[i] = look();
    pointAt(34, 34);
    hot[i] = look();
    ASSERT_GT(DifferingPixels(cold[i], hot[i]), 20u) << i;
  }
  show(play);
  pointAt(150, 70);
  pointAt(34, 34);

  struct Case {
    const char* what;
    TKXSkinButton* shown;
    int face;
  } cases[] = {{"play clicked", pause, 1}, {"pause clicked", play, 0}, {"play again", pause, 1}};
  for (const Case& c : cases) {
    vcltest::LeftDown();
    Pump();
    vcltest::LeftUp();
    Pump();
    SettleFades();
    ASSERT_TRUE(c.shown->Visible()) << c.what;
    EXPECT_TRUE(c.shown->Hot()) << c.what;
    EXPECT_FALSE((c.shown == play ? pause : play)->Hot()) << c.what;
    EXPECT_EQ(DifferingPixels(look(), hot[c.face]), 0u) << c.what;
  }
}

TEST_F(KXSkinButtonTest, AssociateButtonRepeatsItsClickWhileHeld) {
  TForm* form = MakeForm(kFormX, kFormY, 200, 60);
  auto* a = new TAssociateSkinButton(form);
  a->SetParent(form);
  a->SetBounds(20, 20, 16, 16);
  a->SetRepeatClk(true);
  int clickCount = 0;
  a->OnClick = [&](TObject*) { ++clickCount; };
  form->Show();
  Pump();
  const UINT firstDelay = GetDoubleClickTime();

  vcltest::MouseMove(kFormX + 28, kFormY + 28);
  Pump();
  vcltest::LeftDown();
  Pump();
  ASSERT_NE(a->RepeatTimer(), nullptr);
  EXPECT_TRUE(a->Pressed());
  struct Step {
    UINT advance;
    int clicks;
  };
  const Step steps[] = {{firstDelay - 10, 0}, {10, 1}, {40, 1}, {10, 2}, {50, 3}, {50, 4}};
  for (const Step& s : steps) {
    clock.Advance(s.advance);
    Pump();
    EXPECT_EQ(clickCount, s.clicks) << "after " << s.advance;
  }
  // Leaving stops the repeat (and the press: the button does not follow the
  // mouse outside).
  vcltest::MouseMove(kFormX + 150, kFormY + 50);
  Pump();
  EXPECT_FALSE(a->Pressed());
  clock.Advance(500);
  Pump();
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(clickCount, 4);

  // Released inside: the repeats, then the click of the release itself;
  // without RepeatClk only that one.
  for (bool repeat : {true, false}) {
    clickCount = 0;
    a->SetRepeatClk(repeat);
    vcltest::MouseMove(kFormX + 28, kFormY + 28);
    vcltest::LeftDown();
    Pump();
    clock.Advance(firstDelay);
    Pump();
    vcltest::LeftUp();
    Pump();
    clock.Advance(500);
    Pump();
    EXPECT_EQ(clickCount, repeat ? 2 : 1) << repeat;
    EXPECT_FALSE(a->Pressed());
  }
}

TEST_F(KXSkinButtonTest, AssociateButtonWithoutSkinDrawsItsCaptionGlyph) {
  TForm* form = MakeForm(kFormX, kFormY, 200, 60, clRed);
  auto* a = new TAssociateSkinButton(form);
  a->SetParent(form);
  a->SetBounds(20, 20, 18, 18);
  int paints = 0;
  a->OnPaint = [&](TObject*) { ++paints; };
  form->Show();
  Pump();
  HWND w = form->Handle();
  EXPECT_FALSE(a->HasSkin());
  EXPECT_TRUE(InkBox(w, TRect(20, 20, 38, 38)).IsEmpty()) << "no kind: nothing of its own";
  EXPECT_GT(paints, 0);

  using TKind = TAssociateSkinButton::TKind;
  struct Case {
    TKind kind;
    const char* what;
  };
  const Case cases[] = {{TKind::Close, "close"},
                        {TKind::Help, "help"},
                        {TKind::Maximize, "maximise"},
                        {TKind::Minimize, "minimise"},
                        {TKind::Restore, "restore"}};
  for (const Case& c : cases) {
    a->SetButtonKind(c.kind);
    Pump();
    const TRect ink = InkBox(w, TRect(21, 21, 37, 37));
    EXPECT_FALSE(ink.IsEmpty()) << c.what;
    // Drawn transparent: the form shows between frame and glyph.
    EXPECT_EQ(vcltest::Pixel(w, 23, 23), 0xFF0000u) << c.what << std::hex << " " << vcltest::Pixel(w, 23, 23);
  }
  // Disabled: the glyph is embossed in light grey and shadow, no black ink.
  a->SetEnabled(false);
  Pump();
  EXPECT_TRUE(InkBox(w, TRect(21, 21, 37, 37), 0x40).IsEmpty());
}

TEST(ButtonCaptionFitting, CutsWholeWordsAndEndsOnceNothingIsLeft) {
  // A model of word-wrapped text: every word its own line of 15 pixels; an
  // empty caption still measures one line.
  constexpr int kLine = 15;
  struct Case {
    const char* what;
    const char16_t* caption;
    int height;
    int fontHeight;
    const char16_t* fitted;
  };
  const Case cases[] = {
      {"fits already", u"one two", 30, -12, u"one two"},
      {"loses words from its end", u"one two three four", 30, -12, u"one two"},
      {"a tab separates words too", u"one\ttwo three", 15, -12, u"one"},
      {"rectangle lower than a line: down to nothing", u"one two three", 5, -12, u""},
      {"a lone word is cut to nothing as well", u"word", 5, -12, u""},
      {"a positive font height stops at one line", u"one two three", 5, 15, u"one"},
  };
  for (const Case& c : cases) {
    int measured = 0;
    auto measure = [&](const UnicodeString& s) {
      // Bounds the test: cutting that never ends shows up as a failure, not a hang.
      if (++measured > 200) return 0;
      int lines = 1;
      for (char16_t ch : s) lines += ch == u' ' || ch == u'\t';
      return lines * kLine;
    };
    EXPECT_EQ(UTF8Encode(FitButtonCaption(c.caption, c.height, c.fontHeight, measure)), UTF8Encode(c.fitted))
        << c.what;
    EXPECT_LE(measured, 10) << c.what;
  }
}

// Painting fits the caption with the real text measure: the words that fit
// stay inside the button. (A rectangle lower than one line is the bounded
// case above: painting it would not end if the cutting did not.)
TEST_F(KXSkinButtonTest, WordWrappedCaptionKeepsTheWordsThatFit) {
  TForm* form = MakeForm(kFormX, kFormY, 200, 80);
  TKXSkinButton* b = AddButton(form, u"b", 10, 20, 60, 40);
  b->SetSkinName(u"");
  b->SetWordWrap(true);
  b->SetCaption(u"alpha beta gamma delta epsilon");
  b->Font()->SetHeight(-14);
  form->Show();
  Pump();
  const TRect ink = InkBox(form->Handle(), TRect(0, 0, 200, 80));
  ASSERT_FALSE(ink.IsEmpty()) << "the words that fit are drawn";
  // Whole lines, clear of the edges (a caption that overflows is cut off by them).
  EXPECT_GE(ink.Top, 22);
  EXPECT_LE(ink.Bottom, 58);
}

}  // namespace
