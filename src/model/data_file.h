// The channel data file: one binary file per channel in the data directory
// (ReaderDataFolder() + "Data/"), named by DataFileKey of the document's address.
//
// Version 1.1 is written; versions 1.0 and 1.1 are read. Layout (little-endian,
// texts as in archive_stream.h): header text "Tolu Lanternix RssDoc Ver:1.1",
// lastUpdate status (int32) and day count (double; absent in 1.0), address,
// 16 channel values, item count (uint32), item records (8 texts in RssItem field
// order, read, linkHash). At most the last maxItems items are written.
//
// Every function that touches a file holds the data-file lock passed in for the
// whole access. Writing goes to a temporary file in the same folder that is
// flushed and renamed over the old one, so a failed write leaves the old file
// whole. Results: "" success, or kResultNoFileName / kResultSaveFailed /
// kResultReadFailed (rss_doc.h).
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "model/rss_doc.h"

namespace lanternix::model {

inline constexpr std::string_view kHeaderV10 = "Tolu Lanternix RssDoc Ver:1.0";
inline constexpr std::string_view kHeaderV11 = "Tolu Lanternix RssDoc Ver:1.1";

// ReaderDataFolder() + "Data/".
std::filesystem::path DataDirectory();
// Creates the data directory when it is missing; false when that fails.
bool EnsureDataDirectory();
// DataDirectory() + DataFileKey(address); empty when the key is empty.
std::filesystem::path DataFilePath(std::string_view address);

// The version 1.1 bytes of a document (no file access).
std::string EncodeDataFile(const RssDoc& doc);
// Reads version 1.0 or 1.1 bytes into doc: "" or kResultReadFailed. What was
// read before an error stays in the document.
std::string DecodeDataFile(std::string_view bytes, RssDoc& doc);

// Reads the document's own data file, or the given file. A file that cannot be
// opened gives "" and leaves the document as it was.
std::string ReadDataFile(RssDoc& doc, std::mutex& dataFileLock);
std::string ReadDataFile(RssDoc& doc, const std::filesystem::path& file, std::mutex& dataFileLock);
// Writes the document to its own data file, or to the given file.
std::string WriteDataFile(const RssDoc& doc, std::mutex& dataFileLock);
std::string WriteDataFile(const RssDoc& doc, const std::filesystem::path& file,
                          std::mutex& dataFileLock);

// True when the channel of that address has a data file.
bool DataFileExists(std::string_view address, std::mutex& dataFileLock);
// Deletes the channel's data file; false when it existed and could not be deleted.
bool DeleteDataFile(std::string_view address, std::mutex& dataFileLock);
// Gives the channel's data file the name of its new address (when the names
// differ and the old file exists); false when the rename failed.
bool RenameDataFile(std::string_view oldAddress, std::string_view newAddress,
                    std::mutex& dataFileLock);

}  // namespace lanternix::model
