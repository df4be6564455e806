#include "platform/swf/SwfPlayer.h"

#include "platform/swf/SwfSoundDecoder.h"

#include <QPainter>
#include <cmath>
#include <zlib.h>

namespace platform::swf {

namespace {

constexpr double kFallbackRate = 12.0;
constexpr int kMaxNesting = 8; // buttons and texts inside buttons

QTransform toTransform(const SwfMatrix& m)
{
    return QTransform(m.scaleX, m.rotateSkew0, m.rotateSkew1, m.scaleY, m.translateX, m.translateY);
}

QColor toColor(const SwfRgba& c)
{
    return QColor(c.r, c.g, c.b, c.a);
}

// Draws a path through a copy of its own: the painter keeps a converted form of every path it
// draws for as long as the path lives, some kilobytes even for a path of three points, which a
// shape of 65,534 styles would multiply into hundreds of megabytes.
void drawTransient(QPainter& painter, const QPainterPath& path)
{
    QPainterPath copy;
    copy.setFillRule(path.fillRule());
    copy.addPath(path);
    painter.drawPath(copy);
}

} // namespace

SwfPlayer::SwfPlayer(SwfMovie movie)
    : fMovie(std::move(movie))
{
    rewind();
}

double SwfPlayer::frameRate() const
{
    return fMovie.frameRate > 0 ? fMovie.frameRate : kFallbackRate;
}

void SwfPlayer::reset()
{
    fDictionary.clear();
    fDisplay.clear();
    fBackground = Qt::white;
    fHover = fPressed = -1;
    // Pictures are decoded again as their definitions come round again, so the pictures held
    // are never more than the movie defines at one time.
    fImages.clear();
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
    const auto frames = static_cast<std::size_t>(fSampleDebt);
    fSampleDebt -= static_cast<double>(frames);
    std::vector<std::int16_t> mixed(frames * SwfSoundDecoder::kChannels);
    fMixer.mix(mixed.data(), frames);
    if (fOutput)
        fOutput->write(mixed);

    if (!fPlaying)
        return;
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
    if (!fromClick)
        ran[static_cast<std::size_t>(fFrame)] = true;
    for (;;) {
        fGoto = -1;
        runActions(actions, fromClick);
        fromClick = false;
        const int target = fGoto < 0 ? fFrame : std::clamp(fGoto, 0, frameCount() - 1);
        if (target == fFrame)
            return;
        actions = seek(target);
        if (ran[static_cast<std::size_t>(target)])
            return;
        ran[static_cast<std::size_t>(target)] = true;
    }
}

SwfActionList SwfPlayer::runFrame(int frame, bool live)
{
    SwfActionList actions;
    for (const auto& e : fMovie.frames[static_cast<std::size_t>(frame)].events) {
        switch (e.kind) {
        case SwfEvent::Define:
            // A new definition replaces the old, and the old one's picture goes with it.
            fDictionary[e.id] = e.character;
            fImages.erase(e.id);
            break;
        case SwfEvent::Free:
            fDictionary.erase(e.id);
            fImages.erase(e.id);
            break;
        case SwfEvent::Place: {
            auto it = fDisplay.find(e.depth);
            if (e.move && it != fDisplay.end()) {
                if (e.hasCharacter)
                    it->second.id = e.id;
                if (e.matrix)
                    it->second.matrix = *e.matrix;
            } else if (e.hasCharacter) {
                fDisplay[e.depth] = Placed { e.id, e.matrix.value_or(SwfMatrix {}), Up };
            }
            break;
        }
        case SwfEvent::Remove:
            fDisplay.erase(e.depth);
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
            fBackground = toColor(e.color);
            break;
        }
    }
    if (live && fMovie.stream && fMovie.stream->hasBlocks
        && fMovie.stream->firstFrame == std::size_t(frame)) {
        if (!fStreamPcm)
            fStreamPcm = std::make_shared<const std::vector<std::int16_t>>(
                SwfSoundDecoder::decode(fMovie.stream->sound));
        fMixer.start(&fMovie.stream, fStreamPcm, true);
    }
    return actions;
}

void SwfPlayer::startSound(const SwfEvent& e)
{
    const auto c = lookup(e.id);
    const auto* sound = c ? std::get_if<SwfSound>(c.get()) : nullptr;
    if (!sound)
        return;
    auto& pcm = fDecoded[c.get()];
    if (!pcm)
        pcm = std::make_shared<const std::vector<std::int16_t>>(SwfSoundDecoder::decode(*sound));
    fMixer.start(c.get(), pcm, e.noMultiple);
}

void SwfPlayer::runActions(const SwfActionList& actions, bool fromClick)
{
    for (const auto& a : actions) {
        ++fWork.actionsRun;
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
            if (fromClick && fOpenUrl && url.isValid() && (scheme == "http" || scheme == "https"))
                fOpenUrl(url);
            break;
        }
        default:
            break;
        }
    }
}

