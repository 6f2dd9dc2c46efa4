// The learning store's state file: exact bytes, strict reading, validation, fences and fingerprints.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "digest.h"
#include "learning.h"
#include "test_support.h"

namespace gareum::learning::learning_state_test {
namespace {

using gareum::test::TempFolder;
using gareum::test::write_file;

// Holds the learning store's state to one exact text form and one set of rules. The same small
// store is written twice, as a State value and as its JSON body, and the tests compare the two
// through the encoder and the decoder, so both have to change together. Damaged or unusual files
// are made by editing the body and putting a fresh digest line before it, so that the reader gets
// past the digest and judges the content. The later tests drive the validation, fences, blob
// reading, fingerprints and printed texts directly.
const std::string kStore = "0123456789abcdef0123456789abcdef";
const std::string kClient = "fedcba9876543210fedcba9876543210";

// A folder of its own under the system's temporary folder, removed afterwards.
// The small store whose exact file the tests below spell out.
State small_state() {
  State state;
  // Generation 2 with revision 5 sets the bounds for the rest of the store: a generation may not
  // pass the revision, and leaving generation 1 calls for one fence.
  state.version = Version{kStore, 2, 5};
  state.entries = {
      prefs::LearnedWord{"gksrmf", "gksrmf", true, 1, "", 1.0, 0.0},
      prefs::LearnedWord{"hello", "hello", false, 2, std::string(64, 'd'), 0.85, 1.0},
  };
  // The numbers have to satisfy lease 3 <= committed 4 <= revision 5. One applied request fits the
  // single revision between 3 and 4, and because a request was applied the fingerprint has to be
  // present.
  state.clients = {Client{kClient, 3, 1, std::string(64, 'a'), 4, true, LeaseLifetime::Unmanaged}};
  // Generation 1 has no fence, so a store at generation 2 carries exactly this one. Its number has
  // to match the generation it opened.
  state.fences = {Fence{2, std::string(64, 'c')}};
  return state;
}

// This is one line without white space, with members in the order the encoder writes them. The
// literal digests in the exact-bytes test depend on every character here, so an edit means new
// digests there as well.
const std::string kSmallBody =
    R"({"version":{"store_id":"0123456789abcdef0123456789abcdef","generation":2,"revision":5},"entries":[)"
    R"({"raw":"gksrmf","keys":"gksrmf","korean":true,"sequence":1,"context":"","korean_weight":1.0,"english_weight":0.0},)"
    R"({"raw":"hello","keys":"hello","korean":false,"sequence":2,"context":")" +
    std::string(64, 'd') +
    R"(","korean_weight":0.85,"english_weight":1.0}],)"
    R"("clients":[{"id":"fedcba9876543210fedcba9876543210","lease_revision":3,"sequence":1,"fingerprint":")" +
    std::string(64, 'a') +
    R"(","committed_revision":4,"changed":true}],)"
    R"("fences":[{"generation":2,"word":")" +
    std::string(64, 'c') + R"("}]})";

// A whole file around `body`, with its right digest line.
std::string file_of(std::string_view body, std::string_view header = kFormat1Header) {
  // The digest covers the body alone, not the header. That is why the same body can be put under
  // either header. The header brings its own line end, so the digest follows it directly.
  return std::string(header) + digest::sha256_hex(body) + "\n" + std::string(body);
}

// Swaps the first match and fails the test when there is none. Without that check a mistyped
// pattern would leave the good text as it was, and a test would judge the wrong input.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  // The first match counts, because some members occur twice: "generation":2 stands in the version
  // and again in the fence. Patterns meant for the version come first in the body or include the
  // neighbouring member.
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE lets the function go on after a failure, and std::string::replace throws when its
  // position is npos.
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// The digests are spelled out instead of computed, so a change in the body's form or in the
// hashing shows up here even if encoder and decoder still agree with one another.
TEST(LearningState, SmallStoreHasExactBytes) {
  auto file = encode_state(small_state());
  ASSERT_TRUE(file);
  EXPECT_EQ(file.value(), std::string(kFormat1Header) +
                              "8838cfadaa7593f0038aa9c03d751ba4d798af60001d98429716227683ae6e6b\n" +
                              kSmallBody);

  State windows = small_state();
  // One client with this lifetime is enough to move the whole file to the second format. The body
  // then differs by a single member, "lifetime", written last in the client.
  windows.clients[0].lifetime = LeaseLifetime::WindowsMutexV1;
  auto file2 = encode_state(windows);
  ASSERT_TRUE(file2);
  EXPECT_EQ(
      file2.value(),
      "Dorudez.TsfLearning/2\n"
      "9b004b8f47695d1f7ec8ae9b1e17205873ae6451d988a32eaa12048cc76b5893\n" +
          replaced(kSmallBody, R"("changed":true})", R"("changed":true,"lifetime":"windows_mutex_v1"})"));
}

