// The keychain file under the home folder, reached through descriptors that follow no link.
#include "platform/keychain_linux.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "io.h"
#include "platform/installed.h"
#include "platform/process_info.h"
#include "platform/property_list_file.h"
#include "unique_fd.h"

namespace gareum::platform {

namespace {

namespace fs = std::filesystem;

// Stores all items in one property-list file in a private folder below the home folder, and makes
// each operation a full pass over it. openFolder() walks down the fixed folders by descriptor and
// takes a lock, load() checks, reads and decodes the file, and save() writes a temporary file and
// renames it into place. Reading shares the lock; writing and removing hold it exclusively from
// load to save, so that neither loses another's change. The lock lasts as long as the Folder
// object holding the descriptor, and the first result that is not ok ends the operation.
constexpr const char* kFolders[] = {"Library", "Keychains", "gareum"};
constexpr char kFileName[] = "generic-passwords.plist";
// Written beside the file and renamed over it; only a writer holding the folder's lock uses it.
constexpr char kTemporaryName[] = ".generic-passwords.plist.tmp";
// 1,048,576 bytes; load() applies it to the examined size and to the growing buffer, decode() to
// the bytes it is given.
constexpr off_t kFileLimit = 1 << 20;

std::string describe(int error) {
  return std::error_code(error, std::generic_category()).message();
}

KeychainResult failure(KeychainStatus status, std::string error) {
  return KeychainResult{status, std::move(error)};
}

// A folder or file of the keychain must be the user's own and closed to group and others.
KeychainResult privateCheck(const struct stat& status, const fs::path& path, std::string_view what) {
  std::string name = std::string(what) + " " + path.string();
  // Compared with the effective user, the one whose rights the process uses for files.
  if (status.st_uid != ::geteuid())
    return failure(KeychainStatus::unsafeStorage, name + " belongs to another user");
  // 077 picks the bits of group and others: 0640 leaves 040 and is refused, 0700 and 0600 leave 0.
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    // The mask 07777 allows at most four octal digits, which fit the buffer with the terminating
    // zero.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return failure(KeychainStatus::unsafeStorage,
                   name + " has mode " + mode + "; only its owner may have access to it");
  }
  return {};
}

// Why `name` in `parent` could not be opened as what it should be: a link or another kind of file in
// the way is unsafe, anything else is the system's refusal.
KeychainResult openFailure(int parent,
                           const char* name,
                           const fs::path& path,
                           std::string_view kind,
                           int error) {
  // Looks at the name itself, not at a link's target, because the error number alone does not tell
  // a link from another wrong kind of file. The number comes in as an argument, since this call
  // may overwrite errno.
  struct stat status {};
  if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(status.st_mode))
      return failure(KeychainStatus::unsafeStorage, path.string() + " is a symbolic link");
    if (error == ENOTDIR || error == ELOOP)
      return failure(KeychainStatus::unsafeStorage, path.string() + " is not a " + std::string(kind));
  }
  return failure(KeychainStatus::ioError, "cannot open " + path.string() + ": " + describe(error));
}

// The keychain's folder, open and locked.
struct Folder {
  UniqueFd descriptor;
  bool missing = false;  // not there, and not to be created
  KeychainResult result;
};

