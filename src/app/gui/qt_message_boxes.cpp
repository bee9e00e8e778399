/*
 * Shows a MessageRequest as a blocking QMessageBox: its code-page strings and icon are converted
 * for Qt, and the pressed button is turned back into a MessageAnswer.
 */
#include "app/gui/qt_message_boxes.h"

#include <QMessageBox>
#include <QString>

#include "platform/codepage.h"

namespace lanternix::app {

namespace {

QString ToQt(const std::string& codePage) {
  QString text = QString::fromStdString(platform::CodePageToUtf8(codePage));
  // Only CR LF pairs shrink to one line feed; a single CR or LF stays as it is.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Stop:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

MessageAnswer QtMessageBoxes::Show(const MessageRequest& request) {
  const bool yesNo = request.buttons == MessageButtons::YesNo;
  QMessageBox box(ToQt(request.icon), ToQt(request.title), ToQt(request.text),
                  yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
  const int answer = box.exec();
  if (!yesNo) return MessageAnswer::Ok;
  // Anything but Yes counts as No, so closing a Yes/No box with Escape never agrees to the
  // question.
  return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace lanternix::app
