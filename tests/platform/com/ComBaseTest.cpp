/*
 * Exercises the COM base layer: GUID text and generation, HRESULT arithmetic, reference-counted
 * objects and per-thread initialization counts. The object test watches liveObjects, which TBoth
 * raises when built and lowers when destroyed, so a leaked reference shows as a non-zero count
 * once the smart pointers leave their scope. The initialization test needs a thread whose count
 * starts at zero and balances its calls to leave it there.
 */
#include "platform/com/ComBase.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "platform/rtl/SysUtils.h"

namespace {

std::string N(const UnicodeString& s) { return UTF8Encode(s); }

TEST(Guid, TextFormRoundTripsAndRejectsMalformedText) {
  constexpr GUID id = MakeGuid("{20292BD5-EB7D-4AB4-9C42-48E7F50D15FC}");
  // Checked at compile time, so MakeGuid has to stay usable in constant expressions. Data4 holds
  // the last two groups byte by byte, from 9C to FC.
  static_assert(id.Data1 == 0x20292BD5 && id.Data2 == 0xEB7D && id.Data3 == 0x4AB4);
  static_assert(id.Data4[0] == 0x9C && id.Data4[7] == 0xFC);
  EXPECT_EQ(N(GUIDToString(id)), "{20292BD5-EB7D-4AB4-9C42-48E7F50D15FC}");

  GUID parsed;
  ASSERT_TRUE(TryStringToGUID(u"{20292bd5-eb7d-4ab4-9c42-48e7f50d15fc}", parsed));
  EXPECT_EQ(parsed, id);

  const char16_t* bad[] = {
      u"",
      u"20292BD5-EB7D-4AB4-9C42-48E7F50D15FC",     // no braces
      u"{20292BD5-EB7D-4AB4-9C42-48E7F50D15F}",    // one digit short
      u"{20292BD5-EB7D-4AB4-9C42-48E7F50D15FCC}",  // one digit long
      u"{20292BD5EEB7D-4AB4-9C42-48E7F50D15FC}",   // dash missing
      u"{20292BD5-EB7D-4AB4-9C42-48E7F50D15FG}",   // not hexadecimal
      u"{20292BD5-EB7D-4AB4-9C42-48E7F50D15F\u0660}",
  };
  for (const char16_t* text : bad) {
    SCOPED_TRACE(N(text));
    // On the first pass parsed still holds the GUID read above, so the null check shows that a
    // failed parse clears its output.
    EXPECT_FALSE(TryStringToGUID(text, parsed));
    EXPECT_EQ(parsed, GUID_NULL);
    EXPECT_THROW(StringToGUID(text), EConvertError);
  }
}

TEST(Guid, NewOnesAreRandomVersionFourAndNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    // This seed already passes both bit checks (0x4AB4 >> 12 is 4, 0x9C >> 6 is 2); a CreateGUID
    // that left id untouched would be caught by the set on the second pass.
    GUID id = MakeGuid("{20292BD5-EB7D-4AB4-9C42-48E7F50D15FC}");
    ASSERT_EQ(CreateGUID(id), S_OK);
    EXPECT_EQ(id.Data3 >> 12, 4) << "version 4";
    EXPECT_EQ(id.Data4[0] >> 6, 2) << "variant 1";
    EXPECT_TRUE(seen.insert(N(GUIDToString(id))).second);
  }
}

TEST(HResult, SuccessIsNotNegative) {
  EXPECT_TRUE(SUCCEEDED(S_OK));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(FAILED(CLASS_E_CLASSNOTAVAILABLE));
  // Error 126 becomes 0x80070000 | 0x7E. The cast is needed because a failing HRESULT is negative.
  // Zero is a special case and must not gain the failure bit.
  EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)), 0x8007007Eu);
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
}

// Two interfaces on one object, and an interface it does not answer.
class IFirst : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{11111111-0000-0000-0000-000000000001}");
  virtual int First() noexcept = 0;
};
class ISecond : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{11111111-0000-0000-0000-000000000002}");
  virtual int Second() noexcept = 0;
};
class IOther : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{11111111-0000-0000-0000-000000000003}");
};

int liveObjects = 0;

class TBoth : public TComObject<TBoth, IFirst, ISecond> {
public:
  TBoth() { ++liveObjects; }
  ~TBoth() override { --liveObjects; }
  int First() noexcept override { return 1; }
  int Second() noexcept override { return 2; }
};

TEST(ComObject, AnswersItsInterfacesAndDiesWithItsLastReference) {
  {
    TComPtr<IFirst> first;
    ASSERT_EQ(CreateComObject<TBoth>(IFirst::InterfaceId, first.PutVoid()), S_OK);
    ASSERT_TRUE(first);
    EXPECT_EQ(liveObjects, 1);
    EXPECT_EQ(first->First(), 1);

    TComPtr<ISecond> second = first.As<ISecond>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Second(), 2);
    // Identity: IUnknown from either interface is the same pointer.
    EXPECT_EQ(first.As<IUnknown>().Get(), second.As<IUnknown>().Get());
    EXPECT_FALSE(first.As<IOther>());

    // Starts as a non-null junk value to show that a refused query overwrites it with null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(first->QueryInterface(IOther::InterfaceId, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(first->QueryInterface(IOther::InterfaceId, nullptr), E_POINTER);
  }
  EXPECT_EQ(liveObjects, 0);

  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateComObject<TBoth>(IOther::InterfaceId, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(liveObjects, 0);
}

TEST(CoInitialize, CountsPerThread) {
  ASSERT_EQ(CoInitializeCount(), 0);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  // The new thread gets S_OK although this one already counts two, and its own uninitialize leaves
  // that two alone.
  std::thread([] { EXPECT_EQ(CoInitialize(nullptr), S_OK); CoUninitialize(); }).join();
  EXPECT_EQ(CoInitializeCount(), 2);
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one too many: ignored
  EXPECT_EQ(CoInitializeCount(), 0);
  // S_OK rather than S_FALSE shows that the surplus call did not push the count below zero.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

}  // namespace
