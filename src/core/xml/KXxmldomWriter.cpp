// The writer: the nodes writing themselves to a text stream, and saving a
// document through a temporary file.
#include "core/xml/KXxmldom.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "core/TextStreams.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/Classes.h"

namespace {
// Every LF becomes CR LF.
UnicodeString ExpandLineFeeds(const UnicodeString& s) {
  if (s.find(u'\n') == UnicodeString::npos) return s;
  UnicodeString out;
  out.reserve(s.size() + s.size() / 8);
  for (WideChar c : s) {
    if (c == u'\n') out.push_back(u'\r');
    out.push_back(c);
  }
  return out;
}
}  // namespace

// ============================================================================
// Writer
// ============================================================================

void TXMLElement::WriteToStream(IXMLTextStream& stream) {
  const UnicodeString& name = NameRef();
  stream.WriteLineBreak(false);
  stream.WriteText(u"<");
  stream.WriteText(name);
  for (const IXMLNodePtr& attribute : Attributes().Items()) attribute->WriteToStream(stream);
  const auto& children = Children().Items();
  const bool textElement = IsTextElement();
  if (children.empty() || (textElement && children.front()->GetText().empty())) {
    stream.WriteText(stream.GetOutputFormat() == xofIndent ? u" />" : u"/>");
    return;
  }
  stream.WriteText(u">");
  WriteChildren(stream);
  if (!textElement) stream.WriteLineBreak(false);
  stream.WriteText(u"</");
  stream.WriteText(name);
  stream.WriteText(u">");
}

void TXMLAttr::WriteToStream(IXMLTextStream& stream) {
  stream.WriteText(u" ");
  stream.WriteText(NameRef());
  stream.WriteText(u"=\"");
  stream.WriteEscapedText(GetNodeValue(), false, false);
  stream.WriteText(u"\"");
}

void TXMLCharacterData::WriteToStream(IXMLTextStream& stream) {
  stream.WriteEscapedText(GetNodeValue(), true, true);
}

void TXMLComment::WriteToStream(IXMLTextStream& stream) {
  stream.WriteLineBreak(true);
  stream.WriteText(u"<!--");
  stream.WriteText(ExpandLineFeeds(GetNodeValue()));
  stream.WriteText(u"-->");
}

void TXMLCDATASection::WriteToStream(IXMLTextStream& stream) {
  stream.WriteLineBreak(true);
  stream.WriteText(u"<![CDATA[");
  stream.WriteText(GetNodeValue());
  stream.WriteText(u"]]>");
}

void TXMLProcessingInstruction::WriteToStream(IXMLTextStream& stream) {
  stream.WriteLineBreak(false);
  stream.WriteText(u"<?");
  stream.WriteText(NameRef());
  stream.WriteText(u" ");
  stream.WriteText(GetNodeValue());
  stream.WriteText(u"?>");
}

void TXMLDocumentType::WriteToStream(IXMLTextStream& stream) {
  stream.WriteLineBreak(false);
  stream.WriteText(u"<!DOCTYPE ");
  stream.WriteText(GetNodeValue());
  stream.WriteText(u">");
}

void TXMLDocument::WriteToStream(IXMLTextStream& stream) {
  const auto& children = Children().Items();
  if (children.empty()) return;
  stream.IncIndent();
  for (size_t i = 0; i < children.size(); ++i) {
    if (i > 0) stream.WriteLineBreak(true);
    children[i]->WriteToStream(stream);
  }
  stream.DecIndent();
}

// ---- Saving ---------------------------------------------------------------------

Word TXMLDocument::DeclaredCodePage(Word codePage) {
  const UnicodeString encoding = GetEncoding();
  Word declared;
  if (!encoding.empty() && LookupCodePage(encoding, declared)) return declared;
  return codePage;
}

void TXMLDocument::SaveToStream(TStream& stream, Byte outputFormat, Word codePage) {
  TXMLPtr<TXMLTextStream> text =
      new TXMLTextStream(stream, DeclaredCodePage(codePage), TXMLTextStream::ModeWrite);
  text->SetOutputFormat(outputFormat);
  WriteToStream(*text);
  text->Flush();
}

namespace {

// The error a file stream in create mode gives for the name.
[[noreturn]] void RaiseCreateError(const UnicodeString& fileName, int error) {
  UnicodeString name = WideExpandFileName(fileName);
  if (name.empty()) name = fileName;
  throw EFCreateError(u"Cannot create file \"%s\". %s", {name, SysErrorMessage(error)});
}

// Writes a file through a temporary file in the same folder that replaces
// the target only once it is complete and on disk, so a crash or a full disk
// never leaves a truncated file behind. The target keeps its permissions; a
// symbolic link keeps pointing at the replaced file.
void WriteFileAtomically(const UnicodeString& fileName, const std::function<void(TStream&)>& write) {
  AnsiString path = UTF8Encode(NormalizePathDelimiters(fileName));
  if (path.empty()) RaiseCreateError(fileName, ENOENT);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  bool exists = false;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) RaiseCreateError(fileName, EISDIR);
    exists = true;
  }

  // A file that cannot be opened for writing (read-only) is not replaced,
  // and another user that holds it under a sharing lock refuses the save,
  // as creating the file in place would. Opening it changes nothing yet.
  int lockHandle = -1;
  if (exists) {
    do {
      lockHandle = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } while (lockHandle < 0 && errno == EINTR);
    if (lockHandle < 0) RaiseCreateError(fileName, errno);
    int rc;
    do {
      rc = ::flock(lockHandle, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int error = errno;
      ::close(lockHandle);
      RaiseCreateError(fileName, error);
    }
  }
  struct LockRelease {
    int& handle;
    ~LockRelease() {
      if (handle >= 0) ::close(handle);
    }
  } lockRelease{lockHandle};

  const size_t slash = path.rfind('/');
  const AnsiString folder = slash == AnsiString::npos ? AnsiString(".") : path.substr(0, slash == 0 ? 1 : slash);
  const AnsiString base = slash == AnsiString::npos ? path : path.substr(slash + 1);
  const AnsiString prefix = (slash == AnsiString::npos ? AnsiString() : path.substr(0, slash + 1)) + "." + base + ".";

  thread_local std::mt19937 random{std::random_device{}()};
  AnsiString temp;
  int handle = -1;
  for (int attempt = 0; attempt < 100 && handle < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x.tmp", static_cast<unsigned>(random() & 0xFFFFFF));
    temp = prefix + suffix;
    do {
      handle = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0 && errno != EEXIST) RaiseCreateError(fileName, errno);
  }
  if (handle < 0) RaiseCreateError(fileName, EEXIST);
  if (exists) (void)::fchmod(handle, st.st_mode & 07777);

  try {
    THandleStream stream(handle);
    write(stream);
    if (::fsync(handle) != 0) throw EWriteError(u"Stream write error");
  } catch (...) {
    ::close(handle);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(handle) != 0) {
    ::unlink(temp.c_str());
    throw EWriteError(u"Stream write error");
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    RaiseCreateError(fileName, error);
  }
  // The new name is durable once the folder is on disk too.
  const int folderHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderHandle >= 0) {
    (void)::fsync(folderHandle);
    ::close(folderHandle);
  }
}

}  // namespace

void TXMLDocument::SaveToFile(const UnicodeString& fileName, Byte outputFormat, Word codePage) {
  WriteFileAtomically(fileName, [&](TStream& stream) { SaveToStream(stream, outputFormat, codePage); });
}
