// The skinned check box and radio button on the headless display with the
// default skin: what clicks, the space bar, accelerators and code do to
// Checked and OnClick, radio groups by parent and GroupIndex, sizing to the
// caption, and the glyph and caption each state draws.
#include "controls/KXCheckBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "controls/KXRadioButton.h"
#include "TestSupport.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

// The default skin's glyph fills (tools/gen_skin_toggles.cpp) per state:
// normal, hot, down, disabled.
constexpr DWORD kCheckedFill[4] = {0x3D7BD0, 0x5A93DD, 0x2F66B3, 0xC4CAD2};
constexpr DWORD kUncheckedFill[4] = {0xFBFBFC, 0xE9F1FC, 0xD6E4F7, 0xF1F1F1};

// Check boxes and radio buttons share this fixture; OnClick is recorded apart from Checked,
// because several inputs change one without the other.
class KXToggleTest : public ControlsTest {
protected:
  // The parent is also the owner. Only left and top are set, so the size stays with AutoSize,
  // which follows the caption given here; a test that wants a fixed size turns AutoSize off first.
  template <class T>
  T* Add(TWinControl* parent, const char16_t* name, int x, int y) {
    auto* t = new T(parent);
    t->SetName(name);
    t->SetParent(parent);
    t->SetLeft(x);
    t->SetTop(y);
    t->SetCaption(u"Toggle");
    t->OnClick = [this, t](TObject*) { clicks.push_back(t->Name()); };
    return t;
  }
  // A point of the control in screen coordinates (forms are borderless at 100, 100).
  static TPoint ScreenOf(TControl* c, int x, int y) { return c->ClientToScreen(TPoint(x, y)); }
  // Takes screen coordinates, as ScreenOf returns them, and pumps so that the effects of the click
  // can be read when it returns.
  void ClickAt(TPoint p) {
    vcltest::Click(p.X, p.Y);
    Pump();
  }
  // The glyph's probe pixel: inside the fill, clear of the mark and the border.
  DWORD GlyphPixel(TForm* form, TKXCustomToggle* t) {
    // GlyphRect is in the control's client coordinates, while the pixel is read from the form's
    // window, so Left and Top are added. That holds only for a control placed directly on the
    // form. The point is 6 right and 2 down in the 13 by 13 glyph.
    const TRect g = t->GlyphRect();
    return vcltest::Pixel(form->Handle(), t->Left() + g.Left + 6, t->Top() + g.Top + 2);
  }
  std::vector<UnicodeString> clicks;
};

TEST_F(KXToggleTest, PublishedDefaultsAndTheSkinItems) {
  struct Case {
    TClass cls;
    const char16_t* skin;
    // A new check box is a tab stop; a new radio button is not, because it starts unchecked and
    // its TabStop follows Checked.
    bool tabStop;
  };
  for (const Case& c : {Case{TKXCheckBox::StaticClass(), u"CheckBox", true},
                        Case{TKXRadioButton::StaticClass(), u"RadioButton", false}}) {
    SCOPED_TRACE(UTF8Encode(c.skin));
    // The skin item's name is the class name without its prefix, so one string serves both:
    // u"CheckBox" gives TKXCheckBox.
    EXPECT_EQ(FindClass(UnicodeString(u"TKX") + c.skin), c.cls);
    for (const char16_t* name : {u"SkinName", u"Checked", u"AutoSize", u"Alignment", u"Layout", u"Spacing",
                                 u"WordWrap", u"Shadow", u"Transparent", u"TabStop", u"Caption", u"OnClick"})
      EXPECT_NE(GetPropInfo(c.cls, name), nullptr) << UTF8Encode(name);
    // Created through the class reference, with only the base type known here. It has no owner, so
    // the unique_ptr is what deletes it.
    std::unique_ptr<TKXCustomToggle> t(static_cast<TKXCustomToggle*>(c.cls->Create(nullptr)));
    EXPECT_EQ(t->SkinName(), c.skin);
    // Stops here when the item is missing, since the glyph size and font colour below come from
    // it.
    ASSERT_NE(t->SkinItem(), nullptr) << "the default skin has the item";
    EXPECT_EQ(t->GlyphSize(), TSize(13, 13));
    EXPECT_EQ(t->TabStop(), c.tabStop);
    EXPECT_FALSE(t->Checked());
    EXPECT_TRUE(t->AutoSize());
    EXPECT_EQ(t->Alignment(), taRightJustify);
    EXPECT_EQ(t->Layout(), tlCenter);
    EXPECT_EQ(t->Spacing(), 4);
    // A TColor holds blue, green, red from the high byte down, so 0x50433A is the colour that
    // pixels show as 0x3A4350.
    EXPECT_EQ(t->Font()->Color(), static_cast<TColor>(0x50433A)) << "the item's first part gives the font";
  }
  EXPECT_NE(GetPropInfo(TKXRadioButton::StaticClass(), u"GroupIndex"), nullptr);
}

