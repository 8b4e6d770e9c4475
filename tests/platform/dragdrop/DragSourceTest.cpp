// What a drag offers: inside this program's windows everything the source
// allows, to other programs (Qt's supported actions, which XDND lists and
// proposes) a copy only under an administrator's root.
#include "platform/dragdrop/DragSource.h"
#include "tests/support/TempTree.h"

#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr unsigned kCopy = DROPEFFECT_COPY;
constexpr unsigned kMove = DROPEFFECT_MOVE;
constexpr unsigned kLink = DROPEFFECT_LINK;

struct OfferRow {
    const char* name;
    unsigned allowed;
    unsigned defaultEffect;
    bool confined;
    unsigned inside;
    unsigned outside;
    unsigned proposed;
};

class Offers : public ::testing::TestWithParam<OfferRow> {};

TEST_P(Offers, InsideEverythingOutsideACopyUnderARoot)
{
    const OfferRow& row = GetParam();
    const DragSource::Offer offer = DragSource::offerFor(row.allowed, row.defaultEffect, row.confined);
    EXPECT_EQ(offer.inside, row.inside);
    EXPECT_EQ(offer.outside, row.outside);
    EXPECT_EQ(offer.defaultEffect, row.proposed);
}

INSTANTIATE_TEST_SUITE_P(Table, Offers,
                         ::testing::Values(OfferRow{"NoRootAsBefore", kCopy | kMove | kLink, kMove, false,
                                                    kCopy | kMove | kLink, kCopy | kMove | kLink, kMove},
                                           OfferRow{"RootCopyOnlyOutside", kCopy | kMove | kLink, kMove, true,
                                                    kCopy | kMove | kLink, kCopy, kCopy},
                                           OfferRow{"RootWithoutMoveAllowed", kCopy | kLink, kMove, true,
                                                    kCopy | kLink, kCopy, kCopy},
                                           OfferRow{"NoRootDefaultNotAllowed", kCopy | kLink, kMove, false,
                                                    kCopy | kLink, kCopy | kLink, kCopy},
                                           OfferRow{"RootNothingToCopy", kMove | kLink, kMove, true, kMove | kLink,
                                                    DROPEFFECT_NONE, DROPEFFECT_NONE},
                                           OfferRow{"UnknownBitsDropped", 0xF0 | kCopy, kCopy, true, kCopy, kCopy,
                                                    kCopy}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real QDrag: what Qt is told to offer every target. Offscreen the drag
// ends at once, and the QDrag stays a child of the source until deleted later.
TEST(DragSourceQt, QtIsToldToOfferACopyOnlyUnderARoot)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "offscreen only: a real drag would wait for the pointer";
    TempTree tree;
    const QByteArray file = QFile::encodeName(tree.file(QStringLiteral("a.txt"), "a"));
    for (const bool confined : {true, false}) {
        SCOPED_TRACE(confined ? "with a root" : "without a root");
        QWidget source;
        EXPECT_EQ(DragSource::exec(&source, {file}, kCopy | kMove | kLink, kMove, confined), DROPEFFECT_NONE);
        const QList<QDrag*> drags = source.findChildren<QDrag*>();
        ASSERT_EQ(drags.size(), 1);
        if (confined) {
            EXPECT_EQ(drags.first()->supportedActions(), Qt::DropActions(Qt::CopyAction));
            EXPECT_EQ(drags.first()->defaultAction(), Qt::CopyAction);
        } else {
            EXPECT_EQ(drags.first()->supportedActions(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
            EXPECT_EQ(drags.first()->defaultAction(), Qt::MoveAction);
        }
        EXPECT_FALSE(DragSource::isRunning());
    }
}

// Without a drag of this program running, a target takes what Qt says.
TEST(DragSourceQt, TargetsOutsideADragOfOursTakeWhatQtSays)
{
    QWidget source;
    EXPECT_EQ(DragSource::effectsAllowed(kCopy, &source), kCopy);
    EXPECT_EQ(DragSource::effectsAllowed(kCopy | kMove, nullptr), kCopy | kMove);
    DragSource::noteInsideDrop(kMove, &source); // no drag: nothing to tell
}

} // namespace
