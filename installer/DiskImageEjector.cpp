#include "installer/DiskImageEjector.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace installer {

void DiskImageEjector::eject(const MountedVolume& volume, Completion completion)
{
    auto self = shared_from_this();
    const std::string device = volume.device;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, device, completion = std::move(completion)]() mutable {
            self->m_completion = std::move(completion);
            self->m_disk = device;
            self->unmount();
        },
        Qt::QueuedConnection);
}

void DiskImageEjector::unmount()
{
    runUdisksctl({"unmount", "-b", QString::fromStdString(*m_disk)}, [self = shared_from_this()](bool accepted) {
        if (accepted)
            self->ejectDisk();
        else
            self->complete(Result::failedUnmount);
    });
}

void DiskImageEjector::ejectDisk()
{
    runUdisksctl({"loop-delete", "-b", QString::fromStdString(*m_disk)}, [self = shared_from_this()](bool accepted) {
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
    if (auto completion = std::move(m_completion)) {
        m_completion.reset();
        (*completion)(result);
    }
}

}  // namespace installer
