#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TestSupport.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Graphics.h"

namespace {

using testsupport::MessageOf;

// What the probes saw, in order.
std::vector<UnicodeString>* gLog = nullptr;

void Log(const UnicodeString& line) {
  if (gLog) gLog->push_back(line);
}

UnicodeString NameOf(TComponent* c) { return c->Name().empty() ? UnicodeString(u"?") : c->Name(); }

class TProbe : public TComponent {
  LUMIVO_CLASS(TProbe, TComponent)

public:
  explicit TProbe(TComponent* owner) : TComponent(owner) {}
  ~TProbe() override { Log(u"free " + NameOf(this)); }
  void Notification(TComponent* component, TOperation operation) override {
    Log(NameOf(this) + (operation == opInsert ? u": insert " : u": remove ") + NameOf(component) +
        (component->ComponentState().Contains(csDestroying) ? u" (destroying)" : u""));
    TComponent::Notification(component, operation);
  }
  void Loaded() override {
    TComponent::Loaded();
    Log(u"loaded " + NameOf(this));
  }
};
LUMIVO_IMPLEMENT_CLASS(TProbe)

// A form with a published field, as form files fill them by name.
class TTestForm : public TComponent {
  LUMIVO_CLASS(TTestForm, TComponent)

public:
  explicit TTestForm(TComponent* owner) : TComponent(owner) {}
  TProbe* Button1 = nullptr;
};
LUMIVO_PUBLISHED(TTestForm) { p.Field(u"Button1", &TTestForm::Button1); }

class TPlain : public TPersistent {
  LUMIVO_CLASS(TPlain, TPersistent)
};
LUMIVO_IMPLEMENT_CLASS(TPlain)

class LogTest : public ::testing::Test {
protected:
  void SetUp() override { gLog = &log; }
  void TearDown() override { gLog = nullptr; }
  TProbe* Probe(TComponent* owner, const char16_t* name) {
    auto* p = new TProbe(owner);
    p->SetName(name);
    return p;
  }
  std::vector<UnicodeString> log;
};

using ComponentLifetime = LogTest;

TEST_F(ComponentLifetime, OwnerFreesItsComponentsLastFirstAfterNotifications) {
  TProbe* form = Probe(nullptr, u"Form");
  TProbe* a = Probe(form, u"A");
  TProbe* b = Probe(form, u"B");
  Probe(form, u"C");
  ASSERT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(form->Components(1), b);
  EXPECT_EQ(b->Owner(), form);
  EXPECT_EQ(a->ComponentIndex(), 0);

  TProbe* watcher = Probe(nullptr, u"W");
  b->FreeNotification(watcher);
  EXPECT_TRUE(b->ComponentState().Contains(csFreeNotification));
  log.clear();

  delete form;
  std::vector<UnicodeString> expected = {
      u"free Form",
      u"free C",
      // B is watched: it leaves its owner with notifications, which reach
      // every component still owned, then the watcher hears of it.
      u"B: remove B (destroying)",
      u"A: remove B (destroying)",
      u"free B",
      u"W: remove B (destroying)",
      u"free A",
  };
  EXPECT_EQ(log, expected);
  log.clear();
  delete watcher;
  EXPECT_EQ(log, std::vector<UnicodeString>{u"free W"});
}

TEST_F(ComponentLifetime, ComponentLeavingItsOwnerIsAnnouncedToOwnerAndSiblings) {
  TProbe* form = Probe(nullptr, u"Form");
  EXPECT_EQ(log, std::vector<UnicodeString>{});
  TProbe* a = Probe(form, u"A");
  Probe(form, u"B");
  // Named after insertion; a component still in its constructor hears nothing.
  EXPECT_EQ(log, (std::vector<UnicodeString>{u"Form: insert ?", u"Form: insert ?", u"A: insert ?"}));
  log.clear();

  delete a;
  EXPECT_EQ(log, (std::vector<UnicodeString>{u"free A", u"Form: remove A (destroying)", u"B: remove A (destroying)"}));
  EXPECT_EQ(form->ComponentCount(), 1);

  // A component moved to another owner leaves the first one.
  TProbe* other = Probe(nullptr, u"Other");
  TComponent* b = form->Components(0);
  other->InsertComponent(b);
  EXPECT_EQ(b->Owner(), other);
  EXPECT_EQ(form->ComponentCount(), 0);
  log.clear();
  other->RemoveFreeNotification(b);  // nothing subscribed: harmless
  delete other;
  delete form;
  EXPECT_EQ(log, (std::vector<UnicodeString>{u"free Other", u"free B", u"free Form"}));
}

TEST_F(ComponentLifetime, FreeNotificationWorksBothWaysAndCanBeRemoved) {
  TProbe* x = Probe(nullptr, u"X");
  TProbe* y = Probe(nullptr, u"Y");
  TProbe* z = Probe(nullptr, u"Z");
  x->FreeNotification(y);
  x->FreeNotification(z);
  x->RemoveFreeNotification(z);
  log.clear();
  delete y;  // x watches y too
  EXPECT_EQ(log, (std::vector<UnicodeString>{u"free Y", u"X: remove Y (destroying)"}));
  log.clear();
  delete x;
  EXPECT_EQ(log, (std::vector<UnicodeString>{u"free X"}));
  delete z;
}

TEST(ComponentNames, ValidUniqueAndFoundIgnoringCase) {
  TComponent form(nullptr);
  auto* a = new TComponent(&form);
  auto* b = new TComponent(&form);
  a->SetName(u"Button1");
  EXPECT_EQ(form.FindComponent(u"BUTTON1"), a);
  EXPECT_EQ(form.FindComponent(u""), nullptr);
  EXPECT_EQ(form.FindComponent(u"Button2"), nullptr);

  for (const char16_t* bad : {u"1abc", u"a b", u"a.b", u"\u00e9t\u00e9", u"a-b"}) {
    EXPECT_EQ(MessageOf<EComponentError>([&] { b->SetName(bad); }),
              u"'" + UnicodeString(bad) + u"' is not a valid component name");
  }
  EXPECT_EQ(MessageOf<EComponentError>([&] { b->SetName(u"button1"); }),
            u"A component named button1 already exists");
  EXPECT_EQ(b->Name(), u"");

  b->SetName(u"_Second2");
  a->SetName(u"BUTTON1");  // a case change of its own name is allowed
  EXPECT_EQ(a->Name(), u"BUTTON1");
  b->SetName(u"");
  auto* c = new TComponent(&form);
  EXPECT_NO_THROW(c->SetName(u""));  // unnamed components do not clash

  // Renaming without an owner has nothing to clash with.
  TComponent lone(nullptr);
  lone.SetName(u"Button1");
  EXPECT_THROW(form.InsertComponent(&lone), EComponentError);
  EXPECT_EQ(lone.Owner(), nullptr);
}

TEST(ComponentNames, OwnersPublishedFieldFollowsTheName) {
  TTestForm form(nullptr);
  auto* probe = new TProbe(&form);
  EXPECT_EQ(form.Button1, nullptr);
  probe->SetName(u"button1");
  EXPECT_EQ(form.Button1, probe);
  probe->SetName(u"Other");
  EXPECT_EQ(form.Button1, nullptr);
  probe->SetName(u"Button1");
  auto* plain = new TComponent(&form);
  plain->SetName(u"Spare");
  delete probe;
  EXPECT_EQ(form.Button1, nullptr);
  plain->SetName(u"Button1");  // not a TProbe: the field is left alone
  EXPECT_EQ(form.Button1, nullptr);
}

TEST(ComponentNames, NestedPathsAndUniqueNames) {
  TComponent form(nullptr);
  form.SetName(u"Form1");
  auto* panel = new TComponent(&form);
  panel->SetName(u"Panel1");
  auto* button = new TComponent(panel);
  button->SetName(u"Button1");
  struct Case {
    const char16_t* path;
    TComponent* expected;
  };
  for (const Case& c : {Case{u"panel1", panel}, Case{u"Panel1.Button1", button}, Case{u"Panel1->BUTTON1", button},
                        Case{u"Owner.Panel1", panel}, Case{u"Panel1.Owner", panel}, Case{u"Button1", nullptr},
                        Case{u"Panel1.", nullptr}, Case{u"", nullptr}}) {
    EXPECT_EQ(FindNestedComponent(&form, c.path), c.expected) << UTF8Encode(c.path);
  }

  auto taken = [](const UnicodeString& n) { return n == u"Form1" || n == u"Form1_1"; };
  EXPECT_EQ(MakeUniqueName(u"Form1", taken), u"Form1_2");
  EXPECT_EQ(MakeUniqueName(u"Other", taken), u"Other");
}

TEST(ComponentOrder, ComponentIndexIsClamped) {
  TComponent form(nullptr);
  TComponent* c[3];
  for (auto*& x : c) x = new TComponent(&form);
  c[0]->SetComponentIndex(5);
  EXPECT_EQ(c[0]->ComponentIndex(), 2);
  c[0]->SetComponentIndex(-1);
  EXPECT_EQ(form.Components(0), c[0]);
  EXPECT_EQ(MessageOf<EListError>([&] { form.Components(3); }), u"List index out of bounds (3)");
}

TEST(ComponentRegistry, VirtualConstructorWithOwner) {
  RegisterClass(TProbe::StaticClass());
  TTestForm form(nullptr);
  TComponent* made = CreateComponent(u"tprobe", &form);
  EXPECT_EQ(made->ClassType(), TProbe::StaticClass());
  EXPECT_NE(dynamic_cast<TProbe*>(made), nullptr);
  EXPECT_EQ(made->Owner(), &form);
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(MessageOf<EClassNotFound>([&] { CreateComponent(u"TMissing", &form); }), u"Class TMissing not found");
  EXPECT_EQ(MessageOf<EComponentError>([&] { CreateComponent(TPlain::StaticClass(), &form); }),
            u"TPlain is not a component class");
  UnRegisterClass(TProbe::StaticClass());
}

TEST_F(LogTest, StateLoadedAndAssignErrors) {
  TProbe form(nullptr);
  form.SetName(u"F");
  form.IncludeState(csLoading);
  form.SetDesigning(true);
  auto* child = new TComponent(&form);
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));  // inherited on insertion
  form.Loaded();
  EXPECT_FALSE(form.ComponentState().Contains(csLoading));
  EXPECT_EQ(log.back(), u"loaded F");

  TPlain plain;
  EXPECT_EQ(MessageOf<EConvertError>([&] { form.Assign(&plain); }), u"Cannot assign a TPlain to a TProbe");
  EXPECT_EQ(MessageOf<EConvertError>([&] { plain.Assign(nullptr); }), u"Cannot assign a nil to a TPlain");
  EXPECT_EQ(GetStrProp(&form, u"Name"), u"F");
  EXPECT_FALSE(IsStoredProp(&form, u"Name"));
  SetOrdProp(&form, u"Tag", 9);
  EXPECT_EQ(form.Tag(), 9);
}

