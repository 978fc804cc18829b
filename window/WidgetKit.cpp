#include "window/WidgetKit.h"
#include "controls/VaskelControls.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

QLabel* makePicture(QWidget* parent, const QString& resource, const QRect& box, bool stretch,
                    PictureLabel::Decode decode) {
    auto* label = new PictureLabel(parent, resource, box, stretch, decode);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* makeText(QWidget* parent, const QString& text, const QRect& box, int fontHeight,
                 const QColor& colour, Qt::Alignment align, bool bold) {
    return setUpText(new QLabel(parent), text, box, fontHeight, colour, align, bold);
}

QLabel* setUpText(QLabel* label, const QString& text, const QRect& box, int fontHeight,
                  const QColor& colour, Qt::Alignment align, bool bold) {
    // Translations and the focuser's texts are shown as written, never read as markup: a
    // "<br>" would push the rest of a one-line caption out of its box.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(box);
    label->setFont(interfaceFont(fontHeight, bold));
    label->setAlignment(align);
    theme::followTextColour(label, colour);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

namespace {

// A text button as a screen reader sees it: a button named by its caption, not a frame around a
// text, and one it can press.
class TextButton : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    std::function<void()> pressed;
    QLabel* caption = nullptr;
};

class TextButtonAccessible : public QAccessibleWidget {
public:
    explicit TextButtonAccessible(TextButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}
    TextButton& button() const { return *static_cast<TextButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? button().caption->text() : QAccessibleWidget::text(t);
    }
    // The caption is told as the button's name, not as a text of its own inside it.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction()}; }
    // Once the screen reader has its answer, as for the image buttons.
    void doAction(const QString& action) override {
        if (action != pressAction())
            return;
        QTimer::singleShot(0, widget(), [button = &button()] {
            if (button->isEnabled() && button->pressed)
                button->pressed();
        });
    }
};

class ActingLabelAccessible : public QAccessibleWidget {
public:
    explicit ActingLabelAccessible(TElidingLabel* label)
        : QAccessibleWidget(label, QAccessible::Button) {}
    TElidingLabel& label() const { return *static_cast<TElidingLabel*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString shown = oneLineText(label().text());
        return label().caption ? label().caption->text() + QStringLiteral(": ") + shown : shown;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action != pressAction())
            return;
        QTimer::singleShot(0, widget(), [label = &label()] {
            if (label->isEnabled() && label->pressed)
                label->pressed();
        });
    }
};

QAccessibleInterface* textButtonAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TextButton"))
        return new TextButtonAccessible(static_cast<TextButton*>(object));
    // Any other eliding label is a text, as the toolkit tells it.
    if (className == QLatin1String("TElidingLabel") && static_cast<TElidingLabel*>(object)->pressed)
        return new ActingLabelAccessible(static_cast<TElidingLabel*>(object));
    return nullptr;
}

} // namespace

QFrame* makeTextButton(QWidget* parent, const QString& text, const QRect& box, int fontHeight,
                       QLabel** labelOut, std::function<void()> pressed) {
    static const bool described = (QAccessible::installFactory(textButtonAccessible), true);
    (void)described;
    auto* panel = new TextButton(parent);
    panel->pressed = std::move(pressed);
    panel->setGeometry(box);
    panel->setCursor(Qt::PointingHandCursor);
    auto* label = makeText(panel, text, QRect(0, 0, box.width(), box.height()), fontHeight,
                           Qt::white, Qt::AlignCenter);
    theme::followStyleSheet(panel, [] {
        return QStringLiteral("QFrame { background: %1; border: 1px solid %2; }")
            .arg(theme::sheetColour(palette::kPanel), theme::sheetColour(palette::kFrame));
    });
    theme::followStyleSheet(label, [] {
        return QStringLiteral("QLabel { border: none; background: transparent; color: %1; }")
            .arg(theme::sheetColour(Qt::white));
    });
    panel->caption = label;
    if (labelOut)
        *labelOut = label;
    return panel;
}

void TDropDownCombo::showPopup() {
    if (beforePopup && !beforePopup())
        return;
    if (!listOpened_) {
        listOpened_ = true;
        setStyleSheet(styleSheetNow());
    }
    QComboBox::showPopup();
}

QString TDropDownCombo::styleSheetNow() const {
    const QString box = theme::dropDownBoxSheet(2, kArrowZoneWidth);
    return listOpened_ ? box + theme::dropDownViewSheet() : box;
}

void TDropDownCombo::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void TDropDownCombo::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::shown(Qt::white));
    const QPointF c(width() - kArrowZoneWidth / 2.0, height() / 2.0);
    painter.drawPolygon(QPolygonF{c + QPointF(-4, -2), c + QPointF(4, -2), c + QPointF(0, 3)});
    // With the keyboard, a light rim as the wizard's list has: a thin caret alone showed that
    // an arrow key would choose another port or language.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(theme::shown(palette::kFocusRim));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

QString TElidingLabel::oneLine() const {
    // Drawn as lines, a line end showed two cut halves in a row one line high.
    return oneLineText(text());
}

bool TElidingLabel::cutShort() const {
    const QString line = oneLine();
    return line != text() || fontMetrics().horizontalAdvance(line) > contentsRect().width();
}

void TElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = contentsRect();
    // Elided only when it does not fit: eliding the three readings that fit, shown at start,
    // took some 10 ms from the first paint.
    const QString line = oneLine();
    const QString shown =
        cutShort() ? fontMetrics().elidedText(line, Qt::ElideRight, box.width()) : line;
    style()->drawItemText(&painter, box, static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

bool TElidingLabel::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !cutShort())
        return QLabel::event(event);
    showPlainToolTip(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    return true;
}

#include "WidgetKit.moc"
