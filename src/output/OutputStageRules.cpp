/*
 * Holds the decisions of the output stage: how full the disc is, which controls are enabled, which
 * usage events describe a build, the default TV standard, and whether a build may start. Most
 * functions are plain calculations on their arguments; the start checks also question a file
 * system and show messages through a host. RunOutputStart drives the start: it lets the host save
 * its state, reads one snapshot of it and runs the checks in order. A check returns an empty
 * string to pass, or the id of its refusal, and the first refusal ends the start. Only then are
 * usage events reported and the build run.
 */
#include "output/OutputStageRules.h"

#include <algorithm>
#include <cstdlib>

#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "output/Convertor.h"
#include "output/OutputProfiles.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr Int64 kMiB = 1048576;
// What the system temporary folder must hold beyond the menus.
constexpr Int64 kMenuReserve = 100 * kMiB;
// Menus this large or larger are refused.
constexpr Int64 kMenuLimit = 1024 * kMiB;

// The language's text with one or two %s filled in.
UnicodeString LangText(const char16_t* id, std::initializer_list<TVarRec> args = {}) {
  const UnicodeString text = GetLangString(id);
  return args.size() == 0 ? text : Format(text, args);
}

// Shows the message and hands back its id, so a check can show and return its refusal in one
// statement. The id must not be empty, since an empty result means the check passed.
UnicodeString Refuse(IStartMessages& host, const char16_t* id, std::initializer_list<TVarRec> args = {}) {
  host.ShowInformation(id, LangText(id, args));
  return id;
}

// A folder the build would write to is missing: the box says which, and
// what the user can do about it.
UnicodeString RefuseMissingFolder(IStartMessages& host, const UnicodeString& folder) {
  host.ShowInformation(u"INF_NotPath", LangText(u"INF_NotPath", {folder}) + u" " + LangText(u"INF_ChooseAnotherFolder"));
  return u"INF_NotPath";
}

}  // namespace

// ---- Disc usage -----------------------------------------------------------------------------
Int64 DiscCapacity(Integer discTypeIndex) {
  // Decimal bytes, not binary gigabytes. Every index other than D9's gets the smaller capacity.
  return TDiscType(discTypeIndex) == TDiscType::D9 ? 8'500'000'000 : 4'700'000'000;
}

// Whole percent of the capacity, rounded down and held to 0 to 100; an unknown or zero size on
// either side gives 0. For example 4,254,000,000 of 4,700,000,000 bytes is 90.5 percent and gives
// 90.
Integer DiscBarPosition(Int64 estimatedBytes, Int64 capacityBytes) {
  if (capacityBytes <= 0 || estimatedBytes <= 0) return 0;
  // The product is taken in 128 bits because a large estimate times 100 could overflow Int64. The
  // limit of 100 is applied before narrowing, so the cast cannot lose digits.
  const __int128 percent = static_cast<__int128>(estimatedBytes) * 100 / capacityBytes;
  return static_cast<Integer>(std::min<__int128>(percent, 100));
}

TDiscUsage DiscUsage(Int64 estimatedBytes, Integer discTypeIndex) {
  TDiscUsage usage;
  usage.Capacity = DiscCapacity(discTypeIndex);
  usage.Position = DiscBarPosition(estimatedBytes, usage.Capacity);
  // Position is a whole percent, so the warning skin begins at 91: from 4,277,000,000 bytes on a
  // 4,700,000,000 byte disc.
  usage.Skin = usage.Position > 90 ? u"WarningCapacitance" : u"Capacitance";
  // The label shows the real estimate, so it can read more than the capacity while the bar stays
  // at 100.
  usage.Label = FormatFileSize(std::max<Int64>(estimatedBytes, 0)) + u"/" + FormatFileSize(usage.Capacity);
  return usage;
}

// ---- Start button and burn controls -----------------------------------------------------------
bool StartButtonEnabled(TOutputKind kind, const TDVDProducts& p) {
  // For a disc at least one product must be chosen, and burning counts only with a burner present.
  if (kind != TOutputKind::Disc) return true;
  return (p.Burn && p.BurnerPresent) || p.Image || p.Folder;
}

TBurnControlStates BurnControlStates(bool burnChecked, bool burnerPresent) {
  return {burnerPresent, burnChecked && burnerPresent};
}

bool VolumeLabelEnabled(const TBurnControlStates& burn, bool imageChecked) { return burn.BurnOptions || imageChecked; }

