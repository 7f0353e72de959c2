// The catalogue: its tree, the catalogue file, the item-list requests and
// the dates of the file. The download thread is in QZOLResMgrThread.cpp.
#include "resources/downloads/QZOLResMgr.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/net/HTTPClient.h"
#include "core/net/HttpGet.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/TextStreams.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"

namespace {

// Keeps a tree of types, categories and items in memory, filled from an XML catalogue on disk and
// from the web service's item lists. Both sources go through the same ReadFromNode chain, which
// merges by id, so items already known keep their objects. A category sends its own list request,
// merges the answer in ItemsReceived and then tells the manager. Items hand their file downloads
// to a shared thread and must withdraw from it before they are freed. SaveCatalog walks the tree
// again through the WriteToNode chain, with dates in the style that the reader expects under the
// same locale.
constexpr char16_t CatalogFolderName[] = u"OLRes";
constexpr char16_t CatalogFileName[] = u"QZOfflineRes.xml";

// The element children of node named name (A-Z case ignored), in order.
template <class F>
void ForEachChildElement(const IXMLNodePtr& node, const char16_t* name, F&& f) {
  // A null node counts as one without children, so callers need no check of their own.
  if (!node) return;
  IXMLNodeListPtr children = node->GetChildNodes();
  for (Integer i = 0; i < children->GetLength(); ++i) {
    IXMLNodePtr child = children->GetItem(i);
    // Text and comment nodes between the elements are skipped here. Only direct children are
    // visited, never deeper ones.
    if (child->GetNodeType() == ELEMENT_NODE && SameText(child->GetNodeName(), name)) f(child);
  }
}

// The text of the first child element named name; empty when none.
UnicodeString ChildValue(const IXMLNodePtr& node, const char16_t* name) {
  UnicodeString value;
  // Kept apart from value, so that an empty first child still wins over a later one with text.
  bool found = false;
  ForEachChildElement(node, name, [&](const IXMLNodePtr& child) {
    if (!found) value = child->GetText();
    found = true;
  });
  return value;
}

Integer IntAttribute(const IXMLNodePtr& node, const char16_t* name) {
  return StrToInt(node->GetAttribute(name));  // a broken id raises, as the parser does
}

Integer CountAttribute(const IXMLNodePtr& node, const char16_t* name) {
  Integer value = 0;
  // A missing or broken count becomes 0 instead of raising. ReadItems can raise ResCount later
  // from the items really present, whereas nothing could stand in for an id.
  return TryStrToInt(Trim(node->GetAttribute(name)), value) ? value : 0;
}

void AddValueChild(const IXMLNodePtr& node, const char16_t* name, const UnicodeString& text) {
  IXMLNodePtr child = node->AddChild(name);
  // The element is written even for an empty text, and the text node is made by the document that
  // owns the element.
  child->AppendChild(node->GetOwnerDocument()->CreateTextNode(text));
}

// The local file name of a URL, or empty when our path layer would read it
// as a path.
UnicodeString SafePath(const UnicodeString& folder, const UnicodeString& fileName) {
  if (!IsSafeResFileName(fileName)) return UnicodeString();
  return WideIncludeTrailingBackslash(folder) + fileName;
}

// Reads one to maxDigits digits at pos and moves pos past them; false when there is none. Further
// digits stay unread: with a limit of 2, "123" gives 12 and leaves "3", on which the caller's next
// Expect fails.
bool ReadDigits(const UnicodeString& text, size_t& pos, int maxDigits, int& value) {
  size_t start = pos;
  value = 0;
  while (pos < text.size() && pos - start < static_cast<size_t>(maxDigits) && text[pos] >= u'0' &&
         text[pos] <= u'9')
    value = value * 10 + (text[pos++] - u'0');
  return pos > start;
}

// pos moves only on a match, and the end of the text is a mismatch.
bool Expect(const UnicodeString& text, size_t& pos, char16_t c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

// ---- Dates ------------------------------------------------------------------------------------
bool IsDotTimeLocale() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset. The first one with a value decides alone, so LANG is not
    // looked at when LC_ALL is filled.
    if (value == nullptr || *value == 0) continue;
    // The third character must end the language code: "it_IT.UTF-8" and "it" match, "italian" does
    // not. The tests run left to right, so a one-letter value is never read past its terminating
    // zero.
    return (value[0] == 'i' || value[0] == 'I') && (value[1] == 't' || value[1] == 'T') &&
           (value[2] == 0 || value[2] == '_' || value[2] == '.' || value[2] == '@');
  }
  return false;
}

