// The desktop entry that makes the desktop hand "rssfeed:" addresses to the
// reader: $XDG_DATA_HOME/applications/lanternix-rssfeed.desktop, declaring the
// x-scheme-handler/rssfeed type and starting "<program> -newchannel %u", so that
// `xdg-open rssfeed://host/feed` starts the reader (or hands the address over).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lanternix::app {

inline constexpr const char* kDesktopEntryName = "lanternix-rssfeed.desktop";
inline constexpr const char* kRssfeedMimeType = "x-scheme-handler/rssfeed";

std::filesystem::path DesktopEntryFile();

// The program file as one argument of an Exec line: double-quoted when it holds
// a reserved character (with the characters that quoting leaves special
// escaped), '%' doubled, and the result escaped again as a string value.
std::string QuoteExecArgument(std::string_view utf8Path);

// The template with every "@PROGRAM@" replaced by the quoted program file.
std::string FillDesktopEntry(std::string_view templateText, const std::filesystem::path& program);

enum class DesktopEntryWrite { Unchanged, Written, Failed };

// Writes the entry (atomically) when its contents differ from what is there.
DesktopEntryWrite WriteDesktopEntry(std::string_view contents);
// Removes the entry; a missing entry is fine.
void RemoveDesktopEntry();

// Makes the entry the default handler of rssfeed addresses with xdg-mime, when
// that program is installed. Waits for it; failures are silent.
void MakeDefaultSchemeHandler();

// The desktop entry that the user's or the system's mimeapps.list names as the
// default handler of rssfeed addresses ("[Default Applications]", first entry
// of the first file that names one, in the XDG order); "" when none does.
std::string ChosenSchemeHandler();

}  // namespace lanternix::app
