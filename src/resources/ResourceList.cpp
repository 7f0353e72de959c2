/*
 * Pumps the global Application's messages, so handlers may run mid-fill.
 */
#include "resources/ResourceList.h"

#include "platform/vcl/Forms.h"

void ProcessPendingResourceMessages() {
  if (Application) Application->ProcessMessages();
}
