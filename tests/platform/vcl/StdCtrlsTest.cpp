// The label of the control library on the headless display: sizing to its
// text, word wrap, alignment and layout of the drawn text, transparency,
// ellipses and the accelerator that focuses another control.
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

// The tests read their results from the label's properties or from the pixels of a shown form.
// Those that need a form call MakeForm, add labels and then call ShowForm; without MakeForm the
// form stays null and TearDown has nothing to delete.
class StdCtrlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    vcltest::InstallHeadless(clock);
    Application->ProcessMessages();
  }
  void TearDown() override {
    // The form's windows must go while the headless display still exists.
    delete form;
    Application->ProcessMessages();
    vcltest::RemoveHeadless();
  }
  // A white borderless form at (100, 100) of 400 x 300 (window = client).
  void MakeForm() {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 400, 300);
    form->SetColor(clWhite);
  }
  // The label sizes itself by default, so the caption gives it its width and height. Black text on
  // the white form is what Ink looks for.
  TLabel* AddLabel(const UnicodeString& text, int x, int y) {
    auto* l = new TLabel(form);
    l->SetParent(form);
    l->SetLeft(x);
    l->SetTop(y);
    l->Font()->SetColor(clBlack);
    l->SetCaption(text);
    return l;
  }
  void ShowForm() {
    form->Show();
    Application->ProcessMessages();
  }
  // The box of dark pixels inside the rectangle (window coordinates).
  TRect Ink(const TRect& area) {
    return vcltest::PixelBox(form->Handle(), area, [](DWORD rgb) { return vcltest::IsDark(rgb); });
  }

  TFakeClock clock{50000};
  TForm* form = nullptr;
};

// Exposes the ellipsis step.
class TProbeLabel : public TLabel {
public:
  explicit TProbeLabel(TComponent* owner) : TLabel(owner) {}
  // Runs the label's own text steps on a memory DC, so the result can be read without showing the
  // form. The flags go in and out: the label may add DT_END_ELLIPSIS to them.
  UnicodeString Shown(UINT& flags) {
    HDC dc = CreateCompatibleDC(nullptr);
    UnicodeString text;
    {
      // The inner block ends the paint scope before DeleteDC, so the canvas is no longer using the
      // DC when it is deleted.
      TCanvasPaintScope scope(*Canvas(), dc);
      text = EllipsizedText(PrepareText(flags), ClientRect(), flags);
    }
    DeleteDC(dc);
    return text;
  }
};

TEST_F(StdCtrlsTest, LabelIsPublishedForFormFiles) {
  EXPECT_EQ(FindClass(u"TLabel"), TLabel::StaticClass());
  for (const char16_t* name : {u"Alignment", u"AutoSize", u"EllipsisPosition", u"FocusControl", u"Layout",
                               u"ShowAccelChar", u"Transparent", u"WordWrap", u"Caption", u"Font", u"OnClick"})
    EXPECT_NE(GetPropInfo(TLabel::StaticClass(), name), nullptr) << UTF8Encode(name);
  TLabel label(nullptr);
  EXPECT_TRUE(label.AutoSize());
  EXPECT_TRUE(label.ShowAccelChar());
  EXPECT_FALSE(label.Transparent());
  // Setting the value by its name goes through the published property, the way a form file would.
  SetEnumProp(&label, u"Layout", u"tlBottom");
  EXPECT_EQ(label.Layout(), tlBottom);
}

