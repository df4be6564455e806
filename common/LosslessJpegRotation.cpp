#include "common/LosslessJpegRotation.h"

#include "common/DeliveredTask.h"
#include "common/Exception.h"
#include "common/ExifOrientationMark.h"
#include "common/JpegDataEnd.h"
#include "common/JpegLayout.h"
#include "common/PhotoTurnQueue.h"
#include "common/PictureFileBytes.h"
#include "common/PictureSizeLimit.h"
#include "common/PosixFiles.h"
#include "common/ScaledJpegDecoder.h"
#include "common/Translation.h"
#include "platform/files/InProgressFile.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <array>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora::lossless_jpeg {

namespace {

// The eight ways a picture can lie, as what each does to a point (x right, y down, around the
// centre): {xx, xy, yx, yy} with x' = xx*x + xy*y, y' = yx*x + yy*y.
using Matrix = std::array<int, 4>;

constexpr Matrix kUpright { 1, 0, 0, 1 };
constexpr Matrix kQuarterClockwise { 0, -1, 1, 0 };
constexpr Matrix kQuarterCounterClockwise { 0, 1, -1, 0 };

// What the EXIF orientation mark asks a viewer to do to the stored pixels.
Matrix matrixOfOrientation(int orientation)
{
    switch (orientation) {
    case 2: // mirrored left to right
        return { -1, 0, 0, 1 };
    case 3: // half a turn
        return { -1, 0, 0, -1 };
    case 4: // mirrored top to bottom
        return { 1, 0, 0, -1 };
    case 5: // transposed
        return { 0, 1, 1, 0 };
    case 6:
        return kQuarterClockwise;
    case 7: // transversed
        return { 0, -1, -1, 0 };
    case 8:
        return kQuarterCounterClockwise;
    default:
        return kUpright;
    }
}

// The orientation mark that asks for m.
int orientationOf(const Matrix& m)
{
    for (int orientation = 1; orientation <= 8; ++orientation)
        if (matrixOfOrientation(orientation) == m)
            return orientation;
    return 1;
}

Matrix times(const Matrix& b, const Matrix& a)
{
    return { b[0] * a[0] + b[1] * a[2], b[0] * a[1] + b[1] * a[3], b[2] * a[0] + b[3] * a[2],
        b[2] * a[1] + b[3] * a[3] };
}

// Where the blocks of the stored picture go, in the turned picture's axes: rows and columns
// swapped first, then the turned picture's columns and rows taken in reverse order. A block's
// coefficients follow: transposed, and those of odd frequency across a reversed axis negated.
struct Placement {
    bool transpose = false;
    bool reverseColumns = false;
    bool reverseRows = false;
};

Placement placementOf(const Matrix& m)
{
    if (m[0] == 0)
        return { true, m[1] < 0, m[2] < 0 };
    return { false, m[0] < 0, m[3] < 0 };
}

// Where the turned picture goes: into a file or into memory, and where bytes already written are
// written over (the multi-picture index, once the turned picture's size is known).
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool write(const char* data, size_t size) = 0;
    virtual bool rewrite(qint64 at, const char* data, size_t size) = 0;
    // Why the last write failed.
    virtual QString failure() const = 0;
};

class FileSink : public Sink {
public:
    explicit FileSink(int fd)
        : fFd(fd)
    {
    }
    bool write(const char* data, size_t size) override
    {
        return posix_files::writeAll(fFd, data, size) || fail();
    }
    bool rewrite(qint64 at, const char* data, size_t size) override
    {
        return ::pwrite(fFd, data, size, off_t(at)) == ssize_t(size) || fail();
    }
    QString failure() const override { return fFailure; }
    int errorNumber() const { return fErrno; }

private:
    bool fail()
    {
        fErrno = errno;
        fFailure = QString::fromLocal8Bit(std::strerror(fErrno));
        return false;
    }
    int fFd;
    int fErrno = 0;
    QString fFailure;
};

class MemorySink : public Sink {
public:
    bool write(const char* data, size_t size) override
    {
        fBytes.append(data, qsizetype(size));
        return true;
    }
    bool rewrite(qint64 at, const char* data, size_t size) override
    {
        if (at < 0 || at + qint64(size) > fBytes.size())
            return false;
        std::memcpy(fBytes.data() + at, data, size);
        return true;
    }
    QString failure() const override { return QStringLiteral("no room for the turned picture"); }
    QByteArray& bytes() { return fBytes; }

private:
    QByteArray fBytes;
};