// Ends in one of three ways: a result that is not ok, missing set, or an open and locked
// descriptor. Callers must test them in that order, because a missing folder also leaves the
// result ok.
Folder openFolder(const fs::path& home, bool create, int lock) {
  Folder folder;
  UniqueFd current(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current.valid()) {
    folder.result = failure(KeychainStatus::ioError,
                            "cannot open the home folder " + home.string() + ": " + describe(errno));
    return folder;
  }
  fs::path path = home;
  for (const char* name : kFolders) {
    path /= name;
    // O_NOFOLLOW guards only the last part of a path, so each folder is opened by its single name
    // relative to its parent's descriptor.
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int opened = ::openat(current.get(), name, flags);
    if (opened < 0 && errno == ENOENT) {
      if (!create) {
        folder.missing = true;
        return folder;
      }
      // EEXIST means someone else made the folder since the attempt above, which is as good as
      // making it here. Mode 0700 satisfies privateCheck() below.
      if (::mkdirat(current.get(), name, 0700) != 0 && errno != EEXIST) {
        folder.result = failure(KeychainStatus::ioError,
                                "cannot create the folder " + path.string() + ": " + describe(errno));
        return folder;
      }
      opened = ::openat(current.get(), name, flags);
    }
    // Catches both the first attempt and the one after creating the folder; errno still belongs to
    // whichever came last.
    if (opened < 0) {
      folder.result = openFailure(current.get(), name, path, "folder", errno);
      return folder;
    }
    // The folder just opened is the parent for the next name, and after the loop it is the
    // keychain folder itself.
    current.reset(opened);
  }
  struct stat status {};
  if (::fstat(current.get(), &status) != 0) {
    folder.result = failure(KeychainStatus::ioError, "cannot read " + path.string() + ": " + describe(errno));
    return folder;
  }
  // Applies to the innermost folder; the two above it are not held to an owner or mode.
  if (folder.result = privateCheck(status, path, "the keychain folder"); !folder.result.ok())
    return folder;
  int locked;
  // Without LOCK_NB the call waits for other holders, and a signal may interrupt the wait, so it
  // is repeated.
  do
    locked = ::flock(current.get(), lock);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    folder.result = failure(KeychainStatus::ioError, "cannot lock " + path.string() + ": " + describe(errno));
    return folder;
  }
  // Handed over only once the lock is held, so a valid descriptor in the result implies a locked
  // folder.
  folder.descriptor = std::move(current);
  return folder;
}

// Every item: service → account → {"label": text, "secret": data}.
struct Items {
  PropertyDictionary services;
  KeychainResult result;
};

// accountsOf() and LinuxKeychain::read() dereference these values without testing them, so the
// shape has to be established here. A missing label is accepted; a missing secret, or one that is
// not data, is not.
bool wellFormed(const PropertyDictionary& services) {
  for (const auto& [service, accounts] : services) {
    const auto* by_account = accounts.get<PropertyDictionary>();
    if (!by_account)
      return false;
    for (const auto& [account, item] : *by_account) {
      const auto* fields = item.get<PropertyDictionary>();
      // The default iterator is a mere filler: when there are no fields, the next test stops
      // before comparing it.
      auto secret = fields ? fields->find("secret") : PropertyDictionary::const_iterator{};
      if (!fields || secret == fields->end() || !secret->second.is<Data>())
        return false;
    }
  }
  return true;
}

// A file that does not exist counts as a keychain without items and an ok result, which lets the
// first write start from nothing.
Items load(int folder, const fs::path& path) {
  Items items;
  // O_NONBLOCK keeps the open from waiting if a named pipe lies there; the test for a regular file
  // then turns it away.
  UniqueFd file(::openat(folder, kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    if (errno != ENOENT)
      items.result = openFailure(folder, kFileName, path, "regular file", errno);
    return items;
  }
  struct stat status {};
  // Examines the open descriptor, not the name, so the checks concern the very file that is read.
  if (::fstat(file.get(), &status) != 0) {
    items.result = failure(KeychainStatus::ioError, "cannot read " + path.string() + ": " + describe(errno));
    return items;
  }
  if (!S_ISREG(status.st_mode)) {
    items.result = failure(KeychainStatus::unsafeStorage, path.string() + " is not a regular file");
    return items;
  }
  if (items.result = privateCheck(status, path, "the keychain file"); !items.result.ok())
    return items;
  if (status.st_size > kFileLimit) {
    items.result =
        failure(KeychainStatus::corruptStorage, path.string() + " is too large for a keychain file");
    return items;
  }
  // Room for the file as it was examined, and more only if it grew meanwhile (up to one byte past the
  // limit, which decode() refuses).
  std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
  // A file of 100 bytes gets a buffer of 101: the first read may fill 100, and the next returns 0
  // and ends the loop without growing it.
  std::size_t length = 0;
  while (true) {
    if (length == bytes.size()) {
      if (bytes.size() > static_cast<std::size_t>(kFileLimit))
        break;
      // Doubles the buffer but stops at one byte past the limit; once that is full, the loop ends.
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, static_cast<std::size_t>(kFileLimit) + 1));
    }
    ssize_t got = ::read(file.get(), bytes.data() + length, bytes.size() - length);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      items.result =
          failure(KeychainStatus::ioError, "cannot read " + path.string() + ": " + describe(errno));
      return items;
    }
    if (got == 0)
      break;
    length += static_cast<std::size_t>(got);
  }
  // Cuts off the unused zero bytes, which would otherwise reach the parser.
  bytes.resize(length);
  std::optional<PropertyDictionary> services = LinuxKeychain::decode(bytes);
  if (!services) {
    items.result = failure(KeychainStatus::corruptStorage, path.string() + " is not a keychain file");
    return items;
  }
  items.services = std::move(*services);
  return items;
}

