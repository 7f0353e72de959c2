/*
 * Turns the XML catalogues of the installed resource library into list items captioned in the
 * installation's language. The constructor reads the folder names and the language from the set-up
 * file and then the caption tables, whose paths need that language. A fill chooses its catalogue
 * by language and agent, walks the item elements, drops items without a file and hands the rest to
 * the list with the text from GetCaption. The free functions at the end share one instance made on
 * first use.
 */
#include "resources/RQResource.h"

#include "resources/ResourceXml.h"
#include "core/ComMgr.h"
#include "core/IniUtils.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The order matters: the first entry of a key wins across all tables, so a caption in the clip-art
// table hides one for the same key in a later table.
constexpr const char16_t* kCaptionTables[] = {u"LangClipart.xml", u"LangEffect.xml", u"LangSound.xml",
                                              u"LangIntroCredit.xml", u"LangTextEffect.xml"};

// Caption keys are XML element names, which can't hold a space, an ampersand or an apostrophe.
// "Rock & Roll" becomes "Rock_._Roll".
UnicodeString CaptionKey(const UnicodeString& Name) {
  UnicodeString key = Name;
  for (char16_t& c : key) {
    if (c == u' ') c = u'_';
    else if (c == u'&') c = u'.';
    else if (c == u'\'') c = u'-';
  }
  return key;
}

}  // namespace

TRQResource::TRQResource(const UnicodeString& SetupPath, const UnicodeString& Folder) : setupPath_(SetupPath) {
  if (!WideFileExists(SetupPath)) {
    LogCallError(u"Resource XML File not exists!");
    return;
  }
  // Has to be set before the readers below, which return an empty text while it is false.
  loaded_ = true;
  // The trailing separator is needed because paths are built by plain concatenation, as in
  // ProgramFolder + Decorations.
  ProgramFolder = WideIncludeTrailingBackslash(Folder.empty() ? ComMgrProgramFolder() : Folder);
  LanguageID = ReadLanguageID();
  AgentID = ReadAgentID();
  ArtWord = ReadResourceKey(u"ArtWord");
  Decorations = ReadResourceKey(u"Decorations");
  ClipArt = ReadResourceKey(u"ClipArt");
  Effect = ReadResourceKey(u"Effect");
  Sound = ReadResourceKey(u"Sound");
  IntroEnd = ReadResourceKey(u"IntroEnd");
  Language = ReadResourceKey(u"Language");
  Musics = ReadResourceKey(u"Musics");
  Other = ReadResourceKey(u"Other");
  Photos = ReadResourceKey(u"Photos");
  Profile = ReadResourceKey(u"Profile");
  Skin = ReadResourceKey(u"Skin");
  Templates = ReadResourceKey(u"Templates");
  Themes = ReadResourceKey(u"Themes");
  // Runs after LanguageID is set, which names the tables' folder. If a table fails to load, the
  // exception leaves the constructor and no instance comes to exist.
  LoadLanguageTables();
}

UnicodeString TRQResource::ReadLanguageID() const {
  return loaded_ ? IniReadString(setupPath_, u"Setup", u"LanguageID", UnicodeString()) : UnicodeString();
}
UnicodeString TRQResource::ReadAgentID() const {
  return loaded_ ? IniReadString(setupPath_, u"Setup", u"AgentID", UnicodeString()) : UnicodeString();
}
UnicodeString TRQResource::ReadResourceKey(const UnicodeString& Key) const {
  return loaded_ ? IniReadString(setupPath_, u"Resource", Key, UnicodeString()) : UnicodeString();
}

// Path A is the catalogue of the installation's agent; without a file there
// the default agent's ("0") is taken.
UnicodeString TRQResource::GetCatalogPath(const UnicodeString& FileName) const {
  // The language and agent are read from the set-up file again here, not taken from the fields, so
  // a changed set-up redirects the next fill while the loaded captions stay.
  const UnicodeString base = JoinResourcePath(ProgramFolder + Decorations, ReadLanguageID());
  const UnicodeString agent = JoinResourcePath(base, ReadAgentID() + u"/" + FileName);
  // With language "en" and agent "7", Sounds.xml is looked for in en/7 and otherwise taken from
  // en/0. The second path is returned without a check, so a missing file shows only when it is
  // loaded.
  return WideFileExists(agent) ? agent : JoinResourcePath(base, u"0/" + FileName);
}