UnicodeString FormatResDateTime(TDateTime value, bool dotTime) {
  return FormatDateTime(dotTime ? u"yyyy-mm-dd hh.nn.ss" : u"yyyy-mm-dd hh:nn:ss", value);
}

TDateTime ParseResDateTime(const UnicodeString& source, bool dotTime) {
  const UnicodeString text = Trim(source);
  const char16_t sep = dotTime ? u'.' : u':';
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Shorter numbers are accepted too, so "2010-5-3" reads like "2010-05-03". The digit limits keep
  // the values at 9999 and 99 at most, so the casts to Word below lose nothing.
  if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, u'-') || !ReadDigits(text, pos, 2, month) ||
      !Expect(text, pos, u'-') || !ReadDigits(text, pos, 2, day))
    return 0;
  TDateTime date = 0;
  // Refuses dates that do not exist, such as month 13 or 30 February.
  if (!TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), date)) return 0;
  // A date alone is valid and means midnight.
  if (pos == text.size()) return date;
  if (!Expect(text, pos, u' ')) return 0;
  while (pos < text.size() && text[pos] == u' ') ++pos;
  if (!ReadDigits(text, pos, 2, hour) || !Expect(text, pos, sep) || !ReadDigits(text, pos, 2, minute)) return 0;
  // Seconds may be left out: "14:07" gives 14:07:00. A separator with no digit after it, as in
  // "14:07:", makes the whole text invalid.
  if (pos < text.size() && (!Expect(text, pos, sep) || !ReadDigits(text, pos, 2, second))) return 0;
  if (pos != text.size()) return 0;
  TDateTime time = 0;
  if (!TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(minute), static_cast<Word>(second), 0, time))
    return 0;
  return date + time;
}

