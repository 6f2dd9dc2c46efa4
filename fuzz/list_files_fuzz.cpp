// The exception lists as the application writes them ("keep.txt", "convert.txt"): the engine reads
// them back as the same lists.
#include <string>
#include <vector>

#include "exceptions.h"
#include "fuzz.h"
#include "shell/lists.h"

namespace {

using namespace gareum;
using gareum::fuzz::require;

// The lists the engine keeps are written as files that the engine reads back as the same lists.
void checkLists(std::string_view text) {
  std::vector<std::string> entries = exceptions::parse_list(text);
  exceptions::Exceptions lists;
  lists.set(entries, entries);
  exceptions::Exceptions reread;
  reread.set(exceptions::parse_list(app::Lists::text(true, lists.keep())),
             exceptions::parse_list(app::Lists::text(false, lists.convert())));
  require(reread.keep() == lists.keep() && reread.convert() == lists.convert(), "written lists read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkLists(gareum::fuzz::text_of(data, size));
  return 0;
}
