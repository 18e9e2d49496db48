// Collects an answer body in memory: the default sink of every exchange, meant for
// the small XML answers. Used on one exchange's delegate queue; no lock.
#pragma once

#include "Bucketry/S3DownloadStream.h"

class S3MemoryDownloadStream : public S3DownloadStream {
public:
    const S3Bytes& data() const { return m_data; }
    bool write(S3ByteView data) override;

private:
    S3Bytes m_data;
};
