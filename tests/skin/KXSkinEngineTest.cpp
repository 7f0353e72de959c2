// The skin engine on the test skin (tests/data/skin): file parsing and item
// lookup, part references and language maps, state choice and the pixels
// each state draws, nine-slice, key-colour, centring and shape drawing,
// reloads with listeners and the preload list, image paths kept inside the
// skin folder and unreadable images. The animators are tested with the
// other threads (KXSkinAnimationTest).
#include "skin/KXSkinEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "skin/GPGraphics.h"
#include "skin/KXCommon.h"
#include "controls/SkinTestSupport.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"

using namespace skintest;

namespace {

// ---- References and parsing ------------------------------------------------------------------------

TEST(SkinPartRef, ParsesAndFormats) {
  struct Case {
    const char16_t* text;
    bool ok;
    const char16_t* name;
    int part;
  } cases[] = {{u"Button(2)", true, u"Button", 2},   {u"Button", true, u"Button", 0},
               {u"(2)", false, u"", 0},              {u"Button(3,1)", true, u"Button", 3},
               {u"Button(x)", true, u"Button", 0},   {u"", false, u"", 0}};
  for (const auto& c : cases) {
    UnicodeString name = u"junk";
    Integer part = 99;
    EXPECT_EQ(ParseSkinPartRef(c.text, name, part), c.ok) << UTF8Encode(c.text).c_str();
    EXPECT_EQ(name, UnicodeString(c.name));
    EXPECT_EQ(part, c.part);
  }
  EXPECT_EQ(FormatSkinPartRef(u"Button", 0), u"Button");
  EXPECT_EQ(FormatSkinPartRef(u"Button", 2), u"Button(2)");
  EXPECT_EQ(FormatSkinPartRef(u"", 2), u"");
}

TEST_F(SkinTest, ItemsAndFilesAreFoundIgnoringCase) {
  TSkinItem* button = engine->GetItem(u"bUTTON");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Name, u"Button");
  EXPECT_EQ(engine->GetItem(u"Button"), button);
  // An item without a name takes the file's; the file is found ignoring case.
  TSkinItem* noName = engine->GetItem(u"nONAME");
  ASSERT_NE(noName, nullptr);
  EXPECT_EQ(engine->FindItem(u"NoName"), noName);
  // "Controls" (preloaded) came first: its Button wins over Extra's BUTTON.
  ASSERT_NE(engine->GetItem(u"Extra"), nullptr);
  EXPECT_EQ(engine->FindItem(u"Button"), button);
  EXPECT_EQ(button->GetPart(0)->GetStateCount(), 5);
  // A control's reference text resolves to its part.
  UnicodeString name;
  Integer partNo = 0;
  ASSERT_TRUE(ParseSkinPartRef(u"button(2)", name, partNo));
  TSkinItemPart* resolved = engine->GetPart(name, partNo);
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(resolved->Name, u"OnlyNormal");
  EXPECT_EQ(engine->GetPart(u"Button", 42), nullptr);
  // Nothing of that name: nil, and no file is added.
  const int files = engine->FileCount();
  EXPECT_EQ(engine->GetItem(u"Nothing"), nullptr);
  EXPECT_EQ(engine->GetItem(u""), nullptr);
  EXPECT_EQ(engine->FileCount(), files);
  // A file without Item fails and is not kept.
  EXPECT_FALSE(engine->LoadSkinFile(u"Empty"));
  EXPECT_EQ(engine->FileCount(), files);
}