constexpr size_t kOutBufferBytes = 64 << 10;

// The blocks of one component of the turned picture, made as the encoder asks for them: a strip
// of rows at a time, taken from the stored picture's coefficients. The turned picture is never
// held whole beside the stored one.
struct TurnedStrip {
    JBLOCKARRAY rows = nullptr;
    JDIMENSION height = 0;
    JDIMENSION width = 0;
};

enum class Refusal { None, Library, NotWhole, EndsEarly, EndUnclear, Damaged, Sink };

// A turn's state for libjpeg, which leaves by longjmp on an error: plain C data only, held on the
// heap by the caller, so that nothing with a destructor lies between setjmp and longjmp.
struct Turn {
    jpeg_error_mgr errors; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    const unsigned char* picture = nullptr;
    unsigned long pictureSize = 0;
    Placement placement;
    Sink* sink = nullptr;

    jpeg_decompress_struct source;
    jpeg_compress_struct target;
    bool targetMade = false;
    jvirt_barray_ptr* stored = nullptr;
    std::array<TurnedStrip, MAX_COMPONENTS> strips;
    std::array<jvirt_barray_ptr, MAX_COMPONENTS> turnedArrays;
    decltype(jpeg_memory_mgr::access_virt_barray) targetAccess = nullptr;

    jpeg_destination_mgr destination;
    JOCTET buffer[kOutBufferBytes];
    qint64 flushed = 0; // bytes handed to the sink
    qint64 mpfHeaderAt = -1; // where the copied multi-picture index's TIFF header lies

    Refusal refusal = Refusal::None;
    bool warned = false;
    char message[JMSG_LENGTH_MAX];
};

Turn* turnOf(j_common_ptr common)
{
    return reinterpret_cast<Turn*>(common->err);
}

[[noreturn]] void jumpOut(j_common_ptr common)
{
    Turn* turn = turnOf(common);
    if (turn->refusal == Refusal::None) {
        turn->refusal = Refusal::Library;
        (*common->err->format_message)(common, turn->message);
    }
    std::longjmp(turn->jump, 1);
}

// A warning is a failure too: for a damaged photo (premature end of data) libjpeg goes on and
// stores grey where the picture was missing, which the turn would make permanent. The first one
// is kept and the read goes on, so that data that ends early is told as such.
void noteWarning(j_common_ptr common, int level)
{
    Turn* turn = turnOf(common);
    if (level < 0 && !turn->warned) {
        turn->warned = true;
        (*common->err->format_message)(common, turn->message);
    }
}

qint64 outputPosition(const Turn* turn)
{
    return turn->flushed + qint64(kOutBufferBytes - turn->destination.free_in_buffer);
}

bool handOn(j_compress_ptr target, size_t size)
{
    Turn* turn = turnOf(reinterpret_cast<j_common_ptr>(target));
    if (size > 0 && !turn->sink->write(reinterpret_cast<const char*>(turn->buffer), size)) {
        turn->refusal = Refusal::Sink;
        return false;
    }
    turn->flushed += qint64(size);
    turn->destination.next_output_byte = turn->buffer;
    turn->destination.free_in_buffer = kOutBufferBytes;
    return true;
}

void startOutput(j_compress_ptr target)
{
    Turn* turn = turnOf(reinterpret_cast<j_common_ptr>(target));
    turn->destination.next_output_byte = turn->buffer;
    turn->destination.free_in_buffer = kOutBufferBytes;
}

boolean emptyOutput(j_compress_ptr target)
{
    if (!handOn(target, kOutBufferBytes))
        ERREXIT(target, JERR_FILE_WRITE);
    return TRUE;
}

void endOutput(j_compress_ptr target)
{
    Turn* turn = turnOf(reinterpret_cast<j_common_ptr>(target));
    if (!handOn(target, kOutBufferBytes - turn->destination.free_in_buffer))
        ERREXIT(target, JERR_FILE_WRITE);
}

// What a JPEG of 8-bit samples can hold: a DC value of the 8 x 8 samples' sum less their middle
// (-1024 to 1016), AC values of less than 1024. Decoders take larger ones from damaged data
// (arithmetic-coded data read on past a cut makes them up), and written back with Huffman codes,
// which have none for them, they would spoil every block after them.
bool holdsPhotoValues(const JCOEF* block)
{
    if (block[0] < -1024 || block[0] > 1023)
        return false;
    for (int k = 1; k < DCTSIZE2; ++k)
        if (block[k] < -1023 || block[k] > 1023)
            return false;
    return true;
}

