/*
 * Reads DVD menu templates into lists of labels, frames, buttons and pictures, and writes them
 * back. LoadFromFile chooses between a plain settings reader and an XML store by the version
 * number it finds, and LoadItems then reads through one common interface. Saving goes the other
 * way: the lists become numbered keys, are written in one go, and the store is opened again from
 * the file. Elements save bare picture names only, so loading looks for them in the library
 * folders and then beside the template. For that reason KeepPicturesWithTemplate, which copies and
 * renames pictures, has to run before the save that should record the new names.
 */
#include "menudesign/DVDMenuRes.h"

#include <algorithm>

#include "menudesign/DVDMenuResMgr.h"
#include "core/IniUtils.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"
#include "core/SettingsFile.h"
#include "core/XmlConfig.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Canvas.h"

// ---- Coded values ----------------------------------------------------------------------------
const char16_t* MenuButtonPrefix(TMenuButtonKind kind) {
  // Indexed by the numeric value of the kind, so the order must follow the enum. The strings are
  // parts of file keys ("rootbtn_path"); a changed one would no longer find what existing
  // templates hold.
  static const char16_t* const prefixes[MenuButtonKindCount] = {u"",       u"root", u"playall", u"return",
                                                                u"priv",   u"next", u"play",    u"menu"};
  const auto index = static_cast<size_t>(kind);
  // The cast to an unsigned type turns a negative kind into a huge index, so one test covers both
  // ends. Out of range gives the same empty prefix as entry 0.
  return index < MenuButtonKindCount ? prefixes[index] : u"";
}

// The bits go into template files and must match FontStyleFromBits: bold with underline is 1 + 4 =
// 5.
Integer FontStyleToBits(TFontStyles style) {
  return (style.Contains(fsBold) ? 1 : 0) | (style.Contains(fsItalic) ? 2 : 0) |
         (style.Contains(fsUnderline) ? 4 : 0) | (style.Contains(fsStrikeOut) ? 8 : 0);
}

// Bits above 8 are ignored. A value of -1 would switch on all four styles, which is why the
// callers test for their "missing" mark -1 first.
TFontStyles FontStyleFromBits(Integer bits) {
  TFontStyles style;
  if (bits & 1) style.Include(fsBold);
  if (bits & 2) style.Include(fsItalic);
  if (bits & 4) style.Include(fsUnderline);
  if (bits & 8) style.Include(fsStrikeOut);
  return style;
}

// ---- Text forms ------------------------------------------------------------------------------
void ReadMenuResPos(const UnicodeString& text, TRect& bounds) {
  // The text is "left,top,width,height", while the rectangle holds right and bottom:
  // "10,20,100,50" gives Left 10, Top 20, Right 110, Bottom 70.
  Integer values[4] = {0, 0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // After the last part start is one past the length, so a short text such as "10,20" ends here,
    // with Left and Top set and the caller's Right and Bottom unchanged.
    if (start > text.size()) return;
    size_t comma = text.find(u',', start);
    if (comma == UnicodeString::npos) comma = text.size();
    const Integer value = StrToIntDef(Trim(text.substr(start, comma - start)), -1);
    // Marks a part that is empty or not a number. Sides set before it stay set.
    if (value == -1) return;
    values[i] = value;
    switch (i) {
      case 0: bounds.Left = value; break;
      case 1: bounds.Top = value; break;
      case 2: bounds.Right = values[0] + value; break;
      default: bounds.Bottom = values[1] + value; break;
    }
    start = comma + 1;
  }
}

// Gives back the form ReadMenuResPos takes, with the size in place of the right and bottom sides.
UnicodeString WriteMenuResPos(const TRect& bounds) {
  return IntToStr(bounds.Left) + u"," + IntToStr(bounds.Top) + u"," + IntToStr(bounds.Right - bounds.Left) + u"," +
         IntToStr(bounds.Bottom - bounds.Top);
}