// The titles' catalogue lies with the titles; the fallback is the default
// agent's folder of the catalogues.
UnicodeString TRQResource::GetIntroEndCatalogPath() const {
  const UnicodeString agent =
      JoinResourcePath(ProgramFolder + IntroEnd, ReadLanguageID() + u"/" + ReadAgentID() + u"/IntroEnd.xml");
  if (WideFileExists(agent)) return agent;
  return JoinResourcePath(ProgramFolder + Decorations, ReadLanguageID() + u"/0/IntroEnd.xml");
}

void TRQResource::LoadLanguageTables() {
  for (const char16_t* table : kCaptionTables) LoadLanguageTable(table);
}

void TRQResource::LoadLanguageTable(const UnicodeString& FileName) {
  const UnicodeString folder = WideExtractFilePath(setupPath_);
  // The tables lie in the language's folder beside the set-up file; ProgramFolder plays no part.
  IXMLDocumentPtr document = LoadResourceDocument(JoinResourcePath(folder, LanguageID + u"/" + FileName));
  for (const IXMLNodePtr& entry : ElementChildren(document->GetDocumentElement())) {
    const UnicodeString key = entry->GetNodeName(), caption = entry->GetText();
    // The list keeps every line, repeated keys included, while the index keeps one caption per
    // key. Loading the tables again would therefore double the lines but leave the lookups
    // unchanged.
    captions_.Add(key + u"=" + caption);
    captionIndex_.emplace(UpperCase(key), caption);  // the first entry of a key stays
  }
}

UnicodeString TRQResource::GetCaption(const UnicodeString& Name) const {
  if (captions_.Count() == 0) return Name;
  const auto found = captionIndex_.find(UpperCase(CaptionKey(Name)));
  return found == captionIndex_.end() || found->second.empty() ? Name : found->second;
}

std::vector<IXMLNodePtr> TRQResource::FindLanguageGroups(const UnicodeString& LanguageId,
                                                         const IXMLDocumentPtr& Document) const {
  IXMLNodePtr language = FindElementChild(Document->GetDocumentElement(), u"Language");
  if (!language) {
    LogCallError(u"Resource: Language not found!");
    return {};
  }
  // The first entry whose Name equals the id exactly decides the result; an unknown id gives an
  // empty list without a log entry.
  for (const IXMLNodePtr& entry : ElementChildren(language))
    if (entry->GetAttribute(u"Name") == LanguageId) return ElementChildren(entry);
  return {};
}

namespace {
// The item elements' parent: the first child of "Folder".
IXMLNodePtr CatalogItems(const IXMLDocumentPtr& Document) {
  return FirstElementChild(FindElementChild(Document->GetDocumentElement(), u"Folder"));
}
}  // namespace

void TRQResource::ListClipArtCategories(TStrings& List) const {
  IXMLDocumentPtr document = LoadResourceDocument(GetCatalogPath(u"Cliparts.xml"));
  for (const IXMLNodePtr& group : ElementChildren(CatalogItems(document))) {
    const UnicodeString name = group->GetAttribute(u"Name");
    // The folder is checked under the untranslated name, but the caption goes into the list, which
    // is the form FillClipArtView compares its GroupCaption with.
    if (WideDirectoryExists(JoinResourcePath(ProgramFolder + ClipArt, name))) List.Add(GetCaption(name));
  }
}

void TRQResource::FillEffectView(IResourceList& View) const { FillCatalogView(TItemKind::Effect, View); }
void TRQResource::FillIntroCreditView(IResourceList& View) const { FillCatalogView(TItemKind::IntroCredit, View); }
void TRQResource::FillSoundView(IResourceList& View) const { FillCatalogView(TItemKind::Sound, View); }