void placeBlock(const JCOEF* in, JCOEF* out, Placement placement)
{
    for (int v = 0; v < DCTSIZE; ++v)
        for (int u = 0; u < DCTSIZE; ++u) {
            const JCOEF value = placement.transpose ? in[u * DCTSIZE + v] : in[v * DCTSIZE + u];
            const bool negate = (placement.reverseColumns && (u & 1)) != (placement.reverseRows && (v & 1));
            out[v * DCTSIZE + u] = negate ? JCOEF(-value) : value;
        }
}

// The target's access to its coefficient arrays: the turned components' strips are made on the
// spot; any other array is the memory manager's own.
JBLOCKARRAY turnedRows(
    j_common_ptr common, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count, boolean writable)
{
    Turn* turn = reinterpret_cast<Turn*>(common->client_data);
    const j_compress_ptr target = &turn->target;
    int component = -1;
    for (int c = 0; c < target->num_components; ++c)
        if (turn->turnedArrays[c] == array)
            component = c;
    if (component < 0)
        return (*turn->targetAccess)(common, array, start, count, writable);

    const jpeg_component_info& turned = target->comp_info[component];
    const jpeg_component_info& stored = turn->source.comp_info[component];
    TurnedStrip& strip = turn->strips[component];
    const JDIMENSION width = turned.width_in_blocks + JDIMENSION(turned.h_samp_factor);
    if (!strip.rows || strip.height < count || strip.width < width) {
        strip.rows = (*target->mem->alloc_barray)(common, JPOOL_IMAGE, width, count);
        strip.height = count;
        strip.width = width;
    }
    const Placement placement = turn->placement;
    const JDIMENSION storedRows = stored.height_in_blocks;
    const JDIMENSION storedColumns = stored.width_in_blocks;
    const JDIMENSION turnedRowCount = placement.transpose ? storedColumns : storedRows;
    const JDIMENSION turnedColumnCount = placement.transpose ? storedRows : storedColumns;
    const j_common_ptr source = reinterpret_cast<j_common_ptr>(&turn->source);
    for (JDIMENSION i = 0; i < count; ++i) {
        JBLOCKROW row = strip.rows[i];
        std::memset(row, 0, sizeof(JBLOCK) * width);
        const JDIMENSION r = start + i;
        if (r >= turnedRowCount)
            continue;
        const JDIMENSION rr = placement.reverseRows ? turnedRowCount - 1 - r : r;
        const JDIMENSION columns = std::min(width, turnedColumnCount);
        // Rows of the stored picture are read one at a time: its arrays lie whole in memory.
        JBLOCKROW storedRow = nullptr;
        if (!placement.transpose)
            storedRow
                = (*turn->source.mem->access_virt_barray)(source, turn->stored[component], rr, 1, FALSE)[0];
        for (JDIMENSION c = 0; c < columns; ++c) {
            const JDIMENSION cc = placement.reverseColumns ? turnedColumnCount - 1 - c : c;
            const JCOEF* block = nullptr;
            if (placement.transpose)
                block = (*turn->source.mem->access_virt_barray)(
                    source, turn->stored[component], cc, 1, FALSE)[0][rr];
            else
                block = storedRow[cc];
            if (!holdsPhotoValues(block)) {
                turn->refusal = Refusal::Damaged;
                (*common->err->error_exit)(common);
            }
            placeBlock(block, row[c], placement);
        }
    }
    return strip.rows;
}

bool startsWith(const jpeg_saved_marker_ptr marker, const char* signature, unsigned length)
{
    return marker->data_length >= length && std::memcmp(marker->data, signature, length) == 0;
}

// The stored picture's blocks at the edges the turn brings to the top or the left must be whole:
// blocks move whole, and part of one there would be left over on the other side.
bool everyBlockWhole(Turn* turn)
{
    const j_decompress_ptr source = &turn->source;
    // A picture of one component is stored in blocks of 8 x 8 whatever its sampling says.
    const bool single = source->num_components == 1;
    const int across = single ? DCTSIZE : source->max_h_samp_factor * DCTSIZE;
    const int down = single ? DCTSIZE : source->max_v_samp_factor * DCTSIZE;
    const Placement p = turn->placement;
    const bool widthMoves = p.transpose ? p.reverseRows : p.reverseColumns;
    const bool heightMoves = p.transpose ? p.reverseColumns : p.reverseRows;
    return !(widthMoves && source->image_width % JDIMENSION(across) != 0)
        && !(heightMoves && source->image_height % JDIMENSION(down) != 0);
}

