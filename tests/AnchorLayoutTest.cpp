/*
 * Checks where AnchorLayout puts a child widget after its parent has grown or shrunk from the size
 * it was designed at. A table row gives the anchored edges, the growth and the expected rectangle;
 * the parameterised test builds parent, child and layout, sets the new geometry and compares. A
 * last test shifts the origin of that rectangle instead of its size.
 */
#include "AnchorLayout.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace skorvalin::app;

namespace {

// A child designed at (10, 20, 30 x 40) inside a 200 x 100 parent, laid out
// again after the parent has grown by (Width, Height).
constexpr QSize kDesignSize(200, 100);
constexpr QRect kDesigned(10, 20, 30, 40);

struct AnchorCase {
    const char* What;
    Qt::Edges Anchors;
    // Growth beyond kDesignSize, not the new size: -20 lays out for a width of 180.
    int Width;
    int Height;
    QRect Expected;
};

class AnchorPlacement : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorPlacement, KeepsTheDistanceToEachAnchoredEdge)
{
    // Owns both child and layout, so neither is deleted here.
    QWidget parent;
    auto* child = new QWidget(&parent);
    auto* layout = new AnchorLayout(kDesignSize, &parent);
    layout->AddWidget(child, kDesigned, GetParam().Anchors);
    layout->setGeometry(QRect(QPoint(0, 0), kDesignSize + QSize(GetParam().Width, GetParam().Height)));
    EXPECT_EQ(child->geometry(), GetParam().Expected);
}

constexpr Qt::Edges kLeftTop = Qt::LeftEdge | Qt::TopEdge;

// The child's right edge is designed 200 - 10 - 30 = 160 from the parent's. At width 250 it moves
// to x 60 or, held on the left too, widens to 80; at 150 the stretched width would be -20 and is
// expected as 0.
INSTANTIATE_TEST_SUITE_P(AnchorsAndGrowth, AnchorPlacement, ::testing::Values(
    AnchorCase{"left top, unchanged", kLeftTop, 0, 0, kDesigned},
    AnchorCase{"left top, grown", kLeftTop, 50, 30, kDesigned},
    AnchorCase{"no anchor keeps the near edges", {}, 50, 30, kDesigned},
    AnchorCase{"left right stretches", kLeftTop | Qt::RightEdge, 50, 30, QRect(10, 20, 80, 40)},
    AnchorCase{"top bottom stretches", kLeftTop | Qt::BottomEdge, 50, 30, QRect(10, 20, 30, 70)},
    AnchorCase{"all four stretch", kLeftTop | Qt::RightEdge | Qt::BottomEdge, 50, 30, QRect(10, 20, 80, 70)},
    AnchorCase{"right only moves", Qt::TopEdge | Qt::RightEdge, 50, 30, QRect(60, 20, 30, 40)},
    AnchorCase{"bottom only moves", Qt::LeftEdge | Qt::BottomEdge, 50, 30, QRect(10, 50, 30, 40)},
    AnchorCase{"right and bottom only move", Qt::RightEdge | Qt::BottomEdge, 50, 30, QRect(60, 50, 30, 40)},
    AnchorCase{"right only moves back", Qt::TopEdge | Qt::RightEdge, -20, 0, QRect(-10, 20, 30, 40)},
    AnchorCase{"stretched shrinks", kLeftTop | Qt::RightEdge, -20, 0, QRect(10, 20, 10, 40)},
    AnchorCase{"stretched never below nothing", kLeftTop | Qt::RightEdge | Qt::BottomEdge, -50, -60,
               QRect(10, 20, 0, 0)}), skorvalin::test::CaseName());

TEST(AnchorLayout, PlacesInsideTheRectangleItIsGiven)
{
    QWidget parent;
    auto* child = new QWidget(&parent);
    auto* layout = new AnchorLayout(kDesignSize, &parent);
    layout->AddWidget(child, kDesigned, Qt::TopEdge | Qt::RightEdge);
    // The size is as designed, so only the offset acts: (10, 20) becomes (15, 27).
    layout->setGeometry(QRect(QPoint(5, 7), kDesignSize));
    EXPECT_EQ(child->geometry(), kDesigned.translated(5, 7));
}

}  // namespace
