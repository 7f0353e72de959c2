// The hyperlink label on the headless display: word wrap, link colours and
// underline that follow the mouse, the trail text's own click, what a click
// opens (through a recording opener: nothing is started) and the embossed
// disabled text.
#include "controls/KXExtCtrls.h"
#include "controls/KXImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "core/ShellOpen.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

// Clicks here run the real path down to the opener, where a recorder stands in for the desktop. It
// captures the fixture, so it must not outlive the test.
class KXLabelTest : public ControlsTest {
protected:
  void SetUp() override {
    // The base class prepares the display and the screen first; the recorder is added on top and
    // removed in the opposite order.
    ControlsTest::SetUp();
    // Every document a click opens is recorded here, with the screen's
    // cursor at that moment.
    SetDesktopOpener([this](const std::string& argument) {
      opened.push_back(argument);
      cursorsWhileOpening.push_back(Screen->Cursor());
      return true;
    });
  }
  // Removes the recorder before the fixture it points to goes away, and before the base class
  // takes its own set-up down.
  void TearDown() override {
    SetDesktopOpener(nullptr);
    ControlsTest::TearDown();
  }
  std::vector<std::string> opened;
  // Gets one entry for each opener call, as opened does; the hourglass test reads it.
  std::vector<TCursor> cursorsWhileOpening;

  // Adds a label at a fixed place in the form. AutoSize goes off before the bounds and the caption
  // are set, so the text cannot change the size the tests aim the mouse and the pixel areas at.
  TKXLabel* AddLabel(TForm* form, const UnicodeString& text, int x, int y, int w, int h) {
    auto* l = new TKXLabel(form);
    l->SetParent(form);
    l->SetAutoSize(false);
    l->SetBounds(x, y, w, h);
    l->SetTransparent(true);
    l->Font()->SetColor(clBlack);
    l->SetCaption(text);
    return l;
  }
};

// Pixels of a rectangle whose blue or red channel clearly leads.
struct TTint {
  int blue = 0, red = 0;
};
// Counts tinted pixels in an area of the window; Right and Bottom are exclusive. Black, white and
// grey have equal channels and count as neither colour, so what is left comes from link text.
TTint TintOf(HWND w, const TRect& area) {
  TTint t;
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x) {
      const DWORD p = vcltest::Pixel(w, x, y);
      const int r = (p >> 16) & 255, b = p & 255;
      // The margin of 60 leaves out the faintly coloured edges of smoothed letters.
      if (b > r + 60) ++t.blue;
      if (r > b + 60) ++t.red;
    }
  return t;
}

TEST_F(KXLabelTest, ClassesAreRegisteredWithTheirProperties) {
  // Classes and properties are looked up by name at run time, so a lost registration would still
  // compile and is caught here.
  EXPECT_EQ(FindClass(u"TKXLabel"), TKXLabel::StaticClass());
  EXPECT_EQ(FindClass(u"TKXSkinImage"), TKXSkinImage::StaticClass());
  EXPECT_EQ(FindClass(u"TKXImage"), TKXImage::StaticClass());
  for (const char16_t* name : {u"HyperLink", u"IsHyperLink", u"UnderLineType", u"ActiveFontColor",
                               u"InactiveFontColor", u"TrailLabel", u"TrailSpacing", u"OnTrailLabelClick",
                               u"WordWrap", u"Transparent", u"AutoSize", u"Layout"})
    EXPECT_NE(GetPropInfo(TKXLabel::StaticClass(), name), nullptr) << UTF8Encode(name);
  for (const char16_t* name : {u"SkinName", u"Center", u"Stretch", u"Proportional", u"Transparent", u"OnClick"})
    EXPECT_NE(GetPropInfo(TKXSkinImage::StaticClass(), name), nullptr) << UTF8Encode(name);
  TKXLabel label(nullptr);
  EXPECT_FALSE(label.ShowAccelChar());
  // A TColor has red in its lowest byte: 0x0000CC is red 204 and 0x990000 is blue 153. These are
  // the two tints TintOf tells apart.
  EXPECT_EQ(label.ActiveFontColor(), 0x0000CC);
  EXPECT_EQ(label.InactiveFontColor(), 0x990000);
}

