// XML form files: the class chain and its three sources, the reader's value
// forms and errors, and the developer resource dumps built from the designs
// compiled into the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/xml/KXXMLPersistent.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "TestSupport.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Graphics.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadBytes;
using testsupport::TTempFolder;
using testsupport::WriteBytes;

// Filled by TFakeFormA::SetCaption. The order of the entries shows in which order the designs of a
// class chain were applied, which the final caption alone could not tell.
std::vector<UnicodeString> captionLog;  // every Caption assigned to a fake form
// Shared by the Loaded overrides of the button and the form, so a test sees the total over all
// components it read.
int loadedCalls = 0;

// Item class of the button's Columns and Rows. An item element without a Width attribute leaves
// the 0 set here.
class TFakeItem : public TCollectionItem {
  LUMIVO_CLASS(TFakeItem, TCollectionItem)

public:
  explicit TFakeItem(TCollection* collection) : TCollectionItem(collection) {}
  UnicodeString Caption;
  Integer Width = 0;
};
LUMIVO_PUBLISHED(TFakeItem) {
  p.Str(u"Caption", &TFakeItem::Caption, &TFakeItem::Caption).Int(u"Width", &TFakeItem::Width, &TFakeItem::Width);
}

// Carries one published property for each kind of value the reader has to handle: text, named
// constants, a float, owned objects, collections, a reference to another component and an event.
class TFakeButton : public TComponent {
  LUMIVO_CLASS(TFakeButton, TComponent)

public:
  explicit TFakeButton(TComponent* owner) : TComponent(owner) {}
  TFont* GetFont() const { return font_.get(); }
  // Copies the contents into the button's own font. The caller keeps its object, and pointers from
  // GetFont stay valid.
  void SetFont(TFont* value) { font_->Assign(value); }
  TStringList* GetItems() const { return items_.get(); }
  TCollection* GetColumns() const { return columns_.get(); }
  TCollection* GetRows() const { return rows_.get(); }
  TPicture* GetPicture() const { return picture_.get(); }
  void Loaded() override {
    TComponent::Loaded();
    ++loadedCalls;
  }

  UnicodeString Caption;
  TColor Color = clBtnFace;
  TCursor Cursor = crDefault;
  double Ratio = 0;
  // A plain reference, not owned. A design gives the other button's name, and that button may come
  // later in the text.
  TFakeButton* Buddy = nullptr;
  TNotifyEvent OnClick;

private:
  // These objects live as long as the button, so the getters return a usable object before any
  // design has been read, and the reader can fill them in place.
  std::unique_ptr<TFont> font_ = std::make_unique<TFont>();
  std::unique_ptr<TStringList> items_ = std::make_unique<TStringList>();
  std::unique_ptr<TOwnedCollection> columns_ =
      std::make_unique<TOwnedCollection>(this, TFakeItem::StaticClass());
  std::unique_ptr<TOwnedCollection> rows_ = std::make_unique<TOwnedCollection>(this, TFakeItem::StaticClass());
  std::unique_ptr<TPicture> picture_ = std::make_unique<TPicture>();
};
// Items, Columns, Rows and Picture have a getter but no setter: a design may fill their contents,
// but an attribute such as Items="x" is an error. The type infos on Color and Cursor go with names
// such as clRed and crHandPoint in place of numbers.
LUMIVO_PUBLISHED(TFakeButton) {
  p.Str(u"Caption", &TFakeButton::Caption, &TFakeButton::Caption)
   .Int(u"Color", &TFakeButton::Color, &TFakeButton::Color).Type(ColorTypeInfo)
   .Int(u"Cursor", &TFakeButton::Cursor, &TFakeButton::Cursor).Type(CursorTypeInfo)
   .Float(u"Ratio", &TFakeButton::Ratio, &TFakeButton::Ratio)
   .Object(u"Font", &TFakeButton::GetFont, &TFakeButton::SetFont)
   .Object(u"Items", &TFakeButton::GetItems)
   .Object(u"Columns", &TFakeButton::GetColumns)
   .Object(u"Rows", &TFakeButton::GetRows)
   .Object(u"Picture", &TFakeButton::GetPicture)
   .Object(u"Buddy", &TFakeButton::Buddy, &TFakeButton::Buddy)
   .Event(u"OnClick", &TFakeButton::OnClick);
}

