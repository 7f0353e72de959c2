// Menu template files: the text forms of positions, numbers, colours and
// names; a template in INI form with every element kind; the custom form
// written and read back through the settings store, each save one write of
// the file; files that cannot be read and names that lead out of their
// folder.
#include "menudesign/DVDMenuRes.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "menudesign/MenuTemplateTestSupport.h"
#include "core/CompanionTestSupport.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

using namespace menutest;

namespace {

// ---- Text forms --------------------------------------------------------------------------------
TEST(MenuTemplateText, PositionsReadUntilAPieceIsNoNumber) {
  // Each case starts from the same rectangle 5,6,7,8, so an edge that keeps its old value shows
  // where reading stopped. The text holds left, top, width and height while TRect holds edges:
  // 10,20,100,50 gives right 10 + 100 = 110 and bottom 20 + 50 = 70. A width of -1 stops the
  // reading too, or else the 50 behind it would have set the bottom. With 1,2,3 the right edge
  // becomes 1 + 3 = 4 and the bottom stays 8.
  struct Case {
    const char16_t* text;
    TRect expected;
  } cases[] = {
      {u"10,20,100,50", TRect(10, 20, 110, 70)},
      {u"10,20,-1,50", TRect(10, 20, 7, 8)},  // left and top only
      {u"10,x,100,50", TRect(10, 6, 7, 8)},
      {u"", TRect(5, 6, 7, 8)},
      {u" 3, 4 ,5,6", TRect(3, 4, 8, 10)},
      {u"1,2,3", TRect(1, 2, 4, 8)},
  };
  for (const Case& c : cases) {
    // Made anew for each case, because ReadMenuResPos changes only the edges it gets to and would
    // otherwise carry values from one case to the next.
    TRect bounds(5, 6, 7, 8);
    ReadMenuResPos(c.text, bounds);
    EXPECT_EQ(bounds, c.expected) << N(c.text);
  }
  // Writing turns the edges back into sizes: 110 - 10 = 100 and 70 - 20 = 50.
  EXPECT_EQ(WriteMenuResPos(TRect(10, 20, 110, 70)), u"10,20,100,50");
}

TEST(MenuTemplateText, IntegersColoursAndNames) {
  // The default 7 is not the value of any valid text here, so a result of 7 means the text was
  // refused as a whole. Hex needs the 0x or 0X prefix with digits behind it; the $ form, which the
  // colour reader below accepts, falls back to the default here.
  struct IntCase {
    const char16_t* text;
    Integer expected;
  } ints[] = {{u"0x10", 16}, {u"0X1f", 31}, {u"42", 42}, {u"-3", -3}, {u"0x", 7},
              {u"abc", 7},   {u"", 7},      {u"$10", 7}, {u"0xZZ", 7}};
  for (const IntCase& c : ints) EXPECT_EQ(MenuResTextToInt(c.text, 7), c.expected) << N(c.text);

  // Empty colour text gives the caller's default, a name or a number gives its value, and other
  // text raises instead of falling back as the integer reader does.
  EXPECT_EQ(MenuResTextToColor(u"", 65535), 65535);
  EXPECT_EQ(MenuResTextToColor(u"clYellow", 0), clYellow);
  EXPECT_EQ(MenuResTextToColor(u"$00FF8040", 0), 0x00FF8040);
  EXPECT_EQ(MenuResTextToColor(u"255", 0), 255);
  EXPECT_THROW(MenuResTextToColor(u"bright red", 0), EConvertError);

  // The font colour reader is milder than MenuResTextToColor: empty text leaves the colour as it
  // was, and text it cannot read gives 0 without raising. Of a number only the low 24 bits stay:
  // 16777216 is 0x1000000 and becomes 0, 305419896 is 0x12345678 and becomes 0x345678.
  struct FontCase {
    const char16_t* text;
    TColor expected;
  } fonts[] = {{u"", 0x123456}, {u"clRed", clRed}, {u"16777216", 0}, {u"305419896", 0x345678}, {u"no", 0}};
  for (const FontCase& c : fonts) {
    TColor color = 0x123456;
    MenuResTextToFontColor(c.text, color);
    EXPECT_EQ(color, c.expected) << N(c.text);
  }

  // The join adds a missing separator and turns backslashes into slashes before the parts are
  // judged, so a climb written with backslashes is refused like one with slashes. A refused or
  // empty name gives an empty path, not the bare folder. Two dots inside a longer name, as in
  // a..b.png, are ordinary characters and pass.
  struct JoinCase {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* expected;
  } joins[] = {
      {u"/lib/Frames/", u"a.png", u"/lib/Frames/a.png"},
      {u"/lib/Frames", u"sub\\a.png", u"/lib/Frames/sub/a.png"},
      {u"", u"a.png", u"a.png"},
      {u"/lib/Frames/", u"", u""},
      {u"/lib/Frames/", u"../../etc/passwd", u""},
      {u"/lib/Frames/", u"x\\..\\..\\y.png", u""},
      {u"/lib/Frames/", u"..", u""},
      {u"/lib/Frames/", u"a..b.png", u"/lib/Frames/a..b.png"},
  };
  for (const JoinCase& c : joins) EXPECT_EQ(JoinMenuResPath(c.folder, c.name), c.expected) << N(c.name);
}

// ---- The INI form ------------------------------------------------------------------------------
class MenuTemplateFile : public ::testing::Test {
protected:
  // Declared before mgr, whose initializer calls lib.Places(); members are built in the order of
  // declaration and destroyed in reverse, so the fixture also outlives the manager.
  TMenuLibraryFixture lib;
  TDVDMenuResMgr mgr{lib.Places()};
  void SetUp() override { mgr.LoadCategories(lib.W("MenuRes/Template")); }
};

TEST_F(MenuTemplateFile, IniTemplateReadsEveryElementKind) {
  // Some keys leave a gap on purpose of the checks below: focus_color is empty, height is no
  // number, and the play button has a path but no position. The root section's frames also have no
  // positions, yet they are made, unlike such a button.
  lib.Write("MenuRes/Template/Simple/Blue Sky.ini",
            "[Version]\nVer=0x2\n"
            "[Background]\npreview=Blue Sky.jpg\nbkgnd_path=back.jpg\nfill_color=clRed\nbkgnd_color=$00102030\n"
            "focus_color=\npress_color=65280\nwidth=0x300\nheight=abc\n"
            "[Items]\ntext_num=2\ntext0_content=Our trip\ntext0_pos=10,20,300,40\ntext0_font_name=Sans\n"
            "text0_font_size=24\ntext0_font_color=clLime\ntext0_font_bold=1\ntext0_font_style=4\n"
            "text0_shadow_color=0x10\ntext0_shadow_opaci=50\ntext0_halation_value=3\n"
            "text1_content=Noël à Zürich\ntext1_font_bold=1\ntext1_font_italic=1\n"
            "[Frame]\nframe_num=3\nframe0_path=frame.png\nframe0_pos=10,20,100,50\nframe1_path=frame.png\n"
            "frame1_pos=1,1,1,1\nframe2_path=frame.png\nframe2_pos=2,2,2,2\n"
            "[Buttons]\nnextbtn_path=next.png\nnextbtn_pos=5,6,7,8\nnextbtn_caption=Next\nnextbtn_font_style=3\n"
            "playbtn_path=play.png\n"
            "returnbtn_path=ret.png\nreturnbtn_pos=1,1,10,10\n"
            "[RootMenu]\ntext_num=1\ntext0_content=Title\nframe_num=2\nframe0_path=frame.png\nframe1_path=frame.png\n"
            "btnroot_path=menu.png\nbtnroot_pos=3,3,30,30\n");
  // Built with an empty name: LoadFromFile takes the name from the file, without folder and
  // extension.
  TDVDMenuRes tpl(&mgr, UnicodeString(), nullptr);
  tpl.LoadFromFile(lib.W("MenuRes/Template/Simple/Blue Sky.ini"));

  EXPECT_EQ(tpl.Name, u"Blue Sky");
  EXPECT_EQ(tpl.Version, 2);
  EXPECT_EQ(tpl.Folder, lib.W("MenuRes/Template/Simple/"));
  EXPECT_EQ(tpl.PreviewPath, lib.W("MenuRes/Template/Simple/Blue Sky.jpg"));
  // The background is looked up in the library's shared folder for the aspect, whereas the preview
  // above is looked up beside the template itself.
  EXPECT_EQ(tpl.GetBackgroundFile(), lib.W("MenuRes/BackGround/Aspect43/back.jpg"));
  EXPECT_EQ(tpl.FillColor, clRed);
  EXPECT_EQ(tpl.BackgroundColor, 0x00102030);
  // An empty focus_color leaves the default yellow, and the unreadable height below leaves the
  // default 568.
  EXPECT_EQ(tpl.FocusColor, clYellow);
  EXPECT_EQ(tpl.PressColor, 65280);
  EXPECT_EQ(tpl.Width, 0x300);
  EXPECT_EQ(tpl.Height, 568);
  EXPECT_EQ(tpl.TextCount, 2);
  EXPECT_EQ(tpl.FrameCount, 3);

  // Main page: labels, frames, buttons in that order; a button without its
  // pos is not made.
  ASSERT_EQ(tpl.Items().Count(), 2 + 3 + 2);
  // Seven elements at positions 0 to 6: two labels, three frames, then the next and return
  // buttons. The cast is unchecked, so the kind is asserted before label fields are read.
  auto* label = static_cast<TDVDMenuResLabel*>(tpl.Items().Items(0));
  ASSERT_EQ(label->Kind(), TMenuResItemKind::Label);
  EXPECT_EQ(label->Content, u"Our trip");
  // Position 10,20,300,40 read as edges: 10 + 300 = 310 and 20 + 40 = 60.
  EXPECT_EQ(label->Bounds, TRect(10, 20, 310, 60));
  EXPECT_EQ(label->Font->Name(), u"Sans");
  EXPECT_EQ(label->Font->Size(), 24);
  EXPECT_EQ(label->Font->Color(), clLime);
  EXPECT_EQ(label->Font->Style(), TFontStyles{fsUnderline});  // the style key replaces the bold key
  EXPECT_EQ(label->ShadowColor, 16);
  EXPECT_EQ(label->ShadowOpacity, 50);
  EXPECT_EQ(label->HalationValue, 3);
  auto* second = static_cast<TDVDMenuResLabel*>(tpl.Items().Items(1));
  EXPECT_EQ(second->Content, u"Noël à Zürich");  // UTF-8 text
  // Without a style key the separate bold and italic keys add up to one set.
  EXPECT_EQ(second->Font->Style(), (TFontStyles{fsBold, fsItalic}));

  // GetFrame counts frames alone, not elements: frame 0 stands at position 2 of Items, behind the
  // two labels. An index past the last frame gives null.
  EXPECT_EQ(tpl.GetFrameCount(), 3);
  EXPECT_EQ(tpl.GetFrame(0)->PicturePath, lib.W("MenuRes/Frames/frame.png"));
  EXPECT_EQ(tpl.GetFrame(0)->Bounds, TRect(10, 20, 110, 70));
  EXPECT_EQ(tpl.GetFrame(3), nullptr);

  // Both searches give null for different reasons: the template never mentions a previous button,
  // and its play button lacks the position.
  EXPECT_EQ(tpl.FindButton(TMenuButtonKind::Prev), nullptr);
  EXPECT_EQ(tpl.FindButton(TMenuButtonKind::Play), nullptr);
  TDVDMenuResButton* next = tpl.FindButton(TMenuButtonKind::Next);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->PicturePath, lib.W("MenuRes/NextBtn/next.png"));
  EXPECT_EQ(next->Caption, u"Next");
  // The style number is a set of bits: 3 is 1 for bold plus 2 for italic, as the 4 of the first
  // label was underline.
  EXPECT_EQ(next->Font->Style(), (TFontStyles{fsBold, fsItalic}));
  // Passing true asks for the folder of thumbnail buttons. PicturePath above was still resolved
  // against the plain button folder, so the two differ for this kind.
  EXPECT_EQ(next->GetResourceFolder(true), lib.W("MenuRes/BtnThuml/"));
  TDVDMenuResButton* back = tpl.FindButton(TMenuButtonKind::Return);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->PicturePath, lib.W("MenuRes/ReturnBtn/ret.png"));

  // Title page: its labels, frames and the root button of the "btn%s" form.
  ASSERT_EQ(tpl.RootItems().Count(), 1 + 2 + 1);
  // Position 3 follows one label and two frames; the root button comes last, in the same order of
  // kinds as on the main page.
  auto* root = static_cast<TDVDMenuResButton*>(tpl.RootItems().Items(3));
  ASSERT_EQ(root->Kind(), TMenuResItemKind::Button);
  EXPECT_EQ(root->ButtonKind, TMenuButtonKind::Root);
  EXPECT_EQ(root->PicturePath, lib.W("MenuRes/MenuButtons/menu.png"));
  EXPECT_EQ(root->Bounds, TRect(3, 3, 33, 33));
}