TEST_F(KXToggleTest, CheckBoxInputTable) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXCheckBox* box = Add<TKXCheckBox>(form, u"box", 10, 10);
  box->SetCaption(u"&Loop");
  TKXCheckBox* other = Add<TKXCheckBox>(form, u"other", 10, 60);
  form->Show();
  Pump();
  // Five pixels in from the left at half height, which is on the glyph. It is computed once, as no
  // row moves or resizes the box.
  const TPoint inside = ScreenOf(box, 5, box->Height() / 2);
  struct Case {
    const char* what;
    std::function<void()> act;
    // Relative to the state before the row, so a row does not need to know what the earlier ones
    // left behind.
    bool toggles;
    int clicks;
  };
  // Checked and OnClick are counted separately. Mouse, space bar and Click from code toggle and
  // fire OnClick once; the accelerator and SetChecked toggle without firing it.
  const Case cases[] = {
      {"a left click", [&] { ClickAt(inside); }, true, 1},
      {"a left click again", [&] { ClickAt(inside); }, true, 1},
      {"a press released outside",
       [&] {
         vcltest::MouseMove(inside.X, inside.Y);
         vcltest::LeftDown();
         Pump();
         // The release point is clear of both boxes, so neither of them can take the release as
         // its own click.
         vcltest::MouseMove(inside.X + 250, inside.Y + 80);
         vcltest::LeftUp();
         Pump();
       },
       false, 0},
      {"a right click",
       [&] {
         vcltest::MouseMove(inside.X, inside.Y);
         vcltest::RightClick();
         Pump();
       },
       false, 0},
      {"the space bar on the focused box",
       [&] {
         form->FocusControl(box);
         vcltest::Key(VK_SPACE, u" ");
         Pump();
       },
       true, 1},
      {"a space released on another control",
       [&] {
         form->FocusControl(other);
         Pump();
         // The press belongs to the other box. The release reaches this one, which was never
         // pressed, and must not toggle it; since both boxes record into clicks, the 0 also proves
         // that the other did not click.
         vcltest::KeyDown(VK_SPACE);
         Pump();
         form->FocusControl(box);
         vcltest::KeyUp(VK_SPACE);
         Pump();
       },
       false, 0},
      {"the caption's accelerator",
       [&] {
         // The focus starts on the other box, so the check below proves that the accelerator moved
         // it.
         form->FocusControl(other);
         vcltest::KeyDown(VK_MENU);
         vcltest::Key('L', u"l");
         vcltest::KeyUp(VK_MENU);
         Pump();
         EXPECT_TRUE(box->Focused());
       },
       true, 0},
      {"Checked from code", [&] { box->SetChecked(!box->Checked()); }, true, 0},
      {"Click from code", [&] { box->Click(); }, true, 1},
      {"a click while disabled",
       [&] {
         box->SetEnabled(false);
         ClickAt(inside);
         // Enabled again within the row, so that the checks after it see the box as the other rows
         // do.
         box->SetEnabled(true);
       },
       false, 0},
  };
  for (const Case& c : cases) {
    const bool before = box->Checked();
    clicks.clear();
    c.act();
    EXPECT_EQ(box->Checked(), c.toggles ? !before : before) << c.what;
    EXPECT_EQ(static_cast<int>(clicks.size()), c.clicks) << c.what;
    // Whatever the input was, including a release elsewhere, no row may leave the box looking held
    // down.
    EXPECT_FALSE(box->Pressed()) << c.what;
  }
}

