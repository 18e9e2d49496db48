// Points Bucketry's Amazon S3 host names at the test server on loopback: while it
// lives, "us-east-1" goes to "s3.localhost" and other regions to
// "s3-<region>.localhost" (names that libcurl resolves to loopback). For the tests of
// code that links Bucketry.
#pragma once

#include "Bucketry/S3Rest.h"

namespace testsupport {

class LoopbackAmazonHosts {
public:
    LoopbackAmazonHosts() : m_saved(S3Rest::amazonHosts()) { S3Rest::setAmazonHosts({"s3.localhost", ".localhost"}); }
    ~LoopbackAmazonHosts() { S3Rest::setAmazonHosts(m_saved); }
    LoopbackAmazonHosts(const LoopbackAmazonHosts&) = delete;
    LoopbackAmazonHosts& operator=(const LoopbackAmazonHosts&) = delete;

private:
    S3Rest::AmazonHosts m_saved;
};

}  // namespace testsupport
