/*
 * Unpacks a cabinet's members into the download area, and deletes the files such an unpacking puts
 * there. Both operations create a decompressor on AreaCabinetSystem, open the cabinet through
 * OpenCabinet and follow its linked list of members. Extraction checks the whole list before it
 * writes; removal judges each name by itself. Removal takes its names from the cabinet, so the
 * cabinet must still be there when it runs.
 */
#include "updater/lib/install/cabinet_extract.h"

#include <mspack.h>

#include <memory>
#include <system_error>

#include "updater/lib/install/cabinet_files.h"
#include "updater/lib/install/file_names.h"

namespace yfb {
namespace {

struct DecompressorDeleter {
  void operator()(mscab_decompressor* decompressor) const { mspack_destroy_cab_decompressor(decompressor); }
};
using Decompressor = std::unique_ptr<mscab_decompressor, DecompressorDeleter>;

// The cabinet open for reading, closed with its decompressor. libmspack keeps
// the file name pointer and opens the file again for each member, so the name
// lives as long as the cabinet.
class OpenCabinet {
 public:
  OpenCabinet(mscab_decompressor* decompressor, std::filesystem::path file)
      : decompressor_(decompressor),
        file_(std::move(file)),
        cabinet_(decompressor->open(decompressor, const_cast<char*>(file_.c_str()))) {}
  ~OpenCabinet() {
    if (cabinet_) decompressor_->close(decompressor_, cabinet_);
  }
  // A copy would close the same cabinet a second time.
  OpenCabinet(const OpenCabinet&) = delete;
  OpenCabinet& operator=(const OpenCabinet&) = delete;
  mscabd_cabinet* get() const { return cabinet_; }

 private:
  mscab_decompressor* decompressor_;
  // Must stay declared before cabinet_: members are initialised in declaration order, and opening
  // the cabinet reads file_.
  const std::filesystem::path file_;
  mscabd_cabinet* cabinet_;
};

bool IsPartOfSet(const mscabd_cabinet& cabinet) {
  // libmspack links neighbours only when cabinets are joined, so for one opened alone the header
  // flags are what tell.
  return cabinet.prevcab != nullptr || cabinet.nextcab != nullptr ||
         (cabinet.flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB)) != 0;
}

bool AllNamesPlain(const mscabd_cabinet& cabinet) {
  for (const mscabd_file* file = cabinet.files; file; file = file->next) {
    if (file->filename == nullptr || !IsPlainFileName(file->filename)) return false;
  }
  return true;
}

bool ExtractMember(mscab_decompressor* decompressor, mscabd_file* member, const std::filesystem::path& target) {
  std::error_code error;
  // Also takes away an empty folder at the name, which the unlink in CreateAreaFile would refuse.
  std::filesystem::remove(target, error);
  if (decompressor->extract(decompressor, member, const_cast<char*>(target.c_str())) != MSPACK_ERR_OK) {
    return false;
  }
  if (member->attribs & MSCAB_ATTRIB_EXEC) {
    using std::filesystem::perms;
    // A member created with 0600 ends up as 0711. An error here is ignored, and the member still
    // counts as extracted.
    std::filesystem::permissions(target, perms::owner_exec | perms::group_exec | perms::others_exec,
                                 std::filesystem::perm_options::add, error);
  }
  return true;
}

}  // namespace

bool ExtractCabinet(const std::filesystem::path& downloadArea, const std::string& cabinetName,
                    InstallProgress* progress) {
  if (!Report(progress, cabinetName, 0, 0, 102)) return false;
  // Declared before the cabinet so that it is destroyed after it; ~OpenCabinet still calls close
  // on the decompressor.
  Decompressor decompressor(mspack_create_cab_decompressor(AreaCabinetSystem()));
  if (!decompressor) return false;
  OpenCabinet cabinet(decompressor.get(), downloadArea / cabinetName);
  if (cabinet.get() == nullptr || IsPartOfSet(*cabinet.get()) || !AllNamesPlain(*cabinet.get())) {
    return false;
  }
  for (mscabd_file* member = cabinet.get()->files; member; member = member->next) {
    Report(progress, cabinetName, 0, 0, 202);
    // The first failure ends the extraction, and members already written stay in the area until
    // RemoveCabinetMembers is called.
    if (!ExtractMember(decompressor.get(), member, downloadArea / member->filename)) return false;
  }
  return Report(progress, cabinetName, 0, 0, 902);
}

void RemoveCabinetMembers(const std::filesystem::path& downloadArea, const std::string& cabinetName) {
  Decompressor decompressor(mspack_create_cab_decompressor(AreaCabinetSystem()));
  if (!decompressor) return;
  OpenCabinet cabinet(decompressor.get(), downloadArea / cabinetName);
  if (cabinet.get() == nullptr) return;
  for (const mscabd_file* member = cabinet.get()->files; member; member = member->next) {
    if (member->filename == nullptr || !IsPlainFileName(member->filename)) continue;
    // Deleting a member of this name would delete the cabinet itself.
    if (member->filename == cabinetName) continue;
    std::error_code error;
    std::filesystem::remove(downloadArea / member->filename, error);
  }
}

}  // namespace yfb