// The root component of most designs here. It records what the reader does to it: captions in
// captionLog, Loaded calls in the counter, and the sender of a click.
class TFakeFormA : public TComponent {
  LUMIVO_CLASS(TFakeFormA, TComponent)

public:
  explicit TFakeFormA(TComponent* owner) : TComponent(owner) {}
  const UnicodeString& Caption() const { return caption_; }
  void SetCaption(const UnicodeString& value) {
    caption_ = value;
    captionLog.push_back(value);
  }
  void ButtonClick(TObject* sender) { clickedBy = sender; }
  void Loaded() override {
    TComponent::Loaded();
    ++loadedCalls;
  }
  // Published as a field, so reading a component with the Name Button1 sets this pointer. The form
  // owns the button as its component; the pointer is only a shortcut.
  TFakeButton* Button1 = nullptr;
  TObject* clickedBy = nullptr;

private:
  UnicodeString caption_;
};
// A handler name in a design is looked up among the published methods. ButtonClick is the one
// entry, so a name such as Secret cannot be bound.
LUMIVO_PUBLISHED(TFakeFormA) {
  p.Str(u"Caption", &TFakeFormA::Caption, &TFakeFormA::SetCaption)
   .Method(u"ButtonClick", &TFakeFormA::ButtonClick)
   .Field(u"Button1", &TFakeFormA::Button1);
}

// Adds nothing of its own. It gives the class chain a second level, so that an ancestor's design
// and a descendant's design can both apply to one object.
class TFakeFormB : public TFakeFormA {
  LUMIVO_CLASS(TFakeFormB, TFakeFormA)

public:
  explicit TFakeFormB(TComponent* owner) : TFakeFormA(owner) {}
};
LUMIVO_IMPLEMENT_CLASS(TFakeFormB)

// Its design is compiled into this test program (tests/data/forms).
class TFakeEmbedded : public TFakeFormA {
  LUMIVO_CLASS(TFakeEmbedded, TFakeFormA)

public:
  explicit TFakeEmbedded(TComponent* owner) : TFakeFormA(owner) {}
};
LUMIVO_IMPLEMENT_CLASS(TFakeEmbedded)

// No design anywhere.
class TFakeLost : public TFakeFormA {
  LUMIVO_CLASS(TFakeLost, TFakeFormA)

public:
  explicit TFakeLost(TComponent* owner) : TFakeFormA(owner) {}
};
LUMIVO_IMPLEMENT_CLASS(TFakeLost)

std::string Design(const std::string& root) { return "<xform>" + root + "</xform>"; }

// Picture data as form files store it: the graphic's class name (length
// first), then the bitmap's size and file bytes; here one red pixel.
std::string RedPixelPictureHex() {
  std::vector<Byte> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,             // file header
                           40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,            // info header
                           0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // ...
                           0, 0, 0, 0, 0, 0, 0xFF, 0};                                 // B G R pad
  // The 7 is the length of the name TBitmap and the 58 is the number of bytes in bmp, so each must
  // change together with what it counts.
  std::vector<Byte> data = {7, 'T', 'B', 'i', 't', 'm', 'a', 'p', 58, 0, 0, 0};
  data.insert(data.end(), bmp.begin(), bmp.end());
  std::string hex;
  const char* digits = "0123456789ABCDEF";
  // Each byte becomes two digits, high half first, so 58 gives 3A. A line break and indent come
  // before every 32 bytes; the 70 bytes here make lines of 32, 32 and 6, so the reader also has to
  // cope with white space inside the data.
  for (size_t i = 0; i < data.size(); ++i) {
    if (i % 32 == 0) hex += "\n    ";
    hex += digits[data[i] >> 4];
    hex += digits[data[i] & 15];
  }
  return hex;
}

