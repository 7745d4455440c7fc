/*
 * Produces a gzip stream of many mebibytes of zeros while compressing only three. After a full
 * flush, one mebibyte of zeros compresses to the same bytes each time, so that block is repeated;
 * zlib's closing trailer is then replaced by one that covers the whole length.
 */
#include "support/GzipOfZeros.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace brenzo::testing {

namespace {

constexpr size_t mebibyte = 1 << 20;

class Deflater {
public:
    Deflater()
    {
        // 15 window bits, plus 16 for the gzip wrapper.
        if (deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~Deflater() { deflateEnd(&m_stream); }

    // Feeds the whole input, then drains the output in 64 KiB buffers until a call leaves space
    // unused, which means zlib had nothing more to write.
    std::string deflate(const std::vector<Bytef>& input, int flush)
    {
        std::string output;
        m_stream.next_in = const_cast<Bytef*>(input.data());
        m_stream.avail_in = static_cast<uInt>(input.size());
        std::vector<Bytef> buffer(64 << 10);
        do {
            m_stream.next_out = buffer.data();
            m_stream.avail_out = static_cast<uInt>(buffer.size());
            ::deflate(&m_stream, flush);
            output.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - m_stream.avail_out);
        } while (m_stream.avail_out == 0);
        return output;
    }

private:
    z_stream m_stream {};
};

// Writes the low byte first, as the gzip trailer stores its numbers: 0x01020304 gives 04 03 02 01.
void appendLittleEndian(std::string& text, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        text.push_back(static_cast<char>((value >> shift) & 0xff));
}

}

std::string gzipOfZeros(uint32_t mebibytes)
{
    if (mebibytes < 2)
        throw std::invalid_argument("gzipOfZeros needs at least 2 MiB");
    std::vector<Bytef> zeros(mebibyte, 0);
    Deflater deflater;
    // After a full flush the compressor starts afresh, so every further mebibyte of zeros comes out
    // as the same bytes.
    std::string stream = deflater.deflate(zeros, Z_FULL_FLUSH);
    std::string repeated = deflater.deflate(zeros, Z_FULL_FLUSH);
    if (deflater.deflate(zeros, Z_FULL_FLUSH) != repeated)
        throw std::runtime_error("the compressor does not repeat itself");
    stream.reserve(stream.size() + repeated.size() * mebibytes + 32);
    for (uint32_t index = 1; index < mebibytes; ++index)
        stream += repeated;

    // The last block, then the trailer for the whole input rather than the three mebibytes fed.
    std::string end = deflater.deflate({}, Z_FINISH);
    // The last 8 bytes are zlib's CRC-32 and length for the three mebibytes it was fed, so only
    // its final block is kept.
    stream += end.substr(0, end.size() - 8);
    uLong oneCRC = crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
    uLong totalCRC = oneCRC;
    for (uint32_t index = 1; index < mebibytes; ++index)
        totalCRC = crc32_combine(totalCRC, oneCRC, mebibyte);
    appendLittleEndian(stream, static_cast<uint32_t>(totalCRC));
    // The gzip length field holds the size modulo 2^32. Multiplying in 64 bits and then truncating
    // gives, for example, 0 for 4096 MiB.
    appendLittleEndian(stream, static_cast<uint32_t>(uint64_t(mebibytes) * mebibyte));
    return stream;
}

}
