// The history window: charts of the night and the temperature compensation.

#include "history/HistoryWindow.h"

#include "controls/PictureLabel.h"
#include "controls/Theme.h"
#include "controls/VaskelControls.h"
#include "history/ChartSeries.h"
#include "history/SessionHistory.h"
#include "i18n/Translator.h"
#include "protocol/PositionRules.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScatterSeries>
#include <QScreen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

using namespace history;

namespace {

// The colours as designed; the code below turns them into the current look with theme::shown or a
// theme follower before they are painted.
const QColor& kTitle = palette::kWindow;
const QColor& kBody = palette::kPanel;
const QColor& kRecess = palette::kDeepPanel;
const QColor& kFrame = palette::kFrame;
const QColor& kSeparator = palette::kSeparator;
const QColor& kAccent = palette::kAccent;
// Besides drawing the internal temperature, this red marks a failing history file in ShowFile, and
// shownLine recognises it by value to darken it at night.
const QColor kExternalLine(232, 232, 232);
const QColor kInternalLine(236, 72, 88);
const QColor kVoltageLine(199, 197, 196);
const QColor kPositionLine(232, 232, 232);
const QColor kQuietText(176, 176, 176);

// Title strip, then a 2-pixel separator, then the body: every vertical position below counts from
// kBodyTop.
constexpr int kSeparatorHeight = 2;
constexpr int kBodyTop = THistoryWindow::kTitleHeight + kSeparatorHeight;
constexpr int kChartsLeft = 12, kChartsWidth = 644;
constexpr int kCaptionHeight = 24;
constexpr int kPanelLeft = 668, kPanelTop = kBodyTop + 10, kPanelWidth = 320;
// The upper bound of the clamp in PlaceBody; at least one entry is kept whatever the room.
constexpr int kLogEntries = 9; // at the most
constexpr int kLogTop = 376;
// PlaceBody gives the log panelHeight - 23 - 376 pixels; the file line sits in the 23 below it.
constexpr int kLogRoomBelow = 23; // from the log's bottom to the panel's, over the file's line
// Passed to roundTimeTicks as the number of time labels wanted along the shared axis.
constexpr int kTimeTicks = 9;
constexpr int kRadioLabelWidth = 60;
// 1 800 000 ms: with one row, or none, the time axis still spans half an hour.
constexpr qint64 kShortestSpanMs = 30 * 60 * 1000; // the time axis spans half an hour at least

// Plain text so that a translation or a file path is shown as written, never read as markup; the
// colour is handed to theme::followTextColour rather than set once.
QLabel* makeLabel(QWidget* parent, const QRect& box, int fontHeight, bool bold = false,
                  const QColor& colour = Qt::white,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setGeometry(box);
    label->setFont(interfaceFont(fontHeight, bold));
    label->setAlignment(align);
    label->setTextFormat(Qt::PlainText);
    theme::followTextColour(label, colour);
    return label;
}

// A frameless, centred number field whose keypad decimal key types the locale's separator,
// matching what typedNumber reads back.
QLineEdit* makeField(QWidget* parent, const QRect& box) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(box);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(interfaceFont(18));
    keypadTypesLocaleSeparator(edit);
    // The sheet is built by a function from theme::sheetColour of the designed colours rather than
    // passed as a fixed string.
    theme::followStyleSheet(edit, [] {
        return QStringLiteral("QLineEdit { background: %1; color: %2; border: none; }")
            .arg(theme::sheetColour(palette::kValueField), theme::sheetColour(Qt::black));
    });
    return edit;
}

QRadioButton* makeRadio(QWidget* parent, const QRect& box) {
    auto* radio = new QRadioButton(parent);
    radio->setGeometry(box);
    radio->setCursor(Qt::PointingHandCursor);
    theme::followStyleSheet(radio, [] { return theme::radioIndicatorSheet(kBody); });
    return radio;
}

// Each button gets two images, the name at index 0 and the name with "Hi" at index 1; AddImage
// throws EResourceError when either cannot be loaded, and that propagates out of the window's
// constructor.
TSimpleBitmapButton* makeButton(QWidget* parent, const QString& image, const QRect& box,
                                const QColor& back, int fontHeight = 0) {
    auto* button = new TSimpleBitmapButton(parent);
    button->setGeometry(box);
    button->AddImage(image);
    button->AddImage(image + QStringLiteral("Hi"));
    button->setBackColor(back);
    // A fontHeight of 0 keeps the button's own default height of 24.
    if (fontHeight > 0)
        button->setFontHeight(fontHeight);
    return button;
}

// Places a chart: the same left and right edges on every chart, so that the three share one time
// axis; room above and below for the value labels at the ends of the axis.
void placeChart(HistoryChart& c, const QRect& box, bool timeLabels) {
    // The plot area starts kPlotLeft in and stops kPlotRight short of the right edge on every
    // chart; it leaves 10 pixels above and 26 below for time labels, else 10, so a 200-pixel chart
    // with labels plots over 164.
    c.view->setGeometry(box);
    c.chart->setPlotArea(QRectF(THistoryWindow::kPlotLeft, 10,
                                box.width() - THistoryWindow::kPlotLeft - THistoryWindow::kPlotRight,
                                box.height() - 10 - (timeLabels ? 26 : 10)));
}

// The value labels at the ends of the time axis also come in 14-pixel type.
void styleAxis(QAbstractAxis* axis, bool labels) {
    axis->setLabelsVisible(labels);
    axis->setLabelsFont(interfaceFont(14));
    axis->setMinorGridLineVisible(false);
}

