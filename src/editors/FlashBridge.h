#pragma once
// The request texts the title editors exchange with their movies
// (docs/formats/editor-movies.md). Every request, either way, is one
// `invoke` element (attribute name: the function; returntype "xml") whose
// only child `arguments` holds the arguments in order, each an element
// named after its kind with the value as its text.
//
// - TParamBuilder makes one request the editor hands to the movie host's
//   CallFunction;
// - TParamGetter reads one request the movie raised through OnFlashCall,
//   either as a list of texts (string arguments) or as an array of objects
//   (id, x, y, selected), which it writes into FlashObjectList.
//
// Requests are Unicode text: every character comes through as it was
// written. Numbers from movies are read with "." as the decimal separator
// whatever the locale.
//
// Builders and getters are plain objects living for one request. The object
// list is program-wide and outlives the getter that filled it (the caption
// editor later asks which label the movie reported as selected). Main
// thread only.
#include <vector>

#include "core/xml/KXxmldom.h"
#include "platform/rtl/System.h"

// The kinds of an outgoing argument, as callers pass them.
enum class TFlashParamKind { String = 0, Number = 1, True = 2, False = 3, Object = 6 };

class TParamBuilder {
public:
  // Starts a request for the function name. An empty name shows the plain
  // message box "No support space name function." and builds nothing.
  explicit TParamBuilder(const UnicodeString& name);

  // Appends one argument with value as its text (escaped as markup needs).
  // Ignored when no request was started.
  void AddParam(TFlashParamKind kind, const UnicodeString& value);
  // The `invoke` element as text, without an XML declaration; empty when no
  // request was started.
  UnicodeString GetInvokeXml() const;

private:
  IXMLDocumentPtr document_;
  IXMLNodePtr invoke_, arguments_;
};

// How a request's arguments are read.
enum class TFlashParamMode { Strings = 0, Objects = 1 };

// One object of an array request.
struct TFlashObjectInfo {
  Integer Id = 0;
  double X = 0, Y = 0;
  bool Selected = false;
};

// The objects of the last array request, in the array's order.
std::vector<TFlashObjectInfo>& FlashObjectList();

class TParamGetter {
public:
  // Reads the request text of an OnFlashCall. In object mode the array, when
  // the request has one, replaces FlashObjectList (see the .cpp for the
  // rules); a request without one leaves the list as it was.
  TParamGetter(const UnicodeString& request, TFlashParamMode mode);

  // The name attribute of `invoke`; empty when the text is no request.
  UnicodeString GetFunctionName() const { return name_; }
  // String mode: the index-th argument's text, counted from 1; empty beyond
  // the last.
  UnicodeString GetParam(Integer index) const;
  // Object mode: the i-th object of FlashObjectList, counted from 0; id 0
  // and x, y "0" when there is none. x and y are written with the locale's
  // decimal separator.
  static Integer GetObjectId(Integer i);
  static UnicodeString GetObjectX(Integer i);
  static UnicodeString GetObjectY(Integer i);

private:
  void ReadObjects(IXMLNode& arguments);

  UnicodeString name_;
  TFlashParamMode mode_;
  std::vector<UnicodeString> params_;
  // The working values of object mode: a property an object lacks keeps the
  // value read for the object before it.
  Integer id_ = 0;
  double x_ = 0, y_ = 0;
  bool selected_ = false;
};

// ---- Numbers to and from movies --------------------------------------------------------------------------
// A number written with "." as the decimal separator ("12.5"), whatever
// the locale; false for anything else.
bool ReadMovieNumber(const UnicodeString& text, double& value);
// A number written with "." as the decimal separator, with exactly the given
// decimals (fixed point), whatever the locale.
UnicodeString MovieNumberText(double value, int decimals);
// Shortest text that reads back as the same value, "." as separator.
UnicodeString MovieNumberText(double value);
UnicodeString MovieNumberText(float value);
