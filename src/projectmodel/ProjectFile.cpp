// The project file: an XML document written through the program's XML
// stack, deterministic (the same project gives the same bytes: fixed order,
// fixed number forms, no clock), read back all or nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/TextStreams.h"
#include "projectmodel/ProjectDocument.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/Classes.h"

namespace pm {

namespace {

// The name must match the one spelled in kClosing. If only one of them is changed, EndsComplete
// turns down each file that SerializeProject writes.
constexpr char16_t kRoot[] = u"LumivoProject";
constexpr char kClosing[] = "</LumivoProject>";
constexpr Integer kVersion = 1;
// 512 shifted left by 20 bits is 536870912 bytes. ReadWholeFile refuses a larger file before it
// reserves memory for it.
constexpr Int64 kMaxProjectBytes = 512LL << 20;

bool ReadWholeFile(const UnicodeString& path, std::string& bytes, UnicodeString& error) {
  const int fd = ::open(UTF8Encode(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = SysErrorMessage(errno);
    return false;
  }
  struct stat st;
  // The checks use the open descriptor, so they apply to the very file that is read next. A folder
  // can also be opened read-only, which is why S_ISREG is tested.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxProjectBytes) {
    ::close(fd);
    error = u"not a project file";
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // If the file shrank after fstat or a read failed, the buffer is cut to what arrived.
  // ParseProject then relies on EndsComplete to notice a lost tail.
  bytes.resize(done);
  return true;
}

// A complete project file ends with the root's closing tag.
bool EndsComplete(const std::string& bytes) {
  // White space after the tag is allowed, so a text ending in the closing tag and "\r\n" still
  // counts as complete.
  size_t end = bytes.size();
  while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\r' || bytes[end - 1] == '\n' ||
                     bytes[end - 1] == '\t'))
    --end;
  // sizeof counts the terminating zero as well: 17 - 1 = 16 characters to compare.
  const size_t n = sizeof kClosing - 1;
  return end >= n && bytes.compare(end - n, n, kClosing) == 0;
}

}  // namespace

std::string SerializeProject(const TDocumentState& state, const TFilePlace& place, bool relative,
                             const std::map<UnicodeString, UnicodeString>& remap) {
  TSaveContext context(place.Folder, relative, place.Recorded);
  // The remap has to be in place before the Save calls below, because the elements store their
  // paths through this context.
  context.SetRemap(remap);
  IXMLDocumentPtr document = NewXmlDocument();
  document->SetEncoding(u"UTF-8");
  IXMLNodePtr root = document->CreateElement(kRoot);
  document->SetDocumentElement(root);
  WriteInt(*root, u"version", kVersion);
  WriteInt(*root, u"mode", state.Mode);
  WriteBool(*root, u"musicSync", state.Context->MusicSync);
  // Name and folder come from place and not from state.Settings, so a copy can record another
  // place without the open project being changed.
  WriteText(*root, u"name", place.Name);
  const UnicodeString& folder = place.Recorded;
  WriteText(*root, u"folder", folder.empty() ? folder : WideIncludeTrailingBackslash(folder));
  state.Settings->Save(*root, context);
  state.Timelines->Save(*root->AddChild(u"slideshows"), context);
  state.Menus->Save(*root->AddChild(u"menus"), context);
  // The count is written after all the content, and ParseProject compares it with the number of
  // slideshows it really read.
  WriteInt(*root->AddChild(u"end"), u"slideshows", static_cast<Int64>(state.Timelines->Slideshows().size()));
  TStringStream stream;
  document->SaveToStream(stream, xofIndent, CP_UTF8);
  return stream.DataString();
}