// A filer that records what an object defines.
class TRecordingFiler : public TFiler {
public:
  void DefineProperty(const UnicodeString& name, const TReaderProc&, const TWriterProc&, bool hasData) override {
    defined.push_back(name + (hasData ? u"+" : u"-"));
  }
  void DefineBinaryProperty(const UnicodeString& name, const TStreamProc&, const TStreamProc&, bool hasData) override {
    defined.push_back(name + (hasData ? u"+" : u"-"));
  }
  void FlushBuffer() override {}
  std::vector<UnicodeString> defined;
};

TEST(ComponentStreaming, DesignPositionIsDefinedWhenItDiffers) {
  TComponent timer(nullptr);
  TRecordingFiler filer;
  timer.SetDesignInfo((40 << 16) | 16);  // Top 40, Left 16
  timer.DefineProperties(filer);
  EXPECT_EQ(filer.defined, (std::vector<UnicodeString>{u"Left+", u"Top+"}));

  TComponent ancestor(nullptr);
  ancestor.SetDesignInfo(16);
  filer.defined.clear();
  filer.Ancestor = &ancestor;
  timer.DefineProperties(filer);
  EXPECT_EQ(filer.defined, (std::vector<UnicodeString>{u"Left-", u"Top+"}));
}

// ---- Collections -------------------------------------------------------------------------