// A line's colour in the current look. At night every line is a red, and the two temperatures
// differed by little brightness: the internal one is drawn in a clearly darker red.
QColor shownLine(const QColor& designed) {
    // darker(140) divides the brightness by 1.4; any designed colour equal to kInternalLine is
    // darkened at night, not only that one line.
    const QColor colour = theme::shown(designed);
    return theme::nightVision() && designed == kInternalLine ? colour.darker(140) : colour;
}

// The colours of a chart, its axes and its lines in the current look.
void colourChart(HistoryChart& c) {
    // Runs on each change of look; series that showLine adds later take their pen from shownLine
    // there, so both paths give the same pen.
    c.chart->setBackgroundBrush(theme::shown(kBody));
    c.chart->setPlotAreaBackgroundBrush(theme::shown(kRecess));
    c.chart->setPlotAreaBackgroundPen(QPen(theme::shown(kSeparator)));
    c.view->setBackgroundBrush(theme::shown(kBody));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(c.timeAxis),
                                static_cast<QAbstractAxis*>(c.valueAxis)}) {
        axis->setLabelsColor(theme::shown(Qt::white));
        axis->setGridLineColor(theme::shown(kSeparator));
        axis->setLinePenColor(theme::shown(kFrame));
    }
    for (const HistoryChart::Line& line : c.lines) {
        for (QLineSeries* series : line.pieces)
            series->setPen(QPen(shownLine(line.colour), 1.5));
    }
}

// A number as the user reads and types it: the locale's decimal separator, no grouping, no
// trailing zeros.
QString shownNumber(double v, int decimals) {
    // Trailing zeros are chopped only when a separator is present, so whole numbers keep theirs:
    // 1.50 with 2 decimals gives "1.5", 2.00 gives "2", and 100 with 0 decimals stays "100".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = locale.toString(v, 'f', decimals);
    const QString point = locale.decimalPoint();
    if (s.contains(point)) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(point))
            s.chop(point.size());
    }
    return s;
}

// Read as the main window reads its fields: the locale's minus sign (U+2212 in Swedish) and
// digits are those shownNumber writes.
std::optional<double> typedNumber(const QString& text) {
    // The same reader the main window uses, so a field accepts what shownNumber wrote in it.
    return position::decimalNumber(text);
}

// Only a positive value gains "+": 3.0 gives "+3", a negative value keeps the locale's minus, zero
// stays "0".
QString signedNumber(double v, int decimals) {
    const QString s = shownNumber(v, decimals);
    return v > 0 ? u'+' + s : s;
}

} // namespace

THistoryWindow::THistoryWindow(TSessionHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), history_(history) {
    // paintEvent fills the whole window itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Laid out for this size alone: a desktop's resize or tiling would cut off its close box.
    setFixedSize(kWidth, kHeight);
    // The order matters: PlaceBody moves the captions, charts, panel, log and file label that the
    // three builders make, and Retranslate then sizes the legends and fills the fields.
    BuildTitleStrip();
    BuildCharts();
    BuildCompensationPanel();
    PlaceBody();
    // Changes while hidden are skipped; showEvent refreshes once the window is shown.
    connect(&history_, &TSessionHistory::changed, this, [this] {
        if (isVisible())
            Refresh();
    });
    // Also fills the fields through ShowSettings and sets APPLY through ShowFit.
    Retranslate();
}

void THistoryWindow::BuildTitleStrip() {
    TitlePanel = new QWidget(this);
    TitlePanel->setGeometry(0, 0, kWidth, kTitleHeight);
    theme::followBackground(TitlePanel, kTitle);
    // Mouse events on the strip go to eventFilter, which drags the frameless window.
    TitlePanel->installEventFilter(this);

    // The icon and the title let the pointer through, so a press on them still reaches the strip
    // and starts a drag.
    auto* icon = new PictureLabel(TitlePanel, QStringLiteral("appIcon"), QRect(8, 7, 27, 27), true);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    TitleLabel = makeLabel(TitlePanel, QRect(44, 0, kWidth - 100, kTitleHeight), 22, true);
    TitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    closeButton = makeButton(TitlePanel, QStringLiteral("historyClose"),
                             QRect(kWidth - 40, 6, 29, 29), kTitle);
    closeButton->OnClick = [this](TSimpleBitmapButton*) { close(); };
    // Asked each time a screen reader reads the button, so it follows the language in force.
    closeButton->spokenName = [] { return TR(QStringLiteral("Close window")); };
}

HistoryChart THistoryWindow::makeChart(const QRect& box, bool timeLabels,
                                       const std::vector<QColor>& lines) {
    // A chart with its two axes and one Line per colour; the line's series pieces are added later
    // by showLine.
    HistoryChart c;
    c.chart = new QChart;
    c.chart->legend()->hide();
    c.chart->setAnimationOptions(QChart::NoAnimation);
    c.chart->setBackgroundPen(Qt::NoPen);
    c.chart->setBackgroundRoundness(0);
    c.chart->setPlotAreaBackgroundVisible(true);
    c.chart->setMargins(QMargins());
    c.chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Axis numbers follow the locale's decimal separator, as the fields do.
    c.chart->setLocalizeNumbers(true);

    c.timeAxis = new QCategoryAxis;
    // Each time label stands at its own tick value rather than in the middle of a category.
    c.timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    styleAxis(c.timeAxis, timeLabels);
    c.valueAxis = new QValueAxis;
    c.valueAxis->setTickCount(c.valueTicks);
    styleAxis(c.valueAxis, true);
    c.chart->addAxis(c.timeAxis, Qt::AlignBottom);
    c.chart->addAxis(c.valueAxis, Qt::AlignLeft);
    for (const QColor& colour : lines)
        c.lines.push_back({colour, {}});

    c.view = new QChartView(c.chart, this); // the view owns the chart
    c.view->setGeometry(box);
    c.view->setFrameShape(QFrame::NoFrame);
    c.view->setRenderHint(QPainter::Antialiasing);
    // The chart takes no pointer events; they go to what lies beneath it in the window.
    c.view->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tab would stop on a chart, which shows no focus and takes no key: the keyboard looked lost.
    c.view->setFocusPolicy(Qt::NoFocus);
    placeChart(c, box, timeLabels);
    return c;
}

