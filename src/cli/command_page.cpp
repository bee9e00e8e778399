// lanternix-cli page FILE [--style N] [--max N]: prints the newspaper page of a
// channel data file, or of a feed file parsed as an update would, as the window
// writes it for the channel: template 180 + N (N from 0 to 9, default 0), at
// most --max unread items (default 100), the channel's title, a fresh nonce and
// the pages' script. Rows are the document's items in document order.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>

#include "cli/cli_command.h"
#include "cli/paper_resources.h"
#include "fetch/feed_date.h"
#include "fetch/feed_parser.h"
#include "model/data_file.h"
#include "model/newspaper_page.h"
#include "model/row_key.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"

namespace lanternix::cli {
namespace {

constexpr const char* kUsage = "usage: lanternix-cli page FILE [--style N] [--max N]\n";

struct PageOptions {
  std::string file;
  int style = 0;
  int maxItems = 100;
};

std::optional<int> ReadNumber(const std::string& text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<PageOptions> ReadOptions(const std::vector<std::string>& args) {
  PageOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    std::optional<int> number;
    if (arg == "--style" && hasValue && (number = ReadNumber(args[++i], 0, 9))) {
      options.style = *number;
    } else if (arg == "--max" && hasValue && (number = ReadNumber(args[++i], 0, 1 << 30))) {
      options.maxItems = *number;
    } else if (arg.rfind("--", 0) != 0 && options.file.empty()) {
      options.file = arg;
    } else {
      return std::nullopt;
    }
  }
  if (options.file.empty()) return std::nullopt;
  return options;
}

bool IsDataFile(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 64);
  return head.find(model::kHeaderV11) != std::string_view::npos ||
         head.find(model::kHeaderV10) != std::string_view::npos;
}

// 128 random bits in hexadecimal, as the window's nonce.
std::string NewNonce() {
  std::random_device random;
  std::string nonce;
  for (int i = 0; i < 4; ++i) {
    char word[9];
    std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(random()));
    nonce += word;
  }
  return nonce;
}

int RunPage(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<PageOptions> options = ReadOptions(args);
  if (!options) {
    err << kUsage;
    return kExitUsage;
  }
  std::string bytes;
  std::error_code ec;
  if (std::filesystem::is_directory(options->file, ec) || !platform::ReadWholeFile(options->file, bytes)) {
    err << "lanternix-cli: cannot read " << options->file << "\n";
    return kExitFailed;
  }
  model::RssDoc doc;
  doc.result =
      IsDataFile(bytes) ? model::DecodeDataFile(bytes, doc) : fetch::ParseFeed(bytes, doc, model::kUnlimitedItems, {});
  if (!doc.result.empty()) {
    err << "lanternix-cli: " << options->file << ": " << platform::CodePageToUtf8(doc.result) << "\n";
    if (doc.items.empty()) return kExitFailed;
  }
  std::vector<model::PaperRow> rows;
  rows.reserve(doc.items.size());
  for (std::size_t i = 0; i < doc.items.size(); ++i)
    rows.push_back({model::ShownRowKey(static_cast<int>(i)), &doc.items[i]});

  model::PaperRequest request;
  request.style = options->style;
  request.pageTitle = doc.channel[model::kChannelTitle];
  request.maxItems = options->maxItems;
  request.nonce = NewNonce();
  request.script = "var scrollRead = 0;\n" + std::string(kPaperScript);
  request.formatTime = [](const model::RssItem& item) { return fetch::FormatFeedDate(item.pubDate); };
  const std::optional<std::string> page =
      model::BuildPaperText(kPaperTemplates[static_cast<std::size_t>(options->style)], request, rows);
  if (!page) {
    err << "lanternix-cli: the page template has no item block\n";
    return kExitFailed;
  }
  // The page is the window's file: code-page (GB2312) bytes.
  out << *page;
  return kExitOk;
}

const CliCommandRegistration kRegistration{{"page", "page FILE [--style N] [--max N]",
                                            "print the newspaper page of a channel data file or a feed file",
                                            &RunPage}};

}  // namespace
}  // namespace lanternix::cli