TEST_F(KXLabelTest, WordWrappedTextBreaksInsideTheLabel) {
  TForm* form = MakeForm(50, 50, 400, 200);
  AddLabel(form,
           u"Every line of this message breaks between its words so that it stays inside the width of "
           u"the label, however long the message is.",
           20, 20, 150, 150)
      ->SetWordWrap(true);
  form->Show();
  Pump();
  // Searches the whole form and not just the label, so text running out of the label would widen
  // the box and fail the checks below.
  const TRect ink = InkBox(form->Handle(), TRect(0, 0, 400, 200));
  // With no ink at all, the upper limits below would pass without proving anything.
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_GE(ink.Left, 20);
  EXPECT_LE(ink.Right, 20 + 150);
  EXPECT_GT(ink.Height(), 3 * 10) << "several lines";
  EXPECT_LE(ink.Bottom, 20 + 150);
}

TEST_F(KXLabelTest, HyperlinkColoursFollowTheMouseAndTheTrailTextHasItsOwnClick) {
  TForm* form = MakeForm(50, 50, 400, 100);
  TKXLabel* link = AddLabel(form, u"Open the folder", 20, 20, 300, 30);
  link->SetIsHyperLink(true);
  link->SetTrailLabel(u"More");
  std::vector<std::string> events;
  link->OnClick = [&](TObject*) { events.push_back("click"); };
  link->OnTrailLabelClick = [&](TObject*) { events.push_back("trail"); };
  form->Show();
  Pump();
  HWND w = form->Handle();
  // The label's bounds in window coordinates. The mouse positions below add 50 because the form
  // stands at (50, 50) on the screen.
  const TRect area(20, 20, 320, 50);
  TTint before = TintOf(w, area);
  EXPECT_GT(before.blue, 20) << "inactive links are dark blue";
  EXPECT_EQ(before.red, 0);
  EXPECT_EQ(link->Cursor(), crHandPoint);

  vcltest::MouseMove(50 + 30, 50 + 30);  // over the main text
  Pump();
  TTint hot = TintOf(w, area);
  EXPECT_TRUE(link->Hover());
  EXPECT_FALSE(link->TrailHover());
  EXPECT_GT(hot.red, 20) << "the main text turns to the active colour";
  EXPECT_GT(hot.blue, 0) << "the trail text stays inactive while the mouse is not on it";

  vcltest::LeftDown();
  vcltest::LeftUp();
  Pump();
  // Moves the test clock on, so that the next press is not taken together with the last one as a
  // double click.
  clock.Advance(2000);
  vcltest::MouseMove(50 + 318, 50 + 30);  // over the trail text at the right end
  Pump();
  EXPECT_TRUE(link->TrailHover());
  vcltest::LeftDown();
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(events, (std::vector<std::string>{"click", "trail"}));

  // Without a trail handler a click on the trail text is a plain click.
  link->OnTrailLabelClick = nullptr;
  clock.Advance(2000);  // not a double click
  vcltest::LeftDown();
  vcltest::LeftUp();
  Pump();
  // The last entry so far was "trail", so "click" at the end can only come from this third click.
  EXPECT_EQ(events.back(), "click");

  // Left of and above the form, so the label has to notice that the mouse has gone altogether.
  vcltest::MouseMove(10, 10);
  Pump();
  EXPECT_FALSE(link->Hover());
  EXPECT_FALSE(link->TrailHover());
}