TEST(LearningState, DecodesWhatItWrites) {
  for (LeaseLifetime lifetime : {LeaseLifetime::Unmanaged, LeaseLifetime::WindowsMutexV1}) {
    State state = small_state();
    state.clients[0].lifetime = lifetime;
    // A client that has applied nothing yet: request number 0, no fingerprint, committed equal to
    // its lease (5 and 5) and changed false. Its id sorts before kClient but stands after it, so
    // the equality below also shows that list order survives the round trip.
    state.clients.push_back(Client{std::string(31, '0') + "1", 5, 0, std::nullopt, 5, false, lifetime});
    auto file = encode_state(state);
    ASSERT_TRUE(file);
    auto decoded = decode_state(file.value());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded.value(), state);
  }
}

// A weight is written with as few digits as read back to the same double, yet a whole number keeps
// its ".0" and a tiny one takes an exponent. The other weight stays 1.0 because an entry with both
// weights 0 is invalid.
TEST(LearningState, WeightsWriteInShortestFloatForm) {
  struct Case {
    double weight;
    std::string_view text;
  } cases[] = {{1.0, "1.0"},   {0.0, "0.0"},       {16.0, "16.0"},
               {0.85, "0.85"}, {1.5725, "1.5725"}, {1e-7, "1e-7"}};
  for (const Case& c : cases) {
    State state;
    state.version = Version{kStore, 1, 1};
    state.entries = {prefs::LearnedWord{"abc", "abc", true, 1, "", 1.0, c.weight}};
    auto file = encode_state(state);
    ASSERT_TRUE(file);
    // The closing brace pins the end of the number. Without it, "0.85" would also be found inside
    // a longer text such as 0.8500001.
    EXPECT_NE(file.value().find(R"("english_weight":)" + std::string(c.text) + "}"), std::string::npos)
        << c.text;
    auto decoded = decode_state(file.value());
    ASSERT_TRUE(decoded);
    // Exact comparison of doubles is intended here: the written text has to give back the same
    // value, not a near one.
    EXPECT_EQ(decoded.value().entries[0].english_weight, c.weight);
  }
}

