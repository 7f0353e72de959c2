// The DVD folder build: each menu page's highlights put into its movie by
// spumux, the dvdauthor project (our XML writer), the tools run with fixed
// argument vectors, progress from their "STAT:" lines, errors from their
// other lines, and a full disk or a folder gone from the disk itself.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/DiskSpace.h"
#include "core/xml/KXxmldom.h"
#include "mediatime/MediaOwners.h"
#include "companions/COMSupport/DVDAuthorInternal.h"
#include "platform/rtl/ChildProcess.h"
#include "platform/rtl/FileDescriptor.h"
#include "platform/rtl/SysUtils.h"

namespace comsupport {

namespace {

// A private work folder below the system's temporary folder, removed with
// everything in it when the build ends.
class TWorkFolder {
public:
  TWorkFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumivo-author-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TWorkFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// The length of a movie file in seconds; 0 when it cannot be read.
double MovieSeconds(const std::string& path) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) != 0) return 0;
  const media::InputFilePtr file(opened);
  if (avformat_find_stream_info(file.get(), nullptr) < 0 || file->duration <= 0) return 0;
  return static_cast<double>(file->duration) / AV_TIME_BASE;
}

std::int64_t FileBytes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

// The page number (from 1) the disc was in when a title started is kept in
// this register, so the title can end back there.
constexpr const char* kPageRegister = "g3";

// Going back to the menu page a title was started from (page 1 when none).
std::string BackToMenu(const TAuthorSettings& settings) {
  std::string commands;
  for (std::size_t page = 2; page <= settings.Menus.size(); ++page)
    commands += "if (" + std::string(kPageRegister) + " eq " + std::to_string(page) + ") call vmgm menu " +
                std::to_string(page) + "; ";
  return commands + "call vmgm menu 1;";
}

// The button to highlight when the disc comes back to a menu page, as the
// page's highlight value (button number x 1024); 0 leaves the page's own.
constexpr const char* kButtonRegister = "g4";

// Going back to the menu page a title was started from (page 1 when none),
// the button of the title that ended highlighted there when it has one.
std::string BackToMenu(const TAuthorSettings& settings, const std::vector<TMenuPlan>& menus, std::size_t title) {
  std::string commands;
  for (std::size_t page = 1; page <= menus.size(); ++page) {
    const auto& buttons = menus[page - 1].Buttons;
    for (std::size_t b = 0; b < buttons.size(); ++b)
      if (buttons[b].Title == int(title + 1)) {
        commands += "if (" + std::string(kPageRegister) + " eq " + std::to_string(page) + ") " + kButtonRegister +
                    " = " + std::to_string((b + 1) * 1024) + "; ";
        break;
      }
  }
  return commands + BackToMenu(settings);
}

// What a title does when it ends: the next title with the loop choice (the
// last back to the menu, or to the start of a disc without one); else back
// to its menu page, or the disc stops.
std::string TitleEnd(const TAuthorSettings& settings, const std::vector<TMenuPlan>& menus, std::size_t index) {
  const bool last = index + 1 >= settings.Titles.size();
  if (settings.Loop && !last) return "jump title " + std::to_string(index + 2) + ";";
  if (!settings.Menus.empty()) return BackToMenu(settings, menus, index);
  return settings.Loop ? "jump title 1;" : "exit;";
}

