// lanternix-cli tells of a damaged settings store on its error stream: the
// proxy and other settings it held are no longer in use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "model/channel_list.h"
#include "model/channel_list_file.h"
#include "run_program.h"
#include "test_folder.h"

namespace lanternix::cli {
namespace {

namespace fs = std::filesystem;

class CliStoreNoticeTest : public testing::FolderTest {};

TEST_F(CliStoreNoticeTest, ADamagedStoreIsToldOnTheErrorStream) {
  const fs::path config = folder_ / "config-home";
  fs::create_directories(config / "Tolu");
  std::ofstream(config / "Tolu" / "registry.sqlite") << "this is not a database file at all\n";
  model::ChannelList list;
  ASSERT_TRUE(model::SaveChannelList(list, folder_ / "config.xml"));
  const testing::ProgramRun run =
      testing::RunProgram({"/usr/bin/env", "XDG_CONFIG_HOME=" + config.string(), LANTERNIX_BIN_DIR "/lanternix-cli",
                           "update", "--dir", folder_.string()},
                          testing::ErrorOutput::Collect);
  EXPECT_NE(run.output.find("lanternix-cli: 设置存储已损坏"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("registry.sqlite.damaged-"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace lanternix::cli
