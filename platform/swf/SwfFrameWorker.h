#pragma once

#include <QImage>
#include <QSize>
#include <QTransform>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/swf/SwfRenderer.h"

namespace platform::swf {

// Draws frames of a movie into pictures on a thread of its own, so that a movie whose frames
// take long to draw never holds up the window's event loop. Only the newest frame asked for
// waits: one asked for while another is drawn replaces any that still waits, so a slow movie
// shows fewer frames instead of falling behind.
class SwfFrameWorker {
public:
    // Which frame a picture shows: the caller's movie and scene version, at the picture's size
    // and with the stage placed so in it.
    struct Frame {
        std::uint64_t movie = 0;
        std::uint64_t version = 0;
        QSize size;
        QTransform stageToDevice;
        bool operator==(const Frame&) const = default;
    };
    struct Job {
        Frame frame;
        std::shared_ptr<SwfRenderer> renderer;
        SwfScene scene;
    };
    // Called on the worker's thread with each picture finished: the stage drawn whole over
    // white.
    using Finished = std::function<void(QImage picture, Frame frame)>;

    explicit SwfFrameWorker(Finished finished);
    // Stops drawing (a picture under way is not finished) and waits for the thread.
    ~SwfFrameWorker();
    SwfFrameWorker(const SwfFrameWorker&) = delete;
    SwfFrameWorker& operator=(const SwfFrameWorker&) = delete;

    void draw(Job job);

private:
    void run(std::stop_token stop);

    Finished fFinished;
    std::mutex fMutex;
    std::condition_variable_any fWake;
    std::optional<Job> fWaiting;
    std::jthread fThread; // last: stopped and joined before the members it uses go
};

} // namespace platform::swf
