#pragma once

#include "common/IFileInfo.h"
#include "shell/ShellExport.h"

#include <QWidget>

namespace tellora {

class FotoImageView;

// A window that shows one photo large. It comes back where the user left it the last time
// (settings under Windows), and a click on the picture or Escape closes it. Closing only hides it; it goes
// with its owner.
class TELLORA_SHELL_EXPORT TfoImagePreview : public QWidget {
    Q_OBJECT
public:
    TfoImagePreview(QWidget* aOwner, const IFileInfoPtr& img);

    FotoImageView* imageView() const { return fImageView; }
    const IFileInfoPtr& image() const { return fImage; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    IFileInfoPtr fImage;
    FotoImageView* fImageView = nullptr;
};

} // namespace tellora