TEST_F(KXToggleTest, RadioButtonInputTable) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXRadioButton* radio = Add<TKXRadioButton>(form, u"radio", 10, 10);
  radio->SetCaption(u"&Draft");
  TKXCheckBox* other = Add<TKXCheckBox>(form, u"other", 10, 60);
  form->Show();
  Pump();
  const TPoint inside = ScreenOf(radio, 5, radio->Height() / 2);
  struct Case {
    const char* what;
    std::function<void()> act;
    // An absolute state, unlike the toggles of the check box table: a radio button that is checked
    // stays so when it is used again.
    bool checked;
    int clicks;
  };
  // The order matters. The first row gives the button the focus that the space bar rows need, and
  // those leave it checked for the click after them. Using a checked button with key or mouse
  // fires nothing, while Click from code still fires OnClick once.
  const Case cases[] = {
      {"the accelerator only focuses",
       [&] {
         form->FocusControl(other);
         vcltest::KeyDown(VK_MENU);
         vcltest::Key('D', u"d");
         vcltest::KeyUp(VK_MENU);
         Pump();
         EXPECT_TRUE(radio->Focused());
       },
       false, 0},
      {"the space bar checks it", [&] { vcltest::Key(VK_SPACE, u" "); Pump(); }, true, 1},
      {"the space bar on the checked button", [&] { vcltest::Key(VK_SPACE, u" "); Pump(); }, true, 0},
      {"a click on the checked button", [&] { ClickAt(inside); }, true, 0},
      {"unchecked from code", [&] { radio->SetChecked(false); }, false, 0},
      {"a click checks it", [&] { ClickAt(inside); }, true, 1},
      {"Click from code on the checked button", [&] { radio->Click(); }, true, 1},
  };
  for (const Case& c : cases) {
    clicks.clear();
    c.act();
    EXPECT_EQ(radio->Checked(), c.checked) << c.what;
    EXPECT_EQ(static_cast<int>(clicks.size()), c.clicks) << c.what;
    // TabStop has to follow Checked in every row, also when code clears it, where it goes back to
    // false.
    EXPECT_EQ(radio->TabStop(), c.checked) << "only the checked button is a tab stop: " << c.what;
  }
}

TEST_F(KXToggleTest, RadioGroupsAreSiblingsWithTheSameGroupIndex) {
  TForm* form = MakeForm(100, 100, 300, 200);
  auto* panel = new TCustomControl(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 150, 200);
  TKXRadioButton* r[4];
  // Names r0 to r3, placed 24 pixels apart. The temporary string behind c_str lives until the end
  // of the whole statement, so it is still valid while Add uses it.
  for (int i = 0; i < 4; ++i) r[i] = Add<TKXRadioButton>(panel, (u"r" + IntToStr(i)).c_str(), 0, i * 24);
  // The last button shares the parent with the other three but not the group.
  r[3]->SetGroupIndex(1);
  TKXRadioButton* elsewhere = Add<TKXRadioButton>(form, u"elsewhere", 160, 0);
  form->Show();
  Pump();
  // One digit for each button on the panel, then a bar and the one on the form: "0100|1" means
  // that r1 and elsewhere are checked.
  auto states = [&] {
    std::string s;
    for (TKXRadioButton* b : r) s += b->Checked() ? '1' : '0';
    return s + (elsewhere->Checked() ? "|1" : "|0");
  };
  elsewhere->SetChecked(true);
  r[1]->SetChecked(true);
  EXPECT_EQ(states(), "0100|1") << "another parent is another group";
  r[2]->SetChecked(true);
  EXPECT_EQ(states(), "0010|1");
  r[3]->SetChecked(true);
  EXPECT_EQ(states(), "0011|1") << "another GroupIndex leaves the others";
  // Checking r0 clears r2, which is in its group, and leaves r3 and elsewhere alone: "0011|1"
  // becomes "1001|1".
  r[0]->SetChecked(true);
  EXPECT_EQ(states(), "1001|1");
  ClickAt(ScreenOf(r[2], 5, 5));
  EXPECT_EQ(states(), "0011|1") << "a click checks through the same rule";
  // Only the mouse click is listed, so the SetChecked calls above fired no OnClick, and neither
  // did r0 when the click unchecked it.
  EXPECT_EQ(clicks, std::vector<UnicodeString>{u"r2"});
}