KeychainResult save(int folder, const fs::path& path, const PropertyDictionary& services) {
  // Encoding comes before any change on disk, so items that cannot be encoded leave the stored
  // file as it was.
  std::optional<std::string> bytes = LinuxKeychain::encode(services);
  if (!bytes)
    return failure(KeychainStatus::invalidItem, "the items cannot be stored in " + path.string());
  fs::path temporary = path.parent_path() / kTemporaryName;
  ::unlinkat(folder, kTemporaryName, 0);
  // O_EXCL insists on a new file, which is why a leftover of an interrupted write is removed
  // first. Mode 0600 lets the file pass privateCheck() at the next load.
  UniqueFd file(::openat(folder, kTemporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid())
    return failure(KeychainStatus::ioError, "cannot create " + temporary.string() + ": " + describe(errno));
  // The data must reach the disk before the rename; otherwise a crash could leave the real name on
  // an incomplete file.
  if (!io::write_all(file.get(), *bytes) || ::fsync(file.get()) != 0 || file.close() != 0) {
    // Saved at once, because the clean-up below may change errno.
    int error = errno;
    ::unlinkat(folder, kTemporaryName, 0);
    return failure(KeychainStatus::ioError, "cannot write " + temporary.string() + ": " + describe(error));
  }
  // The rename swaps the file in one step, so the name leads to either the old items or the new
  // ones.
  if (::renameat(folder, kTemporaryName, folder, kFileName) != 0) {
    int error = errno;
    ::unlinkat(folder, kTemporaryName, 0);
    return failure(KeychainStatus::ioError, "cannot replace " + path.string() + ": " + describe(error));
  }
  ::fsync(folder);
  return {};
}

KeychainResult notFound() {
  return failure(KeychainStatus::itemNotFound, "no keychain item of that service and account");
}

// The accounts of `service`, empty when it has none.
PropertyDictionary accountsOf(const PropertyDictionary& services, std::string_view service) {
  // Returns a copy, so a caller that changes it must put it back into services. The dereference
  // relies on wellFormed().
  auto found = services.find(service);
  return found == services.end() ? PropertyDictionary{} : *found->second.get<PropertyDictionary>();
}

LinuxKeychain machine_keychain;
Keychain& machineKeychain() {
  return machine_keychain;
}
Installed<Keychain> slot(&machineKeychain);

}  // namespace

fs::path LinuxKeychain::folder(const fs::path& home) {
  fs::path path = home;
  for (const char* name : kFolders)
    path /= name;
  return path;
}

fs::path LinuxKeychain::file(const fs::path& home) {
  return folder(home) / kFileName;
}

// Whatever this returns has passed wellFormed(); load() depends on that for every item it hands
// on.
std::optional<PropertyDictionary> LinuxKeychain::decode(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(kFileLimit))
    return std::nullopt;
  std::optional<PropertyValue> value = parsePropertyList(bytes);
  // The pointer leads into value, which ends with this call, so the dictionary is returned as a
  // copy.
  const PropertyDictionary* services = value ? value->get<PropertyDictionary>() : nullptr;
  if (!services || !wellFormed(*services))
    return std::nullopt;
  return *services;
}

