#include "application/DiskUtil.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

const DiskUtil& DiskUtil::shared()
{
    static const DiskUtil instance;
    return instance;
}

DiskUtil::DiskUtil(std::string mountTablePath, std::string sysDevBlockPath)
    : m_mountTablePath(std::move(mountTablePath)), m_sysDevBlockPath(std::move(sysDevBlockPath))
{
}

bool DiskUtil::isDiskImage(const QUrl& volumeURL) const
{
    if (!volumeURL.isLocalFile())
        return false;
    std::string mountPoint = volumeURL.toLocalFile().toStdString();
    while (mountPoint.size() > 1 && mountPoint.back() == '/')
        mountPoint.pop_back();
    // A later mount on the same point covers the earlier ones.
    std::string deviceNumber;
    for (const auto& entry : platform::readMountTable(m_mountTablePath))
        if (entry.mountPoint == mountPoint)
            deviceNumber = entry.deviceNumber;
    return !deviceNumber.empty() && isDiskImageDevice(deviceNumber);
}

namespace {

// "major:minor" from the mount table; anything else could lead the path elsewhere.
bool isDeviceNumber(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string::npos || colon + 1 == text.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != colon && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

}  // namespace

bool DiskUtil::isDiskImageDevice(const std::string& deviceNumber) const
{
    if (!isDeviceNumber(deviceNumber))
        return false;
    std::error_code ec;
    const fs::path entry = fs::path(m_sysDevBlockPath) / deviceNumber;
    if (fs::exists(entry / "loop" / "backing_file", ec))
        return true;
    // A partition's entry lies inside its disk's.
    return fs::exists(entry / "partition", ec) && fs::exists(entry / ".." / "loop" / "backing_file", ec);
}

bool DiskUtil::isRemovableDevice(const std::string& deviceNumber) const
{
    if (!isDeviceNumber(deviceNumber))
        return false;
    const fs::path entry = fs::path(m_sysDevBlockPath) / deviceNumber;
    std::error_code ec;
    const fs::path file = fs::exists(entry / "partition", ec) ? entry / ".." / "removable" : entry / "removable";
    std::ifstream in(file);
    char flag = 0;
    return in.get(flag) && flag == '1';
}
