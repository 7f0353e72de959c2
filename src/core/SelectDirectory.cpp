// The folder dialog with caption, text and option bits.
#include "core/SelectDirectory.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

bool SelectDirectoryEx(TCustomForm* owner, const UnicodeString& caption, const UnicodeString& title,
                       Cardinal options, UnicodeString& folder, const UnicodeString& root) {
  TFolderDialog dialog(nullptr);
  dialog.SetCaption(caption);
  dialog.SetTitle(title);
  dialog.SetOptions(TFolderOptions::FromInt(options & 0x3F));
  dialog.SetFolder(folder);  // one that does not exist is dropped by the dialog
  dialog.SetRoot(root);
  HWND ownerWindow = nullptr;
  if (owner && owner->HandleAllocated()) ownerWindow = owner->Handle();
  else if (Application) ownerWindow = Application->Handle();
  if (!dialog.Execute(ownerWindow)) return false;
  folder = dialog.Folder();
  return true;
}