// Whether the stored photo's table (none where it defines none) is the standard one.
bool sameTable(const JHUFF_TBL* a, const JHUFF_TBL* b)
{
    if (!a)
        return true;
    if (!b)
        return false;
    int codes = 0;
    for (int length = 1; length <= 16; ++length)
        codes += a->bits[length];
    return std::memcmp(a->bits, b->bits, sizeof a->bits) == 0
        && std::memcmp(a->huffval, b->huffval, size_t(std::min(codes, 256))) == 0;
}

// The turned photo is coded as the stored one was: arithmetic coding stays, progressive scans
// stay, Huffman tables made for the photo are made anew for the turned one (the standard tables
// stay standard), restart markers stay. target holds the standard tables when called.
void keepCoding(const j_decompress_ptr source, const j_compress_ptr target)
{
    target->arith_code = source->arith_code;
    if (source->progressive_mode)
        jpeg_simple_progression(target);
    target->restart_interval = source->restart_interval;
    bool standardTables = true;
    for (int t = 0; t < NUM_HUFF_TBLS; ++t)
        if (!sameTable(source->dc_huff_tbl_ptrs[t], target->dc_huff_tbl_ptrs[t])
            || !sameTable(source->ac_huff_tbl_ptrs[t], target->ac_huff_tbl_ptrs[t]))
            standardTables = false;
    target->optimize_coding = !source->arith_code && (source->progressive_mode || !standardTables);
}

void makeTarget(Turn* turn)
{
    const j_decompress_ptr source = &turn->source;
    const j_compress_ptr target = &turn->target;
    jpeg_create_compress(target);
    turn->targetMade = true;
    target->client_data = turn;
    turn->destination.init_destination = startOutput;
    turn->destination.empty_output_buffer = emptyOutput;
    turn->destination.term_destination = endOutput;
    target->dest = &turn->destination;
    jpeg_copy_critical_parameters(source, target);
    keepCoding(source, target);
    // Every marker of the photo is copied as it stands, its own JFIF and Adobe markers too.
    target->write_JFIF_header = FALSE;
    target->write_Adobe_marker = FALSE;
    if (turn->placement.transpose) {
        std::swap(target->image_width, target->image_height);
        for (int q = 0; q < NUM_QUANT_TBLS; ++q)
            if (JQUANT_TBL* table = target->quant_tbl_ptrs[q])
                for (int v = 0; v < DCTSIZE; ++v)
                    for (int u = v + 1; u < DCTSIZE; ++u)
                        std::swap(table->quantval[v * DCTSIZE + u], table->quantval[u * DCTSIZE + v]);
    }
    for (int c = 0; c < target->num_components; ++c) {
        jpeg_component_info& component = target->comp_info[c];
        if (source->num_components == 1)
            component.h_samp_factor = component.v_samp_factor = 1;
        else if (turn->placement.transpose)
            std::swap(component.h_samp_factor, component.v_samp_factor);
        turn->turnedArrays[c] = reinterpret_cast<jvirt_barray_ptr>(&turn->strips[c]);
    }
    turn->targetAccess = target->mem->access_virt_barray;
    target->mem->access_virt_barray = turnedRows;
}

// Copies the photo's markers after the turned picture's start: the EXIF orientation mark made
// upright, the place of the multi-picture index noted.
void copyMarkers(Turn* turn)
{
    bool exifSeen = false;
    for (jpeg_saved_marker_ptr marker = turn->source.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && !exifSeen) {
            bool little = false;
            const qsizetype at = scaled_jpeg::exifOrientationOffsetInSegment(
                marker->data, qsizetype(marker->data_length), &little);
            if (at >= 0) {
                exifSeen = true;
                marker->data[at] = little ? 1 : 0;
                marker->data[at + 1] = little ? 0 : 1;
            }
        }
        if (marker->marker == JPEG_APP0 + 2 && turn->mpfHeaderAt < 0 && startsWith(marker, "MPF\0", 4))
            turn->mpfHeaderAt = outputPosition(turn) + 4 + 4;
        jpeg_write_marker(&turn->target, marker->marker, marker->data, marker->data_length);
    }
}

