// Files of the installed program that the application shell needs: the program
// file itself, the updater library and the channel list beside it.
#pragma once

#include <filesystem>
#include <string>

namespace lanternix::app {

inline constexpr const char* kUpdaterLibraryName = "YFBUpdate.so";

// platform::ProgramDirectory() joined with the running program's file name
// (so that a program directory overridden for tests moves both).
std::filesystem::path ProgramFile();
std::filesystem::path UpdaterLibraryFile();
std::filesystem::path OwnChannelListFile();

}  // namespace lanternix::app
