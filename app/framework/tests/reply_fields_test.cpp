// Tests of the reader of tools' JSON replies: integers by either rule, optional members, nested records
// read by a reader of their own, lists.
#include "framework/reply_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gareum::app {
namespace {

// Puts the member into the object as raw JSON, so a caller can pass a number, a quoted string or
// null. Returns nothing if the reader refused it. The starting -7 is a value no case expects, so a
// read that reports success without writing would show.
std::optional<std::int64_t> count(std::string_view member, ReplyFields::Numbers numbers) {
  json::Value object = json::Value::parse("{\"count\":" + std::string(member) + "}");
  std::int64_t value = -7;
  if (!ReplyFields(object, numbers).required("count", value).ok())
    return std::nullopt;
  return value;
}

TEST(ReplyFields, AnIntegerIsAnyIntegralNumberOrOnlyAJsonIntegerByTheRuleAsked) {
  using Numbers = ReplyFields::Numbers;
  struct Case {
    std::string_view member;
    std::optional<std::int64_t> integral;
    std::optional<std::int64_t> exact;
  };
  // 3.0 parts the two rules: its value is whole, but it is not written as a JSON integer, so only
  // integral takes it. 9223372036854775808 is one above the largest int64 and is refused by both
  // instead of wrapping round.
  const Case cases[] = {
      {"3", 3, 3},
      {"-3", -3, -3},
      {"3.0", 3, std::nullopt},
      {"3.5", std::nullopt, std::nullopt},
      {"9223372036854775808", std::nullopt, std::nullopt},
      {"\"3\"", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.member);
    EXPECT_EQ(count(each.member, Numbers::integral), each.integral);
    EXPECT_EQ(count(each.member, Numbers::exact), each.exact);
  }
}

struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// Both reads are chained and judged once by ok(), so one missing end fails the record, and through
// the returned false the whole list.
bool readSpan(const json::Value& value, Span& span) {
  ReplyFields fields(value, ReplyFields::Numbers::exact);
  fields.required("start", span.start).required("end", span.end);
  return fields.ok();
}

TEST(ReplyFields, ListsOfRecordsReadByTheirOwnReaderAndOptionalMembers) {
  auto read = [](std::string_view text) {
    json::Value object = json::Value::parse(text);
    std::vector<Span> spans;
    // Filled beforehand, so that a null label is seen to clear the old value and not merely to
    // leave it.
    std::optional<std::string> label = "before";
    ReplyFields fields(object);
    fields
        .required("spans", spans,
                  [](const json::Value& value, std::vector<Span>& into) {
                    return ReplyFields::list(value, into, readSpan);
                  })
        .optional("label", label);
    // The number of spans is given only if the whole object was read; the label comes back as the
    // reader left it.
    return std::make_pair(fields.ok() ? std::optional(spans.size()) : std::nullopt, label);
  };
  EXPECT_EQ(read(R"({"spans":[{"start":0,"end":2},{"start":2,"end":3}],"label":"x"})"),
            std::make_pair(std::optional<std::size_t>(2), std::optional<std::string>("x")));
  EXPECT_EQ(read(R"({"spans":[],"label":null})"),
            std::make_pair(std::optional<std::size_t>(0), std::optional<std::string>()));
  // Failures from here on: a record without its end, a null in place of a record, and a label of
  // the wrong type, since optional allows null but not a number. Last comes a reply that is no
  // object, which fails like the others instead of throwing.
  EXPECT_EQ(read(R"({"spans":[{"start":0}]})").first, std::nullopt);
  EXPECT_EQ(read(R"({"spans":[null]})").first, std::nullopt);
  EXPECT_EQ(read(R"({"spans":[],"label":3})").first, std::nullopt);
  EXPECT_EQ(read(R"([])").first, std::nullopt);
}

}  // namespace
}  // namespace gareum::app