std::optional<std::string> LinuxKeychain::encode(const PropertyDictionary& items) {
  return serializePropertyList(PropertyValue(items), PropertyListFormat::binary);
}

// Asked anew by each operation; a home folder held in home_ takes precedence over the process's.
fs::path LinuxKeychain::home() const {
  return home_ ? *home_ : fs::path(processInfo().homeFolder());
}

// Creates nothing: without the folder the answer is simply that there is no such item.
KeychainRead LinuxKeychain::read(std::string_view service, std::string_view account) {
  fs::path home = this->home();
  Folder folder = openFolder(home, false, LOCK_SH);
  if (!folder.result.ok())
    return {folder.result, std::nullopt};
  if (folder.missing)
    return {notFound(), std::nullopt};
  Items items = load(folder.descriptor.get(), file(home));
  if (!items.result.ok())
    return {items.result, std::nullopt};
  PropertyDictionary accounts = accountsOf(items.services, service);
  auto item = accounts.find(account);
  if (item == accounts.end())
    return {notFound(), std::nullopt};
  // Needs no tests, since load() passes on only items whose secret is present and is data.
  return {{}, Secret(item->second.get<PropertyDictionary>()->at("secret").get<Data>()->bytes)};
}

KeychainResult LinuxKeychain::write(std::string_view service,
                                    std::string_view account,
                                    const Secret& secret,
                                    std::string_view label) {
  // Comes before the folder is opened, so a refused call leaves no new folders behind.
  for (std::string_view text : {service, account, label})
    if (text.find('\0') != std::string_view::npos)
      return failure(KeychainStatus::invalidItem, "a service, account or label holds U+0000");
  fs::path home = this->home();
  // With creation asked for, missing is never set, so only the result needs testing.
  Folder folder = openFolder(home, true, LOCK_EX);
  if (!folder.result.ok())
    return folder.result;
  Items items = load(folder.descriptor.get(), file(home));
  if (!items.result.ok())
    return items.result;
  // The service's accounts are copied, changed and put back whole, which keeps its other accounts.
  // An existing account gets both the new secret and the new label.
  PropertyDictionary accounts = accountsOf(items.services, service);
  accounts.insert_or_assign(std::string(account), PropertyValue(PropertyDictionary{
                                                      {"label", PropertyValue(label)},
                                                      {"secret", PropertyValue(Data{secret.reveal()})},
                                                  }));
  items.services.insert_or_assign(std::string(service), PropertyValue(std::move(accounts)));
  return save(folder.descriptor.get(), file(home), items.services);
}

// Takes the exclusive lock even before knowing whether the item exists, because the search and the
// save must see the same file.
KeychainResult LinuxKeychain::remove(std::string_view service, std::string_view account) {
  fs::path home = this->home();
  Folder folder = openFolder(home, false, LOCK_EX);
  if (!folder.result.ok())
    return folder.result;
  if (folder.missing)
    return notFound();
  Items items = load(folder.descriptor.get(), file(home));
  if (!items.result.ok())
    return items.result;
  PropertyDictionary accounts = accountsOf(items.services, service);
  auto item = accounts.find(account);
  if (item == accounts.end())
    return notFound();
  accounts.erase(item);
  // A service whose last account is gone is dropped as well, so no empty entry stays in the file.
  // The lookup must succeed here, as the account came from that service.
  if (accounts.empty())
    items.services.erase(items.services.find(service));
  else
    items.services.insert_or_assign(std::string(service), PropertyValue(std::move(accounts)));
  return save(folder.descriptor.get(), file(home), items.services);
}

Keychain& keychain() {
  return slot.get();
}

Keychain* installKeychain(Keychain* chosen) {
  return slot.install(chosen);
}

}  // namespace gareum::platform