TEST_F(KXLabelTest, DisabledLinkKeepsItsFontAndIsEmbossed) {
  // The form has the button face colour, so its background is not counted as highlight pixels
  // below.
  TForm* form = MakeForm(50, 50, 400, 100, clBtnFace);
  TKXLabel* link = AddLabel(form, u"Not now", 20, 20, 300, 30);
  link->SetIsHyperLink(true);
  link->SetEnabled(false);
  form->Show();
  Pump();
  HWND w = form->Handle();
  const TTint t = TintOf(w, TRect(20, 20, 320, 50));
  EXPECT_EQ(t.blue + t.red, 0) << "no link colour";
  int highlight = 0, shadow = 0;
  const DWORD hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow);
  // ColorToRGB gives red in the low byte, while Pixel gives 0xRRGGBB. Swapping red and blue makes
  // the two comparable: 0x0000FF becomes 0xFF0000.
  const DWORD hiRgb = RGB(GetBValue(hi), GetGValue(hi), GetRValue(hi));
  const DWORD shRgb = RGB(GetBValue(sh), GetGValue(sh), GetRValue(sh));
  for (int y = 20; y < 50; ++y)
    for (int x = 20; x < 320; ++x) {
      const DWORD p = vcltest::Pixel(w, x, y);
      // Exact matches: the embossed text has to contain pure highlight pixels from the copy and
      // pure shadow pixels from the text.
      if (p == hiRgb) ++highlight;
      if (p == shRgb) ++shadow;
    }
  EXPECT_GT(highlight, 0);
  EXPECT_GT(shadow, 0);
}

// A row of the area (window coordinates) whose ink runs without a gap over
// at least 90% of the ink box's width: an underline (the letters of the
// test captions leave gaps in every row).
bool HasUnderline(HWND w, const TRect& area) {
  // One channel below 200 is enough, so black, the dark blue and the red of links all count as ink
  // on a white form.
  auto ink = [](DWORD p) { return ((p >> 16) & 255) < 200 || ((p >> 8) & 255) < 200 || (p & 255) < 200; };
  const TRect box = vcltest::PixelBox(w, area, ink);
  if (box.IsEmpty()) return false;
  for (int y = box.Top; y < box.Bottom; ++y) {
    int run = 0, best = 0;
    for (int x = box.Left; x < box.Right; ++x) {
      // A gap starts the run again at 0, so best holds the longest unbroken stretch of the row.
      run = ink(vcltest::Pixel(w, x, y)) ? run + 1 : 0;
      best = std::max(best, run);
    }
    // The 90% test in whole numbers: in a box 95 pixels wide, 855 is needed, so a run of 86 passes
    // and one of 85 does not.
    if (best * 10 >= box.Width() * 9) return true;
  }
  return false;
}

TEST_F(KXLabelTest, UnderlineFollowsTheMouseOverTheMainTextOrTheTrailText) {
  TForm* form = MakeForm(50, 50, 400, 130);
  // No underline type is set here, so this label also checks that hlCover is the default.
  TKXLabel* cover = AddLabel(form, u"Open the folder", 20, 10, 300, 30);
  cover->SetIsHyperLink(true);
  cover->SetTrailLabel(u"More");
  TKXLabel* always = AddLabel(form, u"Open the folder", 20, 50, 300, 30);
  always->SetIsHyperLink(true);
  always->SetUnderLineType(hlAlways);
  TKXLabel* never = AddLabel(form, u"Open the folder", 20, 90, 300, 30);
  never->SetIsHyperLink(true);
  never->SetUnderLineType(hlNever);
  form->Show();
  Pump();
  HWND w = form->Handle();
  // Two separate boxes within one label, so an underline beneath one text cannot be counted for
  // the other.
  const TRect coverMain(20, 10, 200, 40), coverTrail(250, 10, 320, 40);
  EXPECT_FALSE(HasUnderline(w, coverMain)) << "hlCover: not underlined while the mouse is away";
  EXPECT_FALSE(HasUnderline(w, coverTrail));
  EXPECT_TRUE(HasUnderline(w, TRect(20, 50, 200, 80))) << "hlAlways";
  EXPECT_FALSE(HasUnderline(w, TRect(20, 90, 200, 120))) << "hlNever";

  vcltest::MouseMove(50 + 30, 50 + 20);  // over the main text
  Pump();
  EXPECT_TRUE(HasUnderline(w, coverMain));
  EXPECT_FALSE(HasUnderline(w, coverTrail));

  vcltest::MouseMove(50 + 318, 50 + 20);  // over the trail text
  Pump();
  EXPECT_FALSE(HasUnderline(w, coverMain)) << "the main text is not hot while the trail text is";
  EXPECT_TRUE(HasUnderline(w, coverTrail));

  // Leaving the first label for this one checks two things: this one stays plain under the mouse,
  // and the first loses its underline again.
  vcltest::MouseMove(50 + 30, 50 + 100);  // over the hlNever label
  Pump();
  EXPECT_FALSE(HasUnderline(w, TRect(20, 90, 200, 120)));
  EXPECT_FALSE(HasUnderline(w, coverMain));
}