Integer MenuResTextToInt(const UnicodeString& text, Integer Default) {
  // The "$" form is refused here because TryStrToInt would take it as hexadecimal; in templates
  // only "0x" introduces such a number.
  if (text.empty() || text[0] == u'$') return Default;
  Integer value = 0;
  // "0x1F" is handed on as "$1F" and gives 31.
  if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
    return TryStrToInt(u"$" + text.substr(2), value) ? value : Default;
  // Only the bare "0x" still gets this far, and it has no digits to convert.
  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) return Default;
  return TryStrToInt(text, value) ? value : Default;
}

TColor MenuResTextToColor(const UnicodeString& text, TColor Default) {
  if (text.empty()) return Default;
  return StringToColor(text);
}

void MenuResTextToFontColor(const UnicodeString& text, TColor& color) {
  // Empty text leaves the caller's colour alone, so callers pass in the font's current colour and
  // get it back when the key is missing.
  if (text.empty()) return;
  Integer value = 0;
  if (IdentToColor(text, value)) {
    color = value;
    return;
  }
  // Not a colour name, so taken as a number; text that is neither gives 0, black. The mask keeps
  // the three colour bytes: 16777471 (hex 10000FF) becomes 255.
  color = StrToIntDef(text, 0) & 0xFFFFFF;
}

// An empty result means "no picture": the name was empty or had a ".." step in it. Callers have to
// test for it before they use the path.
UnicodeString JoinMenuResPath(const UnicodeString& folder, const UnicodeString& name) {
  if (name.empty()) return UnicodeString();
  const UnicodeString normal = NormalizePathDelimiters(name);
  size_t start = 0;
  // "<=" lets the empty part after a final slash be looked at as well; the next start is then past
  // the length and ends the loop.
  while (start <= normal.size()) {
    size_t slash = normal.find(u'/', start);
    if (slash == UnicodeString::npos) slash = normal.size();
    // Whole path parts are compared, so "a/../b" is refused while "a..b" passes. This relies on
    // NormalizePathDelimiters having left "/" between the parts.
    if (normal.compare(start, slash - start, u"..") == 0) {
      LogInfo(u"Menu template: the name \"" + name + u"\" leads out of its folder " + folder + u"; refused");
      return UnicodeString();
    }
    start = slash + 1;
  }
  if (folder.empty()) return normal;
  return WideIncludeTrailingBackslash(folder) + normal;
}

// ---- Elements --------------------------------------------------------------------------------
UnicodeString TDVDMenuResItem::GetResourceFolder(bool thumbnail) const {
  // The folder comes from the manager of the template that owns the element, so an element without
  // an owner, or a template without a manager, has none.
  if (!owner_ || !owner_->Manager()) return UnicodeString();
  return owner_->Manager()->GetResourceFolder(GetObjectType(thumbnail));
}

// Previous, next and play buttons share one folder for their small pictures but have one each for
// the full size. For the other kinds the thumbnail flag changes nothing.
TMenuResourceKind TDVDMenuResButton::GetObjectType(bool thumbnail) const {
  switch (ButtonKind) {
    case TMenuButtonKind::Return:
      return TMenuResourceKind::ReturnButton;
    case TMenuButtonKind::Prev:
      return thumbnail ? TMenuResourceKind::ThumbButtons : TMenuResourceKind::PrevButton;
    case TMenuButtonKind::Next:
      return thumbnail ? TMenuResourceKind::ThumbButtons : TMenuResourceKind::NextButton;
    case TMenuButtonKind::Play:
      return thumbnail ? TMenuResourceKind::ThumbButtons : TMenuResourceKind::PlayButton;
    default:
      return TMenuResourceKind::MenuButtons;
  }
}

// ---- Reading ---------------------------------------------------------------------------------
namespace {

// Whether a file holds XML text: its first character past a byte-order mark
// and blanks is "<".
bool LooksLikeXml(const UnicodeString& path) {
  std::unique_ptr<TFileStream> stream;
  try {
    // Opened without denying others access; a file that cannot be opened counts as not XML.
    stream = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyNone);
  } catch (const Exception&) {
    return false;
  }
  // Only the first 256 bytes are looked at, so "<" must come within them. An empty file reads 0
  // bytes and gives false.
  unsigned char buffer[256];
  const Integer read = stream->Read(buffer, sizeof buffer);
  Integer i = 0;
  if (read >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) i = 3;
  while (i < read && (buffer[i] == ' ' || buffer[i] == '\t' || buffer[i] == '\r' || buffer[i] == '\n')) ++i;
  return i < read && buffer[i] == '<';
}

}  // namespace

