// The settings store over ParseXml.so.
#include "core/XmlConfig.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/CompanionTestSupport.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"

namespace {

using namespace comptest;

using XmlConfigTest = ProgramFolderTest;

// The store has no object in two cases, before the COM manager is started and when the module is
// not on disk. In both, a read hands back the caller's default and a write is dropped without an
// error.
TEST_F(XmlConfigTest, WithoutTheSettingsModuleReadsGiveDefaultsAndWritesVanish) {
  {
    TXmlConfig noLoader(W("settings.xml"));  // the loader itself is not loaded
    EXPECT_FALSE(noLoader.HasObject());
    EXPECT_EQ(noLoader.GetInt(u"ProjectWizard", u"aspect", 3), 3);
  }
  // Removed before InitComMgr, so that the loader has no ParseXml.so to find when it starts.
  fs::remove(Sys("ParseXml.so"));
  InitComMgr();
  TXmlConfig config(W("settings.xml"));
  EXPECT_FALSE(config.HasObject());
  config.SetInt(u"ProjectWizard", u"aspect", 5);
  // The 5 set just above must not be remembered in memory either, so the answer is still the
  // default 3.
  EXPECT_EQ(config.GetInt(u"ProjectWizard", u"aspect", 3), 3);
  EXPECT_EQ(N(config.GetString(u"System", u"Missing", u"")), "");
  EXPECT_TRUE(config.GetBool(u"S", u"b", true));
  EXPECT_FALSE(fs::exists(Sys("settings.xml")));
}

// Values go in through the typed setters and are then read three ways: by the same object, by the
// direct document reader, and by a second store under another decimal separator.
TEST_F(XmlConfigTest, TypedValuesAreStoredAsTextEveryReaderAgreesOn) {
  InitComMgr();
  {
    TXmlConfig config(W("s.xml"));
    ASSERT_TRUE(config.HasObject());
    EXPECT_EQ(N(config.GetString(u"Types", u"s", u"")), "") << "a missing key with an empty default";
    config.SetBool(u"Types", u"b", true);
    config.SetInt(u"Types", u"i", -42);
    config.SetFloat(u"Types", u"f", 0.1);
    config.SetString(u"Types", u"s", u"Grüße \"quoted\"");
    EXPECT_TRUE(config.GetBool(u"Types", u"b", false));
    EXPECT_EQ(config.GetInt(u"Types", u"i", 0), -42);
  }
  // Written at once, in the layout of a settings file.
  TSettingsLoad load;
  IXMLDocumentPtr document = LoadSettingsDocument(W("s.xml"), load);
  ASSERT_EQ(load, TSettingsLoad::Loaded);
  EXPECT_EQ(N(document->GetDocumentElement()->GetNodeName()), "xml");
  // The exact text on disk matters, since the direct reader sees only text: a Boolean is the word
  // True, a float has a point, and quotes come back unescaped.
  const std::pair<const char16_t*, const char*> expected[] = {
      {u"b", "True"}, {u"i", "-42"}, {u"f", "0.1"}, {u"s", "Grüße \"quoted\""}};
  for (const auto& [key, text] : expected) {
    UnicodeString value;
    ASSERT_TRUE(ReadSettingsAttribute(document, u"Types", key, value)) << N(key);
    EXPECT_EQ(N(value), text);
  }

  // Read back by another object, also where the locale writes decimals with a comma.
  const TFormatSettings saved = FormatSettings;
  // FormatSettings is global. Up to the line that restores it there are only EXPECT checks,
  // because a failing ASSERT would leave the function and keep the comma for later tests.
  FormatSettings.DecimalSeparator = u',';
  TXmlConfig again(W("s.xml"));
  EXPECT_DOUBLE_EQ(again.GetFloat(u"Types", u"f", 0), 0.1);
  EXPECT_TRUE(again.GetBool(u"TYPES", u"B", false)) << "names ignore case";
  EXPECT_EQ(N(again.GetString(u"Types", u"s", u"")), "Grüße \"quoted\"");
  FormatSettings = saved;
}

// The text "wide" is neither a number nor a Boolean, so each typed getter falls back to its own
// default while GetString still returns the stored text.
TEST_F(XmlConfigTest, AValueOfTheWrongTypeGivesTheDefaultAndALogLine) {
  InitComMgr();
  LogCapture capture;
  TXmlConfig config(W("s.xml"));
  config.SetString(u"ProjectWizard", u"aspect", u"wide");
  EXPECT_EQ(config.GetInt(u"ProjectWizard", u"aspect", 3), 3);
  EXPECT_FALSE(config.GetBool(u"ProjectWizard", u"aspect", false));
  EXPECT_DOUBLE_EQ(config.GetFloat(u"ProjectWizard", u"aspect", 1.5), 1.5);
  EXPECT_EQ(N(config.GetString(u"ProjectWizard", u"aspect", u"")), "wide");
  EXPECT_TRUE(capture.Contains("Info: [KVR] Setting ProjectWizard/aspect"));
}

// Both stores exist before anything is written, so a store that worked from a snapshot taken in
// its constructor would fail here.
TEST_F(XmlConfigTest, TwoStoresOnOneFileKeepEachOthersWrites) {
  InitComMgr();
  TXmlConfig a(W("shared.xml"));
  TXmlConfig b(W("shared.xml"));
  a.SetInt(u"One", u"k", 1);
  EXPECT_EQ(b.GetInt(u"One", u"k", 0), 1) << "b reads the file a wrote";
  b.SetInt(u"Two", u"k", 2);
  // By now b has added section Two. If a wrote back what it knew from its own first write, that
  // section would be lost.
  a.SetInt(u"Three", u"k", 3);
  TXmlConfig c(W("shared.xml"));
  EXPECT_EQ(c.GetInt(u"One", u"k", 0), 1);
  EXPECT_EQ(c.GetInt(u"Two", u"k", 0), 2);
  EXPECT_EQ(c.GetInt(u"Three", u"k", 0), 3);
}

TEST_F(XmlConfigTest, IntegerWrittenByTheStoreIsReadByTheDirectReader) {
  // Has to stand before GetUserSettingsFile, so that the path is worked out with LUMIVO_HOME
  // pointing into the test's folder.
  TEnvGuard home("LUMIVO_HOME", root_ + "/home");
  InitComMgr();
  UnicodeString path;
  ASSERT_TRUE(GetUserSettingsFile(path));
  TXmlConfig store(path);
  store.SetInt(u"ProjectWizard", u"aspect", 2);
  Integer kind = 0;
  EXPECT_TRUE(LoadProjectWizardAspect(kind));
  EXPECT_EQ(kind, 2);
  // Pins the layout both sides rely on: the section is an element, the key is its attribute, and
  // the value stands in double quotes.
  EXPECT_NE(ReadBytes(N(path)).find("<ProjectWizard aspect=\"2\""), std::string::npos);
}

TEST_F(XmlConfigTest, NamesThatAreNoXmlNamesAreRefusedAndNothingIsWritten) {
  InitComMgr();
  const UnicodeString file = W("names.xml");
  TXmlConfig config(file);
  config.SetInt(u"ProjectWizard", u"aspect", 2);
  // Taken after one valid write, this is the baseline. Comparing bytes after every refused pair
  // also shows a rewrite that leaves the settings equal but the text different.
  const std::string before = ReadBytes(N(file));
  // Digits, dash, dot and colon are refused here only as the first character; the accepted list
  // below has them further inside a name.
  const std::pair<const char16_t*, const char16_t*> refused[] = {
      {u"Recent Files", u"File1"}, {u"Recent", u"File 1"}, {u"1st", u"k"},   {u"s", u"1st"},
      {u"", u"k"},                 {u"s", u""},            {u"a<b", u"k"},   {u"s", u"k=\"v\""},
      {u"-s", u"k"},               {u"s", u".k"},          {u"s", u":k"},    {u"s\U0001F600", u"k"},
  };
  LogCapture capture;
  // SetString returns nothing, so the result code is checked on a second object over the same
  // file.
  TComPtr<IXmlConfig> object = CreateXmlConfigObject(file);
  ASSERT_TRUE(object);
  for (const auto& [section, key] : refused) {
    const std::string what = N(section) + "/" + N(key);
    config.SetString(section, key, u"x");
    EXPECT_EQ(object->SetValue(section, key, OleVariant(UnicodeString(u"x"))), E_INVALIDARG) << what;
    EXPECT_EQ(object->DeleteValue(section, key), E_INVALIDARG) << what;
    EXPECT_EQ(N(config.GetString(section, key, u"default")), "default") << what;
    EXPECT_EQ(ReadBytes(N(file)), before) << what;
  }
  EXPECT_TRUE(capture.Contains("Info: [KVR] Setting Recent Files/File1 of ")) << "the refusal is logged";
  // The file still reads: every other setting keeps its value.
  EXPECT_EQ(TXmlConfig(file).GetInt(u"ProjectWizard", u"aspect", 3), 2);

  // Names the parser reads back are taken as they are.
  const std::pair<const char16_t*, const char16_t*> accepted[] = {
      {u"_s", u"k.1"}, {u"Gr\u00FC\u00DFe", u"k-2"}, {u"s", u"ns:k"}, {u"\u65E5\u672C", u"k_3"}};
  for (const auto& [section, key] : accepted) {
    config.SetString(section, key, u"v");
    EXPECT_EQ(N(TXmlConfig(file).GetString(section, key, u"")), "v") << N(section) << "/" << N(key);
  }
}

TEST_F(XmlConfigTest, DeleteValueRemovesTheKeyFromTheFile) {
  InitComMgr();
  const UnicodeString file = W("delete.xml");
  TXmlConfig config(file);
  config.SetInt(u"S", u"gone", 1);
  config.SetInt(u"S", u"kept", 2);
  TComPtr<IXmlConfig> object = CreateXmlConfigObject(file);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->DeleteValue(u"S", u"gone"), S_OK);
  // S_FALSE is a success code: a key or section that is not there is reported, but it is no
  // failure.
  EXPECT_EQ(object->DeleteValue(u"S", u"gone"), S_FALSE) << "already removed";
  EXPECT_EQ(object->DeleteValue(u"Missing", u"gone"), S_FALSE);
  // config was created before the other object deleted the key, so it has to notice the change.
  // The default -1 differs from both stored values.
  EXPECT_EQ(config.GetInt(u"S", u"gone", -1), -1);
  EXPECT_EQ(config.GetInt(u"S", u"kept", -1), 2);
  EXPECT_EQ(ReadBytes(N(file)).find("gone"), std::string::npos);
}