// ---- Volume label -----------------------------------------------------------------------------
bool VolumeLabelKeyAccepted(char16_t key) {
  // Only unaccented Latin letters, digits, underscore and blank may be typed. Codes 8 and 127 are
  // backspace and delete, let through so the text can still be edited.
  return (key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'Z') || (key >= u'a' && key <= u'z') || key == u'_' ||
         key == u' ' || key == 127 || key == 8;
}

// ---- Usage events -----------------------------------------------------------------------------
std::array<UnicodeString, 4> OutputUsageEvents(const TOutputUsage& u) {
  // Indexed by the number of TOutputTarget, so the order here must follow that enumeration and a
  // new target needs its entry at the same position.
  static constexpr const char16_t* kTargets[] = {u"output_dvd",  u"output_local",  u"output_hd",
                                                 u"output_apple", u"output_mobile", u"output_youtube"};
  std::array<UnicodeString, 4> events;
  events[0] = kTargets[static_cast<int>(u.Target)];

  if (u.Target == TOutputTarget::DVD) {
    events[1] = u.AspectKind == 2 ? u"output_4_3" : u"output_16_9";
  } else {
    // Height ÷ Width exactly 0.75 or 0.5625, compared without rounding.
    const Int64 w = u.Width, h = u.Height;
    // 640 by 480 gives 1920 on both sides and counts as 4:3; 1280 by 720 gives 11520 on both sides
    // of the next test. 720 by 480 matches neither. The test for a positive width keeps 0 by 0
    // from passing as 4:3.
    if (w > 0 && h * 4 == w * 3)
      events[1] = u"output_4_3";
    else if (w > 0 && h * 16 == w * 9)
      events[1] = u"output_16_9";
    else
      events[1] = u"output_other";
  }

  // Upper bounds in minutes, each belonging to its own bucket: exactly 3 minutes gives 2, 3.5
  // gives 3, and anything above 15 gives 6.
  static constexpr double kMinutes[] = {1, 3, 5, 10, 15};
  const double minutes = u.DurationSeconds / 60.0;
  int bucket = 1;
  for (const double bound : kMinutes) {
    if (minutes <= bound) break;
    ++bucket;
  }
  events[2] = u"output_duration_" + IntToStr(bucket);

  // Same scheme in MiB: exactly 10 MiB gives 1, one byte more gives 2, and above 200 MiB gives 6.
  static constexpr Int64 kMiBs[] = {10, 30, 50, 100, 200};
  bucket = 1;
  for (const Int64 bound : kMiBs) {
    if (u.SizeBytes <= bound * kMiB) break;
    ++bucket;
  }
  events[3] = u"output_size_" + IntToStr(bucket);
  return events;
}

// ---- Default TV standard ----------------------------------------------------------------------
namespace {

// The table is searched both by language with territory and by Id. Both searches stop at the first
// match, so a repeated pair or Id further down has no effect.
struct TLocaleId {
  const char* Language;
  const char* Territory;
  Integer Id;
  bool NTSC;
};

// Language and territory to language id; NTSC marks the languages of the
// countries whose discs are NTSC. The PAL rows name common locales that
// share a language with an NTSC row: the territory decides.
constexpr TLocaleId kLocales[] = {
    {"en", "US", 0x0409, true},  {"en", "CA", 0x1009, true},  {"en", "PH", 0x3409, true},
    {"en", "TT", 0x2C09, true},  {"es", "MX", 0x080A, true},  {"es", "GT", 0x100A, true},
    {"es", "CR", 0x140A, true},  {"es", "PA", 0x180A, true},  {"es", "VE", 0x200A, true},
    {"es", "CO", 0x240A, true},  {"es", "PE", 0x280A, true},  {"es", "CL", 0x340A, true},
    {"es", "BO", 0x400A, true},  {"es", "PR", 0x500A, true},  {"fr", "CD", 0x240C, true},
    {"ja", "JP", 0x0411, true},  {"ko", "KR", 0x0412, true},  {"zh", "TW", 0x0404, true},
    {"ky", "KG", 0x0440, true},  {"en", "GB", 0x0809, false}, {"en", "AU", 0x0C09, false},
    {"es", "ES", 0x0C0A, false}, {"es", "AR", 0x2C0A, false}, {"fr", "FR", 0x040C, false},
    {"de", "DE", 0x0407, false}, {"it", "IT", 0x0410, false}, {"zh", "CN", 0x0804, false},
    {"pt", "BR", 0x0416, false}, {"ru", "RU", 0x0419, false},
};

}  // namespace

