// Message boxes of the application shell, without an owner window.
//
// The GUI-free shell code (updater launch, old channel list import) asks and
// tells through this interface; the program shows real dialogs, tests record
// the requests. Texts are code-page bytes. Called on the GUI thread only.
#pragma once

#include <string>

namespace lanternix::app {

enum class MessageIcon { None, Question, Warning, Stop };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
  std::string title;
  std::string text;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the message and waits for the user's answer.
  virtual MessageAnswer Show(const MessageRequest& request) = 0;
};

// A box titled "提示" with the UTF-8 text, as every notice and question of the
// shell is shown.
MessageAnswer ShowPrompt(MessageBoxes& messages, MessageIcon icon, MessageButtons buttons, const std::string& utf8Text);

}  // namespace lanternix::app
