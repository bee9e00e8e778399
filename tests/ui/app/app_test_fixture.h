// The application object's test fixture: a program folder of its own in which
// the updater is skipped through the old-installation marker (so that no
// library is needed), recorded message boxes and test main windows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gui/lanternix_app.h"
#include "shell_test_support.h"
#include "test_main_window.h"

namespace lanternix::app::testing {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Marks an old installation whose component lies beside the program.
  void SkipUpdaterThroughMarker();
  std::unique_ptr<CLanternixApp> MakeApp(std::vector<std::string> arguments, bool trayAvailable = true);

  ProgramFolder program_;
  RecordedMessages messages_;
  TestWindowFactory windows_;
  HandOverLimits handOverLimits_;  // given to the apps MakeApp makes
};

}  // namespace lanternix::app::testing
