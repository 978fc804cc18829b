// What assistive tools (a screen reader) are told of the controls drawn from pictures: to the
// toolkit they are bare widgets, nameless and of no role. Answered when asked, so the window
// does no work for it while no such tool is listening.

#include "controls/VaskelControls.h"

#include <QAccessibleWidget>
#include <QTimer>

namespace {

class ImageButtonAccessible : public QAccessibleWidget {
public:
    explicit ImageButtonAccessible(TSimpleBitmapButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    TSimpleBitmapButton* button() const { return static_cast<TSimpleBitmapButton*>(widget()); }

    // The caption as drawn; a button with none (an arrow, a close box) is named by its owner.
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        if (!button()->Text().isEmpty() || !button()->spokenName)
            return oneLineText(button()->Text());
        return button()->spokenName();
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->OnClick)
            names.prepend(pressAction());
        return names;
    }

    // Pressed as a click pressed it: nothing while disabled. The handler runs once the screen
    // reader has its answer: one that opens a dialog would keep it waiting until the dialog
    // closed, and the screen reader gives up on it meanwhile.
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        QTimer::singleShot(0, button(), [button = button()] {
            if (!button->isEnabled() || !button->OnClick)
                return;
            const TSimpleBitmapButton::Handler call = button->OnClick; // it may replace itself
            call(button);
        });
    }
};

class VerticalLabelAccessible : public QAccessibleWidget {
public:
    explicit VerticalLabelAccessible(TVerticalLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<TVerticalLabel*>(widget())->Text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* controlsAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TSimpleBitmapButton"))
        return new ImageButtonAccessible(static_cast<TSimpleBitmapButton*>(object));
    if (className == QLatin1String("TVerticalLabel"))
        return new VerticalLabelAccessible(static_cast<TVerticalLabel*>(object));
    return nullptr;
}

} // namespace

void installControlsAccessible() {
    static const bool installed = (QAccessible::installFactory(controlsAccessible), true);
    (void)installed;
}

void nameChanged(QWidget* control) {
    // Nobody listens unless an assistive tool has asked: then its copy of the name is stale.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
