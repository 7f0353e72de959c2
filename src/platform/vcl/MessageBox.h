#pragma once
// The window system's plain message box: a modal dialog with a caption on
// its frame, an icon, a text and the buttons of its flags, in the system's
// own look (no skin). The program's skinned box (GenerateMsgBox.h) is the
// one its windows use; this one serves callers that ask the system itself.
//
// Flags: the button set in the low four bits (MB_OK, MB_OKCANCEL,
// MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL), the icon in
// the next four (MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING,
// MB_ICONINFORMATION), the default button in MB_DEFBUTTON1..3. The result is
// the pressed button's ID (IDOK..IDNO); Escape or the frame's close button
// answer IDCANCEL where the set has Cancel, else the only button's ID for
// MB_OK, else nothing (the box stays). A box with a choice is a question:
// only a press made once it is drawn answers it (TCustomForm::ModalInput).
// Main thread only; the box is made, shown modally and freed inside the call.
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"

constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONERROR = 0x00000010;    // = MB_ICONHAND
constexpr UINT MB_ICONWARNING = 0x00000030;  // = MB_ICONEXCLAMATION
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class TMessageBoxButton;

// The box's form; tests find it among Screen's forms while it is open.
class TMessageBoxForm : public TForm {
  LUMIVO_CLASS(TMessageBoxForm, TForm)

public:
  TMessageBoxForm(TComponent* owner, const UnicodeString& text, const UnicodeString& caption, UINT flags);

  const UnicodeString& Text() const { return text_; }
  UINT Flags() const { return flags_; }
  // The buttons in their order, with their IDs.
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TMessageBoxButton* Button(int index) const { return buttons_[index]; }
  // The button answering id, nil when the box has none.
  TMessageBoxButton* ButtonOf(int id) const;

protected:
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  bool CloseQuery() override;
  void DoShow() override;

private:
  void Layout();

  UnicodeString text_;
  UINT flags_;
  std::vector<TMessageBoxButton*> buttons_;
  TRect textRect_;
  TRect iconRect_;
};

// A push button of the box: a raised face with its caption, focus frame,
// Enter and Space click it.
class TMessageBoxButton : public TCustomControl {
  LUMIVO_CLASS(TMessageBoxButton, TCustomControl)

public:
  TMessageBoxButton(TComponent* owner, int id);
  int Id() const { return id_; }
  void Click() override;

protected:
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  int id_;
  bool pressed_ = false;
};

// Shows the box over Owner (nil or not a form's window: the active form) and
// answers the pressed button's ID.
int MessageBox(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT flags);
