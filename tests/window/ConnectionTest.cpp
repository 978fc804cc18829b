// Connecting and disconnecting, the three timers, and polling.

#include "WindowFixture.h"
#include "controls/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QWindow>
#include <QTest>

namespace {
// The status request, compared byte for byte with what the window writes, so its spacing, the
// blank after "get":, must match the window's exactly.
const QByteArray kStatus = R"({"req":{"get": ""}})";
// The calibration query for motor MOT1, which a poll sends in place of the status request while
// the calibration panel is shown.
const QByteArray kCalRead = R"({"req":{"get":{"MOT1":{"CAL_STATUS":""}}}})";

// A click as the window system delivers it to the panel, let go at `releaseAt`.
void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPointF releaseAt = {5, 5}) {
    // The press always lands at (5, 5); a releaseAt outside the widget, such as (200, 5), makes a
    // press that slid off before its release, which must not count as a click. The release carries
    // no held buttons, as after a real release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, releaseAt, button, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers each event at once and in this order, so the click has taken effect by
    // the time this function returns.
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}
} // namespace

// Each test opens the window against a fake port named FAKE and fires the timers by calling their
// slots directly, except where real timers are the subject.
class ConnectionTest : public WindowTest {
protected:
    // Returns right after the click, before the 50 ms opening timer has fired; tests call
    // PollEnableTimerTimer themselves to finish the opening.
    TVaskelWindow& connected() {
        auto& w = open();
        w.PortCombo->setCurrentText(QStringLiteral("FAKE"));
        w.OpenCloseButtonLabelClick(w.OpenCloseButtonPanel);
        return w;
    }
    // The device answers whatever was written, so that the next request goes out at once.
    void answer() {
        // pumpEvents lets the window read the reply before the test looks at what it writes next.
        port.line().receive(R"({"res":{"ok":1}})");
        pumpEvents();
    }
    // Its line records what the window writes, replays what receive() is given, and can be made to
    // fail opening or writing.
    ScopedFakePort port{QStringLiteral("FAKE")};
    // 0xFFFFF000 lies 4096 ms below 2^32, so the first 9999 ms advance in the silence test already
    // carries the count past zero.
    ManualClock clock{0xFFFFF000u}; // wraps within the first seconds
};

TEST_F(ConnectionTest, ConnectOpensTheLinkAndStartsTheOpening) {
    auto& w = connected();
    ASSERT_TRUE(serialLink);
    EXPECT_TRUE(port.line().open);
    EXPECT_EQ(w.serialPort, "FAKE");
    EXPECT_EQ(w.OpenCloseButtonLabel->text(), "Disconnect");
    // Connecting arms only the 50 ms opening timer; the one-second poll timer starts, and the wait
    // cursor is lifted, when it fires.
    EXPECT_TRUE(w.PollEnableTimer->isActive());
    EXPECT_EQ(w.PollEnableTimer->interval(), 50);
    EXPECT_FALSE(w.PollTimer->isActive());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(port.line().written.isEmpty()) << "nothing is asked before the first poll tick";

    w.PollEnableTimerTimer();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.PollTimer->isActive());
    EXPECT_EQ(w.PollTimer->interval(), 1000);
    EXPECT_FALSE(w.PollEnableTimer->isActive());

    // The first poll tick writes the status request.
    w.PollTimerTimer();
    EXPECT_EQ(port.line().takeWritten(), kStatus);
}

TEST_F(ConnectionTest, EmptyPortTextDoesNothing) {
    auto& w = open();
    w.OpenCloseButtonLabelClick(w.OpenCloseButtonPanel);
    EXPECT_FALSE(serialLink);
    // "AUTO" is what serialPort holds before any port has been taken; an empty box leaves it so
    // and opens nothing.
    EXPECT_EQ(w.serialPort, "AUTO");
    EXPECT_FALSE(w.PollEnableTimer->isActive());
    w.PortCombo->setCurrentText(QStringLiteral("  "));
    w.OpenCloseButtonLabelClick(w.OpenCloseButtonPanel);
    EXPECT_EQ(errors, QStringList()) << "blanks name no port either";
}

