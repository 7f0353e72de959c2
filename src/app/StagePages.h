#pragma once
// The main window's three stage pages as the main window sees them: the
// organize page, the personalize page and the create page (with its DVD menu
// designer). Each page comes with the work that builds it and plugs itself in
// by registering a create function here; the main window calls a page only
// through these operations. A stage without a registered page shows an empty
// area and gets no calls.
//
// Lifetimes: the main window asks for a page once (the create page at
// start-up, the other two on their first visit), puts the page's control on
// itself and frees the page when its window goes. Main thread only;
// registration is not synchronised (set before the main window exists).
#include <functional>
#include <memory>

#include "platform/rtl/System.h"

class TKVRMainForm;
class TNVProjDoc;
class TWinControl;

// ---- Organize page --------------------------------------------------------------------------
class IOrganizePage {
public:
  virtual ~IOrganizePage() = default;
  // The page's control; the main window parents and places it.
  virtual TWinControl* Control() = 0;
  virtual void EnterStage() = 0;
  virtual void LeaveStage() = 0;
  // The project changed as a whole (opened, new, mode changed).
  virtual void ResetPage() = 0;
  virtual void RebuildSlideshowLists() = 0;
  virtual void ReloadMedia() = 0;
  virtual void SetActionsEnabled(bool enabled) = 0;
  virtual void SelectFirstEmptySlideshow() = 0;
  virtual bool IsCollapsed() = 0;
  virtual void ReloadMediaStrip(bool keepSelection) = 0;
  virtual void UpdateAddMenus() = 0;
  // Stops its preview and its player.
  virtual void StopPreview() = 0;
  // Set when the personalize page must reload the project on its next visit.
  virtual bool PersonalizeReloadPending() = 0;
  virtual void ClearPersonalizeReload() = 0;
  // Up and Down on the organize stage go to the slideshow list while it is shown.
  virtual bool SlideshowListVisible() = 0;
  virtual void SlideshowListKeyDown(Word& key) = 0;
  // The project's resize mode changed (Options): the preview player takes it.
  virtual void ApplyResizeMode() = 0;
};

// ---- Personalize page -------------------------------------------------------------------------
class IPersonalizePage {
public:
  virtual ~IPersonalizePage() = default;
  virtual TWinControl* Control() = 0;
  virtual void EnterStage() = 0;
  virtual void LeaveStage() = 0;
  virtual void ReloadFromProject() = 0;
  virtual void ApplyProjectMode() = 0;
  // The resource category shown on entry (0 transitions, 6 styles), and the
  // one selected now.
  virtual void SetResourceCategory(Integer category) = 0;
  virtual void SelectResourceCategory(Integer category) = 0;
  // Its slideshow list selects the slideshow and runs its change handler.
  virtual void SelectSlideshow(Integer index) = 0;
  virtual void StopPlayback() = 0;
  // Releases the element it holds, the player's media, and hides the intro
  // and credit items of its timeline.
  virtual void ReleaseElement() = 0;
  virtual void ReleasePlayer() = 0;
  virtual void HideIntroAndCredit() = 0;
  virtual void StopPlayer() = 0;
  // The project's resize mode changed (Options): the player takes it.
  virtual void ApplyResizeMode() = 0;
};

// ---- Create page --------------------------------------------------------------------------------
class ICreatePage {
public:
  virtual ~ICreatePage() = default;
  virtual TWinControl* Control() = 0;
  virtual void InitOutputPage() = 0;
  // A project was opened (or made anew): the page takes the disc choices it
  // stores, before anything of the page is written into it.
  virtual void ProjectOpened() = 0;
  // Makes the DVD menu designer inside the page when it has none.
  virtual void EnsureMenuDesigner() = 0;
  virtual void EnterCreateModule() = 0;
  virtual void LeaveCreateModule() = 0;
  // The menu designer saves a changed design into the project; false when
  // the user wants to stay (the command or the switch is abandoned).
  virtual bool SaveMenuBeforeLeave() = 0;
  // The designer's save of a changed design, without questions (before a
  // crash backup).
  virtual void SaveChangedMenuSilently() = 0;
  virtual void StopPlayer() = 0;
  virtual void ReleaseObjects() = 0;
  // create page: the options dialog changed the project's stored record; its
  // Aspect and ResizeMode go into the page's own.
  virtual void ReadProjectDVDSettings() = 0;
  // The disc image named after the project follows the project's name.
  virtual void SettleProjectPaths() {}
  // Writes into the project now what leaving the page writes (the output
  // settings it shows, a menu its designer holds changed), without leaving:
  // before the project is saved or compared with its file while the page
  // is shown, and right after it is entered.
  virtual void StoreIntoProject() {}
};

// ---- Registration ---------------------------------------------------------------------------------
// Each returns the function it replaced; nil: no page for that stage.
using TCreateOrganizePageProc = std::function<std::unique_ptr<IOrganizePage>(TKVRMainForm& form, TNVProjDoc& doc)>;
using TCreatePersonalizePageProc =
    std::function<std::unique_ptr<IPersonalizePage>(TKVRMainForm& form, TNVProjDoc& doc)>;
using TCreateCreatePageProc = std::function<std::unique_ptr<ICreatePage>(TKVRMainForm& form, TNVProjDoc& doc)>;
TCreateOrganizePageProc SetCreateOrganizePageProc(TCreateOrganizePageProc proc);
TCreatePersonalizePageProc SetCreatePersonalizePageProc(TCreatePersonalizePageProc proc);
TCreateCreatePageProc SetCreateCreatePageProc(TCreateCreatePageProc proc);
std::unique_ptr<IOrganizePage> CreateOrganizePage(TKVRMainForm& form, TNVProjDoc& doc);
std::unique_ptr<IPersonalizePage> CreatePersonalizePage(TKVRMainForm& form, TNVProjDoc& doc);
std::unique_ptr<ICreatePage> CreateCreatePage(TKVRMainForm& form, TNVProjDoc& doc);
