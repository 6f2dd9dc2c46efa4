// The AI writing client's reply reader, and the edit diff and session over any two texts: the hunks lie
// in order inside the selection, and all of them together give the proposal.
#include <string>

#include "fuzz.h"
#include "platform/characters.h"
#include "unicode.h"
#include "writing/ai_writing_client.h"
#include "writing/edit_session.h"

namespace {

using namespace gareum;
using gareum::fuzz::require;

// The selection is at most 4,096 scalars; shorter pieces keep each run quick.
constexpr std::size_t kLongest = 1024;

std::u16string piece(std::string_view bytes) {
  std::u16string text = unicode::to_utf16(unicode::repair_utf8(bytes));
  return text.size() > kLongest ? text.substr(0, kLongest) : text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = gareum::fuzz::text_of(data, size);
  app::decodeAIReply(input);

  // Selection, proposal and a protected term, separated by NUL bytes.
  std::size_t first = input.find('\0');
  std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  std::size_t second = rest.find('\0');
  std::u16string original = piece(input.substr(0, first)), proposal = piece(rest.substr(0, second));
  std::vector<std::u16string> terms;
  if (second != std::string_view::npos)
    terms.push_back(piece(rest.substr(second + 1)));

  app::EditSession session(original, proposal, terms);
  std::size_t end = 0;
  for (std::size_t index = 0; index < session.hunks().size(); ++index) {
    const app::EditHunk& hunk = session.hunks()[index];
    require(hunk.id == static_cast<int>(index), "hunk ids count up from 0");
    require(hunk.range.location >= end && hunk.range.end() <= original.size(),
            "hunks in order inside the text");
    require(original.compare(hunk.range.location, hunk.range.length, hunk.original) == 0,
            "a hunk holds its text");
    end = hunk.range.end();
  }
  session.acceptAll(true);
  std::u16string candidate = session.candidate();
  // Equal characters are canonically equivalent, not always the same code units.
  require(platform::characters::nfc(candidate) == platform::characters::nfc(proposal),
          "all hunks make the proposal");
  session.commitAccepted();
  require(session.base() == candidate, "a commit writes the candidate");
  return 0;
}
