// The program's message boxes: real QMessageBox dialogs without an owner window.
#pragma once

#include "app/message_boxes.h"

namespace lanternix::app {

class QtMessageBoxes : public MessageBoxes {
 public:
  MessageAnswer Show(const MessageRequest& request) override;
};

}  // namespace lanternix::app