TEST_F(KXToggleTest, AutoSizeFitsGlyphSpacingAndCaption) {
  TForm* form = MakeForm(100, 100, 400, 120);
  TKXCheckBox* box = Add<TKXCheckBox>(form, u"box", 10, 10);
  box->SetCaption(u"");
  // The form is neither shown nor pumped in this test, so the new size has to be there as soon as
  // a setter returns.
  const int empty = box->Width();
  EXPECT_GE(empty, 13 + 4 + 1);
  EXPECT_GE(box->Height(), 13);
  box->SetCaption(u"A much longer caption");
  // Measured with the box's own font in a rectangle wide enough to keep the caption on one line,
  // so the expected width does not depend on fixed font metrics.
  const TRect text = CalcTextRectOnScreen(box->Font(), box->Caption(), TRect(0, 0, 1000, 100), DT_EXPANDTABS);
  EXPECT_EQ(box->Width(), 13 + 4 + text.Width() + 1);
  // The glyph sets the least height: a text 9 high would give 13, one 14 high gives 16.
  EXPECT_EQ(box->Height(), std::max(13, static_cast<int>(text.Height()) + 2));
  box->SetSpacing(10);
  EXPECT_EQ(box->Width(), 13 + 10 + text.Width() + 1);
  EXPECT_EQ(box->Left(), 10) << "the position stays";

  box->SetAutoSize(false);
  box->SetWidth(300);
  // With AutoSize this short caption would shrink the box, so an unchanged 300 shows that the
  // setter left the size alone.
  box->SetCaption(u"x");
  EXPECT_EQ(box->Width(), 300) << "without AutoSize the size stays";
}

TEST_F(KXToggleTest, LayoutPlacesGlyphAndCaption) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXCheckBox* box = Add<TKXCheckBox>(form, u"box", 10, 10);
  // Turned off first, as the box would otherwise resize itself to the caption and the rectangles
  // below would not hold.
  box->SetAutoSize(false);
  box->SetWordWrap(true);
  box->SetBounds(10, 10, 130, 80);
  box->SetCaption(u"Alpha beta gamma delta epsilon zeta");
  form->Show();
  Pump();
  HWND w = form->Handle();
  struct Case {
    TAlignment alignment;
    TTextLayout layout;
    TRect glyph;  // client coordinates
  };
  // The box is 130 by 80 and the glyph 13 by 13. Centred, its top is (80 - 13) / 2 = 33 rounded
  // down; at the bottom 80 - 13 = 67. With taLeftJustify the text is on the left and the glyph
  // starts at 130 - 13 = 117.
  const Case cases[] = {
      {taRightJustify, tlCenter, TRect(0, 33, 13, 46)},
      {taRightJustify, tlTop, TRect(0, 0, 13, 13)},
      {taRightJustify, tlBottom, TRect(0, 67, 13, 80)},
      {taLeftJustify, tlCenter, TRect(117, 33, 130, 46)},
  };
  for (const Case& c : cases) {
    box->SetAlignment(c.alignment);
    box->SetLayout(c.layout);
    Pump();
    EXPECT_EQ(box->GlyphRect(), c.glyph) << c.alignment << c.layout;
    // The caption's area in form coordinates, hence the 10. Glyph and spacing take 13 + 4 = 17
    // pixels, on the left or on the right, which leaves 113 for the text.
    const TRect text = c.alignment == taRightJustify ? TRect(10 + 17, 10, 140, 90) : TRect(10, 10, 10 + 113, 90);
    const TRect ink = InkBox(w, text, 0x70);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GT(ink.Height(), 20) << "wrapped on more than one line";
    if (c.layout == tlCenter) {
      // Compares the space above the ink with the space below it. Six pixels of difference are
      // allowed, as the ink does not fill the first and last line evenly.
      EXPECT_NEAR(ink.Top - 10, 90 - ink.Bottom, 6) << "the wrapped caption is centred: " << c.alignment;
    }
  }
}