TEST_F(StdCtrlsTest, AutoSizeFollowsTheText) {
  MakeForm();
  TLabel* label = AddLabel(u"Short", 200, 10);
  const int shortWidth = label->Width();
  EXPECT_GT(shortWidth, 10);
  EXPECT_GT(label->Height(), 5);
  label->SetCaption(u"A much longer caption");
  // The caption is changed without any call to resize, so the new width comes from AutoSize alone.
  EXPECT_GT(label->Width(), shortWidth * 2);
  // An empty caption still measures one line.
  const int lineHeight = label->Height();
  label->SetCaption(u"");
  EXPECT_EQ(label->Height(), lineHeight);
  EXPECT_GT(label->Width(), 0);

  // Right-aligned: the right edge stays where it was.
  label->SetCaption(u"Short");
  label->SetAlignment(taRightJustify);
  // The right edge is noted after the alignment is set; the longer caption must then grow to the
  // left by moving Left.
  const int right = label->Left() + label->Width();
  label->SetCaption(u"A much longer caption");
  EXPECT_EQ(label->Left() + label->Width(), right);

  // Word wrap keeps the width and grows downwards.
  label->SetAlignment(taLeftJustify);
  // AutoSize is off while the width of 60 and the word wrap are set. Turned on last, it measures
  // the caption wrapped at 60 instead of on one line.
  label->SetAutoSize(false);
  label->SetBounds(10, 10, 60, 20);
  label->SetWordWrap(true);
  label->SetAutoSize(true);
  EXPECT_LE(label->Width(), 60);
  EXPECT_GE(label->Height(), 3 * lineHeight);
}

TEST_F(StdCtrlsTest, WrappedTextStaysInsideTheLabel) {
  MakeForm();
  TLabel* label = AddLabel(u"Lines break between words and never run past the right edge of the label.", 20, 20);
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetTransparent(true);
  label->SetBounds(20, 20, 120, 200);
  ShowForm();
  // The whole form is searched and not just the label, so text running past the label's right edge
  // at 20 + 120 = 140 would be found.
  const TRect ink = Ink(TRect(0, 0, 400, 300));
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_GE(ink.Left, 20);
  EXPECT_LE(ink.Right, 140);
  EXPECT_GT(ink.Height(), 40) << "several lines";
}

TEST_F(StdCtrlsTest, AlignmentAndLayoutPlaceTheText) {
  MakeForm();
  struct Case {
    TAlignment alignment;
    TTextLayout layout;
    int dx, dy;  // -1 start, 0 middle, 1 end
  };
  const Case cases[] = {
      {taLeftJustify, tlTop, -1, -1},   {taCenter, tlCenter, 0, 0},  {taRightJustify, tlBottom, 1, 1},
      {taRightJustify, tlTop, 1, -1},   {taLeftJustify, tlBottom, -1, 1},
  };
  std::vector<TLabel*> labels;
  for (int i = 0; i < 5; ++i) {
    // The labels form a grid of three columns: number 4 lands at (140, 110). Steps of 130 and 100
    // leave gaps between labels of 120 x 80, so no label's ink falls into another's box.
    TLabel* l = AddLabel(u"Word", 10 + (i % 3) * 130, 10 + (i / 3) * 100);
    l->SetAutoSize(false);
    l->SetBounds(l->Left(), l->Top(), 120, 80);
    l->SetAlignment(cases[i].alignment);
    l->SetLayout(cases[i].layout);
    labels.push_back(l);
  }
  ShowForm();
  for (int i = 0; i < 5; ++i) {
    const TRect r = labels[i]->BoundsRect();
    const TRect ink = Ink(r);
    ASSERT_FALSE(ink.IsEmpty()) << i;
    // The margins between the ink and the label's edges show where the text was placed, whatever
    // the size of the font's glyphs.
    const int left = ink.Left - r.Left, right = r.Right - ink.Right;
    const int top = ink.Top - r.Top, bottom = r.Bottom - ink.Bottom;
    // Margins that differ by at most 6 count as centred, since the ink rarely fills its text box
    // evenly. Margins 2 and 60 give -1, 60 and 2 give 1, and 30 and 34 give 0.
    auto side = [](int before, int after) { return before + 6 < after ? -1 : after + 6 < before ? 1 : 0; };
    EXPECT_EQ(side(left, right), cases[i].dx) << i;
    EXPECT_EQ(side(top, bottom), cases[i].dy) << i;
  }
}