// Gives each test an empty temporary folder that plays the program folder, and sets the shared
// logs back so that counts start from zero.
class XmlForms : public ::testing::Test {
protected:
  void SetUp() override {
    // The reader meets classes as names in text, such as a TFakeButton element or the TBitmap
    // inside picture data, and has to find them among the registered ones.
    RegisterClasses({TFakeButton::StaticClass(), TFakeFormB::StaticClass(), TFakeEmbedded::StaticClass(),
                     TBitmap::StaticClass()});
    SetProgramFolderForTests(UTF8ToString(dir_.string()));
    captionLog.clear();
    loadedCalls = 0;
  }
  void TearDown() override { SetProgramFolderForTests(u""); }
  // Reads a design given as text into a new TFakeFormA.
  std::unique_ptr<TFakeFormA> ReadDesign(const std::string& text) {
    // Goes through a real file, so that loading is tested together with reading. The form has no
    // owner: the returned pointer is the one thing that keeps it and its child components alive.
    WriteBytes(dir_ / "design.xfm", text);
    auto form = std::make_unique<TFakeFormA>(nullptr);
    TXMLReader reader;
    EXPECT_TRUE(reader.LoadFromFile(UTF8ToString((dir_ / "design.xfm").string())));
    reader.ReadRootComponent(form.get());
    return form;
  }
  // Must be declared before dir_, which is initialised from it; members are initialised in order
  // of declaration.
  TTempFolder folder_{"lumivo-xforms"};
  const fs::path dir_ = folder_.Path();
};

