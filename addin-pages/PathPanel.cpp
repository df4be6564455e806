#include "addin-pages/PathPanel.h"

#include "addin-pages/PageLook.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace tellora {

namespace {

constexpr const char* kRowCaptions[] = { "Voice Messages", "Photo Messages", "Voice Diary" };
constexpr int kPathCount = 3;
constexpr const char* kTag = "Tag";

} // namespace

PathPanel::PathPanel(QWidget* parent, const QRect& bounds, IZavForm& dlg)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("panPaths"));
    setGeometry(bounds);
    setFrameShape(QFrame::NoFrame);
    const ZavSkin& skin = page_look::hostSkin(dlg);
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());

    QLabel* previous = nullptr;
    for (int index = 1; index <= kPathCount; ++index) {
        auto* label = new QLabel(tellora::translate(kRowCaptions[index - 1]), this);
        label->setObjectName(QStringLiteral("lblPath%1").arg(index));
        const int top = previous ? previous->geometry().bottom() + 1 + 7 : 5;
        label->setGeometry(previous ? previous->x() : 0, top, 100, 20);
        QFont small = label->font();
        small.setPointSize(8);
        label->setFont(small);

        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edPath%1").arg(index));
        edit->setProperty(kTag, index);
        edit->setGeometry(108, top - 2, width() - 108 - 131, 20);
        edit->setFont(small);
        // Only "Change…" stores a folder: a typed path would show as chosen and never be kept.
        edit->setReadOnly(true);
        edit->setText(
            AppProps::getStringProperty(AppProps::subKey(QStringLiteral("Paths")), pathValueName(index)));
        QPalette white = edit->palette();
        white.setColor(QPalette::Base, Qt::white);
        white.setColor(QPalette::Text, colorToQColor(skin.WhiteForeground()));
        edit->setPalette(white);

        TOzSpeedButton* button = skin.ButtonBuilder().createButton(this, 90, true);
        button->setObjectName(QStringLiteral("btnPath%1").arg(index));
        button->setProperty(kTag, index);
        button->move(edit->geometry().right() + 1 + 8, top - 6);
        button->setCaption(tellora::translate("Change") + QStringLiteral("…"));
        connect(button, &TOzSpeedButton::OnClick, this, [this, index] { changePathClick(index); });
        previous = label;
    }
}

QString PathPanel::pathValueName(int pathIndex)
{
    switch (pathIndex) {
    case 1:
        return QStringLiteral("NotesDirectory");
    case 2:
        return QStringLiteral("FotoDirectory");
    case 3:
        return QStringLiteral("DiaryDirectory");
    default:
        throw Exception(QStringLiteral("PathIndex of %1 is not valid").arg(pathIndex));
    }
}

bool PathPanel::isSameFolder(const QString& chosen, const QString& shown)
{
    if (shown.isEmpty())
        return false;
    const QFileInfo a(chosen);
    const QFileInfo b(shown);
    if (a.exists() && b.exists())
        return a.canonicalFilePath() == b.canonicalFilePath();
    return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}

void PathPanel::changePathClick(int pathIndex)
{
    QLineEdit* edit = nullptr;
    for (QLineEdit* candidate : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (candidate->property(kTag).toInt() == pathIndex) {
            edit = candidate;
            break;
        }
    if (!edit)
        throw Exception(QStringLiteral("No edit control with pathIndex %1 found").arg(pathIndex));
    const QString chosen
        = UserDialogs::instance()->askDirectory(tellora::translate("Select directory"), edit->text());
    if (chosen.isEmpty() || isSameFolder(chosen, edit->text()))
        return;
    const QString fullPath = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    AppProps::setStringProperty(
        AppProps::subKey(QStringLiteral("Paths")), pathValueName(pathIndex), fullPath);
    edit->setText(fullPath);
    ErrorHandler::instance().info(
        tellora::translate("Please close and re-open this program for changes to take effect."));
}

void PathPanel::skinChanged(const ZavSkin& skin)
{
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    for (QObject* child : children())
        skin.applyToComponent(child);
}

} // namespace tellora