TEST_F(SkinTest, StateGeometryTransparencyAndRecordsAreRead) {
  TSkinItem* item = engine->GetItem(u"Parse");
  ASSERT_NE(item, nullptr);
  // Parts without id are numbered from PartIdStart.
  TSkinItemPart* across = item->GetPart(10);
  TSkinItemPart* down = item->GetPart(11);
  ASSERT_TRUE(across && down);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(across->GetState(i)->Rect(), TRect(20 * i, 0, 20 * i + 20, 20));
    EXPECT_EQ(down->GetState(i)->Rect(), TRect(0, 20 * i, 20, 20 * i + 20));
  }
  EXPECT_EQ(across->TransparentMode, 1);
  EXPECT_EQ(across->TransparentColor, 0x00FF00);
  EXPECT_EQ(down->TransparentMode, 0);

  TSkinItemPart* geo = item->PartByName(u"geometry");
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(geo->Id, 20);
  EXPECT_EQ(item->GetPart(21), item->GetPartByIndex(3));  // numbering goes on after an explicit id
  TSkinItemState* s0 = geo->GetState(0);
  EXPECT_EQ(s0->Rect(), TRect(5, 0, 9, 3));  // Right wins over Width
  EXPECT_EQ(s0->SourceMargins.Left, 1);
  EXPECT_EQ(s0->SourceMargins.Right, 2);
  EXPECT_EQ(s0->DestMargins.Left, 4);
  EXPECT_EQ(s0->DestMargins.Right, 5);
  TSkinItemState* s1 = geo->GetState(1);
  EXPECT_EQ(s1->Rect().Width(), 0);  // neither Right nor Width
  EXPECT_EQ(s1->SourceMargins.Left, 1);  // kept from the previous state
  EXPECT_TRUE(s1->DestMargins.IsEmpty());
  TSkinItemState* s2 = geo->GetState(2);
  EXPECT_EQ(s2->SourceMargins.Left, 2);
  EXPECT_EQ(s2->DestMargins.Left, s2->SourceMargins.Left);  // one Margins: equal

  TSkinItemState* fontState = item->GetPart(21)->GetState(0);
  EXPECT_EQ(fontState->Font.Name, u"Sans");
  EXPECT_TRUE(fontState->Font.StyleSet);
  EXPECT_TRUE(fontState->Font.Style.Empty());

  // A part without attributes or children is a placeholder.
  EXPECT_FALSE(engine->GetPart(u"Mapped", 3)->Placeholder);
  EXPECT_TRUE(engine->GetPart(u"Mapped", 8)->Placeholder);
}

TEST_F(SkinTest, PartLookupFollowsTheLanguageMap) {
  struct Case {
    Integer lang, id, expected;
  } cases[] = {{2052, 3, 7}, {0, 3, 5}, {1033, 3, 5}, {0, 4, 4}, {2052, 4, 4} /* part 9 missing: part 4 */, {2052, 5, 5}};
  for (const auto& c : cases) {
    engine->SetLangID(c.lang);
    TSkinItemPart* p = Part(u"Mapped", c.id);
    ASSERT_NE(p, nullptr) << c.lang << " " << c.id;
    EXPECT_EQ(p->Id, c.expected) << c.lang << " " << c.id;
  }
}

// ---- State choice and drawing --------------------------------------------------------------------------

TEST_F(SkinTest, StateChoiceFollowsPriorityAndDrawsItsStripCell) {
  TSkinItemPart* part = Part(u"button", 0);
  ASSERT_NE(part, nullptr);
  struct Case {
    bool enabled, hot, down, focused;
    int index;
    COLORREF colour;
  } cases[] = {
      {true, false, false, false, 0, RGB(255, 0, 0)},   {true, true, false, false, 1, RGB(0, 255, 0)},
      {true, true, true, true, 2, RGB(0, 0, 255)},      {false, true, true, true, 3, RGB(255, 255, 0)},
      {true, false, false, true, 4, RGB(0, 255, 255)},  {true, true, false, true, 1, RGB(0, 255, 0)},
  };
  for (const auto& c : cases) {
    TSkinItemState* s = part->SelectStateFocused(c.enabled, c.hot, c.down, c.focused);
    ASSERT_EQ(s, part->GetState(c.index)) << c.index;
    auto bmp = Canvas32(20, 20);
    EXPECT_TRUE(s->Draw(bmp->Canvas(), TRect(0, 0, 20, 20)));
    EXPECT_EQ(PixelAt(*bmp, 0, 0), c.colour) << c.index;
    EXPECT_EQ(PixelAt(*bmp, 19, 19), c.colour) << c.index;
  }
}

