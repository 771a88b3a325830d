// The member's data comes zlib-compressed. The inflation gives exactly what
// zlib's own streaming inflation gives for a stream that ends, whatever size
// the caller expects, and nothing for one that does not; what zlib compresses
// inflates back whole.
#include "FuzzSupport.h"

#include "ToolBox.h"

#include <zlib.h>

#include <vector>

namespace {

// zlib's reference: inflate in small steps into a growing buffer.
bool referenceInflate(const QByteArray &data, QByteArray *inflated)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::vector<Bytef> chunk(4096);
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        inflated->append(reinterpret_cast<const char *>(chunk.data()), int(chunk.size() - stream.avail_out));
        if (result == Z_BUF_ERROR && stream.avail_out == 0)
            result = Z_OK;
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

QByteArray compressed(const QByteArray &data, int level)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray result(static_cast<int>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(result.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()), level)
        != Z_OK)
        return QByteArray();
    result.resize(static_cast<int>(size));
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int expectedSize = input.ConsumeIntegralInRange(-1, 1 << 20);
    const int level = input.ConsumeIntegralInRange(0, 9);
    const QByteArray bytes = Fuzz::remainingBytes(input);

    QByteArray reference;
    const bool ends = referenceInflate(bytes, &reference);
    const QByteArray inflated = ToolBox::inflate(bytes, expectedSize);
    FUZZ_CHECK(inflated == (ends ? reference : QByteArray()), QString::fromLatin1(bytes.toHex()));

    const QByteArray stream = compressed(bytes, level);
    FUZZ_CHECK(ToolBox::inflate(stream, expectedSize) == bytes, QString::fromLatin1(bytes.toHex()));
    FUZZ_CHECK(ToolBox::inflate(stream, bytes.size()) == bytes, QString::fromLatin1(bytes.toHex()));
    return 0;
}
