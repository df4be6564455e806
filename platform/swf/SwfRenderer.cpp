#include "platform/swf/SwfRenderer.h"

#include <QPainter>
#include <zlib.h>

namespace platform::swf {

QTransform toTransform(const SwfMatrix& m)
{
    return QTransform(m.scaleX, m.rotateSkew0, m.rotateSkew1, m.scaleY, m.translateX, m.translateY);
}

QColor toColor(const SwfRgba& c)
{
    return QColor(c.r, c.g, c.b, c.a);
}

namespace {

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

std::shared_ptr<const SwfCharacter> SwfScene::lookup(std::uint16_t id) const
{
    const auto it = dictionary.find(id);
    return it == dictionary.end() ? nullptr : it->second;
}

bool SwfRenderer::render(QPainter& painter, const SwfScene& scene, const QTransform& stageToDevice,
    std::size_t edgeBudget, std::stop_token stop)
{
    const std::lock_guard lock(fDrawing);
    return draw(painter, scene, stageToDevice, edgeBudget, std::move(stop));
}

SwfRenderer::Outcome SwfRenderer::tryRender(QPainter& painter, const SwfScene& scene,
    const QTransform& stageToDevice, std::size_t edgeBudget, std::size_t maxCost)
{
    const std::unique_lock lock(fDrawing, std::try_to_lock);
    if (!lock.owns_lock())
        return Outcome::Busy;
    if (cost(scene, maxCost) > maxCost)
        return Outcome::TooCostly;
    return draw(painter, scene, stageToDevice, edgeBudget, {}) ? Outcome::Drawn : Outcome::DrawnInPart;
}

bool SwfRenderer::draw(QPainter& painter, const SwfScene& scene, const QTransform& stageToDevice,
    std::size_t edgeBudget, std::stop_token stop)
{
    forgetImagesNotIn(scene);
    fBudget = edgeBudget;
    fPending = false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& s = scene.movie->stage;
    const QRectF stage(s.xMin, s.yMin, double(s.xMax) - s.xMin, double(s.yMax) - s.yMin);
    painter.setTransform(stageToDevice);
    painter.fillRect(stage, scene.background);
    painter.setClipRect(stage);
    for (const auto& [depth, placed] : scene.display) {
        if (stop.stop_requested()) {
            fPending = true;
            break;
        }
        drawCharacter(
            painter, scene, toTransform(placed.matrix) * stageToDevice, placed.id, placed.state, kMaxNesting);
    }
    painter.restore();
    fOutlinesPending = fPending;
    return !fPending;
}

void SwfRenderer::forgetImagesNotIn(const SwfScene& scene)
{
    // Only the pictures of the bitmaps the scene holds are kept, so that those held are never
    // more than the movie defines at one time; one defined anew is decoded anew.
    for (auto it = fImages.begin(); it != fImages.end();) {
        const auto c = scene.lookup(it->first);
        if (c == it->second.first)
            ++it;
        else
            it = fImages.erase(it);
    }
}

std::size_t SwfRenderer::cost(const SwfScene& scene, std::size_t limit) const
{
    std::size_t total = 0;
    for (const auto& [depth, placed] : scene.display) {
        total += costOf(scene, placed.id, placed.state, kMaxNesting, limit - std::min(total, limit));
        if (total > limit)
            break;
    }
    return total;
}

std::size_t SwfRenderer::costOf(const SwfScene& scene, const SwfShape& shape) const
{
    // Joining visits every edge a few times; drawing a joined outline, once.
    const auto outline = fOutlines.find(&shape);
    const bool joined = outline != fOutlines.end() && outline->second->complete();
    std::size_t total = 1 + shape.edges.size() * (joined ? 1 : 4);
    for (const auto& fill : shape.fills) {
        if (fill.type == SwfFillStyle::Solid)
            continue;
        const auto c = scene.lookup(fill.bitmapId);
        const auto* bitmap = c ? std::get_if<SwfBitmap>(c.get()) : nullptr;
        if (!bitmap)
            continue;
        const auto image = fImages.find(fill.bitmapId);
        if (image == fImages.end() || image->second.first != c)
            total += std::size_t(std::max(bitmap->width, 0)) * std::size_t(std::max(bitmap->height, 0))
                / kPixelsPerEdge;
    }
    return total;
}

std::size_t SwfRenderer::costOf(
    const SwfScene& scene, std::uint16_t id, int state, int depthLimit, std::size_t limit) const
{
    const auto c = scene.lookup(id);
    if (!c || depthLimit <= 0)
        return 0;
    if (const auto* shape = std::get_if<SwfShape>(c.get()))
        return costOf(scene, *shape);
    std::size_t total = 0;
    if (const auto* text = std::get_if<SwfText>(c.get())) {
        for (const auto& r : text->records) {
            const auto fc = scene.lookup(r.fontId);
            const auto* font = fc ? std::get_if<SwfFont>(fc.get()) : nullptr;
            if (!font)
                continue;
            for (const auto& g : r.glyphs) {
                total += g.index < font->glyphs.size() ? costOf(scene, font->glyphs[g.index]) : 1;
                if (total > limit)
                    return total;
            }
        }
    } else if (const auto* button = std::get_if<SwfButton>(c.get())) {
        for (const auto& r : button->records) {
            if (r.states & state)
                total += costOf(scene, r.characterId, 1, depthLimit - 1, limit - std::min(total, limit));
            if (total > limit)
                return total;
        }
    }
    return total;
}

QImage SwfRenderer::imageOf(std::uint16_t id, const std::shared_ptr<const SwfCharacter>& c)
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
    fBytesDecoded += static_cast<std::uint64_t>(image.sizeInBytes());
    cached = { c, image };
    return image;
}

const SwfOutline::Paths* SwfRenderer::pathsOf(const SwfShape& shape)
{
    auto& outline = fOutlines[&shape];
    if (!outline)
        outline = std::make_unique<SwfOutline>(shape);
    if (!outline->complete()) {
        std::uint64_t visited = 0;
        const bool complete = outline->build(fBudget, visited);
        fEdgesVisited += visited;
        if (!complete) {
            fPending = true;
            return nullptr;
        }
    }
    return &outline->paths();
}

void SwfRenderer::drawShape(QPainter& painter, const SwfScene& scene, const QTransform& transform,
    const SwfShape& shape, const QColor* textColor)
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
            const auto c = scene.lookup(fill.bitmapId);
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

void SwfRenderer::drawCharacter(QPainter& painter, const SwfScene& scene, const QTransform& transform,
    std::uint16_t id, int state, int depthLimit)
{
    const auto c = scene.lookup(id);
    if (!c || depthLimit <= 0)
        return;
    if (const auto* shape = std::get_if<SwfShape>(c.get())) {
        drawShape(painter, scene, transform, *shape, nullptr);
    } else if (const auto* text = std::get_if<SwfText>(c.get())) {
        const QTransform base = toTransform(text->matrix) * transform;
        for (const auto& r : text->records) {
            const auto fc = scene.lookup(r.fontId);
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
                    drawShape(painter, scene, glyph * base, font->glyphs[g.index], &color);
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
            drawCharacter(
                painter, scene, toTransform(r->matrix) * transform, r->characterId, 1, depthLimit - 1);
    }
}

} // namespace platform::swf