TEST_F(MenuTemplateFile, ResourceKindsOfElements) {
  TDVDMenuRes tpl(&mgr, u"t", nullptr);
  // Only the previous, next and play buttons have a separate thumbnail kind; the return, root and
  // menu buttons give the same kind whichever way they are asked.
  struct Case {
    TMenuButtonKind kind;
    TMenuResourceKind plain, thumb;
  } cases[] = {
      {TMenuButtonKind::Return, TMenuResourceKind::ReturnButton, TMenuResourceKind::ReturnButton},
      {TMenuButtonKind::Prev, TMenuResourceKind::PrevButton, TMenuResourceKind::ThumbButtons},
      {TMenuButtonKind::Next, TMenuResourceKind::NextButton, TMenuResourceKind::ThumbButtons},
      {TMenuButtonKind::Play, TMenuResourceKind::PlayButton, TMenuResourceKind::ThumbButtons},
      {TMenuButtonKind::Root, TMenuResourceKind::MenuButtons, TMenuResourceKind::MenuButtons},
      {TMenuButtonKind::Menu, TMenuResourceKind::MenuButtons, TMenuResourceKind::MenuButtons},
  };
  for (const Case& c : cases) {
    // The element is tied to the template through its constructor but never added to Items, so it
    // lives for this pass only and goes before tpl does.
    TDVDMenuResButton button(&tpl);
    button.ButtonKind = c.kind;
    EXPECT_EQ(button.GetObjectType(false), c.plain) << int(c.kind);
    EXPECT_EQ(button.GetObjectType(true), c.thumb) << int(c.kind);
  }
  EXPECT_EQ(TDVDMenuResFrame(&tpl).GetObjectType(false), TMenuResourceKind::Frames);
  // A label has no picture, so its kind is None and its folder below is empty rather than some
  // default folder.
  EXPECT_EQ(TDVDMenuResLabel(&tpl).GetObjectType(true), TMenuResourceKind::None);
  EXPECT_EQ(TDVDMenuResLabel(&tpl).GetResourceFolder(false), u"");
}