TEST_F(StdCtrlsTest, OpaqueLabelsFillTransparentOnesShowTheParent) {
  MakeForm();
  TLabel* opaque = AddLabel(u"", 10, 10);
  opaque->SetAutoSize(false);
  opaque->SetBounds(10, 10, 50, 20);
  // ParentColor is turned off so that both labels have a red of their own. With empty captions and
  // equal colours, only Transparent can make the two pixels differ.
  opaque->SetParentColor(false);
  opaque->SetColor(clRed);
  TLabel* clear = AddLabel(u"", 100, 10);
  clear->SetAutoSize(false);
  clear->SetBounds(100, 10, 50, 20);
  clear->SetParentColor(false);
  clear->SetColor(clRed);
  clear->SetTransparent(true);
  ShowForm();
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 30, 20), 0xFF0000u);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 120, 20), 0xFFFFFFu);
}

TEST_F(StdCtrlsTest, EndEllipsisShortensWrappedTextToTheHeight) {
  MakeForm();
  auto* label = new TProbeLabel(form);
  label->SetParent(form);
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  // A height of 20 is too small for all the lines this caption needs at a width of 120, so the
  // text has to be cut.
  label->SetBounds(10, 10, 120, 20);
  const UnicodeString text = u"one two three four five six seven eight nine ten eleven twelve";
  label->SetCaption(text);
  label->SetEllipsisPosition(epEndEllipsis);
  UINT flags = DT_WORDBREAK;
  const UnicodeString shown = label->Shown(flags);
  EXPECT_TRUE(flags & DT_END_ELLIPSIS);
  ASSERT_LT(shown.size(), text.size());
  // The last three characters are the dots, so size() - 3 is the length of the text that was kept.
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_EQ(text.substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3)) << "cut after whole words";
  // A space in the original right after the kept part proves that the cut fell at the end of a
  // word.
  EXPECT_EQ(text[shown.size() - 3], u' ');

  // With AutoSize no ellipsis is used: the label grows instead.
  label->SetAutoSize(true);
  // The first call added DT_END_ELLIPSIS to the flags, so they are set afresh; otherwise the check
  // below would see the old bit.
  flags = DT_WORDBREAK;
  EXPECT_EQ(label->Shown(flags), text);
  EXPECT_FALSE(flags & DT_END_ELLIPSIS);
}

TEST_F(StdCtrlsTest, AcceleratorFocusesTheFocusControl) {
  MakeForm();
  struct TFocusBox : TCustomControl {
    explicit TFocusBox(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  };
  auto* first = new TFocusBox(form);
  first->SetParent(form);
  first->SetBounds(10, 100, 50, 20);
  auto* second = new TFocusBox(form);
  second->SetParent(form);
  second->SetBounds(10, 150, 50, 20);
  TLabel* label = AddLabel(u"&Name", 10, 130);
  label->SetFocusControl(second);
  ShowForm();
  // The first tab stop has the focus at the start, so the focus found on the second box can only
  // come from the accelerator.
  ASSERT_EQ(GetFocus(), first->Handle());
  // Alt is held while N is pressed, since the accelerator marked by "&" works with Alt and not as
  // a plain key.
  vcltest::KeyDown(VK_MENU);
  vcltest::Key('N', u"n");
  vcltest::KeyUp(VK_MENU);
  Application->ProcessMessages();
  EXPECT_EQ(GetFocus(), second->Handle());

  // Without ShowAccelChar the "&" is plain text and no accelerator.
  form->FocusControl(first);
  // The focus went back to the first box beforehand, so an accelerator that still worked would
  // visibly move it again.
  label->SetShowAccelChar(false);
  vcltest::KeyDown(VK_MENU);
  vcltest::Key('N', u"n");
  vcltest::KeyUp(VK_MENU);
  Application->ProcessMessages();
  EXPECT_EQ(GetFocus(), first->Handle());

  // A focus control that goes away is forgotten.
  delete second;
  EXPECT_EQ(label->FocusControl(), nullptr);
}

}  // namespace
