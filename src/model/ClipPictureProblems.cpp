#include "model/ClipPictureProblems.h"

#include "controls/GlobalHelpers.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "mediatime/ClipPictures.h"
#include "platform/rtl/SysUtils.h"

UnicodeString MissingPicturesSentence(const UnicodeString& path, TMediaTime from, TMediaTime to, TMediaPlace place) {
  return Format(GetLangString(place == TMediaPlace::Menu ? u"INF_MenuClipPicturesPartMissing"
                                                         : u"INF_ClipPicturesPartMissing"),
                {FormatTimeHundredths(from), FormatTimeHundredths(to), path});
}

void TellMissingPictures(const UnicodeString& path, TMediaTime from, TMediaTime to, TMediaPlace place) {
  ShowSkinMsgBox(MissingPicturesSentence(path, from, to, place), static_cast<int>(TMsgBoxKind::Error));
}

UnicodeString CheckAddedClipPictures(const UnicodeString& path) {
  const media::TClipPictureSurvey survey = media::SurveyClipPictures(UTF8Encode(path));
  UnicodeString stretches;
  for (const media::TPictureStretch& s : survey.Missing)
    stretches += (stretches.empty() ? u"" : u"; ") +
                 Format(GetLangString(u"INF_ClipPicturesStretch"), {FormatTimeHundredths(s.From), FormatTimeHundredths(s.To)});
  return stretches.empty() ? UnicodeString() : Format(GetLangString(u"INF_ClipPicturesLine"), {path, stretches});
}