// ---- The custom form ---------------------------------------------------------------------------
TEST_F(MenuTemplateFile, CustomTemplateRoundTripsThroughTheSettingsStore) {
  // Comes before NewCustomTemplate; the new template's file then lies in Documents/Custom
  // Template.
  mgr.SetupCustomFolder();
  TDVDMenuRes* made = mgr.NewCustomTemplate();
  ASSERT_NE(made, nullptr);
  // A new template's name still carries the extension; once read back from its file the name is
  // plain Custom0, as checked further down.
  EXPECT_EQ(made->Name, u"Custom0.ini");
  made->Version = 3;
  made->Width = 757;
  made->Height = 426;
  // Folder already ends with a separator, so the file name is appended directly.
  made->PreviewPath = made->Folder + u"Custom0.jpg";
  // The folder given here does not come back: the template keeps the bare name back.jpg, which the
  // read copy shows as BackgroundName.
  made->SetBackgroundFile(lib.W("somewhere/back.jpg"));
  made->FocusColor = 0x00FF8040;
  made->PressColor = clRed;
  auto label = std::make_unique<TDVDMenuResLabel>(made);
  // The line break has to survive a store that writes text, so the content is compared whole after
  // reading.
  label->Content = u"First line\nsecond line";
  label->Bounds = TRect(20, 30, 220, 90);
  label->Font->SetName(u"Serif");
  label->Font->SetSize(30);
  label->Font->SetColor(0x00336699);
  label->Font->SetStyle(TFontStyles{fsBold, fsStrikeOut});
  label->EffectStyle = 2;
  label->ArtwordId = 5;
  label->ShadowColor = 0x111111;
  label->ShadowOpacity = 60;
  label->ShadowOffsetX = 3;
  // A negative offset, to show that the sign is kept on the way through the file.
  label->ShadowOffsetY = -2;
  label->HalationColor = 0x0000FF;
  label->HalationValue = 4;
  // Items takes the element over; label is empty from here on and must not be used again.
  made->Items().Add(std::move(label));
  auto frame = std::make_unique<TDVDMenuResFrame>(made);
  frame->PicturePath = lib.W("MenuRes/Frames/frame.png");
  frame->Bounds = TRect(100, 100, 300, 250);
  made->Items().Add(std::move(frame));
  auto picture = std::make_unique<TDVDMenuResImage>(made);  // a picture without a file
  made->Items().Add(std::move(picture));
  // The first entry spells out std::pair, which turns the literal into a pointer; the braced
  // entries after it take the same type, so names of different lengths fit in one list.
  for (auto [kind, file] : {std::pair{TMenuButtonKind::Prev, u"prev.png"}, {TMenuButtonKind::Next, u"next.png"},
                            {TMenuButtonKind::Play, u"play.png"}}) {
    auto button = std::make_unique<TDVDMenuResButton>(made);
    button->ButtonKind = kind;
    // The folder is lost in saving because KeepPicturesWithTemplate is not called here; only the
    // file name is looked up again, in the library.
    button->PicturePath = UnicodeString(u"/elsewhere/") + file;
    button->Bounds = TRect(1, 2, 11, 12);
    made->Items().Add(std::move(button));
  }
  auto rootLabel = std::make_unique<TDVDMenuResLabel>(made);
  rootLabel->Content = u"Title";
  made->RootItems().Add(std::move(rootLabel));
  made->SaveToFile(made->FileName);
  ASSERT_TRUE(WideFileExists(lib.W("Documents/Custom Template/Custom0.ini")));

  // A second object with nothing set, so every value compared below must have come through the
  // file and not from made.
  TDVDMenuRes back(&mgr, UnicodeString(), nullptr);
  back.LoadFromFile(made->FileName);
  EXPECT_EQ(back.Name, u"Custom0");
  EXPECT_EQ(back.Version, 3);
  EXPECT_EQ(back.Height, 426);
  EXPECT_EQ(back.PreviewPath, lib.W("Documents/Custom Template/Custom0.jpg"));
  EXPECT_EQ(back.BackgroundName, u"back.jpg");
  EXPECT_EQ(back.FocusColor, 0x00FF8040);
  EXPECT_EQ(back.PressColor, clRed);
  // Never set on made, so this is the value a template starts with.
  EXPECT_EQ(back.FillColor, clBlack);
  // One label, one frame, three buttons and the picture without a file, which is kept as an
  // element all the same.
  ASSERT_EQ(back.Items().Count(), 1 + 1 + 3 + 1);
  auto* read = static_cast<TDVDMenuResLabel*>(back.Items().Items(0));
  ASSERT_EQ(read->Kind(), TMenuResItemKind::Label);
  EXPECT_EQ(read->Content, u"First line\nsecond line");
  EXPECT_EQ(read->Bounds, TRect(20, 30, 220, 90));
  EXPECT_EQ(read->Font->Name(), u"Serif");
  EXPECT_EQ(read->Font->Size(), 30);
  EXPECT_EQ(read->Font->Color(), 0x00336699);
  EXPECT_EQ(read->Font->Style(), (TFontStyles{fsBold, fsStrikeOut}));
  EXPECT_EQ(read->EffectStyle, 2);
  EXPECT_EQ(read->ArtwordId, 5);
  EXPECT_EQ(read->ShadowColor, 0x111111);
  EXPECT_EQ(read->ShadowOpacity, 60);
  EXPECT_EQ(read->ShadowOffsetX, 3);
  EXPECT_EQ(read->ShadowOffsetY, -2);
  EXPECT_EQ(read->HalationColor, 0x0000FF);
  EXPECT_EQ(read->HalationValue, 4);
  EXPECT_EQ(back.GetFrame(0)->PicturePath, lib.W("MenuRes/Frames/frame.png"));
  EXPECT_EQ(back.GetFrame(0)->Bounds, TRect(100, 100, 300, 250));
  // Buttons come back from the library's folders, whatever folder they had.
  EXPECT_EQ(back.FindButton(TMenuButtonKind::Prev)->PicturePath, lib.W("MenuRes/PrveBtn/prev.png"));
  EXPECT_EQ(back.FindButton(TMenuButtonKind::Play)->Bounds, TRect(1, 2, 11, 12));
  ASSERT_EQ(back.RootItems().Count(), 1);
  EXPECT_EQ(static_cast<TDVDMenuResLabel*>(back.RootItems().Items(0))->Content, u"Title");
}