TEST_F(ConnectionTest, FirstComIsRemovedFromThePortText) {
    auto& w = open();
    w.PortCombo->setCurrentText(QStringLiteral("COM12"));
    // The sender may be null, as when the click comes from code rather than from the panel.
    w.OpenCloseButtonLabelClick(nullptr);
    EXPECT_EQ(w.serialPort, "12");
#if !defined(Q_OS_WIN)
    EXPECT_FALSE(serialLink) << "a bare number names no device here: no link that never opens";
    w.PortCombo->setCurrentText(QStringLiteral("/nowhere/ttyCOM1"));
    w.OpenCloseButtonLabelClick(nullptr);
    // Each error quotes the text as typed, COM included, not the shortened name.
    EXPECT_EQ(errors, (QStringList{"Cannot open COM12: no such port.",
                                   "Cannot open /nowhere/ttyCOM1: no such port."}));
#endif
}

TEST_F(ConnectionTest, PortThatCannotBeOpenedShowsTheErrorAndChangesNothingElse) {
    port.line().failOpen = true;
    auto& w = open();
    // A position shown before the failed attempt is forgotten; -1 marks that none is shown.
    w.lastShownPosition = 77;
    w.PortCombo->setCurrentText(QStringLiteral("FAKE"));
    w.OpenCloseButtonLabelClick(w.OpenCloseButtonPanel);
    EXPECT_EQ(errors, QStringList{port.line().openError});
    EXPECT_FALSE(serialLink);
    EXPECT_EQ(w.OpenCloseButtonLabel->text(), "Connect");
    EXPECT_FALSE(w.PollEnableTimer->isActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The port name is taken even though opening failed.
    EXPECT_EQ(w.serialPort, "FAKE");
    EXPECT_EQ(w.lastShownPosition, -1);
}

TEST_F(ConnectionTest, DisconnectReleasesTheLinkAndEmptiesTheDisplays) {
    auto& w = connected();
    w.PollEnableTimerTimer();
    w.CurrentPositionEdit->setText("1234");
    w.WifiPasswordLabel->setText("secret");
    // The raw pointer lets the test check that the same link object moved to releasedLink rather
    // than being destroyed.
    TSerialInterface* link = serialLink.get();
    w.OpenCloseButtonLabelClick(w.OpenCloseButtonPanel);
    EXPECT_FALSE(serialLink);
    EXPECT_EQ(releasedLink.get(), link);
    EXPECT_FALSE(port.line().open);
    EXPECT_FALSE(w.PollTimer->isActive());
    // The released link is held for 3000 ms before it is freed.
    EXPECT_TRUE(w.FreeSerialTimer->isActive());
    EXPECT_EQ(w.FreeSerialTimer->interval(), 3000);
    EXPECT_EQ(w.OpenCloseButtonLabel->text(), "Connect");
    EXPECT_EQ(w.CurrentPositionEdit->text(), "---");
    EXPECT_EQ(w.WifiPasswordLabel->text(), "");

    // Firing the free timer drops the held link, and the timer does not start again.
    w.FreeSerialTimerTimer();
    EXPECT_FALSE(releasedLink);
    EXPECT_FALSE(w.FreeSerialTimer->isActive());
}

TEST_F(ConnectionTest, ConnectAndDisconnectWithin50msStillFinishesTheOpening) {
    auto& w = connected();
    // Disconnecting within 50 ms leaves the opening timer running; its tick must still lift the
    // cursor and start polling.
    w.OpenCloseButtonLabelClick(w.OpenCloseButtonPanel);
    EXPECT_TRUE(w.PollEnableTimer->isActive());
    w.PollEnableTimerTimer();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.PollTimer->isActive());
    w.PollTimerTimer();
    EXPECT_TRUE(port.line().written.isEmpty()) << "ticks without a link send nothing";
}