TEST(LearningState, RefusesDamagedFiles) {
  // The untouched file is accepted first, so a refusal below comes from the one change made in
  // that case.
  const std::string good = file_of(kSmallBody);
  ASSERT_TRUE(decode_state(good));

  std::string flipped_body = good;
  // The body ends in a run of 'c' followed by four closing characters, so the tenth byte from the
  // end is a 'c', and flipping its lowest bit gives 'b'. The JSON and the fence word stay well
  // formed, which leaves the digest to catch the change.
  flipped_body[flipped_body.size() - 10] ^= 1;
  std::string upper_digest = good;
  // The search starts behind the header, whose own letters would match too. The digest begins
  // 8838c, so its fifth digit becomes 'C': the same number in hexadecimal, but not the same bytes.
  std::size_t letter = upper_digest.find_first_of("abcdef", kFormat1Header.size());
  upper_digest[letter] = static_cast<char>(upper_digest[letter] - 'a' + 'A');

  // Cases about the body go through file_of and so have a matching digest, while cases about the
  // frame edit a finished file. For numbers, 18446744073709551616 is 2^64, one past the largest
  // unsigned 64-bit value, and revision 1 parses well but lies below generation 2.
  struct Case {
    std::string_view name;
    std::string bytes;
  } cases[] = {
      {"empty body", file_of("")},
      {"body changed", flipped_body},
      {"uppercase digest digit", upper_digest},
      {"no header", good.substr(kFormat1Header.size())},
      {"unknown header", "Dorudez.TsfLearning/3\n" + good.substr(kFormat1Header.size())},
      {"short digest line", std::string(kFormat1Header) + std::string(63, 'a') + "\n{}"},
      {"carriage return line", replaced(good, "\n{", "\r{")},
      {"trailing text", file_of(kSmallBody + "x")},
      {"byte-order mark", file_of("\xEF\xBB\xBF" + kSmallBody)},
      {"unknown member", file_of(replaced(kSmallBody, R"("generation":2,)", R"("generation":2,"extra":1,)"))},
      {"repeated member", file_of(replaced(kSmallBody, R"("revision":5)", R"("revision":5,"revision":5)"))},
      {"generation as text",
       file_of(replaced(kSmallBody, R"("generation":2,"revision")", R"("generation":"2","revision")"))},
      {"generation as float",
       file_of(replaced(kSmallBody, R"("generation":2,"revision")", R"("generation":2.0,"revision")"))},
      {"negative revision", file_of(replaced(kSmallBody, R"("revision":5)", R"("revision":-5)"))},
      {"revision past 64 bits",
       file_of(replaced(kSmallBody, R"("revision":5)", R"("revision":18446744073709551616)"))},
      {"missing entry member", file_of(replaced(kSmallBody, R"("korean":true,)", ""))},
      {"unknown lifetime",
       file_of(replaced(kSmallBody, R"("changed":true})", R"("changed":true,"lifetime":"forever"})"),
               kFormat2Header)},
      {"null lifetime",
       file_of(replaced(kSmallBody, R"("changed":true})", R"("changed":true,"lifetime":null})"),
               kFormat2Header)},
      {"fails validation", file_of(replaced(kSmallBody, R"("revision":5)", R"("revision":1)"))},
  };
  for (const Case& c : cases) {
    auto decoded = decode_state(c.bytes);
    ASSERT_FALSE(decoded) << c.name;
    // Damage of the frame, the JSON and the rules gives one and the same error, so a caller can't
    // tell the kinds apart by it.
    EXPECT_EQ(decoded.error(), Error::InvalidState) << c.name;
  }
}

// The reader is wider than the writer: these forms are accepted although encode_state doesn't
// produce them. They have to stay readable if the parser is changed.
TEST(LearningState, AcceptsOtherLegalForms) {
  // An object may also come as an array of its values in member order: here store id, generation,
  // revision.
  const std::string array_version =
      replaced(kSmallBody, R"({"store_id":"0123456789abcdef0123456789abcdef","generation":2,"revision":5})",
               R"(["0123456789abcdef0123456789abcdef",2,5])");
  const std::string array_client =
      replaced(kSmallBody,
               R"({"id":"fedcba9876543210fedcba9876543210","lease_revision":3,"sequence":1,"fingerprint":")" +
                   std::string(64, 'a') + R"(","committed_revision":4,"changed":true})",
               R"(["fedcba9876543210fedcba9876543210",3,1,")" + std::string(64, 'a') + R"(",4,true])");
  // Takes the fence's generation off the front. The case below puts it back before the final
  // closing brackets, which gives the word first and the generation second.
  const std::string reordered = replaced(kSmallBody, R"({"generation":2,"word":)", R"({"word":)");
  // Numbers are not treated alike: a weight may be written as the integer 1, whereas a generation
  // written as 2.0 is refused in the test above.
  struct Case {
    std::string_view name;
    std::string bytes;
  } cases[] = {
      {"white space around", file_of(" \t\r\n" + kSmallBody + "\n \t")},
      {"version as array", file_of(array_version)},
      {"client as array", file_of(array_client)},
      {"members in another order", file_of(replaced(reordered, R"(}]})", R"(,"generation":2}]})"))},
      {"fence word left out",
       file_of(replaced(kSmallBody, R"(,"word":")" + std::string(64, 'c') + "\"", ""))},
      {"integer weight", file_of(replaced(kSmallBody, R"("korean_weight":1.0)", R"("korean_weight":1)"))},
      {"format 2 without a windows client", file_of(kSmallBody, kFormat2Header)},
  };
  for (const Case& c : cases) {
    auto decoded = decode_state(c.bytes);
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
    // The version is compared rather than the whole state, because one case leaves out the fence
    // word and so doesn't describe the same store.
    EXPECT_EQ(decoded.value().version, small_state().version) << c.name;
  }
}

