/*
 * Checks the text for a dragged tree, whose index counts from 0 but prints from 1, so index 3
 * reads as tree 4.
 */
#include "shell/frame_trees.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(DraggedTreeLine, HeightWithTwoDecimalsAndThePlacesDebugText) {
  TreeSpec s;
  s.h = 0.6f;
  s.place = {TreePlaceKind::Left, 0};
  EXPECT_EQ(dragged_tree_line(0, s), "tree: dragged tree 1 to h=0.60 place=Left");
  s.h = 0.26f;
  s.place = {TreePlaceKind::Right, 0};
  EXPECT_EQ(dragged_tree_line(3, s), "tree: dragged tree 4 to h=0.26 place=Right");
}

}  // namespace
}  // namespace korvel
