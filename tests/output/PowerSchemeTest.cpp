// The keep-awake object of a build: the inhibitor taken once and let go with
// the object, the display kept on at every 45-second tick of the message
// clock and never after the object is gone.
#include "output/PowerScheme.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls/ControlsTestSupport.h"

namespace {

using controlstest::ControlsTest;

class PowerSchemeTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    previous = SetKeepAwakeHooks({[this] {
                                    ++inhibits;
                                    return 42;
                                  },
                                  [this](int fd) { released.push_back(fd); }, [this] { ++ticks; }});
  }
  void TearDown() override {
    SetKeepAwakeHooks(previous);
    ControlsTest::TearDown();
  }
  void Wait(Int64 ms) {
    for (Int64 done = 0; done < ms; done += 5000) {
      clock.Advance(5000);
      Pump();
    }
  }
  TKeepAwakeHooks previous;
  int inhibits = 0, ticks = 0;
  std::vector<int> released;
};

TEST_F(PowerSchemeTest, HeldForItsLifeAndTickingEvery45Seconds) {
  {
    TPowerScheme scheme;
    EXPECT_EQ(inhibits, 1);
    Wait(40000);
    EXPECT_EQ(ticks, 0);
    Wait(10000);
    EXPECT_EQ(ticks, 1);
    Wait(45000);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(released.empty());
  }
  EXPECT_EQ(released, std::vector<int>{42}) << "the inhibitor goes with the object";
  Wait(90000);
  EXPECT_EQ(ticks, 2) << "no tick once the object is gone";
}

TEST_F(PowerSchemeTest, WithoutAnInhibitorItStillTicks) {
  SetKeepAwakeHooks({[] { return -1; }, [this](int fd) { released.push_back(fd); }, [this] { ++ticks; }});
  {
    TPowerScheme scheme;
    Wait(45000);
  }
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(released, std::vector<int>{-1});
}

}  // namespace