class TColumn : public TCollectionItem {
  LUMIVO_CLASS(TColumn, TCollectionItem)

public:
  using TCollectionItem::TCollectionItem;
  void Assign(TPersistent* source) override {
    if (auto* other = dynamic_cast<TColumn*>(source)) {
      Title = other->Title;
      Changed(false);
      return;
    }
    TCollectionItem::Assign(source);
  }
  UnicodeString Title;
};
LUMIVO_IMPLEMENT_CLASS(TColumn)

class TColumns : public TOwnedCollection {
  LUMIVO_CLASS(TColumns, TOwnedCollection)

public:
  explicit TColumns(TPersistent* owner) : TOwnedCollection(owner, TColumn::StaticClass()) {}
  TColumn* Column(int i) const { return static_cast<TColumn*>(Items(i)); }
  std::vector<TCollectionItem*> updates;
  std::vector<TCollectionNotification> notes;

protected:
  void Update(TCollectionItem* item) override { updates.push_back(item); }
  void Notify(TCollectionItem*, TCollectionNotification action) override { notes.push_back(action); }
};
LUMIVO_IMPLEMENT_CLASS(TColumns)

class TGrid : public TComponent {
  LUMIVO_CLASS(TGrid, TComponent)

public:
  explicit TGrid(TComponent* owner) : TComponent(owner) {}
  TColumns* Columns() { return &columns_; }

private:
  TColumns columns_{this};
};
LUMIVO_PUBLISHED(TGrid) { p.Object(u"Columns", &TGrid::Columns); }

