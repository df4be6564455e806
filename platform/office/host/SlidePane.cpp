/*
 * Shows the application's presentation as a slide list beside a drawn page, and runs the slide
 * show in a second window drawn by the same canvas class. The state stays with the application:
 * the user's acts are passed on to it, and refresh() copies the selected slide and the show's
 * position back into the widgets. The canvas keeps just an index and reads the shapes anew at each
 * paint. Slide numbers count from 1, with 0 for none, while list rows count from 0.
 */
#include "platform/office/host/SlidePane.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "platform/office/om/WordApplication.h"
#include "platform/office/pptx/Presentation.h"

namespace platform::office {

QRect placeOnPage(const QRect& page, std::int64_t slideWidth, std::int64_t slideHeight, std::int64_t left,
    std::int64_t top, std::int64_t width, std::int64_t height)
{
    // A slide size of zero or less gives scale 0, which puts the place at the page's corner. On a
    // page 800 pixels wide, a left of 3,000,000 on a slide 12,000,000 wide is 200 pixels from the
    // page's left edge.
    const double scaleX = slideWidth > 0 ? double(page.width()) / double(slideWidth) : 0;
    const double scaleY = slideHeight > 0 ? double(page.height()) / double(slideHeight) : 0;
    const int x = page.left() + int(std::lround(double(left) * scaleX));
    const int y = page.top() + int(std::lround(double(top) * scaleY));
    // At least one pixel each way, so that a tiny shape still leaves a mark.
    return QRect(x, y, std::max(1, int(std::lround(double(width) * scaleX))),
        std::max(1, int(std::lround(double(height) * scaleY))));
}

// One slide drawn as a page: its title at the top, pictures and other shapes as outlines, linked
// recordings as speaker marks. The page keeps a margin so that marks beside the slide show too.
class SlideCanvas : public QWidget {
public:
    SlideCanvas(WordApplication& application, bool inShow, QWidget* parent = nullptr)
        : QWidget(parent)
        , fApplication(application)
        , fInShow(inShow)
    {
        setMinimumSize(320, 200);
        setFocusPolicy(Qt::StrongFocus);
    }

    void showSlide(int index)
    {
        fIndex = index;
        // Asked for even when the index stays the same, since the slide's shapes or texts may have
        // changed.
        update();
    }

    std::function<void()> onNext, onEscape;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), fInShow ? Qt::black : QColor(208, 212, 220));
        const auto& presentation = fApplication.presentation();
        if (!presentation || fIndex < 1 || fIndex > presentation->slideCount())
            return;
        const double ratio = double(presentation->slideWidth()) / double(presentation->slideHeight());
        const QRect room
            = rect().adjusted(fInShow ? 0 : 48, fInShow ? 0 : 24, fInShow ? 0 : -24, fInShow ? 0 : -24);
        // The largest page of the slide's proportions that fits, centred in the room. For a 16:9
        // slide, a room of 800 x 600 gives 800 x 450 with 75 pixels above; in a room of 800 x 400
        // the height of 450 is too much, so it becomes 400 and the width 711.
        int width = room.width();
        int height = int(std::lround(width / ratio));
        if (height > room.height()) {
            height = room.height();
            width = int(std::lround(height * ratio));
        }
        const QRect page(room.left() + (room.width() - width) / 2, room.top() + (room.height() - height) / 2,
            width, height);
        painter.fillRect(page, Qt::white);
        painter.setPen(QColor(150, 150, 150));
        painter.drawRect(page.adjusted(0, 0, -1, -1));

        const int titleId = presentation->titleShape(fIndex);
        for (const SlideShape& shape : presentation->shapes(fIndex)) {
            const QRect place = placeOnPage(page, presentation->slideWidth(), presentation->slideHeight(),
                shape.left, shape.top, shape.width, shape.height);
            if (shape.type == SlideShapeType::Media) {
                // The show draws a recording's mark only when it lies wholly on the page; the pane
                // also draws those that reach into the margin.
                if (!fInShow || page.contains(place))
                    drawSpeaker(painter, place);
                continue;
            }
            const QString text = presentation->shapeText(fIndex, shape.id);
            // A title without text takes this branch too, so it gets no dashed outline.
            if (shape.id == titleId) {
                QFont font = painter.font();
                font.setPixelSize(std::max(10, page.height() / 12));
                font.setBold(true);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(place, Qt::AlignCenter | Qt::TextWordWrap, text);
            } else if (!text.isEmpty()) {
                QFont font = painter.font();
                font.setPixelSize(std::max(8, page.height() / 20));
                // The painter keeps its font from shape to shape, so the bold of a title drawn
                // earlier has to be taken off.
                font.setBold(false);
                painter.setFont(font);
                painter.setPen(QColor(40, 40, 40));
                painter.drawText(place, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            } else {
                painter.setPen(QPen(QColor(120, 140, 170), 1, Qt::DashLine));
                painter.setBrush(QColor(230, 236, 245));
                painter.drawRect(place);
                painter.setBrush(Qt::NoBrush);
            }
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!fInShow)
            return QWidget::keyPressEvent(event);
        switch (event->key()) {
        case Qt::Key_Escape:
            if (onEscape)
                onEscape();
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_N:
            if (onNext)
                onNext();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (fInShow && onNext)
            onNext();
        // After the last slide onNext() has closed this window, and this call still uses it.
        // WA_DeleteOnClose deletes through deleteLater(), not within close(); a direct delete in
        // closeShow() would break this line.
        QWidget::mousePressEvent(event);
    }

private:
    static void drawSpeaker(QPainter& painter, const QRect& place)
    {
        painter.setPen(QColor(40, 70, 140));
        painter.setBrush(QColor(225, 233, 250));
        painter.drawRoundedRect(QRectF(place).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.setBrush(Qt::NoBrush);
        // Made when the first mark is drawn, then shared by all canvases.
        static const QImage speaker = speakerPicture();
        painter.drawImage(place, speaker);
    }

    WordApplication& fApplication;
    bool fInShow;
    int fIndex = 0;
};

SlidePane::SlidePane(WordApplication& application, QWidget* parent)
    : QWidget(parent)
    , fApplication(application)
    , fSlides(new QListWidget(this))
    , fCanvas(new SlideCanvas(application, false, this))
    , fShowButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("slidePane"));
    fSlides->setObjectName(QStringLiteral("slides"));
    fSlides->setFixedWidth(200);
    fCanvas->setObjectName(QStringLiteral("slide"));
    fShowButton->setObjectName(QStringLiteral("slideShow"));
    fShowButton->setText(tr("Slide Show"));
    fShowButton->setToolTip(tr("Start the slide show at the selected slide"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* side = new QVBoxLayout;
    side->addWidget(fShowButton);
    side->addWidget(fSlides, 1);
    layout->addLayout(side);
    layout->addWidget(fCanvas, 1);

    connect(fSlides, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row changes that refresh() makes itself are left out, else they would go to the
        // application as the user's choice.
        if (!fRefreshing && row >= 0)
            selectSlide(row + 1);
    });
    connect(fShowButton, &QToolButton::clicked, this, [this] {
        if (const auto& presentation = fApplication.presentation())
            startShow(std::max(1, presentation->selectedSlide()));
    });
}

