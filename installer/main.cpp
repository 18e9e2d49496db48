// quillmereinstaller: installs the application from its disk image into /opt/, removes
// it, or unmounts and ejects the disk image. Exits non-zero when the job did not succeed.
#include <QApplication>
#include <string>
#include <vector>

#include "installer/ViewController.h"

int main(int argc, char** argv)
{
    // The options are read as given, before Qt takes its own out of them.
    const std::vector<std::string> arguments(argv, argv + argc);
    QApplication application(argc, argv);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { installer::applicationWillTerminate(); });

    installer::ViewController window(arguments, installer::InstallerSettings {});
    window.show();
    window.raise();
    window.activateWindow();
    const int status = application.exec();
    return status != 0 || window.hasFailed() ? 1 : 0;
}