TEST_F(SkinTest, MissingStatesFallBack) {
  // Only a normal state: focused takes state 0; disabled draws it grey.
  TSkinItemPart* only = Named(u"Button", u"OnlyNormal");
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->SelectStateFocused(true, false, false, true), only->GetState(0));
  TSkinItemState* gray = only->SelectState(false, false, false);
  ASSERT_NE(gray, nullptr);
  EXPECT_TRUE(gray->Gray);
  EXPECT_EQ(only->SelectState(false, true, true), gray);  // made once
  auto bmp = Canvas32(10, 10);
  EXPECT_TRUE(gray->Draw(bmp->Canvas(), TRect(0, 0, 10, 10)));
  EXPECT_EQ(PixelAt(*bmp, 5, 5), RGB(77, 77, 77));  // (77 x 255 + 128) >> 8
  // An explicitly empty hot state is chosen and draws nothing.
  TSkinItemPart* emptyHot = Named(u"Button", u"EmptyHot");
  TSkinItemState* hot = emptyHot->SelectState(true, true, false);
  EXPECT_EQ(hot, emptyHot->GetState(1));
  auto white = Canvas32(10, 10);
  EXPECT_FALSE(hot->Draw(white->Canvas(), TRect(0, 0, 10, 10)));
  EXPECT_EQ(PixelAt(*white, 5, 5), RGB(255, 255, 255));
  // Nil parts and items give nil.
  EXPECT_EQ(engine->GetItem(u"Button")->SelectPartState(99, true, false, false), nullptr);
  EXPECT_EQ(engine->GetItem(u"Button")->GetPartState(0, 7), nullptr);
}