bool IsSafeResFileName(const UnicodeString& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// ---- TResItem ------------------------------------------------------------------------------------
TResItem::TResItem(TResItems* items) : Category(items ? items->OwnerObject() : nullptr), Items(items) {}

// The download thread holds plain pointers to items, so the item has to leave its queue before the
// memory goes.
TResItem::~TResItem() { CancelDownload(); }

void TResItem::ReadFromNode(const IXMLNodePtr& node) {
  // Read first, so that a broken id raises before any field of the item has changed.
  Id = IntAttribute(node, u"id");
  Name = node->GetAttribute(u"name");
  GroupName = node->GetAttribute(u"group_name");
  UpdateTime = ParseResDateTime(node->GetAttribute(u"update_time"), IsDotTimeLocale());
  // An installed item stays installed whatever the service says.
  if (!AttachExtracted) AttachExtracted = SameText(Trim(node->GetAttribute(u"attach_extracted")), u"True");
  // A child missing from the node empties the field, so a merge replaces the old URLs instead of
  // adding to them.
  PreviewUrl = ChildValue(node, u"preview");
  SrcUrl = ChildValue(node, u"src");
  AttachmentUrl = ChildValue(node, u"attachment");
  DownloadUrl = ChildValue(node, u"download");
  // The local names are derived from the URLs on each read, which is why WriteToNode does not
  // store them.
  PreviewFile = ExtractUrlFileName(PreviewUrl);
  SrcFile = ExtractUrlFileName(SrcUrl);
  AttachmentFile = ExtractUrlFileName(AttachmentUrl);
}

void TResItem::WriteToNode(const IXMLNodePtr& node, bool dotTime) const {
  node->SetAttribute(u"id", IntToStr(Id));
  node->SetAttribute(u"name", Name);
  node->SetAttribute(u"group_name", GroupName);
  node->SetAttribute(u"update_time", FormatResDateTime(UpdateTime, dotTime));
  node->SetAttribute(u"attach_extracted", AttachExtracted ? u"True" : u"False");
  AddValueChild(node, u"preview", PreviewUrl);
  AddValueChild(node, u"src", SrcUrl);
  AddValueChild(node, u"attachment", AttachmentUrl);
}

TResMgr* TResItem::Mgr() const {
  return Category && Category->ResType ? Category->ResType->Mgr : nullptr;
}

UnicodeString TResItem::CacheFolder() const {
  if (Category) return Category->Folder();
  return WideGetTempPath() + u"#PPLResFileCache";
}

UnicodeString TResItem::PreviewPath() const { return SafePath(CacheFolder(), PreviewFile); }
UnicodeString TResItem::SrcPath() const { return SafePath(CacheFolder(), SrcFile); }
UnicodeString TResItem::AttachmentPath() const { return SafePath(CacheFolder(), AttachmentFile); }

bool TResItem::IsZipAttachment() const { return SameText(WideExtractFileExt(AttachmentFile), u".zip"); }

void TResItem::RequestDownload(Byte flags) {
  // Without flags nothing changes: an earlier request keeps its bits and its place in the queue.
  if (flags == 0) return;
  // Replaces the earlier bits, it does not add to them: a request for 1 followed by one for 6
  // leaves 6. It is set before queueing because the thread takes its work from this field.
  Requests = flags;
  TResMgr* mgr = Mgr();
  // The thread that already exists is used even if another manager caused it to be made. The
  // pointer stays valid if that thread ends right now, since ended threads are deleted only in the
  // next EnsureDownloadThread or FreeDownloadThread call.
  TDownloadResThread* thread = EnsureDownloadThread(mgr);
  // A thread that decided to end meanwhile takes nothing: a new one does.
  if (!thread->Enqueue(this)) EnsureDownloadThread(mgr)->Enqueue(this);
}

void TResItem::DownloadContent() {
  // Makes the thread fetch the resource file from DownloadUrl when there is one, else from SrcUrl.
  // The attachment keeps its own URL.
  UseDownloadUrl = true;
  RequestDownload(rrResource | rrAttachment);
}

void TResItem::CancelDownload() {
  if (TDownloadResThread* thread = CurrentDownloadThread()) thread->Remove(this);
}

void TResItem::CancelContent() {
  CancelDownload();
  // Drops the resource and attachment bits and keeps the preview bit: 7 becomes 1, 6 becomes 0.
  // The preview's own download has been cancelled above all the same.
  Requests &= rrPreview;
}

int TResItem::GetState() const {
  if (Requests == 0) return AttachExtracted ? 4 : 0;
  // A wanted preview comes before everything else, even for an installed item. Without it, bits 2
  // and 4 together (6) give state 2, and bit 2 alone gives state 3.
  if (Requests & rrPreview) return 1;
  if (AttachExtracted) return 4;
  if ((Requests & (rrResource | rrAttachment)) == (rrResource | rrAttachment)) return 2;
  if (Requests == rrAttachment) return 3;
  return 0;
}

// ---- TResCategory --------------------------------------------------------------------------------
TResCategory::TResCategory(TResCategorys* categorys)
    : Categorys(categorys), ResType(categorys ? categorys->OwnerObject() : nullptr) {}

TResCategory::~TResCategory() {
  // Its answer must not arrive at a freed category.
  CancelHttpTasksByHandler({nullptr, this});
}

void TResCategory::ReadFromNode(const IXMLNodePtr& node) {
  Id = IntAttribute(node, u"id");
  Name = node->GetAttribute(u"name");
  ResCount = CountAttribute(node, u"res_count");
  // Comes after ResCount is set, because ReadItems compares the number of items with it.
  ReadItems(node);
}

void TResCategory::WriteToNode(const IXMLNodePtr& node, bool dotTime) const {
  node->SetAttribute(u"id", IntToStr(Id));
  node->SetAttribute(u"name", Name);
  node->SetAttribute(u"res_count", IntToStr(ResCount));
  for (TResItem* item : Items) item->WriteToNode(node->AddChild(u"item"), dotTime);
}

void TResCategory::ReadItems(const IXMLNodePtr& node) {
  ForEachChildElement(node, u"item", [&](const IXMLNodePtr& child) {
    // The id is parsed before an item is added, so a broken one raises without leaving an empty
    // item behind. Items merged before it stay.
    TResItem* item = Items.FindById(IntAttribute(child, u"id"));
    if (!item) item = Items.Add();
    item->ReadFromNode(child);
  });
  // With a ResCount of 10, 3 items leave both fields alone, while 12 items set AllLoaded and raise
  // ResCount to 12. Items absent from the node are kept and counted too.
  if (Items.Count() >= ResCount) AllLoaded = true;
  if (Items.Count() > ResCount) ResCount = Items.Count();
}

UnicodeString TResCategory::Folder() const {
  return (ResType ? ResType->Folder() : UnicodeString()) + u"/" + Name;
}

UnicodeString TResCategory::ItemListUrl() const {
  TResMgr* mgr = ResType ? ResType->Mgr : nullptr;
  if (!mgr || Trim(mgr->ServiceUrl).empty()) return UnicodeString();
  UnicodeString base = Trim(mgr->ServiceUrl);
  // The text is not empty here, so back() is valid. The slash is added only when the address lacks
  // one.
  if (base.back() != u'/') base += u'/';
  return base + Format(u"interface.php?m=online_res&mode=res_list&product_id=%d&type_id=%d&category_id=%d",
                       {mgr->ProductId, ResType->Id, Id});
}

bool TResCategory::RequestItems(bool onlyOnce, bool cancel) {
  // With onlyOnce a list is not requested again while a request is pending or after one has
  // succeeded. A failed request leaves Loaded as it was, so a category never loaded can try again.
  if (onlyOnce && (Loading || Loaded)) return false;
  const UnicodeString url = ItemListUrl();
  if (url.empty()) return false;  // no service configured: nothing leaves the machine
  const THttpXmlDoneEvent done = MakeKXMethod(this, &TResCategory::ItemsReceived);
  if (cancel) {
    // Every category's pending list request: the same method of any object.
    CancelHttpTasksByHandler({done.Code, nullptr});
    // ResType is not null here, since ItemListUrl gives an empty URL without a type. Cancelled
    // categories need their flag cleared by hand, or onlyOnce would go on refusing them.
    if (TResMgr* mgr = ResType->Mgr)
      for (TResType* type : mgr->Types)
        for (TResCategory* other : type->Categorys) other->Loading = false;
  }
  // Set after the loop above, which clears this category's flag along with the others.
  Loading = true;
  return HttpGetXml(url, done);
}

void TResCategory::ItemsReceived(THttpTask* task, Byte result, const IXMLDocumentPtr& document) {
  Loading = false;
  if (result == hrDone) {
    // An answer without a document still counts as loaded; it just merges nothing.
    Loaded = true;
    if (document) ReadItems(document->GetDocumentElement());
  }
  // Raised after the merge, so a handler sees the new items and the final flags. The manager's own
  // event follows it.
  OnListLoaded(task, result, document);
  if (TResMgr* mgr = ResType ? ResType->Mgr : nullptr) {
    mgr->CategoryLoaded(this, result);
    mgr->Modified = true;
  }
}

// ---- TResType --------------------------------------------------------------------------------
TResType::TResType(TResTypes* types) : Mgr(types ? types->OwnerObject() : nullptr) {}

void TResType::ReadFromNode(const IXMLNodePtr& node) {
  Id = IntAttribute(node, u"id");
  Name = node->GetAttribute(u"name");
  Description = node->GetAttribute(u"description");
  // Kept as the catalogue gives it and written back unchanged; unlike ResCount it is not adjusted
  // to the children.
  CategoryCount = CountAttribute(node, u"category_count");
  ForEachChildElement(node, u"category", [&](const IXMLNodePtr& child) {
    TResCategory* category = Categorys.FindById(IntAttribute(child, u"id"));
    if (!category) category = Categorys.Add();
    category->ReadFromNode(child);
  });
}

void TResType::WriteToNode(const IXMLNodePtr& node, bool dotTime) const {
  node->SetAttribute(u"id", IntToStr(Id));
  node->SetAttribute(u"name", Name);
  node->SetAttribute(u"description", Description);
  node->SetAttribute(u"category_count", IntToStr(CategoryCount));
  for (TResCategory* category : Categorys) category->WriteToNode(node->AddChild(u"category"), dotTime);
}

UnicodeString TResType::Folder() const { return (Mgr ? Mgr->CatalogFolder() : UnicodeString()) + u"/" + Name; }

// ---- TResMgr ---------------------------------------------------------------------------------
TResMgr::TResMgr(const UnicodeString& programFolder)
    : programFolder_(WideExcludeTrailingBackslash(programFolder.empty() ? ComMgrProgramFolder() : programFolder)) {
  // Without a configuration the address stays empty, and RequestItems then returns false.
  if (ProgramConfig) ServiceUrl = ProgramConfig->GetString(u"Resources", u"ServiceURL", UnicodeString());
  ShowMessage = [](const UnicodeString& text) { ShowSkinMsgBox(text, static_cast<int>(TMsgBoxKind::Error)); };
}

TResMgr::~TResMgr() {
  // Must come first: it waits until the thread has ended, so the thread cannot reach items that
  // the next line frees. A thread made for another manager keeps running, and each item then
  // removes itself from it in its destructor.
  FreeDownloadThread(this);
  Types.Clear();  // each category cancels its list request
}

UnicodeString TResMgr::CatalogFolder() const { return programFolder_ + u"/" + CatalogFolderName; }
UnicodeString TResMgr::CatalogFile() const { return CatalogFolder() + u"/" + CatalogFileName; }

void TResMgr::LoadCatalog(const UnicodeString& typeName) {
  IXMLDocumentPtr document = LoadXmlFile(CatalogFile());
  // With no document to read, the tree and Loaded stay as they are.
  if (!document || !document->GetDocumentElement()) return;
  ReadTypes(document->GetDocumentElement(), typeName);
}

void TResMgr::ReadTypes(const IXMLNodePtr& root, const UnicodeString& typeName) {
  ForEachChildElement(root, u"type", [&](const IXMLNodePtr& child) {
    // A type filtered out is passed over before its id is read. Loaded becomes true below even
    // when no type matched.
    if (!typeName.empty() && !SameText(child->GetAttribute(u"name"), typeName)) return;
    TResType* type = Types.FindById(IntAttribute(child, u"id"));
    if (!type) type = Types.Add();
    type->ReadFromNode(child);
  });
  Loaded = true;
}

namespace {

// The file holds exactly these bytes.
bool FileHolds(const UnicodeString& fileName, const TMemoryStream& bytes) {
  std::ifstream in(UTF8Encode(fileName), std::ios::binary);
  if (!in) return false;
  const std::string held{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The sizes are compared first, so std::equal never reads past the end of the stream's memory.
  return held.size() == static_cast<size_t>(const_cast<TMemoryStream&>(bytes).Size()) &&
         std::equal(held.begin(), held.end(), static_cast<const char*>(bytes.Memory()));
}

}  // namespace

bool TResMgr::SaveCatalog() {
  try {
    IXMLDocumentPtr document = NewXmlDocument();
    document->SetEncoding(u"UTF-8");
    IXMLNodePtr root = document->AddChild(u"resource");
    // Asked once, so that all dates of one file use the same separator.
    const bool dotTime = IsDotTimeLocale();
    for (TResType* type : Types) type->WriteToNode(root->AddChild(u"type"), dotTime);
    // Names and descriptions come from the service as they are: a CR in
    // them is written as a CR, so the catalogue reads back what was saved.
    const Byte format = xofIndent | xofKeepCarriageReturns;
    // The catalogue lives in the program folder, which every process started
    // from it shares; one writing it locks it against the others for a
    // moment. A catalogue that holds what it held is left as it is.
    TMemoryStream text;
    // Uses the same format and code page as SaveToFile below, otherwise the byte comparison would
    // not tell whether the file is up to date.
    document->SaveToStream(text, format, CP_UTF8);
    if (FileHolds(CatalogFile(), text)) return true;
    if (!WideDirectoryExists(CatalogFolder()) && !WideForceDirectories(CatalogFolder()))
      throw Exception(u"cannot create " + CatalogFolder());
    document->SaveToFile(CatalogFile(), format, CP_UTF8);
    return true;
  } catch (const Exception& e) {
    // Any Exception from building, comparing or writing ends here, so the caller gets false and
    // not the exception.
    LogInfo(u"SaveCatalog: " + e.Message());
    if (ShowMessage) ShowMessage(GetLangString(u"INF_NoRight"));
    return false;
  }
}

TResType* TResMgr::FindTypeByName(const UnicodeString& name) const {
  // The first match in list order wins when names differ only in case.
  for (TResType* type : Types)
    if (SameText(type->Name, name)) return type;
  return nullptr;
}

void TResMgr::CategoryLoaded(TResCategory* category, Byte result) {
  if (result == hrDone) Modified = true;
  // Raised for failures and time-outs as well, so handlers have to look at the result.
  OnCategoryLoaded(category, result);
}
