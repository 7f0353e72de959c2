#pragma once
// DVD menu templates: one menu page design (background, page size, four
// colours, thumbnail frames, navigation buttons, text labels, and a second
// set of elements for the title page) and the two file forms it is read
// from (docs/formats/menu-template.md).
//
// - The INI form: the templates installed with the program and downloaded
//   later carry [Version] Ver (not 0). Read through the core INI functions
//   (UTF-8).
// - The custom form: a settings file of the settings store (core/XmlConfig.h),
//   in which the designer saves a page as a custom template. Every template
//   without a Ver value in INI form is read this way; a file that is not
//   such a settings file (not XML text) is read as empty and never handed to
//   the store, which would set it aside.
//
// Names stored in a template (pictures, background, preview) are bare file
// names joined to a library folder; a picture that folder does not hold is
// looked for in the template's own folder, where a custom template keeps
// the pictures the library lacks (and its picture elements). The custom
// form stores button captions and fonts and the picture elements too. A name with a ".." component could read
// any file: it is refused (the element gets no picture, so the template is
// not usable) and logged.
//
// Positions and sizes are integer pixels of the template page (757 x 568 by
// default). Colours are platform colour values (TColor, red in the low byte).
//
// Lifetimes: a template owns its element lists and its settings store; the
// elements live as long as their list. The manager and the category (see
// DVDMenuResMgr.h) outlive the templates they hold; a template read on its
// own may have neither. Main thread only.
#include <memory>
#include <vector>

#include "platform/rtl/System.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

class TSettingsChanges;
class TXmlConfig;
class TDVDMenuRes;
class TDVDMenuResMgr;
class TDVDMenuResCatetory;

// ---- Coded values ----------------------------------------------------------------------------
// The element kinds (stored as one byte).
enum class TMenuResItemKind : Byte { Picture = 1, Frame = 2, Button = 3, Label = 4 };

// Button kinds, in the order of their key prefixes (MenuButtonPrefix).
enum class TMenuButtonKind : Byte { Plain = 0, Root = 1, PlayAll = 2, Return = 3, Prev = 4, Next = 5, Play = 6, Menu = 7 };
constexpr int MenuButtonKindCount = 8;
// "", "root", "playall", "return", "priv", "next", "play", "menu".
const char16_t* MenuButtonPrefix(TMenuButtonKind kind);

// The library folders an element's picture comes from (TDVDMenuResMgr::GetResourceFolder).
enum class TMenuResourceKind : Byte {
  None = 0,
  Background = 1,
  Frames = 2,
  PrevButton = 3,
  NextButton = 4,
  PlayButton = 5,
  ReturnButton = 6,
  ThumbButtons = 7,
  MenuButtons = 8,
};

// Font style bits of both file forms: 1 bold, 2 italic, 4 underline, 8 strikeout.
Integer FontStyleToBits(TFontStyles style);
TFontStyles FontStyleFromBits(Integer bits);

// ---- Text forms ------------------------------------------------------------------------------
// "x,y,w,h" into bounds: each piece a decimal integer, -1 for a piece that is
// not a number; a piece giving -1 ends the reading, the rest of the bounds
// stay as they were.
void ReadMenuResPos(const UnicodeString& text, TRect& bounds);
UnicodeString WriteMenuResPos(const TRect& bounds);  // "%d,%d,%d,%d" of left, top, width, height
// An integer key's text: "0x.."/"0X.." (three characters or more)
// hexadecimal, else decimal; Default for empty text or no number.
Integer MenuResTextToInt(const UnicodeString& text, Integer Default);
// A background colour: empty gives Default, a colour identifier its colour,
// else an integer (decimal, or hexadecimal after "$"). Raises EConvertError
// for other text.
TColor MenuResTextToColor(const UnicodeString& text, TColor Default);
// A font colour: empty leaves color, an identifier gives its colour, else the
// integer (0 for no number) masked to 24 bits.
void MenuResTextToFontColor(const UnicodeString& text, TColor& color);
// A stored name joined to its folder: empty for an empty name or one with a
// ".." component (refused, logged); the name alone when the folder is empty.
UnicodeString JoinMenuResPath(const UnicodeString& folder, const UnicodeString& name);

