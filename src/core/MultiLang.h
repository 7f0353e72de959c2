#pragma once
// Language files and string lookup: one XML file per language (extension
// ".dat") with the root element "LanguageResource", its attributes Id,
// name, LocaleName, LangID and CodePage, the language's default font and
// help file under "Default", and every text of the program under "Strings"
// (one element per string ID, its text the translation).
//
// The manager scans the files once, keeping only their header values, and
// keeps the one selected document parsed for lookups. The texts under
// "Strings" are gathered into a table the first time one is asked for after
// a load, so a lookup while painting is a hash probe, not a walk of the
// document; the table goes with the document. Main thread only.
//
// Form translation applies the language's "Forms" element to a window: the
// language font, then published properties by name (the window's own, its
// components' and their sub-objects'), then WM_LANGUAGECHANGED through the
// window's controls so that texts built in code are rebuilt.
#include <memory>
#include <unordered_map>

#include "core/KXClasses.h"
#include "core/xml/KXxmldom.h"
#include "core/AppMessages.h"  // WM_LANGUAGECHANGED, WM_TRANSLATEQUERY
#include "platform/rtl/System.h"

class TComponent;
class TControl;
class TCustomForm;
class TCustomFrame;
class TFont;
class TLanguageList;
class TLanguageMgr;
class TPersistent;

class TLanguageItem : public TObject {
public:
  TLanguageItem(TLanguageList* List, const UnicodeString& FileName);
  ~TLanguageItem() override;

  // Loads the file when no document is held; checks the root element and
  // reads the header values and the defaults. True when a valid document is
  // held. An unusable "Color" of the default font raises EConvertError.
  bool Load();
  // Load succeeded and Name is not empty.
  bool IsValid();
  // Load, then the document (nil on failure).
  IXMLDocumentPtr GetDocument();
  // The child element of the root with that name; nil when none or when the
  // file cannot be loaded.
  IXMLNodePtr FindRootChild(const UnicodeString& Name);
  // The text of Strings/ID (white space kept; A-Z case ignored, the first
  // of equal IDs counts); Default when no document is held (this does not
  // load it) or either element is missing.
  UnicodeString GetString(const UnicodeString& ID, const UnicodeString& Default);
  // Drops the parsed document (the header values stay).
  void FreeDocument();

  TLanguageList* Owner() const { return owner_; }
  const UnicodeString& FileName() const { return fileName_; }
  const UnicodeString& FullFileName() const { return fullFileName_; }
  const UnicodeString& Folder() const { return folder_; }  // with a trailing "/"
  const IXMLDocumentPtr& Document() const { return document_; }
  const UnicodeString& Id() const { return id_; }
  const UnicodeString& Name() const { return name_; }
  const UnicodeString& LocaleName() const { return localeName_; }
  Integer LangID() const { return langId_; }
  Integer CodePage() const { return codePage_; }
  TFont* Font() const { return font_.get(); }
  const UnicodeString& HelpFile() const { return helpFile_; }

  // Working state of form translation: the last path expression with its
  // result, and whether controls are matched by their name attribute.
  UnicodeString LastXPath;
  IXMLNodePtr LastXPathNode;
  bool UseNameAttribute = false;

  // ---- Form translation
  // The node of the path expression, through the one-entry cache; nil
  // without a document.
  IXMLNodePtr SelectCachedNode(const UnicodeString& XPath);
  // The window's element below "Forms": by its Name, else by its class name
  // with the attribute name="<Name>" (which makes UseNameAttribute stick).
  IXMLNodePtr FindFormNode(TComponent* Form);
  // The language font, the window's element, then the broadcast.
  void TranslateControl(TControl* Control);
  // Applies one element to one object: its attributes (but "Name"; the
  // first assignment that raises ends this object), then, with Recurse,
  // each child element to the sub-object, the Owner's component or the
  // Target's component of its key. Nothing when a window claims Target.
  void TranslateObject(TComponent* Owner, TObject* Target, const IXMLNodePtr& Node, bool Recurse);
  // WM_TRANSLATEQUERY to Owner and, depth first, its windowed children
  // (scrolling windows only) until one answers non-zero; false while a
  // query of this language is already running.
  bool QueryTranslation(TComponent* Owner, TObject* Target);
  // WM_LANGUAGECHANGED through the control and everything inside it;
  // CM_SKINCHANGED to each control (but forms) that left Result 0. Nothing
  // while a broadcast of this language is already running.
  void BroadcastLanguageChanged(TControl* Control);

private:
  bool ReadDefault(const IXMLNodePtr& Node);
  bool ReadFont(const IXMLNodePtr& Node);
  // The texts of "Strings" by UpperCase(ID) (SameText ignores the case of
  // A-Z only), built on first use.
  const std::unordered_map<UnicodeString, UnicodeString>& Strings();