// Plain C state only from here on: libjpeg leaves by longjmp.
bool runTurn(Turn* turn)
{
    turn->source.err = jpeg_std_error(&turn->errors);
    turn->target.err = &turn->errors;
    turn->errors.error_exit = jumpOut;
    turn->errors.emit_message = noteWarning;
    if (setjmp(turn->jump)) {
        if (turn->targetMade)
            jpeg_destroy_compress(&turn->target);
        jpeg_destroy_decompress(&turn->source);
        return false;
    }
    jpeg_create_decompress(&turn->source);
    turn->source.client_data = turn;
    jpeg_mem_src(&turn->source, turn->picture, turn->pictureSize);
    jpeg_save_markers(&turn->source, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&turn->source, JPEG_APP0 + m, 0xFFFF);
    jpeg_read_header(&turn->source, TRUE);
    if (!everyBlockWhole(turn)) {
        turn->refusal = Refusal::NotWhole;
        std::longjmp(turn->jump, 1);
    }
    bool endedEarly = false;
    turn->stored = jpeg_data_end::readCoefficients(&turn->source, &endedEarly);
    if (endedEarly) {
        turn->refusal = Refusal::EndsEarly;
        std::longjmp(turn->jump, 1);
    }
    if (turn->warned) {
        turn->refusal = Refusal::Library;
        std::longjmp(turn->jump, 1);
    }
    // The picture was cut where the walk of its markers found its end; the decoder must have
    // ended there too, or what follows cannot be told from the picture.
    if (turn->source.src->bytes_in_buffer != 0) {
        turn->refusal = Refusal::EndUnclear;
        std::longjmp(turn->jump, 1);
    }
    makeTarget(turn);
    jpeg_write_coefficients(&turn->target, turn->turnedArrays.data());
    copyMarkers(turn);
    jpeg_finish_compress(&turn->target);
    if (turn->warned) {
        turn->refusal = Refusal::Library;
        std::longjmp(turn->jump, 1);
    }
    jpeg_destroy_compress(&turn->target);
    jpeg_destroy_decompress(&turn->source);
    return true;
}