// The charts start with an empty box and the captions at one placeholder position; PlaceBody gives
// the real geometry.
void THistoryWindow::BuildCharts() {
    // Placed for the window's height by PlaceBody.
    auto caption = [&] {
        return makeLabel(this, QRect(kChartsLeft + kPlotLeft, kBodyTop + 8, 400, kCaptionHeight),
                         18);
    };
    TemperatureCaption = caption();
    // The temperature caption stays at kBodyTop + 8 in PlaceBody as well, so the legends created
    // at its height keep lining up with it; their widths come from Retranslate.
    const int legendTop = TemperatureCaption->y();
    ExternalLegend = makeLabel(this, QRect(0, legendTop, 0, kCaptionHeight), 18, false, kExternalLine);
    InternalLegend = makeLabel(this, QRect(0, legendTop, 0, kCaptionHeight), 18, false, kInternalLine);
    temperatureChart = makeChart(QRect(), false, {kExternalLine, kInternalLine});
    VoltageCaption = caption();
    voltageChart = makeChart(QRect(), false, {kVoltageLine});
    // Set after makeChart, which applied the default count, so the axis is told again.
    voltageChart.valueTicks = 3;
    voltageChart.valueAxis->setTickCount(voltageChart.valueTicks);
    PositionCaption = caption();
    positionChart = makeChart(QRect(), true, {kPositionLine});
    positionChart.valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    temperatureChart.valueAxis->setLabelFormat(QStringLiteral("%.1f"));
    voltageChart.valueAxis->setLabelFormat(QStringLiteral("%.2f"));

    // Dots at each compensation move's target position, drawn over the position chart on its own
    // axes.
    compensationMarks = new QScatterSeries;
    compensationMarks->setMarkerSize(6);
    // Added to the chart before its axes are attached, as attachAxis needs.
    positionChart.chart->addSeries(compensationMarks);
    compensationMarks->attachAxis(positionChart.timeAxis);
    compensationMarks->attachAxis(positionChart.valueAxis);

    // On each change of look all three charts, the internal legend and the marks are recoloured;
    // the internal legend uses shownLine so that it matches its darker line at night.
    theme::followLook(this, [this] {
        for (HistoryChart* c : {&temperatureChart, &voltageChart, &positionChart})
            colourChart(*c);
        QPalette legend = InternalLegend->palette();
        legend.setColor(QPalette::WindowText, shownLine(kInternalLine));
        InternalLegend->setPalette(legend);
        compensationMarks->setColor(theme::shown(kAccent));
        compensationMarks->setBorderColor(theme::shown(kAccent));
        if (isVisible())
            Refresh(); // the file line's colour
    });
}