void WriteProject(const TAuthorSettings& settings, const std::vector<TMenuPlan>& menus, const std::string& folder,
                  const std::string& file) {
  IXMLDocumentPtr document = NewXmlDocument();
  IXMLNodePtr root(document->CreateElement(u"dvdauthor"));
  document->SetDocumentElement(root);
  root->SetAttribute(u"dest", UTF8ToString(folder));
  root->SetAttribute(u"jumppad", u"0");
  // The standard and aspect are written for every domain: the tool's own
  // default (its environment) plays no part.
  const bool wide = settings.Aspect == 3;
  const auto describe = [&](const IXMLNodePtr& parent) {
    IXMLNodePtr video = parent->AddChildElement(u"video");
    video->SetAttribute(u"format", settings.Standard == dvdStandardNTSC ? u"ntsc" : u"pal");
    video->SetAttribute(u"aspect", wide ? u"16:9" : u"4:3");
    if (wide) video->SetAttribute(u"widescreen", u"nopanscan");
  };
  IXMLNodePtr vmgm = root->AddChildElement(u"vmgm");
  // The disc starts in the first menu page, or at title 1 without a menu.
  vmgm->AddChildElement(u"fpc")->SetText(menus.empty() ? u"jump title 1;" : u"jump vmgm menu 1;");
  IXMLNodePtr menuGroup = vmgm->AddChildElement(u"menus");
  describe(menuGroup);
  if (wide && !menus.empty()) {
    // The highlights are drawn on the anamorphic frame, as the page is.
    IXMLNodePtr stream = menuGroup->AddChildElement(u"subpicture")->AddChildElement(u"stream");
    stream->SetAttribute(u"id", u"0");
    stream->SetAttribute(u"mode", u"widescreen");
  }
  for (std::size_t p = 0; p < menus.size(); ++p) {
    const TMenuPlan& menu = menus[p];
    IXMLNodePtr pgc = menuGroup->AddChildElement(u"pgc");
    if (p == 0) pgc->SetAttribute(u"entry", u"title");
    // Back from a title, its button is the highlighted one (once).
    pgc->AddChildElement(u"pre")->SetText(UTF8ToString("if (" + std::string(kButtonRegister) + " gt 0) { button = " +
                                                        kButtonRegister + "; " + kButtonRegister + " = 0; }"));
    IXMLNodePtr vob = pgc->AddChildElement(u"vob");
    vob->SetAttribute(u"file", UTF8ToString(menu.Movie));
    if (!menu.Loops) vob->SetAttribute(u"pause", u"inf");
    for (const TMenuPlan::TButton& button : menu.Buttons) {
      IXMLNodePtr node = pgc->AddChildElement(u"button");
      node->SetAttribute(u"name", UTF8ToString(button.Name));
      node->SetText(UTF8ToString(button.Commands));
    }
    // A menu page plays again and again until a button is used.
    if (menu.Loops) pgc->AddChildElement(u"post")->SetText(u"jump cell 1;");
  }
  IXMLNodePtr titles = root->AddChildElement(u"titleset")->AddChildElement(u"titles");
  describe(titles);
  for (std::size_t i = 0; i < settings.Titles.size(); ++i) {
    IXMLNodePtr pgc = titles->AddChildElement(u"pgc");
    IXMLNodePtr vob = pgc->AddChildElement(u"vob");
    vob->SetAttribute(u"file", UTF8ToString(settings.Titles[i]));
    vob->SetAttribute(u"chapters", UTF8ToString(ChapterMarks(MovieSeconds(settings.Titles[i]))));
    pgc->AddChildElement(u"post")->SetText(UTF8ToString(TitleEnd(settings, menus, i)));
  }
  document->SaveToFile(UTF8ToString(file), 2, 65001);
}

// The spumux project of a menu page: its two highlight pictures from the
// start of the movie, forced on, with one button per area.
void WriteSubpictureProject(const TAuthorSettings& settings, const TMenuPlan& menu, const std::string& highlight,
                            const std::string& select, const std::string& file) {
  IXMLDocumentPtr document = NewXmlDocument();
  IXMLNodePtr root(document->CreateElement(u"subpictures"));
  document->SetDocumentElement(root);
  root->SetAttribute(u"format", settings.Standard == dvdStandardNTSC ? u"NTSC" : u"PAL");
  IXMLNodePtr spu = root->AddChildElement(u"stream")->AddChildElement(u"spu");
  spu->SetAttribute(u"start", u"00:00:00.00");
  spu->SetAttribute(u"force", u"yes");
  spu->SetAttribute(u"highlight", UTF8ToString(highlight));
  spu->SetAttribute(u"select", UTF8ToString(select));
  for (const TMenuPlan::TButton& button : menu.Buttons) {
    IXMLNodePtr node = spu->AddChildElement(u"button");
    node->SetAttribute(u"name", UTF8ToString(button.Name));
    node->SetAttribute(u"x0", IntToStr(button.Area.Left));
    node->SetAttribute(u"y0", IntToStr(button.Area.Top));
    node->SetAttribute(u"x1", IntToStr(button.Area.Right));
    node->SetAttribute(u"y1", IntToStr(button.Area.Bottom));
  }
  document->SaveToFile(UTF8ToString(file), 2, 65001);
}