// Lets LoadItems ask for the same sections and keys whichever form the file has. Int returns the
// given default for a missing key, and Bool returns false.
class TDVDMenuRes::TReader {
public:
  virtual ~TReader() = default;
  virtual UnicodeString String(const UnicodeString& section, const UnicodeString& key) = 0;
  virtual Integer Int(const UnicodeString& section, const UnicodeString& key, Integer Default) = 0;
  virtual bool Bool(const UnicodeString& section, const UnicodeString& key) = 0;
};

namespace {

class TIniReader : public TDVDMenuRes::TReader {
public:
  // The file is read once, whatever the number of keys asked.
  explicit TIniReader(const UnicodeString& path) : ini_(path) {}
  UnicodeString String(const UnicodeString& section, const UnicodeString& key) override {
    return ini_.ReadString(section, key, UnicodeString());
  }
  // Numbers go through MenuResTextToInt, so "0x" forms work and malformed text gives the default.
  // Bool builds on this: any number but 0 is true, and a word such as "yes" is false.
  Integer Int(const UnicodeString& section, const UnicodeString& key, Integer Default) override {
    return MenuResTextToInt(String(section, key), Default);
  }
  bool Bool(const UnicodeString& section, const UnicodeString& key) override { return Int(section, key, 0) != 0; }

private:
  TIniSnapshot ini_;
};

// With a null store each question gets its default answer; that is how a file of neither form is
// read as an empty template.
class TStoreReader : public TDVDMenuRes::TReader {
public:
  explicit TStoreReader(TXmlConfig* store) : store_(store) {}
  UnicodeString String(const UnicodeString& section, const UnicodeString& key) override {
    return store_ ? store_->GetString(section, key, UnicodeString()) : UnicodeString();
  }
  Integer Int(const UnicodeString& section, const UnicodeString& key, Integer Default) override {
    return store_ ? store_->GetInt(section, key, Default) : Default;
  }
  bool Bool(const UnicodeString& section, const UnicodeString& key) override {
    return store_ ? store_->GetBool(section, key, false) : false;
  }

private:
  // Borrowed from TDVDMenuRes::store_, which must outlive the reader; may be null.
  TXmlConfig* store_;
};

// Numbered("text", 2, "_pos") gives "text2_pos"; numbering starts at 0.
UnicodeString Numbered(const char16_t* prefix, int index, const char16_t* suffix) {
  return UnicodeString(prefix) + IntToStr(index) + suffix;
}

}  // namespace

TDVDMenuRes::TDVDMenuRes(TDVDMenuResMgr* manager, const UnicodeString& name, TDVDMenuResCatetory* category)
    : Name(name), manager_(manager), category_(category) {}

TDVDMenuRes::~TDVDMenuRes() = default;

// Expects a template whose element lists are still empty, because LoadItems only appends to them.
void TDVDMenuRes::LoadFromFile(const UnicodeString& path) {
  Folder = WideExtractFilePath(path);
  FileName = path;
  // A name given to the constructor wins; otherwise the file name without its extension is used.
  if (Name.empty()) Name = WideChangeFileExt(WideExtractFileName(path), UnicodeString());

  TIniReader ini(path);
  Version = ini.Int(u"Version", u"Ver", 0);
  // Declared outside the branch because reader may point to it until LoadItems has returned.
  std::unique_ptr<TReader> storeReader;
  TReader* reader = &ini;
  // Zero stands for a missing or unreadable version as well as a written 0. The file is then tried
  // as an XML store and the version asked for again.
  if (Version == 0) {
    store_.reset();
    // A missing file also gets a store. Other content leaves store_ null, and the reader below
    // then answers with defaults.
    if (!WideFileExists(path) || LooksLikeXml(path)) {
      store_ = std::make_unique<TXmlConfig>(path);
    } else {
      LogInfo(u"Menu template " + path + u" is neither a template with a version nor a settings file; read as empty");
    }
    storeReader = std::make_unique<TStoreReader>(store_.get());
    reader = storeReader.get();
    Version = reader->Int(u"Version", u"Ver", 0);
  }

  // The preview lies beside the template, so its path is completed here. The background stays a
  // bare name, which GetBackgroundFile joins to its folder on demand.
  PreviewPath = JoinMenuResPath(Folder, reader->String(u"Background", u"preview"));
  BackgroundName = reader->String(u"Background", u"bkgnd_path");
  FillColor = MenuResTextToColor(reader->String(u"Background", u"fill_color"), 0);
  BackgroundColor = MenuResTextToColor(reader->String(u"Background", u"bkgnd_color"), 0);
  // Without a key the focus colour is yellow and the pressed colour red, whereas fill and
  // background fall back to 0, black.
  FocusColor = MenuResTextToColor(reader->String(u"Background", u"focus_color"), clYellow);
  PressColor = MenuResTextToColor(reader->String(u"Background", u"press_color"), clRed);
  Width = reader->Int(u"Background", u"width", DefaultWidth);
  Height = reader->Int(u"Background", u"height", DefaultHeight);
  LoadItems(*reader);
}

