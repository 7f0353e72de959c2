#pragma once
// Output profiles: one profile describes a kind of video file the create
// stage can make (container code, extension, default encoder settings and the
// values the user may pick from); categories group them for the chooser.
//
// Both come from XML files shipped in Resource/Profile/1033/0/ (a category
// file "AProfile*.dat" and a profile file "ForFormat.dat" or
// "ForDevice.dat"); their visible texts (profile names and descriptions,
// category titles) are replaced from the current language file's "Formats"
// and "Profiles" elements. Profiles are looked up by ProfileID() (newid when
// set, else id) but localised by id alone.
//
// A profile list made with an owner owns and frees its profiles; one made
// without (the lists inside categories) only refers to them. A category
// collects its profiles from the lists of the chooser it belongs to
// (TProfileOwner) when it is filled. Numbers in the files are read with "."
// as the decimal separator whatever the user's locale, so shipped data reads
// the same everywhere.
//
// Also here: MakeFourCC, the free space of a path's volume and the first free
// numbered variant of an output file name. Main thread only.
#include <functional>
#include <vector>

#include "core/DiskSpace.h"
#include "core/xml/KXxmldom.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

class TProfileCategoryList;

// Kinds of category: their numbers are those the files' and the chooser's
// layout caches index by.
enum class TProfileCategoryKind { Normal = 0, Recent = 1, Custom = 2, All = 3 };
inline constexpr int ProfileCategoryKindCount = 4;

// One entry of a profile's value list; the encoder lists also carry the
// entry's four-character code (0 in the other lists).
struct TProfileValue {
  UnicodeString Text;
  Cardinal Code = 0;
};
using TProfileValues = std::vector<TProfileValue>;

// The comma-separated list syntax of the profile files: blanks and line
// breaks before an entry are skipped (blanks after it kept), empty entries
// dropped, single or double quotes enclose an entry holding commas. WithCodes
// fills each entry's Code with MakeFourCC of its text.
TProfileValues ParseProfileList(const UnicodeString& Text, bool WithCodes);

// The files' Booleans: a number (0 false, else true) or true/false in any
// case; anything else gives Default.
bool ReadProfileBool(const UnicodeString& Text, bool Default);

// Decimal numbers of the profile data (frame rates) with "." as the separator
// in every locale; Default when the text is no number.
double ParseProfileNumber(const UnicodeString& Text, double Default);
// The shortest text of the number with "." as the separator ("29.97", "25").
UnicodeString FormatProfileNumber(double Value);

// The profile's default encoder settings ("EncParam"); all zero when absent.
struct TProfileEncParam {
  Integer Interpolation = 0;
  Integer ResizeStyle = 0;
  Integer SampleRate = 0;  // Hz
  Integer Width = 0;
  Integer Height = 0;
  Cardinal AudioEncoder = 0;
  Cardinal VideoEncoder = 0;
  Integer Channels = 0;
  double FrameRate = 0;  // frames per second (the file holds it times 1000)
  Integer AudioBitrate = 0;  // bit/s
  Integer VideoBitrate = 0;  // bit/s
  Integer Formate = 0;  // the record's Format
  Integer Norm = 0;
  bool VideoVBR = false;
  bool AudioVBR = false;
};

// The chooser's measured row of a profile in one kind of category.
struct TProfileRowSize {
  int Width = 0;
  int Height = 0;
  int TitleHeight = 0;
  bool Measured = false;
};

class TProfileItem : public TObject {
public:
  Integer id = 0;
  Integer newid = 0;
  Integer categoryid = 0;
  Cardinal FourCC = 0;
  UnicodeString icon;
  UnicodeString Format;  // the output file's extension, dot included
  UnicodeString name;
  UnicodeString description;
  TProfileValues Resolution;  // "width*height"
  TProfileValues Channel;
  TProfileValues FrameRate;
  TProfileValues AudioBitrate;  // kbit/s
  TProfileValues VideoBitrate;  // kbit/s
  TProfileValues SampleRate;  // Hz
  TProfileValues VideoEnclist;  // with codes
  TProfileValues AudioEnclist;  // with codes
  TProfileEncParam EncParam;
  bool skip = false;
  bool Enabled = true;
  bool Custom = false;  // of the custom list: its name is the user's, never localised

  // newid when it is not 0, else id.
  Integer ProfileID() const { return newid != 0 ? newid : id; }
  // Reads one "FormatInfo" element: attributes, name and description (a
  // profile with only a description shows it as its name), EncParam, lists.
  void LoadFromXML(const IXMLNodePtr& Node);
  // An empty name takes the description, which is then emptied.
  void ApplyEmptyNameRule();

  TProfileRowSize& RowSize(TProfileCategoryKind Kind) { return rows_[static_cast<int>(Kind)]; }
  // Forgets the measured rows (after a text changed).
  void ResetLayout();

private:
  TProfileRowSize rows_[ProfileCategoryKindCount];
};

// Walks a list in order: while (e.MoveNext()) use(e.Current()).
template <class TList, class TItem>
class TProfileEnumerator {
public:
  explicit TProfileEnumerator(const TList& List) : list_(List) {}
  bool MoveNext() {
    if (index_ + 1 >= list_.Count()) return false;
    ++index_;
    return true;
  }
  TItem* Current() const { return list_.Items(index_); }

private:
  const TList& list_;
  int index_ = -1;
};

class TProfileItemList;
using TProfileItemListEnumerator = TProfileEnumerator<TProfileItemList, TProfileItem>;

