// The window's own frame: the button strip's hit zones and actions, and the title-bar drag.

#include "WindowFixture.h"
#include "app/FontUtils.h"
#include "app/FrameGeometry.h"
#include "controls/WindowDrag.h"

#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// Sent with sendEvent, so the widget handles it before the call returns; no button is held, and
// the global point comes from the widget's own mapping so local and global positions agree.
void moveOver(QWidget* w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// The event type is a parameter so the same helper can send a double-click; the button is both the
// one that changed and the only one held.
void press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton,
           QEvent::Type type = QEvent::MouseButtonPress) {
    QMouseEvent e(type, p, w->mapToGlobal(p), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    // After a release no button is held any more, as on a real release.
    QMouseEvent e(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), b, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(WindowTest, FrameIsOwnBorderlessWindowWithTitleAndStrip) {
    auto& w = open();
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.windowTitle(), "Vaskel robotic microfocuser");
    EXPECT_EQ(w.size(), QSize(800, 640));
    // The requested smaller size is refused and the window keeps 800x640.
    w.resize(600, 460); // as the desktop tiles it on a small screen
    EXPECT_EQ(w.size(), QSize(800, 640)) << "no control is cut off";
    EXPECT_EQ(w.TitlebarPanel->geometry(), QRect(0, 0, 800, 27));
    EXPECT_EQ(w.TitlebarLabel->text(), "  CALVETTA v1.3");
    // The label is 29 high, two pixels taller than the 27-high panel that holds it.
    EXPECT_EQ(w.TitlebarLabel->geometry(), QRect(23, 0, 700, 29));
    // Tahoma where the system has it; never a stand-in the system picks for it.
    const QString titleFamily = QFontInfo(w.TitlebarLabel->font()).family();
    EXPECT_EQ(titleFamily, IsFontInstalled("Tahoma") ? "Tahoma" : "Titillium Web");
    EXPECT_EQ(QFontInfo(w.TitlebarLabel->font()).pixelSize(), 16);
    EXPECT_EQ(w.AppIconImage->geometry(), QRect(0, 0, 27, 27));
    EXPECT_EQ(w.ThreeButtonsPanel->geometry(), QRect(720, 0, 80, 27));
    EXPECT_EQ(w.CenterLayoutPanel->geometry(), QRect(0, 27, 800, 613));
    EXPECT_TRUE(w.ThreeButtonsImage->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Made where it is shown: moved once made, a framing window manager may leave the toolkit
    // believing it at the screen's corner, and menus open that far from their controls.
    const QRect avail = w.screen()->availableGeometry();
    // winId() makes the native window, so windowHandle() is not null and its position can be
    // compared with the centred placement within the available area.
    w.winId();
    EXPECT_EQ(w.windowHandle()->position(), placeWithin(w.size(), avail.center(), avail));
}

TEST_F(WindowTest, StripLightsTheButtonUnderThePointer) {
    auto& w = open();
    w.show();
    const struct {
        QPoint at;
        int lit;
    } cases[] = {{{4, 10}, 1},  {{26, 10}, 1}, {{27, 10}, 2}, {{49, 10}, 2}, {{50, 3}, 3},
                 {{72, 26}, 3}, {{73, 10}, -1}, {{3, 10}, -1}, {{30, 2}, -1}};
    // For each point, the index must match and exactly the one matching highlight image must be
    // visible.
    for (const auto& c : cases) {
        moveOver(w.ThreeButtonsPanel, c.at);
        EXPECT_EQ(w.topButtonHilited, c.lit) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(w.TopButton1Image->isVisible(), c.lit == 1);
        EXPECT_EQ(w.TopButton2Image->isVisible(), c.lit == 2);
        EXPECT_EQ(w.TopButton3Image->isVisible(), c.lit == 3);
    }
    // frame::buttonAt is called directly because the panel is only 27 high: y 29 is still in zone
    // 2, and y 30 is outside every zone.
    EXPECT_EQ(frame::buttonAt(30, 29), 2);
    EXPECT_EQ(frame::buttonAt(30, 30), -1);
}

TEST_F(WindowTest, LeavingTheStripClearsTheHighlight) {
    auto& w = open();
    w.show();
    moveOver(w.ThreeButtonsPanel, {60, 10});
    ASSERT_TRUE(w.TopButton3Image->isVisible());
    QEvent leave(QEvent::Leave);
    // The leave event is delivered directly, just as a pointer leaving the strip would deliver it.
    QCoreApplication::sendEvent(w.ThreeButtonsPanel, &leave);
    EXPECT_EQ(w.topButtonHilited, -1);
    EXPECT_FALSE(w.TopButton3Image->isVisible());
}

TEST_F(WindowTest, PressingWhereNothingIsLitDoesNothing) {
    auto& w = open();
    w.show();
    // x 76 lies past zone 3, so nothing is lit and the press must neither request the end nor
    // change the window state.
    moveOver(w.ThreeButtonsPanel, {76, 10});
    press(w.ThreeButtonsPanel, {76, 10});
    EXPECT_EQ(endRequests, 0);
    EXPECT_EQ(w.windowState(), Qt::WindowNoState);
}

TEST_F(WindowTest, CloseEndsTheProgramAndHidesTheHighlight) {
    auto& w = open();
    w.show();
    moveOver(w.ThreeButtonsPanel, {60, 10});
    // The press on zone 3 asks once for the program to end. The image is hidden but the index is
    // kept.
    press(w.ThreeButtonsPanel, {60, 10});
    EXPECT_EQ(endRequests, 1);
    EXPECT_FALSE(w.TopButton3Image->isVisible());
    EXPECT_EQ(w.topButtonHilited, 3) << "kept until the next move or leave";
}

TEST_F(WindowTest, MinimiseMinimises) {
    auto& w = open();
    w.show();
    moveOver(w.ThreeButtonsPanel, {10, 10});
    press(w.ThreeButtonsPanel, {10, 10});
    EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
}

TEST_F(WindowTest, MaximiseThenRestoreBringsBackTheNormalLayout) {
    auto& w = open();
    w.show();
    moveOver(w.ThreeButtonsPanel, {30, 10});
    press(w.ThreeButtonsPanel, {30, 10});
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    // The events are processed so the maximised size takes effect before the layout is read. On a
    // 1920-wide window the centre panel starts at (1920-800)/2 = 560.
    pumpEvents();
    const int expectedLeft = (w.width() - 800) / 2;
    EXPECT_EQ(w.CenterLayoutPanel->x(), expectedLeft);
    EXPECT_EQ(w.ThreeButtonsPanel->x(), w.width() - 80) << "the strip stays at the right edge";

    moveOver(w.ThreeButtonsPanel, {30, 10});
    press(w.ThreeButtonsPanel, {30, 10});
    pumpEvents();
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w.size(), QSize(800, 640));
    EXPECT_EQ(w.CenterLayoutPanel->geometry(), QRect(0, 27, 800, 613))
        << "no row of the centre area hides under the title bar";
    // At 1000x800, y 700 lies below the 640-high layout, so this pixel samples the margin.
    w.resize(1000, 800); // as maximised on a larger screen
    EXPECT_EQ(w.grab().toImage().pixelColor(5, 700), QColor(48, 48, 48)) << "margins of its colour";
}

TEST_F(WindowTest, DraggingTheTitleMovesTheWindowByTheSameAmount) {
    auto& w = open();
    w.show();
    const QPoint start = w.pos();
    // A left press on the title starts the drag; from then on each move shifts the window by the
    // pointer's travel, so the move from (100,10) to (110,15) gives (10,5).
    press(w.TitlebarLabel, {100, 10});
    EXPECT_TRUE(w.moveWindowActive);
    moveOver(w.TitlebarLabel, {110, 15});
    EXPECT_EQ(w.pos(), start + QPoint(10, 5));
    release(w.TitlebarLabel, {110, 15});
    EXPECT_FALSE(w.moveWindowActive);
    moveOver(w.TitlebarLabel, {150, 40});
    EXPECT_EQ(w.pos(), start + QPoint(10, 5)) << "a move after the release does nothing";
    // A double-click event also starts a drag at once, so moving from x 100 to 120 adds (20,0) to
    // the earlier (10,5), for (30,5).
    press(w.TitlebarLabel, {100, 10}, Qt::LeftButton, QEvent::MouseButtonDblClick); // at once
    moveOver(w.TitlebarLabel, {120, 10});
    EXPECT_EQ(w.pos(), start + QPoint(30, 5));
}

TEST_F(WindowTest, DraggingAMaximisedWindowBringsBackItsNormalSizeUnderThePointer) {
    auto& w = open();
    w.showMaximized();
    pumpEvents();
    // The press is at the middle of the maximised label, and the pointer stays 40 pixels to its
    // right.
    const int middle = w.TitlebarLabel->width() / 2;
    const QPoint pointer = w.TitlebarLabel->mapToGlobal(QPoint(middle + 40, 12));
    press(w.TitlebarLabel, {middle, 12});
    moveOver(w.TitlebarLabel, {middle + 40, 12});
    pumpEvents();
    EXPECT_EQ(w.size(), QSize(800, 640));
    // The window returns to 800x640 and is placed so that pointer lands at x 350, half of the
    // restored 700-wide label.
    EXPECT_EQ(w.TitlebarLabel->mapFromGlobal(pointer), QPoint(350, 12));
    // After the drag-restore the maximise zone still maximises, so the window counts as normal
    // again.
    moveOver(w.ThreeButtonsPanel, {30, 10});
    press(w.ThreeButtonsPanel, {30, 10});
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized) << "maximises again";
}

TEST_F(WindowTest, TheTitleMenuOpenedDuringADragEndsIt) {
    auto& w = open();
    w.show();
    const QPoint start = w.pos();
    press(w.TitlebarLabel, {100, 10});
    // A right press while the left one still drags opens the title menu.
    press(w.TitlebarLabel, {100, 10}, Qt::RightButton);
    ASSERT_TRUE(w.TitlebarPopup->isVisible());
    // Both buttons are let go over the menu, which then closes.
    w.TitlebarPopup->close();
    EXPECT_FALSE(w.moveWindowActive);
    moveOver(w.TitlebarLabel, {160, 40});
    EXPECT_EQ(w.pos(), start) << "the window does not follow a pointer no button holds";

    // A touch screen has no right button: a finger held on the title opens the menu.
    const std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
    QTest::touchEvent(w.windowHandle(), screen.get()).press(0, {100, 10});
    // qWaitFor polls until the menu shows, or gives up after its default timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.TitlebarPopup->isVisible(); }));
    w.TitlebarPopup->close();
    // The touch point is released so no press is left hanging after the test.
    QTest::touchEvent(w.windowHandle(), screen.get()).release(0, {100, 10});
}
