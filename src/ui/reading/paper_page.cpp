/*
 * Supplies the parts of a newspaper page and writes the page to disk. Template and script are read
 * from compiled-in resources, while page paths and writes go through PageFolder, so the folder is
 * checked anew each time.
 */
#include "ui/reading/paper_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include "model/channel_info.h"
#include "model/rss_doc.h"
#include "platform/page_folder.h"

namespace lanternix::ui {
namespace {

std::optional<std::string> ReadResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll().toStdString();
}

}  // namespace

std::optional<std::string> PaperTemplate(int style) {
  if (style < 0 || style > 9) return std::nullopt;
  // Style 3 reads :/paper/183.html.
  return ReadResource(QStringLiteral(":/paper/%1.html").arg(180 + style));
}

std::string PaperScript(bool scrollRead) {
  // The variable stands before the script text, so it is set when that code runs. If the resource
  // cannot be read, this line is all that is returned.
  return std::string("var scrollRead = ") + (scrollRead ? "1" : "0") + ";\n" +
         ReadResource(QStringLiteral(":/paper/paper.js")).value_or(std::string());
}

std::string NewNonce() {
  // Four words of 32 bits make 16 bytes, hence 32 hexadecimal digits.
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex().toStdString();
}

std::string PaperTitle(const model::RssDoc& shown, const model::ChannelInfo* selectedChannel) {
  if (!shown.channel[model::kChannelTitle].empty()) return shown.channel[model::kChannelTitle];
  if (selectedChannel && !selectedChannel->Deleted) return selectedChannel->name;
  return {};
}

QString PageFolder(QString* error) {
  std::string problem;
  const QString folder = QFile::decodeName(platform::PrivatePageFolder(&problem).c_str());
  if (folder.isEmpty() && error) *error = QStringLiteral("无法使用临时文件夹：%1").arg(QString::fromStdString(problem));
  return folder;
}

QString PageFilePath(int identity) {
  const QString folder = PageFolder();
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/rss%1.html").arg(identity);
}

QString WritePageFile(const QString& path, const std::string& bytes) {
  QString error;
  // The path may have been made earlier, and the folder can have vanished since, so it is obtained
  // again before the write.
  if (PageFolder(&error).isEmpty()) return error;
  QSaveFile file(path);
  // When a step fails, nothing is renamed into place and the previous page stays whole.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    return QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString());
  }
  return {};
}

}  // namespace lanternix::ui
