// The create stage's rules: the disc-usage bar, the Start and burn control
// states, the volume label's keys, the usage-event buckets, the TV standard
// of the locale, and Start's refusals on a scripted stage and file system.
#include "output/OutputStageRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Binary and decimal units stand side by side on purpose: sizes and free space near a limit are
// built from kMiB, disc capacities and estimates from kGB. Mixing them up shifts a boundary case
// by several percent.
constexpr Int64 kMiB = 1048576;
constexpr Int64 kGB = 1'000'000'000;

// The result keeps its trailing separator, so callers append a relative path directly.
UnicodeString BinFolder() { return WideExtractFilePath(WideParamStr(0)); }

// The shipped English texts, so every message Start shows is known there.
class EnglishTexts : public ::testing::Test {
protected:
  // Runs once for each suite built on this fixture, before its first test. The language files are
  // looked for beside the test binary, so they must have been put there, or the suite fails here
  // instead of at some later text comparison.
  static void SetUpTestSuite() {
    ASSERT_GT(LoadLanguages(BinFolder() + u"Resource/KVRLanguages/*.dat"), 0);
    ASSERT_TRUE(SelectLanguage(u"ENU"));
  }
};

// ---- Disc usage -------------------------------------------------------------------------------

using DiscUsageTest = EnglishTexts;

