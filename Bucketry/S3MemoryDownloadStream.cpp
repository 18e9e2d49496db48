#include "Bucketry/S3MemoryDownloadStream.h"

bool S3MemoryDownloadStream::write(S3ByteView data)
{
    m_data.insert(m_data.end(), data.begin(), data.end());
    return true;
}
