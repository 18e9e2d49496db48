#include "installer/DiskImageEjector.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <filesystem>

namespace installer {

std::string loopDeviceOf(const std::string& device, const std::string& sysBlockPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(device);
    const fs::path entry = fs::path(sysBlockPath) / path.filename();
    if (path.filename().empty() || !fs::exists(entry / "partition", ec))
        return device;
    // A partition's entry lies in its disk's: .../block/loop0/loop0p1.
    const fs::path resolved = fs::canonical(entry, ec);
    if (ec)
        return device;
    const fs::path parent = resolved.parent_path().filename();
    if (parent.empty() || !fs::exists(fs::path(sysBlockPath) / parent, ec))
        return device;
    return (path.parent_path() / parent).string();
}

DiskImageEjector::DiskImageEjector(std::string sysBlockPath, CommandRunner runner)
    : m_sysBlockPath(std::move(sysBlockPath))
    , m_runner(std::move(runner))
{
}

void DiskImageEjector::eject(const MountedVolume& volume, Completion completion)
{
    auto self = shared_from_this();
    const std::string device = volume.device;
    // Looked up before the unmount, while the device surely stands.
    std::string loopDevice = loopDeviceOf(device, m_sysBlockPath);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, device, loopDevice = std::move(loopDevice), completion = std::move(completion)]() mutable {
            self->m_completion = std::move(completion);
            self->m_disk = device;
            self->m_loopDevice = std::move(loopDevice);
            self->unmount();
        },
        Qt::QueuedConnection);
}

void DiskImageEjector::unmount()
{
    m_runner({"unmount", "-b", QString::fromStdString(*m_disk)}, [self = shared_from_this()](bool accepted) {
        if (accepted)
            self->ejectDisk();
        else
            self->complete(Result::failedUnmount);
    });
}

void DiskImageEjector::ejectDisk()
{
    m_runner({"loop-delete", "-b", QString::fromStdString(m_loopDevice)}, [self = shared_from_this()](bool accepted) {
        self->complete(accepted ? Result::succeeded : Result::failedEject);
    });
}

void DiskImageEjector::runUdisksctl(const QStringList& arguments, std::function<void(bool)> done)
{
    auto* process = new QProcess();
    process->setProgram(UDISKSCTL_PROGRAM);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Exactly one of the two signals answers: a failed start gives no finished().
    QObject::connect(process, &QProcess::finished, process, [process, done](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        done(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        done(false);
    });
    process->start();
}

void DiskImageEjector::complete(Result result)
{
    m_disk.reset();
    m_loopDevice.clear();
    if (auto completion = std::move(m_completion)) {
        m_completion.reset();
        (*completion)(result);
    }
}

}  // namespace installer
