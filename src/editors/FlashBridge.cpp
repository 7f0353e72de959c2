/*
 * Translates between typed values and the XML requests exchanged with movies. TParamBuilder grows
 * an element tree that is turned into text at the end; TParamGetter parses a whole request in its
 * constructor and answers queries afterwards. Array requests go to one shared list, so the static
 * object queries see the latest such request, whichever getter read it.
 */
#include "editors/FlashBridge.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/MessageBox.h"

namespace {

// A value outside the enumeration, such as 4, gives null, and AddParam then adds nothing.
const char16_t* KindTag(TFlashParamKind kind) {
  switch (kind) {
    case TFlashParamKind::String: return u"string";
    case TFlashParamKind::Number: return u"number";
    case TFlashParamKind::True: return u"true";
    case TFlashParamKind::False: return u"false";
    case TFlashParamKind::Object: return u"object";
  }
  return nullptr;
}

// Skips text and comment nodes, so blanks between elements do no harm. An empty name accepts the
// first element of any name.
IXMLNodePtr FirstChildElement(IXMLNode& parent, const UnicodeString& name = {}) {
  for (IXMLNodePtr child = parent.GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetNodeType() == ELEMENT_NODE && (name.empty() || child->GetNodeName() == name)) return child;
  return nullptr;
}

// "true"/"false" in any letter case, or a number (non-zero: true).
bool ReadMovieBool(const UnicodeString& text, bool& value) {
  if (SameText(text, u"true")) {
    value = true;
    return true;
  }
  if (SameText(text, u"false")) {
    value = false;
    return true;
  }
  double number = 0;
  // Any non-zero number counts as true: "2" is true, "0.0" false. On failure value is left
  // untouched, which ReadObjects relies on.
  if (!ReadMovieNumber(text, number)) return false;
  value = number != 0;
  return true;
}

// The text of a property's value: the text of its first child.
UnicodeString PropertyValue(IXMLNode& property) {
  IXMLNodePtr value = FirstChildElement(property);
  return value ? value->GetText() : UnicodeString();
}

}  // namespace

// ---- Numbers ------------------------------------------------------------------------------------------------

bool ReadMovieNumber(const UnicodeString& text, double& value) {
  // from_chars works on narrow characters and ignores the locale. Characters above 0x7F are
  // refused rather than cut down to a byte that might look like a digit.
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0x7F) return false;
    ascii += static_cast<char>(c);
  }
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  if (first != last && *first == '+') ++first;  // from_chars takes no plus sign
  double read = 0;
  const auto [end, error] = std::from_chars(first, last, read);
  // The whole text must be used up: "12.5" passes, while "12.5px", "12,5", an empty text and "inf"
  // fail without changing value.
  if (error != std::errc() || end != last || first == last || !std::isfinite(read)) return false;
  value = read;
  return true;
}

UnicodeString MovieNumberText(double value, int decimals) {
  char buffer[64];
  // Adding 0.0 turns a negative zero into plain zero. The buffer limits the length: 1e60 with ten
  // decimals needs 72 characters, so it comes out as "0".
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0, std::chars_format::fixed,
                                          decimals);
  if (error != std::errc()) return u"0";
  return UnicodeString(buffer, end);
}

UnicodeString MovieNumberText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0);
  if (error != std::errc()) return u"0";
  return UnicodeString(buffer, end);
}

// Kept apart from the double version because the shortest text depends on the type: 0.1f gives
// "0.1" here, but "0.10000000149011612" once widened to double.
UnicodeString MovieNumberText(float value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0f);
  if (error != std::errc()) return u"0";
  return UnicodeString(buffer, end);
}

// ---- TParamBuilder ------------------------------------------------------------------------------------------

TParamBuilder::TParamBuilder(const UnicodeString& name) {
  // Returning here leaves invoke_ and arguments_ null, the state AddParam and GetInvokeXml test
  // for.
  if (name.empty()) {
    MessageBox(nullptr, GetLangString(u"INF_NoFunctionName"), Application->Title(), MB_OK);
    return;
  }
  document_ = NewXmlDocument();
  document_->SetEncoding(u"UTF-8");
  invoke_ = document_->AddChild(u"invoke");
  invoke_->SetAttribute(u"name", name);
  invoke_->SetAttribute(u"returntype", u"xml");
  arguments_ = invoke_->AddChild(u"arguments");
}

void TParamBuilder::AddParam(TFlashParamKind kind, const UnicodeString& value) {
  const char16_t* tag = KindTag(kind);
  if (!arguments_ || !tag) return;
  arguments_->AddChild(tag)->SetText(value);
}

UnicodeString TParamBuilder::GetInvokeXml() const { return invoke_ ? invoke_->GetXML() : UnicodeString(); }

