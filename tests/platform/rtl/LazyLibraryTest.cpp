// A library opened on first use: a function the installed version lacks is
// looked up without ending the process, so that a caller can do without it.
#include <gtest/gtest.h>

#include "platform/rtl/LazyLibrary.h"

TEST(LazyLibrary, AFunctionTheLibraryLacksIsFoundAsNoneWithoutEndingTheProcess) {
  TLazyLibrary zlib("libz.so.1");
  EXPECT_FALSE(zlib.Loaded());
  EXPECT_EQ(zlib.FunctionIfAny("lumivo_a_function_no_version_has"), nullptr);
  EXPECT_TRUE(zlib.Loaded());
  using TVersion = const char* (*)();
  const auto version = reinterpret_cast<TVersion>(zlib.FunctionIfAny("zlibVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_NE(version(), nullptr);
  EXPECT_EQ(zlib.Function("zlibVersion"), reinterpret_cast<void*>(version));
}
