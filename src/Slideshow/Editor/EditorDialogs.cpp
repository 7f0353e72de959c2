/*
 * Fills the slots through which the track volume popup and the transition, duration and style
 * duration dialogs are opened, so callers reach them without naming these functions.
 */
#include "Slideshow/Editor/EditorDialogs.h"

#include "Slideshow/Editor/AudioTrackVolumeSetting.h"
#include "Slideshow/Editor/DurationEditor.h"
#include "Slideshow/Editor/StyleDurationEditor.h"
#include "Slideshow/Editor/TranslationEditor.h"
#include "Slideshow/Resource/ResourceEditors.h"

void RegisterDialogEditors() {
  SetShowTrackVolumePopupProc(ShowTrackVolumeSettingPopup);
  SetShowTransitionEditorProc(ShowTransitionDialog);
  SetShowDurationEditorProc(ShowDurationDialog);
  SetShowStyleDurationEditorProc(ShowStyleDurationDialog);
}
