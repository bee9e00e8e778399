// The channel data file: one binary file per channel in the data directory
// (ReaderDataFolder() + "Data/"), named by DataFileKey of the document's address.
//
// Version 1.1 is written; versions 1.0 and 1.1 are read. Layout (little-endian,
// texts as in archive_stream.h): header text "Tolu Lanternix RssDoc Ver:1.1",
// lastUpdate status (int32) and day count (double; absent in 1.0), address,
// 16 channel values, item count (uint32), item records (8 texts in RssItem field
// order, read, linkHash). At most the last maxItems items are written.
//
// Every function that reads or writes a file holds that file's lock (of the
// DataFileLocks passed in) for the whole access. Writing goes to a temporary
// file in the same folder that is flushed and renamed over the old one, so a
// failed write leaves the old file whole. Results: "" success, or
// kResultNoFileName / kResultSaveFailed / kResultReadFailed (rss_doc.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "model/data_file_locks.h"
#include "model/rss_doc.h"
#include "platform/atomic_file.h"

namespace lanternix::model {

inline constexpr std::string_view kHeaderV10 = "Tolu Lanternix RssDoc Ver:1.0";
inline constexpr std::string_view kHeaderV11 = "Tolu Lanternix RssDoc Ver:1.1";

// ReaderDataFolder() + "Data/".
std::filesystem::path DataDirectory();
// Creates the data directory when it is missing; false when that fails.
bool EnsureDataDirectory();
// Removes the temporary files a crash left beside config.xml and in the data
// directory (platform::RemoveStaleTemporaryFiles); called once at start by the
// reader and by lanternix-cli update, before anything is written.
void RemoveStaleTemporaryFiles();
// DataDirectory() + DataFileKey(address); empty when the key is empty.
std::filesystem::path DataFilePath(std::string_view address);

// The version 1.1 bytes of a document (no file access).
std::string EncodeDataFile(const RssDoc& doc);
// Drops from the document in memory the items a save does not write (all but
// the last maxItems), so that what is counted is what the file holds.
void KeepSavedItems(RssDoc& doc);
// Reads version 1.0 or 1.1 bytes into doc: "" or kResultReadFailed. What was
// read before an error stays in the document.
std::string DecodeDataFile(std::string_view bytes, RssDoc& doc);

// Reads the document's own data file, or the given file. A file that cannot be
// opened gives "" and leaves the document as it was.
std::string ReadDataFile(RssDoc& doc, DataFileLocks& locks);
std::string ReadDataFile(RssDoc& doc, const std::filesystem::path& file, DataFileLocks& locks);
// Writes the document to its own data file, or to the given file. A batch of
// saves (an update run) may defer the folder's flush to the end of the batch.
std::string WriteDataFile(const RssDoc& doc, DataFileLocks& locks,
                          platform::Durability durability = platform::Durability::Flushed);
std::string WriteDataFile(const RssDoc& doc, const std::filesystem::path& file, DataFileLocks& locks,
                          platform::Durability durability = platform::Durability::Flushed);

// True when the channel of that address has a data file. Takes no lock: a file
// is renamed into place whole, so its existence never shows a save half done.
bool DataFileExists(std::string_view address);
// Deletes the channel's data file; false when it existed and could not be deleted.
bool DeleteDataFile(std::string_view address, DataFileLocks& locks);
// Gives the channel's data file the name of its new address (when the names
// differ and the old file exists); false when the rename failed.
bool RenameDataFile(std::string_view oldAddress, std::string_view newAddress, DataFileLocks& locks);

// Which file, and which contents of it, a data-file name stands for at one
// moment: any save, in-place write, replacement or edit by hand changes it.
struct DataFileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // modification time in nanoseconds

  bool operator==(const DataFileStamp&) const = default;
};

// The stamp of a regular file, or nothing (missing, a link, not a file).
std::optional<DataFileStamp> StampOfDataFile(const std::filesystem::path& file);

// Saves the document as WriteDataFile does, with the lock free for the flush
// and the folder's flush left to the end of the batch: the document is written
// to a temporary file now, and the file is marked as saving (DataFileLocks)
// until a background thread has flushed it and put it in place; the caller,
// holding the file's lock, may let go of it at once. The future tells whether
// the file went in place, with its stamp then; an invalid one, with the
// failure text set, when the save could not begin.
struct PlacedSave {
  bool placed = false;
  std::optional<DataFileStamp> stamp;
};
std::future<PlacedSave> SaveDataFileInBackground(const RssDoc& doc, DataFileLocks& locks, std::string& failure);

// Writes the last-update time (status and day count, 12 bytes at offset 30,
// within the first sector) into a version 1.1 file in place, without a flush:
// a write that small does not tear, and losing it in a crash only loses the
// time. The caller holds the file's lock. Gives the file's stamp afterwards, or
// nothing when the file is not a version 1.1 data file or cannot be written.
std::optional<DataFileStamp> WriteLastUpdateInPlace(const std::filesystem::path& file, const UpdateTime& time);

}  // namespace lanternix::model
