#pragma once
// Language files and string lookup: one XML file per language (extension
// ".dat") with the root element "LanguageResource", its attributes Id,
// name, LocaleName, LangID and CodePage, the language's default font and
// help file under "Default", and every text of the program under "Strings"
// (one element per string ID, its text the translation).
//
// The manager scans the files once, keeping only their header values, and
// keeps the one selected document parsed for lookups. Main thread only.
#include <memory>

#include "Common/VCLComponents/KXControls/KXClasses.h"
#include "Common/VCLComponents/KXControls/KXxmldom.h"
#include "platform/rtl/System.h"

class TFont;
class TLanguageList;
class TLanguageMgr;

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
  // The text of Strings/ID (white space kept); Default when no document is
  // held (this does not load it) or either element is missing.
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

private:
  bool ReadDefault(const IXMLNodePtr& Node);
  bool ReadFont(const IXMLNodePtr& Node);

  TLanguageList* owner_;
  UnicodeString fileName_;
  UnicodeString fullFileName_;
  UnicodeString folder_;
  IXMLDocumentPtr document_;
  UnicodeString id_;
  UnicodeString name_;
  UnicodeString localeName_;
  Integer langId_ = 0;
  Integer codePage_ = 0;
  std::unique_ptr<TFont> font_;
  UnicodeString helpFile_;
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

// LanguageMgr()->LoadFromMask(Mask).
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