// "en_US.UTF-8" is cut to "en_US", split into "en" and "US", and gives 0x0409. A name without a
// territory, such as "C", gives 0, as does a pair not in the table. Case matters in the
// comparison.
Integer LocaleLanguageId(const AnsiString& locale) {
  // "ll_TT.codeset@modifier": language up to "_", territory up to "." or "@".
  const std::size_t end = locale.find_first_of(".@");
  const AnsiString name = locale.substr(0, end);
  const std::size_t sep = name.find('_');
  if (sep == AnsiString::npos) return 0;
  const AnsiString language = name.substr(0, sep), territory = name.substr(sep + 1);
  for (const TLocaleId& row : kLocales)
    if (language == row.Language && territory == row.Territory) return row.Id;
  return 0;
}

Integer UserLanguageId(const TEnvironmentProc& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = env ? env(name) : std::getenv(name);
    // The first variable that is set and not empty decides, even when its locale is unknown:
    // LC_ALL "C" gives 0 although LANG may say "en_US".
    if (value && *value) return LocaleLanguageId(value);
  }
  return 0;
}

// An id missing from the table, 0 included, falls back to PAL.
TTVStandard TVStandardForLanguage(Integer languageId) {
  for (const TLocaleId& row : kLocales)
    if (row.Id == languageId) return row.NTSC ? TTVStandard::NTSC : TTVStandard::PAL;
  return TTVStandard::PAL;
}

TTVStandard DefaultTVStandard(const TEnvironmentProc& env) { return TVStandardForLanguage(UserLanguageId(env)); }

// ---- Start --------------------------------------------------------------------------------------
namespace {

class TLocalStartFileSystem final : public IStartFileSystem {
public:
  bool FolderExists(const UnicodeString& folder) const override { return WideDirectoryExists(folder); }
  bool FileExists(const UnicodeString& path) const override { return WideFileExists(path); }
  Int64 FreeBytes(const UnicodeString& folder) const override { return GetDiskFreeBytes(folder); }
};

}  // namespace

const IStartFileSystem& LocalStartFileSystem() {
  static const TLocalStartFileSystem files;
  return files;
}

// Drops trailing separators of either kind but keeps the last character, so "/" stays "/" and
// "/video//" becomes "/video". Empty text stays empty.
UnicodeString EditFolder(const UnicodeString& text) {
  UnicodeString folder = text;
  while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\')) folder.pop_back();
  return folder;
}

void StartFolders(TStartState& state) {
  state.SystemTempFolder = WideGetTempPath();
  state.WorkingFolder = WorkingFolder();
}

UnicodeString CheckVideoFolder(IStartMessages& messages, const UnicodeString& folder, Int64 estimated,
                               TRoomNeeded need, const IStartFileSystem& files) {
  // The folder itself must exist, not only its parent: a folder that is not
  // there has no free space to read, and is named as missing.
  if (!files.FolderExists(EditFolder(folder))) return RefuseMissingFolder(messages, folder);
  const Int64 free = files.FreeBytes(EditFolder(folder));
  LogInfo(u"Free disksize(" + IntToStr(free) + u")bytes,Need disksize(" + IntToStr(estimated) + u")bytes");
  // With AtLeast, free space equal to the estimate passes; otherwise there must be more than the
  // estimate.
  if (need == TRoomNeeded::AtLeast ? free < estimated : free <= estimated)
    return Refuse(messages, u"NV.VideoPathNotEnoughSpace");
  return u"";
}

// Looks only at the products chosen, in the order image, folder, burn, and stops at the first
// refusal.
UnicodeString CheckStartPaths(IOutputStartHost& host, const TStartState& s, const IStartFileSystem& files) {
  if (s.Products.Image) {
    const UnicodeString folder = EditFolder(WideExtractFilePath(s.ImageFile));
    if (!IsAnsiSafeText(folder)) return Refuse(host, u"INF_NotSupportUnicodeFile");
    if (!files.FolderExists(folder)) return RefuseMissingFolder(host, folder);
  }
  if (s.Products.Folder) {
    if (!IsAnsiSafeText(s.DVDFolder)) return Refuse(host, u"INF_NotSupportUnicodeFile");
    if (!files.FolderExists(EditFolder(s.DVDFolder))) return RefuseMissingFolder(host, s.DVDFolder);
  }
  if (s.Products.Burn && s.Products.BurnerPresent) {
    // The bar holds its position to 100; anything at or past it is over.
    const Integer bar = std::clamp<Integer>(s.CapacityBar, 0, 100);
    if (bar >= 100) return Refuse(host, u"INF_CapacityOverRun");
    // Reached with 91 to 99 percent. A true answer ends the start with this id, a false one
    // carries on.
    if (bar > 90 && host.AskYesNo(u"INF_warningCapacity", LangText(u"INF_warningCapacity")))
      return u"INF_warningCapacity";
  }
  return u"";
}