  TLanguageList* owner_;
  UnicodeString fileName_;
  UnicodeString fullFileName_;
  UnicodeString folder_;
  IXMLDocumentPtr document_;
  std::unique_ptr<std::unordered_map<UnicodeString, UnicodeString>> strings_;
  UnicodeString id_;
  UnicodeString name_;
  UnicodeString localeName_;
  Integer langId_ = 0;
  Integer codePage_ = 0;
  std::unique_ptr<TFont> font_;
  UnicodeString helpFile_;
  int queryCount_ = 0;
  int broadcastCount_ = 0;
};

class TLanguageList : public TObject {
public:
  explicit TLanguageList(TLanguageMgr* Manager) : manager_(Manager) {}
  ~TLanguageList() override;

  // An item for the file, kept and returned when it is valid; nil otherwise.
  TLanguageItem* AddFile(const UnicodeString& FileName);
  int Add(TLanguageItem* Item);  // takes ownership
  void Clear();
  int Count() const { return items_.Count(); }
  TLanguageItem* Items(int Index) const { return static_cast<TLanguageItem*>(items_.GetItem(Index)); }
  // First item whose Id equals Id without regard to A-Z case; -1 when none.
  int IndexOfId(const UnicodeString& Id) const;
  TLanguageMgr* Manager() const { return manager_; }

private:
  TLanguageMgr* manager_;
  TKXObjectList items_{true};
};

class TLanguageMgr : public TSingleton {
public:
  // Clears the current language and the list, then adds every file matching
  // Mask (a folder and a file mask); a file that fails while being added is
  // reported to the application's exception handler and skipped. Returns how
  // many files were accepted; their documents are dropped again.
  Integer LoadFromMask(const UnicodeString& Mask);
  // Loads and makes current the first item with that Id (A-Z case ignored),
  // even when its load fails; returns the load's result. False, and nothing
  // changed, when no item has that Id.
  bool Select(const UnicodeString& Id);
  UnicodeString GetString(const UnicodeString& ID, const UnicodeString& Default);
  // False without a current language; else translates the window (its
  // font, its element of "Forms", the language-changed broadcast).
  bool TranslateControl(TControl* Control);

  TLanguageList* List() { return &list_; }
  TLanguageItem* CurrentItem() const { return current_; }

protected:
  friend class TSingleton;
  TLanguageMgr() = default;
  ~TLanguageMgr() override = default;

private:
  TLanguageList list_{this};
  TLanguageItem* current_ = nullptr;
};

// The one manager, made on first use and freed at program exit.
TLanguageMgr* LanguageMgr();

// LanguageMgr()->LoadFromMask(Mask); then, when the command line asks for a
// resource dump (MakeResources), writes it and tells the handler set with
// SetResourceDumpHandler (which ends the program).
Integer LoadLanguages(const UnicodeString& Mask);
bool SelectLanguage(const UnicodeString& Id);
// The translation of ID in the current language; "" (or Default) when there
// is no current language, no "Strings" element or no element of that name.
UnicodeString GetLangString(const UnicodeString& ID);
UnicodeString GetLangStringDef(const UnicodeString& ID, const UnicodeString& Default);

// Told the LangID of every language selected (the skin engine sets its own
// from it); nil for none.
using TLanguageSelectedProc = void (*)(Integer LangID);
void SetLanguageSelectedHook(TLanguageSelectedProc Proc);

// ---- Form translation ------------------------------------------------------------------------
// LanguageMgr()->TranslateControl; false when no language is selected.
bool TranslateForm(TCustomForm* Form);
bool TranslateFrame(TCustomFrame* Frame);
// One assignment by published property name (A-Z case ignored): integer
// kinds from a decimal or "$" number, else (text beginning with "cl") a
// colour name, else 0; every string kind unchanged; Int64 from a number.
// Other kinds and unknown names are left alone. Conversion errors of the
// colour name raise.
void SetPropertyFromText(TObject* Instance, const UnicodeString& PropertyName, const UnicodeString& Text);
// The object a dotted path of published class-type properties leads to; a
// last part that names no class-type property stands for the object reached
// before it (when at least one part was walked). Nil otherwise.
TPersistent* ResolvePropertyPath(TObject* Instance, const UnicodeString& Path);

// ---- Resource dumps (developer switches) ---------------------------------------------------------
// "-MakeLangRes[:file]" (text mode: every translatable text of every window,
// default "MakeNewLang.dat") or "-MakeFormRes[:file]" (design mode: the whole
// designs, default "MakeForms.xml"), "-" or "/", any case: writes the designs
// compiled into the program below LanguageResource/Forms and returns true
// with the file written. False when neither switch is given.
bool MakeResources(UnicodeString& FileName);
// One design ("xform" document) as the dump element of its root component:
// in text mode the element is named after the component and keeps only
// string properties; in design mode it is the full design.
IXMLDocumentPtr ConvertFormDesign(const IXMLDocumentPtr& Design, bool TextMode);
// Told the file name once LoadLanguages has written a dump; the program
// reports it and ends. Nil for none.
using TResourceDumpProc = void (*)(const UnicodeString& FileName);
void SetResourceDumpHandler(TResourceDumpProc Proc);
