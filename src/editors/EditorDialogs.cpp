/*
 * Passes the show functions of four dialogs to setters declared outside the editors, so callers
 * need not include the dialogs' own headers.
 */
#include "editors/EditorDialogs.h"

#include "editors/AudioTrackVolumeSetting.h"
#include "editors/DurationEditor.h"
#include "editors/StyleDurationEditor.h"
#include "editors/TranslationEditor.h"
#include "resources/ResourceEditors.h"

void RegisterDialogEditors() {
  SetShowTrackVolumePopupProc(ShowTrackVolumeSettingPopup);
  SetShowTransitionEditorProc(ShowTransitionDialog);
  SetShowDurationEditorProc(ShowDurationDialog);
  SetShowStyleDurationEditorProc(ShowStyleDurationDialog);
}