// ---- Elements --------------------------------------------------------------------------------
class TDVDMenuResItem {
public:
  TDVDMenuResItem(TDVDMenuRes* owner, TMenuResItemKind kind) : owner_(owner), kind_(kind) {}
  virtual ~TDVDMenuResItem() = default;
  TDVDMenuResItem(const TDVDMenuResItem&) = delete;
  TDVDMenuResItem& operator=(const TDVDMenuResItem&) = delete;

  TDVDMenuRes* Owner() const { return owner_; }
  TMenuResItemKind Kind() const { return kind_; }
  TRect Bounds;

  // The library folder of the element's picture; thumbnail: the
  // thumbnail-style variant of previous, next and play buttons.
  virtual TMenuResourceKind GetObjectType(bool thumbnail) const { return TMenuResourceKind::None; }
  // That folder through the owner's manager; empty without one.
  UnicodeString GetResourceFolder(bool thumbnail) const;

private:
  TDVDMenuRes* owner_;
  TMenuResItemKind kind_;
};

class TDVDMenuResImage : public TDVDMenuResItem {
public:
  explicit TDVDMenuResImage(TDVDMenuRes* owner) : TDVDMenuResItem(owner, TMenuResItemKind::Picture) {}
  UnicodeString PicturePath;  // full path once loaded; empty when refused

protected:
  TDVDMenuResImage(TDVDMenuRes* owner, TMenuResItemKind kind) : TDVDMenuResItem(owner, kind) {}
};

class TDVDMenuResFrame : public TDVDMenuResImage {
public:
  explicit TDVDMenuResFrame(TDVDMenuRes* owner) : TDVDMenuResImage(owner, TMenuResItemKind::Frame) {}
  TMenuResourceKind GetObjectType(bool) const override { return TMenuResourceKind::Frames; }
};

class TDVDMenuResButton : public TDVDMenuResImage {
public:
  explicit TDVDMenuResButton(TDVDMenuRes* owner)
      : TDVDMenuResImage(owner, TMenuResItemKind::Button), Font(std::make_unique<TFont>()) {}
  // Return, previous, next and play buttons their own folders, the rest the
  // menu buttons; with thumbnail, previous/next/play the thumbnail buttons.
  TMenuResourceKind GetObjectType(bool thumbnail) const override;

  TMenuButtonKind ButtonKind = TMenuButtonKind::Plain;
  UnicodeString Caption;
  std::unique_ptr<TFont> Font;
};

class TDVDMenuResLabel : public TDVDMenuResItem {
public:
  explicit TDVDMenuResLabel(TDVDMenuRes* owner)
      : TDVDMenuResItem(owner, TMenuResItemKind::Label), Font(std::make_unique<TFont>()) {}

  UnicodeString Content;
  Integer HalationColor = 0;
  std::unique_ptr<TFont> Font;
  Integer ShadowOpacity = 0;
  Integer ArtwordId = 0;
  Integer EffectStyle = 0;
  Integer HalationValue = 0;
  Integer ShadowColor = 0;
  Integer ShadowOffsetX = 0;
  Integer ShadowOffsetY = 0;
};

// An owning list of elements (or of any owned objects) in order.
template <class T>
class TOwningList {
public:
  using Ptr = std::unique_ptr<T>;
  T* Add(Ptr item) {
    items_.push_back(std::move(item));
    return items_.back().get();
  }
  int Count() const { return static_cast<int>(items_.size()); }
  T* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  void Clear() { items_.clear(); }

  class Iterator {
  public:
    explicit Iterator(typename std::vector<Ptr>::const_iterator it) : it_(it) {}
    T* operator*() const { return it_->get(); }
    Iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return it_ != other.it_; }

  private:
    typename std::vector<Ptr>::const_iterator it_;
  };
  Iterator begin() const { return Iterator(items_.begin()); }
  Iterator end() const { return Iterator(items_.end()); }

protected:
  std::vector<Ptr> items_;
};

using TDVDMenuResItemList = TOwningList<TDVDMenuResItem>;

// ---- A template ------------------------------------------------------------------------------
class TDVDMenuRes {
public:
  static constexpr Integer DefaultWidth = 757;
  static constexpr Integer DefaultHeight = 568;
  // Labels and frames one section may hold: far more than a page can show
  // (a count beyond is clamped; a damaged template cannot make thousands).
  static constexpr Integer MaxSectionElements = 64;

