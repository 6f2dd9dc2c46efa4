// The engine's correction table: with nothing of the user's it is the built-in table itself, shared
// rather than rebuilt; with the user's entries or words it is a table of its own that applies them.
#include "autocorrect.h"

#include <gtest/gtest.h>

namespace gareum::autocorrect {
namespace {

TEST(AutocorrectShared, WithoutTheUsersEntriesItIsTheBuiltInTable) {
  std::shared_ptr<const Table> plain = Table::shared_with_user({}, {});
  EXPECT_EQ(plain, builtin());
  EXPECT_EQ(Table::shared_with_user({}, {}), plain);

  std::vector<Entry> user = {*user_entry("됬", "됫", std::string_view("infix"))};
  std::shared_ptr<const Table> own = Table::shared_with_user(user, {});
  EXPECT_NE(own, builtin());
  EXPECT_EQ(own->count(Group::user), 1u);
  EXPECT_EQ(own->entries().size(), builtin()->entries().size() + 1);
  EXPECT_EQ(own->correct("그건됬어", Groups{}).text, "그건됫어");

  std::shared_ptr<const Table> never = Table::shared_with_user({}, {"안됬어"});
  EXPECT_NE(never, builtin());
  EXPECT_TRUE(never->never("안됬어"));
  EXPECT_FALSE(builtin()->never("안됬어"));
}

}  // namespace
}  // namespace gareum::autocorrect
