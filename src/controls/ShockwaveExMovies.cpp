// The movie host's movies: invoke requests, the class registry, reading a
// movie file and the scene player.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/xml/KXxmldom.h"
#include "controls/ShockwaveEx.h"
#include "platform/rtl/SysUtils.h"
#include "scene/Scene.h"

namespace {

// An XML text read into a document; nil when it does not parse.
IXMLDocumentPtr ReadXml(const AnsiString& utf8) {
  // A bad text can show up as an error code in the document or as an exception; both become nil,
  // so callers test one thing.
  try {
    IXMLDocumentPtr document = LoadXmlFromUtf8(utf8);
    if (!document || (document->GetParseError() && document->GetParseError()->GetErrorCode() != 0)) return nullptr;
    return document;
  } catch (const Exception&) {
    return nullptr;
  }
}

// Looks at direct children only and skips text and comments between them. An empty name matches
// the first element of whatever name; nil when there is none.
IXMLNodePtr FirstElement(IXMLNode& parent, const UnicodeString& name) {
  for (IXMLNodePtr child = parent.GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetNodeType() == ELEMENT_NODE && (name.empty() || child->GetNodeName() == name)) return child;
  return nullptr;
}

std::map<UnicodeString, TFlashMovieFactory>& MovieClasses() {
  // Created on first use, so a class can be registered even from another file's static
  // initialiser, whatever order those run in.
  static std::map<UnicodeString, TFlashMovieFactory> classes;
  return classes;
}

// A scene shown in the movie's area, keeping its shape (centred, black
// bars beside or above it), looping over its length. It answers
// "setCaption" (one string: the text of the scene's caption texts).
class TScenePlayer : public TFlashMovie {
public:
  explicit TScenePlayer(render::TScene scene) : scene_(std::move(scene)) {}

  UnicodeString CallFunction(const UnicodeString& request) override {
    TInvokeRequest r;
    // The empty answer means "not handled", whereas kInvokeUndefined below means the function ran
    // but has no value to give.
    if (!ReadInvokeRequest(request, r) || r.Name != u"setCaption" || r.Arguments.size() != 1) return {};
    // Kept in input_ for every later Draw, until the next setCaption replaces it. MovieChanged
    // then has the host repaint, which also shows the new text while the scene stands still.
    input_.Caption = r.Arguments[0].Value;
    if (Site()) Site()->MovieChanged();
    return kInvokeUndefined;
  }

  void Draw(cairo_t* cr, int width, int height) override {
    cairo_save(cr);
    // The whole area is painted black first; what the scene does not cover afterwards forms the
    // bars.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    // The smaller ratio makes both sides fit. A 400 x 200 scene in an 800 x 600 area gets min(2,
    // 3) = 2, so it is drawn 800 x 400 and moved down by (600 - 400) / 2 = 100.
    const double scale = std::min(width / scene_.Width, height / scene_.Height);
    const double w = scene_.Width * scale, h = scene_.Height * scale;
    cairo_translate(cr, (width - w) / 2, (height - h) / 2);
    cairo_rectangle(cr, 0, 0, w, h);
    // Keeps scene parts that reach past the edge off the bars. The clip and the shift last until
    // cairo_restore, so the caller's context comes back unchanged.
    cairo_clip(cr);
    render::DrawScene(scene_, time_, cr, w, h, input_);
    cairo_restore(cr);
  }

  bool Animated() const override { return scene_.Duration > 0 && !scene_.Layers.empty(); }
  // Wraps the host's ever-growing time into one round: with a Duration of 10, 23.5 s becomes 3.5.
  // Animated makes sure that the divisor is above zero; a still scene stays at 0.
  void SetTime(double seconds) override { time_ = Animated() ? std::fmod(seconds, scene_.Duration) : 0; }

private:
  render::TScene scene_;
  render::TSceneDrawInput input_;
  double time_ = 0;
};

}  // namespace

// ---- Invoke requests ---------------------------------------------------------------------------------------

UnicodeString InvokeRequestXml(const TInvokeRequest& request) {
  UnicodeString xml = u"<invoke name=\"" + EscapeXmlText(request.Name, false) + u"\" returntype=\"xml\"><arguments>";
  // Kind is written as the tag without escaping, so it must be a valid element name; only the name
  // and the values are escaped.
  for (const TInvokeArgument& a : request.Arguments)
    xml += u"<" + a.Kind + u">" + EscapeXmlText(a.Value, false) + u"</" + a.Kind + u">";
  return xml + u"</arguments></invoke>";
}

bool ReadInvokeRequest(const UnicodeString& xml, TInvokeRequest& request) {
  IXMLDocumentPtr document = ReadXml(UTF8Encode(xml));
  IXMLNodePtr invoke = document ? document->GetDocumentElement() : nullptr;
  if (!invoke || invoke->GetNodeName() != u"invoke") return false;
  IXMLNodePtr arguments = FirstElement(*invoke, u"arguments");
  if (!arguments) return false;
  // Filled aside and moved over at the end, so the caller's request is untouched when the function
  // returns false.
  TInvokeRequest read;
  read.Name = invoke->GetAttribute(u"name");
  // Arguments keep their document order, and white space between the elements does not count as an
  // argument.
  for (IXMLNodePtr a = arguments->GetFirstChild(); a; a = a->GetNextSibling())
    if (a->GetNodeType() == ELEMENT_NODE) read.Arguments.push_back({a->GetNodeName(), a->GetText()});
  request = std::move(read);
  return true;
}

UnicodeString InvokeStringResponse(const UnicodeString& text) {
  return u"<string>" + EscapeXmlText(text, false) + u"</string>";
}

// ---- Movie classes and files -------------------------------------------------------------------------------

void RegisterFlashMovieClass(const UnicodeString& name, TFlashMovieFactory factory) {
  // An empty std::function tests false. Removing a name that was never registered does nothing.
  if (factory)
    MovieClasses()[name] = std::move(factory);
  else
    MovieClasses().erase(name);
}

std::unique_ptr<TFlashMovie> LoadFlashMovie(const UnicodeString& path, UnicodeString& error) {
  AnsiString data;
  if (!render::ReadSceneFile(path, data, error)) return nullptr;
  IXMLDocumentPtr document = ReadXml(data);
  IXMLNodePtr root = document ? document->GetDocumentElement() : nullptr;
  if (!root) {
    error = u"not a movie file";
    return nullptr;
  }
  // Only this root name leads to the registry, and a failure in this branch never falls back to
  // the scene player. Every other root goes to ParseSceneFile, which gets the raw text rather than
  // the parsed document.
  if (root->GetNodeName() == u"movie") {
    if (root->GetAttribute(u"version") != u"1") {
      error = u"unknown movie file version";
      return nullptr;
    }
    const UnicodeString name = root->GetAttribute(u"class");
    auto found = MovieClasses().find(name);
    if (found == MovieClasses().end()) {
      error = u"no movie class is called '" + name + u"'";
      return nullptr;
    }
    std::unique_ptr<TFlashMovie> movie = found->second();
    // A factory may return nil; the reason is filled in here so that the host has something to
    // log.
    if (!movie) error = u"the movie class '" + name + u"' made no movie";
    return movie;
  }
  render::TScene scene;
  if (!render::ParseSceneFile(data, path, scene, error)) return nullptr;
  return std::make_unique<TScenePlayer>(std::move(scene));
}
