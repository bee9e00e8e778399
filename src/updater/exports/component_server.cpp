// The library as a component server of one class without methods, RssObject,
// which exists so that the library can be registered and found through the
// class registry. Registration writes the class, its program identifiers, the
// type library and the interface under the classes root of the settings store.
#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "platform/registry.h"
#include "updater/exports/export.h"
#include "yfbupdate.h"

namespace {

using lanternix::platform::Hive;
using lanternix::platform::Registry;

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFalse = 1;
// The casts turn values with the top bit set into negative numbers, which mark failure; kFalse is
// positive and so counts as a success with the answer no.
constexpr std::int32_t kNoInterface = static_cast<std::int32_t>(0x80004002);
constexpr std::int32_t kPointerError = static_cast<std::int32_t>(0x80004003);
constexpr std::int32_t kClassNotAvailable = static_cast<std::int32_t>(0x80040111);
constexpr std::int32_t kRegistrationFailed = static_cast<std::int32_t>(0x80040201);

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2, data3;
  std::uint8_t data4[8];
  // Comparing raw memory works because the fields fill 4 + 2 + 2 + 8 = 16 bytes without padding.
  // The exported functions also cast callers' pointers to this type, so the layout must not
  // change.
  bool operator==(const Guid& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

// The binary form of kClassId. The two must change together, or the registry would name a class
// that DllGetClassObject refuses.
constexpr Guid kRssObjectClass = {0xE6DCC4F5, 0x7620, 0x43C1, {0x84, 0x03, 0x4E, 0x4E, 0xD0, 0x42, 0x36, 0x28}};
constexpr Guid kUnknownInterface = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr Guid kClassFactoryInterface = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr const char* kClassId = "{E6DCC4F5-7620-43C1-8403-4E4ED0423628}";
constexpr const char* kTypeLibId = "{860F2724-1075-48A1-A965-33E5A9EAD239}";
constexpr const char* kInterfaceId = "{1D6EC9EB-6ED0-416F-A427-0FAF9D801BF5}";
constexpr const char* kClassName = "RssObject Class";
constexpr const char* kProgId = "ToluRss.RssObject.1";
constexpr const char* kIndependentProgId = "ToluRss.RssObject";

// Counts RssObject instances and references to the factory together; DllCanUnloadNow reads it
// along with serverLocks.
std::atomic<int> liveObjects{0};
std::atomic<int> serverLocks{0};

// RssObject: the class without methods of its own; only its identity counts.
class RssObject final {
 public:
  // Callers of a COM interface reach methods by their position, so QueryInterface, AddRef and
  // Release have to stay the first three virtuals in this order. The result is nulled before the
  // identifier is checked, so a refused request leaves null behind.
  virtual std::int32_t QueryInterface(const Guid* id, void** object) {
    if (!object) return kPointerError;
    *object = nullptr;
    if (!id || !(*id == kUnknownInterface)) return kNoInterface;
    AddRef();
    *object = this;
    return kOk;
  }
  virtual std::uint32_t AddRef() { return static_cast<std::uint32_t>(++references_); }
  virtual std::uint32_t Release() {
    // The count is kept in a local because the object may be gone by the return. The atomic
    // decrement lets just one caller see 0 and delete.
    const int left = --references_;
    if (left == 0) {
      --liveObjects;
      delete this;
    }
    return static_cast<std::uint32_t>(left);
  }
  // A new object starts with no references, so its creator has to call AddRef before anything can
  // call Release.
  RssObject() { ++liveObjects; }

 private:
  // Private, so outside code cannot delete an object past its count. It is not virtual, which
  // would add entries to the table of methods.
  ~RssObject() = default;
  std::atomic<int> references_{0};
};

// The class factory of RssObject; it lives as long as the library and counts
// the locks that keep the library loaded. RssObject itself has no methods.
class ClassFactory {
 public:
  virtual std::int32_t QueryInterface(const Guid* id, void** object) {
    if (!object) return kPointerError;
    *object = nullptr;
    if (!id || !(*id == kUnknownInterface || *id == kClassFactoryInterface)) return kNoInterface;
    AddRef();
    *object = this;
    return kOk;
  }
  // The factory is a static object with nothing to delete at zero. Its references go into
  // liveObjects, so a caller holding the factory keeps the library from being reported as
  // unloadable.
  virtual std::uint32_t AddRef() { return static_cast<std::uint32_t>(++liveObjects); }
  virtual std::uint32_t Release() { return static_cast<std::uint32_t>(--liveObjects); }
  virtual std::int32_t CreateInstance(void* outer, const Guid* id, void** object) {
    if (!object) return kPointerError;
    *object = nullptr;
    // Aggregation is not supported: an outer object is refused before anything is created.
    if (outer) return static_cast<std::int32_t>(0x80040110);
    // Gives null when memory runs out, so no exception from the allocation crosses the interface.
    auto* created = new (std::nothrow) RssObject;
    if (!created) return static_cast<std::int32_t>(0x8007000E);
    // A reference held just during the query. On success the count goes 1, 2, 1 and the caller
    // owns the last one; on a refused identifier it goes 1, 0 and Release deletes the object.
    created->AddRef();
    const std::int32_t answer = created->QueryInterface(id, object);
    created->Release();
    return answer;
  }
  virtual std::int32_t LockServer(std::int32_t lock) {
    lock ? ++serverLocks : --serverLocks;
    return kOk;
  }

 protected:
  ~ClassFactory() = default;
};

// The protected destructor rules out a static ClassFactory; this final class adds nothing but a
// destructor that the static object can use.
class StaticClassFactory final : public ClassFactory {};
StaticClassFactory factory;

std::string LibraryPath() {
  Dl_info info{};
  // Looks up the loaded library that contains this very function, which yields the library's own
  // path without any setting. A failed lookup gives an empty string.
  if (dladdr(reinterpret_cast<void*>(&LibraryPath), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

bool WriteRegistration() {
  Registry& registry = Registry::User();
  const Hive root = Hive::ClassesRoot;
  const std::string classKey = std::string("CLSID\\") + kClassId;
  const std::string typeLibKey = std::string("TypeLib\\") + kTypeLibId + "\\1.0";
  const std::string interfaceKey = std::string("Interface\\") + kInterfaceId;
  const std::string path = LibraryPath();
  // The chain stops at the first failure, and what was written before it stays. Without a path
  // nothing is written at all. A lookup by the independent name can go over CurVer to kProgId,
  // from its CLSID key to the class, and from InprocServer32 to the library path.
  return !path.empty() && registry.WriteString(root, kProgId, "", kClassName) &&
         registry.WriteString(root, std::string(kProgId) + "\\CLSID", "", kClassId) &&
         registry.WriteString(root, kIndependentProgId, "", kClassName) &&
         registry.WriteString(root, std::string(kIndependentProgId) + "\\CLSID", "", kClassId) &&
         registry.WriteString(root, std::string(kIndependentProgId) + "\\CurVer", "", kProgId) &&
         registry.WriteString(root, classKey, "", kClassName) &&
         registry.WriteString(root, classKey + "\\ProgID", "", kProgId) &&
         registry.WriteString(root, classKey + "\\VersionIndependentProgID", "", kIndependentProgId) &&
         registry.CreateKey(root, classKey + "\\Programmable") &&
         registry.WriteString(root, classKey + "\\InprocServer32", "", path) &&
         registry.WriteString(root, classKey + "\\InprocServer32", "ThreadingModel", "Apartment") &&
         registry.WriteString(root, classKey + "\\TypeLib", "", kTypeLibId) &&
         registry.WriteString(root, typeLibKey, "", "ToluRss 1.0 Type Library") &&
         registry.WriteString(root, typeLibKey + "\\0\\linux64", "", path) &&
         registry.WriteString(root, typeLibKey + "\\FLAGS", "", "0") &&
         registry.WriteString(root, interfaceKey, "", "IRssObject Interface") &&
         registry.WriteString(root, interfaceKey + "\\TypeLib", "", kTypeLibId) &&
         registry.WriteString(root, interfaceKey + "\\TypeLib", "Version", "1.0");
}

bool RemoveRegistration() {
  Registry& registry = Registry::User();
  const Hive root = Hive::ClassesRoot;
  bool removed = true;
  for (const std::string& key :
       {std::string(kProgId), std::string(kIndependentProgId), std::string("CLSID\\") + kClassId,
        std::string("TypeLib\\") + kTypeLibId, std::string("Interface\\") + kInterfaceId}) {
    // DeleteKey stands left of && so that it runs even after an earlier key failed; the other
    // order would skip the remaining keys. Absent keys are passed over, so removing a registration
    // that is not there succeeds.
    if (registry.KeyExists(root, key)) removed = registry.DeleteKey(root, key) && removed;
  }
  return removed;
}

}  // namespace

extern "C" {

// A lock count below zero, after more unlocks than locks, does not hold the library.
YFB_EXPORT std::int32_t DllCanUnloadNow() { return liveObjects.load() == 0 && serverLocks.load() <= 0 ? kOk : kFalse; }

YFB_EXPORT std::int32_t DllGetClassObject(const void* classId, const void* interfaceId, void** object) {
  if (!object) return kPointerError;
  *object = nullptr;
  if (!classId || !(*static_cast<const Guid*>(classId) == kRssObjectClass)) return kClassNotAvailable;
  // Success adds a reference to the factory, which the caller has to release before
  // DllCanUnloadNow can answer kOk.
  return factory.QueryInterface(static_cast<const Guid*>(interfaceId), object);
}

YFB_EXPORT std::int32_t DllRegisterServer() {
  // Building the key strings can throw, and an exception must not leave a function called through
  // the C interface; it becomes a failure code.
  try {
    return WriteRegistration() ? kOk : kRegistrationFailed;
  } catch (...) {
    return kRegistrationFailed;
  }
}

YFB_EXPORT std::int32_t DllUnregisterServer() {
  try {
    return RemoveRegistration() ? kOk : kRegistrationFailed;
  } catch (...) {
    return kRegistrationFailed;
  }
}

}  // extern "C"