// The first format has no lifetime at all, so even "unmanaged", the value that the encoder
// expresses there by leaving the member out, is refused under its header. The second format
// accepts it spelled out.
TEST(LearningState, FormatOneRefusesEveryLifetime) {
  const std::string unmanaged =
      replaced(kSmallBody, R"("changed":true})", R"("changed":true,"lifetime":"unmanaged"})");
  EXPECT_FALSE(decode_state(file_of(unmanaged, kFormat1Header)));
  EXPECT_TRUE(decode_state(file_of(unmanaged, kFormat2Header)));

  // In array form the lifetime is the seventh value. The first format's client ends after six, so
  // the extra one is refused by position just as the named member is.
  const std::string positional = replaced(
      kSmallBody,
      R"({"id":"fedcba9876543210fedcba9876543210","lease_revision":3,"sequence":1,"fingerprint":")" +
          std::string(64, 'a') + R"(","committed_revision":4,"changed":true})",
      R"(["fedcba9876543210fedcba9876543210",3,1,")" + std::string(64, 'a') + R"(",4,true,"unmanaged"])");
  EXPECT_FALSE(decode_state(file_of(positional, kFormat1Header)));
  EXPECT_TRUE(decode_state(file_of(positional, kFormat2Header)));
}

TEST(LearningState, ValidationRules) {
  using Change = std::function<void(State&)>;
  // Builds a Korean entry whose keys equal its raw text, so that a case varies just the sequence,
  // weights or context it is about.
  auto entry = [](std::string raw, std::int64_t sequence, double korean, double english,
                  std::string context = "") {
    // The copy has to be made before raw is moved into the entry, or the keys would come from a
    // moved-from string.
    std::string keys = raw;
    return prefs::LearnedWord{std::move(raw),     std::move(keys), true,   sequence,
                              std::move(context), korean,          english};
  };
  struct Case {
    std::string_view name;
    Change change;
    bool valid;
  } cases[] = {
      {"unchanged", [](State&) {}, true},
      {"uppercase store id", [](State& s) { s.version.store_id[0] = 'A'; }, false},
      {"zero store id", [](State& s) { s.version.store_id = std::string(32, '0'); }, false},
      {"generation 0",
       [](State& s) {
         s.version.generation = 0;
         // With no fences left over, generation 0 itself is what remains to be refused.
         s.fences.clear();
       },
       false},
      {"generation past revision",
       [](State& s) {
         s.version.revision = 1;
         // The client's lease 3 and committed 4 would lie past revision 1 and be refused on their
         // own account. Without the client, the fault left is generation 2 above revision 1.
         s.clients.clear();
       },
       false},
      {"missing fence", [](State& s) { s.fences.clear(); }, false},
      {"fence of another generation", [](State& s) { s.fences[0].generation = 1; }, false},
      {"fence word uppercase", [](State& s) { s.fences[0].word = std::string(64, 'C'); }, false},
      {"reset fence", [](State& s) { s.fences[0].word.reset(); }, true},
      {"entry not canonical", [&](State& s) { s.entries[0] = entry("(abc)", 1, 1, 0); }, false},
      {"entry context malformed", [&](State& s) { s.entries[0] = entry("abc", 1, 1, 0, "xyz"); }, false},
      {"sequence 0", [&](State& s) { s.entries[0].sequence = 0; }, false},
      {"sequences not ascending", [&](State& s) { s.entries[1].sequence = 1; }, false},
      {"negative sequence", [&](State& s) { s.entries[0].sequence = -1; }, false},
      {"same word in two contexts",
       [&](State& s) {
         // The context is part of an entry's identity, so the same raw text and keys may stand
         // once without a context and once under one.
         s.entries = {entry("abc", 1, 1, 0), entry("abc", 2, 1, 0, std::string(64, 'e'))};
       },
       true},
      {"same triple twice",
       [&](State& s) {
         // Other weights and another sequence don't make a second entry: raw text, keys and
         // context are the same in both.
         s.entries = {entry("abc", 1, 1, 0), entry("abc", 2, 0, 1)};
       },
       false},
      {"both weights 0", [&](State& s) { s.entries[0] = entry("abc", 1, 0, 0); }, false},
      {"weight 16.5", [&](State& s) { s.entries[0] = entry("abc", 1, 16.5, 0); }, false},
      {"negative weight", [&](State& s) { s.entries[0] = entry("abc", 1, 1, -0.5); }, false},
      {"infinite weight",
       [&](State& s) { s.entries[0] = entry("abc", 1, std::numeric_limits<double>::infinity(), 0); }, false},
      {"weights 16 and 0", [&](State& s) { s.entries[0] = entry("abc", 1, 16.0, 0.0); }, true},
      {"too many entries",
       [&](State& s) {
         s.entries.clear();
         // The first letter and the number of z's together differ for each i: 0 gives "az", 26
         // gives "azz" and 1024 gives "k" with 40 z's. Sequences run from 1 to 1025, so neither a
         // repeat nor a wrong order accounts for the refusal.
         for (int i = 0; i < 1025; ++i)
           s.entries.push_back(entry(std::string(1, static_cast<char>('a' + i % 26)) +
                                         std::string(static_cast<std::size_t>(1 + i / 26), 'z'),
                                     i + 1, 1, 0));
       },
       false},
      {"repeated client", [](State& s) { s.clients.push_back(s.clients[0]); }, false},
      {"lease 0", [](State& s) { s.clients[0].lease_revision = 0; }, false},
      {"committed before lease", [](State& s) { s.clients[0].committed_revision = 2; }, false},
      {"committed after revision", [](State& s) { s.clients[0].committed_revision = 6; }, false},
      {"more requests than revisions", [](State& s) { s.clients[0].sequence = 2; }, false},
      {"applied request without fingerprint", [](State& s) { s.clients[0].fingerprint.reset(); }, false},
      {"fresh client changed",
       [](State& s) {
         // Request number 0 means nothing was applied since the lease, so changed may not be true
         // and, in the next case, no fingerprint may be present.
         s.clients[0] = Client{kClient, 3, 0, std::nullopt, 3, true, LeaseLifetime::Unmanaged};
       },
       false},
      {"fresh client with fingerprint",
       [](State& s) {
         s.clients[0] = Client{kClient, 3, 0, std::string(64, 'a'), 3, false, LeaseLifetime::Unmanaged};
       },
       false},
      {"fresh client",
       [](State& s) {
         s.clients[0] = Client{kClient, 3, 0, std::nullopt, 3, false, LeaseLifetime::Unmanaged};
       },
       true},
  };
  for (const Case& c : cases) {
    // A fresh store for each case keeps one change from reaching the next.
    State state = small_state();
    c.change(state);
    Status valid = state.validate();
    EXPECT_EQ(valid.ok(), c.valid) << c.name;
    if (!valid) {
      EXPECT_EQ(valid.error(), Error::InvalidState) << c.name;
    }
  }
}

