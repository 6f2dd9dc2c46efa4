// The learning file's reader: any text is a document or an error, and a document writes back as one.
#include <variant>

#include "fuzz.h"
#include "store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gareum;
  auto parsed = store::parse_document(fuzz::text_of(data, size));
  if (auto* document = std::get_if<store::Document>(&parsed)) {
    std::string written = store::serialize(*document);
    auto again = store::parse_document(written);
    fuzz::require(std::holds_alternative<store::Document>(again), "a written document reads back");
    fuzz::require(store::serialize(std::get<store::Document>(again)) == written, "the text is stable");
  }
  return 0;
}
