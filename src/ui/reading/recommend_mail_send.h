// Recommending an item to a friend through the user's mail program: the
// mailto: address of recommend_mail.h with the item's description as plain
// text, handed to the desktop. Without a mail program for mailto: addresses
// the user is told so instead of nothing happening. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/rss_item.h"
#include "ui/tools/prompts.h"

class QWidget;

namespace lanternix::ui {

// True when the desktop names a program for mailto: addresses
// (`xdg-mime query default x-scheme-handler/mailto`).
bool DesktopHasMailProgram();

// The description's text for a mail body: tags left out, references read.
std::string MailBodyText(std::string_view codePageHtml);

struct MailRecommender {
  std::function<bool()> mailProgramSet = DesktopHasMailProgram;
  Prompts prompts = Prompts::MessageBoxes();

  // Hands the item's address to the mail program (the short form when the
  // long one is refused); false when there is none or neither was taken.
  bool Recommend(QWidget* owner, const model::RssItem& item, std::string_view portal) const;
};

}  // namespace lanternix::ui