UnicodeString TDVDMenuRes::ResolvePicture(const UnicodeString& libraryFolder, const UnicodeString& name) const {
  const UnicodeString library = JoinMenuResPath(libraryFolder, name);
  // The library path is returned without looking further when the name was empty or refused, when
  // there is no library folder (the result is then the name alone), or when the file is there.
  if (library.empty() || libraryFolder.empty() || WideFileExists(library) || Folder.empty()) return library;
  // A picture the library does not hold was kept with the template.
  const UnicodeString own = JoinMenuResPath(Folder, name);
  // If neither file exists the library path is returned, so the element still carries its
  // picture's name and saves it again.
  return WideFileExists(own) ? own : library;
}

void TDVDMenuRes::LoadItems(TReader& reader) {
  const UnicodeString framesFolder =
      manager_ ? manager_->GetResourceFolder(TMenuResourceKind::Frames) : UnicodeString();

  // Caps the count from the file, so that a wrong number cannot make the loops create elements
  // without end. A negative count passes through, and the loops then do not run.
  auto boundedCount = [&](const UnicodeString& section, const char16_t* key) {
    const Integer n = reader.Int(section, key, 0);
    if (n <= MaxSectionElements) return n;
    LogInfo(u"Menu template " + FileName + u": " + section + u"/" + key + u" = " + IntToStr(n) + u" is more than a page holds; " +
            IntToStr(MaxSectionElements) + u" read");
    return MaxSectionElements;
  };

  auto readPictures = [&](const UnicodeString& section, TDVDMenuResItemList& list) {
    const Integer count = boundedCount(section, u"pic_num");
    for (Integer i = 0; i < count; ++i) {
      auto picture = std::make_unique<TDVDMenuResImage>(this);
      // Pictures are looked for beside the template only, never in a library;
      // KeepPicturesWithTemplate depends on this difference.
      picture->PicturePath = JoinMenuResPath(Folder, reader.String(section, Numbered(u"pic", i, u"_path")));
      ReadMenuResPos(reader.String(section, Numbered(u"pic", i, u"_pos")), picture->Bounds);
      list.Add(std::move(picture));
    }
  };

  auto readLabels = [&](const UnicodeString& section, TDVDMenuResItemList& list) {
    const Integer count = boundedCount(section, u"text_num");
    // RootMenu is read before Items, so after loading the member holds the count of Items.
    // FrameCount likewise ends with that of the Frame section.
    TextCount = count;
    for (Integer i = 0; i < count; ++i) {
      auto label = std::make_unique<TDVDMenuResLabel>(this);
      auto key = [i](const char16_t* suffix) { return Numbered(u"text", i, suffix); };
      label->Content = reader.String(section, key(u"_content"));
      ReadMenuResPos(reader.String(section, key(u"_pos")), label->Bounds);
      const UnicodeString fontName = reader.String(section, key(u"_font_name"));
      if (!fontName.empty()) label->Font->SetName(fontName);
      label->Font->SetSize(reader.Int(section, key(u"_font_size"), 0));
      TColor color = label->Font->Color();
      MenuResTextToFontColor(reader.String(section, key(u"_font_color")), color);
      label->Font->SetColor(color);
      TFontStyles style;
      if (reader.Bool(section, key(u"_font_bold"))) style.Include(fsBold);
      if (reader.Bool(section, key(u"_font_italic"))) style.Include(fsItalic);
      if (reader.Bool(section, key(u"_font_underline"))) style.Include(fsUnderline);
      if (reader.Bool(section, key(u"_font_strikeout"))) style.Include(fsStrikeOut);
      // The combined value, when present, replaces the four flags: bold = 1 with style = 2 gives
      // italic only. The default -1 tells a missing key from 0, plain text. Saving writes only the
      // combined form.
      const Integer bits = reader.Int(section, key(u"_font_style"), -1);
      if (bits != -1) style = FontStyleFromBits(bits);
      label->Font->SetStyle(style);
      label->EffectStyle = reader.Int(section, key(u"_effect_style"), 0);
      label->ArtwordId = reader.Int(section, key(u"_artword_id"), 0);
      label->ShadowColor = reader.Int(section, key(u"_shadow_color"), 0);
      label->ShadowOpacity = reader.Int(section, key(u"_shadow_opaci"), 0);
      label->ShadowOffsetX = reader.Int(section, key(u"_shadow_offsetx"), 0);
      label->ShadowOffsetY = reader.Int(section, key(u"_shadow_offsety"), 0);
      label->HalationColor = reader.Int(section, key(u"_halation_color"), 0);
      label->HalationValue = reader.Int(section, key(u"_halation_value"), 0);
      list.Add(std::move(label));
    }
  };

  auto readFrames = [&](const UnicodeString& section, TDVDMenuResItemList& list) {
    const Integer count = boundedCount(section, u"frame_num");
    FrameCount = count;
    for (Integer i = 0; i < count; ++i) {
      auto frame = std::make_unique<TDVDMenuResFrame>(this);
      frame->PicturePath = ResolvePicture(framesFolder, reader.String(section, Numbered(u"frame", i, u"_path")));
      ReadMenuResPos(reader.String(section, Numbered(u"frame", i, u"_pos")), frame->Bounds);
      list.Add(std::move(frame));
    }
  };

  auto readButtons = [&](const UnicodeString& section, TDVDMenuResItemList& list) {
    // Buttons are keyed by kind, not numbered, so a section gives at most one of each kind.
    for (int k = 0; k < MenuButtonKindCount; ++k) {
      const auto kind = static_cast<TMenuButtonKind>(k);
      const UnicodeString prefix = MenuButtonPrefix(kind);
      UnicodeString path = reader.String(section, prefix + u"btn_path");
      UnicodeString pos = reader.String(section, prefix + u"btn_pos");
      const UnicodeString caption = reader.String(section, prefix + u"btn_caption");
      // Two spellings of the keys are accepted: "rootbtn_path" first, then "btnroot_path".
      // Position follows the path to the second spelling; caption and font keys are read in the
      // first one only.
      if (path.empty()) {
        path = reader.String(section, u"btn" + prefix + u"_path");
        pos = reader.String(section, u"btn" + prefix + u"_pos");
      }
      // A button needs both a picture and a position; a kind lacking either is taken as not on the
      // page.
      if (path.empty() || pos.empty()) continue;
      auto button = std::make_unique<TDVDMenuResButton>(this);
      // Must be set before GetResourceFolder is called below, since the kind decides which library
      // folder is searched.
      button->ButtonKind = kind;
      button->PicturePath = ResolvePicture(button->GetResourceFolder(false), path);
      button->Caption = caption;
      const UnicodeString fontName = reader.String(section, prefix + u"btn_font_name");
      if (!fontName.empty()) button->Font->SetName(fontName);
      button->Font->SetSize(reader.Int(section, prefix + u"btn_font_size", 0));
      TColor color = button->Font->Color();
      MenuResTextToFontColor(reader.String(section, prefix + u"btn_font_color"), color);
      button->Font->SetColor(color);
      const Integer bits = reader.Int(section, prefix + u"btn_font_style", -1);
      // Unlike a label, a button without this key keeps the style its font was created with.
      if (bits != -1) button->Font->SetStyle(FontStyleFromBits(bits));
      ReadMenuResPos(pos, button->Bounds);
      list.Add(std::move(button));
    }
  };

  // The root page keeps everything in one section, while the other page spreads its elements over
  // Items, Frame and Buttons. WriteList uses the same names, so a change has to be made in both
  // places.
  readLabels(u"RootMenu", rootItems_);
  readFrames(u"RootMenu", rootItems_);
  readButtons(u"RootMenu", rootItems_);
  readPictures(u"RootMenu", rootItems_);
  readLabels(u"Items", items_);
  readFrames(u"Frame", items_);
  readButtons(u"Buttons", items_);
  readPictures(u"Items", items_);
}

