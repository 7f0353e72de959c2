#pragma once
// Flat functions over the transition plug-in manager of TransPluginsMgr.so:
// the groups of transitions with their names, identifiers and capability
// flags. A global index runs over the items of all groups, group after group.
// Without a manager every function answers with a neutral value.
#include "core/TransPlugins_TLB.h"
#include "platform/rtl/System.h"

// Creates the manager through the companion loader and calls its Init(param);
// true only then. False when a manager already exists (Init is not called
// again) or the creation failed.
bool InitTransPlugins(Integer Param);
// Releases the manager; true when there was one.
bool ReleaseTransPlugins();

Integer GetTransPluginGroupCount();
// "" when there is no group at Index.
WideString GetTransPluginGroupName(Integer Index);
// Index of the first group that holds Id; 0 when none does.
Integer FindTransPluginGroup(TTransitionId Id);
// The sum of the item counts of all groups.
Integer GetTransPluginCount();
// Name of the item with that identifier (first group that holds it); "" when none.
WideString GetTransPluginNameById(TTransitionId Id);
// Name / identifier of the item at a global index; "" / nil beyond the total.
WideString GetTransPluginNameByIndex(Integer Index);
TTransitionId GetTransPluginIdByIndex(Integer Index);
// The flags of the item with that identifier (first group that holds it);
// the outputs stay as they were when no group holds it.
void GetTransPluginFlags(TTransitionId Id, bool& SupportsRotation, bool& SupportsDivision);