// ---- TParamGetter -------------------------------------------------------------------------------------------

std::vector<TFlashObjectInfo>& FlashObjectList() {
  // Created on first use. Callers get a reference to the shared list, so pointers to its entries
  // may not survive the next array request.
  static std::vector<TFlashObjectInfo> list;
  return list;
}

TParamGetter::TParamGetter(const UnicodeString& request, TFlashParamMode mode) : mode_(mode) {
  // The request is read as the Unicode text it is: no declared encoding
  // stands between the movie's characters and ours.
  IXMLDocumentPtr document;
  try {
    document = LoadXmlFromString(request);
  } catch (const Exception&) {
    return;
  }
  if (!document || (document->GetParseError() && document->GetParseError()->GetErrorCode() != 0)) return;
  IXMLNodePtr invoke = document->GetDocumentElement();
  if (!invoke || invoke->GetNodeName() != u"invoke") return;
  // Taken before the arguments are looked for, so a request without arguments still reports its
  // function name.
  name_ = invoke->GetAttribute(u"name");
  IXMLNodePtr arguments = FirstChildElement(*invoke, u"arguments");
  if (!arguments) return;
  // Argument tags are not checked here, and an empty element still adds an empty text, so later
  // arguments keep their numbers.
  if (mode_ == TFlashParamMode::Strings) {
    for (IXMLNodePtr a = arguments->GetFirstChild(); a; a = a->GetNextSibling())
      if (a->GetNodeType() == ELEMENT_NODE) params_.push_back(a->GetText());
    return;
  }
  ReadObjects(*arguments);
}

void TParamGetter::ReadObjects(IXMLNode& arguments) {
  IXMLNodePtr array = FirstChildElement(arguments, u"array");
  if (!array) return;  // the objects reported before stay
  std::vector<IXMLNodePtr> entries;
  for (IXMLNodePtr entry = array->GetFirstChild(); entry; entry = entry->GetNextSibling())
    if (entry->GetNodeType() == ELEMENT_NODE) entries.push_back(entry);
  std::vector<TFlashObjectInfo>& list = FlashObjectList();
  // Resizing keeps the surviving entries' old values, which matters if the loop below stops early.
  list.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    IXMLNodePtr object = FirstChildElement(*entries[i]);
    // An entry without its object ends the read: the entries after it keep
    // what they held (new ones are zero).
    if (!object) return;
    for (IXMLNodePtr property = object->GetFirstChild(); property; property = property->GetNextSibling()) {
      if (property->GetNodeType() != ELEMENT_NODE) continue;
      const UnicodeString id = property->GetAttribute(u"id");
      const UnicodeString value = PropertyValue(*property);
      // A value that does not convert leaves the working value as it was,
      // like a missing property.
      if (id == u"x") {
        ReadMovieNumber(value, x_);
      } else if (id == u"y") {
        ReadMovieNumber(value, y_);
      } else if (id == u"selected") {
        ReadMovieBool(value, selected_);
      } else if (id == u"id") {
        double number = 0;
        // The range is checked first because converting a double beyond Integer is undefined. A
        // fraction is cut off: "3.7" gives 3.
        if (ReadMovieNumber(value, number) && number >= -2147483648.0 && number <= 2147483647.0)
          id_ = static_cast<Integer>(number);
      }
    }
    // The working values are not reset between entries: after {id 1, x 10, y 20}, an object with
    // just id 2 and x 30 is stored with y 20.
    list[i] = {id_, x_, y_, selected_};
  }
}

UnicodeString TParamGetter::GetParam(Integer index) const {
  // Refusing indexes below 1 first keeps a negative one from turning into a huge unsigned number
  // in the second test.
  if (index < 1 || static_cast<std::size_t>(index) > params_.size()) return {};
  return params_[static_cast<std::size_t>(index - 1)];
}

Integer TParamGetter::GetObjectId(Integer i) {
  const std::vector<TFlashObjectInfo>& list = FlashObjectList();
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)].Id : 0;
}

// FloatToStr follows the locale, so this text is not fit for ReadMovieNumber: with a decimal
// comma, 12.5 becomes "12,5", which that function refuses.
UnicodeString TParamGetter::GetObjectX(Integer i) {
  const std::vector<TFlashObjectInfo>& list = FlashObjectList();
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? FloatToStr(list[static_cast<std::size_t>(i)].X)
                                                              : UnicodeString(u"0");
}

UnicodeString TParamGetter::GetObjectY(Integer i) {
  const std::vector<TFlashObjectInfo>& list = FlashObjectList();
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? FloatToStr(list[static_cast<std::size_t>(i)].Y)
                                                              : UnicodeString(u"0");
}