// ---- Writing ---------------------------------------------------------------------------------
void TDVDMenuRes::SaveToFile(const UnicodeString& path) {
  const UnicodeString folder = WideExtractFilePath(path);
  if (!folder.empty() && !WideDirectoryExists(folder)) WideForceDirectories(folder);
  TSettingsChanges values;
  values.SetInt(u"Version", u"Ver", Version);
  values.SetInt(u"Background", u"width", Width);
  values.SetInt(u"Background", u"height", Height);
  // Only the file name is kept, and loading joins it to the template's folder, so the preview has
  // to be in that folder to be found again.
  values.SetString(u"Background", u"preview", WideExtractFileName(PreviewPath));
  values.SetString(u"Background", u"bkgnd_path", BackgroundName);
  values.SetString(u"Background", u"fill_color", ColorToString(FillColor));
  values.SetString(u"Background", u"bkgnd_color", ColorToString(BackgroundColor));
  values.SetString(u"Background", u"focus_color", ColorToString(FocusColor));
  values.SetString(u"Background", u"press_color", ColorToString(PressColor));
  WriteItems(values);
  Store(path, values);
}

// Hands over the elements' values only, without version, size and colours. It does not create the
// folder either, as SaveToFile does.
void TDVDMenuRes::SaveItems(const UnicodeString& path) {
  TSettingsChanges values;
  WriteItems(values);
  Store(path, values);
}

