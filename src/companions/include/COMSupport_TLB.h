#pragma once
// The DVD author of COMSupport.so: turns encoded title movies and menu
// movies into a DVD-Video folder (VIDEO_TS). Menus carry buttons whose
// highlights are put into the menu movie as a subpicture stream; a title
// ends back at the menu page it was started from (or, with the loop choice,
// in the next title); without a menu the disc starts at title 1.
//
// Use: the video and audio settings, AddMenu per menu page with its buttons,
// AddTitle per slideshow in order, SetLoop, SetProgressSink, then Build. The
// set-up calls only record; Build runs the authoring tools as child
// processes and blocks until the folder is complete or has failed (a failed
// build removes the folder it made). The progress sink is called on the
// calling thread: kind 0 announces step a of b steps, kinds 1 to 3 give the
// percentage a of the current step.
//
// The log object hands every line the authoring tools write to a callback
// (the program's log).
//
// Companion rules: HRESULTs, never an exception; Booleans 16-bit; texts
// WideString.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

inline constexpr char16_t COMSupportModuleName[] = u"COMSupport.so";
inline constexpr GUID CLSID_DVDAuthor = MakeGuid("{A32D3037-CC0B-44B9-AE81-6C9F0C8BA553}");
inline constexpr GUID CLSID_DVDAuthorLog = MakeGuid("{0A940F5E-88D8-4823-88DA-AD433D3E7721}");

// Why a Build failed, besides E_FAIL (a tool ended with an error; GetErrorText
// gives its last error line): a tool is not installed (GetErrorText: its
// name), the disk holding the folder is full, or the folder went away (or
// refuses writing) while the tool wrote into it.
// Codes of the program's own carry the interface facility (0x8004xxxx,
// each used once across the program): they are no system error number, so
// no system sentence is ever read from them.
inline constexpr HRESULT DVDAUTHOR_E_TOOLMISSING = MakeHResult(0x80040230u);
inline constexpr HRESULT DVDAUTHOR_E_DISKFULL = MakeHResult(0x80040231u);
inline constexpr HRESULT DVDAUTHOR_E_FOLDERGONE = MakeHResult(0x80040232u);

// TV standards of SetTVStandard.
enum : Integer { dvdStandardNTSC = 1, dvdStandardPAL = 2 };

// Button kinds of AddButton: a thumbnail frame plays its title; previous,
// play and next go to their target (titles are numbered first, then pages).
enum : Integer { dvdButtonNone = 0, dvdButtonPrevious = 4, dvdButtonPlay = 5, dvdButtonNext = 6, dvdButtonFrame = 7 };

class IDVDAuthorVideo : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{5B0E7C31-2F44-4D7A-9E63-1C8A40D2B7F5}");
  // dvdStandardNTSC or dvdStandardPAL.
  virtual HRESULT SetTVStandard(Integer Standard) noexcept = 0;
  // The aspect kind of the output record (2: 4:3, 3: 16:9).
  virtual HRESULT SetAspect(Integer Aspect) noexcept = 0;

protected:
  ~IDVDAuthorVideo() = default;
};

class IDVDAuthorAudio : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{8D1F3A62-6E0B-4B95-A2C7-54E9F10C3D28}");
  virtual HRESULT SetFormat(Integer Format) noexcept = 0;
  virtual HRESULT SetChannels(Integer Channels) noexcept = 0;
  virtual HRESULT SetSampleRate(Integer SampleRate) noexcept = 0;

protected:
  ~IDVDAuthorAudio() = default;
};

class IDVDAuthorMenu : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{C47A9E15-03D6-4F28-8B1E-6A2D95F0E4B3}");
  // True: the movie is a menu page (it loops and holds buttons).
  virtual HRESULT SetMenuFlag(WordBool On) noexcept = 0;
  // The style values the next AddButton's highlight is drawn with: A the
  // colour (0xRRGGBB, 0 the default), B the form (0 automatic, 1 outline,
  // 2 filled); docs/formats/dvd-author.md.
  virtual HRESULT SetButtonParamA(Integer Value) noexcept = 0;
  virtual HRESULT SetButtonParamB(Integer Value) noexcept = 0;
  // A button of Kind at the rectangle (page units of the saved menu), its
  // picture (empty: none) and its target number. dvdButtonNone makes no
  // button; a kind not listed above is E_INVALIDARG.
  virtual HRESULT AddButton(Integer Kind, Integer Left, Integer Top, Integer Right, Integer Bottom,
                            const WideString& Picture, Integer Target) noexcept = 0;

protected:
  ~IDVDAuthorMenu() = default;
};

class IDVDAuthorProgress : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{CE2B3806-41C7-4DC6-A940-42C0B5096BF3}");
  virtual HRESULT OnProgress(Integer Kind, Integer A, Integer B) noexcept = 0;
  // Reserved; the author never relies on what it does.
  virtual HRESULT OnMessage(const WideString& Text) noexcept = 0;

protected:
  ~IDVDAuthorProgress() = default;
};

class IDVDAuthor : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{37121A90-4528-40E2-9087-764EA6085176}");
  virtual HRESULT GetVideoSettings(IDVDAuthorVideo** Video) noexcept = 0;
  virtual HRESULT GetAudioSettings(IDVDAuthorAudio** Audio) noexcept = 0;
  // On: each title plays on into the next (the last back to the menu).
  virtual HRESULT SetLoop(WordBool On) noexcept = 0;
  virtual HRESULT AddMenu(const WideString& MoviePath, IDVDAuthorMenu** Menu) noexcept = 0;
  virtual HRESULT AddTitle(const WideString& MoviePath) noexcept = 0;
  virtual HRESULT SetProgressSink(IDVDAuthorProgress* Sink) noexcept = 0;
  // Writes VIDEO_TS below Folder; blocks until done.
  virtual HRESULT Build(const WideString& Folder) noexcept = 0;
  // After a failed Build: the missing tool's name (DVDAUTHOR_E_TOOLMISSING)
  // or the failing tool's last error line; empty when there is none.
  virtual HRESULT GetErrorText(WideString* Text) noexcept = 0;

protected:
  ~IDVDAuthor() = default;
};

// Called with each line the authoring tools write; Context is the one given.
using TDVDAuthorLogCallback = void (*)(void* Context, const WideString& Text);

class IDVDAuthorLog : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{8B403C1B-D5D6-4499-870D-AFF69980BC19}");
  // Nil stops the lines.
  virtual HRESULT SetCallback(TDVDAuthorLogCallback Callback, void* Context) noexcept = 0;

protected:
  ~IDVDAuthorLog() = default;
};