// A child process rewrites one key without end and is killed at an arbitrary moment. The file must
// still parse and keep the untouched section.
TEST_F(XmlConfigTest, FileStaysValidWhenTheWriterDiesBetweenWrites) {
  InitComMgr();
  const UnicodeString file = W("crash.xml");
  TXmlConfig(file).SetString(u"Keep", u"me", u"yes");

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves this loop only by _exit or by the kill, so it never runs the checks meant for
  // the parent.
  if (child == 0) {
    // Writes until it is killed, somewhere in the middle of one of them.
    TXmlConfig writer(file);
    for (int i = 0;; ++i) {
      writer.SetInt(u"ProjectWizard", u"aspect", i);
      // The byte is sent once the write of 3 has returned, so four writes (0 to 3) are complete
      // before the parent acts.
      if (i == 3 && write(ready[1], "x", 1) != 1) _exit(1);
    }
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  // Waiting for the child's end makes sure that nothing writes to the file while it is checked.
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);

  IXMLDocumentPtr document = NewXmlDocument();
  ASSERT_TRUE(document->LoadFromFile(file)) << ReadBytes(N(file));
  UnicodeString keep, aspect;
  ASSERT_TRUE(ReadSettingsAttribute(document, u"Keep", u"me", keep));
  EXPECT_EQ(N(keep), "yes");
  ASSERT_TRUE(ReadSettingsAttribute(document, u"ProjectWizard", u"aspect", aspect));
  // How far the child got depends on timing, so only the lower bound is certain: 3 was written
  // before the signal.
  EXPECT_GE(StrToInt(aspect), 3);
  EXPECT_GE(TXmlConfig(file).GetInt(u"ProjectWizard", u"aspect", -1), 3);
}

}  // namespace
