// The DVD folder build: the dvdauthor project (our XML writer), the tool run
// with a fixed argument vector, progress from its "STAT:" lines, errors and
// a full disk from its other lines.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Common/VCLComponents/KXControls/KXxmldom.h"
#include "companions/MediaTime/MediaOwners.h"
#include "companions/COMSupport/DVDAuthorInternal.h"
#include "platform/rtl/ChildProcess.h"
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

// What a title does when it ends: the next title with the loop choice (the
// last back to the start of the disc), else the disc stops.
std::string TitleEnd(const TAuthorSettings& settings, std::size_t index) {
  if (!settings.Loop) return "exit;";
  const std::size_t next = index + 1 < settings.Titles.size() ? index + 2 : 1;
  return "jump title " + std::to_string(next) + ";";
}

void WriteProject(const TAuthorSettings& settings, const std::string& folder, const std::string& file) {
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
  // Without a menu the disc starts at title 1.
  IXMLNodePtr vmgm = root->AddChildElement(u"vmgm");
  vmgm->AddChildElement(u"fpc")->SetText(u"jump title 1;");
  describe(vmgm->AddChildElement(u"menus"));
  IXMLNodePtr titles = root->AddChildElement(u"titleset")->AddChildElement(u"titles");
  describe(titles);
  for (std::size_t i = 0; i < settings.Titles.size(); ++i) {
    IXMLNodePtr pgc = titles->AddChildElement(u"pgc");
    IXMLNodePtr vob = pgc->AddChildElement(u"vob");
    vob->SetAttribute(u"file", UTF8ToString(settings.Titles[i]));
    vob->SetAttribute(u"chapters", UTF8ToString(ChapterMarks(MovieSeconds(settings.Titles[i]))));
    pgc->AddChildElement(u"post")->SetText(UTF8ToString(TitleEnd(settings, i)));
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

bool IsDiskFullLine(const std::string& line) {
  return line.find("No space left on device") != std::string::npos ||
         line.find(std::strerror(ENOSPC)) != std::string::npos;
}

}  // namespace

TAuthorResult BuildDVDFolder(const TAuthorSettings& settings, const std::string& folder,
                             const TAuthorProgress& progress) {
  const auto report = [&](Integer kind, Integer a, Integer b) {
    if (progress.Report) progress.Report(kind, a, b);
  };
  if (settings.Titles.empty() || folder.empty()) return {E_INVALIDARG, std::string()};
  const std::string tool = FindProgram("dvdauthor");
  if (tool.empty()) {
    AuthorLog("dvdauthor is not installed");
    return {DVDAUTHOR_E_TOOLMISSING, "dvdauthor"};
  }
  TWorkFolder work;
  if (work.Path().empty()) return {E_FAIL, "no work folder"};

  std::error_code error;
  const bool existed = std::filesystem::exists(folder, error);
  std::filesystem::create_directories(folder, error);
  if (error) {
    AuthorLog("cannot create " + folder + ": " + error.message());
    return {error.value() == ENOSPC ? DVDAUTHOR_E_DISKFULL : E_FAIL, error.message()};
  }
  // A failed build leaves nothing of its own behind.
  const auto undo = [&] {
    std::error_code ignored;
    if (!existed) {
      std::filesystem::remove_all(folder, ignored);
    } else {
      std::filesystem::remove_all(folder + "/VIDEO_TS", ignored);
      std::filesystem::remove_all(folder + "/AUDIO_TS", ignored);
    }
  };

  const std::string project = work.Path() + "/dvd.xml";
  try {
    WriteProject(settings, folder, project);
  } catch (const std::exception& e) {
    undo();
    return {E_FAIL, e.what()};
  }
  std::int64_t total = 0;
  for (const std::string& title : settings.Titles) total += FileBytes(title);
  const double totalMegabytes = std::max(1.0, static_cast<double>(total) / (1024.0 * 1024.0));

  report(0, 0, 1);
  std::mutex lock;
  std::string lastError, lastLine;
  bool diskFull = false;
  int shown = -1;
  TChildProcess child;
  std::string startError;
  // The tool reads its project from the work folder; its own defaults (the
  // TV standard of the environment) play no part: the project names both.
  const bool started = child.Start(
      {tool, {"-x", project}, work.Path()},
      [&](const std::string& line) {
        AuthorLog(line);
        std::lock_guard<std::mutex> guard(lock);
        if (IsDiskFullLine(line)) diskFull = true;
        if (line.rfind("ERR:", 0) == 0) lastError = line;
        if (!line.empty()) lastLine = line;
        const int megabytes = MegabytesOfLine(line);
        if (megabytes >= 0) {
          const int percent = std::min(99, static_cast<int>(std::lround(100.0 * megabytes / totalMegabytes)));
          if (percent != shown) {
            shown = percent;
            report(1, percent, 0);
          }
        }
      },
      startError);
  if (!started) {
    undo();
    AuthorLog("dvdauthor: " + startError);
    return {E_FAIL, startError};
  }
  const int status = child.Wait();
  if (status != 0 || !std::filesystem::exists(folder + "/VIDEO_TS/VIDEO_TS.IFO")) {
    undo();
    std::lock_guard<std::mutex> guard(lock);
    if (diskFull) return {DVDAUTHOR_E_DISKFULL, std::string()};
    return {E_FAIL, lastError.empty() ? lastLine : lastError};
  }
  report(1, 100, 0);
  report(0, 1, 1);
  return {S_OK, std::string()};
}

}  // namespace comsupport