SlidePane::~SlidePane()
{
    // The show's window has no parent to delete it, and its callbacks hold this pane, so it must
    // not outlive the pane. The pointer is null if the window is already gone.
    delete fShow;
}

void SlidePane::refresh()
{
    const auto& presentation = fApplication.presentation();
    fRefreshing = true;
    const int count = presentation ? presentation->slideCount() : 0;
    // takeItem() hands the item over to the caller, so it must be deleted here.
    while (fSlides->count() > count)
        delete fSlides->takeItem(fSlides->count() - 1);
    for (int index = 1; index <= count; ++index) {
        // The title is filled in last, so a %1 within it stays as text.
        const QString text
            = QStringLiteral("%1  %2").arg(index).arg(presentation->title(index)
                                                          .replace(QLatin1Char('\r'), QLatin1Char(' '))
                                                          .replace(QLatin1Char('\v'), QLatin1Char(' ')));
        if (index > fSlides->count())
            fSlides->addItem(text);
        else if (fSlides->item(index - 1)->text() != text)
            fSlides->item(index - 1)->setText(text);
    }
    fSlides->setCurrentRow(presentation ? presentation->selectedSlide() - 1 : -1);
    fCanvas->showSlide(presentation ? presentation->selectedSlide() : 0);
    fShowButton->setEnabled(count > 0);
    // The window follows the application's show: position 0 closes it without another call to the
    // application's endShow(). The cast holds because startShow() alone puts a window into fShow,
    // and that one is a SlideCanvas.
    if (fShow) {
        if (!presentation || presentation->showPosition() == 0)
            closeShow();
        else
            static_cast<SlideCanvas*>(fShow.data())->showSlide(presentation->showPosition());
    }
    fRefreshing = false;
}

void SlidePane::selectSlide(int index)
{
    const auto& presentation = fApplication.presentation();
    if (presentation && index != presentation->selectedSlide())
        fApplication.selectSlide(index);
}

void SlidePane::startShow(int index)
{
    if (!fApplication.presentation())
        return;
    if (!fShow) {
        auto* show = new SlideCanvas(fApplication, true);
        show->setObjectName(QStringLiteral("slideShowWindow"));
        show->setWindowTitle(tr("Slide Show"));
        show->setAttribute(Qt::WA_DeleteOnClose);
        show->onNext = [this] { nextSlide(); };
        show->onEscape = [this] { endShow(); };
        show->resize(800, 450);
        // Set before showSlide() below, because the canvas gets its slide from refresh(), which
        // looks for the window here. A start while the window exists reuses it.
        fShow = show;
    }
    fApplication.showSlide(index);
    fShow->show();
    fShow->raise();
    fShow->activateWindow();
    fShow->setFocus();
}

// Past the last slide the show ends, as it does after its last slide.
void SlidePane::nextSlide()
{
    const auto& presentation = fApplication.presentation();
    if (!presentation || presentation->showPosition() == 0)
        return;
    // Of five slides, Next at 4 shows 5 and Next at 5 ends the show.
    if (presentation->showPosition() >= presentation->slideCount())
        endShow();
    else
        fApplication.showSlide(presentation->showPosition() + 1);
}

void SlidePane::endShow()
{
    // The application's show ends first; should a refresh() close the window meanwhile,
    // closeShow() finds none and does nothing.
    fApplication.endShow();
    closeShow();
}

// The show's window deletes itself once closed; from then on no show runs.
void SlidePane::closeShow()
{
    if (QWidget* show = fShow) {
        // Cleared before close(), since the QPointer would become null only at the later deletion.
        // Until then showWindow() would still name the closing window, and a refresh() could close
        // it again.
        fShow = nullptr;
        show->close();
    }
}

} // namespace platform::office
