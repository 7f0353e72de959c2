// COMSupport.so: the DVD author's objects (settings, titles, the build) and
// its log object, and the module's entry point.
#include <memory>
#include <mutex>

#include "companions/COMSupport/DVDAuthorInternal.h"
#include "core/CompanionModule.h"
#include "core/LogUtils.h"
#include "platform/rtl/SysUtils.h"

namespace comsupport {

namespace {

// Implements the COM objects through which a caller describes a DVD and has it built.
// DllGetClassObjectEx creates the author or the log object. The author hands out video, audio and
// menu objects that write into the one settings record it shares with them, and Build passes that
// record to BuildDVDFolder, so everything must be set before Build is called. The log callback
// belongs to the whole module rather than to an object, and gLogLock guards it.
std::mutex gLogLock;
TDVDAuthorLogCallback gLogCallback = nullptr;
void* gLogContext = nullptr;

class TVideoSettings : public TComObject<TVideoSettings, IDVDAuthorVideo> {
public:
  explicit TVideoSettings(std::shared_ptr<TAuthorSettings> settings) : settings_(std::move(settings)) {}
  HRESULT SetTVStandard(Integer Standard) noexcept override {
    // Refused before the record is touched, so the earlier standard stays in force.
    if (Standard != dvdStandardNTSC && Standard != dvdStandardPAL) return E_INVALIDARG;
    settings_->Standard = Standard;
    return S_OK;
  }
  HRESULT SetAspect(Integer Aspect) noexcept override {
    // Stored as given; the project writer takes 3 as 16:9 and every other value as 4:3.
    settings_->Aspect = Aspect;
    return S_OK;
  }

private:
  std::shared_ptr<TAuthorSettings> settings_;
};

class TAudioSettings : public TComObject<TAudioSettings, IDVDAuthorAudio> {
public:
  explicit TAudioSettings(std::shared_ptr<TAuthorSettings> settings) : settings_(std::move(settings)) {}
  HRESULT SetFormat(Integer Format) noexcept override {
    settings_->AudioFormat = Format;
    return S_OK;
  }
  HRESULT SetChannels(Integer Channels) noexcept override {
    settings_->Channels = Channels;
    return S_OK;
  }
  HRESULT SetSampleRate(Integer SampleRate) noexcept override {
    settings_->SampleRate = SampleRate;
    return S_OK;
  }

private:
  std::shared_ptr<TAuthorSettings> settings_;
};

// A menu page: its entry in the author's record, which it shares (either
// may outlive the other). The style values apply to the buttons added after
// them.
class TMenuObject : public TComObject<TMenuObject, IDVDAuthorMenu> {
public:
  TMenuObject(std::shared_ptr<TAuthorSettings> settings, std::size_t index)
      : settings_(std::move(settings)), index_(index) {}
  HRESULT SetMenuFlag(WordBool On) noexcept override {
    // On makes the page's movie start over when it ends; off makes it pause without end on its
    // last picture.
    Menu().IsMenu = On;
    return S_OK;
  }
  HRESULT SetButtonParamA(Integer Value) noexcept override {
    styleA_ = Value;
    return S_OK;
  }
  HRESULT SetButtonParamB(Integer Value) noexcept override {
    styleB_ = Value;
    return S_OK;
  }
  HRESULT AddButton(Integer Kind, Integer Left, Integer Top, Integer Right, Integer Bottom, const WideString& Picture,
                    Integer Target) noexcept override {
    return CompanionGuard([&] {
      // This still counts as success, so the caller can go on adding the page's other buttons.
      if (Kind == dvdButtonNone) {
        // A kind the author does not know gets no button rather than one
        // that does nothing.
        AuthorLog("a menu button of no known kind is left out");
        return S_OK;
      }
      if (Kind < dvdButtonPrevious || Kind > dvdButtonFrame) return E_INVALIDARG;
      TAuthorButton button;
      button.Kind = Kind;
      button.Left = Left;
      button.Top = Top;
      button.Right = Right;
      button.Bottom = Bottom;
      button.Picture = UTF8Encode(Picture);
      // Kept unchecked until PlanMenus runs at build time, so titles may be added after the
      // buttons that lead to them. With 2 titles, target 2 means title 2 for a frame button, but
      // menu page 1 for the other kinds, which count titles from 0 and then the pages.
      button.Target = Target;
      button.StyleA = styleA_;
      button.StyleB = styleB_;
      Menu().Buttons.push_back(std::move(button));
      return S_OK;
    });
  }

private:
  // Looked up afresh each time, because AddMenu may move the vector's elements and a kept
  // reference would dangle. The index stays right as long as menus are only appended.
  TAuthorMenu& Menu() { return settings_->Menus[index_]; }
  std::shared_ptr<TAuthorSettings> settings_;
  std::size_t index_;
  Integer styleA_ = 0, styleB_ = 0;
};

// The settings objects share the author's record: either may outlive the
// other.
class TAuthor : public TComObject<TAuthor, IDVDAuthor> {
public:
  TAuthor()
      : settings_(std::make_shared<TAuthorSettings>()),
        video_(new TVideoSettings(settings_)),
        audio_(new TAudioSettings(settings_)) {}

