/*
 * Drives a movie host it does not own: LoadMovie points the host at a file, and SendEditData turns
 * the placement into an XML document and passes it on as one request.
 */
#include "editors/ElementEditor.h"

#include "core/xml/KXxmldom.h"
#include "controls/ShockwaveEx.h"
#include "editors/FlashBridge.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Fixed point keeps a small scale free of an exponent: 0.5 is sent as "0.5000000000".
constexpr int kDecimals = 10;

// name="value" with the value escaped for an attribute, and a leading blank.
UnicodeString Attribute(const char16_t* name, const UnicodeString& value) {
  return UnicodeString(u" ") + name + u"=\"" + EscapeXmlText(value, true) + u"\"";
}

}  // namespace

UnicodeString BuildEditDataXml(const TEditDataValues& v) {
  return u"<edit><viewItem" + Attribute(u"url", v.File) + Attribute(u"x", IntToStr(v.X)) +
         Attribute(u"y", IntToStr(v.Y)) + Attribute(u"scaleX", MovieNumberText(v.ScaleX, kDecimals)) +
         Attribute(u"scaleY", MovieNumberText(v.ScaleY, kDecimals)) +
         Attribute(u"alpha", MovieNumberText(v.Alpha, kDecimals)) + Attribute(u"rotation", IntToStr(v.Rotation)) +
         Attribute(u"bgURL", v.BackgroundFile) + Attribute(u"stageWidth", IntToStr(v.StageWidth)) +
         Attribute(u"stageHeight", IntToStr(v.StageHeight)) + u"/></edit>";
}

TElementEditor::TElementEditor(TShockwaveFlashEx* Flash) : flash_(Flash) {}

TElementEditor::~TElementEditor() {
  if (flash_) flash_->SetMovie(UnicodeString());
}

void TElementEditor::LoadMovie(const UnicodeString& Path) {
  // The base comes first because the movie is then named without its folder, and SendEditData
  // joins the two again to find the file.
  flash_->SetBase(WideExtractFilePath(Path));
  flash_->SetMovie(WideExtractFileName(Path));
}

bool TElementEditor::SendEditData(const TEditDataValues& Values) {
  TParamBuilder request(u"setEditData");
  request.AddParam(TFlashParamKind::String, BuildEditDataXml(Values));
  // With no movie set, the joined path would be the bare folder, so the empty name is tested
  // first.
  if (flash_->Movie().empty() || !WideFileExists(flash_->Base() + flash_->Movie())) return false;
  flash_->CallFunction(request.GetInvokeXml());
  return true;
}
