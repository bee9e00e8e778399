/*
 * Builds the shell's prompts: callers pass UTF-8 text, and title and text are converted here
 * because a MessageRequest carries code-page bytes.
 */
#include "app/message_boxes.h"

#include "platform/codepage.h"

namespace lanternix::app {

MessageAnswer ShowPrompt(MessageBoxes& messages, MessageIcon icon, MessageButtons buttons,
                         const std::string& utf8Text) {
  return messages.Show({platform::Utf8ToCodePage("提示"), platform::Utf8ToCodePage(utf8Text), icon, buttons});
}

}  // namespace lanternix::app
