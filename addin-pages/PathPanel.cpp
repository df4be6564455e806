/*
 * Builds three rows of caption, folder field and button, and stores a folder once the user picks
 * another one. A row's index, 1 to 3, ties everything together: it selects the caption, the stored
 * value's name and, through the property on the field, the field that a click updates. The later
 * layout and skin passes keep no pointers to the controls but search the panel's children by type.
 */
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
#include <algorithm>

namespace tellora {

namespace {

// In the order of the path indexes, so entry 0 belongs to index 1 in pathValueName. kPathCount
// must not exceed the number of entries.
constexpr const char* kRowCaptions[] = { "Voice Messages", "Photo Messages", "Voice Diary" };
constexpr int kPathCount = 3;
constexpr const char* kTag = "Tag";
// A row at the ordinary size: the caption, the gap before the folder field, the room right of the
// field for its button, and the button's centre width.
constexpr int kPathLabelWidth = 100;
constexpr int kPathLabelHeight = 20;
constexpr int kPathEditGap = 8;
constexpr int kPathButtonRoom = 131;
constexpr int kPathButtonWidth = 90;

} // namespace

PathPanel::PathPanel(QWidget* parent, const QRect& bounds, IZavForm& dlg)
    : QFrame(parent)
    , fDlg(dlg)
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
        // QRect's bottom is the last row inside it, hence the + 1 before the gap of 7. The rows
        // start at 5, 32 and 59.
        const int top = previous ? previous->geometry().bottom() + 1 + 7 : 5;
        label->setGeometry(previous ? previous->x() : 0, top, kPathLabelWidth, kPathLabelHeight);
        QFont small = label->font();
        small.setPointSize(8);
        label->setFont(small);

        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edPath%1").arg(index));
        edit->setProperty(kTag, index);
        // The field starts at 108 and ends 131 before the panel's right edge. The button follows
        // after a gap of 8, which leaves it 123 to grow in.
        edit->setGeometry(kPathLabelWidth + kPathEditGap, top - 2,
            width() - kPathLabelWidth - kPathEditGap - kPathButtonRoom, 20);
        edit->setFont(small);
        // Only "Change…" stores a folder: a typed path would show as chosen and never be kept.
        edit->setReadOnly(true);
        edit->setText(
            AppProps::getStringProperty(AppProps::subKey(QStringLiteral("Paths")), pathValueName(index)));
        QPalette white = edit->palette();
        white.setColor(QPalette::Base, Qt::white);
        white.setColor(QPalette::Text, colorToQColor(skin.WhiteForeground()));
        edit->setPalette(white);

        TOzSpeedButton* button = skin.ButtonBuilder().createButton(this, kPathButtonWidth, true);
        button->setObjectName(QStringLiteral("btnPath%1").arg(index));
        button->setProperty(kTag, index);
        button->move(edit->geometry().right() + 1 + 8, top - 6);
        button->setCaption(tellora::translate("Change") + QStringLiteral("…"));
        // The index is captured by value, since the loop variable is gone by the time of the
        // click.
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
    // With no folder shown, whatever was chosen counts as new and gets stored.
    if (shown.isEmpty())
        return false;
    const QFileInfo a(chosen);
    const QFileInfo b(shown);
    // canonicalFilePath is empty for a path that does not exist, so two different missing folders
    // would compare equal. Unless both exist, the cleaned absolute texts are compared instead:
    // "/a/b/../c" then equals "/a/c", but links are not followed.
    if (a.exists() && b.exists())
        return a.canonicalFilePath() == b.canonicalFilePath();
    return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}

void PathPanel::changePathClick(int pathIndex)
{
    QLineEdit* edit = nullptr;
    // The button carries the same index as the field, so the search is limited to line edits.
    for (QLineEdit* candidate : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (candidate->property(kTag).toInt() == pathIndex) {
            edit = candidate;
            break;
        }
    if (!edit)
        throw Exception(QStringLiteral("No edit control with pathIndex %1 found").arg(pathIndex));
    const QString chosen
        = UserDialogs::instance()->askDirectory(tellora::translate("Select directory"), edit->text());
    // An empty answer means that no folder was chosen. Picking the folder already shown stores
    // nothing and skips the restart message.
    if (chosen.isEmpty() || isSameFolder(chosen, edit->text()))
        return;
    // Stored absolute and cleaned, so the value does not depend on the working directory of a
    // later start.
    const QString fullPath = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    AppProps::setStringProperty(
        AppProps::subKey(QStringLiteral("Paths")), pathValueName(pathIndex), fullPath);
    edit->setText(fullPath);
    ErrorHandler::instance().info(
        tellora::translate("Please close and re-open this program for changes to take effect."));
}

void PathPanel::fitTexts()
{
    const QList<QLabel*> labels = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // Starts from the ordinary width rather than the current one, so the column narrows again when
    // shorter captions follow long ones. With a widest caption of 130 the fields start at 138 and
    // lose 30 of their width.
    int column = kPathLabelWidth;
    for (const QLabel* label : labels)
        column = std::max(column, label->sizeHint().width());
    for (QLabel* label : labels)
        label->resize(column, std::max(kPathLabelHeight, label->sizeHint().height()));
    // The field keeps its right edge: the buttons stay where they are.
    const int left = column + kPathEditGap;
    for (QLineEdit* edit : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        edit->setGeometry(left, edit->y(), width() - left - kPathButtonRoom, edit->height());
    // The builder comes from the skin the host shows now, not the one the panel was built with.
    const GlyphBuilder& builder = page_look::hostSkin(fDlg).ButtonBuilder();
    for (TOzSpeedButton* button : findChildren<TOzSpeedButton*>(Qt::FindDirectChildrenOnly))
        page_look::fitButton(button, builder, kPathButtonWidth);
}

void PathPanel::skinChanged(const ZavSkin& skin)
{
    // The panel's own colours are set here; each child is left to the skin's own treatment.
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    for (QObject* child : children())
        skin.applyToComponent(child);
}

} // namespace tellora