// RunOutputStart calls this after CheckStartPaths, which has already found the image and DVD
// folders to exist, so only the working folder is tested for existence here.
UnicodeString CheckFreeSpace(IOutputStartHost& host, const TStartState& s, const IStartFileSystem& files) {
  const Int64 estimated = s.EstimatedSize;
  const Int64 systemFree = files.FreeBytes(EditFolder(s.SystemTempFolder));
  LogInfo(s.SystemTempFolder + u"  Free Space is " + IntToStr(systemFree));
  const Int64 menusNeed = s.MenuSize + kMenuReserve;
  const UnicodeString need = FormatFileSize(menusNeed);
  // The bound itself is not enough: menus of 50 MiB need more than 150 MiB free.
  if (!(systemFree > menusNeed)) return Refuse(host, u"NV.SysPathNotEnoughSpace", {s.SystemTempFolder, need});
  if (s.MenuSize >= kMenuLimit) return Refuse(host, u"INF_LimitMenuSize", {s.SystemTempFolder, need});

  // A working folder that is not there has no free space to read: it is
  // named as missing, not as short of room, and the options open to choose
  // another.
  if (!files.FolderExists(EditFolder(s.WorkingFolder))) {
    const UnicodeString refusal = Refuse(host, u"INF_WorkFolderMissing", {EditFolder(s.WorkingFolder)});
    // The options open after the message has been shown. The refusal is still returned, so
    // choosing another folder there does not resume this start.
    host.ShowOptions();
    return refusal;
  }
  // 2.4 × the estimate, compared as free × 10 against estimate × 24 so the
  // exact bound passes.
  const Int64 workingFree = files.FreeBytes(EditFolder(s.WorkingFolder));
  LogInfo(u"(Temp Path) " + s.WorkingFolder + u"  Free Space is: " + IntToStr(workingFree));
  LogInfo(u"Total Video Size is: " + IntToStr(estimated));
  // An estimate of 1,000,000,000 bytes needs 2,400,000,000 free: both products are then
  // 24,000,000,000 and the check passes. 128 bits keep the products from overflowing.
  if (static_cast<__int128>(workingFree) * 10 < static_cast<__int128>(estimated) * 24) {
    const UnicodeString refusal = Refuse(host, u"NV.TempPathNotEnoughSpace");
    host.ShowOptions();
    return refusal;
  }

  if (s.Products.Image) {
    if (files.FreeBytes(EditFolder(WideExtractFilePath(s.ImageFile))) < estimated)
      return Refuse(host, u"NV.ISOPathNotEnoughSpace");
    // The user is asked about replacing an existing image only once there is room for the new one.
    if (files.FileExists(s.ImageFile) && !host.AskReplaceFile(s.ImageFile)) return kReplaceRefused;
  }
  if (s.Products.Folder && files.FreeBytes(EditFolder(s.DVDFolder)) < estimated)
    return Refuse(host, u"NV.DVDPathNotEnoughSpace");
  return u"";
}

TStartOutcome RunOutputStart(IOutputStartHost& host, const IStartFileSystem& files) {
  host.LeaveDesigner();
  host.FillRecord();
  host.SaveProject();
  // Read once, after the record is filled and the project saved, so the checks and the usage
  // events all work from the same values.
  const TStartState state = host.ReadStartState();

  TStartOutcome outcome;
  if (state.Kind == TOutputKind::Disc) {
    outcome.Refusal = CheckStartPaths(host, state, files);
    if (outcome.Refusal.empty()) outcome.Refusal = CheckFreeSpace(host, state, files);
  } else {
    outcome.Refusal = CheckVideoFolder(host, state.VideoFolder, state.EstimatedSize, TRoomNeeded::AtLeast, files);
  }
  // A refused start leaves here, before usage is reported or the main window hears of a build.
  if (!outcome.Refusal.empty()) return outcome;

  for (const UnicodeString& event : OutputUsageEvents(state.Usage)) host.ReportUsage(event);

  // Comes before the guard below is made, so the end is posted only when this call has returned.
  host.SendRenderBegin();
  // Once the main window is told a build begins, it is told it ended,
  // however the build dialog leaves.
  struct TRenderEnd {
    IOutputStartHost& host;
    ~TRenderEnd() { host.PostRenderEnd(); }
  } end{host};
  // Says that the build was started, not that it succeeded.
  outcome.BuildRan = true;
  host.RunBuild();
  return outcome;
}