void TDVDMenuRes::Store(const UnicodeString& path, const TSettingsChanges& values) {
  // Every value in one write of the file; the store then reads it.
  if (!values.Save(path)) LogInfo(u"Menu template not saved: " + path);
  // Done after a failed save too, so that the store is always opened from the file and not from
  // the values in memory.
  store_ = std::make_unique<TXmlConfig>(path);
}

void TDVDMenuRes::WriteItems(TSettingsChanges& values) {
  // WriteList uses both members as running numbers and leaves the totals in them. They must be 0
  // before each list, and the totals can be written only after WriteList has run.
  FrameCount = 0;
  TextCount = 0;
  values.SetInt(u"Items", u"pic_num", WriteList(values, items_, false));
  values.SetInt(u"Frame", u"frame_num", FrameCount);
  values.SetInt(u"Items", u"text_num", TextCount);
  FrameCount = 0;
  TextCount = 0;
  values.SetInt(u"RootMenu", u"pic_num", WriteList(values, rootItems_, true));
  values.SetInt(u"RootMenu", u"frame_num", FrameCount);
  values.SetInt(u"RootMenu", u"text_num", TextCount);
}

// Writes one page's elements in list order and returns the number of pictures; frames and labels
// are counted in the members. Each type has its own numbering, so label, frame, label gives text0,
// frame0, text1.
int TDVDMenuRes::WriteList(TSettingsChanges& values, const TDVDMenuResItemList& list, bool root) {
  int pictures = 0;
  for (TDVDMenuResItem* item : list) {
    switch (item->Kind()) {
      case TMenuResItemKind::Frame: {
        const UnicodeString section = root ? u"RootMenu" : u"Frame";
        auto* frame = static_cast<TDVDMenuResFrame*>(item);
        // The folder is dropped here; ResolvePicture finds it again from the name when the
        // template is loaded.
        values.SetString(section, Numbered(u"frame", FrameCount, u"_path"), WideExtractFileName(frame->PicturePath));
        values.SetString(section, Numbered(u"frame", FrameCount, u"_pos"), WriteMenuResPos(frame->Bounds));
        ++FrameCount;
        break;
      }
      case TMenuResItemKind::Button: {
        const UnicodeString section = root ? u"RootMenu" : u"Buttons";
        auto* button = static_cast<TDVDMenuResButton*>(item);
        const UnicodeString prefix = MenuButtonPrefix(button->ButtonKind);
        values.SetString(section, prefix + u"btn_path", WideExtractFileName(button->PicturePath));
        values.SetString(section, prefix + u"btn_pos", WriteMenuResPos(button->Bounds));
        values.SetString(section, prefix + u"btn_caption", button->Caption);
        values.SetString(section, prefix + u"btn_font_name", button->Font->Name());
        values.SetInt(section, prefix + u"btn_font_size", button->Font->Size());
        // A named system colour is turned into its RGB number first, because
        // MenuResTextToFontColor keeps only the low 24 bits. Red is written as 255 and comes back
        // as 255.
        values.SetInt(section, prefix + u"btn_font_color", static_cast<Integer>(ColorToRGB(button->Font->Color())));
        values.SetInt(section, prefix + u"btn_font_style", FontStyleToBits(button->Font->Style()));
        break;
      }
      case TMenuResItemKind::Label: {
        const UnicodeString section = root ? u"RootMenu" : u"Items";
        auto* label = static_cast<TDVDMenuResLabel*>(item);
        // Reads TextCount at each call, so the counter may go up only after the label's last key.
        auto key = [this](const char16_t* suffix) { return Numbered(u"text", TextCount, suffix); };
        values.SetString(section, key(u"_content"), label->Content);
        values.SetString(section, key(u"_pos"), WriteMenuResPos(label->Bounds));
        values.SetString(section, key(u"_font_name"), label->Font->Name());
        values.SetInt(section, key(u"_font_size"), label->Font->Size());
        values.SetInt(section, key(u"_font_color"), static_cast<Integer>(ColorToRGB(label->Font->Color())));
        values.SetInt(section, key(u"_font_style"), FontStyleToBits(label->Font->Style()));
        values.SetInt(section, key(u"_effect_style"), label->EffectStyle);
        values.SetInt(section, key(u"_artword_id"), label->ArtwordId);
        values.SetInt(section, key(u"_shadow_color"), label->ShadowColor);
        values.SetInt(section, key(u"_shadow_opaci"), label->ShadowOpacity);
        values.SetInt(section, key(u"_shadow_offsetx"), label->ShadowOffsetX);
        values.SetInt(section, key(u"_shadow_offsety"), label->ShadowOffsetY);
        values.SetInt(section, key(u"_halation_color"), label->HalationColor);
        values.SetInt(section, key(u"_halation_value"), label->HalationValue);
        ++TextCount;
        break;
      }
      case TMenuResItemKind::Picture: {
        const UnicodeString section = root ? u"RootMenu" : u"Items";
        auto* picture = static_cast<TDVDMenuResImage*>(item);
        values.SetString(section, Numbered(u"pic", pictures, u"_path"), WideExtractFileName(picture->PicturePath));
        values.SetString(section, Numbered(u"pic", pictures, u"_pos"), WriteMenuResPos(picture->Bounds));
        ++pictures;
        break;
      }
    }
  }
  return pictures;
}

