/*
 * Makes a step's error label and, after settings were stored, either hides it or fills it with the
 * reason of the failure.
 */
#include "wizards/StepErrorLabel.h"

#include "common/UserDialogs.h"

#include <QLabel>

namespace tellora {

QLabel* makeStepErrorLabel(QWidget* step, int top)
{
    auto* label = new QLabel(step);
    label->setObjectName(QStringLiteral("lblError"));
    label->setGeometry(24, top, 400, 60);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->hide();
    return label;
}

bool settingsStoredOrSaid(const AppProps::WriteCheck& check, QLabel* label, const QString& what)
{
    if (check.allStored()) {
        // Clears away the message of an earlier failed attempt once a later one succeeds.
        label->hide();
        return true;
    }
    // The reason follows `what` after one space, so `what` brings its own punctuation.
    label->setText(what + u' ' + AppProps::lastWriteFailure());
    label->show();
    UserDialogs::instance()->beep();
    return false;
}

} // namespace tellora
