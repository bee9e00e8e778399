// A fresh program folder (with its Data/ folder) for each test: the model's
// files (data files, config.xml, favorite.xml) go there instead of beside the
// test program, and the folder is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/paths.h"

namespace lanternix::model::testing {

class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "lanternix-model-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::create_directories(folder_ / "Data");
    platform::OverrideProgramDirectoryForTesting(folder_.string());
  }
  void TearDown() override {
    platform::OverrideProgramDirectoryForTesting("");
    std::error_code ignored;
    std::filesystem::permissions(folder_ / "Data", std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace lanternix::model::testing
