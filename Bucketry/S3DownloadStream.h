// The sink of a download: the exchange hands it each chunk of the answer body in
// order, on the exchange's delegate queue, never two at a time. Answering false
// stops the transfer; the exchange then ends as cancelled.
#pragma once

#include "Bucketry/S3Types.h"

class S3DownloadStream {
public:
    virtual ~S3DownloadStream() = default;
    virtual bool write(S3ByteView data) = 0;
};