// Counts the times a file of a folder is written: a settings save writes a
// new file beside it (hidden, named after it, each time under a new name)
// and renames it over the old one. The new files are counted: the
// renames, all alike, may reach the counter as one.
class TReplaceCounter {
public:
  // The pattern is the file name between two dots, such as .Custom0.ini. for Custom0.ini, so the
  // hidden new files match while the file itself does not. The queue is opened non-blocking so
  // that Take can read until it is empty without hanging.
  TReplaceCounter(const UnicodeString& folder, const UnicodeString& name)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_("." + UTF8Encode(name) + ".") {
    // The folder is watched, not the file: each new file has a name not known beforehand. The
    // folder must exist by now, and what was created earlier is not counted.
    inotify_add_watch(fd_, UTF8Encode(folder).c_str(), IN_CREATE);
  }
  ~TReplaceCounter() { close(fd_); }
  // The writes since the last call.
  int Take() {
    int n = 0;
    // Records are read in place as inotify_event, hence the alignment. The size must hold at least
    // one record with the longest file name, or the read would fail.
    alignas(inotify_event) char buffer[4096];
    // The read hands over whole records, several at a time if they wait, and returns -1 when none
    // are left, which ends the loop. This drains the queue, so the next call starts from zero.
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(at);
        // Events about the folder itself have no name and a length of 0. Searching backwards from
        // position 0 can match only at the start, so this is a test for the prefix.
        if (e->len > 0 && std::string(e->name).rfind(name_, 0) == 0) ++n;
        // The length includes the zero bytes that pad the name, so the step lands on the next
        // aligned record.
        at += sizeof(inotify_event) + e->len;
      }
    return n;
  }

