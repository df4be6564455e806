#include "addin/ControlWindow.h"

#include "shell/TfoMainSquare.h"
#include "shell/TfrTopMenu.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"

namespace tellora::addin {

namespace {
QPointer<TfoMainSquare>& liveInstance()
{
    static QPointer<TfoMainSquare> window;
    return window;
}
} // namespace

TfoMainSquare* ControlWindow::getLiveInstance()
{
    return liveInstance().data();
}

bool ControlWindow::closeInstance()
{
    TfoMainSquare* window = liveInstance().data();
    if (!window)
        return true;
    liveInstance() = nullptr;
    if (SoundMgr* manager = SoundMgr::getLiveInstance())
        if (!manager->State()->isIdle())
            manager->stop();
    window->close();
    return true;
}

TfoMainSquare* ControlWindow::open(QWidget* parent, int topMenuVariant, const IPlaylistPtr& playList)
{
    auto* window = new TfoMainSquare({}, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        window->setWindowFlag(Qt::Window);
    liveInstance() = window;
    window->topMenu()->initialize(topMenuVariant);
    window->setPlayList(playList);
    window->show();
    return window;
}

} // namespace tellora::addin
