// lanternix-cli parse FEEDFILE [--max N] [--charset C] [--address A --save DIR]:
// parses a feed file as an update would and prints the document as JSON (the
// shape of dump). --charset stands for the charset of the HTTP answer, which
// decides the text of a feed that declares no encoding and is not UTF-8; the
// address resolves relative links.
// With --save the document becomes the data file of address A in DIR/Data/.
// A feed that is no valid feed still prints its document, whose result says so;
// it exits 1 only when it was to be saved, as nothing is saved then.
#include <charconv>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>

#include "cli/cli_command.h"
#include "cli/doc_json.h"
#include "fetch/feed_parser.h"
#include "model/data_file.h"
#include "model/data_file_key.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"

namespace lanternix::cli {
namespace {

constexpr const char* kUsage = "usage: lanternix-cli parse FEEDFILE [--max N] [--charset C] [--address A --save DIR]\n";

struct ParseOptions {
  std::string feedFile;
  int maxItems = model::kUnlimitedItems;
  std::string charset;                 // as an HTTP answer would name it
  std::optional<std::string> address;  // UTF-8, as given
  std::optional<std::filesystem::path> saveFolder;
};

std::optional<int> ReadCount(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<ParseOptions> ReadOptions(const std::vector<std::string>& args) {
  ParseOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--max" && hasValue) {
      const std::optional<int> count = ReadCount(args[++i]);
      if (!count) return std::nullopt;
      options.maxItems = *count;
    } else if (arg == "--charset" && hasValue) {
      options.charset = args[++i];
    } else if (arg == "--address" && hasValue) {
      options.address = args[++i];
    } else if (arg == "--save" && hasValue) {
      options.saveFolder = args[++i];
    } else if (arg.rfind("--", 0) != 0 && options.feedFile.empty()) {
      options.feedFile = arg;
    } else {
      return std::nullopt;
    }
  }
  if (options.feedFile.empty() || (options.saveFolder && !options.address)) return std::nullopt;
  return options;
}

// Writes the document as its address's data file under folder/Data/.
bool SaveDocument(const model::RssDoc& doc, const std::filesystem::path& folder, std::ostream& err) {
  static model::DataFileLocks dataFileLock;
  const std::string key = model::DataFileKey(doc.address);
  if (key.empty()) {
    err << "lanternix-cli: " << platform::CodePageToUtf8(model::kResultNoFileName) << "\n";
    return false;
  }
  const std::filesystem::path dataFolder = folder / "Data";
  std::error_code ec;
  std::filesystem::create_directories(dataFolder, ec);
  const std::string result = model::WriteDataFile(doc, dataFolder / key, dataFileLock);
  if (!result.empty()) {
    err << "lanternix-cli: " << platform::CodePageToUtf8(result) << " " << (dataFolder / key).string() << "\n";
    return false;
  }
  return true;
}

int RunParse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<ParseOptions> options = ReadOptions(args);
  if (!options) {
    err << kUsage;
    return kExitUsage;
  }
  std::string text;
  std::error_code ec;
  if (std::filesystem::is_directory(options->feedFile, ec) || !platform::ReadWholeFile(options->feedFile, text)) {
    err << "lanternix-cli: cannot read " << options->feedFile << "\n";
    return kExitFailed;
  }
  model::RssDoc doc;
  if (options->address) doc.address = platform::Utf8ToCodePage(*options->address);
  doc.maxItems = options->maxItems;
  fetch::FeedSource source;
  source.httpCharset = options->charset;
  doc.result = fetch::ParseFeed(text, doc, options->maxItems, source);
  out << DocToJson(doc).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  if (!options->saveFolder) return kExitOk;
  if (!doc.result.empty()) {
    err << "lanternix-cli: not saved: " << platform::CodePageToUtf8(doc.result) << "\n";
    return kExitFailed;
  }
  return SaveDocument(doc, *options->saveFolder, err) ? kExitOk : kExitFailed;
}

const CliCommandRegistration kRegistration{
    {"parse", "parse FEEDFILE [--max N] [--charset C] [--address A --save DIR]",
     "print a feed file parsed as JSON; optionally save it as the data file of address A in DIR/Data/", &RunParse}};

}  // namespace
}  // namespace lanternix::cli
