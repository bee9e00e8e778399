/*
 * Installs a package's files one after another and stops at the first that fails, without undoing
 * the ones before it. Each file is moved into place first, and the outcome of that move steers the
 * rest: when it is deferred, registration and the program start are deferred too, and the shared
 * restart flag is raised. A client that answers a progress report with false ends the package.
 */
#include "updater/lib/install/file_install.h"

#include <system_error>

#include "platform/registry.h"
#include "updater/lib/install/desktop_entries.h"
#include "updater/lib/install/file_names.h"
#include "updater/lib/install/register_server.h"
#include "updater/lib/install/replace_file.h"
#include "updater/lib/install/run_program.h"

namespace yfb {
namespace {

using lanternix::platform::Hive;

void MakeExecutable(const std::filesystem::path& file) {
  using std::filesystem::perms;
  std::error_code error;
  // Adds to the bits already set; without add the call would replace the whole mode and take away
  // read and write.
  std::filesystem::permissions(file, perms::owner_exec | perms::group_exec | perms::others_exec,
                               std::filesystem::perm_options::add, error);
}

// Installs file i of n; false stops the package (code 8).
bool InstallOne(const std::filesystem::path& sourceFolder, const std::string& label, const FileJob& file,
                std::uint32_t i, std::uint32_t n, const InstallEnvironment& environment) {
  // Progress counts two steps per file: with n = 3, file 1 reports 2 of 6 here and 3 of 6 before
  // its registration.
  if (!Report(environment.progress, label, 2 * n, 2 * i, 203)) return false;
  // Checked before the name is joined to either folder, so "../x" never becomes part of a path.
  if (!IsPlainFileName(file.name)) return false;
  const std::filesystem::path folder = NativeFolder(file.folder);
  const auto source = sourceFolder / file.name;
  const auto destination = folder / file.name;
  std::error_code error;
  std::filesystem::create_directories(folder, error);

  const bool keepExisting = (file.option & kKeepExisting) != 0;
  const ReplaceResult moved = ReplaceAFile(source, &destination, !keepExisting);
  if (moved == kReplaceFailed) return false;
  const bool deferred = moved == kReplaceDeferred;
  if (deferred && environment.restartNeeded) environment.restartNeeded->store(true);

  // kKeepExisting wins over kRegisterServer, even when the file was just placed because none
  // existed.
  if ((file.option & kRegisterServer) && !keepExisting) {
    if (!Report(environment.progress, label, 2 * n, 2 * i + 1, 204)) return false;
    // A deferred file is registered at the next log-in, after its rename.
    if (!RegisterServer(destination, deferred, true)) return false;
    if (environment.progress && !environment.progress->OnRegistered(file.description)) return false;
  }
  // The entries name the destination even after a deferred move, since the file arrives there
  // later.
  if (file.option & kDesktopShortcut) CreateDesktopShortcut(file.description, destination, folder);
  if (file.option & kRunAtLogonAllUsers) SetStartupEntry(Hive::LocalMachine, destination, file.description, true);
  if (file.option & kRunAtLogonUser) SetStartupEntry(Hive::CurrentUser, destination, file.description, true);
  if (file.option & kRunAfterInstall) {
    // Installed files arrive without execute permission; the file that ends up
    // at the destination must be able to start.
    MakeExecutable(deferred ? source : destination);
    const std::string& arguments = environment.argumentsFromParam ? file.param : file.description;
    if (!RunProgram(destination.string(), arguments, deferred)) return false;
  }
  return true;
}

}  // namespace

bool InstallFiles(const std::filesystem::path& sourceFolder, const PackageJob& package,
                  const InstallEnvironment& environment) {
  const std::string label = package.FileName();
  const auto n = static_cast<std::uint32_t>(package.files.size());
  if (!Report(environment.progress, label, 2 * n, 0, 103)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!InstallOne(sourceFolder, label, package.files[i], i, n, environment)) return false;
  }
  return Report(environment.progress, label, 2 * n, 2 * n, 903);
}

}  // namespace yfb