private:
  int fd_;
  std::string name_;
};

// However many values a template holds, a save writes its file once (the
// settings store writes once per value, each write made durable on disk).
TEST_F(MenuTemplateFile, ASaveWritesTheTemplateOnce) {
  mgr.SetupCustomFolder();
  TDVDMenuRes* made = mgr.NewCustomTemplate();
  ASSERT_NE(made, nullptr);
  made->Version = 3;
  // Fills the labels of one section up to its limit, so that a save made value by value would show
  // as many writes.
  for (int i = 0; i < TDVDMenuRes::MaxSectionElements; ++i) {
    auto label = std::make_unique<TDVDMenuResLabel>(made);
    label->Content = u"Line " + IntToStr(i);
    made->Items().Add(std::move(label));
  }
  auto frame = std::make_unique<TDVDMenuResFrame>(made);
  frame->PicturePath = lib.W("MenuRes/Frames/frame.png");
  made->Items().Add(std::move(frame));
  auto button = std::make_unique<TDVDMenuResButton>(made);
  button->ButtonKind = TMenuButtonKind::Next;
  button->PicturePath = lib.W("MenuRes/NextBtn/next.png");
  button->Bounds = TRect(1, 2, 11, 12);
  made->RootItems().Add(std::move(button));
  // Needed before the counter, since a watch can only be set on a folder that exists.
  ASSERT_TRUE(WideForceDirectories(made->Folder));
  TReplaceCounter writes(made->Folder, WideExtractFileName(made->FileName));

  made->SaveToFile(made->FileName);
  EXPECT_EQ(writes.Take(), 1) << "a new file";
  made->SaveToFile(made->FileName);
  EXPECT_EQ(writes.Take(), 1) << "over the same file";
  // Writes the elements only, yet the version is still 3 when the file is read below: the rest of
  // the file has to be kept.
  made->SaveItems(made->FileName);
  EXPECT_EQ(writes.Take(), 1) << "the elements alone";

  TDVDMenuRes back(&mgr, UnicodeString(), nullptr);
  back.LoadFromFile(made->FileName);
  EXPECT_EQ(back.Version, 3);
  ASSERT_EQ(back.Items().Count(), TDVDMenuRes::MaxSectionElements + 1);
  // The literal 63 needs a section limit of at least 64; with a lower limit the cast would meet
  // the frame or run past the end.
  EXPECT_EQ(static_cast<TDVDMenuResLabel*>(back.Items().Items(63))->Content, u"Line 63");
  EXPECT_EQ(back.GetFrameCount(), 1);
  EXPECT_EQ(back.RootItems().Count(), 1);
}

