// What a newspaper page needs from outside the page text: its template and
// script from the compiled-in resources, a fresh nonce, the page title rule
// and the page file in the reader's own temporary folder.
//
// The folder is platform::PrivatePageFolder: under $XDG_RUNTIME_DIR, else
// "lanternix-<uid>" in the temporary folder, made 0700 and replaced by a fresh
// one when it is not a plain folder of this user with that mode (another user
// could otherwise replace the pages the reader trusts). Page
// files are replaced whole (written beside and renamed), so a view never
// reads half a page. Errors come back as user-facing texts; empty is success.
// GUI thread only.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace lanternix::model {
struct RssDoc;
struct ChannelInfo;
}  // namespace lanternix::model

namespace lanternix::ui {

// The template of style 0 to 9 (180 to 189), or nullopt.
std::optional<std::string> PaperTemplate(int style);
// The pages' behaviour script, with the scroll-read option set.
std::string PaperScript(bool scrollRead);
// 128 random bits in hexadecimal.
std::string NewNonce();
// The feed's own channel title, else the name of the selected channel when it
// is a channel not deleted, else empty (no page title).
std::string PaperTitle(const model::RssDoc& shown, const model::ChannelInfo* selectedChannel);

// The page folder, created when missing; empty with `error` set when it
// cannot be made safe.
QString PageFolder(QString* error = nullptr);
// "<page folder>/rss<identity>.html".
QString PageFilePath(int identity);
// Replaces the file with the bytes; "" or the error's text.
QString WritePageFile(const QString& path, const std::string& bytes);

}  // namespace lanternix::ui