class TProfileItemList : public TObject {
public:
  // Owning when Owner is given (the chooser); otherwise it only refers to
  // its profiles.
  explicit TProfileItemList(TObject* Owner = nullptr);
  ~TProfileItemList() override;
  TProfileItemList(const TProfileItemList&) = delete;
  TProfileItemList& operator=(const TProfileItemList&) = delete;

  // Replaces the list with the file's "FormatInfo" elements (those marked
  // skip left out when HonourSkip), localised by the current language; an
  // unreadable file leaves the list empty. OnChange once.
  void LoadFromFile(const UnicodeString& Path, bool HonourSkip = true);
  // The language file's "Formats" element onto every profile of each id.
  void ApplyLanguage(const IXMLNodePtr& Formats);

  int Add(TProfileItem* Item);
  void Insert(int Index, TProfileItem* Item);
  void Delete(int Index);  // frees the profile when owning
  TProfileItem* Extract(TProfileItem* Item);  // removes without freeing; nil when absent
  void Move(int From, int To);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TProfileItem* Items(int Index) const;  // EListError outside the list
  int IndexOf(const TProfileItem* Item) const;
  int IndexOfID(Integer ID) const;  // by ProfileID; -1 when none
  TProfileItem* FindByID(Integer ID) const;
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  TObject* Owner() const { return owner_; }
  bool OwnsItems() const { return owner_ != nullptr; }
  TProfileItemListEnumerator GetEnumerator() const { return TProfileItemListEnumerator(*this); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  bool Custom = false;  // the custom-profile list: loaded profiles carry the flag
  // Raised by Add, Delete, Extract and Clear outside an update, and by the
  // EndUpdate that ends one; never by Insert or Move.
  TNotifyEvent OnChange;

private:
  void Changed();
  void Release(TProfileItem* Item);

  TObject* owner_;
  std::vector<TProfileItem*> items_;
  int updateCount_ = 0;
};

// What a category fills itself from: the chooser's lists.
class TProfileOwner {
public:
  virtual TProfileItemList* MainProfiles() = 0;
  virtual TProfileItemList* CustomProfiles() = 0;
  virtual TProfileCategoryList* ProfileCategories() = 0;
  // False while the chooser hides its category column.
  virtual bool ShowsCategories() const = 0;

protected:
  ~TProfileOwner() = default;
};

class TProfileCategory : public TObject {
public:
  explicit TProfileCategory(TProfileOwner* Chooser) : Chooser(Chooser) {}

  // The "category" element's id, title, type, icon and skip.
  void LoadFromXML(const IXMLNodePtr& Node);
  // Collects the category's profiles from the chooser's lists (nothing when
  // already filled).
  void Fill();
  // Clears the filled flag and the layout state, and fills again.
  void Reload();
  void ResetLayout() {
    Sized = false;
    TotalHeight = -1;
  }

  Integer id = 0;
  UnicodeString title;
  UnicodeString icon;
  TProfileCategoryKind Kind = TProfileCategoryKind::Normal;
  bool skip = false;
  TProfileOwner* Chooser;
  TProfileItemList Items;  // refers to the chooser's profiles
  bool Filled = false;
  // The chooser's layout state: the width fitted once, the rows' total
  // height (-1 until measured).
  bool Sized = false;
  int TotalHeight = -1;
};

using TProfileCategoryListEnumerator = TProfileEnumerator<TProfileCategoryList, TProfileCategory>;

class TProfileCategoryList : public TObject {
public:
  explicit TProfileCategoryList(TProfileOwner* Chooser = nullptr) : chooser_(Chooser) {}
  ~TProfileCategoryList() override;
  TProfileCategoryList(const TProfileCategoryList&) = delete;
  TProfileCategoryList& operator=(const TProfileCategoryList&) = delete;

  // Replaces the list with the file's "category" elements (skipped ones
  // left out when HonourSkip), titled by the current language.
  void LoadFromFile(const UnicodeString& Path, bool HonourSkip = true);
  // The language file's "Profiles" element: titles by id.
  void ApplyLanguage(const IXMLNodePtr& Profiles);

  int Add(TProfileCategory* Category);  // takes ownership
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TProfileCategory* Items(int Index) const;  // EListError outside the list
  int IndexOf(const TProfileCategory* Category) const;
  int IndexOfID(Integer ID) const;
  TProfileCategory* FindByID(Integer ID) const;
  int IndexOfKind(TProfileCategoryKind Kind) const;
  bool HasNormalCategory(Integer ID) const;

  TProfileOwner* Chooser() const { return chooser_; }
  TProfileCategoryListEnumerator GetEnumerator() const { return TProfileCategoryListEnumerator(*this); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

private:
  TProfileOwner* chooser_;
  std::vector<TProfileCategory*> items_;
};

// The first four characters of Text as 8-bit characters (others become "?"),
// first in the lowest byte, blanks after a shorter text; 0 for "".
Cardinal MakeFourCC(const UnicodeString& Text);


// Path when nothing exists there; else the first of "name(1).ext",
// "name(2).ext", ... that does not exist.
UnicodeString MakeUniqueFileName(const UnicodeString& Path);
// The same, where a file that reusable accepts counts as free.
UnicodeString MakeUniqueFileName(const UnicodeString& Path,
                                 const std::function<bool(const UnicodeString& name)>& reusable);

// The profile folder below the program folder: "<program>Resource/Profile/1033/0/".
UnicodeString ProfileFolder();