// A page saved as a custom template comes back whole: button captions and
// fonts, picture elements, and pictures the library does not hold (kept
// beside the template under its name, deleted with it); pictures the
// library holds stay there and are not copied.
TEST_F(MenuTemplateFile, ACustomTemplateKeepsCaptionsFontsAndPictures) {
  mgr.SetupCustomFolder();
  TDVDMenuRes* made = mgr.NewCustomTemplate();
  ASSERT_NE(made, nullptr);
  // Both pictures lie in the scratch folder but outside MenuRes, so the library does not hold
  // them.
  lib.Write("elsewhere/logo.png", "logo");
  lib.Write("elsewhere/star.png", "star");
  // The same table sets the buttons and later checks them. Its two rows differ in where the
  // picture lies and in whether there is a caption, so an empty caption must also come back empty.
  struct ButtonCase {
    TMenuButtonKind kind;
    UnicodeString picture;
    const char16_t* caption;
    const char16_t* font;
    int size;
    TColor color;
    TFontStyles style;
  } const buttons[] = {
      {TMenuButtonKind::Play, lib.W("MenuRes/PlayBtn/play.png"), u"Play all", u"Serif", 18, clRed, TFontStyles{fsBold}},
      {TMenuButtonKind::Next, lib.W("elsewhere/star.png"), u"", u"Sans", 9, TColor(0x00336699),
       TFontStyles{fsItalic, fsUnderline}},
  };
  for (const ButtonCase& c : buttons) {
    auto button = std::make_unique<TDVDMenuResButton>(made);
    button->ButtonKind = c.kind;
    button->PicturePath = c.picture;
    button->Caption = c.caption;
    button->Font->SetName(c.font);
    button->Font->SetSize(c.size);
    button->Font->SetColor(c.color);
    button->Font->SetStyle(c.style);
    button->Bounds = TRect(10, 20, 74, 68);
    made->Items().Add(std::move(button));
  }
  auto logo = std::make_unique<TDVDMenuResImage>(made);
  logo->PicturePath = lib.W("elsewhere/logo.png");
  logo->Bounds = TRect(5, 6, 55, 36);
  made->RootItems().Add(std::move(logo));
  // Comes before the save, so that the file written leads to the copies. A copy is named after the
  // template, a space and the picture: star.png becomes Custom0 star.png.
  made->KeepPicturesWithTemplate();
  made->SaveToFile(made->FileName);

  const UnicodeString keptStar = lib.W("Documents/Custom Template/Custom0 star.png");
  const UnicodeString keptLogo = lib.W("Documents/Custom Template/Custom0 logo.png");
  EXPECT_TRUE(WideFileExists(keptStar));
  EXPECT_TRUE(WideFileExists(keptLogo));
  EXPECT_FALSE(WideFileExists(lib.W("Documents/Custom Template/Custom0 play.png"))) << "in the library already";

  TDVDMenuRes back(&mgr, UnicodeString(), nullptr);
  back.LoadFromFile(made->FileName);
  for (const ButtonCase& c : buttons) {
    SCOPED_TRACE(N(c.caption));
    const TDVDMenuResButton* read = back.FindButton(c.kind);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Caption, c.caption);
    EXPECT_EQ(read->Font->Name(), c.font);
    EXPECT_EQ(read->Font->Size(), c.size);
    EXPECT_EQ(read->Font->Color(), c.color);
    EXPECT_EQ(read->Font->Style(), c.style);
    EXPECT_EQ(read->Bounds, TRect(10, 20, 74, 68));
  }
  // The same load finds this picture in the library folder of its button kind, and the next
  // button's picture beside the template.
  EXPECT_EQ(back.FindButton(TMenuButtonKind::Play)->PicturePath, lib.W("MenuRes/PlayBtn/play.png"));
  EXPECT_EQ(back.FindButton(TMenuButtonKind::Next)->PicturePath, keptStar);
  ASSERT_EQ(back.RootItems().Count(), 1);
  const auto* picture = static_cast<const TDVDMenuResImage*>(back.RootItems().Items(0));
  ASSERT_EQ(picture->Kind(), TMenuResItemKind::Picture);
  EXPECT_EQ(picture->PicturePath, keptLogo);
  EXPECT_EQ(picture->Bounds, TRect(5, 6, 55, 36));
  std::vector<UnicodeString> own = back.OwnPictures();
  // The order of OwnPictures is not relied on: both sides are in sorted order, with logo before
  // star. The play picture is missing from the list because it belongs to the library.
  std::sort(own.begin(), own.end());
  EXPECT_EQ(own, (std::vector<UnicodeString>{keptLogo, keptStar}));
}

