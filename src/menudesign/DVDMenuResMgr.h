#pragma once
// The menu template library: categories of templates (one sub-folder each
// of "MenuRes/Template"), the shared picture folders of buttons, frames and
// backgrounds (4:3 and 16:9 backgrounds apart), the user's custom templates
// (documents product folder + "Custom Template/") and the choice of the
// default template a new project's menu is built from
// (docs/formats/menu-template.md).
//
// TDVDMenuResMgr is the root: the designer frame owns one, reads the
// categories once (LoadLibrary), then a category's templates when it is
// first shown. A template file that cannot be read (a bad colour text, say)
// is logged and skipped; the rest of its category is listed. Downloaded
// templates come in through Registry() (IMenuTemplateRegistry of the
// downloads).
//
// Where the library lives: TMenuLibraryPlaces, by default the program
// folder, the documents product folder and the per-user settings store of
// core/StartupPaths.h; tests give their own.
//
// Folder values end with "/". Main thread only.
#include <memory>

#include "menudesign/DVDMenuRes.h"
#include "platform/rtl/SysUtils.h"

class TXmlConfig;
class IMenuTemplateRegistry;

// ---- Lists -------------------------------------------------------------------------------------
// An owning list of objects with a Name, found by name (A-Z case ignored).
template <class T>
class TNamedOwningList : public TOwningList<T> {
public:
  int IndexOfName(const UnicodeString& name) const {  // -1 when absent
    for (int i = 0; i < this->Count(); ++i)
      if (SameText(this->Items(i)->Name, name)) return i;
    return -1;
  }
  T* FindByName(const UnicodeString& name) const {
    const int index = IndexOfName(name);
    return index < 0 ? nullptr : this->Items(index);
  }
};

class TDVDMenuResList : public TNamedOwningList<TDVDMenuRes> {
public:
  void Remove(TDVDMenuRes* item);  // removes and frees it
};

class TDVDMenuResCatetory {
public:
  TDVDMenuResCatetory(TDVDMenuResMgr* manager, const UnicodeString& name, const UnicodeString& folder)
      : Manager(manager), Folder(folder), Name(name) {}

  // Clears the list and reads every "*.ini" of the folder, in name order;
  // one that cannot be read is logged and left out. True when any file was
  // listed.
  bool LoadTemplates();
  bool Reload() { return LoadTemplates(); }

  TDVDMenuResMgr* Manager;
  UnicodeString Folder;  // with "/"
  UnicodeString Name;
  TDVDMenuResList Templates;
  bool Custom = false;
  bool Read = false;  // templates read at least once (EnsureRead)
  // Reads the templates the first time only.
  void EnsureRead();
};

class TDVDMenuResCatetoryList : public TNamedOwningList<TDVDMenuResCatetory> {};

// ---- Folders -----------------------------------------------------------------------------------
class TDVDMenuTemplateDefault {
public:
  explicit TDVDMenuTemplateDefault(TDVDMenuResMgr* manager);

  // root: the "MenuRes" folder with its "/". "PrveBtn/" falls back to
  // "PrevBtn/" when only that one exists.
  void SetRoot(const UnicodeString& root);
  // The background folder + "Aspect43/" (aspect 0) or "Aspect169/" (aspect
  // 1) when that sub-folder exists, else the background folder.
  UnicodeString GetBackgroundFolder() const;
  // Kept when not empty.
  void SetCurrentTemplate(const UnicodeString& path);

  TDVDMenuResMgr* Manager;
  UnicodeString PrevButtonFolder = u"PrveBtn/";
  UnicodeString FramesFolder = u"Frames/";
  UnicodeString PlayButtonFolder = u"PlayBtn/";
  UnicodeString NextButtonFolder = u"NextBtn/";
  UnicodeString ReturnButtonFolder = u"ReturnBtn/";
  UnicodeString BackgroundFolder = u"BackGround/";
  UnicodeString ThumbButtonsFolder = u"BtnThuml/";
  UnicodeString MenuButtonsFolder = u"MenuButtons/";
  UnicodeString CurrentTemplate;  // full path of the default template
  UnicodeString CustomFolder;     // where custom templates are saved and read
  UnicodeString TemplateFolder;   // "MenuRes/Template/"
};