TEST_F(ConnectionTest, SecondReleaseWithin3sDoesNotRestartTheFreeTimer) {
    auto& w = connected();
    w.OpenCloseButtonLabelClick(nullptr);
    w.FreeSerialTimer->stop();
    // From 2000 ms the remaining time can only fall; a restart by the second release would lift it
    // back near 3000, above the 2900 bound.
    w.FreeSerialTimer->start(2000); // as if 1 s had passed since the first release
    w.OpenCloseButtonLabelClick(nullptr);
    // The second connection's link, which its release puts in releasedLink in place of the first.
    TSerialInterface* second = serialLink.get();
    ASSERT_TRUE(second);
    w.OpenCloseButtonLabelClick(nullptr);
    EXPECT_EQ(releasedLink.get(), second);
    EXPECT_LT(w.FreeSerialTimer->remainingTime(), 2900) << "not restarted by the second release";
    // One firing frees whichever link is held at that moment.
    w.FreeSerialTimerTimer();
    EXPECT_FALSE(releasedLink);
}

TEST_F(ConnectionTest, AfterReconnectingPollingRunsAndMovesWaitForTheNewPosition) {
    auto& w = connected();
    w.PollEnableTimerTimer();
    // A position line giving 342132; with motorMoving set, the poll tick writes nothing, since a
    // move holds polling.
    w.ParseExtraMessage("342132");
    w.motorMoving = true;
    w.PollTimerTimer();
    EXPECT_TRUE(port.line().written.isEmpty());
    // Disconnected, then connected again while the go-to is still marked under way.
    w.OpenCloseButtonLabelClick(nullptr);
    w.OpenCloseButtonLabelClick(nullptr); // a go-to was under way when the line went
    w.PollEnableTimerTimer();
    // The answer the input dialog gets, naming the preset to record.
    log.inputAnswer = QStringLiteral("Camera");
    w.RecordPresetMenuItemClick();
    w.CurrentPositionEdit->setText("5000");
    w.CurrentPositionEdit->setModified(true);
    for (TSimpleBitmapButton* b : {w.stepRightButton, w.goButton}) {
        // Each button writes only the status request instead of a move, because the only position
        // known is the previous session's.
        w.HandpadButtonClick(b);
        EXPECT_EQ(port.line().takeWritten(), kStatus) << "no move from the old session's position";
        answer();
    }
    EXPECT_EQ(w.CurrentPositionEdit->text(), "---") << "the old session's position is not this one's";
    // The motorMoving carried over from the old session does not hold this session's polling.
    w.PollTimerTimer();
    EXPECT_EQ(port.line().takeWritten(), kStatus) << "polling does not wait for a move it cannot see";
    answer();
    w.ParseExtraMessage("494688"); // where the focuser really is
    w.HandpadButtonClick(w.stepRightButton);
    // One step right from 494688 asks for 494689, so the position read in this session is the one
    // used.
    EXPECT_EQ(port.line().takeWritten(), R"({"req":{"cmd":{"MOT1":{"VERBOSE_TIME_GOTO":494689}}}})");
}

TEST_F(ConnectionTest, WhileCalibratingThePollAsksOnlyForTheCalibrationStateAndAnimates) {
    auto& w = connected();
    w.PollEnableTimerTimer();
    w.CalibrationPanel->show();
    const QString base = QStringLiteral("Calibrating\r\n");
    QStringList texts;
    for (int i = 0; i < 4; ++i) {
        w.PollTimerTimer();
        // Only the calibration query goes out, never the status request.
        EXPECT_EQ(port.line().takeWritten(), kCalRead);
        answer();
        texts.append(w.CalibrationLabel->text());
    }
    // The label cycles through one, two and three dots and then starts again at one.
    EXPECT_EQ(texts, (QStringList{base + ".", base + "..", base + "...", base + "."}));
}