// ---- Files that cannot be read -------------------------------------------------------------
TEST_F(MenuTemplateFile, BadColourTextRaisesOutOfTheReader) {
  // The version has to be there: a file without one is read as empty, and the colour text would
  // never be reached.
  lib.Write("bad.ini", "[Version]\nVer=1\n[Background]\nfill_color=bright red\n");
  TDVDMenuRes tpl(&mgr, UnicodeString(), nullptr);
  EXPECT_THROW(tpl.LoadFromFile(lib.W("bad.ini")), EConvertError);
}

TEST_F(MenuTemplateFile, NamesLeadingOutOfTheLibraryAreRefused) {
  // Started before the templates are read, so that the message about a refused name is caught.
  comptest::LogCapture log;
  ASSERT_TRUE(log.Active());
  // The file really exists at the place the second template's names lead to: three steps up from
  // MenuRes/Template/Simple and two from MenuRes/Frames both end here. An empty path below is
  // therefore a refusal and not a file that was not found.
  lib.Write("secret.png", "private");
  lib.Write("MenuRes/Template/Simple/Sneaky.ini",
            TMenuLibraryFixture::UsableIni("", "..\\..\\secret.png"));
  lib.Write("MenuRes/Template/Simple/Sneaky2.ini",
            "[Version]\nVer=1\n[Background]\nbkgnd_path=back.jpg\npreview=../../../secret.png\n"
            "[Frame]\nframe_num=1\nframe0_path=../../secret.png\nframe0_pos=1,1,1,1\n"
            "[Buttons]\nprivbtn_path=prev.png\nprivbtn_pos=1,2,3,4\nnextbtn_path=next.png\nnextbtn_pos=5,6,7,8\n"
            "playbtn_path=../../secret.png\nplaybtn_pos=9,10,11,12\n");
  for (const char* name : {"Sneaky", "Sneaky2"}) {
    // A refused name does not make the load fail: a template comes back, and IsTemplateUsable is
    // what turns it down.
    const std::unique_ptr<TDVDMenuRes> tpl =
        mgr.LoadTemplateFile(lib.W("MenuRes/Template/Simple/" + std::string(name) + ".ini"));
    ASSERT_NE(tpl, nullptr);
    EXPECT_FALSE(mgr.IsTemplateUsable(tpl.get())) << name;
  }
  // Read again because the template of the loop is gone with its pass.
  const std::unique_ptr<TDVDMenuRes> second = mgr.LoadTemplateFile(lib.W("MenuRes/Template/Simple/Sneaky2.ini"));
  EXPECT_EQ(second->PreviewPath, u"");
  // The frame is still there with its picture path empty, so callers meet an element without a
  // file rather than a missing element.
  EXPECT_EQ(second->GetFrame(0)->PicturePath, u"");
  EXPECT_EQ(second->FindButton(TMenuButtonKind::Play)->PicturePath, u"");
  EXPECT_TRUE(log.Contains("leads out of its folder"));
}

