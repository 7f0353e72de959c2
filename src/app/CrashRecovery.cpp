/*
 * Keeps the crash backup's path and mode as text in the per-user settings, and turns the auto-save
 * minutes into milliseconds. Lookups check the disk as well as the record, and clearing handles
 * both. Powering off clears first, then calls the replaceable function or, with none set, logind.
 */
#include "app/CrashRecovery.h"

#include <systemd/sd-bus.h>

#include "core/LogUtils.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr char16_t kSection[] = u"Exception";
constexpr char16_t kKey[] = u"ProjectPath";
constexpr char16_t kModeKey[] = u"ProjectMode";
constexpr Cardinal kDefaultMinutes = 15;

// logind's PowerOff, not interactive: the user chose it before the build.
bool LogindPowerOff() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int result = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                        "org.freedesktop.login1.Manager", "PowerOff", &error, nullptr, "b", 0);
  // error.message may be null, hence the substitute text; the error and the bus are released on
  // success and refusal alike.
  if (result < 0) LogInfo(u"Power off refused: " + UTF8ToString(error.message ? error.message : "no answer"));
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return result >= 0;
}

TPowerOffProc powerOff;

}  // namespace

UnicodeString GetCrashRecoveryProject() {
  if (!UserConfig) return UnicodeString();
  const UnicodeString path = UserConfig->GetString(kSection, kKey, UnicodeString());
  return !path.empty() && WideFileExists(path) ? path : UnicodeString();
}

void ClearCrashRecoveryProject() {
  const UnicodeString path = GetCrashRecoveryProject();
  if (!path.empty()) WideDeleteFile(path);
  // Emptied even when the file was already gone, so a stale path does not linger.
  if (UserConfig) UserConfig->SetString(kSection, kKey, UnicodeString());
}

void SetCrashRecoveryProject(const UnicodeString& path, Integer mode) {
  if (!UserConfig) return;
  UserConfig->SetString(kSection, kKey, path);
  // Any mode but 0 or 1 is stored as empty text, which GetCrashRecoveryMode reads back as -1.
  UserConfig->SetString(kSection, kModeKey, mode == 0 || mode == 1 ? IntToStr(mode) : UnicodeString());
}

Integer GetCrashRecoveryMode() {
  if (!UserConfig) return -1;
  const UnicodeString text = UserConfig->GetString(kSection, kModeKey, UnicodeString());
  return text == u"0" ? 0 : text == u"1" ? 1 : -1;
}

Cardinal AutoSaveIntervalMs(const UnicodeString& minutes) {
  Integer value = 0;
  // "20" gives 1,200,000 ms; "0" falls back to 15 minutes, 900,000 ms. The ceiling of 10080
  // minutes is 604,800,000 ms, which still fits a Cardinal.
  if (!TryTextToSettingInt(minutes, value) || value < 1 || value > 24 * 60 * 7) value = kDefaultMinutes;
  return static_cast<Cardinal>(value) * 60000u;
}

Cardinal AutoSaveIntervalMs() {
  return AutoSaveIntervalMs(ProgramConfig ? ProgramConfig->GetString(u"AutoSave", u"SaveInterval", u"15") : u"15");
}

bool ShutdownComputer() {
  // Done before the request, as the process may be ended soon after it; a refusal does not bring
  // the backup back.
  ClearCrashRecoveryProject();
  return powerOff ? powerOff() : LogindPowerOff();
}

TPowerOffProc SetPowerOffProc(TPowerOffProc proc) {
  TPowerOffProc old = std::move(powerOff);
  powerOff = std::move(proc);
  return old;
}