std::shared_ptr<const SwfCharacter> SwfPlayer::lookup(std::uint16_t id) const
{
    const auto it = fDictionary.find(id);
    return it == fDictionary.end() ? nullptr : it->second;
}

QImage SwfPlayer::imageOf(std::uint16_t id, const std::shared_ptr<const SwfCharacter>& c)
{
    // One picture an id: a bitmap defined anew (a movie may do so in every frame) replaces the
    // decoded picture of the old one, so the cache never outgrows the dictionary.
    auto& cached = fImages[id];
    if (cached.first == c)
        return cached.second;
    const auto& bitmap = std::get<SwfBitmap>(*c);
    QImage image;
    if (bitmap.width > 0)
        image = QImage::fromData(bitmap.jpeg, "JPG");
    if (!image.isNull() && !bitmap.alpha.isEmpty()) {
        // One alpha byte a pixel, never more than the picture holds.
        std::vector<std::uint8_t> alpha(std::size_t(image.width()) * std::size_t(image.height()));
        uLongf size = static_cast<uLongf>(alpha.size());
        const int rc
            = uncompress(alpha.data(), &size, reinterpret_cast<const Bytef*>(bitmap.alpha.constData()),
                static_cast<uLong>(bitmap.alpha.size()));
        if ((rc == Z_OK || rc == Z_BUF_ERROR) && size == alpha.size()) {
            QImage mask(alpha.data(), image.width(), image.height(), image.width(), QImage::Format_Alpha8);
            image = image.convertToFormat(QImage::Format_ARGB32);
            image.setAlphaChannel(mask.copy());
        }
    }
    fWork.bytesDecoded += static_cast<std::uint64_t>(image.sizeInBytes());
    cached = { c, image };
    return image;
}

const SwfOutline::Paths* SwfPlayer::pathsOf(const SwfShape& shape)
{
    auto& outline = fOutlines[&shape];
    if (!outline)
        outline = std::make_unique<SwfOutline>(shape);
    if (!outline->complete() && !outline->build(fRenderBudget, fWork.edgesVisited)) {
        fOutlinesPending = true;
        return nullptr;
    }
    return &outline->paths();
}

void SwfPlayer::drawShape(
    QPainter& painter, const QTransform& transform, const SwfShape& shape, const QColor* textColor)
{
    const auto* paths = pathsOf(shape);
    if (!paths)
        return;
    painter.setTransform(transform);
    painter.setPen(Qt::NoPen);
    for (const auto& [style, path] : paths->fills) {
        // Contours that enclose nothing (edges up and down one line) fill nothing.
        const QRectF extent = path.controlPointRect();
        if (extent.width() <= 0 || extent.height() <= 0)
            continue;
        const auto& fill = shape.fills[style - 1u];
        if (textColor) {
            painter.setBrush(*textColor);
        } else if (fill.type == SwfFillStyle::Solid) {
            painter.setBrush(toColor(fill.color));
        } else {
            // Fills are looked up when drawn: a bitmap defined anew shows its new picture.
            const auto c = lookup(fill.bitmapId);
            if (!c || !std::holds_alternative<SwfBitmap>(*c))
                continue;
            const QImage image = imageOf(fill.bitmapId, c);
            if (image.isNull())
                continue;
            QBrush brush(image);
            brush.setTransform(toTransform(fill.bitmapMatrix));
            painter.setRenderHint(QPainter::SmoothPixmapTransform,
                fill.type == SwfFillStyle::ClippedBitmap || fill.type == SwfFillStyle::RepeatingBitmap);
            painter.setBrush(brush);
        }
        drawTransient(painter, path);
    }
    painter.setBrush(Qt::NoBrush);
    for (const auto& [style, path] : paths->lines) {
        const auto& line = shape.lines[style - 1u];
        painter.setPen(QPen(toColor(line.color), std::max<int>(line.width, 20)));
        drawTransient(painter, path);
    }
    painter.setPen(Qt::NoPen);
}

