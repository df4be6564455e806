#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>

class QListWidget;
class QToolButton;

namespace platform::office {

class Presentation;
class SlideCanvas;
class WordApplication;

// Where a place on a slide (EMU from the slide's top left corner) stands on a page drawn in page:
// scaled with the page, so a negative offset stands left of or above it.
QRect placeOnPage(const QRect& page, std::int64_t slideWidth, std::int64_t slideHeight, std::int64_t left,
    std::int64_t top, std::int64_t width, std::int64_t height);

// The presentation program's view of a presentation: the slide list (number and title) beside the
// selected slide, which shows its title and its linked recordings as speaker marks at their
// places; and the slide show, a window of its own showing one slide at a time (Next, Escape).
// Selecting a slide, each slide the show moves to and the show's end go to the application, which
// raises the events.
class SlidePane : public QWidget {
    Q_OBJECT
public:
    explicit SlidePane(WordApplication& application, QWidget* parent = nullptr);
    ~SlidePane() override;

    // Shows what the application's presentation holds now.
    void refresh();
    // The user's acts: a slide picked in the list, the show started at a slide, moved on, ended.
    void selectSlide(int index);
    void startShow(int index);
    void nextSlide();
    void endShow();
    // The running show's window; null while no show runs.
    QWidget* showWindow() const { return fShow; }

private:
    void closeShow();

    WordApplication& fApplication;
    QListWidget* fSlides;
    SlideCanvas* fCanvas;
    QToolButton* fShowButton;
    QPointer<QWidget> fShow;
    bool fRefreshing = false;
};

} // namespace platform::office