void THistoryWindow::BuildCompensationPanel() {
    // x = 12 and width = 296 give the panel's margins; caption, field and unit columns start at
    // 12, 156 and 226.
    auto* panel = panel_ = new QWidget(this);
    const int x = 12, width = kPanelWidth - 2 * x;
    const int fieldLeft = 156, fieldWidth = 64, unitLeft = fieldLeft + fieldWidth + 6;

    CompensationCheck = new QCheckBox(panel);
    CompensationCheck->setGeometry(x, 10, width, 28);
    CompensationCheck->setFont(interfaceFont(20, true));
    CompensationCheck->setCursor(Qt::PointingHandCursor);
    theme::followStyleSheet(CompensationCheck, [] {
        return QStringLiteral("QCheckBox { color: %1; spacing: 8px; }")
                   .arg(theme::sheetColour(Qt::white)) +
               theme::checkIndicatorSheet(kBody);
    });

    // One setting row: a 140-pixel caption, a 64-pixel field and the unit to the panel's right
    // edge, all 24 pixels tall at `top`.
    auto row = [&](int top, QLabel** caption, QLineEdit** field, QLabel** unit) {
        *caption = makeLabel(panel, QRect(x, top, fieldLeft - x - 4, 24), 18);
        *field = makeField(panel, QRect(fieldLeft, top, fieldWidth, 24));
        *unit = makeLabel(panel, QRect(unitLeft, top, kPanelWidth - unitLeft - 4, 24), 18);
    };
    row(50, &CoefficientLabel, &CoefficientEdit, &CoefficientUnit);
    SourceLabel = makeLabel(panel, QRect(x, 84, fieldLeft - x - 4, 24), 18);
    // The two radios sit in the field column on the source row, each followed by its 60-pixel
    // label.
    ExternalRadio = makeRadio(panel, QRect(fieldLeft - 2, 88, 17, 17));
    ExternalRadioLabel = makeLabel(panel, QRect(fieldLeft + 16, 84, kRadioLabelWidth, 24), 18);
    InternalRadio = makeRadio(panel, QRect(fieldLeft + 84, 88, 17, 17));
    InternalRadioLabel = makeLabel(panel, QRect(fieldLeft + 102, 84, kRadioLabelWidth, 24), 18);
    row(118, &DeadBandLabel, &DeadBandEdit, &DeadBandUnit);
    row(152, &MaxStepLabel, &MaxStepEdit, &MaxStepUnit);

    StateLabel = makeLabel(panel, QRect(x, 184, width, 44), 16, false, kQuietText,
                           Qt::AlignLeft | Qt::AlignTop);
    StateLabel->setWordWrap(true);
    // Pictures of their own, whose corners are the colours they lie on.
    fitButton =
        makeButton(panel, QStringLiteral("historyButton"), QRect(x, 232, 112, 39), kRecess, 20);
    applyFitButton = makeButton(panel, QStringLiteral("historyButton"),
                                QRect(x + 124, 232, 112, 39), kRecess, 20);
    fitButton->OnClick = [this](TSimpleBitmapButton*) { FitButtonClick(); };
    applyFitButton->OnClick = [this](TSimpleBitmapButton*) { ApplyFitButtonClick(); };
    // Disabled until ShowFit finds a coefficient that can be applied.
    applyFitButton->setEnabled(false);
    FitLabel = makeLabel(panel, QRect(x, 276, width, 66), 16, false, Qt::white,
                         Qt::AlignLeft | Qt::AlignTop);
    FitLabel->setWordWrap(true);
    LogCaption = makeLabel(panel, QRect(x, 350, width, 24), 18, true);
    // Created 0 pixels tall; PlaceBody gives it the room left in the panel and works out how many
    // entries fit.
    LogLabel = makeLabel(panel, QRect(x, kLogTop, width, 0), 14, false, kQuietText,
                         Qt::AlignLeft | Qt::AlignTop);
    // PlaceBody moves it to 44 pixels above the panel's bottom.
    FileLabel = makeLabel(panel, QRect(x, 0, width, 40), 14, false, kQuietText,
                          Qt::AlignLeft | Qt::AlignBottom);
    FileLabel->setWordWrap(true);

    // The check and the fields write straight back to the settings; ShowSettings's guard keeps its
    // own changes from doing so.
    connect(CompensationCheck, &QCheckBox::toggled, this, [this] { TakeSettingsFromControls(); });
    // Switching the source toggles both radios; reacting only to the one turned on takes the
    // settings once per switch.
    for (QRadioButton* radio : {ExternalRadio, InternalRadio})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                TakeSettingsFromControls();
        });
    for (QLineEdit* field : {CoefficientEdit, DeadBandEdit, MaxStepEdit})
        connect(field, &QLineEdit::editingFinished, this, [this] { TakeSettingsFromControls(); });
    // Fills the new controls from the stored settings; Retranslate does so again once the units
    // are known.
    ShowSettings();
}

void THistoryWindow::fitHeight(int availableHeight) {
    // Out-of-range heights are pinned: the window never grows past kHeight or shrinks below
    // kLeastHeight, and an unchanged height does no work.
    const int height = std::clamp(availableHeight, kLeastHeight, kHeight);
    if (height == this->height())
        return;
    setFixedSize(kWidth, height);
    PlaceBody();
    if (isVisible())
        Refresh(); // the log's length
}

void THistoryWindow::PlaceBody() {
    // The charts share what the captions leave in the designed proportions, 206 : 112 : 161.
    int top = kBodyTop + 8;
    // The room is what the three 24-pixel captions, two 4-pixel gaps and a 10-pixel bottom margin
    // leave between the first caption and the window's bottom.
    const int room = height() - 10 - top - 3 * kCaptionHeight - 2 * 4;
    // Integer shares of 206 and 112 out of 479; the position chart takes the rest, so rounding
    // losses go to it. With room 479 the charts are 206, 112 and 161 pixels tall.
    const int heights[] = {room * 206 / 479, room * 112 / 479};
    const std::pair<QLabel*, HistoryChart*> rows[] = {{TemperatureCaption, &temperatureChart},
                                                      {VoltageCaption, &voltageChart},
                                                      {PositionCaption, &positionChart}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        rows[i].first->move(rows[i].first->x(), top);
        top += kCaptionHeight;
        // The last chart runs to 10 pixels above the bottom, which after the first two rows equals
        // the remaining third share plus the truncation.
        const int chartHeight = i < 2 ? heights[i] : height() - 10 - top;
        placeChart(*rows[i].second, QRect(kChartsLeft, top, kChartsWidth, chartHeight), i == 2);
        top += chartHeight + 4;
    }
    // The log shows the latest entries that its room holds, one a line.
    const int panelHeight = height() - kPanelTop - 12;
    panel_->setGeometry(kPanelLeft, kPanelTop, kPanelWidth, panelHeight);
    // Example: a logHeight of 120 with a line spacing of 17 gives 7 entries; a logHeight of zero
    // or less still gives 1.
    const int logHeight = panelHeight - kLogRoomBelow - kLogTop;
    LogLabel->resize(LogLabel->width(), logHeight);
    logEntries_ =
        std::clamp(logHeight / LogLabel->fontMetrics().lineSpacing(), 1, kLogEntries);
    // 40 pixels tall, so its bottom ends 4 pixels above the panel's.
    FileLabel->move(FileLabel->x(), panelHeight - 44);
}

