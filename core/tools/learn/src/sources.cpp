// The privacy gates over document paths.
#include "sources.h"

#include <stdlib.h>

#include <string_view>
#include <vector>

#include "unicode.h"

namespace gareum_learn::sources {
namespace {

using Components = std::vector<std::string_view>;

// The names between the slashes; empty names (repeated or final slashes) are left out.
Components components(const std::string& path) {
  // The parts are views into `path`, so that string must live as long as they do; refusal() keeps
  // named strings for this reason. "/a//b/" gives "a" and "b".
  Components parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty())
      parts.push_back(part);
    if (slash == std::string_view::npos)
      break;
    rest.remove_prefix(slash + 1);
  }
  return parts;
}

// `inner` lies in `outer` or is it.
bool inside(const Components& inner, const Components& outer) {
  // The size test comes first so that std::equal cannot run past the end of `inner`. Whole names
  // are compared, so "/data/notes2" does not lie in "/data/notes".
  return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace

std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
  // Fails for a path that does not exist. With a null buffer realpath allocates the text itself,
  // so it is copied into the result and then freed.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr)
    return std::nullopt;
  std::filesystem::path result(resolved);
  ::free(resolved);
  return result;
}

std::string text_of(const std::filesystem::path& path) {
  return gareum::unicode::repair_utf8(path.native());
}

// The path is compared as given and its links are not followed here; the protected folders are
// tried both as written and resolved.
std::optional<Code> refusal(const std::filesystem::path& path, const Paths& paths) {
  const std::string text = path.native();
  const Components parts = components(text);
  // No names at all means the root folder or an empty path.
  if (parts.empty())
    return codes::source_too_broad;
  const std::string home = paths.home.native();
  if (parts == components(home))
    return codes::source_too_broad;
  std::optional<std::filesystem::path> canonical_home = resolved_path(paths.home);
  if (canonical_home && parts == components(canonical_home->native()))
    return codes::source_too_broad;

  std::vector<std::filesystem::path> roots = {paths.home / ".claude", paths.home / ".codex", paths.app_data,
                                              paths.state, paths.home / "Library/Application Support/Gareum"};
  // The count is taken before the loop because resolved forms are appended to the same list;
  // otherwise the loop would go on to resolve its own additions.
  for (std::size_t i = 0, given = roots.size(); i < given; ++i) {
    if (auto resolved = resolved_path(roots[i]))
      roots.push_back(*resolved);
  }
  for (const std::filesystem::path& root : roots) {
    const std::string root_text = root.native();
    const Components root_parts = components(root_text);
    // Tested before the opposite direction, so a path equal to a protected folder is refused,
    // while a parent of one is too broad.
    if (inside(parts, root_parts))
      return codes::source_refused;
    if (inside(root_parts, parts))
      return codes::source_too_broad;
  }

  for (std::string_view part : parts) {
    if (gareum::unicode::repair_utf8(part).starts_with("gareum-ai"))
      return codes::source_refused;
  }

  const std::string temp = paths.temp.native();
  // Only the temporary folder itself and its parents are stopped. With "/var/tmp", both "/var" and
  // "/var/tmp" are too broad, but "/var/tmp/x" passes this test.
  if (inside(components(temp), parts))
    return codes::source_too_broad;
  if (auto resolved = resolved_path(paths.temp)) {
    const std::string resolved_text = resolved->native();
    if (inside(components(resolved_text), parts))
      return codes::source_too_broad;
  }
  return std::nullopt;
}

std::optional<Code> extension_ok(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  if (name.empty() || name == "." || name == "..")
    return codes::unsupported_type;
  std::size_t dot = name.rfind('.');
  // A dot in first place starts a hidden name, not an extension, so ".txt" is unsupported. The
  // last dot counts: "a.json.md" is read as "md".
  if (dot == std::string::npos || dot == 0)
    return codes::unsupported_type;
  std::string extension = name.substr(dot + 1);
  if (extension.empty() || !gareum::unicode::valid_utf8(extension))
    return codes::unsupported_type;
  extension = gareum::unicode::ascii_lower(extension);
  if (extension == "md" || extension == "txt")
    return std::nullopt;
  if (extension == "json" || extension == "jsonl")
    return codes::transcript_refused;
  return codes::unsupported_type;
}

}  // namespace gareum_learn::sources
