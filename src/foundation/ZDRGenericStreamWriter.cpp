/*
 * Gives the stream writers their out-of-line parts: a default primitive that throws, a copy of the
 * memory buffer, and a descriptor loop that ends only when all bytes are taken or an exception is
 * raised.
 */
#include "foundation/ZDRGenericStreamWriter.h"
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include "foundation/ZDRData.h"

void ZDRGenericStreamWriter::writeDataSize(const void*, uint32_t) {
    throw platform::Exception(platform::kInternalInconsistencyException,
                              "ZDRGenericStreamWriter writeData:size: is abstract");
}

ZDRData ZDRNSMutableDataWriter::copyZDRData() const { return ZDRData::copyOf(data_->data(), data_->size()); }

ZDRFileWriter::~ZDRFileWriter() {
    if (fd_ < 0) return;
    ::fsync(fd_);
    if (close_) ::close(fd_);
}

void ZDRFileWriter::writeDataSize(const void* bytes, uint32_t size) {
    auto* p = static_cast<const uint8_t*>(bytes);
    // A single write may take only part: of 100 bytes it may take 60, and the next round offers
    // the other 40.
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Read where the write failed, before the exception is made; a write that takes nothing finds no room.
            failure_ = n < 0 ? errno : ENOSPC;
            throw platform::Exception("NSFileHandleOperationException", std::strerror(failure_));
        }
        p += n;
        size -= uint32_t(n);
    }
}