// Where the library and the choice of the default template live.
struct TMenuLibraryPlaces {
  UnicodeString ProgramFolder;     // holds "MenuRes/"; with "/"
  UnicodeString DocumentsFolder;   // the documents product folder, with "/"
  TXmlConfig* UserSettings = nullptr;  // the per-user store (CONFIG/DEFAULT_TEMPLATE_PATH); nil: nothing kept
  // ProgramFolder, DocumentsProductFolder and UserConfig of the running program.
  static TMenuLibraryPlaces Program();
};

// ---- The library ---------------------------------------------------------------------------
class TDVDMenuResMgr {
public:
  static constexpr const char16_t* CustomCategoryName = u"Custom";

  explicit TDVDMenuResMgr(const TMenuLibraryPlaces& places = TMenuLibraryPlaces::Program());
  ~TDVDMenuResMgr();
  TDVDMenuResMgr(const TDVDMenuResMgr&) = delete;
  TDVDMenuResMgr& operator=(const TDVDMenuResMgr&) = delete;

  const TMenuLibraryPlaces& Places() const { return places_; }
  TDVDMenuResCatetoryList& Categories() { return categories_; }
  TDVDMenuTemplateDefault* GetDefaults() { return defaults_.get(); }
  const TDVDMenuTemplateDefault* GetDefaults() const { return defaults_.get(); }

  // 0: 4:3 pages, 1: 16:9 pages; only chooses the background folder.
  Byte Aspect = 0;

  // The sequence of the designer's first template load: the categories of
  // ProgramFolder + "MenuRes/Template", the custom folder, the current
  // default template. True when any category folder was found.
  bool LoadLibrary();
  // Sets the root to the folder part of templateFolder ("MenuRes/"), then
  // appends a category for every sub-folder, in name order ("Custom", any
  // case, flagged custom). True when any was found.
  bool LoadCategories(const UnicodeString& templateFolder);
  UnicodeString GetResourceFolder(TMenuResourceKind kind) const;
  // The user's category: the one named exactly "Custom" (SetupCustomFolder); nil before.
  TDVDMenuResCatetory* UserCustomCategory() const;
  // The first category flagged custom; else one named "Custom" over the
  // template folder's "Custom/", owned by the manager but not listed.
  TDVDMenuResCatetory* GetCustomCategory();
  // "Custom<n>.ini", the first n whose file is not in the custom folder.
  UnicodeString NextCustomName() const;
  // A new empty template named NextCustomName in the custom category (and
  // its list); nothing is written. Nil without a custom category.
  TDVDMenuRes* NewCustomTemplate();

  // ---- The default template ----
  // The category "Custom" (exact case) gets, or is made with, the folder
  // DocumentsFolder + "Custom Template/" and the custom flag; that folder is
  // also where new custom templates go.
  void SetupCustomFolder();
  // The stored choice when it names a usable template, else the factory one.
  UnicodeString GetDefaultTemplatePath();
  UnicodeString GetStoredDefaultTemplatePath() const;
  // "MenuRes/" + CONFIG/DEFAULT_TEMPLATE_PATH of "MenuRes/KVRTemplate.cfg",
  // also written as the stored choice.
  UnicodeString ReadFactoryDefaultTemplate();
  // Stores the choice unless it already is the default; the current default
  // template follows.
  void SetDefaultTemplate(const UnicodeString& path);
  // Its background, every frame's picture and the previous, next and play
  // buttons' pictures exist.
  bool IsTemplateUsable(const TDVDMenuRes* tpl) const;
  // A template of no category read from path; nil (logged) when the file
  // cannot be read.
  std::unique_ptr<TDVDMenuRes> LoadTemplateFile(const UnicodeString& path);
  std::unique_ptr<TDVDMenuRes> LoadDefaultTemplate();

  // What the downloads call to register an installed template.
  IMenuTemplateRegistry& Registry();

private:
  class TRegistry;
  TMenuLibraryPlaces places_;
  TDVDMenuResCatetoryList categories_;
  std::unique_ptr<TDVDMenuTemplateDefault> defaults_;
  std::unique_ptr<TDVDMenuResCatetory> fallbackCustom_;
  std::unique_ptr<TRegistry> registry_;
};

// Reads a template into tpl; false (logged, with the reason) when it raised.
bool LoadMenuTemplateLogged(TDVDMenuRes& tpl, const UnicodeString& path);
