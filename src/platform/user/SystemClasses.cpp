// The window classes the window system brings along: "#32770", the class of
// the program's standard dialog windows (a plain window procedure, dialog
// colour, arrow cursor), and "EDIT", the edit window (vcl/EditWindow.h).
#include <mutex>

#include "platform/user/WindowImpl.h"
// The edit window: its procedure is the control library's.
#include "platform/vcl/EditWindow.h"

// ---- List and combo boxes: "LISTBOX", "COMBOBOX" (platform/vcl/ListWindows.h).
namespace listwnd {
void RegisterListClasses();
}

// ---- List view and header: "SysListView32", "SysHeader32" (platform/user/CommCtrlListView.h).
namespace listviewwnd {
void RegisterListViewClass();
}
namespace headerwnd {
void RegisterHeaderClass();
}

namespace wsys {

void RegisterSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEX wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = &DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = u"#32770";
    RegisterClassEx(&wc);

    // The edit window ("EDIT"): single- and multi-line text input.
    WNDCLASSEX edit;
    edit.style = CS_DBLCLKS;
    edit.lpfnWndProc = &EditWindowProc;
    edit.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    edit.lpszClassName = u"EDIT";
    RegisterClassEx(&edit);
    listwnd::RegisterListClasses();
    // List view and header.
    headerwnd::RegisterHeaderClass();
    listviewwnd::RegisterListViewClass();
  });
}

}  // namespace wsys
