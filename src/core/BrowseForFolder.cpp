#include "core/BrowseForFolder.h"

namespace {

TBrowseForFolderProc& Registered() {
  static TBrowseForFolderProc proc;
  return proc;
}

}  // namespace

bool BrowseForFolder(const UnicodeString& title, const UnicodeString& startFolder, UnicodeString& chosen) {
  const TBrowseForFolderProc& proc = Registered();
  return proc ? proc(title, startFolder, chosen) : false;
}

TBrowseForFolderProc SetBrowseForFolderProc(TBrowseForFolderProc proc) {
  TBrowseForFolderProc previous = std::move(Registered());
  Registered() = std::move(proc);
  return previous;
}