std::vector<UnicodeString> Titles(const TColumns& c) {
  std::vector<UnicodeString> out;
  for (int i = 0; i < c.Count(); ++i) out.push_back(c.Column(i)->Title);
  return out;
}

TEST(Collections, AddInsertDeleteMoveAndIds) {
  TGrid grid(nullptr);
  TColumns& cols = *grid.Columns();
  for (const char16_t* t : {u"a", u"b", u"c"}) static_cast<TColumn*>(cols.Add())->Title = t;
  EXPECT_EQ(cols.Column(0)->ClassType(), TColumn::StaticClass());
  EXPECT_EQ(cols.notes, (std::vector<TCollectionNotification>{cnAdded, cnAdded, cnAdded}));

  static_cast<TColumn*>(cols.Insert(1))->Title = u"x";
  EXPECT_EQ(Titles(cols), (std::vector<UnicodeString>{u"a", u"x", u"b", u"c"}));
  EXPECT_EQ(cols.Column(1)->ID(), 3);

  cols.notes.clear();
  cols.Delete(0);
  EXPECT_EQ(cols.notes, (std::vector<TCollectionNotification>{cnDeleting, cnExtracting}));
  cols.Column(2)->SetIndex(0);
  EXPECT_EQ(Titles(cols), (std::vector<UnicodeString>{u"c", u"x", u"b"}));
  EXPECT_EQ(cols.FindItemID(2), cols.Column(0));
  EXPECT_EQ(cols.FindItemID(0), nullptr);
  EXPECT_EQ(static_cast<TColumn*>(cols.Add())->ID(), 4);  // IDs are never reused
  EXPECT_EQ(MessageOf<EListError>([&] { cols.Items(9); }), u"List index out of bounds (9)");

  grid.SetName(u"Grid1");
  EXPECT_EQ(cols.GetNamePath(), u"Grid1.Columns");
  EXPECT_EQ(cols.Column(1)->GetNamePath(), u"Grid1.Columns[1]");
  TColumns orphan(nullptr);
  EXPECT_EQ(orphan.GetNamePath(), u"TColumns");
}

TEST(Collections, OneUpdateAtTheOutermostEndUpdate) {
  TColumns cols(nullptr);
  cols.BeginUpdate();
  cols.BeginUpdate();
  cols.Add();
  cols.Add();
  cols.Column(0)->Title = u"t";
  cols.Delete(0);
  cols.EndUpdate();
  EXPECT_TRUE(cols.updates.empty());
  cols.EndUpdate();
  EXPECT_EQ(cols.updates, std::vector<TCollectionItem*>{nullptr});

  // Outside an update every change reports itself; an item's own change names it.
  cols.updates.clear();
  TColumn other(nullptr);
  other.Title = u"z";
  cols.Column(0)->Assign(&other);
  EXPECT_EQ(cols.updates, std::vector<TCollectionItem*>{cols.Column(0)});
  cols.updates.clear();
  cols.Clear();
  EXPECT_EQ(cols.Count(), 0);
  EXPECT_EQ(cols.updates, std::vector<TCollectionItem*>{nullptr});
}

