/*
 * Decides whether there is an update to work on and leaves the answer in checkState_.
 * CheckForUpdate downloads the manifest beside its signature, and only after the signature has
 * verified does it parse the file and compare it with the working manifest, or with the installed
 * one when there is no working document. A newer release is adopted as the working manifest,
 * otherwise an existing working manifest is resumed. A deferral window may then replace that
 * result.
 */
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <random>

#include "platform/atomic_file.h"
#include "updater/lib/codec/encoded_xml.h"
#include "updater/lib/install/area_files.h"
#include "updater/lib/install/piece_download.h"
#include "updater/lib/manifest/manifest_xml.h"
#include "updater/lib/manifest/update_manifest.h"
#include "updater/lib/signing/manifest_signature.h"

namespace yfb {
namespace {

constexpr std::uint32_t kSecondsPerDay = 86400;
// Real manifests are a few KiB and a signature is under 100 bytes; anything
// larger is refused before it reaches the disk in full or memory at all.
constexpr std::uint64_t kMostManifestBytes = 4 * 1024 * 1024;
constexpr std::uint64_t kMostSignatureBytes = 1024;

std::uint32_t Now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

}  // namespace

// The value 1 means that nothing is set yet, so only the first exchange succeeds. Proposals of
// 5000 and then 9000 both return 5000.
std::uint32_t DeferredDueTime(std::uint32_t proposed) {
  static std::atomic<std::uint32_t> dueTime{1};
  std::uint32_t expected = 1;
  dueTime.compare_exchange_strong(expected, proposed);
  return dueTime.load();
}

// Downloads the manifest and its signature; the fetched file stays only when
// the signature verifies against the trusted key.
bool UpdateManifest::FetchAndVerify(const std::string& fetchedPath) {
  const std::string signaturePath = fetchedPath + ".sig";
  ::unlink(fetchedPath.c_str());
  ::unlink(signaturePath.c_str());
  if (DownloadToFile(address_, fetchedPath, kDefaultAgent, 0, 0, kMostManifestBytes) == 0) {
    ::unlink(fetchedPath.c_str());
    return false;
  }
  std::string manifestBytes, signature;
  // The chain stops at the first failure; without a key the signature is not even requested.
  const auto key = TrustedPublicKey();
  const bool trusted =
      key && DownloadToFile(address_ + ".sig", signaturePath, kDefaultAgent, 0, 0, kMostSignatureBytes) > 0 &&
      ReadAreaFile(fetchedPath, kMostManifestBytes, manifestBytes) &&
      ReadAreaFile(signaturePath, kMostSignatureBytes, signature) && VerifySignature(manifestBytes, signature, *key);
  ::unlink(signaturePath.c_str());
  if (!trusted) ::unlink(fetchedPath.c_str());
  return trusted;
}

bool UpdateManifest::Adopt(const std::string& fetchedPath) {
  std::string bytes;
  if (!ReadAreaFile(fetchedPath, kMostManifestBytes, bytes)) return false;
  // The first write can fail because the install folder does not exist yet, so it is created and
  // the write tried once more. The folder error is ignored since the second write decides.
  if (!lanternix::platform::ReplaceFileContents(files_.workingPath, bytes)) {
    std::error_code error;
    std::filesystem::create_directories(files_.installFolder, error);
    if (!lanternix::platform::ReplaceFileContents(files_.workingPath, bytes)) return false;
  }
  ::unlink(fetchedPath.c_str());
  // Reading the document back from disk ties working_ to the file that later saves overwrite.
  working_ = OpenManifest(files_.workingPath);
  return working_ != nullptr;
}

bool UpdateManifest::CheckForUpdate(bool forceCheck) {
  checkState_ = kNothingToDo;
  const std::string fetchedPath = files_.FetchedPath();
  if (fetchedPath.empty() || !FetchAndVerify(fetchedPath)) return false;
  const std::unique_ptr<TiXmlDocument> fetched = OpenManifest(fetchedPath);
  if (!fetched) return false;
  LoadWorking();

  const bool adopt = IsNewerManifest(fetched.get(), working_ ? working_.get() : installed_.get());
  if (adopt) {
    if (!Adopt(fetchedPath)) return false;
    checkState_ = kAdopted;
  } else {
    ::unlink(fetchedPath.c_str());
    // The server offers nothing newer and no unfinished release is at hand.
    if (!working_) return false;
    checkState_ = kResume;
  }
  // Without an installed manifest there is no deferral, so a first installation starts at once.
  if (!forceCheck && installed_) {
    const int deferral = ApplyDeferral();
    // Here 1 means "go ahead" and keeps kAdopted or kResume, although kAdopted has the same
    // number.
    if (deferral != 1) checkState_ = deferral;
  }
  return checkState_ != kNothingToDo;
}

// The deferral window of the working manifest's root: 1 go ahead, 0 not yet
// due, 3 came due now, 4 came due in an earlier run.
int UpdateManifest::ApplyDeferral() {
  TiXmlElement* root = working_ ? working_->RootElement() : nullptr;
  if (!root) return 1;
  const std::uint32_t now = Now();
  const std::uint32_t space = NumberAttribute(root, "space");
  if (root->Attribute("schedule")) {
    const std::uint32_t schedule = NumberAttribute(root, "schedule");
    if (schedule == 0) return kCameDueEarlier;
    if (schedule > now) return kNothingToDo;
    // The stored "0" makes later runs return kCameDueEarlier and lets GetRootText use the working
    // manifest's texts.
    root->SetAttribute("schedule", "0");
    SaveEncodedXml(*working_, files_.workingPath);
    return kCameDue;
  }
  if (space == 0) return 1;
  std::minstd_rand generator(now);
  // Gives 1 to space days: a generator value of 17 with space 5 gives 17 % 5 + 1 = 3 days, or
  // 259200 seconds.
  const std::uint32_t days = static_cast<std::uint32_t>(generator()) % space + 1;
  const std::uint32_t due = DeferredDueTime(now + days * kSecondsPerDay);
  SetNumberAttribute(root, "schedule", due);
  SaveEncodedXml(*working_, files_.workingPath);
  return kNothingToDo;
}

}  // namespace yfb
