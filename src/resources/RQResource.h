#pragma once
// The reader of the resource library installed beside the program: the
// set-up file Resource/Setup.ini (folder layout, language, distribution
// agent), the caption tables of the resources in the installation's
// language, and the four catalogues (clip art, effects, intro/credit titles,
// sounds) whose items fill the resource panel's lists.
//
// The set-up values and caption tables are read once, when an instance is
// made; every fill reads its catalogue anew, so a changed catalogue shows at
// the next fill. A missing or malformed catalogue or caption table raises
// the XML layer's load error to the caller; a missing item file is skipped.
//
// The shared instance (GetRQResource) lives from its first use to the end of
// the program. Main thread only.
#include <memory>
#include <unordered_map>

#include "core/xml/KXxmldom.h"
#include "resources/ResourceList.h"
#include "controls/GlobalHelpers.h"  // GetSetupIniPath
#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

// The five clip-art groups, in catalogue order (their view group ids).
inline constexpr const char16_t* ClipArtGroupNames[5] = {u"Animals", u"Environment", u"Festival", u"Funny",
                                                         u"Others"};

class TRQResource {
public:
  // Reads the set-up file and the caption tables. ProgramFolder (with or
  // without a trailing "/") is the folder the [Resource] values are
  // relative to; "" stands for the program folder. Without the set-up file
  // the error is logged and everything stays empty.
  explicit TRQResource(const UnicodeString& SetupPath, const UnicodeString& ProgramFolder = UnicodeString());

  UnicodeString LanguageID, AgentID;
  UnicodeString ArtWord, Decorations, ClipArt, Effect, Sound, IntroEnd, Language, Musics, Other, Photos, Profile,
      Skin, Templates, Themes;
  UnicodeString ProgramFolder;  // with a trailing "/"

  // The key readers: each reads its key from the set-up file afresh ("" when missing).
  UnicodeString ReadLanguageID() const;
  UnicodeString ReadAgentID() const;
  UnicodeString ReadResourceKey(const UnicodeString& Key) const;

  // The path of a catalogue (see the rules in the source).
  UnicodeString GetCatalogPath(const UnicodeString& FileName) const;
  UnicodeString GetIntroEndCatalogPath() const;

  void LoadLanguageTables();
  void LoadLanguageTable(const UnicodeString& FileName);
  // The caption of a resource name: its key is the name with " " written
  // "_", "&" written "." and "'" written "-"; keys compare without regard to
  // A-Z case and the first entry wins. The name itself when no caption (or
  // an empty one) is stored.
  UnicodeString GetCaption(const UnicodeString& Name) const;
  // The key lines (key=caption) in table order.
  const TStringList& Captions() const { return captions_; }

  // The group entries of a language in a loaded Cliparts.xml; empty (and
  // logged when the document has no "Language") when there are none.
  std::vector<IXMLNodePtr> FindLanguageGroups(const UnicodeString& LanguageId, const IXMLDocumentPtr& Document) const;
  // Appends the caption of every clip-art group whose folder exists.
  void ListClipArtCategories(TStrings& List) const;

  void FillEffectView(IResourceList& View) const;
  void FillIntroCreditView(IResourceList& View) const;
  void FillSoundView(IResourceList& View) const;
  // Mode 1: every group under group headings; other modes: the one group
  // whose caption is GroupCaption (trimmed, A-Z case ignored).
  void FillClipArtView(Integer Mode, const UnicodeString& GroupCaption, IResourceList& View) const;

  // The position of Name in ClipArtGroupNames (exact); -1 and false when absent.
  static bool ClipArtGroupIndex(const UnicodeString& Name, Integer& Index);

private:
  enum class TItemKind { Effect, IntroCredit, Sound };
  void FillCatalogView(TItemKind Kind, IResourceList& View) const;

  UnicodeString setupPath_;
  bool loaded_ = false;
  TStringList captions_;
  std::unordered_map<UnicodeString, UnicodeString> captionIndex_;  // upper-cased key -> first caption
};

// The shared instance, made from GetSetupIniPath on first use.
TRQResource& GetRQResource();
// GetCaption of the shared instance.
UnicodeString GetResourceCaption(const UnicodeString& Name);
// For tests: drops the shared instance, so the next use reads the files again.
void FreeRQResource();