// The percent is cut to a whole number, never rounded up: 4,699,999,999 of 4,700,000,000 bytes
// still reads 99, so 100 is kept for a disc that is really full. On type 1 the same 6 GB gives 6 /
// 8.5 = 70.58, shown as 70.
TEST_F(DiscUsageTest, BarStandsAtThePercentHeldTo100WithTheWarningSkinAbove90) {
  struct Case {
    Int64 estimated;
    Integer discType;
    Integer position;
    const char16_t* skin;
  } cases[] = {
      {0, 0, 0, u"Capacitance"},
      {4'230'000'000, 0, 90, u"Capacitance"},         // 90.0: not above 90
      {4'300'000'000, 0, 91, u"WarningCapacitance"},  // 91.49 rounds down
      {4'699'999'999, 0, 99, u"WarningCapacitance"},
      {4'700'000'000, 0, 100, u"WarningCapacitance"},
      {6 * kGB, 0, 100, u"WarningCapacitance"},  // 127 % of a D5 stands at 100
      {6 * kGB, 1, 70, u"Capacitance"},          // the same on a D9
      {8'500'000'000, 1, 100, u"WarningCapacitance"},
      {-1, 0, 0, u"Capacitance"},  // no estimate
      {6 * kGB, 7, 100, u"WarningCapacitance"},  // an unknown type is the smaller disc
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.estimated << " on type " << c.discType);
    // Position and Skin come from one call, so the colour and the bar are checked for the same
    // input.
    const TDiscUsage usage = DiscUsage(c.estimated, c.discType);
    EXPECT_EQ(usage.Position, c.position);
    EXPECT_EQ(usage.Skin, c.skin);
  }
  EXPECT_EQ(DiscCapacity(0), 4'700'000'000);
  EXPECT_EQ(DiscCapacity(1), 8'500'000'000);
  // Labels divide by 1024-based units although the capacities are decimal: 4,300,000,000 /
  // 1,073,741,824 is 4.0 and 4,700,000,000 gives 4.4. A 4.7 GB disc therefore reads 4.4GB here.
  EXPECT_EQ(DiscUsage(4'300'000'000, 0).Label, u"4.0GB/4.4GB");
  // Each side picks its own unit, so an estimate below a gigabyte is shown in MB beside a capacity
  // in GB.
  EXPECT_EQ(DiscUsage(500 * kMiB, 1).Label, u"500.0MB/7.9GB");
}

// ---- Start button and burn controls -------------------------------------------------------------

TEST(OutputStageStatesTest, StartNeedsAProductForDiscsOnly) {
  // Burning counts as a product only when both of the first two flags are set. The image and the
  // folder each suffice alone, whatever the burner's state.
  struct Case {
    bool burn, burner, image, folder;
    bool enabled;
  } cases[] = {
      {false, false, false, false, false},  // nothing to make
      {false, true, false, false, false},   // a burner, but burning is off
      {true, false, false, false, false},   // burning without a burner makes nothing
      {true, true, false, false, true},
      {false, false, true, false, true},
      {false, false, false, true, true},  // only a DVD folder, no burner
      {true, false, false, true, true},
      {true, true, true, true, true},
  };
  for (const Case& c : cases) {
    // The braces fill the fields by position, so the order burn, burner, image, folder must stay
    // that of TDVDProducts.
    const TDVDProducts products{c.burn, c.burner, c.image, c.folder};
    SCOPED_TRACE(testing::Message() << c.burn << c.burner << c.image << c.folder);
    EXPECT_EQ(StartButtonEnabled(TOutputKind::Disc, products), c.enabled);
    // Output to a file ignores the disc products: the button stays enabled even in the row where
    // all four are false.
    EXPECT_TRUE(StartButtonEnabled(TOutputKind::File, products));
  }
}

// The two states follow different conditions. The first goes with the burner alone, the second
// needs the burner and the check mark, so a box checked while no burner is there leaves both off.
TEST(OutputStageStatesTest, BurnOptionsNeedTheBoxCheckedAndABurner) {
  struct Case {
    bool checked, burner;
    TBurnControlStates states;
  } cases[] = {
      {false, false, {false, false}},
      {true, false, {false, false}},
      {false, true, {true, false}},
      {true, true, {true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(BurnControlStates(c.checked, c.burner), c.states) << c.checked << c.burner;
}

TEST(OutputStageStatesTest, VolumeLabelTakesLettersDigitsUnderscoreBlankAndTheEditingKeys) {
  // The ends of each range are tried, a and z, A and Z, 0 and 9, so a bound that is off by one
  // shows up. Delete (0x7f) and backspace have to pass or the user could not correct a label.
  for (const char16_t key : UnicodeString(u"azAZ09m_ \x7f\b"))
    EXPECT_TRUE(VolumeLabelKeyAccepted(key)) << int(key);
  // Most of these sit right next to an accepted range: / and : around the digits, @ and [ around
  // the capitals, ` and { around the small letters. Tab, Enter and Escape show that control keys
  // are not let through as a group, and the last three that letters beyond ASCII are refused.
  for (const char16_t key : UnicodeString(u"-./:\\\t\r\x1b@`[{\u00e9\u00c4\u4e2d"))
    EXPECT_FALSE(VolumeLabelKeyAccepted(key)) << int(key);
}

// ---- Usage events -------------------------------------------------------------------------------

TEST(OutputUsageEventsTest, TargetAndAspect) {
  // For a DVD only aspectKind counts, 2 for 4:3 and 3 for 16:9; for the other targets only the
  // picture size does. 720 x 480 is 1.5 and 176 x 144 about 1.22, so both are "other".
  struct Case {
    TOutputTarget target;
    Integer aspectKind, width, height;
    const char16_t *targetEvent, *aspectEvent;
  } cases[] = {
      {TOutputTarget::DVD, 2, 0, 0, u"output_dvd", u"output_4_3"},
      {TOutputTarget::DVD, 3, 640, 480, u"output_dvd", u"output_16_9"},  // the DVD goes by the radio buttons
      {TOutputTarget::Computer, 3, 640, 480, u"output_local", u"output_4_3"},
      {TOutputTarget::HD, 2, 1280, 720, u"output_hd", u"output_16_9"},
      {TOutputTarget::Apple, 3, 720, 480, u"output_apple", u"output_other"},
      {TOutputTarget::Mobile, 3, 176, 144, u"output_mobile", u"output_other"},
      {TOutputTarget::YouTube, 3, 0, 0, u"output_youtube", u"output_other"},  // no picture size
  };
  // The 0 x 0 row needs care: a ratio test by cross-multiplying would find 0 * 3 == 0 * 4 and call
  // it 4:3, while dividing would divide by zero. A missing size has to be told apart first.
  for (const Case& c : cases) {
    TOutputUsage usage;
    usage.Target = c.target;
    usage.AspectKind = c.aspectKind;
    usage.Width = c.width;
    usage.Height = c.height;
    // The events have fixed places: target, aspect, duration, size. The Start tests expect them
    // reported in this same order.
    const auto events = OutputUsageEvents(usage);
    EXPECT_EQ(events[0], c.targetEvent);
    EXPECT_EQ(events[1], c.aspectEvent) << c.width << "x" << c.height;
  }
}

// Each upper bound is inclusive, so 60 seconds is still bucket 1. The 60.5 row shows that seconds
// are compared with their fraction; cutting them to 60 first would put the value one bucket too
// low.
TEST(OutputUsageEventsTest, EachBoundBelongsToTheLowerBucket) {
  const struct {
    double seconds;
    const char16_t* event;
  } durations[] = {{0, u"output_duration_1"},    {60, u"output_duration_1"},   {60.5, u"output_duration_2"},
                   {180, u"output_duration_2"},  {181, u"output_duration_3"},  {300, u"output_duration_3"},
                   {301, u"output_duration_4"},  {600, u"output_duration_4"},  {601, u"output_duration_5"},
                   {900, u"output_duration_5"},  {901, u"output_duration_6"},  {7200, u"output_duration_6"}};
  for (const auto& d : durations) {
    TOutputUsage usage;
    usage.DurationSeconds = d.seconds;
    EXPECT_EQ(OutputUsageEvents(usage)[2], d.event) << d.seconds;
  }
  // Bounds lie at 10, 30, 50, 100 and 200 MiB, each tried exactly and one byte above. They are
  // binary, so 10 * kMiB is 10,485,760 bytes and not ten million.
  const struct {
    Int64 bytes;
    const char16_t* event;
  } sizes[] = {{0, u"output_size_1"},
               {10 * kMiB, u"output_size_1"},
               {10 * kMiB + 1, u"output_size_2"},
               {30 * kMiB, u"output_size_2"},
               {30 * kMiB + 1, u"output_size_3"},
               {50 * kMiB, u"output_size_3"},
               {50 * kMiB + 1, u"output_size_4"},
               {100 * kMiB, u"output_size_4"},
               {100 * kMiB + 1, u"output_size_5"},
               {200 * kMiB, u"output_size_5"},
               {200 * kMiB + 1, u"output_size_6"},
               {8 * kGB, u"output_size_6"}};
  for (const auto& s : sizes) {
    TOutputUsage usage;
    usage.SizeBytes = s.bytes;
    EXPECT_EQ(OutputUsageEvents(usage)[3], s.event) << s.bytes;
  }
}

// ---- Default TV standard ------------------------------------------------------------------------

TEST(DefaultTVStandardTest, LanguagesOfNTSCCountriesChooseNTSC) {
  // The whole id decides, not its language part: 0x0409 (en_US) is NTSC but 0x0809 (en_GB) is PAL,
  // and 0x0404 (zh_TW) is NTSC but 0x0804 (zh_CN) is PAL. Masking off the upper bits would merge
  // these pairs.
  for (const Integer id : {0x400A, 0x1009, 0x340A, 0x0404, 0x240A, 0x240C, 0x140A, 0x0440, 0x100A, 0x0411,
                           0x0412, 0x080A, 0x180A, 0x280A, 0x3409, 0x500A, 0x2C09, 0x0409, 0x200A})
    EXPECT_EQ(TVStandardForLanguage(id), TTVStandard::NTSC) << std::hex << id;
  // PAL is also the answer for 0, the id given when the locale names no known territory.
  for (const Integer id : {0, 0x0407, 0x0809, 0x0C0A, 0x040C, 0x0804, 0x0416})
    EXPECT_EQ(TVStandardForLanguage(id), TTVStandard::PAL) << std::hex << id;
}

// The first variable that is neither unset nor empty settles the matter, even when it yields
// nothing: LC_ALL=C.UTF-8 gives 0 and PAL, and LANG=en_US.UTF-8 is not consulted after it. An
// encoding after a dot or a modifier after @ does not disturb the match.
TEST(DefaultTVStandardTest, LocaleComesFromLcAllThenLcMessagesThenLang) {
  struct Case {
    const char *all, *messages, *lang;
    Integer id;
    TTVStandard standard;
  } cases[] = {
      {"ja_JP.UTF-8", "de_DE.UTF-8", "en_GB", 0x0411, TTVStandard::NTSC},
      {"", "de_DE.UTF-8", "en_US.UTF-8", 0x0407, TTVStandard::PAL},  // an empty LC_ALL counts as unset
      {nullptr, nullptr, "en_US.UTF-8", 0x0409, TTVStandard::NTSC},
      {nullptr, nullptr, "en_GB.UTF-8", 0x0809, TTVStandard::PAL},  // the territory decides
      {nullptr, "es_MX@euro", "en_GB", 0x080A, TTVStandard::NTSC},
      {nullptr, nullptr, "zh_TW.Big5", 0x0404, TTVStandard::NTSC},
      {nullptr, nullptr, "zh_CN.GB18030", 0x0804, TTVStandard::PAL},
      {nullptr, nullptr, "fr_CD", 0x240C, TTVStandard::NTSC},
      {"C.UTF-8", nullptr, "en_US.UTF-8", 0, TTVStandard::PAL},  // no territory
      {nullptr, nullptr, "en", 0, TTVStandard::PAL},
      {nullptr, nullptr, "xx_YY", 0, TTVStandard::PAL},
      {nullptr, nullptr, nullptr, 0, TTVStandard::PAL},
  };
  for (const Case& c : cases) {
    // A null value stands for an unset variable, an empty string for one that is set but blank;
    // the rules must treat both as absent.
    const std::map<std::string, const char*> vars{{"LC_ALL", c.all}, {"LC_MESSAGES", c.messages}, {"LANG", c.lang}};
    // Reading through this function keeps the test independent of the machine's own locale. The
    // lookup with at() throws for any other name, so a rule that starts asking for another
    // variable fails here.
    const TEnvironmentProc env = [&](const char* name) { return vars.at(name); };
    SCOPED_TRACE(testing::Message() << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
                                    << (c.lang ? c.lang : "-"));
    EXPECT_EQ(UserLanguageId(env), c.id);
    EXPECT_EQ(DefaultTVStandard(env), c.standard);
  }
}

// ---- Start --------------------------------------------------------------------------------------

// A file system of named folders and files with their free bytes; anything
// else is missing (free space -1).
class TFakeFiles : public IStartFileSystem {
public:
  // Lookups are by exact string, so "/tmp/" is not found where "/tmp" is. The rules therefore have
  // to drop the trailing separator before they ask.
  std::map<UnicodeString, Int64> folders;  // folder (no trailing "/") → free bytes
  std::set<UnicodeString> files;
  // Mutable because FreeBytes is const in the interface and still has to record its question.
  // Folders that turn out to be missing are recorded too.
  mutable std::vector<UnicodeString> freeAsked;

  bool FolderExists(const UnicodeString& folder) const override { return folders.count(folder) != 0; }
  bool FileExists(const UnicodeString& path) const override { return files.count(path) != 0; }
  Int64 FreeBytes(const UnicodeString& folder) const override {
    freeAsked.push_back(folder);
    const auto it = folders.find(folder);
    return it == folders.end() ? -1 : it->second;
  }
};

// The stage as Start sees it: its state, the user's answers, and a log of
// every call in order.
class TFakeStage : public IOutputStartHost {
public:
  // Handed out as a copy on each read, so a test has to set it before Start runs.
  TStartState state;
  // True makes Start go back, since Yes answers the question whether to change something first;
  // false lets the build go on.
  bool answerYes = false;      // the capacity question
  // True lets the build overwrite the image, false ends Start with kReplaceRefused.
  bool answerReplace = false;  // the file-exists dialog
  bool buildRaises = false;
  // Entries are a short verb, followed by the message id, path or event where there is one. Tests
  // compare whole entries, so a change of wording here breaks them.
  std::vector<std::string> calls;
  // Filled by information messages and by the capacity question alike; whoever counts messages has
  // to take the question off. The replace dialog adds nothing.
  std::vector<UnicodeString> messages;  // the texts shown

  void LeaveDesigner() override { calls.push_back("leave"); }
  void FillRecord() override { calls.push_back("fill"); }
  void SaveProject() override { calls.push_back("save"); }
  TStartState ReadStartState() override {
    calls.push_back("read");
    return state;
  }
  void ShowInformation(const UnicodeString& id, const UnicodeString& text) override {
    calls.push_back("info " + UTF8Encode(id));
    messages.push_back(text);
  }
  bool AskYesNo(const UnicodeString& id, const UnicodeString& text) override {
    calls.push_back("ask " + UTF8Encode(id));
    messages.push_back(text);
    return answerYes;
  }
  bool AskReplaceFile(const UnicodeString& path) override {
    calls.push_back("replace " + UTF8Encode(path));
    return answerReplace;
  }
  void ShowOptions() override { calls.push_back("options"); }
  void ReportUsage(const UnicodeString& event) override { calls.push_back("usage " + UTF8Encode(event)); }
  void SendRenderBegin() override { calls.push_back("begin"); }
  // The call is logged before the throw, so a failing build still leaves its "build" entry between
  // begin and end.
  void RunBuild() override {
    calls.push_back("build");
    if (buildRaises) throw std::runtime_error("build failed");
  }
  void PostRenderEnd() override { calls.push_back("end"); }

  // Matches whole entries only: "usage" alone would count nothing.
  int Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

// With this estimate the working folder needs 2.4 * 2,000,000,000 = 4,800,000,000 bytes, while the
// image and DVD folders need 2,000,000,000 each.
constexpr Int64 kEstimate = 2 * kGB;
// Together with the fixed 100 MiB the system temporary folder must have more than 140 MiB free.
constexpr Int64 kMenus = 40 * kMiB;
// Far above every requirement derived from the two sizes, so a case fails only on the folder it
// lowers itself.
constexpr Int64 kPlenty = 100 * kGB;

// Every test starts from a state that passes all checks and spoils one thing, so a refusal can be
// traced to that one change.
class OutputStartTest : public EnglishTexts {
protected:
  // A DVD folder build without a burner, every folder roomy.
  void SetUp() override {
    TStartState& s = stage.state;
    s.Kind = TOutputKind::Disc;
    s.Products = {false, false, false, true};
    s.DVDFolder = u"/home/u/Output";
    s.ImageFile = u"/home/u/Images/My DVD.iso";
    s.VideoFolder = u"/home/u/Videos";
    // The bar is set on its own and not worked out from EstimatedSize, so cases can move either
    // without touching the other. 45 is well below the question's threshold.
    s.CapacityBar = 45;
    s.EstimatedSize = kEstimate;
    s.MenuSize = kMenus;
    // Given with a separator while the fake knows "/tmp", so every passing case also proves that
    // the separator is dropped.
    s.SystemTempFolder = u"/tmp/";
    s.WorkingFolder = u"/home/u/Work";
    s.Usage.Target = TOutputTarget::DVD;
    s.Usage.SizeBytes = kEstimate;
    // "/home/u" is listed so that a missing folder below it has an existing parent; a check that
    // looked at the parent instead would wrongly pass.
    for (const char16_t* folder :
         {u"/tmp", u"/home/u/Output", u"/home/u/Images", u"/home/u/Videos", u"/home/u/Work", u"/home/u"})
      files.folders[folder] = kPlenty;
  }

  // A fresh stage and file system as SetUp leaves them.
  void Reset() {
    // The framework calls SetUp once per test, so a test that loops over cases must start each one
    // here or inherit the calls and free bytes of the last. Answers are cleared as well and have
    // to be set afterwards.
    stage = TFakeStage();
    files = TFakeFiles();
    SetUp();
  }

  // Use this instead of calling RunOutputStart directly, except where the build throws: an
  // exception would leave before the checks below.
  TStartOutcome Start() {
    const TStartOutcome outcome = RunOutputStart(stage, files);
    // Whatever happened, the main window saw as many ends as begins.
    EXPECT_EQ(stage.Count("begin"), stage.Count("end"));
    EXPECT_EQ(outcome.BuildRan, stage.Count("build") == 1);
    return outcome;
  }

  TFakeStage stage;
  TFakeFiles files;
};

TEST_F(OutputStartTest, PassingStartFillsSavesReportsAndBuildsInsideTheBracket) {
  // 240 seconds lies above 180 and not above 300, hence output_duration_3 below. The 2 GB estimate
  // is over 200 MiB, hence output_size_6.
  stage.state.Usage.DurationSeconds = 240;
  const TStartOutcome outcome = Start();
  EXPECT_EQ(outcome.Refusal, u"");
  // The complete log is compared, so an extra message or question fails too. State is read after
  // the save, and usage is reported only once the checks have passed, ahead of the begin message.
  EXPECT_EQ(stage.calls, (std::vector<std::string>{"leave", "fill", "save", "read", "usage output_dvd",
                                                   "usage output_16_9", "usage output_duration_3",
                                                   "usage output_size_6", "begin", "build", "end"}));
}

TEST_F(OutputStartTest, RefusalsEndStartWithOneMessageAndNoBuild) {
  struct Case {
    const char* name;
    // Runs after Reset and changes only what the case is about; the rest keeps the passing values
    // of SetUp.
    std::function<void(TStartState&, TFakeFiles&)> setup;
    bool answerYes;
    bool answerReplace;
    const char16_t* refusal;  // "" builds
    bool options;
  };
  const std::vector<Case> cases = {
      // Paths.
      {"image folder missing",
       [](TStartState& s, TFakeFiles&) {
         // The image is added to the DVD folder, not put in its place, so the folder's own checks
         // still have to pass.
         s.Products.Image = true;
         s.ImageFile = u"/nowhere/My DVD.iso";
       },
       false, false, u"INF_NotPath", false},
      {"image folder not round-trippable",
       [](TStartState& s, TFakeFiles&) {
         s.Products.Image = true;
         // A lone surrogate has no UTF-8 form, so the name would not survive conversion to a file
         // system path and back. This folder is also unknown to the fake, yet the answer is not
         // INF_NotPath: the encoding is judged before existence.
         s.ImageFile = UnicodeString(u"/home/u/") + char16_t(0xD800) + u"/My DVD.iso";
       },
       false, false, u"INF_NotSupportUnicodeFile", false},
      {"DVD folder missing",
       [](TStartState& s, TFakeFiles&) { s.DVDFolder = u"/home/u/Gone"; }, false, false, u"INF_NotPath", false},
      {"DVD folder with a trailing separator", [](TStartState& s, TFakeFiles&) { s.DVDFolder = u"/home/u/Output/"; },
       false, false, u"", false},
      {"DVD folder not round-trippable",
       [](TStartState& s, TFakeFiles&) { s.DVDFolder = UnicodeString(u"/home/u/") + char16_t(0xDC00); }, false,
       false, u"INF_NotSupportUnicodeFile", false},
      // Capacity, burning with a burner.
      {"bar 90 asks nothing",
       [](TStartState& s, TFakeFiles&) {
         // Burn and burner only. The answer is Yes, which would refuse if the question were put,
         // so a build proves that 90 asks nothing.
         s.Products = {true, true, false, false};
         s.CapacityBar = 90;
       },
       true, false, u"", false},
      {"bar 91, Yes goes back",
       [](TStartState& s, TFakeFiles&) {
         s.Products = {true, true, false, false};
         s.CapacityBar = 91;
       },
       true, false, u"INF_warningCapacity", false},
      {"bar 91, No builds",
       [](TStartState& s, TFakeFiles&) {
         s.Products = {true, true, false, false};
         // Together with the case above this shows that at 91 the answer alone decides.
         s.CapacityBar = 91;
       },
       false, false, u"", false},
      {"bar 100",
       [](TStartState& s, TFakeFiles&) {
         s.Products = {true, true, false, false};
         // At 100 there is no question any more: the refusal comes with an information message.
         s.CapacityBar = 100;
       },
       false, false, u"INF_CapacityOverRun", false},
      {"bar over 100",
       [](TStartState& s, TFakeFiles&) {
         s.Products = {true, true, false, false};
         s.CapacityBar = 127;
       },
       false, false, u"INF_CapacityOverRun", false},
      {"full bar without a burner makes the folder",
       [](TStartState& s, TFakeFiles&) {
         // The bar matters only when a disc will really be burnt; a folder on the hard disk may be
         // larger than a disc.
         s.Products = {true, false, false, true};
         s.CapacityBar = 100;
       },
       false, false, u"", false},
      {"full bar with burning unchecked makes the folder",
       [](TStartState& s, TFakeFiles&) {
         s.Products = {false, true, false, true};
         s.CapacityBar = 100;
       },
       false, false, u"", false},
      // The system temporary folder: strictly more than menus + 100 MiB.
      {"system temp exactly menus + 100 MiB",
       [](TStartState&, TFakeFiles& f) { f.folders[u"/tmp"] = kMenus + 100 * kMiB; }, false, false,
       u"NV.SysPathNotEnoughSpace", false},
      {"system temp one byte more", [](TStartState&, TFakeFiles& f) { f.folders[u"/tmp"] = kMenus + 100 * kMiB + 1; },
       false, false, u"", false},
      {"system temp unknown", [](TStartState& s, TFakeFiles&) { s.SystemTempFolder = u"/gone/"; }, false, false,
       u"NV.SysPathNotEnoughSpace", false},
      // Menus.
      {"menus of 1 GiB", [](TStartState& s, TFakeFiles&) { s.MenuSize = 1024 * kMiB; }, false, false,
       u"INF_LimitMenuSize", false},
      {"menus just under 1 GiB", [](TStartState& s, TFakeFiles&) { s.MenuSize = 1024 * kMiB - 1; }, false, false, u"",
       false},
      // The working folder: 2.4 x the estimate, the options opened on a shortfall.
      {"working folder exactly 2.4x",
       [](TStartState&, TFakeFiles& f) { f.folders[u"/home/u/Work"] = kEstimate * 24 / 10; }, false, false, u"",
       false},
      {"working folder one byte short",
       [](TStartState&, TFakeFiles& f) { f.folders[u"/home/u/Work"] = kEstimate * 24 / 10 - 1; }, false, false,
       u"NV.TempPathNotEnoughSpace", true},
      {"working folder 2.4x of an odd estimate rounds up",
       [](TStartState& s, TFakeFiles& f) {
         // 5 * 2.4 is exactly 12, so 11 free bytes are one too few. A factor cut down to the whole
         // number 2 would ask for 10 and let this pass.
         s.EstimatedSize = 5;  // 12 bytes
         f.folders[u"/home/u/Work"] = 11;
       },
       false, false, u"NV.TempPathNotEnoughSpace", true},
      // A working folder that is not there is named as missing, whatever
      // its free space reads (nothing).
      {"working folder missing", [](TStartState& s, TFakeFiles&) { s.WorkingFolder = u"/gone"; }, false, false,
       u"INF_WorkFolderMissing", true},
      {"working folder missing, named with a separator", [](TStartState& s, TFakeFiles&) { s.WorkingFolder = u"/gone/"; },
       false, false, u"INF_WorkFolderMissing", true},
      // The image file's folder and an existing image.
      {"image folder short",
       [](TStartState& s, TFakeFiles& f) {
         s.Products.Image = true;
         // One byte under the estimate refuses and the estimate itself, in the next case, passes.
         // Unlike the system temporary folder, equality is enough here.
         f.folders[u"/home/u/Images"] = kEstimate - 1;
       },
       false, false, u"NV.ISOPathNotEnoughSpace", false},
      {"image folder exactly the estimate",
       [](TStartState& s, TFakeFiles& f) {
         s.Products.Image = true;
         f.folders[u"/home/u/Images"] = kEstimate;
       },
       false, false, u"", false},
      {"existing image kept",
       [](TStartState& s, TFakeFiles& f) {
         s.Products.Image = true;
         // The folder has ample room, so Start gets as far as the replace question, and the answer
         // alone separates this case from the next.
         f.files.insert(u"/home/u/Images/My DVD.iso");
       },
       false, false, kReplaceRefused, false},
      {"existing image replaced",
       [](TStartState& s, TFakeFiles& f) {
         s.Products.Image = true;
         f.files.insert(u"/home/u/Images/My DVD.iso");
       },
       false, true, u"", false},
      // The DVD folder's room.
      {"DVD folder short", [](TStartState&, TFakeFiles& f) { f.folders[u"/home/u/Output"] = kEstimate - 1; }, false,
       false, u"NV.DVDPathNotEnoughSpace", false},
      {"DVD folder not made: its room is not asked",
       [](TStartState& s, TFakeFiles& f) {
         s.Products = {false, false, true, false};
         // No free byte at all, which would refuse at once if the room of a folder that is not
         // being made were looked at.
         f.folders[u"/home/u/Output"] = 0;
       },
       false, false, u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // Answers and setup come after Reset, which would wipe them.
    stage.answerYes = c.answerYes;
    stage.answerReplace = c.answerReplace;
    c.setup(stage.state, files);
    const TStartOutcome outcome = Start();
    // Compared as UTF-8 so that a failure prints readable ids.
    EXPECT_EQ(UTF8Encode(outcome.Refusal), UTF8Encode(c.refusal));
    EXPECT_EQ(stage.Count("options"), c.options ? 1 : 0);
    // The record is filled and the project saved before any check.
    ASSERT_GE(stage.calls.size(), 4u);
    // Holds for refused starts too: a user who is turned back keeps the saved project. The size
    // assertion before it keeps the range inside the log.
    EXPECT_EQ(std::vector<std::string>(stage.calls.begin(), stage.calls.begin() + 4),
              (std::vector<std::string>{"leave", "fill", "save", "read"}));
    // The question's text lands in messages as well, so it is subtracted to leave the information
    // messages. For bar 91 answered No that is 1 - 1 = 0.
    const bool asked = stage.Count("ask INF_warningCapacity") == 1;
    const bool replaceAsked = stage.Count("replace /home/u/Images/My DVD.iso") == 1;
    const int shown = int(stage.messages.size()) - (asked ? 1 : 0);
    // These outcomes show no information message: a build has nothing to say, and in the other two
    // the user has already answered a dialog.
    if (UnicodeString(c.refusal).empty() || c.refusal == UnicodeString(kReplaceRefused) ||
        c.refusal == UnicodeString(u"INF_warningCapacity")) {
      EXPECT_EQ(shown, 0);
    } else {
      EXPECT_EQ(shown, 1);
      EXPECT_EQ(stage.Count("info " + UTF8Encode(c.refusal)), 1);
    }
    // The replace dialog must appear exactly when the image file exists, neither for a new file
    // nor skipped for an old one.
    EXPECT_EQ(replaceAsked, files.files.count(u"/home/u/Images/My DVD.iso") != 0);
    EXPECT_EQ(stage.Count("usage output_dvd"), outcome.BuildRan ? 1 : 0);
  }
}

TEST_F(OutputStartTest, MessagesAreTheEnglishTextsWithTheirFoldersAndSizes) {
  // The trailing separator is kept in the message: the DVD folder is named as the state gives it,
  // while the working folder further down loses its separator.
  stage.state.DVDFolder = u"/home/u/Gone/";
  Start();
  ASSERT_EQ(stage.messages.size(), 1u);
  // Which folder is missing, and what to do about it.
  EXPECT_EQ(stage.messages[0], Format(GetLangString(u"INF_NotPath"), {UnicodeString(u"/home/u/Gone/")}) + u" " +
                                   GetLangString(u"INF_ChooseAnotherFolder"));
  EXPECT_NE(UTF8Encode(stage.messages[0]).find("\"/home/u/Gone/\" does not exist"), std::string::npos);
  EXPECT_NE(UTF8Encode(stage.messages[0]).find("choose another folder"), std::string::npos);

  Reset();
  // The message has to name the folder and the amount needed, so the user can tell how much to
  // free.
  files.folders[u"/tmp"] = 0;
  Start();
  ASSERT_EQ(stage.messages.size(), 1u);
  EXPECT_NE(UTF8Encode(stage.messages[0]).find("/tmp/"), std::string::npos);
  EXPECT_NE(UTF8Encode(stage.messages[0]).find("140.0MB"), std::string::npos);  // 40 MiB menus + 100 MiB

  // A missing working folder: which one, and where to choose another.
  Reset();
  stage.state.WorkingFolder = u"/home/u/Gone/";
  Start();
  ASSERT_EQ(stage.messages.size(), 1u);
  // The folder is named without the separator it was given with.
  EXPECT_EQ(stage.messages[0], Format(GetLangString(u"INF_WorkFolderMissing"), {UnicodeString(u"/home/u/Gone")}));
  EXPECT_NE(UTF8Encode(stage.messages[0]).find("\"/home/u/Gone\" does not exist"), std::string::npos);
  EXPECT_NE(UTF8Encode(stage.messages[0]).find("in the options"), std::string::npos);

  // Every message Start may show has an English text.
  for (const char16_t* id : {u"INF_NotPath", u"INF_NotSupportUnicodeFile", u"INF_warningCapacity",
                             u"INF_CapacityOverRun", u"INF_LimitMenuSize", u"NV.SysPathNotEnoughSpace",
                             u"NV.TempPathNotEnoughSpace", u"NV.VideoPathNotEnoughSpace", u"NV.ISOPathNotEnoughSpace",
                             u"NV.DVDPathNotEnoughSpace", u"INF_WorkFolderMissing"})
    EXPECT_NE(GetLangStringDef(id, u""), u"") << UTF8Encode(id);
}

TEST_F(OutputStartTest, FileOutputChecksTheFolderTheEditNames) {
  struct Case {
    const char16_t* edit;
    // Free bytes of the stick in every row. The first two rows set it to 0 while writing
    // elsewhere, so asking the wrong folder would refuse them.
    Int64 stickFree;
    const char16_t* refusal;
  } cases[] = {
      {u"/home/u/Videos", 0, u""},
      {u"/home/u/Videos/", 0, u""},
      // A stick mounted at /media/u/STICK: its parent has room, the stick not.
      {u"/media/u/STICK", kEstimate - 1, u"NV.VideoPathNotEnoughSpace"},
      {u"/media/u/STICK/", kEstimate - 1, u"NV.VideoPathNotEnoughSpace"},
      {u"/media/u/STICK", kEstimate, u""},  // exactly the estimate fits
      {u"/home/u/NotMadeYet", 0, u"INF_NotPath"},  // its parent exists
      {u"", 0, u"INF_NotPath"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.edit));
    Reset();
    // The parent has plenty of room, so a check that took the last path part for a file name and
    // measured the parent would miss the full stick.
    files.folders[u"/media/u"] = kPlenty;
    files.folders[u"/media/u/STICK"] = c.stickFree;
    stage.state.Kind = TOutputKind::File;
    stage.state.Usage.Target = TOutputTarget::Computer;
    stage.state.VideoFolder = c.edit;
    // With a full bar and burning on, a disc would be refused with INF_CapacityOverRun; file
    // output has to get past that.
    stage.state.Products = {true, true, true, true};  // DVD choices play no part
    stage.state.CapacityBar = 100;
    EXPECT_EQ(UTF8Encode(Start().Refusal), UTF8Encode(c.refusal));
    if (UnicodeString(c.refusal) != u"INF_NotPath") {
      // Only the output folder's room is asked; the DVD folders are not.
      EXPECT_EQ(files.freeAsked, std::vector<UnicodeString>{EditFolder(c.edit)});
    }
  }
}

// The end message must be posted on the way out of a failing build, or the main window would have
// seen a begin without its end. The exception itself still reaches the caller.
TEST_F(OutputStartTest, RenderEndIsPostedWhenTheBuildRaises) {
  stage.buildRaises = true;
  EXPECT_THROW(RunOutputStart(stage, files), std::runtime_error);
  ASSERT_GE(stage.calls.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(stage.calls.end() - 3, stage.calls.end()),
            (std::vector<std::string>{"begin", "build", "end"}));
}

// ---- Folders on the real file system -------------------------------------------------------------

TEST(OutputStartFoldersTest, WorkingFolderIsTheSettingOrTheSystemTemp) {
  InitComMgr();
  testsupport::TTempFolder home;
  // The unnamed stream closes at the end of the statement, so the file is complete on disk before
  // the store opens it.
  std::ofstream(home.Sub("user.xml")) << "<xml/>";
  TXmlConfig store(home.WSub("user.xml"));
  ASSERT_TRUE(store.HasObject());
  // The global now points at a local object, so it has to be cleared before the test returns. The
  // checks that follow are EXPECT and not ASSERT, which lets a failed one still reach that line.
  UserConfig = &store;
  TStartState state;
  // Without a TempPath setting the working folder falls back to the system temporary folder, so
  // both are equal here.
  StartFolders(state);
  EXPECT_EQ(state.SystemTempFolder, WideGetTempPath());
  EXPECT_EQ(state.WorkingFolder, WideGetTempPath());
  store.SetString(u"ProjectPathSetting", u"TempPath", home.WPath());
  // A second call picks up the new setting and overwrites the earlier value, so nothing from the
  // first call is kept.
  StartFolders(state);
  EXPECT_EQ(state.WorkingFolder, home.WPath());
  UserConfig = nullptr;
}

// Checks the real file system against the same contract the fake follows, above all -1 for a
// folder that is missing.
TEST(OutputStartFoldersTest, LocalFileSystemAnswersForFoldersWithOrWithoutSeparator) {
  testsupport::TTempFolder folder;
  std::ofstream(folder.Sub("image.iso")) << "x";
  const IStartFileSystem& files = LocalStartFileSystem();
  EXPECT_TRUE(files.FolderExists(folder.WPath()));
  EXPECT_TRUE(files.FolderExists(folder.WPath() + u"/"));
  // A file is not a folder, and further down a folder is not a file: existence alone must not
  // satisfy either question.
  EXPECT_FALSE(files.FolderExists(folder.WSub("image.iso")));
  EXPECT_TRUE(files.FileExists(folder.WSub("image.iso")));
  EXPECT_FALSE(files.FileExists(folder.WPath()));
  // The machine's free space is unknown, so only the sign can be checked; it tells an existing
  // folder from a missing one.
  EXPECT_GE(files.FreeBytes(folder.WPath()), 0);
  EXPECT_EQ(files.FreeBytes(folder.WSub("missing")), -1);
  EXPECT_EQ(EditFolder(u"/a/b/"), u"/a/b");
  EXPECT_EQ(EditFolder(u"/a/b//"), u"/a/b");
  // The root keeps its only separator. Stripping it would leave an empty name, which file output
  // refuses as a missing folder.
  EXPECT_EQ(EditFolder(u"/"), u"/");
}

}  // namespace
