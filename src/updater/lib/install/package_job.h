// What the install engine needs to know about one package and its files.
//
// Plain records filled by the manifest side from a package element and its File
// children. Texts are UTF-8, as they stand in the manifest. The engine never
// touches the manifest: progress goes back through PackageStatusSink, which gets
// the record (with owner unchanged) and writes downLoad and completeSign to the
// package element that owner stands for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace yfb {

// Bits of a File's option attribute.
enum FileOption : std::uint32_t {
  kKeepExisting = 0x1,         // install only when the destination does not exist; never registered
  kKeepOnUninstall = 0x2,      // never removed by the uninstall
  kRunAfterInstall = 0x4,      // run the file after installing it
  kRegisterServer = 0x8,       // call its DllRegisterServer after installing
  kDesktopShortcut = 0x10,     // a desktop entry named description on the desktop
  kRunAtLogonAllUsers = 0x20,  // a start-up entry for all users (machine hive)
  kRunAtLogonUser = 0x40,      // a start-up entry for the current user
};

// Bits of a package's completeSign attribute.
enum PackageSign : std::uint32_t {
  kDownloaded = 0x1,
  kExtracted = 0x2,
  kInstalled = 0x4,
  kComplete = 0x10000000,
};

// Longest piece map; a package has at most this many pieces.
constexpr std::uint32_t kMaxPieces = 64;

struct FileJob {
  std::string name;          // plain file name, the same in the download area and at the destination
  std::string folder;        // destination folder, macro already expanded; "\" counts as "/"
  std::string description;   // shortcut and start-up entry name; arguments for old manifests
  std::string param;         // arguments of a program run after installation (newer manifests)
  std::uint32_t option = 0;  // FileOption bits
};

struct PackageJob {
  std::string name;          // base name of the package file
  std::string type;          // element name and extension; "cab" is extracted
  std::string serverFolder;  // U: the package's folder on the server, ending with "/"
  std::uint32_t size = 0;
  std::uint32_t patchCount = 0;
  std::uint32_t patchMaxSize = 0;
  std::uint32_t downLoad = 0;                           // pieces done
  std::uint32_t completeSign = 0;                       // PackageSign bits
  std::string pieceMap = std::string(kMaxPieces, '0');  // threaded download: "1" per piece done
  std::vector<FileJob> files;
  void* owner = nullptr;  // the manifest side's handle of the package element; carried untouched

  // "name.type": the package file's name and the label of its progress reports.
  std::string FileName() const { return name + "." + type; }
};

// Where a package's progress is recorded. Called from the thread that works on
// the package and, in a threaded download, from several piece threads at once
// (each with its own snapshot of the record); no lock of the engine is held.
class PackageStatusSink {
 public:
  virtual ~PackageStatusSink() = default;
  // Writes record.downLoad and record.completeSign to the package element.
  virtual void SavePackageStatus(const PackageJob& record) = 0;
};

// The download area's copy of a package: "<area>/<name>.<type>".
std::filesystem::path LocalPackageFile(const std::filesystem::path& downloadArea, const PackageJob& package);

}  // namespace yfb