// Walks through the sources in turn, removing the better one each time: the program folder, its
// xforms subfolder, the design compiled into the program, and at last none at all.
TEST_F(XmlForms, TheClassChainIsReadTopDownFromTheFirstSourceThatHasIt) {
  // Only this design sets Tag. A form that ends with the caption from B and a Tag of 1 therefore
  // had both designs applied.
  const std::string a = Design(R"(<TFakeFormA Name="Main" Caption="from A" Tag="1"/>)");
  const std::string b = Design(R"(<TFakeFormB Name="Main" Caption="from B"/>)");

  // Program folder: both files, the ancestor's first.
  WriteBytes(dir_ / "TFakeFormA.xfm", a);
  WriteBytes(dir_ / "TFakeFormB.xfm", b);
  {
    TFakeFormB form(nullptr);
    UnicodeString used;
    // TComponent marks where the chain ends: designs are looked for from the class below it down
    // to the form's own class. The last argument receives the path of the most derived file.
    ASSERT_TRUE(InitComponentFromXML(&form, TComponent::StaticClass(), u"", used));
    EXPECT_EQ(captionLog, (std::vector<UnicodeString>{u"from A", u"from B"}));
    EXPECT_EQ(form.Tag(), 1);
    EXPECT_EQ(form.Name(), u"Main");
    EXPECT_EQ(used, UTF8ToString((dir_ / "TFakeFormB.xfm").string()));
    EXPECT_EQ(loadedCalls, 1);  // once, at the end of the pass
    EXPECT_FALSE(form.ComponentState().Contains(csLoading));
  }

  // Only the "xforms" subfolder has them: the program folder gives nothing.
  fs::remove(dir_ / "TFakeFormA.xfm");
  fs::remove(dir_ / "TFakeFormB.xfm");
  // Only the descendant's design exists now. A class in the chain without a design is skipped, and
  // the log holds the single caption from B.
  WriteBytes(dir_ / "xforms" / "TFakeFormB.xfm", b);
  captionLog.clear();
  {
    TFakeFormB form(nullptr);
    UnicodeString used;
    // This call looks in the one folder it is given and reports failure by its result; the next
    // call tries the other sources as well.
    EXPECT_FALSE(InitComponentFromXML(&form, TComponent::StaticClass(), u"", used));
    InitInheritedComponentFromXml(&form, TComponent::StaticClass());
    EXPECT_EQ(captionLog, (std::vector<UnicodeString>{u"from B"}));
  }

  // Neither folder: the design compiled into the program.
  {
    TFakeEmbedded form(nullptr);
    InitInheritedComponentFromXml(&form, TComponent::StaticClass());
    EXPECT_EQ(form.Caption(), u"Say \"hi\"\ntwice");
    // No published field has the name OkButton, so the component has to be looked up by name.
    auto* button = dynamic_cast<TFakeButton*>(form.FindComponent(u"OkButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetColumns()->Count(), 2);
    EXPECT_EQ(button->GetItems()->Count(), 2);
  }

  // Nothing has it.
  TFakeLost lost(nullptr);
  try {
    InitInheritedComponentFromXml(&lost, TComponent::StaticClass());
    FAIL() << "no error";
  } catch (const EResNotFound& e) {
    // The error names the form's own class, although no class in its chain has a design.
    EXPECT_EQ(e.Message(), u"Resource TFakeLost not found");
  }
}

// One design holds every notation at once. Caption is given both as an attribute and as an
// element, Columns and Rows use two ways to mark a collection, and Buddy names a button that comes
// later.
TEST_F(XmlForms, ReadsEveryValueFormAndFixesReferencesUpAfterLoading) {
  TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';  // designs are read the same in every locale
  auto form = ReadDesign(Design(R"(
    <TFakeFormA Name="Settings" Caption="Main">
      <TFakeButton Name="Button1" Caption="OK" Color="clRed" Cursor="crHandPoint" Ratio="1.5"
                   Font.Style="[fsBold]" Font.Charset="GB2312_CHARSET" OnClick="ButtonClick" Buddy="Button2"
                   Left="10" Top="20">
        <Columns ClassName="TOwnedCollection">
          <item Caption="a" Width="10"/>
          <item Caption="b"/>
          <item Caption="c"/>
        </Columns>
        <Items ClassName="TStringList"><Strings>one&#10;two</Strings></Items>
        <Caption ValueType="String">Okay</Caption>
        <Rows ValueType="Collection"><item Caption="r1"/><item Caption="r2"/></Rows>
        <Picture ClassName="TPicture"><Data>)" + RedPixelPictureHex() + R"(</Data></Picture>
      </TFakeButton>
      <TFakeButton Name="Button2" Caption="Cancel"/>
    </TFakeFormA>)"));
  // Put back before the first ASSERT, since a failing one leaves the function and would keep the
  // comma for the tests that follow.
  FormatSettings = saved;

  ASSERT_EQ(form->ComponentCount(), 2);
  // Set by the reader through the published field, not by a search.
  TFakeButton* ok = form->Button1;
  ASSERT_NE(ok, nullptr);
  auto* cancel = static_cast<TFakeButton*>(form->FindComponent(u"Button2"));
  EXPECT_EQ(ok->Caption, u"Okay");  // the text element comes after the attributes
  EXPECT_EQ(ok->Color, clRed);
  EXPECT_EQ(ok->Cursor, crHandPoint);
  EXPECT_DOUBLE_EQ(ok->Ratio, 1.5);
  EXPECT_EQ(ok->GetFont()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(ok->GetFont()->Charset(), GB2312_CHARSET);
  // Left and Top are not published by the button. They end up packed in one number, Top in the
  // high 16 bits and Left in the low ones: 20 * 65536 + 10 = 1310730.
  EXPECT_EQ(ok->DesignInfo(), (20 << 16) | 10);  // defined by the component itself
  EXPECT_EQ(ok->GetRows()->Count(), 2);
  ASSERT_NE(ok->GetPicture()->Graphic(), nullptr);
  EXPECT_EQ(ok->GetPicture()->Graphic()->Width(), 1);
  // Shows that the hex text survived the whole way through class name, size and file bytes into a
  // real bitmap.
  EXPECT_EQ(ok->GetPicture()->Bitmap()->Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(ok->Buddy, cancel);  // named before its target was read
  ASSERT_EQ(ok->GetColumns()->Count(), 3);
  EXPECT_EQ(static_cast<TFakeItem*>(ok->GetColumns()->Items(0))->Width, 10);
  EXPECT_EQ(static_cast<TFakeItem*>(ok->GetColumns()->Items(2))->Caption, u"c");
  // The design separates the lines by a single line feed. The list splits them and its Text puts
  // CR LF after every line, the last one included.
  EXPECT_EQ(ok->GetItems()->Text(), u"one\r\ntwo\r\n");
  ASSERT_TRUE(ok->OnClick);
  // Calling the event proves that the name ButtonClick was bound to the method of this very form,
  // which then records the sender.
  ok->OnClick(ok);
  EXPECT_EQ(form->clickedBy, ok);
  EXPECT_EQ(loadedCalls, 3);  // the form and both buttons, once each
}

// The message is matched as a part, so a case can check just the piece that tells the errors
// apart.
struct TErrorCase {
  const char* what;
  const char* design;
  const char16_t* message;  // part of the error's message
};

// Where a case expects a text such as B.OnClick, the error has to say which component and which
// property failed, not only that the value was bad.
const TErrorCase kErrorCases[] = {
    {"unknown class", R"(<TFakeFormA Name="F"><TNoSuchThing Name="X"/></TFakeFormA>)",
     u"Class TNoSuchThing not found"},
    {"unpublished handler", R"(<TFakeFormA Name="F"><TFakeButton Name="B" OnClick="Secret"/></TFakeFormA>)",
     u"Error reading B.OnClick: Invalid property value"},
    {"unknown set element", R"(<TFakeFormA Name="F"><TFakeButton Name="B" Font.Style="[fsHeavy]"/></TFakeFormA>)",
     u"Invalid property value"},
    {"unknown property", R"(<TFakeFormA Name="F" Bogus="1"/>)", u"Property Bogus does not exist"},
    {"read-only property", R"(<TFakeFormA Name="F"><TFakeButton Name="B" Items="x"/></TFakeFormA>)",
     u"Property is read-only"},
    {"bad number", R"(<TFakeFormA Name="F"><TFakeButton Name="B" Color="12abc"/></TFakeFormA>)",
     u"Error reading B.Color"},
};

TEST_F(XmlForms, ErrorsInsideADesignPropagateAndLeaveNoHalfReadComponent) {
  for (const TErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / "bad.xfm", Design(c.design));
    // Made anew for every case, so that components left by one failure cannot hide or cause
    // another.
    TFakeFormA form(nullptr);
    TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromFile(UTF8ToString((dir_ / "bad.xfm").string())));
    try {
      reader.ReadRootComponent(&form);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.message), UnicodeString::npos) << e.what();
    }
    // In four of the six cases a button is being read when the error comes. It must be gone from
    // the form afterwards, not left there with half of its properties.
    EXPECT_EQ(form.ComponentCount(), 0);
  }
}

TEST_F(XmlForms, OnlyAnXformRootCountsAsADesignWhateverItsCase) {
  TXMLReader reader;
  WriteBytes(dir_ / "upper.xfm", R"(<XFORM><TFakeFormA Name="U"/></XFORM>)");
  EXPECT_TRUE(reader.LoadFromFile(UTF8ToString((dir_ / "upper.xfm").string())));
  WriteBytes(dir_ / "other.xfm", R"(<form><TFakeFormA Name="U"/></form>)");
  EXPECT_FALSE(reader.LoadFromFile(UTF8ToString((dir_ / "other.xfm").string())));
  EXPECT_FALSE(reader.LoadFromFile(UTF8ToString((dir_ / "missing.xfm").string())));
  // The reader loaded a good design first, and two failed loads followed. A null result shows that
  // a failed load also drops the earlier design, so it cannot be read by mistake.
  EXPECT_EQ(reader.ReadRootComponent(nullptr), nullptr);
}

// ---- Resource dumps -------------------------------------------------------------------------------

TEST_F(XmlForms, TextModeKeepsTheTranslatableTextsOfEachObject) {
  AnsiString text;
  // The name is given in lower case on purpose: the lookup among the compiled designs ignores
  // case.
  ASSERT_TRUE(FindEmbeddedForm(u"tfakeembedded", text));
  IXMLDocumentPtr dump = ConvertFormDesign(LoadXmlFromUtf8(text), true);
  ASSERT_TRUE(dump);
  IXMLNodePtr root = dump->GetDocumentElement();
  // In text mode a node is named after the object's Name, Embedded, and not after its class. The
  // button is found as OkButton for the same reason.
  EXPECT_EQ(root->GetNodeName(), u"Embedded");
  IXMLNodePtr button = root->SelectSingleNode(u"OkButton");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->GetAttributes()->GetLength(), 1);  // Caption only: no Tag, no Color
  EXPECT_EQ(button->GetAttribute(u"Caption"), u"OK");
  EXPECT_EQ(button->SelectSingleNode(u"Items.Strings")->GetText(), u"first\nsecond\n");
  // Both items are kept, so that the texts of a collection can be matched by their position.
  EXPECT_EQ(button->SelectSingleNode(u"Columns")->GetChildNodes()->GetLength(), 2);

  // Parsed again from the text, so the second conversion starts from a fresh document. With false
  // the design keeps its class names as node names and its other properties, such as the Tag that
  // text mode leaves out.
  IXMLDocumentPtr design = ConvertFormDesign(LoadXmlFromUtf8(text), false);
  IXMLNodePtr designRoot = design->GetDocumentElement();
  EXPECT_EQ(designRoot->GetNodeName(), u"TFakeEmbedded");
  EXPECT_EQ(designRoot->GetAttribute(u"Name"), u"Embedded");
  EXPECT_EQ(designRoot->SelectSingleNode(u"TFakeButton")->GetAttribute(u"Tag"), u"3");
}