TEST(LearningState, FencesFollowGenerations) {
  State state;
  state.version = Version{kStore, 1, 1};
  EXPECT_TRUE(state.validate());
  ASSERT_TRUE(state.fence(std::string(64, 'a')));
  // fence() opens generation 2 but leaves the revision to its caller. Until the revision follows,
  // generation 2 would lie above revision 1 and the state would not validate.
  state.version.revision = 2;
  EXPECT_EQ(state.fences, (std::vector<Fence>{{2, std::string(64, 'a')}}));
  EXPECT_TRUE(state.validate());

  // From generation 2, another 298 fences lead to 300. That makes 299 fences in total, of which
  // the newest 256 are kept: 300 - 255 = 45 is the oldest left.
  for (int i = 0; i < 298; ++i)
    ASSERT_TRUE(state.fence(std::nullopt));
  state.version.revision = 300;
  EXPECT_EQ(state.version.generation, 300u);
  ASSERT_EQ(state.fences.size(), 256u);
  EXPECT_EQ(state.fences.front().generation, 45u);
  EXPECT_EQ(state.fences.back().generation, 300u);
  EXPECT_TRUE(state.validate());
}

// A fence without a word is a reset. It removes the words of the earlier fences but keeps their
// generations, so the list still has one fence for each generation after the first.
TEST(LearningState, ResetClearsEarlierFenceWords) {
  State state;
  state.version = Version{kStore, 1, 10};
  ASSERT_TRUE(state.fence(std::string(64, 'a')));
  ASSERT_TRUE(state.fence(std::string(64, 'b')));
  ASSERT_TRUE(state.fence(std::nullopt));
  EXPECT_EQ(state.fences, (std::vector<Fence>{{2, std::nullopt}, {3, std::nullopt}, {4, std::nullopt}}));
}

