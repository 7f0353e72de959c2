#pragma once
// A small template library in a scratch program folder for the template
// tests: the "MenuRes" folders with stand-in pictures, templates written as
// text, the settings and log modules, and a per-user settings store of its
// own. The loader looks in the scratch folder for the fixture's life.
#include <memory>
#include <string>

#include "TestSupport.h"

#include "menudesign/DVDMenuResMgr.h"
#include "core/CompanionTestSupport.h"
#include "core/XmlConfig.h"

namespace menutest {

inline std::string N(const UnicodeString& s) { return UTF8Encode(s); }

class TMenuLibraryFixture {
public:
  // MenuRes with the picture folders (PrveBtn unless prevFolder says
  // otherwise), both background aspects, one picture of each kind.
  explicit TMenuLibraryFixture(const std::string& prevFolder = "PrveBtn") {
    for (const char* module : {"ComMng.so", "ParseXml.so", "NvLog.so"})
      std::filesystem::copy_file(comptest::BuildBinFolder() + "/" + module, folder_.Sub(module));
    SetProgramFolderForTests(folder_.WPath());
    InitComMgr();
    for (const std::string& file : std::initializer_list<std::string>{
             "Frames/frame.png", prevFolder + "/prev.png", "NextBtn/next.png", "PlayBtn/play.png", "ReturnBtn/ret.png",
          "MenuButtons/menu.png", "BtnThuml/thumb.png", "BackGround/Aspect43/back.jpg",
          "BackGround/Aspect169/back.jpg"})
      Write("MenuRes/" + file, "picture");
    settings_ = std::make_unique<TXmlConfig>(folder_.WSub("user.xml"));
  }

  ~TMenuLibraryFixture() {
    settings_.reset();
    FreeComMgr();
    FreeNvLogLibrary();
    SetProgramFolderForTests(UnicodeString());
  }
  TMenuLibraryFixture(const TMenuLibraryFixture&) = delete;
  TMenuLibraryFixture& operator=(const TMenuLibraryFixture&) = delete;

  // A file below the scratch folder, folders made as needed.
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(folder_.Sub(relative)).parent_path());
    testsupport::WriteBytes(folder_.Sub(relative), text);
  }
  UnicodeString W(const std::string& relative) const { return folder_.WSub(relative); }
  std::string Sys(const std::string& relative) const { return folder_.Sub(relative); }

  TMenuLibraryPlaces Places() const {
    TMenuLibraryPlaces places;
    places.ProgramFolder = folder_.WPath() + u"/";
    places.DocumentsFolder = folder_.WSub("Documents") + u"/";
    places.UserSettings = settings_.get();
    return places;
  }
  TXmlConfig& Settings() { return *settings_; }

  // An INI template with the given sections after [Version]; frames,
  // previous, next and play buttons by default (usable with the pictures
  // above).
  static std::string UsableIni(const std::string& extra = std::string(), const std::string& background = "back.jpg") {
    return "[Version]\nVer=2\n[Background]\npreview=preview.jpg\nbkgnd_path=" + background + "\n"
           "[Frame]\nframe_num=2\nframe0_path=frame.png\nframe0_pos=10,20,100,50\n"
           "frame1_path=frame.png\nframe1_pos=200,20,100,50\n"
           "[Buttons]\nprivbtn_path=prev.png\nprivbtn_pos=1,2,3,4\nnextbtn_path=next.png\nnextbtn_pos=5,6,7,8\n"
           "playbtn_path=play.png\nplaybtn_pos=9,10,11,12\n" +
           extra;
  }

private:
  testsupport::TTempFolder folder_{"lumivo-menures"};
  std::unique_ptr<TXmlConfig> settings_;
};

}  // namespace menutest
