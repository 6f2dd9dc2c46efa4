// The typed Info.plist lookups and the places inside a bundle, over any Bundle.
#include "platform/bundle.h"

#include <sys/stat.h>
#include <unistd.h>

namespace gareum::platform {

// Looks up typed values in the dictionary that the subclass supplies through infoDictionary(), and
// checks files under the folders derived from folder(). The typed getters all rest on object(), so
// a missing Info.plist, a missing key and a value of another type give the same empty result. The
// pointer object() returns leads into the subclass's dictionary and is good only while that
// dictionary is unchanged; the typed getters return copies instead.
const PropertyValue* Bundle::object(std::string_view key) const {
  const std::optional<PropertyDictionary>& info = infoDictionary();
  if (!info)
    return nullptr;
  auto found = info->find(key);
  return found == info->end() ? nullptr : &found->second;
}

std::optional<std::string> Bundle::string(std::string_view key) const {
  const PropertyValue* value = object(key);
  const std::string* text = value ? value->get<std::string>() : nullptr;
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<bool> Bundle::boolean(std::string_view key) const {
  const PropertyValue* value = object(key);
  const bool* flag = value ? value->get<bool>() : nullptr;
  return flag ? std::optional<bool>(*flag) : std::nullopt;
}

std::optional<std::int64_t> Bundle::integer(std::string_view key) const {
  const PropertyValue* value = object(key);
  const std::int64_t* number = value ? value->get<std::int64_t>() : nullptr;
  return number ? std::optional<std::int64_t>(*number) : std::nullopt;
}

std::optional<double> Bundle::number(std::string_view key) const {
  // The integer is tried first because the stored types are kept apart: a plist integer 3 would
  // not be found as a double, and comes back here as 3.0.
  if (std::optional<std::int64_t> whole = integer(key))
    return static_cast<double>(*whole);
  const PropertyValue* value = object(key);
  const double* real = value ? value->get<double>() : nullptr;
  return real ? std::optional<double>(*real) : std::nullopt;
}

std::optional<std::string> Bundle::identifier() const {
  std::optional<std::string> text = string("CFBundleIdentifier");
  return text && !text->empty() ? text : std::nullopt;
}

std::optional<std::string> Bundle::developmentLocalization() const {
  std::optional<std::string> text = string("CFBundleDevelopmentRegion");
  return text && !text->empty() ? text : std::nullopt;
}

std::optional<std::filesystem::path> Bundle::resourcePath(std::string_view name,
                                                          std::string_view extension) const {
  std::string file(name);
  if (!extension.empty())
    file.append(".").append(extension);
  // Reached only when name and extension are both empty; an empty name with the extension "txt" is
  // still looked up, as ".txt".
  if (file.empty())
    return std::nullopt;
  std::filesystem::path path = resourcesFolder() / file;
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file counts, while a folder of that name
  // does not.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return path;
}

bool Bundle::hasExecutableTool(std::string_view name) const {
  std::filesystem::path path = toolPath(name);
  struct stat status {};
  // The regular-file test is needed beside access, since X_OK on a folder means only that it may
  // be searched.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace gareum::platform
