#include "Bucketry/S3Logger.h"

#include <cstdio>
#include <string>

void S3Logger::debug(std::string_view message)
{
    // One write per line, so lines from several threads do not interleave.
    std::string line = "[debug]";
    line.append(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