TEST_F(KXToggleTest, GlyphShowsTheSkinsLookOfEachState) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXCheckBox* box = Add<TKXCheckBox>(form, u"box", 10, 10);
  TKXRadioButton* radio = Add<TKXRadioButton>(form, u"radio", 10, 50);
  form->Show();
  // Neither control should have the focus, so that only the mouse and the enabled state change the
  // look.
  form->FocusControl(nullptr);
  Pump();
  for (TKXCustomToggle* t : {static_cast<TKXCustomToggle*>(box), static_cast<TKXCustomToggle*>(radio)}) {
    SCOPED_TRACE(UTF8Encode(t->Name()));
    const TPoint over = ScreenOf(t, 6, t->Height() / 2);
    for (bool checked : {false, true}) {
      t->SetChecked(checked);
      const DWORD* fill = checked ? kCheckedFill : kUncheckedFill;
      // (20, 20) is outside the form, which starts at 100, so the control is not hot.
      vcltest::MouseMove(20, 20);
      Pump();
      SettleFades();
      EXPECT_TRUE(Near(GlyphPixel(form, t), fill[0])) << "normal " << checked << std::hex << " " << GlyphPixel(form, t);
      vcltest::MouseMove(over.X, over.Y);
      Pump();
      SettleFades();
      EXPECT_TRUE(Near(GlyphPixel(form, t), fill[1])) << "hot " << checked << std::hex << " " << GlyphPixel(form, t);
      // Held outside the control it is still pressed: the down look.
      vcltest::LeftDown();
      // This differs from the push button, whose press ends when the mouse leaves it. Being
      // outside also makes the release below harmless to Checked, which the rest of the pass
      // relies on.
      vcltest::MouseMove(over.X + 200, over.Y);
      Pump();
      SettleFades();
      EXPECT_TRUE(Near(GlyphPixel(form, t), fill[2])) << "down " << checked << std::hex << " " << GlyphPixel(form, t);
      vcltest::LeftUp();
      Pump();
      EXPECT_EQ(t->Checked(), checked) << "released outside";
      t->SetEnabled(false);
      Pump();
      EXPECT_TRUE(Near(GlyphPixel(form, t), fill[3])) << "disabled " << checked << std::hex << " "
                                                     << GlyphPixel(form, t);
      // Needed for the next pass, which expects the normal and hot looks again.
      t->SetEnabled(true);
    }
  }
}