TEST_F(KXLabelTest, ClickRouting) {
  testsupport::TTempFolder folder("lumivo-label");
  // The file has to exist, because a path to a missing file is refused; its caption is then the
  // only thing the second case can open.
  testsupport::WriteBytes(folder.Sub("photo.png"), "\x89PNG\r\n");
  const std::string photo = folder.Sub("photo.png");
  // isLink to onTrail set the label up, and overTrail picks the text to click. opened and events
  // are what the click must lead to; both empty means nothing may happen.
  struct Case {
    const char* what;
    bool isLink;
    UnicodeString hyperLink, caption;
    bool onClick, onTrail, overTrail;
    std::vector<std::string> opened;
    std::vector<std::string> events;
  };
  // The order of choice in the rows: a trail handler takes clicks on the trail text; otherwise
  // OnClick runs and nothing is opened; otherwise a link opens HyperLink, or its caption when
  // HyperLink is empty. The last row shows that a caption is still checked before it reaches the
  // opener.
  const Case cases[] = {
      {"a link opens HyperLink", true, u"https://example.org/help", u"Help", false, false, false,
       {"https://example.org/help"}, {}},
      {"without HyperLink the caption is opened", true, u"", UTF8ToString(photo), false, false, false, {photo}, {}},
      {"an OnClick handler opens nothing", true, u"https://example.org", u"Help", true, false, false, {},
       {"click"}},
      {"a plain label opens nothing", false, u"https://example.org", u"Help", false, false, false, {}, {}},
      {"the trail text with its handler: only that event", true, u"https://example.org", u"Help", true, true, true,
       {}, {"trail"}},
      {"the trail text without a handler: the label's click", true, u"https://example.org", u"Help", false, false,
       true, {"https://example.org"}, {}},
      {"a refused caption opens nothing", true, u"", u"javascript:alert(1)", false, false, false, {}, {}},
  };
  TForm* form = MakeForm(50, 50, 400, 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* label = AddLabel(form, c.caption, 20, 10, 300, 30);
    label->SetIsHyperLink(c.isLink);
    label->SetHyperLink(c.hyperLink);
    label->SetTrailLabel(u"More");
    std::vector<std::string> events;
    if (c.onClick) label->OnClick = [&](TObject*) { events.push_back("click"); };
    if (c.onTrail) label->OnTrailLabelClick = [&](TObject*) { events.push_back("trail"); };
    form->Show();
    Pump();
    // Cleared just before the click, so that the comparison covers this case alone.
    opened.clear();
    clock.Advance(2000);  // never a double click
    // The label spans x 20 to 320. 25 falls on the start of the caption, 318 on the trail text at
    // the right end.
    vcltest::MouseMove(50 + (c.overTrail ? 318 : 25), 50 + 20);
    vcltest::LeftDown();
    vcltest::LeftUp();
    Pump();
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(events, c.events);
    // Takes the mouse off the label before it is deleted, so that the next label starts without
    // the mouse over it.
    vcltest::MouseMove(0, 0);
    Pump();
    // Every case puts its label at the same place, so the old one has to go or it would share the
    // spot with the next.
    delete label;
  }
}

