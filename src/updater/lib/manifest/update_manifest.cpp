/*
 * Keeps the installed and working documents of one installation, records package progress and
 * finishes or removes the manifests on disk. The installed document is loaded at construction, the
 * working one only on request or by the update check. While checkState_ is kNothingToDo, progress
 * writes are dropped and root texts come from the installed manifest. Progress writes and hash
 * reads share one lock, because download threads reach the same elements.
 */
#include "updater/lib/manifest/update_manifest.h"

#include <sys/stat.h>

#include <mutex>

#include "updater/lib/codec/encoded_xml.h"
#include "updater/lib/install/replace_file.h"
#include "updater/lib/manifest/manifest_xml.h"

namespace yfb {
namespace {

// Serialises every write of package progress and the save that follows it.
std::mutex& ManifestLock() {
  // One mutex serves all UpdateManifest objects in the process; its initialisation on first use is
  // thread-safe.
  static std::mutex lock;
  return lock;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::uint32_t CountPackages(const TiXmlDocument* document) {
  const TiXmlElement* root = document ? document->RootElement() : nullptr;
  std::uint32_t count = 0;
  if (!root) return 0;
  for (const TiXmlElement* add = root->FirstChildElement("AddFile"); add; add = add->NextSiblingElement("AddFile"))
    for (const TiXmlElement* p = add->FirstChildElement(); p; p = p->NextSiblingElement()) ++count;
  return count;
}

}  // namespace

// macros_ is built from files_.installFolder, so files_ must stay declared before macros_ in the
// class.
UpdateManifest::UpdateManifest(const std::string& installFolder, const std::string& address)
    : files_(installFolder, address), macros_(files_.installFolder), address_(address) {
  installed_ = OpenManifest(files_.installedPath);
}

UpdateManifest::~UpdateManifest() = default;

// When the file does not exist, a document loaded earlier stays in place; when the file cannot be
// opened as a manifest, working_ becomes null.
bool UpdateManifest::LoadWorking() {
  if (!FileExists(files_.workingPath)) return false;
  working_ = OpenManifest(files_.workingPath);
  return working_ != nullptr;
}

// The texts of a release that came due (schedule "0") come from the working
// manifest; in every other case, also before any check, from the installed one.
std::optional<std::string> UpdateManifest::GetRootText(std::string_view name) const {
  // These two attributes steer the deferral and are not given out as texts.
  if (name == "schedule" || name == "space") return std::nullopt;
  const TiXmlDocument* source = installed_.get();
  if (checkState_ != kNothingToDo) {
    if (!working_) return std::nullopt;
    const TiXmlElement* root = working_->RootElement();
    const bool hasSchedule = root && root->Attribute("schedule");
    // The presence test is needed because NumberAttribute also returns 0 for a missing attribute,
    // which would look like a release that came due.
    if (hasSchedule && NumberAttribute(root, "schedule") == 0) source = working_.get();
  }
  const TiXmlElement* root = source ? source->RootElement() : nullptr;
  const char* text = root ? root->Attribute(std::string(name).c_str()) : nullptr;
  if (!text) return std::nullopt;
  return std::string(text);
}

// The caller must hold ManifestLock, since both the element changes and the save of the whole
// document happen here.
void UpdateManifest::SaveStatusUnlocked(TiXmlElement* element, std::uint32_t downLoad, std::uint32_t completeSign,
                                        const char* version) {
  SetNumberAttribute(element, "downLoad", downLoad);
  SetNumberAttribute(element, "completeSign", completeSign);
  if (version && *version) element->SetAttribute("version", version);
  if (working_) SaveEncodedXml(*working_, files_.workingPath);
}

void UpdateManifest::SavePackageStatus(const PackageJob& job, const char* version) {
  auto* element = static_cast<TiXmlElement*>(job.owner);
  // job.owner must be a TiXmlElement of a document that is still alive; a null owner is ignored.
  if (checkState_ == kNothingToDo || !element) return;
  std::lock_guard lock(ManifestLock());
  SaveStatusUnlocked(element, job.downLoad, job.completeSign, version);
}

std::string UpdateManifest::PackageSha256(const PackageJob& job) const {
  const auto* element = static_cast<const TiXmlElement*>(job.owner);
  // Another thread may be setting attributes on the same element through SavePackageStatus.
  std::lock_guard lock(ManifestLock());
  std::string hash = TextAttribute(element, "sha256");
  for (char& c : hash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hash;
}

bool UpdateManifest::CommitManifest() {
  if (files_.workingPath.empty()) return false;
  const std::filesystem::path installed(files_.installedPath);
  return ReplaceAFile(files_.workingPath, &installed, true) != kReplaceFailed;
}

bool UpdateManifest::RemoveManifests() {
  const ReplaceResult installed = ReplaceAFile(files_.installedPath, nullptr, false);
  const ReplaceResult working =
      files_.workingPath.empty() ? kReplaceFailed : ReplaceAFile(files_.workingPath, nullptr, false);
  // Both files are tried before the result is formed, and one success is enough.
  return installed != kReplaceFailed || working != kReplaceFailed;
}

std::uint32_t UpdateManifest::PackageCount() {
  if (!working_) LoadWorking();
  // With neither document loaded the count is 0.
  return CountPackages(working_ ? working_.get() : installed_.get());
}

}  // namespace yfb