TEST(Collections, AssignCopiesItemByItem) {
  TColumns source(nullptr);
  for (const char16_t* t : {u"one", u"two", u"three"}) static_cast<TColumn*>(source.Add())->Title = t;
  TColumns target(nullptr);
  target.Add();
  target.Add();
  target.Add();
  target.Add();
  target.updates.clear();
  target.Assign(&source);
  EXPECT_EQ(Titles(target), (std::vector<UnicodeString>{u"one", u"two", u"three"}));
  EXPECT_EQ(target.updates, std::vector<TCollectionItem*>{nullptr});
  target.Assign(&target);  // itself: unchanged
  EXPECT_EQ(target.Count(), 3);

  TPlain plain;
  EXPECT_EQ(MessageOf<EConvertError>([&] { target.Assign(&plain); }), u"Cannot assign a TPlain to a TColumns");
  // An item of another class cannot join.
  TColumns* wrongHome = &target;
  TCollection generic(TCollectionItem::StaticClass());
  TCollectionItem* item = generic.Add();
  EXPECT_EQ(MessageOf<EListError>([&] { item->SetCollection(wrongHome); }), u"Invalid property value");
  TColumn* column = target.Column(0);
  column->SetCollection(&generic);
  EXPECT_EQ(generic.Count(), 2);
  EXPECT_EQ(target.Count(), 2);
}

// ---- Fonts --------------------------------------------------------------------------------

TEST(Fonts, SizeAndHeightThroughPixelsPerInch) {
  struct Case {
    Integer ppi, size, height;
  };
  for (const Case& c : {Case{96, 8, -11}, Case{96, 9, -12}, Case{96, 10, -13}, Case{96, 12, -16},
                        Case{120, 8, -13}, Case{120, 9, -15}, Case{144, 10, -20}}) {
    TFont font;
    font.SetPixelsPerInch(c.ppi);
    font.SetSize(c.size);
    EXPECT_EQ(font.Height(), c.height) << c.ppi << " " << c.size;
    EXPECT_EQ(font.Size(), c.size) << c.ppi << " " << c.size;
  }
  TFont font;
  font.SetHeight(-15);  // 11.25 points
  EXPECT_EQ(font.Size(), 11);
  font.SetHeight(14);  // a cell height: negative size
  EXPECT_EQ(font.Size(), -11);
}

TEST(Fonts, PublishedPropertiesChangesAndAssign) {
  TFont font;
  int changes = 0;
  font.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &font);
    ++changes;
  };
  EXPECT_EQ(font.Color(), clWindowText);
  EXPECT_EQ(font.Charset(), DEFAULT_CHARSET);
  SetSetProp(&font, u"Style", u"[fsBold]");
  EXPECT_EQ(font.Style(), TFontStyles{fsBold});
  SetOrdProp(&font, u"Color", clRed);
  SetOrdProp(&font, u"Color", clRed);  // unchanged: no event
  SetStrProp(&font, u"Name", u"Arial");
  SetOrdProp(&font, u"Size", 10);
  EXPECT_EQ(font.Height(), -13);
  EXPECT_EQ(changes, 4);
  EXPECT_FALSE(IsStoredProp(&font, u"Size"));
  EXPECT_EQ(GetPropInfo(&font, u"Charset")->PropType, &FontCharsetTypeInfo);
  EXPECT_EQ(GetPropInfo(&font, u"Color")->PropType, &ColorTypeInfo);

  TFont large;
  large.SetPixelsPerInch(120);
  large.SetSize(12);
  large.SetStyle({fsItalic, fsUnderline});
  changes = 0;
  font.Assign(&large);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(font.Size(), 12);  // the points stay, the pixels follow this font's PixelsPerInch
  EXPECT_EQ(font.Height(), -16);
  EXPECT_EQ(font.Style(), (TFontStyles{fsItalic, fsUnderline}));
  EXPECT_EQ(font.Name(), u"Tahoma");
  TPlain plain;
  EXPECT_THROW(font.Assign(&plain), EConvertError);
}

}  // namespace