void THistoryWindow::Retranslate() {
    const QString degree = degreeUnit();
    TitleLabel->setText(TR(QStringLiteral("Session history")));
    // Tells a listening screen reader to ask the close box's spokenName again in the new language.
    nameChanged(closeButton);
    setWindowTitle(TitleLabel->text()); // the task bar's name for it
    TemperatureCaption->setText(TR(QStringLiteral("Temperature")) + QStringLiteral(" (") + degree +
                                u')');
    ExternalLegend->setText(TR(QStringLiteral("External")));
    InternalLegend->setText(TR(QStringLiteral("Internal")));
    // The legend stands at the right end of the caption line, internal last.
    const int right = kChartsLeft + kChartsWidth - kPlotRight;
    const int internalWidth = InternalLegend->sizeHint().width();
    const int externalWidth = ExternalLegend->sizeHint().width();
    InternalLegend->setGeometry(right - internalWidth, InternalLegend->y(), internalWidth,
                                kCaptionHeight);
    ExternalLegend->setGeometry(right - internalWidth - 16 - externalWidth, ExternalLegend->y(),
                                externalWidth, kCaptionHeight);
    VoltageCaption->setText(TR(QStringLiteral("Supply voltage")) + QStringLiteral(" (V)"));
    PositionCaption->setText(TR(QStringLiteral("Focuser position")) + QStringLiteral(" (") +
                             TR(QStringLiteral("steps")) + u')');

    CompensationCheck->setText(TR(QStringLiteral("Temperature compensation")));
    CoefficientLabel->setText(TR(QStringLiteral("Coefficient")));
    CoefficientUnit->setText(TR(QStringLiteral("steps")) + u'/' + degree);
    SourceLabel->setText(TR(QStringLiteral("Source")));
    ExternalRadioLabel->setText(TR(QStringLiteral("External")));
    InternalRadioLabel->setText(TR(QStringLiteral("Internal")));
    DeadBandLabel->setText(TR(QStringLiteral("Dead band")));
    DeadBandUnit->setText(degree);
    MaxStepLabel->setText(TR(QStringLiteral("Maximum per step")));
    MaxStepUnit->setText(TR(QStringLiteral("steps")));
    // The fields and radio buttons stand apart from their captions: a screen reader is given
    // the caption and unit as their names.
    auto named = [](QWidget* field, const QLabel* caption, const QLabel* unit) {
        // For example the dead band field becomes "Dead band (°C)" in English.
        field->setAccessibleName(caption->text() + QStringLiteral(" (") + unit->text() + u')');
    };
    named(CoefficientEdit, CoefficientLabel, CoefficientUnit);
    named(DeadBandEdit, DeadBandLabel, DeadBandUnit);
    named(MaxStepEdit, MaxStepLabel, MaxStepUnit);
    ExternalRadio->setAccessibleName(SourceLabel->text() + u' ' + ExternalRadioLabel->text());
    InternalRadio->setAccessibleName(SourceLabel->text() + u' ' + InternalRadioLabel->text());
    fitButton->setText(TR(QStringLiteral("FIT")));
    applyFitButton->setText(TR(QStringLiteral("APPLY")));
    // setText on these buttons does not repaint, so the new captions are drawn by these updates.
    fitButton->update();
    applyFitButton->update();
    LogCaption->setText(TR(QStringLiteral("Compensation log")));
    // The coefficient and dead band depend on the degree unit, so they are rewritten; ShowFit does
    // the same for the fit text.
    ShowSettings();
    ShowFit();
    if (isVisible())
        Refresh(); // otherwise when shown
}

void THistoryWindow::setFahrenheit(bool fahrenheit) {
    // An unchanged unit does nothing; a new one goes through Retranslate, which rewrites every
    // unit, field and, when visible, chart.
    if (fahrenheit == fahrenheit_)
        return;
    fahrenheit_ = fahrenheit;
    Retranslate();
}

QString THistoryWindow::degreeUnit() const {
    return fahrenheit_ ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
}

QString THistoryWindow::temperatureText(double celsius) const {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Two decimals kept, trailing zeros included, unlike shownNumber: 21.3 in Celsius shows as
    // "21.30 °C".
    return locale.toString(shownTemperature(celsius, fahrenheit_), 'f', 2) +
           (u' ' + degreeUnit());
}

QString THistoryWindow::differenceText(double celsius) const {
    // Goes through shownDifference rather than shownTemperature and keeps its sign, trimmed as
    // shownNumber trims it.
    return signedNumber(shownDifference(celsius, fahrenheit_), 2) +
           (u' ' + degreeUnit());
}