// Each switch carries its target file after the colon, and MakeResources reports the file it
// wrote. The two calls also cover a dash with mixed case and a slash with lower case.
TEST_F(XmlForms, TheSwitchesWriteTheDumpFiles) {
  const UnicodeString langFile = UTF8ToString((dir_ / "lang.dat").string());
  const UnicodeString formFile = UTF8ToString((dir_ / "forms.xml").string());
  UnicodeString written;

  WideSetCommandLineText(u"lumivo -MakeLangRes:" + langFile);
  ASSERT_TRUE(MakeResources(written));
  EXPECT_EQ(written, langFile);
  const std::string lang = ReadBytes(dir_ / "lang.dat");
  // The line feed has to be written as a character reference. As a raw line break in an attribute,
  // it would come back from an XML parser as a space.
  EXPECT_NE(lang.find("<Embedded Caption=\"Say &quot;hi&quot;&#10;twice\">"), std::string::npos) << lang;

  WideSetCommandLineText(u"lumivo /makeformres:" + formFile);
  ASSERT_TRUE(MakeResources(written));
  EXPECT_EQ(written, formFile);
  EXPECT_NE(ReadBytes(dir_ / "forms.xml").find("<TFakeEmbedded Name=\"Embedded\""), std::string::npos);

  WideSetCommandLineText(u"lumivo -other");
  // A command line without either switch is no error; the false result tells the caller that there
  // was nothing to dump.
  EXPECT_FALSE(MakeResources(written));
  // The command line set above would outlast this test, so it is cleared for those that run later.
  WideSetCommandLine(0, nullptr);
}

}  // namespace
