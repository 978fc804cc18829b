// The calibration wizard: its pages, the three paths and what each step sends, the delayed
// navigation buttons, the motor direction taken from the first status reply, and closing.

#include "CalibrationFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>

namespace {

// The Init and StoreAsMinPos requests, built once so that the wire traffic can be compared with
// them; on the numbered path, step 2 sends this pair in this order, and on the bars path a press
// on the first bar sends Init.
const QString kInit = request::calFocuser(request::CalFocuserStep::Init);
const QString kStoreMin = request::calFocuser(request::CalFocuserStep::StoreAsMinPos);

} // namespace

// Owns at most one wizard at a time and counts how often any wizard in the test finished. Link,
// traffic and pointer helpers such as connected(), wire() and deviceSends() come from
// CalibrationTest.
class WizardTest : public CalibrationTest {
protected:
    // A wizard shown without a modal loop, so that the test drives it.
    THalvorbeck2WizardWindow& openWizard() {
        // Assigning a new wizard destroys any earlier one, so each test step works on a fresh
        // window.
        wizard = std::make_unique<THalvorbeck2WizardWindow>();
        // closings is never reset, so it adds up the finished signals of every wizard opened in
        // one test.
        QObject::connect(wizard.get(), &QDialog::finished, [this] { ++closings; });
        wizard->show();
        return *wizard;
    }
    void TearDown() override {
        // The wizard is destroyed before the base fixture's teardown runs, so it does not outlive
        // what that teardown releases.
        wizard.reset();
        CalibrationTest::TearDown();
    }
    // Waits for the navigation buttons to take their new visibility.
    void settle() {
        // The timer is running while a visibility change is pending, so waiting for it to stop
        // means the change has happened. The wait gives up after 5000 ms.
        ASSERT_TRUE(waitUntil([&] { return !wizard->ButtonsTimer->isActive(); }, 5000));
    }
    // next() and previous() settle after the click, so the button checks that follow see the state
    // after the timer's tick.
    void next() {
        click(wizard->navNextButton);
        settle();
    }
    void previous() {
        click(wizard->navPrevButton);
        settle();
    }
    // Which navigation buttons are shown: "P", "N", "C" in this order.
    QString buttons() const {
        // For example, PREVIOUS hidden with NEXT and CANCEL shown gives "NC".
        QString shown;
        if (!wizard->navPrevButton->isHidden())
            shown += u'P';
        if (!wizard->navNextButton->isHidden())
            shown += u'N';
        if (!wizard->navCloseButton->isHidden())
            shown += u'C';
        return shown;
    }
    // The page on view: "start", "text", "calibration", or "" for none.
    QString page() const {
        // When two pages are shown at once the names are joined, as in "start+text". The type-less
        // path shows none and gives "".
        QStringList on;
        if (!wizard->StartPage->isHidden())
            on << "start";
        if (!wizard->TextPage->isHidden())
            on << "text";
        if (!wizard->CalibrationPage->isHidden())
            on << "calibration";
        return on.join(u'+');
    }
    // The wizard opened with a focuser, on the first step of the path chosen (0: the bars,
    // 1: the numbered steps), when the line fails; what the wizard tells of it lands in `told`.
    void loseTheFocuserOnTheFirstStep(int path) {
        // connected() returns the main window. The hook set on the next line records each message
        // the wizard gives instead of showing it.
        auto& w = connected();
        openWizard().tellFocuserLost = [this](const QString& text) { told << text; };
        wizard->FocuserTypeCombo->setCurrentIndex(path);
        // NEXT sends the direction and reaches step 1 while the link is still up.
        next();
        // Clicking the main window's open/close label drops the link. The ASSERT stops the helper
        // if serialLink survives, and callers catch that with ASSERT_NO_FATAL_FAILURE.
        w.OpenCloseButtonLabelClick(nullptr);
        ASSERT_FALSE(serialLink);
    }
    QList<QColor> circles() const {
        // The fill colour of each circle in order, one entry for each of the numProgressCircles
        // circles.
        QList<QColor> c;
        for (int i = 0; i < wizard->numProgressCircles; ++i)
            c << wizard->progressCircles[i]->fill();
        return c;
    }

    std::unique_ptr<THalvorbeck2WizardWindow> wizard;
    int closings = 0;
    QStringList told;
    // The fill of the circle for the current step; dim is the fill of the others.
    const QColor lit{119, 119, 119};
    const QColor dim{51, 51, 51};
};

