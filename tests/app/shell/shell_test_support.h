// Helpers for the shell tests: a program folder of their own and recorded
// message boxes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/message_boxes.h"

namespace lanternix::app::testing {

// Makes a fresh program folder under the test's temporary home and points
// platform::ProgramDirectory() at it; undone by the destructor.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  const std::filesystem::path& path() const { return path_; }
  // Copies the built updater library in; false when it has not been built.
  bool AddUpdaterLibrary() const;

 private:
  std::filesystem::path path_;
};

// Records every message box and answers with the given answer.
class RecordedMessages : public MessageBoxes {
 public:
  MessageAnswer answer = MessageAnswer::Yes;
  std::vector<MessageRequest> shown;
  // Runs while a message is "on screen", before it is answered.
  std::function<void(const MessageRequest&)> whileShown;
  MessageAnswer Show(const MessageRequest& request) override;
  // The texts shown, in UTF-8.
  std::vector<std::string> Texts() const;
};

std::string Utf8(const std::string& codePage);
std::filesystem::path BuiltUpdaterLibrary();
void WriteFile(const std::filesystem::path& file, const std::string& contents);
std::string ReadFile(const std::filesystem::path& file);

}  // namespace lanternix::app::testing
