/*
 * Shows one image in a window of its own: the constructor fills it with a single picture view,
 * puts back the stored position, fits the frame into the work area and only then starts loading
 * the image, while closing the window stores the position again.
 */
#include "shell/TfoImagePreview.h"

#include "common/AppProps.h"
#include "common/Translation.h"
#include "shell/FotoImageView.h"
#include "shell/ShellLook.h"
#include "shell/controls/EscapeCloses.h"
#include "shell/controls/WindowPlacement.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace tellora {

TfoImagePreview::TfoImagePreview(QWidget* aOwner, const IFileInfoPtr& img)
    : QWidget(aOwner, Qt::Window)
    , fImage(img)
{
    setObjectName(QStringLiteral("TfoImagePreview"));
    setFont(ShellLook::formFont());
    resize(784, 762);
    fImageView = new FotoImageView(this);
    fImageView->setObjectName(QStringLiteral("imageView"));
    fImageView->setBackground(ShellLook::kWindowBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fImageView);
    // FormCreate
    AppProps::restorePosition(this, AppProps::subKey(QStringLiteral("Windows")));
    // Larger than a laptop's screen as it comes, and wherever it was left the last time.
    keepFrameInWorkArea(this);
    // A null image is allowed: the title is then the bare prefix, and nothing is loaded below.
    setWindowTitle(translate("File: ") + (img ? img->Name() : QString()));
    connect(fImageView, &FotoImageView::released, this, [this](QPoint, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            close();
    });
    closeOnEscape(this);
    if (img)
        fImageView->loadAsync(img->FullName());
}

void TfoImagePreview::closeEvent(QCloseEvent* event)
{
    // The key is the one the constructor restores from, so the next preview starts from where this
    // one closed.
    AppProps::savePosition(this, AppProps::subKey(QStringLiteral("Windows")));
    QWidget::closeEvent(event);
}

} // namespace tellora