// "STAT: VOBU 1234 at 56MB, 1 PGCs": the megabytes written so far; -1 for
// another line.
int MegabytesOfLine(const std::string& line) {
  const auto at = line.find(" at ");
  if (line.rfind("STAT: VOBU", 0) != 0 || at == std::string::npos) return -1;
  return std::atoi(line.c_str() + at + 4);
}

// The system error number a tool's line gives ("Error 28 ..." or
// "errno 28"); 0 when it gives none.
int ErrorNumberOfLine(const std::string& line) {
  for (const char* word : {"Error ", "error ", "errno "}) {
    for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
      const char* digits = line.c_str() + at + std::strlen(word);
      if (*digits >= '0' && *digits <= '9') return std::atoi(digits);
    }
  }
  return 0;
}

// "Error 0 -- Success": a line that reports a failure with no error in it.
bool NamesNoError(const std::string& line) {
  return line.find("Error 0 ") != std::string::npos || line.find(std::strerror(0)) != std::string::npos;
}

// A write that came short with no error ("Error 0 -- Success -- writing
// data"): a local disk does that only when it has no room left for the
// rest (the room it had went to the part that was written).
bool IsShortWriteLine(const std::string& line) {
  return NamesNoError(line) && line.find("writ") != std::string::npos;
}

// What a build wrote into its folder goes again unless the build is kept:
// the whole folder when the build made it, else VIDEO_TS and AUDIO_TS.
class TFolderUndo {
public:
  TFolderUndo(std::string folder, bool existed) : folder_(std::move(folder)), existed_(existed) {}
  ~TFolderUndo() {
    if (kept_) return;
    std::error_code ignored;
    if (!existed_) {
      std::filesystem::remove_all(folder_, ignored);
    } else {
      std::filesystem::remove_all(folder_ + "/VIDEO_TS", ignored);
      std::filesystem::remove_all(folder_ + "/AUDIO_TS", ignored);
    }
  }
  TFolderUndo(const TFolderUndo&) = delete;
  TFolderUndo& operator=(const TFolderUndo&) = delete;
  void Keep() { kept_ = true; }

private:
  std::string folder_;
  bool existed_;
  bool kept_ = false;
};

// One tool run: its lines to the log, its last error line.
struct TToolRun {
  std::mutex Lock;
  std::string LastError, LastLine;

  // The exit code, or -1 when it did not start (LastError says why).
  int Run(const TChildOptions& options, const std::function<void(const std::string&)>& onLine) {
    TChildProcess child;
    std::string startError;
    const bool started = child.Start(
        options,
        [&](const std::string& line) {
          AuthorLog(line);
          {
            std::lock_guard<std::mutex> guard(Lock);
            if (line.rfind("ERR:", 0) == 0) LastError = line;
            if (!line.empty()) LastLine = line;
          }
          if (onLine) onLine(line);
        },
        startError);
    if (!started) {
      AuthorLog(options.Program + ": " + startError);
      std::lock_guard<std::mutex> guard(Lock);
      LastError = startError;
      return -1;
    }
    return child.Wait();
  }
  // Why it failed, told by the folder it wrote into as it is now.
  TAuthorResult Failure(const std::string& folder) {
    TToolEnd end;
    std::error_code ignored;
    end.FolderThere = std::filesystem::is_directory(folder, ignored);
    end.FreeBytes = end.FolderThere ? GetDiskFreeBytes(UTF8ToString(folder)) : -1;
    std::lock_guard<std::mutex> guard(Lock);
    end.ErrorLine = LastError.empty() ? LastLine : LastError;
    return ToolFailure(end);
  }
};

