#pragma once
// What the caption editor's tests share: a movie that stands in for the
// caption movie and records what the editor sends, the "TextInfoChange" the
// caption movie raises, and the (index, selected) pairs of a playData
// document.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "controls/ShockwaveEx.h"
#include "editors/FlashBridge.h"
#include "model/ProjectFrontTestSupport.h"

namespace captiontest {

using projecttest::N;

// Stands in for the caption movie: keeps every request it gets, says it is
// ready when loaded (or later, when told) and reports places as the movie
// does.
struct TMovieLog {
  bool readyOnLoad = true;
  std::vector<std::string> calls;     // function names, in order
  std::vector<std::string> documents;  // the "setEditData" arguments
  TFlashMovieSite* site = nullptr;
};
inline TMovieLog* movieLog = nullptr;

class TRecordingMovie : public TFlashMovie {
public:
  UnicodeString CallFunction(const UnicodeString& request) override {
    TInvokeRequest call;
    if (!movieLog || !ReadInvokeRequest(request, call)) return {};
    movieLog->calls.push_back(N(call.Name));
    if (call.Name == u"setEditData") {
      // The request as sent: no CR may be left in it.
      EXPECT_EQ(N(request).find('\r'), std::string::npos);
      movieLog->documents.push_back(call.Arguments.empty() ? "" : N(call.Arguments[0].Value));
    }
    return kInvokeUndefined;
  }
  void Draw(cairo_t*, int, int) override {}
  void Started() override {
    if (!movieLog) return;
    movieLog->site = Site();
    if (movieLog->readyOnLoad) Ready();
  }
  void Ready() { Site()->CallOut(u"<invoke name=\"editInitComplement\" returntype=\"xml\"><arguments/></invoke>"); }
};

// One object of a "TextInfoChange".
struct TPlace {
  int id;
  double x, y;
  bool selected;
};

inline UnicodeString TextInfoChange(const std::vector<TPlace>& places) {
  auto property = [](const char* id, const char* kind, const std::string& value) {
    return "<property id=\"" + std::string(id) + "\"><" + kind + ">" + value + "</" + kind + "></property>";
  };
  std::string xml = "<invoke name=\"TextInfoChange\" returntype=\"xml\"><arguments><array>";
  for (size_t i = 0; i < places.size(); ++i) {
    const TPlace& p = places[i];
    xml += "<property id=\"" + std::to_string(i) + "\"><object>" + property("id", "number", std::to_string(p.id)) +
           property("x", "number", N(MovieNumberText(p.x))) + property("y", "number", N(MovieNumberText(p.y))) +
           property("selected", "string", p.selected ? "true" : "false") + "</object></property>";
  }
  return UTF8ToString(xml + "</array></arguments></invoke>");
}

// The (index, selected) pairs of a playData document, in order.
inline std::vector<std::pair<int, bool>> Items(const std::string& document) {
  std::vector<std::pair<int, bool>> items;
  static const std::regex item(R"re(<item index="(\d+)" selected="([01])")re");
  for (auto it = std::sregex_iterator(document.begin(), document.end(), item); it != std::sregex_iterator(); ++it)
    items.emplace_back(std::stoi((*it)[1]), (*it)[2] == "1");
  return items;
}

}  // namespace captiontest