TEST_F(ConnectionTest, FailedWriteDisconnectsWithoutAMessage) {
    auto& w = connected();
    w.PollEnableTimerTimer();
    // Every write now fails; the next poll tick is the first to meet it.
    port.line().failWrites = true;
    w.PollTimerTimer();
    EXPECT_FALSE(serialLink);
    EXPECT_TRUE(releasedLink);
    EXPECT_EQ(w.OpenCloseButtonLabel->text(), "Connect");
    EXPECT_FALSE(w.PollTimer->isActive());
    // Losing the line this way shows no error box and writes no log line.
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(log.messages.isEmpty());
}

TEST_F(ConnectionTest, FocuserLostDuringACalibrationLeavesTheConnectButtonReachable) {
    auto& w = connected();
    w.PollEnableTimerTimer();
    w.show();
    w.CalibrationPanel->show();
    w.CalibrationPanel->raise();
    // The connect button's spot in window coordinates, used to ask which widget lies on top there.
    const QPoint connectAt = w.OpenCloseButtonPanel->mapTo(&w, QPoint(5, 5));
    // True when a click at that spot would reach the connect panel or one of its children.
    const auto onConnect = [&] {
        QWidget* at = w.childAt(connectAt);
        return at == w.OpenCloseButtonPanel || w.OpenCloseButtonPanel->isAncestorOf(at);
    };
    // While connected, the cover lies over the button.
    ASSERT_FALSE(onConnect());
    port.line().failWrites = true;
    w.PollTimerTimer();
    ASSERT_FALSE(serialLink);
    // The run goes on in the focuser: the cover stays, the connect button is above it.
    EXPECT_FALSE(w.CalibrationPanel->isHidden());
    EXPECT_TRUE(onConnect());
    // Only the connect controls: F3's view brings no caption of its own above the cover.
    w.FormKeyDown(Qt::Key_F3);
    const QObjectList& stack = w.CalibrationPanel->parent()->children(); // bottom first
    // A smaller index in children() means lower in the stack, so the caption lies under the cover.
    EXPECT_LT(stack.indexOf(w.LedLightLabelLabel), stack.indexOf(w.CalibrationPanel));

    port.line().failWrites = false;
    w.PortCombo->setFocus(); // the port chosen again
    click(w.OpenCloseButtonPanel);
    ASSERT_TRUE(serialLink);
    EXPECT_TRUE(onConnect()) << "on a port where none answers, another can be tried";
    EXPECT_EQ(w.focusWidget(), w.CalibrationPanel) << "the cover takes the port box's keyboard";
    w.PollEnableTimerTimer();
    w.PortCombo->setFocus(); // before the focuser answers
    // "exec" says a calibration runs in this focuser; pumpEvents(3) gives the reply several event
    // passes to be read and handled.
    port.line().receive(R"({"res":{"get":{"MOT1":{"CAL_STATUS":"exec"}}}})");
    pumpEvents(3);
    EXPECT_FALSE(onConnect()) << "this focuser answers: the cover lies over the button again";
    EXPECT_EQ(w.focusWidget(), w.CalibrationPanel);
    // "stop" ends the run, and the cover goes away.
    port.line().receive(R"({"res":{"get":{"MOT1":{"CAL_STATUS":"stop"}}}})");
    pumpEvents(3);
    EXPECT_TRUE(w.CalibrationPanel->isHidden());

    // Lost under another panel (the advanced settings): the controls stay beneath it.
    QWidget panel(w.CenterLayoutPanel);
    // This panel covers the whole centre area, over the connect controls.
    panel.setGeometry(w.CenterLayoutPanel->rect());
    panel.show();
    port.line().failWrites = true;
    w.PollTimerTimer();
    ASSERT_FALSE(serialLink);
    // The lost connection does not raise the connect button above this panel.
    EXPECT_EQ(w.childAt(connectAt), &panel);
}

