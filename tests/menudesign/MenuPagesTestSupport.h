#pragma once
// What the menu page tests share: the project front's test set-up (headless
// display, default skin, ENU texts, the real companions, a home folder of
// the test's own), pictures drawn on the spot, a small template library on
// disk ("MenuRes" with frames, buttons, both background aspects and a
// six-frame default template), and projects with a number of slideshows.
#include <memory>
#include <string>
#include <vector>

#include "menudesign/DVDMenuDesginEx.h"
#include "menudesign/DVDMenuRes.h"
#include "menudesign/DVDMenuResMgr.h"
#include "core/XmlConfig.h"
#include "model/ProjectFrontTestSupport.h"

class TDVDMenuDesignFrame;

namespace menupagestest {

using projecttest::N;

// Colours of the library's pictures (0xRRGGBB).
constexpr Cardinal kFrameInk = 0xE0C040;   // the frame picture's outline
constexpr Cardinal kBack43 = 0x2040A0;     // the 4:3 background
constexpr Cardinal kBack169 = 0x20A040;    // the 16:9 background
constexpr Cardinal kButtonInk = 0xD03030;  // every button picture

class MenuPagesTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A PNG of w x h filled with argb; with a window, the rectangle inside
  // (window pixels from each edge) is left fully transparent.
  UnicodeString Png(const std::string& name, int w, int h, Cardinal argb, int window = 0);
  // A PNG whose top and bottom `band` rows are one colour and middle another.
  UnicodeString BandedPng(const std::string& name, int w, int h, Cardinal outer, Cardinal middle, int band);

  // ---- The template library below the test's folder ("lib/MenuRes").
  // A template of `frames` frames (two rows), previous, next and play
  // buttons and one label, written in INI form into category, with the
  // background file name.
  UnicodeString WriteTemplate(const std::string& category, const std::string& name, int frames,
                              const std::string& background = "back.jpg");
  // Where the library lives for the code under test.
  TMenuLibraryPlaces Places() const;
  std::unique_ptr<TDVDMenuRes> ReadTemplate(const UnicodeString& path);
  TDVDMenuResMgr& Library() { return *library; }

  // ---- Projects
  // A new advanced project with `count` slideshows of one 4-second photo each.
  void NewProject(int count);
  void AddSlideshows(int count);
  TComPtr<ITimeline> Slideshow(int index) const { return doc->GetSlideshow(index); }

  // A form of w x h on screen holding pages.
  TForm* Host(int w = 800, int h = 600);

  std::unique_ptr<TNVProjDoc> doc;
  UnicodeString defaultTemplate;  // the six-frame template

private:
  std::unique_ptr<TXmlConfig> settings;
  std::unique_ptr<TDVDMenuResMgr> library;
  UnicodeString photo;
};

// The designer frame over the test's project, on a form of its own, its
// templates read from the test's library.
class DesignerFrameTest : public MenuPagesTest {
protected:
  TDVDMenuDesignFrame* Frame(Integer aspect = 3);
  // As entering the stage does, at the frame's aspect.
  void Enter(TDVDMenuDesignFrame* frame);
  // The stored page's visible frames and, per button kind, its target
  // (-1 when the button is hidden or missing).
  struct TStored {
    int Frames = 0;
    Integer Prev = -1, Play = -1, Next = -1;
  };
  TStored Stored(Integer index);
};

// Answers every message box shown while it lives: Yes or No for questions
// (Answer), OK for the others; the texts shown are kept in order.
class MsgBoxAnswers {
public:
  MsgBoxAnswers();
  ~MsgBoxAnswers();
  MsgBoxAnswers(const MsgBoxAnswers&) = delete;
  MsgBoxAnswers& operator=(const MsgBoxAnswers&) = delete;

  TModalResult Answer = mrYes;
  std::vector<std::string> Texts;

private:
  HWND worker_ = nullptr;
  TNotifyEvent previous_;
};

}  // namespace menupagestest
