/*
 * Pins the exact tags that the markup helpers put round a string, and that spaces and tags inside
 * it stay as they are.
 */
#include <gtest/gtest.h>

#include "common/Utils.h"

using namespace cascade;

TEST(Utils, MarkupWrapsTextUnchanged) {
    EXPECT_EQ(Utils::BoldText(""), "<b></b>");
    EXPECT_EQ(Utils::ItalicText("x"), "<i>x</i>");
    EXPECT_EQ(Utils::ResizeText(" from ", 30), "<size=30> from </size>");
    EXPECT_EQ(Utils::ColorTextByName("<b> (Your)</b>", "black"), "<color=black><b> (Your)</b></color>");
    EXPECT_EQ(Utils::ColorTextByHex("7", "FFAA00"), "<color=#FFAA00>7</color>");
}
