// TPicture and the registry of graphic file formats.
#include "platform/vcl/Canvas.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/CanvasInternal.h"

using namespace vclgraphics;

// ---- Pictures -----------------------------------------------------------------------------------

namespace {

// One registered format. A class may appear under several extensions, and an extension may appear
// twice, in which case the later entry wins on lookup.
struct FileFormat {
  UnicodeString extension;  // lower case, no dot
  UnicodeString description;
  TClass graphicClass;
};

// The list is built on first use, so a format can be registered during static initialization,
// whatever the order of the units. Bitmaps and icons are registered as classes too, because
// DefineProperties finds a graphic's class by name.
std::vector<FileFormat>& Formats() {
  static std::vector<FileFormat> formats = [] {
    RegisterClasses({TBitmap::StaticClass(), TIcon::StaticClass()});
    return std::vector<FileFormat>{{u"bmp", u"Bitmaps", TBitmap::StaticClass()},
                                   {u"ico", u"Icons", TIcon::StaticClass()}};
  }();
  return formats;
}

// Gives the form in which extensions are stored and compared: ".BMP" and "bmp" both become "bmp".
// One leading dot is removed at most.
UnicodeString NormalExt(const UnicodeString& ext) {
  UnicodeString e = ext;
  if (!e.empty() && e[0] == u'.') e.erase(0, 1);
  return LowerCase(e);
}

// A dot before the last slash belongs to a folder, so "a.b/file" has no extension, while
// "a.b/file.tar.ico" gives "ico". The result keeps its case; FileFormatClass normalizes it.
UnicodeString ExtOf(const UnicodeString& fileName) {
  size_t slash = fileName.find_last_of(u"/\\");
  size_t dot = fileName.rfind(u'.');
  if (dot == UnicodeString::npos || (slash != UnicodeString::npos && dot < slash)) return UnicodeString();
  return fileName.substr(dot + 1);
}

// Creates an object through its class reference; the caller owns it. If the class turns out not to
// be a graphic, the object is deleted before the exception is raised.
TGraphic* NewGraphic(TClass cls) {
  TObject* obj = cls->Create(nullptr);
  auto* graphic = dynamic_cast<TGraphic*>(obj);
  if (!graphic) {
    delete obj;
    throw EInvalidGraphic(u"Invalid graphic format");
  }
  return graphic;
}

}  // namespace

LUMIVO_IMPLEMENT_CLASS(TPicture)

TPicture::~TPicture() { delete graphic_; }

// The class is checked here so that the entries can be created as graphics later. Adding at the
// end gives a new format precedence over earlier ones with the same extension, built-in ones
// included.
void TPicture::RegisterFileFormat(const UnicodeString& extension, const UnicodeString& description,
                                  TClass graphicClass) {
  if (!graphicClass || !graphicClass->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic(u"Invalid graphic format");
  RegisterClass(graphicClass);
  Formats().push_back({NormalExt(extension), description, graphicClass});
}

// Removes the formats of the class and of its descendants. The class registration made by
// RegisterClass is not undone here.
void TPicture::UnregisterGraphicClass(TClass graphicClass) {
  auto& list = Formats();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const FileFormat& f) { return f.graphicClass->InheritsFrom(graphicClass); }),
             list.end());
}

// Searches from the newest entry back, so a later registration overrides an earlier one. Returns
// null for an unknown extension.
TClass TPicture::FileFormatClass(const UnicodeString& extension) {
  UnicodeString ext = NormalExt(extension);
  auto& list = Formats();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->extension == ext) return it->graphicClass;
  return nullptr;
}

// Listeners get the picture as sender, not the graphic inside it that changed.
void TPicture::Changed(TObject* sender) {
  if (OnChange) OnChange(this);
}

// Every replacement of the graphic goes through here. It takes ownership of the new object and
// deletes the old one, so pointers obtained earlier from Bitmap() or Icon() become invalid. The
// handler is attached only now, so loading or copying beforehand raises no event and listeners see
// one change per replacement.
void TPicture::SetOwnedGraphic(TGraphic* graphic) {
  if (graphic == graphic_) return;
  delete graphic_;
  graphic_ = graphic;
  if (graphic_) graphic_->OnChange = [this](TObject* sender) { Changed(sender); };
  Changed(this);
}

// Stores a copy of the same class, and the caller keeps value. The copy is finished before the old
// graphic is deleted, so a failing Assign leaves the picture as it was.
void TPicture::SetGraphic(TGraphic* value) {
  if (value == graphic_) return;
  if (!value) {
    SetOwnedGraphic(nullptr);
    return;
  }
  TGraphic* copy = NewGraphic(value->ClassType());
  try {
    copy->Assign(value);
  } catch (...) {
    delete copy;
    throw;
  }
  SetOwnedGraphic(copy);
}

// Reading this can change the picture: if it holds anything but a bitmap, that graphic is deleted
// and an empty bitmap takes its place. Icon() works the same way.
TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(graphic_)) return b;
  SetOwnedGraphic(new TBitmap());
  return static_cast<TBitmap*>(graphic_);
}

TIcon* TPicture::Icon() {
  if (auto* i = dynamic_cast<TIcon*>(graphic_)) return i;
  SetOwnedGraphic(new TIcon());
  return static_cast<TIcon*>(graphic_);
}