quint32 read32(const uchar* p, bool little)
{
    return little ? quint32(p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24))
                  : quint32((quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

quint16 read16(const uchar* p, bool little)
{
    return little ? quint16(p[0] | (p[1] << 8)) : quint16((p[0] << 8) | p[1]);
}

QByteArray bytes32(quint32 value, bool little)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(little ? value >> (8 * i) : value >> (24 - 8 * i));
    return out;
}

// A photo's multi-picture index (MPF): the pictures a camera stores after the first (previews,
// the other eye of a stereo pair), found by their size and their offset from the index's own TIFF
// header, within the segment that holds it.
struct MultiPictureIndex {
    qint64 headerAt = -1; // of the TIFF header, from the start of the photo
    bool little = false;
    qint64 entriesAt = 0; // from the TIFF header
    int entries = 0;
};

std::optional<MultiPictureIndex> multiPictureIndex(const QByteArray& photo)
{
    const auto* bytes = reinterpret_cast<const uchar*>(photo.constData());
    const qsizetype size = photo.size();
    for (qsizetype at = 2; at + 4 <= size;) {
        if (bytes[at] != 0xFF)
            return std::nullopt;
        const uchar marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt;
        const int length = (bytes[at + 2] << 8) | bytes[at + 3];
        if (length < 2 || at + 2 + length > size)
            return std::nullopt;
        const uchar* segment = bytes + at + 4;
        const qint64 segmentLength = length - 2;
        if (marker == 0xE2 && segmentLength >= 4 + 8 && std::memcmp(segment, "MPF\0", 4) == 0) {
            const uchar* tiff = segment + 4;
            const qint64 tiffLength = segmentLength - 4;
            MultiPictureIndex index;
            index.headerAt = at + 4 + 4;
            if (tiff[0] == 'I' && tiff[1] == 'I')
                index.little = true;
            else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
                return std::nullopt;
            const qint64 ifd = read32(tiff + 4, index.little);
            if (ifd < 8 || ifd + 2 > tiffLength)
                return std::nullopt;
            const int count = read16(tiff + ifd, index.little);
            for (int i = 0; i < count; ++i) {
                const qint64 entry = ifd + 2 + qint64(i) * 12;
                if (entry + 12 > tiffLength)
                    return std::nullopt;
                if (read16(tiff + entry, index.little) != 0xB002)
                    continue;
                const qint64 bytesOfEntries = read32(tiff + entry + 4, index.little);
                index.entriesAt = read32(tiff + entry + 8, index.little);
                index.entries = int(bytesOfEntries / 16);
                if (index.entriesAt + qint64(index.entries) * 16 > tiffLength)
                    return std::nullopt;
                return index;
            }
            return std::nullopt;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// The index copied into the turned photo, told where the pictures after the first now lie: they
// moved with the end of the first picture, whose size changed.
bool moveMultiPictureIndex(const QByteArray& picture, qint64 turnedHeaderAt, qint64 turnedSize, Sink& sink)
{
    const auto index = multiPictureIndex(picture);
    if (!index || turnedHeaderAt < 0)
        return true;
    const qint64 pictureSize = picture.size();
    const auto* tiff = reinterpret_cast<const uchar*>(picture.constData()) + index->headerAt;
    for (int i = 0; i < index->entries; ++i) {
        const qint64 entry = index->entriesAt + qint64(i) * 16;
        const qint64 size = read32(tiff + entry + 4, index->little);
        const qint64 offset = read32(tiff + entry + 8, index->little);
        if (offset == 0) {
            // The first picture, from its start to its end marker.
            if (size == pictureSize
                && !sink.rewrite(
                    turnedHeaderAt + entry + 4, bytes32(quint32(turnedSize), index->little).constData(), 4))
                return false;
            continue;
        }
        const qint64 at = index->headerAt + offset;
        if (at < pictureSize)
            continue; // not after the picture: nothing of it moved
        const qint64 moved = turnedSize + (at - pictureSize) - turnedHeaderAt;
        if (moved <= 0 || moved > qint64(0xFFFFFFFF))
            continue;
        if (!sink.rewrite(turnedHeaderAt + entry + 8, bytes32(quint32(moved), index->little).constData(), 4))
            return false;
    }
    return true;
}

// Checks what the turn of picture costs before anything of it is decoded.
QString endsEarlyText()
{
    return translate("The picture may be damaged: its picture data ends before its last rows "
                     "(cut short, or its last rows are so even that they take no data, which cannot "
                     "be told apart); it was not turned, so that nothing of it is lost");
}

QString endUnclearText()
{
    return translate("Where the picture ends in its file cannot be told; it was not turned, so that "
                     "nothing after it is lost");
}

QString refusalBeforeTurning(const QByteArray& picture)
{
    if (!scaled_jpeg::isJpeg(picture))
        return QStringLiteral("not a JPEG picture");
    // The turn holds every block of the picture at once.
    if (const auto size = scaled_jpeg::size(picture, false); size && picture_size::tooLarge(*size))
        return picture_size::tooLargeText(*size);
    // Turned by its blocks or by its mark, a picture is what its markers' walk finds up to its
    // end-of-image marker, and what follows it is copied as it is: a file whose walk finds no
    // picture, or no end, is left as it is.
    const auto layout = jpeg_layout::read(picture);
    if (!layout)
        return translate("The file holds no picture (a JPEG start, but no frame or no picture data "
                         "after it); it was not turned");
    if (layout->end < 0)
        return layout->cutShort ? endsEarlyText() : endUnclearText();
    try {
        picture_size::checkJpeg(*layout, picture.size(), picture_size::JpegRead::Turn);
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

QString refusalText(const Turn& turn, const Sink& sink)
{
    switch (turn.refusal) {
    case Refusal::EndsEarly:
        return endsEarlyText();
    case Refusal::EndUnclear:
        return endUnclearText();
    case Refusal::Damaged:
        return translate("The picture is damaged: its data holds values no photo has; it was not turned, "
                         "so that nothing of it is lost");
    case Refusal::Sink:
        return sink.failure();
    case Refusal::NotWhole: // turned by the mark instead
    case Refusal::Library:
    case Refusal::None:
        break;
    }
    return QString::fromLocal8Bit(turn.message);
}

// Turns picture by its orientation mark alone into sink, every byte of its picture data kept, then
// hands on what follows it through copyRest and moves the multi-picture index along (the EXIF
// block before it may have grown). Empty on success, else the reason.
QString markInto(
    const QByteArray& picture, int orientation, Sink& sink, const std::function<bool()>& copyRest)
{
    QString reason;
    const auto marked = exif_orientation::withOrientation(picture, orientation, &reason);
    if (!marked)
        return reason;
    if (!sink.write(marked->constData(), size_t(marked->size())) || !copyRest())
        return sink.failure();
    const auto index = multiPictureIndex(*marked);
    if (!moveMultiPictureIndex(picture, index ? index->headerAt : -1, marked->size(), sink))
        return sink.failure();
    return {};
}

// Turns picture (a JPEG up to its end-of-image marker) into sink, then hands on what follows it
// through copyRest, and moves the multi-picture index along. Empty on success, else the reason.
// The blocks are turned where they can be, and the mark made upright; where the edge the turn
// brings to the top or the left holds part of a block, and where the turn brings the pixels as
// they are stored upright, the orientation mark alone is set.
QString turnInto(const QByteArray& picture, bool clockwise, Sink& sink, const std::function<bool()>& copyRest)
{
    if (const QString refusal = refusalBeforeTurning(picture); !refusal.isEmpty())
        return refusal;
    const Matrix wanted = times(clockwise ? kQuarterClockwise : kQuarterCounterClockwise,
        matrixOfOrientation(scaled_jpeg::exifOrientation(picture)));
    if (wanted == kUpright)
        return markInto(picture, 1, sink, copyRest);
    auto turn = std::make_unique<Turn>();
    turn->picture = reinterpret_cast<const unsigned char*>(picture.constData());
    turn->pictureSize = static_cast<unsigned long>(picture.size());
    turn->placement = placementOf(wanted);
    turn->sink = &sink;
    if (!runTurn(turn.get())) {
        // Nothing was written for a turn refused at the edge: the mark turns the photo instead.
        if (turn->refusal != Refusal::NotWhole)
            return refusalText(*turn, sink);
        const QString marked = markInto(picture, orientationOf(wanted), sink, copyRest);
        if (marked.isEmpty())
            return {};
        return translate("The photo cannot be turned without losing pixels at its edge, nor by its "
                         "orientation mark: %1. It was left as it is; a photo editor can turn it")
            .arg(marked);
    }
    const qint64 turnedSize = turn->flushed;
    if (!copyRest())
        return sink.failure();
    if (!moveMultiPictureIndex(picture, turn->mpfHeaderAt, turnedSize, sink))
        return sink.failure();
    return {};
}

// The picture of jpeg: up to the end-of-image marker after its last scan.
qsizetype pictureEndOf(const QByteArray& jpeg)
{
    const auto layout = jpeg_layout::read(jpeg);
    return layout && layout->end >= 0 ? qsizetype(layout->end) : jpeg.size();
}

std::atomic<ReadObserver> gReadObserver { nullptr };
std::atomic<WriteObserver> gWriteObserver { nullptr };
// The turned photo is written in pieces of this size.
constexpr qsizetype kWrittenPieceBytes = qsizetype(1) << 20;

// Why the file at path cannot be turned before it is opened: a pipe, a device or a folder would
// keep the turn waiting on whoever is to write to it, or hand it bytes that are no photo's.
QString refusalOfKind(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {}; // what opening it says is told then
    return translate("%1 is no ordinary file (a pipe, a device or a folder), so it cannot be turned; "
                     "copy the photo into a folder and turn it there")
        .arg(path);
}

// Swept at the next turn in the photo's folder: the working files of turns that a killed program
// left there, known by the suite's own mark (a user's file of the same name is never one).
void sweepLeftTurns(const QString& photo)
{
    const QString folder = QFileInfo(photo).absolutePath();
    for (const std::filesystem::path& file :
        platform::files::abandonedIn(QFile::encodeName(folder).toStdString())) {
        const auto target = platform::files::workingFileTarget(file.filename().string());
        if (target && isRotatableName(QFile::decodeName(QByteArray::fromStdString(*target))))
            ::unlink(file.c_str());
    }
}

} // namespace

bool isRotatableName(const QString& path)
{
    return path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

QByteArray rotateJpegData(const QByteArray& jpeg, bool clockwise, QString* error)
{
    const qsizetype end = pictureEndOf(jpeg);
    const QByteArray picture = QByteArray::fromRawData(jpeg.constData(), end);
    MemorySink sink;
    const QString refusal = turnInto(picture, clockwise, sink,
        [&] { return sink.write(jpeg.constData() + end, size_t(jpeg.size() - end)); });
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return {};
    }
    return sink.bytes();
}

QString rotateJpegFile(const QString& path, bool clockwise)
{
    if (const QString refusal = refusalOfKind(path); !refusal.isEmpty())
        return refusal;
    try {
        if (const ReadObserver observer = gReadObserver.load())
            observer(path);
        PictureFileBytes file(path, {}, PictureFileBytes::Extent::Picture, picture_size::kMaxTurnBytes);
        if (const QString refusal = refusalBeforeTurning(file.bytes()); !refusal.isEmpty())
            return refusal;
        PhotoTurnQueue& queue = PhotoTurnQueue::instance();
        // What follows the picture, as the file holds it, up to the largest a photo may be.
        const auto copyRest = [&file, &queue](Sink& sink) {
            if (file.pictureEnd() < 0)
                return true;
            std::unique_ptr<char[]> piece(new char[PictureFileBytes::kChunkBytes / 8]);
            qint64 copied = file.pictureEnd();
            for (;;) {
                const qint64 got = file.file().read(piece.get(), PictureFileBytes::kChunkBytes / 8);
                if (got < 0) {
                    errno = EIO;
                    return false;
                }
                if (got == 0)
                    return true;
                copied += got;
                if (copied > picture_size::kMaxFileBytes) {
                    errno = EFBIG;
                    return false;
                }
                if (!sink.write(piece.get(), size_t(got)))
                    return false;
                queue.wroteOn();
            }
        };
        // Read apart, turned one at a time into memory, written apart: a file that does not
        // answer, as it is read or as its turn is written, holds up no other turn, and one
        // photo's coefficients are held at a time.
        MemorySink turned;
        QString refusal;
        {
            const std::lock_guard oneAtATime(queue.turning());
            refusal = turnInto(file.bytes(), clockwise, turned, [] { return true; });
        }
        if (!refusal.isEmpty())
            return refusal;
        // Beside the photo and renamed over it when complete; a linked photo is turned where it lies.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const QString target = canonical.isEmpty() ? path : canonical;
        sweepLeftTurns(target);
        if (!queue.beginWriting())
            return translate("The program ended before the photo was turned; it was left as it is");
        const auto writingEnds = qScopeGuard([&queue] { queue.endWriting(); });
        QString writeError;
        const bool written = posix_files::replaceContentWith(
            target,
            [&](int fd) {
                FileSink sink(fd);
                // In pieces, each one telling the program's end that the writing goes on.
                const QByteArray& bytes = turned.bytes();
                for (qsizetype at = 0; at < bytes.size(); at += kWrittenPieceBytes) {
                    if (const WriteObserver observer = gWriteObserver.load())
                        observer(path);
                    if (!sink.write(
                            bytes.constData() + at, size_t(std::min(kWrittenPieceBytes, bytes.size() - at))))
                        return false;
                    queue.wroteOn();
                }
                return copyRest(sink);
            },
            &writeError);
        if (!written)
            return writeError;
        return {};
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return translate("Not enough memory to turn the picture");
    }
}

void rotateJpegFileAsync(
    QObject* context, const QString& path, bool clockwise, std::function<void(const QString& error)> done)
{
    PhotoTurnQueue& queue = PhotoTurnQueue::instance();
    const quint64 ticket = queue.enqueue(path);
    runAndDeliver<QString>(
        queue.pool(), context,
        [path, clockwise, ticket] {
            PhotoTurnQueue& turns = PhotoTurnQueue::instance();
            turns.waitForTurnOf(path, ticket);
            const auto next = qScopeGuard([&turns, &path, ticket] { turns.finish(path, ticket); });
            return rotateJpegFile(path, clockwise);
        },
        std::move(done));
}

void waitForTurns()
{
    PhotoTurnQueue::instance().pool().waitForDone();
}

void endTurnsForQuit()
{
    PhotoTurnQueue::instance().endForQuit();
}

void setReadObserver(ReadObserver observer)
{
    gReadObserver.store(observer);
}

void setWriteObserver(WriteObserver observer)
{
    gWriteObserver.store(observer);
}

} // namespace tellora::lossless_jpeg
