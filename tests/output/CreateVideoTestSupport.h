#pragma once
// What the video settings frame's tests share: the headless display with the
// default skin and the ENU texts, a per-user settings store and documents
// folder of the test's own, and the frame on a form of its design size.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "controls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "core/BrowseForFolder.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "output/CreateVideo.h"

namespace createvideotest {

class CreateVideoFrameTest : public controlstest::ControlsTest {
protected:
  static void SetUpTestSuite() { InitComMgr(); }
  void SetUp() override {
    controlstest::ControlsTest::SetUp();
    LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
    std::ofstream(home.Sub("user.xml")) << "<xml/>";
    store = std::make_unique<TXmlConfig>(home.WSub("user.xml"));
    ASSERT_TRUE(store->HasObject());
    UserConfig = store.get();
    form = MakeForm(0, 0, 725, 504);
    frame = CreateSkinned<TCreateVideo>(form);
    frame->SetParent(form);
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    SetBrowseForFolderProc(nullptr);
    controlstest::ControlsTest::TearDown();
    UserConfig = nullptr;
  }


  testsupport::TTempFolder home;
  testsupport::TEnvGuard homeGuard{"LUMIVO_HOME", home.Path()};
  std::unique_ptr<TXmlConfig> store;
  TForm* form = nullptr;
  TCreateVideo* frame = nullptr;
};

}  // namespace createvideotest