// ---- Pictures kept with the template -------------------------------------------------------------
UnicodeString TDVDMenuRes::OwnPicturePrefix() const {
  // For a template file "Blue.ini" this is "Blue ", and a kept "star.png" becomes "Blue star.png".
  // OwnPictures recognises the copies by this prefix.
  return WideChangeFileExt(WideExtractFileName(FileName), UnicodeString()) + u" ";
}

void TDVDMenuRes::KeepPicturesWithTemplate() {
  if (Folder.empty()) return;
  for (TDVDMenuResItemList* list : {&items_, &rootItems_})
    for (TDVDMenuResItem* item : *list) {
      // Labels have no picture; the cast below is valid only for the other kinds.
      if (item->Kind() == TMenuResItemKind::Label) continue;
      auto* image = static_cast<TDVDMenuResImage*>(item);
      const UnicodeString name = WideExtractFileName(image->PicturePath);
      if (name.empty() || !WideFileExists(image->PicturePath)) continue;
      // What the library gives back under that name needs no copy.
      const UnicodeString library = JoinMenuResPath(item->GetResourceFolder(false), name);
      // A frame or button whose path is just what the library gives for its name will be found
      // there on loading. A plain picture is not excused, as loading never looks in a library for
      // it.
      if (item->Kind() != TMenuResItemKind::Picture && SameText(library, image->PicturePath)) continue;
      // Also keeps a second run from copying a kept picture again under a doubled prefix.
      if (SameText(WideExtractFilePath(image->PicturePath), Folder)) continue;  // already here
      // No delimiter is added, because Folder comes from WideExtractFilePath and ends with one.
      const UnicodeString kept = Folder + OwnPicturePrefix() + name;
      WideForceDirectories(Folder);
      // The element changes to the copy only once that exists; after a failure it keeps its old
      // path and the loop goes on.
      if (WideCopyFile(image->PicturePath, kept, false)) image->PicturePath = kept;
      else LogInfo(u"Menu template picture " + image->PicturePath + u" cannot be kept in " + Folder);
    }
}