  HRESULT GetVideoSettings(IDVDAuthorVideo** Video) noexcept override {
    if (!Video) return E_POINTER;
    // The copy takes a reference of its own and Detach passes it to the caller, who must release
    // it; video_ keeps its own.
    TComPtr<TVideoSettings> video = video_;
    *Video = video.Detach();
    return S_OK;
  }
  HRESULT GetAudioSettings(IDVDAuthorAudio** Audio) noexcept override {
    if (!Audio) return E_POINTER;
    TComPtr<TAudioSettings> audio = audio_;
    *Audio = audio.Detach();
    return S_OK;
  }
  HRESULT SetLoop(WordBool On) noexcept override {
    settings_->Loop = On;
    return S_OK;
  }
  HRESULT AddMenu(const WideString& MoviePath, IDVDAuthorMenu** Menu) noexcept override {
    if (!Menu) return E_POINTER;
    *Menu = nullptr;
    return CompanionGuard([&] {
      if (MoviePath.empty()) return E_INVALIDARG;
      TAuthorMenu menu;
      menu.Movie = UTF8Encode(MoviePath);
      settings_->Menus.push_back(std::move(menu));
      // The new entry is the last one, so the first menu gets index 0 and becomes page 1 on the
      // disc.
      TComPtr<TMenuObject> object(new TMenuObject(settings_, settings_->Menus.size() - 1));
      *Menu = object.Detach();
      return S_OK;
    });
  }
  HRESULT AddTitle(const WideString& MoviePath) noexcept override {
    return CompanionGuard([&] {
      if (MoviePath.empty()) return E_INVALIDARG;
      // The order of calls numbers the titles: the first one added is title 1.
      settings_->Titles.push_back(UTF8Encode(MoviePath));
      return S_OK;
    });
  }
  HRESULT SetProgressSink(IDVDAuthorProgress* Sink) noexcept override {
    sink_ = Sink;
    return S_OK;
  }
  HRESULT Build(const WideString& Folder) noexcept override {
    return CompanionGuard([&] {
      // Cleared first, so that GetErrorText does not return the text of an earlier build.
      errorText_.clear();
      // Trailing slashes are cut, so "/a/b//" becomes "/a/b", while "/" alone stays. An empty
      // folder stays empty and BuildDVDFolder refuses it.
      std::string folder = UTF8Encode(Folder);
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      // A local reference keeps the sink alive for the whole build, even if SetProgressSink
      // replaces it meanwhile.
      TComPtr<IDVDAuthorProgress> sink = sink_;
      const TAuthorResult result =
          BuildDVDFolder(*settings_, folder, {[&](Integer kind, Integer a, Integer b) {
                           if (sink) sink->OnProgress(kind, a, b);
                         }});
      errorText_ = result.Detail;
      return result.Code;
    });
  }
  HRESULT GetErrorText(WideString* Text) noexcept override {
    if (!Text) return E_POINTER;
    return CompanionGuard([&] {
      *Text = UTF8ToString(errorText_);
      return S_OK;
    });
  }

private:
  std::shared_ptr<TAuthorSettings> settings_;
  TComPtr<TVideoSettings> video_;
  TComPtr<TAudioSettings> audio_;
  TComPtr<IDVDAuthorProgress> sink_;
  std::string errorText_;
};

class TAuthorLogObject : public TComObject<TAuthorLogObject, IDVDAuthorLog> {
public:
  // A null callback sends the lines back to NvLog. The setting is module-wide, so it stays after
  // this object is released.
  HRESULT SetCallback(TDVDAuthorLogCallback Callback, void* Context) noexcept override {
    std::lock_guard<std::mutex> guard(gLogLock);
    gLogCallback = Callback;
    gLogContext = Context;
    return S_OK;
  }
};

}  // namespace

void AuthorLog(const std::string& line) {
  // The lock is held during the callback, so once SetCallback returns the old callback and context
  // are no longer in use. The callback must not call AuthorLog or SetCallback itself, since the
  // mutex is not recursive.
  std::lock_guard<std::mutex> guard(gLogLock);
  if (gLogCallback)
    gLogCallback(gLogContext, UTF8ToString(line));
  else
    NvLog(UTF8ToString("DVDAuthor: " + line));
}

}  // namespace comsupport

LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  // The iid is asked of the new object itself, not of a class factory.
  if (*clsid == CLSID_DVDAuthor) return CreateComObject<comsupport::TAuthor>(*iid, obj);
  if (*clsid == CLSID_DVDAuthorLog) return CreateComObject<comsupport::TAuthorLogObject>(*iid, obj);
  return CLASS_E_CLASSNOTAVAILABLE;
}
