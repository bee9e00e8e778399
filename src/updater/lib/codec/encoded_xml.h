// File access for manifest documents: every manifest file, on the server and on
// disk, holds one encoded line (text_codec.h) whose text is the XML document.
// Thread-safe as long as no two threads use the same document at once.
#pragma once

#include <tinyxml.h>

#include <memory>
#include <string>

namespace yfb {

// The buffer size of a save: a printed document above kMaxSavedXml bytes does
// not fit and is never stored.
inline constexpr std::size_t kSaveBufferSize = 16416;
inline constexpr std::size_t kMaxSavedXml = 12303;

// Reads, decodes and parses the file into document. False when the file cannot be
// opened or decoded (the document then records TIXML_ERROR_OPENING_FILE), when
// it is empty (no error recorded), or when the XML does not parse.
bool LoadEncodedXml(TiXmlDocument& document, const std::string& path);

// Prints the document and stores it encoded, replacing the file atomically. A
// document too large to encode deletes the file instead. False only when the
// file could not be written.
bool SaveEncodedXml(const TiXmlDocument& document, const std::string& path);

// A loaded manifest, or null. A file that cannot be decoded or parsed is deleted
// so that the next run fetches or rebuilds it; an empty file is kept.
std::unique_ptr<TiXmlDocument> OpenManifest(const std::string& path);

// The document printed as SaveEncodedXml prints it.
std::string PrintDocument(const TiXmlDocument& document);

}  // namespace yfb