// The extension alone picks the class; the content isn't probed as in LoadFromStream. The file is
// loaded into a new object, so on failure the present graphic stays.
void TPicture::LoadFromFile(const UnicodeString& fileName) {
  UnicodeString ext = ExtOf(fileName);
  TClass cls = FileFormatClass(ext);
  if (!cls) throw EInvalidGraphic(u"Unknown picture file extension (.%s)", {ext});
  TGraphic* graphic = NewGraphic(cls);
  try {
    graphic->LoadFromFile(fileName);
  } catch (...) {
    delete graphic;
    throw;
  }
  SetOwnedGraphic(graphic);
}

void TPicture::SaveToFile(const UnicodeString& fileName) {
  if (!graphic_) throw EInvalidGraphic(u"Cannot save an empty picture");
  graphic_->SaveToFile(fileName);
}

// Asks each format, newest first, whether it knows the data. CanLoadFromStream must leave the
// position where it found it, or the next format would probe the wrong bytes. Once a format
// accepts, an error in its loading ends the search instead of trying the others.
void TPicture::LoadFromStream(TStream& stream) {
  auto& list = Formats();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TGraphic* graphic = NewGraphic(it->graphicClass);
    bool ok = false;
    try {
      ok = graphic->CanLoadFromStream(stream);
      if (ok) graphic->LoadFromStream(stream);
    } catch (...) {
      delete graphic;
      throw;
    }
    if (ok) {
      SetOwnedGraphic(graphic);
      return;
    }
    delete graphic;
  }
  throw EInvalidGraphic(u"Unsupported picture format");
}

// An empty picture writes nothing, whereas SaveToFile raises.
void TPicture::SaveToStream(TStream& stream) {
  if (graphic_) graphic_->SaveToStream(stream);
}

// Accepts another picture or a bare graphic, and copies in both cases. Null or an empty picture
// clears this one.
void TPicture::Assign(TPersistent* source) {
  if (!source) {
    SetGraphic(nullptr);
  } else if (auto* pic = dynamic_cast<TPicture*>(source)) {
    if (pic != this) SetGraphic(pic->graphic_);
  } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(graphic);
  } else {
    TPersistent::Assign(source);
  }
}

// Streams the graphic as a length byte, the class name in UTF-8 and then the graphic's own data.
// An icon starts with 5 and "TIcon". The name lets the reader create the right class before
// ReadData, so that class must be registered by then.
void TPicture::DefineProperties(TFiler& filer) {
  auto read = [this](TStream& s) {
    Byte len = 0;
    s.ReadBuffer(&len, 1);
    std::string name(len, '\0');
    if (len) s.ReadBuffer(name.data(), len);
    // A zero length stands for no graphic, and no data follows it.
    if (name.empty()) {
      SetOwnedGraphic(nullptr);
      return;
    }
    TClass cls = GetClass(UTF8ToString(name));
    if (!cls || !cls->InheritsFrom(TGraphic::StaticClass()))
      throw EInvalidGraphic(u"Unknown picture file extension (.%s)", {UTF8ToString(name)});
    TGraphic* graphic = NewGraphic(cls);
    try {
      graphic->ReadData(s);
    } catch (...) {
      delete graphic;
      throw;
    }
    SetOwnedGraphic(graphic);
  };
  auto write = [this](TStream& s) {
    std::string name = graphic_ ? UTF8Encode(graphic_->ClassName()) : std::string();
    Byte len = static_cast<Byte>(std::min<size_t>(name.size(), 255));
    s.WriteBuffer(&len, 1);
    if (len) s.WriteBuffer(name.data(), len);
    if (graphic_) graphic_->WriteData(s);
  };
  // The property is written only when there is a graphic with content.
  filer.DefineBinaryProperty(u"Data", read, write, graphic_ && !graphic_->Empty());
}

namespace {

// A null class selects all formats. The pointers lead into the registry's vector, so they must not
// be kept across a registration or removal.
std::vector<const FileFormat*> FormatsOf(TClass graphicClass) {
  std::vector<const FileFormat*> result;
  for (const auto& f : Formats())
    if (!graphicClass || f.graphicClass->InheritsFrom(graphicClass)) result.push_back(&f);
  return result;
}

}  // namespace

// Joins the patterns with semicolons; the two built-in formats give "*.bmp;*.ico".
UnicodeString GraphicFileMask(TClass graphicClass) {
  UnicodeString mask;
  for (const FileFormat* f : FormatsOf(graphicClass)) {
    if (!mask.empty()) mask += u';';
    mask += u"*." + f->extension;
  }
  return mask;
}

// Builds the filter string of a file dialog, pairs of text and pattern split by bars, with a joint
// entry first. For icons alone: "All (*.ico)|*.ico|Icons (*.ico)|*.ico".
UnicodeString GraphicFilter(TClass graphicClass) {
  UnicodeString all = GraphicFileMask(graphicClass);
  UnicodeString filters;
  for (const FileFormat* f : FormatsOf(graphicClass))
    filters += u"|" + f->description + u" (*." + f->extension + u")|*." + f->extension;
  return u"All (" + all + u")|" + all + filters;
}

// Needs the exact class, not a descendant, and returns the first extension registered for it. This
// is the opposite order from FileFormatClass. An unknown class gives an empty string.
UnicodeString GraphicExtension(TClass graphicClass) {
  for (const auto& f : Formats())
    if (f.graphicClass == graphicClass) return f.extension;
  return UnicodeString();
}
