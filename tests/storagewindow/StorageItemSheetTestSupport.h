// What the create-folder and rename sheet tests share: a shown host window, in English,
// to present the sheets on, the sheet once it is the active modal window, and its alert.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <memory>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/WindowBase.h"
#include "tests/storagewindow/StorageWindowTestSupport.h"

namespace sheettest {

inline QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

class SheetHost {
public:
    // Shows the host; false when it never became the active window.
    bool setUp()
    {
        m_previousLanguage = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
        host->resize(600, 400);
        host->show();
        host->activateWindow();
        return QTest::qWaitForWindowActive(host);
    }
    // Closes what is still open, the host last.
    void tearDown()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != host)
                widget->close();
        host->close();
        EXPECT_TRUE(storagewindowtest::gone(host));
        SystemInfos::setLanguage(m_previousLanguage);
    }

    // Presents a new sheet for the item on the host; answers it once it is the active
    // modal window.
    template <class Sheet>
    Sheet* present(const std::shared_ptr<StorageItem>& item)
    {
        (new Sheet(item))->presentAsSheet(host);
        Sheet* sheet = nullptr;
        testsupport::pumpUntil([&] {
            sheet = dynamic_cast<Sheet*>(QApplication::activeModalWidget());
            return sheet && sheet->isActiveWindow();
        });
        return sheet;
    }

    // The alert shown on the sheet, if any.
    static QMessageBox* alertOn(QWidget* sheet)
    {
        for (QMessageBox* box : sheet->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }

    QPointer<WindowBase> host = new WindowBase;

private:
    Language m_previousLanguage = Language::system;
};

}  // namespace sheettest
