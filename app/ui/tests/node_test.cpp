// Tests of the view tree's nodes: building, finding and taking apart.
#include "ui/node.h"

#include <gtest/gtest.h>

namespace gareum::ui {
namespace {

TEST(Node, FindsByIdentifierAndTextDepthFirstIncludingSheets) {
  auto root = window("창", {200, 100});
  Node* column = root->add(stack(Axis::vertical));
  Node* first = column->add(label("하나"));
  first->identifier = "one";
  Node* row = column->add(stack(Axis::horizontal));
  Node* go = row->add(button("가기"));
  go->identifier = "go";
  Node* sheet = present(*root, alert("지울까요?", "", {"지우기", "취소"}, {}));
  sheet->identifier = "ask";

  EXPECT_EQ(find(*root, "one"), first);
  EXPECT_EQ(find(*root, "go"), go);
  EXPECT_EQ(find(*root, "ask"), sheet);
  EXPECT_EQ(find(*root, "none"), nullptr);
  EXPECT_EQ(findText(*root, "가기"), go);
  EXPECT_EQ(findText(*root, "가기", Kind::label), nullptr);
  EXPECT_EQ(go->owningWindow(), root.get());
  EXPECT_EQ(sheet->owningWindow(), root.get());

  int count = 0;
  forEach(*root, [&count](Node&) { ++count; });
  EXPECT_EQ(count, 6);
}

TEST(Node, RemoveHandsTheChildBackAndClearDropsAll) {
  auto parent = stack(Axis::vertical);
  Node* a = parent->add(label("a"));
  Node* b = parent->insert(0, label("b"));
  ASSERT_EQ(parent->children.size(), 2u);
  EXPECT_EQ(parent->children[0].get(), b);

  std::unique_ptr<Node> taken = parent->remove(a);
  ASSERT_EQ(taken.get(), a);
  EXPECT_EQ(taken->parent, nullptr);
  EXPECT_EQ(parent->remove(a), nullptr);
  parent->clear();
  EXPECT_TRUE(parent->children.empty());
}

TEST(Node, EveryKindHasItsStateAndAName) {
  for (Kind kind : allKinds()) {
    auto node = make(kind);
    EXPECT_NE(kindName(kind), "node");
    switch (kind) {
      case Kind::popUp:
      case Kind::segmented:
      case Kind::radioGroup:
        EXPECT_NO_THROW(node->choice());
        break;
      case Kind::textField:
      case Kind::searchField:
      case Kind::secureField:
      case Kind::textView:
        EXPECT_NO_THROW(node->field());
        break;
      default:
        break;
    }
  }
  auto text = label("글");
  EXPECT_THROW(text->button(), std::bad_variant_access);
}

}  // namespace
}  // namespace gareum::ui