// The focus frame stays hidden after a click, and shows from the first
// Tab (or arrow) on, or once Alt is pressed, in every control of the form.
TEST_F(KXToggleTest, TheKeyboardBringsOutTheFocusCues) {
  for (const UINT key : {static_cast<UINT>(VK_TAB), static_cast<UINT>(VK_MENU)}) {
    // Each key gets a new form, because the first key has already brought out the cues on the
    // earlier one.
    TForm* form = MakeForm(100, 100, 300, 120);
    TKXCheckBox* first = Add<TKXCheckBox>(form, u"first", 10, 10);
    TKXCheckBox* second = Add<TKXCheckBox>(form, u"second", 10, 60);
    form->Show();
    form->FocusControl(first);
    Pump();
    // The cues have to be hidden at the start, or the checks after the key would pass without it
    // doing anything.
    ASSERT_TRUE(first->HideFocus());
    ASSERT_TRUE(second->HideFocus());
    vcltest::Key(key);
    Pump();
    EXPECT_FALSE(first->HideFocus()) << key;
    EXPECT_FALSE(second->HideFocus()) << key;
    // The message returns the flags of what is still hidden, so a cleared bit means that the form
    // itself shows focus cues, not just its two boxes.
    EXPECT_EQ(SendMessage(form->Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0u) << key;
    if (key == VK_TAB) {
      EXPECT_TRUE(second->Focused()) << "and the Tab moved on";
    }
  }
}

TEST_F(KXToggleTest, CaptionInkAndTheFocusRectangle) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXCheckBox* box = Add<TKXCheckBox>(form, u"box", 10, 10);
  box->SetCaption(u"WWWW");
  TKXCheckBox* other = Add<TKXCheckBox>(form, u"other", 10, 60);
  form->Show();
  // The focus is kept off the box, so that the ink found first is the caption alone, without a
  // focus frame.
  form->FocusControl(other);
  Pump();
  HWND w = form->Handle();
  const TRect text = box->TextRect();
  // TextRect is in client coordinates; the box's position of 10 is added to get the form's
  // coordinates, in which InkBox reads.
  const TRect area(10 + text.Left, 10, 10 + box->Width(), 10 + box->Height());
  const TRect ink = InkBox(w, area);
  ASSERT_FALSE(ink.IsEmpty()) << "the caption in the font's colour";
  EXPECT_GE(ink.Left, 10 + 13 + 4) << "right of the glyph and the spacing";

  // Focused with the keyboard cues on: a dotted frame round the caption,
  // one pixel left of the text.
  form->FocusControl(box);
  // The flag stands for hiding, so UIS_CLEAR turns the focus frame on and UIS_SET, further down,
  // turns it off.
  SendMessage(box->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  Pump();
  EXPECT_FALSE(box->HideFocus());
  // A strip one pixel wide just left of the text, where the caption has no ink, so that anything
  // found there belongs to the frame.
  const TRect column(10 + text.Left - 1, 10, 10 + text.Left, 10 + box->Height());
  EXPECT_FALSE(InkBox(w, column).IsEmpty()) << "the focus frame's left edge";
  SendMessage(box->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  Pump();
  EXPECT_TRUE(box->HideFocus());
  EXPECT_TRUE(InkBox(w, column).IsEmpty()) << "hidden focus cues";

  // Disabled: engraved in the button colours, nothing as dark as the font.
  EXPECT_FALSE(InkBox(w, area, 0x70).IsEmpty()) << "enabled text is that dark";
  box->SetEnabled(false);
  Pump();
  EXPECT_TRUE(InkBox(w, area, 0x70).IsEmpty());
  // Any pixel that is not pure white counts, because the engraved caption is lighter than the
  // limit used above.
  EXPECT_FALSE(vcltest::PixelBox(w, area, [](DWORD p) { return p != 0xFFFFFF; }).IsEmpty()) << "still drawn";
}

// A skin whose glyphs have only their normal look: disabled, the glyph is
// drawn grey from it.
TEST_F(KXToggleTest, WithoutADisabledStateTheGlyphTurnsGrey) {
  testsupport::TTempFolder folder("lumivo-toggles");
  std::filesystem::copy_file(UTF8Encode(DefaultSkinFolder() + u"/CheckBox.png"), folder.Sub("CheckBox.png"));
  // Two parts with a single 13 by 13 state each, cut from the copied picture at Top 0 and Top 13,
  // so the skin has no disabled look to offer.
  testsupport::WriteBytes(folder.Sub("Controls.xml"), R"(<Skin>
  <Item name="CheckBox"><Graphic Name="CheckBox.png"/>
    <Part id="0" TransparentMode="Alpha"><State Left="0" Top="0" Width="13" Height="13"/></Part>
    <Part id="1" TransparentMode="Alpha"><State Left="0" Top="13" Width="13" Height="13"/></Part>
  </Item>
</Skin>)");
  SkinEngine->SetSkinPath(folder.WPath());
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXCheckBox* box = Add<TKXCheckBox>(form, u"box", 10, 10);
  box->SetChecked(true);
  form->Show();
  Pump();
  ASSERT_NE(box->SkinItem(), nullptr);
  // The glyph must be coloured while enabled; otherwise the grey found below would prove nothing.
  EXPECT_TRUE(Near(GlyphPixel(form, box), kCheckedFill[0])) << std::hex << GlyphPixel(form, box);
  box->SetEnabled(false);
  Pump();
  const DWORD grey = GlyphPixel(form, box);
  // Repeats the lowest byte, blue, in all three channels: 0x96 gives 0x969696. The pixel is close
  // to that only if its red and green match its blue within 2.
  EXPECT_TRUE(Near(grey, (grey & 255) * 0x010101, 2)) << "no colour left: " << std::hex << grey;
  EXPECT_FALSE(Near(grey, 0xFFFFFF)) << "still drawn";
  // The form goes while its skin is still the current one, and made is cleared along with it so
  // that it does not refer to a deleted form.
  delete form;
  made.clear();
  Pump();
  // The skin engine is shared with the other tests, so the default skin has to come back, and it
  // does so before the temporary folder is destroyed at the end of this test.
  SkinEngine->SetSkinPath(DefaultSkinFolder());
}

TEST_F(KXToggleTest, WithoutASkinItemTheClassicGlyph) {
  TForm* form = MakeForm(100, 100, 300, 120);
  TKXCheckBox* box = Add<TKXCheckBox>(form, u"box", 10, 10);
  // No skin item has this name, so SkinItem is null and the control draws its glyph itself, in the
  // same 13 by 13 size.
  box->SetSkinName(u"NoSuchItem");
  TKXRadioButton* radio = Add<TKXRadioButton>(form, u"radio", 10, 50);
  radio->SetSkinName(u"NoSuchItem");
  form->Show();
  Pump();
  for (TKXCustomToggle* t : {static_cast<TKXCustomToggle*>(box), static_cast<TKXCustomToggle*>(radio)}) {
    EXPECT_EQ(t->SkinItem(), nullptr);
    EXPECT_EQ(t->GlyphSize(), TSize(13, 13));
    const TRect g = t->GlyphRect();
    const TRect onForm(t->Left() + g.Left, t->Top() + g.Top, t->Left() + g.Right, t->Top() + g.Bottom);
    EXPECT_FALSE(InkBox(form->Handle(), onForm).IsEmpty()) << "the classic frame: " << UTF8Encode(t->Name());
  }
  // Disabled, a checked box shows its mark in the grey text colour.
  box->SetChecked(true);
  box->SetEnabled(false);
  Pump();
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  // A COLORREF has red in the lowest byte and the pixels have it in the highest, so the channels
  // are put together anew before the comparison.
  const DWORD greyRgb = (GetRValue(grey) << 16u) | (GetGValue(grey) << 8u) | GetBValue(grey);
  const TRect g = box->GlyphRect();
  // Three pixels are left out on each side of the 13 by 13 glyph. The remaining 7 by 7 square
  // holds the mark but not the frame, which could otherwise supply the grey.
  const TRect inner(box->Left() + g.Left + 3, box->Top() + g.Top + 3, box->Left() + g.Right - 3,
                    box->Top() + g.Bottom - 3);
  EXPECT_FALSE(vcltest::PixelBox(form->Handle(), inner, [&](DWORD p) { return p == greyRgb; }).IsEmpty());
}

}  // namespace