namespace {

// Puts the pieces of a line into the chart, reusing its series; temperatures in the unit chosen.
void showLine(HistoryChart& c, std::size_t line, const std::vector<QList<QPointF>>& pieces,
              bool fahrenheit, double& lo, double& hi) {
    // Series are added until there is one per piece and are never removed here; pieces beyond
    // those of this refresh are cleared, not deleted, and reused next time.
    HistoryChart::Line& l = c.lines[line];
    while (l.pieces.size() < pieces.size()) {
        auto* series = new QLineSeries;
        series->setPen(QPen(shownLine(l.colour), 1.5));
        c.chart->addSeries(series);
        series->attachAxis(c.timeAxis);
        series->attachAxis(c.valueAxis);
        l.pieces.push_back(series);
    }
    for (std::size_t i = 0; i < l.pieces.size(); ++i) {
        if (i >= pieces.size()) {
            l.pieces[i]->clear();
            continue;
        }
        // A copy, since the pieces come in const and only the drawn values are converted.
        QList<QPointF> points = pieces[i];
        for (QPointF& p : points) {
            p.setY(shownTemperature(p.y(), fahrenheit));
            // lo and hi run on across calls, so both temperature lines share one value range.
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
        l.pieces[i]->replace(points);
    }
}

void setValueRange(const HistoryChart& c, double lo, double hi, double shortest) {
    const double middle = (lo + hi) / 2;
    // The data's span plus 10% on each side, or the shortest span around the middle when the data
    // is flatter: lo 10, hi 14, shortest 1 give middle 12 and half 2.2, so the axis asks for 9.8
    // to 14.2.
    const double half = std::max((hi - lo) * 0.55, shortest / 2);
    // Round ticks worked out here: the axis's own nice numbers add ticks as the data goes on,
    // until their labels no longer fit and are cut short. Without data, from zero up.
    // Values that never go below zero are drawn from zero at the lowest: a night at positions
    // 0 to 609000 had its axis from -500000, most of the chart empty.
    const double bottom = lo >= 0 ? std::max(middle - half, 0.0) : middle - half;
    // Without data lo is still +infinity and hi -infinity, so lo > hi chooses the range 0 to
    // shortest. For positions 0 to 1000 with shortest 100, middle - half is -50, so the bottom is
    // held at 0.
    const ValueTicks ticks = lo > hi ? roundValueTicks(0, shortest, c.valueTicks)
                                     : roundValueTicks(bottom, middle + half, c.valueTicks);
    // Range and tick count both come from roundValueTicks, whose round ticks may widen the range
    // asked for.
    c.valueAxis->setRange(ticks.min, ticks.max);
    c.valueAxis->setTickCount(ticks.count);
}

} // namespace

void THistoryWindow::Refresh() {
    // The charts first, then the panel's texts; ShowFile last, since it also takes the file line's
    // colour in the current look.
    RefreshCharts();
    ShowState();
    ShowLog();
    ShowFile();
}

void THistoryWindow::RefreshCharts() {
    const std::vector<HistoryRow>& rows = history_.rows();
    qint64 t0, t1;
    // Without rows the axis shows the half hour up to now; otherwise from the first row to the
    // last, stretched to half an hour.
    if (rows.empty()) {
        t1 = QDateTime::currentMSecsSinceEpoch();
        t0 = t1 - kShortestSpanMs;
    } else {
        t0 = rows.front().ms;
        t1 = std::max(rows.back().ms, t0 + kShortestSpanMs);
    }
    // Each line is reduced with the plot's width in pixels as its column count.
    const int columns = kChartsWidth - kPlotLeft - kPlotRight;

    double lo = INFINITY, hi = -INFINITY;
    showLine(temperatureChart, 0, minMaxSegments(rows, &HistoryRow::external, t0, t1, columns),
             fahrenheit_, lo, hi);
    showLine(temperatureChart, 1, minMaxSegments(rows, &HistoryRow::internal, t0, t1, columns),
             fahrenheit_, lo, hi);
    // Temperature ranges are at least 1 degree of the shown unit, voltage 0.2 V and position 100
    // steps.
    setValueRange(temperatureChart, lo, hi, 1.0);
    lo = INFINITY, hi = -INFINITY;
    showLine(voltageChart, 0, minMaxSegments(rows, &HistoryRow::voltage, t0, t1, columns), false,
             lo, hi);
    setValueRange(voltageChart, lo, hi, 0.2);
    lo = INFINITY, hi = -INFINITY;
    showLine(positionChart, 0, minMaxSegments(rows, &HistoryRow::position, t0, t1, columns),
             false, lo, hi);

    QList<QPointF> marks;
    for (const CompensationEvent& e : history_.events()) {
        // Only moves made since t0 are marked, and their targets widen the position range so that
        // no mark falls outside the chart.
        if (e.decision.kind == TemperatureCompensation::Decision::Move && e.ms >= t0) {
            marks.append(QPointF(static_cast<double>(e.ms), e.decision.to));
            lo = std::min<double>(lo, e.decision.to);
            hi = std::max<double>(hi, e.decision.to);
        }
    }
    compensationMarks->replace(marks);
    setValueRange(positionChart, lo, hi, 100);
    // The local offset at t0, in milliseconds, so that the ticks round to local clock times; the
    // whole span uses the offset in force at t0.
    const qint64 utcOffset = QDateTime::fromMSecsSinceEpoch(t0).offsetFromUtc() * 1000LL;
    const std::vector<qint64> ticks = roundTimeTicks(t0, t1, utcOffset, kTimeTicks);
    for (HistoryChart* c : {&temperatureChart, &voltageChart, &positionChart}) {
        // All old time labels are removed first, since a category axis keeps its categories from
        // one refresh to the next.
        for (const QString& label : c->timeAxis->categoriesLabels())
            c->timeAxis->remove(label);
        // Categories are appended from t0, each label ending at its tick's value.
        c->timeAxis->setStartValue(static_cast<double>(t0));
        for (const qint64 tick : ticks)
            c->timeAxis->append(QDateTime::fromMSecsSinceEpoch(tick).toString(QStringLiteral("HH:mm")),
                                static_cast<double>(tick));
        c->timeAxis->setRange(static_cast<double>(t0), static_cast<double>(t1));
    }
}

// What the compensation is doing.
void THistoryWindow::ShowState() {
    // Every state the compensation reports has its own line of text; Watching shows both
    // temperatures with two decimals.
    const TemperatureCompensation& comp = history_.compensation();
    switch (comp.state()) {
    case TemperatureCompensation::State::Off:
        StateLabel->setText(TR(QStringLiteral("Compensation is off")));
        break;
    case TemperatureCompensation::State::NoReading:
        StateLabel->setText(TR(QStringLiteral("Waiting for a temperature reading")));
        break;
    case TemperatureCompensation::State::Busy:
        StateLabel->setText(
            TR(QStringLiteral("Waiting until the focuser has been left alone for 10 seconds")));
        break;
    case TemperatureCompensation::State::Watching:
        StateLabel->setText(TR(QStringLiteral("Now %1, at the last focus %2"))
                                .arg(temperatureText(comp.smoothed().value_or(0)),
                                     temperatureText(comp.reference().value_or(0))));
        break;
    }
}

// What the compensation did, newest first, as many entries as the log has room for.
void THistoryWindow::ShowLog() {
    QStringList log;
    const auto& events = history_.events();
    // From the newest event backwards, stopping at the number of entries PlaceBody found room for.
    for (auto it = events.rbegin(); it != events.rend() && log.size() < logEntries_; ++it)
        log.append(QDateTime::fromMSecsSinceEpoch(it->ms).toString(QStringLiteral("HH:mm:ss")) +
                   QStringLiteral("  ") + decisionText(it->decision));
    LogLabel->setText(log.join(u'\n'));
}

QString THistoryWindow::decisionText(const TemperatureCompensation::Decision& d) const {
    switch (d.kind) {
    case TemperatureCompensation::Decision::Reference:
        return TR(QStringLiteral("Focus reference %1 at %2 steps"))
            .arg(temperatureText(d.reference))
            .arg(d.to);
    case TemperatureCompensation::Decision::Move:
        // Example: change 0.5, from 4500, to 4512 reads "+0.5 °C: moved +12 steps to 4512" in
        // Celsius.
        return TR(QStringLiteral("%1: moved %2 steps to %3"))
            .arg(differenceText(d.change))
            .arg(signedNumber(d.to - d.from, 0))
            .arg(d.to);
    case TemperatureCompensation::Decision::FellShort:
        return TR(QStringLiteral("%1 not reached, stopped at %2")).arg(d.to).arg(d.from);
    // Any kind other than the three above is reported as held at the end of the travel.
    default:
        return TR(QStringLiteral("%1: held at the end of the travel"))
            .arg(differenceText(d.change));
    }
}

void THistoryWindow::ShowFile() {
    // Rows lost while the file could not be written stay told once it can be again: the file
    // lacks them.
    const bool failed = history_.writeFailed();
    const int unwritten = history_.unwrittenRows();
    const QString path = history_.filePath();
    const auto text = [&](const QString& shownPath) {
        if (failed)
            return TR(QStringLiteral("The history file cannot be written: %1")).arg(shownPath);
        if (unwritten > 0)
            return TR(QStringLiteral("History file: %1 (rows not written: %2)"))
                .arg(shownPath, QString::number(unwritten));
        return TR(QStringLiteral("History file: %1")).arg(shownPath);
    };
    const QString whole = text(path);
    // Fitting is redone only when the text or the label's size differs from the last fitted pair,
    // since it measures the text once per step.
    if (whole != fittedFileLine_.text || FileLabel->size() != fittedFileLine_.room) {
        fittedFileLine_ = {whole, FileLabel->size()};
        // A program installed in a deep folder: its lines cut the path before the file's name.
        // The path gives up its middle instead, and the tooltip shows it whole.
        const QFontMetrics metrics = FileLabel->fontMetrics();
        const QRect room(QPoint(), FileLabel->size());
        QString shown = path;
        // The first pass tests the whole path; each further pass shortens the path by one average
        // character width, with the middle elided, until the wrapped line fits the label's height
        // or the width runs out.
        for (int width = metrics.horizontalAdvance(path);
             width > 0 && metrics.boundingRect(room, Qt::TextWordWrap, text(shown)).height() >
                              room.height();
             width -= metrics.averageCharWidth())
            shown = metrics.elidedText(path, Qt::ElideMiddle, width);
        FileLabel->setText(text(shown));
        // A tooltip only when the path was shortened; otherwise it is cleared.
        FileLabel->setToolTip(shown == path ? QString() : whole);
    }
    QPalette pal = FileLabel->palette();
    // Set on each call, so Refresh after a change of look recolours it; warnings take the internal
    // line's red.
    pal.setColor(QPalette::WindowText,
                 theme::shown(failed || unwritten > 0 ? kInternalLine : kQuietText));
    FileLabel->setPalette(pal);
}

void THistoryWindow::ShowSettings() {
    const CompensationSettings& s = history_.settings();
    // Setting the controls fires their toggled signals; with this flag set
    // TakeSettingsFromControls returns at once, so showing never writes back.
    showingSettings_ = true;
    CompensationCheck->setChecked(s.enabled);
    // The coefficient and dead band are shown in the chosen degree, with up to two decimals.
    CoefficientEdit->setText(shownNumber(shownCoefficient(s.coefficient, fahrenheit_), 2));
    (s.source == TemperatureSource::External ? ExternalRadio : InternalRadio)->setChecked(true);
    DeadBandEdit->setText(shownNumber(shownDifference(s.deadBand, fahrenheit_), 2));
    MaxStepEdit->setText(QString::number(s.maxStep));
    showingSettings_ = false;
}

void THistoryWindow::TakeSettingsFromControls() {
    // Changes made by ShowSettings are not taken.
    if (showingSettings_)
        return;
    CompensationSettings s = history_.settings();
    s.enabled = CompensationCheck->isChecked();
    s.source = InternalRadio->isChecked() ? TemperatureSource::Internal : TemperatureSource::External;
    if (s.source != history_.settings().source) {
        // A new source discards the shown fit, whose slope was measured against the other
        // temperature.
        shownFit.reset(); // a fit of the other sensor's temperatures
        ShowFit();
    }
    // A value that is not a number, or out of its range, is not taken: the field shows the
    // value in force again.
    if (const auto v = typedNumber(CoefficientEdit->text())) {
        const double perCelsius = coefficientFromShown(*v, fahrenheit_);
        // Taken only when valid and when the field's text differs from how the stored value shows:
        // a stored 1.234 shows "1.23", and an untouched field would otherwise replace it with
        // 1.23.
        if (validCoefficient(perCelsius) &&
            shownNumber(shownCoefficient(s.coefficient, fahrenheit_), 2) != CoefficientEdit->text())
            s.coefficient = perCelsius;
    }
    if (const auto v = typedNumber(DeadBandEdit->text())) {
        const double celsius = differenceFromShown(*v, fahrenheit_);
        if (validDeadBand(celsius) &&
            shownNumber(shownDifference(s.deadBand, fahrenheit_), 2) != DeadBandEdit->text())
            s.deadBand = celsius;
    }
    bool ok = false;
    // The maximum step is a plain integer, read with surrounding blanks ignored.
    const int maxStep = MaxStepEdit->text().trimmed().toInt(&ok);
    if (ok && validMaxStep(maxStep))
        s.maxStep = maxStep;
    history_.setSettings(s); // a change redraws the window
    // Rewrites every field from the settings now in force, so a rejected entry shows the previous
    // value again.
    ShowSettings();
}

void THistoryWindow::FitButtonClick() {
    shownFit = history_.fit();
    // A new fit can be applied again, even if the last one was.
    fitApplied = false;
    ShowFit();
}

namespace {

// The coefficient APPLY would take, when the fit gives one a user may set: one beyond the
// limits would be in force tonight and refused by the settings file at the next start.
std::optional<double> applicableCoefficient(const std::optional<FocusFit>& fit) {
    if (!fit || !fit->ok)
        return std::nullopt;
    // Rounded to hundredths as the field shows it: a slope of 1.236 steps per degree gives 1.24.
    const double coefficient = std::round(fit->slope * 100) / 100;
    return validCoefficient(coefficient) ? std::optional<double>(coefficient) : std::nullopt;
}

} // namespace

void THistoryWindow::ApplyFitButtonClick() {
    const std::optional<double> coefficient = applicableCoefficient(shownFit);
    // Nothing happens without an applicable coefficient or once this fit has been applied.
    if (!coefficient || fitApplied)
        return;
    CompensationSettings s = history_.settings();
    s.coefficient = *coefficient;
    fitApplied = true;
    history_.setSettings(s);
    ShowSettings();
    ShowFit();
}

void THistoryWindow::ShowFit() {
    // APPLY is enabled only for a successful fit whose coefficient is valid and not yet applied.
    applyFitButton->setEnabled(applicableCoefficient(shownFit) && !fitApplied);
    if (!shownFit) {
        FitLabel->clear();
        return;
    }
    const FocusFit& f = *shownFit;
    if (!f.ok) {
        FitLabel->setText(
            TR(QStringLiteral("Too few focus positions: %1 found, at least %2 over %3 are needed."))
                .arg(f.points)
                .arg(kMinFitPoints)
                .arg(shownNumber(shownDifference(kMinFitSpan, fahrenheit_), 1) +
                     (u' ' + degreeUnit())));
        return;
    }
    const QString unit = TR(QStringLiteral("steps")) + u'/' +
                         degreeUnit();
    // The slope and its error are shown per degree of the chosen unit.
    FitLabel->setText(TR(QStringLiteral("Fit over %1 focus positions")).arg(f.points) + u'\n' +
                      shownNumber(shownCoefficient(f.slope, fahrenheit_), 2) +
                      QStringLiteral(" \u00B1 ") +
                      shownNumber(shownCoefficient(f.slopeError, fahrenheit_), 2) + u' ' + unit +
                      u'\n' +
                      TR(QStringLiteral("Quality: R\u00B2 %1, scatter %2 steps"))
                          .arg(QLocale().toString(std::floor(f.rSquared * 1000 + 1e-9) / 1000, 'f', 3),
                               shownNumber(f.rms, 0)));
}

bool THistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != TitlePanel)
        return QWidget::eventFilter(watched, event);
    // Only press, move and release on the title strip are taken; every other event goes on as
    // usual.
    const auto type = titleEventType(event);
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The press starts a drag with the position inside the strip, the moves carry the window, and
    // the release ends the drag.
    if (type == QEvent::MouseButtonPress)
        beginTitleDrag(this, TitlePanel, pos.x(), pos.y());
    else if (type == QEvent::MouseMove)
        continueTitleDrag(this, pos.x(), pos.y());
    else
        endTitleDrag(TitlePanel);
    // Taken, so the strip itself does not handle these events.
    return true;
}

void THistoryWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Covers the whole window, as WA_OpaquePaintEvent requires.
    p.fillRect(rect(), theme::shown(kBody));
    p.fillRect(QRect(0, kTitleHeight, kWidth, kSeparatorHeight), theme::shown(kSeparator));
    // The compensation's recessed panel with its one-pixel frame.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::shown(kSeparator), 1));
    p.setBrush(theme::shown(kRecess));
    // Offsetting by half a pixel puts the 1-pixel antialiased frame on whole pixels; its height
    // follows the panel that PlaceBody sized.
    p.drawRoundedRect(QRectF(kPanelLeft - 0.5, kPanelTop - 0.5, kPanelWidth, panel_->height()), 6,
                      6);
}

void THistoryWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes it as its close box does, as it leaves the advanced settings.
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void THistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Updates made while hidden were skipped, so everything is redrawn on showing.
    Refresh();
}