// One more generation would wrap round to 0. The refusal has to come before any change: a reset
// would otherwise already have wiped the word of the fence present here.
TEST(LearningState, FenceAtLastGenerationChangesNothing) {
  State state;
  const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  state.version = Version{kStore, last, last};
  state.fences = {Fence{last, std::string(64, 'a')}};
  State before = state;
  Status fenced = state.fence(std::nullopt);
  ASSERT_FALSE(fenced);
  EXPECT_EQ(fenced.error(), Error::Exhausted);
  EXPECT_EQ(state, before);
}

TEST(LearningState, ReadsOnlyRegularFilesUpToTheLimit) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  auto missing = read_blob(path);
  // A file that doesn't exist is a success without content, which a caller can tell from a file
  // that is there but refused.
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing.value().has_value());

  // The limit is inclusive. The filler is no valid store and is still returned, so reading a blob
  // doesn't check its format.
  write_file(path, std::string(kMaxFileBytes, 'x'));
  auto full = read_blob(path);
  ASSERT_TRUE(full);
  EXPECT_EQ(full.value()->size(), kMaxFileBytes);

  write_file(path, std::string(kMaxFileBytes + 1, 'x'));
  auto over = read_blob(path);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), Error::InvalidState);

  const auto link = folder.path() / "link";
  // The link's target is now a small, well-formed store, so the refusal below is due to the link
  // and not to what it points at.
  write_file(path, file_of(kSmallBody));
  std::filesystem::create_symlink(path, link);
  std::filesystem::create_directory(folder.path() / "dir");
  for (const auto& odd : {link, folder.path() / "dir"}) {
    auto read = read_blob(odd);
    ASSERT_FALSE(read) << odd;
    EXPECT_EQ(read.error(), Error::InvalidState);
  }
}

TEST(LearningState, WordFingerprintUsesCanonicalForm) {
  auto fingerprint = word_fingerprint("(Abc).", "(abc).");
  ASSERT_TRUE(fingerprint);
  // The hashed text is the canonical raw form, a tab, then the canonical keys. Brackets and the
  // full stop are stripped, while the capital in "Abc" stays.
  EXPECT_EQ(fingerprint.value(), digest::sha256_hex("Abc\tabc"));
  auto refused = word_fingerprint("ab1", "ab1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Error::InvalidRequest);

  // The braces set the other 30 bytes to zero. Each byte gives two lowercase digits with its
  // leading zero kept, so 0x0f becomes "0f" and the text has 2 + 60 + 2 = 64 digits.
  std::array<std::uint8_t, 32> bytes{};
  bytes[0] = 0x0f;
  bytes[31] = 0xa5;
  EXPECT_EQ(hex(bytes), "0f" + std::string(60, '0') + "a5");
}

TEST(LearningState, TextsShowNoWords) {
  EXPECT_EQ(to_string(Error::StaleGeneration), "learning store: StaleGeneration");
  // Printing a state gives its version and two counts, so the words and the clients' ids stay out
  // of the text.
  std::ostringstream out;
  out << small_state();
  EXPECT_EQ(
      out.str(),
      "State { version: Version { store_id: 0123456789abcdef0123456789abcdef, generation: 2, revision: 5 }, "
      "entry_count: 2, client_count: 1 }");
}

}  // namespace
}  // namespace gareum::learning::learning_state_test