TEST_F(ConnectionTest, LanguageCaptionOpensTheListAndNeverConnects) {
    auto& w = open();
    w.FormKeyDown(Qt::Key_F2);
    w.show();
    w.PortCombo->setCurrentText(QStringLiteral("FAKE"));
    // The back button is no left click and must not open the list.
    click(w.LanguageLabelPanel, Qt::BackButton);
    EXPECT_FALSE(w.LanguageCombo->view()->isVisible()) << "only the left button clicks";
    click(w.LanguageLabelPanel);
    EXPECT_FALSE(serialLink);
    EXPECT_TRUE(w.LanguageCombo->view()->isVisible());
    // The popup view's base colour is the theme's list colour.
    EXPECT_EQ(w.LanguageCombo->view()->palette().color(QPalette::Base), palette::kList)
        << "the list's colours, which it takes as it first opens";
    w.LanguageCombo->hidePopup();
}

TEST_F(ConnectionTest, ClickOnTheConnectButtonConnects) {
    auto& w = open();
    w.show();
    w.activateWindow(); // the port box takes the keyboard, as at every start
    pumpEvents();
    w.PortCombo->setCurrentText(QStringLiteral("FAKE"));
    // Released at x 200, outside the panel, so nothing connects.
    click(w.OpenCloseButtonPanel, Qt::LeftButton, {200, 5});
    EXPECT_FALSE(serialLink) << "a press slid off before its release";
    click(w.OpenCloseButtonPanel);
    EXPECT_TRUE(serialLink);
    // A key typed while connected, sent to the window, must not reach the port box.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); // after a menu
    QCoreApplication::sendEvent(w.windowHandle(), &key);
    EXPECT_EQ(w.PortCombo->currentText(), "FAKE") << "the port in use stays, for the next Connect";
    w.PortCombo->showPopup();
    // While connected, the port list does not open.
    EXPECT_FALSE(w.PortCombo->view()->isVisible()) << "nor is another chosen from the list";
    w.OpenCloseButtonLabelClick(w.OpenCloseButtonPanel);
    EXPECT_EQ(w.PortCombo->focusPolicy(), Qt::StrongFocus) << "disconnected, a port is typed";
    const QPoint at = w.OpenCloseButtonPanel->mapTo(&w, QPoint(5, 5));
    // The pointer is moved there first so that the double click lands on the panel.
    QTest::mouseMove(w.windowHandle(), at);
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, at);
    // The double click's second press does not disconnect again.
    EXPECT_TRUE(serialLink) << "a double click connects once";
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(w.OpenCloseButtonPanel);
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Disconnect");
    // The accessibility press action takes the same path as a click.
    spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    pumpEvents();
    EXPECT_FALSE(serialLink) << "a screen reader presses it as a click does";
}

TEST_F(ConnectionTest, OtherButtonsNeitherConnectNorDisconnect) {
    auto& w = open();
    w.show();
    w.PortCombo->setCurrentText(QStringLiteral("FAKE"));
    // Neither a right nor a middle click connects.
    click(w.OpenCloseButtonPanel, Qt::RightButton);
    click(w.OpenCloseButtonPanel, Qt::MiddleButton);
    EXPECT_FALSE(serialLink);
    EXPECT_EQ(w.OpenCloseButtonLabel->text(), "Connect");
    w.OpenCloseButtonLabelClick(w.OpenCloseButtonPanel);
    // Once connected, a right click does not disconnect either.
    click(w.OpenCloseButtonPanel, Qt::RightButton);
    EXPECT_TRUE(serialLink);
}

