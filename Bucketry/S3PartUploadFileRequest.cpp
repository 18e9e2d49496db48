/*
 * Shared by both upload strategies: a reader thread for the source that is made on first use, the
 * part length for a given size, and the fixed errors and the answer date that both strategies use.
 */
#include "Bucketry/S3PartUploadFileRequest.h"

#include "Bucketry/S3Util.h"

S3PartUploadFileRequest::~S3PartUploadFileRequest() = default;

void S3PartUploadFileRequest::readSource(platform::Block block)
{
    // The reader is made and the block posted under one lock, so blocks keep the order in which
    // they were posted.
    std::lock_guard lock(m_readerMutex);
    if (!m_reader)
        m_reader = std::make_unique<S3SourceReader>();
    m_reader->post(std::move(block));
}

void S3PartUploadFileRequest::stopReading()
{
    std::lock_guard lock(m_readerMutex);
    if (m_reader)
        m_reader->stop();
}

std::optional<std::uint64_t> S3PartUploadFileRequest::partSizeFor(std::uint64_t size)
{
    if (size > MAX_OBJECT_SIZE)
        return std::nullopt;
    if (size <= MAX_PARTS * PART_SIZE)
        return PART_SIZE;
    // Above 10000 x 10 MiB the part grows. For example, 150000 MiB + 1 byte gives a perPart of 15
    // MiB + 1 byte, which rounds up to 16 MiB. The size cap checked first keeps these additions
    // from overflowing.
    const std::uint64_t perPart = (size + MAX_PARTS - 1) / MAX_PARTS;
    return (perPart + MIB - 1) / MIB * MIB;
}

S3Error S3PartUploadFileRequest::entityTooLarge()
{
    return {CODE_ENTITY_TOO_LARGE, "Your proposed upload exceeds the maximum allowed object size."};
}

std::optional<S3Date> S3PartUploadFileRequest::answerDate(const S3RestResponse& response)
{
    const auto date = response.headers.find("Date");
    // A missing header is handed to the parser as empty text rather than skipped.
    return S3Util::parseHttpDate(date == response.headers.end() ? std::string() : date->second);
}

S3Error S3PartUploadFileRequest::incompleteBody()
{
    return {CODE_INCOMPLETE_BODY, "The upload source gave fewer bytes than its size."};
}