// Fills state step by step, so after a failure it may hold the mode, the settings and some
// slideshows. The caller has to throw such a state away.
HRESULT ParseProject(const UnicodeString& path, const TDocumentOptions& options, IProgressSink* sink,
                     TDocumentState& state) {
  if (path.empty() || !WideFileExists(path)) {
    ModelLog(u"the project file \"" + path + u"\" does not exist");
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  std::string bytes;
  UnicodeString error;
  if (!ReadWholeFile(path, bytes, error)) {
    ModelLog(u"cannot read the project file \"" + path + u"\": " + error);
    return E_PROJECT_FORMAT;
  }
  if (!EndsComplete(bytes)) {
    ModelLog(u"\"" + path + u"\" is not a complete project file");
    return E_PROJECT_FORMAT;
  }
  UnicodeString text = UTF8ToString(bytes);
  bytes.clear();
  // A leading byte order mark is dropped before the parser sees the text.
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  IXMLDocumentPtr document = NewXmlDocument();
  if (!document->LoadXML(text)) {
    IXMLParseErrorPtr parse = document->GetParseError();
    ModelLog(u"\"" + path + u"\" is not a project file: " + (parse ? parse->GetReason() : UnicodeString()));
    return E_PROJECT_FORMAT;
  }
  text.clear();
  IXMLNodePtr root = document->GetDocumentElement();
  if (!root || root->GetNodeName() != kRoot || !root->GetAttributeNode(u"version")) {
    ModelLog(u"\"" + path + u"\" is not a project file");
    return E_PROJECT_FORMAT;
  }
  try {
    const Int64 version = ReadInt(*root, u"version", 0);
    // Only this exact version is accepted, so an older number is refused just like a newer one.
    // Raising kVersion shuts out the existing files unless this test changes too.
    if (version != kVersion) {
      ModelLog(u"\"" + path + u"\" is a project of version " + IntToStr(version) + u", which this program cannot read");
      return E_PROJECT_VERSION;
    }
    const UnicodeString savedFolder = ReadText(*root, u"folder");
    // The context gets both the folder the file lies in now and the folder it recorded, so that
    // the media of a moved project can still be found.
    TLoadContext context(WideExtractFileDir(path), savedFolder, options.VerifyMedia, options.SearchDepth);
    state.Mode = ReadInt32(*root, u"mode", pmStandard);
    if (state.Mode != pmStandard && state.Mode != pmAdvanced) throw EProjectFormat(u"bad project mode");
    state.Context->MusicSync = ReadBool(*root, u"musicSync", true);
    state.Settings->Name = ReadText(*root, u"name", u"Project");
    state.Settings->Folder = savedFolder.empty() ? savedFolder : WideIncludeTrailingBackslash(savedFolder);
    state.Settings->Load(*root, context);
    IXMLNodePtr slideshows = FindChild(*root, u"slideshows");
    IXMLNodePtr menus = FindChild(*root, u"menus");
    IXMLNodePtr end = FindChild(*root, u"end");
    if (!slideshows || !menus || !end) throw EProjectFormat(u"a part of the project is missing");
    if (!state.Timelines->Load(*slideshows, context, sink)) {
      ModelLog(u"opening \"" + path + u"\" was cancelled");
      return E_ABORT;
    }
    // The menus load after the slideshows, with the finished list in the context, so this loop has
    // to stay between the two Load calls.
    for (const auto& slideshow : state.Timelines->Slideshows()) context.Slideshows.push_back(slideshow.Get());
    state.Menus->Load(*menus, context);
    // The default of -1 can match no size, so a missing count is an error even for a project
    // without slideshows.
    if (ReadInt(*end, u"slideshows", -1) != static_cast<Int64>(state.Timelines->Slideshows().size()))
      throw EProjectFormat(u"the project's slideshows are incomplete");
    // Missing files and the status are taken over only here, as the settings, slideshows and menus
    // all load through the same context.
    state.Missing = context.Missing();
    state.LoadStatus = context.Status();
    // WantsArranging looks at the mode and the main tracks, so it has to wait until both are
    // loaded.
    state.AutoArrange = state.WantsArranging();
  } catch (const Exception& e) {
    ModelLog(u"\"" + path + u"\" is damaged: " + e.Message());
    return E_PROJECT_FORMAT;
  }
  return S_OK;
}

namespace {
std::atomic<TAtomicWriteHook> atomicWriteHook{nullptr};
void AtAtomicWritePoint(int point) {
  // The hook is loaded once into a local, so resetting it from another thread between the test and
  // the call cannot lead to a null call.
  if (TAtomicWriteHook hook = atomicWriteHook.load()) hook(point);
}
}  // namespace

void SetAtomicWriteHook(TAtomicWriteHook hook) { atomicWriteHook = hook; }

namespace {
std::atomic<TWriteErrorHook> writeErrorHook{nullptr};
}  // namespace

void SetWriteErrorHook(TWriteErrorHook hook) { writeErrorHook = hook; }

bool WriteFileAtomic(const UnicodeString& path, const std::string& bytes, UnicodeString& error) {
  const std::string target = UTF8Encode(path);
  const std::string folder = UTF8Encode(WideExtractFileDir(path));
  // For "/home/a/show.kvr" the pattern is "/home/a/.show.kvr.XXXXXX". mkstemp replaces the six X
  // in place, so temp then holds the real name for rename and unlink. Staying in the target's
  // folder keeps both on one file system, which rename needs.
  std::string temp = folder + "/.";
  temp += UTF8Encode(WideExtractFileName(path));
  temp += ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = SysErrorMessage(errno);
    return false;
  }
  bool ok = true;
  // A refusal only sets ok and errno, so it takes the same path through close and unlink as a real
  // write error.
  if (TWriteErrorHook hook = writeErrorHook.load())
    if (const int refused = hook(path)) {
      ok = false;
      errno = refused;
    }
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp creates the file readable by its owner alone, hence the new mode. fsync has to come
  // before the rename, or a power cut could leave the target's name on data that never reached the
  // disk.
  if (ok) ok = ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  // The descriptor is closed after a failure too, and an error from close counts, since some file
  // systems report a failed write only there.
  if (::close(fd) != 0) ok = false;
  if (ok) AtAtomicWritePoint(0);
  // rename replaces an existing target in one step, so a reader finds either the old file or the
  // complete new one.
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (ok) AtAtomicWritePoint(1);
  if (!ok) {
    // The caller reads why from errno (a full disk is told apart).
    const int code = errno;
    error = SysErrorMessage(code);
    ::unlink(temp.c_str());
    // unlink may have overwritten errno, so the saved code is put back last.
    errno = code;
    return false;
  }
  // Syncing the folder makes the rename itself durable. Its result is ignored, because the new
  // file is already in place and complete.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace pm