void TRQResource::FillCatalogView(TItemKind Kind, IResourceList& View) const {
  const UnicodeString catalog = Kind == TItemKind::Effect        ? GetCatalogPath(u"Effects.xml")
                                : Kind == TItemKind::IntroCredit ? GetIntroEndCatalogPath()
                                                                 : GetCatalogPath(u"Sounds.xml");
  // Loaded before the view is cleared, so a catalogue that fails to load leaves the items already
  // shown in place.
  IXMLDocumentPtr document = LoadResourceDocument(catalog);
  const UnicodeString folder = ProgramFolder + (Kind == TItemKind::IntroCredit ? IntroEnd : Decorations);
  const UnicodeString ext = Kind == TItemKind::Effect ? u".jpg" : Kind == TItemKind::IntroCredit ? u".png" : u".mp3";
  const UnicodeString musicPicture = ProgramFolder + u"Resource/Music.png";
  View.ClearItems();
  TResourceListUpdate update(View);
  for (const IXMLNodePtr& item : ElementChildren(CatalogItems(document))) {
    const UnicodeString name = item->GetAttribute(u"Name");
    // A sound with Path "Jazz" and Name "Blue" is looked for as Jazz/Blue.mp3 under the
    // Decorations folder.
    const UnicodeString file = JoinResourcePath(folder, item->GetAttribute(u"Path") + u"/" + name + ext);
    if (!WideFileExists(file)) continue;
    TResourceListItem entry;
    entry.Caption = GetCaption(name);
    entry.FileName = file;
    if (Kind == TItemKind::Sound) {
      // Only the part after the last backslash or colon is shown, so "Jazz\Blue" appears as
      // "Blue"; a caption with neither stays whole.
      const size_t cut = entry.Caption.find_last_of(u"\\:");
      if (cut != UnicodeString::npos) entry.Caption = entry.Caption.substr(cut + 1);
      entry.Thumbnail = musicPicture;
    }
    View.AddItem(entry);
  }
}

void TRQResource::FillClipArtView(Integer Mode, const UnicodeString& GroupCaption, IResourceList& View) const {
  IXMLDocumentPtr document = LoadResourceDocument(GetCatalogPath(u"Cliparts.xml"));
  View.ClearItems();
  View.SetGroupView(Mode == 1);
  View.ClearGroups();
  UnicodeString wanted;
  // Tells "no caption matched" from a matching entry whose Name is empty; without a match no group
  // is taken and the view stays empty.
  bool haveWanted = false;
  // Mode 1 uses this pass to add the headings. Other modes use it to turn the caption into the
  // group's Name, since the catalogue's groups are found by Name below.
  for (const IXMLNodePtr& entry : FindLanguageGroups(LanguageID, document)) {
    const UnicodeString caption = entry->GetAttribute(u"Caption");
    if (Mode == 1) {
      Integer index;
      if (ClipArtGroupIndex(caption, index)) View.AddGroup(index, GetCaption(caption));
    } else if (UpperCase(Trim(GetCaption(caption))) == UpperCase(Trim(GroupCaption))) {
      wanted = entry->GetAttribute(u"Name");
      haveWanted = true;
      break;
    }
  }
  // Counts every group of the catalogue, also those not taken. In mode 1 the items fall under the
  // right headings as long as the catalogue keeps the order of ClipArtGroupNames, whose positions
  // number the headings.
  Integer position = 0;
  for (const IXMLNodePtr& group : ElementChildren(CatalogItems(document))) {
    const UnicodeString name = group->GetAttribute(u"Name");
    Integer index;
    const bool taken = Mode == 1 ? ClipArtGroupIndex(name, index) : haveWanted && name == wanted;
    if (taken) {
      TResourceListUpdate update(View);
      for (const IXMLNodePtr& item : ElementChildren(group)) {
        const UnicodeString itemName = item->GetAttribute(u"Name");
        const UnicodeString file =
            JoinResourcePath(ProgramFolder + Decorations, item->GetAttribute(u"Path") + u"/" + itemName + u".jpg");
        if (!WideFileExists(file)) continue;
        TResourceListItem entry;
        entry.Caption = GetCaption(itemName);
        entry.FileName = file;
        entry.GroupId = position;
        View.AddItem(entry);
      }
    }
    ++position;
  }
}

bool TRQResource::ClipArtGroupIndex(const UnicodeString& Name, Integer& Index) {
  for (Integer i = 0; i < 5; ++i)
    if (Name == ClipArtGroupNames[i]) {
      Index = i;
      return true;
    }
  // Index is written on failure too, because callers pass variables they have not initialised.
  Index = -1;
  return false;
}

namespace {
std::unique_ptr<TRQResource> shared;
}

TRQResource& GetRQResource() {
  if (!shared) shared = std::make_unique<TRQResource>(GetSetupIniPath());
  return *shared;
}

UnicodeString GetResourceCaption(const UnicodeString& Name) { return GetRQResource().GetCaption(Name); }

// References obtained from GetRQResource earlier are dangling after this.
void FreeRQResource() { shared.reset(); }
