// The capture component as the program sees it: its records and tables.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <string>

#include "companions/include/DeviceImport_TLB.h"

namespace {

// The standards table carries the kernel's bits for each named standard.
TEST(DeviceImportTables, StandardRowsCarryTheKernelsBits) {
  struct Row {
    const char* text;
    v4l2_std_id bits;
  };
  const Row expected[] = {
      {"NTSC_M", V4L2_STD_NTSC_M},     {"NTSC_M_J", V4L2_STD_NTSC_M_JP}, {"NTSC_433", V4L2_STD_NTSC_443},
      {"PAL_B", V4L2_STD_PAL_B},       {"PAL_D", V4L2_STD_PAL_D},        {"PAL_G", V4L2_STD_PAL_G},
      {"PAL_H", V4L2_STD_PAL_H},       {"PAL_I", V4L2_STD_PAL_I},        {"PAL_M", V4L2_STD_PAL_M},
      {"PAL_N", V4L2_STD_PAL_N},       {"PAL_60", V4L2_STD_PAL_60},      {"SECAM_B", V4L2_STD_SECAM_B},
      {"SECAM_D", V4L2_STD_SECAM_D},   {"SECAM_G", V4L2_STD_SECAM_G},    {"SECAM_H", V4L2_STD_SECAM_H},
      {"SECAM_K", V4L2_STD_SECAM_K},   {"SECAM_K1", V4L2_STD_SECAM_K1},  {"SECAM_L", V4L2_STD_SECAM_L},
      {"SECAM_L1", V4L2_STD_SECAM_LC},
  };
  ASSERT_EQ(std::size(expected), std::size(kAtvStandards));
  for (size_t j = 0; j < std::size(expected); ++j) {
    EXPECT_EQ(std::string(kAtvStandards[j].Text), expected[j].text) << "row " << j;
    EXPECT_EQ(kAtvStandards[j].Standard, expected[j].bits) << "row " << j;
  }
}

}  // namespace