// "STAT: 0:00:01.250" of spumux: the seconds of the movie done; -1 for
// another line.
double SecondsOfLine(const std::string& line) {
  int h = 0, m = 0;
  double sec = 0;
  if (line.rfind("STAT: ", 0) != 0 || std::sscanf(line.c_str() + 6, "%d:%d:%lf", &h, &m, &sec) != 3) return -1;
  return h * 3600.0 + m * 60.0 + sec;
}

}  // namespace

TAuthorResult ToolFailure(const TToolEnd& end) {
  if (!end.FolderThere) return {DVDAUTHOR_E_FOLDERGONE, end.ErrorLine};
  if ((end.FreeBytes >= 0 && end.FreeBytes < kRoomForAWrite) || IsDiskFullError(ErrorNumberOfLine(end.ErrorLine)) ||
      IsShortWriteLine(end.ErrorLine))
    return {DVDAUTHOR_E_DISKFULL, std::string()};
  // A line that names no error ("Error 0 -- Success") says nothing of the
  // cause: the log keeps it, the user is not shown it as one.
  if (NamesNoError(end.ErrorLine)) return {E_FAIL, std::string()};
  return {E_FAIL, end.ErrorLine};
}

bool PlanMenus(const TAuthorSettings& settings, std::vector<TMenuPlan>& plans, std::string& error) {
  plans.clear();
  const int titles = int(settings.Titles.size()), pages = int(settings.Menus.size());
  for (int p = 0; p < pages; ++p) {
    const TAuthorMenu& menu = settings.Menus[std::size_t(p)];
    TMenuPlan plan;
    plan.Movie = menu.Movie;
    plan.Loops = menu.IsMenu;
    const std::string page = std::to_string(p + 1);
    const std::string startTitle = std::string(kPageRegister) + " = " + page + "; jump title ";
    for (const TAuthorButton& button : menu.Buttons) {
      TMenuPlan::TButton b;
      b.Area = MenuButtonArea(button, settings);
      if (b.Area.Empty()) {
        AuthorLog("menu page " + page + ": a button lies outside the picture and is left out");
        continue;
      }
      // Frames name their title from 1; the others number the titles from
      // 0 and then the pages.
      const int target = button.Kind == dvdButtonFrame ? button.Target - 1 : button.Target;
      if (target >= 0 && target < titles) {
        b.Commands = startTitle + std::to_string(target + 1) + ";";
        b.Title = target + 1;
      } else if (button.Kind != dvdButtonFrame && target >= titles && target < titles + pages) {
        b.Commands = "jump vmgm menu " + std::to_string(target - titles + 1) + ";";
      } else {
        error = "menu page " + page + ": a button leads to " +
                (button.Kind == dvdButtonFrame ? "title " + std::to_string(button.Target)
                                               : "target " + std::to_string(button.Target)) +
                ", which the disc does not have";
        return false;
      }
      b.Name = "b" + std::to_string(plan.Buttons.size() + 1);
      plan.Buttons.push_back(std::move(b));
    }
    plans.push_back(std::move(plan));
  }
  return true;
}