// Goes by the elements, not by the disk: a kept file that no element uses any longer is not
// listed.
std::vector<UnicodeString> TDVDMenuRes::OwnPictures() const {
  std::vector<UnicodeString> files;
  const UnicodeString prefix = Folder + OwnPicturePrefix();
  for (const TDVDMenuResItemList* list : {&items_, &rootItems_})
    for (TDVDMenuResItem* item : *list) {
      if (item->Kind() == TMenuResItemKind::Label) continue;
      const UnicodeString& path = static_cast<TDVDMenuResImage*>(item)->PicturePath;
      // The path must be longer than the prefix, so that a name is left after it. The prefix is
      // compared without regard to case, and a picture used by several elements is listed once.
      if (!Folder.empty() && path.size() > prefix.size() && SameText(path.substr(0, prefix.size()), prefix) &&
          std::find(files.begin(), files.end(), path) == files.end())
        files.push_back(path);
    }
  return files;
}

// ---- Queries ---------------------------------------------------------------------------------
UnicodeString TDVDMenuRes::GetBackgroundFile() const {
  const UnicodeString folder = manager_ ? manager_->GetDefaults()->GetBackgroundFolder() : UnicodeString();
  if (BackgroundName.empty()) return UnicodeString();
  // Joined to an empty folder just to normalise the name and refuse ".." steps. The real folder is
  // put in front below without a delimiter, so it must already end with one.
  const UnicodeString joined = JoinMenuResPath(UnicodeString(), BackgroundName);
  return joined.empty() ? UnicodeString() : folder + joined;
}

// The folder is forgotten: GetBackgroundFile will look for this name in the manager's background
// folder, wherever the path pointed.
void TDVDMenuRes::SetBackgroundFile(const UnicodeString& path) { BackgroundName = WideExtractFileName(path); }

// Counts the frames of items_ only, not those of the root page, and does not use FrameCount, which
// changes during saving.
int TDVDMenuRes::GetFrameCount() const {
  int count = 0;
  for (TDVDMenuResItem* item : items_)
    if (item->Kind() == TMenuResItemKind::Frame) ++count;
  return count;
}

TDVDMenuResFrame* TDVDMenuRes::GetFrame(int index) const {
  if (index < 0) return nullptr;
  // Only frames use up the index, since the countdown is reached after the kind test: in label,
  // frame, button, frame, index 1 is the last element. An index past the end gives null.
  for (TDVDMenuResItem* item : items_)
    if (item->Kind() == TMenuResItemKind::Frame && index-- == 0) return static_cast<TDVDMenuResFrame*>(item);
  return nullptr;
}

// The first button of the kind in items_, or null; buttons of the root page are not searched.
TDVDMenuResButton* TDVDMenuRes::FindButton(TMenuButtonKind kind) const {
  for (TDVDMenuResItem* item : items_)
    if (item->Kind() == TMenuResItemKind::Button && static_cast<TDVDMenuResButton*>(item)->ButtonKind == kind)
      return static_cast<TDVDMenuResButton*>(item);
  return nullptr;
}