TEST_F(KXLabelTest, AutoSizeTakesTheTrailTextAndTheEmboss) {
  TForm* form = MakeForm(50, 50, 400, 100);
  TKXLabel* plain = AddLabel(form, u"Open the folder", 20, 10, 10, 10);
  plain->SetAutoSize(true);
  TKXLabel* label = AddLabel(form, u"Open the folder", 20, 40, 10, 10);
  label->SetAutoSize(true);
  // The width of the caption alone, measured on a second label with the same text, before the
  // trail is added to the other one.
  const int textWidth = plain->Width();
  label->SetTrailLabel(u"More");
  const int withTrail = label->Width();
  EXPECT_GT(withTrail, textWidth + 10) << "the text, the spacing and the trail";
  label->SetTrailSpacing(30);
  // 20 more for a spacing of 30, which means the spacing was 10 before.
  EXPECT_EQ(label->Width(), withTrail + 20);
  label->SetEnabled(false);
  // The 20 from the spacing stay and the emboss adds 1, to the height as well; the trail text on
  // the same line adds no height.
  EXPECT_EQ(label->Width(), withTrail + 21) << "the embossed copy is a pixel further right";
  EXPECT_EQ(label->Height(), plain->Height() + 1);
}

TEST_F(KXLabelTest, AHintlessLabelHintsItsCaption) {
  TForm* form = MakeForm(50, 50, 400, 100);
  TKXLabel* label = AddLabel(form, u"A caption too long to show in full", 20, 10, 60, 20);
  THintInfo info;
  info.HintControl = label;
  // The message carries a pointer to the hint info, and the label writes its caption into HintStr
  // there.
  label->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintStr, u"A caption too long to show in full");
  // A hint text that is already filled in must come back unchanged.
  info.HintStr = u"Its own hint";
  label->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintStr, u"Its own hint");
  THintInfo other;
  // HintControl names another control, so the label must leave the empty text alone.
  other.HintControl = form;
  label->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&other));
  EXPECT_TRUE(other.HintStr.empty()) << "only for the label itself";
}

TEST_F(KXLabelTest, TheHandPointerStaysOnTheLink) {
  TForm* form = MakeForm(50, 50, 400, 100);
  TKXLabel* link = AddLabel(form, u"Open the folder", 20, 20, 300, 30);
  link->SetIsHyperLink(true);
  form->Show();
  Pump();
  vcltest::MouseMove(50 + 30, 50 + 30);
  Pump();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  // y 80 is below the label, which ends at 50, but still inside the form, which is 100 high.
  vcltest::MouseMove(50 + 30, 50 + 80);  // the form beside the link
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW)) << "the form's windows show the arrow";
}

TEST_F(KXLabelTest, OpeningShowsTheHourglassAndRestoresTheCursor) {
  // A known cursor to start from, since the checks below expect exactly this one to be restored.
  Screen->SetCursor(crDefault);
  EXPECT_TRUE(ShellOpenDocument(u"mailto:someone@example.org"));
  // Exactly one entry: the opener was called once, and the hourglass was already up at that
  // moment.
  EXPECT_EQ(cursorsWhileOpening, std::vector<TCursor>{crHourGlass});
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_FALSE(ShellOpenDocument(u""));
  EXPECT_FALSE(ShellOpenDocument(u"/no/such/file.pdf"));
  EXPECT_EQ(Screen->Cursor(), crDefault) << "restored after a refusal too";
  // Replaces the recorder with an opener that reports failure, which ShellOpenDocument must pass
  // on to its caller. TearDown removes this one too.
  SetDesktopOpener([](const std::string&) { return false; });
  EXPECT_FALSE(ShellOpenDocument(u"https://example.org")) << "an opener that did not start";
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

}  // namespace