TAuthorResult BuildDVDFolder(const TAuthorSettings& settings, const std::string& folder,
                             const TAuthorProgress& progress) {
  const auto report = [&](Integer kind, Integer a, Integer b) {
    if (progress.Report) progress.Report(kind, a, b);
  };
  if (settings.Titles.empty() || folder.empty()) return {E_INVALIDARG, std::string()};
  std::vector<TMenuPlan> menus;
  std::string planError;
  if (!PlanMenus(settings, menus, planError)) {
    AuthorLog(planError);
    return {E_INVALIDARG, planError};
  }
  std::size_t highlighted = 0;
  for (const TMenuPlan& menu : menus) highlighted += menu.Buttons.empty() ? 0 : 1;
  const std::string tool = FindProgram("dvdauthor");
  const std::string subpictureTool = highlighted ? FindProgram("spumux") : std::string();
  const char* missing = tool.empty() ? "dvdauthor" : highlighted && subpictureTool.empty() ? "spumux" : nullptr;
  if (missing) {
    AuthorLog(std::string(missing) + " is not installed");
    return {DVDAUTHOR_E_TOOLMISSING, missing};
  }
  TWorkFolder work;
  if (work.Path().empty()) return {E_FAIL, "no work folder"};

  std::error_code error;
  const bool existed = std::filesystem::exists(folder, error);
  std::filesystem::create_directories(folder, error);
  if (error) {
    AuthorLog("cannot create " + folder + ": " + error.message());
    // A folder the user chose that cannot take the DVD's is told as such.
    const HRESULT why = IsDiskFullError(error.value())     ? DVDAUTHOR_E_DISKFULL
                        : IsFolderGoneError(error.value()) ? DVDAUTHOR_E_FOLDERGONE
                                                           : E_FAIL;
    return {why, error.message()};
  }
  // A failed build leaves nothing of its own behind.
  TFolderUndo undo(folder, existed);

  // Steps: the highlights of each menu page that has buttons, then the folder.
  const Integer steps = Integer(highlighted) + 1;
  Integer step = 0;
  report(0, step, steps);

  // Each page's highlights go into a copy of its movie in the work folder.
  for (std::size_t p = 0; p < menus.size(); ++p) {
    TMenuPlan& menu = menus[p];
    if (menu.Buttons.empty()) continue;
    const std::string base = work.Path() + "/menu" + std::to_string(p + 1);
    std::string drawError;
    if (!WriteMenuHighlights(settings, settings.Menus[p], base + "_highlight.png", base + "_select.png", drawError))
      return {E_FAIL, drawError};
    try {
      WriteSubpictureProject(settings, menu, base + "_highlight.png", base + "_select.png", base + ".xml");
    } catch (const std::exception& e) {
      return {E_FAIL, e.what()};
    }
    const TFileDescriptor input(::open(menu.Movie.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input) return {E_FAIL, "cannot read " + menu.Movie + ": " + std::strerror(errno)};
    const std::string output = base + ".mpg";
    const TFileDescriptor written(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!written) return {IsDiskFullError(errno) ? DVDAUTHOR_E_DISKFULL : E_FAIL, std::strerror(errno)};
    const double seconds = std::max(0.1, MovieSeconds(menu.Movie));
    int shown = -1;
    TToolRun run;
    const int status = run.Run({subpictureTool, {"-m", "dvd", "-s", "0", base + ".xml"}, work.Path(), written.Get(),
                                input.Get()},
                               [&](const std::string& line) {
                                 const double done = SecondsOfLine(line);
                                 if (done < 0) return;
                                 const int percent = std::min(99, int(std::lround(100.0 * done / seconds)));
                                 if (percent > shown) {
                                   shown = percent;
                                   report(1, percent, 0);
                                 }
                               });
    if (status != 0) return run.Failure(work.Path());
    report(1, 100, 0);
    menu.Movie = output;
    report(0, ++step, steps);
  }

  const std::string project = work.Path() + "/dvd.xml";
  try {
    WriteProject(settings, menus, folder, project);
  } catch (const std::exception& e) {
    return {E_FAIL, e.what()};
  }
  std::int64_t total = 0;
  for (const std::string& title : settings.Titles) total += FileBytes(title);
  for (const TMenuPlan& menu : menus) total += FileBytes(menu.Movie);
  const double totalMegabytes = std::max(1.0, static_cast<double>(total) / (1024.0 * 1024.0));

  int shown = -1;
  TToolRun run;
  // The tool reads its project from the work folder; its own defaults (the
  // TV standard of the environment) play no part: the project names both.
  const int status = run.Run({tool, {"-x", project}, work.Path()}, [&](const std::string& line) {
    const int megabytes = MegabytesOfLine(line);
    if (megabytes < 0) return;
    const int percent = std::min(99, static_cast<int>(std::lround(100.0 * megabytes / totalMegabytes)));
    if (percent > shown) {
      shown = percent;
      report(1, percent, 0);
    }
  });
  if (status != 0 || !std::filesystem::exists(folder + "/VIDEO_TS/VIDEO_TS.IFO")) return run.Failure(folder);
  undo.Keep();
  report(1, 100, 0);
  report(0, steps, steps);
  return {S_OK, std::string()};
}

}  // namespace comsupport
