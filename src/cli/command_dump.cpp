// lanternix-cli dump FILE: a channel data file as JSON. The result text of the
// read is part of the output, so a damaged file still exits 0; only a file that
// is missing or cannot be read at all fails.
#include <filesystem>
#include <mutex>
#include <ostream>

#include "cli/cli_command.h"
#include "cli/doc_json.h"
#include "model/data_file.h"
#include "platform/atomic_file.h"

namespace lanternix::cli {
namespace {

int RunDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: lanternix-cli dump FILE\n";
    return kExitUsage;
  }
  const std::filesystem::path file(args[0]);
  std::string bytes;
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec) || !platform::ReadWholeFile(file, bytes)) {
    err << "lanternix-cli: cannot read " << file.string() << "\n";
    return kExitFailed;
  }
  model::RssDoc doc;
  doc.result = model::DecodeDataFile(bytes, doc);
  out << DocToJson(doc).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return kExitOk;
}

const CliCommandRegistration kRegistration{{"dump", "dump FILE", "print a channel data file as JSON", &RunDump}};

}  // namespace
}  // namespace lanternix::cli
