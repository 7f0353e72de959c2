#pragma once
// What the capture component's drive tests share: a drive's file list as
// (path, kind) pairs, in the list's order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "companions/include/DeviceImport_TLB.h"
#include "platform/rtl/SysUtils.h"

namespace drivetest {

inline std::vector<std::pair<std::string, Integer>> DriveFiles(IDevice* drive) {
  std::vector<std::pair<std::string, Integer>> out;
  TComPtr<IDeviceFileList> list = TComPtr<IDevice>(drive).As<IDeviceFileList>();
  EXPECT_TRUE(list);
  if (!list) return out;
  Integer count = -1;
  EXPECT_EQ(list->GetCount(&count), S_OK);
  for (Integer i = 0; i < count; ++i) {
    WideString path;
    Integer kind = -1;
    EXPECT_EQ(list->GetFile(i, &path, &kind), S_OK);
    out.emplace_back(UTF8Encode(path), kind);
  }
  return out;
}

}  // namespace drivetest