TEST_F(MenuTemplateFile, MissingOrForeignFilesReadAsEmptyAndStayUntouched) {
  // An INI text without a version is no settings file: it is read as empty
  // and never set aside by the store.
  const std::string ini = "[Frame]\nframe_num=1\nframe0_path=frame.png\nframe0_pos=1,1,1,1\n";
  lib.Write("old.ini", ini);
  // Both names must end in the same default state, and the file that exists holds a frame which
  // must not show up.
  for (const char* name : {"old.ini", "missing.ini"}) {
    TDVDMenuRes tpl(&mgr, UnicodeString(), nullptr);
    tpl.LoadFromFile(lib.W(name));
    EXPECT_EQ(tpl.Version, 0) << name;
    EXPECT_EQ(tpl.Items().Count(), 0) << name;
    EXPECT_EQ(tpl.Width, 757) << name;
    EXPECT_EQ(tpl.FocusColor, clYellow) << name;
  }
  // Compared byte for byte, as reading through the store must neither rewrite nor rename a file it
  // does not take for its own; nor may it create the missing one below.
  EXPECT_EQ(testsupport::ReadBytes(lib.Sys("old.ini")), ini);
  EXPECT_FALSE(WideFileExists(lib.W("missing.ini")));
}

TEST_F(MenuTemplateFile, CountsBeyondWhatAPageHoldsAreClamped) {
  // A 44-byte template asking for two billion labels and frames in each
  // section: each section gives at most MaxSectionElements elements, the
  // ones that exist keep their values.
  lib.Write("MenuRes/Template/Simple/Many.ini",
            "[Version]\nVer=1\n[Items]\ntext_num=2000000000\ntext0_content=First\n"
            "[Frame]\nframe_num=0x7FFFFFFF\n[RootMenu]\ntext_num=99999\nframe_num=65\n");
  TDVDMenuRes tpl(&mgr, UnicodeString(), nullptr);
  tpl.LoadFromFile(lib.W("MenuRes/Template/Simple/Many.ini"));
  const Integer max = TDVDMenuRes::MaxSectionElements;
  // Labels and frames are limited separately, so a full set of labels does not use up the room for
  // frames. Elements that have no keys of their own are still made, which is why the count reaches
  // twice the limit.
  EXPECT_EQ(tpl.Items().Count(), 2 * max);
  EXPECT_EQ(tpl.RootItems().Count(), 2 * max);
  EXPECT_EQ(tpl.GetFrameCount(), max);
  EXPECT_EQ(static_cast<TDVDMenuResLabel*>(tpl.Items().Items(0))->Content, u"First");
  // A count within the bound is read as it is.
  lib.Write("MenuRes/Template/Simple/Few.ini", "[Version]\nVer=1\n[Frame]\nframe_num=64\n[Items]\ntext_num=3\n");
  TDVDMenuRes few(&mgr, UnicodeString(), nullptr);
  few.LoadFromFile(lib.W("MenuRes/Template/Simple/Few.ini"));
  EXPECT_EQ(few.GetFrameCount(), 64);
  // 64 frames and 3 labels, none of them cut.
  EXPECT_EQ(few.Items().Count(), 67);
}

}  // namespace
