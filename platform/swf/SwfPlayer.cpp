/*
 * Drives a movie's timeline and keeps the scene it shows. runFrame applies a frame's events to the
 * dictionary and display list and returns its actions; settle runs those actions and follows the
 * gotos they ask for through seek, which replays the frames between. Rewinding, advancing, jumping
 * and button clicks all end in settle. The movie must have at least one frame, since the
 * constructor runs frame 0 and frames are indexed unchecked. Changes to the scene raise
 * fSceneVersion so that a viewer knows when to redraw.
 */
#include "platform/swf/SwfPlayer.h"

#include "platform/swf/SwfSoundDecoder.h"

#include <QPainter>
#include <cmath>

namespace platform::swf {

namespace {

constexpr double kFallbackRate = 12.0;
} // namespace

SwfPlayer::SwfPlayer(SwfMovie movie)
{
    fScene.movie = std::make_shared<const SwfMovie>(std::move(movie));
    fRenderer = std::make_shared<SwfRenderer>(fScene.movie);
    rewind();
}

SwfPlayer::Work SwfPlayer::work() const
{
    return { fActionsRun, fRenderer->edgesVisited(), fRenderer->bytesDecoded() };
}

double SwfPlayer::frameRate() const
{
    return movie().frameRate > 0 ? movie().frameRate : kFallbackRate;
}

// Sounds already playing and the decoded samples are left alone; only the scene and the mouse
// state start afresh.
void SwfPlayer::reset()
{
    fScene.dictionary.clear();
    fScene.display.clear();
    fScene.background = Qt::white;
    fHover = fPressed = -1;
    ++fSceneVersion;
}

void SwfPlayer::rewind()
{
    reset();
    fFrame = 0;
    fPlaying = true;
    settle(runFrame(0, true), false);
}

void SwfPlayer::advance()
{
    // First the sound of the frame time that just ended, the fractions carried so that the
    // sound keeps its rate; then the next frame, whose sounds start in the next frame time.
    fSampleDebt += SwfSoundDecoder::kRate / frameRate();
    // If a frame time were 1837.5 sound frames, calls would write 1837 and 1838 in turn, the half
    // being carried in fSampleDebt.
    const auto frames = static_cast<std::size_t>(fSampleDebt);
    fSampleDebt -= static_cast<double>(frames);
    std::vector<std::int16_t> mixed(frames * SwfSoundDecoder::kChannels);
    fMixer.mix(mixed.data(), frames);
    if (fOutput)
        fOutput->write(mixed);

    // Checked only after mixing, so sounds go on while the timeline is stopped.
    if (!fPlaying)
        return;
    // Going back to the first frame needs a reset because frames hold only changes to the display
    // list. A movie of one frame is not restarted, so its actions do not run again on each
    // advance.
    if (fFrame + 1 < frameCount()) {
        ++fFrame;
        settle(runFrame(fFrame, true), false);
    } else if (frameCount() > 1) {
        reset();
        fFrame = 0;
        settle(runFrame(0, true), false);
    }
}

void SwfPlayer::gotoFrame(int frame)
{
    frame = std::clamp(frame, 0, frameCount() - 1);
    if (frame != fFrame)
        settle(seek(frame), false);
}

SwfActionList SwfPlayer::seek(int frame)
{
    // Frames hold only changes, so going back means replaying from the beginning: from 5 to 2,
    // frames 0 and 1 run silently and 2 runs live. From 2 to 5, only 3 and 4 run silently before
    // 5. The target must differ from fFrame, as both callers ensure, or the frame would be applied
    // twice.
    if (frame < fFrame) {
        reset();
        for (int f = 0; f < frame; ++f)
            runFrame(f, false);
    } else {
        for (int f = fFrame + 1; f < frame; ++f)
            runFrame(f, false);
    }
    fFrame = frame;
    return runFrame(frame, true);
}

void SwfPlayer::settle(SwfActionList actions, bool fromClick)
{
    // A goto inside the actions only says where the timeline goes: the frame is reached when
    // the actions have ended, and its own actions run then, as a Flash player defers it. A
    // chain of frames that go to each other stops at the first frame whose actions already
    // ran, so every frame's actions run at most once for a frame shown.
    std::vector<bool> ran(static_cast<std::size_t>(frameCount()), false);
    // After a click the current frame is left unmarked, because the actions passed in are the
    // button's and not the frame's.
    if (!fromClick)
        ran[static_cast<std::size_t>(fFrame)] = true;
    for (;;) {
        fGoto = -1;
        runActions(actions, fromClick);
        fromClick = false;
        const int target = fGoto < 0 ? fFrame : std::clamp(fGoto, 0, frameCount() - 1);
        if (target == fFrame)
            return;
        // The seek comes before the check, so the scene reaches the target even when its actions
        // are dropped. If frames 2 and 5 go to each other, starting at 2 leads to 5 and back, and
        // the player rests on 2.
        actions = seek(target);
        if (ran[static_cast<std::size_t>(target)])
            return;
        ran[static_cast<std::size_t>(target)] = true;
    }
}

SwfActionList SwfPlayer::runFrame(int frame, bool live)
{
    SwfActionList actions;
    ++fSceneVersion;
    // Frames replayed on the way to another run with live false: they rebuild the scene but give
    // no actions and touch no sounds.
    for (const auto& e : movie().frames[static_cast<std::size_t>(frame)].events) {
        switch (e.kind) {
        case SwfEvent::Define:
            // A new definition replaces the old, and the renderer drops the old one's picture.
            fScene.dictionary[e.id] = e.character;
            break;
        case SwfEvent::Free:
            fScene.dictionary.erase(e.id);
            break;
        case SwfEvent::Place: {
            auto it = fScene.display.find(e.depth);
            // A move changes only the fields it carries on the object already at that depth.
            // Otherwise a character is placed anew, replacing what was there, and a move that
            // finds nothing and names no character does nothing.
            if (e.move && it != fScene.display.end()) {
                if (e.hasCharacter)
                    it->second.id = e.id;
                if (e.matrix)
                    it->second.matrix = *e.matrix;
            } else if (e.hasCharacter) {
                fScene.display[e.depth] = SwfScene::Placed { e.id, e.matrix.value_or(SwfMatrix {}), Up };
            }
            break;
        }
        case SwfEvent::Remove:
            fScene.display.erase(e.depth);
            break;
        case SwfEvent::Actions:
            if (live)
                actions.insert(actions.end(), e.actions.begin(), e.actions.end());
            break;
        case SwfEvent::StartSound:
            if (live)
                startSound(e);
            break;
        case SwfEvent::StopSound:
            if (live)
                if (auto c = lookup(e.id))
                    fMixer.stop(c.get());
            break;
        case SwfEvent::Background:
            fScene.background = toColor(e.color);
            break;
        }
    }
    const auto& stream = movie().stream;
    // The stream starts only when its first frame is run live; seeking past that frame does not
    // start it. It is decoded whole once and kept for later loops.
    if (live && stream && stream->hasBlocks && stream->firstFrame == std::size_t(frame)) {
        if (!fStreamPcm)
            fStreamPcm
                = std::make_shared<const std::vector<std::int16_t>>(SwfSoundDecoder::decode(stream->sound));
        fMixer.start(&stream, fStreamPcm, true);
    }
    return actions;
}

void SwfPlayer::startSound(const SwfEvent& e)
{
    const auto c = lookup(e.id);
    const auto* sound = c ? std::get_if<SwfSound>(c.get()) : nullptr;
    if (!sound)
        return;
    // Keyed by the character's address and not its id, since a later definition may give the same
    // id to another sound.
    auto& pcm = fDecoded[c.get()];
    if (!pcm)
        pcm = std::make_shared<const std::vector<std::int16_t>>(SwfSoundDecoder::decode(*sound));
    fMixer.start(c.get(), pcm, e.noMultiple);
}

// Gotos are only noted in fGoto and the last one wins. They count from fFrame, which does not
// change here, so two next-frame actions run at frame 3 both ask for 4.
void SwfPlayer::runActions(const SwfActionList& actions, bool fromClick)
{
    for (const auto& a : actions) {
        ++fActionsRun;
        switch (a.code) {
        case kActionPlay:
            fPlaying = true;
            break;
        case kActionStop:
            fPlaying = false;
            break;
        case kActionNextFrame:
            fGoto = fFrame + 1;
            fPlaying = false;
            break;
        case kActionPreviousFrame:
            fGoto = std::max(fFrame - 1, 0);
            fPlaying = false;
            break;
        case kActionGotoFrame:
            fGoto = a.frame;
            break;
        case kActionStopSounds:
            fMixer.stopAll();
            break;
        case kActionGetUrl: {
            const QUrl url(QString::fromStdString(a.url), QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            // settle clears fromClick after its first round, so the actions of a frame reached by
            // a click cannot open an address.
            if (fromClick && fOpenUrl && url.isValid() && (scheme == "http" || scheme == "https"))
                fOpenUrl(url);
            break;
        }
        default:
            break;
        }
    }
}

void SwfPlayer::render(QPainter& painter, const QTransform& stageToDevice)
{
    fRenderer->render(painter, fScene, stageToDevice, kEdgesPerRender);
}

// Tests bounding boxes and not outlines; for a rotated item mapRect gives the upright box around
// it. Local matrices stand on the left of the product because Qt applies the left factor first.
// depthLimit ends the recursion when buttons contain each other.
bool SwfPlayer::hits(std::uint16_t id, const QTransform& transform, QPointF at, int depthLimit) const
{
    const auto c = lookup(id);
    if (!c || depthLimit <= 0)
        return false;
    if (const auto* shape = std::get_if<SwfShape>(c.get())) {
        const auto& b = shape->bounds;
        return transform.mapRect(QRectF(b.xMin, b.yMin, double(b.xMax) - b.xMin, double(b.yMax) - b.yMin))
            .contains(at);
    }
    if (const auto* text = std::get_if<SwfText>(c.get())) {
        const auto& b = text->bounds;
        return (toTransform(text->matrix) * transform)
            .mapRect(QRectF(b.xMin, b.yMin, double(b.xMax) - b.xMin, double(b.yMax) - b.yMin))
            .contains(at);
    }
    if (const auto* button = std::get_if<SwfButton>(c.get())) {
        for (const auto& r : button->records)
            if ((r.states & 8) && hits(r.characterId, toTransform(r.matrix) * transform, at, depthLimit - 1))
                return true;
    }
    return false;
}

int SwfPlayer::buttonAt(QPointF at) const
{
    // Walked from the back, so where buttons overlap the last one in the list is found.
    for (auto it = fScene.display.rbegin(); it != fScene.display.rend(); ++it) {
        const auto c = lookup(it->second.id);
        if (c && std::holds_alternative<SwfButton>(*c)
            && hits(it->second.id, toTransform(it->second.matrix), at, kMaxNesting))
            return it->first;
    }
    return -1;
}

void SwfPlayer::mouseMove(QPointF at)
{
    fHover = buttonAt(at);
    for (auto& [depth, placed] : fScene.display) {
        // A pressed button looks Down only while the mouse is over it: dragging off turns it Up,
        // and coming back turns it Down again.
        const int state = depth != fHover ? Up : (fPressed == depth ? Down : Over);
        if (placed.state != state) {
            placed.state = state;
            ++fSceneVersion;
        }
    }
}

void SwfPlayer::mousePress(QPointF at)
{
    // The first call finds the button under the mouse; the second, with fPressed now set, turns it
    // Down.
    mouseMove(at);
    fPressed = fHover;
    mouseMove(at);
}

void SwfPlayer::mouseRelease(QPointF at)
{
    // Cleared before the move so that the button returns to Over. The saved depth then decides
    // whether the release happened on the button that was pressed; anywhere else it does nothing.
    const int pressed = fPressed;
    fPressed = -1;
    mouseMove(at);
    if (pressed < 0 || pressed != fHover)
        return;
    const auto placed = fScene.display.find(pressed);
    const auto c = placed == fScene.display.end() ? nullptr : lookup(placed->second.id);
    if (!c || !std::holds_alternative<SwfButton>(*c))
        return;
    // Copied: a goto the actions ask for may replace the button's definition.
    SwfActionList actions;
    // The actions of every condition with bit 0x0800 are joined in order into one list, so a goto
    // in a later one overrides an earlier one.
    for (const auto& cond : std::get<SwfButton>(*c).conditions)
        if (cond.conditions & 0x0800)
            actions.insert(actions.end(), cond.actions.begin(), cond.actions.end());
    settle(std::move(actions), true);
}

} // namespace platform::swf