  // Both lists empty, width 757, height 568. manager and category may be nil.
  TDVDMenuRes(TDVDMenuResMgr* manager, const UnicodeString& name, TDVDMenuResCatetory* category);
  ~TDVDMenuRes();
  TDVDMenuRes(const TDVDMenuRes&) = delete;
  TDVDMenuRes& operator=(const TDVDMenuRes&) = delete;

  // Reads the INI form when the file has a [Version] Ver value, else the
  // custom form. Appends to the lists (a second load adds the elements
  // again). A background colour text that is neither an identifier nor a
  // number raises EConvertError; the library's readers catch it per file.
  void LoadFromFile(const UnicodeString& path);
  // Writes the custom form (version, size, names, colours, elements) in one
  // write of the settings file, creating the folder when missing; the store
  // then reads that file.
  void SaveToFile(const UnicodeString& path);
  // The elements part of SaveToFile alone, in one write of the file.
  void SaveItems(const UnicodeString& path);
  // Before a save as a custom template: every element picture that the
  // library's folder of its kind would not give back under its file name
  // (and every picture element, which has no library folder) is copied into
  // the template's folder as "<template file name> <picture name>" and the
  // element points at the copy. Reading finds such a copy: a name missing
  // from its library folder is looked up in the template's folder.
  void KeepPicturesWithTemplate();
  // Those copies, for deleting them with the template.
  std::vector<UnicodeString> OwnPictures() const;

  // The manager's background folder for the current aspect + the background
  // file name; empty without a name or when the name is refused.
  UnicodeString GetBackgroundFile() const;
  // Keeps the file-name part.
  void SetBackgroundFile(const UnicodeString& path);
  // Frames of the main page: as many slideshows as one page shows.
  int GetFrameCount() const;
  TDVDMenuResFrame* GetFrame(int index) const;  // nil past the last
  TDVDMenuResButton* FindButton(TMenuButtonKind kind) const;  // the first of that kind on the main page, nil when none

  TDVDMenuResMgr* Manager() const { return manager_; }
  TDVDMenuResCatetory* Category() const { return category_; }
  void SetCategory(TDVDMenuResCatetory* category) { category_ = category; }

  TDVDMenuResItemList& Items() { return items_; }
  const TDVDMenuResItemList& Items() const { return items_; }
  TDVDMenuResItemList& RootItems() { return rootItems_; }
  const TDVDMenuResItemList& RootItems() const { return rootItems_; }

  UnicodeString Folder;     // the template's folder, with its "/"
  UnicodeString FileName;   // full path
  UnicodeString Name;       // file name without extension once loaded (unless named before)
  Integer Version = 0;
  UnicodeString PreviewPath;     // full path
  UnicodeString BackgroundName;  // as stored: a bare file name
  TColor FillColor = 0;
  TColor BackgroundColor = 0;
  TColor FocusColor = 0;
  TColor PressColor = 0;
  Integer TextCount = 0;   // after loading: the main page's text_num
  Integer FrameCount = 0;  // after loading: the main page's frame_num
  Integer Width = DefaultWidth;
  Integer Height = DefaultHeight;

  // The values of one file form, by section and key.
  class TReader;

private:
  void LoadItems(TReader& reader);
  // The elements of both pages into values.
  void WriteItems(TSettingsChanges& values);
  // The list's elements into values; the number of pictures written.
  int WriteList(TSettingsChanges& values, const TDVDMenuResItemList& list, bool root);
  // Writes values into the file at path and opens the store on it.
  void Store(const UnicodeString& path, const TSettingsChanges& values);
  // name joined to the library folder; when that file is missing, to the
  // template's own folder if the file is there.
  UnicodeString ResolvePicture(const UnicodeString& libraryFolder, const UnicodeString& name) const;
  UnicodeString OwnPicturePrefix() const;

  TDVDMenuResMgr* manager_;
  TDVDMenuResCatetory* category_;
  TDVDMenuResItemList items_;
  TDVDMenuResItemList rootItems_;
  std::unique_ptr<TXmlConfig> store_;
};