TEST_F(ConnectionTest, FirstStatusRequestFollowsTheClickByAboutASecondOnRealTimers) {
    auto& w = open();
    w.show();
    w.PortCombo->setCurrentText(QStringLiteral("FAKE"));
    QElapsedTimer sinceClick;
    sinceClick.start();
    click(w.OpenCloseButtonPanel);
    ASSERT_TRUE(serialLink);
    // waitUntil runs the real event loop until the first write appears.
    ASSERT_TRUE(waitUntil([&] { return !port.line().written.isEmpty(); }));
    const qint64 ms = sinceClick.elapsed();
    EXPECT_EQ(port.line().written, kStatus);
    // 50 ms of opening and one poll interval; coarse timers may fire up to 5 % early.
    EXPECT_GE(ms, 950);
    EXPECT_LT(ms, 5000);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ConnectionTest, FailedWriteReleasesTheLinkEvenWithAnEmptyPortBox) {
    auto& w = connected();
    w.PollEnableTimerTimer();
    // The port box is emptied while connected.
    w.PortCombo->setCurrentText(QString());
    port.line().failWrites = true;
    w.RequestStatus();
    EXPECT_FALSE(serialLink) << "a closed link left in place would drop every request";
    EXPECT_EQ(w.OpenCloseButtonLabel->text(), "Connect");
    EXPECT_FALSE(w.PollTimer->isActive());
    EXPECT_EQ(w.serialPort, "FAKE") << "the empty box names no port";
}

TEST_F(ConnectionTest, AMoveSilentForTenSecondsNoLongerHoldsThePolling) {
    auto& w = open();
    // The clock is set before connecting, so every time the window reads from then on comes from
    // it.
    w.clock = &clock;
    w.PortCombo->setCurrentText(QStringLiteral("FAKE"));
    w.OpenCloseButtonLabelClick(w.OpenCloseButtonPanel);
    w.PollEnableTimerTimer();
    w.ParseExtraMessage("0");
    // From position 0 a step right starts a go-to, marked by motorMoving.
    w.HandpadButtonClick(w.stepRightButton);
    ASSERT_TRUE(w.motorMoving);
    // The go-to itself is dropped; one answer lets the waiting status request out, the next
    // answers that request, and its bytes are dropped too.
    port.line().takeWritten();
    answer(); // the go-to's reply lets the status request out
    answer();
    port.line().takeWritten();

    // Advances the manual clock by ms, fires one poll tick and returns what that tick wrote; an
    // empty result means polling still waits on the move.
    auto tickAfter = [&](std::uint32_t ms) {
        clock.advance(ms);
        w.PollTimerTimer();
        return port.line().takeWritten();
    };
    EXPECT_EQ(tickAfter(9999), "") << "ten seconds since the last reply are not yet over";
    w.ParseExtraMessage("1500");
    EXPECT_EQ(tickAfter(9999), "") << "a position line is news of the move";
    // 12999 ms have passed since the position line, but the tick comes 3000 ms after the previous
    // one, three poll intervals.
    EXPECT_EQ(tickAfter(3000), "") << "a tick this late: the program was held up, news unread";
    answer();
    EXPECT_EQ(tickAfter(9999), "") << "so is any reply";
    EXPECT_TRUE(w.motorMoving);
    // At 10000 ms since the last reply the move is taken as over, and the status request goes out.
    EXPECT_EQ(tickAfter(1), kStatus);
    EXPECT_FALSE(w.motorMoving);
    EXPECT_EQ(w.lastMotorPosition, 1500) << "nothing else changes";
}

TEST_F(ConnectionTest, ThePortListIsTakenAgainEachTimeItOpens) {
    auto& w = open();
    // Held by pointer so that resetting it takes the port away in mid-test.
    auto late = std::make_unique<ScopedFakePort>(QStringLiteral("LATE")); // plugged in after the start
    // Opening and then closing the popup is what makes the window read the port list again.
    auto opened = [&w] {
        w.PortCombo->showPopup();
        w.PortCombo->hidePopup();
    };
    // A path that is not in the list, typed by hand.
    w.PortCombo->setCurrentText(QStringLiteral("/dev/serial/by-id/usb-focuser"));
    opened();
    EXPECT_GE(w.PortCombo->findText(QStringLiteral("LATE")), 0);
    EXPECT_EQ(w.PortCombo->currentText(), "/dev/serial/by-id/usb-focuser") << "typed text stays";
    late.reset();
    opened();
    EXPECT_LT(w.PortCombo->findText(QStringLiteral("LATE")), 0) << "a port gone is no longer offered";
}