TEST_F(WizardTest, OpensOnTheStartPageAndAsksForTheMotorDirection) {
    connected();
    auto& wz = openWizard();
    EXPECT_EQ(activeWizard, &wz);
    // Opening the wizard writes exactly one request, the read of the motor direction.
    EXPECT_EQ(wire(), QStringList{request::calDirRead()});

    EXPECT_EQ(wz.size(), QSize(588, 400));
    EXPECT_TRUE(wz.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(wz.wizStep, 0);
    EXPECT_EQ(wz.focusModel, "");
    // Stays true until a status reply with a direction arrives or NEXT sends the box's direction.
    EXPECT_TRUE(wz.waitingReverseState);
    EXPECT_EQ(page(), "start");
    EXPECT_EQ(wz.StepTitleLabel->text(), "Welcome to the configuration wizard");
    EXPECT_EQ(wz.FocuserTypeCombo->currentIndex(), -1) << "no type chosen at first";
    EXPECT_EQ(wz.ReverseCheck->accessibleName(), "Reverse motor") << "the caption beside it";
    // One wheel notch down (angle delta -120) over the list must not pick an entry.
    QWheelEvent wheel({5, 5}, {5, 5}, {}, {0, -120}, {}, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wz.FocuserTypeCombo, &wheel);
    EXPECT_EQ(wz.FocuserTypeCombo->currentIndex(), -1) << "nor by a wheel passing over it";
    wz.show();
    QApplication::setActiveWindow(&wz);
    wz.ReverseCheck->setFocus(Qt::TabFocusReason);
    // The list is grabbed while another control has focus, so the second grab shows only what
    // focus changes.
    const QImage unfocused = wz.FocuserTypeCombo->grab().toImage();
    wz.FocuserTypeCombo->setFocus(Qt::TabFocusReason);
    EXPECT_NE(wz.FocuserTypeCombo->grab().toImage(), unfocused) << "Tab to it shows where it is";
    ASSERT_EQ(wz.FocuserTypeCombo->count(), 2);
    EXPECT_EQ(wz.FocuserTypeCombo->itemText(0), "Telescope with external focuser (i.e. Crayford)");
    EXPECT_EQ(wz.FocuserTypeCombo->itemText(1), "SCT telescopes with MicroFocuser");
    EXPECT_FALSE(wz.FocuserTypeCombo->isEditable());
    EXPECT_FALSE(wz.ReverseCheck->isChecked());
    EXPECT_EQ(wz.numProgressCircles, 0);
    EXPECT_EQ(wz.navPrevButton->Text(), "< PREVIOUS");
    EXPECT_EQ(wz.navNextButton->Text(), "NEXT >");
    EXPECT_EQ(wz.navCloseButton->Text(), "CANCEL");
    settle();
    // Step 0 has no PREVIOUS; the settle lets any pending change land before the check.
    EXPECT_EQ(buttons(), "NC");
    EXPECT_EQ(wz.calibrationPanel->parentWidget(), wz.CalibrationPage);
    // The close button ends at x 548 + 29 = 577, which leaves 11 px to the wizard's 588 px width.
    EXPECT_EQ(wz.winCloseButton->geometry(), QRect(548, 6, 29, 29));
}

TEST_F(WizardTest, LabelsNamedBySectionTakeThePageTexts) {
    const QStringList lines{
        "@0", "", "@4", "Configuration completed.", "Click CLOSE to continue.", "@last", "a", "b"};
    // A section's text is every line up to the next line that starts with @, each followed by
    // "\r\n", so a single empty line gives just "\r\n".
    EXPECT_EQ(pageSectionText(lines, "@0"), QString("\r\n"));
    EXPECT_EQ(pageSectionText(lines, "@4"),
              QString("Configuration completed.\r\nClick CLOSE to continue.\r\n"));
    EXPECT_EQ(pageSectionText(lines, "@last"), QString("a\r\nb\r\n")) << "runs to the end";
    EXPECT_EQ(pageSectionText(lines, "@9"), std::nullopt);
    EXPECT_EQ(pageSectionText(lines, "a"), std::nullopt) << "only lines with @ name sections";

    auto& wz = openWizard();
    EXPECT_EQ(wz.IntroLabel->text(), "\r\n") << "the intro shows nothing";
    // This label keeps the trailing "\r\n" of a section's text, unlike the completed step later,
    // whose text ends without one.
    EXPECT_EQ(wz.TextPageLabel->text(), "Configuration completed.\r\nClick CLOSE to continue.\r\n");
}

TEST_F(WizardTest, FocuserTypeListShowsAPromptOrTheChoiceBesideAnArrow) {
    QComboBox* list = openWizard().FocuserTypeCombo;
    // The text area is everything left of the arrow zone, over the list's full height.
    const QRect arrow = TDropDownList::arrowZone(list->rect());
    const QRect text(0, 0, arrow.left(), list->height());
    std::vector<QImage> shown;
    for (int index : {-1, 0, 1}) {
        list->setCurrentIndex(index);
        shown.push_back(list->grab().toImage().convertToFormat(QImage::Format_RGB32));
        // A gray level above 180 at the arrow's centre means a light arrow head is drawn for every
        // index, -1 included.
        EXPECT_GT(qGray(shown.back().pixel(arrow.center())), 180) << "the arrow head";
    }
    QImage blank(text.size(), QImage::Format_RGB32);
    // A plain fill in the list's background gray; the prompt differs from it, so some text is
    // drawn while nothing is chosen.
    blank.fill(QColor(116, 116, 116));
    EXPECT_NE(shown[0].copy(text), blank) << "a prompt while nothing is chosen";
    EXPECT_NE(shown[0].copy(text), shown[1].copy(text));
    EXPECT_NE(shown[1].copy(text), shown[2].copy(text));
    // The arrow zone looks the same with no choice and with the longest entry, so text is clipped
    // before the arrow.
    EXPECT_EQ(shown[0].copy(arrow), shown[2].copy(arrow)) << "no text runs into the arrow";
}

TEST_F(WizardTest, FirstDirectionInAStatusReplyTicksTheBoxAndLaterOnesDoNot) {
    // Every case variant ticks the box, so the direction is matched without regard to case.
    for (const char* invert : {"invert", "INVERT", "Invert", "inVERT"}) {
        SCOPED_TRACE(invert);
        connected();
        auto& wz = openWizard();
        wire();
        // A reply that lacks the version block is not handled and does not count.
        deviceSends(
            R"({"res":{"get":{"WIFI":{"SSID":"x","PWD":"y"},"MOT1":{"CAL_DIR":"normal"}}}})");
        EXPECT_TRUE(wz.waitingReverseState);
        deviceSends(statusReply(invert));
        EXPECT_TRUE(wz.ReverseCheck->isChecked());
        EXPECT_FALSE(wz.waitingReverseState);
        deviceSends(statusReply("normal"));
        EXPECT_TRUE(wz.ReverseCheck->isChecked()) << "only the first reply counts";
        // The wizard, main window and link are dropped in this order so that the next round's
        // connected() starts from nothing.
        wizard.reset();
        window.reset();
        serialLink.reset();
    }
}

TEST_F(WizardTest, NormalFirstLeavesTheBoxForTheUser) {
    connected();
    auto& wz = openWizard();
    // A "normal" first reply ends the wait without ticking, so later replies cannot tick the box.
    deviceSends(statusReply("normal"));
    EXPECT_FALSE(wz.ReverseCheck->isChecked());
    wz.ReverseCheck->click();
    deviceSends(statusReply("invert"));
    deviceSends(statusReply("normal"));
    EXPECT_TRUE(wz.ReverseCheck->isChecked()) << "the user's choice is not overwritten";
    // A reply without a direction leaves the wait as it is.
    wizard.reset();
    auto& again = openWizard();
    // A reply built with a null direction; the wait goes on and the "invert" that follows still
    // ticks the box.
    deviceSends(statusReply(QByteArray()));
    EXPECT_TRUE(again.waitingReverseState);
    deviceSends(statusReply("invert"));
    EXPECT_TRUE(again.ReverseCheck->isChecked());
}

// The first status reply may come late (polling waits while a move runs): a box the user has
// ticked meanwhile is the user's choice, and NEXT sends it.
TEST_F(WizardTest, ABoxTickedBeforeTheFirstReplyKeepsTheUsersChoice) {
    connected();
    auto& wz = openWizard();
    wz.ReverseCheck->click();
    // The reply is answered after the click, yet the box stays ticked; the wire is drained so that
    // only NEXT's request is checked.
    deviceSends(statusReply("normal"));
    EXPECT_TRUE(wz.ReverseCheck->isChecked());
    wire();
    next();
    EXPECT_EQ(wire(), QStringList{request::calDirInvert()});
}

// Once NEXT has sent the box's direction, a first reply that comes only then, asked for before,
// would tick the box against what the device now has, and the next NEXT would send that.
TEST_F(WizardTest, AFirstReplyAfterTheDirectionWasSentLeavesTheBox) {
    connected();
    auto& wz = openWizard();
    wire();
    next();
    EXPECT_EQ(wire(), QStringList{request::calDirNormal()});
    // The late "invert" comes after NEXT has ended the wait, and back on the start page the box is
    // still clear.
    deviceSends(statusReply("invert"));
    previous();
    EXPECT_FALSE(wz.ReverseCheck->isChecked());
}

// A double click on NEXT, as the window system reports it, must not skip the page that tells
// the user to turn the focuser to its stop before the minimum is stored.
TEST_F(WizardTest, ADoubleClickOnNextGoesOneStep) {
    connected();
    auto& wz = openWizard();
    wz.FocuserTypeCombo->setCurrentIndex(1);
    wire();
    const QPoint at = wz.navNextButton->mapTo(&wz, wz.navNextButton->rect().center());
    // The pointer is moved over NEXT first, so the double click lands on the button as a real one
    // would.
    QTest::mouseMove(wz.windowHandle(), at);
    QTest::mouseDClick(wz.windowHandle(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(wz.wizStep, 1);
    // One step only: reaching step 2 would also have sent Init and StoreAsMinPos.
    EXPECT_EQ(wire(), QStringList{request::calDirNormal()}) << "no Init, no StoreAsMinPos";
    next(); // a click of its own still goes on
    EXPECT_EQ(wire(), (QStringList{kInit, kStoreMin}));
}

TEST_F(WizardTest, ExternalFocuserShowsThePanelWithOnlyClose) {
    connected();
    auto& wz = openWizard();
    settle();
    wire();
    wz.show();
    QApplication::setActiveWindow(&wz);
    // Focus is put on the list as Tab would, so a key press would reach it if its page still took
    // keys.
    wz.FocuserTypeCombo->setFocus(Qt::TabFocusReason); // the type chosen with the keyboard
    wz.FocuserTypeCombo->setCurrentIndex(0);
    click(wz.navNextButton);
    QTest::keyClick(wz.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(wz.FocuserTypeCombo->currentIndex(), 0) << "keys reach no control of a page left";
    EXPECT_EQ(wz.focusModel, "EXT");
    EXPECT_EQ(wire(), QStringList{request::calDirNormal()});
    EXPECT_EQ(page(), "calibration");
    EXPECT_EQ(wz.StepTitleLabel->text(), "Calibration sequence");
    EXPECT_EQ(wz.numProgressCircles, 0);
    EXPECT_EQ(wz.navNextButton->Text(), "CLOSE");
    EXPECT_TRUE(wz.navCloseButton->isHidden()) << "CANCEL goes at once";
    EXPECT_TRUE(wz.navPrevButton->isHidden());
    settle();
    EXPECT_EQ(buttons(), "N");
    EXPECT_TRUE(wz.calibrationPanel->isVisible());
    // The panel fills the page from its top-left corner at 345 by 257 px.
    EXPECT_EQ(wz.calibrationPanel->geometry(), QRect(0, 0, 345, 257));

    // The panel works inside the wizard: its bars send their commands.
    pointerMove(wz.calibrationPanel, {100, 30});
    pointerPress(wz.calibrationPanel, {100, 30});
    EXPECT_EQ(wire(), QStringList{kInit});

    // On this path NEXT reads CLOSE and finishes the dialog.
    click(wz.navNextButton);
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(wz.isVisible());
    EXPECT_EQ(wire(), QStringList{}) << "closing sends nothing further";
}

TEST_F(WizardTest, TickedReverseBoxSendsInvert) {
    connected();
    auto& wz = openWizard();
    wire();
    wz.FocuserTypeCombo->setCurrentIndex(0);
    wz.ReverseCheck->click();
    next();
    EXPECT_EQ(wire(), QStringList{request::calDirInvert()});
}

TEST_F(WizardTest, MicroFocuserPathSendsItsRequestsInOrderAndMaxPosAfterClosing) {
    connected();
    auto& wz = openWizard();
    settle();
    // The traffic of the whole path is gathered here: the direction read from opening, then what
    // each step adds.
    QStringList sent = wire();
    wz.FocuserTypeCombo->setCurrentIndex(1);

    next();
    EXPECT_EQ(wz.focusModel, "INT");
    EXPECT_EQ(page(), "text");
    EXPECT_EQ(wz.StepTitleLabel->text(), "Configuration step 1");
    EXPECT_EQ(wz.TextPageLabel->text(), "Turn the focuser clockwise until it stops");
    EXPECT_EQ(circles(), (QList<QColor>{lit, dim, dim}));
    EXPECT_EQ(buttons(), "PNC");
    sent += wire();

    next();
    EXPECT_EQ(wz.StepTitleLabel->text(), "Configuration step 2");
    EXPECT_EQ(wz.TextPageLabel->text(), "Install the HALVORBECK 2");
    EXPECT_EQ(circles(), (QList<QColor>{dim, lit, dim}));
    EXPECT_EQ(buttons(), "PNC");
    sent += wire();

    next();
    EXPECT_EQ(wz.StepTitleLabel->text(), "Configuration completed");
    EXPECT_EQ(wz.TextPageLabel->text(), "Configuration completed.\r\nClick CLOSE to continue.");
    EXPECT_EQ(circles(), (QList<QColor>{dim, dim, lit}));
    EXPECT_EQ(wz.navNextButton->Text(), "CLOSE");
    EXPECT_EQ(buttons(), "N");
    sent += wire();

    // The window closes first; the maximum goes out after.
    bool sentBeforeClosing = true;
    // Connected after the counter's slot, it runs at the finish and sees whether anything was
    // written since the last drain of the wire.
    QObject::connect(&wz, &QDialog::finished,
                     [&] { sentBeforeClosing = !port.line().written.isEmpty(); });
    click(wz.navNextButton);
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(sentBeforeClosing);
    sent += wire();

    // Step 3 sends nothing; calMaxPos comes only after the close.
    EXPECT_EQ(sent, (QStringList{request::calDirRead(), request::calDirNormal(), kInit, kStoreMin,
                                 request::calMaxPos()}));
    EXPECT_TRUE(sent.last().startsWith(R"({"r@q":)"));
}

TEST_F(WizardTest, PreviousFromStepTwoRebuildsTheCirclesAndResendsTheDirection) {
    connected();
    auto& wz = openWizard();
    wz.FocuserTypeCombo->setCurrentIndex(1);
    next();
    next();
    wire();
    // A guarded pointer turns null when the circle it watches is deleted.
    const QPointer<TProgressCircle> oldFirst = wz.progressCircles[0];

    previous();
    EXPECT_EQ(wz.wizStep, 1);
    EXPECT_TRUE(oldFirst.isNull()) << "the circles are made anew";
    ASSERT_EQ(wz.numProgressCircles, 3);
    EXPECT_EQ(circles(), (QList<QColor>{lit, dim, dim}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wz.progressCircles[i]->geometry(), QRect(66 + 22 * i, 8, 16, 16));
    EXPECT_EQ(wz.StepTitleLabel->text(), "Configuration step 1");
    // Going back to step 1 sends the box's direction again.
    EXPECT_EQ(wire(), QStringList{request::calDirNormal()});
    EXPECT_EQ(buttons(), "PNC");

    next();
    EXPECT_EQ(wire(), (QStringList{kInit, kStoreMin})) << "step 2 again sends again";
}

TEST_F(WizardTest, BackToTheStartAsksAgainButTheAnswerNoLongerCounts) {
    connected();
    auto& wz = openWizard();
    deviceSends(statusReply("normal"));
    wz.FocuserTypeCombo->setCurrentIndex(1);
    next();
    wire();
    // Going back to step 0 removes the circles and asks for the direction again.
    previous();
    EXPECT_EQ(page(), "start");
    EXPECT_EQ(wz.StepTitleLabel->text(), "Welcome to the configuration wizard");
    EXPECT_EQ(wz.numProgressCircles, 0);
    EXPECT_EQ(buttons(), "NC");
    EXPECT_EQ(wire(), QStringList{request::calDirRead()});
    // The wait ended with the first reply, so this answer changes nothing.
    deviceSends(statusReply("invert"));
    EXPECT_FALSE(wz.ReverseCheck->isChecked());

    // Another type this time: the path follows the new choice.
    wz.FocuserTypeCombo->setCurrentIndex(0);
    next();
    EXPECT_EQ(wz.focusModel, "EXT");
    EXPECT_EQ(page(), "calibration");
    EXPECT_EQ(wz.numProgressCircles, 0);
}

TEST_F(WizardTest, SecondQuickPreviousOnTheStartPageDoesNothing) {
    connected();
    auto& wz = openWizard();
    // With no type chosen, NEXT still goes to step 1, which shows no page.
    next(); // no type: an empty step
    // This click returns to step 0 at once, while PREVIOUS stays on screen until the timer's tick.
    click(wz.navPrevButton);
    ASSERT_FALSE(wz.navPrevButton->isHidden()) << "still shown for 50 ms";
    // Drains the direction read that the return to step 0 sent.
    wire();
    // A click within those 50 ms must neither go below step 0 nor send another read.
    click(wz.navPrevButton);
    EXPECT_EQ(wz.wizStep, 0);
    EXPECT_EQ(page(), "start");
    EXPECT_EQ(wire(), QStringList{});
    settle();
    EXPECT_EQ(buttons(), "NC");
}

TEST_F(WizardTest, WithoutATypeTheStepsAreEmptyUntilLeft) {
    connected();
    auto& wz = openWizard();
    settle();
    wire();
    next();
    // With no type chosen the model is "GEN", and only step 1 sends the direction.
    EXPECT_EQ(wz.focusModel, "GEN");
    EXPECT_EQ(wire(), QStringList{request::calDirNormal()});
    EXPECT_EQ(page(), "");
    EXPECT_EQ(wz.StepTitleLabel->text(), "Welcome to the configuration wizard") << "unchanged";
    EXPECT_EQ(buttons(), "PNC");
    // Steps 2 to 6 are five empty steps; none of them closes the wizard or hides a button.
    for (int step = 2; step <= 6; ++step) {
        next();
        EXPECT_EQ(wz.wizStep, step);
        EXPECT_EQ(page(), "");
        EXPECT_EQ(buttons(), "PNC");
        EXPECT_EQ(closings, 0);
    }
    EXPECT_EQ(wire(), QStringList{}) << "empty steps send nothing";
    // Going back from step 6 lands on step 5 and sends nothing.
    previous();
    EXPECT_EQ(wz.wizStep, 5);
    EXPECT_EQ(wire(), QStringList{});
    click(wz.navCloseButton);
    EXPECT_EQ(closings, 1);
}

TEST_F(WizardTest, NavigationButtonsKeepTheirVisibilityFor50ms) {
    auto& wz = openWizard();
    settle();
    ASSERT_EQ(buttons(), "NC");
    EXPECT_EQ(wz.ButtonsTimer->interval(), 50);
    wz.FocuserTypeCombo->setCurrentIndex(1);

    QElapsedTimer clock;
    clock.start();
    click(wz.navNextButton);
    EXPECT_EQ(buttons(), "NC") << "PREVIOUS not yet";
    EXPECT_TRUE(wz.ButtonsTimer->isActive());
    settle();
    // 45 ms rather than 50 gives the timer some slack in the measure.
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_EQ(buttons(), "PNC");

    clock.restart();
    click(wz.navPrevButton);
    EXPECT_EQ(buttons(), "PNC") << "PREVIOUS stays for now";
    settle();
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_EQ(buttons(), "NC");

    // Driven by hand as well: nothing changes until the tick.
    click(wz.navNextButton);
    EXPECT_EQ(buttons(), "NC");
    // fire() ticks the timer at once, without the 50 ms wait.
    ASSERT_TRUE(fire(wz.ButtonsTimer));
    EXPECT_EQ(buttons(), "PNC");
}

TEST_F(WizardTest, WithoutALinkThePagesShowAllTheSame) {
    // No connected() call, so the wizard runs without a link.
    auto& wz = openWizard();
    wz.FocuserTypeCombo->setCurrentIndex(1);
    next();
    next();
    next();
    EXPECT_EQ(wz.StepTitleLabel->text(), "Configuration completed");
    click(wz.navNextButton);
    EXPECT_EQ(closings, 1);
    // Not even the closing maximum is written without a link.
    EXPECT_EQ(port.line().written, QByteArray());
}

TEST_F(WizardTest, AFocuserLostOnTheWayClosesItWithAnErrorNotACompletion) {
    ASSERT_NO_FATAL_FAILURE(loseTheFocuserOnTheFirstStep(1));
    // On step 1 NEXT would store the minimum; with no link the wizard closes and gives the message
    // instead.
    click(wizard->navNextButton); // the minimum could not be stored
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(told, QStringList{"The focuser was disconnected - calibration not completed"});
}

TEST_F(WizardTest, AMaximumThatCannotBeWrittenIsTold) {
    connected();
    openWizard().tellFocuserLost = [this](const QString& text) { told << text; };
    wizard->FocuserTypeCombo->setCurrentIndex(1);
    for (int i = 0; i < 3; ++i)
        next();
    wire();
    // Writes fail from here on, after the earlier steps went out as usual.
    port.line().failWrites = true;
    click(wizard->navNextButton); // CLOSE sends the maximum, the path's last request
    EXPECT_EQ(told, QStringList{"The focuser was disconnected - calibration not completed"});
}

TEST_F(WizardTest, AFocuserLostUnderTheBarsClosesItWithAnError) {
    ASSERT_NO_FATAL_FAILURE(loseTheFocuserOnTheFirstStep(0)); // while the motor moved out
    pointerMove(wizard->calibrationPanel, {100, 220});
    // The wizard closes with the same message as the numbered path.
    pointerPress(wizard->calibrationPanel, {100, 220}); // "Stop Motor and Set max limit"
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(told, QStringList{"The focuser was disconnected - calibration not completed"});
}

TEST_F(WizardTest, StepTextsAndButtonsAreTranslatedTheStartPageIsNot) {
    // Each line of the file is "English=translation", ended by "\r\n".
    programFile(QStringLiteral("VaskelManager_IT.txt"),
                "< PREVIOUS=< INDIETRO\r\nNEXT >=AVANTI >\r\nCANCEL=ANNULLA\r\nCLOSE=CHIUDI\r\n"
                "Welcome to the configuration wizard=Benvenuto\r\n"
                "Configuration step 1=Passo 1\r\n"
                "Turn the focuser clockwise until it stops=Gira fino in fondo\r\n"
                "Configuration completed=Completata\r\n"
                "Configuration completed.=Configurazione completata.\r\n"
                "Click CLOSE to continue.=Premi CHIUDI.\r\n"
                "Select your focuser type:=Scegli\r\nReverse motor=Inverti\r\n"
                "SCT telescopes with MicroFocuser=SCT\r\n");
    auto& w = open();
    w.translator->SelectLanguage(QStringLiteral("IT"));
    auto& wz = openWizard();
    EXPECT_EQ(wz.navPrevButton->Text(), "< INDIETRO");
    EXPECT_EQ(wz.navNextButton->Text(), "AVANTI >");
    EXPECT_EQ(wz.navCloseButton->Text(), "ANNULLA");
    EXPECT_EQ(wz.StepTitleLabel->text(), "Benvenuto");
    // The start page keeps its English texts even where the file has an entry for them.
    EXPECT_EQ(wz.FocuserTypeLabel->text(), "Select your focuser type:");
    EXPECT_EQ(wz.ReverseLabel->text(), "Reverse motor");
    EXPECT_EQ(wz.FocuserTypeCombo->itemText(1), "SCT telescopes with MicroFocuser");
    EXPECT_EQ(wz.TitleBoldLabel->text(), "HALVORBECK 2");
    EXPECT_EQ(wz.TitleLabel->text(), "calibration wizard");

    wz.FocuserTypeCombo->setCurrentIndex(1);
    next();
    EXPECT_EQ(wz.StepTitleLabel->text(), "Passo 1");
    EXPECT_EQ(wz.TextPageLabel->text(), "Gira fino in fondo");
    next();
    // Step 2's title has no entry, so it stays English.
    EXPECT_EQ(wz.StepTitleLabel->text(), "Configuration step 2") << "no entry: English";
    next();
    EXPECT_EQ(wz.StepTitleLabel->text(), "Completata");
    // Each of the two lines is translated on its own, and the two are joined by "\r\n".
    EXPECT_EQ(wz.TextPageLabel->text(), "Configurazione completata.\r\nPremi CHIUDI.");
    EXPECT_EQ(wz.navNextButton->Text(), "CHIUDI");
}

TEST_F(WizardTest, DraggingTheTitleStripOrACaptionMovesTheWindow) {
    auto& wz = openWizard();
    wz.move(100, 100);
    for (QWidget* handle :
         std::initializer_list<QWidget*>{wz.TitlePanel, wz.TitleBoldLabel, wz.TitleLabel}) {
        SCOPED_TRACE(handle->objectName().toStdString() + " " + handle->metaObject()->className());
        const QPoint start = wz.pos();
        // A press on any handle starts the drag; the strip then takes the moves that follow.
        pointerPress(handle, {5, 5});
        EXPECT_TRUE(wz.moveWindowActive);
        // After the press the strip holds the pointer: moves arrive there.
        const QPoint pressed = handle->mapTo(wz.TitlePanel, QPoint(5, 5));
        pointerMove(wz.TitlePanel, pressed + QPoint(30, 12), Qt::LeftButton);
        EXPECT_EQ(wz.pos(), start + QPoint(30, 12));
        // The strip moved with the window: the pointer's new place is measured from there.
        pointerMove(wz.TitlePanel, pressed + QPoint(-7, 3), Qt::LeftButton);
        // Each move is measured from the press point in the strip's new place, so the offsets add
        // up: 30 - 7 = 23 and 12 + 3 = 15.
        EXPECT_EQ(wz.pos(), start + QPoint(23, 15));
        pointerRelease(wz.TitlePanel, pressed);
        EXPECT_FALSE(wz.moveWindowActive);
        pointerMove(wz.TitlePanel, pressed + QPoint(50, 50), Qt::LeftButton);
        EXPECT_EQ(wz.pos(), start + QPoint(23, 15)) << "no drag after the release";
        // A press reported as a double click starts a drag as a plain press does.
        pointerPress(handle, {5, 5}, Qt::LeftButton, QEvent::MouseButtonDblClick);
        EXPECT_TRUE(wz.moveWindowActive) << "a second quick press drags again";
        pointerRelease(wz.TitlePanel, pressed);
    }
}

TEST_F(WizardTest, PagesAreDrawnWhereTheLayoutPutsThem) {
    auto& wz = openWizard();
    auto shot = [&] { return wizard->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // When this variable is set, each screenshot is saved as a PNG in that folder; when it is
    // empty, nothing is saved.
    const QString out = qEnvironmentVariable("CALVETTA_REVIEW_DIR");
    auto keep = [&](const QImage& img, const char* name) {
        if (!out.isEmpty())
            img.save(QDir(out).filePath(QString::fromLatin1(name) + ".png"));
    };
    settle();
    QImage img = shot();
    keep(img, "wizard-start");
    // Rows 41 and 42 both hold the line's gray.
    EXPECT_EQ(QColor(img.pixel(300, 41)), QColor(69, 69, 69)) << "the line under the title strip";
    EXPECT_EQ(QColor(img.pixel(300, 42)), QColor(69, 69, 69));
    EXPECT_EQ(QColor(img.pixel(2, 200)), QColor(26, 26, 26)) << "left column";
    EXPECT_EQ(QColor(img.pixel(215, 200)), QColor(35, 35, 35)) << "right column";
    wz.FocuserTypeCombo->setCurrentIndex(0);
    wz.ReverseCheck->setChecked(true);
    keep(shot(), "wizard-start-chosen");

    wz.FocuserTypeCombo->setCurrentIndex(1);
    next();
    img = shot();
    keep(img, "wizard-step1");
    // The circles' centres, in window coordinates: strip top = 43 + 357 - 33.
    const int cy = 367 + 8 + 8;
    EXPECT_EQ(QColor(img.pixel(66 + 8, cy)), QColor(119, 119, 119));
    EXPECT_EQ(QColor(img.pixel(88 + 8, cy)), QColor(51, 51, 51));
    EXPECT_EQ(QColor(img.pixel(110 + 8, cy)), QColor(51, 51, 51));
    next();
    keep(shot(), "wizard-step2");
    next();
    keep(shot(), "wizard-step3");

    wizard.reset();
    auto& ext = openWizard();
    ext.FocuserTypeCombo->setCurrentIndex(0);
    next();
    // The pointer rests on the panel, so the panel draws its highlight frame.
    pointerMove(ext.calibrationPanel, {100, 100});
    img = shot();
    keep(img, "wizard-ext");
    const QImage hi = ext.calibrationPanel->hiliteFrame->convertToFormat(QImage::Format_RGB32);
    // The panel sits at the page's place: right column 209 + 16, body 43 + 32.
    EXPECT_EQ(img.pixel(225 + 13, 75 + 73 + 25), hi.pixel(13, 73 + 25));
}