TEST_F(SkinTest, NineSliceKeyColourAndCentring) {
  // Corners red, edges green, centre blue, corners kept at 3 pixels.
  TSkinItemState* nine = Part(u"Nine", 0)->GetState(0);
  auto bmp = Canvas32(30, 20);
  EXPECT_TRUE(nine->Draw(bmp->Canvas(), TRect(0, 0, 30, 20)));
  EXPECT_EQ(PixelAt(*bmp, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(*bmp, 29, 19), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(*bmp, 15, 0), RGB(0, 255, 0));
  EXPECT_EQ(PixelAt(*bmp, 0, 10), RGB(0, 255, 0));
  EXPECT_EQ(PixelAt(*bmp, 15, 10), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(*bmp, 3, 3), RGB(0, 0, 255));

  // Magenta of the BMP stays transparent.
  TSkinItemState* keyed = Named(u"Button", u"Keyed")->GetState(0);
  auto k = Canvas32(20, 10, RGB(1, 2, 3));
  EXPECT_TRUE(keyed->Draw(k->Canvas(), TRect(0, 0, 20, 10)));
  EXPECT_EQ(PixelAt(*k, 5, 5), RGB(1, 2, 3));
  EXPECT_EQ(PixelAt(*k, 15, 5), RGB(128, 128, 128));

  // Centring rounds half to even: 2.5 -> 2, 3.5 -> 4.
  TSkinItemState* centred = Named(u"Button", u"Centered")->GetState(0);
  struct Case {
    int size, offset;
  } cases[] = {{15, 2}, {17, 4}};
  for (const auto& c : cases) {
    auto b = Canvas32(c.size, c.size);
    EXPECT_TRUE(centred->Draw(b->Canvas(), TRect(0, 0, c.size, c.size)));
    EXPECT_EQ(PixelAt(*b, c.offset, c.offset), RGB(255, 0, 0)) << c.size;
    EXPECT_EQ(PixelAt(*b, c.offset - 1, c.offset - 1), RGB(255, 255, 255)) << c.size;
    EXPECT_EQ(PixelAt(*b, c.offset + 9, c.offset + 9), RGB(255, 0, 0)) << c.size;
    EXPECT_EQ(PixelAt(*b, c.offset + 10, c.offset + 10), RGB(255, 255, 255)) << c.size;
  }
  // Larger than the rectangle: nothing with SkipIfLarger.
  auto small = Canvas32(8, 8);
  EXPECT_FALSE(centred->Draw(small->Canvas(), TRect(0, 0, 8, 8), 0, spAll, nullptr, true, true));
  EXPECT_EQ(PixelAt(*small, 4, 4), RGB(255, 255, 255));
}

TEST_F(SkinTest, ShapeStatesDrawSidesAndShadows) {
  TSkinItemPart* part = Part(u"Shapes", 0);
  // Left and bottom sides in the pen colour, a clear brush: no fill.
  auto b = Canvas32(10, 10);
  part->GetState(0)->Draw(b->Canvas(), TRect(0, 0, 10, 10));
  EXPECT_EQ(PixelAt(*b, 0, 5), RGB(255, 0, 0));  // $0000FF is red
  EXPECT_EQ(PixelAt(*b, 5, 9), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(*b, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(PixelAt(*b, 9, 0), RGB(255, 255, 255));
  // Double shadow with X2 = Y2 = 0: only the (3, 3) shadow, under the box.
  auto s = Canvas32(12, 12);
  part->GetState(1)->Draw(s->Canvas(), TRect(0, 0, 6, 6));
  EXPECT_EQ(PixelAt(*s, 1, 1), RGB(0, 0, 255));  // $FF0000 is blue
  EXPECT_EQ(PixelAt(*s, 7, 7), RGB(0, 255, 0));
  EXPECT_EQ(PixelAt(*s, 10, 10), RGB(255, 255, 255));
}

TEST_F(SkinTest, ProgressBarSplitsAtTheSpacings) {
  TSkinItemPart* part = Part(u"Progress", 0);
  ASSERT_NE(part, nullptr);
  const COLORREF track = RGB(255, 255, 255), bar = RGB(0, 0, 255);
  struct Case {
    int position;
    int lastBar;  // last column of the bar, -1 for none
  } cases[] = {{0, 2}, {100, 15}, {50, 8}};  // 20 wide: spacings 3 (track left) and 4 (bar right)
  for (const auto& c : cases) {
    auto b = Canvas32(20, 6, RGB(9, 9, 9));
    DrawSkinProgressBar(b->Canvas(), TRect(0, 0, 20, 6), part, c.position, 0, 100, false);
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(PixelAt(*b, x, 3), x <= c.lastBar ? bar : track) << c.position << " x " << x;
  }
  // An empty range neither divides by zero nor fills the bar.
  auto b = Canvas32(20, 6, RGB(9, 9, 9));
  DrawSkinProgressBar(b->Canvas(), TRect(0, 0, 20, 6), part, 5, 5, 5, true);
  EXPECT_EQ(PixelAt(*b, 10, 3), track);
  // Without states: the classic look, blue then white inside a frame.
  auto classic = Canvas32(22, 6, RGB(9, 9, 9));
  DrawSkinProgressBar(classic->Canvas(), TRect(0, 0, 22, 6), nullptr, 50, 0, 100, false);
  EXPECT_EQ(PixelAt(*classic, 5, 3), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(*classic, 15, 3), RGB(255, 255, 255));
}

TEST_F(SkinTest, InheritFromFillsOnlyPlaceholderAndMissingParts) {
  TSkinItem* child = engine->GetItem(u"Child");
  TSkinItem* base = engine->GetItem(u"Base");
  ASSERT_TRUE(child && base);
  EXPECT_EQ(child->InheritFromName, u"Base");
  EXPECT_FALSE(child->HasParts());  // its part 0 is a placeholder
  child->InheritFrom(base);
  EXPECT_EQ(child->GetPartCount(), 3);
  EXPECT_EQ(child->GetPart(0)->Name, u"BaseZero");
  EXPECT_EQ(child->GetPart(0)->GetState(0)->Rect(), TRect(0, 0, 10, 10));
  EXPECT_EQ(child->GetPart(1)->Name, u"Own");
  EXPECT_EQ(child->GetPart(2)->Name, u"BaseTwo");
  // The copies draw from the inherited image.
  auto b = Canvas32(10, 10);
  EXPECT_TRUE(child->GetPart(2)->GetState(0)->Draw(b->Canvas(), TRect(0, 0, 10, 10)));
  EXPECT_EQ(PixelAt(*b, 5, 5), RGB(0, 0, 255));
}

TEST_F(SkinTest, SlicesAndRegions) {
  TSkinItem* nine = engine->GetItem(u"Nine");
  TSkinItemSlice* corner = nine->GetSlice(u"corner");
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(nine->GetSlice(u"ByRect")->Rect, TRect(3, 3, 6, 0));  // -1 stops the list
  auto b = Canvas32(6, 6);
  corner->Draw(b->Canvas(), TRect(0, 0, 6, 6));
  EXPECT_EQ(PixelAt(*b, 5, 5), RGB(255, 0, 0));

  // The key colour lies outside the region, at the state's size and stretched.
  TSkinItemState* keyed = Named(u"Button", u"Keyed")->GetState(0);
  struct Case {
    int width;
    int outsideX, insideX;
  } cases[] = {{20, 5, 15}, {40, 15, 30}};
  for (const auto& c : cases) {
    HRGN r = keyed->CreateRegion(c.width, 10);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(PtInRegion(r, c.outsideX, 5)) << c.width;
    EXPECT_TRUE(PtInRegion(r, c.insideX, 5)) << c.width;
    DeleteObject(r);
  }
}

// ---- Images ----------------------------------------------------------------------------------------------

TEST_F(SkinTest, UnreadableImagesGiveNilAndDrawNothing) {
  for (const char16_t* name : {u"Missing", u"Broken"}) {
    TSkinItemPart* p = Named(u"Button", name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ImageRef()->GetImage(1), nullptr);
    auto b = Canvas32(10, 10);
    bool drawn = true;
    EXPECT_NO_THROW(drawn = p->GetState(0)->Draw(b->Canvas(), TRect(0, 0, 10, 10)));
    EXPECT_FALSE(drawn);
    EXPECT_EQ(p->GetState(0)->GetWidth(), 10);  // the rectangle as written
    EXPECT_EQ(PixelAt(*b, 5, 5), RGB(255, 255, 255));
  }
  // A rectangle one pixel beyond the image becomes empty on first use.
  TSkinItemState* wide = Named(u"Button", u"TooWide")->GetState(0);
  EXPECT_EQ(wide->GetWidth(), 0);
  EXPECT_TRUE(wide->IsEmpty());
}

TEST_F(SkinTest, ImagePathsStayInsideTheSkinFolder) {
  struct Case {
    UnicodeString name;
    bool found;
  } cases[] = {
      {u"Strip.png", true},
      {u"strip.PNG", true},
      {u"sub\\Inner.png", true},
      {u"SUB/inner.png", true},
      {u"./Strip.png", true},
      {u"../Outside.png", false},
      {u"sub\\..\\..\\Outside.png", false},
      {SkinFolder(u"") + u"Outside.png", false},  // absolute
      {SkinFolder() + u"/Strip.png", false},       // absolute, even inside
      {u"C:\\Skin\\Strip.png", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    TSkinImageRef ref;
    ref.Name = c.name;
    ref.Engine = engine.get();
    EXPECT_EQ(ref.GetImage(1) != nullptr, c.found) << UTF8Encode(c.name).c_str();
  }
  // Skin files too: nothing outside the folder, nothing from the current folder.
  EXPECT_FALSE(engine->LoadSkinFile(u"../TestSkin2/Controls"));
  TKXSkinEngine noFolder(nullptr);
  EXPECT_EQ(noFolder.GetItem(u"Button"), nullptr);
  // A skin name is a folder inside Skin, not its parent.
  EXPECT_FALSE(engine->Reader()->SelectSkin(u".."));
  EXPECT_EQ(engine->Reader()->Folder(), SkinFolder());
}

TEST_F(SkinTest, ImagesAreSharedPerFile) {
  TSkinImageRef a, b;
  a.Name = u"Strip.png";
  b.Name = u"STRIP.png";
  a.Engine = b.Engine = engine.get();
  ASSERT_NE(a.GetImage(1), nullptr);
  EXPECT_EQ(a.GetImage(1), b.GetImage(1));
  EXPECT_EQ(Part(u"Button", 0)->ImageRef()->GetImage(1), a.GetImage(1));
  // Asked as a GDI+ picture, the cached bitmap does not suit: it is replaced.
  EXPECT_NE(dynamic_cast<TGPGraphic*>(a.GetImage(2)), nullptr);
  EXPECT_NE(dynamic_cast<TBitmap*>(a.GetImage(1)), nullptr);
}

TEST(SkinDpi, DestinationMarginsFollowTheScreen) {
  // Corners keep their source pixels and grow with the screen's DPI.
  struct Case {
    int dpi, corner;
  } cases[] = {{96, 3}, {120, 4}};
  for (const auto& c : cases) {
    SetScreenDPIOverride(c.dpi);
    TKXSkinEngine engine(nullptr);
    engine.SetSkinPath(SkinFolder());
    TSkinItemState* nine = engine.GetPart(u"Nine", 0)->GetState(0);
    EXPECT_EQ(nine->SourceMargins.Left, 3);
    EXPECT_EQ(nine->DestMargins.Left, c.corner);
    auto b = Canvas32(30, 30);
    nine->Draw(b->Canvas(), TRect(0, 0, 30, 30));
    EXPECT_EQ(PixelAt(*b, c.corner - 1, c.corner - 1), RGB(255, 0, 0)) << c.dpi;
    EXPECT_EQ(PixelAt(*b, c.corner, c.corner), RGB(0, 0, 255)) << c.dpi;
  }
  SetScreenDPIOverride(0);
}

TEST(ControlSkinPart, ParsesItsTextAndOwnsItsAnimator) {
  TControlSkinPart record;
  record.Init(nullptr);
  record.SetSkinText(u"Button(2)");
  EXPECT_EQ(record.SkinName, u"Button");
  EXPECT_EQ(record.PartNo, 2);
  EXPECT_EQ(record.GetSkinText(), u"Button(2)");
  EXPECT_EQ(record.Part, nullptr);  // resolved only by UpdatePart
  record.UpdateAnimation(nullptr, false);
  ASSERT_NE(record.FrameAnimator, nullptr);
  EXPECT_FALSE(record.FrameAnimator->Animating());
  record.Done();
  EXPECT_EQ(record.FrameAnimator, nullptr);
}

// ---- Reload -----------------------------------------------------------------------------------------------

struct Listener {
  std::vector<int> kinds;
  std::vector<int> oldStateCounts;
  TSkinItemPart* held = nullptr;
  void OnSkin(TKXSkinEngine*, Integer kind) {
    kinds.push_back(kind);
    // The part from before the reload is still alive here.
    oldStateCounts.push_back(held ? held->GetStateCount() : -1);
  }
};

TEST_F(SkinTest, ReloadKeepsPreloadFilesAndFreesTheOldSkinLast) {
  const char16_t* names[] = {u"StartFile"};
  LoadSkinFilesAtStart(engine.get(), SkinFolder(), names, 1);
  ASSERT_NE(engine->FindItem(u"StartItem"), nullptr);

  Listener l;
  l.held = Part(u"Button", 0);
  ASSERT_NE(l.held, nullptr);
  auto method = MakeKXMethod(&l, &Listener::OnSkin);
  EXPECT_TRUE(engine->AddListener(method));
  EXPECT_TRUE(engine->AddListener(method));  // once only

  engine->SetSkinPath(SkinFolder(u"TestSkin2"));
  EXPECT_EQ(l.kinds, (std::vector<int>{0, 1}));
  EXPECT_EQ(l.oldStateCounts, (std::vector<int>{5, 5}));
  // The start-up file came back with the new skin, without asking for it.
  TSkinItem* start = engine->FindItem(u"startitem");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->GetPart(0)->GetState(0)->Brush.Color, 0x000002);
  EXPECT_EQ(engine->FindItem(u"Button")->GetPart(0)->GetState(0)->Brush.Color, 0x0000FF);

  // The same folder again: no reload, no notice.
  engine->SetSkinPath(SkinFolder(u"TestSkin2"));
  EXPECT_EQ(l.kinds.size(), 2u);
  EXPECT_TRUE(engine->RemoveListener(method));
  EXPECT_FALSE(engine->RemoveListener(method));
}

// Listeners that take listeners out while the engine tells them of a reload
// (a window freed by its own handler, or one freeing another).
struct Remover {
  TKXSkinEngine* engine = nullptr;
  std::string name;
  std::string* log = nullptr;
  std::vector<Remover*> removes;  // on kind 0
  TSkinChangeEvent Method() { return MakeKXMethod(this, &Remover::OnSkin); }
  void OnSkin(TKXSkinEngine*, Integer kind) {
    *log += name + std::to_string(kind) + " ";
    if (kind == 0)
      for (Remover* r : removes) engine->RemoveListener(r->Method());
  }
};

TEST_F(SkinTest, ListenersTakenOutDuringAReloadAreNotCalledAndTheOthersAllAre) {
  std::string log;
  Remover a{engine.get(), "a", &log, {}}, b{engine.get(), "b", &log, {}}, c{engine.get(), "c", &log, {}};
  b.removes = {&a, &b};  // b takes out an earlier listener and itself
  for (Remover* r : {&a, &b, &c}) engine->AddListener(r->Method());
  EXPECT_EQ(engine->ListenerCount(), 3);
  engine->Reload(false);
  EXPECT_EQ(log, "a0 b0 c0 c1 ");
  EXPECT_EQ(engine->ListenerCount(), 1);
  engine->RemoveListener(c.Method());
}

class CountingControl : public TWinControl {
public:
  CountingControl(std::vector<CountingControl*>& log) : TWinControl(nullptr), log_(log) {}
  void WndProc(TMessage& message) override {
    if (message.Msg == CM_SKINCHANGED) log_.push_back(this);
    TWinControl::WndProc(message);
  }

private:
  std::vector<CountingControl*>& log_;
};

TEST(SkinBroadcast, ReachesNestedControlsParentFirst) {
  std::vector<CountingControl*> log;
  CountingControl form(log), panel(log), inner(log), button(log), side(log);
  panel.SetParent(&form);
  inner.SetParent(&panel);
  button.SetParent(&inner);
  side.SetParent(&form);
  BroadcastSkinChanged(&form);
  EXPECT_EQ(log, (std::vector<CountingControl*>{&form, &panel, &inner, &button, &side}));
  side.SetParent(nullptr);
  button.SetParent(nullptr);
  inner.SetParent(nullptr);
  panel.SetParent(nullptr);
}

TEST_F(SkinTest, PositionsAndPartsApplyToControls) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  TWinControl child(nullptr);
  child.SetParent(&parent);
  child.SetBounds(1, 2, 30, 40);
  struct Case {
    Byte relPos;
    TRect bounds;
    TAnchors anchors;
  } cases[] = {
      {3, TRect(175, 85, 195, 95), {akRight, akBottom}},                       // bottom-right
      {8, TRect(5, 5, 193, 93), {akLeft, akTop, akRight, akBottom}},           // client, X2 = Y2 = 7
      {0, TRect(5, 5, 25, 15), {akLeft, akTop}},
  };
  for (const auto& c : cases) {
    TSkinItemPos pos;
    pos.RelPos = c.relPos;
    pos.X = pos.Y = 5;
    pos.X2 = pos.Y2 = 7;
    pos.Width = 20;
    pos.Height = 10;
    pos.ApplyToControl(&child);
    EXPECT_EQ(child.BoundsRect(), c.bounds) << int(c.relPos);
    EXPECT_EQ(child.Anchors(), c.anchors) << int(c.relPos);
    EXPECT_EQ(pos.CalcRect(TRect(0, 0, 200, 100)), c.bounds) << int(c.relPos);
  }
  // A Font without Style makes the control's font regular.
  child.Font()->SetStyle(TFontStyles{fsBold});
  engine->GetPart(u"Parse", 21)->ApplyToControl(&child);
  EXPECT_TRUE(child.Font()->Style().Empty());
  EXPECT_EQ(child.Font()->Name(), u"Sans");
  EXPECT_EQ(child.Font()->Size(), 12);
  child.SetParent(nullptr);
}

}  // namespace

// ---- The shipped default skin ---------------------------------------------------------------------------------

TEST(DefaultSkin, EveryItemResolvesAndEveryImageStateFitsItsImage) {
  TKXSkinEngine engine(nullptr);
  engine.SetSkinPath(TestData() + u"/../../data/Skin/KVRDefault");
  for (const char16_t* name : {u"Default", u"SkinForm", u"Button", u"Panel", u"ScrollBar", u"ComboBox", u"SizeGrid"}) {
    TSkinItem* item = engine.FindItem(name);  // all in the preloaded Controls.xml
    ASSERT_NE(item, nullptr) << UTF8Encode(name).c_str();
    EXPECT_TRUE(item->HasParts()) << UTF8Encode(name).c_str();
    for (int p = 0; p < item->GetPartCount(); ++p) {
      TSkinItemPart* part = item->GetPartByIndex(p);
      for (int s = 0; s < part->GetStateCount(); ++s) {
        TSkinItemState* state = part->GetState(s);
        if (state->DrawKind != 0 || state->Rect().IsEmpty()) continue;
        ASSERT_NE(part->ImageRef(), nullptr);
        EXPECT_NE(part->ImageRef()->GetImage(1), nullptr) << UTF8Encode(part->ImageRef()->Name).c_str();
        EXPECT_GT(state->GetWidth(), 0) << UTF8Encode(name).c_str() << " part " << part->Id << " state " << s;
      }
    }
  }
  EXPECT_EQ(engine.GetItem(u"ScrollBar")->GetPartCount(), 14);
  EXPECT_EQ(engine.GetItem(u"SkinForm")->GetPart(6)->Name, u"Close");
  // The window frame's shape comes from its key colour.
  HRGN region = engine.GetPart(u"SkinForm", 0)->GetState(1)->CreateRegion(200, 150);
  ASSERT_NE(region, nullptr);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_TRUE(PtInRegion(region, 100, 75));
  DeleteObject(region);
}

// The program's skin gives pop-up menus its colours; a skin without them
// leaves the system's.
TEST(DefaultSkin, PopupMenusTakeTheSkinsColours) {
  SkinEngine->SetSkinPath(TestData() + u"/../../data/Skin/KVRDefault");
  TSkinItemPart* part = SkinEngine->GetPart(u"PopupMenu", 0);
  ASSERT_NE(part, nullptr);
  const TPopupMenuLook& look = PopupMenuLook();
  EXPECT_EQ(look.Background, part->GetState(ssNormal)->Brush.Color);
  EXPECT_EQ(look.Text, part->GetState(ssNormal)->Font.Color);
  EXPECT_EQ(look.Frame, part->GetState(ssNormal)->Pen.Color);
  EXPECT_EQ(look.HotBackground, part->GetState(ssHot)->Brush.Color);
  EXPECT_EQ(look.HotText, part->GetState(ssHot)->Font.Color);
  EXPECT_EQ(look.DisabledText, part->GetState(ssDisabled)->Font.Color);
  for (TColor c : {look.Background, look.Text, look.Frame, look.HotBackground, look.HotText, look.DisabledText})
    EXPECT_GE(static_cast<int>(c), 0) << "a colour of its own, not a system one";

  SkinEngine->SetSkinPath(SkinFolder(u"TestSkin2"));
  EXPECT_EQ(PopupMenuLook(), TPopupMenuLook{});
  SkinEngine->SetSkinPath(u"");
}

TEST(DefaultSkin, CaptionBandMatchesTheFrameImageAtEveryDpi) {
  for (int dpi : {96, 120, 144}) {
    SetScreenDPIOverride(dpi);
    TKXSkinEngine engine(nullptr);
    engine.SetSkinPath(TestData() + u"/../../data/Skin/KVRDefault");
    TSkinItemPart* frame = engine.GetPart(u"SkinForm", 0);
    ASSERT_NE(frame, nullptr);
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(frame->GetState(s)->DestMargins.Top, frame->Margins.Top) << dpi;
      EXPECT_GE(frame->GetState(s)->DestMargins.Left, frame->Margins.Left) << dpi;
      EXPECT_GE(frame->GetState(s)->DestMargins.Bottom, frame->Margins.Bottom) << dpi;
    }
  }
  SetScreenDPIOverride(0);
}
