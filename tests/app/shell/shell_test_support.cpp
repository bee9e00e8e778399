#include "shell_test_support.h"

#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "whole_files.h"

namespace lanternix::app::testing {

ProgramFolder::ProgramFolder() {
  std::string pattern = (platform::TempFolder() / "lanternix-program-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards. A
  // constructor cannot return a failure, hence the abort.
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
  platform::OverrideProgramDirectoryForTesting(path_.string() + "/");
}

ProgramFolder::~ProgramFolder() {
  platform::OverrideProgramDirectoryForTesting("");
  std::error_code ignored;
  // The overload with an error code does not throw for file system errors, which matters in a
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

bool ProgramFolder::AddUpdaterLibrary() const {
  std::error_code error;
  if (!std::filesystem::exists(BuiltUpdaterLibrary(), error)) return false;
  std::filesystem::copy_file(BuiltUpdaterLibrary(), path_ / "YFBUpdate.so",
                             std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

MessageAnswer RecordedMessages::Show(const MessageRequest& request) {
  shown.push_back(request);
  // Runs after the request is recorded, so the callback already finds it as the last entry of
  // shown.
  if (whileShown) whileShown(request);
  // A box with only an OK button ignores the preset answer; a preset No thus applies to questions
  // but not to the notices after them.
  return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : answer;
}

std::vector<std::string> RecordedMessages::Texts() const {
  std::vector<std::string> texts;
  for (const auto& request : shown) texts.push_back(Utf8(request.text));
  return texts;
}

std::string Utf8(const std::string& codePage) { return platform::CodePageToUtf8(codePage); }

std::filesystem::path BuiltUpdaterLibrary() { return std::filesystem::path(LANTERNIX_BIN_DIR) / "YFBUpdate.so"; }

void WriteFile(const std::filesystem::path& file, const std::string& contents) {
  lanternix::testing::WriteBytes(file, contents);
}

std::string ReadFile(const std::filesystem::path& file) { return lanternix::testing::FileBytes(file); }

}  // namespace lanternix::app::testing
