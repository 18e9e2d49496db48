// The unmount job: find the disk-image volume that holds the path, unmount and eject
// it, and try again after a pause while it is refused, up to seven attempts.
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>

#include "installer/DiskImageEjector.h"
#include "installer/InstallerLogger.h"
#include "installer/ViewController.h"

namespace installer {

void ViewController::unmount(const std::string& path)
{
    installerLogger().log("unmount " + path, Logger::LogLevel::normal);
    appendResult("unmount " + path);
    m_unmountPath = path;
    m_ejectLoop = 0;
    attempt();
}

bool ViewController::isGone() const
{
    struct stat st {};
    if (::stat(m_unmountPath.c_str(), &st) != 0)
        return true;
    if (!m_volume)
        return false;
    const auto volumes = readMountInfo(m_settings.mountInfoPath);
    return std::find(volumes.begin(), volumes.end(), *m_volume) == volumes.end();
}

// The first attempt runs on the work thread, the later ones on the main thread.
void ViewController::attempt()
{
    if (isGone() || m_ejectLoop >= MAX_EJECT_ATTEMPTS) {
        postToMainThread([this] { report(); });
        return;
    }
    ++m_ejectLoop;
    const auto volume = getDMGMountPointURL(m_unmountPath, readMountInfo(m_settings.mountInfoPath));
    if (!volume) {
        installerLogger().log("getDMGMountPointURL failed", Logger::LogLevel::debug);
        report();
        return;
    }
    m_volume = volume;
    QPointer<ViewController> self(this);
    std::make_shared<DiskImageEjector>(m_settings.sysBlockPath)->eject(*volume, [self](DiskImageEjector::Result result) {
        if (!self)
            return;
        self->postToMainThread([self, result] {
            if (!self)
                return;
            if (result == DiskImageEjector::Result::succeeded)
                self->report();
            else
                QTimer::singleShot(self->m_settings.ejectPause, self, [self] { self->attempt(); });
        });
    });
}

// Whether the path is gone decides, not what the ejector answered.
void ViewController::report()
{
    const bool gone = isGone();
    appendResult(gone ? "unmount succeeded" : "failed");
    postToMainThread([this, gone] {
        m_failed = m_failed || !gone;
        finish();
    });
}

}  // namespace installer
