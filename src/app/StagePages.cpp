/*
 * Keeps one replaceable create function for each stage page and calls it when that page is asked
 * for. An empty slot yields a null page, which the caller must expect.
 */
#include "app/StagePages.h"

namespace {
TCreateOrganizePageProc organizeProc;
TCreatePersonalizePageProc personalizeProc;
TCreateCreatePageProc createProc;

// Moves the old function out before the new one goes in, so the caller receives it and can restore
// it later. An empty proc unregisters the page.
template <class T>
T Replace(T& slot, T proc) {
  T old = std::move(slot);
  slot = std::move(proc);
  return old;
}
}  // namespace

TCreateOrganizePageProc SetCreateOrganizePageProc(TCreateOrganizePageProc proc) {
  return Replace(organizeProc, std::move(proc));
}
TCreatePersonalizePageProc SetCreatePersonalizePageProc(TCreatePersonalizePageProc proc) {
  return Replace(personalizeProc, std::move(proc));
}
TCreateCreatePageProc SetCreateCreatePageProc(TCreateCreatePageProc proc) {
  return Replace(createProc, std::move(proc));
}

std::unique_ptr<IOrganizePage> CreateOrganizePage(TKVRMainForm& form, TNVProjDoc& doc) {
  return organizeProc ? organizeProc(form, doc) : nullptr;
}
std::unique_ptr<IPersonalizePage> CreatePersonalizePage(TKVRMainForm& form, TNVProjDoc& doc) {
  return personalizeProc ? personalizeProc(form, doc) : nullptr;
}
std::unique_ptr<ICreatePage> CreateCreatePage(TKVRMainForm& form, TNVProjDoc& doc) {
  return createProc ? createProc(form, doc) : nullptr;
}