void SwfPlayer::drawCharacter(
    QPainter& painter, const QTransform& transform, std::uint16_t id, int state, int depthLimit)
{
    const auto c = lookup(id);
    if (!c || depthLimit <= 0)
        return;
    if (const auto* shape = std::get_if<SwfShape>(c.get())) {
        drawShape(painter, transform, *shape, nullptr);
    } else if (const auto* text = std::get_if<SwfText>(c.get())) {
        const QTransform base = toTransform(text->matrix) * transform;
        for (const auto& r : text->records) {
            const auto fc = lookup(r.fontId);
            const auto* font = fc ? std::get_if<SwfFont>(fc.get()) : nullptr;
            if (!font)
                continue;
            const QColor color = toColor(r.color);
            double x = r.x;
            const double scale = r.height / 1024.0;
            for (const auto& g : r.glyphs) {
                if (g.index < font->glyphs.size()) {
                    QTransform glyph;
                    glyph.translate(x, r.y);
                    glyph.scale(scale, scale);
                    drawShape(painter, glyph * base, font->glyphs[g.index], &color);
                }
                x += g.advance;
            }
        }
    } else if (const auto* button = std::get_if<SwfButton>(c.get())) {
        std::vector<const SwfButton::Record*> records;
        for (const auto& r : button->records)
            if (r.states & state)
                records.push_back(&r);
        std::stable_sort(
            records.begin(), records.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
        for (const auto* r : records)
            drawCharacter(painter, toTransform(r->matrix) * transform, r->characterId, Up, depthLimit - 1);
    }
}

void SwfPlayer::render(QPainter& painter, const QTransform& stageToDevice)
{
    fRenderBudget = kEdgesPerRender;
    fOutlinesPending = false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& s = fMovie.stage;
    const QRectF stage(s.xMin, s.yMin, double(s.xMax) - s.xMin, double(s.yMax) - s.yMin);
    painter.setTransform(stageToDevice);
    painter.fillRect(stage, fBackground);
    painter.setClipRect(stage);
    for (const auto& [depth, placed] : fDisplay)
        drawCharacter(
            painter, toTransform(placed.matrix) * stageToDevice, placed.id, placed.state, kMaxNesting);
    painter.restore();
}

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
    for (auto it = fDisplay.rbegin(); it != fDisplay.rend(); ++it) {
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
    for (auto& [depth, placed] : fDisplay)
        placed.state = depth != fHover ? Up : (fPressed == depth ? Down : Over);
}

void SwfPlayer::mousePress(QPointF at)
{
    mouseMove(at);
    fPressed = fHover;
    mouseMove(at);
}

void SwfPlayer::mouseRelease(QPointF at)
{
    const int pressed = fPressed;
    fPressed = -1;
    mouseMove(at);
    if (pressed < 0 || pressed != fHover)
        return;
    const auto placed = fDisplay.find(pressed);
    const auto c = placed == fDisplay.end() ? nullptr : lookup(placed->second.id);
    if (!c || !std::holds_alternative<SwfButton>(*c))
        return;
    // Copied: a goto the actions ask for may replace the button's definition.
    SwfActionList actions;
    for (const auto& cond : std::get<SwfButton>(*c).conditions)
        if (cond.conditions & 0x0800)
            actions.insert(actions.end(), cond.actions.begin(), cond.actions.end());
    settle(std::move(actions), true);
}

} // namespace platform::swf
